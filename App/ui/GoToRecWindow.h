// The window of "Go To Record": the record number or start time to go to,
// with the file's record count, start and end, each time with its zone
// beside it; the edit of the mode not chosen takes no input.
#pragma once

#include <QButtonGroup>
#include <QLineEdit>

#include "App/core/GoToRecDlg.h"
#include "platform/qt/DataExchange.h"

class GoToRecWindow : public ExchangeDialog {
 public:
  GoToRecWindow(CGoToRecDlg& logic, UiServices& ui, QWidget* parent);

  QLineEdit* RecNoEdit() const { return m_recNo; }
  QLineEdit* TimeEdit() const { return m_time; }
  QLineEdit* StartTimeEdit() const { return m_startTime; }
  QLineEdit* EndTimeEdit() const { return m_endTime; }
  QAbstractButton* ModeButton(int mode) const { return m_mode->button(mode); }

  // "By Rec No." or "By Time" was chosen: the edits follow it.
  void OnGoToMode();

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void showEvent(QShowEvent* event) override;

 private:
  void EnableEdits();

  CGoToRecDlg& m_logic;
  QLineEdit* m_recNo;
  QLineEdit* m_totalRec;
  QLineEdit* m_startTime;
  QLineEdit* m_endTime;
  QLineEdit* m_time;
  QButtonGroup* m_mode;
};
