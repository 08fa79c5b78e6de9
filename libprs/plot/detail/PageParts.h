// Pieces shared by the plot pages: the title line above a page's frames, a
// test for a point of a frame's curve, the quarter turn of one frequency
// record that exchanges its XY and YX results, and the limit line and
// average notes of the noise pages.
#pragma once

#include "platform/dc/DcTypes.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class CMtFreq;
class CPlotFrame;
class Dc;

namespace plot_detail {

// A page's title line: the top 6 % of the page, (int)(0.06 x height) pixels,
// holds the text centred on one line in the device context's current font,
// in black, or, when the site is disabled, followed by " (Disabled)" in red
// (the text colour returns to black). Returns the rest of the page below the
// strip; an empty title draws nothing and leaves the whole page.
DcRect DrawPageTitle(Dc& dc, const DcRect& page, const std::string& title, bool enabled);

// A title centred on one line in box (logical units of the mapping in
// force; top may lie above or below bottom), in the font, or, where the
// text is wider than the box, in a smaller one down to a character cell
// of kMinTitleCellPixels device pixels; never clipped. The font is
// selected again afterwards.
void DrawFittedTitle(Dc& dc, const std::string& text, DcFont font, const DcRect& box);

// The area a noise page leaves for its graphs: below the title line (when
// it has a title) and above the limit line, which takes the bottom 4.5 % of
// what remains (truncated), when it has one.
DcRect NoiseGraphArea(const DcRect& page, bool title, bool limitText);

// The title line and the limit line of a noise page around
// NoiseGraphArea, each centred on one line. The title is set at least
// leastEm pixels high (a character's em, in the current font's face and
// weight), so that it heads the graphs' own titles, but never wider than
// the page where the current font fits it; the limit line in the current
// font. Returns the area left for the graphs.
DcRect DrawNoiseBands(Dc& dc, const DcRect& page, const std::string& title,
                      const std::string& limitText, int leastEm);

// The em height in pixels of the title font a frame draws with.
int FrameTitleEm(const Dc& dc, const CPlotFrame& frame, bool smallTitle);

// A value with the given decimals, or with more where that many would not
// show its first two significant digits (0.000025, not 0.000); beyond eight
// decimals in exponent form (2.5e-09).
std::string SignificantText(double value, int decimals);

// The note " (Avg=" value unit of a noise graph's title, the value with
// four significant digits (1098, 12.34, 0.03125; SignificantText beyond
// eight decimals; from 10^4 up an exponent, 1.022e9), the same on every
// graph of a page, of the mean of the frame's enabled points of curve 0;
// false, note empty, when there is none.
[[nodiscard]] bool MakeAverageNote(const CPlotFrame& frame, const char* unit, double& average, std::string& note);

// The frequency axes of a page's frames, fitted to the data: each spans the
// whole decades of the frequencies of all of them (CPlotFrame::SetXSpan), so
// that the frames of a page stand one above the other on one axis. Frames
// keep their axes when none holds a point.
void SpanDataDecades(std::initializer_list<CPlotFrame*> frames);

// The frames of one page drawn alike, after their layout: frames in cells
// of one height (a row) get the same top and bottom margins and title and
// x bands, frames in cells of one width (a column) the same side margins
// and y band, so that their plots are as high (or wide) and their texts
// alike in size; minor grid lines on an axis of every frame where every
// one has room for them, else on none; the x labels of frames whose plots
// end on one line all as low as the lowest of them must stand, so that
// their labels and their x titles each read on one line.
void MatchFrames(Dc& dc, const std::vector<CPlotFrame*>& frames);

// The titles of a page's frames (those that hold curves) in one size: the
// least at which each of them, with its suffix (an average note), fits
// its frame. MatchFrames does it for titles without suffixes.
void MatchTitles(Dc& dc, const std::vector<std::pair<CPlotFrame*, std::string>>& titled, bool smallTitle);

// The legend of the YX phase: "PhsYX" and the mode's mark ("(TE)"), with
// "+180" before the mark where the page shows the phase of -Zyx (the first
// quadrant, 0 to 90 degrees, instead of -180 to -90), so that each legend
// reads one convention and says which.
std::string YxPhaseLegend(const std::string& modeMark, bool firstQuadrant);

// True when curve c of the frame holds a point i.
bool HasPoint(const CPlotFrame& frame, int c, int i);

// Turns a frequency record's axes by a quarter turn so that its x and y axes
// exchange: with a1 its angle folded into [0, 360), to a1 + 90 below 90
// degrees, else to a1 - 90. The stack is turned when it carries a weight,
// else the stored tensor; the segment stacks, which stand at the record's
// old angle, take the same turn. The record's angle becomes the new one.
void TurnRecordQuarter(CMtFreq& record);

}  // namespace plot_detail
