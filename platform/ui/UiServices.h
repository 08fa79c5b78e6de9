// What the program's logic asks of the user interface: message and question
// boxes, file, folder and colour pickers, and the wait cursor. Documents and
// dialogs receive it, so their logic runs in tests against a scripted fake
// (ScriptedUiServices, tests/support) and in the program against Qt
// (QtUiServices).
// Plain C++: no Qt types.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
// Default: the framework's choice for a message box without an icon of its
// own: the exclamation mark for Ok and OkCancel, the question mark for YesNo
// and YesNoCancel.
enum class MsgIcon { Default, None, Information, Warning, Error, Question };
enum class MsgResult { Ok, Cancel, Yes, No };

// A file dialog. The filter has the form "EDI File (*.EDI)|*.EDI|All Files
// (*.*)|*.*||" (description and pattern pairs); the pickers list both letter
// cases of every pattern and take "*.*" as every file.
struct FileDialogRequest {
  std::string title;        // empty: the toolkit's own title
  std::string filter;
  std::string defaultExt;   // without the dot; appended to a typed name without extension
  std::string initialPath;  // a folder, or a file name in a folder
  bool multiSelect = false; // open dialogs only
};

class UiServices {
 public:
  virtual ~UiServices() = default;

  // A message box; an empty caption gives the program's title ("Zr7Pro").
  // defaultButton is the button that Enter presses (one of buttons); none:
  // the toolkit's choice (Ok, or Yes).
  virtual MsgResult Message(const std::string& text, MsgButtons buttons = MsgButtons::Ok,
                            MsgIcon icon = MsgIcon::Default, const std::string& caption = {},
                            std::optional<MsgResult> defaultButton = std::nullopt) = 0;
  // The chosen files (UTF-8 paths); empty when cancelled.
  virtual std::vector<std::string> PickOpenFiles(const FileDialogRequest& request) = 0;
  // The chosen file, or nothing when cancelled.
  [[nodiscard]] virtual std::optional<std::string> PickSaveFile(const FileDialogRequest& request) = 0;
  [[nodiscard]] virtual std::optional<std::string> PickFolder(const std::string& title, const std::string& startFolder) = 0;
  // A colour as 0xRRGGBB, or nothing when cancelled.
  virtual std::optional<uint32_t> PickColor(uint32_t initialRgb) = 0;

  // Nested calls stack; see WaitCursor.
  virtual void BeginWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;
};

// Shows the wait cursor for the lifetime of the object.
class WaitCursor {
 public:
  explicit WaitCursor(UiServices& ui) : m_ui(ui) { m_ui.BeginWaitCursor(); }
  ~WaitCursor() { m_ui.EndWaitCursor(); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  UiServices& m_ui;
};

// The file-dialog filter of the framework form as toolkit name filters:
// "EDI File (*.EDI)|*.EDI|All Files (*.*)|*.*||" gives "EDI File (*.EDI
// *.edi)" and "All Files (*)". A description's own trailing "(...)" is
// replaced by the pattern list; every pattern is listed as written, in lower
// case and in upper case (duplicates dropped); "*.*" becomes "*". A pair
// without a pattern is dropped.
std::vector<std::string> ConvertFileFilter(const std::string& filter);
