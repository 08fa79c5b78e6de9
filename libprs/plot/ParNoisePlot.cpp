// Parallel-noise page.
#include "libprs/plot/ParNoisePlot.h"

#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/mt/noise/NoiseLimits.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/plot/detail/PageParts.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kFrameTitles[] = {"ExEy Parallel Noise", "HxHy Parallel Noise",
                                        "HxHz Parallel Noise"};
constexpr const char* kElectricUnit = "Power Spectral Density(nV/rtHz)";
constexpr const char* kMagneticUnit = "Power Spectral Density(pT/rtHz)";

// True when the test holds accumulators of the Hx-Hy pair: four or more
// channels (the channel list is not kept in the project file, the
// accumulators are).
bool HasMagneticPairs(const CParNoise& t) {
  return t.m_channels.size() >= 4 ||
         (!t.m_freqMap.empty() && t.m_freqMap.begin()->second.size() > kPairHxHy);
}

}  // namespace

CParNoisePlot::CParNoisePlot() {
  m_frames[0].SetTitles(kFrameTitles[0], "Frequency(Hz)", kElectricUnit, {}, "");
  m_frames[1].SetTitles(kFrameTitles[1], "Frequency(Hz)", kMagneticUnit, {}, "");
  m_frames[2].m_xTitle = "Frequency(Hz)";
}

std::string CParNoisePlot::MakeTitle(const CParNoise& t) {
  std::string title = "Parallel Noise Test - Box SN :" + std::to_string(t.m_boxSn) +
                      "; E Gain: " + std::to_string(t.m_eGain) + "; H Gain: " +
                      std::to_string(t.m_hGain) + "; " +
                      TimeToZoneString(t.m_startTime, true, false) + " (" +
                      DoubleToString(t.m_lat, 5, false) + ", " + DoubleToString(t.m_lon, 5, false) +
                      ")";
  if (!t.m_siteName.empty()) title += "; Test ID: " + t.m_siteName;
  return title;
}

bool CParNoisePlot::Fill(const std::vector<CParNoise>& tests, int32_t testIndex) {
  if (testIndex < 0 || static_cast<size_t>(testIndex) >= tests.size()) return false;
  const CParNoise& test = tests[static_cast<size_t>(testIndex)];
  if (test.m_freqMap.empty()) return false;
  m_testIndex = testIndex;
  m_hasHz = !test.m_hzCoil.empty();
  m_title = MakeTitle(test);
  m_eGain = test.m_eGain;
  m_hGain = test.m_hGain;
  const bool magnetic = HasMagneticPairs(test);

  for (CPlotFrame& frame : m_frames) frame.ClearCurves();
  m_frames[0].m_curves.assign(1, {});
  if (magnetic) m_frames[1].m_curves.assign(1, {});
  if (m_hasHz) {
    m_frames[2].SetTitles(kFrameTitles[2], "Frequency(Hz)", kMagneticUnit, {}, "");
    m_frames[2].m_curves.assign(1, {});
  }
  for (const auto& [f, accs] : test.m_freqMap) {
    for (int pair : {kPairExEy, kPairHxHy, kPairHxHz}) {
      CPlotFrame& frame = m_frames[static_cast<size_t>(pair)];
      if (frame.m_curves.empty() || accs.size() <= static_cast<size_t>(pair)) continue;
      const CParNoiseAcc& a = accs[static_cast<size_t>(pair)];
      if (a.m_count == 0) continue;
      frame.m_curves[0].emplace_back(a.m_enabled, f, ParNoiseInUnit(test, pair, a), 0.0);
    }
  }
  for (CPlotFrame& frame : m_frames)
    if (!frame.m_curves.empty()) frame.CalcDataRange(false);

  m_limitText = "E Channels Noise @ Gain 10 < " + DoubleToString(kParNoiseELimit, 0, false) +
                "(nV/rtHz);  " + "H(Qx500) Channels Noise @ Gain 2 < " +
                DoubleToString(kParNoiseHLimit, 2, false) + "(pT/rtHz)";
  return true;
}

void CParNoisePlot::SetRange(const DisplayRanges& r) {
  SetRange(r.m_freqMin, r.m_freqMax, r.m_psdMin, r.m_psdMax, r.m_bAutoRange);
}

void CParNoisePlot::SetRange(double freqA, double freqB, double psdA, double psdB, bool fitData) {
  for (CPlotFrame& frame : m_frames) {
    // Following the data, a frame spans the decades its densities fill,
    // not the whole set range: an electric pair of 1e3 to 1e5 nV/rtHz
    // reads over its two decades instead of down to a setting of 1e-4.
    double a = psdA, b = psdB;
    // A value on a decade (or a rounding error from it) has the decade
    // beyond it as the end, so that no point lies on the frame's edge.
    if (fitData && frame.m_dataPosMin > 0.0 && std::isfinite(frame.m_dataPosMax)) {
      double lo = std::floor(std::log10(frame.m_dataPosMin));
      double hi = std::ceil(std::log10(frame.m_dataPosMax));
      if (std::pow(10.0, lo) >= frame.m_dataPosMin * (1.0 - 1e-9)) lo -= 1.0;
      if (std::pow(10.0, hi) <= frame.m_dataPosMax * (1.0 + 1e-9)) hi += 1.0;
      a = std::pow(10.0, lo);
      b = std::pow(10.0, hi);
    }
    frame.SetRange(freqA, freqB, a, b, true, true, true, fitData, 0.0, 0.0);
  }
}

void CParNoisePlot::Draw(Dc& dc, const DcRect& rc) {
  const DcRect area = plot_detail::NoiseGraphArea(rc, !m_title.empty(), !m_limitText.empty());
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  const int rows = m_hasHz ? 2 : 1;
  const int l = area.left, t = area.top, w = area.Width(), h = area.Height();
  const DcRect cells[] = {{l, t, l + w / 2, t + h / rows},
                          {l + w / 2, t, l + w, t + h / rows},
                          {l, t + h / rows, l + w / 2, t + 2 * h / rows}};
  const int shown = m_hasHz ? 3 : 2;
  // The graphs first laid out, so that the page's title can head theirs.
  for (int k = 0; k < shown; ++k) m_frames[static_cast<size_t>(k)].SetLayout(cells[k], symbol);
  plot_detail::MatchFrames(dc, {&m_frames[0], &m_frames[1], m_hasHz ? &m_frames[2] : nullptr});
  int titleEm = 0;
  for (int k = 0; k < shown; ++k) {
    const CPlotFrame& frame = m_frames[static_cast<size_t>(k)];
    if (!frame.m_curves.empty()) titleEm = std::max(titleEm, plot_detail::FrameTitleEm(dc, frame, !m_hasHz));
  }
  plot_detail::DrawNoiseBands(dc, rc, m_title, m_limitText, titleEm + 1);
  // Each title with its average note, all in one size.
  std::vector<std::pair<CPlotFrame*, std::string>> titled;
  std::vector<DcColor> colours;
  for (int k = 0; k < shown; ++k) {
    CPlotFrame& frame = m_frames[static_cast<size_t>(k)];
    double average = 0.0;
    std::string note;
    DcColor colour = kDcBlack;
    const bool electric = k == kPairExEy;
    if (plot_detail::MakeAverageNote(frame, electric ? "nV/rtHz)" : "pT/rtHz)", average, note) &&
        IsParNoiseOverLimit(k, m_eGain, average))
      colour = DcColor(255, 0, 0);
    titled.emplace_back(&frame, note);
    colours.push_back(colour);
  }
  plot_detail::MatchTitles(dc, titled, !m_hasHz);
  for (size_t k = 0; k < titled.size(); ++k) titled[k].first->Draw(dc, !m_hasHz, colours[k], titled[k].second);
}

void CParNoisePlot::Reset() {
  m_title.clear();
  m_limitText.clear();
  for (CPlotFrame& frame : m_frames) frame.ClearCurves();
  m_testIndex = -1;
  m_hasHz = false;
}

void CParNoisePlot::OnLButtonDown(Dc& dc, DcPoint pt, std::vector<CParNoise>& tests) {
  CParNoise* test =
      m_testIndex >= 0 && static_cast<size_t>(m_testIndex) < tests.size() ? &tests[static_cast<size_t>(m_testIndex)] : nullptr;
  for (size_t k = 0; k < m_frames.size(); ++k) {
    CPlotFrame& frame = m_frames[k];
    if (!frame.m_rcPlot.Contains(pt)) continue;
    int c = -1, i = -1;
    if (!frame.ToggleNearestPoint(dc, c, i, pt)) continue;
    if (test == nullptr) continue;
    const auto found = test->m_freqMap.find(frame.m_curves[c][i].x);
    if (found == test->m_freqMap.end() || found->second.size() <= k) continue;
    CParNoiseAcc& acc = found->second[k];
    acc.m_enabled = !acc.m_enabled;
  }
}
