// Helpers of the page tests: cross-power stacks with known transfer
// functions, built from a few channel spectra whose impedance and tipper are
// exact, so the pages' values can be checked against the model; and the
// pixel of a drawn point, where a click hits it.
#pragma once

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/plot/PlotFrame.h"
#include "platform/dc/Dc.h"

#include <array>
#include <complex>
#include <string>
#include <vector>

class CMtFreq;
class RecordingDc;

namespace plottest {

using cd = std::complex<double>;

// The spectra of one segment in stack order: Ex, Ey, Hx, Hy, Hz, Rx, Ry.
using Segment = std::array<cd, 7>;

// The stack of the segments (weight 1): S(i, j) = mean of X_i conj X_j,
// packed as the stacks hold it.
CCrossPow StackFrom(const std::vector<Segment>& segments);

// E = Z H and Hz = Tx Hx + Ty Hy exactly, for H = (1, 0) and H = (0, 1),
// with the remote channels a copy of H; then one segment of noise alone on
// Ex and on Hz (zeros when no noise is given), so every auto power is the
// model's over three segments.
struct Model {
  cd zxx, zxy, zyx, zyy;
  cd tx, ty;
  cd exNoise, hzNoise;
};
CCrossPow ModelStack(const Model& m);

// Apparent resistivity 0.2 |Z|^2 / f with a phase of 45 degrees: the Z of
// rho at f, a (1 + i) with a = sqrt(rho f / 0.4).
cd Z45(double rho, double f);

// A stored record of frequency f whose tensor is zxy and zyx off the
// diagonal (zero on it), measured at angle degrees.
CMtFreq TensorRecord(double f, cd zxy, cd zyx, double angle = 0.0);

// The windows of a laptop and of a desktop, the pages drawn at both.
inline constexpr DcRect kWindows[] = {{0, 0, 1280, 800}, {0, 0, 1920, 1080}};

// The device pixel of point i of curve c of a frame as last laid out; the
// test fails when the point does not map.
DcPoint PointPixel(const CPlotFrame& frame, int c, int i);

// A mark a frame drew for a point beyond its ranges: a triangle whose tip
// lies on an edge of the plot area and whose base, inside it, runs parallel
// to that edge.
struct EdgeMark {
  char edge = ' ';  // 't'op, 'b'ottom, 'l'eft or 'r'ight
  DcPoint tip;
  DcColor colour;   // its outline's
  bool filled = false;
};
// The marks among the records that stand on the edges of the frame's plot
// area, in drawing order.
std::vector<EdgeMark> EdgeMarks(const std::vector<DcRecord>& records, const CPlotFrame& frame);

// The points of the frame's curves that an axis could show (finite values,
// positive on a log axis) but that lie beyond its ranges as last set, each
// curve against its own y axis: the points the frame must mark.
int PointsBeyondRanges(const CPlotFrame& frame);

}  // namespace plottest

namespace plottest {

// A tick label a frame drew, with the value it reads and its device box;
// side 'l' left of the plot area, 'r' right of it, 'x' below it.
struct TickText {
  std::string text;
  double value = 0.0;
  DcRect box;
  char side = ' ';
  bool across = true;  // read across (not turned)
  int em = 0;          // its font's character height, pixels
};

// The value a text reads when it is wholly a number ("100", "-0.25",
// "1e-5"); false otherwise.
bool ReadNumber(const std::string& text, double& value);

// The tick labels among the records that belong to the frame: texts that
// are wholly numbers, upright ones (turned or not) left and right of its
// plot area within its cell, flat ones below it (within its cell, or for a
// compact frame, whose page writes its x labels, just below it). Compact
// frames stand edge to edge: a label centred on an edge two of them share
// is the lower one's.
std::vector<TickText> TickTexts(const std::vector<DcRecord>& records, const CPlotFrame& frame);

// What is wrong with the frame's tick labels as drawn, as a message: a
// label that does not stand centred on the line of its value (within two
// pixels), one whose value is no major value of its axis, an end of an
// axis without its label (the lowest or highest value of the x axis, the
// left axis, or a right axis that has labels; a compact frame's bottom
// value goes without where the frame below labels the edge they share),
// labels of an axis that do not run at even steps (but for the last step
// of a log axis whose decades that step does not divide), too few labels on a y
// axis (a decade of a log axis long enough for its label without one, an
// axis of phases with two labels more than 90 degrees apart, another
// axis with its two ends alone labelled), a log axis of one decade, x or
// y, long enough for a label between its ends with its ends alone
// labelled, or labelled between them at other than 2 and 5, 2 to 9 or 3
// times its lower end, and on an axis of
// degrees or a right axis with a range of its own, labels at a step that
// is not round (15, 30, 45 ... degrees; 1, 2 or 5 times a power of ten) or
// values that are not multiples of it. Empty when all is well.
std::string TickLabelFaults(const std::vector<DcRecord>& records, const CPlotFrame& frame);

// What is wrong with the grid lines of the frame's logarithmic axes as
// drawn, as a message: a line at a decade not drawn in the major grid's
// pen, a line between decades (a minor one) in a pen that is not lighter
// (by the sum of its channels) than the major grid's, every curve colour
// and the grey of a disabled point, or that is dotted. minorLines counts
// the minor lines found. Empty when all is well.
std::string GridFaults(const std::vector<DcRecord>& records, const CPlotFrame& frame, int& minorLines);

// Every pair of texts drawn whose boxes share a pixel, with their boxes, as a
// message. Empty when no two meet.
std::string TextOverlaps(const RecordingDc& dc);

}  // namespace plottest
