// The logic of "Display Settings" (CPlotPrmDlg): the axis ranges of the curve
// pages, the automatic range flag, the EMAP smoothing factor and the site
// labels of the location map. The document's command fills the values,
// shows the window (PlotPrmWindow) through DocDialogs and reads them after OK;
// the window checks every field (the tipper magnitudes within 0.5 to 10 and
// 0 to 0.5) before OK ends the dialog.
#pragma once

#include <cstdint>

#include "libprs/plot/DisplayRanges.h"

// The ranges (m_bAutoRange is "Auto Curve Plot Range"; the tipper magnitudes
// lie within 0 to 0.5 and 0.5 to 10) are those of the document's value.
class CPlotPrmDlg : public DisplayRanges {
 public:
  // The defaults of the ranges, but for the phase axis, which starts at 0.
  CPlotPrmDlg() { m_phaseMin = 0.0; }

  // "Default": every value its default; the tipper magnitudes stay.
  void OnDefault();

  double m_emapSmooth = 1.0;    // "EMAP Smooth Factor:"
  int m_siteLabelMode = 1;      // 0 "No Label", 1 "Sequence in Profile", 2 "Site Name"
};
