// The grid wiring of the program's tables: the row the grid shows selected
// (CLumGrid::SelectedRow) goes to the window whenever the focus cell or the
// selection changes. The site list and the noise-test list hand it to their
// dialog's logic, which sets Delete; an edited
// cell is handed over, the table shown again once the grid's editor has
// closed (the grid reports the edit while its editor is still closing).
#pragma once

#include <QObject>
#include <QPushButton>
#include <QTimer>

#include <utility>

#include "App/ui/LumGrid.h"
#include "App/ui/SlotGuard.h"

// Every table of the program takes its row from what it shows selected, one
// way: chosen(row) gets CLumGrid::SelectedRow (0 when the selected cells do
// not lie in one row, or nothing is selected) whenever the focus cell or the
// selection changes, once the mouse button that makes it has come up (a
// drag over rows chooses none of them on its way), except while filling is
// true (the window writes the table itself).
template <class Chosen>
void ConnectSelectedRow(QObject* window, CLumGrid* grid, const bool& filling, Chosen chosen) {
  const auto selected = [grid, &filling, chosen] {
    if (!filling && !grid->Pressing()) chosen(grid->SelectedRow());
  };
  QObject::connect(grid, &CLumGrid::SelChanged, window, selected);
  QObject::connect(grid, &QTableWidget::itemSelectionChanged, window, selected);
  QObject::connect(grid, &CLumGrid::PressEnded, window, selected);
}

// The same for a window that writes its table without changing what is
// selected.
template <class Chosen>
void ConnectSelectedRow(QObject* window, CLumGrid* grid, Chosen chosen) {
  static const bool kNeverFilling = false;
  ConnectSelectedRow(window, grid, kNeverFilling, std::move(chosen));
}

// Dialog: OnGridSelChanging(row), OnGridEndEdit(row, column, text) and
// m_deleteEnabled. filling is true while window writes the table itself;
// show writes it.
template <class Dialog, class Show>
void ConnectListGrid(QObject* window, CLumGrid* grid, Dialog& dlg, UiServices& ui, const bool& filling,
                     QPushButton* del, Show show) {
  // Delete acts on the row shown selected: a focus cell outside the
  // selection (a Ctrl+click that took a cell out of it) is not the choice.
  ConnectSelectedRow(window, grid, filling, [&dlg, &ui, del](int row) {
    RunGuarded(ui, [&] { dlg.OnGridSelChanging(row); });
    del->setEnabled(dlg.m_deleteEnabled);
  });
  QObject::connect(grid, &CLumGrid::EndEdit, window, [window, grid, &dlg, &ui, show](int row, int column) {
    RunGuarded(ui, [&] { dlg.OnGridEndEdit(row, column, grid->GetItemText(row, column)); });
    QTimer::singleShot(0, window, show);
  });
}
