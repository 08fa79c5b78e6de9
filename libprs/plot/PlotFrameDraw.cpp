// Graph frame: fonts, grid, tick labels, titles, legends, symbols and line
// curves, drawn in device pixels (the device context's default mapping).
#include "libprs/plot/PlotFrame.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/FrameLayout.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>
#include <limits>

using plot_detail::TruncToInt;

namespace {

// Upper bound of grid divisions actually drawn, so that an absurd division
// count costs a bounded amount of drawing.
constexpr int kMaxDrawnDivisions = 10000;

constexpr unsigned kCentredLine = DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine;

// A grid value computed as start + i * step lands a rounding error away from
// the far end of its axis; such a value is put on the end so that the end's
// line and label are not lost. Values are in mapping units.
double SnapToEnds(double u, double start, double end) {
  const double tol = 1e-9 * std::fabs(end - start);
  if (std::fabs(u - end) <= tol) return end;
  if (std::fabs(u - start) <= tol) return start;
  return u;
}

// Major value i of an axis in mapping units: whole decades from the start on
// a log axis, else divs equal steps from start to end.
double MajorUnit(bool log, double start, double end, int divs, int i) {
  if (log) return start + i;
  return divs > 0 ? start + i * (end - start) / divs : start;
}

// log10 of 1 to 9: the minor grid lines of a decade.
const double kLog10Of[10] = {0.0,
                             0.0,
                             0.30102999566398120,
                             0.47712125471966244,
                             0.60205999132796240,
                             0.69897000433601886,
                             0.77815125038364363,
                             0.84509804001425681,
                             0.90308998699194354,
                             0.95424250943932487};

// One dotted grid line. Its gaps are left transparent: only the dots are
// drawn, so a grid line never paints white over a crossing one.
void DrawGridLine(Dc& dc, DcPoint from, DcPoint to) {
  const DcBkMode old = dc.SetBkMode(DcBkMode::Transparent);
  dc.MoveTo(from.x, from.y);
  dc.LineTo(to.x, to.y);
  dc.SetBkMode(old);
}

// Pixels per decade of a log axis of the given length from start to end
// (in decades); 0 for an axis without length.
double DecadePixels(int length, double start, double end) {
  const double decades = std::fabs(end - start);
  return decades > 0.0 ? length / decades : 0.0;
}

// The labels whose index (of its major value, 0 to divs) is a multiple of
// the least k dividing divs at which they stand clear of each other, so
// that they run at even steps from one end of the axis to the other:
// clash(a, b) tells whether labels a and b, one after the other in the
// list, would meet. Where only the two ends would stand so (no k between
// 1 and divs divides divs and clears the labels), and unevenEnd allows it,
// every k-th label from the first and the last one, the label before the
// last left out where the two would meet (or every k-th from the last back
// and the first), so that more than the ends are labelled at even steps
// but the one at an end. Where even the two ends meet, the last one alone.
template <typename Label, typename Clash>
std::vector<Label> EveryKth(const std::vector<Label>& labels, int divs, Clash clash, bool unevenEnd = false) {
  const auto clear = [&](const std::vector<Label>& chosen) {
    for (size_t i = 1; i < chosen.size(); ++i) {
      if (clash(chosen[i - 1], chosen[i])) return false;
    }
    return true;
  };
  std::vector<Label> endsAlone;
  for (int k = 1; k <= std::max(divs, 1); ++k) {
    if (divs > 0 && divs % k != 0) continue;
    std::vector<Label> chosen;
    for (const Label& l : labels) {
      if (l.index % k == 0) chosen.push_back(l);
    }
    if (!clear(chosen)) continue;
    if (!unevenEnd || k < divs || divs < 3) return chosen;
    endsAlone = std::move(chosen);
    break;
  }
  if (unevenEnd && divs >= 3 && labels.size() >= 2 && labels.front().index == 0 && labels.back().index == divs) {
    for (int k = 2; k < divs; ++k) {
      if (divs % k == 0) continue;
      // From the first label on, then from the last one back (the end of
      // the narrower labels takes the short step where the other cannot).
      for (const bool fromFirst : {true, false}) {
        std::vector<Label> chosen;
        for (const Label& l : labels) {
          const int from = fromFirst ? l.index : divs - l.index;
          if (from % k == 0 && from != divs) chosen.push_back(l);
        }
        const Label& end = fromFirst ? labels.back() : labels.front();
        if (fromFirst) {
          if (!chosen.empty() && clash(chosen.back(), end)) chosen.pop_back();
          chosen.push_back(end);
        } else {
          if (!chosen.empty() && clash(end, chosen.front())) chosen.erase(chosen.begin());
          chosen.insert(chosen.begin(), end);
        }
        if (chosen.size() >= 3 && clear(chosen)) return chosen;
      }
    }
  }
  if (!endsAlone.empty()) return endsAlone;
  if (labels.empty()) return {};
  return {labels.back()};
}

// The labels of a log axis of one decade: its two ends (from EveryKth) and
// between them 2 to 9 times its lower end where they stand clear of each
// other, else 2 and 5 times, else 3 times; the ends alone where even that
// does not fit. make(k) is the label of k times the lower end, clash as for
// EveryKth (labels in the order of their values).
template <typename Label, typename Make, typename Clash>
std::vector<Label> WithinOneDecade(const std::vector<Label>& ends, Make make, Clash clash) {
  if (ends.size() != 2) return ends;
  static const std::vector<int> kSteps[] = {{2, 3, 4, 5, 6, 7, 8, 9}, {2, 5}, {3}};
  for (const std::vector<int>& multiples : kSteps) {
    std::vector<Label> chosen{ends.front()};
    for (const int k : multiples) chosen.push_back(make(k));
    chosen.push_back(ends.back());
    bool clear = true;
    for (size_t i = 1; i < chosen.size() && clear; ++i) clear = !clash(chosen[i - 1], chosen[i]);
    if (clear) return chosen;
  }
  return ends;
}

}  // namespace

PlotFonts CPlotFrame::CreateFonts(const Dc& dc, bool smallTitle) const {
  namespace fl = frame_layout;
  const int lpy = dc.GetLogPixelsY();
  // A band sizes its fonts by its share of the frame's page rectangle: one
  // that grew to hold its texts at the smallest size (or to line up with
  // the bands of the frames beside it) keeps the fonts of its share, so
  // that frames in cells of one size write their texts in one size.
  const bool laid = !m_compact && m_fontCellWidth > 0 && m_fontCellHeight > 0;
  const auto share = [&](int band, double part, int cell) {
    return laid ? std::min(band, plot_detail::RoundToInt(part * cell)) : band;
  };
  const int titleH = share(m_rcTitle.bottom - m_rcTitle.top, fl::kTitleBand, m_fontCellHeight);
  const int xBandH = share(m_rcXLabel.bottom - m_rcXLabel.top, fl::kXBand, m_fontCellHeight);
  const int yBandW = share(m_rcYLabel.right - m_rcYLabel.left, fl::kYBand, m_fontCellWidth);
  PlotFonts f;
  f.title = DcPointFont("Courier New",
                        fl::FontTenths(titleH, fl::kTitleFontShare, smallTitle ? 360 : 720, lpy, fl::kMaxTitlePixels), 700);
  f.xTitle = DcPointFont("Arial", fl::FontTenths(xBandH, fl::kXTitleFontShare, 720, lpy, fl::kMaxAxisTitlePixels), 400);
  f.xTick = DcPointFont(
      "Arial", fl::FontTenths(xBandH, fl::kXTickFontShare, 720, lpy, fl::kMaxTickPixels, fl::kMinTickPixels), 700);
  f.yTitle = DcPointFont("Arial", fl::FontTenths(yBandW, fl::kYTitleFontShare, 720, lpy, fl::kMaxAxisTitlePixels), 400,
                         900);
  f.yTick = DcPointFont("Arial",
                        fl::FontTenths(yBandW, fl::kYTickFontShare, 720, lpy, fl::kMaxTickPixels, fl::kMinTickPixels), 700,
                        TurnedYLabels() ? 900 : 0);
  return f;
}

void CPlotFrame::Draw(Dc& dc, bool smallTitle, DcColor titleColour,
                      const std::string& titleSuffix) const {
  if (m_curves.empty()) return;
  DrawAxes(dc, smallTitle, titleColour, titleSuffix);
  const Mapping m = MakeMapping();
  const Placement all = DrawCurves(dc, m);
  DrawLineCurves(dc, m);
  if (all != Placement::Inside) DrawOutsideNote(dc, CreateFonts(dc, smallTitle).xTitle, all);
}

CPlotFrame::Placement CPlotFrame::DrawCurves(Dc& dc, const Mapping& m) const {
  const bool perCurveAxis = m_rightAxis.size() == m_curves.size();
  bool inside = false;
  bool marked = false;
  // Above or Below while every marked point lies past that edge, Off once
  // they lie past different ones or past an end of the x axis.
  Placement side = Placement::Inside;
  for (size_t c = 0; c < m_curves.size(); ++c) {
    const bool right = perCurveAxis && m_rightAxis[c];
    for (const PlotPoint& p : m_curves[c]) {
      DcPoint pt, low, high;
      if (MapClip(m, p.x, p.y, p.err, pt, low, high, right)) {
        inside = true;
        const int dx = ShiftOf(c);
        DrawSymbol(dc, g_plotShapes[c % 7], g_plotColours[c % 7], p.enabled, pt.x + dx, pt.y, low.x + dx, low.y,
                   high.x + dx, high.y, IsHollowCurve(c));
        continue;
      }
      if (!m_markOutside) continue;
      const Placement where = Place(m, p, right);
      if (where == Placement::Inside || where == Placement::Off) continue;
      DrawOutsideMark(dc, m, p, c, right, where);
      const Placement said = where == Placement::Above || where == Placement::Below ? where : Placement::Off;
      side = !marked || side == said ? said : Placement::Off;
      marked = true;
    }
  }
  return inside || !marked ? Placement::Inside : side;
}

void CPlotFrame::DrawLineCurves(Dc& dc, const Mapping& m) const {
  if (m_lineY.empty() || m_lineX.empty()) return;
  std::vector<DcPoint> vertices;
  for (size_t k = 0; k < m_lineY.size(); ++k) {
    if (m_lineY[k].size() != m_lineX.size()) continue;
    vertices.clear();
    for (size_t j = 0; j < m_lineX.size(); ++j) {
      DcPoint pt;
      if (MapPoint(m, m_lineX[j], m_lineY[k][j], pt)) vertices.push_back(pt);
    }
    const DcPen old = dc.SelectPen(DcPen{DcPenStyle::Solid, 1, g_plotColours[k % 7]});
    dc.Polyline(vertices);
    dc.SelectPen(old);
  }
}

void CPlotFrame::DrawOutsideMark(Dc& dc, const Mapping& m, const PlotPoint& p, size_t curve, bool rightAxis,
                                 Placement where) const {
  // The point's place with each value held to its axis's range: on the
  // edge it lies past, where it would stand along it.
  const double y0 = rightAxis ? m.r0 : m.y0;
  const double y1 = rightAxis ? m.r1 : m.y1;
  const double xv = std::clamp(m_xLog ? std::log10(p.x) : p.x, m.x0, m.x1);
  const double yv = std::clamp(m_yLog ? std::log10(p.y) : p.y, y0, y1);
  const double dx = (xv - m.x0) * m_rcPlot.Width() / (m.x1 - m.x0);
  DcPoint at{TruncToInt(m_xReverse ? m_rcPlot.right - dx : m_rcPlot.left + dx),
             TruncToInt(m_rcPlot.bottom - (yv - y0) * m_rcPlot.Height() / (y1 - y0))};
  // The triangle's tip on the frame's edge, its base inside.
  const int h = std::max(m_symbolSize / 2, 2);
  DcPoint triangle[3];
  switch (where) {
    case Placement::Above:
      at.y = m_rcPlot.top;
      triangle[0] = at, triangle[1] = {at.x - h, at.y + h}, triangle[2] = {at.x + h, at.y + h};
      break;
    case Placement::Below:
      at.y = m_rcPlot.bottom;
      triangle[0] = at, triangle[1] = {at.x - h, at.y - h}, triangle[2] = {at.x + h, at.y - h};
      break;
    case Placement::Left:
      at.x = m_rcPlot.left;
      triangle[0] = at, triangle[1] = {at.x + h, at.y - h}, triangle[2] = {at.x + h, at.y + h};
      break;
    case Placement::Right:
      at.x = m_rcPlot.right;
      triangle[0] = at, triangle[1] = {at.x - h, at.y - h}, triangle[2] = {at.x - h, at.y + h};
      break;
    default:
      return;
  }
  const DcColor colour = p.enabled ? g_plotColours[curve % 7] : m_disabledColour;
  const DcPen oldPen = dc.SelectPen(DcPen{DcPenStyle::Solid, HollowPenWidth(), colour});
  const DcBrush oldBrush = dc.SelectBrush(IsHollowCurve(curve) ? DcBrush::Hollow() : DcBrush::Solid(colour));
  dc.Polygon(triangle);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CPlotFrame::DrawOutsideNote(Dc& dc, const DcFont& font, Placement where) const {
  namespace fl = frame_layout;
  const char* said = where == Placement::Above   ? "above the range"
                     : where == Placement::Below ? "below the range"
                                                 : "outside the range";
  const std::string text = std::string("All points ") + said;
  const DcRect& rc = m_rcPlot;
  const DcFont old = dc.GetFont();
  const DcSize ext = FitFont(dc, font, text, rc.Width() - 2 * fl::kTextGap);
  const int mid = (rc.top + rc.bottom) / 2;
  const bool oneLine = ext.cx <= rc.Width() - 2 * fl::kTextGap;
  // On white, clear of the grid lines behind it.
  const int half = (oneLine ? ext.cx : dc.GetTextExtent(said).cx) / 2 + fl::kTextGap;
  const int centre = (rc.left + rc.right) / 2;
  dc.FillRect({std::max(centre - half, rc.left + 1), mid - ext.cy, std::min(centre + half, rc.right - 1), mid + ext.cy},
              DcBrush::Solid(kDcWhite));
  if (oneLine) {
    dc.DrawText(text, {rc.left, mid - ext.cy, rc.right, mid + ext.cy}, kCentredLine);
  } else {
    // Too long for a narrow frame: on two lines.
    dc.DrawText("All points", {rc.left, mid - ext.cy, rc.right, mid}, kCentredLine | DcFormat::NoClip);
    dc.DrawText(said, {rc.left, mid, rc.right, mid + ext.cy}, kCentredLine | DcFormat::NoClip);
  }
  dc.SelectFont(old);
}

// An axis in mapping units (decades on a log axis) from its start.
struct CPlotFrame::AxisUnits {
  bool log = false;
  double start = 0.0;
  double end = 0.0;
  int divs = 0;   // the major divisions as set
  int drawn = 0;  // those drawn, at most kMaxDrawnDivisions

  AxisUnits(bool log_, double min, double max, int divs_)
      : log(log_),
        start(log_ ? std::log10(min) : min),
        end(log_ ? std::log10(max) : max),
        divs(divs_),
        drawn(std::min(divs_, kMaxDrawnDivisions)) {}

  double Major(int i) const { return MajorUnit(log, start, end, divs, i); }
  double Snap(double u) const { return SnapToEnds(u, start, end); }
  // The value of major value i in axis units; on a linear axis one a
  // rounding error away from 0 is 0 (a grid from -0.3 by 0.1 has its
  // fourth value at -5.6e-17), so that its label reads 0.
  double Value(int i) const {
    const double u = Snap(Major(i));
    if (log) return std::pow(10.0, u);
    return std::fabs(u) <= 1e-9 * std::fabs(end - start) ? 0.0 : u;
  }
  // Whether the axis is a log axis of one decade, whose labels run at 2 and
  // 5 (or 2 to 9) times its lower end between its ends.
  bool OneDecade() const { return log && drawn == 1; }
  // k times the lower end of a log axis, and that value in mapping units.
  double Multiple(int k) const { return k * std::pow(10.0, start); }
  double MultipleUnit(int k) const { return start + kLog10Of[k]; }
  // Whether the frame writes the labels of this linear axis as exponents:
  // all of them when one of them needs it, so that the axis reads in one
  // form.
  bool Exponent(const CPlotFrame& frame) const {
    for (int i = 0; i <= drawn; ++i) {
      if (frame.NeedsExponent(Value(i))) return true;
    }
    return false;
  }
  // Whether the label of major value i is an exponent: on a log axis by
  // the one rule of decades (NeedsDecadeExponent), on a linear one as the
  // whole axis is written (axisExponent, from Exponent).
  bool ExponentAt(const CPlotFrame& frame, int i, bool axisExponent) const {
    return log ? frame.NeedsDecadeExponent(Value(i)) : axisExponent;
  }
  // The major values strictly inside a linear axis.
  std::vector<double> LinearGrid() const {
    std::vector<double> grid;
    for (int i = 1; i < drawn; ++i) grid.push_back(Major(i));
    return grid;
  }
  // The values k 10^i of a log axis, for k = 1 (the major lines) or, with
  // minor, k = 2 to 9, and i = 0 .. decades - 1; the very first major line
  // left out with skipFirst.
  std::vector<double> LogGrid(int decades, bool minor, bool skipFirst) const {
    std::vector<double> grid;
    for (int i = 0; i < decades; ++i) {
      if (!minor) {
        if (!(skipFirst && i == 0)) grid.push_back(Major(i));
        continue;
      }
      for (int k = 2; k <= 9; ++k) grid.push_back(Major(i) + kLog10Of[k]);
    }
    return grid;
  }
};

struct CPlotFrame::TickLabel {
  // The label of major value index, at device position at along the axis,
  // showing value as the frame writes it (as an exponent with exponent).
  static TickLabel Of(const CPlotFrame& frame, Dc& dc, int index, int at, double value, bool exponent) {
    TickLabel l;
    l.index = index;
    l.at = at;
    frame.FormatTickLabel(value, l.text, exponent);
    l.ext = dc.GetTextExtent(l.text);
    return l;
  }
  int index = 0;  // of its major value
  int at = 0;     // device position of its value along the axis
  std::string text;
  DcSize ext;     // the text's extent
  DcRect box;     // where the text stands (an x label's top and bottom set when it is drawn)
  int low = 0;    // y labels: the extent along the axis, device y, of the text and its twin
  int high = 0;
  // y labels: the extent along the axis of what is seen of them, by which
  // labels one above the other keep apart: turned, the text's length; read
  // across, the height of its digits.
  int inkLow = 0;
  int inkHigh = 0;
  // y labels: the right-axis twin, when the right side labels this value.
  bool right = false;
  std::string rightText;
  DcSize rightExt;
  DcRect rightBox;
};

void CPlotFrame::DrawAxes(Dc& dc, bool smallTitle, DcColor titleColour,
                          const std::string& titleSuffix) const {
  namespace fl = frame_layout;
  const PlotFonts fonts = CreateFonts(dc, smallTitle);
  dc.SelectPen(g_gridPen);
  const DcBrush oldBrush = dc.GetBrush();
  const DcFont oldFont = dc.SelectFont(fonts.xTick);

  // Major values and grid lines are worked out in mapping units (decades
  // on a log axis) from the axis start; the y axis from its bottom as the
  // frame extends it.
  const Mapping m = MakeMapping();
  const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  DrawXGrid(dc, m, x);
  DrawYGrid(dc, m, y);
  // The y labels first: the x labels stand below those that reach down
  // past the plot's corners.
  dc.SelectFont(fonts.yTick);
  const std::vector<TickLabel> yLabels = YTickLabels(dc, m, y);
  // How far the labels reach left of the plot: a line's height turned, the
  // widest label across.
  int yTickDepth = dc.GetTextExtent("0").cy;
  if (!TurnedYLabels()) {
    for (const TickLabel& l : yLabels) yTickDepth = std::max(yTickDepth, l.ext.cx);
  }
  dc.SelectFont(fonts.xTick);
  std::vector<TickLabel> xLabels;
  int xDrop = m_xLabelDrop;
  int xTickHeight = 0;
  if (!m_compact) {
    xLabels = XTickLabels(dc, m, x);
    xDrop = XLabelDrop(xLabels, yLabels);
    xTickHeight = dc.GetTextExtent("0").cy;
    for (const TickLabel& l : xLabels) xTickHeight = std::max(xTickHeight, l.ext.cy);
    for (TickLabel& l : xLabels) {
      l.box.top = m_rcPlot.bottom + xDrop;
      l.box.bottom = l.box.top + l.ext.cy;
      dc.DrawText(l.text, l.box, kCentredLine | DcFormat::NoClip);
    }
  }
  dc.SelectFont(fonts.yTick);
  for (const TickLabel& l : yLabels) DrawYLabel(dc, l);
  DrawTitles(dc, fonts, titleColour, titleSuffix, xDrop + xTickHeight);
  // Where the right labels end: turned, at the shift's distance from the
  // plot's right edge less the label gap; across, at the widest.
  int rightLabelsEnd = m_rcPlot.right + fl::kRightLabelShift - fl::kYLabelGap;
  if (!TurnedYLabels()) {
    for (const TickLabel& l : yLabels) {
      if (l.right) rightLabelsEnd = std::max(rightLabelsEnd, l.rightBox.right);
    }
  }
  DrawYTitles(dc, fonts.yTitle, yTickDepth, rightLabelsEnd);

  dc.SelectBrush(DcBrush::Hollow());
  dc.SelectPen(g_framePen);
  dc.Rectangle(m_rcPlot);

  dc.SelectFont(oldFont);
  dc.SelectPen(DcPen{});
  dc.SelectBrush(oldBrush);
}

std::vector<CPlotFrame::TickLabel> CPlotFrame::XTickLabels(Dc& dc, const Mapping& m, const AxisUnits& x,
                                                          bool unevenEnd) const {
  namespace fl = frame_layout;
  std::vector<TickLabel> labels;
  const bool exponent = x.Exponent(*this);
  for (int i = 0; i <= x.drawn; ++i) {
    int px;
    const double u = x.Snap(x.Major(i));
    if (!MapXUnit(m, x.Snap(u), px)) continue;
    TickLabel l = TickLabel::Of(*this, dc, i, px, x.Value(i), x.ExponentAt(*this, i, exponent));
    // The box holds the text's cell, centred on the line: its top follows
    // once the y labels are placed (XLabelDrop).
    l.box = {px - l.ext.cx / 2 - fl::kXLabelPad, m_rcPlot.bottom, px + l.ext.cx / 2 + fl::kXLabelPad,
             m_rcPlot.bottom + l.ext.cy};
    labels.push_back(std::move(l));
  }
  // Every major value is labelled where the labels fit side by side; where
  // they do not, every second one is, or every third, ..., so that both
  // ends keep theirs.
  const auto clash = [&](const TickLabel& a, const TickLabel& b) {
    return std::max(a.box.left, b.box.left) < std::min(a.box.right, b.box.right) + fl::kTickLabelGap;
  };
  std::vector<TickLabel> chosen = EveryKth(labels, x.drawn, clash, unevenEnd && x.log);
  if (!x.OneDecade()) return chosen;
  return WithinOneDecade(
      chosen,
      [&](int k) {
        int px = 0;
        (void)MapXUnit(m, x.MultipleUnit(k), px);
        const double value = x.Multiple(k);
        TickLabel l = TickLabel::Of(*this, dc, -1, px, value, NeedsDecadeExponent(value));
        l.box = {px - l.ext.cx / 2 - fl::kXLabelPad, m_rcPlot.bottom, px + l.ext.cx / 2 + fl::kXLabelPad,
                 m_rcPlot.bottom + l.ext.cy};
        return l;
      },
      clash);
}

void CPlotFrame::FitXLabels(Dc& dc) {
  if (!m_xLog || m_compact || m_labelKind < 0 || m_labelKind > 2 || m_xDivs < 2) return;
  // The labels as drawn, in the font of the frame as it now stands: every
  // k-th decade at even steps with more than the two ends, with as few
  // decades added as that takes and the data allow.
  const DcFont old = dc.SelectFont(CreateFonts(dc, false).xTick);
  const int most = XPadRoom();
  int fits = 0;
  for (int pad = 0; pad <= most; ++pad) {
    m_xPadDecades = pad;
    const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
    if (XTickLabels(dc, MakeMapping(), x, false).size() >= 3) {
      fits = pad;
      break;
    }
  }
  m_xPadDecades = fits;
  dc.SelectFont(old);
}

CPlotFrame::LabelsEdges CPlotFrame::LabelsReach(Dc& dc) const {
  const Mapping m = MakeMapping();
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  const PlotFonts fonts = CreateFonts(dc, false);
  const DcFont old = dc.SelectFont(fonts.yTick);
  LabelsEdges edges{m_rcPlot.left, m_rcPlot.right};
  for (const TickLabel& l : YTickLabels(dc, m, y)) {
    edges.left = std::min(edges.left, l.box.left);
    if (l.right) edges.right = std::max(edges.right, l.rightBox.right);
  }
  if (!m_compact) {
    dc.SelectFont(fonts.xTick);
    const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
    for (const TickLabel& l : XTickLabels(dc, m, x)) {
      edges.left = std::min(edges.left, l.box.left);
      edges.right = std::max(edges.right, l.box.right);
    }
  }
  dc.SelectFont(old);
  return edges;
}

int CPlotFrame::LaidXLabelDrop(Dc& dc) const {
  if (m_compact) return m_xLabelDrop;
  const PlotFonts fonts = CreateFonts(dc, false);
  const Mapping m = MakeMapping();
  const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  const DcFont old = dc.SelectFont(fonts.yTick);
  const std::vector<TickLabel> yLabels = YTickLabels(dc, m, y);
  dc.SelectFont(fonts.xTick);
  const std::vector<TickLabel> xLabels = XTickLabels(dc, m, x);
  dc.SelectFont(old);
  return XLabelDrop(xLabels, yLabels, false);
}

bool CPlotFrame::MinorGridFits(bool xAxis) const {
  namespace fl = frame_layout;
  if (xAxis) {
    const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
    return DecadePixels(m_rcPlot.Width(), x.start, x.end) >= fl::kMinorGridDecade;
  }
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  return DecadePixels(m_rcPlot.Height(), y.start, y.end) >= fl::kMinorGridDecade;
}

int CPlotFrame::XLabelDrop(const std::vector<TickLabel>& xLabels, const std::vector<TickLabel>& yLabels,
                           bool withFloor) const {
  namespace fl = frame_layout;
  // Below the symbols of points on the bottom edge, as the layout gave
  // room for, and below the y labels that reach down past the plot's
  // corners, where an x label (the axis's end) reaches out under them;
  // as low as the page's other frames beside it put theirs.
  int drop = withFloor ? std::max(m_xLabelDrop, m_xDropFloor) : m_xLabelDrop;
  const auto across = [](const DcRect& a, const DcRect& b) { return a.left < b.right && b.left < a.right; };
  const auto below = [&](const DcRect& y) { drop = std::max(drop, y.bottom + fl::kCornerGap - m_rcPlot.bottom); };
  for (const TickLabel& y : yLabels) {
    for (const TickLabel& x : xLabels) {
      if (across(x.box, y.box)) below(y.box);
      if (y.right && across(x.box, y.rightBox)) below(y.rightBox);
    }
  }
  return drop;
}

void CPlotFrame::DrawXGrid(Dc& dc, const Mapping& m, const AxisUnits& x) const {
  namespace fl = frame_layout;
  const DcRect& rc = m_rcPlot;
  // The lines of a linear axis stop short of the bottom edge; those of a log
  // axis reach it, and a reversed log axis has none at its own start.
  // The minor lines first, in their light pen, under the major ones.
  const bool minor = m_xLog && (m_minorX >= 0 ? m_minorX > 0 : MinorGridFits(true));
  const int decades = m_xReverse ? x.drawn + 1 : x.drawn;
  const int bottom = m_xLog ? rc.bottom : rc.bottom - fl::kGridEndGap;
  const auto draw = [&](const std::vector<double>& grid, const DcPen& pen) {
    const DcPen old = dc.SelectPen(pen);
    for (const double u : grid) {
      int px;
      if (MapXUnit(m, x.Snap(u), px)) DrawGridLine(dc, {px, rc.top}, {px, bottom});
    }
    dc.SelectPen(old);
  };
  if (minor) draw(x.LogGrid(decades, true, false), g_minorGridPen);
  draw(m_xLog ? x.LogGrid(decades, false, m_xReverse) : x.LinearGrid(), g_gridPen);
}

double CPlotFrame::RightLabelStep() const {
  if (!(m_y2Max != m_y2Min) || m_yLog || m_yDivs <= 0) return 0.0;
  const double d = (m_y2Max - m_y2Min) / m_yDivs;
  for (int k = 1; k <= m_yDivs; ++k) {
    if (plot_detail::IsRoundStep(k * d)) return k * d;
  }
  return 0.0;
}

void CPlotFrame::DrawYGrid(Dc& dc, const Mapping& m, const AxisUnits& y) const {
  namespace fl = frame_layout;
  const DcRect& rc = m_rcPlot;
  // A log axis has no line on its bottom edge.
  const bool minor = m_yLog && (m_minorY >= 0 ? m_minorY > 0 : MinorGridFits(false));
  const auto draw = [&](const std::vector<double>& grid, const DcPen& pen) {
    const DcPen old = dc.SelectPen(pen);
    for (const double u : grid) {
      int py;
      if (MapYUnit(m, y.Snap(u), py)) DrawGridLine(dc, {rc.right - fl::kGridEndGap, py}, {rc.left, py});
    }
    dc.SelectPen(old);
  };
  if (minor) draw(y.LogGrid(y.drawn, true, false), g_minorGridPen);
  draw(m_yLog ? y.LogGrid(y.drawn, false, true) : y.LinearGrid(), g_gridPen);
}

CPlotFrame::TickLabel CPlotFrame::YTickLabel(Dc& dc, int j, double value, int py, bool exponent,
                                             bool rightExponent, double rightStep) const {
  namespace fl = frame_layout;
  const DcRect& rc = m_rcPlot;
  TickLabel l = TickLabel::Of(*this, dc, j, py, value, exponent);
  // Centred on its line along the axis; upright text reads upwards from
  // its reference point, the text's foot towards the plot.
  const int length = TurnedYLabels() ? l.ext.cx : l.ext.cy;
  l.low = py + length / 2;
  l.high = l.low - length;
  if (TurnedYLabels()) {
    l.inkLow = l.low;
    l.inkHigh = l.high;
  } else {
    const DcTextMetrics tm = dc.GetTextMetrics();
    const int digits = fl::DigitPixels(tm.height - tm.internalLeading);
    l.inkLow = py + digits / 2;
    l.inkHigh = l.inkLow - digits;
  }
  const int depth = TurnedYLabels() ? l.ext.cy : l.ext.cx;
  const int gap = TurnedYLabels() ? fl::kYLabelGap : fl::kFlatYLabelGap;
  l.box = {rc.left - depth - gap, l.high, rc.left - gap, l.low};
  // The right axis has labels of its own range, at the round steps of its
  // own axis; a right-axis title without a range names curves drawn on the
  // left axis's scale, whose labels the right side repeats.
  if (HasRightLabels()) {
    const bool rightRange = m_y2Max != m_y2Min && !m_yLog;
    l.right = true;
    if (rightStep > 0.0) {
      const double k = RightValue(j) / rightStep;
      l.right = std::fabs(k - std::round(k)) < 1e-6;
    }
    l.rightText = l.text;
    if (rightRange) FormatTickLabel(RightValue(j), l.rightText, rightExponent);
    l.rightExt = dc.GetTextExtent(l.rightText);
    if (TurnedYLabels()) {
      const int rx = rc.right + fl::kRightLabelShift - fl::kYLabelGap;
      const int rlow = py + l.rightExt.cx / 2;
      l.rightBox = {rx - l.rightExt.cy, rlow - l.rightExt.cx, rx, rlow};
    } else {
      // Across, right of the plot, centred on its line.
      const int rlow = py + l.rightExt.cy / 2;
      l.rightBox = {rc.right + fl::kFlatYLabelGap, rlow - l.rightExt.cy, rc.right + fl::kFlatYLabelGap + l.rightExt.cx,
                    rlow};
    }
    if (l.right) {
      l.low = std::max(l.low, l.rightBox.bottom);
      l.high = std::min(l.high, l.rightBox.top);
    }
  }
  return l;
}

// Every label stands centred on its line. Every major value is labelled
// where the labels fit one above the other; where they do not, every
// second one is, or every third, ..., so that the labels stand at even
// steps and both ends keep theirs. A label that would reach above the
// frame's page rectangle (which the layout gives room for) is left out.
std::vector<CPlotFrame::TickLabel> CPlotFrame::YTickLabels(Dc& dc, const Mapping& m, const AxisUnits& y) const {
  namespace fl = frame_layout;
  std::vector<TickLabel> labels;
  const bool exponent = y.Exponent(*this);
  bool rightExponent = false;
  for (int j = 0; j <= y.drawn && m_yDivs > 0; ++j) {
    rightExponent = rightExponent || NeedsExponent(RightValue(j));
  }
  const double rightStep = RightLabelStep();
  for (int j = 0; j <= y.drawn; ++j) {
    int py;
    if (!MapYUnit(m, y.Snap(y.Major(j)), py)) continue;
    TickLabel l = YTickLabel(dc, j, y.Value(j), py, y.ExponentAt(*this, j, exponent), rightExponent, rightStep);
    if (!m_compact && l.high < m_rcCell.top && m_rcCell.bottom > m_rcCell.top) continue;
    labels.push_back(std::move(l));
  }
  // Labels are listed from the bottom up; a meets b above it.
  const auto clash = [](const TickLabel& a, const TickLabel& b) { return b.inkLow + fl::kTickLabelGap > a.inkHigh; };
  std::vector<TickLabel> chosen = EveryKth(labels, y.drawn, clash, y.log);
  if (!y.OneDecade()) return chosen;
  return WithinOneDecade(
      chosen,
      [&](int k) {
        int py = 0;
        (void)MapYUnit(m, y.MultipleUnit(k), py);
        const double value = y.Multiple(k);
        return YTickLabel(dc, -1, value, py, NeedsDecadeExponent(value), rightExponent, rightStep);
      },
      clash);
}

double CPlotFrame::RightValue(int j) const {
  const double v = m_y2Min + j * (m_y2Max - m_y2Min) / m_yDivs;
  return std::fabs(v) <= 1e-9 * std::fabs(m_y2Max - m_y2Min) ? 0.0 : v;
}

void CPlotFrame::DrawYLabel(Dc& dc, const TickLabel& l) const {
  if (TurnedYLabels()) {
    // Turned text reads upwards from its reference point.
    dc.TextOut(l.box.left, l.box.bottom, l.text);
  } else {
    dc.DrawText(l.text, {l.box.left, l.box.top - 1, l.box.right, l.box.bottom},
                DcFormat::Left | DcFormat::VCenter | DcFormat::SingleLine);
  }
  if (!l.right) return;
  if (TurnedYLabels()) {
    dc.TextOut(l.rightBox.left, l.rightBox.bottom, l.rightText);
  } else {
    dc.DrawText(l.rightText, {l.rightBox.left, l.rightBox.top - 1, l.rightBox.right, l.rightBox.bottom},
                DcFormat::Left | DcFormat::VCenter | DcFormat::SingleLine);
  }
}

int CPlotFrame::EndLabelReach(Dc& dc, bool top) const {
  if (m_labelKind < 0 || m_labelKind > 2) return 0;
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  const DcFont old = dc.SelectFont(CreateFonts(dc, false).yTick);
  const int j = top ? std::max(y.drawn, 0) : 0;
  const TickLabel l = TickLabel::Of(*this, dc, j, 0, y.Value(j), y.ExponentAt(*this, j, y.Exponent(*this)));
  dc.SelectFont(old);
  const int length = TurnedYLabels() ? l.ext.cx : l.ext.cy;
  return top ? length - length / 2 : length / 2;
}

int CPlotFrame::EstimatedEndReach(int yBand, bool top) const {
  namespace fl = frame_layout;
  if (m_labelKind < 0 || m_labelKind > 2) return 0;
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  if (!std::isfinite(y.start) || !std::isfinite(y.end)) return 0;
  const int j = top ? std::max(y.drawn, 0) : 0;
  const int em =
      fl::FontPixels(fl::FontTenths(yBand, fl::kYTickFontShare, 720, kDcLogPixels, fl::kMaxTickPixels, fl::kMinTickPixels),
                     kDcLogPixels);
  // The longer of the left label and its right twin, each character as
  // wide as the widest digit of a bold face.
  std::string text;
  FormatTickLabel(y.Value(j), text, y.ExponentAt(*this, j, y.Exponent(*this)));
  size_t chars = text.size();
  if (HasRightLabels() && m_y2Max != m_y2Min && !m_yLog && m_yDivs > 0) {
    std::string right;
    FormatTickLabel(RightValue(j), right);
    chars = std::max(chars, right.size());
  }
  const int length = TurnedYLabels() ? plot_detail::RoundToInt(std::ceil(chars * em * fl::kTickCharWidthShare))
                                      : fl::kMinTickLinePixels * em / fl::kMinTickPixels;
  return length - length / 2;
}

bool CPlotFrame::YLabelsSuffice(const std::vector<int>& indices, int drawn) const {
  if (static_cast<int>(indices.size()) >= drawn + 1) return true;
  if (m_yLog) return false;
  if (m_yDegrees) {
    if (indices.size() < 2 || m_yDivs <= 0) return false;
    const double division = std::fabs(GetYAxisMax() - GetYAxisMin()) / m_yDivs;
    return (indices[1] - indices[0]) * division <= 90.0 * (1.0 + 1e-9);
  }
  return static_cast<int>(indices.size()) >= std::min(drawn + 1, 3);
}

std::vector<int> CPlotFrame::EstimatedYLabels(int yBand, bool turned) const {
  namespace fl = frame_layout;
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  std::vector<int> indices;
  if (!std::isfinite(y.start) || !std::isfinite(y.end) || y.end <= y.start || y.drawn <= 0) {
    for (int j = 0; j <= std::max(y.drawn, 0); ++j) indices.push_back(j);
    return indices;
  }
  const int em =
      fl::FontPixels(fl::FontTenths(yBand, fl::kYTickFontShare, 720, kDcLogPixels, fl::kMaxTickPixels, fl::kMinTickPixels),
                     kDcLogPixels);
  // Each label centred on its line, as long as its characters at the width
  // of the widest digit; listed from the bottom up.
  struct Estimate {
    int index;
    int low;
    int high;
  };
  std::vector<Estimate> labels;
  const bool exponent = y.Exponent(*this);
  const double h = m_rcPlot.Height();
  for (int j = 0; j <= y.drawn; ++j) {
    std::string text;
    FormatTickLabel(y.Value(j), text, y.ExponentAt(*this, j, exponent));
    const int length = turned ? plot_detail::RoundToInt(std::ceil(text.size() * em * fl::kTickCharWidthShare))
                              : fl::DigitPixels(em);
    const double at = m_rcPlot.bottom - (y.Snap(y.Major(j)) - y.start) * h / (y.end - y.start);
    const int py = TruncToInt(at);
    labels.push_back({j, py + length / 2, py + length / 2 - length});
  }
  const std::vector<Estimate> kept = EveryKth(
      labels, y.drawn, [](const Estimate& a, const Estimate& b) { return b.low + fl::kTickLabelGap > a.high; });
  for (const Estimate& l : kept) indices.push_back(l.index);
  return indices;
}

int CPlotFrame::EstimatedXLabels() const {
  namespace fl = frame_layout;
  const AxisUnits x(m_xLog, GetXAxisMin(), m_xMax, XDivisions());
  if (!std::isfinite(x.start) || !std::isfinite(x.end) || x.end <= x.start || x.drawn <= 0) return x.drawn + 1;
  const int band = std::min(m_rcXLabel.Height(), plot_detail::RoundToInt(fl::kXBand * m_rcCell.Height()));
  const int em = fl::FontPixels(
      fl::FontTenths(band, fl::kXTickFontShare, 720, kDcLogPixels, fl::kMaxTickPixels, fl::kMinTickPixels), kDcLogPixels);
  struct Estimate {
    int index;
    int left;
    int right;
  };
  std::vector<Estimate> labels;
  const bool exponent = x.Exponent(*this);
  const double w = m_rcPlot.Width();
  for (int i = 0; i <= x.drawn; ++i) {
    std::string text;
    FormatTickLabel(x.Value(i), text, x.ExponentAt(*this, i, exponent));
    const int width = plot_detail::RoundToInt(std::ceil(text.size() * em * fl::kTickCharWidthShare)) + 2 * fl::kXLabelPad;
    const int px = m_rcPlot.left + TruncToInt((x.Snap(x.Major(i)) - x.start) * w / (x.end - x.start));
    labels.push_back({i, px - width / 2, px - width / 2 + width});
  }
  return static_cast<int>(EveryKth(labels, x.drawn, [](const Estimate& a, const Estimate& b) {
                            return std::max(a.left, b.left) < std::min(a.right, b.right) + fl::kTickLabelGap;
                          }).size());
}

int CPlotFrame::FlatYBandNeed(int yBand, bool right) const {
  namespace fl = frame_layout;
  const AxisUnits y(m_yLog, GetYAxisMin(), GetYAxisMax(), m_yDivs);
  if (!std::isfinite(y.start) || !std::isfinite(y.end)) return yBand;
  size_t chars = 1;
  const bool exponent = y.Exponent(*this);
  const bool rightRange = right && m_y2Max != m_y2Min && !m_yLog && m_yDivs > 0;
  bool rightExponent = false;
  for (int j = 0; rightRange && j <= y.drawn; ++j) rightExponent = rightExponent || NeedsExponent(RightValue(j));
  for (int j = 0; j <= y.drawn; ++j) {
    std::string text;
    if (rightRange) {
      FormatTickLabel(RightValue(j), text, rightExponent);
    } else {
      FormatTickLabel(y.Value(j), text, y.ExponentAt(*this, j, exponent));
    }
    chars = std::max(chars, text.size());
  }
  const std::string& yTitle = right ? m_y2Title : m_yTitle;
  // The fonts grow with the band: worked out once more for the band found.
  int need = yBand;
  for (int pass = 0; pass < 2; ++pass) {
    const int em = fl::FontPixels(
        fl::FontTenths(need, fl::kYTickFontShare, 720, kDcLogPixels, fl::kMaxTickPixels, fl::kMinTickPixels), kDcLogPixels);
    const int titleEm =
        yTitle.empty()
            ? 0
            : fl::FontPixels(fl::FontTenths(need, fl::kYTitleFontShare, 720, kDcLogPixels, fl::kMaxAxisTitlePixels),
                             kDcLogPixels);
    const int labels = plot_detail::RoundToInt(std::ceil(chars * em * fl::kTickCharWidthShare));
    const int title = titleEm > 0 ? plot_detail::RoundToInt(std::ceil(titleEm * 1.25)) + fl::kTextGap : 0;
    need = labels + fl::kFlatYLabelGap + fl::kTextGap + title;
  }
  return need;
}

int CPlotFrame::TitleEm(Dc& dc, bool smallTitle, const std::string& suffix) const {
  const DcFont old = dc.GetFont();
  FitFont(dc, CreateFonts(dc, smallTitle).title, m_title + suffix, m_rcTitle.Width());
  const DcTextMetrics m = dc.GetTextMetrics();
  dc.SelectFont(old);
  return m.height - m.internalLeading;
}

void CPlotFrame::DrawTitles(Dc& dc, const PlotFonts& laidFonts, DcColor titleColour, const std::string& titleSuffix,
                            int xLabelsDepth) const {
  namespace fl = frame_layout;
  if (m_compact) return;
  // The title no larger than the page gives the titles of its frames.
  PlotFonts fonts = laidFonts;
  if (m_titleEmCap > 0 && fonts.title.height < -m_titleEmCap) fonts.title.height = -m_titleEmCap;
  const size_t n = m_legends.size();
  const bool legends = DrawsLegends();
  // Legends 0 and 1 of three or four share the title band: the title takes its
  // upper part, the legends its lower part.
  DcRect titleBox = m_rcTitle;
  DcRect legendBox = m_rcTitle;
  if (legends && n > 2) {
    const int split = m_rcTitle.top + plot_detail::RoundToInt(fl::kTitleShareWithLegends * m_rcTitle.Height());
    titleBox.bottom = split;
    legendBox.top = split;
    // Clear of the symbols of points on the plot's top edge.
    legendBox.bottom = std::max(legendBox.top + 1, m_rcPlot.top - SymbolReach(m_symbolSize));
  }
  // A title wider than the plot, which reaches out over the y band, stands
  // above the label of the axis's top value, which reaches up there.
  if (!(legends && n > 2)) {
    const DcFont old = dc.GetFont();
    const bool wide = FitFont(dc, fonts.title, m_title + titleSuffix, titleBox.Width()).cx > titleBox.Width();
    dc.SelectFont(old);
    if (wide) titleBox.bottom = std::max(titleBox.top + 1, titleBox.bottom - EndLabelReach(dc, true));
  }
  DrawFrameTitle(dc, fonts.title, titleColour, m_title + titleSuffix, titleBox);

  // The x title below the tick labels; the legends of the x band beside it,
  // or on a line of their own below it when they do not fit beside it.
  dc.SelectFont(fonts.xTitle);
  const std::vector<size_t> xLegends = XBandLegends();
  std::vector<int> widths;
  for (size_t i : xLegends) widths.push_back(dc.GetTextExtent(fl::kLegendLead + m_legends[i]).cx);
  const bool ownLine = !xLegends.empty() &&
                       (m_legendLine || !LegendsFitBesideTitle(m_rcXLabel.Width(), dc.GetTextExtent(m_xTitle).cx, widths));
  // The x title (with the legends beside it) on the line right below the
  // tick labels, so that it stands as far below them in every frame of a
  // row; legends on a line of their own share the rest of the band.
  DcRect xTitleBox = m_rcXLabel;
  // (a pixel below them: a screen font may draw a label a pixel taller
  // than its extent says)
  xTitleBox.top = m_rcXLabel.top + xLabelsDepth + fl::kXLabelPad;
  // One line of the title's font high, below the labels even where they
  // stand lower than the band allowed for (under a y label across that
  // reaches down past the corner).
  const int line = dc.GetTextExtent(m_xTitle.empty() ? std::string("0") : m_xTitle).cy + 2 * fl::kBandGap;
  xTitleBox.bottom = xTitleBox.top + line;
  DcRect xLegendBox = xTitleBox;
  if (ownLine) {
    xLegendBox.top = xTitleBox.bottom;
    xLegendBox.bottom = m_rcXLabel.bottom;
  }
  dc.DrawText(m_xTitle, xTitleBox, kCentredLine);
  if (legends) DrawLegends(dc, legendBox, xLegendBox);
}

void CPlotFrame::DrawLegends(Dc& dc, const DcRect& legendBand, const DcRect& xBand) const {
  namespace fl = frame_layout;
  const size_t n = m_legends.size();
  for (size_t i = 0; i < n; ++i) {
    if (m_legends[i].empty()) continue;
    const bool inXBand = n == 2 || i >= 2;
    const DcRect& band = inXBand ? xBand : legendBand;
    const bool second = (i % 2) == 1;
    const std::string text = fl::kLegendLead + m_legends[i];
    const DcSize ext = dc.GetTextExtent(text);
    int ax = band.left + fl::kLegendInset;
    if (second) {
      // The second slot; a long text is moved left to end within the band,
      // but never onto the first slot's text.
      ax = band.left + TruncToInt(fl::kSecondLegendAt * band.Width());
      const size_t first = i - 1;
      const int firstEnd = m_legends[first].empty()
                               ? band.left
                               : band.left + fl::kLegendInset + dc.GetTextExtent(fl::kLegendLead + m_legends[first]).cx;
      ax = std::max(std::min(ax, band.right - ext.cx), firstEnd + fl::kTextGap);
    }
    // Centred in the band, but never above its top (the line above).
    const int ay = std::max((band.top + band.bottom) / 2, band.top + ext.cy / 2);
    dc.TextOut(ax, ay - ext.cy / 2, text);
    DrawLegendSymbol(dc, g_plotShapes[i], g_plotColours[i], ax, ay, IsHollowCurve(i));
  }
}

void CPlotFrame::DrawFrameTitle(Dc& dc, const DcFont& font, DcColor colour, const std::string& text,
                                const DcRect& box) const {
  // A title wider than its box is set in a smaller font, down to the
  // smallest readable one; still too wide, it may use the whole width of the
  // frame's page rectangle. It is never cut.
  const int width = FitFont(dc, font, text, box.Width()).cx;
  DcRect where = box;
  unsigned format = kCentredLine;
  if (width > box.Width()) {
    const int centre = (box.left + box.right) / 2;
    const int half = std::min(width / 2 + 1, std::min(centre - m_rcCell.left, m_rcCell.right - centre));
    where.left = std::min(box.left, centre - half);
    where.right = std::max(box.right, centre + half);
    format |= DcFormat::NoClip;
  }
  dc.SetTextColor(colour);
  dc.DrawText(text, where, format);
  dc.SetTextColor(kDcBlack);
}

// A text in the font, no longer along its line than length where a smaller
// font, down to the smallest readable one, makes it fit; the font is left
// selected and the text's extent returned.
DcSize CPlotFrame::FitFont(Dc& dc, const DcFont& font, const std::string& text, int length) const {
  namespace fl = frame_layout;
  DcFont fitted = font;
  dc.SelectFont(fitted);
  DcSize ext = dc.GetTextExtent(text);
  const int least = -fl::kMinTextPixels;
  while (ext.cx > length && fitted.height < least) {
    const int next = std::min(least, TruncToInt(fitted.height * static_cast<double>(length) / ext.cx));
    fitted.height = next == fitted.height ? fitted.height + 1 : next;
    dc.SelectFont(fitted);
    ext = dc.GetTextExtent(text);
  }
  return ext;
}

void CPlotFrame::DrawYTitles(Dc& dc, const DcFont& font, int tickDepth, int rightLabelsEnd) const {
  namespace fl = frame_layout;
  const DcRect& band = m_rcYLabel;
  // Turned titles read upwards, centred on the plot's height; one longer
  // than that is made smaller, and when it is still longer it ends at the
  // plot's bottom and reaches up beside the title band instead of down
  // into the x labels.
  const int length = m_rcPlot.Height();
  const auto along = [&](const DcSize& ext) {
    return std::min((band.top + band.bottom) / 2 + ext.cx / 2, m_rcPlot.bottom - fl::kGridEndGap);
  };
  const DcSize ext = FitFont(dc, font, m_yTitle, length);
  // Centred in the band, but clear of the tick labels beside the plot.
  const int clear = m_rcPlot.left - fl::kYLabelGap - tickDepth - fl::kTextGap - ext.cy;
  const int x = std::min((band.left + band.right) / 2 - ext.cy / 2, clear);
  dc.TextOut(x, along(ext), m_yTitle);
  if (m_y2Title.empty() || m_legends.empty()) return;
  const DcSize ext2 = FitFont(dc, font, m_y2Title, length);
  const double plotW = m_rcPlot.Width();
  const int a = TruncToInt(band.right + fl::kRightTitleAt * plotW);
  const int b = TruncToInt(band.left + fl::kRightTitleAt * plotW);
  int x2 = (a + b) / 2 - ext2.cy / 2 + fl::kRightTitleShift + (m_y2Max != m_y2Min ? fl::kRightTitleRangeShift : 0);
  // Clear of the right tick labels, which end at the shift's distance from
  // the plot's right edge less the label gap.
  if (HasRightLabels()) {
    x2 = std::max(x2, rightLabelsEnd + fl::kTextGap);
  }
  dc.TextOut(x2, along(ext2), m_y2Title);
}

int CPlotFrame::ShiftOf(size_t c) const { return c < m_symbolShift.size() ? m_symbolShift[c] : 0; }

int CPlotFrame::HollowPenWidth() const { return std::max(1, m_symbolSize / 6); }

int CPlotFrame::HollowHalf() const {
  const int h = m_symbolSize / 2;
  return h + std::max(2, h / 2);
}

int CPlotFrame::SymbolReach(int symbolSize) {
  const int h = symbolSize / 2;
  return h + std::max(2, h / 2) + (std::max(1, symbolSize / 6) + 1) / 2;
}

void CPlotFrame::DrawSymbol(Dc& dc, int shape, DcColor colour, bool enabled, int x, int y,
                            int lowX, int lowY, int highX, int highY, bool hollow) const {
  const DcColor c = enabled ? colour : m_disabledColour;
  const DcPen oldPen = dc.SelectPen(DcPen{DcPenStyle::Solid, hollow ? HollowPenWidth() : 1, c});
  const DcBrush oldBrush = dc.SelectBrush(hollow ? DcBrush::Hollow() : DcBrush::Solid(c));
  const int h = hollow ? HollowHalf() : m_symbolSize / 2;
  switch (shape) {
    case kShapeSquare:
      dc.Rectangle(x - h, y - h, x + h, y + h);
      break;
    case kShapeCircle:
      dc.Ellipse(x - h, y - h, x + h, y + h);
      break;
    case kShapeDiamond: {
      const DcPoint pts[] = {{x - h, y}, {x, y - h}, {x + h, y}, {x, y + h}};
      dc.Polygon(pts);
      break;
    }
    case kShapeTriangleUp: {
      const DcPoint pts[] = {{x - h, y + h}, {x, y - h}, {x + h, y + h}};
      dc.Polygon(pts);
      break;
    }
    case kShapeTriangleDown: {
      const DcPoint pts[] = {{x - h, y - h}, {x + h, y - h}, {x, y + h}};
      dc.Polygon(pts);
      break;
    }
    case kShapePlus:
      dc.Rectangle(x - 2, y - h, x + 2, y + h);
      dc.Rectangle(x - h, y - 2, x + h, y + 2);
      break;
    case kShapeDot:
      dc.Rectangle(x - 1, y - 1, x + 1, y + 1);
      break;
    default:
      break;
  }
  if (hollow) {
    // The bar in the width of the symbols of the filled curves.
    dc.SelectPen(DcPen{DcPenStyle::Solid, 1, c});
  }
  dc.MoveTo(lowX, lowY);
  dc.LineTo(highX, highY);
  dc.SelectPen(oldPen);
  dc.SelectBrush(oldBrush);
}

void CPlotFrame::DrawLegendSymbol(Dc& dc, int shape, DcColor colour, int x, int y, bool hollow) const {
  // A bar whose ends coincide draws nothing.
  DrawSymbol(dc, shape, colour, true, x, y, x, y, x, y, hollow);
}

void CPlotFrame::DrawPoint(Dc& dc, int c, int i, bool enabled) const {
  if (c < 0 || i < 0 || static_cast<size_t>(c) >= m_curves.size() ||
      static_cast<size_t>(i) >= m_curves[c].size()) {
    return;
  }
  const PlotPoint& p = m_curves[c][i];
  DcPoint pt, low, high;
  if (!WorldToScreenClip(p.x, p.y, p.err, pt, low, high, false)) return;
  const int dx = ShiftOf(static_cast<size_t>(c));
  DrawSymbol(dc, g_plotShapes[c % 7], g_plotColours[c % 7], enabled, pt.x + dx, pt.y, low.x + dx, low.y,
             high.x + dx, high.y, IsHollowCurve(static_cast<size_t>(c)));
}

void CPlotFrame::RedrawPoint(Dc& dc, int c, int i) const {
  if (c < 0 || i < 0 || static_cast<size_t>(c) >= m_curves.size() ||
      static_cast<size_t>(i) >= m_curves[c].size()) {
    return;
  }
  DrawPoint(dc, c, i, m_curves[c][i].enabled);
}

bool CPlotFrame::ToggleNearestPoint(Dc& dc, int& curve, int& point, DcPoint click) {
  if (!FindNearestPoint(click, curve, point)) return false;
  PlotPoint& p = m_curves[curve][point];
  p.enabled = !p.enabled;
  DrawPoint(dc, curve, point, p.enabled);
  return true;
}
