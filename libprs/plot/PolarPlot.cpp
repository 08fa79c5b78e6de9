// Impedance and tipper polar pages: diagrams, their curves and cells, and the
// page's fill and grid.
#include "libprs/plot/PolarPlot.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

using plot_detail::TruncToInt;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;
// Directions of a tipper curve, and the degrees between them.
constexpr int kTipperDirections = 180;
constexpr double kTipperStep = 2.0;
// The labels of a cell stand this far in from its corner.
constexpr int kLabelInset = 10;
// A circle keeps this far from its cell's border (the angle mark's radius
// and a gap), and this far from the cell's texts.
constexpr int kDiscMargin = 6;
constexpr int kTextGap = 4;
// The impedance page's legend: a stretch of each curve's pen this long, its
// name, and a gap before the next.
constexpr int kLegendStretch = 24;
constexpr int kLegendSpacing = 16;
constexpr const char* kLegendNames[] = {"|Zxy|", "|Zxx|"};

// The tipper cells' statement of their scale.
// The least |T| a tipper diagram's circle stands for.
constexpr double kLeastTipperScale = 0.1;
// The circle of radius R in a tipper cell: lighter than the curve, which
// crosses and follows it.
const DcPen kScaleCirclePen{DcPenStyle::Solid, 1, DcColor(190, 190, 190)};

std::string ScaleText(double scale) { return "R: |T|=" + plot_detail::SignificantText(scale, 0); }

// The square a diagram's circle is drawn in, within its cell and clear of
// its texts: the label line at the top (the frequency at its left, and a
// tipper's scale at its right where it fits there), and a scale text in the
// bottom left corner (bottomText). The circle stands below the label line,
// or, where that gives a larger one, between the texts at the left and
// right (each at most textWidth wide).
DcRect DiscIn(const DcRect& cell, int lineHeight, int textWidth, bool bottomText) {
  const int top = kLabelInset + lineHeight + kTextGap;
  const int bottom = bottomText ? top : kDiscMargin;
  const DcRect below{cell.left + kDiscMargin, cell.top + top, cell.right - kDiscMargin, cell.bottom - bottom};
  const DcRect between{cell.left + kLabelInset + textWidth + kTextGap, cell.top + kDiscMargin,
                       cell.right - kLabelInset - textWidth - kTextGap, cell.bottom - kDiscMargin};
  const auto side = [](const DcRect& r) { return std::min(r.Width(), r.Height()); };
  const DcRect& room = side(between) > side(below) ? between : below;
  const int s = std::max(2, side(room));
  const int cx = (room.left + room.right) / 2;
  const int cy = (room.top + room.bottom) / 2;
  return {cx - s / 2, cy - s / 2, cx - s / 2 + s, cy - s / 2 + s};
}

using cplx = std::complex<double>;

// Turns the axes of a tipper by delta degrees: Tx' = c Tx + s Ty and
// Ty' = c Ty - s Tx with c, s of delta (the rotation of every horizontal pair).
void TurnTipper(cplx& tx, cplx& ty, double delta) {
  const double c = std::cos(delta * kRad);
  const double s = std::sin(delta * kRad);
  const cplx x = tx;
  tx = c * x + s * ty;
  ty = c * ty - s * x;
}

void AddPoint(PolarCurve& curve, DcPoint p) {
  curve.x.push_back(p.x);
  curve.y.push_back(p.y);
}

// A closed line through the curve's points, back to the first, in the pen.
void DrawClosed(Dc& dc, const PolarCurve& curve, const DcPen* pen) {
  if (pen == nullptr || curve.x.empty()) return;
  std::vector<DcPoint> points;
  points.reserve(curve.x.size() + 1);
  for (size_t j = 0; j < curve.x.size(); ++j) points.push_back({curve.x[j], curve.y[j]});
  points.push_back(points.front());
  dc.SelectPen(*pen);
  dc.Polyline(points);
}

}  // namespace

int PolarLabelDecimals(double freq) {
  if (freq >= 10.0) return 0;
  if (freq >= 0.1) return 1;
  if (!(freq > 0.0)) return 0;
  return std::min(12, 1 - static_cast<int>(std::floor(std::log10(freq))));
}

CPolarDiagram::CPolarDiagram() = default;

CPolarDiagram::CPolarDiagram(double freq, double angle, const CImpTensor& tensor, bool enabled)
    : m_tensor(tensor), m_angle(angle), m_freq(freq), m_enabled(enabled) {
  m_tensor.Rotate(angle, 0.0);
}

CPolarDiagram::CPolarDiagram(double freq, double angle, double strike, const TipperResult& tipper,
                             bool enabled)
    : m_angle(strike), m_freq(freq), m_enabled(enabled) {
  cplx tx = tipper.Tx;
  cplx ty = tipper.Ty;
  TurnTipper(tx, ty, -angle);
  m_tipper = {tx.real(), tx.imag(), ty.real(), ty.imag(), tipper.VarTx, tipper.VarTy};
}

DcPoint CPolarDiagram::PolarPoint(double theta, double v) const {
  const DcRect& box = m_disc.Width() > 0 && m_disc.Height() > 0 ? m_disc : m_cell;
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  const int r = std::min(box.bottom - box.top, box.right - box.left) / 2;
  return {TruncToInt(cx + std::sin(theta * kRad) * v * r),
          TruncToInt(cy - std::cos(theta * kRad) * v * r)};
}

DcPoint CPolarDiagram::MakeImpedanceCurves(PolarCurve& zxy, PolarCurve& zxx) const {
  zxy = {};
  zxx = {};
  constexpr int kDirections = 120;
  constexpr double kStep = 3.0;
  double largest = 0.0;
  CImpTensor z = m_tensor;
  for (int j = 0; j < kDirections; ++j) {
    largest = std::max(largest, std::abs(z.Zxy));
    z.Rotate(j * kStep, (j + 1) * kStep);
  }
  // Without a largest |Zxy| the curves have no scale.
  if (largest > 0.0 && std::isfinite(largest)) {
    z = m_tensor;
    for (int j = 0; j < kDirections; ++j) {
      AddPoint(zxy, PolarPoint(j * kStep, std::abs(z.Zxy) / largest));
      AddPoint(zxx, PolarPoint(j * kStep, std::abs(z.Zxx) / largest));
      z.Rotate(j * kStep, (j + 1) * kStep);
    }
  }
  return PolarPoint(m_angle, 1.0);
}

double CPolarDiagram::LargestTipper() const {
  cplx x(m_tipper[0], m_tipper[1]);
  cplx y(m_tipper[2], m_tipper[3]);
  double largest = 0.0;
  for (int j = 0; j < kTipperDirections; ++j) {
    largest = std::max(largest, std::abs(x));
    TurnTipper(x, y, kTipperStep);
  }
  return std::isfinite(largest) ? largest : 0.0;
}

DcPoint CPolarDiagram::MakeTipperCurves(PolarCurve& tx, double scale) const {
  tx = {};
  cplx x(m_tipper[0], m_tipper[1]);
  cplx y(m_tipper[2], m_tipper[3]);
  if (scale > 0.0 && std::isfinite(scale)) {
    for (int j = 0; j < kTipperDirections; ++j) {
      AddPoint(tx, PolarPoint(j * kTipperStep, std::abs(x) / scale));
      TurnTipper(x, y, kTipperStep);
    }
  }
  return PolarPoint(m_angle, 0.98);
}

void CPolarDiagram::DrawFrame(Dc& dc) const {
  dc.MoveTo(m_cell.left, m_cell.top);
  dc.LineTo(m_cell.right, m_cell.top);
  dc.LineTo(m_cell.right, m_cell.bottom);
  dc.LineTo(m_cell.left, m_cell.bottom);
  dc.LineTo(m_cell.left, m_cell.top);
  const DcColor colour = dc.SetTextColor(m_enabled ? kDcBlack : kDcLightGray);
  dc.TextOut(m_cell.left + kLabelInset, m_cell.top + kLabelInset, Label());
  dc.SetTextColor(colour);
}

std::string CPolarDiagram::Label() const {
  return DoubleToString(m_freq, PolarLabelDecimals(m_freq), true) + " Hz";
}

bool CPolarDiagram::FitsBesideLabel(Dc& dc, int width) const {
  return 2 * kLabelInset + dc.GetTextExtent(Label()).cx + 2 * kTextGap + width <= m_cell.Width();
}

void CPolarDiagram::DrawImpedanceCell(Dc& dc, const DcPen* zxyPen, const DcPen* zxxPen) const {
  DrawFrame(dc);
  PolarCurve zxy;
  PolarCurve zxx;
  const DcPoint mark = MakeImpedanceCurves(zxy, zxx);
  dc.Ellipse(mark.x - 3, mark.y - 3, mark.x + 3, mark.y + 3);
  DrawClosed(dc, zxy, zxyPen);
  DrawClosed(dc, zxx, zxxPen);
  dc.SelectPen(DcPen{});
}

void CPolarDiagram::DrawTipperCell(Dc& dc, const DcPen* txPen, double scale) const {
  DrawFrame(dc);
  // The scale, the |T| that reaches the circle: right of the frequency
  // label, or in the bottom left corner where the two do not fit together.
  const std::string text = ScaleText(scale);
  const DcSize ext = dc.GetTextExtent(text);
  const bool beside = !m_scaleBelow;
  const DcColor colour = dc.SetTextColor(m_enabled ? kDcBlack : kDcLightGray);
  dc.TextOut(beside ? m_cell.right - kLabelInset - ext.cx : m_cell.left + kLabelInset,
             beside ? m_cell.top + kLabelInset : m_cell.bottom - kLabelInset - ext.cy, text);
  dc.SetTextColor(colour);
  // The circle the scale names, under the curve.
  const DcPoint top = PolarPoint(0.0, 1.0);
  const DcPoint right = PolarPoint(90.0, 1.0);
  const DcPoint bottom = PolarPoint(180.0, 1.0);
  const int cx = (top.x + bottom.x) / 2;
  const int radius = right.x - cx;
  if (radius > 0) {
    const DcPen oldPen = dc.SelectPen(kScaleCirclePen);
    const DcBrush oldBrush = dc.SelectBrush(DcBrush::Hollow());
    dc.Ellipse(cx - radius, top.y, cx + radius, bottom.y);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
  }
  PolarCurve tx;
  MakeTipperCurves(tx, scale);
  DrawClosed(dc, tx, txPen);
  dc.SelectPen(DcPen{});
}

CPolarPlot::CPolarPlot() = default;

void CPolarPlot::Reset() {
  m_title.clear();
  m_siteEnabled = true;
  m_siteIndex = -1;
  m_diagrams.clear();
}

bool CPolarPlot::Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title,
                      ImpRefType refType, bool showDisabled) {
  if (siteIndex < 0 || static_cast<size_t>(siteIndex) >= sites.size()) return false;
  const CMtStn& site = sites[static_cast<size_t>(siteIndex)];
  m_title = title;
  m_diagrams.clear();
  m_siteIndex = siteIndex;
  for (const CMtFreq& rec : site.m_freqs) {
    if (!rec.HasStack() && rec.m_tensor.IsEmpty()) continue;
    const bool all = rec.m_bRhoX && rec.m_bPhsX && rec.m_bRhoY && rec.m_bPhsY;
    if (!all && !showDisabled) continue;
    const CImpTensor z = rec.HasStack() ? rec.m_crossPow.CalcImpedance(false, refType) : rec.m_tensor;
    m_diagrams.emplace_back(rec.m_freq, rec.m_angle, z, all);
  }
  m_siteEnabled = site.m_enabled;
  return !m_diagrams.empty();
}

void CPolarPlot::GetGrid(int n, int& rows, int& cols) {
  rows = cols = 0;
  if (n <= 0) return;
  const int s = static_cast<int>(std::sqrt(static_cast<double>(n)));
  const int q = n / s + (n % s != 0 ? 1 : 0);
  rows = std::min(s, q);
  cols = std::max(s, q);
  if (rows * cols < n) ++cols;
}

bool CPolarPlot::LayOutCells(Dc& dc, const DcRect& rc, const std::string& prefix, int legendWidth,
                             const std::string& scaleText) {
  DcRect area = plot_detail::DrawPageTitle(dc, {rc.left, rc.top, rc.right - legendWidth, rc.bottom},
                                           m_title.empty() ? m_title : prefix + m_title, m_siteEnabled);
  area.right = rc.right;
  int rows = 0;
  int cols = 0;
  GetGrid(static_cast<int>(m_diagrams.size()), rows, cols);
  if (rows == 0) return false;
  const int w = area.Width() / cols;
  const int h = area.Height() / rows;
  const int lineHeight = dc.GetTextMetrics().height;
  const int scaleWidth = scaleText.empty() ? 0 : dc.GetTextExtent(scaleText).cx;
  // Every cell places its texts and its circle alike, as the longest label
  // of the page needs, so that the circles of a row stand on one line and
  // those of a column one above the other.
  int labelWidth = 0;
  for (CPolarDiagram& d : m_diagrams) {
    const int r = static_cast<int>(&d - m_diagrams.data()) / cols;
    const int c = static_cast<int>(&d - m_diagrams.data()) % cols;
    d.m_cell = {area.left + c * w, area.top + r * h, area.left + c * w + w, area.top + r * h + h};
    labelWidth = std::max(labelWidth, dc.GetTextExtent(d.Label()).cx);
  }
  bool bottomText = false;
  for (const CPolarDiagram& d : m_diagrams) bottomText = bottomText || (!scaleText.empty() && !d.FitsBesideLabel(dc, scaleWidth));
  for (CPolarDiagram& d : m_diagrams) {
    d.m_scaleBelow = bottomText;
    d.m_disc = DiscIn(d.m_cell, lineHeight, std::max(labelWidth, scaleWidth), bottomText);
  }
  return true;
}

int CPolarPlot::LegendWidth(Dc& dc) const {
  int width = kLabelInset;
  for (const char* name : kLegendNames) width += kLegendStretch + kTextGap + dc.GetTextExtent(name).cx + kLegendSpacing;
  return width;
}

void CPolarPlot::DrawLegend(Dc& dc, const DcRect& rc, int width) const {
  const int strip = TruncToInt(0.06 * rc.Height());
  const int y = rc.top + strip / 2;
  int x = rc.right - width + kLegendSpacing;
  const DcPen* pens[] = {&m_redPen, &m_bluePen};
  for (size_t i = 0; i < 2; ++i) {
    const DcPen old = dc.SelectPen(*pens[i]);
    dc.MoveTo(x, y);
    dc.LineTo(x + kLegendStretch, y);
    dc.SelectPen(old);
    x += kLegendStretch + kTextGap;
    const DcSize ext = dc.GetTextExtent(kLegendNames[i]);
    dc.TextOut(x, y - ext.cy / 2, kLegendNames[i]);
    x += ext.cx + kLegendSpacing;
  }
}

void CPolarPlot::DrawImpedance(Dc& dc, const DcRect& rc) {
  // The curves are named at the right of the title line.
  const int legend = m_title.empty() ? 0 : LegendWidth(dc);
  if (!LayOutCells(dc, rc, "Impedance Polars:  ", legend, "")) return;
  if (legend > 0) DrawLegend(dc, rc, legend);
  for (const CPolarDiagram& d : m_diagrams) d.DrawImpedanceCell(dc, &m_redPen, &m_bluePen);
}

void CPolarPlot::DrawTipper(Dc& dc, const DcRect& rc) {
  // The circle stands for the page's largest |T|, but never for less than
  // a tipper a geologist would read as a lateral contrast: the noise of a
  // site without one draws as the small trace it is, not as a full circle.
  double scale = kLeastTipperScale;
  for (const CPolarDiagram& d : m_diagrams) scale = std::max(scale, d.LargestTipper());
  if (!LayOutCells(dc, rc, "Tipper Polars:  ", 0, ScaleText(scale))) return;
  for (const CPolarDiagram& d : m_diagrams) d.DrawTipperCell(dc, &m_redPen, scale);
}
