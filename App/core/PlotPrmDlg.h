// The logic of "Display Settings" (CPlotPrmDlg): the axis ranges of the curve
// pages, the automatic range flag, the EMAP smoothing factor and the site
// labels of the location map. The document's command fills the values,
// shows the window (PlotPrmWindow) through DocDialogs and reads them after OK;
// the window checks every field (the tipper magnitudes within 0.5 to 10 and
// 0 to 0.5) before OK ends the dialog.
#pragma once

#include <cstdint>

class CPlotPrmDlg {
 public:
  // "Default": every value its default; the tipper magnitudes stay.
  void OnDefault();

  bool m_bAutoRange = true;     // "Auto Curve Plot Range"
  double m_depthMax = 1000.0;   // m
  double m_freqMax = 100000.0;  // Hz
  double m_phaseMax = 90.0;     // degrees
  double m_psdMax = 10000.0;
  double m_rhoMax = 1000.0;     // ohm-metres
  double m_depthMin = 1.0;
  double m_freqMin = 1.0;
  double m_phaseMin = 0.0;
  double m_psdMin = 0.0001;
  double m_rhoMin = 1.0;
  double m_emapSmooth = 1.0;    // "EMAP Smooth Factor:"
  int m_siteLabelMode = 1;      // 0 "No Label", 1 "Sequence in Profile", 2 "Site Name"
  double m_tipMax = 1.0;        // 0.5 to 10
  double m_tipMin = 0.0;        // 0 to 0.5
};
