// The strike prompt (CInputStrikeDlg, "Input Fix Strike"): one angle in
// degrees, -360 to 360.
#pragma once

#include "platform/qt/DataExchange.h"

class QLineEdit;

class CInputStrikeDlg : public ExchangeDialog {
 public:
  CInputStrikeDlg(UiServices& ui, QWidget* parent);

  double m_dStrike = 0.0;
  QLineEdit* StrikeEdit() const { return m_edit; }

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  QLineEdit* m_edit;
};
