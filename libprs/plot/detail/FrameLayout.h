// The numbers of the graph frame's layout: how a page rectangle is split into
// the plot area and its bands, and where texts and marks stand around the plot
// area, in device pixels.
#pragma once

#include <algorithm>
#include <cmath>

namespace frame_layout {

// Normal layout, as fractions of the page's width (w) or height (h).
inline constexpr double kSideMargin = 0.15;   // plot area inset left and right (w)
inline constexpr double kEndMargin = 0.15;    // plot area inset top and bottom (h)
inline constexpr double kYBand = 0.12;        // y-label band width (w)
inline constexpr double kTitleBand = 0.12;    // title band height above the plot (h)
inline constexpr double kXBand = 0.12;        // x-label band height below the plot (h)

// Compact layout: narrow side margins, the plot moved right, a half y band.
inline constexpr double kCompactSideMargin = 0.04;
inline constexpr double kCompactShift = 0.02;
inline constexpr double kCompactYBand = 0.5;  // share of the normal band width

// Grid lines stop this many pixels short of the right and bottom edges.
inline constexpr int kGridEndGap = 2;
// Gap between the plot's left edge and a y tick label.
inline constexpr int kYLabelGap = 2;         // turned label
inline constexpr int kFlatYLabelGap = 3;     // label read across
// A right tick label stands this far right of where a left label would stand
// mirrored over the plot width.
inline constexpr int kRightLabelShift = 19;
// The right-axis title stands at this many plot widths right of the y band,
// and a few pixels further when the right axis has its own range.
inline constexpr double kRightTitleAt = 1.13;
inline constexpr int kRightTitleShift = 3;
inline constexpr int kRightTitleRangeShift = 6;
// x tick labels: the box reaches 1 pixel past the text on each side and
// starts at least 1 pixel below the plot (further where symbols on its edge
// reach), one line of text high.
inline constexpr int kXLabelPad = 1;
inline constexpr int kXLabelTop = 1;
// The y labels of the axis's ends stand centred on the plot's top and
// bottom edges, half of each beyond it; the x labels keep this many pixels
// below the bottom one where they reach out under it at a corner.
inline constexpr int kCornerGap = 2;
// Width of a tick label's character as a share of the font's height: that
// of the widest digit of the bold faces the labels are drawn in, the
// layout's estimate of how far an end label reaches past the plot's edge.
inline constexpr double kTickCharWidthShare = 0.72;

// Legends: the first slot of a band starts this many pixels in from its left
// edge, the second at this fraction of its width; four blanks before the text
// hold the curve's symbol.
inline constexpr int kLegendInset = 25;
inline constexpr double kSecondLegendAt = 0.8;
inline constexpr const char* kLegendLead = "    ";
// A title band that also holds legends: the title is centred in its upper
// part and the legends in its lower part, so the two never meet.
inline constexpr double kTitleShareWithLegends = 0.55;
// Least space kept between two texts of a band, in pixels.
inline constexpr int kTextGap = 4;

// Minor grid lines of a logarithmic axis are drawn only where a decade is at
// least this many pixels long; closer, they would only turn the frame grey.
inline constexpr int kMinorGridDecade = 40;

// Font heights as shares of their band: the title of the title band's
// height, the x title and the x tick labels of the x band's height, the y
// title and the y tick labels of the y band's width.
inline constexpr double kTitleFontShare = 0.32;
inline constexpr double kXTitleFontShare = 0.25;
inline constexpr double kXTickFontShare = 0.17;
inline constexpr double kYTitleFontShare = 0.2;
inline constexpr double kYTickFontShare = 0.12;

// Tick labels are numbers read at a glance: their em is never below 12
// pixels (digits about 9 pixels tall); a frame too small for them at that
// size draws every second one, every third, ..., never smaller ones. A
// line of them with its leading, and the least room between two labels of
// an axis, so that they never run together.
inline constexpr int kMinTickPixels = 12;
inline constexpr int kMinTickLinePixels = 14;
inline constexpr int kTickLabelGap = 6;
// The digits of a label stand this share of its em high (those of the bold
// faces the labels are drawn in reach 0.73 of it), centred on its line:
// labels read across, one above the other, keep the gap between their
// digits, whose cells' blank ascent and descent may meet.
inline constexpr double kDigitHeightShare = 0.8;
inline int DigitPixels(int em) { return static_cast<int>(std::ceil(em * kDigitHeightShare)); }
// The smallest text the frame draws, titles and legends as well as tick
// labels: no text of a page reads smaller than its tick digits. A font made
// from a small band is made this large instead; labels that then do not fit
// are left out (every second one, every third, ...), never drawn smaller.
inline constexpr int kMinTextPixels = kMinTickPixels;
// A line of that text with its leading: what a band needs per line of text
// it holds.
inline constexpr int kMinLinePixels = kMinTickLinePixels;
// Bands that hold their texts at the smallest size: the title band one line
// (two when it also holds two legends), the x band the tick labels and the
// title (and a line more when the legends do not fit beside the title), the
// y band the turned tick labels and the title with the gaps between them;
// right of the plot the turned right-axis labels and title.
inline constexpr int kTitleBandLines = 1;
inline constexpr int kBandGap = 2;
inline constexpr int kMinYBand = kMinTickLinePixels + kMinLinePixels + 8;
inline constexpr int kMinRightBand = 36;
// A band grows into the plot area at most until its margin takes this share
// of the page: a frame too small for readable text keeps a plot area.
inline constexpr double kMaxMarginShare = 0.35;
// Width of a character of the x title and legends as a share of the font's
// height, a little above Arial's average: the layout's estimate of whether
// the legends fit beside the title.
inline constexpr double kCharWidthShare = 0.65;
// The height of a line of text (ascent and descent) as a share of its em,
// that of Arial and the faces like it.
inline constexpr double kLineShare = 1.15;
// The same for the title's monospaced bold face (Courier New, 0.6 em).
inline constexpr double kTitleCharWidthShare = 0.6;
// Data symbols are never smaller than this many pixels across, and in a
// large frame no smaller than this share of its page rectangle's shorter
// side, so that they keep in scale with the texts around them.
inline constexpr int kMinSymbolPixels = 5;
inline constexpr int kPagePerSymbol = 85;

// The largest character (em) heights in pixels of the frame's texts: a
// frame that fills a page keeps the text sizes of a frame of a few on a
// page instead of growing its titles over its symbols.
inline constexpr int kMaxTitlePixels = 20;
inline constexpr int kMaxAxisTitlePixels = 16;
inline constexpr int kMaxTickPixels = 13;

}  // namespace frame_layout

namespace frame_layout {

// Size in tenths of a point of a font made for a band of the given pixels,
// (int)(band x factor x scale / pixels per inch), scale being 720 (360 for a
// half-size title); never below leastPixels (the smallest readable text)
// nor, with mostPixels, above that many pixels.
inline int FontTenths(int band, double factor, int scale, int logPixels, int mostPixels = 0,
                      int leastPixels = kMinTextPixels) {
  const double v = band * factor * scale / logPixels;
  int tenths = std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, 1e6)) : 0;
  if (mostPixels > 0) tenths = std::min(tenths, static_cast<int>(mostPixels * 720.0 / logPixels));
  const int least = static_cast<int>(std::ceil(leastPixels * 720.0 / logPixels));
  return std::max(tenths, least);
}

// The character height in pixels of such a font (a point font's height is
// tenths x pixels per inch / 720, rounded).
inline int FontPixels(int tenths, int logPixels) {
  return static_cast<int>(std::lround(tenths * static_cast<double>(logPixels) / 720.0));
}

}  // namespace frame_layout
