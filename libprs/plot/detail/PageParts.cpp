#include "libprs/plot/detail/PageParts.h"

#include "libprs/plot/PlotFrame.h"
#include "libprs/plot/detail/AxisMath.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtFreq.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>

namespace plot_detail {

namespace {

// Beyond this many decimals a small value is written as an exponent.
constexpr int kMostDecimals = 8;
// From this magnitude on an average is written as an exponent: four
// significant digits of a larger number would end in zeros that look
// measured.
constexpr double kExponentAverageFrom = 1e4;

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

void DrawFittedTitle(Dc& dc, const std::string& text, DcFont font, const DcRect& box) {
  constexpr int kMinTitleCellPixels = 14;
  const DcFont old = dc.SelectFont(font);
  const int width = std::abs(box.right - box.left);
  const int cx = dc.GetTextExtent(text).cx;
  if (cx > width && cx > 0 && font.height != 0) {
    // The least height in logical units whose cell is that many pixels.
    const int unit = std::max(1, std::abs(dc.LPtoDP({0, 1000}).y - dc.LPtoDP({0, 0}).y));
    const int least = (kMinTitleCellPixels * 1000 + unit - 1) / unit;
    const int sign = font.height < 0 ? -1 : 1;
    const int fitted = TruncToInt(std::abs(font.height) * static_cast<double>(width) / cx);
    font.height = sign * std::max(fitted, std::min(least, std::abs(font.height)));
    dc.SelectFont(font);
  }
  dc.DrawText(text, box, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine | DcFormat::NoClip);
  dc.SelectFont(old);
}

DcRect NoiseGraphArea(const DcRect& page, bool title, bool limitText) {
  DcRect area = page;
  if (title) area.top += TruncToInt(0.06 * page.Height());
  if (limitText) area.bottom -= TruncToInt(0.045 * area.Height());
  return area;
}

DcRect DrawNoiseBands(Dc& dc, const DcRect& page, const std::string& title,
                      const std::string& limitText, int leastEm) {
  const DcRect area = NoiseGraphArea(page, !title.empty(), !limitText.empty());
  if (!title.empty()) {
    const DcRect strip{page.left, page.top, page.right, area.top};
    const DcTextMetrics tm = dc.GetTextMetrics();
    const int em = tm.height - tm.internalLeading;
    DcFont font = dc.GetFont();
    const DcFont old = font;
    if (leastEm > em) {
      // As large as the graphs' titles, but within the strip's height and
      // the page's width.
      font.height = -std::min(leastEm, strip.Height() * 3 / 4);
      dc.SelectFont(font);
      const int width = dc.GetTextExtent(title).cx;
      if (width > page.Width() && width > 0) {
        font.height = -std::max(em, TruncToInt(-font.height * static_cast<double>(page.Width()) / width));
        dc.SelectFont(font);
      }
    }
    dc.DrawText(title, strip, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
    dc.SelectFont(old);
  }
  if (!limitText.empty()) {
    const DcRect band{area.left, area.bottom, area.right, page.bottom};
    dc.DrawText(limitText, band, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  }
  return area;
}

int FrameTitleEm(const Dc& dc, const CPlotFrame& frame, bool smallTitle) {
  const DcFont font = frame.CreateFonts(dc, smallTitle).title;
  return font.height < 0 ? -font.height : font.height * 8 / 9;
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

bool MakeAverageNote(const CPlotFrame& frame, const char* unit, double& average, std::string& note) {
  note.clear();
  if (!frame.GetCurveAverage(average)) return false;
  // Four significant digits: decimals by the value's magnitude; from 10^4
  // up, as an exponent (1.022e9), not every digit of the number.
  std::string text;
  // (A value that four digits round up to 10^4 counts as from 10^4.)
  if (std::isfinite(average) && std::fabs(average) >= kExponentAverageFrom - 0.5) {
    int exponent = static_cast<int>(std::floor(std::log10(std::fabs(average))));
    double mantissa = average / std::pow(10.0, exponent);
    if (std::fabs(std::round(mantissa * 1000.0) / 1000.0) >= 10.0) {
      mantissa /= 10.0;
      ++exponent;
    }
    text = DoubleToString(mantissa, 3, false) + "e" + std::to_string(exponent);
  } else {
    int decimals = 0;
    if (average != 0.0 && std::isfinite(average)) {
      decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(std::fabs(average)))));
    }
    text = SignificantText(average, decimals);
  }
  note = " (Avg=" + text + unit;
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

namespace {

// Cells that the integer split of a page makes a pixel or two apart in
// size count as one size.
constexpr int kSameCellSlack = 2;

// The frames' plot areas placed alike in their cells: frames whose cells
// are as high (a row, or frames one above the other in cells of one size)
// take the largest top and bottom margins and title and x bands among
// them, frames whose cells are as wide the largest side margins and y
// band. Their plots are then as high (or wide), their bands hold the same
// fonts, and the frames of one row have their plots' edges on one line.
void AlignBands(const std::vector<CPlotFrame*>& frames) {
  std::vector<CPlotFrame*> laid;
  for (CPlotFrame* f : frames) {
    if (!f->m_compact) laid.push_back(f);
  }
  const auto groups = [](std::vector<CPlotFrame*> list, auto size) {
    std::vector<std::vector<CPlotFrame*>> out;
    while (!list.empty()) {
      const int s = size(*list.front());
      std::vector<CPlotFrame*> group;
      std::vector<CPlotFrame*> rest;
      for (CPlotFrame* f : list) (std::abs(size(*f) - s) <= kSameCellSlack ? group : rest).push_back(f);
      out.push_back(std::move(group));
      list = std::move(rest);
    }
    return out;
  };
  for (const std::vector<CPlotFrame*>& group : groups(laid, [](const CPlotFrame& f) { return f.m_rcCell.Height(); })) {
    int top = 0, bottom = 0, title = 0, xBand = 0, drop = 0;
    int fontHeight = group.front()->m_rcCell.Height();
    bool grown = false;
    for (const CPlotFrame* f : group) {
      fontHeight = std::min(fontHeight, f->m_rcCell.Height());
      top = std::max(top, f->m_rcPlot.top - f->m_rcCell.top);
      bottom = std::max(bottom, f->m_rcCell.bottom - f->m_rcPlot.bottom);
      title = std::max(title, f->m_rcTitle.Height());
      xBand = std::max(xBand, f->m_rcXLabel.Height());
      drop = std::max(drop, f->m_xLabelDrop);
      grown = grown || f->m_xBandGrown;
    }
    for (CPlotFrame* f : group) {
      f->m_fontCellHeight = fontHeight;
      f->m_rcPlot.top = f->m_rcCell.top + top;
      f->m_rcPlot.bottom = std::max(f->m_rcPlot.top + 1, f->m_rcCell.bottom - bottom);
      f->m_xLabelDrop = drop;
      f->m_xBandGrown = grown;
      f->m_rcTitle.top = f->m_rcPlot.top - title;
      f->m_rcTitle.bottom = f->m_rcPlot.top;
      f->m_rcXLabel.top = f->m_rcPlot.bottom;
      f->m_rcXLabel.bottom = f->m_rcPlot.bottom + xBand;
      f->m_rcYLabel.top = f->m_rcPlot.top;
      f->m_rcYLabel.bottom = f->m_rcPlot.bottom;
    }
  }
  for (const std::vector<CPlotFrame*>& group : groups(laid, [](const CPlotFrame& f) { return f.m_rcCell.Width(); })) {
    int left = 0, right = 0, yBand = 0;
    int fontWidth = group.front()->m_rcCell.Width();
    for (const CPlotFrame* f : group) {
      fontWidth = std::min(fontWidth, f->m_rcCell.Width());
      left = std::max(left, f->m_rcPlot.left - f->m_rcCell.left);
      right = std::max(right, f->m_rcCell.right - f->m_rcPlot.right);
      yBand = std::max(yBand, f->m_rcYLabel.Width());
    }
    for (CPlotFrame* f : group) {
      f->m_fontCellWidth = fontWidth;
      f->m_rcPlot.left = f->m_rcCell.left + left;
      f->m_rcPlot.right = std::max(f->m_rcPlot.left + 1, f->m_rcCell.right - right);
      f->m_rcYLabel.left = f->m_rcPlot.left - yBand;
      f->m_rcYLabel.right = f->m_rcPlot.left;
      f->m_rcTitle.left = f->m_rcXLabel.left = f->m_rcPlot.left;
      f->m_rcTitle.right = f->m_rcXLabel.right = f->m_rcPlot.right;
    }
  }
}

}  // namespace

void MatchFrames(Dc& dc, const std::vector<CPlotFrame*>& frames) {
  std::vector<CPlotFrame*> drawn;
  for (CPlotFrame* frame : frames) {
    if (frame == nullptr || frame->m_curves.empty()) continue;
    frame->m_minorX = frame->m_minorY = -1;
    frame->m_xDropFloor = 0;
    drawn.push_back(frame);
  }
  // The y labels stand alike: across in every frame once one of them needs
  // it (each frame laid out again in its own cell).
  for (CPlotFrame* frame : drawn) {
    if (!frame->m_yLabelsAcross) continue;
    frame->m_yLabelsAcross = false;
    frame->SetLayout(frame->m_rcCell, frame->m_symbolSize);
  }
  const bool across = std::any_of(drawn.begin(), drawn.end(), [](const CPlotFrame* f) { return f->m_flatYLabels; });
  for (CPlotFrame* frame : drawn) {
    if (!across || !frame->TurnedYLabels()) continue;
    frame->m_yLabelsAcross = true;
    frame->SetLayout(frame->m_rcCell, frame->m_symbolSize);
  }
  AlignBands(drawn);
  // Frames of one x axis add as many decades to it (as their plots now
  // stand and their labels are drawn), so that they keep one scale.
  for (CPlotFrame* frame : drawn) frame->FitXLabels(dc);
  for (CPlotFrame* frame : drawn) {
    for (const CPlotFrame* other : drawn) {
      if (frame->m_xLog && other->m_xLog && other->m_xMin == frame->m_xMin && other->m_xMax == frame->m_xMax) {
        frame->m_xPadDecades = std::max(frame->m_xPadDecades, other->m_xPadDecades);
      }
    }
  }
  bool minorX = true;
  bool minorY = true;
  for (const CPlotFrame* frame : drawn) {
    if (frame->m_xLog) minorX = minorX && frame->MinorGridFits(true);
    if (frame->m_yLog) minorY = minorY && frame->MinorGridFits(false);
  }
  std::vector<int> drops;
  for (const CPlotFrame* frame : drawn) drops.push_back(frame->LaidXLabelDrop(dc));
  for (size_t i = 0; i < drawn.size(); ++i) {
    drawn[i]->m_minorX = minorX ? 1 : 0;
    drawn[i]->m_minorY = minorY ? 1 : 0;
    // The frames whose plots end on the same line, and those in cells as
    // high, share the lowest drop: their x labels and x titles stand alike.
    int floor = 0;
    for (size_t j = 0; j < drawn.size(); ++j) {
      const bool alike = drawn[j]->m_rcPlot.bottom == drawn[i]->m_rcPlot.bottom ||
                         (!drawn[i]->m_compact && !drawn[j]->m_compact &&
                          std::abs(drawn[j]->m_rcCell.Height() - drawn[i]->m_rcCell.Height()) <= kSameCellSlack);
      if (alike) floor = std::max(floor, drops[j]);
    }
    drawn[i]->m_xDropFloor = floor;
  }
  std::vector<std::pair<CPlotFrame*, std::string>> titled;
  for (CPlotFrame* frame : drawn) titled.emplace_back(frame, std::string());
  MatchTitles(dc, titled, false);
}

void MatchTitles(Dc& dc, const std::vector<std::pair<CPlotFrame*, std::string>>& titled, bool smallTitle) {
  int least = 0;
  for (const auto& [frame, suffix] : titled) {
    if (frame == nullptr || frame->m_curves.empty()) continue;
    frame->m_titleEmCap = 0;
    const int em = frame->TitleEm(dc, smallTitle, suffix);
    least = least == 0 ? em : std::min(least, em);
  }
  for (const auto& [frame, suffix] : titled) {
    if (frame != nullptr && !frame->m_curves.empty()) frame->m_titleEmCap = least;
  }
}

std::string YxPhaseLegend(const std::string& modeMark, bool firstQuadrant) {
  return std::string("PhsYX") + (firstQuadrant ? "+180" : "") + modeMark;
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
