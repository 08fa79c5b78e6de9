// Site curve page: fill from a site's frequency records, ranges, drawing and
// the edit clicks.
#include "libprs/plot/MtCurvePlot.h"

#include "libprs/plot/detail/PageParts.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/RobustStack.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/common/NumberHelpers.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <utility>

namespace {

// Amplitude density of a channel in nV/m (electric) or pT (magnetic) per
// root hertz: the stack holds the calibrated fields, uV/m and nT per root
// hertz, the dipole length already divided out. In these units E/H is the
// impedance in (mV/km)/nT, so the two curves show the resistivity.
double Psd(const CCrossPow& stack, int channel) { return stack.GetChanAmp(channel) * 1000.0; }

}  // namespace

// Takes the value from MultipleCoherence, the stacking's own measure, so the page shows the same
// number the stacking judged by.
double CalcMultipleCoherence(const CCrossPow& stack, int e) {
  // The stacking's own measure, so that the page shows what it judged.
  const double coherence = MultipleCoherence(stack, e);
  // A NaN or infinite result is plotted as 0, so the coherence frame's fixed 0 to 1 axis always
  // gets a finite point.
  return std::isfinite(coherence) ? coherence : 0.0;
}

CMtCurvePlot::CMtCurvePlot() {
  m_frames[kRho].SetTitles("App. Resistivity", "Frequency(Hz)", "App. Resistivity(ohm.m)", {}, "");
  m_frames[kPhase].SetTitles("Impedance Phase", "Frequency(Hz)", "Imp. Phase(degree)", {}, "");
  m_frames[kCoherence].SetTitles("Mult. Coherence", "Frequency(Hz)", "Mult. Coherence", {}, "");
  m_frames[kBostick].SetTitles("Bostick Resistivity", "Depth(m)", "Bostick Resistivity(ohm.m)", {},
                               "");
  m_frames[kStrike].SetTitles("Strike", "Frequency(Hz)", "Strike(degree)", {}, "Imp. Skew & Beta");
  // The densities are amplitudes per root hertz, named as the display
  // settings name their range ("Max. Power Density:"); the electric ones
  // are those of the field, per metre.
  m_frames[kPsd].SetTitles("Spectral Power Density", "Frequency(Hz)", "ExEy Power Density(nV/m/rtHz)", {},
                           "HxHy Power Density(pT/rtHz)");
  // The coherence and strike frames get fixed vertical axes here, 0 to 1 and -180 to 180 degrees
  // over 1 to 100000 Hz, so they have usable ranges before the first SetRange call.
  m_frames[kCoherence].SetRange(1, 100000, 0, 1, true, false, true, false, 0, 0);
  m_frames[kStrike].SetRange(1, 100000, -180, 180, true, false, true, false, 0, 0);
}

bool CMtCurvePlot::Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title,
                        ImpRefType refType, bool staticShiftView, bool firstQuadrant, TeTmMode teTmMode) {
  // Both checks return before any member is touched, so a bad index or a site without records
  // leaves the previous page intact.
  if (siteIndex < 0 || static_cast<size_t>(siteIndex) >= sites.size()) return false;
  const CMtStn& site = sites[static_cast<size_t>(siteIndex)];
  if (site.m_freqs.empty()) return false;
  const bool xyOnly = refType == ImpRefType::XyOnly;
  // True only when no record carries a stack; Draw then splits the width in two instead of three.
  m_noWeights = std::none_of(site.m_freqs.begin(), site.m_freqs.end(),
                             [](const CMtFreq& f) { return f.HasStack(); });
  SetLegends(xyOnly, teTmMode, firstQuadrant);
  m_siteIndex = siteIndex;
  m_title = title;
  // Corrected curves look like the others: the title says so, with the
  // factors.
  if (staticShiftView) {
    m_title += "   (Static shift corrected: XY " +
               plot_detail::SignificantText(site.m_staticShift[CMtStn::kSsXyFactor], 2);
    if (!xyOnly) m_title += ", YX " + plot_detail::SignificantText(site.m_staticShift[CMtStn::kSsYxFactor], 2);
    m_title += ")";
  }

  const size_t n = site.m_freqs.size();
  // Replaces each frame's curves with count empty ones. Each shown record adds at most one point
  // per curve, so n reserved points always suffice. The counts are 1 resistivity, 1 phase, 1
  // Bostick, 2 power (Ex, Hy), 1 coherence and 1 strike curve for XY-only, else 2, 2, 2, 4, 4 and
  // 3.
  const auto makeCurves = [n](CPlotFrame& frame, size_t count) {
    frame.m_curves.assign(count, {});
    for (PlotCurve& c : frame.m_curves) c.reserve(n);
  };
  makeCurves(m_frames[kRho], xyOnly ? 1 : 2);
  makeCurves(m_frames[kPhase], xyOnly ? 1 : 2);
  makeCurves(m_frames[kBostick], xyOnly ? 1 : 2);
  makeCurves(m_frames[kPsd], xyOnly ? 2 : 4);
  makeCurves(m_frames[kCoherence], xyOnly ? 1 : 4);
  makeCurves(m_frames[kStrike], xyOnly ? 1 : 3);
  // These titles depend on xyOnly, so they are set on every fill, over the ones from construction.
  m_frames[kPsd].m_title = "Power Spectral Density";
  m_frames[kStrike].m_title = xyOnly ? "Strike" : "Strike, Skew and Beta";
  m_frames[kCoherence].m_title = xyOnly ? "ExHy Coherence" : "Coherency";
  m_recordIndex.clear();
  m_recordIndex.reserve(n);

  // A factor of 1.0 outside the static-shift view leaves CalcRhoXy and CalcRhoYx unscaled.
  const double factorXY = staticShiftView ? site.m_staticShift[CMtStn::kSsXyFactor] : 1.0;
  const double factorYX = staticShiftView ? site.m_staticShift[CMtStn::kSsYxFactor] : 1.0;
  auto& rho = m_frames[kRho].m_curves;
  auto& phase = m_frames[kPhase].m_curves;
  auto& coh = m_frames[kCoherence].m_curves;
  auto& bostick = m_frames[kBostick].m_curves;
  auto& strike = m_frames[kStrike].m_curves;
  auto& psd = m_frames[kPsd].m_curves;

  for (size_t k = 0; k < n; ++k) {
    const CMtFreq& rec = site.m_freqs[k];
    const bool stack = rec.HasStack();
    // A record with neither stack nor tensor adds no point anywhere and no index entry. For
    // example, if record 1 of records 0 to 2 is empty, points 0 and 1 map to records 0 and 2.
    if (!stack && rec.m_tensor.IsEmpty()) continue;
    m_recordIndex.push_back(static_cast<int>(k));
    const double f = rec.m_freq;
    const CCrossPow& sp = rec.m_crossPow;
    double err = 0.0;
    double depth = 0.0;
    double bos = 0.0;

    if (xyOnly) {
      // In XY-only mode the strike and Bostick points are enabled only while both the XY
      // resistivity and the XY phase are.
      const bool xy = rec.m_bRhoX && rec.m_bPhsX;
      double v = rec.CalcRhoXy(&err, refType, factorXY);
      rho[0].emplace_back(rec.m_bRhoX, f, v, err);
      v = rec.CalcPhaseXy(&err, refType);
      phase[0].emplace_back(rec.m_bPhsX, f, v, err);
      strike[0].emplace_back(xy, f, NormalizeAngle90(rec.m_angle), 0.0);
      if (rec.GetBostickXY(depth, bos, refType, factorXY)) bostick[0].emplace_back(xy, depth, bos, 0.0);
      if (stack) {
        // Channels 0 and 1 of an XY-only stack are Ex and Hy.
        coh[0].emplace_back(true, f, sp.Coherency(0, 1), 0.0);
        psd[0].emplace_back(true, f, Psd(sp, 0), 0.0);
        psd[1].emplace_back(true, f, Psd(sp, 1), 0.0);
      }
      // Skips the two-component branch below; the XY-only curves are complete.
      continue;
    }

    // Strike, skew and beta points are enabled only while all four resistivity and phase flags are
    // on.
    const bool all = rec.m_bRhoX && rec.m_bRhoY && rec.m_bPhsX && rec.m_bPhsY;
    double v = rec.CalcRhoXy(&err, refType, factorXY);
    rho[0].emplace_back(rec.m_bRhoX, f, v, err);
    v = rec.CalcRhoYx(&err, refType, factorYX);
    rho[1].emplace_back(rec.m_bRhoY, f, v, err);
    v = rec.CalcPhaseXy(&err, refType);
    phase[0].emplace_back(rec.m_bPhsX, f, v, err);
    v = rec.CalcPhaseYx(&err, refType, firstQuadrant);
    phase[1].emplace_back(rec.m_bPhsY, f, v, err);
    strike[0].emplace_back(all, f, NormalizeAngle180(rec.m_angle), 0.0);
    strike[1].emplace_back(all, f, rec.GetPlotSkew(nullptr, refType), 0.0);
    strike[2].emplace_back(all, f, rec.GetPlotBeta(nullptr, refType), 0.0);
    // Bostick points are added only where the record yields a depth. These curves can therefore
    // hold fewer points than the resistivity curves, and their indices do not follow
    // m_recordIndex.
    if (rec.GetBostickXY(depth, bos, refType, factorXY)) bostick[0].emplace_back(true, depth, bos, 0.0);
    if (rec.GetBostickYX(depth, bos, refType, factorYX)) bostick[1].emplace_back(true, depth, bos, 0.0);
    // Coherence and power points exist only for stacked records. Where some records hold only a
    // tensor, these curves are shorter than the resistivity ones, and the click handler checks
    // their lengths for that reason.
    if (stack) {
      // Each multiple coherence point is enabled only while that component's resistivity and phase
      // flags both are.
      coh[0].emplace_back(rec.m_bRhoX && rec.m_bPhsX, f, CalcMultipleCoherence(sp, ChannelSlot::Ex), 0.0);
      coh[1].emplace_back(rec.m_bRhoY && rec.m_bPhsY, f, CalcMultipleCoherence(sp, ChannelSlot::Ey), 0.0);
      // The two pair coherencies use m_coherencyPairs, which defaults to Ex with Ey and Hx with
      // Hy, the same pairs SetLegends names.
      coh[2].emplace_back(true, f, sp.Coherency(m_coherencyPairs[0], m_coherencyPairs[1]), 0.0);
      coh[3].emplace_back(true, f, sp.Coherency(m_coherencyPairs[2], m_coherencyPairs[3]), 0.0);
      for (int ch = ChannelSlot::Ex; ch <= ChannelSlot::Hy; ++ch) {
        // The slot value indexes the curve. This matches the legend order Ex, Ey, Hx, Hy only
        // while those four slots are numbered 0 to 3.
        psd[static_cast<size_t>(ch)].emplace_back(true, f, Psd(sp, ch), 0.0);
      }
    }
  }

  // The power frame is fitted too, so that the auto-range flag lets its axis
  // reach the amplitudes as it does for the other logarithmic frames.
  for (int k : {kRho, kPhase, kBostick, kPsd}) m_frames[k].CalcDataRange(true);
  // Kept for Draw, which passes it to the page title.
  m_siteEnabled = site.m_enabled;
  return true;
}

void CMtCurvePlot::SetLegends(bool xyOnly, TeTmMode teTmMode, bool firstQuadrant) {
  m_frames[kStrike].m_legends.clear();
  if (xyOnly) {
    // In XY-only mode every frame loses its legends, and the power frame gets one empty entry for
    // each of its two curves.
    for (CPlotFrame& f : m_frames) f.m_legends.clear();
    m_frames[kPsd].m_legends = {"", ""};
    return;
  }
  // The mode suffix goes on the curve names: XyIsTm gives "RhoXY(TM)" and "RhoYX(TE)", XyIsTe the
  // reverse, and any other mode no suffix.
  const char* xy = teTmMode == TeTmMode::XyIsTm ? "(TM)" : teTmMode == TeTmMode::XyIsTe ? "(TE)" : "";
  const char* yx = teTmMode == TeTmMode::XyIsTm ? "(TE)" : teTmMode == TeTmMode::XyIsTe ? "(TM)" : "";
  const std::string sxy = xy;
  const std::string syx = yx;
  m_frames[kRho].m_legends = {"RhoXY" + sxy, "RhoYX" + syx};
  m_frames[kPhase].m_legends = {"PhsXY" + sxy, plot_detail::YxPhaseLegend(syx, firstQuadrant)};
  m_frames[kBostick].m_legends = {"BosXY" + sxy, "BosYX" + syx};
  m_frames[kStrike].m_legends = {"Strike", "Skew", "Beta"};
  m_frames[kCoherence].m_legends = {
      "MultCohXY", "MultCohYX",
      "Coh" + GetChanName(m_coherencyPairs[0]) + GetChanName(m_coherencyPairs[1]),
      "Coh" + GetChanName(m_coherencyPairs[2]) + GetChanName(m_coherencyPairs[3])};
  m_frames[kPsd].m_legends = {"Ex PSD", "Ey PSD", "Hx PSD", "Hy PSD"};
  // Skew and beta are read against the right axis; strike stays on the left.
  m_frames[kStrike].m_rightAxis = {false, true, true};
}

void CMtCurvePlot::SetRange(const DisplayRanges& r) {
  SetRange(r.m_freqMin, r.m_freqMax, r.m_rhoMin, r.m_rhoMax, r.m_phaseMin, r.m_phaseMax, r.m_depthMin, r.m_depthMax,
           r.m_psdMin, r.m_psdMax, r.m_bAutoRange);
}

void CMtCurvePlot::SetRange(double freqMin, double freqMax, double rhoMin, double rhoMax,
                            double phaseMin, double phaseMax, double depthMin, double depthMax,
                            double psdMin, double psdMax, bool autoRange) {
  m_frames[kRho].SetRange(freqMin, freqMax, rhoMin, rhoMax, true, true, true, autoRange, 0, 0);
  // The phase frame is the phase kind of the frame's modes: from -180 in 45
  // degree steps, or from the given start in 15 degree steps.
  m_frames[kPhase].SetMode(1, autoRange, false, freqMin, freqMax, phaseMin, phaseMax, 0, 0);
  // The coherence axis stays 0 to 1 whatever the flag, with 5 divisions, that is steps of 0.2.
  m_frames[kCoherence].SetRange(freqMin, freqMax, 0, 1, true, false, true, false, 0, 0);
  m_frames[kCoherence].m_yDivs = 5;
  // The depth axis spans the decades of the data's depths with the
  // auto-range flag, from the shallowest to the deepest; with a fixed
  // range, points beyond it are marked at its ends.
  CPlotFrame& bostick = m_frames[kBostick];
  bostick.SetRange(depthMin, depthMax, rhoMin, rhoMax, true, true, false, autoRange, 0, 0);
  double shallowest, deepest;
  // The depth span is replaced by the data's depths only when the frame reports a depth range, so
  // an empty Bostick frame keeps depthMin and depthMax.
  if (autoRange && bostick.CalcXDataRange(shallowest, deepest)) bostick.SetXSpan(shallowest, deepest);
  // 8 divisions over -180 to 180 give 45 degree steps.
  m_frames[kStrike].SetRange(freqMin, freqMax, -180, 180, true, false, true, false, 0, 1);
  m_frames[kStrike].m_yDivs = 8;
  // With the auto-range flag the power frame spans the decades of its own
  // amplitudes rather than the set range widened to them: electric and
  // magnetic amplitudes together would otherwise stretch it over a dozen
  // decades whose labels run together.
  CPlotFrame& psd = m_frames[kPsd];
  // The frame's own bounds are used only when they form a valid logarithmic range, minimum above 0
  // and maximum above it. An empty power frame, or one whose points all share one value, falls
  // back to psdMin and psdMax.
  if (autoRange && psd.m_dataPosMin > 0.0 && psd.m_dataPosMax > psd.m_dataPosMin) {
    psd.SetRange(freqMin, freqMax, psd.m_dataPosMin, psd.m_dataPosMax, true, true, true, false, 0, 0);
  } else {
    psd.SetRange(freqMin, freqMax, psdMin, psdMax, true, true, true, autoRange, 0, 0);
  }
  // With the auto-range flag the five frequency axes span the decades of
  // the site's frequencies, all alike.
  if (autoRange) {
    // The Bostick frame is left out because its horizontal axis is depth, not frequency.
    plot_detail::SpanDataDecades({&m_frames[kRho], &m_frames[kPhase], &m_frames[kCoherence], &m_frames[kStrike], &psd});
  }
}

void CMtCurvePlot::Draw(Dc& dc, const DcRect& rc) {
  // Three columns normally. Without stacks the width is split in two, and the loop still lays out
  // three columns: with w = 900, the columns run 0 to 450, 450 to 900 and 900 to 1350, the last
  // lying right of the area.
  const int n = m_noWeights ? 2 : 3;
  const DcRect area = plot_detail::DrawPageTitle(dc, rc, m_title, m_siteEnabled);
  // Symbol size for the point marks, taken from the font's average character width.
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  const int w = area.Width();
  const int h = area.Height();
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 3; ++col) {
      // Computing each edge as col * w / n rather than adding widths keeps rounding from building
      // up; with n = 3 the last cell ends exactly at the area's right edge.
      const DcRect cell{area.left + col * w / n, area.top + row * h / 2,
                        area.left + (col + 1) * w / n, area.top + (row + 1) * h / 2};
      // Frames are stored row by row: resistivity, phase and coherence on top; Bostick, strike and
      // power below.
      m_frames[row * 3 + col].SetLayout(cell, symbol);
    }
  }
  std::vector<CPlotFrame*> frames;
  for (CPlotFrame& frame : m_frames) frames.push_back(&frame);
  // MatchFrames runs after every frame has its layout and before any frame draws.
  plot_detail::MatchFrames(dc, frames);
  for (CPlotFrame& frame : m_frames) frame.Draw(dc, false, kDcBlack, "");
}

CPlotFrame* CMtCurvePlot::ClickedFrame(DcPoint pt) {
  // Only the resistivity and phase frames take edit clicks. Resistivity is tested first.
  if (m_frames[kRho].HitsPlot(pt)) return &m_frames[kRho];
  if (m_frames[kPhase].HitsPlot(pt)) return &m_frames[kPhase];
  return nullptr;
}

CMtStn* CMtCurvePlot::Site(std::vector<CMtStn>& sites) const {
  if (m_siteIndex < 0 || static_cast<size_t>(m_siteIndex) >= sites.size()) return nullptr;
  return &sites[static_cast<size_t>(m_siteIndex)];
}

CMtFreq* CMtCurvePlot::RecordAt(int i, std::vector<CMtStn>& sites) const {
  CMtStn* site = Site(sites);
  if (site == nullptr || i < 0 || static_cast<size_t>(i) >= m_recordIndex.size()) return nullptr;
  // The mapped index is checked again against the current records, since the site list may have
  // changed since Fill.
  const size_t k = static_cast<size_t>(m_recordIndex[static_cast<size_t>(i)]);
  return k < site->m_freqs.size() ? &site->m_freqs[k] : nullptr;
}

void CMtCurvePlot::Reset() {
  m_siteIndex = -1;
  m_siteEnabled = true;
  m_title.clear();
  for (CPlotFrame& frame : m_frames) frame.ClearCurves();
  m_noWeights = false;
  m_recordIndex.clear();
}

using plot_detail::HasPoint;

void CMtCurvePlot::OnLButtonDown(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites) {
  CPlotFrame* frame = ClickedFrame(pt);
  int c = -1;
  int i = -1;
  if (frame == nullptr || !frame->ToggleNearestPoint(dc, c, i, pt)) return;
  const bool state = frame->m_curves[c][i].enabled;

  // The coherence points follow when they stand one to one with the others.
  CPlotFrame& rho = m_frames[kRho];
  CPlotFrame& phase = m_frames[kPhase];
  CPlotFrame& coh = m_frames[kCoherence];
  // The coherence point follows only when the first coherence curve is as long as the first
  // resistivity curve, so index i names the same record in both. It is then enabled while both the
  // resistivity and the phase point at i are.
  if (HasPoint(rho, 0, 0) && HasPoint(coh, 0, 0) &&
      coh.m_curves[0].size() == rho.m_curves[0].size() && HasPoint(coh, c, i) &&
      HasPoint(rho, c, i) && HasPoint(phase, c, i)) {
    coh.m_curves[c][i].enabled = rho.m_curves[c][i].enabled && phase.m_curves[c][i].enabled;
    coh.RedrawPoint(dc, c, i);
  }

  CMtFreq* rec = RecordAt(i, sites);
  // Curve 0 maps to the XY flags and curve 1 to the YX flags. Other curves and stale records
  // change no record.
  if (rec == nullptr || c > 1) return;
  if (frame == &rho) {
    (c == 0 ? rec->m_bRhoX : rec->m_bRhoY) = state;
  } else {
    (c == 0 ? rec->m_bPhsX : rec->m_bPhsY) = state;
  }
}

void CMtCurvePlot::FindNearestPoint(CPlotFrame& frame, Dc& dc, int& curve, int& point, DcPoint pt) {
  if (!frame.FindNearestPoint(pt, curve, point)) return;
  for (int k = 0; k < static_cast<int>(frame.m_curves.size()); ++k) {
    if (!HasPoint(frame, k, point)) continue;
    PlotPoint& p = frame.m_curves[k][point];
    // The nearest curve's own point keeps its state and is only redrawn. For example, a double
    // click near XY phase point 4 flips YX phase point 4.
    if (k != curve) p.enabled = !p.enabled;
    frame.DrawPoint(dc, k, point, p.enabled);
  }
}

void CMtCurvePlot::OnLButtonDblClk(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites) {
  CPlotFrame* frame = ClickedFrame(pt);
  if (frame == nullptr) return;
  int c = -1;
  int i = -1;
  FindNearestPoint(*frame, dc, c, i, pt);
  CMtFreq* rec = RecordAt(i, sites);
  // c stays -1 when the frame holds no point. Each flag below is written only where that curve has
  // a point at i.
  if (c < 0 || rec == nullptr) return;
  const bool isRho = frame == &m_frames[kRho];
  if (HasPoint(*frame, 0, i)) (isRho ? rec->m_bRhoX : rec->m_bPhsX) = frame->m_curves[0][i].enabled;
  if (HasPoint(*frame, 1, i)) (isRho ? rec->m_bRhoY : rec->m_bPhsY) = frame->m_curves[1][i].enabled;
}

void CMtCurvePlot::OnRButtonDown(Dc& dc, DcPoint pt, std::vector<CMtStn>& sites) {
  CPlotFrame* frame = ClickedFrame(pt);
  int c = -1;
  int i = -1;
  if (frame == nullptr || !frame->ToggleNearestPoint(dc, c, i, pt)) return;
  CPlotFrame& rho = m_frames[kRho];
  CPlotFrame& phase = m_frames[kPhase];
  CPlotFrame& strike = m_frames[kStrike];
  if (RecordAt(i, sites) == nullptr || !HasPoint(phase, 0, i)) return;

  // The phase curve's x is the record's m_freq from Fill, so RotateAtFreq's exact comparison finds
  // that record.
  RotateAtFreq(phase.m_curves[0][i].x, sites);
  for (CPlotFrame* f : {&rho, &phase}) {
    // A quarter turn swaps the XY and YX roles, so the two points trade places in both frames and
    // no refill is needed.
    if (HasPoint(*f, 0, i) && HasPoint(*f, 1, i)) std::swap(f->m_curves[0][i], f->m_curves[1][i]);
  }
  if (HasPoint(strike, 0, i)) {
    double& y = strike.m_curves[0][i].y;
    // The strike turns by 90 degrees with the record and is folded back by NormalizeAngle90.
    y = NormalizeAngle90(y + 90.0);
  }
  strike.DrawPoint(dc, 0, i, true);
  for (CPlotFrame* f : {&rho, &phase}) {
    f->DrawPoint(dc, 0, i, true);
    f->DrawPoint(dc, 1, i, true);
  }
}

double CMtCurvePlot::TogglePointAt(Dc& dc, DcPoint pt) {
  CPlotFrame* frame = ClickedFrame(pt);
  int c = -1;
  int i = -1;
  if (frame == nullptr || !frame->ToggleNearestPoint(dc, c, i, pt)) return 0.0;
  // In the resistivity and phase frames, x is the frequency in Hz.
  return HasPoint(*frame, 0, i) ? frame->m_curves[0][i].x : 0.0;
}

void CMtCurvePlot::RotateAtFreq(double freq, std::vector<CMtStn>& sites) {
  CMtStn* site = Site(sites);
  if (site == nullptr) return;
  auto& freqs = site->m_freqs;
  const auto it =
      std::find_if(freqs.begin(), freqs.end(), [freq](const CMtFreq& f) { return f.m_freq == freq; });
  if (it != freqs.end()) plot_detail::TurnRecordQuarter(*it);
}
