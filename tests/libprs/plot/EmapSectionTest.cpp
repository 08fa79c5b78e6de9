// Resistivity section page: axes, colour bar, image rows and colours, site
// marks, topography and the XYZ lines; and the section image parameters'
// default table and archive record.
#include "libprs/plot/EmapSection.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The device box of each text drawn at a logical y (its top), in drawing
// order.
std::vector<RecordingDc::Text> TextBoxesAtTop(const RecordingDc& dc, int top) {
  std::vector<RecordingDc::Text> found;
  for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
    if (r.points[0].y == top && r.font.escapement == 0) found.push_back({r.text, RecordingDc::TextBox(r)});
  }
  return found;
}

TEST(EmapSectionPage, OffsetAxis) {
  std::vector<double> many;
  for (int i = 0; i < 25; ++i) many.push_back(200.0 * i);
  struct Case {
    const char* name;
    std::vector<double> offsets;
    DcRect client;
    std::vector<std::string> labels;  // at round offsets and both ends, each under its tick
  } cases[] = {
      {"five columns", {0, 100, 150, 600, 1000}, kClient,
       {"0", "100", "200", "300", "400", "500", "600", "700", "800", "900", "1000"}},
      {"one column", {300}, kClient, {"300"}},
      {"two at one offset", {500, 0, 500}, kClient,
       {"0", "50", "100", "150", "200", "250", "300", "350", "400", "450", "500"}},
      // The last offset off the round ones: labelled with its own value,
      // the round label that would run into it left out.
      {"25 columns", many, kClient, {"0", "500", "1000", "1500", "2000", "2500", "3000", "3500", "4000", "4800"}},
      // 36 sites 200 m apart, beyond the last round value.
      {"to 7003 m", {0, 3500, 7003}, kClient, {"0", "1000", "2000", "3000", "4000", "5000", "6000", "7003"}},
      {"from 50 m", {50, 3500, 7000}, kClient, {"50", "1000", "2000", "3000", "4000", "5000", "6000", "7000"}},
      // Ends off the round offsets read in the labels' own decimals, whole
      // metres among whole metres (1667, not 1667.058).
      {"to 1667.058 m", {124.109, 900, 1667.058}, kClient,
       {"124", "400", "600", "800", "1000", "1200", "1400", "1667"}},
      // In a narrow window the labels take more room: coarser steps.
      {"to 7003 m, narrow", {0, 3500, 7003}, DcRect{0, 0, 300, 1300}, {"0", "7003"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page = PageWith(c.offsets);
    CImgPrm prm;
    RecordingDc dc;
    ASSERT_TRUE(page.Layout(prm));
    ASSERT_TRUE(page.DrawImage(dc, c.client, prm, {}, 1200, 1300));
    std::vector<int> ticks;
    for (const DcRecord& r : LinesFrom(dc, -10, true)) ticks.push_back(r.points[0].x);
    std::vector<RecordingDc::Text> labels = TextBoxesAtTop(dc, -8);
    std::stable_sort(labels.begin(), labels.end(),
                     [](const auto& a, const auto& b) { return a.box.left < b.box.left; });
    std::vector<std::string> texts;
    for (const RecordingDc::Text& t : labels) texts.push_back(t.text);
    EXPECT_EQ(texts, c.labels);
    ASSERT_GE(ticks.size(), labels.size());
    const double first = page.m_columns.front().offset;
    const double span = page.m_columns.back().offset - first;
    for (size_t i = 0; i < labels.size(); ++i) {
      SCOPED_TRACE(labels[i].text);
      // A tick at the label's offset, the label centred under it (or, at
      // the image's left edge, starting there: clear of the depth labels;
      // at its right edge, ending there) and clear of the one before.
      const double offset = std::stod(labels[i].text);
      const int at = static_cast<int>(std::lround(span > 0.0 ? (offset - first) * 850 / span : 0.0));
      const auto tick = std::find_if(ticks.begin(), ticks.end(), [&](int x) { return std::abs(x - at) <= 1; });
      ASSERT_NE(tick, ticks.end());
      const int tickX = dc.LPtoDP({*tick, 0}).x;
      const int imageLeft = dc.LPtoDP({0, 0}).x;
      const int imageRight = dc.LPtoDP({850, 0}).x;
      // (an end's label reads its offset to the labels' whole metres)
      const bool endsAtRight = span > 0.0 && std::fabs(offset - page.m_columns.back().offset) <= 0.5 &&
                               std::abs(labels[i].box.right - imageRight) <= 1;
      if (labels[i].box.left > imageLeft + 1) {
        if (!endsAtRight) {
          EXPECT_NEAR((labels[i].box.left + labels[i].box.right) / 2.0, tickX, 1.0);
        }
      } else {
        EXPECT_NEAR(labels[i].box.left, imageLeft, 1.0);
        EXPECT_GT(labels[i].box.right, tickX);
      }
      if (i > 0) {
        EXPECT_LT(labels[i - 1].box.right, labels[i].box.left);
      }
    }
  }
}

TEST(EmapSectionPage, VerticalAxis) {
  std::vector<std::string> everyHundred;
  std::vector<int> hundredY;
  for (int d = 0; d <= 1000; d += 100) {
    everyHundred.push_back(std::to_string(d));
    hundredY.push_back(1000 - d);
  }
  std::vector<std::string> elevations;
  for (int e = 0; e >= -500; e -= 50) elevations.push_back(std::to_string(e));
  // The data's 70 to 1670 m: both ends, and every 200 m between them but
  // 1600 m, too near the bottom end for its label.
  std::vector<std::string> toData{"70"};
  std::vector<int> toDataY{1000};
  for (int d = 200; d <= 1400; d += 200) {
    toData.push_back(std::to_string(d));
    toDataY.push_back(static_cast<int>(std::lround((1670 - d) * 1000.0 / 1600)));
  }
  toData.push_back("1670");
  toDataY.push_back(0);
  struct Case {
    const char* name;
    bool logDepth, elevation;
    double depthMin, depthMax;  // both 0: from the data
    std::vector<double> depths;
    std::vector<std::string> labels;  // from the top down
    std::vector<int> y;
    size_t minorTicks;
    double shownMin, shownMax;  // the range after the layout
    size_t bareTicks = 0;       // ticks without a label
  } cases[] = {
      // Its decades, and round depths within them where the labels stand
      // apart: 1, 2 and 5 times a decade, or every whole multiple of it.
      {"log 10 m to 10 km", true, false, 1, 4, {10, 100, 1000},
       {"10", "20", "50", "100", "200", "500", "1000", "2000", "5000", "10000"},
       {1000, 899, 767, 666, 566, 433, 333, 232, 100, 0}, 27, 1, 4},
      {"linear 0 to 1000 m", false, false, 0, 1000, {10, 100, 1000}, everyHundred, hundredY, 0, 0, 1000},
      {"elevations below 0 m", false, true, 0, 500, {10, 100, 1000}, elevations, hundredY, 0, 0, 500},
      {"from the data", false, false, 0, 0, {70, 500, 1670}, toData, toDataY, 0, 70, 1670, 1},
      // A logarithmic axis keeps the data's range: its decades, and its ends
      // with their own depths.
      {"log from the data", true, false, 0, 0, {70, 500, 1670}, {"70", "100", "200", "500", "1000", "1670"},
       {1000, 887, 669, 380, 161, 0}, 13, std::log10(70.0), std::log10(1670.0)},
      // A decade too near an end keeps its tick, its label gives way.
      {"log from 90 m", true, false, 0, 0, {90, 500, 1670}, {"90", "200", "500", "1000", "1670"},
       {999, 726, 412, 175, 0}, 11, std::log10(90.0), std::log10(1670.0), 1},
      // Less than a decade (90 to 649 m): every hundred metres labelled,
      // 600 m giving way to the end's 649.
      {"log from 90 to 649 m", true, false, 0, 0, {90, 300, 649}, {"90", "100", "200", "300", "400", "500", "649"},
       {1000, 946, 595, 390, 244, 132, 0}, 7, std::log10(90.0), std::log10(649.0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page = PageWith({0, 100});
    for (SectionColumn& column : page.m_columns) column.depths = c.depths;
    CImgPrm prm;
    prm.m_logDepth = c.logDepth;
    prm.m_elevation = c.elevation;
    prm.m_depthMin = c.depthMin;
    prm.m_depthMax = c.depthMax;
    RecordingDc dc;
    ASSERT_TRUE(Drawn(page, dc, prm));
    EXPECT_DOUBLE_EQ(prm.m_depthMin, c.shownMin);
    EXPECT_DOUBLE_EQ(prm.m_depthMax, c.shownMax);
    // Each label left of the image, ending one gap (8 units) before its
    // tick (6 units) whatever its width; taken from the top down.
    std::vector<std::pair<int, std::string>> found;
    const int labelsEnd = dc.LPtoDP({-14, 0}).x;
    for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
      if (r.font.escapement != 0 || r.points[0].x >= 0 || r.points[0].y < -20) continue;
      found.emplace_back(r.points[0].y - 20, r.text);
      EXPECT_NEAR(RecordingDc::TextBox(r).right, labelsEnd, 1) << r.text;
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> labels;
    std::vector<int> y;
    for (const auto& [at, text] : found) {
      y.push_back(at);
      labels.push_back(text);
    }
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(LinesFrom(dc, -6, false).size(), c.labels.size() + c.bareTicks);
    EXPECT_EQ(LinesFrom(dc, -4, false).size(), c.minorTicks);
  }
}

TEST(EmapSectionPage, ColourBarAndImage) {
  CEmapSection page = PageWith({0, 500, 1000});
  CImgPrm prm;
  RecordingDc dc;
  ASSERT_TRUE(Drawn(page, dc, prm));

  // The default table of 1 to 1000 ohm.m: 12 boxes from y 170 up to 890,
  // the lowest values' colour (red) at the bottom, the highest (dark blue)
  // at the top; each level, 1.0 up to 562.3, labelled centred on the edge
  // where its colour begins; the value title above the highest box.
  const std::vector<DcRecord> boxes = dc.Find(DcOp::Rectangle);
  ASSERT_EQ(boxes.size(), 12u);
  EXPECT_EQ(boxes.front().points, (std::vector<DcPoint>{{870, 230}, {950, 170}}));
  EXPECT_EQ(boxes.back().points, (std::vector<DcPoint>{{870, 890}, {950, 830}}));
  EXPECT_EQ(boxes.front().brush.color, DcColor(255, 0, 0));
  EXPECT_EQ(boxes.back().brush.color, DcColor(0, 0, 153));
  const std::vector<DcRecord> labels = TextsAt(dc, true, 955);
  ASSERT_EQ(labels.size(), 12u);
  EXPECT_EQ(labels[0].text, "1.0");
  EXPECT_EQ(labels[1].text, "1.8");
  EXPECT_EQ(labels[11].text, "562.3");
  for (size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(labels[i].text);
    const DcRect box = RecordingDc::TextBox(labels[i]);
    const int edge = dc.LPtoDP({0, boxes[i].points[1].y}).y;
    EXPECT_NEAR((box.top + box.bottom) / 2.0, edge, 1.0);
  }
  const DcRecord* title = dc.FindText("(ohm.m)");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->points[0].x, 880);
  EXPECT_LT(RecordingDc::TextBox(*title).bottom, dc.LPtoDP({0, 890}).y);
  EXPECT_LT(RecordingDc::TextBox(*title).bottom, RecordingDc::TextBox(labels[11]).top);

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

  // A nearly uniform section: levels that differ are labelled apart, with
  // the decimals the narrow range needs; the setting itself is not changed.
  prm.m_barDecimals = 1;
  prm.m_levels = {2.0, 2.0002, 2.0004};
  prm.m_colors = {0xff0000, 0x00ff00, 0x0000ff};
  dc.Clear();
  ASSERT_TRUE(Drawn(page, dc, prm));
  std::vector<std::string> bar;
  for (const DcRecord& r : TextsAt(dc, true, 955)) bar.push_back(r.text);
  EXPECT_EQ(bar, (std::vector<std::string>{"100.00", "100.05", "100.09"}));
  EXPECT_EQ(prm.m_barDecimals, 1);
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
  // Three columns from 20 m down to different depths, as sites of different
  // resistivity give: deeper to the right, deeper to the left, and a shallow
  // column between two deep ones.
  struct Case {
    const char* name;
    double reach[3];
  } cases[] = {
      {"deeper to the right", {530.0, 1741.0, 1929.0}},
      {"deeper to the left", {1929.0, 1741.0, 530.0}},
      {"shallow between deep", {1929.0, 530.0, 1741.0}},
  };
  const double offsets[] = {0.0, 550.0, 1100.0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page;
    for (int k = 0; k < 3; ++k) {
      SectionColumn column;
      column.offset = offsets[k];
      for (double d = 20.0; d <= c.reach[k]; d *= 1.2) {
        column.depths.push_back(d);
        column.values.push_back(10.0 + k * 40.0 + d / 10.0);
      }
      column.depths.push_back(c.reach[k]);
      column.values.push_back(10.0 + k * 40.0 + c.reach[k] / 10.0);
      page.m_columns.push_back(column);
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
        const bool left = depth <= c.reach[j];
        const bool right = depth <= c.reach[j + 1];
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
    // The depth axis reads from the top to the bottom of the image.
    EXPECT_NE(dc.FindText("20"), nullptr);
    EXPECT_NE(dc.FindText("1929"), nullptr);
  }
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
  EXPECT_EQ(dc.FindText("Depth(m)")->font.escapement, 900);  // reads upwards
  const std::vector<DcRecord> marks = dc.Find(DcOp::Polygon);
  ASSERT_EQ(marks.size(), 3u);
  EXPECT_EQ(marks[1].points, (std::vector<DcPoint>{{209, 1023}, {212, 1017}, {215, 1023}}));
  EXPECT_EQ(marks[1].brush.color, kDcBlack);
  // Unnamed columns (as none the builder makes) carry no names.
  EXPECT_TRUE(TextBoxesAtTop(dc, 1064).empty());

  page = PageWith({0, 250, 1000});
  prm.m_markSites = false;
  dc.Clear();
  CEmapSection::SetTitles(prm, 90, "XY", 2.34);
  ASSERT_TRUE(page.Layout(prm));
  page.Draw(dc, kClient, prm);
  EXPECT_EQ(prm.m_title, "XY EMAP Resistivity Section ( Smooth Factor: 2.3; Line Azimuth: 90 )");
  EXPECT_TRUE(dc.Find(DcOp::Polygon).empty());
}

TEST(EmapSectionPage, TheTitleStandsWholeInANarrowWindow) {
  // A window 1100 pixels wide and wider ones: the title, the longest the
  // page makes, stands whole, centred over the image, within the window.
  for (const DcRect& client : {DcRect{0, 0, 1100, 690}, DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
    SCOPED_TRACE(client.right);
    CEmapSection page = PageWith({0, 250, 1000});
    CImgPrm prm;
    CEmapSection::SetTitles(prm, -135, "XY", 12.34);
    ASSERT_TRUE(page.Layout(prm));
    RecordingDc dc;
    page.Draw(dc, client, prm);
    const DcRecord* title = dc.FindText(prm.m_title);
    ASSERT_NE(title, nullptr);
    const DcRect box = RecordingDc::TextBox(*title);
    EXPECT_GE(box.left, client.left);
    EXPECT_LE(box.right, client.right);
    EXPECT_TRUE(!title->clipped || (box.left >= title->clip.left && box.right <= title->clip.right));
    // Centred over the image (logical 0 to 850 of the 1200 units from -150).
    const double centre = client.Width() * (150.0 + 425.0) / 1200.0;
    EXPECT_NEAR((box.left + box.right) / 2.0, centre, 2.0);
    const DcTextMetrics m = RecordingDc::ModelMetrics(title->deviceFont.height);
    EXPECT_GE(m.height - m.internalLeading, 9);
  }
}

TEST(EmapSectionPage, SitesNamedAboveTheirMarks) {
  struct Case {
    const char* name;
    int sites;
    double spacing;
    DcRect client;
  } cases[] = {
      {"three sites", 3, 500.0, kClient},
      // 36 sites 200 m apart in the windows of a laptop and of a desktop.
      {"36 sites at 1280 x 800", 36, 200.0, DcRect{0, 0, 1280, 690}},
      {"36 sites at 1920 x 1080", 36, 200.0, DcRect{0, 0, 1920, 970}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CEmapSection page;
    for (int k = 0; k < c.sites; ++k) {
      page.m_columns.push_back(Column(c.spacing * k));
      page.m_columns.back().name = "P" + std::to_string(101 + k);
    }
    CImgPrm prm;
    ASSERT_TRUE(page.Layout(prm));
    RecordingDc dc;
    ASSERT_TRUE(page.DrawImage(dc, c.client, prm, {}, 1200, 1300));
    const std::vector<DcRecord> marks = dc.Find(DcOp::Polygon);
    ASSERT_EQ(marks.size(), static_cast<size_t>(c.sites));
    // Each name drawn stands centred over its site's mark, above it, clear
    // of every other name; the first site is named, and names are left out
    // only where they would run together.
    std::vector<RecordingDc::Text> names;
    for (const RecordingDc::Text& t : dc.TextBoxes()) {
      if (t.text.size() == 4 && t.text[0] == 'P') names.push_back(t);
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front().text, "P101");
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i].text);
      const size_t k = static_cast<size_t>(std::stoi(names[i].text.substr(1)) - 101);
      const DcPoint tip = dc.LPtoDP(marks[k].points[1]);
      const DcPoint base = dc.LPtoDP(marks[k].points[0]);
      EXPECT_NEAR((names[i].box.left + names[i].box.right) / 2.0, tip.x, 1.0);
      EXPECT_LT(names[i].box.bottom, base.y);
      for (size_t j = 0; j < i; ++j) EXPECT_LT(names[j].box.right, names[i].box.left) << names[j].text;
      if (i + 1 < names.size()) {
        // The next site's name was left out only where it would have run
        // into this one.
        const size_t next = static_cast<size_t>(std::stoi(names[i + 1].text.substr(1)) - 101);
        if (next > k + 1) {
          const DcPoint skipped = dc.LPtoDP(marks[k + 1].points[1]);
          const int width = names[i].box.right - names[i].box.left;
          EXPECT_LT(skipped.x - width / 2, names[i].box.right + 4);
        }
      }
    }
    // Three sites far apart are all named; of 36 close ones, several.
    EXPECT_GE(names.size(), c.sites == 3 ? 3u : 6u);
  }

  // Marks given by the caller stand unnamed.
  CEmapSection page = PageWith({0, 250, 1000});
  for (SectionColumn& column : page.m_columns) column.name = "N";
  CImgPrm prm;
  ASSERT_TRUE(page.Layout(prm));
  RecordingDc dc;
  ASSERT_TRUE(page.DrawImage(dc, kClient, prm, {500, 100}, 1200, 1300));
  EXPECT_EQ(dc.Find(DcOp::Polygon).size(), 2u);
  EXPECT_EQ(dc.FindText("N"), nullptr);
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
  // The axis reads the elevations of the data, 1190 down to 900 m.
  EXPECT_NE(dc.FindText("1190"), nullptr);
  EXPECT_NE(dc.FindText("900"), nullptr);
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
      // Levels are never closer than 0.02 decade (5 % of linear values); a
      // narrower range has the values' middle in the middle of the sixth
      // interval: a uniform section shows one colour, not a rainbow of
      // rounding errors or of noise.
      {"all equal", {50, 50}, true, true, std::log10(50.0) - 0.11, 0.02},
      {"nearly equal", {100, 100.0001}, true, true, std::log10(std::sqrt(100.0 * 100.0001)) - 0.11, 0.02},
      {"nearly equal, linear", {45, 45.01}, false, true, 45.005 - 5.5 * 2.25025, 2.25025},
      {"0.36 decade", {1, std::pow(10.0, 0.36)}, true, true, 0.0, 0.03},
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
