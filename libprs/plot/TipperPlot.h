// Tipper curve page (CTipperPlot, display mode 2): the transfer of the
// vertical magnetic field Hz to Hx and Hy of one site against frequency, as
// four frames in a 2 x 2 grid under the site's title line: magnitude, mean
// phase, the multiple coherence of Hz with Hx and Hy, and the tipper strike.
// Every value comes from the stacked cross powers of a frequency; a click in
// edit mode switches the tipper flag of that frequency.
#pragma once

#include "libprs/mt/records/MtCodes.h"
#include "libprs/plot/DisplayRanges.h"
#include "libprs/plot/PlotFrame.h"
#include "platform/dc/DcTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CCrossPow;
class CMtStn;
class Dc;

class CTipperPlot {
 public:
  // Frame indices in m_frames.
  enum Frame { kMagnitude = 0, kPhase = 1, kCoherence = 2, kStrike = 3 };

  CTipperPlot();

  // One point per frequency record with a tipper (a stack holding Hz), in the site's
  // order, in each frame, enabled by the record's tipper flag: magnitude,
  // mean phase and strike (degrees) of the tipper estimated with reference
  // type refType (the magnitude always with local E) in the measurement axes,
  // and the multiple coherence, for site siteIndex of sites. The strike,
  // ambiguous by 180 degrees, is taken at the half turn nearest the last
  // enabled point before it (the previous point while none is), within
  // -180 to 180 degrees, so the curve does not jump between neighbouring
  // frequencies at +80 and -90. Remembers the index. False, with the page
  // unchanged, when the index names no site.
  [[nodiscard]] bool Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title, ImpRefType refType);

  // Back to the state of construction's data: no site, no curves.
  void Reset();

  // Frequency axis fMin to fMax (Hz, logarithmic, high frequencies left) in
  // every frame; the magnitude from tMin to tMax, extended to the data with
  // extend; phase and strike -180 to 180 degrees, coherence 0 to 1. A lower
  // frequency at or below 0 keeps the previous ranges.
  void SetRange(double fMin, double fMax, bool extend, double tMin, double tMax);
  // The frequency and tipper ranges of r, extended with its auto-range flag.
  void SetRange(const DisplayRanges& r);

  // The title line and the four frames: magnitude top left, phase top right,
  // strike bottom left, coherence bottom right.
  void Draw(Dc& dc, const DcRect& page);

  // An edit click at a client point inside a frame's plot area: the tipper
  // flag of the frequency behind the nearest point is switched in the page's
  // site in sites and that frequency is drawn again in all four frames.
  void OnLButtonDown(Dc& dc, DcPoint click, std::vector<CMtStn>& sites);

  int32_t m_siteIndex = -1;   // index in the document's site list of the site filled last; -1 none
  bool m_enabled = true;      // the site's enable flag at the last fill
  std::string m_title;        // the site title line above the frames
  std::array<CPlotFrame, 4> m_frames;
  // Index in the site's records of the record behind each point.
  std::vector<int> m_recordIndex;
};

// Multiple coherence of Hz with Hx and Hy from a stack's cross powers
// (x = Hx, y = Hy, z = Hz): sqrt(|N| / D) with
// D = (S_xx S_yy - |S_xy|^2) S_zz and
// N = |S_xz|^2 S_yy + |S_yz|^2 S_xx - 2 Re(S_xz S_zy S_yx);
// 0 when D is not above 0. Between 0 and 1 for consistent spectra.
double CalcTipperCoherence(const CCrossPow& stack);
