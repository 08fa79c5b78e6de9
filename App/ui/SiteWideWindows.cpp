// The windows of the site-wide commands' dialogs.
#include "App/ui/SiteWideWindows.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A column of radio buttons with ids 0, 1, ... in the group.
QButtonGroup* AddRadios(QWidget* owner, QBoxLayout* layout, const QStringList& labels) {
  // The group and its buttons are owned by owner; each button's id is its index in labels, which
  // the exchanges use as the stored code.
  auto* group = new QButtonGroup(owner);
  for (int i = 0; i < labels.size(); ++i) {
    auto* button = new QRadioButton(labels.at(i), owner);
    group->addButton(button, i);
    layout->addWidget(button);
  }
  return group;
}

// OK and Cancel close the dialog through accept and reject, so OK goes through the exchange's
// store and check.
void AddOkCancel(ExchangeDialog* dialog, QBoxLayout* layout) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
}

}  // namespace

RotAllSiteWindow::RotAllSiteWindow(CRotAllSiteDlg& values, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_values(values), m_strike(new QLineEdit(this)), m_azimuth(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Rotate All Sites"));
  auto* layout = new QVBoxLayout(this);
  // The ids 0 to 4 are turned into RotateAllChoice values, so these texts must follow that enum's
  // order.
  m_choices = AddRadios(this, layout,
                        {QStringLiteral("Original Axis"), QStringLiteral("Max Zxy"), QStringLiteral("Max Zyx"),
                         QStringLiteral("Fix Strike"), QStringLiteral("Rotate To Profile Azimuth")});
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Strike:"), m_strike);
  form->addRow(QStringLiteral("Profile Azimuth:"), m_azimuth);
  layout->addLayout(form);
  // The azimuth is shown only: it cannot be typed in, and the exchange never writes it back.
  m_azimuth->setReadOnly(true);
  // The strike edit follows the logic's flag, both at start and after each click on a choice.
  m_strike->setEnabled(m_values.m_strikeEnabled);
  connect(m_choices, &QButtonGroup::idClicked, this, [this](int id) {
    m_values.OnRotateType(RotateAllChoice{id});
    m_strike->setEnabled(m_values.m_strikeEnabled);
  });
  AddOkCancel(this, layout);
}

QAbstractButton* RotAllSiteWindow::Choice(int index) const { return m_choices->button(index); }

void RotAllSiteWindow::DoDataExchange(DataExchange& dx) {
  // The radio exchange takes an int, so the choice goes through one both ways.
  int choice = ToInt(m_values.m_rotateType);
  dx.Radio(m_choices, choice);
  m_values.m_rotateType = RotateAllChoice{choice};
  dx.Double(m_strike, m_values.m_strike);
  int azimuth = m_values.m_profileAzimuth;
  // The exchange works on a local copy, so m_profileAzimuth is never changed by the window.
  dx.Int(m_azimuth, azimuth);
}

// The window keeps a reference to value, which must outlive it; the chosen button's id is stored
// there on OK.
RadioChoiceWindow::RadioChoiceWindow(const QString& title, const QStringList& labels, int32_t& value,
                                     UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_value(value) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  m_choices = AddRadios(this, layout, labels);
  AddOkCancel(this, layout);
}

QAbstractButton* RadioChoiceWindow::Choice(int index) const { return m_choices->button(index); }

void RadioChoiceWindow::DoDataExchange(DataExchange& dx) {
  // The code goes through an int for the radio exchange and is written back afterwards.
  int value = m_value;
  dx.Radio(m_choices, value);
  m_value = value;
}

// The codes 0 to 3 stored in m_refType follow the order of these labels.
SetImpRefTypeWindow::SetImpRefTypeWindow(CSetImpRefTypeDlg& values, UiServices& ui, QWidget* parent)
    : RadioChoiceWindow(QStringLiteral("Set All Sites Imp. Ref. Type"),
                        {QStringLiteral("Remote"), QStringLiteral("Local H"), QStringLiteral("Local E"),
                         QStringLiteral("Scalar")},
                        values.m_refType, ui, parent) {}

// The codes 0 to 2 stored in m_mode follow the order of these labels.
SetImpModeWindow::SetImpModeWindow(CSetImpModeDlg& values, UiServices& ui, QWidget* parent)
    : RadioChoiceWindow(QStringLiteral("Set All Sites Impedance Mode"),
                        {QStringLiteral("Undefined"), QStringLiteral("Zxy as TM"), QStringLiteral("Zxy as TE")},
                        values.m_mode, ui, parent) {}

DelFreqWindow::DelFreqWindow(CDelFreqDlg& values, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_values(values), m_max(new QLineEdit(this)), m_min(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Delete Frequencies"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral("Delete Frequencies Out of Range"), this);
  auto* inner = new QVBoxLayout(group);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Max. Freq.:"), m_max);
  form->addRow(QStringLiteral("Min. Freq.:"), m_min);
  inner->addLayout(form);
  // The scope radios sit inside the group box, under the range: code 0 for the current site, 1 for
  // all sites.
  m_scope = AddRadios(group, inner, {QStringLiteral("Curremt Site Only"), QStringLiteral("All Sites")});
  layout->addWidget(group);
  AddOkCancel(this, layout);
}

QAbstractButton* DelFreqWindow::Scope(int index) const { return m_scope->button(index); }

void DelFreqWindow::DoDataExchange(DataExchange& dx) {
  dx.Double(m_max, m_values.m_freqMax);
  dx.Double(m_min, m_values.m_freqMin);
  // The scope code goes through an int for the radio exchange and is written back afterwards.
  int scope = m_values.m_scope;
  dx.Radio(m_scope, scope);
  m_values.m_scope = scope;
}
