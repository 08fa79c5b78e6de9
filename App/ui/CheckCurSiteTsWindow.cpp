// The window of "Check Current MT Site Time Series".
#include "App/ui/CheckCurSiteTsWindow.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

#include "App/ui/FitText.h"
#include "App/ui/ListDialogGrid.h"
#include "App/ui/SlotGuard.h"

// Builds the table from the logic's rows, sizes it to them, selects the logic's current file, and
// routes the buttons and double clicks to the logic.
CheckCurSiteTsWindow::CheckCurSiteTsWindow(CCheckCurSiteTsDlg& logic, UiServices& ui, QWidget* parent)
    : QDialog(parent),
      m_logic(logic),
      m_ui(ui),
      m_grid(new CLumGrid(this)),
      m_open(new QPushButton(QStringLiteral("Open Ts File"), this)),
      m_combine(new QPushButton(QStringLiteral("Combine"), this)),
      m_copy(new QPushButton(QStringLiteral("Copy To..."), this)) {
  setWindowTitle(QString::fromStdString(m_logic.Title()));
  // Row 0 holds the headers, so the file at index i of the logic's lists sits in row i + 1.
  m_grid->SetColumnCount(4);
  m_grid->SetRowCount(1);
  const char* headers[] = {"No.", "File Name", "File Size(KB)", "Folder"};
  const int widths[] = {40, 140, 110, 300};
  for (int c = 0; c < 4; ++c) {
    m_grid->SetItemTextStr(0, c, headers[c]);
    m_grid->SetColumnWidth(c, widths[c]);
  }
  m_grid->SetEditable(false);
  // The cells are filled before the widening below, because the widening measures their text.
  FillGrid();
  // The widths are minimums: the numbers, file names and sizes read in full,
  // and the window is wide enough for them beside the folder's column.
  WidenGridColumns(m_grid, 0, 2);
  // Room for the frame on both sides, the vertical scroll bar and every column. With a 1-pixel
  // frame, a 17-pixel bar and the starting widths 40 + 140 + 110 + 300, this comes to 609, so the
  // 620 floor wins.
  int width = 2 * m_grid->frameWidth() + m_grid->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < 4; ++c) width += m_grid->columnWidth(c);
  m_grid->setMinimumSize(std::max(620, width), 360);

  m_open->setDefault(true);
  m_combine->setEnabled(m_logic.CombineEnabled());
  auto* exit = new QPushButton(QStringLiteral("Exit"), this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {m_open, m_combine, m_copy, exit}) buttons->addWidget(button);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_grid);
  layout->addLayout(buttons);

  // The file of the row shown selected is the one "Open Ts File" opens; it
  // opens none while the selection shows no one file.
  const int first = m_logic.m_nSel + 1;
  if (first >= 1 && first <= static_cast<int>(m_logic.Paths().size())) m_grid->SetSelectedRange(first, 0, first, 3);
  // Called once by hand, because the selection above is set before the connection below exists.
  ShowChoice(m_grid->SelectedRow());
  ConnectSelectedRow(this, m_grid, [this](int row) { ShowChoice(row); });
  // The row goes to the logic as it is, header and spare rows included; the window closes only
  // when the logic returns true.
  connect(m_grid, &CLumGrid::CellDblClick, this, [this](int row, int) {
    RunGuarded(m_ui, [&] {
      if (m_logic.OnGridDblClk(row)) QDialog::accept();
    });
  });
  // Goes through the overridden accept, so its check on the button's state applies here too.
  connect(m_open, &QPushButton::clicked, this, &CheckCurSiteTsWindow::accept);
  connect(m_combine, &QPushButton::clicked, this, [this] { RunGuarded(m_ui, [&] { m_logic.OnCombine(); }); });
  connect(m_copy, &QPushButton::clicked, this, [this] { RunGuarded(m_ui, [&] { m_logic.OnCopyTo(); }); });
  connect(exit, &QPushButton::clicked, this, &CheckCurSiteTsWindow::reject);
}

void CheckCurSiteTsWindow::FillGrid() {
  const std::vector<TsFileGridRow> rows = m_logic.Rows();
  // One header row, one row per file, then kSpareRows blank rows.
  m_grid->SetRowCount(1 + static_cast<int>(rows.size()) + CCheckCurSiteTsDlg::kSpareRows);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TsFileGridRow& r = rows[i];
    const int row = static_cast<int>(i) + 1;
    m_grid->SetItemTextInt(row, 0, r.number, false);
    m_grid->SetItemTextStr(row, 1, r.name);
    if (r.exists) {
      // Clamped to INT_MAX because the grid text is made from an int.
      std::string size = GridIntText(static_cast<int>(std::min<int64_t>(r.sizeKb, INT_MAX)), true);
      // A file cut inside a record (a download cut short): the records it
      // holds whole.
      if (r.cutWholeRecords >= 0) {
        // For example, cutWholeRecords 2 reads "(cut inside record 3: 2 whole records)"; a
        // negative value marks a file that was not cut.
        size += " (cut inside record " + std::to_string(r.cutWholeRecords + 1) + ": " +
                std::to_string(r.cutWholeRecords) + (r.cutWholeRecords == 1 ? " whole record)" : " whole records)");
      }
      m_grid->SetItemTextStr(row, 2, size);
    } else {
      m_grid->SetItemTextStr(row, 2, "Not Available!");
    }
    m_grid->SetItemTextStr(row, 3, r.folder);
  }
}

void CheckCurSiteTsWindow::ShowChoice(int row) {
  // Only rows 1 to Paths().size() are files; the header row 0 and the spare rows are not.
  const bool file = row >= 1 && row <= static_cast<int>(m_logic.Paths().size());
  if (file) RunGuarded(m_ui, [&] { m_logic.OnGridClick(row); });
  m_open->setEnabled(file);
}

void CheckCurSiteTsWindow::accept() {
  // Any caller of accept, not only the button, is held back while no file is selected.
  if (!m_open->isEnabled()) return;
  RunGuarded(m_ui, [&] {
    if (m_logic.OnOK()) QDialog::accept();
  });
}
