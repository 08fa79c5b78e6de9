// The logic of "Set Display Gain" (CSetDisplayGainDlg): the gain of the
// time-series display. The view's gain command fills the values, shows the
// window (SetDisplayGainWindow) through DocDialogs and reads them after OK.
// Neither gain has a range.
#pragma once

#include "libprs/plot/TsPlot.h"

class CSetDisplayGainDlg {
 public:
  // The two gain edits take input only for a fixed gain.
  bool GainEditsEnabled() const { return m_gainType == TsGainMode::Fixed; }

  double m_eGainDb = 0.0;  // "Fix E Gain(dB):", electric channels
  double m_hGainDb = 0.0;  // "Fix H Gain(dB):", magnetic channels
  // The radio buttons: "Fix Gain", "Auto Gain", "Same Auto Gain for Same Ch Type".
  TsGainMode m_gainType = TsGainMode::Fixed;
};
