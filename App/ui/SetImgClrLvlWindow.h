// The window of "Color Level Range": a thin view of CSetImgClrLvlDlg.
#pragma once

#include "platform/qt/DataExchange.h"

class CSetImgClrLvlDlg;
class QCheckBox;
class QLineEdit;

// The window holds a reference to the level values, which must outlive it; its three controls are
// its children.
class SetImgClrLvlWindow : public ExchangeDialog {
 public:
  SetImgClrLvlWindow(CSetImgClrLvlDlg& dialog, UiServices& ui, QWidget* parent);

  QCheckBox* LogUniformBox() const { return m_logUniform; }
  QLineEdit* MaxEdit() const { return m_max; }
  QLineEdit* MinEdit() const { return m_min; }

 protected:
  void DoDataExchange(DataExchange& dx) override;
  [[nodiscard]] bool ValidateOk() override;

 private:
  CSetImgClrLvlDlg& m_dlg;
  QCheckBox* m_logUniform;
  QLineEdit* m_max;
  QLineEdit* m_min;
};
