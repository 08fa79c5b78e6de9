// Site curve page (CMtCurvePlot, display mode 0): the MT result of one site as
// six frames under a title line (apparent resistivity, impedance phase,
// coherence, Bostick resistivity against depth, strike with skew and beta,
// spectral power density), with the edit clicks that switch points and
// frequencies on and off and turn one frequency by 90 degrees.
#pragma once

#include "libprs/mt/records/MtCodes.h"
#include "libprs/plot/DisplayRanges.h"
#include "libprs/plot/PlotFrame.h"
#include "platform/dc/DcTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMtStn;
class CCrossPow;
class CMtFreq;
class Dc;

class CMtCurvePlot {
 public:
  // Frame indices in m_frames.
  enum Frame { kRho = 0, kPhase = 1, kCoherence = 2, kBostick = 3, kStrike = 4, kPsd = 5 };

  CMtCurvePlot();

  // Fills the six frames from the frequency records of site siteIndex of
  // sites and remembers the index. refType is the site's impedance reference type (8: XY results only);
  // with staticShiftView the XY and YX resistivities are multiplied by the
  // site's static-shift factors, which the title then names; firstQuadrant plots the YX phase of -Zyx;
  // teTmMode labels the curves (1 XY is TM, 2 XY is TE). False, with the page
  // unchanged, when the index names no site or the site has no frequency
  // record.
  [[nodiscard]] bool Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title, ImpRefType refType,
            bool staticShiftView, bool firstQuadrant, TeTmMode teTmMode);

  // Back to the state of construction's data: no site, no curves.
  void Reset();

  // The document's display ranges: frequency (Hz), apparent resistivity
  // (ohm.m), phase (degrees), depth (m) and power density, and whether the
  // axes extend to the data (the Bostick frame's depth axis then spans every
  // depth of its points; with a fixed range, points beyond it are marked at
  // its ends). A frame whose log axis would start at or below 0 keeps its
  // previous ranges.
  void SetRange(double freqMin, double freqMax, double rhoMin, double rhoMax, double phaseMin,
                double phaseMax, double depthMin, double depthMax, double psdMin, double psdMax,
                bool autoRange);
  void SetRange(const DisplayRanges& r);

  // Draws the title line and the six frames into rc (two columns when no
  // record carries a stack: the coherence and power frames then lie right of rc).
  void Draw(Dc& dc, const DcRect& rc);

  // Legends by TE/TM mode (the YX phase's saying "+180" with firstQuadrant,
  // where it shows the phase of -Zyx), and the strike frame's right-axis flags.
  void SetLegends(bool xyOnly, TeTmMode teTmMode, bool firstQuadrant = false);

  // Edit clicks at a client point in the resistivity or phase frame; each
  // writes the changed point flags into the record of the page's site in
  // sites and redraws the changed points. A right click also turns that
  // frequency by 90 degrees.
  void OnLButtonDown(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites);
  void OnLButtonDblClk(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites);
  void OnRButtonDown(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites);

  // Toggles the point nearest to pt in the resistivity or phase frame and
  // returns its frequency in Hz; 0.0 outside both frames or without points.
  double TogglePointAt(Dc& dc, DcPoint pt);

  // Turns the first record at exactly freq of the page's site in sites by
  // 90 degrees (stack, or stored tensor without a stack, and its segments).
  void RotateAtFreq(double freq, std::vector<CMtStn>& sites);

  // The double click's search on one frame: the point nearest to pt over all
  // curves; then at that index every other curve's point is toggled and all
  // are redrawn. Both indices -1 when the frame holds no point.
  void FindNearestPoint(CPlotFrame& frame, Dc& dc, int& curve, int& point, DcPoint pt);

  int32_t m_siteIndex = -1;  // index in the document's site list of the site last filled; -1 none
  bool m_siteEnabled = true; // the site's enable flag at the last fill (title colour)
  std::string m_title;
  std::array<CPlotFrame, 6> m_frames;
  std::array<int, 4> m_coherencyPairs{ChannelSlot::Ex, ChannelSlot::Ey, ChannelSlot::Hx,
                                      ChannelSlot::Hy};  // Ex with Ey, Hx with Hy
  bool m_noWeights = false;  // no record of the last site carries a stack
  // Index in the site's records of the record behind each point of the
  // resistivity, phase and strike curves (those hold one point per shown record).
  std::vector<int> m_recordIndex;

 private:
  // The resistivity or phase frame that holds pt in its plot area, or null.
  CPlotFrame* ClickedFrame(DcPoint pt);
  // The page's site in sites, or null when the index names none.
  CMtStn* Site(std::vector<CMtStn>& sites) const;
  // The site's record behind point i of the resistivity, phase and strike
  // curves, or null when the page no longer matches the site.
  CMtFreq* RecordAt(int i, std::vector<CMtStn>& sites) const;
};

// Multiple coherence of an electric channel e (the slot Ex or Ey) with Hx
// and Hy from a stack's cross powers, as the robust stacking measures it
// (MultipleCoherence); 0 where that is no number.
double CalcMultipleCoherence(const CCrossPow& stack, int e);
