// The colour level range window.
#include "App/ui/SetImgClrLvlWindow.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "App/core/SetImgClrLvlDlg.h"

SetImgClrLvlWindow::SetImgClrLvlWindow(CSetImgClrLvlDlg& dialog, UiServices& ui, QWidget* parent)
    : ExchangeDialog(ui, parent),
      m_dlg(dialog),
      m_logUniform(new QCheckBox(QStringLiteral("Log. Uniform"), this)),
      m_max(new QLineEdit(this)),
      m_min(new QLineEdit(this)) {
  setWindowTitle(QStringLiteral("Color Level Range"));
  auto* layout = new QFormLayout(this);
  layout->addRow(m_logUniform);
  layout->addRow(QStringLiteral("Max. Level:"), m_max);
  layout->addRow(QStringLiteral("Min. Level:"), m_min);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &SetImgClrLvlWindow::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &SetImgClrLvlWindow::reject);
  layout->addRow(buttons);
}

// The check box and both levels go through the exchange, which loads them on show and stores them
// on OK.
void SetImgClrLvlWindow::DoDataExchange(DataExchange& dx) {
  dx.Check(m_logUniform, m_dlg.m_logUniform);
  dx.Double(m_max, m_dlg.m_max);
  dx.Double(m_min, m_dlg.m_min);
}

// The OK check belongs to CSetImgClrLvlDlg::OnOK; this returns its answer unchanged.
bool SetImgClrLvlWindow::ValidateOk() { return m_dlg.OnOK(); }
