// The window of "Display Settings".
#include "App/ui/PlotPrmWindow.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <iterator>

#include "App/ui/SlotGuard.h"

namespace {

// Labels of the edits, maxima beside minima.
constexpr const char* kMaxLabels[] = {"Max. Frequency:", "Max. Resistivity:", "Max. Imp. Phase:", "Max. Depth:",
                                      "Max. Power Density:", "Max. Tip. Magnitude:"};
// This list is paired by index with kMaxLabels: entry i of both goes on grid row i, the maximum in
// columns 0 and 1 and the minimum in columns 2 and 3.
constexpr const char* kMinLabels[] = {"Min. Frequency:", "Min. Resistivity:", "Min. Imp. Phase:", "Min. Depth:",
                                      "Min. Power Density:", "Min. Tip. Magnitude:"};

}  // namespace

PlotPrmWindow::PlotPrmWindow(CPlotPrmDlg& logic, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_logic(logic),
      m_autoRange(new QCheckBox(QStringLiteral("Auto Curve Plot Range"), this)),
      m_labels(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Display Settings"));
  auto* grid = new QGridLayout;
  // Each edit is keyed by its label text, which is how DoDataExchange, OnDefault and Edit find it
  // again. The label takes the given column and the edit takes the next one.
  const auto addEdit = [&](const char* label, int row, int column) {
    auto* edit = new QLineEdit(this);
    m_edits[QString::fromLatin1(label)] = edit;
    grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, column);
    grid->addWidget(edit, row, column + 1);
  };
  for (int i = 0; i < static_cast<int>(std::size(kMaxLabels)); ++i) {
    addEdit(kMaxLabels[i], i, 0);
    addEdit(kMinLabels[i], i, 2);
  }
  // The smooth factor goes on the row after the six pairs (row 6), in the left half only.
  addEdit("EMAP Smooth Factor:", static_cast<int>(std::size(kMaxLabels)), 0);

  auto* labelBox = new QGroupBox(QStringLiteral("Site Label in Location Map"), this);
  auto* labelLayout = new QHBoxLayout(labelBox);
  // Ids 0, 1 and 2, in this order, are the values the radio exchange stores in m_siteLabelMode.
  int id = 0;
  for (const char* text : {"No Label", "Sequence in Profile", "Site Name"}) {
    auto* button = new QRadioButton(QString::fromLatin1(text), labelBox);
    m_labels->addButton(button, id++);
    labelLayout->addWidget(button);
  }

  auto* buttons = new QHBoxLayout;
  for (const char* text : {"Default", "OK", "Cancel"}) {
    auto* button = new QPushButton(QString::fromLatin1(text), this);
    // Buttons are keyed by their text, so at("OK") below finds the one made here. at throws
    // std::out_of_range for an unknown key.
    m_buttons[button->text()] = button;
    buttons->addWidget(button);
  }
  m_buttons.at("OK")->setDefault(true);
  // Default runs OnDefault under RunGuarded, while OK and Cancel go straight to accept and reject.
  connect(m_buttons.at("Default"), &QPushButton::clicked, this, [this] { RunGuarded(Ui(), [this] { OnDefault(); }); });
  connect(m_buttons.at("OK"), &QPushButton::clicked, this, &PlotPrmWindow::accept);
  connect(m_buttons.at("Cancel"), &QPushButton::clicked, this, &PlotPrmWindow::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_autoRange);
  layout->addLayout(grid);
  layout->addWidget(labelBox);
  layout->addLayout(buttons);
}

// Unlike the at() calls inside the class, an unknown label gives nullptr here.
QLineEdit* PlotPrmWindow::Edit(const QString& label) const {
  const auto it = m_edits.find(label);
  return it == m_edits.end() ? nullptr : it->second;
}

QPushButton* PlotPrmWindow::Button(const QString& text) const {
  const auto it = m_buttons.find(text);
  return it == m_buttons.end() ? nullptr : it->second;
}

void PlotPrmWindow::OnDefault() {
  // The tipper edits keep what they show, typed or not.
  const QString tipMax = m_edits.at("Max. Tip. Magnitude:")->text();
  const QString tipMin = m_edits.at("Min. Tip. Magnitude:")->text();
  // The logic resets its fields first. UpdateData(false) then writes all of them into the
  // controls, the tipper edits included.
  m_logic.OnDefault();
  (void)UpdateData(false);  // loading refuses no field
  // The tipper texts are restored afterwards, which is why they were read before the reset.
  m_edits.at("Max. Tip. Magnitude:")->setText(tipMax);
  m_edits.at("Min. Tip. Magnitude:")->setText(tipMin);
}

// The range edits and the smooth factor get no limits here. Only the tipper magnitudes are
// bounded.
void PlotPrmWindow::DoDataExchange(DataExchange& dx) {
  CPlotPrmDlg& d = m_logic;
  dx.Check(m_autoRange, d.m_bAutoRange);
  dx.Double(m_edits.at("Max. Depth:"), d.m_depthMax);
  dx.Double(m_edits.at("Max. Frequency:"), d.m_freqMax);
  dx.Double(m_edits.at("Max. Imp. Phase:"), d.m_phaseMax);
  dx.Double(m_edits.at("Max. Power Density:"), d.m_psdMax);
  dx.Double(m_edits.at("Max. Resistivity:"), d.m_rhoMax);
  dx.Double(m_edits.at("Min. Depth:"), d.m_depthMin);
  dx.Double(m_edits.at("Min. Frequency:"), d.m_freqMin);
  dx.Double(m_edits.at("Min. Imp. Phase:"), d.m_phaseMin);
  dx.Double(m_edits.at("Min. Power Density:"), d.m_psdMin);
  dx.Double(m_edits.at("Min. Resistivity:"), d.m_rhoMin);
  dx.Double(m_edits.at("EMAP Smooth Factor:"), d.m_emapSmooth);
  dx.Radio(m_labels, d.m_siteLabelMode);
  // The maximum runs from 0.5 to 10 and the minimum from 0 to 0.5. A minimum of 0.6 falls outside
  // its range, while 0.5 is allowed in both.
  dx.Double(m_edits.at("Max. Tip. Magnitude:"), d.m_tipMax, 0.5, 10.0);
  dx.Double(m_edits.at("Min. Tip. Magnitude:"), d.m_tipMin, 0.0, 0.5);
}
