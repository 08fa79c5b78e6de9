// Static-shift reference page: axes from the offsets grid and the
// resistivity range, which curves and lines it shows, and its legends.
#include "libprs/plot/PlotFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

namespace {

constexpr DcRect kPage{0, 0, 1000, 800};

// Sites at 0, 500 and 1000 m with averages 10 (XY) and 100 (YX) and trend
// values 20 and 200; the middle one disabled.
std::vector<CMtStn> Sites(double xyFactor, double yxFactor) {
  std::vector<CMtStn> sites(3);
  for (size_t k = 0; k < sites.size(); ++k) {
    sites[k].m_offset = 500.0 * static_cast<double>(k);
    sites[k].m_staticShift = {xyFactor, yxFactor, 10, 100, 20, 200};
  }
  sites[1].m_enabled = false;
  return sites;
}

std::vector<double> Grid() {
  std::vector<double> grid;
  for (int g = 0; g < 100; ++g) grid.push_back(g * 1000.0 / 99);  // 0 to 1000 m
  return grid;
}

bool HasText(const RecordingDc& dc, const std::string& text) { return dc.FindText(text) != nullptr; }

TEST(StaticShiftPage, AveragesOnlyBeforeAnyCorrection) {
  CPlotFrame frame;
  RecordingDc dc;
  const std::vector<double> grid = Grid();
  const std::vector<double> refXY(100, 10.0);
  frame.DrawStaticShift(dc, kPage, Sites(1.0, 1.0), grid, refXY, {}, 1.0, 1000.0);
  // The offsets -100 to 1100 m, the axis ending on round steps of 200 m.
  EXPECT_EQ(frame.m_xMin, -200.0);
  EXPECT_EQ(frame.m_xMax, 1200.0);
  EXPECT_FALSE(frame.m_xLog);
  EXPECT_FALSE(frame.m_xReverse);
  EXPECT_EQ(frame.m_xDivs, 7);
  EXPECT_TRUE(frame.m_yLog);
  EXPECT_EQ(frame.m_yDivs, 3);
  ASSERT_EQ(frame.m_curves.size(), 1u);
  ASSERT_EQ(frame.m_curves[0].size(), 3u);  // the disabled site too
  EXPECT_EQ(frame.m_curves[0][1].x, 500.0);
  EXPECT_EQ(frame.m_curves[0][1].y, 10.0);
  EXPECT_TRUE(frame.m_curves[0][1].enabled);
  ASSERT_EQ(frame.m_lineY.size(), 1u);
  EXPECT_TRUE(HasText(dc, "Static Shift Correction Reference"));
  EXPECT_TRUE(HasText(dc, "App. REsistivity(Ohm.m)"));
  EXPECT_FALSE(HasText(dc, "    Avg RhoXy"));  // a single legend is not drawn
  // Red squares and one red reference line.
  const std::vector<DcRecord> squares = dc.Find(DcOp::Rectangle);
  ASSERT_FALSE(squares.empty());
  EXPECT_EQ(squares.back().brush.color, DcColor(255, 0, 0));
  const std::vector<DcRecord> lines = dc.Find(DcOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].pen.color, DcColor(255, 0, 0));

  // A range starting at 0 keeps the axis of the last drawing.
  frame.DrawStaticShift(dc, kPage, Sites(1.0, 1.0), {0.0, 5000.0}, {10.0, 10.0}, {}, 0.0, 1e5);
  EXPECT_EQ(frame.m_yMin, 1.0);
  EXPECT_EQ(frame.m_yMax, 1000.0);
  EXPECT_EQ(frame.m_xMax, 1200.0);
}

TEST(StaticShiftPage, OffsetsReadRoundValues) {
  // The demo's line (0 to 1100 m) and a profile of 36 sites 200 m apart:
  // the offsets axis reads multiples of a round step, each on its line,
  // not -110, 110, 330 or -693, 693, 2078.
  struct Case {
    double last;
    double step;
  };
  for (const Case& c : {Case{1100.0, 200.0}, Case{7000.0, 1000.0}}) {
    SCOPED_TRACE(c.last);
    CPlotFrame frame;
    RecordingDc dc;
    const std::vector<double> grid = {0.0, c.last / 2, c.last};
    frame.DrawStaticShift(dc, DcRect{0, 0, 1280, 690}, Sites(1.0, 1.0), grid, {10, 10, 10}, {}, 1.0, 1000.0);
    std::vector<double> offsets;
    for (const plottest::TickText& t : plottest::TickTexts(dc.Records(), frame)) {
      if (t.side == 'x') offsets.push_back(t.value);
    }
    ASSERT_GE(offsets.size(), 4u);
    for (size_t k = 0; k < offsets.size(); ++k) {
      EXPECT_EQ(std::fmod(offsets[k], c.step), 0.0) << offsets[k];
      if (k > 0) {
        EXPECT_EQ(offsets[k] - offsets[k - 1], c.step);
      }
    }
    EXPECT_LE(frame.m_xMin, -0.1 * c.last);
    EXPECT_GE(frame.m_xMax, 1.1 * c.last);
    EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), frame), "");
  }
}

TEST(StaticShiftPage, ASitesSymbolsStandSideBySide) {
  // Averages and corrected values close together at each site: the four
  // symbols of a site stand apart, the XY pair left of the YX pair, around
  // its offset, instead of on one another.
  std::vector<CMtStn> sites = Sites(1.1, 0.95);
  for (CMtStn& s : sites) s.m_staticShift = {1.1, 0.95, 100, 110, 105, 108};
  CPlotFrame frame;
  RecordingDc dc;
  const std::vector<double> grid = Grid();
  frame.DrawStaticShift(dc, kPage, sites, grid, std::vector<double>(100, 105.0), std::vector<double>(100, 108.0),
                        1.0, 1000.0);
  ASSERT_EQ(frame.m_curves.size(), 4u);
  // The centres of the symbols at the first site, by curve colour.
  DcPoint at;
  ASSERT_TRUE(frame.WorldToScreen(0.0, 100.0, at));
  std::vector<int> centres(4, -1);
  for (const DcRecord& r : dc.Records()) {
    if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
    for (size_t c = 0; c < 4; ++c) {
      if (r.pen.color != g_plotColours[c] || centres[c] >= 0) continue;
      int left = r.device[0].x, right = left;
      for (const DcPoint& p : r.device) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
      }
      if (std::abs((left + right) / 2 - at.x) < 50) centres[c] = (left + right) / 2;
    }
  }
  for (int c : centres) ASSERT_GE(c, 0);
  // Average XY, corrected XY, average YX, corrected YX from left to right,
  // each at least a symbol's width from the next, around the offset.
  const int width = 2 * frame.HollowHalf();
  EXPECT_GE(centres[2] - centres[0], width);
  EXPECT_GE(centres[1] - centres[2], width);
  EXPECT_GE(centres[3] - centres[1], width);
  EXPECT_LT(centres[0], at.x);
  EXPECT_GT(centres[3], at.x);
  // The values stay the sites' own, at their offsets.
  EXPECT_EQ(frame.m_curves[0][0].x, 0.0);
  EXPECT_EQ(frame.m_curves[3][0].x, 0.0);
}

TEST(StaticShiftPage, CorrectedValuesAndFourLegends) {
  CPlotFrame frame;
  RecordingDc dc;
  const std::vector<double> grid = Grid();
  frame.DrawStaticShift(dc, kPage, Sites(2.0, 1.0), grid, std::vector<double>(100, 20.0),
                        std::vector<double>(100, 200.0), 1.0, 1000.0);
  ASSERT_EQ(frame.m_curves.size(), 4u);
  EXPECT_EQ(frame.m_curves[1][0].y, 100.0);  // average YX
  EXPECT_EQ(frame.m_curves[2][0].y, 20.0);   // corrected XY
  EXPECT_EQ(frame.m_curves[3][2].y, 200.0);  // corrected YX
  EXPECT_EQ(frame.m_lineY.size(), 2u);
  const std::vector<DcRecord> lines = dc.Find(DcOp::Polyline);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].pen.color, DcColor(0, 0, 255));
  const auto inBand = [&](const std::string& text, const DcRect& band) {
    const DcRecord* r = dc.FindText(text);
    return r && r->points[0].y >= band.top && r->points[0].y < band.bottom;
  };
  EXPECT_TRUE(inBand("    Avg RhoXy", frame.m_rcTitle));
  EXPECT_TRUE(inBand("    Avg RhoYx", frame.m_rcTitle));
  EXPECT_TRUE(inBand("    Corrected RhoXy", frame.m_rcXLabel));
  EXPECT_TRUE(inBand("    Corrected RhoYx", frame.m_rcXLabel));

  // XY only with a factor: average and corrected XY, both legends below.
  frame.DrawStaticShift(dc, kPage, Sites(2.0, 1.0), grid, std::vector<double>(100, 20.0), {}, 1.0, 1000.0);
  EXPECT_EQ(frame.m_curves.size(), 2u);
  EXPECT_EQ(frame.m_legends, (std::vector<std::string>{"Avg RhoXy", "Corrected RhoXy"}));

  // Without a grid nothing is drawn.
  RecordingDc empty;
  frame.DrawStaticShift(empty, kPage, Sites(2.0, 1.0), {}, {}, {}, 1.0, 1000.0);
  EXPECT_TRUE(empty.Records().empty());
}

}  // namespace
