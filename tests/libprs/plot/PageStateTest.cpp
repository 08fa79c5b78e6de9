// State the document reads from the pages: multi-site screen count, profile
// azimuth, section colour table; and the phase response page that nothing
// fills.
#include "libprs/plot/ImgPrm.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/PhaseRespPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

TEST(MultiSitePlot, PageCountFromCurveSetsAndLayout) {
  struct Case {
    int layout;
    size_t sets;
    int pages;
  };
  const Case cases[] = {{10, 40, 2}, {10, 36, 1}, {2, 0, 0}, {2, 5, 2},
                        {1, 3, 2},   {0, 3, 3},   {11, 5, 5}, {-1, 2, 2}};
  for (const Case& c : cases) {
    // Names the failing row by its layout and set count, since the loop checks every row in one
    // test.
    SCOPED_TRACE(testing::Message() << c.layout << " " << c.sets);
    CMultiSitePlot page;
    page.m_layout = c.layout;
    page.m_siteCurves.resize(c.sets);
    EXPECT_EQ(page.GetPageCount(), c.pages);
  }
}

TEST(SiteMapPlot, ProfileAzimuthInWholeDegrees) {
  struct Case {
    double bearing;  // degrees clockwise from north
    int azimuth;
  };
  // Each bearing is expected rounded to the nearest whole degree, so -44.4 gives -44 and -44.6
  // gives -45; -179.6 rounds to -180, which comes back as 180.
  const Case cases[] = {{90, 90},   {-90, -90}, {0, 0},      {180, 180},  {-179.6, 180},
                        {44.6, 45}, {-44.4, -44}, {-44.6, -45}, {135.2, 135}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bearing);
    CSiteMapPlot map;
    map.m_x1 = 1000;
    map.m_y1 = 1000;
    // The second point lies 500 units from the first along the bearing, x toward north and y
    // toward east, so only the angle decides the azimuth.
    const double rad = c.bearing * std::numbers::pi / 180.0;
    map.m_x2 = 1000 + 500 * std::cos(rad);  // north
    map.m_y2 = 1000 + 500 * std::sin(rad);  // east
    EXPECT_EQ(map.CalcProfileAzimuth(), c.azimuth);
  }
}

TEST(ImgPrm, ColourTableAsTheSettingsShowIt) {
  CImgPrm prm;
  // Both outputs start non-empty so the checks show that GetColorTable clears them.
  std::vector<double> levels{5};
  std::vector<DcColor> colours{kDcWhite};
  EXPECT_TRUE(prm.GetColorTable(levels, colours));  // an empty table
  EXPECT_TRUE(levels.empty());
  EXPECT_TRUE(colours.empty());

  prm.m_levels = {0.0, 0.25, 2.75};
  prm.m_colors = {0xff0000, 0xff7f00, 0x000099};
  ASSERT_TRUE(prm.GetColorTable(levels, colours));
  ASSERT_EQ(levels.size(), 3u);
  // With log values on, each level comes back as ten to its power: 10^0 = 1, 10^0.25 ≈ 1.7783,
  // 10^2.75 ≈ 562.34.
  EXPECT_DOUBLE_EQ(levels[0], 1.0);
  EXPECT_NEAR(levels[1], 1.7783, 1e-4);
  EXPECT_NEAR(levels[2], 562.34, 1e-2);
  // The hex values carry red in the top byte, so 0xff7f00 becomes (255, 127, 0).
  EXPECT_EQ(colours[1], DcColor(255, 127, 0));
  EXPECT_EQ(colours[2], DcColor(0, 0, 153));

  prm.m_logValue = false;
  ASSERT_TRUE(prm.GetColorTable(levels, colours));
  // With log values off, the levels come back as stored.
  EXPECT_EQ(levels[2], 2.75);

  prm.m_colors.pop_back();
  // Two colours for three levels: the call fails and leaves both outputs empty.
  EXPECT_FALSE(prm.GetColorTable(levels, colours));
  EXPECT_TRUE(levels.empty());
  EXPECT_TRUE(colours.empty());

  EXPECT_EQ(prm.GetYAxisTitle(), "Depth(m)");
  prm.m_elevation = true;
  prm.m_logDepth = true;
  // Elevation set together with log depth still titles the axis by elevation.
  EXPECT_EQ(prm.GetYAxisTitle(), "Elevation(m)");
}

TEST(PhaseRespPlot, TwoEmptyFramesSideBySide) {
  CPhaseRespPlot page;
  RecordingDc dc;
  page.Draw(dc, {0, 0, 1600, 1000});
  // Frame 1 in the right half, titled; both draw their axes and no point.
  EXPECT_EQ(page.m_frames[0].m_rcPlot, (DcRect{120, 150, 680, 850}));
  EXPECT_EQ(page.m_frames[1].m_rcPlot, (DcRect{920, 150, 1480, 850}));
  const DcRecord* title = dc.FindText("Phase Response ");
  ASSERT_NE(title, nullptr);
  EXPECT_GE(title->points[0].x, 800);
  EXPECT_NE(dc.FindText("Phase(Deg)"), nullptr);
  EXPECT_NE(dc.FindText("1e5"), nullptr);
  EXPECT_NE(dc.FindText("180"), nullptr);
  EXPECT_EQ(dc.Find(DcOp::Rectangle).size(), 2u);  // the two frame boxes, no symbols

  // With a title the frames move below its strip.
  page.m_title = "P";
  dc.Clear();
  page.Draw(dc, {0, 0, 1600, 1000});
  // With a title the plot area starts at 201 rather than the untitled 150.
  EXPECT_EQ(page.m_frames[0].m_rcPlot.top, 60 + 141);
}

}  // namespace
