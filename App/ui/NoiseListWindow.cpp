// The window of a noise-test list dialog.
#include "App/ui/NoiseListWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "App/ui/FitText.h"
#include "App/ui/ListDialogGrid.h"
#include "App/ui/LumGrid.h"
#include "App/core/NoiseListDlg.h"
#include "App/ui/SlotGuard.h"

NoiseListWindow::NoiseListWindow(CNoiseListDlg& dialog, UiServices& ui, QWidget* parent)
    : QDialog(parent),
      m_dlg(dialog),
      m_ui(ui),
      m_grid(new CLumGrid(this)),
      m_localTime(new QCheckBox(QStringLiteral("Local Time"), this)),
      m_delete(new QPushButton(QString::fromStdString(dialog.DeleteLabel()), this)) {
  setWindowTitle(QString::fromStdString(m_dlg.Title()));
  // More than 11 columns widen the window: 12 columns give 980 pixels, and 11 give 890.
  resize(m_dlg.Columns() > 11 ? 980 : 890, 380);

  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_localTime);
  buttons->addStretch(1);
  buttons->addWidget(m_delete);
  buttons->addWidget(close);
  layout->addLayout(buttons);

  m_grid->SetColumnCount(m_dlg.Columns());
  // Fifteen rows hold only until ShowState sets the count from the logic's rows.
  m_grid->SetRowCount(15);
  for (int c = 0; c < m_dlg.Columns(); ++c) {
    m_grid->SetItemTextStr(0, c, m_dlg.Header(c));
    // A width of 0 keeps the grid's own width, and WidenGridColumns in ShowState can still grow
    // any column.
    if (const int width = m_dlg.ColumnWidth(c)) m_grid->SetColumnWidth(c, width);
  }
  m_grid->SetBeginEditHandler([this](int row, int column) { return m_dlg.OnGridBeginEdit(row, column); });

  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  // clicked fires on the user's click, not on setChecked, so loading the box below does not call
  // OnLocalTime.
  connect(m_localTime, &QCheckBox::clicked, this, [this](bool on) {
    RunGuarded(m_ui, [&] {
      // The flag is stored before OnLocalTime runs, and the table is redrawn inside the same
      // guarded call.
      m_dlg.m_bLocalTime = on;
      m_dlg.OnLocalTime();
      ShowState();
    });
  });
  connect(m_delete, &QPushButton::clicked, this, [this] {
    RunGuarded(m_ui, [this] {
      m_dlg.OnDeleteTest();
      ShowState();
    });
  });
  ConnectListGrid(this, m_grid, m_dlg, m_ui, m_filling, m_delete, [this] { ShowState(); });

  m_localTime->setChecked(m_dlg.m_bLocalTime);
  RunGuarded(m_ui, [this] { m_dlg.OnInitDialog(); });
  ShowState();
  if (m_dlg.m_deleteEnabled) {  // the current item is one of the tests
    // ShowState has already cleared m_filling, so it is set again around this one selection. The
    // row is m_nCurItem + 1, past the header, with columns from 1.
    m_filling = true;
    m_grid->SetSelectedRange(m_dlg.m_nCurItem + 1, 1, m_dlg.m_nCurItem + 1, m_dlg.Columns() - 1);
    m_filling = false;
  }
}

void NoiseListWindow::ShowState() {
  m_filling = true;
  const auto& rows = m_dlg.Rows();
  // Row 0 holds the headers, so test r goes on grid row r + 1, and the count follows the logic,
  // growing or shrinking.
  m_grid->SetRowCount(static_cast<int>(rows.size()) + 1);
  for (size_t r = 0; r < rows.size(); ++r) {
    const int row = static_cast<int>(r) + 1;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const int column = static_cast<int>(c);
      m_grid->SetItemText(row, column, rows[r][c].text);
      // Each cell takes the colour the logic gave it along with its text.
      m_grid->SetItemFgColour(row, column, rows[r][c].colour);
    }
  }
  // The table's widths are minimums: headers and values read in full.
  WidenGridColumns(m_grid, 0, m_dlg.Columns() - 1);
  m_grid->viewport()->update();
  m_delete->setEnabled(m_dlg.m_deleteEnabled);
  m_filling = false;
}
