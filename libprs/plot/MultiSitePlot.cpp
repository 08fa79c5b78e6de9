// Multi-site curve page: curve sets per site, screens of frames and the edit
// clicks of the resistivity and phase kinds.
#include "libprs/plot/MultiSitePlot.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/FrameLayout.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <utility>

using plot_detail::HasPoint;

namespace {


std::vector<std::string> Legends(int32_t kind, TeTmMode teTmMode, bool firstQuadrant) {
  const std::string xy = teTmMode == TeTmMode::XyIsTm ? "(TM)" : teTmMode == TeTmMode::XyIsTe ? "(TE)" : "";
  const std::string yx = teTmMode == TeTmMode::XyIsTm ? "(TE)" : teTmMode == TeTmMode::XyIsTe ? "(TM)" : "";
  switch (kind) {
    case CMultiSitePlot::kRho:
      return {"RhoXY" + xy, "RhoYX" + yx};
    case CMultiSitePlot::kPhase:
      return {"PhsXY" + xy, plot_detail::YxPhaseLegend(yx, firstQuadrant)};
    case CMultiSitePlot::kBostick:
      return {"BosXY" + xy, "BosYX" + yx};
    case CMultiSitePlot::kStrike:
      return {"Strike", "Skew", "Beta"};
    default:
      return {};
  }
}

// Pixels between a page title and the edges of its strip.
constexpr int kStripGap = 4;

// A site's title: its name, and with the static-shift view in the kinds
// whose values the factors scale, the factors: "A01 (SS XY 1.20, YX 0.90)".
std::string SiteTitle(const CMtStn& site, int32_t index, int32_t kind, bool ssView) {
  std::string title = site.GetStnName(index);
  if (!ssView || (kind != CMultiSitePlot::kRho && kind != CMultiSitePlot::kBostick)) return title;
  title += " (SS XY " + plot_detail::SignificantText(site.m_staticShift[CMtStn::kSsXyFactor], 2);
  if (site.m_impRefType != ImpRefType::XyOnly) {
    title += ", YX " + plot_detail::SignificantText(site.m_staticShift[CMtStn::kSsYxFactor], 2);
  }
  return title + ")";
}

// Whether a turned title of a frame fits along its plot area in the
// smallest readable text (the frame makes a title smaller down to that
// size before it lets it run past the plot).
bool FitsAlongPlot(Dc& dc, const CPlotFrame& frame, const DcFont& font, const std::string& title) {
  if (title.empty()) return true;
  DcFont least = font;
  least.height = std::max(least.height, -frame_layout::kMinTextPixels);
  const DcFont old = dc.SelectFont(least);
  const int length = dc.GetTextExtent(title).cx;
  dc.SelectFont(old);
  return length <= frame.m_rcPlot.Height();
}

// A title of the page along the strip from top to bottom at x, turned to
// read upwards and centred on the strip's height: in the font, or in a
// smaller one down to the smallest readable size where it is longer than
// the strip.
// With endsAtX the text ends at x (its lines' feet stand there), else it
// starts there.
void DrawStripTitle(Dc& dc, const std::string& title, DcFont font, int x, int top, int bottom, bool endsAtX) {
  const DcFont old = dc.SelectFont(font);
  DcSize ext = dc.GetTextExtent(title);
  const int length = bottom - top;
  if (ext.cx > length && ext.cx > 0) {
    font.height = std::min(-frame_layout::kMinTextPixels,
                           plot_detail::TruncToInt(font.height * static_cast<double>(length) / ext.cx));
    dc.SelectFont(font);
    ext = dc.GetTextExtent(title);
  }
  dc.TextOut(endsAtX ? x - ext.cy : x, (top + bottom) / 2 + ext.cx / 2, title);
  dc.SelectFont(old);
}

bool Clickable(int32_t kind) { return kind == CMultiSitePlot::kRho || kind == CMultiSitePlot::kPhase; }

// The data of every curve set of the page: the x values (the positive ones,
// all axes of the page being logarithmic) of all points, and the y values
// of the enabled points, all and positive ones, as a frame's CalcDataRange
// and CalcXDataRange take them from its own curves.
struct PageData {
  bool anyX = false;
  double xLo = 0.0, xHi = 0.0;
  double yMin = 0.0, yMax = 0.0;
  double yPosMin = 0.0, yPosMax = 0.0;

  explicit PageData(const std::vector<std::vector<PlotCurve>>& sets) {
    std::vector<PlotCurve> all;
    for (const std::vector<PlotCurve>& curves : sets) all.insert(all.end(), curves.begin(), curves.end());
    CalcCurvesYRange(all, yMin, yMax, true);
    CalcCurvesYRange(all, yPosMin, yPosMax, true, true);
    for (const PlotCurve& c : all) {
      for (const PlotPoint& p : c) {
        if (!std::isfinite(p.x) || p.x <= 0.0) continue;
        xLo = anyX ? std::min(xLo, p.x) : p.x;
        xHi = anyX ? std::max(xHi, p.x) : p.x;
        anyX = true;
      }
    }
  }
};

// Pixels between a legend of the page's strip and the next text.
constexpr int kStripLegendGap = 16;

// The stored sets (setCount of them, index the site of each clickable one)
// belong to siteCount sites as long as each site stands where its set
// stands.
bool SameSites(size_t siteCount, size_t setCount, const std::vector<int32_t>& index) {
  bool same = siteCount == setCount;
  for (size_t k = 0; same && k < index.size(); ++k) {
    same = index[k] == static_cast<int32_t>(k);
  }
  return same;
}

// How a site's curves are computed: its impedance reference, its
// static-shift factors when the page shows them shifted, the phase of YX
// in the first quadrant and the strike page's beta curve.
struct SiteView {
  ImpRefType r;
  bool xyOnly;
  double factorXY;
  double factorYX;
  bool shiftYX;
  bool beta;

  static SiteView Of(const CMtStn& site, bool ssView, bool shiftYX, bool beta) {
    const ImpRefType r = site.m_impRefType;
    return {r,
            r == ImpRefType::XyOnly,
            ssView ? site.m_staticShift[CMtStn::kSsXyFactor] : 1.0,
            ssView ? site.m_staticShift[CMtStn::kSsYxFactor] : 1.0,
            shiftYX,
            beta};
  }
};

void AddRho(const CMtFreq& f, const SiteView& v, std::vector<PlotCurve>& curves) {
  double err = 0.0;
  double rho = f.CalcRhoXy(&err, v.r, v.factorXY);
  curves[0].emplace_back(f.m_bRhoX, f.m_freq, rho, err);
  if (v.xyOnly) return;
  rho = f.CalcRhoYx(&err, v.r, v.factorYX);
  curves[1].emplace_back(f.m_bRhoY, f.m_freq, rho, err);
}

void AddPhase(const CMtFreq& f, const SiteView& v, std::vector<PlotCurve>& curves) {
  double err = 0.0;
  double phase = f.CalcPhaseXy(&err, v.r);
  curves[0].emplace_back(f.m_bPhsX, f.m_freq, phase, err);
  if (v.xyOnly) return;
  phase = f.CalcPhaseYx(&err, v.r, v.shiftYX);
  curves[1].emplace_back(f.m_bPhsY, f.m_freq, phase, err);
}

void AddBostick(const CMtFreq& f, const SiteView& v, std::vector<PlotCurve>& curves) {
  double depth = 0.0;
  double rho = 0.0;
  if (f.GetBostickXY(depth, rho, v.r, v.factorXY)) curves[0].emplace_back(true, depth, rho, 0.0);
  if (!v.xyOnly && f.GetBostickYX(depth, rho, v.r, v.factorYX)) curves[1].emplace_back(true, depth, rho, 0.0);
}

void AddStrike(const CMtFreq& f, const SiteView& v, std::vector<PlotCurve>& curves) {
  const bool all = f.m_bRhoX && f.m_bPhsX && f.m_bRhoY && f.m_bPhsY;
  curves[0].emplace_back(all, f.m_freq, NormalizeAngle180(f.m_angle), 0.0);
  if (v.xyOnly) return;
  curves[1].emplace_back(all, f.m_freq, f.GetPlotSkew(nullptr, v.r), 0.0);
  if (v.beta) curves[2].emplace_back(all, f.m_freq, f.GetPlotBeta(nullptr, v.r), 0.0);
}

// The points of kind of each of site's frequencies that has data; records,
// when given, receives the index of each such frequency.
void AddSiteCurves(const CMtStn& site, int32_t kind, const SiteView& view, std::vector<PlotCurve>& curves,
                   std::vector<int>* records) {
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    const CMtFreq& f = site.m_freqs[k];
    if (!f.HasStack() && f.m_tensor.IsEmpty()) continue;
    if (records != nullptr) records->push_back(static_cast<int>(k));
    switch (kind) {
      case CMultiSitePlot::kRho:
        AddRho(f, view, curves);
        break;
      case CMultiSitePlot::kPhase:
        AddPhase(f, view, curves);
        break;
      case CMultiSitePlot::kBostick:
        AddBostick(f, view, curves);
        break;
      case CMultiSitePlot::kStrike:
        AddStrike(f, view, curves);
        break;
      default:
        break;
    }
  }
}

}  // namespace

CMultiSitePlot::CMultiSitePlot() = default;

int32_t CMultiSitePlot::GetSitesPerScreen(int32_t layout) {
  int32_t rows = 1;
  int32_t cols = 1;
  GetLayoutGrid(layout, rows, cols);
  return rows * cols;
}

void CMultiSitePlot::GetLayoutGrid(int32_t layout, int32_t& rows, int32_t& cols) {
  static constexpr int32_t kRows[] = {1, 2, 2, 3, 3, 4, 4, 5, 5, 6};
  static constexpr int32_t kCols[] = {2, 2, 3, 3, 4, 4, 5, 5, 6, 6};
  const bool listed = layout >= 1 && layout <= 10;
  rows = listed ? kRows[layout - 1] : 1;
  cols = listed ? kCols[layout - 1] : 1;
}

int32_t CMultiSitePlot::GetPageCount() const {
  const auto sets = static_cast<int64_t>(m_siteCurves.size());
  const int64_t perScreen = GetSitesPerScreen(m_layout);
  return static_cast<int32_t>((sets + perScreen - 1) / perScreen);
}

bool CMultiSitePlot::Fill(const std::vector<CMtStn>& sites, int32_t kind, bool ssView, bool shiftYX) {
  if (!m_refill && kind == m_kind && SameSites(sites.size(), m_siteCurves.size(), m_siteIndex)) return false;

  m_kind = kind;
  const bool beta = m_withBeta && kind == kStrike;
  m_siteCurves.clear();
  m_siteTitles.clear();
  m_siteLegends.clear();
  m_siteIndex.clear();
  m_siteRecords.clear();
  for (size_t s = 0; s < sites.size(); ++s) {
    const CMtStn& site = sites[s];
    m_siteTitles.push_back(SiteTitle(site, static_cast<int32_t>(s), kind, ssView));
    m_siteLegends.push_back(Legends(kind, site.m_teTmMode, shiftYX));
    std::vector<PlotCurve>& curves = m_siteCurves.emplace_back(beta ? 3 : 2);
    std::vector<int>* records = nullptr;
    if (Clickable(kind)) {
      m_siteIndex.push_back(static_cast<int32_t>(s));
      records = &m_siteRecords.emplace_back();
    }
    AddSiteCurves(site, kind, SiteView::Of(site, ssView, shiftYX, beta), curves, records);
  }
  m_refill = false;
  return true;
}

void CMultiSitePlot::Reset() {
  m_siteCurves.clear();
  m_siteTitles.clear();
  m_siteLegends.clear();
  m_siteIndex.clear();
  m_siteRecords.clear();
  m_rows.clear();
  m_refill = true;
}

int32_t CMultiSitePlot::ShownPage() const { return std::clamp(m_page, 0, std::max(GetPageCount() - 1, 0)); }

void CMultiSitePlot::Arrange(int32_t rows, int32_t cols) {
  const int32_t screen = ShownPage();
  // The frames of the page share one scale, spanning the data of all its
  // sites, so that the curves of a profile compare from frame to frame and
  // from screen to screen.
  const PageData data(m_siteCurves);
  m_rows.assign(static_cast<size_t>(std::max(rows, 0)),
                std::vector<CPlotFrame>(static_cast<size_t>(std::max(cols, 0))));
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      CPlotFrame& frame = FrameAt(i, j);
      const int64_t k = int64_t{screen} * rows * cols + int64_t{i} * cols + j;
      if (k < 0 || k >= static_cast<int64_t>(m_siteCurves.size())) {
        frame.m_curves.clear();
        continue;
      }
      const auto set = static_cast<size_t>(k);
      frame.m_curves = m_siteCurves[set];
      frame.m_title = m_siteTitles[set];
      frame.m_legends = m_siteLegends[set];
      // The extension to the data needs the data's range before the axes:
      // the page's, not the frame's own.
      frame.m_dataMin = data.yMin;
      frame.m_dataMax = data.yMax;
      frame.m_dataPosMin = data.yPosMin;
      frame.m_dataPosMax = data.yPosMax;
      frame.SetMode(m_kind, m_fitData, m_withBeta, m_xMin, m_xMax, m_yMin, m_yMax, 0.0, 1.0);
      // With the extension to the data the x axis (frequencies, or the
      // depths of the Bostick kind, as the site-curve page shows them)
      // spans the decades of the page's data; else points beyond it are
      // marked at its ends.
      if (m_kind == kBostick) frame.m_markOutside = true;
      if (m_fitData && data.anyX) frame.SetXSpan(data.xLo, data.xHi);
    }
  }
}

void CMultiSitePlot::LayOut(Dc& dc, const DcRect& area, int32_t rows, int32_t cols, int symbol) {
  const int w = area.Width();
  const int h = area.Height();
  std::vector<CPlotFrame*> frames;
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      FrameAt(i, j).SetLayout({area.left + w * j / cols, area.top + h * i / rows, area.left + w * (j + 1) / cols,
                               area.top + h * (i + 1) / rows},
                              symbol);
      frames.push_back(&FrameAt(i, j));
    }
  }
  // The frames placed alike, as they are drawn: what fits in them is
  // judged on those places.
  plot_detail::MatchFrames(dc, frames);
}

void CMultiSitePlot::Draw(Dc& dc, const DcRect& page) {
  const int symbol = dc.GetTextMetrics().aveCharWidth;
  int32_t rows = 1;
  int32_t cols = 1;
  GetLayoutGrid(m_layout, rows, cols);
  Arrange(rows, cols);
  LayOut(dc, page, rows, cols, symbol);
  m_pageYTitle.clear();
  m_pageY2Title.clear();
  m_pageXTitle.clear();
  m_pageLegends.clear();
  DcRect area = page;

  // The axis titles of the frames (all alike but for their size) where they
  // do not fit along their plot areas.
  bool yFits = true;
  bool y2Fits = true;
  std::string yTitle;
  std::string y2Title;
  DcFont font;
  for (const std::vector<CPlotFrame>& row : m_rows) {
    for (const CPlotFrame& frame : row) {
      if (frame.m_curves.empty()) continue;
      const DcFont titleFont = frame.CreateFonts(dc, false).yTitle;
      if (yTitle.empty()) {
        yTitle = frame.m_yTitle;
        y2Title = frame.m_legends.empty() ? std::string() : frame.m_y2Title;
        font = titleFont;
      }
      yFits = yFits && FitsAlongPlot(dc, frame, titleFont, frame.m_yTitle);
      if (!frame.m_legends.empty()) y2Fits = y2Fits && FitsAlongPlot(dc, frame, titleFont, frame.m_y2Title);
    }
  }
  // A page gives its axis titles in every frame or each once for all its
  // frames, never some so and some so: where one title does not fit in
  // the frames, all of them are given once. One size of page gives every
  // kind one layout: where the frames of another kind could not hold
  // their titles and legends, those of this kind give theirs once too.
  const bool anyKindOnce = AnyKindGivesTitlesOnce(dc);
  if (anyKindOnce) yFits = y2Fits = false;
  const StripText x = GiveXTextsOnce(dc, !yFits || !y2Fits);
  if (!m_pageXTitle.empty()) {
    yFits = yTitle.empty();
    y2Fits = y2Title.empty();
  }
  if (!m_pageXTitle.empty() || !m_pageLegends.empty()) {
    area.bottom -= x.height;
    LayOut(dc, area, rows, cols, symbol);
  }
  // Those the frames cannot hold are given once, each in a strip along an
  // edge of the page, and the frames share what is left.
  if (!yFits || !y2Fits) {
    const DcFont old = dc.SelectFont(font);
    const int strip = dc.GetTextExtent(yTitle.empty() ? y2Title : yTitle).cy + 2 * kStripGap;
    dc.SelectFont(old);
    if (!yFits) {
      m_pageYTitle = yTitle;
      area.left += strip;
    }
    if (!y2Fits) {
      m_pageY2Title = y2Title;
      area.right -= strip;
    }
    for (std::vector<CPlotFrame>& row : m_rows) {
      for (CPlotFrame& frame : row) {
        if (!yFits) frame.m_yTitle.clear();
        if (!y2Fits) frame.m_y2Title.clear();
      }
    }
    LayOut(dc, area, rows, cols, symbol);
  }
  std::vector<CPlotFrame*> frames;
  for (std::vector<CPlotFrame>& row : m_rows) {
    for (CPlotFrame& frame : row) frames.push_back(&frame);
  }
  plot_detail::MatchFrames(dc, frames);
  for (CPlotFrame* frame : frames) frame->Draw(dc, false, kDcBlack, "");
  // The strips stand at the frames that hold a site: a screen with fewer
  // sites than cells (one site in a grid of 16, three in a grid of 4) has
  // its y titles along the first and the last column that hold one, each
  // centred on the plots of that column's frames, and its x title and
  // legends under the plots of its last row that holds one.
  const auto span = [&](auto inLine, bool vertical) {
    std::optional<std::pair<int, int>> s;
    for (const CPlotFrame* frame : frames) {
      if (frame->m_curves.empty() || !inLine(*frame)) continue;
      const DcRect& c = frame->m_rcPlot;
      const int a = vertical ? c.top : c.left;
      const int b = vertical ? c.bottom : c.right;
      s = s ? std::pair{std::min(s->first, a), std::max(s->second, b)} : std::pair{a, b};
    }
    return s;
  };
  int left = area.right, right = area.left, bottom = area.top;
  for (const CPlotFrame* frame : frames) {
    if (frame->m_curves.empty()) continue;
    left = std::min(left, frame->m_rcCell.left);
    right = std::max(right, frame->m_rcCell.right);
    bottom = std::max(bottom, frame->m_rcCell.bottom);
  }
  // Beside the tick labels of those frames, within the page.
  const DcFont old = dc.SelectFont(font);
  const int depth = dc.GetTextExtent(m_pageYTitle.empty() ? m_pageY2Title : m_pageYTitle).cy;
  dc.SelectFont(old);
  if (!m_pageYTitle.empty()) {
    const auto first = [&](const CPlotFrame& f) { return f.m_rcCell.left == left; };
    if (const auto s = span(first, true)) {
      int x = area.right;
      for (const CPlotFrame* frame : frames) {
        if (!frame->m_curves.empty() && first(*frame)) x = std::min(x, frame->LabelsReach(dc).left - kStripGap);
      }
      DrawStripTitle(dc, m_pageYTitle, font, std::max(x, page.left + kStripGap + depth), s->first, s->second, true);
    }
  }
  if (!m_pageY2Title.empty()) {
    const auto last = [&](const CPlotFrame& f) { return f.m_rcCell.right == right; };
    if (const auto s = span(last, true)) {
      int x = area.left;
      for (const CPlotFrame* frame : frames) {
        if (!frame->m_curves.empty() && last(*frame)) x = std::max(x, frame->LabelsReach(dc).right + kStripGap);
      }
      DrawStripTitle(dc, m_pageY2Title, font, std::min(x, page.right - kStripGap - depth), s->first, s->second,
                     false);
    }
  }
  if (const auto s = span([&](const CPlotFrame& f) { return f.m_rcCell.bottom == bottom; }, false)) {
    DrawXStrip(dc, x, {s->first, bottom, s->second, std::min(page.bottom, bottom + x.height)});
  }
}

bool CMultiSitePlot::AnyKindGivesTitlesOnce(Dc& dc) const {
  const CPlotFrame* laid = nullptr;
  for (const std::vector<CPlotFrame>& row : m_rows) {
    for (const CPlotFrame& frame : row) {
      if (laid == nullptr && !frame.m_curves.empty()) laid = &frame;
    }
  }
  if (laid == nullptr) return false;
  // The first frame in its cell with the titles, legends and right axis of
  // each kind (the longest legends a kind writes), all on one axis of
  // angles whose labels reach as far past the plot's corners as any
  // kind's do (-180 to 180 degrees): whether its x band grows beyond its
  // share to hold its texts, or its y titles do not fit along its plot.
  for (const int32_t kind : {kRho, kPhase, kBostick, kStrike}) {
    CPlotFrame probe = *laid;
    probe.m_legends = Legends(kind, TeTmMode::XyIsTe, true);
    if (kind == kStrike && !m_withBeta) probe.m_legends.pop_back();
    probe.m_showLegends = true;
    probe.m_xTitle = kind == kBostick ? "Depth(m)" : "Frequency(Hz)";
    probe.m_yTitle = kind == kRho       ? "App. Resistivity(ohm.m)"
                     : kind == kPhase   ? "Imp. Phase(degree)"
                     : kind == kBostick ? "Bostick Resistivity(ohm.m)"
                                        : "Strike(degree)";
    probe.m_yLog = false;
    probe.m_fitData = false;
    probe.m_yMin = -180.0;
    probe.m_yMax = 180.0;
    probe.m_yDivs = 8;
    probe.m_yPadDecades = 0;
    probe.m_yDegrees = true;
    probe.m_y2Title.clear();
    probe.m_y2Min = probe.m_y2Max = 0.0;
    if (kind == kStrike) {
      probe.m_y2Title = m_withBeta ? "Imp.Skew & Beta" : "Imp. Skew";
      probe.m_y2Min = 0.0;
      probe.m_y2Max = 1.0;
    }
    probe.m_yLabelsAcross = false;
    probe.SetLayout(laid->m_rcCell, laid->m_symbolSize);
    if (probe.m_xBandGrown) return true;
    const DcFont font = probe.CreateFonts(dc, false).yTitle;
    if (!FitsAlongPlot(dc, probe, font, probe.m_yTitle) || !FitsAlongPlot(dc, probe, font, probe.m_y2Title)) {
      return true;
    }
  }
  return false;
}

CMultiSitePlot::StripText CMultiSitePlot::GiveXTextsOnce(Dc& dc, bool force) {
  StripText strip;
  const CPlotFrame* first = nullptr;
  bool grown = false;
  bool sameLegends = true;
  for (const std::vector<CPlotFrame>& row : m_rows) {
    for (const CPlotFrame& frame : row) {
      if (frame.m_curves.empty()) continue;
      if (first == nullptr) first = &frame;
      grown = grown || frame.m_xBandGrown;
      sameLegends = sameLegends && frame.m_legends == first->m_legends;
    }
  }
  // Frames whose x band has room for their tick labels, x title and
  // legends keep them; where one has not, the page gives the x title once,
  // and the legends where every frame has the same, in a strip along its
  // bottom, and the frames keep their tick labels.
  if (first == nullptr || !(grown || force)) return strip;
  m_pageXTitle = first->m_xTitle;
  if (sameLegends && first->m_legends.size() >= 2 && first->m_legends.size() <= 4) m_pageLegends = first->m_legends;
  strip.font = first->CreateFonts(dc, false).xTitle;
  strip.symbol.m_symbolSize = first->m_symbolSize;
  for (std::vector<CPlotFrame>& row : m_rows) {
    for (CPlotFrame& frame : row) {
      frame.m_xTitle.clear();
      if (!m_pageLegends.empty()) frame.m_showLegends = false;
    }
  }
  // One line of the x title's font.
  const DcFont old = dc.SelectFont(strip.font);
  strip.line = dc.GetTextExtent("0").cy;
  strip.titleWidth = dc.GetTextExtent(m_pageXTitle).cx;
  for (const std::string& legend : m_pageLegends) {
    strip.legendsWidth += dc.GetTextExtent(frame_layout::kLegendLead + legend).cx + kStripLegendGap;
  }
  dc.SelectFont(old);
  strip.height = strip.line + 2 * kStripGap;
  return strip;
}

void CMultiSitePlot::DrawXStrip(Dc& dc, const StripText& strip, const DcRect& band) const {
  if (m_pageXTitle.empty() && m_pageLegends.empty()) return;
  const DcFont old = dc.SelectFont(strip.font);
  const int titleLeft = (band.left + band.right - strip.titleWidth) / 2;
  const int legendsLeft = band.left + kStripGap + strip.symbol.HollowHalf();
  const bool apart = legendsLeft + strip.legendsWidth <= titleLeft;
  // The title centred on the frames; the legends from the left, or, where
  // they would reach it, right of it.
  dc.DrawText(m_pageXTitle, band, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine | DcFormat::NoClip);
  int ax = apart ? legendsLeft : titleLeft + strip.titleWidth + kStripLegendGap + strip.symbol.HollowHalf();
  const int ay = (band.top + band.bottom) / 2;
  for (size_t i = 0; i < m_pageLegends.size(); ++i) {
    const std::string text = frame_layout::kLegendLead + m_pageLegends[i];
    const DcSize ext = dc.GetTextExtent(text);
    dc.TextOut(ax, ay - ext.cy / 2, text);
    strip.symbol.DrawLegendSymbol(dc, g_plotShapes[i % 7], g_plotColours[i % 7], ax, ay, CPlotFrame::IsHollowCurve(i));
    ax += ext.cx + kStripLegendGap;
  }
  dc.SelectFont(old);
}

int32_t CMultiSitePlot::GetColCount() const {
  return m_rows.empty() ? 0 : static_cast<int32_t>(m_rows.front().size());
}

std::optional<CMultiSitePlot::Hit> CMultiSitePlot::HitTest(DcPoint click) const {
  int row = -1;
  int col = -1;
  const int cols = GetColCount();
  for (size_t i = 0; i < m_rows.size() && row < 0; ++i) {
    for (int j = 0; j < cols && j < static_cast<int>(m_rows[i].size()); ++j) {
      if (m_rows[i][static_cast<size_t>(j)].m_rcPlot.Contains(click)) {
        row = static_cast<int>(i);
        col = j;
        break;
      }
    }
  }
  if (row < 0) return std::nullopt;
  // The site of the frame, counted as the frames were arranged.
  const int64_t index = int64_t{ShownPage()} * static_cast<int64_t>(m_rows.size()) * cols +
                        int64_t{row} * cols + col;
  if (m_siteIndex.empty() || index >= static_cast<int64_t>(m_siteIndex.size())) return std::nullopt;
  Hit hit;
  hit.site = static_cast<int>(index);
  hit.row = row;
  hit.col = col;
  const CPlotFrame& frame = m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)];
  if (!frame.FindNearestPoint(click, hit.curve, hit.point)) return std::nullopt;
  hit.enabled = frame.m_curves[static_cast<size_t>(hit.curve)][static_cast<size_t>(hit.point)].enabled;
  return hit;
}

CMtFreq* CMultiSitePlot::HitRecord(const Hit& hit, std::vector<CMtStn>& sites) const {
  const auto s = static_cast<size_t>(hit.site);
  if (hit.curve > 1 || s >= m_siteIndex.size()) return nullptr;
  const int32_t site = m_siteIndex[s];
  if (site < 0 || static_cast<size_t>(site) >= sites.size()) return nullptr;
  // Point i of a site stands for the record its index list names, provided
  // the site still holds that record at the point's frequency.
  const auto i = static_cast<size_t>(hit.point);
  const std::vector<PlotCurve>& curves = m_siteCurves[s];
  if (s >= m_siteRecords.size() || i >= m_siteRecords[s].size() || i >= curves[0].size()) return nullptr;
  std::vector<CMtFreq>& freqs = sites[static_cast<size_t>(site)].m_freqs;
  const auto k = static_cast<size_t>(m_siteRecords[s][i]);
  if (k >= freqs.size() || freqs[k].m_freq != curves[0][i].x) return nullptr;
  return &freqs[k];
}

void CMultiSitePlot::OnLButtonDown(Dc& dc, DcPoint click, int32_t kind, std::vector<CMtStn>& sites) {
  if (kind != m_kind) return;
  const std::optional<Hit> found = HitTest(click);
  CMtFreq* record = found ? HitRecord(*found, sites) : nullptr;
  if (record == nullptr) return;
  const Hit& hit = *found;
  const bool state = !hit.enabled;
  const auto c = static_cast<size_t>(hit.curve);
  const auto i = static_cast<size_t>(hit.point);
  CPlotFrame& frame = FrameAt(hit.row, hit.col);
  frame.m_curves[c][i].enabled = state;
  m_siteCurves[static_cast<size_t>(hit.site)][c][i].enabled = state;
  frame.DrawPoint(dc, hit.curve, hit.point, state);
  if (kind == kRho) {
    (c == 0 ? record->m_bRhoX : record->m_bRhoY) = state;
  } else {
    (c == 0 ? record->m_bPhsX : record->m_bPhsY) = state;
  }
}

void CMultiSitePlot::OnLButtonDblClk(Dc& dc, DcPoint click, int32_t kind, std::vector<CMtStn>& sites) {
  if (kind != m_kind) return;
  const std::optional<Hit> found = HitTest(click);
  CMtFreq* record = found ? HitRecord(*found, sites) : nullptr;
  if (record == nullptr) return;
  const Hit& hit = *found;
  std::vector<PlotCurve>& stored = m_siteCurves[static_cast<size_t>(hit.site)];
  CPlotFrame& frame = FrameAt(hit.row, hit.col);
  const int other = 1 - hit.curve;
  const auto i = static_cast<size_t>(hit.point);
  if (i < stored[static_cast<size_t>(other)].size()) {
    PlotPoint& p = stored[static_cast<size_t>(other)][i];
    p.enabled = !p.enabled;
    if (HasPoint(frame, other, hit.point)) frame.m_curves[static_cast<size_t>(other)][i].enabled = p.enabled;
    frame.DrawPoint(dc, other, hit.point, p.enabled);
  }
  bool& x = kind == kRho ? record->m_bRhoX : record->m_bPhsX;
  bool& y = kind == kRho ? record->m_bRhoY : record->m_bPhsY;
  if (i < stored[0].size()) x = stored[0][i].enabled;
  if (i < stored[1].size()) y = stored[1][i].enabled;
}

void CMultiSitePlot::OnRButtonDown(Dc& dc, DcPoint click, std::vector<CMtStn>& sites) {
  const std::optional<Hit> found = HitTest(click);
  CMtFreq* record = found ? HitRecord(*found, sites) : nullptr;
  if (record == nullptr) return;
  const Hit& hit = *found;
  std::vector<PlotCurve>& stored = m_siteCurves[static_cast<size_t>(hit.site)];
  const auto i = static_cast<size_t>(hit.point);
  // A site of XY results only has nothing to exchange.
  if (i >= stored[1].size()) return;
  std::swap(stored[0][i], stored[1][i]);
  CPlotFrame& frame = FrameAt(hit.row, hit.col);
  for (int k = 0; k < 2; ++k) {
    const bool state = stored[static_cast<size_t>(k)][i].enabled;
    if (HasPoint(frame, k, hit.point)) frame.m_curves[static_cast<size_t>(k)][i].enabled = state;
    frame.DrawPoint(dc, k, hit.point, state);
  }
  plot_detail::TurnRecordQuarter(*record);
}
