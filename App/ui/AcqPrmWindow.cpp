// The window of the acquisition parameter dialog.
#include "App/ui/AcqPrmWindow.h"

#include "App/ui/SlotGuard.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <functional>
#include <utility>

AcqPrmWindow::AcqPrmWindow(CZr7AcqPrmDlg& logic, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_logic(logic) {
  setWindowTitle(QStringLiteral("ZR7 Data Acquisition Parameters"));
  // The logic calls back through this view (UpdateData, EnableBoxButtons, EnableSchedule) until
  // the destructor clears it again.
  m_logic.SetView(this);
  auto* grid = new QGridLayout;
  // Two columns of labelled fields, in the order of the box's own page.
  const char* left[] = {"Ex Length(m):", "Ey Length(m):", "Ex Azimuth:", "Declination:", "Hx Coil ID:",
                        "Hy Coil ID:",   "Hz Coil ID:",   "Site Name:",  "Operator:",    "Comment:"};
  // A label found in items below becomes a combo box and any other label an edit, so both columns
  // fill rows 0 to 9.
  const char* right[] = {"E Gain:", "H Gain:", "Ts1 Rec. Length:", "Line Freq.:", "Rec. Channels:", "Mode:",
                         "File Minute:", "Acq. Minute:", "Sched. Start Hour:", "Sched. Start Minute:"};
  // The item order matters: DoDataExchange stores the selected index, not the text, so for E Gain
  // "20" is index 2, and reordering a list changes what a stored index means.
  const std::map<QString, QStringList> items = {
      {"E Gain:", {"1", "10", "20"}},         {"H Gain:", {"1", "2", "5"}},
      {"Ts1 Rec. Length:", {"32k", "16k", "8k"}}, {"Line Freq.:", {"50", "60"}},
      {"Rec. Channels:", {"5", "4", "2"}},    {"Mode:", {"Manual", "By Schedule"}}};
  int row = 0;
  for (const char* label : left) {
    auto* edit = new QLineEdit(this);
    // Controls are keyed by the full label text with its colon; DoDataExchange finds them with
    // at(), which throws std::out_of_range if a label here is renamed without updating it there.
    m_edits[QString::fromLatin1(label)] = edit;
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
    grid->addWidget(edit, row++, 1);
  }
  // Resets the row so the right column also starts at the top, beside the left one.
  row = 0;
  for (const char* label : right) {
    const QString key = QString::fromLatin1(label);
    QWidget* field = nullptr;
    if (const auto it = items.find(key); it != items.end()) {
      auto* combo = new QComboBox(this);
      combo->addItems(it->second);
      m_combos[key] = combo;
      field = combo;
    } else {
      auto* edit = new QLineEdit(this);
      m_edits[key] = edit;
      field = edit;
    }
    grid->addWidget(new QLabel(key, this), row, 2);
    grid->addWidget(field, row++, 3);
  }
  // activated fires only when the user picks an item, not when DoDataExchange sets the index, so
  // loading a record does not run the mode handler.
  connect(m_combos.at("Mode:"), &QComboBox::activated, this,
          [this](int index) { RunGuarded(Ui(), [this, index] { m_logic.OnSelChangeMode(index); }); });

  auto* buttons = new QHBoxLayout;
  // The button actions capture the logic by reference rather than this.
  CZr7AcqPrmDlg& d = m_logic;
  const std::pair<const char*, std::function<void()>> actions[] = {
      {"Read Prm. File...", [&d] { d.OnReadPrmFile(); }},
      {"Save Prm. File...", [&d] { d.OnSavePrmFile(); }},
      {"Read Prm. From Zr7", [&d] { d.OnReadPrmFromBox(); }},
      {"Save Prm. To Zr7", [&d] { d.OnSavePrmToBox(); }},
      {"Reset Parameters in Zr7", [&d] { d.OnResetBoxPrm(); }}};
  for (const auto& [text, action] : actions) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    button->setAutoDefault(false);
    // action = action copies the std::function into the slot, because the actions array is local
    // and is gone once the constructor returns.
    connect(button, &QPushButton::clicked, this, [this, action = action] { RunGuarded(Ui(), action); });
    // Keyed by button text for Button() and EnableBoxButtons, so changing a caption needs those
    // lookups changed too.
    m_buttons[button->text()] = button;
    buttons->addWidget(button);
  }
  auto* exit = new QPushButton(QStringLiteral("Exit"), this);
  exit->setAutoDefault(false);
  // Exit only rejects the dialog and calls nothing in the logic.
  connect(exit, &QPushButton::clicked, this, &AcqPrmWindow::reject);
  m_buttons[exit->text()] = exit;
  buttons->addStretch(1);
  buttons->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
}

// Clears the back pointer so the logic never calls a destroyed window.
AcqPrmWindow::~AcqPrmWindow() { m_logic.SetView(nullptr); }

// Unlike the at() calls used internally, an unknown label gives nullptr here rather than an
// exception.
QLineEdit* AcqPrmWindow::Edit(const QString& label) const {
  const auto it = m_edits.find(label);
  return it == m_edits.end() ? nullptr : it->second;
}

QComboBox* AcqPrmWindow::Combo(const QString& label) const {
  const auto it = m_combos.find(label);
  return it == m_combos.end() ? nullptr : it->second;
}

QPushButton* AcqPrmWindow::Button(const QString& text) const {
  const auto it = m_buttons.find(text);
  return it == m_buttons.end() ? nullptr : it->second;
}

void AcqPrmWindow::EnableBoxButtons(bool enable) {
  // Only the three buttons that talk to the box; the file buttons and Exit stay enabled.
  for (const char* text : {"Read Prm. From Zr7", "Save Prm. To Zr7", "Reset Parameters in Zr7"}) {
    m_buttons.at(QString::fromLatin1(text))->setEnabled(enable);
  }
}

// Only the edits change; the values they hold stay as they are.
void AcqPrmWindow::EnableSchedule(bool enable) {
  m_edits.at("Sched. Start Hour:")->setEnabled(enable);
  m_edits.at("Sched. Start Minute:")->setEnabled(enable);
}

// One routine serves both directions: dx.Saving() tells whether the controls are read into the
// logic or filled from it.
void AcqPrmWindow::DoDataExchange(DataExchange& dx) {
  AcqPrmCombos& c = m_logic.m_combos;
  dx.ComboIndex(m_combos.at("E Gain:"), c.eGain);
  dx.ComboIndex(m_combos.at("H Gain:"), c.hGain);
  dx.ComboIndex(m_combos.at("Ts1 Rec. Length:"), c.recLength);
  dx.ComboIndex(m_combos.at("Line Freq.:"), c.lineFreq);
  dx.ComboIndex(m_combos.at("Rec. Channels:"), c.channels);
  // A third-mode record selects an index the combo has no item for: it shows
  // none, which reads back as -1 and keeps the record's mode.
  dx.ComboIndex(m_combos.at("Mode:"), c.mode);
  dx.Text(m_edits.at("Comment:"), m_logic.m_comment);
  dx.Text(m_edits.at("Hx Coil ID:"), m_logic.m_hxCoil);
  dx.Text(m_edits.at("Hz Coil ID:"), m_logic.m_hzCoil);
  dx.Text(m_edits.at("Hy Coil ID:"), m_logic.m_hyCoil);
  dx.Text(m_edits.at("Operator:"), m_logic.m_operator);
  dx.Text(m_edits.at("Site Name:"), m_logic.m_siteName, 16);
  dx.Double(m_edits.at("Declination:"), m_logic.m_declination);
  dx.Double(m_edits.at("Ex Azimuth:"), m_logic.m_exAzimuth);
  dx.Double(m_edits.at("Ex Length(m):"), m_logic.m_exLength);
  dx.Double(m_edits.at("Ey Length(m):"), m_logic.m_eyLength);
  // The bounds given to UInt and Int below are the accepted ranges for each field.
  dx.UInt(m_edits.at("Acq. Minute:"), m_logic.m_acqMinutes, 0u, 10080u);
  dx.UInt(m_edits.at("File Minute:"), m_logic.m_fileMinutes, 2u, 60u);
  // The schedule counts only "By Schedule"; while its edits are disabled a
  // value the record holds (255 shows as -1) is kept as it is.
  if (!dx.Saving() || c.mode == 1) {
    dx.Int(m_edits.at("Sched. Start Hour:"), m_logic.m_schedHour, 0, 23);
    dx.Int(m_edits.at("Sched. Start Minute:"), m_logic.m_schedMinute, 0, 59);
  }
}

void AcqPrmWindow::showEvent(QShowEvent* event) {
  ExchangeDialog::showEvent(event);
  if (m_initialised) return;
  m_initialised = true;
  // The flag is set before the call, so OnInitDialog runs once on the first show and never again
  // when the window is shown again.
  RunGuarded(Ui(), [this] { m_logic.OnInitDialog(); });
}
