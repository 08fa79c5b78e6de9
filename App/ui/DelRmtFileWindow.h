// The window of "Delete or Move Unused Remote Reference Files": the list of
// the files with "Delete Unused Files", "Move Unused Files..." and "Exit";
// it forwards its buttons to its logic (CDelRmtFileDlg). With no file left in
// the list (after a move) its delete and move buttons are greyed.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

#include "App/core/DelRmtFileDlg.h"
#include "platform/ui/UiServices.h"

class DelRmtFileWindow : public QDialog {
 public:
  DelRmtFileWindow(CDelRmtFileDlg& logic, UiServices& ui, QWidget* parent);

  QListWidget* List() const { return m_list; }
  QPushButton* MoveButton() const { return m_move; }
  QPushButton* DeleteButton() const { return m_delete; }

  // "Delete Unused Files" (also Enter): ends with OK when the user agrees.
  void accept() override;

 private:
  void FillList();

  CDelRmtFileDlg& m_logic;
  UiServices& m_ui;
  QListWidget* m_list;
  QPushButton* m_move;
  QPushButton* m_delete;
};
