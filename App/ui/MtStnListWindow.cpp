// The window of the site list.
#include "App/ui/MtStnListWindow.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "App/core/MtStnListDlg.h"
#include "App/ui/ListDialogGrid.h"
#include "App/ui/LumGrid.h"
#include "App/ui/SlotGuard.h"

MtStnListWindow::MtStnListWindow(CMtStnListDlg& dialog, UiServices& ui, QWidget* parent)
    : QDialog(parent),
      m_dlg(dialog),
      m_ui(ui),
      m_grid(new CLumGrid(this)),
      m_combine(new QPushButton(QStringLiteral("Combine Duplicate Sites"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete MT  Site"), this)) {
  setWindowTitle(QStringLiteral("MT Site List"));
  resize(1180, 420);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_combine);
  buttons->addStretch(1);
  buttons->addWidget(m_delete);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  m_grid->SetColumnCount(CMtStnListDlg::kColumns);
  // Fifteen rows hold only until the first ShowState, which sets the count from the logic's rows.
  m_grid->SetRowCount(15);
  for (int c = 0; c < CMtStnListDlg::kColumns; ++c) {
    m_grid->SetItemTextStr(0, c, CMtStnListDlg::Header(c));
    // A width of 0 leaves the grid's own width for that column.
    if (const int width = CMtStnListDlg::ColumnWidth(c)) m_grid->SetColumnWidth(c, width);
  }
  m_grid->SetBeginEditHandler([this](int row, int column) { return m_dlg.OnGridBeginEdit(row, column); });

  // Close rejects, and the window has no accept path, so exec's result carries no choice.
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_delete, &QPushButton::clicked, this, [this] {
    RunGuarded(m_ui, [this] { m_dlg.OnDeleteSite(); });
    ShowState();
  });
  connect(m_combine, &QPushButton::clicked, this, [this] {
    RunGuarded(m_ui, [this] { m_dlg.OnCombineDupSites(); });
    ShowState();
  });
  // The grid's edit and selection events are wired in ListDialogGrid. m_filling is handed over by
  // reference, so those handlers see it true exactly while ShowState writes the grid.
  ConnectListGrid(this, m_grid, m_dlg, m_ui, m_filling, m_delete, [this] { ShowState(); });
  connect(m_grid, &CLumGrid::ComboCloseUp, this, [this](int row, int column) {
    RunGuarded(m_ui, [&] { m_dlg.OnGridComboCloseUp(row, column, m_grid->GetItemText(row, column)); });
    // ShowState is posted to run after the combo's close-up has returned, not inside it.
    QTimer::singleShot(0, this, [this] { ShowState(); });
  });

  // The logic is set up before the first ShowState, which reads its rows and flags.
  RunGuarded(m_ui, [this] { m_dlg.OnInitDialog(); });
  ShowState();
}

void MtStnListWindow::ShowState() {
  m_filling = true;
  const auto& rows = m_dlg.Rows();
  // Row 0 holds the headers, so site r sits on grid row r + 1. Three sites give four rows, and the
  // count shrinks after a deletion.
  m_grid->SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const int column = static_cast<int>(c);
      m_grid->SetItemText(row, column, rows[r][c].text);
      // A row that held a site before keeps no list of it.
      if (column > 0) m_grid->SetCellCombo(row, column, rows[r][c].options);
    }
  }
  if (m_dlg.m_deleteEnabled) {  // the current item is one of the sites
    // m_nCurItem counts sites from 0, so + 1 skips the header row. Columns from 1 onward are
    // selected, and column 0 is left out.
    m_grid->SetSelectedRange(m_dlg.m_nCurItem + 1, 1, m_dlg.m_nCurItem + 1, CMtStnListDlg::kColumns - 1);
  }
  m_grid->viewport()->update();
  m_delete->setEnabled(m_dlg.m_deleteEnabled);
  m_combine->setEnabled(m_dlg.m_combineEnabled);
  m_filling = false;
}
