// The static-shift dialog.
#include "App/ui/StaticRefCalcDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "libprs/common/NumberHelpers.h"

// The edits and the mode group are children of the dialog; the fields are filled by the exchange
// from the public members.
CStaticRefCalcDlg::CStaticRefCalcDlg(UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_maxEdit(new QLineEdit(this)),
      m_minEdit(new QLineEdit(this)),
      m_modeGroup(new QButtonGroup(this)),
      m_orderEdit(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Spline Filter Static Shift Correction"));
  auto* layout = new QVBoxLayout(this);

  auto* range = new QGroupBox(QStringLiteral("Static Shift Correction Reference Calculation Frequency Range"), this);
  auto* rangeLayout = new QFormLayout(range);
  rangeLayout->addRow(QStringLiteral("Max. Freq.:"), m_maxEdit);
  rangeLayout->addRow(QStringLiteral("Min. Freq.:"), m_minEdit);
  layout->addWidget(range);

  // "&&" shows one ampersand on a button.
  auto* modes = new QGroupBox(QStringLiteral("Mode Selection"), this);
  auto* modeLayout = new QHBoxLayout(modes);
  const char* labels[] = {"XY Mode", "YX Mode", "Both XY && YX"};
  // The ids 0 to 2 are the values of m_mode, in the order of labels.
  for (int i = 0; i < 3; ++i) {
    auto* button = new QRadioButton(QString::fromLatin1(labels[i]), modes);
    m_modeGroup->addButton(button, i);
    modeLayout->addWidget(button);
  }
  layout->addWidget(modes);

  auto* order = new QFormLayout;
  order->addRow(QStringLiteral("Filter Order:"), m_orderEdit);
  layout->addLayout(order);

  auto* buttons = new QDialogButtonBox(this);
  // "Correct" is the default button and accepts, "Exit" rejects; only acceptance stores the edits
  // into the members.
  buttons->addButton(QStringLiteral("Correct"), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(QStringLiteral("Exit"), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::accepted, this, &CStaticRefCalcDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CStaticRefCalcDlg::reject);
  layout->addWidget(buttons);
}

// Called before the dialog is shown, so the exchange loads these values into the controls.
void CStaticRefCalcDlg::SetValues(const StaticRefValues& values) {
  m_freqMin = values.freqMin;
  m_freqMax = values.freqMax;
  m_filterOrder = values.filterOrder;
  m_mode = values.mode;
  m_spanMin = values.spanMin;
  m_spanMax = values.spanMax;
}

// The fields come back in the order of StaticRefValues; read them after "Correct".
StaticRefValues CStaticRefCalcDlg::Values() const {
  return {m_freqMin, m_freqMax, m_filterOrder, m_mode, m_spanMin, m_spanMax};
}

void CStaticRefCalcDlg::DoDataExchange(DataExchange& dx) {
  // A span is known only when its high end is above zero; without one both frequencies are taken
  // unchecked.
  if (m_spanMax > 0.0) {
    // The bounds as the refusal names them: a frequency shown at a bound
    // reads back as that bound.
    const auto shown = [](double bound) { return ParseNumber(DdxDoubleText(bound)).value_or(bound); };
    const double low = shown(m_spanMin);
    const double high = shown(m_spanMax);
    // Each frequency is checked on its own against the same span; nothing here keeps the maximum
    // above the minimum.
    dx.Double(m_maxEdit, m_freqMax, low, high);
    dx.Double(m_minEdit, m_freqMin, low, high);
  } else {
    dx.Double(m_maxEdit, m_freqMax);
    dx.Double(m_minEdit, m_freqMin);
  }
  dx.Radio(m_modeGroup, m_mode);
  // The filter order is refused outside 2 to 6.
  dx.Int(m_orderEdit, m_filterOrder, 2, 6);
}
