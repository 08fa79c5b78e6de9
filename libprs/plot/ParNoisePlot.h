// Parallel-noise page (display mode 11): the noise of the channel pairs of a
// parallel-noise test against frequency, with clicks that leave single
// frequencies out of a pair's average.
#pragma once

#include "libprs/plot/DisplayRanges.h"
#include "libprs/plot/PlotFrame.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CParNoise;
class Dc;

class CParNoisePlot {
 public:
  // Frames 0 "ExEy Parallel Noise" (nV/rtHz) and 1 "HxHy Parallel Noise"
  // (pT/rtHz) against "Frequency(Hz)"; frame 2 gets its titles when a test
  // with an Hz coil is filled.
  CParNoisePlot();

  // Takes title, gains, limit line and the curves from the test: per
  // frequency, each pair whose accumulator holds data gives one point of its
  // noise (Ex-Ey across the Ex dipole in nV/rtHz, the magnetic pairs in
  // pT/rtHz), enabled as its accumulator. Hx-Hy needs a test of four or more
  // channels, Hx-Hz one with an Hz coil. The test is test testIndex of
  // tests; the page remembers the index (m_testIndex). False, page
  // unchanged, when the index names no test or the test has no frequency.
  [[nodiscard]] bool Fill(const std::vector<CParNoise>& tests, int32_t testIndex);

  // Back to the state of construction's data: no test, no curves.
  void Reset();

  // "Parallel Noise Test - Box SN :" serial "; E Gain: " gain "; H Gain: "
  // gain "; " local start time with seconds (the offset in force at that
  // time) " (" latitude ", " longitude ")" (5 decimals), then "; Test ID: "
  // and the test id when it is not empty.
  static std::string MakeTitle(const CParNoise& test);

  // The three frames from freqA to freqB (Hz, falling to the right) and from
  // psdA to psdB, both logarithmic, either order, extended to the data with
  // fitData. A range that reaches 0 keeps the frames' previous ranges.
  void SetRange(double freqA, double freqB, double psdA, double psdB, bool fitData);
  // The frequency and power-density ranges of r, with its auto-range flag.
  void SetRange(const DisplayRanges& r);

  // The title and the limit line, then Ex-Ey and Hx-Hy side by side with
  // Hx-Hz below Ex-Ey for a test with an Hz coil (small frame titles
  // without it); each title ends in its average (four significant digits,
  // as on every graph), red when over its limit. The page's title is set
  // no smaller than the frames' titles.
  void Draw(Dc& dc, const DcRect& rc);

  // Toggles the point nearest to a client point in the frame whose plot
  // area holds it, redraws it and toggles the enabled flag of that pair's
  // accumulator at its frequency in the test shown (the page's test in tests).
  void OnLButtonDown(Dc& dc, DcPoint pt, std::vector<CParNoise>& tests);

  std::string m_title;                 // title of the test shown
  std::string m_limitText;             // the limit line at the bottom
  std::array<CPlotFrame, 3> m_frames;  // ExEy, HxHy, HxHz
  int32_t m_testIndex = -1;            // index of the test shown in the document's list; -1 none
  bool m_hasHz = false;                // the test shown has an Hz coil
  int32_t m_eGain = 10;                // gains of the test shown
  int32_t m_hGain = 2;
};
