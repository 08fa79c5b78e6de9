// Site location map: the mapping between plane positions, logical units and
// device pixels with zoom and pan, the map area, the hit test and what the
// page draws.
#include "libprs/plot/SiteMapPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "libprs/common/Geodesy.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/ProfileLine.h"
#include "support/RecordingDc.h"

namespace {

// A map whose frame is 0 to 1000 m on both axes (45 to 46 N, 7 to 8 E), in a
// client area of 1200 x 1300 pixels: one logical unit is one pixel, device x
// = logical x + 150 and device y = 1170 - logical y.
CSiteMapPlot SquareMap() {
  CSiteMapPlot map;
  map.m_xMax = map.m_yMax = 1000.0;
  map.m_latMin = 45.0;
  map.m_latMax = 46.0;
  map.m_lonMin = 7.0;
  map.m_lonMax = 8.0;
  map.m_rcClient = {0, 0, 1200, 1300};
  return map;
}

CMtStn PlaneSite(double north, double east, const std::string& name = "") {
  CMtStn s;
  s.m_planeX = north;
  s.m_planeY = east;
  s.m_siteName = name;
  return s;
}

TEST(SiteMapPlot, MapAreaExcludesTheSquaresBorder) {
  const CSiteMapPlot map = SquareMap();
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {{150, 600, false}, {151, 600, true},  {1149, 600, true}, {1150, 600, false},
               {600, 1170, false}, {600, 1169, true}, {600, 171, true},  {600, 170, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(map.IsPtInMapArea(c.x, c.y), c.inside);
  }
  EXPECT_FALSE(CSiteMapPlot().IsPtInMapArea(600, 600));  // never prepared
}

TEST(SiteMapPlot, ZoomAndPanMoveTheShownWindow) {
  struct Case {
    const char* name;
    double zoom, panNorth, panEast;
    double north, east;  // plane position
    DcPoint device;
  } cases[] = {
      {"plain", 1.0, 0.0, 0.0, 250, 750, {900, 920}},
      {"zoom 2: the frame fills the middle half", 2.0, 0.0, 0.0, 0, 0, {400, 920}},
      {"zoom 2, far corner", 2.0, 0.0, 0.0, 1000, 1000, {900, 420}},
      {"panned east by a tenth", 1.0, 0.0, 0.1, 0, 100, {150, 1170}},
      {"panned north: a site below the window", 1.0, 0.5, 0.0, 0, 500, {650, 1670}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSiteMapPlot map = SquareMap();
    map.m_zoom = c.zoom;
    map.m_panNorth = c.panNorth;
    map.m_panEast = c.panEast;
    DcPoint pt;
    map.WorldToScreen(c.north, c.east, pt);
    EXPECT_EQ(pt, c.device);
    double north = 0.0, east = 0.0;
    map.ScreenToWorld(pt, north, east);
    EXPECT_NEAR(north, c.north, 1e-9);
    EXPECT_NEAR(east, c.east, 1e-9);
  }
  // An empty frame maps everything to the middle of the square.
  CSiteMapPlot empty;
  EXPECT_EQ(empty.PlaneToLogical(123.0, -4.0), (DcPoint{500, 500}));
}

TEST(SiteMapPlot, HitTestPicksTheNearestSite) {
  CSiteMapPlot map = SquareMap();
  std::vector<CMtStn> sites;
  EXPECT_EQ(map.HitTest({600, 600}, sites, false), -1);  // no site
  sites = {PlaneSite(100, 900), PlaneSite(500, 500), PlaneSite(500, 500), PlaneSite(1100, 500)};
  // Two sites at one position: the first is found, and only it toggles.
  EXPECT_EQ(map.HitTest({655, 665}, sites, true), 1);
  EXPECT_FALSE(sites[1].m_enabled);
  EXPECT_TRUE(sites[2].m_enabled);
  EXPECT_EQ(map.HitTest({1100, 1100}, sites, false), 0);
  // No distance limit: a click at the top finds the site above the window.
  EXPECT_EQ(map.HitTest({650, 0}, sites, false), 3);
  EXPECT_TRUE(sites[3].m_enabled);
}

// Three sites due east of 45 N, 7 E, 500 m apart, prepared in a client area
// of 1300 x 1000 pixels.
struct DrawnMap {
  explicit DrawnMap(int labelMode, int current = 1, DcRect client = {0, 0, 1300, 1000}) {
    for (int i = 0; i < 3; ++i) {
      CMtStn s;
      s.m_siteName = i == 1 ? "" : "S" + std::to_string(i);
      double back = 0.0;
      EXPECT_TRUE(GeoDirect(45.0, 7.0, 90.0, 500.0 * i, kGrs80A, kGrs80F, s.m_lat, s.m_lon, back));
      sites.push_back(s);
    }
    sites[1].m_enabled = false;
    CalcProfileLine(sites, map);
    map.Prepare(dc, client);
    map.Draw(dc, sites, labelMode, current);
  }
  std::vector<std::string> Labels() const {
    std::vector<std::string> texts;
    for (const DcRecord& r : dc.Find(DcOp::DrawText)) {
      if (r.font == map.m_labelFont) texts.push_back(r.text);
    }
    return texts;
  }
  std::vector<CMtStn> sites;
  CSiteMapPlot map;
  RecordingDc dc;
};

TEST(SiteMapPlot, TitlesStandCentredOnTheMapAndWhole) {
  // In windows of a laptop and a desktop, and one 1100 pixels wide: the
  // axis titles stand centred on the map square (the longitude's under its
  // middle, the latitude's beside it), and the page title, centred over
  // it, is drawn whole within the window.
  for (const DcRect& client : {DcRect{0, 0, 1100, 690}, DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
    SCOPED_TRACE(client.right);
    DrawnMap d(1, 1, client);
    const std::vector<DcRecord> squares = d.dc.Find(DcOp::Polyline);
    ASSERT_FALSE(squares.empty());
    int left = client.right, right = 0, top = client.bottom, bottom = 0;
    for (const DcPoint& p : squares.front().device) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    const DcRecord* lon = d.dc.FindText("Longitude (Degree)");
    const DcRecord* lat = d.dc.FindText("Latitude (Degree) ");
    const DcRecord* title = d.dc.FindText("Site Location Map ( Line Azimuth: 90 )");
    ASSERT_NE(lon, nullptr);
    ASSERT_NE(lat, nullptr);
    ASSERT_NE(title, nullptr);
    const DcRect lonBox = RecordingDc::TextBox(*lon);
    const DcRect latBox = RecordingDc::TextBox(*lat);
    const DcRect titleBox = RecordingDc::TextBox(*title);
    EXPECT_NEAR((lonBox.left + lonBox.right) / 2.0, (left + right) / 2.0, 2.0);
    EXPECT_GT(lonBox.top, bottom);
    EXPECT_NEAR((latBox.top + latBox.bottom) / 2.0, (top + bottom) / 2.0, 2.0);
    EXPECT_LT(latBox.right, left);
    EXPECT_NEAR((titleBox.left + titleBox.right) / 2.0, (left + right) / 2.0, 2.0);
    EXPECT_LT(titleBox.bottom, top);
    EXPECT_GE(titleBox.left, client.left);
    EXPECT_LE(titleBox.right, client.right);
    EXPECT_TRUE(!title->clipped || (titleBox.left >= title->clip.left && titleBox.right <= title->clip.right));
  }
}

TEST(SiteMapPlot, DrawsMarkersLabelsAndTheProfile) {
  DrawnMap d(1);
  ASSERT_NE(d.dc.FindText("Site Location Map ( Line Azimuth: 90 )"), nullptr);
  ASSERT_NE(d.dc.FindText("Longitude (Degree)"), nullptr);
  EXPECT_EQ(d.dc.FindText("Latitude (Degree) ")->font.escapement, 900);  // reads upwards

  // Markers about 11 x 9 pixels: 7 x 6 logical units each way at this
  // window's 0.76 pixels per unit; the disabled current site is grey.
  const std::vector<DcRecord> markers = d.dc.Find(DcOp::Polygon);
  ASSERT_EQ(markers.size(), 3u);
  const DcPoint p0 = d.map.PlaneToLogical(d.sites[0].m_planeX, d.sites[0].m_planeY);
  EXPECT_EQ(markers[0].points, (std::vector<DcPoint>{{p0.x, p0.y + 6}, {p0.x + 7, p0.y - 6}, {p0.x - 7, p0.y - 6}}));
  EXPECT_EQ(markers[0].brush.color, DcColor(0, 0, 255));
  EXPECT_EQ(markers[1].brush.color, kDcLightGray);
  EXPECT_EQ(markers[1].pen.color, kDcLightGray);
  EXPECT_EQ(d.Labels(), (std::vector<std::string>{"1", "2", "3"}));

  // The profile line runs between the first and the last site.
  const DcPoint p2 = d.map.PlaneToLogical(d.sites[2].m_planeX, d.sites[2].m_planeY);
  const std::vector<DcRecord> lines = d.dc.Find(DcOp::Line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().points, (std::vector<DcPoint>{p0, p2}));
  EXPECT_EQ(lines.back().pen, (DcPen{DcPenStyle::Solid, 1, kDcBlack}));

}

}  // namespace

namespace {

CMtStn GeoSite(const std::string& name, double lat, double lon) {
  CMtStn s;
  s.m_siteName = name;
  s.m_lat = lat;
  s.m_lon = lon;
  return s;
}

TEST(SiteMapPlot, EverySiteLiesInsideTheFrameWithItsLabel) {
  struct Case {
    const char* name;
    std::vector<CMtStn> sites;
  } cases[] = {
      // The demo: three sites on a north-south line 1.1 km long.
      {"north-south line", {GeoSite("A01", 45.5, 7.25), GeoSite("A02", 45.505, 7.25), GeoSite("A03", 45.51, 7.25)}},
      {"east-west line", {GeoSite("W", 45.5, 7.25), GeoSite("E", 45.5, 7.27)}},
      {"with a far remote", {GeoSite("A01", 45.5, 7.25), GeoSite("A02", 45.505, 7.25), GeoSite("REF", 45.6, 7.25)}},
      {"a cluster of six", {GeoSite("1", 45.5, 7.25), GeoSite("2", 45.5003, 7.2502), GeoSite("3", 45.5006, 7.2501),
                            GeoSite("4", 45.5001, 7.2507), GeoSite("5", 45.5004, 7.2509), GeoSite("6", 45.5008, 7.2504)}},
  };
  for (Case& c : cases) {
    for (const DcRect client : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
      SCOPED_TRACE(testing::Message() << c.name << " at " << client.right << "x" << client.bottom);
      CSiteMapPlot map;
      RecordingDc dc;
      std::vector<CMtStn> sites = c.sites;
      CalcProfileLine(sites, map);
      map.Prepare(dc, client);
      map.Draw(dc, sites, 2, 0);
      // Each marker stands inside the square, clear of its edges by a
      // twentieth of it at least.
      for (const CMtStn& s : sites) {
        DcPoint pt;
        map.WorldToScreen(s.m_planeX, s.m_planeY, pt);
        const DcPoint logical = dc.DPtoLP(pt);
        EXPECT_GE(logical.x, 50) << s.m_siteName;
        EXPECT_LE(logical.x, 950) << s.m_siteName;
        EXPECT_GE(logical.y, 50) << s.m_siteName;
        EXPECT_LE(logical.y, 950) << s.m_siteName;
        // Its label too: inside the square's device rectangle.
        const DcRecord* label = dc.FindText(s.m_siteName);
        ASSERT_NE(label, nullptr) << s.m_siteName;
        const DcRect box = RecordingDc::TextBox(*label);
        const DcPoint low = dc.LPtoDP({0, 0});
        const DcPoint high = dc.LPtoDP({1000, 1000});
        EXPECT_GT(box.left, low.x) << s.m_siteName;
        EXPECT_LT(box.right, high.x) << s.m_siteName;
        EXPECT_GT(box.top, high.y) << s.m_siteName;
        EXPECT_LT(box.bottom, low.y) << s.m_siteName;
      }
    }
  }
}

// The labels of one axis drawn at a logical x (latitude) or y (longitude),
// with their places along the axis.
struct AxisLabel {
  double value;
  std::string text;
  int at;
};
std::vector<AxisLabel> AxisLabels(const RecordingDc& dc, bool latitude) {
  std::vector<AxisLabel> found;
  for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
    if (latitude ? r.points[0].x != -12 : r.points[0].y != -30) continue;
    found.push_back({std::stod(r.text), r.text, latitude ? r.points[0].y - 15 : r.points[0].x});
  }
  return found;
}

TEST(SiteMapPlot, OneScaleOnBothAxesAndRoundGridValues) {
  // The demo's line, in the client areas of a laptop and a desktop window.
  for (const DcRect client : {DcRect{0, 0, 1280, 800}, DcRect{0, 0, 1920, 1080}, DcRect{0, 0, 700, 1300}}) {
    SCOPED_TRACE(testing::Message() << client.right << "x" << client.bottom);
    std::vector<CMtStn> sites{GeoSite("A01", 45.5, 7.25), GeoSite("A02", 45.505, 7.25), GeoSite("A03", 45.51, 7.25)};
    CSiteMapPlot map;
    RecordingDc dc;
    CalcProfileLine(sites, map);
    map.Prepare(dc, client);
    map.Draw(dc, sites, 0, 0);
    // A kilometre north and a kilometre east take the same pixels.
    const CMtStn& s = sites[0];
    DcPoint at, north, east;
    map.WorldToScreen(s.m_planeX, s.m_planeY, at);
    map.WorldToScreen(s.m_planeX + 1000.0, s.m_planeY, north);
    map.WorldToScreen(s.m_planeX, s.m_planeY + 1000.0, east);
    EXPECT_EQ(north.x, at.x);
    EXPECT_EQ(east.y, at.y);
    EXPECT_GT(at.y - north.y, 100);
    EXPECT_NEAR(at.y - north.y, east.x - at.x, 1);
    // The square is square on the screen, inside the client area.
    const DcPoint low = dc.LPtoDP({0, 0});
    const DcPoint high = dc.LPtoDP({1000, 1000});
    EXPECT_NEAR(high.x - low.x, low.y - high.y, 1);
    EXPECT_GE(low.x, 0);
    EXPECT_LE(high.x, client.right);
    // Grid lines and labels at round values: equal steps of 1, 2 or 5
    // times a power of ten, each label on its own grid line.
    for (bool latitude : {true, false}) {
      SCOPED_TRACE(latitude ? "latitude" : "longitude");
      const std::vector<AxisLabel> labels = AxisLabels(dc, latitude);
      ASSERT_GE(labels.size(), 2u);
      const double step = labels[1].value - labels[0].value;
      const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
      EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
          << step;
      for (const AxisLabel& l : labels) {
        EXPECT_NEAR(l.value / step, std::round(l.value / step), 1e-6) << l.text;
        EXPECT_LE(l.text.size() - l.text.find('.'), 5u) << l.text;  // at most four decimals
        bool onLine = false;
        for (const DcRecord& r : dc.Find(DcOp::Line)) {
          if (r.pen.color != DcColor(0, 255, 0)) continue;
          const DcPoint a = r.points[0], b = r.points[1];
          onLine |= latitude ? (a.y == l.at && b.y == l.at) : (a.x == l.at && b.x == l.at);
        }
        EXPECT_TRUE(onLine || l.at == 0 || l.at == 1000) << l.text;
      }
    }
  }
}

TEST(SiteMapPlot, LabelModesAndTheCurrentSite) {
  EXPECT_TRUE(DrawnMap(0).Labels().empty());
  EXPECT_EQ(DrawnMap(2).Labels(), (std::vector<std::string>{"S0", "S2"}));  // the unnamed site has none
  const DrawnMap current(0, 2);
  const std::vector<DcRecord> markers = current.dc.Find(DcOp::Polygon);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[2].brush.color, DcColor(255, 0, 0));
  EXPECT_EQ(markers[0].brush.color, DcColor(0, 0, 255));

  // A hidden profile is not drawn.
  DrawnMap hidden(0);
  hidden.map.m_profileHidden = true;
  hidden.dc.Clear();
  hidden.map.Draw(hidden.dc, hidden.sites, 0, 0);
  for (const DcRecord& r : hidden.dc.Find(DcOp::Line)) EXPECT_NE(r.pen, (DcPen{DcPenStyle::Solid, 1, kDcBlack}));
}

}  // namespace

namespace {

// The device rectangle of a drawn marker (a polygon's corners).
DcRect MarkerBox(const RecordingDc& dc, const DcRecord& marker) {
  DcRect box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const DcPoint& lp : marker.points) {
    const DcPoint p = dc.LPtoDP(lp);
    box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
  }
  return box;
}

bool Overlap(const DcRect& a, const DcRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(SiteMapPlot, DenseProfilesThinTheirLabelsInsteadOfOverprinting) {
  // 36 sites 200 m apart from 45.5 N, 7.25 E, along three bearings.
  struct Line {
    const char* name;
    double bearing;
  } lines[] = {{"north-south", 0.0}, {"east-west", 90.0}, {"north-east", 45.0}};
  for (const Line& line : lines) {
    for (int labelMode : {1, 2}) {
      for (const DcRect client : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
        SCOPED_TRACE(testing::Message() << line.name << ", label mode " << labelMode << ", " << client.right << "x"
                                        << client.bottom);
        std::vector<CMtStn> sites;
        for (int k = 0; k < 36; ++k) {
          CMtStn s;
          s.m_siteName = "A" + std::string(k < 9 ? "0" : "") + std::to_string(k + 1);
          double back = 0.0;
          EXPECT_TRUE(GeoDirect(45.5, 7.25, line.bearing, 200.0 * k, kGrs80A, kGrs80F, s.m_lat, s.m_lon, back));
          sites.push_back(s);
        }
        CSiteMapPlot map;
        RecordingDc dc;
        CalcProfileLine(sites, map);
        map.Prepare(dc, client);
        const int current = 20;
        map.Draw(dc, sites, labelMode, current);

        std::vector<DcRect> markers;
        for (const DcRecord& r : dc.Find(DcOp::Polygon)) markers.push_back(MarkerBox(dc, r));
        ASSERT_EQ(markers.size(), 36u);
        std::vector<RecordingDc::Text> labels;
        for (const DcRecord& r : dc.Find(DcOp::DrawText)) {
          if (r.font == map.m_labelFont) labels.push_back({r.text, RecordingDc::TextBox(r)});
        }
        // No label covers another label or any site's marker, and each
        // stands inside the square.
        const DcPoint low = dc.LPtoDP({0, 0});
        const DcPoint high = dc.LPtoDP({1000, 1000});
        for (size_t i = 0; i < labels.size(); ++i) {
          SCOPED_TRACE(labels[i].text);
          for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(labels[i].box, labels[j].box)) << labels[j].text;
          for (size_t m = 0; m < markers.size(); ++m) EXPECT_FALSE(Overlap(labels[i].box, markers[m])) << "marker " << m;
          EXPECT_GT(labels[i].box.left, low.x);
          EXPECT_LT(labels[i].box.right, high.x);
          EXPECT_GT(labels[i].box.top, high.y);
          EXPECT_LT(labels[i].box.bottom, low.y);
        }
        // The current site is labelled, and so is a good share of the rest,
        // each next to its own marker: its centre nearer to it than to any
        // other.
        const std::string currentLabel = labelMode == 1 ? "21" : sites[current].m_siteName;
        EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                                [&](const RecordingDc::Text& t) { return t.text == currentLabel; }));
        EXPECT_GE(labels.size(), 9u);
        for (const RecordingDc::Text& t : labels) {
          size_t own = 0;
          for (size_t k = 0; k < sites.size(); ++k) {
            if ((labelMode == 1 ? std::to_string(k + 1) : sites[k].m_siteName) == t.text) own = k;
          }
          // From the label's centre to a marker's centre.
          const auto distance = [&](const DcRect& m) {
            return std::hypot((t.box.left + t.box.right - m.left - m.right) / 2.0,
                              (t.box.top + t.box.bottom - m.top - m.bottom) / 2.0);
          };
          for (size_t m = 0; m < markers.size(); ++m) {
            if (m == own) continue;
            EXPECT_LT(distance(markers[own]), distance(markers[m])) << t.text << " nearer marker " << m;
          }
        }
      }
    }
  }
}

}  // namespace
