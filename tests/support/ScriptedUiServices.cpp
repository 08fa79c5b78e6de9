// Scripted user interface for tests.
#include "support/ScriptedUiServices.h"

namespace {

// Moves the front of the queue into out; on an empty queue, out is left as it was.
template <typename T>
bool Take(std::deque<T>& queue, T& out) {
  if (queue.empty()) return false;
  out = std::move(queue.front());
  queue.pop_front();
  return true;
}

}  // namespace

MsgResult ScriptedUiServices::Message(const std::string& text, MsgButtons buttons, MsgIcon icon,
                                      const std::string& caption, std::optional<MsgResult> defaultButton) {
  // Every message is recorded before it is answered, scripted or not.
  messages.push_back({text, caption, buttons, icon, defaultButton});
  MsgResult answer = MsgResult::Ok;
  if (Take(answers, answer)) return answer;
  // An unscripted Ok-only box gets Ok and is not counted, as it asks nothing.
  if (buttons == MsgButtons::Ok) return MsgResult::Ok;
  ++unscripted;
  return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
}

std::vector<std::string> ScriptedUiServices::PickOpenFiles(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  std::vector<std::string> files;
  // Unscripted, the picker returns no files, as a cancelled dialog would.
  if (!Take(openFiles, files)) ++unscripted;
  return files;
}

std::optional<std::string> ScriptedUiServices::PickSaveFile(const FileDialogRequest& request) {
  fileRequests.push_back(request);
  std::optional<std::string> file;
  if (!Take(saveFiles, file)) ++unscripted;
  return file;
}

std::optional<std::string> ScriptedUiServices::PickFolder(const std::string& title, const std::string& startFolder) {
  folderRequests.push_back({title, startFolder});
  std::optional<std::string> folder;
  if (!Take(folders, folder)) ++unscripted;
  return folder;
}

// The initial colour is neither used nor recorded.
std::optional<uint32_t> ScriptedUiServices::PickColor(uint32_t) {
  std::optional<uint32_t> color;
  if (!Take(colors, color)) ++unscripted;
  return color;
}

void ScriptedUiServices::BeginWaitCursor() {
  ++waitDepth;
  ++waitCursors;
}

// waitDepth is back at 0 when begins and ends pair up; waitCursors counts only begins.
void ScriptedUiServices::EndWaitCursor() { --waitDepth; }
