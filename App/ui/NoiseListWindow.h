// The window of a noise-test list dialog: a thin view of CNoiseListDlg with
// its table, "Local Time", the delete button and "Close" (its only button).
#pragma once

#include <QDialog>

class CLumGrid;
class CNoiseListDlg;
class QCheckBox;
class QPushButton;
class UiServices;

class NoiseListWindow : public QDialog {
 public:
  NoiseListWindow(CNoiseListDlg& dialog, UiServices& ui, QWidget* parent);

  CLumGrid* Grid() const { return m_grid; }
  QCheckBox* LocalTimeBox() const { return m_localTime; }
  QPushButton* DeleteButton() const { return m_delete; }

 private:
  // Writes the logic's rows into the table and the delete button's state.
  void ShowState();

  CNoiseListDlg& m_dlg;
  UiServices& m_ui;
  CLumGrid* m_grid;
  QCheckBox* m_localTime;
  QPushButton* m_delete;
  bool m_filling = false;
};
