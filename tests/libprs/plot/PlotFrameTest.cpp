// Graph frame logic: axis ends, ranges, modes, tick labels, mapping, layout
// and the nearest-point search.
#include "libprs/plot/PlotFrame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

PlotCurve Curve(std::initializer_list<double> ys, bool enabled = true) {
  PlotCurve c;
  double x = 1.0;
  for (double y : ys) c.emplace_back(enabled, x++, y, 0.0);
  return c;
}

TEST(PlotFrame, AxisEndsFollowSetRangeAndData) {
  struct Case {
    const char* name;
    double yMin, yMax;
    bool log, fit;
    std::vector<PlotCurve> curves;
    bool enabledOnly;
    double bottom, top;
    int yDivs;  // log axes only
  };
  const std::vector<Case> cases = {
      {"no data never extends", 1, 100, true, true, {{}, {}}, false, 1, 100, 2},
      {"log data beyond both ends", 1, 100, true, true, {Curve({0.5, 2000})}, false, 0.1, 10000, 5},
      {"log axis ignores zero and negative data", 1, 100, true, true,
       {Curve({0.0, -5.0, 5.0, 2000})}, false, 1, 10000, 4},
      {"log range rounds to decades", 2, 300, true, false, {Curve({0.5})}, false, 1, 1000, 3},
      {"one value has zero width", 0, 1, false, true, {Curve({1.3})}, false, 0, 1, 0},
      {"linear data beyond the top", 0, 1, false, true, {Curve({0.2, 1.3})}, false, 0, 1.3, 0},
      {"fit off keeps the range", 0, 1, false, false, {Curve({-4, 9})}, false, 0, 1, 0},
      {"disabled points left out", 1, 100, true, true,
       {Curve({5, 50}), Curve({0.01, 1e6}, false)}, true, 1, 100, 2},
      {"non-finite values left out", 1, 100, true, true, {Curve({kNaN, kInf, 3, 300})}, false, 1,
       1000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotFrame f;
    f.m_curves = c.curves;
    f.CalcDataRange(c.enabledOnly);
    ASSERT_TRUE(f.SetRange(1, 1e5, c.yMin, c.yMax, true, c.log, true, c.fit, 0, 0));
    EXPECT_DOUBLE_EQ(f.GetYAxisMin(), c.bottom);
    EXPECT_DOUBLE_EQ(f.GetYAxisMax(), c.top);
    if (c.log) {
      EXPECT_EQ(f.m_yDivs, c.yDivs);
    }
  }
}

TEST(PlotFrame, NewFrameHasTwoEmptyCurvesAndZeroDataRange) {
  CPlotFrame f;
  EXPECT_EQ(f.m_curves.size(), 2u);
  f.CalcDataRange(false);
  EXPECT_EQ(f.m_dataMin, 0.0);
  EXPECT_EQ(f.m_dataMax, 0.0);
  double avg = 42;
  EXPECT_FALSE(f.GetCurveAverage(avg));
  EXPECT_EQ(avg, 42);
  f.m_curves[0] = Curve({1, 2, 3});
  f.m_curves[0][2].enabled = false;
  EXPECT_TRUE(f.GetCurveAverage(avg));
  EXPECT_DOUBLE_EQ(avg, 1.5);
}

TEST(PlotFrame, SetRangeRefusesWhatCannotMapAndKeepsThePreviousState) {
  struct Case {
    const char* name;
    double xA, xB, yA, yB;
    bool xLog, yLog;
    bool ok;
  };
  const std::vector<Case> cases = {
      {"log y from 0", 1, 1e5, 0, 100, true, true, false},
      {"log x from -1", -1, 1e5, 1, 100, true, true, false},
      {"log x reaching 0 when ordered", 1e5, 0, 1, 100, true, false, false},
      {"infinite end", 1, kInf, 1, 100, true, true, false},
      {"NaN end", 1, 1e5, kNaN, 100, true, false, false},
      {"linear y may start at 0 or below", 1, 1e5, -180, 180, true, false, true},
      {"ends given high first", 1e4, 10, 1000, 0.1, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 100, 10, 1000, false, true, false, false, 0, 1));
    f.m_xDivs = 7;
    EXPECT_EQ(f.SetRange(c.xA, c.xB, c.yA, c.yB, c.xLog, c.yLog, true, true, 2, -2), c.ok);
    if (c.ok) {
      EXPECT_EQ(f.m_xMin, std::min(c.xA, c.xB));
      EXPECT_EQ(f.m_yMax, std::max(c.yA, c.yB));
      EXPECT_EQ(f.m_y2Min, -2);
      EXPECT_EQ(f.m_y2Max, 2);
      EXPECT_TRUE(f.m_xReverse);
    } else {
      EXPECT_EQ(f.m_xMin, 1);
      EXPECT_EQ(f.m_xMax, 100);
      EXPECT_EQ(f.m_yMin, 10);
      EXPECT_TRUE(f.m_yLog);
      EXPECT_FALSE(f.m_xLog);
      EXPECT_FALSE(f.m_fitData);
      EXPECT_EQ(f.m_xDivs, 7);
    }
  }
  CPlotFrame f;
  ASSERT_TRUE(f.SetRange(1e5, 1, 10, 1000, true, true, true, true, 0, 0));
  EXPECT_EQ(f.m_xDivs, 5);
  EXPECT_EQ(f.m_yDivs, 2);
}

TEST(PlotFrame, SetModeConfiguresEachCurveKind) {
  struct Case {
    const char* name;
    int kind;
    bool withBeta;
    double yA, yB;
    double yMin, yMax;
    int yDivs;
    bool xReverse, yLog;
    const char* xTitle;
    const char* yTitle;
    const char* y2Title;
    std::vector<bool> rightAxis;
  };
  const std::vector<Case> cases = {
      {"resistivity", 0, false, 1, 1000, 1, 1000, 3, true, true, "Frequency(Hz)",
       "App. Resistivity(ohm.m)", "", {}},
      {"phase from -180", 1, false, -180, 180, -180, 180, 8, true, false, "Frequency(Hz)",
       "Imp. Phase(degree)", "", {}},
      {"phase below -90 starts at -180", 1, false, -100, 90, -180, 90, 6, true, false,
       "Frequency(Hz)", "Imp. Phase(degree)", "", {}},
      {"first-quadrant phase", 1, false, 0, 90, 0, 90, 6, true, false, "Frequency(Hz)",
       "Imp. Phase(degree)", "", {}},
      {"phase given high end first", 1, false, 90, 0, 0, 90, 6, true, false, "Frequency(Hz)",
       "Imp. Phase(degree)", "", {}},
      {"Bostick", 3, false, 10, 1e4, 10, 1e4, 3, false, true, "Depth(m)",
       "Bostick Resistivity(ohm.m)", "", {}},
      {"strike with beta", 4, true, -180, 180, -180, 180, 4, true, false, "Frequency(Hz)",
       "Strike(degree)", "Imp.Skew & Beta", {false, true, true}},
      {"strike without beta", 4, false, -180, 180, -180, 180, 4, true, false, "Frequency(Hz)",
       "Strike(degree)", "Imp. Skew", {false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotFrame f;
    f.SetMode(c.kind, true, c.withBeta, 1e5, 1, c.yA, c.yB, 1, 0);
    EXPECT_EQ(f.m_xMin, 1);
    EXPECT_EQ(f.m_xMax, 1e5);
    EXPECT_EQ(f.m_xDivs, 5);
    EXPECT_TRUE(f.m_xLog);
    EXPECT_EQ(f.m_yMin, c.yMin);
    EXPECT_EQ(f.m_yMax, c.yMax);
    EXPECT_EQ(f.m_yDivs, c.yDivs);
    EXPECT_EQ(f.m_xReverse, c.xReverse);
    EXPECT_EQ(f.m_yLog, c.yLog);
    EXPECT_EQ(f.m_xTitle, c.xTitle);
    EXPECT_EQ(f.m_yTitle, c.yTitle);
    EXPECT_EQ(f.m_y2Title, c.y2Title);
    EXPECT_EQ(f.m_rightAxis, c.rightAxis);
    EXPECT_EQ(f.m_y2Max, c.kind == 4 ? 1.0 : 0.0);
  }

  // A refused range keeps the ranges but still sets the titles and fixed settings.
  CPlotFrame f;
  f.SetMode(0, true, false, 1, 1e5, 0, 1000, 0, 0);
  EXPECT_EQ(f.m_yMax, 0);
  EXPECT_EQ(f.m_yTitle, "App. Resistivity(ohm.m)");
  f.SetMode(1, true, false, 0, 1e5, -180, 180, 0, 0);
  EXPECT_EQ(f.m_xMax, 0);
  EXPECT_EQ(f.m_yDivs, 8);
  CPlotFrame untouched;
  untouched.SetMode(2, true, true, 1, 10, 1, 10, 0, 1);
  EXPECT_EQ(untouched.m_xMax, 0);
  EXPECT_EQ(untouched.m_xTitle, "");
}

TEST(PlotFrame, FormatTickLabelByKind) {
  struct Case {
    int kind;
    bool whole;
    int decimals;
    double value;
    const char* text;
  };
  const std::vector<Case> cases = {
      {0, true, 4, 1000, "1000"},       {0, true, 4, 0.01, "0.01"},
      {0, true, 4, 3e-15, "0"},         {0, true, 4, -2.5, "-3"},
      {0, true, 4, 2.5, "3"},           {0, true, 4, -1, "-1"},
      {0, true, 4, 0.12346, "0.1235"},  {0, true, 4, 100000, "100000"},
      {0, true, 4, 1e6, "1e6"},         {0, true, 4, 999999, "999999"},
      // Values the decimals would show as 0, and long ones, as exponents.
      {0, true, 4, 1e7, "1e7"},         {0, true, 4, 1e12, "1e12"},
      {0, true, 4, 5e9, "5e9"},         {0, true, 4, -2.5e6, "-2.5e6"},
      {0, true, 4, 1e-4, "0.0001"},     {0, true, 4, 1e-5, "1e-5"},
      {0, true, 4, 2.5e-7, "2.5e-7"},   {0, true, 4, 9.9999e-6, "1e-5"},
      {0, false, 2, 0.001, "1e-3"},     {0, false, 2, 2.5, "2.5"},
      {0, false, 2, 100, "100"},        {1, true, 4, -0.4, "0"},
      {1, true, 4, 0.5, "1"},           {2, true, 2, 1.5, "1.50"},
      {2, true, 0, -45, "-45"},         {7, true, 4, 12, "kept"},
      // A value its decimals round to zero reads 0, never "-0.000".
      {2, true, 3, -0.0004, "0.000"},   {2, true, 0, -0.4, "0"},
      {0, false, 4, -0.00004, "-4e-5"}, {2, true, 3, -0.0006, "-0.001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    CPlotFrame f;
    f.m_labelKind = c.kind;
    f.m_wholeLabels = c.whole;
    f.m_decimals = c.decimals;
    std::string text = " kept ";
    f.FormatTickLabel(c.value, text);
    EXPECT_EQ(text, c.text);
  }
  // The labels of an axis that has one exponent are all exponents.
  CPlotFrame f;
  const std::pair<double, const char*> exponents[] = {{1000, "1e3"}, {100000, "1e5"}, {0.01, "1e-2"}, {0, "0"},
                                                       {-2500, "-2.5e3"}};
  for (const auto& [value, text] : exponents) {
    std::string made;
    f.FormatTickLabel(value, made, true);
    EXPECT_EQ(made, text);
  }
}

TEST(PlotFrame, AFrequencyAxisThatFollowsTheDataSpansTheirDecades) {
  // SetRange on frames whose curves hold points at the given frequencies:
  // a frequency axis (log, reversed) that extends to the data spans their
  // whole decades, narrower or wider than the range given, with no point on
  // an end; other axes, and a fixed range, keep the range given.
  struct Case {
    const char* name;
    std::vector<double> freqs;
    bool fit, reverse;
    double xMin, xMax;
    int divs;
  };
  const std::vector<Case> cases = {
      {"the demo's 2534 to 3.4 Hz", {2534, 300, 3.4}, true, true, 1, 1e4, 4},
      {"a point on a decade gets the decade beyond", {1000, 10, 1}, true, true, 0.1, 1e4, 5},
      {"wider than the range given", {2e5, 0.02}, true, true, 0.01, 1e6, 8},
      {"one frequency", {100}, true, true, 10, 1000, 2},
      {"disabled points count too", {50, 5}, true, true, 1, 100, 2},
      {"no point keeps the range", {}, true, true, 1, 1e5, 5},
      {"a fixed range stays", {2534, 3.4}, false, true, 1, 1e5, 5},
      {"a depth axis is not a frequency axis", {2534, 3.4}, true, false, 1, 1e5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotFrame f;
    for (double x : c.freqs) f.m_curves[1].emplace_back(x != 50, x, 10.0, 0.0);
    ASSERT_TRUE(f.SetRange(1, 1e5, 1, 1000, true, true, c.reverse, c.fit, 0, 0));
    EXPECT_DOUBLE_EQ(f.m_xMin, c.xMin);
    EXPECT_DOUBLE_EQ(f.m_xMax, c.xMax);
    EXPECT_EQ(f.m_xDivs, c.divs);
    for (double x : c.freqs) {
      DcPoint pt;
      f.m_rcPlot = {0, 0, 500, 400};
      if (c.fit && c.reverse) {
        EXPECT_TRUE(f.WorldToScreen(x, 10.0, pt)) << x;
        EXPECT_GT(pt.x, 0) << x;
        EXPECT_LT(pt.x, 500) << x;
      }
    }
  }
}

// A frame from (100, 50) to (600, 450): x 1 to 100000 Hz log reversed, y -180 to 180.
CPlotFrame MappedFrame() {
  CPlotFrame f;
  EXPECT_TRUE(f.SetRange(1, 1e5, -180, 180, true, false, true, false, 0, 0));
  f.m_rcPlot = {100, 50, 600, 450};
  return f;
}

TEST(PlotFrame, WorldToScreenMapsTheEndsAndRefusesWhatLiesPast) {
  struct Case {
    double x, y;
    bool ok;
    int px, py;
  };
  const std::vector<Case> cases = {
      {1e5, 180, true, 100, 50},   // x max on the left (reversed), top edge
      {1, -180, true, 600, 450},   // x min on the right, bottom edge
      {100, 0, true, 400, 250},    {1e5 * 1.0001, 0, false, 0, 0},
      {0.9999, 0, false, 0, 0},    {100, 180.001, false, 0, 0},
      {100, -180.001, false, 0, 0}, {0, 0, false, 0, 0},
      {-10, 0, false, 0, 0},       {kNaN, 0, false, 0, 0},
      {100, kNaN, false, 0, 0},    {100, kInf, false, 0, 0},
  };
  const CPlotFrame f = MappedFrame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    DcPoint pt{-7, -7};
    EXPECT_EQ(f.WorldToScreen(c.x, c.y, pt), c.ok);
    if (c.ok) {
      EXPECT_EQ(pt.x, c.px);
      EXPECT_EQ(pt.y, c.py);
    } else {
      EXPECT_EQ(pt.x, -7);
    }
  }
}

TEST(PlotFrame, DegenerateRangesMapInsteadOfDividingByZero) {
  CPlotFrame f;
  f.m_rcPlot = {0, 0, 100, 100};
  f.m_yMin = f.m_yMax = 0.0;  // a frame whose range was never set
  f.m_xMin = f.m_xMax = 500.0;
  DcPoint pt;
  ASSERT_TRUE(f.WorldToScreen(500, 0, pt));
  EXPECT_EQ(pt.x, 50);
  EXPECT_EQ(pt.y, 50);
  f.m_xLog = true;
  f.m_xMin = f.m_xMax = 0.0;
  EXPECT_FALSE(f.WorldToScreen(0, 0, pt));
}

TEST(PlotFrame, ErrorBarsOnLogAndLinearAxesStayInsideThePlotArea) {
  struct Case {
    bool yLog;
    double y, err;
    int py, lowY, highY;
  };
  // Plot area from y 50 to 450; log axis 1 to 100 (200 px a decade), linear 0 to 100.
  const std::vector<Case> cases = {
      {true, 10, 5, 250, 293, 206},    // log10(10) -+ 0.217
      {true, 1.5, 10, 414, 450, 50},   // both ends cut at the edges
      {true, 10, kNaN, 250, 250, 250}, // no bar for an error that is not a number
      {false, 50, 10, 250, 290, 210},
      {false, 90, 1e300, 90, 450, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << " +- " << c.err);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e5, c.yLog ? 1 : 0, 100, true, c.yLog, true, false, 0, 0));
    f.m_rcPlot = {100, 50, 600, 450};
    DcPoint pt, low, high;
    ASSERT_TRUE(f.WorldToScreenClip(100, c.y, c.err, pt, low, high, false));
    EXPECT_EQ(pt.x, 400);
    EXPECT_EQ(pt.y, c.py);
    EXPECT_EQ(low.x, 400);
    EXPECT_EQ(high.x, 400);
    EXPECT_EQ(low.y, c.lowY);
    EXPECT_EQ(high.y, c.highY);
  }
}

TEST(PlotFrame, RightAxisMapsAgainstItsOwnRange) {
  CPlotFrame f;
  ASSERT_TRUE(f.SetRange(1, 1e5, -180, 180, true, false, true, false, 0, 1));
  f.m_rcPlot = {100, 50, 600, 450};
  DcPoint pt, low, high;
  ASSERT_TRUE(f.WorldToScreenClip(100, 0.5, 0, pt, low, high, true));
  EXPECT_EQ(pt.y, 250);
  EXPECT_FALSE(f.WorldToScreenClip(100, 2, 0, pt, low, high, true));
  ASSERT_TRUE(f.WorldToScreenClip(100, 2, 0, pt, low, high, false));
}

TEST(PlotFrame, LayoutOfNormalAndCompactFrames) {
  struct Case {
    bool compact;
    DcRect page;
    DcRect plot, title, yLabel, xLabel;
  };
  const std::vector<Case> cases = {
      {false, {0, 0, 1000, 800}, {150, 120, 850, 680}, {150, 24, 850, 120}, {30, 120, 150, 680},
       {150, 680, 850, 776}},
      {true, {0, 0, 1000, 800}, {60, 0, 980, 800}, {60, -96, 980, 0}, {0, 0, 60, 800},
       {60, 800, 980, 896}},
      // A cell of a 6 x 6 multi-site page at 1280 x 800: the x band grows to
      // hold its tick labels (an em of 12 pixels, a line of 14) below the
      // reach of the symbols on the plot's edge, and its title at the
      // smallest readable size, that of the tick digits, on a line of its
      // own font's height (42 pixels), taking the room between frames
      // first, so the bottom margin is the band; the y band its turned
      // labels and title (36); the title band's 16 pixels hold a line
      // already.
      {false, {0, 0, 213, 133}, {42, 20, 181, 91}, {42, 4, 181, 20}, {6, 20, 42, 91},
       {42, 91, 181, 133}},
      // A page too small for readable text: the margins grow to 35 % of it
      // at most, so the plot area keeps 30 % of it.
      {false, {10, 20, 110, 70}, {45, 36, 95, 53}, {45, 20, 95, 36}, {13, 36, 45, 53},
       {45, 53, 95, 70}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    CPlotFrame f;
    f.m_compact = c.compact;
    f.m_xTitle = "Frequency(Hz)";
    f.SetLayout(c.page, 9);
    for (auto [got, want] : {std::pair{f.m_rcPlot, c.plot}, std::pair{f.m_rcTitle, c.title},
                             std::pair{f.m_rcYLabel, c.yLabel}, std::pair{f.m_rcXLabel, c.xLabel}}) {
      EXPECT_EQ(got.left, want.left);
      EXPECT_EQ(got.top, want.top);
      EXPECT_EQ(got.right, want.right);
      EXPECT_EQ(got.bottom, want.bottom);
    }
    EXPECT_EQ(f.m_symbolSize, 9);
  }
}

TEST(PlotFrame, NearestPointAndPointsInRect) {
  CPlotFrame f = MappedFrame();
  int c = 5, i = 5;
  EXPECT_FALSE(f.FindNearestPoint({300, 300}, c, i));
  EXPECT_EQ(c, -1);
  EXPECT_EQ(i, -1);

  // (100 Hz, 0) maps to (400, 250); (1e6 Hz) cannot map and is passed over.
  f.m_curves[0] = {PlotPoint(true, 1e6, 0, 0), PlotPoint(true, 10, 90, 0),
                   PlotPoint(true, 100, 0, 0)};
  f.m_curves[1] = {PlotPoint(true, 100, 0, 0), PlotPoint(false, 1000, -90, 0)};
  EXPECT_TRUE(f.FindNearestPoint({401, 251}, c, i));
  EXPECT_EQ(c, 0);  // same pixel in both curves: the first curve wins
  EXPECT_EQ(i, 2);
  EXPECT_TRUE(f.FindNearestPoint({5000, 5000}, c, i));  // no distance limit
  EXPECT_EQ(c, 1);
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(f.FindNearestPoint({600, 0}, c, i));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(i, 1);

  std::set<int> in;
  EXPECT_TRUE(f.GetPointsInRect({400, 250, 401, 251}, in));  // left and top edges inside
  EXPECT_EQ(in, (std::set<int>{0, 2}));
  EXPECT_FALSE(f.GetPointsInRect({300, 150, 400, 250}, in));  // right and bottom outside
  EXPECT_TRUE(in.empty());
}

}  // namespace
