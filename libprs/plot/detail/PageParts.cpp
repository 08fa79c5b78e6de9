#include "libprs/plot/detail/PageParts.h"

#include "libprs/plot/PlotFrame.h"
#include "libprs/plot/detail/AxisMath.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtFreq.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <locale>
#include <sstream>

namespace plot_detail {

namespace {

// Beyond this many decimals a small value is written as an exponent.
constexpr int kMostDecimals = 8;

}  // namespace

DcRect DrawPageTitle(Dc& dc, const DcRect& page, const std::string& title, bool enabled) {
  if (title.empty()) return page;
  const DcRect strip{page.left, page.top, page.right, page.top + TruncToInt(0.06 * page.Height())};
  dc.SetTextColor(enabled ? kDcBlack : DcColor(255, 0, 0));
  dc.DrawText(enabled ? title : title + " (Disabled)", strip,
              DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  dc.SetTextColor(kDcBlack);
  return {page.left, strip.bottom, page.right, page.bottom};
}

DcRect DrawNoiseBands(Dc& dc, const DcRect& page, const std::string& title,
                      const std::string& limitText) {
  DcRect area = DrawPageTitle(dc, page, title, true);
  if (!limitText.empty()) {
    const DcRect band{area.left, area.bottom - TruncToInt(0.045 * area.Height()), area.right,
                      area.bottom};
    dc.DrawText(limitText, band, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
    area.bottom = band.top;
  }
  return area;
}

std::string SignificantText(double value, int decimals) {
  if (value != 0.0 && std::isfinite(value)) {
    const int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    decimals = std::max(decimals, 1 - magnitude);
    if (decimals > kMostDecimals) {
      std::ostringstream out;
      out.imbue(std::locale::classic());
      out << std::setprecision(2) << value;
      return out.str();
    }
  }
  return DoubleToString(value, decimals, false);
}

bool MakeAverageNote(const CPlotFrame& frame, int decimals, const char* unit, double& average,
                     std::string& note) {
  note.clear();
  if (!frame.GetCurveAverage(average)) return false;
  note = " (Avg=" + SignificantText(average, decimals) + unit;
  return true;
}

void SpanDataDecades(std::initializer_list<CPlotFrame*> frames) {
  bool any = false;
  double lo = 0.0;
  double hi = 0.0;
  for (const CPlotFrame* frame : frames) {
    double a, b;
    if (!frame->CalcXDataRange(a, b)) continue;
    lo = any ? std::min(lo, a) : a;
    hi = any ? std::max(hi, b) : b;
    any = true;
  }
  if (!any) return;
  for (CPlotFrame* frame : frames) frame->SetXSpan(lo, hi);
}

bool HasPoint(const CPlotFrame& frame, int c, int i) {
  return c >= 0 && i >= 0 && static_cast<size_t>(c) < frame.m_curves.size() &&
         static_cast<size_t>(i) < frame.m_curves[static_cast<size_t>(c)].size();
}

void TurnRecordQuarter(CMtFreq& record) {
  const double a1 = NormalizeAngle360(record.m_angle);
  const double a2 = NormalizeAngle360(a1 < 90.0 ? a1 + 90.0 : a1 - 90.0);
  record.m_angle =
      record.HasStack() ? record.m_crossPow.Rotate(a1, a2) : record.m_tensor.Rotate(a1, a2);
  for (CCrossPow& segment : record.m_segments) segment.RotateToAngle(a1);
}

}  // namespace plot_detail
