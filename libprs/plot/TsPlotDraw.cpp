// Time-series display: the time view and the spectrum view of a record.
// Integer layout arithmetic truncates, as the page was laid out on Windows.
#include "libprs/plot/TsPlot.h"

#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/plot/TsSpectra.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned kCentred = DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine;
constexpr DcColor kRed{255, 0, 0};

// An offset in pixels, truncated toward zero, kept within +-limit (a damaged
// sample or a zero reference amplitude gives no number or an infinite one).
int PixelOffset(double value, int limit) {
  if (std::isnan(value)) return 0;
  return static_cast<int>(std::trunc(std::clamp(value, -static_cast<double>(limit), static_cast<double>(limit))));
}

// Drops the points of a trace that draw nothing new: of a run of points on
// one pixel row only the first, the leftmost, the rightmost and the last
// stay, in their order, so the line covers the same pixels.
void ThinRows(std::vector<DcPoint>& points) {
  std::vector<DcPoint> kept;
  kept.reserve(points.size());
  for (std::size_t i = 0; i < points.size();) {
    std::size_t end = i;
    std::size_t left = i;
    std::size_t right = i;
    while (end < points.size() && points[end].y == points[i].y) {
      if (points[end].x < points[left].x) left = end;
      if (points[end].x > points[right].x) right = end;
      ++end;
    }
    std::size_t picks[] = {i, std::min(left, right), std::max(left, right), end - 1};
    for (std::size_t k = 0; k < 4; ++k) {
      if (k == 0 || picks[k] != picks[k - 1]) kept.push_back(points[picks[k]]);
    }
    i = end;
  }
  points.swap(kept);
}

// The columns of count samples (PixelOffset of sample x factor x width /
// divisor, kept within +-limit, added to the centre and kept within left and
// right), two at a time where SSE2 runs: the same rounding as one at a time.
void TraceColumns(const float* samples, std::size_t count, double factor, double width, double divisor, int limit,
                  int centre, int left, int right, int* xs) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128d f = _mm_set1_pd(factor);
  const __m128d w = _mm_set1_pd(width);
  const __m128d d = _mm_set1_pd(divisor);
  const __m128d low = _mm_set1_pd(-static_cast<double>(limit));
  const __m128d high = _mm_set1_pd(static_cast<double>(limit));
  const __m128d mid = _mm_set1_pd(centre);
  const __m128d first = _mm_set1_pd(left);
  const __m128d end = _mm_set1_pd(right);
  for (; k + 2 <= count; k += 2) {
    __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + k))));
    v = _mm_div_pd(_mm_mul_pd(_mm_mul_pd(v, f), w), d);
    const __m128d nan = _mm_cmpunord_pd(v, v);
    v = _mm_andnot_pd(nan, _mm_min_pd(_mm_max_pd(v, low), high));
    const __m128d offset = _mm_cvtepi32_pd(_mm_cvttpd_epi32(v));
    const __m128d x = _mm_min_pd(_mm_max_pd(_mm_add_pd(mid, offset), first), end);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(xs + k), _mm_cvttpd_epi32(x));
  }
#endif
  for (; k < count; ++k) {
    xs[k] = std::clamp(centre + PixelOffset(samples[k] * factor * width / divisor, limit), left, right);
  }
}

// The columns of count spectrum values: left + PixelOffset((value - low) x
// width / divisor, limit), two at a time where SSE2 runs.
void SpectrumColumns(const float* values, std::size_t count, double low, double width, double divisor, int limit,
                     int left, int* xs) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128d l = _mm_set1_pd(low);
  const __m128d w = _mm_set1_pd(width);
  const __m128d d = _mm_set1_pd(divisor);
  const __m128d bottom = _mm_set1_pd(-static_cast<double>(limit));
  const __m128d top = _mm_set1_pd(static_cast<double>(limit));
  const __m128i first = _mm_set1_epi32(left);
  for (; k + 2 <= count; k += 2) {
    __m128d v = _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + k))));
    v = _mm_div_pd(_mm_mul_pd(_mm_sub_pd(v, l), w), d);
    const __m128d nan = _mm_cmpunord_pd(v, v);
    v = _mm_andnot_pd(nan, _mm_min_pd(_mm_max_pd(v, bottom), top));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(xs + k), _mm_add_epi32(first, _mm_cvttpd_epi32(v)));
  }
#endif
  for (; k < count; ++k) xs[k] = left + PixelOffset((values[k] - low) * width / divisor, limit);
}

// Calls run(first, last, y) for each run of indices from first on whose
// values lie in the window (inWindow) and share the row y (row); both must
// be monotone: the window holds one stretch of indices, the rows rise.
template <typename InWindow, typename Row, typename Run>
void ForEachRowRun(std::size_t first, std::size_t size, InWindow inWindow, Row row, Run run) {
  std::size_t j = first;
  while (j < size && inWindow(j)) {
    const int y = row(j);
    const auto inRun = [&](std::size_t k) { return k < size && inWindow(k) && row(k) == y; };
    std::size_t last = j;
    std::size_t step = 1;
    while (inRun(last + step)) {
      last += step;
      step *= 2;
    }
    for (; step > 0; step /= 2) {
      if (inRun(last + step)) last += step;
    }
    run(j, last, y);
    j = last + 1;
  }
}

// Appends what ThinRows keeps of a run of points on row y whose x are xs:
// the first, the leftmost, the rightmost and the last, in their order.
void AddThinnedRun(std::vector<DcPoint>& out, const int* xs, std::size_t count, int y) {
  int lowest = xs[0];
  int highest = xs[0];
  for (std::size_t k = 1; k < count; ++k) {
    lowest = std::min(lowest, xs[k]);
    highest = std::max(highest, xs[k]);
  }
  // The first of the leftmost, the first of the rightmost.
  std::size_t left = 0;
  while (xs[left] != lowest) ++left;
  std::size_t right = 0;
  while (xs[right] != highest) ++right;
  const std::size_t picks[] = {0, std::min(left, right), std::max(left, right), count - 1};
  for (std::size_t k = 0; k < 4; ++k) {
    if (k == 0 || picks[k] != picks[k - 1]) out.push_back({xs[picks[k]], y});
  }
}

// The columns a trace of a column from left to right may take: a margin of
// a character on each side, but no more than a tenth of the half column (so
// that an automatic gain's nine tenths stay inside) and never less than 4
// pixels (room for the clip mark beside the separator).
struct TraceBand {
  int low = 0;
  int high = 0;
};

TraceBand MakeTraceBand(int left, int right, int charWidth) {
  const int margin = std::max(4, std::min(charWidth, (right - left) / 20));
  return {left + margin, std::max(left + margin, right - margin)};
}

// Puts the columns of a run of samples on row y that lie beyond the band on
// its edges (they were kept within one pixel of it), noting the row once per
// edge in clipped.
void ClipToBand(int* xs, std::size_t count, const TraceBand& band, int y, std::array<std::vector<int>, 2>& clipped) {
  bool low = false;
  bool high = false;
  for (std::size_t k = 0; k < count; ++k) {
    if (xs[k] < band.low) {
      xs[k] = band.low;
      low = true;
    } else if (xs[k] > band.high) {
      xs[k] = band.high;
      high = true;
    }
  }
  for (int edge = 0; edge < 2; ++edge) {
    std::vector<int>& rows = clipped[static_cast<std::size_t>(edge)];
    if ((edge == 0 ? low : high) && (rows.empty() || rows.back() != y)) rows.push_back(y);
  }
}

// The marks of clipped rows: a red line of 2 pixels in the margin beside
// the band's edge over each stretch of neighbouring clipped rows.
void DrawClipMarks(Dc& dc, const TraceBand& band, const std::array<std::vector<int>, 2>& clipped) {
  const DcPen old = dc.SelectPen({DcPenStyle::Solid, 2, kRed});
  for (int edge = 0; edge < 2; ++edge) {
    const std::vector<int>& rows = clipped[static_cast<std::size_t>(edge)];
    const int x = edge == 0 ? band.low - 2 : band.high + 2;
    for (std::size_t i = 0; i < rows.size();) {
      std::size_t end = i + 1;
      while (end < rows.size() && rows[end] - rows[end - 1] <= 1) ++end;
      dc.MoveTo(x, rows[i]);
      dc.LineTo(x, rows[end - 1] + 1);
      i = end;
    }
  }
  dc.SelectPen(old);
}

// The least and the largest finite value of the spectra (0 and 10 without
// any), the range their dB axis must hold.
std::pair<double, double> ValueRange(const std::vector<std::vector<float>>& spectra) {
  double lo = 0.0;
  double hi = 0.0;
  if (!GetSpectraExtent(spectra, lo, hi)) return {0.0, 10.0};
  if (lo == hi) return {lo - 5.0, hi + 5.0};
  return {lo, hi};
}

// At most this many steps along a column's dB axis.
constexpr int kMostDbSteps = 1000;

// The reference of the spectra's decibels: the samples are volts.
constexpr const char* kDbReference = " (dB re 1 V)";

}  // namespace

void CTsPlot::PrepareDC(Dc& dc) {
  const DcTextMetrics tm = dc.GetTextMetrics();
  m_charWidth = tm.aveCharWidth;
  m_lineHeight = tm.height + tm.externalLeading;
  m_gridPen = {DcPenStyle::Dash, 1, DcColor(0, 0, 255)};
  m_tracePen = {DcPenStyle::Solid, 1, DcColor(0, 128, 128)};
}

bool CTsPlot::BeginLayout(const DcRect& client) {
  const int cw = m_charWidth;
  const int lh = m_lineHeight;
  const std::vector<std::vector<float>>& data = m_tsFile.m_file.m_chData;
  if (cw <= 0 || lh <= 0 || data.empty() || data[0].empty()) return false;
  if (client.Width() < 10 * cw || client.Height() < 10 * lh) return false;
  m_rcPlot = {12 * cw, 2 * lh, client.right - 2 * cw, client.bottom - 2 * lh};
  return true;
}

void CTsPlot::DrawGrid(Dc& dc, const DcRect& client, int divisions, double start, double width, double scale,
                       int decimals, const char* unit) {
  const DcRect& rc = m_rcPlot;
  const int lh = m_lineHeight;
  for (int i = 0; i <= divisions; ++i) {
    const int y = rc.top + rc.Height() * i / divisions;
    if (i > 0 && i < divisions) {
      const DcPen old = dc.SelectPen(m_gridPen);
      dc.MoveTo(rc.left, y);
      dc.LineTo(rc.right, y);
      dc.SelectPen(old);
    }
    const double label = start * scale + width * i * scale / divisions;
    dc.DrawText(DoubleToString(label, decimals, false), {client.left, y - lh / 2, rc.left - 1, y + lh / 2}, kCentred);
  }
  dc.DrawText(unit, {client.left, rc.bottom + lh / 2, rc.left, rc.bottom + 3 * lh / 2}, kCentred);
}

void CTsPlot::DrawInfoLine(Dc& dc, const DcRect& client, const char* corner) {
  const CZr7TsFile& file = m_tsFile.m_file;
  std::string time;
  GetRecordTimeText(&time);
  std::string text = "S/N: " + std::to_string(file.m_head.serial) + "; Record: " + std::to_string(file.m_curRec + 1) +
                     "/" + std::to_string(file.m_head.nrec) + "; Sample Rate: " +
                     std::to_string(file.m_head.sampleRate) + "; " + GetBatteryText() + "; " + GetTempText() + "; " +
                     GetSatText() + "; Time: " + time;
  const bool disabled = !IsRecordShownEnabled();
  if (disabled) text += "  (Disabled)";
  // The file shown leads the line, right of the unit label; where the two do
  // not fit side by side, the file's name takes the upper half of the strip
  // and the record's line the lower one.
  const std::string name = "File: " + GetFileName(file.m_path) + ";";
  const DcRect strip{12 * m_charWidth, m_rcPlot.bottom, m_rcPlot.right, client.bottom};
  const int nameWidth = dc.GetTextExtent(name + " ").cx;
  const int textWidth = dc.GetTextExtent(text).cx;
  constexpr unsigned kLeft = DcFormat::Left | DcFormat::VCenter | DcFormat::SingleLine;
  if (nameWidth + textWidth <= strip.Width()) {
    const int x = strip.left + (strip.Width() - nameWidth - textWidth) / 2;
    dc.DrawText(name, {x, strip.top, x + nameWidth, strip.bottom}, kLeft);
    if (disabled) dc.SetTextColor(kRed);
    dc.DrawText(text, {x + nameWidth, strip.top, x + nameWidth + textWidth, strip.bottom}, kLeft);
  } else {
    const int middle = strip.top + strip.Height() / 2;
    dc.DrawText(name, {strip.left, strip.top, strip.right, middle}, kCentred);
    if (disabled) dc.SetTextColor(kRed);
    dc.DrawText(text, {strip.left, middle, strip.right, strip.bottom}, kCentred);
  }
  if (disabled) dc.SetTextColor(kDcBlack);
  dc.DrawText(corner, {client.left, client.top, m_rcPlot.left, 6 * m_lineHeight / 5}, kCentred);
}

std::pair<int, int> CTsPlot::DrawColumn(Dc& dc, const DcRect& client, int c, int nch, const std::string& header,
                                        bool separator) {
  const DcRect& rc = m_rcPlot;
  const int width = rc.Width() / nch;
  const int left = rc.left + c * width;
  const int right = left + width;
  if (c > 0 && separator) {
    dc.MoveTo(left, rc.top);
    dc.LineTo(left, rc.bottom);
  }
  dc.DrawText(header, {left, client.top, right, 3 * m_lineHeight / 2}, kCentred);
  return {left, right};
}

void CTsPlot::DrawTrace(Dc& dc, std::vector<DcPoint>& points) {
  ThinRows(points);
  const DcPen old = dc.SelectPen(m_tracePen);
  dc.Polyline(points);
  dc.SelectPen(old);
}

void CTsPlot::DrawTime(Dc& dc, const DcRect& client) {
  if (!BeginLayout(client)) return;
  const CZr7TsFile& file = m_tsFile.m_file;
  const std::vector<std::vector<float>>& data = file.m_chData;
  const int32_t rate = file.m_head.sampleRate;
  if (m_timeStart >= m_timeEnd || m_timeStart < 0.0 ||
      m_timeEnd > static_cast<double>(file.m_head.nsamp) / rate) {
    m_timeStart = 0.0;
    m_timeEnd = RecordSeconds(static_cast<int64_t>(data[0].size()), rate);
  }
  const double start = m_timeStart;
  const double w = m_timeEnd - m_timeStart;
  double scale = 1.0;
  int decimals = 2;
  const char* unit = "(sec)";
  if (w <= 0.1) {
    scale = 1000000.0;
    decimals = 0;
    unit = "(micro sec)";
  } else if (w <= 4.0) {
    scale = 1000.0;
    decimals = 0;
    unit = "(milli sec)";
  }
  const DcRect& rc = m_rcPlot;
  const int lh = m_lineHeight;
  const int divisions = rc.Height() / 10 < 2 * lh ? std::max(1, rc.Height() / (2 * lh)) : 10;

  ScaleRecord();
  dc.Rectangle(rc);
  DrawGrid(dc, client, divisions, start, w, scale, decimals, unit);
  DrawInfoLine(dc, client, "Ch(dB)");

  const int nch = static_cast<int>(data.size());
  std::vector<DcPoint> points;
  std::vector<int> xs;
  std::array<std::vector<int>, 2> clipped;  // rows clipped at the band's low and high edge
  for (int c = 0; c < nch; ++c) {
    const std::size_t ch = static_cast<std::size_t>(c);
    const double factor = ch < m_dispFactors.size() ? m_dispFactors[ch] : 1.0;
    const double ref = ch < m_refAmps.size() ? m_refAmps[ch] : 1.0;
    // Plain variables, not a structured binding: the lambdas below use them.
    const std::pair<int, int> column =
        DrawColumn(dc, client, c, nch, ChannelName(ch) + "(" + DoubleToString(20.0 * std::log10(factor), 0, false) + ")");
    const int left = column.first;
    const int right = column.second;
    const int centre = left + (right - left) / 2;
    // The trace keeps to a band inside its column, apart from the neighbours'
    // traces; samples beyond it are drawn on its edge and marked there.
    const TraceBand band = MakeTraceBand(left, right, m_charWidth);
    points.clear();
    clipped[0].clear();
    clipped[1].clear();
    const std::vector<float>& samples = data[ch];
    const double width = rc.Width();
    const double divisor = 2.0 * nch * ref;
    const auto time = [rate](std::size_t j) { return static_cast<double>(static_cast<float>(j) / static_cast<float>(rate)); };
    // A window of one sample has no width: its point stands at the top.
    const auto row = [&](std::size_t j) {
      return rc.top + (w > 0.0 ? PixelOffset(rc.Height() * (time(j) - start) / w, rc.Height()) : 0);
    };
    if (rate > 0) {
      // The rows rise with the samples' times: each run of samples on one row
      // is found by search, and of a run only the points ThinRows keeps are made.
      std::size_t j = 0;
      while (j < samples.size() && time(j) < m_timeStart) ++j;
      ForEachRowRun(
          j, samples.size(), [&](std::size_t k) { return time(k) <= m_timeEnd; }, row,
          [&](std::size_t first, std::size_t last, int y) {
            const std::size_t count = last - first + 1;
            xs.resize(std::max(xs.size(), count));
            TraceColumns(samples.data() + first, count, factor, width, divisor, rc.Width(), centre, band.low - 1,
                         band.high + 1, xs.data());
            ClipToBand(xs.data(), count, band, y, clipped);
            AddThinnedRun(points, xs.data(), count, y);
          });
    } else {
      for (std::size_t j = 0; j < samples.size(); ++j) {
        const double t = time(j);
        if (t < m_timeStart || t > m_timeEnd) continue;
        int x = std::clamp(centre + PixelOffset(samples[j] * factor * width / divisor, rc.Width()), band.low - 1,
                           band.high + 1);
        ClipToBand(&x, 1, band, row(j), clipped);
        points.push_back({x, row(j)});
      }
    }
    DrawTrace(dc, points);
    DrawClipMarks(dc, band, clipped);
  }
}

void CTsPlot::DrawNoRecord(Dc& dc, const DcRect& client) {
  const CZr7TsFile& file = m_tsFile.m_file;
  const std::string name = GetFileName(file.m_path);
  dc.DrawText(name + (file.m_head.nrec == 0 ? " holds no record" : " holds no readable record"), client, kCentred);
}

void CTsPlot::DrawFrequencyAxis(Dc& dc, const DcRect& client, double low, double high,
                                 const std::vector<std::pair<int, int>>& spans) {
  const DcRect& rc = m_rcPlot;
  const int lh = m_lineHeight;
  // Labels two lines apart at least, ten steps at most.
  const int most = rc.Height() / 10 < 2 * lh ? std::max(1, rc.Height() / (2 * lh)) : 10;
  const plot_detail::RoundTicks ticks = plot_detail::MakeRoundTicks(low, high, most);
  const auto rowOf = [&](double f) { return rc.top + PixelOffset(rc.Height() * (f - low) / (high - low), rc.Height()); };
  struct Label {
    int y;
    std::string text;
  };
  std::vector<Label> labels;
  for (const double f : ticks.values) {
    const int y = rowOf(f);
    if (y > rc.top && y < rc.bottom) {
      const DcPen old = dc.SelectPen(m_gridPen);
      for (const auto& [left, right] : spans) {
        dc.MoveTo(left, y);
        dc.LineTo(right, y);
      }
      dc.SelectPen(old);
    }
    labels.push_back({y, DoubleToString(f, ticks.decimals, false)});
  }
  // Both ends of the axis are labelled: an end off the round values (the
  // Nyquist frequency of 37.5 Hz of a 75 Hz recording) with its own value,
  // and a round label too near it to read apart gives way to it.
  const double slack = ticks.step > 0.0 ? ticks.step * 1e-6 : 1e-9;
  const auto endText = [](double f) { return DoubleToString(f, 3, true); };
  if (ticks.values.empty() || std::fabs(ticks.values.front() - low) > slack) {
    const int y = rowOf(low);
    std::erase_if(labels, [&](const Label& l) { return std::abs(l.y - y) < lh + 2; });
    labels.insert(labels.begin(), {y, endText(low)});
  }
  if (ticks.values.empty() || std::fabs(ticks.values.back() - high) > slack) {
    const int y = rowOf(high);
    std::erase_if(labels, [&](const Label& l) { return std::abs(l.y - y) < lh + 2; });
    labels.push_back({y, endText(high)});
  }
  for (const Label& l : labels) {
    dc.DrawText(l.text, {client.left, l.y - lh / 2, rc.left - 1, l.y + lh / 2}, kCentred);
  }
}

CTsPlot::DbAxis CTsPlot::FitDbAxis(Dc& dc, int width, double dbMin, double dbMax) const {
  DbAxis axis{dbMin, dbMax, 0.0};
  if (!(dbMax > dbMin) || width <= 0 || !std::isfinite(dbMin) || !std::isfinite(dbMax)) return axis;
  // The least round step of 5 dB or more at which the labels of the range
  // moved out to its multiples stand clear of each other (a character
  // apart): a finer step leaves less of the axis empty beyond the data.
  // The widest label is one of the ends', which have the most digits.
  const auto widest = [&](double lo, double hi) {
    return std::max(dc.GetTextExtent(DoubleToString(lo, 0, false)).cx, dc.GetTextExtent(DoubleToString(hi, 0, false)).cx);
  };
  double step = plot_detail::RoundStepAtLeast(5.0);
  for (int tries = 0; tries < 40; ++tries, step = plot_detail::RoundStepAtLeast(1.5 * step)) {
    double lo = dbMin;
    double hi = dbMax;
    plot_detail::SpanWholeSteps(lo, hi, step);
    axis = {lo, hi, step};
    if (width * step / (hi - lo) >= widest(lo, hi) + m_charWidth) break;
  }
  return axis;
}

void CTsPlot::DrawDbAxis(Dc& dc, int left, int right, const DbAxis& axis) {
  const DcRect& rc = m_rcPlot;
  const int lh = m_lineHeight;
  const double width = right - left;
  if (!(axis.hi > axis.lo) || width <= 0.0) return;
  constexpr int kTick = 4;
  for (const double db : plot_detail::StepMultiples(axis.lo, axis.hi, axis.step, kMostDbSteps)) {
    const int x = left + PixelOffset((db - axis.lo) * width / (axis.hi - axis.lo), rc.Width());
    dc.MoveTo(x, rc.top);
    dc.LineTo(x, rc.top + kTick);
    dc.MoveTo(x, rc.bottom);
    dc.LineTo(x, rc.bottom - kTick);
    const std::string text = DoubleToString(db, 0, false);
    const int half = dc.GetTextExtent(text).cx / 2 + 1;
    dc.DrawText(text, {x - half, rc.top - 3 * lh / 2, x + half, rc.top}, kCentred | DcFormat::NoClip);
  }
}

void CTsPlot::DrawSpectra(Dc& dc, const DcRect& client) {
  if (!BeginLayout(client)) return;
  // A line more above the plot for the dB labels.
  m_rcPlot.top += m_lineHeight;
  CalcSpectra(-140.0f);
  const int32_t rate = m_tsFile.m_file.m_head.sampleRate;
  const double nyquist = rate / 2.0;
  if (m_freqLow >= m_freqHigh || m_freqLow < 0.0 || m_freqHigh > nyquist) {
    m_freqLow = 0.0;
    m_freqHigh = nyquist;
  }
  // The axis holds the spectra's own values, moved out to its label steps
  // alone (GetSpectraRange's tens would leave a further step empty).
  const auto dbRange = ValueRange(m_spectra);
  const DcRect& rc = m_rcPlot;
  const double low = m_freqLow;
  const double high = m_freqHigh;
  const int nch = static_cast<int>(m_spectra.size());
  if (nch == 0) return;

  // Each column's dB axis is a box of its own that ends on its end labels:
  // inside the column by half a label at either end, so that the end labels
  // of neighbouring columns stand apart over the gap between their boxes.
  // The columns are alike in width: the first one's box fits the range
  // that all of them show.
  const int columnWidth = rc.Width() / nch;
  const int half = dc.GetTextExtent("-000").cx / 2 + 2;
  std::vector<TraceBand> boxes;
  for (int c = 0; c < nch; ++c) {
    const int left = rc.left + c * columnWidth;
    const int right = left + columnWidth;
    boxes.push_back(right - left > 4 * half ? TraceBand{left + half, right - half} : MakeTraceBand(left, right, m_charWidth));
  }
  const DbAxis axis = FitDbAxis(dc, boxes[0].high - boxes[0].low, dbRange.first, dbRange.second);
  for (const TraceBand& box : boxes) dc.Rectangle({box.low, rc.top, box.high + 1, rc.bottom});
  std::vector<std::pair<int, int>> spans;
  for (const TraceBand& box : boxes) spans.emplace_back(box.low, box.high);
  DrawFrequencyAxis(dc, client, low, high, spans);
  DrawInfoLine(dc, client, "Freq(Hz)");

  std::vector<DcPoint> points;
  std::vector<int> xs;
  for (int c = 0; c < nch; ++c) {
    const std::size_t ch = static_cast<std::size_t>(c);
    // The header names the channel and the reference where the column
    // holds both, the channel alone where it does not.
    std::string header = ChannelName(ch) + kDbReference;
    if (dc.GetTextExtent(header).cx > columnWidth) header = ChannelName(ch) + "(dB)";
    (void)DrawColumn(dc, client, c, nch, header, false);
    const TraceBand& band = boxes[ch];
    DrawDbAxis(dc, band.low, band.high, axis);
    points.clear();
    const std::vector<float>& spectrum = m_spectra[ch];
    const double width = band.high - band.low;
    const double divisor = axis.hi - axis.lo;
    const auto freq = [&](std::size_t k) { return static_cast<double>(k) * rate / m_fftLength; };
    const auto row = [&](std::size_t k) {
      return rc.top + PixelOffset(rc.Height() * (freq(k) - low) / (high - low), rc.Height());
    };
    if (rate > 0 && m_fftLength > 0) {
      // As the time view: rows found by search, the columns of a run in pairs.
      std::size_t k = 0;
      while (k < spectrum.size() && freq(k) < low) ++k;
      ForEachRowRun(
          k, spectrum.size(), [&](std::size_t i) { return freq(i) <= high; }, row,
          [&](std::size_t first, std::size_t last, int y) {
            const std::size_t count = last - first + 1;
            xs.resize(std::max(xs.size(), count));
            SpectrumColumns(spectrum.data() + first, count, axis.lo, width, divisor, rc.Width(), band.low, xs.data());
            AddThinnedRun(points, xs.data(), count, y);
          });
    } else {
      for (std::size_t k = 0; k < spectrum.size(); ++k) {
        const double f = freq(k);
        if (f < low || f > high) continue;
        points.push_back({band.low + PixelOffset((spectrum[k] - axis.lo) * width / divisor, rc.Width()), row(k)});
      }
    }
    if (!points.empty()) DrawTrace(dc, points);
  }
}
