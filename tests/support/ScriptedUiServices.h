// A user interface for tests: it records every message box, picker and wait
// cursor, and answers from scripted queues. With its queue empty, a question
// gets the refusing answer (No, or Cancel) and counts as unscripted, so a
// test sees questions it did not expect.
#pragma once

#include <deque>

#include "platform/ui/UiServices.h"

class ScriptedUiServices : public UiServices {
 public:
  struct ShownMessage {
    std::string text;
    std::string caption;  // as passed (empty: the program's title)
    MsgButtons buttons;
    MsgIcon icon;
    std::optional<MsgResult> defaultButton;  // as passed
  };

  MsgResult Message(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& caption,
                    std::optional<MsgResult> defaultButton) override;
  std::vector<std::string> PickOpenFiles(const FileDialogRequest& request) override;
  std::optional<std::string> PickSaveFile(const FileDialogRequest& request) override;
  std::optional<std::string> PickFolder(const std::string& title, const std::string& startFolder) override;
  std::optional<uint32_t> PickColor(uint32_t initialRgb) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;

  // Scripts: the answers, taken in order.
  std::deque<MsgResult> answers;
  std::deque<std::vector<std::string>> openFiles;
  std::deque<std::optional<std::string>> saveFiles;
  std::deque<std::optional<std::string>> folders;
  std::deque<std::optional<uint32_t>> colors;

  // What happened.
  std::vector<ShownMessage> messages;
  std::vector<FileDialogRequest> fileRequests;
  struct FolderRequest {
    std::string title;
    std::string startFolder;
  };
  std::vector<FolderRequest> folderRequests;
  int unscripted = 0;     // questions and pickers answered by default
  int waitDepth = 0;      // current nesting of the wait cursor
  int waitCursors = 0;    // how often it was shown
};
