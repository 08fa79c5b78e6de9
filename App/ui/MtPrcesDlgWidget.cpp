// The processing dialog's window.
#include "App/ui/MtPrcesDlgWidget.h"

#include <algorithm>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "App/ui/FitText.h"
#include "App/ui/ListDialogGrid.h"
#include "App/ui/LumGrid.h"
#include "App/core/MtPrcesDlg.h"

namespace {

constexpr int kFirstRows = 15;

QButtonGroup* AddRadios(QWidget* owner, const char* title, const std::vector<const char*>& labels, int perRow,
                        QLayout* into) {
  auto* box = new QGroupBox(QString::fromUtf8(title), owner);
  auto* grid = new QGridLayout(box);
  auto* group = new QButtonGroup(owner);
  for (size_t i = 0; i < labels.size(); ++i) {
    auto* radio = new QRadioButton(QString::fromUtf8(labels[i]), box);
    group->addButton(radio, static_cast<int>(i));
    grid->addWidget(radio, static_cast<int>(i) / perRow, static_cast<int>(i) % perRow);
  }
  into->addWidget(box);
  return group;
}

void EnableGroup(QButtonGroup* group, bool on) {
  for (QAbstractButton* b : group->buttons()) b->setEnabled(on);
}

}  // namespace

MtPrcesDlgWidget::MtPrcesDlgWidget(CMtPrcesDlg& dialog, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_dlg(dialog),
      m_grid(new CLumGrid(this)),
      m_add(new QPushButton(QStringLiteral("Add Ts Files..."), this)),
      m_clear(new QPushButton(QStringLiteral("Clear Ts Files"), this)),
      m_delete(new QPushButton(QStringLiteral("Delete File"), this)),
      m_browse(new QPushButton(QStringLiteral("..."), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_calFolder(new QLineEdit(this)),
      m_gpsErr(new QLineEdit(this)),
      m_minFreq(new QLineEdit(this)),
      m_localTime(new QCheckBox(QStringLiteral("Local Time"), this)),
      m_updateBySn(new QCheckBox(QStringLiteral("Update Parameters By Box S/N"), this)),
      m_keepSegments(new QCheckBox(QStringLiteral("Keep segments for stack editing"), this)),
      m_keepCost(new QLabel(QStringLiteral("(%1)").arg(QString::fromUtf8(CMtPrcesDlg::kKeepSegmentsCost)), this)),
      m_calNote(new QLabel(this)) {
  setWindowTitle(QString::fromStdString(m_dlg.Title()));
  resize(1100, 640);
  m_browse->setFixedWidth(m_browse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
  m_gpsErr->setMaximumWidth(90);
  m_minFreq->setMaximumWidth(90);

  auto* layout = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(m_add);
  top->addWidget(m_clear);
  top->addWidget(m_delete);
  top->addSpacing(16);
  top->addWidget(new QLabel(QStringLiteral("Calibration Folder:"), this));
  top->addWidget(m_calFolder, 1);
  top->addWidget(m_browse);
  layout->addLayout(top);
  layout->addWidget(m_grid, 1);

  auto* options = new QHBoxLayout;
  m_refType = AddRadios(this, "Reference Type", {"Local H", "Local E", "Scalar", "Remote H", "Remote E", "Remote EH"},
                        3, options);
  m_siteRule = AddRadios(this, "Create MT Site By", {"Serial Number", "Location", "Site Name", "File Name"}, 2, options);
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel(QStringLiteral("Max. GPS Coord.Err(m):"), this), 0, 0);
  fields->addWidget(m_gpsErr, 0, 1);
  fields->addWidget(new QLabel(QStringLiteral("Min. Freq.:"), this), 1, 0);
  fields->addWidget(m_minFreq, 1, 1);
  fields->addWidget(m_localTime, 2, 0);
  fields->addWidget(m_updateBySn, 2, 1);
  // Ctrl+click on a curve point opens its segments when they were kept.
  auto* keep = new QHBoxLayout;
  keep->addWidget(m_keepSegments);
  keep->addWidget(m_keepCost);
  keep->addStretch(1);
  fields->addLayout(keep, 3, 0, 1, 2);
  options->addLayout(fields);
  options->addStretch(1);
  layout->addLayout(options);

  auto* buttons = new QHBoxLayout;
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  m_calNote->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
  m_calNote->setWordWrap(true);
  buttons->addWidget(m_calNote, 1);
  buttons->addStretch(1);
  buttons->addWidget(m_ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  m_ok->setDefault(true);
  connect(m_ok, &QPushButton::clicked, this, &MtPrcesDlgWidget::accept);
  connect(cancel, &QPushButton::clicked, this, &MtPrcesDlgWidget::reject);

  m_grid->SetColumnCount(CMtPrcesDlg::kColumns);
  m_grid->SetRowCount(kFirstRows);
  for (int c = 0; c < CMtPrcesDlg::kColumns; ++c) {
    m_grid->SetItemText(0, c, m_dlg.Header(c));
    // At least as wide as the header's text in the window's font.
    QHeaderView* header = m_grid->horizontalHeader();
    const int width = CMtPrcesDlg::ColumnWidth(c);
    m_grid->SetColumnWidth(c, std::max(width ? width : header->defaultSectionSize(), header->sectionSizeHint(c)));
  }
  m_grid->SetBeginEditHandler([this](int row, int column) { return m_dlg.OnGridBeginEdit(row, column); });

  // Handlers: the controls a handler reads go to the logic first; what it
  // changed is shown afterwards.
  connect(m_add, &QPushButton::clicked, this, [this] {
    // A refusal has been named to the user; what was not read keeps its
    // value, and adding files goes on as before.
    (void)UpdateData(true);
    m_dlg.OnAddTsFiles();
    ShowState();
  });
  connect(m_browse, &QPushButton::clicked, this, [this] {
    m_dlg.m_calFolder = m_calFolder->text().toStdString();
    m_dlg.OnSelectCalFolder();
    m_calFolder->setText(QString::fromStdString(m_dlg.m_calFolder));
    ShowState();
  });
  // A typed folder counts as a picked one: OK follows it at once.
  connect(m_calFolder, &QLineEdit::textEdited, this, [this](const QString& text) {
    m_dlg.m_calFolder = text.toStdString();
    m_dlg.OnCalFolderEdited();
    ShowOk();
  });
  connect(m_clear, &QPushButton::clicked, this, [this] {
    m_dlg.OnClearTsFiles();
    ShowState();
  });
  connect(m_delete, &QPushButton::clicked, this, [this] {
    m_dlg.OnDeleteFile();
    ShowState();
  });
  connect(m_localTime, &QCheckBox::toggled, this, [this](bool on) {
    m_dlg.m_localTime = on;
    FillGrid();
  });
  connect(m_updateBySn, &QCheckBox::toggled, this, [this](bool on) { m_dlg.m_updateByBoxSn = on; });
  // The file of the row shown selected is the one "Delete File" removes.
  ConnectSelectedRow(this, m_grid, [this](int row) {
    m_dlg.OnGridSelChanging(row);
    m_delete->setEnabled(m_dlg.DeleteEnabled());
  });
  // The grid reports an edit while its editor is still closing: the table is
  // written again once that is done, showing refused values as they were.
  connect(m_grid, &CLumGrid::EndEdit, this, [this](int row, int column) {
    if (column == CMtPrcesDlg::kBoxTypeColumn) return;  // the combo reports its choice itself
    // A refused value changes nothing; ShowState below shows the stored one.
    (void)m_dlg.OnGridEndEdit(row, column, m_grid->GetItemText(row, column));
    QTimer::singleShot(0, this, [this] { ShowState(); });
  });
  connect(m_grid, &CLumGrid::ComboCloseUp, this, [this](int row, int column) {
    m_dlg.OnGridComboCloseUp(row, m_grid->GetItemText(row, column));
    if (QAbstractButton* b = m_refType->button(m_dlg.m_refType)) b->setChecked(true);
    QTimer::singleShot(0, this, [this] { ShowState(); });
  });

  // The window's set-up.
  const bool mt = m_dlg.m_mode == CMtPrcesDlg::kMt;
  m_add->setEnabled(!m_dlg.m_reprocessing);
  m_clear->setEnabled(!m_dlg.m_reprocessing);
  EnableGroup(m_refType, mt);
  EnableGroup(m_siteRule, mt);
  m_gpsErr->setEnabled(mt);
  m_minFreq->setEnabled(mt);
  m_keepSegments->setEnabled(mt);
  m_keepCost->setEnabled(mt);
  m_browse->setEnabled(m_dlg.m_mode != CMtPrcesDlg::kShortNoise);
  m_dlg.OnInitDialog();
  ShowState();
}

void MtPrcesDlgWidget::DoDataExchange(DataExchange& dx) {
  dx.Text(m_calFolder, m_dlg.m_calFolder);
  dx.Radio(m_refType, m_dlg.m_refType);
  dx.Radio(m_siteRule, m_dlg.m_siteRule);
  dx.Double(m_gpsErr, m_dlg.m_maxGpsErr, 0.0, 50.0);
  dx.Check(m_localTime, m_dlg.m_localTime);
  dx.Check(m_updateBySn, m_dlg.m_updateByBoxSn);
  dx.Check(m_keepSegments, m_dlg.m_keepSegments);
  dx.Double(m_minFreq, m_dlg.m_minFreq, 1.0, 10.0);
}

bool MtPrcesDlgWidget::ValidateOk() {
  const bool ok = m_dlg.OnOK();
  if (!ok) ShowState();  // grouping by location took the files' last positions
  return ok;
}

void MtPrcesDlgWidget::FillGrid() {
  for (int r = 1; r < m_grid->GetRowCount() && !m_grid->GetItemTextStr(r, 1).empty(); ++r) {
    for (int c = 0; c < CMtPrcesDlg::kColumns; ++c) m_grid->SetItemText(r, c, {});
  }
  for (size_t i = 0; i < m_dlg.FileCount(); ++i) {
    const int row = static_cast<int>(i) + 1;
    if (row >= m_grid->GetRowCount()) m_grid->InsertRow();
    const auto texts = m_dlg.TableRow(i);
    for (int c = 0; c < CMtPrcesDlg::kColumns; ++c) m_grid->SetItemText(row, c, texts[static_cast<size_t>(c)]);
    m_grid->SetCellCombo(row, CMtPrcesDlg::kBoxTypeColumn, {"Base", "Remote"});
  }
  // The start and end times read in full with their zone.
  WidenGridColumns(m_grid, CMtPrcesDlg::kStartTimeColumn, CMtPrcesDlg::kEndTimeColumn);
  m_grid->viewport()->update();
}

void MtPrcesDlgWidget::ShowState() {
  FillGrid();
  // The rows may hold other files now: the selection goes with its file, or
  // goes when the file has left the list.
  const int row = m_dlg.SelectedFileRow();
  if (row != m_grid->SelectedRow()) {
    if (row > 0) {
      m_grid->SetSelectedRange(row, 1, row, CMtPrcesDlg::kColumns - 1);
    } else {
      // Nothing selected, and no focus cell for the keys to go on from.
      m_grid->clearSelection();
      m_grid->setCurrentIndex(QModelIndex());
    }
  }
  m_delete->setEnabled(m_dlg.DeleteEnabled());
  ShowOk();
}

void MtPrcesDlgWidget::ShowOk() {
  m_ok->setEnabled(m_dlg.m_okEnabled);
  m_calNote->setText(m_dlg.m_calNote.empty() ? QString()
                                             : QStringLiteral("OK waits for the coil calibration: %1")
                                                   .arg(QString::fromStdString(m_dlg.m_calNote)));
}
