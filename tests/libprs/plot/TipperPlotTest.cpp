// Tipper curve page: values of known tippers (also of a record whose stack
// was turned), the coherence, ranges, layout, title and the click that
// switches the tipper flag of the record behind the point.
#include "libprs/plot/TipperPlot.h"

#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace {

using plottest::cd;
using plottest::PointPixel;

constexpr DcRect kTipperPage{0, 0, 1200, 1000};

// Tipper 0.3 (1 + i) along x: magnitude 0.3 sqrt 2, phase 45 degrees, strike
// 90 degrees (the induction arrows point north, the structure runs east).
const plottest::Model kNorth{.zxy = cd(3, 3), .zyx = cd(-2, -2), .tx = cd(0.3, 0.3)};

CMtFreq StackRecord(double f, const plottest::Model& m, double angle = 0.0) {
  CMtFreq r(f);
  r.m_crossPow = plottest::ModelStack(m);
  r.m_angle = r.m_crossPow.Rotate(0.0, angle);
  return r;
}

// 100 Hz: the tipper along x; 50 Hz: a stored tensor only (no point); 25 Hz:
// the same tipper with noise on Hz, its stack turned to 30 degrees and its
// tipper flag off; 12.5 Hz: a tipper along y.
CMtStn TipperSite() {
  CMtStn site;
  site.m_freqs.push_back(StackRecord(100, kNorth));
  site.m_freqs.emplace_back(50.0);
  site.m_freqs.back().m_tensor.Zxy = cd(1, 1);
  plottest::Model noisy = kNorth;
  noisy.hzNoise = cd(0, 0.3 * std::sqrt(2.0));
  site.m_freqs.push_back(StackRecord(25, noisy, 30.0));
  site.m_freqs.back().m_bTipper = false;
  site.m_freqs.push_back(StackRecord(12.5, {.zxy = cd(1, 1), .zyx = cd(-1, -1), .ty = cd(0, -0.2)}));
  return site;
}

void FillAndDraw(CTipperPlot& page, const std::vector<CMtStn>& sites, RecordingDc& dc, const std::string& title = "T") {
  EXPECT_TRUE(page.Fill(sites, 0, title, ImpRefType{2}));
  page.SetRange(1, 100000, true, 0, 1);
  page.Draw(dc, kTipperPage);
}

TEST(TipperPlot, FillShowsTheTipperOfEveryStackInTheMeasurementAxes) {
  std::vector<CMtStn> sites{TipperSite()};
  CTipperPlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "T", ImpRefType{2}));
  EXPECT_EQ(page.m_siteIndex, 0);
  EXPECT_EQ(page.m_recordIndex, (std::vector<int>{0, 2, 3}));
  struct Expect {
    double f, magnitude, phase, strike, coherence;
    bool enabled;
  };
  const Expect want[] = {{100, 0.3 * std::sqrt(2.0), 45, 90, 1, true},
                         {25, 0.3 * std::sqrt(2.0), 45, 90, std::sqrt(0.5), false},
                         {12.5, 0.2, -90, 0, 1, true}};
  for (int f = 0; f < 4; ++f) ASSERT_EQ(page.m_frames[f].m_curves.size(), 1u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(want[i].f);
    const double values[] = {want[i].magnitude, want[i].phase, want[i].coherence, want[i].strike};
    for (int f = 0; f < 4; ++f) {
      const PlotPoint& p = page.m_frames[f].m_curves[0].at(i);
      EXPECT_EQ(p.x, want[i].f);
      EXPECT_NEAR(std::fabs(p.y), std::fabs(values[f]), 1e-9) << "frame " << f;
      EXPECT_EQ(p.enabled, want[i].enabled);
    }
  }
  EXPECT_EQ(page.m_frames[CTipperPlot::kCoherence].m_curves[0][0].err, 0.0);

  // Without any stack the frames keep one empty curve each.
  std::vector<CMtStn> importedSites(1);
  CMtStn& imported = importedSites[0];
  imported.m_freqs.emplace_back(10.0);
  imported.m_freqs.back().m_tensor.Zxy = cd(1, 1);
  imported.m_enabled = false;
  ASSERT_TRUE(page.Fill(importedSites, 0, "I", ImpRefType{2}));
  for (const CPlotFrame& f : page.m_frames) {
    ASSERT_EQ(f.m_curves.size(), 1u);
    EXPECT_TRUE(f.m_curves[0].empty());
  }
  EXPECT_FALSE(page.m_enabled);
}

TEST(TipperPlot, TheStrikeStaysContinuousWithinItsHalfTurn) {
  // Real tippers whose induction arrows turn so that the strike (a right
  // angle from the arrows) runs through 90 degrees: estimated within -90 to
  // 90, it would jump between +85 and -88. Each case: the strikes of the
  // frequencies in order, which of them count, and the curve drawn.
  struct Case {
    const char* name;
    std::vector<double> strikes;
    std::vector<bool> enabled;
    std::vector<double> drawn;
  };
  const Case cases[] = {
      {"through 90", {80, 85, 92, 89, 95, 100}, {true, true, true, true, true, true}, {80, 85, 92, 89, 95, 100}},
      {"back again", {100, 92, 85, 80}, {true, true, true, true}, {-80, -88, -95, -100}},
      {"past a disabled outlier", {80, 0, 95}, {true, false, true}, {80, 0, 95}},
      {"disabled first", {10, 85, 95}, {false, true, true}, {10, 85, 95}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CMtStn> sites(1);
    for (size_t k = 0; k < c.strikes.size(); ++k) {
      const double arrows = (c.strikes[k] - 90.0) * std::acos(-1.0) / 180.0;
      sites[0].m_freqs.push_back(StackRecord(100.0 / (k + 1.0), {.zxy = cd(1, 1), .zyx = cd(-1, -1),
                                                                 .tx = cd(0.2 * std::cos(arrows), 0),
                                                                 .ty = cd(0.2 * std::sin(arrows), 0)}));
      sites[0].m_freqs.back().m_bTipper = c.enabled[k];
    }
    CTipperPlot page;
    ASSERT_TRUE(page.Fill(sites, 0, "T", ImpRefType{2}));
    const PlotCurve& strike = page.m_frames[CTipperPlot::kStrike].m_curves.at(0);
    ASSERT_EQ(strike.size(), c.drawn.size());
    for (size_t k = 0; k < strike.size(); ++k) {
      EXPECT_NEAR(strike[k].y, c.drawn[k], 1e-6) << k;
      // The same strike, a whole number of half turns away.
      const double turns = (strike[k].y - c.strikes[k]) / 180.0;
      EXPECT_NEAR(turns, std::round(turns), 1e-9) << k;
    }
  }
}

TEST(TipperPlot, CoherenceOfHzWithTheHorizontalField) {
  struct Case {
    const char* name;
    plottest::Model model;
    double coherence;
  };
  const Case cases[] = {
      {"exact", kNorth, 1.0},
      {"noise of equal power", {.tx = cd(0.3, 0.4), .hzNoise = cd(0.5, 0)}, std::sqrt(0.5)},
      {"both components", {.tx = cd(0.1, 0), .ty = cd(0, 0.2), .hzNoise = cd(0, 0.1)},
       std::sqrt(0.05 / 0.06)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(CalcTipperCoherence(plottest::ModelStack(c.model)), c.coherence, 1e-12);
  }
  // No horizontal magnetic power: the denominator is 0.
  CCrossPow flat = plottest::StackFrom({{cd(1), cd(1), 0.0, 0.0, cd(2)}});
  EXPECT_EQ(CalcTipperCoherence(flat), 0.0);
}

TEST(TipperPlot, RangesOfTheFourFrames) {
  std::vector<CMtStn> sites{TipperSite()};
  CMtStn& site = sites[0];
  site.m_freqs[3] = StackRecord(12.5, {.zxy = cd(1, 1), .zyx = cd(-1, -1), .tx = cd(1.3, 0)});
  CTipperPlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "T", ImpRefType{2}));
  page.SetRange(100000, 1, true, 0, 1);  // given high end first
  const CPlotFrame& mag = page.m_frames[CTipperPlot::kMagnitude];
  EXPECT_FALSE(mag.m_yLog);
  // The frequency axes span the decades of the stacks' 12.5 to 100 Hz, the
  // 100 Hz clear of the edge, all four alike.
  EXPECT_EQ(mag.m_xMin, 10);
  EXPECT_EQ(mag.m_xMax, 1000);
  EXPECT_EQ(mag.m_xDivs, 2);
  for (const CPlotFrame& f : page.m_frames) EXPECT_EQ(std::make_pair(f.m_xMin, f.m_xMax), std::make_pair(10.0, 1000.0));
  EXPECT_TRUE(mag.m_xReverse);
  EXPECT_NEAR(mag.GetYAxisMax(), 1.3, 1e-9);  // extended to the data
  EXPECT_EQ(mag.GetYAxisMin(), 0);
  EXPECT_EQ(mag.m_yDivs, 5);
  const CPlotFrame& strike = page.m_frames[CTipperPlot::kStrike];
  EXPECT_EQ(strike.GetYAxisMax(), 180);
  EXPECT_EQ(strike.m_yDivs, 8);
  EXPECT_EQ(page.m_frames[CTipperPlot::kCoherence].GetYAxisMax(), 1);
  EXPECT_EQ(page.m_frames[CTipperPlot::kCoherence].m_yDivs, 5);

  // Without extension the magnitude axis keeps its range; a lower frequency
  // at 0 keeps every range but still sets the divisions.
  page.SetRange(10, 1000, false, 0, 2);
  EXPECT_EQ(mag.GetYAxisMax(), 2);
  EXPECT_EQ(mag.m_xDivs, 2);
  page.m_frames[CTipperPlot::kPhase].m_yDivs = 3;
  page.SetRange(0, 1000, true, 0, 5);
  EXPECT_EQ(mag.m_xMin, 10);
  EXPECT_EQ(mag.m_yMax, 2);
  EXPECT_EQ(page.m_frames[CTipperPlot::kPhase].m_yDivs, 8);
}

TEST(TipperPlot, FourCellsUnderTheTitleLine) {
  struct Case {
    std::string title;
    bool enabled;
    const char* shown;  // the title text drawn, "" for none
    int top;            // top of the frames' area
  };
  const Case cases[] = {{"Site 1", true, "Site 1", 60},
                        {"Site 1", false, "Site 1 (Disabled)", 60},
                        {"", true, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<CMtStn> sites{TipperSite()};
    CMtStn& site = sites[0];
    site.m_enabled = c.enabled;
    CTipperPlot page;
    RecordingDc dc;
    FillAndDraw(page, sites, dc, c.title);
    if (*c.shown) {
      const DcRecord* title = dc.FindText(c.shown);
      ASSERT_NE(title, nullptr);
      EXPECT_EQ(title->textColor, c.enabled ? kDcBlack : DcColor(255, 0, 0));
    }
    EXPECT_EQ(dc.GetTextColor(), kDcBlack);
    // Each frame's plot area sits in its cell: 15 % of the cell inside its edges.
    const int h = (1000 - c.top) / 2;
    const struct {
      int frame, left, top;
    } cells[] = {{CTipperPlot::kMagnitude, 0, c.top},
                 {CTipperPlot::kPhase, 600, c.top},
                 {CTipperPlot::kStrike, 0, c.top + h},
                 {CTipperPlot::kCoherence, 600, c.top + h}};
    for (const auto& cell : cells) {
      const DcRect& plot = page.m_frames[cell.frame].m_rcPlot;
      EXPECT_EQ(plot.left, cell.left + 90);
      EXPECT_EQ(plot.top, cell.top + static_cast<int>(std::lround(0.15 * h)));
    }
  }
}

TEST(TipperPlot, AClickSwitchesTheTipperOfTheRecordBehindThePoint) {
  std::vector<CMtStn> sites{TipperSite()};
  CMtStn& site = sites[0];
  CTipperPlot page;
  RecordingDc dc;
  FillAndDraw(page, sites, dc);
  // Point 1 was made from record 2 (record 1 has no stack): a click in the
  // coherence frame enables it in the site and in every frame at once.
  dc.Clear();
  page.OnLButtonDown(dc, PointPixel(page.m_frames[CTipperPlot::kCoherence], 0, 1), sites);
  EXPECT_TRUE(site.m_freqs[2].m_bTipper);
  EXPECT_TRUE(site.m_freqs[1].m_bTipper);
  for (const CPlotFrame& f : page.m_frames) EXPECT_TRUE(f.m_curves[0][1].enabled);
  int coloured = 0;
  for (const DcRecord& r : dc.Records()) coloured += r.brush == DcBrush::Solid(g_plotColours[0]) ? 1 : 0;
  EXPECT_GE(coloured, 4);  // redrawn in its colour in the four frames

  page.OnLButtonDown(dc, PointPixel(page.m_frames[CTipperPlot::kMagnitude], 0, 0), sites);
  EXPECT_FALSE(site.m_freqs[0].m_bTipper);
  EXPECT_FALSE(page.m_frames[CTipperPlot::kStrike].m_curves[0][0].enabled);
  EXPECT_EQ(dc.Records().back().brush, DcBrush::Solid(g_disabledColour));

  // Outside every plot area nothing changes.
  page.OnLButtonDown(dc, {2, 2}, sites);
  EXPECT_FALSE(site.m_freqs[0].m_bTipper);
  EXPECT_TRUE(site.m_freqs[3].m_bTipper);

  // A site without stacks: its frames are empty, a click changes nothing.
  std::vector<CMtStn> importedSites(1);
  CMtStn& imported = importedSites[0];
  imported.m_freqs.emplace_back(10.0);
  imported.m_freqs.back().m_tensor.Zxy = cd(1, 1);
  FillAndDraw(page, importedSites, dc);
  const DcRect plot = page.m_frames[CTipperPlot::kMagnitude].m_rcPlot;
  page.OnLButtonDown(dc, {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2}, importedSites);
  EXPECT_TRUE(imported.m_freqs[0].m_bTipper);
}

}  // namespace
