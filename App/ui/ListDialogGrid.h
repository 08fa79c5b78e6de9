// The grid wiring the site list and the noise-test list share: the row the
// grid shows selected (CLumGrid::SelectedRow) goes to the dialog's logic
// whenever the focus cell or the selection changes, and sets Delete; an edited
// cell is handed over, the table shown again once the grid's editor has
// closed (the grid reports the edit while its editor is still closing).
#pragma once

#include <QObject>
#include <QPushButton>
#include <QTimer>

#include "App/ui/LumGrid.h"
#include "App/ui/SlotGuard.h"

// Dialog: OnGridSelChanging(row), OnGridEndEdit(row, column, text) and
// m_deleteEnabled. filling is true while window writes the table itself;
// show writes it.
template <class Dialog, class Show>
void ConnectListGrid(QObject* window, CLumGrid* grid, Dialog& dlg, UiServices& ui, const bool& filling,
                     QPushButton* del, Show show) {
  // Delete acts on the row shown selected: a focus cell outside the
  // selection (a Ctrl+click that took a cell out of it) is not the choice.
  const auto selected = [grid, &dlg, &ui, &filling, del] {
    if (filling) return;
    RunGuarded(ui, [&] { dlg.OnGridSelChanging(grid->SelectedRow()); });
    del->setEnabled(dlg.m_deleteEnabled);
  };
  QObject::connect(grid, &CLumGrid::SelChanged, window, selected);
  QObject::connect(grid, &QTableWidget::itemSelectionChanged, window, selected);
  QObject::connect(grid, &CLumGrid::EndEdit, window, [window, grid, &dlg, &ui, show](int row, int column) {
    RunGuarded(ui, [&] { dlg.OnGridEndEdit(row, column, grid->GetItemText(row, column)); });
    QTimer::singleShot(0, window, show);
  });
}
