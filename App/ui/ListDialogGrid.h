// The grid wiring the site list and the noise-test list share: a new
// selection goes to the dialog's logic and enables Delete, and an edited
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
  QObject::connect(grid, &CLumGrid::SelChanged, window, [&dlg, &ui, &filling, del](int row, int) {
    if (filling) return;
    RunGuarded(ui, [&] { dlg.OnGridSelChanging(row); });
    del->setEnabled(dlg.m_deleteEnabled);
  });
  QObject::connect(grid, &CLumGrid::EndEdit, window, [window, grid, &dlg, &ui, show](int row, int column) {
    RunGuarded(ui, [&] { dlg.OnGridEndEdit(row, column, grid->GetItemText(row, column)); });
    QTimer::singleShot(0, window, show);
  });
}
