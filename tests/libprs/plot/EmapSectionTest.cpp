// Resistivity section page: axes, colour bar, image rows and colours, site
// marks, topography and the XYZ lines; and the section image parameters'
// default table and archive record.
#include "libprs/plot/EmapSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "libprs/plot/ImgPrm.h"
#include "platform/archive/Archive.h"
#include "support/RecordingDc.h"

namespace {

constexpr DcRect kClient{0, 0, 1200, 1300};

// A column at the offset with resistivities 1, 10 and 1000 ohm.m at 10, 100
// and 1000 m.
SectionColumn Column(double offset, double elevation = 0.0) {
  SectionColumn c;
  c.offset = offset;
  c.elevation = elevation;
  c.depths = {10, 100, 1000};
  c.values = {1, 10, 1000};
  return c;
}

CEmapSection PageWith(const std::vector<double>& offsets) {
  CEmapSection page;
  for (double o : offsets) page.m_columns.push_back(Column(o));
  return page;
}

// The page laid out with prm (as the document does when the sites or the
// settings change), then its image drawn into dc.
bool Drawn(CEmapSection& page, RecordingDc& dc, CImgPrm& prm) {
  (void)page.Layout(prm);  // DrawImage's result tells whether it made an image
  return page.DrawImage(dc, kClient, prm, {}, 1200, 1300);
}

// Lines from (x, y0) to (x1, y1) as drawn, by their logical points.
std::vector<DcRecord> LinesFrom(const RecordingDc& dc, int dy, bool vertical) {
  std::vector<DcRecord> found;
  for (const DcRecord& r : dc.Find(DcOp::Line)) {
    const DcPoint a = r.points[0], b = r.points[1];
    if (vertical ? (a.x == b.x && a.y == 0 && b.y == dy) : (a.y == b.y && a.x == 0 && b.x == dy)) found.push_back(r);
  }
  return found;
}

std::vector<DcRecord> TextsAt(const RecordingDc& dc, bool atX, int where) {
  std::vector<DcRecord> found;
  for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
    if ((atX ? r.points[0].x : r.points[0].y) == where) found.push_back(r);
  }
  return found;
}

TEST(EmapSectionPage, OffsetAxis) {
  std::vector<double> many;
  for (int i = 0; i < 25; ++i) many.push_back(200.0 * i);
  struct Case {
    const char* name;
    std::vector<double> offsets;
    std::vector<int> ticks;
    std::vector<std::string> labels;
    std::vector<int> labelX;
  } cases[] = {
      {"five columns", {0, 100, 150, 600, 1000}, {0, 85, 127, 510, 850}, {"0", "100", "150", "600", "1000"},
       {-8, 204, 417, 629, 842}},
      {"one column", {300}, {0}, {"300"}, {-8}},
      {"two at one offset", {500, 0, 500}, {0, 850}, {"0", "500"}, {-8, 842}},
      {"25 columns", many, {}, {}, {}},
  };
  // 21 ticks; their labels, four digits wide, do not fit beside each other
  // 42 units apart: every second one stands.
  for (int i = 0; i <= 20; ++i) {
    cases[3].ticks.push_back(850 * i / 20);
    if (i % 2 != 0) continue;
    cases[3].labels.push_back(std::to_string(240 * i));
    cases[3].labelX.push_back(850 * i / 20 - 8);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page = PageWith(c.offsets);
    CImgPrm prm;
    RecordingDc dc;
    ASSERT_TRUE(Drawn(page, dc, prm));
    std::vector<int> ticks, labelX;
    std::vector<std::string> labels;
    for (const DcRecord& r : LinesFrom(dc, -10, true)) ticks.push_back(r.points[0].x);
    for (const DcRecord& r : TextsAt(dc, false, -8)) {
      labels.push_back(r.text);
      labelX.push_back(r.points[0].x);
    }
    EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(labelX, c.labelX);
    EXPECT_EQ(dc.Find(DcOp::Polygon).size(), page.m_columns.size());  // one site mark a column
  }
}

TEST(EmapSectionPage, VerticalAxis) {
  struct Case {
    const char* name;
    bool logDepth, elevation;
    double depthMin, depthMax;
    std::vector<std::string> labels;
    std::vector<int> y;
    size_t minorTicks;
  } cases[] = {
      {"log 10 m to 10 km", true, false, 1, 4, {"10", "100", "1000", "10000"}, {1000, 666, 333, 0}, 27},
      {"linear 0 to 1000 m", false, false, 0, 1000,
       {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900"},
       {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 0},
      {"elevations below 0 m", false, true, 0, 500,
       {"0", "-50", "-100", "-150", "-200", "-250", "-300", "-350", "-400", "-450"},
       {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page = PageWith({0, 100});
    CImgPrm prm;
    prm.m_logDepth = c.logDepth;
    prm.m_elevation = c.elevation;
    prm.m_depthMin = c.depthMin;
    prm.m_depthMax = c.depthMax;
    RecordingDc dc;
    ASSERT_TRUE(Drawn(page, dc, prm));
    std::vector<std::string> labels;
    std::vector<int> y;
    // Each label from its place left of the image, or further left when it
    // would otherwise run into the image.
    const int imageLeft = dc.LPtoDP({0, 0}).x;
    for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
      if (r.font.escapement != 0 || r.points[0].x > (c.logDepth ? -55 : -45)) continue;
      labels.push_back(r.text);
      y.push_back(r.points[0].y - 20);
      EXPECT_LT(RecordingDc::TextBox(r).right, imageLeft) << r.text;
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(LinesFrom(dc, -6, false).size(), c.labels.size());
    EXPECT_EQ(LinesFrom(dc, -4, false).size(), c.minorTicks);
  }
}

TEST(EmapSectionPage, ColourBarAndImage) {
  CEmapSection page = PageWith({0, 500, 1000});
  CImgPrm prm;
  RecordingDc dc;
  ASSERT_TRUE(Drawn(page, dc, prm));

  // The default table of 1 to 1000 ohm.m: 12 boxes from y 890 down to 170,
  // labels from 1.0 to 562.3, the value title under the last box.
  const std::vector<DcRecord> boxes = dc.Find(DcOp::Rectangle);
  ASSERT_EQ(boxes.size(), 12u);
  EXPECT_EQ(boxes.front().points, (std::vector<DcPoint>{{870, 890}, {950, 830}}));
  EXPECT_EQ(boxes.back().points, (std::vector<DcPoint>{{870, 230}, {950, 170}}));
  EXPECT_EQ(boxes.front().brush.color, DcColor(255, 0, 0));
  EXPECT_EQ(boxes.back().brush.color, DcColor(0, 0, 153));
  const std::vector<DcRecord> labels = TextsAt(dc, true, 955);
  ASSERT_EQ(labels.size(), 12u);
  EXPECT_EQ(labels[0].text, "1.0");
  EXPECT_EQ(labels[1].text, "1.8");
  EXPECT_EQ(labels[1].points[0].y, 820);
  EXPECT_EQ(labels[11].text, "562.3");
  const DcRecord* title = dc.FindText("(ohm.m)");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->points[0], (DcPoint{880, 150}));

  // The image fills the frame; its first row is the deepest (1000 ohm.m,
  // the top colour), its last the shallowest (1 ohm.m, colour 0). Depths
  // come from the data: 10 to 1000 m.
  const std::vector<DcRecord> images = dc.Find(DcOp::Image);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].points, (std::vector<DcPoint>{{0, 0}, {850, 1000}}));
  EXPECT_EQ(images[0].imageSource, (DcRect{0, 0, 512, 512}));
  EXPECT_EQ(prm.m_depthMin, 10.0);
  EXPECT_EQ(prm.m_depthMax, 1000.0);
  const DcIndexedImage& image = page.m_hDib;
  ASSERT_EQ(image.palette.size(), 13u);
  EXPECT_EQ(image.palette.back(), kDcWhite);
  EXPECT_EQ(image.pixels[0], 11);
  EXPECT_EQ(image.pixels[511 * 512 + 300], 0);

  // A first level below 0.1 ohm.m gives the bar two decimals, which stay.
  prm.m_levels = {-2.0, 0.0};
  prm.m_colors = {0xff0000, 0x0000ff};
  dc.Clear();
  ASSERT_TRUE(Drawn(page, dc, prm));
  EXPECT_NE(dc.FindText("0.01"), nullptr);
  EXPECT_NE(dc.FindText("1.00"), nullptr);
  prm.m_levels = {0.0, 1.0};
  Drawn(page, dc, prm);
  EXPECT_EQ(prm.m_barDecimals, 2);
}

TEST(EmapSectionPage, ColourOfEachValue) {
  const std::vector<double> levels = {0, 1, 2};
  const std::vector<uint32_t> colours = {0xff0000, 0x00ff00, 0x0000ff};
  struct Case {
    double value;
    int index;
  } cases[] = {{-1, 0}, {0.5, 0}, {1, 1}, {1.5, 1}, {2, 2}, {5, 2}, {2e30, 3}, {NAN, 0}, {-INFINITY, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Two pixels, each on one column.
    const auto image = CreateSectionDib({0, 1}, {{c.value, c.value}}, levels, colours, 2, 1, 1e30);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, (std::vector<uint8_t>{static_cast<uint8_t>(c.index), static_cast<uint8_t>(c.index)}));
  }
  // A row is interpolated between two neighbouring columns that both reach
  // its depth, takes a column's value within half the spacing of one that
  // reaches it, and is white everywhere else (pixels at offsets 0, 50, 100,
  // 150 and 200).
  const auto rows = CreateSectionDib({0, 100, 200}, {{1.5, 1e35, 1e35}, {0.5, 1e35, 2.5}, {0.5, 1.5, 2.5}},
                                     levels, colours, 5, 3, 1e30);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->pixels, (std::vector<uint8_t>{1, 1, 3, 3, 3, 0, 0, 3, 2, 2, 0, 1, 1, 2, 2}));

  EXPECT_FALSE(CreateSectionDib({0, 1}, {{0, 0}}, std::vector<double>(16, 0.0), std::vector<uint32_t>(16, 0), 2, 1, 1e30));
  EXPECT_FALSE(CreateSectionDib({0, 1}, {{0, 0}}, levels, {0xff0000}, 2, 1, 1e30));
  EXPECT_FALSE(CreateSectionDib({0, 1}, {{0, 0}}, levels, colours, 2, 2, 1e30));
}

TEST(EmapSectionPage, NoColourWhereNoColumnHasData) {
  // Three columns of different depth reach, as sites of different
  // resistivity give: the shallow one ends at 530 m, the deepest at 1929 m.
  CEmapSection page;
  const double offsets[] = {0.0, 550.0, 1100.0};
  const double reach[] = {530.0, 1741.0, 1929.0};
  for (int k = 0; k < 3; ++k) {
    SectionColumn c;
    c.offset = offsets[k];
    for (double d = 20.0; d <= reach[k]; d *= 1.2) {
      c.depths.push_back(d);
      c.values.push_back(10.0 + k * 40.0 + d / 10.0);
    }
    c.depths.push_back(reach[k]);
    c.values.push_back(10.0 + k * 40.0 + reach[k] / 10.0);
    page.m_columns.push_back(c);
  }
  CImgPrm prm;
  RecordingDc dc;
  ASSERT_TRUE(Drawn(page, dc, prm));
  EXPECT_EQ(prm.m_depthMin, 20.0);
  EXPECT_EQ(prm.m_depthMax, 1929.0);
  // Each pixel against the data: image row 0 is the deepest of 512 depth
  // rows from 20 m, pixel x lies at 1100 x / 511 m. A pixel is coloured
  // exactly when the two columns around it both reach its depth, or the
  // nearer one reaches it and lies within half their spacing.
  const DcIndexedImage& image = page.m_hDib;
  ASSERT_EQ(image.width, 512);
  ASSERT_EQ(image.height, 512);
  const uint8_t white = static_cast<uint8_t>(image.palette.size() - 1);
  int coloured = 0;
  int wrong = 0;
  for (int row = 0; row < 512; ++row) {
    const double depth = 20.0 + (511 - row) * (1929.0 - 20.0) / 512;
    for (int x = 0; x < 512; ++x) {
      const double o = 1100.0 * x / 511;
      const int j = o < 550.0 ? 0 : 1;
      const bool left = depth <= reach[j];
      const bool right = depth <= reach[j + 1];
      const bool nearLeft = o - offsets[j] <= 275.0;
      const bool expected = (left && right) || (nearLeft ? left : right);
      const bool shown = image.pixels[static_cast<size_t>(row) * 512 + x] != white;
      coloured += shown;
      wrong += shown != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
  // Under the shallow column beyond its reach the section is white: less
  // than the whole image is coloured, and more than what all three reach.
  EXPECT_LT(coloured, 512 * 512);
  EXPECT_GT(coloured, 512 * 512 * (530.0 - 20.0) / (1929.0 - 20.0));
  // The depth axis reads down to the data's last depth but one tenth.
  EXPECT_NE(dc.FindText("1738"), nullptr);
}

TEST(EmapSectionPage, NothingDrawnWithoutData) {
  struct Case {
    const char* name;
    std::vector<SectionColumn> columns;
    bool logDepth;
  } cases[] = {
      {"no column", {}, false},
      {"no resistivity above 0", {Column(0), Column(100)}, false},
      {"a depth of 0 on a log axis", {Column(0), Column(100)}, true},
  };
  cases[1].columns[0].values = {0, 1, 2};
  cases[2].columns[1].depths[0] = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page;
    page.m_columns = c.columns;
    CImgPrm prm;
    prm.m_logDepth = c.logDepth;
    RecordingDc dc;
    EXPECT_FALSE(Drawn(page, dc, prm));
    EXPECT_TRUE(dc.Find(DcOp::Image).empty());
    EXPECT_TRUE(dc.Find(DcOp::TextOut).empty());
    EXPECT_TRUE(prm.m_levels.empty());
  }
}

TEST(EmapSectionPage, TitlesAndSiteMarks) {
  CEmapSection page = PageWith({0, 250, 1000});
  CImgPrm prm;
  RecordingDc dc;
  CEmapSection::SetTitles(prm, -45, "", 1.0);
  ASSERT_TRUE(page.Layout(prm));
  page.Draw(dc, kClient, prm);
  ASSERT_NE(dc.FindText("EMAP Resistivity Section ( Smooth Factor: 1.0; Line Azimuth: -45 )"), nullptr);
  EXPECT_EQ(dc.FindText("Offset(m)")->points[0], (DcPoint{375, -50}));
  EXPECT_EQ(dc.FindText("Depth(m)")->font.escapement, 2700);
  const std::vector<DcRecord> marks = dc.Find(DcOp::Polygon);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[1].points, (std::vector<DcPoint>{{209, 1023}, {212, 1017}, {215, 1023}}));
  EXPECT_EQ(marks[1].brush.color, kDcBlack);

  page = PageWith({0, 250, 1000});
  prm.m_markSites = false;
  dc.Clear();
  CEmapSection::SetTitles(prm, 90, "XY", 2.34);
  ASSERT_TRUE(page.Layout(prm));
  page.Draw(dc, kClient, prm);
  EXPECT_EQ(prm.m_title, "XY EMAP Resistivity Section ( Smooth Factor: 2.3; Line Azimuth: 90 )");
  EXPECT_TRUE(dc.Find(DcOp::Polygon).empty());
}

TEST(EmapSectionPage, TopographyAndXyzLines) {
  // Sites at 1200 m and 1000 m: the lower column moves down by 200 m.
  CEmapSection page;
  page.m_columns = {Column(0, 1200), Column(500, 1000)};
  for (SectionColumn& c : page.m_columns) {
    c.depths = {10, 100};
    c.values = {1, 1234.5};
  }
  CImgPrm prm;
  prm.m_elevation = true;
  RecordingDc dc;
  ASSERT_TRUE(Drawn(page, dc, prm));
  EXPECT_EQ(prm.m_maxElevation, 1200.0);
  EXPECT_EQ(page.m_columns[1].elevShift, 200.0);
  EXPECT_EQ(page.m_columns[1].depths, (std::vector<double>{210, 300}));
  EXPECT_EQ(prm.m_depthMax, 300.0);
  // A second layout of the same columns shifts them once, not twice.
  ASSERT_TRUE(page.Layout(prm));
  EXPECT_EQ(page.m_columns[1].depths, (std::vector<double>{210, 300}));
  EXPECT_NE(dc.FindText("1190"), nullptr);  // the top label: 1200 m less 10 m
  std::vector<std::string> lines;
  page.MakeXyzLines(lines, prm);
  EXPECT_EQ(lines, (std::vector<std::string>{"Offset(m),   Elevation(m),     (ohm.m)\n", "0,  1190, 1\n",
                                             "0,  1100, 1234.5\n", "500,  990, 1\n", "500,  900, 1234.5\n"}));

  prm.m_elevation = false;
  page.m_columns = {Column(2.5e6)};
  page.m_columns[0].values = {0.000123, 1.5, 1234567};
  page.MakeXyzLines(lines, prm);
  EXPECT_EQ(lines, (std::vector<std::string>{"Offset(m),   Depth(m),     (ohm.m)\n", "2.5e+06,  10, 0.000123\n",
                                             "2.5e+06,  100, 1.5\n", "2.5e+06,  1000, 1.23457e+06\n"}));
}

TEST(ImgPrm, DefaultColourTableFromTheValues) {
  struct Case {
    const char* name;
    std::vector<double> values;
    bool logValue;
    bool made;
    double first, step;
  } cases[] = {
      {"1 to 1000 ohm.m", {1, 10, 1000}, true, true, 0.0, 0.25},
      {"all equal", {50, 50}, true, true, std::log10(50.0), 0.0},
      {"a value of 0, logarithmic", {0, 10}, true, false, 0, 0},
      {"a value of 0, linear", {0, 120}, false, true, 0.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionColumn column;
    column.values = c.values;
    column.depths = std::vector<double>(c.values.size(), 1.0);
    CImgPrm prm;
    prm.m_logValue = c.logValue;
    EXPECT_EQ(prm.SetDefaultColors({column, SectionColumn()}), c.made);
    if (!c.made) {
      EXPECT_TRUE(prm.m_levels.empty());
      EXPECT_TRUE(prm.m_colors.empty());
      continue;
    }
    ASSERT_EQ(prm.m_levels.size(), 12u);
    ASSERT_EQ(prm.m_colors.size(), 12u);
    EXPECT_EQ(prm.m_colors[2], 0xffff00u);
    for (size_t i = 0; i < 12; ++i) EXPECT_NEAR(prm.m_levels[i], c.first + i * c.step, 1e-12);
  }
}

TEST(ImgPrm, ArchiveRecord) {
  CImgPrm prm;
  SectionColumn column;
  column.values = {1, 1000};
  ASSERT_TRUE(prm.SetDefaultColors({column}));
  prm.m_logDepth = true;
  prm.m_depthMin = 1.0;
  prm.m_depthMax = 3.5;
  prm.m_elevation = true;
  prm.m_markSites = false;
  std::ostringstream out;
  {
    CArchive ar(out);
    prm.Serialize(ar);
  }
  const std::string bytes = out.str();
  ASSERT_EQ(bytes.size(), 175u);  // 31 + 12 levels x 8 + 12 colours x 4
  EXPECT_EQ(bytes.substr(127, 4), std::string("\xff\x00\x00\x00", 4));  // red first: red, green, blue, 0

  CImgPrm back;
  back.m_title = "kept";
  back.m_barDecimals = 2;
  std::istringstream in(bytes);
  CArchive ar(in);
  back.Serialize(ar);
  EXPECT_EQ(back.m_levels, prm.m_levels);
  EXPECT_EQ(back.m_colors, prm.m_colors);
  EXPECT_TRUE(back.m_logDepth);
  EXPECT_EQ(back.m_depthMax, 3.5);
  EXPECT_TRUE(back.m_elevation);
  EXPECT_FALSE(back.m_markSites);
  EXPECT_EQ(back.m_title, "kept");
  EXPECT_EQ(back.m_barDecimals, 2);

  // A record cut short changes nothing.
  CImgPrm cut;
  std::istringstream shortIn(bytes.substr(0, 150));
  CArchive shortAr(shortIn);
  EXPECT_THROW(cut.Serialize(shortAr), CArchiveException);
  EXPECT_TRUE(cut.m_levels.empty());
  EXPECT_TRUE(cut.m_markSites);
}

}  // namespace
