// The strike prompt.
#include "App/ui/InputStrikeDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

// The edit is built in the initializer list, so it exists before the form row takes it and before
// any DoDataExchange call reads it.
CInputStrikeDlg::CInputStrikeDlg(UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent), m_edit(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Input Fix Strike"));
  auto* layout = new QFormLayout(this);
  layout->addRow(QStringLiteral("Fix Strike: "), m_edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &CInputStrikeDlg::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &CInputStrikeDlg::reject);
  layout->addRow(buttons);
}

// Moves the value between the edit and m_dStrike, limited to -360..360 degrees; the direction and
// the handling of bad text are DataExchange's.
void CInputStrikeDlg::DoDataExchange(DataExchange& dx) { dx.Double(m_edit, m_dStrike, -360.0, 360.0); }
