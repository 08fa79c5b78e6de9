// Tipper curve page: fill from the stacks of a site, ranges, drawing and the
// edit click.
#include "libprs/plot/TipperPlot.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/dc/Dc.h"

#include <cmath>
#include <complex>

double CalcTipperCoherence(const CCrossPow& stack) {
  using enum ChannelSlot::Index;
  const double sxx = stack.GetElement(Hx, Hx).real();
  const double syy = stack.GetElement(Hy, Hy).real();
  const double szz = stack.GetElement(Hz, Hz).real();
  const std::complex<double> sxy = stack.GetElement(Hx, Hy);
  const std::complex<double> sxz = stack.GetElement(Hx, Hz);
  const std::complex<double> syz = stack.GetElement(Hy, Hz);
  const double d = (sxx * syy - std::norm(sxy)) * szz;
  if (!(d > 0.0)) return 0.0;
  // S_zy = conj S_yz and S_yx = conj S_xy.
  const double n = std::norm(sxz) * syy + std::norm(syz) * sxx -
                   2.0 * (sxz * std::conj(syz) * std::conj(sxy)).real();
  return std::sqrt(std::fabs(n) / d);
}

namespace {

// Each strike of the curve, ambiguous by a half turn, at the half turn
// nearest the last enabled strike before it (the previous one while none
// is enabled), kept within -180 to 180 degrees.
void FollowStrike(PlotCurve& strike) {
  bool have = false;
  bool haveEnabled = false;
  double last = 0.0;
  for (PlotPoint& p : strike) {
    if (!std::isfinite(p.y)) continue;
    if (have) {
      double best = p.y;
      for (const double turn : {-180.0, 180.0}) {
        if (std::fabs(p.y + turn - last) < std::fabs(best - last) - 1e-9) best = p.y + turn;
      }
      if (best > 180.0) best -= 180.0;
      if (best < -180.0) best += 180.0;
      p.y = best;
    }
    if (p.enabled || !haveEnabled) {
      last = p.y;
      have = true;
      haveEnabled = haveEnabled || p.enabled;
    }
  }
}

}  // namespace

CTipperPlot::CTipperPlot() {
  m_frames[kMagnitude].SetTitles("Tipper Magnitude", "Frequency(Hz)", "Tipper Magnitude",
                                 {"Tip Mag"}, "");
  m_frames[kPhase].SetTitles("Tipper Phase", "Frequency(Hz)", "Tipper. Phase(degree)",
                             {"Tip Phs"}, "");
  m_frames[kCoherence].SetTitles("Tipper Coherence", "Frequency(Hz)", "Tipper Coherence", {}, "");
  m_frames[kStrike].SetTitles("Tipper Strike", "Frequency(Hz)", "Tipper Strike(degree)", {}, "");
  m_frames[kMagnitude].SetRange(1, 100000, 0.01, 10, true, true, true, false, 0, 0);
  m_frames[kMagnitude].m_wholeLabels = false;
  m_frames[kPhase].SetRange(1, 100000, -180, 180, true, false, true, false, 0, 0);
  m_frames[kPhase].m_yDivs = 8;
  m_frames[kCoherence].SetRange(1, 100000, 0, 1, true, false, true, false, 0, 0);
  m_frames[kStrike].SetRange(1, 100000, -180, 180, true, false, true, false, 0, 0);
  m_frames[kStrike].m_yDivs = 8;
}

bool CTipperPlot::Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title,
                       ImpRefType refType) {
  // An index outside sites returns false before any member is touched, so the page keeps its
  // previous site, curves and record map.
  if (siteIndex < 0 || static_cast<size_t>(siteIndex) >= sites.size()) return false;
  const CMtStn& site = sites[static_cast<size_t>(siteIndex)];
  m_siteIndex = siteIndex;
  m_title = title;
  const size_t n = site.m_freqs.size();
  // Each frame is cut to exactly one empty curve, sized for at most n points, so a refill never
  // keeps points of an earlier site.
  for (CPlotFrame& frame : m_frames) {
    frame.m_curves.assign(1, {});
    frame.m_curves[0].reserve(n);
  }
  // m_recordIndex runs parallel to the curves: point i of every frame comes from record
  // m_recordIndex[i], which OnLButtonDown uses to find the record behind a clicked point.
  m_recordIndex.clear();
  m_recordIndex.reserve(n);
  PlotCurve& magnitude = m_frames[kMagnitude].m_curves[0];
  PlotCurve& phase = m_frames[kPhase].m_curves[0];
  PlotCurve& coherence = m_frames[kCoherence].m_curves[0];
  PlotCurve& strike = m_frames[kStrike].m_curves[0];
  for (size_t k = 0; k < n; ++k) {
    const CMtFreq& rec = site.m_freqs[k];
    // A record without Hz has no tipper to show (not one of 0).
    if (!rec.HasTipper()) continue;
    // Pushed before the points so that the map and the four curves grow in step and keep one index
    // per point.
    m_recordIndex.push_back(static_cast<int>(k));
    const bool on = rec.m_bTipper;
    const double f = rec.m_freq;
    double value = 0.0;
    double err = 0.0;
    // value and err are handed to each getter in turn and pushed right after it, so each curve
    // gets the pair from its own call.
    rec.m_crossPow.GetTipperStrike(value, err, refType, rec.m_angle);
    strike.emplace_back(on, f, value, err);
    rec.m_crossPow.GetTipperMag(value, err, refType, rec.m_angle);
    magnitude.emplace_back(on, f, value, err);
    rec.m_crossPow.GetTipperMeanPhase(value, err, refType, rec.m_angle);
    phase.emplace_back(on, f, value, err);
    // The coherence point carries an error of 0.
    coherence.emplace_back(on, f, CalcTipperCoherence(rec.m_crossPow), 0.0);
  }
  // Run after the loop because the strike follows its neighbours in frequency order and needs the
  // whole curve first.
  FollowStrike(strike);
  for (CPlotFrame& frame : m_frames) frame.CalcDataRange(true);
  m_enabled = site.m_enabled;
  return true;
}

void CTipperPlot::SetRange(const DisplayRanges& r) {
  // The DisplayRanges auto-range flag becomes extend, and the tipper range becomes the magnitude's
  // value range.
  SetRange(r.m_freqMin, r.m_freqMax, r.m_bAutoRange, r.m_tipMin, r.m_tipMax);
}

void CTipperPlot::SetRange(double fMin, double fMax, bool extend, double tMin, double tMax) {
  // Swapped so that a range given high to low still spans the same frequencies.
  if (fMin > fMax) std::swap(fMin, fMax);
  // With a lower frequency at or below 0 the frame ranges stay as they were, but the division
  // counts below are still set.
  if (fMin > 0.0) {
    m_frames[kMagnitude].SetRange(fMin, fMax, tMin, tMax, true, false, true, extend, 0, 0);
    m_frames[kPhase].SetRange(fMin, fMax, -180, 180, true, false, true, false, 0, 0);
    m_frames[kStrike].SetRange(fMin, fMax, -180, 180, true, false, true, false, 0, 0);
    m_frames[kCoherence].SetRange(fMin, fMax, 0, 1, true, false, true, false, 0, 0);
    // With the auto-range flag the four frequency axes span the decades of
    // the tipper's frequencies.
    if (extend) {
      plot_detail::SpanDataDecades(
          {&m_frames[kMagnitude], &m_frames[kPhase], &m_frames[kStrike], &m_frames[kCoherence]});
    }
  }
  // These run on every call, whatever the frequency check decided, so each frame's division count
  // is always set anew.
  m_frames[kMagnitude].m_yDivs = 5;
  m_frames[kCoherence].m_yDivs = 5;
  m_frames[kPhase].m_yDivs = 8;
  m_frames[kStrike].m_yDivs = 8;
}

void CTipperPlot::Draw(Dc& dc, const DcRect& page) {
  // DrawPageTitle draws the title line and returns the area left below it for the frames.
  const DcRect area = plot_detail::DrawPageTitle(dc, page, m_title, m_enabled);
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  // Integer halves split the area into the 2 x 2 grid; with an odd width the right column gets the
  // extra pixel.
  const int midX = area.left + area.Width() / 2;
  const int midY = area.top + area.Height() / 2;
  const struct {
    Frame frame;
    DcRect cell;
  } cells[] = {
      {kMagnitude, {area.left, area.top, midX, midY}},
      {kPhase, {midX, area.top, area.right, midY}},
      {kStrike, {area.left, midY, midX, area.bottom}},
      {kCoherence, {midX, midY, area.right, area.bottom}},
  };
  // Every frame gets its layout before MatchFrames runs, so MatchFrames sees all four cells.
  std::vector<CPlotFrame*> frames;
  for (const auto& c : cells) {
    CPlotFrame& frame = m_frames[c.frame];
    frame.SetLayout(c.cell, symbol);
    frames.push_back(&frame);
  }
  plot_detail::MatchFrames(dc, frames);
  // Drawn in grid order: magnitude, phase, strike, coherence.
  for (CPlotFrame* frame : frames) frame->Draw(dc, false, kDcBlack, "");
}

// The curves are cleared and the titles and ranges from the constructor stay.
void CTipperPlot::Reset() {
  m_siteIndex = -1;
  m_enabled = true;
  m_title.clear();
  for (CPlotFrame& frame : m_frames) frame.ClearCurves();
  m_recordIndex.clear();
}

void CTipperPlot::OnLButtonDown(Dc& dc, DcPoint click, std::vector<CMtStn>& sites) {
  CPlotFrame* hit = nullptr;
  // The first frame whose plot area holds the click takes it.
  for (CPlotFrame& frame : m_frames) {
    if (frame.HitsPlot(click)) {
      hit = &frame;
      break;
    }
  }
  int c = -1;
  int i = -1;
  // ToggleNearestPoint reports the curve c and index i of the point nearest the click; a click in
  // no frame, or one that finds no point, changes nothing.
  if (hit == nullptr || !hit->ToggleNearestPoint(dc, c, i, click)) return;
  // The record behind point i: the i-th record with a tipper at the last fill,
  // provided the site still holds it at the point's frequency.
  if (m_siteIndex < 0 || static_cast<size_t>(m_siteIndex) >= sites.size() ||
      static_cast<size_t>(i) >= m_recordIndex.size()) {
    return;
  }
  std::vector<CMtFreq>& freqs = sites[static_cast<size_t>(m_siteIndex)].m_freqs;
  const auto k = static_cast<size_t>(m_recordIndex[static_cast<size_t>(i)]);
  // An exact match of the record's frequency with the point's x shows that the site's record list
  // still matches the last fill; if it does not, nothing is toggled.
  if (k >= freqs.size() || freqs[k].m_freq != hit->m_curves[static_cast<size_t>(c)][static_cast<size_t>(i)].x) {
    return;
  }
  CMtFreq& rec = freqs[k];
  // The site's own tipper flag is switched, so later fills see the change.
  rec.m_bTipper = !rec.m_bTipper;
  for (CPlotFrame& frame : m_frames) {
    // HasPoint skips any frame without curve c or point i.
    if (!plot_detail::HasPoint(frame, c, i)) continue;
    // Every frame, the clicked one included, takes the record's new flag, so all four agree
    // whatever ToggleNearestPoint set.
    frame.m_curves[static_cast<size_t>(c)][static_cast<size_t>(i)].enabled = rec.m_bTipper;
    frame.RedrawPoint(dc, c, i);
  }
}
