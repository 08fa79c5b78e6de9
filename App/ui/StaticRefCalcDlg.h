// The static-shift dialog (CStaticRefCalcDlg, "Spline Filter Static Shift
// Correction"): the frequency range of the static-shift reference, a mode
// choice and the filter order of the trend. "Correct" accepts the fields,
// "Exit" leaves without reading them. Each frequency is taken within the
// span of the sites' frequencies: a survey recorded at 75 Hz only is
// corrected over its own frequencies.
#pragma once

#include "App/core/DocDialogs.h"
#include "platform/qt/DataExchange.h"

class QButtonGroup;
class QLineEdit;

class CStaticRefCalcDlg : public ExchangeDialog {
 public:
  CStaticRefCalcDlg(UiServices& ui, QWidget* parent);

  // The values shown, and those "Correct" accepted.
  void SetValues(const StaticRefValues& values);
  StaticRefValues Values() const;

  double m_freqMax = 60000.0;  // Hz, within the span
  double m_freqMin = 10000.0;  // Hz, within the span
  int m_mode = 2;              // 0 "XY Mode", 1 "YX Mode", 2 "Both XY && YX"
  int m_filterOrder = 2;       // 2 to 6
  // The sites' frequencies (Hz), lowest and highest; without them (0, 0)
  // any number is taken.
  double m_spanMin = 0.0;
  double m_spanMax = 0.0;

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
