// Short-circuit noise page.
#include "libprs/plot/ShortNoisePlot.h"

#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/noise/NoiseLimits.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/detail/PageParts.h"
#include "platform/dc/Dc.h"

#include <algorithm>

// Red when IsShortNoiseOverLimit judges the average too high for the gain, else black.
DcColor GetNoiseLimitColor(int32_t gain, double average) {
  return IsShortNoiseOverLimit(gain, average) ? DcColor(255, 0, 0) : kDcBlack;
}

CShortNoisePlot::CShortNoisePlot() {
  static constexpr const char* kTitles[] = {"Ex Short Circuit Noise", "Ey Short Circuit Noise",
                                            "Hx Short Circuit Noise", "Hy Short Circuit Noise",
                                            "Hz Short Circuit Noise"};
  // Titles are taken by frame index, Ex, Ey, Hx, Hy, Hz in turn, so frame k shows channel k of
  // GetChanAmps.
  for (size_t k = 0; k < m_frames.size(); ++k)
    m_frames[k].SetTitles(kTitles[k], "Frequency(Hz)", "Power Spectral Density(nV/rtHz)", {}, "");
}

// Returns false before touching the page when the site has no frequencies. Otherwise every frame
// is reset to a single empty curve, which is then filled.
bool CShortNoisePlot::Fill(const CMtStn& test) {
  if (test.m_freqs.empty()) return false;
  m_eGain = test.m_eGain;
  m_hGain = test.m_hGain;
  m_title = test.GetShortNoiseTitle();
  for (CPlotFrame& frame : m_frames) {
    frame.ClearCurves();
    frame.m_curves.assign(1, {});
  }
  for (const CMtFreq& f : test.m_freqs) {
    // Frequencies with a zero cross-power weight add no point to any channel.
    if (f.m_crossPow.Weight == 0.0) continue;
    double amps[5];
    f.GetChanAmps(amps[0], amps[1], amps[2], amps[3], amps[4]);
    // Each amplitude is multiplied by 1e9 before it is plotted.
    for (size_t k = 0; k < m_frames.size(); ++k)
      m_frames[k].m_curves[0].emplace_back(true, f.m_freq, amps[k] * 1e9, 0.0);
  }
  for (CPlotFrame& frame : m_frames) frame.CalcDataRange(false);
  m_limitText = "Average Noise Limit (nV/rtHz): ";
  // The note lists every limit entry, joined by "; ". For example, two entries read "Gain a < x;
  // Gain b < y".
  for (size_t i = 0; i < kShortNoiseLimits.size(); ++i) {
    const auto& [gain, limit] = kShortNoiseLimits[i];
    m_limitText += (i ? "; Gain " : "Gain ") + std::to_string(gain) + " < " +
                   DoubleToString(limit, 0, false);
  }
  return true;
}

void CShortNoisePlot::SetRange(const DisplayRanges& r) {
  SetRange(r.m_freqMin, r.m_freqMax, r.m_psdMax, r.m_bAutoRange);
}

void CShortNoisePlot::SetRange(double freqA, double freqB, double psdTop, bool fitData) {
  for (CPlotFrame& frame : m_frames)
    frame.SetRange(freqA, freqB, std::min(1.0, psdTop), std::max(1.0, psdTop), true, true, true,
                   fitData, 0.0, 0.0);
}

void CShortNoisePlot::Draw(Dc& dc, const DcRect& rc) {
  const DcRect area = plot_detail::NoiseGraphArea(rc, !m_title.empty(), !m_limitText.empty());
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  const int w = area.Width();
  const int h = area.Height();
  // The graphs first laid out, so that the page's title can head theirs.
  std::vector<CPlotFrame*> frames;
  for (int k = 0; k < static_cast<int>(m_frames.size()); ++k) {
    // The grid has three columns and two rows, so frame 4 (Hz) sits in column 1, row 1. The
    // integer division makes neighbouring cells share their edges.
    const int col = k % 3;
    const int row = k / 3;
    CPlotFrame& frame = m_frames[static_cast<size_t>(k)];
    frame.SetLayout({area.left + col * w / 3, area.top + row * h / 2, area.left + (col + 1) * w / 3,
                     area.top + (row + 1) * h / 2},
                    symbol);
    frames.push_back(&frame);
  }
  plot_detail::MatchFrames(dc, frames);
  int titleEm = 0;
  for (const CPlotFrame* frame : frames) {
    // Only frames holding curves count toward the title size, and the bands get one more than the
    // largest.
    if (!frame->m_curves.empty()) titleEm = std::max(titleEm, plot_detail::FrameTitleEm(dc, *frame, false));
  }
  plot_detail::DrawNoiseBands(dc, rc, m_title, m_limitText, titleEm + 1);
  // Each title with its average note, all in one size.
  std::vector<std::pair<CPlotFrame*, std::string>> titled;
  std::vector<DcColor> colours;
  for (int k = 0; k < static_cast<int>(m_frames.size()); ++k) {
    CPlotFrame& frame = m_frames[static_cast<size_t>(k)];
    double average = 0.0;
    std::string note;
    DcColor colour = kDcBlack;
    if (plot_detail::MakeAverageNote(frame, "nV/rtHz)", average, note))
      colour = GetNoiseLimitColor(k < 2 ? m_eGain : m_hGain, average);
    titled.emplace_back(&frame, note);
    colours.push_back(colour);
  }
  plot_detail::MatchTitles(dc, titled, false);
  // colours runs parallel to titled, so index k matches frame k.
  for (size_t k = 0; k < titled.size(); ++k) titled[k].first->Draw(dc, false, colours[k], titled[k].second);
}
