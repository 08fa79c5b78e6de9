// The numbers of the graph frame's layout: how a page rectangle is split into
// the plot area and its bands, and where texts and marks stand around the plot
// area, in device pixels.
#pragma once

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
// starts 1 pixel below the plot; its bottom lies 2 pixels short of a line.
inline constexpr int kXLabelPad = 1;
inline constexpr int kXLabelTop = 1;
inline constexpr int kXLabelBottom = 2;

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

}  // namespace frame_layout
