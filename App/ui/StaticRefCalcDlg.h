// The static-shift dialog (CStaticRefCalcDlg, "Spline Filter Static Shift
// Correction"): the frequency range of the static-shift reference, a mode
// choice and the filter order of the trend. "Correct" accepts the fields,
// "Exit" leaves without reading them.
#pragma once

#include "platform/qt/DataExchange.h"

class QButtonGroup;
class QLineEdit;

class CStaticRefCalcDlg : public ExchangeDialog {
 public:
  CStaticRefCalcDlg(UiServices& ui, QWidget* parent);

  double m_freqMax = 60000.0;  // Hz, 1000 to 100000
  double m_freqMin = 10000.0;  // Hz, 100 to 50000
  int m_mode = 2;              // 0 "XY Mode", 1 "YX Mode", 2 "Both XY && YX"
  int m_filterOrder = 2;       // 2 to 6

  QLineEdit* MaxEdit() const { return m_maxEdit; }
  QLineEdit* MinEdit() const { return m_minEdit; }
  QLineEdit* OrderEdit() const { return m_orderEdit; }

 protected:
  void DoDataExchange(DataExchange& dx) override;

 private:
  QLineEdit* m_maxEdit;
  QLineEdit* m_minEdit;
  QButtonGroup* m_modeGroup;
  QLineEdit* m_orderEdit;
};
