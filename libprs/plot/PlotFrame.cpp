// Graph frame: model, ranges, tick labels and the value-to-pixel mapping.
#include "libprs/plot/PlotFrame.h"

#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/FrameLayout.h"
#include "libprs/common/Ascii.h"
#include "libprs/common/NumberHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>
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
  if (m_yLog && top > 0.0) top = std::pow(10.0, std::ceil(std::log10(top)));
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
  return true;
}

void CPlotFrame::SetMode(int kind, bool fitData, bool withBeta, double xA, double xB, double yA,
                         double yB, double y2A, double y2B) {
  switch (kind) {
    case 0:
      SetRange(xA, xB, yA, yB, true, true, true, fitData, 0.0, 0.0);
      m_xTitle = "Frequency(Hz)";
      m_yTitle = "App. Resistivity(ohm.m)";
      break;
    case 1: {
      // The division count follows the span of the phase axis; it is taken
      // unsigned so that a range passed high end first still gets a grid.
      if (yA >= -90.0) {
        SetRange(xA, xB, yA, yB, true, false, true, fitData, 0.0, 0.0);
        m_yDivs = plot_detail::TruncToInt(std::fabs(yB - yA) / 15.0 + 0.5);
      } else {
        SetRange(xA, xB, -180.0, yB, true, false, true, fitData, 0.0, 0.0);
        m_yDivs = plot_detail::TruncToInt(std::fabs(yB + 180.0) / 45.0 + 0.5);
      }
      m_xTitle = "Frequency(Hz)";
      m_yTitle = "Imp. Phase(degree)";
      break;
    }
    case 3:
      SetRange(xA, xB, yA, yB, true, true, false, fitData, 0.0, 0.0);
      m_xTitle = "Depth(m)";
      m_yTitle = "Bostick Resistivity(ohm.m)";
      break;
    case 4:
      SetRange(xA, xB, yA, yB, true, false, true, fitData, y2A, y2B);
      m_yDivs = 4;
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

void CPlotFrame::SetTitles(const std::string& title, const std::string& xTitle,
                           const std::string& yTitle, const std::vector<std::string>& legends,
                           const std::string& y2Title) {
  if (&title != &m_title) m_title = title;
  if (&xTitle != &m_xTitle) m_xTitle = xTitle;
  if (&yTitle != &m_yTitle) m_yTitle = yTitle;
  if (&legends != &m_legends) m_legends = legends;
  if (&y2Title != &m_y2Title) m_y2Title = y2Title;
}

void CPlotFrame::FormatTickLabel(double value, std::string& text) const {
  if (std::fabs(value) < 1e-14) value = 0.0;
  switch (m_labelKind) {
    case 0:
      if ((value > 1.0 || value < -1.0 || value == 0.0) && m_wholeLabels) {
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
      break;
  }
  text = std::string(TrimSpace(text));
}

CPlotFrame::Mapping CPlotFrame::MakeMapping() const {
  Mapping m;
  m.xOk = MapEnds(m_xMin, m_xMax, m_xLog, m.x0, m.x1);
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

void CPlotFrame::SetLayout(const DcRect& page, int symbolSize) {
  namespace fl = frame_layout;
  const double w = page.right - page.left;
  const double h = page.bottom - page.top;
  const auto round = [](double v) { return plot_detail::RoundToInt(v); };
  m_rcPlot = page;
  int band;
  if (!m_compact) {
    m_rcPlot.left += round(fl::kSideMargin * w);
    m_rcPlot.right -= round(fl::kSideMargin * w);
    m_rcPlot.top += round(fl::kEndMargin * h);
    m_rcPlot.bottom -= round(fl::kEndMargin * h);
    band = round(fl::kYBand * w);
  } else {
    m_rcPlot.left += round(fl::kCompactSideMargin * w);
    m_rcPlot.right -= round(fl::kCompactSideMargin * w);
    const int shift = plot_detail::TruncToInt(fl::kCompactShift * w);
    m_rcPlot.left += shift;
    m_rcPlot.right += shift;
    band = plot_detail::TruncToInt(round(fl::kYBand * w) * fl::kCompactYBand);
  }
  m_rcYLabel = {m_rcPlot.left - band, m_rcPlot.top, m_rcPlot.left, m_rcPlot.bottom};
  m_rcTitle = {m_rcPlot.left, m_rcPlot.top - round(fl::kTitleBand * h), m_rcPlot.right, m_rcPlot.top};
  m_rcXLabel = {m_rcPlot.left, m_rcPlot.bottom, m_rcPlot.right, m_rcPlot.bottom + round(fl::kXBand * h)};
  m_symbolSize = symbolSize;
}
