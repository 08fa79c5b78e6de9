// The axis ranges the pages are drawn with (DisplayRanges): one value the
// document keeps and the pages read. The ranges stand in the order the
// project file stores them.
#pragma once

struct DisplayRanges {
  double m_tipMin = 0.0;  // tipper magnitude
  double m_tipMax = 1.0;
  double m_depthMin = 1.0;  // metres
  double m_depthMax = 1000.0;
  double m_freqMin = 1.0;  // Hz
  double m_freqMax = 100000.0;
  double m_rhoMin = 1.0;  // apparent resistivity, ohm-metres
  double m_rhoMax = 1000.0;
  double m_phaseMin = -180.0;  // degrees
  double m_phaseMax = 90.0;
  double m_psdMin = 0.0001;  // power spectral density
  double m_psdMax = 10000.0;
  // The pages widen the ranges to the data they show.
  bool m_bAutoRange = true;

  bool operator==(const DisplayRanges&) const = default;
};
