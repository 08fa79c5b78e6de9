// The resistivity section page: columns resampled onto a depth grid, the grid
// interpolated across the offsets into a palette image, and the image drawn
// with its frame, colour bar, axes, titles and site marks.
#include "libprs/plot/EmapSection.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <locale>
#include <new>
#include <sstream>
#include <utility>

#include "libprs/common/NumberHelpers.h"
#include "libprs/plot/ImgPrm.h"
#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/PageParts.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

namespace {

// Value of a grid cell without data, and the threshold above which a pixel
// shows no-data white.
constexpr double kNoData = 1e35;
constexpr double kNoDataThreshold = 1e30;
// The image in the page's logical frame, and the colour bar right of it.
constexpr DcRect kImage{0, 0, 850, 1000};
constexpr int kBarLeft = 870;
constexpr int kBarRight = 950;
constexpr int kBarTop = 890;  // top of the highest box; each box is 60 units high
constexpr int kBarStep = 60;
constexpr int kBarLabelGap = 5;      // level label right of its box
constexpr int kBarTitleIndent = 10;  // value title above the highest box
constexpr int kBarTitleRise = 12;
constexpr int kMaxBarDigits = 7;  // the most significant digits a narrow range gets on the bar
constexpr int kFixedNoteGap = 8;   // between the bar's last label and the notes under it
// The title's box above the image, clear of the site names, and half the
// width it may take centred over the image: as far as the frame reaches
// left of the image's centre (the frame spans -150 to 1050).
constexpr DcRect kTitleBox{0, 1170, 900, 1070};
constexpr int kTitleHalfWidth = 575;
// Label font: this many times the 10-point height.
constexpr double kLabelFontScale = 2.9;
// Offset labels: at most this many steps along the axis, fewer where their
// labels would run together.
constexpr int kMaxOffsetParts = 10;
constexpr int kTickLength = 10;       // offset ticks, down from the image
constexpr int kOffsetLabelDrop = 8;   // label top below the image
constexpr int kOffsetLabelGap = 10;   // least room between two offset labels
// Depth ticks and labels left of the image: round values at most this many
// steps apart over the range.
constexpr int kDepthParts = 10;
constexpr int kDepthTick = 6;
constexpr int kMinorDepthTick = 4;
constexpr int kDepthLabelRise = 20;
constexpr int kDepthLabelGap = 8;  // between a label's end and its tick, whatever the label's width
// The depth title, turned to read upwards as every y title does: its foot
// this far left of the image at the most, and further left where the
// labels reach past that, with this gap between them.
constexpr int kDepthTitleAt = 90;
constexpr int kDepthTitleGap = 12;
// Site marks above the image, and the sites' names above them.
constexpr int kMarkBase = 17;      // tip of a mark above the image's top
constexpr int kMarkHeight = 6;
constexpr int kMarkHalfWidth = 3;
constexpr int kNameBase = 26;      // bottom of a name above the image's top
constexpr int kNameGap = 8;        // least room between two names

// trunc(v) as an int, held within a range that every coordinate fits into;
// a value that is not a number gives a point far outside every frame.
int Trunc(double v) {
  if (std::isnan(v)) return std::numeric_limits<int>::min() / 2;
  return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

void Line(Dc& dc, int x1, int y1, int x2, int y2) {
  dc.MoveTo(x1, y1);
  dc.LineTo(x2, y2);
}

DcFont Font(const char* face, int height, int weight, int escapement = 0) {
  DcFont font;
  font.face = face;
  font.height = height;
  font.weight = weight;
  font.escapement = escapement;
  return font;
}

// Colour index of v: 0 below the first level, the last at or above the
// last level, else the interval level i <= v < level i + 1 (0 when none
// holds, as for a value that is not a number).
uint8_t ColourIndex(double v, const std::vector<double>& levels) {
  const size_t n = levels.size();
  if (v < levels[0]) return 0;
  if (v >= levels[n - 1]) return static_cast<uint8_t>(n - 1);
  for (size_t i = 0; i + 1 < n; ++i) {
    if (levels[i] <= v && v < levels[i + 1]) return static_cast<uint8_t>(i);
  }
  return 0;
}

template <typename Member>
bool ColumnsRange(const std::vector<SectionColumn>& columns, Member member, double& min, double& max,
                  bool logarithmic) {
  bool any = false;
  for (const SectionColumn& c : columns) {
    for (double v : c.*member) {
      if (!std::isfinite(v)) continue;
      min = any ? std::min(min, v) : v;
      max = any ? std::max(max, v) : v;
      any = true;
    }
  }
  if (!any) return false;
  if (logarithmic) {
    if (!(min > 0.0)) return false;
    min = std::log10(min);
    max = std::log10(max);
  }
  return true;
}

std::vector<double> Log10Of(const std::vector<double>& values, bool logarithmic) {
  std::vector<double> out = values;
  if (logarithmic) {
    for (double& v : out) v = std::log10(v);
  }
  return out;
}

// Topography and order of the columns: every column moves down by its
// elevation below the highest (elevation axis, linear depths), a shift it
// already has taken off first; then the columns are put in offset order and
// of equal offsets the first stays.
void ArrangeColumns(std::vector<SectionColumn>& columns, CImgPrm& prm) {
  double maxElevation = columns.front().elevation;
  for (const SectionColumn& c : columns) maxElevation = std::max(maxElevation, c.elevation);
  prm.m_maxElevation = maxElevation;
  const bool topography = prm.m_elevation && !prm.m_logDepth;
  for (SectionColumn& c : columns) {
    const double shift = topography ? maxElevation - c.elevation : 0.0;
    if (shift != c.elevShift) {
      for (double& d : c.depths) d += shift - c.elevShift;
    }
    c.elevShift = shift;
  }
  SortSectionColumns(columns);
  columns.erase(std::unique(columns.begin(), columns.end(),
                            [](const SectionColumn& a, const SectionColumn& b) { return a.offset == b.offset; }),
                columns.end());
}

// Colour bar right of the image: the lowest level's colour at the bottom,
// the highest at the top; each level labelled on the edge where its colour
// begins; the value title above the highest box.
void DrawColourBar(Dc& dc, const CImgPrm& prm) {
  const int colours = static_cast<int>(std::min(prm.m_levels.size(), prm.m_colors.size()));
  const int half = dc.GetTextExtent("0").cy / 2;
  const auto value = [&](int i) {
    const double level = prm.m_levels[static_cast<size_t>(i)];
    return prm.m_logValue ? std::pow(10.0, level) : level;
  };
  // Levels that differ are labelled apart: a narrow range gets the decimals
  // its neighbouring levels need.
  int decimals = prm.m_barDecimals;
  const auto labelsApart = [&] {
    for (int i = 1; i < colours; ++i) {
      if (value(i) != value(i - 1) &&
          DoubleToString(value(i), decimals, false) == DoubleToString(value(i - 1), decimals, false)) {
        return false;
      }
    }
    return true;
  };
  double largest = 0.0;
  for (int i = 0; i < colours; ++i) largest = std::max(largest, std::abs(value(i)));
  const int whole = largest >= 1.0 ? static_cast<int>(std::floor(std::log10(largest))) + 1 : 1;
  while (decimals < kMaxBarDigits - whole && !labelsApart()) ++decimals;
  for (int i = 0; i < colours; ++i) {
    const int upper = kBarTop - kBarStep * (colours - 1 - i);
    const int lower = upper - kBarStep;
    const DcBrush oldBrush = dc.SelectBrush(DcBrush::Solid(DcColor::FromRgb(prm.m_colors[static_cast<size_t>(i)])));
    dc.Rectangle(kBarLeft, upper, kBarRight, lower);
    dc.SelectBrush(oldBrush);
    dc.TextOut(kBarRight + kBarLabelGap, lower + half, DoubleToString(value(i), decimals, false));
  }
  dc.TextOut(kBarLeft + kBarTitleIndent, kBarTop + kBarTitleRise + 2 * half, prm.m_valueTitle);
}

// Under the colour bar, what the user fixed in the section settings: the
// colour table, the depth range; the data of the sites shown did not give
// them.
void DrawFixedNotes(Dc& dc, const CImgPrm& prm) {
  const int colours = static_cast<int>(std::min(prm.m_levels.size(), prm.m_colors.size()));
  const int height = dc.GetTextExtent("0").cy;
  // Clear of the lowest level's label, which stands on the bar's lower edge.
  int top = kBarTop - kBarStep * colours - height / 2 - kFixedNoteGap;
  for (const auto& [fixed, text] : {std::pair{prm.m_tableFixed, "Color table fixed"},
                                    std::pair{prm.m_depthFixed, "Depth range fixed"}}) {
    if (!fixed) continue;
    dc.TextOut(kBarLeft, top, text);
    top -= height + kFixedNoteGap;
  }
}

// Offset axis under the image: ticks at round offsets from the first column
// to the last, each labelled centred under it (a label that would reach
// left of the image, into the depth labels, starts at its left edge); the
// steps as fine as the labels leave room for. A single offset has its tick
// at the left edge.
void DrawOffsetAxis(Dc& dc, const std::vector<double>& offsets) {
  const double first = offsets.front();
  const double span = offsets.back() - first;
  if (!(span > 0.0) || !std::isfinite(span)) {
    Line(dc, 0, 0, 0, -kTickLength);
    dc.TextOut(0, -kOffsetLabelDrop, DoubleToString(first, 0, false));
    return;
  }
  std::vector<int> places;
  std::vector<std::string> texts;
  plot_detail::RoundTicks ticks;
  for (int parts = kMaxOffsetParts; parts >= 1; --parts) {
    ticks = plot_detail::MakeRoundTicks(first, offsets.back(), parts);
    places.clear();
    texts.clear();
    bool clear = true;
    int end = std::numeric_limits<int>::min() / 2;
    for (double v : ticks.values) {
      const std::string text = DoubleToString(v, ticks.decimals, false);
      const int x = plot_detail::RoundToInt((v - first) * kImage.right / span);
      const int width = dc.GetTextExtent(text).cx;
      const int left = std::max(0, x - width / 2);
      clear = clear && end + kOffsetLabelGap <= left;
      end = left + width;
      places.push_back(x);
      texts.push_back(text);
    }
    if (clear) break;
  }
  // Both ends labelled: an end off the round offsets with its own offset,
  // starting at the left edge or ending at the right one, and a round label
  // that would run into it gives way to it, its tick staying.
  std::vector<int> lefts;
  for (size_t i = 0; i < texts.size(); ++i) lefts.push_back(std::max(0, places[i] - dc.GetTextExtent(texts[i]).cx / 2));
  std::vector<bool> shown(texts.size(), true);
  const double slack = ticks.step > 0.0 ? ticks.step * 1e-6 : 0.0;
  std::vector<std::pair<int, std::string>> ends;  // left and text
  for (const bool last : {false, true}) {
    const double end = last ? offsets.back() : first;
    const bool onTick = std::any_of(ticks.values.begin(), ticks.values.end(),
                                    [&](double v) { return std::fabs(v - end) <= slack; });
    if (onTick) continue;
    // In the decimals of the round labels: an end reads among them as one
    // of them (1667, not 1667.058).
    const std::string text = DoubleToString(end, ticks.decimals, false);
    const int width = dc.GetTextExtent(text).cx;
    const int left = last ? kImage.right - width : 0;
    for (size_t i = 0; i < texts.size(); ++i) {
      const int right = lefts[i] + dc.GetTextExtent(texts[i]).cx;
      if (right + kOffsetLabelGap > left && lefts[i] < left + width + kOffsetLabelGap) shown[i] = false;
    }
    Line(dc, last ? kImage.right : 0, 0, last ? kImage.right : 0, -kTickLength);
    ends.emplace_back(left, text);
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    Line(dc, places[i], 0, places[i], -kTickLength);
    if (shown[i]) dc.TextOut(lefts[i], -kOffsetLabelDrop, texts[i]);
  }
  for (const auto& [left, text] : ends) dc.TextOut(left, -kOffsetLabelDrop, text);
}

// A depth label left of the tick at y, ending one gap before the tick
// whatever its width; lowers left (the leftmost x a label reaches) to where
// the label begins.
void DepthLabel(Dc& dc, int y, const std::string& text, int& left) {
  const int x = -kDepthTick - kDepthLabelGap - dc.GetTextExtent(text).cx;
  dc.TextOut(x, y + kDepthLabelRise, text);
  left = std::min(left, x);
}

// Vertical axis left of the image: decades with minor ticks on a
// logarithmic axis, else both ends and round depths (or elevations) between
// them, at most ten steps apart. Returns the leftmost x its labels reach (0
// without labels).
int DrawDepthAxis(Dc& dc, const CImgPrm& prm) {
  const double range = prm.m_depthMax - prm.m_depthMin;
  const int h = kImage.bottom;
  int left = 0;
  if (!(range > 0.0) || !std::isfinite(range)) return left;
  const int room = dc.GetTextExtent("0").cy * 5 / 4;
  if (prm.m_logDepth) {
    // Both ends labelled: an end off the decades (a range taken from the
    // data) with its own depth, and a decade's label too near it to read
    // apart gives way to it, its tick staying.
    const double slack = 1e-9;
    std::vector<int> ends;
    for (const double end : {prm.m_depthMin, prm.m_depthMax}) {
      if (std::fabs(end - std::round(end)) <= slack) continue;
      const int y = Trunc((prm.m_depthMax - end) * h / range);
      const double depth = std::pow(10.0, end);
      const int decimals = std::max(prm.m_depthDecimals, depth < 1.0 ? 2 : depth < 10.0 ? 1 : 0);
      Line(dc, 0, y, -kDepthTick, y);
      DepthLabel(dc, y, DoubleToString(depth, decimals, false), left);
      ends.push_back(y);
    }
    // A range of no more decades than a double spans (the limit keeps a
    // range set by hand from looping for ever).
    const double firstDecade = std::floor(prm.m_depthMin + slack);
    const int decades = static_cast<int>(std::min(std::floor(prm.m_depthMax + slack) - firstDecade, 1000.0));
    for (int i = 0; i <= decades; ++i) {
      const double decade = firstDecade + i;
      const int y = Trunc((prm.m_depthMax - decade) * h / range);
      if (y >= 0 && y <= h) Line(dc, 0, y, -kDepthTick, y);
      for (int m = 20; m <= 100; m += 10) {
        const int minor = Trunc(y - (std::log10(m) - 1.0) * h / range);
        if (minor >= 0 && minor <= h) Line(dc, 0, minor, -kMinorDepthTick, minor);
      }
    }
    // Labels at the decades and at round depths within them: every whole
    // multiple of a decade (100, 200, ... 900) where the labels stand a line
    // apart, else 1, 2 and 5 times it, else the decades alone. A label too
    // near an end's gives way to it, its tick staying.
    struct DepthMark {
      int y;
      double depth;
      int decimals;
    };
    const auto marks = [&](std::initializer_list<int> multiples) {
      std::vector<DepthMark> found;
      for (int i = -1; i <= decades; ++i) {
        const double decade = firstDecade + i;
        for (const int k : multiples) {
          const double u = decade + std::log10(static_cast<double>(k));
          if (u < prm.m_depthMin - slack || u > prm.m_depthMax + slack) continue;
          const int y = Trunc((prm.m_depthMax - u) * h / range);
          if (std::any_of(ends.begin(), ends.end(), [&](int end) { return std::abs(end - y) < room; })) continue;
          const int decimals = std::max(prm.m_depthDecimals, decade < 0.0 ? static_cast<int>(-decade) : 0);
          found.push_back({y, k * std::pow(10.0, decade), decimals});
        }
      }
      return found;
    };
    std::vector<DepthMark> labels;
    for (const auto multiples : {std::initializer_list<int>{1, 2, 3, 4, 5, 6, 7, 8, 9},
                                 std::initializer_list<int>{1, 2, 5}, std::initializer_list<int>{1}}) {
      labels = marks(multiples);
      bool apart = true;
      for (size_t k = 1; k < labels.size(); ++k) apart = apart && std::abs(labels[k].y - labels[k - 1].y) >= room;
      if (apart) break;
    }
    for (const DepthMark& l : labels) {
      // A labelled depth within a decade gets the tick of a decade.
      const double u = std::log10(l.depth);
      if (std::fabs(u - std::round(u)) > slack) Line(dc, 0, l.y, -kDepthTick, l.y);
      DepthLabel(dc, l.y, DoubleToString(l.depth, l.decimals, false), left);
    }
    return left;
  }
  // Both ends of the range with their depths (elevations on the elevation
  // axis), and round ones between them; a round label that would crowd an
  // end's (less than a quarter of a line between them) is left out, its
  // tick stays.
  const auto shown = [&](double depth) { return prm.m_elevation ? prm.m_maxElevation - depth : depth; };
  const auto yOf = [&](double value) {
    const double depth = prm.m_elevation ? prm.m_maxElevation - value : value;
    return plot_detail::RoundToInt((prm.m_depthMax - depth) * h / range);
  };
  const plot_detail::RoundTicks ticks =
      plot_detail::MakeRoundTicks(shown(prm.m_depthMin), shown(prm.m_depthMax), kDepthParts);
  const int decimals = std::max(prm.m_depthDecimals, ticks.decimals);
  for (const double end : {shown(prm.m_depthMin), shown(prm.m_depthMax)}) {
    const int y = yOf(end);
    Line(dc, 0, y, -kDepthTick, y);
    DepthLabel(dc, y, DoubleToString(end, decimals, false), left);
  }
  for (double v : ticks.values) {
    const int y = yOf(v);
    if (y <= 0 || y >= h) continue;  // an end, labelled above
    Line(dc, 0, y, -kDepthTick, y);
    if (y < room || y > h - room) continue;
    DepthLabel(dc, y, DoubleToString(v, decimals, false), left);
  }
  return left;
}

// The image title above it, the offset title under it and the vertical
// title left of it and of the depth labels (labelsLeft, the leftmost x they
// reach), reading upwards and centred on the image's height; base is the
// 10-point font height.
void DrawTitles(Dc& dc, const CImgPrm& prm, int base, int labelsLeft) {
  // The title centred over the image, as wide as the frame's room on both
  // sides of the image's centre, made smaller where it is wider still.
  const int centre = kImage.Width() / 2;
  plot_detail::DrawFittedTitle(dc, prm.m_title, Font("Times New Roman", 4 * base, 400),
                               {centre - kTitleHalfWidth, kTitleBox.top, centre + kTitleHalfWidth, kTitleBox.bottom});
  dc.SelectFont(Font("Times New Roman", static_cast<int>(base * 3.5 + 0.5), 400));
  dc.TextOut(kImage.Width() / 2 - 50, -50, prm.m_xTitle);
  dc.SelectFont(Font("Times New Roman", 3 * base, 400, 900));
  const std::string title = prm.GetYAxisTitle();
  const DcSize ext = dc.GetTextExtent(title);
  const int foot = std::min(-kDepthTitleAt, labelsLeft - kDepthTitleGap);
  dc.TextOut(foot - std::abs(ext.cy), kImage.bottom / 2 - std::abs(ext.cx) / 2, title);
}

// A small black triangle above the image, pointing down at each site, and
// the site's name above it where names are given (one per mark) and it
// stands clear of the names before it; the marks in the order given.
void DrawSiteMarks(Dc& dc, const std::vector<double>& marks, const std::vector<std::string>& names, double first,
                   double last) {
  const double span = last - first;
  const int h = kImage.bottom;
  const DcPen oldPen = dc.SelectPen({DcPenStyle::Solid, 1, kDcBlack});
  const DcBrush oldBrush = dc.SelectBrush(DcBrush::Solid(kDcBlack));
  int end = std::numeric_limits<int>::min() / 2;
  for (size_t i = 0; i < marks.size(); ++i) {
    if (!std::isfinite(marks[i])) continue;
    const int x = span == 0.0 ? 0 : Trunc((marks[i] - first) * kImage.Width() / span);
    const DcPoint triangle[3] = {{x - kMarkHalfWidth, h + kMarkBase + kMarkHeight},
                                 {x, h + kMarkBase},
                                 {x + kMarkHalfWidth, h + kMarkBase + kMarkHeight}};
    dc.Polygon(triangle);
    if (i >= names.size() || names[i].empty()) continue;
    const DcSize size = dc.GetTextExtent(names[i]);
    const int left = x - size.cx / 2;
    if (left < end + kNameGap) continue;
    dc.TextOut(left, h + kNameBase + size.cy, names[i]);
    end = left + size.cx;
  }
  dc.SelectBrush(oldBrush);
  dc.SelectPen(oldPen);
}

}  // namespace

CEmapSection::CEmapSection() = default;

void CEmapSection::SetTitles(CImgPrm& prm, int32_t azimuth, const std::string& prefix, double smooth) {
  const std::string title = "EMAP Resistivity Section ( Smooth Factor: " + DoubleToString(smooth, 1, false) +
                            "; Line Azimuth: " + std::to_string(azimuth) + " )";
  prm.m_title = prefix.empty() ? title : prefix + " " + title;
  prm.m_depthTitle = "Depth(m)";
  prm.m_xTitle = "Offset(m)";
  prm.m_valueTitle = "(ohm.m)";
}

bool CEmapSection::Layout(CImgPrm& prm) {
  m_hDib = {};
  m_rcImage = kImage;
  if (m_columns.empty()) return false;
  ArrangeColumns(m_columns, prm);

  double depthMin = 0.0;
  double depthMax = 0.0;
  if (!GetColumnsDepthRange(m_columns, depthMin, depthMax, prm.m_logDepth)) return false;
  if (!(prm.m_depthMin < prm.m_depthMax)) {
    prm.m_depthMin = depthMin;
    prm.m_depthMax = depthMax;
  }
  // A refusal leaves the levels empty, which ends the layout below.
  if (prm.m_levels.empty()) (void)prm.SetDefaultColors(m_columns);
  const std::vector<std::vector<double>> grid = MakeGrid(prm);
  if (prm.m_levels.empty()) return false;
  // A first level below 0.1 needs two decimals on the bar; they stay.
  if (prm.m_logValue && std::pow(10.0, prm.m_levels.front()) < 0.1) prm.m_barDecimals = 2;
  std::vector<double> offsets;
  for (const SectionColumn& c : m_columns) offsets.push_back(c.offset);
  std::optional<DcIndexedImage> image =
      CreateSectionDib(offsets, grid, prm.m_levels, prm.m_colors, prm.m_gridSize, prm.m_gridSize, kNoDataThreshold);
  if (!image) return false;
  m_hDib = std::move(*image);
  return true;
}

void CEmapSection::Draw(Dc& dc, const DcRect& client, const CImgPrm& prm) const {
  // Without an image the page stays blank; there is nothing to report.
  (void)DrawImage(dc, client, prm, {}, 1200, 1300);
}

bool CEmapSection::DrawImage(Dc& dc, const DcRect& client, const CImgPrm& prm, std::vector<double> marks,
                             int32_t width, int32_t height) const {
  dc.SetMapMode(DcMapMode::Anisotropic);
  dc.SetWindowExt(width, height);
  dc.SetViewportExt(client.Width(), -client.Height());
  dc.SetViewportOrg(static_cast<int>(client.Width() * 0.125), static_cast<int>(client.Height() * 0.9));
  if (m_hDib.pixels.empty() || m_columns.empty()) return false;
  std::vector<double> offsets;
  for (const SectionColumn& c : m_columns) offsets.push_back(c.offset);

  const int base = dc.GetLogPixelsY() * 10 / 72;
  const DcFont oldFont = dc.SelectFont(Font("Arial", static_cast<int>(base * kLabelFontScale + 0.5), 0));
  PaintDib(dc, m_rcImage, m_hDib, {0, 0, m_hDib.width, m_hDib.height});
  dc.MoveTo(0, 0);
  dc.LineTo(0, kImage.bottom);
  dc.LineTo(kImage.right, kImage.bottom);
  dc.LineTo(kImage.right, 0);
  dc.LineTo(0, 0);
  DrawColourBar(dc, prm);
  DrawFixedNotes(dc, prm);
  DrawOffsetAxis(dc, offsets);
  const int labelsLeft = DrawDepthAxis(dc, prm);
  if (prm.m_markSites) {
    // The columns' sites by name; marks given by the caller stand unnamed.
    std::vector<std::string> names;
    if (marks.empty()) {
      marks = offsets;
      for (const SectionColumn& c : m_columns) names.push_back(c.name);
    } else {
      std::sort(marks.begin(), marks.end());
    }
    DrawSiteMarks(dc, marks, names, offsets.front(), offsets.back());
  }
  DrawTitles(dc, prm, base, labelsLeft);
  dc.SelectFont(oldFont);
  return true;
}

std::vector<std::vector<double>> CEmapSection::MakeGrid(const CImgPrm& prm) const {
  const int n = std::max(prm.m_gridSize, 0);
  const double step = (prm.m_depthMax - prm.m_depthMin) / n;
  std::vector<std::vector<double>> grid(static_cast<size_t>(n), std::vector<double>(m_columns.size(), kNoData));
  for (size_t j = 0; j < m_columns.size(); ++j) {
    const std::vector<double> depths = Log10Of(m_columns[j].depths, prm.m_logDepth);
    const std::vector<double> values = Log10Of(m_columns[j].values, prm.m_logValue);
    CInterpTable column(depths, values, true, kNoData);
    for (int i = 0; i < n; ++i) {
      grid[static_cast<size_t>(n - 1 - i)][j] = column(prm.m_depthMin + i * step);
    }
  }
  return grid;
}

void CEmapSection::MakeXyzLines(std::vector<std::string>& lines, const CImgPrm& prm) const {
  lines.clear();
  lines.reserve(m_columns.size() + 3);
  lines.push_back("Offset(m),   " + prm.GetYAxisTitle() + ",     " + prm.m_valueTitle + "\n");
  std::ostringstream out;
  out.imbue(std::locale::classic());
  for (const SectionColumn& c : m_columns) {
    for (size_t i = 0; i < c.depths.size() && i < c.values.size(); ++i) {
      // The drawing added the column's shift to its depths; the elevation of
      // a sample takes it off again.
      const double vertical = prm.m_elevation ? c.elevation - c.depths[i] + c.elevShift : c.depths[i];
      out.str("");
      out << c.offset << ",  " << vertical << ", " << c.values[i] << "\n";
      lines.push_back(out.str());
    }
  }
}

void SortSectionColumns(std::vector<SectionColumn>& columns) {
  // Offsets that are not numbers go last, so that the order stays strict.
  const auto key = [](const SectionColumn& c) {
    return std::isnan(c.offset) ? std::numeric_limits<double>::infinity() : c.offset;
  };
  std::stable_sort(columns.begin(), columns.end(),
                   [&](const SectionColumn& a, const SectionColumn& b) { return key(a) < key(b); });
}

bool GetColumnsValueRange(const std::vector<SectionColumn>& columns, double& min, double& max, bool logarithmic) {
  return ColumnsRange(columns, &SectionColumn::values, min, max, logarithmic);
}

bool GetColumnsDepthRange(const std::vector<SectionColumn>& columns, double& min, double& max, bool logarithmic) {
  return ColumnsRange(columns, &SectionColumn::depths, min, max, logarithmic);
}

std::optional<DcIndexedImage> CreateSectionDib(const std::vector<double>& offsets,
                                               const std::vector<std::vector<double>>& grid,
                                               const std::vector<double>& levels,
                                               const std::vector<uint32_t>& colours, int32_t width, int32_t height,
                                               double noData) {
  const size_t n = levels.size();
  // The pixels take 4 bits: n colours and the no-data white.
  if (n == 0 || n > 15 || colours.size() != n || width <= 0 || height <= 0 || offsets.empty() ||
      grid.size() != static_cast<size_t>(height)) {
    return std::nullopt;
  }
  for (const std::vector<double>& row : grid) {
    if (row.size() != offsets.size()) return std::nullopt;
  }
  try {
    DcIndexedImage image;
    image.width = width;
    image.height = height;
    for (uint32_t c : colours) image.palette.push_back(DcColor::FromRgb(c));
    image.palette.push_back(kDcWhite);
    image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const double o0 = offsets.front();
    const double step = width > 1 ? std::fabs(offsets.back() - o0) / (width - 1) : 0.0;
    // A pixel shows a value only where the data say one: between two
    // neighbouring columns that both reach its depth it is interpolated
    // between them; within half their spacing of a column that reaches it,
    // it takes that column's value; everywhere else it stays white. No colour
    // is carried past where a column's data end.
    const size_t k = offsets.size();
    for (size_t r = 0; r < grid.size(); ++r) {
      const std::vector<double>& cells = grid[r];
      uint8_t* row = image.pixels.data() + r * static_cast<size_t>(width);
      size_t j = 0;  // the pixel lies between columns j and j + 1
      for (int x = 0; x < width; ++x) {
        const double o = o0 + x * step;
        while (j + 2 < k && o >= offsets[j + 1]) ++j;
        // A cell that is not a number has data (a logarithm of a value not
        // above 0): it takes colour 0.
        const bool left = !(cells[j] > noData);
        if (k == 1) {
          row[x] = left ? ColourIndex(cells[0], levels) : static_cast<uint8_t>(n);
          continue;
        }
        const bool right = !(cells[j + 1] > noData);
        const double a = offsets[j];
        const double b = offsets[j + 1];
        const double half = (b - a) / 2.0;
        double v = kNoData;
        if (left && right) {
          v = b > a ? cells[j] + (cells[j + 1] - cells[j]) * (o - a) / (b - a) : cells[j];
        } else if (left && o - a <= half) {
          v = cells[j];
        } else if (right && b - o <= half) {
          v = cells[j + 1];
        }
        row[x] = v > noData ? static_cast<uint8_t>(n) : ColourIndex(v, levels);
      }
    }
    return image;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

int PaintDib(Dc& dc, const DcRect& destination, const DcIndexedImage& image, const DcRect& source) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() < static_cast<size_t>(image.width) * static_cast<size_t>(image.height)) {
    return 0;
  }
  dc.StretchImage(destination, image, source);
  return std::clamp(source.bottom, 0, image.height) - std::clamp(source.top, 0, image.height);
}
