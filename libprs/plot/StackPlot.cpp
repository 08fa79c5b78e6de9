// Stack editing page: load, fill, ranges, drawing, the segment clicks and
// rectangles, the restack and its undo.
#include "libprs/plot/StackPlot.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/plot/detail/FrameLayout.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

namespace {

constexpr std::array<const char*, 4> kYTitles{"App. Res.(ohm.m)", "Phase(degree)", "E PSD(nV/m/rtHz)",
                                              "H PSD(pT/rtHz)"};
// The curves of the amplitude frames: the site's channels, then the remote
// reference's.
constexpr std::array<const char*, 4> kEChannels{"Ex", "Ey", "Rmt Ex", "Rmt Ey"};
constexpr std::array<const char*, 4> kHChannels{"Hx", "Hy", "Rmt Hx", "Rmt Hy"};

// A rejected segment's points: a grey dark enough to stand out from the
// dotted grid, far from every curve colour.
constexpr DcColor kRejectedColour{112, 112, 112};
// No point sits closer than this share of a decade to the top or bottom
// edge of a logarithmic axis: the axis takes one decade more.
constexpr double kEdgeDecades = 0.05;
// Pixels between a legend's symbol, its text and the column's edges, and
// between the segment labels and the plot.
constexpr int kGap = 4;
// At most this many steps along the segment axis.
constexpr int kMostSegmentSteps = 10;

// The first record of the site at exactly freq, or null.
CMtFreq* RecordAt(CMtStn& site, double freq) {
  for (CMtFreq& r : site.m_freqs)
    if (r.m_freq == freq) return &r;
  return nullptr;
}

// Divisions of a log axis: its decades, rounded.
int LogDivisions(const CPlotFrame& frame) {
  const double top = frame.GetYAxisMax();
  const double bottom = frame.GetYAxisMin();
  if (!(top > 0.0) || !(bottom > 0.0)) return frame.m_yDivs;
  return static_cast<int>(std::log10(top / bottom) + 0.5);
}

// One curve of a frame from per-segment values, enabled by the mask: the
// segments counted from 1, so that the first stands clear of the axis's
// start.
PlotCurve MakeCurve(const std::vector<double>& values, const std::vector<bool>& mask) {
  PlotCurve curve;
  curve.reserve(values.size());
  for (size_t j = 0; j < values.size(); ++j) {
    const bool kept = j < mask.size() && mask[j];
    curve.emplace_back(kept, static_cast<double>(j + 1), values[j], 0.0);
  }
  return curve;
}

// The phase of Zyx from the phase of -Zyx: half a turn away, in (-180, 180].
double OppositePhase(double phase) { return phase > 0.0 ? phase - 180.0 : phase + 180.0; }

// The step of the segment axis for n segments: the least round step, a
// whole number, that needs no more than kMostSegmentSteps steps.
int SegmentStep(size_t n) {
  const double step = plot_detail::RoundStep(static_cast<double>(n), kMostSegmentSteps, 1.0);
  return step > 0.0 && step < 1e9 ? static_cast<int>(step) : 1000000000;
}

// Widens lo..hi (lo above 0) to whole decades that also hold the frame's
// positive data, with kEdgeDecades to spare at each end of the data.
void SpanData(const CPlotFrame& frame, double& lo, double& hi) {
  if (!(frame.m_dataPosMin > 0.0) || !(frame.m_dataPosMax >= frame.m_dataPosMin)) return;
  const double a = std::pow(10.0, std::floor(std::log10(frame.m_dataPosMin) - kEdgeDecades));
  const double b = std::pow(10.0, std::ceil(std::log10(frame.m_dataPosMax) + kEdgeDecades));
  if (!std::isfinite(a) || !std::isfinite(b)) return;
  lo = std::min(lo, a);
  hi = std::max(hi, b);
}

}  // namespace

CStackPlot::CStackPlot() {
  for (size_t k = 0; k < m_frames.size(); ++k) {
    CPlotFrame& frame = m_frames[k];
    frame.m_compact = true;
    frame.m_xDivs = 6;
    frame.m_yTitle = kYTitles[k];
    frame.m_disabledColour = kRejectedColour;
  }
}

void CStackPlot::Reset() { *this = CStackPlot(); }

bool CStackPlot::Load(std::vector<CMtStn>& sites, int32_t siteIndex, double freq) {
  if (siteIndex < 0 || static_cast<size_t>(siteIndex) >= sites.size()) return false;
  CMtStn& site = sites[static_cast<size_t>(siteIndex)];
  // Gathered aside first: a frequency without segments leaves the page,
  // and the undo data of the last edit, as they were.
  FreqStackData data;
  const int32_t count = site.RecalcFromStacks(freq, data);
  if (count < 1) return false;

  m_groupCount = count;
  m_freq = freq;
  m_fileNames = std::move(data.fileNames);
  m_startTimes = std::move(data.startTimes);
  m_endTimes = std::move(data.endTimes);
  m_segMasks = std::move(data.masks);
  m_rho = std::move(data.rho);
  m_phase = std::move(data.phase);
  m_ePsd = std::move(data.ePsd);
  m_hPsd = std::move(data.hPsd);
  m_savedSegs = std::move(data.saved);
  m_curGroup = 0;
  m_groupKeep.clear();
  for (const std::vector<bool>& mask : m_segMasks)
    m_groupKeep.push_back(std::any_of(mask.begin(), mask.end(), [](bool b) { return b; }));
  m_siteIndex = siteIndex;
  const CMtFreq* record = RecordAt(site, freq);
  m_savedFreq = record ? *record : CMtFreq();
  m_siteName = site.m_siteName;
  m_siteBoxSn = site.m_boxSn;
  m_siteStart = site.m_startTime;
  return true;
}

bool CStackPlot::IsLoaded(const std::vector<CMtStn>& sites) const {
  if (m_groupCount < 1 || m_siteIndex < 0 || static_cast<size_t>(m_siteIndex) >= sites.size()) return false;
  const CMtStn& site = sites[static_cast<size_t>(m_siteIndex)];
  if (site.m_siteName != m_siteName || site.m_boxSn != m_siteBoxSn || site.m_startTime != m_siteStart)
    return false;
  // Every per-group list the page reads has one entry per group and one
  // value per segment.
  const auto groups = static_cast<size_t>(m_groupCount);
  if (m_segMasks.size() != groups || m_rho.size() != groups || m_phase.size() != groups ||
      m_ePsd.size() != groups || m_hPsd.size() != groups || m_fileNames.size() != groups ||
      m_startTimes.size() != groups || m_endTimes.size() != groups || m_groupKeep.size() != groups)
    return false;
  for (size_t g = 0; g < groups; ++g) {
    const size_t n = m_segMasks[g].size();
    for (const std::vector<double>& list : m_rho[g]) if (list.size() != n) return false;
    for (const std::vector<double>& list : m_phase[g]) if (list.size() != n) return false;
    for (const std::vector<double>& list : m_ePsd[g]) if (list.size() != n) return false;
    for (const std::vector<double>& list : m_hPsd[g]) if (list.size() != n) return false;
  }
  // The site still holds the segment sets shown, segment for segment.
  size_t g = 0;
  for (const MtFileGroup& group : site.m_fileGroups) {
    const auto set = std::find_if(group.segments.begin(), group.segments.end(),
                                  [this](const CFreqSegments& s) { return s.m_freq == m_freq; });
    if (set == group.segments.end()) continue;
    if (g >= groups || set->m_segments.size() != m_segMasks[g].size()) return false;
    ++g;
  }
  return g == groups;
}

CMtStn* CStackPlot::Site(std::vector<CMtStn>& sites) const {
  return IsLoaded(sites) ? &sites[static_cast<size_t>(m_siteIndex)] : nullptr;
}

std::vector<bool>* CStackPlot::CurMask() {
  if (m_curGroup < 0 || static_cast<size_t>(m_curGroup) >= m_segMasks.size()) return nullptr;
  return &m_segMasks[static_cast<size_t>(m_curGroup)];
}

bool CStackPlot::Fill(const std::vector<CMtStn>& sites) {
  for (CPlotFrame& frame : m_frames) frame.ClearCurves();
  if (!IsLoaded(sites)) {
    m_title.clear();
    return false;
  }
  if (m_curGroup < 0 || m_curGroup >= m_groupCount) m_curGroup = 0;
  const auto g = static_cast<size_t>(m_curGroup);
  const std::vector<bool>& mask = m_segMasks[g];

  m_title = "Freq: " + DoubleToString(m_freq, 3, false) + " Hz;   Start Time: " +
            TimeToZoneString(m_startTimes[g], false, false) + ";   File: " + m_fileNames[g] + "   (" +
            std::to_string(m_curGroup + 1) + "/" + std::to_string(m_groupCount) + ")";

  for (const std::vector<double>& list : m_rho[g]) m_frames[kRho].m_curves.push_back(MakeCurve(list, mask));
  for (const std::vector<double>& list : m_phase[g]) m_frames[kPhase].m_curves.push_back(MakeCurve(list, mask));
  for (const std::vector<double>& list : m_ePsd[g]) m_frames[kEPsd].m_curves.push_back(MakeCurve(list, mask));
  for (const std::vector<double>& list : m_hPsd[g]) m_frames[kHPsd].m_curves.push_back(MakeCurve(list, mask));
  // The segments hold the phase of -Zyx; the site curves show that of Zyx
  // unless their phase range starts in the first quadrant.
  if (!m_yxFirstQuadrant && m_frames[kPhase].m_curves.size() > 1) {
    for (PlotPoint& p : m_frames[kPhase].m_curves[1]) p.y = OppositePhase(p.y);
  }

  m_legends[kRho] = {"RhoXY", "RhoYX"};
  m_legends[kPhase] = {"PhsXY", plot_detail::YxPhaseLegend("", m_yxFirstQuadrant)};
  m_legends[kEPsd].assign(kEChannels.begin(), kEChannels.begin() + std::min<size_t>(m_ePsd[g].size(), 4));
  m_legends[kHPsd].assign(kHChannels.begin(), kHChannels.begin() + std::min<size_t>(m_hPsd[g].size(), 4));
  for (CPlotFrame& frame : m_frames) frame.CalcDataRange(false);
  return true;
}

void CStackPlot::SetRange(double rhoA, double rhoB) {
  const std::vector<bool>* mask = CurMask();
  // Segment j stands at x = j + 1; the axis runs from 0 to the first whole
  // step beyond the last segment, so that no point sits on an edge.
  const size_t n = (mask ? mask->size() : 0) + 1;
  const int step = SegmentStep(n);
  const int steps = std::max<int>(1, static_cast<int>((n + static_cast<size_t>(step) - 1) / static_cast<size_t>(step)));
  const double x1 = static_cast<double>(steps) * step;
  // SetRange keeps a frame as it was when its log axis would start at or
  // below 0.
  const auto logRange = [&](CPlotFrame& frame, double a, double b) {
    if (a > b) std::swap(a, b);
    if (!(a > 0.0)) return;
    SpanData(frame, a, b);
    if (!frame.SetRange(0.0, x1, a, b, false, true, false, false, 0.0, 0.0)) return;
    frame.m_yDivs = LogDivisions(frame);
  };
  logRange(m_frames[kRho], rhoA, rhoB);
  // Without data the amplitude frames show decades of a quiet site.
  const auto dataOr = [](const CPlotFrame& frame, double fallback) {
    return frame.m_dataPosMin > 0.0 ? frame.m_dataPosMin : fallback;
  };
  logRange(m_frames[kEPsd], dataOr(m_frames[kEPsd], 10.0), dataOr(m_frames[kEPsd], 100.0));
  logRange(m_frames[kHPsd], dataOr(m_frames[kHPsd], 0.01), dataOr(m_frames[kHPsd], 0.1));
  CPlotFrame& phase = m_frames[kPhase];
  phase.SetRange(0.0, x1, -180.0, 180.0, false, false, false, false, 0.0, 0.0);
  phase.m_yDivs = 4;
  phase.m_yDegrees = true;
  for (CPlotFrame& frame : m_frames) {
    frame.m_xDivs = steps;
    frame.m_rightAxis.assign(frame.m_curves.size(), false);
  }
}

void CStackPlot::Draw(Dc& dc, const DcRect& rc, const std::vector<CMtStn>& sites, double rhoA, double rhoB,
                      bool yxFirstQuadrant) {
  m_yxFirstQuadrant = yxFirstQuadrant;
  if (!Fill(sites)) return;
  SetRange(rhoA, rhoB);
  const DcRect area = plot_detail::DrawPageTitle(dc, rc, m_title, true);
  const DcTextMetrics tm = dc.GetTextMetrics();
  const int line = tm.height + tm.externalLeading;
  const int symbol = tm.aveCharWidth;
  // A column right of the frames for their legends, a band below them for
  // the segment axis's labels and title.
  int widest = 0;
  for (const std::vector<std::string>& names : m_legends) {
    for (const std::string& name : names) widest = std::max(widest, dc.GetTextExtent(name).cx);
  }
  // The widest symbol: a hollow one of the frames' size.
  CPlotFrame sized;
  sized.m_compact = true;
  sized.SetLayout(DcRect{area.left, area.top, area.right, area.top + std::max(0, area.Height()) / 4}, symbol);
  const int legendLeft = area.right - (widest + 2 * sized.HollowHalf() + 1 + 3 * kGap);
  // The segment labels stand below the reach of the symbols on the last
  // plot's edge and below the label of its bottom value, centred on that
  // edge, under which the label of segment 0 reaches out at the corner.
  // (The frames' fonts follow their width alone.)
  CPlotFrame& last = m_frames[kHPsd];
  for (CPlotFrame& frame : m_frames) frame.m_yLabelsAcross = false;
  last.SetLayout(DcRect{area.left, area.top, legendLeft, area.top + std::max(0, area.Height()) / 4}, symbol);
  const int labelGap = std::max({kGap, CPlotFrame::SymbolReach(sized.m_symbolSize) + 1,
                                 last.EndLabelReach(dc, false) + kGap});
  const int framesBottom = area.bottom - (2 * line + kGap + labelGap);
  // The frames stand one above another with a gap between each two that
  // holds the upper frame's bottom label and the lower frame's top label,
  // both centred on their own edges (and the symbols reaching out of both
  // plots), so that every frame labels both ends of its axis.
  // The two labels stand at least as far apart as two labels of one axis.
  // A frame's labels stand across where its height leaves turned ones too
  // little room, which changes their reach: the gaps are found again for
  // the frames as laid out until they hold what the frames draw.
  // The frames' y labels stand alike: across in all of them where one
  // needs it. The frames stand at even gaps: each gap as wide as the
  // widest two neighbouring frames need.
  for (CPlotFrame& frame : m_frames) frame.SetLayout(last.m_rcCell, symbol);
  int gap = 0;
  for (int pass = 0; pass < 6; ++pass) {
    const bool across = std::any_of(m_frames.begin(), m_frames.end(), [](const CPlotFrame& f) { return !f.TurnedYLabels(); });
    if (across && !m_frames[0].m_yLabelsAcross) {
      for (CPlotFrame& frame : m_frames) {
        frame.m_yLabelsAcross = true;
        frame.SetLayout(frame.m_rcCell, symbol);
      }
    }
    int need = 0;
    for (size_t k = 0; k + 1 < m_frames.size(); ++k) {
      need = std::max({need,
                       m_frames[k].EndLabelReach(dc, false) + m_frames[k + 1].EndLabelReach(dc, true) +
                           frame_layout::kTickLabelGap,
                       2 * CPlotFrame::SymbolReach(sized.m_symbolSize) + kGap});
    }
    if (pass > 0 && need <= gap) break;
    gap = std::max(gap, need);
    const int gaps = gap * static_cast<int>(m_frames.size() - 1);
    const int q = std::max(0, framesBottom - area.top - gaps) / static_cast<int>(m_frames.size());
    int top = area.top;
    for (CPlotFrame& frame : m_frames) {
      frame.SetLayout(DcRect{area.left, top, legendLeft, top + q}, symbol);
      top += q + gap;
    }
  }
  for (CPlotFrame& frame : m_frames) frame.Draw(dc, false, kDcBlack, "");
  DrawLegends(dc, legendLeft);
  DrawSegmentAxis(dc, area.bottom, labelGap);
}

void CStackPlot::DrawLegends(Dc& dc, int left) const {
  const DcTextMetrics tm = dc.GetTextMetrics();
  const int line = tm.height + tm.externalLeading;
  for (size_t k = 0; k < m_frames.size(); ++k) {
    const CPlotFrame& frame = m_frames[k];
    const size_t n = std::min(m_legends[k].size(), frame.m_curves.size());
    // Each symbol as the curve draws it, filled or hollow, in room for a
    // hollow one.
    const int half = frame.HollowHalf();
    // The lines centred on the plot area, from its top where they are more.
    const int height = static_cast<int>(n) * line;
    int y = std::max(frame.m_rcPlot.top, (frame.m_rcPlot.top + frame.m_rcPlot.bottom - height) / 2);
    for (size_t c = 0; c < n; ++c, y += line) {
      frame.DrawLegendSymbol(dc, g_plotShapes[c % 7], g_plotColours[c % 7], left + kGap + half, y + line / 2,
                             CPlotFrame::IsHollowCurve(c));
      dc.TextOut(left + 2 * kGap + 2 * half + 1, y, m_legends[k][c]);
    }
  }
}

void CStackPlot::DrawSegmentAxis(Dc& dc, int bandBottom, int labelGap) const {
  const CPlotFrame& frame = m_frames[kHPsd];
  const DcRect& plot = frame.m_rcPlot;
  const DcTextMetrics tm = dc.GetTextMetrics();
  const int line = tm.height + tm.externalLeading;
  const int top = plot.bottom + labelGap;
  // Each step's number centred under its grid line; where they do not fit
  // side by side, every second one, or every third, ..., so that they run
  // at even steps and both ends keep theirs.
  const int steps = std::max(frame.m_xDivs, 1);
  std::vector<std::pair<std::string, DcRect>> labels(static_cast<size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const double x = frame.m_xMin + i * (frame.m_xMax - frame.m_xMin) / steps;
    DcPoint at;
    if (!frame.WorldToScreen(x, frame.GetYAxisMin(), at)) continue;
    const std::string text = DoubleToString(x, 0, true);
    const int width = dc.GetTextExtent(text).cx;
    labels[static_cast<size_t>(i)] = {text, DcRect{at.x - width / 2 - 1, top, at.x + width / 2 + 1, top + line}};
  }
  int stride = steps;
  for (int k = 1; k <= steps; ++k) {
    if (steps % k != 0) continue;
    int lastRight = plot.left - 1000000;
    bool clear = true;
    for (int i = 0; i <= steps && clear; i += k) {
      const auto& [text, box] = labels[static_cast<size_t>(i)];
      if (text.empty()) continue;
      clear = box.left >= lastRight + kGap;
      lastRight = box.right;
    }
    if (clear) {
      stride = k;
      break;
    }
  }
  for (int i = 0; i <= steps; i += stride) {
    const auto& [text, box] = labels[static_cast<size_t>(i)];
    if (text.empty()) continue;
    dc.DrawText(text, box, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine | DcFormat::NoClip);
  }
  dc.DrawText("Segment", {plot.left, top + line, plot.right, std::max(top + 2 * line, bandBottom)},
              DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
}

bool CStackPlot::RedrawSegment(Dc& dc, int32_t segment, bool state) {
  if (segment < 0) return state;
  const auto j = static_cast<size_t>(segment);
  for (CPlotFrame& frame : m_frames) {
    for (size_t c = 0; c < frame.m_curves.size(); ++c) {
      if (j >= frame.m_curves[c].size()) continue;
      frame.m_curves[c][j].enabled = state;
      frame.RedrawPoint(dc, static_cast<int>(c), segment);
    }
  }
  return state;
}

int CStackPlot::FrameAt(DcPoint pt) const {
  for (size_t k = 0; k < m_frames.size(); ++k)
    if (m_frames[k].m_rcPlot.Contains(pt)) return static_cast<int>(k);
  return -1;
}

bool CStackPlot::IsPtInFrames(DcPoint pt) const { return FrameAt(pt) >= 0; }

void CStackPlot::OnRButtonDown(Dc& dc, DcPoint pt, const std::vector<CMtStn>& sites) {
  if (!IsLoaded(sites)) return;
  const int k = FrameAt(pt);
  std::vector<bool>* mask = CurMask();
  if (k < 0 || !mask) return;
  int c = -1;
  int j = -1;
  CPlotFrame& frame = m_frames[static_cast<size_t>(k)];
  if (!frame.ToggleNearestPoint(dc, c, j, pt)) return;
  const bool state = RedrawSegment(dc, j, frame.m_curves[static_cast<size_t>(c)][static_cast<size_t>(j)].enabled);
  if (static_cast<size_t>(j) < mask->size()) (*mask)[static_cast<size_t>(j)] = state;
}

void CStackPlot::SelectInRect(Dc& dc, const DcRect& rc, const std::vector<CMtStn>& sites) {
  if (!IsLoaded(sites)) return;
  // The frame is the one the rectangle began in, wherever it ends.
  const int k = FrameAt(m_dragAnchor);
  std::vector<bool>* mask = CurMask();
  if (k < 0 || !mask) return;
  std::set<int> inside;
  if (!m_frames[static_cast<size_t>(k)].GetPointsInRect(rc, inside)) return;
  const bool state = !m_clearOnDrag;
  for (const int j : inside) {
    if (j < 0 || static_cast<size_t>(j) >= mask->size() || (*mask)[static_cast<size_t>(j)] == state) continue;
    (*mask)[static_cast<size_t>(j)] = state;
    RedrawSegment(dc, j, state);
  }
}

void CStackPlot::ToggleGroup(const std::vector<CMtStn>& sites) {
  if (!IsLoaded(sites)) return;
  std::vector<bool>* mask = CurMask();
  if (!mask) return;
  const auto g = static_cast<size_t>(m_curGroup);
  const bool keep = !m_groupKeep[g];
  m_groupKeep[g] = keep;
  mask->assign(mask->size(), keep);
  // Loaded, checked above: Fill cannot refuse.
  (void)Fill(sites);
}

bool CStackPlot::Restack(std::vector<CMtStn>& sites, std::string* turnedOff) {
  if (turnedOff) turnedOff->clear();
  CMtStn* site = Site(sites);
  if (!site) return false;
  site->MakeFreqFromStacks(m_freq, m_segMasks, turnedOff);
  return true;
}

bool CStackPlot::UndoRestack(std::vector<CMtStn>& sites, int32_t curSite) {
  if (m_siteIndex != curSite || m_savedSegs.empty() || m_savedFreq.m_freq < 0.0) return false;
  if (curSite < 0 || static_cast<size_t>(curSite) >= sites.size()) return false;
  CMtStn& site = sites[static_cast<size_t>(curSite)];
  if (site.m_siteName != m_siteName || site.m_boxSn != m_siteBoxSn || site.m_startTime != m_siteStart)
    return false;
  // Exchanged only whole: every group holding a set at the saved frequency
  // must have its saved set.
  const double setFreq = m_savedSegs.front().m_freq;
  const auto holding = std::count_if(site.m_fileGroups.begin(), site.m_fileGroups.end(), [setFreq](const MtFileGroup& g) {
    return std::any_of(g.segments.begin(), g.segments.end(), [setFreq](const CFreqSegments& s) { return s.m_freq == setFreq; });
  });
  if (static_cast<size_t>(holding) != m_savedSegs.size()) return false;
  if (CMtFreq* record = RecordAt(site, m_freq)) std::swap(*record, m_savedFreq);
  // The saved sets match the holding groups one to one, checked above.
  (void)site.UndoStackProcess(m_savedSegs);
  return true;
}
