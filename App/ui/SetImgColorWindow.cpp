// The section display settings window.
#include "App/ui/SetImgColorWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/ui/LumGrid.h"
#include "App/ui/SetImgClrLvlWindow.h"
#include "App/core/SetImgColorDlg.h"
#include "App/ui/SlotGuard.h"

namespace {

// Converts the logic's std::string texts to QString, reading them as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Every control is a child of the window; m_dlg is a reference and must outlive the window.
SetImgColorWindow::SetImgColorWindow(CSetImgColorDlg& dialog, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_dlg(dialog),
      m_grid(new CLumGrid(this)),
      m_reverse(new QPushButton(QStringLiteral("Reverse  Color"), this)),
      m_setLevels(new QPushButton(QStringLiteral("Set Color Level..."), this)),
      m_defaultTable(new QCheckBox(QStringLiteral("Default Color Table"), this)),
      m_logDepth(new QCheckBox(QStringLiteral("Log Depth"), this)),
      m_topography(new QCheckBox(QStringLiteral("Include Topography"), this)),
      m_sites(new QCheckBox(QStringLiteral(" Show Site Location"), this)),
      m_startLabel(new QLabel(this)),
      m_endLabel(new QLabel(this)),
      m_start(new QLineEdit(this)),
      m_end(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Section Display Settings"));
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(m_grid, 1);
  auto* side = new QVBoxLayout;
  side->addWidget(m_reverse);
  side->addWidget(m_setLevels);
  side->addWidget(m_defaultTable);
  side->addWidget(m_logDepth);
  side->addWidget(m_topography);
  side->addWidget(m_sites);
  auto* range = new QGridLayout;
  range->addWidget(m_startLabel, 0, 0);
  range->addWidget(m_start, 0, 1);
  range->addWidget(m_endLabel, 1, 0);
  range->addWidget(m_end, 1, 1);
  side->addLayout(range);
  side->addStretch(1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SetImgColorWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SetImgColorWindow::reject);
  side->addWidget(buttons);
  layout->addLayout(side);
  resize(520, 460);

  // Row 0 holds the column titles, so level k is shown in row k + 1 in every handler below.
  m_grid->SetColumnCount(2);
  m_grid->SetItemText(0, 0, "    Color");
  m_grid->SetItemText(0, 1, "  Color Level...");
  m_grid->SetColumnWidth(0, 90);
  m_grid->SetColumnWidth(1, 150);
  // The logic decides which cells may be edited; the same call is used on end-edit to tell whether
  // a cell is editable.
  m_grid->SetBeginEditHandler([this](int row, int column) { return m_dlg.OnGridBeginEdit(row, column); });
  // The grid, the range labels and the topography box are set from the logic before the exchange
  // loads the other controls on show.
  FillColorGrid();
  ShowRangeLabels();
  m_topography->setEnabled(m_dlg.IncludeTopoEnabled());

  connect(m_grid, &CLumGrid::EndEdit, this, [this](int row, int column) {
    RunGuarded(Ui(), [&] {
      // A refused text gives way to the level as it stays.
      if (!m_dlg.OnGridEndEdit(row, column, m_grid->GetItemTextStr(row, column)) && m_dlg.OnGridBeginEdit(row, column)) {
        m_grid->SetItemText(row, column, m_dlg.LevelText(static_cast<size_t>(row - 1)));
      }
    });
  });
  connect(m_grid, &CLumGrid::CellClick, this, [this](int row, int) {
    // A click on the title row clears the selection, so the title row never looks selected.
    if (row != 0) return;
    m_grid->clearSelection();
    m_grid->setCurrentIndex(QModelIndex());
  });
  connect(m_grid, &CLumGrid::CellDblClick, this, [this](int row, int column) {
    // Only colour cells under the title row open the colour picker.
    if (column != 0 || row < 1) return;
    RunGuarded(Ui(), [&] {
      if (m_dlg.OnColorCellDblClk(row)) {
        // The new colour is at index row - 1; the reload shows any fields the picker changed in
        // the logic.
        m_grid->SetItemBkColour(row, 0, m_dlg.m_colors[static_cast<size_t>(row - 1)].ToRgb());
        (void)UpdateData(false);  // loading refuses no field
      }
      // The clicked colour cell is selected again after the picker closes.
      m_grid->SetSelectedRange(row, 0, row, 0);
    });
  });
  connect(m_grid->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
    if (column == 1) OnSetColorLevel();
  });
  connect(m_reverse, &QPushButton::clicked, this, [this] {
    m_dlg.OnReverseColor();
    FillColorGrid();
  });
  connect(m_setLevels, &QPushButton::clicked, this, [this] { OnSetColorLevel(); });
  // Only the user's clicks count: loading the controls sets their state too.
  connect(m_logDepth, &QCheckBox::clicked, this, [this] {
    m_dlg.OnLogDepth();
    m_topography->setEnabled(m_dlg.IncludeTopoEnabled());
  });
  connect(m_topography, &QCheckBox::clicked, this, [this] {
    // The fields are stored first, and a refused field stops the handler; then the logic
    // recomputes the range, and both labels and edits are shown again, which also renews the
    // remembered texts.
    if (!UpdateData(true)) return;
    m_dlg.OnIncludeTopo();
    ShowRangeLabels();
    ShowRange(m_start, m_startShown, m_dlg.m_start);
    ShowRange(m_end, m_endShown, m_dlg.m_end);
  });
}

void SetImgColorWindow::DoDataExchange(DataExchange& dx) {
  dx.Check(m_defaultTable, m_dlg.m_defaultTable);
  dx.Check(m_logDepth, m_dlg.m_logDepth);
  ExchangeRange(dx, m_start, m_startShown, m_dlg.m_start);
  ExchangeRange(dx, m_end, m_endShown, m_dlg.m_end);
  dx.Check(m_topography, m_dlg.m_includeTopo);
  dx.Check(m_sites, m_dlg.m_showSites);
}

bool SetImgColorWindow::ValidateOk() { return m_dlg.OnOK(); }

// The text given is remembered, so ExchangeRange can tell whether the user changed it.
void SetImgColorWindow::ShowRange(QLineEdit* edit, QString& shown, double value) {
  shown = Q(CSetImgColorDlg::RangeText(value));
  edit->setText(shown);
}

void SetImgColorWindow::ExchangeRange(DataExchange& dx, QLineEdit* edit, QString& shown, double& value) {
  // After an earlier field was refused nothing more is loaded or stored.
  if (dx.Failed()) return;
  if (!dx.Saving()) {
    ShowRange(edit, shown, value);
  } else if (edit->text() != shown) {
    // Only an edited text is parsed; an untouched edit leaves the value exactly as stored, even
    // when RangeText shows fewer digits.
    dx.Double(edit, value);
  }
}

void SetImgColorWindow::FillColorGrid() {
  // One title row plus one row per level: five levels give six rows.
  m_grid->SetRowCount(static_cast<int>(m_dlg.m_levels.size()) + 1);
  for (size_t k = 0; k < m_dlg.m_levels.size(); ++k) {
    const int row = static_cast<int>(k) + 1;
    // Levels without a colour at the same index keep their cell background.
    if (k < m_dlg.m_colors.size()) m_grid->SetItemBkColour(row, 0, m_dlg.m_colors[k].ToRgb());
    m_grid->SetItemText(row, 1, m_dlg.LevelText(k));
  }
  // The viewport is repainted so the new backgrounds show.
  m_grid->viewport()->update();
}

void SetImgColorWindow::ShowRangeLabels() {
  m_startLabel->setText(Q(m_dlg.StartLabel()));
  m_endLabel->setText(Q(m_dlg.EndLabel()));
}

void SetImgColorWindow::OnSetColorLevel() {
  // The level range is edited on a separate object and given back only on OK; Cancel drops it, and
  // the grid is refilled only after a change.
  CSetImgClrLvlDlg levels = m_dlg.LevelDialog();
  SetImgClrLvlWindow window(levels, Ui(), this);
  if (window.exec() != QDialog::Accepted) return;
  m_dlg.OnSetColorLevel(levels);
  FillColorGrid();
}
