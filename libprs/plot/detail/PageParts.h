// Pieces shared by the plot pages: the title line above a page's frames, a
// test for a point of a frame's curve, the quarter turn of one frequency
// record that exchanges its XY and YX results, and the limit line and
// average notes of the noise pages.
#pragma once

#include "platform/dc/DcTypes.h"

#include <initializer_list>
#include <string>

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

// The title line (DrawPageTitle) and below it the limit line of a noise
// page, centred on one line in the bottom band of what remains, 4.5 % of its
// height (truncated); an empty text takes no band. Returns the area left for
// the graphs.
DcRect DrawNoiseBands(Dc& dc, const DcRect& page, const std::string& title,
                      const std::string& limitText);

// A value with the given decimals, or with more where that many would not
// show its first two significant digits (0.000025, not 0.000); beyond eight
// decimals in exponent form (2.5e-09).
std::string SignificantText(double value, int decimals);

// The note " (Avg=" value unit of a noise graph's title, the value with the
// given decimals (SignificantText), of the mean of the frame's enabled points
// of curve 0; false, note empty, when there is none.
[[nodiscard]] bool MakeAverageNote(const CPlotFrame& frame, int decimals, const char* unit, double& average,
                     std::string& note);

// The frequency axes of a page's frames, fitted to the data: each spans the
// whole decades of the frequencies of all of them (CPlotFrame::SetXSpan), so
// that the frames of a page stand one above the other on one axis. Frames
// keep their axes when none holds a point.
void SpanDataDecades(std::initializer_list<CPlotFrame*> frames);

// True when curve c of the frame holds a point i.
bool HasPoint(const CPlotFrame& frame, int c, int i);

// Turns a frequency record's axes by a quarter turn so that its x and y axes
// exchange: with a1 its angle folded into [0, 360), to a1 + 90 below 90
// degrees, else to a1 - 90. The stack is turned when it carries a weight,
// else the stored tensor; the segment stacks, which stand at the record's
// old angle, take the same turn. The record's angle becomes the new one.
void TurnRecordQuarter(CMtFreq& record);

}  // namespace plot_detail
