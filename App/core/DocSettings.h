// The document's display and processing settings (DocSettings): one value,
// whose default is what the program starts with and what "Close" returns
// to. The project file stores every field but the mouse-editing toggle
// (DocProject.cpp).
#pragma once

#include <cstdint>

#include "App/core/DisplayMode.h"
#include "libprs/plot/DisplayRanges.h"

struct DocSettings : DisplayRanges {
  DisplayMode m_nDisplayMode = DisplayMode::SiteCurves;
  int32_t m_siteLabelMode = 1;
  bool m_bMouseEdit = false;  // mouse clicks edit points instead of selecting
  bool m_bStaticShiftView = false;
  double m_dReserved = 0.0;    // kept in the project file only
  double m_emapSmooth = 1.0;   // smoothing factor of the EMAP section
  double m_maxGpsErr = 10.0;   // metres: sites closer than this are one position
  double m_minProcFreq = 3.0;  // Hz, lowest target of 75 Hz data
  int32_t m_playMs = 1000;     // time-series playback step, milliseconds
  // The static-shift filter: order, and the frequency range it fits
  // (0 to 0: not chosen yet).
  int32_t m_ssFilterOrder = 2;
  double m_ssFreqMin = 0.0;
  double m_ssFreqMax = 0.0;
  int32_t m_ssMode = 2;  // factors a correction sets: 0 XY, 1 YX, 2 both (not stored)

  bool operator==(const DocSettings&) const = default;
};
