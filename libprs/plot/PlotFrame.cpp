// Graph frame: model, ranges, tick labels and the value-to-pixel mapping.
#include "libprs/plot/PlotFrame.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/FrameLayout.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "libprs/common/Ascii.h"
#include "libprs/common/NumberHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

using plot_detail::DecadeCount;
using plot_detail::FitsInt;

namespace {

// A value rounded half away from zero, written as a whole number. Works for
// every finite magnitude (a label of an axis that reaches past 2^31 too).
std::string WholeText(double v) {
  double r = std::round(v);
  if (r == 0.0) r = 0.0;  // no "-0"
  return DoubleToString(r, 0, false);
}

// A value in exponent form, as short as its value allows: a mantissa of up
// to three significant digits, "e" and the exponent (1e7, 2.5e-5).
std::string ExponentText(double v) {
  int e = static_cast<int>(std::floor(std::log10(std::fabs(v))));
  double m = v / std::pow(10.0, e);
  if (std::fabs(m) >= 9.995) {
    m /= 10.0;
    ++e;
  }
  return DoubleToString(m, 2, true) + "e" + std::to_string(e);
}

// Magnitudes from which a label is written in exponent form: a decade of
// more than six digits is read at a glance as 1e7, and a label of a whole
// number that long would not fit beside the next decade's.
constexpr double kExponentFrom = 1e6;

// The decades a logarithmic axis writes as plain numbers, on every frame of
// every page: 0.001 to 10000; beyond them 1e-4, 1e5. One value reads alike
// on every axis that shows it, whatever the axis's other decades are.
constexpr double kPlainDecadeLow = 1e-3;
// A log axis grows by at most this many decades at its top so that its
// labels run at even steps (CPlotFrame::SetLayout).
constexpr int kMostPadDecades = 3;
constexpr double kPlainDecadeHigh = 1e4;

// Ends of one axis in mapping units. A log axis maps log10 of its values and
// needs positive ends; ends that coincide are widened (a decade each way on a
// log axis, a tenth of the value or 1 on a linear one) so that a frame with a
// single x or y value still maps instead of dividing by zero.
bool MapEnds(double lo, double hi, bool log, double& a, double& b) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
  if (log) {
    if (lo <= 0.0 || hi <= 0.0) return false;
    lo = std::log10(lo);
    hi = std::log10(hi);
  }
  if (lo == hi) {
    const double w = log ? 1.0 : (lo != 0.0 ? std::fabs(lo) * 0.1 : 1.0);
    lo -= w;
    hi += w;
  }
  a = lo;
  b = hi;
  return true;
}

// A value in mapping units; false when it cannot be mapped on that axis.
bool MapValue(double v, bool log, double& out) {
  if (!std::isfinite(v)) return false;
  if (log) {
    if (v <= 0.0) return false;
    v = std::log10(v);
  }
  out = v;
  return true;
}

}  // namespace

void CalcCurvesYRange(const std::vector<PlotCurve>& curves, double& min, double& max,
                      bool enabledOnly, bool positiveOnly) {
  bool any = false;
  double lo = 0.0;
  double hi = 0.0;
  for (const PlotCurve& curve : curves) {
    for (const PlotPoint& p : curve) {
      if (enabledOnly && !p.enabled) continue;
      if (!std::isfinite(p.y) || (positiveOnly && p.y <= 0.0)) continue;
      if (!any) {
        lo = hi = p.y;
        any = true;
      } else {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
      }
    }
  }
  min = lo;
  max = hi;
}

CPlotFrame::CPlotFrame() : m_curves(2) {}

void CPlotFrame::ClearCurves() {
  m_curves.clear();
  m_rightAxis.clear();
  m_legends.clear();
}

void CPlotFrame::CalcDataRange(bool enabledOnly) {
  CalcCurvesYRange(m_curves, m_dataMin, m_dataMax, enabledOnly);
  CalcCurvesYRange(m_curves, m_dataPosMin, m_dataPosMax, enabledOnly, true);
}

bool CPlotFrame::GetCurveAverage(double& avg) const {
  if (m_curves.empty()) return false;
  double sum = 0.0;
  int n = 0;
  for (const PlotPoint& p : m_curves[0]) {
    if (!p.enabled || !std::isfinite(p.y)) continue;
    sum += p.y;
    ++n;
  }
  if (n == 0) return false;
  avg = sum / n;
  return true;
}

double CPlotFrame::GetYAxisMax() const {
  double top = m_yMax;
  const double dataMax = m_yLog ? m_dataPosMax : m_dataMax;
  const double dataMin = m_yLog ? m_dataPosMin : m_dataMin;
  if (m_fitData && dataMax > top && dataMax != dataMin) top = dataMax;
  if (m_yLog && top > 0.0) top = std::pow(10.0, std::ceil(std::log10(top)) + m_yPadDecades);
  return top;
}

double CPlotFrame::GetYAxisMin() const {
  double bottom = m_yMin;
  const double dataMax = m_yLog ? m_dataPosMax : m_dataMax;
  const double dataMin = m_yLog ? m_dataPosMin : m_dataMin;
  if (m_fitData && dataMin < bottom && dataMax != dataMin) bottom = dataMin;
  if (m_yLog && bottom > 0.0) bottom = std::pow(10.0, std::floor(std::log10(bottom)));
  return bottom;
}

bool CPlotFrame::SetRange(double xA, double xB, double yA, double yB, bool xLog, bool yLog,
                          bool xReverse, bool fitData, double y2A, double y2B) {
  for (double v : {xA, xB, yA, yB, y2A, y2B}) {
    if (!std::isfinite(v)) return false;
  }
  if (xA > xB) std::swap(xA, xB);
  if (yA > yB) std::swap(yA, yB);
  if (y2A > y2B) std::swap(y2A, y2B);
  if ((xLog && xA <= 0.0) || (yLog && yA <= 0.0)) return false;

  m_xReverse = xReverse;
  m_xLog = xLog;
  m_yLog = yLog;
  m_fitData = fitData;
  m_xMin = xA;
  m_xMax = xB;
  m_yMin = yA;
  m_yMax = yB;
  m_y2Min = y2A;
  m_y2Max = y2B;
  if (xLog) m_xDivs = DecadeCount(m_xMax, m_xMin);
  if (yLog) m_yDivs = DecadeCount(GetYAxisMax(), GetYAxisMin());
  // A frequency axis that follows the data shows their decades, not the
  // set range: a survey from 2534 to 3.4 Hz fills an axis from 10000 to 1.
  double lo, hi;
  if (fitData && xLog && xReverse && CalcXDataRange(lo, hi)) SetXSpan(lo, hi);
  return true;
}

bool CPlotFrame::CalcXDataRange(double& lo, double& hi) const {
  bool any = false;
  double a = 0.0;
  double b = 0.0;
  for (const PlotCurve& curve : m_curves) {
    for (const PlotPoint& p : curve) {
      if (!std::isfinite(p.x) || (m_xLog && p.x <= 0.0)) continue;
      a = any ? std::min(a, p.x) : p.x;
      b = any ? std::max(b, p.x) : p.x;
      any = true;
    }
  }
  if (!any) return false;
  lo = a;
  hi = b;
  return true;
}

void CPlotFrame::SetXSpan(double lo, double hi) {
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  if (lo > hi) std::swap(lo, hi);
  if (!m_xLog) {
    m_xMin = lo;
    m_xMax = hi;
    return;
  }
  if (lo <= 0.0) return;
  // The decades that hold the values, each end strictly beyond them: a value
  // on a decade (1 Hz) would stand on the frame's edge, half its symbol
  // outside the plot area and out of reach of a click there.
  double a = std::floor(std::log10(lo));
  double b = std::ceil(std::log10(hi));
  if (std::pow(10.0, a) >= lo) a -= 1.0;
  if (std::pow(10.0, b) <= hi) b += 1.0;
  m_xMin = std::pow(10.0, a);
  m_xMax = std::pow(10.0, b);
  m_xDivs = DecadeCount(m_xMax, m_xMin);
}

void CPlotFrame::ExtendXToData() {
  double lo, hi;
  if (!CalcXDataRange(lo, hi)) return;
  if (lo < m_xMin) m_xMin = m_xLog ? std::pow(10.0, std::floor(std::log10(lo))) : lo;
  if (hi > m_xMax) m_xMax = m_xLog ? std::pow(10.0, std::ceil(std::log10(hi))) : hi;
  if (m_xLog && m_xMin > 0.0) m_xDivs = DecadeCount(m_xMax, m_xMin);
}

void CPlotFrame::SetMode(int kind, bool fitData, bool withBeta, double xA, double xB, double yA,
                         double yB, double y2A, double y2B) {
  switch (kind) {
    case 0:
      SetRange(xA, xB, yA, yB, true, true, true, fitData, 0.0, 0.0);
      m_yDegrees = false;
      m_xTitle = "Frequency(Hz)";
      m_yTitle = "App. Resistivity(ohm.m)";
      break;
    case 1: {
      // Steps of 15 degrees from a start at -90 or above, of 45 from -180.
      // A range refused keeps the axis; its divisions still follow the span
      // given, taken unsigned so that a range passed high end first still
      // gets a grid.
      const bool quadrant = yA >= -90.0;
      m_yDegrees = true;
      if (SetRange(xA, xB, quadrant ? yA : -180.0, yB, true, false, true, fitData, 0.0, 0.0)) {
        SetAngleSteps(quadrant ? 15.0 : 45.0);
      } else {
        m_yDivs = quadrant ? plot_detail::TruncToInt(std::fabs(yB - yA) / 15.0 + 0.5)
                           : plot_detail::TruncToInt(std::fabs(yB + 180.0) / 45.0 + 0.5);
      }
      m_xTitle = "Frequency(Hz)";
      m_yTitle = "Imp. Phase(degree)";
      break;
    }
    case 3:
      SetRange(xA, xB, yA, yB, true, true, false, fitData, 0.0, 0.0);
      m_yDegrees = false;
      m_xTitle = "Depth(m)";
      m_yTitle = "Bostick Resistivity(ohm.m)";
      break;
    case 4:
      SetRange(xA, xB, yA, yB, true, false, true, fitData, y2A, y2B);
      m_yDivs = 4;
      m_yDegrees = true;
      m_xTitle = "Frequency(Hz)";
      m_yTitle = "Strike(degree)";
      m_y2Title = withBeta ? "Imp.Skew & Beta" : "Imp. Skew";
      m_rightAxis = withBeta ? std::vector<bool>{false, true, true}
                             : std::vector<bool>{false, true};
      break;
    default:
      break;
  }
}

void CPlotFrame::SetAngleSteps(double step) {
  if (m_yLog || !(step > 0.0)) return;
  double lo = GetYAxisMin();
  double hi = GetYAxisMax();
  if (!std::isfinite(lo) || !std::isfinite(hi)) return;
  if (lo > hi) std::swap(lo, hi);
  if (hi - lo < step) hi = lo + step;
  // The step, or the least of its multiples that divide a turn and leave
  // at most kMostAngleSteps of them.
  constexpr int kMostAngleSteps = 12;
  for (const double k : {1.0, 2.0, 3.0, 4.0, 6.0, 8.0, 12.0, 24.0}) {
    const double s = k * step;
    if (std::fmod(360.0, s) != 0.0 && k < 24.0) continue;
    double a = lo;
    double b = hi;
    plot_detail::SpanWholeSteps(a, b, s);
    const int divs = plot_detail::TruncToInt((b - a) / s + 0.5);
    if (divs > kMostAngleSteps && k < 24.0) continue;
    m_yMin = a;
    m_yMax = b;
    m_yDivs = std::max(divs, 1);
    return;
  }
}

void CPlotFrame::SetTitles(const std::string& title, const std::string& xTitle,
                           const std::string& yTitle, const std::vector<std::string>& legends,
                           const std::string& y2Title) {
  if (&title != &m_title) m_title = title;
  if (&xTitle != &m_xTitle) m_xTitle = xTitle;
  if (&yTitle != &m_yTitle) m_yTitle = yTitle;
  if (&legends != &m_legends) m_legends = legends;
  if (&y2Title != &m_y2Title) m_y2Title = y2Title;
}

bool CPlotFrame::NeedsExponent(double value) const {
  // A label says its value: one too large for its digits, or too small for
  // the decimals (a decade of 1e-5 would read 0), is written as an exponent.
  if (std::fabs(value) < 1e-14) value = 0.0;
  return std::isfinite(value) && value != 0.0 &&
         (std::fabs(value) >= kExponentFrom || std::fabs(value) < 0.5 * std::pow(10.0, -std::max(m_decimals, 0)));
}

bool CPlotFrame::NeedsDecadeExponent(double value) const {
  if (NeedsExponent(value)) return true;
  const double a = std::fabs(value);
  return std::isfinite(a) && a != 0.0 &&
         (a < kPlainDecadeLow * (1.0 - 1e-9) || a > kPlainDecadeHigh * (1.0 + 1e-9));
}

void CPlotFrame::FormatTickLabel(double value, std::string& text) const {
  FormatTickLabel(value, text, NeedsExponent(value));
}

void CPlotFrame::FormatTickLabel(double value, std::string& text, bool exponent) const {
  if (std::fabs(value) < 1e-14) value = 0.0;
  switch (m_labelKind) {
    case 0:
      if (std::isfinite(value) && value != 0.0 && (exponent || NeedsExponent(value))) {
        text = ExponentText(value);
      } else if ((value > 1.0 || value < -1.0 || value == 0.0) && m_wholeLabels) {
        text = WholeText(value);
      } else {
        text = DoubleToString(value, m_decimals, true);
      }
      break;
    case 1:
      text = WholeText(value);
      break;
    case 2:
      text = DoubleToString(value, m_decimals, false);
      break;
    default:
      text = std::string(TrimSpace(text));
      return;
  }
  text = std::string(TrimSpace(text));
  // A value rounded to zero by its decimals is 0, whatever its sign.
  if (!text.empty() && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) text.erase(0, 1);
}

CPlotFrame::Mapping CPlotFrame::MakeMapping() const {
  Mapping m;
  m.xOk = MapEnds(GetXAxisMin(), m_xMax, m_xLog, m.x0, m.x1);
  m.yOk = MapEnds(GetYAxisMin(), GetYAxisMax(), m_yLog, m.y0, m.y1);
  m.y2Ok = MapEnds(m_y2Min, m_y2Max, m_yLog, m.r0, m.r1);
  return m;
}

bool CPlotFrame::MapXUnit(const Mapping& m, double u, int& px) const {
  if (!m.xOk || !(u >= m.x0 && u <= m.x1)) return false;
  const double dx = (u - m.x0) * (m_rcPlot.right - m_rcPlot.left) / (m.x1 - m.x0);
  const double v = m_xReverse ? m_rcPlot.right - dx : m_rcPlot.left + dx;
  if (!FitsInt(v)) return false;
  px = static_cast<int>(v);
  return true;
}

bool CPlotFrame::MapYUnit(const Mapping& m, double u, int& py) const {
  if (!m.yOk || !(u >= m.y0 && u <= m.y1)) return false;
  const double v = m_rcPlot.bottom - (u - m.y0) * (m_rcPlot.bottom - m_rcPlot.top) / (m.y1 - m.y0);
  if (!FitsInt(v)) return false;
  py = static_cast<int>(v);
  return true;
}

bool CPlotFrame::MapPoint(const Mapping& m, double x, double y, DcPoint& pt) const {
  double xv, yv;
  int px, py;
  if (!MapValue(x, m_xLog, xv) || !MapValue(y, m_yLog, yv)) return false;
  if (!MapXUnit(m, xv, px) || !MapYUnit(m, yv, py)) return false;
  pt = {px, py};
  return true;
}

bool CPlotFrame::WorldToScreen(double x, double y, DcPoint& pt) const {
  return MapPoint(MakeMapping(), x, y, pt);
}

bool CPlotFrame::MapClip(const Mapping& m, double x, double y, double err, DcPoint& pt,
                         DcPoint& low, DcPoint& high, bool rightAxis) const {
  const bool yOk = rightAxis ? m.y2Ok : m.yOk;
  const double y0 = rightAxis ? m.r0 : m.y0;
  const double y1 = rightAxis ? m.r1 : m.y1;
  double xv, yv;
  if (!m.xOk || !yOk) return false;
  if (!MapValue(x, m_xLog, xv) || !MapValue(y, m_yLog, yv)) return false;
  if (xv < m.x0 || xv > m.x1 || yv < y0 || yv > y1) return false;
  const double w = m_rcPlot.right - m_rcPlot.left;
  const double h = m_rcPlot.bottom - m_rcPlot.top;
  const double dxv = (xv - m.x0) * w / (m.x1 - m.x0);
  if (!FitsInt(dxv)) return false;
  const int dx = static_cast<int>(dxv);
  const double py = m_rcPlot.bottom - (yv - y0) * h / (y1 - y0);
  if (!FitsInt(py)) return false;

  // Half-length of the bar in mapping units: d(log10 y) = 0.434 dy / y.
  double e = m_yLog ? 0.434 * err / y : err;
  if (!std::isfinite(e)) e = 0.0;
  const auto barY = [&](double v) {
    const double sy = m_rcPlot.bottom - (v - y0) * h / (y1 - y0);
    // Clamped in floating point, so a bar never leaves the plot area and no
    // huge or infinite end reaches the integer conversion.
    return static_cast<int>(std::clamp(sy, static_cast<double>(m_rcPlot.top),
                                       static_cast<double>(m_rcPlot.bottom)));
  };

  pt.x = m_xReverse ? m_rcPlot.right - dx : m_rcPlot.left + dx;
  pt.y = static_cast<int>(py);
  low.x = high.x = pt.x;
  low.y = barY(yv - e);
  high.y = barY(yv + e);
  return true;
}

bool CPlotFrame::WorldToScreenClip(double x, double y, double err, DcPoint& pt, DcPoint& low,
                                   DcPoint& high, bool rightAxis) const {
  return MapClip(MakeMapping(), x, y, err, pt, low, high, rightAxis);
}

CPlotFrame::Placement CPlotFrame::Place(const Mapping& m, const PlotPoint& p, bool rightAxis) const {
  const bool yOk = rightAxis ? m.y2Ok : m.yOk;
  double xv, yv;
  if (!m.xOk || !yOk || !MapValue(p.x, m_xLog, xv) || !MapValue(p.y, m_yLog, yv)) return Placement::Off;
  const double y0 = rightAxis ? m.r0 : m.y0;
  const double y1 = rightAxis ? m.r1 : m.y1;
  if (yv > y1) return Placement::Above;
  if (yv < y0) return Placement::Below;
  // Left and right as the axis is drawn (a reversed axis has its start on
  // the right).
  if (xv < m.x0) return m_xReverse ? Placement::Right : Placement::Left;
  if (xv > m.x1) return m_xReverse ? Placement::Left : Placement::Right;
  return Placement::Inside;
}

bool CPlotFrame::GetPointsInRect(const DcRect& rc, std::set<int>& indices) const {
  indices.clear();
  const Mapping m = MakeMapping();
  for (const PlotCurve& curve : m_curves) {
    for (size_t i = 0; i < curve.size(); ++i) {
      DcPoint pt;
      if (!MapPoint(m, curve[i].x, curve[i].y, pt)) continue;
      if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.top && pt.y < rc.bottom) {
        indices.insert(static_cast<int>(i));
      }
    }
  }
  return !indices.empty();
}

bool CPlotFrame::HitsPlot(DcPoint click) const {
  if (m_rcPlot.Width() <= 0 || m_rcPlot.Height() <= 0) return false;
  const int h = m_symbolSize / 2;
  return click.x >= m_rcPlot.left - h && click.x <= m_rcPlot.right + h && click.y >= m_rcPlot.top - h &&
         click.y <= m_rcPlot.bottom + h;
}

bool CPlotFrame::FindNearestPoint(DcPoint click, int& curve, int& point) const {
  curve = -1;
  point = -1;
  double best = std::numeric_limits<double>::max();
  const Mapping m = MakeMapping();
  for (size_t c = 0; c < m_curves.size(); ++c) {
    for (size_t i = 0; i < m_curves[c].size(); ++i) {
      DcPoint pt;
      if (!MapPoint(m, m_curves[c][i].x, m_curves[c][i].y, pt)) continue;
      const double dx = static_cast<double>(pt.x) - click.x;
      const double dy = static_cast<double>(pt.y) - click.y;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d < best) {
        best = d;
        curve = static_cast<int>(c);
        point = static_cast<int>(i);
      }
    }
  }
  return curve >= 0;
}

bool CPlotFrame::DrawsLegends() const { return m_showLegends && m_legends.size() >= 2 && m_legends.size() <= 4; }

std::vector<size_t> CPlotFrame::XBandLegends() const {
  const size_t n = m_legends.size();
  std::vector<size_t> found;
  if (!DrawsLegends()) return found;
  for (size_t i = n == 2 ? 0 : 2; i < n; ++i) found.push_back(i);
  return found;
}

bool CPlotFrame::HasRightLabels() const {
  const bool rightRange = m_y2Max != m_y2Min && !m_yLog;
  return m_uprightYLabels && !m_legends.empty() && (rightRange || !m_y2Title.empty());
}

bool CPlotFrame::LegendsFitBesideTitle(int width, int titleWidth, const std::vector<int>& legendWidths) const {
  namespace fl = frame_layout;
  const int titleLeft = (width - titleWidth) / 2;
  const int titleRight = titleLeft + titleWidth;
  if (!legendWidths.empty() && fl::kLegendInset + legendWidths[0] + fl::kTextGap > titleLeft) return false;
  if (legendWidths.size() > 1) {
    const int second = std::min(plot_detail::TruncToInt(fl::kSecondLegendAt * width), width - legendWidths[1]);
    if (titleRight + fl::kTextGap > second) return false;
  }
  return true;
}

double CPlotFrame::GetXAxisMin() const {
  return m_xLog && m_xPadDecades > 0 ? m_xMin / std::pow(10.0, m_xPadDecades) : m_xMin;
}

void CPlotFrame::SetLayout(const DcRect& page, int symbolSize) {
  m_xPadDecades = 0;
  m_titleEmCap = 0;
  LayOutYLabels(page, symbolSize);
  FitXLabels();
}

int CPlotFrame::XPadRoom() const {
  double lo = 0.0, hi = 0.0;
  if (!m_xLog || !(m_xMin > 0.0) || !CalcXDataRange(lo, hi)) return kMostPadDecades;
  const double room = std::floor(std::log10(10.0 * m_xMin / lo) + 1e-9);
  return std::isfinite(room) ? static_cast<int>(std::clamp(room, 0.0, static_cast<double>(kMostPadDecades))) : 0;
}

int CPlotFrame::YPadRoom() const {
  const double top = GetYAxisMax() / std::pow(10.0, m_yPadDecades);
  if (!m_yLog || !(m_dataPosMax > 0.0) || !(top > 0.0)) return kMostPadDecades;
  const double room = std::floor(std::log10(10.0 * m_dataPosMax / top) + 1e-9);
  return std::isfinite(room) ? static_cast<int>(std::clamp(room, 0.0, static_cast<double>(kMostPadDecades))) : 0;
}

void CPlotFrame::FitXLabels() {
  // A log x axis too short for a label at every decade labels every k-th;
  // where no k below its decades divides them, its low end moves out by a
  // decade or more, as the top of a log y axis does, but to no more than
  // a decade beyond the data there (the curves would stand squeezed into
  // a part of the plot): beyond that its labels run every k-th decade with
  // a last step of its own.
  if (!m_xLog || m_compact || m_labelKind < 0 || m_labelKind > 2 || m_xDivs < 2) return;
  const int from = m_xPadDecades;
  for (int pad = from; pad <= std::min(kMostPadDecades, XPadRoom()); ++pad) {
    m_xPadDecades = pad;
    if (EstimatedXLabels() >= 3) return;
  }
  m_xPadDecades = from;
}

void CPlotFrame::LayOutYLabels(const DcRect& page, int symbolSize) {
  // Turned y labels where they leave room for every label the axis needs,
  // else labels across (a frame with right-axis labels keeps them turned).
  m_flatYLabels = false;
  if (m_yPadDecades != 0) {
    m_yDivs -= m_yPadDecades;
    m_yPadDecades = 0;
  }
  LayOutBands(page, symbolSize);
  if (m_labelKind < 0 || m_labelKind > 2) return;
  if (m_uprightYLabels &&
      (m_yLabelsAcross || !YLabelsSuffice(EstimatedYLabels(m_rcYLabel.Width(), true), m_yDivs))) {
    m_flatYLabels = true;
    LayOutBands(page, symbolSize);
  }
  // A log axis too short for a label at every decade labels every k-th;
  // where no k below its decades divides them (seven decades), its top
  // moves up by a decade or two, so that the labels run at even steps
  // from end to end instead of standing at the two ends alone.
  // The top moves up to no more than a decade beyond the data, as the low
  // end of an x axis does (FitXLabels).
  if (!m_yLog || m_yDivs < 3) return;
  const auto endsAlone = [&] { return EstimatedYLabels(m_rcYLabel.Width(), TurnedYLabels()).size() < 3; };
  if (!endsAlone()) return;
  const int room = std::min(kMostPadDecades, YPadRoom());
  for (int pad = 1; pad <= room; ++pad) {
    m_yPadDecades = pad;
    ++m_yDivs;
    if (!endsAlone()) return;
  }
  m_yDivs -= m_yPadDecades;
  m_yPadDecades = 0;
}

void CPlotFrame::LayOutBands(const DcRect& page, int symbolSize) {
  namespace fl = frame_layout;
  const double w = page.right - page.left;
  const double h = page.bottom - page.top;
  const auto round = [](double v) { return plot_detail::RoundToInt(v); };
  m_rcCell = page;
  m_fontCellWidth = page.Width();
  m_fontCellHeight = page.Height();
  m_rcPlot = page;
  m_legendLine = false;
  m_xBandGrown = false;
  m_xLabelDrop = frame_layout::kXLabelTop;
  // Symbols in scale with a large frame's texts.
  const int shorter = static_cast<int>(std::max(0.0, std::min(w, h)));
  symbolSize = std::max({symbolSize, fl::kMinSymbolPixels, shorter / fl::kPagePerSymbol});
  int band;
  int titleBand = round(fl::kTitleBand * h);
  int xBand = round(fl::kXBand * h);
  if (!m_compact) {
    // A margin grows by what its band lacks for its texts at the smallest
    // size, but to no more than kMaxMarginShare of the page.
    const auto grown = [](int margin, int lack, double dim) {
      return std::max(margin, std::min(margin + std::max(lack, 0), static_cast<int>(fl::kMaxMarginShare * dim)));
    };
    const int line = fl::kMinLinePixels;
    band = round(fl::kYBand * w);
    const int yNeed = m_flatYLabels ? std::max(fl::kMinYBand, FlatYBandNeed(band, false)) : fl::kMinYBand;
    const int left = grown(round(fl::kSideMargin * w), yNeed - band, w);
    const int side = round(fl::kSideMargin * w);
    const int rightNeed =
        HasRightLabels() ? (m_flatYLabels ? std::max(fl::kMinRightBand, FlatYBandNeed(band, true)) : fl::kMinRightBand) : 0;
    const int right = grown(side, rightNeed - side, w);
    band += left - round(fl::kSideMargin * w);

    // The legends of the x band beside the x title, as wide as the layout
    // can tell before drawing.
    const std::vector<size_t> xLegends = XBandLegends();
    if (!xLegends.empty()) {
      const int em = fl::FontPixels(
          fl::FontTenths(xBand, fl::kXTitleFontShare, 720, kDcLogPixels, fl::kMaxAxisTitlePixels), kDcLogPixels);
      const auto width = [&](size_t chars) { return plot_detail::RoundToInt(chars * em * fl::kCharWidthShare); };
      std::vector<int> widths;
      for (size_t i : xLegends) widths.push_back(width(std::char_traits<char>::length(fl::kLegendLead) + m_legends[i].size()));
      m_legendLine = !LegendsFitBesideTitle(static_cast<int>(w) - left - right, width(m_xTitle.size()), widths);
    }
    // Legends in the title band stand above the symbols of points on the
    // plot's top edge (coherences of 1), never on them.
    const bool titleLegends = DrawsLegends() && m_legends.size() > 2;
    // A title wider than the plot reaches out over the y band, where the
    // label of the axis's top value reaches up past the plot's corner: the
    // band then holds the title above that label.
    const int titleEm = fl::FontPixels(
        fl::FontTenths(titleBand, fl::kTitleFontShare, 720, kDcLogPixels, fl::kMaxTitlePixels), kDcLogPixels);
    const int plotWidth = static_cast<int>(w) - left - right;
    const bool wideTitle = !titleLegends && plot_detail::RoundToInt(m_title.size() * titleEm * fl::kTitleCharWidthShare) >
                                                plotWidth;
    const int titleNeed = (titleLegends ? 2 : 1) * line + fl::kBandGap + (titleLegends ? SymbolReach(symbolSize) : 0) +
                          (wideTitle ? EstimatedEndReach(band, true) : 0);
    // The tick labels, the x title (or the legends alone) and the legends'
    // own line.
    const int xLines = 1 + (!m_xTitle.empty() || !xLegends.empty() ? 1 : 0) + (m_legendLine ? 1 : 0);
    // A line of the x title's (and legends') font, as large as the band's
    // share makes it: a character cell a little over its em and the gap
    // the title keeps.
    const int xTitleEm = fl::FontPixels(
        fl::FontTenths(xBand, fl::kXTitleFontShare, 720, kDcLogPixels, fl::kMaxAxisTitlePixels), kDcLogPixels);
    const int xTitleLine = std::max(line, static_cast<int>(std::ceil(xTitleEm * fl::kLineShare)) + 2 * fl::kBandGap);
    // The x labels stand below the symbols of points on the bottom edge and
    // below the half of the bottom y label that reaches past it, over which
    // the x label of the axis's end reaches out at the corner; the top y
    // label's half reaches up past the plot into the top margin.
    const int drop = std::max({fl::kXLabelTop, SymbolReach(symbolSize) + 1,
                               EstimatedEndReach(band, false) + fl::kCornerGap});
    const int xNeed = fl::kMinTickLinePixels + (xLines - 1) * xTitleLine + fl::kBandGap + drop;
    m_xBandGrown = xNeed > xBand;
    // Above and below, a band that lacks room for its texts first takes
    // what its margin holds beyond it (the room between frames one above
    // the other), then grows the margin, so that a small frame keeps the
    // most of its height for its plot.
    const int endMargin = round(fl::kEndMargin * h);
    const auto grownTo = [&](int need) {
      return std::max(endMargin, std::min(need, static_cast<int>(fl::kMaxMarginShare * h)));
    };
    const int top = titleNeed > titleBand ? grownTo(std::max(titleNeed, EstimatedEndReach(band, true)))
                                          : grown(endMargin, EstimatedEndReach(band, true) - endMargin, h);
    const int bottom = xNeed > xBand ? grownTo(xNeed) : endMargin;
    titleBand = titleNeed > titleBand ? std::min(titleNeed, top) : titleBand + (top - endMargin);
    xBand = xNeed > xBand ? std::min(xNeed, bottom) : xBand;
    // The x labels stand below the reach of the symbols where the band has
    // room for that, else as far down as it has.
    m_xLabelDrop = std::clamp(xBand - (xNeed - drop), fl::kXLabelTop, drop);
    m_rcPlot.left += left;
    m_rcPlot.right -= right;
    m_rcPlot.top += top;
    m_rcPlot.bottom -= bottom;
  } else {
    m_rcPlot.left += round(fl::kCompactSideMargin * w);
    m_rcPlot.right -= round(fl::kCompactSideMargin * w);
    const int shift = plot_detail::TruncToInt(fl::kCompactShift * w);
    m_rcPlot.left += shift;
    m_rcPlot.right += shift;
    band = plot_detail::TruncToInt(round(fl::kYBand * w) * fl::kCompactYBand);
  }
  m_rcYLabel = {m_rcPlot.left - band, m_rcPlot.top, m_rcPlot.left, m_rcPlot.bottom};
  m_rcTitle = {m_rcPlot.left, m_rcPlot.top - titleBand, m_rcPlot.right, m_rcPlot.top};
  m_rcXLabel = {m_rcPlot.left, m_rcPlot.bottom, m_rcPlot.right, m_rcPlot.bottom + xBand};
  m_symbolSize = symbolSize;
}
