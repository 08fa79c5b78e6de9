// One x/y graph of the program (CPlotFrame): its curves, axes, titles, layout
// and the mapping from values to device pixels, drawn through the device
// context of platform/dc. Every curve page owns its frames by value.
#pragma once

#include "platform/dc/DcTypes.h"

#include <array>
#include <set>
#include <string>
#include <vector>

class CMtStn;
class Dc;

// One point of a curve.
struct PlotPoint {
  PlotPoint() = default;
  PlotPoint(bool enabled_, double x_, double y_, double err_)
      : x(x_), y(y_), err(err_), enabled(enabled_) {}

  double x = 0.0;        // abscissa in axis units (Hz, m, segment number)
  double y = 0.0;        // ordinate in axis units
  double err = 0.0;      // half-length of the vertical error bar in y units; 0 = no bar
  bool enabled = true;   // false: drawn grey and left out of enabled-only ranges
};

using PlotCurve = std::vector<PlotPoint>;

// Symbol shape codes of the curves (curve c uses entry c mod 7).
enum PlotShape : int {
  kShapeSquare = 0,
  kShapeCircle = 1,
  kShapeDiamond = 2,
  kShapeTriangleUp = 3,
  kShapeTriangleDown = 4,
  kShapePlus = 5,
  kShapeDot = 6,
};

inline constexpr std::array<int, 7> g_plotShapes{kShapeSquare,       kShapeCircle, kShapeDiamond,
                                                 kShapeTriangleUp,   kShapeTriangleDown,
                                                 kShapePlus,         kShapeDot};

// Curve colours (curve c uses entry c mod 7): red, blue, magenta, green, dark red,
// dark green, dark blue. A disabled point is light grey whatever its curve.
inline constexpr std::array<DcColor, 7> g_plotColours{
    DcColor{255, 0, 0}, DcColor{0, 0, 255},   DcColor{255, 0, 255}, DcColor{0, 255, 0},
    DcColor{128, 0, 0}, DcColor{0, 128, 0},   DcColor{0, 0, 128}};
inline constexpr DcColor g_disabledColour = kDcLightGray;

inline const DcPen g_gridPen{DcPenStyle::Dot, 1, kDcBlack};
// The minor lines of a log axis (2 to 9 of each decade): solid light grey,
// lighter than the major lines, the points and the grey of a disabled
// point, so that many of them on a small frame never hide the data.
inline const DcPen g_minorGridPen{DcPenStyle::Solid, 1, DcColor{222, 222, 222}};
inline const DcPen g_framePen{DcPenStyle::Solid, 2, kDcBlack};

// The five fonts of a frame, made from its bands by CPlotFrame::CreateFonts.
struct PlotFonts {
  DcFont title;   // frame title
  DcFont xTitle;  // x axis title and legends
  DcFont xTick;   // x tick labels
  DcFont yTitle;  // y and right-axis titles, reading upwards
  DcFont yTick;   // y tick labels, turned when the labels are upright
};

// Smallest and largest y over all points of all curves, or over the enabled
// points only. Points whose y is not finite are passed over; both results are 0
// when no point qualifies. With positiveOnly only values above 0 count (the
// extent a logarithmic axis may take).
void CalcCurvesYRange(const std::vector<PlotCurve>& curves, double& min, double& max,
                      bool enabledOnly, bool positiveOnly = false);

class CPlotFrame {
 public:
  CPlotFrame();

  // Empties the curves, the right-axis flags and the legends; titles, ranges and
  // line curves stay.
  void ClearCurves();

  // Data range of the frame's own curves (all points, or the enabled ones only)
  // into m_dataMin/m_dataMax, and the range of their positive values into
  // m_dataPosMin/m_dataPosMax (used by a logarithmic y axis).
  void CalcDataRange(bool enabledOnly);

  // Mean y of the enabled points of curve 0; false (avg untouched) when there is
  // no curve or curve 0 has no enabled point with a finite y.
  [[nodiscard]] bool GetCurveAverage(double& avg) const;

  // Top and bottom of the left y axis: the set range, extended to the data when
  // m_fitData is set and the data go beyond it; whole decades on a log axis.
  double GetYAxisMax() const;
  double GetYAxisMin() const;

  // Stores ordered x, y and right-y ranges and the axis flags. False, with
  // nothing changed, when a log axis would start at or below 0 (or a range is
  // not finite). A log axis gets its division count from its decades. With
  // fitData a frequency axis (logarithmic and reversed) spans the whole
  // decades of the curves' frequencies instead of the range given, narrower
  // or wider; without points it keeps the range given.
  bool SetRange(double xA, double xB, double yA, double yB, bool xLog, bool yLog, bool xReverse,
                bool fitData, double y2A, double y2B);

  // Widens the x range to the x values of the curves' points (the positive
  // ones on a log axis, whose ends then move out to whole decades) and
  // counts the log axis's decades again; a range that holds them all stays.
  // For an axis of the data's own extent, as the depths of a Bostick curve.
  void ExtendXToData();

  // Smallest and largest x over all points of all curves (finite ones, and
  // on a log axis positive ones); false, both untouched, when there is none.
  [[nodiscard]] bool CalcXDataRange(double& lo, double& hi) const;

  // Puts the x axis on lo..hi and counts its divisions again on a log axis:
  // there the ends move out to whole decades, strictly beyond the values (a
  // value on a decade gets the decade beyond it too), so that no value lies
  // on an end. Nothing for ends that cannot start a log axis.
  void SetXSpan(double lo, double hi);

  // Puts the ends of a linear y axis, as the data extend it, on multiples of
  // an angle step (or of a multiple of it that divides a turn, where the
  // step would give more than twelve divisions) that hold them, and makes
  // each step a division: the labels of an axis of degrees read 15, 30, 45
  // ... and the axis ends on them.
  void SetAngleSteps(double step);

  // Configures the frame for a curve kind: 0 apparent resistivity, 1 phase
  // (steps of 15 degrees from a start at -90 or above, of 45 from -180,
  // SetAngleSteps), 3 Bostick resistivity against depth, 4 strike with skew
  // (and beta).
  void SetMode(int kind, bool fitData, bool withBeta, double xA, double xB, double yA, double yB,
               double y2A, double y2B);

  void SetTitles(const std::string& title, const std::string& xTitle, const std::string& yTitle,
                 const std::vector<std::string>& legends, const std::string& y2Title);

  // Tick label text of a value by m_labelKind (label kinds other than 0 to 2
  // leave the text as given); leading and trailing blanks trimmed. Kind 0
  // writes a value from 1e6 up, or one that m_decimals would show as 0, in
  // exponent form (1e7, 1e-5), so that every label says its value; with
  // exponent it writes every value but 0 so, as the labels of an axis that
  // has one such value are written (one form on each axis). No label reads
  // as a negative zero.
  void FormatTickLabel(double value, std::string& text) const;
  void FormatTickLabel(double value, std::string& text, bool exponent) const;
  // True when kind 0 writes the value in exponent form of its own.
  bool NeedsExponent(double value) const;
  // The one rule of the labels of a logarithmic axis, on every frame: a
  // value from 0.001 to 10000 is written as a plain number (as the
  // decimals show it), one beyond as an exponent (1e-4, 1e5), whatever the
  // axis's other values, so that a decade reads alike on every axis.
  bool NeedsDecadeExponent(double value) const;

  // Maps a value pair against the left y axis into device pixels of m_rcPlot.
  // False (point unchanged) outside the axis ranges, for a value that is not
  // finite or not positive on a log axis, or on an axis that cannot map.
  [[nodiscard]] bool WorldToScreen(double x, double y, DcPoint& pt) const;

  // The same against the left or the right y axis, with the ends of the error
  // bar kept inside the plot area.
  [[nodiscard]] bool WorldToScreenClip(double x, double y, double err, DcPoint& pt, DcPoint& low,
                         DcPoint& high, bool rightAxis) const;

  // Indices (within their curves) of every point that maps inside rc (left and
  // top edges inside, right and bottom outside); true when any was found.
  bool GetPointsInRect(const DcRect& rc, std::set<int>& indices) const;

  // The point nearest to a click in device pixels, over all curves (left axis for
  // all); the first wins among equal distances. False, with -1 in both, when no
  // point maps.
  [[nodiscard]] bool FindNearestPoint(DcPoint click, int& curve, int& point) const;

  // Whether a click falls on the plot area or within half a symbol around it,
  // where the symbols of points on its edges reach.
  bool HitsPlot(DcPoint click) const;

  // FindNearestPoint, then inverts that point's enabled flag and draws it again.
  bool ToggleNearestPoint(Dc& dc, int& curve, int& point, DcPoint click);

  // Computes the plot area and its three bands from a page rectangle and stores
  // the symbol size (at least a few pixels, so a point stays visible, and
  // in a large frame in scale with its texts). The
  // bands are shares of the page, grown where that is too small for their
  // texts at the smallest readable size (the margin around the plot area
  // growing with them, to at most a quarter of the page); the legends of
  // the x band get a line of their own when they would not fit beside the
  // x title. The margins also hold the halves of the y labels of the axis
  // ends, which stand centred on the plot's top and bottom edges: the x
  // labels stand below the bottom one's where the two meet at a corner.
  // Call it after the ranges, titles and legends are set.
  void SetLayout(const DcRect& page, int symbolSize);

  // How far the y label of the left axis's top (or bottom) value reaches
  // past its line, which is the plot's edge: half its length along the
  // axis, in the fonts of the last layout (0 when the frame writes no y
  // labels). The page of frames that stand edge to edge keeps room for it.
  int EndLabelReach(Dc& dc, bool top) const;

  // How far the tick labels reach out from the plot's sides as the frame
  // draws them after its layout: the least device x of the left ones (and
  // of the x labels, whose ends reach out under the plot's corners) and the
  // greatest of the right-axis ones (and of the x labels); the plot's edge
  // where none reaches past it. A title given for the frames of a page
  // stands beyond them.
  struct LabelsEdges {
    int left = 0, right = 0;
  };
  LabelsEdges LabelsReach(Dc& dc) const;

  // Fonts sized from the current bands for the device's resolution; with
  // smallTitle the title font is half as high.
  PlotFonts CreateFonts(const Dc& dc, bool smallTitle) const;

  // Draws the whole frame: axes, grid, labels, titles, legends, the frame box,
  // every point that maps and the line curves. A frame without curves draws
  // nothing. The title is drawn in titleColour followed by titleSuffix. With
  // m_markOutside a point beyond the range of an axis is shown on the edge it
  // lies past, where it would stand along that edge, as a small triangle
  // pointing out; when no point of the frame lies within the ranges, a note
  // in the plot area says where they all are. The first curve's symbols are
  // filled, the others' hollow, so that coinciding points of two curves both
  // stay in sight.
  void Draw(Dc& dc, bool smallTitle, DcColor titleColour, const std::string& titleSuffix) const;
  void DrawAxes(Dc& dc, bool smallTitle, DcColor titleColour,
                const std::string& titleSuffix) const;

  // One symbol centred at (x, y) in its colour, or in m_disabledColour when
  // not enabled, then the error bar from (lowX, lowY) to (highX, highY) in
  // the same colour; a hollow symbol is only outlined.
  void DrawSymbol(Dc& dc, int shape, DcColor colour, bool enabled, int x, int y, int lowX,
                  int lowY, int highX, int highY, bool hollow = false) const;
  void DrawLegendSymbol(Dc& dc, int shape, DcColor colour, int x, int y, bool hollow = false) const;
  // Whether the symbols of curve c are drawn hollow: all but the first curve's.
  static bool IsHollowCurve(size_t c) { return c > 0; }
  // The outline of a hollow symbol: thicker on larger symbols.
  int HollowPenWidth() const;
  // Half the size of a hollow symbol: larger than a filled one by a margin,
  // so that an outline drawn over a filled symbol of another curve at the
  // same place stands around it, apart from it, instead of merging with it.
  int HollowHalf() const;
  // How far a symbol of a symbol size reaches from its centre, hollow ones
  // with their outline: the room that texts keep from the plot's edges, on
  // which points may lie.
  static int SymbolReach(int symbolSize);

  // Draws point i of curve c again in the given state (or in its own with
  // RedrawPoint), against the left axis; nothing for indices past the end.
  void DrawPoint(Dc& dc, int c, int i, bool enabled) const;
  void RedrawPoint(Dc& dc, int c, int i) const;

  // The static-shift reference page (display mode 100) in this frame: every
  // site's average apparent resistivity XY (and YX when refYX is not empty)
  // against its offset, and, once a site carries a factor other than 1, the
  // corrected values; the reference curves refXY and refYX over the offsets
  // grid as lines. Log resistivity axis from rA to rB (kept as it was when
  // the lower end is not above 0), offsets axis over the grid plus a tenth
  // on each side. Nothing without a grid.
  void DrawStaticShift(Dc& dc, const DcRect& page, const std::vector<CMtStn>& sites,
                       const std::vector<double>& grid, const std::vector<double>& refXY,
                       const std::vector<double>& refYX, double rA, double rB);

  std::vector<bool> m_rightAxis;
  std::vector<PlotCurve> m_curves;
  DcRect m_rcPlot;
  DcRect m_rcTitle;
  DcRect m_rcYLabel;
  DcRect m_rcXLabel;
  std::string m_title;
  std::string m_xTitle;
  std::string m_yTitle;
  std::string m_y2Title;
  std::vector<std::string> m_legends;
  double m_y2Max = 0.0;
  double m_y2Min = 0.0;
  double m_yMax = 0.0;
  double m_yMin = 0.0;
  double m_xMax = 0.0;
  double m_xMin = 0.0;
  double m_dataMax = 0.0;
  double m_dataMin = 0.0;
  bool m_fitData = true;
  bool m_xLog = false;
  bool m_yLog = false;
  bool m_xReverse = false;
  int m_labelKind = 0;          // 0 automatic, 1 whole number, 2 fixed decimals, other: no text
  bool m_uprightYLabels = true; // y tick labels turned by 90 degrees
  int m_decimals = 4;
  int m_xDivs = 0;              // major divisions; decades on a log axis
  int m_yDivs = 0;
  int m_symbolSize = 7;         // pixels
  bool m_wholeLabels = true;
  std::vector<std::vector<double>> m_lineY;
  std::vector<double> m_lineX;
  bool m_compact = false;
  double m_dataPosMax = 0.0;    // positive part of the data range (log axes)
  double m_dataPosMin = 0.0;
  bool m_markOutside = true;    // a point beyond an axis's range is marked on its edge
  DcRect m_rcCell;              // the page rectangle of the last layout
  // The size by whose shares the fonts are made: the cell's own, or, where
  // a page lines its frames up (plot_detail::MatchFrames), the least of
  // the cells of one size, so that their texts are of one size.
  int m_fontCellWidth = 0;
  int m_fontCellHeight = 0;
  bool m_legendLine = false;    // the x band's legends stand on a line of their own
  bool m_xBandGrown = false;    // the x band grew beyond its share of the page to hold its texts
  int m_xLabelDrop = 1;         // pixels between the plot's bottom edge and the x labels, as laid out
                                // (more where a y label reaches down past a corner)
  DcColor m_disabledColour = g_disabledColour;  // of a point that does not count
  // Per curve, device pixels by which its symbols stand right of their
  // points' places (none when shorter than the curves): a page whose
  // curves share their abscissas stands their symbols side by side instead
  // of on one another. Lines, marks and clicks keep the points' places.
  std::vector<int> m_symbolShift;
  // Set by a page that draws its frames alike (plot_detail::MatchFrames):
  // minor grid lines on the x (and y) axis of every frame or of none (-1:
  // where a decade is long enough, 0 none, 1 drawn), and the least drop of
  // the x labels below the plot, so that the labels of frames side by side
  // stand on one line and their x titles on another.
  int m_minorX = -1;
  int m_minorY = -1;
  int m_xDropFloor = 0;
  // Whether a decade of the log x (or y) axis is long enough, as laid out,
  // for minor grid lines.
  bool MinorGridFits(bool xAxis) const;
  // How far below the plot's bottom edge the x labels stand as the frame
  // would draw them now (after its layout), m_xDropFloor left out.
  int LaidXLabelDrop(Dc& dc) const;
  // The legends are drawn (and laid out) in the frame; a page that gives
  // them once for all its frames clears it. They still name the curves.
  bool m_showLegends = true;
  // The left axis is one of angles in degrees (phase, strike): its labels
  // stand at most 90 degrees apart.
  bool m_yDegrees = false;
  // Set by the layout: the y labels stand across instead of turned, where
  // turned ones would leave a log axis without the label of a decade, an
  // axis of angles with labels more than 90 degrees apart, or another axis
  // with its ends alone labelled. A frame with labels on its right axis
  // keeps them turned.
  bool m_flatYLabels = false;
  // Set by a page whose frames stand one above another: their y labels
  // stand across in all of them once one of them needs it.
  bool m_yLabelsAcross = false;
  // Set by the layout: decades added at the top of a log y axis so that its
  // labels run at even steps (counted in m_yDivs too).
  int m_yPadDecades = 0;
  // Set by the layout (and made alike by a page that lines its frames up):
  // decades added at the low end of a log x axis so that labels that fit
  // only every k-th decade run at even steps from end to end instead of
  // standing at the two ends alone. m_xMin and m_xDivs keep the range as
  // set; GetXAxisMin and XDivisions count them.
  int m_xPadDecades = 0;
  // The largest em, in pixels, of the frame's title (0: its band's own),
  // set by a page that writes its frames' titles in one size; SetLayout
  // clears it. TitleEm is the em at which the title with the suffix fits
  // the frame as laid out, the cap left out.
  int m_titleEmCap = 0;
  int TitleEm(Dc& dc, bool smallTitle, const std::string& suffix) const;
  // Adds such decades (to those already added) as the plot now stands;
  // SetLayout starts from none. With the device context the decades are
  // found afresh from the labels as drawn (a page that lines its frames
  // up, plot_detail::MatchFrames).
  void FitXLabels();
  void FitXLabels(Dc& dc);
  // How many decades the low end of the log x axis (the top of the log y
  // axis) may move out and stay within a decade of the data there: the
  // least x of the curves (the largest positive y of the data range).
  int XPadRoom() const;
  int YPadRoom() const;
  double GetXAxisMin() const;
  int XDivisions() const { return m_xDivs + m_xPadDecades; }
  // Whether the y tick labels are drawn turned (read upwards).
  bool TurnedYLabels() const { return m_uprightYLabels && !m_flatYLabels; }

 private:
  // The axis ends in mapping units (log10 on a log axis), widened where they
  // coincide; an axis that cannot map (log with an end at or below 0, ends
  // not finite) is marked. Made once per drawing or per mapping call.
  struct Mapping {
    bool xOk = false;
    bool yOk = false;
    bool y2Ok = false;
    double x0 = 0.0, x1 = 0.0;  // x axis
    double y0 = 0.0, y1 = 0.0;  // left y axis (bottom, top)
    double r0 = 0.0, r1 = 0.0;  // right y axis
  };
  Mapping MakeMapping() const;
  // Device x of an abscissa, device y of an ordinate on the left axis, both
  // given in mapping units; false outside the axis.
  [[nodiscard]] bool MapXUnit(const Mapping& m, double u, int& px) const;
  [[nodiscard]] bool MapYUnit(const Mapping& m, double u, int& py) const;
  [[nodiscard]] bool MapPoint(const Mapping& m, double x, double y, DcPoint& pt) const;
  [[nodiscard]] bool MapClip(const Mapping& m, double x, double y, double err, DcPoint& pt, DcPoint& low,
               DcPoint& high, bool rightAxis) const;
  // Where a point lies against the ranges: within them, beyond one (which
  // edge), or off the axes (a value that is not finite, or not positive on
  // a log axis, which no edge can show).
  enum class Placement { Inside, Above, Below, Left, Right, Off };
  Placement Place(const Mapping& m, const PlotPoint& p, bool rightAxis) const;
  // The mark of a point beyond the ranges on the edge it lies past, at its
  // place along that edge (the top or bottom edge when it lies past two).
  void DrawOutsideMark(Dc& dc, const Mapping& m, const PlotPoint& p, size_t curve, bool rightAxis,
                       Placement where) const;
  // The note of a frame none of whose points lies within the ranges: where
  // they lie (every one above, below, or outside the ranges), centred in the
  // plot area.
  void DrawOutsideNote(Dc& dc, const DcFont& font, Placement where) const;
  // The parts of Draw after the axes: every point of every curve, and the
  // line curves. Returns where the points lie when none lies within the
  // ranges and some were marked (Inside otherwise).
  Placement DrawCurves(Dc& dc, const Mapping& m) const;
  void DrawLineCurves(Dc& dc, const Mapping& m) const;
  // The parts of DrawAxes: the grids, the y labels of both sides (y tick
  // font selected), the x labels (x tick font selected), the title with the
  // x title and the legends (xLabelsDepth: how far below the plot the x
  // labels end), and the y titles (in the y title font).
  void DrawTitles(Dc& dc, const PlotFonts& fonts, DcColor titleColour, const std::string& titleSuffix,
                  int xLabelsDepth) const;
  // The legends of three or four in the title band's lower part (legendBand),
  // of two, and the third and fourth, in the x band (xBand); the x title's
  // font selected.
  void DrawLegends(Dc& dc, const DcRect& legendBand, const DcRect& xBand) const;
  // A tick label: the index of its major value, its text, and where it stands.
  struct TickLabel;
  // An axis in mapping units: its major values and grid lines.
  struct AxisUnits;
  void DrawXGrid(Dc& dc, const Mapping& m, const AxisUnits& x) const;
  void DrawYGrid(Dc& dc, const Mapping& m, const AxisUnits& y) const;
  // The labels of an axis that are drawn, each centred on its line, at
  // even steps from end to end; the x labels' boxes without their place
  // below the plot, which XLabelDrop gives: how far below its bottom edge
  // they stand, clear of the symbols on that edge and of the y labels that
  // reach down past its corners.
  // (unevenEnd: where a log axis cannot run at even steps from end to end
  // with more than its ends labelled, the last step may differ, as
  // EveryKth allows; a log y axis always may.)
  std::vector<TickLabel> XTickLabels(Dc& dc, const Mapping& m, const AxisUnits& x, bool unevenEnd = true) const;
  std::vector<TickLabel> YTickLabels(Dc& dc, const Mapping& m, const AxisUnits& y) const;
  // (withFloor: no higher than m_xDropFloor).
  int XLabelDrop(const std::vector<TickLabel>& xLabels, const std::vector<TickLabel>& yLabels,
                 bool withFloor = true) const;
  // The y label of value (major value j, or -1 for a value between the
  // ends of a one-decade log axis) at device y py, with its right-axis twin
  // (an exponent with rightExponent, where its value is a multiple of
  // rightStep); RightValue is major value j of the right axis.
  TickLabel YTickLabel(Dc& dc, int j, double value, int py, bool exponent, bool rightExponent,
                       double rightStep) const;
  void DrawYLabel(Dc& dc, const TickLabel& label) const;
  double RightValue(int j) const;
  // The step of the right axis's labels: the least multiple of its
  // division that is round (0 without a right range of its own, or when no
  // multiple is round).
  double RightLabelStep() const;
  // EndLabelReach as the layout estimates it before drawing, for a y band
  // of the given width: a little more than the drawing will find.
  int EstimatedEndReach(int yBand, bool top) const;
  // The bands and the plot area of SetLayout for the y labels as they
  // stand (turned or across).
  void LayOutBands(const DcRect& page, int symbolSize);
  // The layout's choice of turned or across y labels and of the decades
  // added to a log y axis (SetLayout's work but for the x axis).
  void LayOutYLabels(const DcRect& page, int symbolSize);
  // How many x labels a log x axis keeps, every k-th of them as the drawing
  // thins them, each estimated as wide as its characters at the width of
  // the widest digit (never narrower than drawn).
  int EstimatedXLabels() const;
  // The indices of the major values of the y axis whose labels the frame
  // would draw on its plot area as laid out, turned or across, as long as
  // the layout estimates them for a y band of the given width.
  std::vector<int> EstimatedYLabels(int yBand, bool turned) const;
  // Whether the labels of the major values of the given indices (ascending,
  // at even steps) are enough for the y axis of drawn divisions: every
  // decade of a log axis, 90 degrees at most between two on an axis of
  // angles, more than the two ends on another axis.
  bool YLabelsSuffice(const std::vector<int>& indices, int drawn) const;
  // The width the layout gives a y band for labels laid across: the widest
  // label as estimated for the band's width, with the y title beside it;
  // with right, the margin right of the plot for the right axis's labels
  // and title.
  int FlatYBandNeed(int yBand, bool right) const;
  void DrawYTitles(Dc& dc, const DcFont& font, int tickDepth, int rightLabelsEnd) const;
  // The text in the font, or in a smaller one down to the smallest readable
  // size where that makes it no longer than length; the font chosen is left
  // selected and the text's extent returned.
  DcSize FitFont(Dc& dc, const DcFont& font, const std::string& text, int length) const;
  // The frame's title centred in its box on one line, in the colour; made
  // smaller to fit, but not below the smallest readable size, and then
  // allowed the width of the page rectangle.
  void DrawFrameTitle(Dc& dc, const DcFont& font, DcColor colour, const std::string& text, const DcRect& box) const;
  // Whether legends of the given widths fit beside an x title of the given
  // width on one line of a band width pixels wide.
  bool LegendsFitBesideTitle(int width, int titleWidth, const std::vector<int>& legendWidths) const;
  // The legends of the x band: 0 and 1 of two, 2 and 3 of three or four.
  std::vector<size_t> XBandLegends() const;
  // Whether the frame draws legends: two to four, and shown.
  bool DrawsLegends() const;
  // True when the right-axis labels and title are drawn.
  bool HasRightLabels() const;
  // The shift of curve c's symbols (m_symbolShift), 0 where none is given.
  int ShiftOf(size_t c) const;
};
