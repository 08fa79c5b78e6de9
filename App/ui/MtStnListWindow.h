// The window of "MT Site List": a thin view of CMtStnListDlg with its table,
// "Combine Duplicate Sites", "Delete MT  Site" and "Close" (its only way out).
#pragma once

#include <QDialog>

class CLumGrid;
class CMtStnListDlg;
class QPushButton;
class UiServices;

class MtStnListWindow : public QDialog {
 public:
  MtStnListWindow(CMtStnListDlg& dialog, UiServices& ui, QWidget* parent);

  CLumGrid* Grid() const { return m_grid; }
  QPushButton* CombineButton() const { return m_combine; }
  QPushButton* DeleteButton() const { return m_delete; }

 private:
  // Writes the logic's rows into the table, selects the current item's row
  // and sets the buttons' states.
  void ShowState();

  CMtStnListDlg& m_dlg;
  UiServices& m_ui;
  CLumGrid* m_grid;
  QPushButton* m_combine;
  QPushButton* m_delete;
  bool m_filling = false;
};
