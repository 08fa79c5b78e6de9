// The unused remote-reference files.
#include "App/core/DelRmtFileDlg.h"

#include "libprs/common/FileHelpers.h"
#include "platform/ui/UiServices.h"

void CDelRmtFileDlg::OnMoveFiles() {
  const std::optional<std::string> folder = m_ui.PickFolder("Select Folder to Move Ts Files", "");
  // Cancelling the folder pick leaves the list unchanged, so a later OK still deletes those files.
  if (!folder) return;
  std::string failed;
  for (const std::string& path : m_paths) {
    std::string moved;
    // Failures are collected, one line each, so they show in a single message after the loop.
    if (!MoveFileToFolder(false, moved, path, *folder)) failed += "Failed to move " + path + "\n";
  }
  // The list is emptied even after failed moves, so the delete that follows OK removes none of
  // them.
  m_paths.clear();
  if (!failed.empty()) m_ui.Message(failed, MsgButtons::Ok, MsgIcon::Error);
}

bool CDelRmtFileDlg::OnOK() {
  // Recordings go only by a deliberate Yes: Enter keeps them.
  return m_ui.Message(" Do You Want Delete Unused Remote Reference Files?", MsgButtons::YesNo, MsgIcon::Question, {},
                      MsgResult::No) == MsgResult::Yes;
}
