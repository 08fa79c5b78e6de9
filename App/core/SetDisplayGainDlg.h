// The logic of "Set Display Gain" (CSetDisplayGainDlg): the gain of the
// time-series display. The view's gain command fills the values, shows the
// window (SetDisplayGainWindow) through DocDialogs and reads them after OK.
// Neither gain has a range.
#pragma once

class CSetDisplayGainDlg {
 public:
  // The two gain edits take input only for a fixed gain.
  bool GainEditsEnabled() const { return m_gainType == 0; }

  double m_eGainDb = 0.0;  // "Fix E Gain(dB):", electric channels
  double m_hGainDb = 0.0;  // "Fix H Gain(dB):", magnetic channels
  // 0 "Fix Gain", 1 "Auto Gain", 2 "Same Auto Gain for Same Ch Type"
  int m_gainType = 0;
};
