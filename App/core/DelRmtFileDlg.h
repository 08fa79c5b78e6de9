// The logic of "Delete or Move Unused Remote Reference Files"
// (CDelRmtFileDlg): the TS files that no site uses, listed for the document's
// command, which deletes them when the dialog ends with "Delete Unused Files"
// (OK); "Move Unused Files..." moves them into a folder instead and empties
// the list, so that nothing is deleted afterwards. Plain C++; the window
// (DelRmtFileWindow) shows the list and forwards its buttons.
#pragma once

#include <string>
#include <vector>

class UiServices;

class CDelRmtFileDlg {
 public:
  CDelRmtFileDlg(UiServices& ui, std::vector<std::string> paths) : m_ui(ui), m_paths(std::move(paths)) {}

  // What the document deletes after OK; empty after a move.
  const std::vector<std::string>& Paths() const { return m_paths; }

  // Moves every file into a picked folder (a name taken there gets a
  // number), then empties the list whether or not each move succeeded; moves
  // that failed are named afterwards. The dialog stays open.
  void OnMoveFiles();
  // "Delete Unused Files": asks " Do You Want Delete Unused Remote Reference
  // Files?" (No is the default answer); true (the dialog ends with OK) on Yes.
  [[nodiscard]] bool OnOK();

 private:
  UiServices& m_ui;
  std::vector<std::string> m_paths;
};
