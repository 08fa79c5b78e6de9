// Static-shift reference page: axes from the offsets grid and the
// resistivity range, which curves and lines it shows, and its legends.
#include "libprs/plot/PlotFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

namespace {

constexpr DcRect kShiftPage{0, 0, 1000, 800};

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
  frame.DrawStaticShift(dc, kShiftPage, Sites(1.0, 1.0), grid, refXY, {}, 1.0, 1000.0);
  // The offsets 0 to 1000 m held apart from the edges, the axis ending on
  // the round steps of 100 m that hold them.
  EXPECT_EQ(frame.m_xMin, -100.0);
  EXPECT_EQ(frame.m_xMax, 1100.0);
  EXPECT_FALSE(frame.m_xLog);
  EXPECT_FALSE(frame.m_xReverse);
  EXPECT_EQ(frame.m_xDivs, 12);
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
  frame.DrawStaticShift(dc, kShiftPage, Sites(1.0, 1.0), {0.0, 5000.0}, {10.0, 10.0}, {}, 0.0, 1e5);
  EXPECT_EQ(frame.m_yMin, 1.0);
  EXPECT_EQ(frame.m_yMax, 1000.0);
  EXPECT_EQ(frame.m_xMax, 1100.0);
}

TEST(StaticShiftPage, OffsetsReadRoundValues) {
  // The demo's line (0 to 1100 m), a profile of 2015 m and one of 36 sites
  // 200 m apart: the offsets axis reads multiples of a round step, each on
  // its line, not -110, 110, 330 or -693, 693, 2078, and ends on the
  // first of them beyond the data, not a quarter of the frame further
  // (-500 to 2500 m for 0 to 2015 m).
  struct Case {
    double last;
    double step;
  };
  for (const Case& c : {Case{1100.0, 100.0}, Case{2015.0, 200.0}, Case{7000.0, 500.0}}) {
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
    EXPECT_EQ(frame.m_xMin, -c.step);
    EXPECT_GT(frame.m_xMax, c.last);
    EXPECT_LE(frame.m_xMax, c.last + c.step);
    EXPECT_EQ(std::fmod(frame.m_xMax, c.step), 0.0);
    EXPECT_GE(c.last / (frame.m_xMax - frame.m_xMin), 0.8);
    EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), frame), "");
  }
}

TEST(StaticShiftPage, ASitesSymbolsStandTogetherAtItsSite) {
  // A profile of 36 sites 200 m apart, averages and corrected values close
  // together: the four symbols of each site stand at its offset, nearer to
  // one another than to any symbol of the next site, so that each site's
  // values read as its own and the profile not as an even chain.
  std::vector<CMtStn> sites(36);
  for (size_t k = 0; k < sites.size(); ++k) {
    sites[k].m_offset = 200.0 * static_cast<double>(k);
    sites[k].m_staticShift = {1.1, 0.95, 100, 110, 105, 108};
  }
  std::vector<double> grid;
  for (int g = 0; g <= 70; ++g) grid.push_back(g * 100.0);
  for (const DcRect page : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}, kShiftPage}) {
    SCOPED_TRACE(page.right);
    CPlotFrame frame;
    RecordingDc dc;
    frame.DrawStaticShift(dc, page, sites, grid, std::vector<double>(grid.size(), 105.0),
                          std::vector<double>(grid.size(), 108.0), 1.0, 1000.0);
    ASSERT_EQ(frame.m_curves.size(), 4u);
    // Every symbol's centre, by curve colour, against the site nearest to it.
    std::vector<std::vector<int>> centres(sites.size());
    int symbols = 0;
    for (const DcRecord& r : dc.Records()) {
      if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
      if (std::find(g_plotColours.begin(), g_plotColours.begin() + 4, r.pen.color) == g_plotColours.begin() + 4) continue;
      int left = r.device[0].x, right = left, top = r.device[0].y, bottom = top;
      for (const DcPoint& p : r.device) {
        left = std::min(left, p.x), right = std::max(right, p.x);
        top = std::min(top, p.y), bottom = std::max(bottom, p.y);
      }
      if (right - left > 40 || bottom - top > 40) continue;  // a legend's box, not a symbol
      const int x = (left + right) / 2;
      if (!frame.m_rcPlot.Contains({x, (top + bottom) / 2})) continue;  // a legend's symbol
      size_t nearest = 0;
      int best = INT_MAX;
      for (size_t k = 0; k < sites.size(); ++k) {
        DcPoint at;
        ASSERT_TRUE(frame.WorldToScreen(sites[k].m_offset, 100.0, at));
        if (std::abs(at.x - x) < best) best = std::abs(at.x - x), nearest = k;
      }
      centres[nearest].push_back(x);
      ++symbols;
    }
    ASSERT_EQ(symbols, 4 * 36);
    for (size_t k = 0; k < sites.size(); ++k) {
      ASSERT_EQ(centres[k].size(), 4u) << "site " << k;
      DcPoint at;
      ASSERT_TRUE(frame.WorldToScreen(sites[k].m_offset, 100.0, at));
      const auto [lo, hi] = std::minmax_element(centres[k].begin(), centres[k].end());
      // Within a pixel of the site's own place.
      EXPECT_LE(std::abs(*lo - at.x), 1) << "site " << k;
      EXPECT_LE(std::abs(*hi - at.x), 1) << "site " << k;
      if (k + 1 < sites.size() && !centres[k + 1].empty()) {
        const int next = *std::min_element(centres[k + 1].begin(), centres[k + 1].end());
        EXPECT_LT(*hi - *lo, next - *hi) << "site " << k << " reads nearer its neighbour";
      }
    }
  }
}

TEST(StaticShiftPage, CorrectedValuesAndFourLegends) {
  CPlotFrame frame;
  RecordingDc dc;
  const std::vector<double> grid = Grid();
  frame.DrawStaticShift(dc, kShiftPage, Sites(2.0, 1.0), grid, std::vector<double>(100, 20.0),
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
  frame.DrawStaticShift(dc, kShiftPage, Sites(2.0, 1.0), grid, std::vector<double>(100, 20.0), {}, 1.0, 1000.0);
  EXPECT_EQ(frame.m_curves.size(), 2u);
  EXPECT_EQ(frame.m_legends, (std::vector<std::string>{"Avg RhoXy", "Corrected RhoXy"}));

  // Without a grid nothing is drawn.
  RecordingDc empty;
  frame.DrawStaticShift(empty, kShiftPage, Sites(2.0, 1.0), {}, {}, {}, 1.0, 1000.0);
  EXPECT_TRUE(empty.Records().empty());
}

}  // namespace
