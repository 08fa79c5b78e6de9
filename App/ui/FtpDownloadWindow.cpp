// The window of the download dialog.
#include "App/ui/FtpDownloadWindow.h"

#include "App/ui/BoxLinkRelay.h"
#include "App/ui/DownloadProgressWindow.h"
#include "App/ui/FitText.h"
#include "App/ui/SlotGuard.h"
#include "platform/qt/QtWait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// Builds the table, the log, the folder and option fields and the buttons. Every user event is
// passed to the logic, which calls back through the FtpDownloadView methods once it is attached.
FtpDownloadWindow::FtpDownloadWindow(CFtpDownloadDlg& logic, UiServices& ui, BoxLinkRelay* relay, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_logic(logic),
      m_relay(relay),
      m_grid(new CLumGrid(this)),
      m_log(new QPlainTextEdit(this)),
      m_folder(new QLineEdit(this)),
      m_interval(new QLineEdit(this)),
      m_localTime(new QCheckBox(QStringLiteral("Local Time"), this)),
      m_todayOnly(new QCheckBox(QStringLiteral("Download Today (Local Time) Data Only"), this)) {
  setWindowTitle(QStringLiteral("Zr7 Data File Download"));
  // From here on the logic can drive this window; the destructor detaches it again.
  m_logic.SetView(this);

  // The table: a header row and a number column; cells are never edited.
  m_grid->SetColumnCount(5);
  // Row 0 holds the headers; files start at row 1.
  m_grid->SetRowCount(1);
  const char* headers[] = {"No.", "File Name", "File Status", "Acq. Time", "File Size(KB)"};
  for (int c = 0; c < 5; ++c) m_grid->SetItemTextStr(0, c, headers[c]);
  m_grid->SetColumnWidth(0, 30);
  m_grid->SetColumnWidth(1, 180);
  m_grid->SetColumnWidth(2, 110);
  m_grid->SetColumnWidth(3, 110);
  m_grid->SetEditable(false);
  // Download and Delete take the rows from the first to the last selected:
  // the selection is one block of rows, so that they are the rows shown
  // selected (a Ctrl+click starts a new block instead of adding a row).
  m_grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  m_grid->setMinimumSize(560, 320);
  m_log->setReadOnly(true);
  // Past 5000 lines, the oldest lines are dropped from the log.
  m_log->setMaximumBlockCount(5000);
  m_log->setMinimumWidth(300);
  m_log->setLineWrapMode(QPlainTextEdit::NoWrap);

  CFtpDownloadDlg& d = m_logic;
  QPushButton* browse = AddButton(QStringLiteral("..."), [&d] { d.OnBrowseFolder(); });
  QPushButton* byDate = AddButton(QStringLiteral("Create Folder By Date"), [&d] { d.OnCreateFolderByDate(); });
  QPushButton* download = AddButton(QStringLiteral("Download"), [&d] { d.OnDownload(); });
  QPushButton* downloadAll = AddButton(QStringLiteral("Download All"), [&d] { d.OnDownloadAll(); });
  QPushButton* remove = AddButton(QStringLiteral("Delete"), [&d] { d.OnDelete(); });
  QPushButton* removeAll = AddButton(QStringLiteral("Delete All"), [&d] { d.OnDeleteAll(); });
  QPushButton* refresh = AddButton(QStringLiteral("Refresh"), [&d] { d.OnRefresh(); });
  // Calls the logic's OnOK, the same as accept does.
  QPushButton* background = AddButton(QStringLiteral("Download All in Background"), [&d] { d.OnOK(); });
  // Hide goes through reject and not through the logic.
  QPushButton* hide = AddButton(QStringLiteral("Hide"), [this] { reject(); });

  // clicked and textEdited fire only on the user's own changes, not on values set from code such
  // as the data exchange, so loading the fields does not call the logic back.
  connect(m_localTime, &QCheckBox::clicked, this, [this] { RunGuarded(Ui(), [this] { m_logic.OnLocalTime(); }); });
  connect(m_todayOnly, &QCheckBox::clicked, this, [this] { RunGuarded(Ui(), [this] { m_logic.OnTodayOnly(); }); });
  connect(m_folder, &QLineEdit::textEdited, this, [this](const QString& text) {
    RunGuarded(Ui(), [&] { m_logic.OnChangeFolder(text.toStdString()); });
  });
  connect(m_interval, &QLineEdit::textEdited, this,
          [this] { RunGuarded(Ui(), [this] { m_logic.OnChangeSiteInterval(); }); });
  connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
    // While ShowRows rebuilds the table, the selection changes it makes are not passed on.
    if (!m_filling) RunGuarded(Ui(), [this] { m_logic.OnGridClick(); });
  });
  // Each protocol line the relay sends is appended to the log.
  if (m_relay) connect(m_relay, &BoxLinkRelay::ProtocolLine, m_log, &QPlainTextEdit::appendPlainText);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Data Files in ZR7 Receiver"), this));
  auto* tables = new QHBoxLayout;
  tables->addWidget(m_grid, 3);
  tables->addWidget(m_log, 2);
  layout->addLayout(tables, 1);
  layout->addWidget(new QLabel(QStringLiteral("File Download Folder in Local Computer:"), this));
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(m_folder, 1);
  folderRow->addWidget(browse);
  folderRow->addWidget(byDate);
  folderRow->addWidget(m_localTime);
  layout->addLayout(folderRow);
  auto* actions = new QHBoxLayout;
  for (QPushButton* b : {download, downloadAll, remove, removeAll, refresh}) actions->addWidget(b);
  actions->addStretch(1);
  layout->addLayout(actions);
  auto* setup = new QHBoxLayout;
  setup->addWidget(new QLabel(QStringLiteral("Min. Time Interval between Sites(minute):"), this));
  m_interval->setMaximumWidth(60);
  setup->addWidget(m_interval);
  setup->addWidget(m_todayOnly);
  setup->addStretch(1);
  setup->addWidget(background);
  setup->addWidget(hide);
  layout->addLayout(setup);
}

FtpDownloadWindow::~FtpDownloadWindow() { m_logic.SetView(nullptr); }

// Makes a button whose click runs action through RunGuarded, and records it so it can be looked up
// by its text.
QPushButton* FtpDownloadWindow::AddButton(const QString& text, std::function<void()> action) {
  auto* button = new QPushButton(text, this);
  // Enter in an edit must not start a transfer.
  button->setAutoDefault(false);
  connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] { RunGuarded(Ui(), action); });
  m_buttons.push_back(button);
  return button;
}

QPushButton* FtpDownloadWindow::Button(const QString& text) const {
  // The first button whose text matches exactly; null when none does.
  const auto it = std::find_if(m_buttons.begin(), m_buttons.end(), [&](QPushButton* b) { return b->text() == text; });
  return it == m_buttons.end() ? nullptr : *it;
}

void FtpDownloadWindow::DoDataExchange(DataExchange& dx) {
  dx.Text(m_folder, m_logic.m_folder);
  // The interval is limited to 1 to 120 minutes.
  dx.Int(m_interval, m_logic.m_siteGapMinutes, 1, 120);
  dx.Check(m_todayOnly, m_logic.m_todayOnly);
  dx.Check(m_localTime, m_logic.m_localTime);
}

void FtpDownloadWindow::accept() {
  RunGuarded(Ui(), [this] { m_logic.OnOK(); });
}

void FtpDownloadWindow::ShowRows(const std::vector<DownloadGridRow>& rows, int spare) {
  // The same files shown again with their states worked out anew (a folder
  // typed, a download made): the rows the user selected stay selected.
  std::vector<std::string> names;
  for (const DownloadGridRow& r : rows) names.push_back(r.name);
  // For example, after a refresh that lists one more file, the names differ, the kept range is
  // empty and no selection is restored.
  const LumCellRange kept = names == m_shownNames ? m_grid->GetSelectedCellRange() : LumCellRange{};
  m_shownNames = std::move(names);
  m_filling = true;
  // Cut to the header row, then grown to the header plus the rows plus the spare rows; a negative
  // spare counts as none.
  m_grid->SetRowCount(1);
  m_grid->SetRowCount(1 + static_cast<int>(rows.size()) + std::max(spare, 0));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const DownloadGridRow& r = rows[i];
    const int row = static_cast<int>(i) + 1;
    m_grid->SetItemTextInt(row, 0, r.number, false);
    m_grid->SetItemTextStr(row, 1, r.name);
    // The state cell and its colour are written only for rows that have state text.
    if (!r.stateText.empty()) {
      m_grid->SetItemTextStr(row, 2, r.stateText);
      m_grid->SetItemFgColour(row, 2, r.stateColour);
    }
    m_grid->SetItemTextStr(row, 3, r.startTime);
    // Clamped to INT_MAX because the cell takes an int.
    m_grid->SetItemTextInt(row, 4, static_cast<int>(std::min<int64_t>(r.sizeKb, INT_MAX)), true);
  }
  WidenGridColumns(m_grid, 3, 3);  // "Acq. Time" reads in full with its zone
  // Restored while m_filling is still set, so the logic is not told of a selection it already had.
  if (kept.IsValid()) m_grid->SetSelectedRange(kept.minRow, kept.minCol, kept.maxRow, kept.maxCol);
  // Redraws the viewport so that the new texts and colours show.
  m_grid->viewport()->update();
  m_filling = false;
}

std::pair<int, int> FtpDownloadWindow::SelectedGridRows() const {
  // Grid rows, with the header counted as row 0; {-1, -1} when nothing is selected.
  const LumCellRange range = m_grid->GetSelectedCellRange();
  if (!range.IsValid()) return {-1, -1};
  return {range.minRow, range.maxRow};
}

void FtpDownloadWindow::EnableControls(const DownloadControls& e) {
  // Buttons are found by their labels, so these texts must match the ones given to AddButton; a
  // text with no matching button is skipped.
  const std::pair<const char*, bool> states[] = {
      {"Delete All", e.deleteAll},   {"Refresh", e.refresh},   {"Download All in Background", e.background},
      {"Delete", e.deleteFiles},     {"Download All", e.downloadAll}, {"Download", e.download}};
  for (const auto& [text, on] : states) {
    if (QPushButton* b = Button(QString::fromLatin1(text))) b->setEnabled(on);
  }
  m_interval->setEnabled(e.interval);
  m_todayOnly->setEnabled(e.todayOnly);
}

BoxResult FtpDownloadWindow::RunProgress(std::future<BoxResult>& run) {
  // A modal progress window over this one. Its abort asks the logic to cancel, and its result is
  // the run's result.
  DownloadProgressWindow progress(m_relay, [this] { RunGuarded(Ui(), [this] { m_logic.OnProgressCancel(); }); },
                                  this);
  return progress.Run(run);
}

bool FtpDownloadWindow::WaitCancellable(const std::string& what, const std::function<bool()>& ready) {
  return WaitUntil(this, what, ready);
}

void FtpDownloadWindow::EndDialog(bool ok) { done(ok ? QDialog::Accepted : QDialog::Rejected); }
