// Short-circuit noise page (display mode 12): the noise spectral density of the
// five channels of a short-circuit test against the limits of its gains.
#pragma once

#include "libprs/plot/DisplayRanges.h"
#include "libprs/plot/PlotFrame.h"

#include <array>
#include <cstdint>
#include <string>

class CMtStn;
class Dc;

class CShortNoisePlot {
 public:
  // The five frames titled "Ex Short Circuit Noise" to "Hz Short Circuit
  // Noise", against "Frequency(Hz)" and "Power Spectral Density(nV/rtHz)".
  CShortNoisePlot();

  // Takes gains, title, limit line and one curve per channel from the test:
  // per frequency record with a stack, the amplitude sqrt(S_ii) of channel i
  // in nV/rtHz (the test holds input-referred volts). False, page unchanged,
  // when the test has no frequency record.
  [[nodiscard]] bool Fill(const CMtStn& test);

  // Every frame from freqA to freqB (Hz, either order, falling to the right)
  // and from 1 to psdTop (nV/rtHz, either side of 1), both logarithmic,
  // extended to the data with fitData. A range that reaches 0 keeps the
  // frames' previous ranges.
  void SetRange(double freqA, double freqB, double psdTop, bool fitData);
  // The frequency range of r and its highest power density, with its
  // auto-range flag.
  void SetRange(const DisplayRanges& r);

  // The title, the limit line and the five frames in three columns and two
  // rows (bottom right empty); each frame's title ends in its average (four
  // significant digits), red when over the limit of its channel's gain. The
  // page's title is set no smaller than the frames' titles.
  void Draw(Dc& dc, const DcRect& rc);

  std::string m_title;                 // title of the test shown
  std::string m_limitText;             // the limit line at the bottom
  std::array<CPlotFrame, 5> m_frames;  // Ex, Ey, Hx, Hy, Hz
  int32_t m_eGain = 0;                 // gains of the test shown
  int32_t m_hGain = 0;
};

// Red when the gain has a short-circuit limit and the average (nV/rtHz) is
// above it; black otherwise.
DcColor GetNoiseLimitColor(int32_t gain, double average);
