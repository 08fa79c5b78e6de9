// The window of "Set Display Gain".
#include "App/ui/SetDisplayGainWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

// The window keeps a reference to the logic object, which must outlive it; the two edits and the
// button group are children of the window and are destroyed with it.
SetDisplayGainWindow::SetDisplayGainWindow(CSetDisplayGainDlg& logic, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_logic(logic),
      m_eGain(new QLineEdit(this)),
      m_hGain(new QLineEdit(this)),
      m_types(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Set Display Gain"));
  auto* typeBox = new QGroupBox(QStringLiteral("Display Gain Type"), this);
  auto* typeLayout = new QVBoxLayout(typeBox);
  int id = 0;
  // The radio ids run 0, 1, 2 in this order and are turned straight into TsGainMode values in
  // OnGainType and DoDataExchange, so the order of these texts must follow that enum's values.
  for (const char* text : {"Fix Gain", "Auto Gain", "Same Auto Gain for Same Ch Type"}) {
    auto* button = new QRadioButton(QString::fromLatin1(text), typeBox);
    m_types->addButton(button, id++);
    typeLayout->addWidget(button);
  }
  // idClicked comes only from clicks, not from the exchange checking a button, so loading the
  // controls does not run OnGainType.
  connect(m_types, &QButtonGroup::idClicked, this, [this] { OnGainType(); });

  auto* gains = new QFormLayout;
  gains->addRow(QStringLiteral("Fix E Gain(dB):"), m_eGain);
  gains->addRow(QStringLiteral("Fix H Gain(dB):"), m_hGain);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SetDisplayGainWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SetDisplayGainWindow::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(typeBox);
  layout->addLayout(gains);
  layout->addWidget(buttons);
}

void SetDisplayGainWindow::OnGainType() {
  // The chosen type goes into the logic at once, so GainEditsEnabled answers for the new choice
  // before OK.
  m_logic.m_gainType = TsGainMode{m_types->checkedId()};
  m_eGain->setEnabled(m_logic.GainEditsEnabled());
  m_hGain->setEnabled(m_logic.GainEditsEnabled());
}

void SetDisplayGainWindow::DoDataExchange(DataExchange& dx) {
  dx.Double(m_eGain, m_logic.m_eGainDb);
  dx.Double(m_hGain, m_logic.m_hGainDb);
  // The radio exchange works on an int, so the type goes out and comes back through one.
  int type = static_cast<int>(m_logic.m_gainType);
  dx.Radio(m_types, type);
  m_logic.m_gainType = TsGainMode{type};
}

void SetDisplayGainWindow::showEvent(QShowEvent* event) {
  ExchangeDialog::showEvent(event);  // loads the controls first
  // After the load the edits follow the type that was loaded, not the one the constructor left.
  m_eGain->setEnabled(m_logic.GainEditsEnabled());
  m_hGain->setEnabled(m_logic.GainEditsEnabled());
}
