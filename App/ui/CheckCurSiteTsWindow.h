// The window of "Check Current MT Site Time Series": the table of the files
// with "Open Ts File", "Combine", "Copy To..." and "Exit"; it shows what its
// logic (CCheckCurSiteTsDlg) decides and forwards every event to it.
#pragma once

#include <QDialog>
#include <QPushButton>

#include "App/core/CheckCurSiteTsDlg.h"
#include "App/ui/LumGrid.h"
#include "platform/ui/UiServices.h"

class CheckCurSiteTsWindow : public QDialog {
 public:
  CheckCurSiteTsWindow(CCheckCurSiteTsDlg& logic, UiServices& ui, QWidget* parent);

  CLumGrid* Grid() const { return m_grid; }
  QPushButton* OpenButton() const { return m_open; }
  QPushButton* CombineButton() const { return m_combine; }
  QPushButton* CopyButton() const { return m_copy; }

  // "Open Ts File" (also Enter): ends with OK when the selected file exists;
  // nothing while the table shows no one file selected.
  void accept() override;

 private:
  void FillGrid();
  // The row the table shows selected: a file's row selects its file and
  // enables "Open Ts File"; any other disables it.
  void ShowChoice(int row);

  CCheckCurSiteTsDlg& m_logic;
  UiServices& m_ui;
  CLumGrid* m_grid;
  QPushButton* m_open;
  QPushButton* m_combine;
  QPushButton* m_copy;
};
