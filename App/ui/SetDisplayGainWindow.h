// The window of "Set Display Gain": the two fixed gains and the radio group
// "Display Gain Type"; the gain edits take input only for "Fix Gain".
#pragma once

#include <QButtonGroup>
#include <QLineEdit>

#include "App/core/SetDisplayGainDlg.h"
#include "platform/qt/DataExchange.h"

class SetDisplayGainWindow : public ExchangeDialog {
 public:
  SetDisplayGainWindow(CSetDisplayGainDlg& logic, UiServices& ui, QWidget* parent);

  QLineEdit* EGainEdit() const { return m_eGain; }
  QLineEdit* HGainEdit() const { return m_hGain; }
  QAbstractButton* TypeButton(int type) const { return m_types->button(type); }

  // A gain type was chosen: the gain edits follow it.
  void OnGainType();

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void showEvent(QShowEvent* event) override;

 private:
  CSetDisplayGainDlg& m_logic;
  QLineEdit* m_eGain;
  QLineEdit* m_hGain;
  QButtonGroup* m_types;
};
