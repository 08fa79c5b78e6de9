// The window of "Go To Record".
#include "App/ui/GoToRecWindow.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "App/ui/FitText.h"

// Builds the read-only facts of the record range, the two go-to fields and the mode buttons.
// Values move through the data exchange, and the mode decides which go-to field is enabled.
GoToRecWindow::GoToRecWindow(CGoToRecDlg& logic, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_logic(logic),
      m_recNo(new QLineEdit(this)),
      m_totalRec(new QLineEdit(this)),
      m_startTime(new QLineEdit(this)),
      m_endTime(new QLineEdit(this)),
      m_time(new QLineEdit(this)),
      m_mode(new QButtonGroup(this)) {
  setWindowTitle(QStringLiteral("Go To Record"));
  // Shown only; their values come from the logic through the data exchange.
  for (QLineEdit* shown : {m_totalRec, m_startTime, m_endTime}) shown->setReadOnly(true);
  // The times read in full ("YYYY-MM-DD hh:mm:ss").
  for (QLineEdit* time : {m_startTime, m_endTime, m_time}) FitLineEdit(time, QStringLiteral("0000-00-00 00:00:00"));

  auto* modeBox = new QGroupBox(QStringLiteral("Go To"), this);
  auto* modeLayout = new QHBoxLayout(modeBox);
  // The button ids 0 ("By Rec No.") and 1 ("By Time") are the values m_nGoToMode takes through the
  // group.
  int id = 0;
  for (const char* text : {"By Rec No.", "By Time"}) {
    auto* button = new QRadioButton(QString::fromLatin1(text), modeBox);
    m_mode->addButton(button, id++);
    modeLayout->addWidget(button);
  }
  // A click changes the mode at once, without waiting for the data exchange.
  connect(m_mode, &QButtonGroup::idClicked, this, [this] { OnGoToMode(); });

  // Each time says its zone beside it; a typed time is read in that zone.
  const QString zone = QString::fromLatin1(CGoToRecDlg::kZone);
  // Puts the zone label to the right of a time edit.
  const auto withZone = [this, &zone](QLineEdit* time) {
    auto* row = new QHBoxLayout;
    row->addWidget(time);
    row->addWidget(new QLabel(zone, this));
    return row;
  };
  m_time->setToolTip(QStringLiteral("YYYY-MM-DD hh:mm:ss, read as %1").arg(zone));
  auto* fields = new QFormLayout;
  fields->addRow(QStringLiteral("Total Records:  "), m_totalRec);
  fields->addRow(QStringLiteral("Start Time:"), withZone(m_startTime));
  fields->addRow(QStringLiteral("End Time:"), withZone(m_endTime));
  fields->addRow(QStringLiteral("Go To Record:"), m_recNo);
  fields->addRow(QStringLiteral("Go To By Time:"), withZone(m_time));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &GoToRecWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &GoToRecWindow::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(modeBox);
  layout->addWidget(buttons);
}

void GoToRecWindow::EnableEdits() {
  m_recNo->setEnabled(m_logic.RecNoEnabled());
  m_time->setEnabled(m_logic.TimeEnabled());
}

void GoToRecWindow::OnGoToMode() {
  // Written straight into the logic so that RecNoEnabled and TimeEnabled read the new mode before
  // any data exchange.
  m_logic.m_nGoToMode = m_mode->checkedId();
  EnableEdits();
}

void GoToRecWindow::DoDataExchange(DataExchange& dx) {
  dx.Int(m_recNo, m_logic.m_nRecNo);
  dx.Int(m_totalRec, m_logic.m_nTotalRec);
  dx.Text(m_startTime, m_logic.m_strStartTime);
  dx.Text(m_endTime, m_logic.m_strEndTime);
  dx.Text(m_time, m_logic.m_strTime);
  // The radio group's checked id maps to the mode.
  dx.Radio(m_mode, m_logic.m_nGoToMode);
}

void GoToRecWindow::showEvent(QShowEvent* event) {
  ExchangeDialog::showEvent(event);  // loads the controls first
  // Enabled after the load, so the edits follow the mode just shown.
  EnableEdits();
}
