// The profile line: plane positions and offsets of the sites, their order,
// the map's margin, frame and profile ends, for the default profile and for
// a user's profile.
#include "libprs/plot/ProfileLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "libprs/common/Geodesy.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// A site at a geodesic distance (metres) and azimuth (degrees) from 45 N, 7 E.
CMtStn SiteFrom(const std::string& name, double azimuth, double distance) {
  CMtStn s;
  s.m_siteName = name;
  double back = 0.0;
  s.m_lat = 45.0;
  s.m_lon = 7.0;
  if (distance != 0.0) {
    EXPECT_TRUE(GeoDirect(45.0, 7.0, azimuth, distance, kGrs80A, kGrs80F, s.m_lat, s.m_lon, back));
  }
  return s;
}

std::vector<std::string> Names(const std::vector<CMtStn>& sites) {
  std::vector<std::string> names;
  for (const CMtStn& s : sites) names.push_back(s.m_siteName);
  return names;
}

TEST(ProfileLine, TwoSitesDueEast) {
  // Listed east first: the default profile runs west to east all the same.
  std::vector<CMtStn> sites = {SiteFrom("east", 90, 1000), SiteFrom("west", 0, 0)};
  CSiteMapPlot map;
  std::vector<int32_t> order = CalcProfileLine(sites, map);
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"west", "east"}));
  EXPECT_EQ(order, (std::vector<int32_t>{1, 0}));
  EXPECT_NEAR(sites[0].m_planeX, 1000.0, 1e-6);
  EXPECT_NEAR(sites[0].m_planeY, 1000.0, 1e-6);
  EXPECT_NEAR(sites[1].m_planeX, 1000.0, 1e-6);
  EXPECT_NEAR(sites[1].m_planeY, 2000.0, 1e-6);
  EXPECT_EQ(sites[0].m_offset, 0.0);
  EXPECT_NEAR(sites[1].m_offset, 1000.0, 1e-6);
  // The frame keeps 15 % of the extent around the sites (more than the
  // 50 m margin): east 850 to 2150, north moved down by (2150 - 1000) x 0.2.
  EXPECT_EQ(map.m_margin, 50.0);
  EXPECT_NEAR(map.m_yMin, 850.0, 1e-6);
  EXPECT_NEAR(map.m_yMax, 2150.0, 1e-6);
  EXPECT_NEAR(map.m_xMin, 620.0, 1e-6);
  EXPECT_NEAR(map.m_xMax, 1920.0, 1e-6);
  EXPECT_EQ(map.CalcProfileAzimuth(), 90);
  // The geographic corners lie at the frame's corners as seen from the first site.
  double az12 = 0.0, az21 = 0.0, s = 0.0;
  ASSERT_TRUE(GeoInverse(sites[0].m_lat, sites[0].m_lon, map.m_latMax, map.m_lonMax, kGrs80A, kGrs80F, az12, az21, s));
  EXPECT_NEAR(s, std::hypot(920.0, 1150.0), 1e-3);
  EXPECT_LT(map.m_latMin, 45.0);
  EXPECT_LT(map.m_lonMin, 7.0);

  // Reversed: the eastern site comes first, the azimuth points west.
  map.m_reverse = 1;
  order = CalcProfileLine(sites, map);
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"east", "west"}));
  EXPECT_EQ(order, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(sites[0].m_offset, 0.0);
  EXPECT_NEAR(sites[1].m_offset, 1000.0, 1e-6);
  EXPECT_EQ(map.CalcProfileAzimuth(), -90);
}

TEST(ProfileLine, NorthSouthSurveyRunsSouthToNorth) {
  std::vector<CMtStn> sites = {SiteFrom("north", 0, 3000), SiteFrom("middle", 5, 1500), SiteFrom("south", 0, 0)};
  CSiteMapPlot map;
  CalcProfileLine(sites, map);
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"south", "middle", "north"}));
  EXPECT_NEAR(sites[2].m_offset, 3000.0, 1e-6);
  EXPECT_NEAR(sites[1].m_offset, 1500.0 * std::cos(5 * M_PI / 180), 1e-3);
  EXPECT_EQ(map.CalcProfileAzimuth(), 0);
  EXPECT_NEAR(map.m_x1, 1000.0, 1e-6);
  EXPECT_NEAR(map.m_x2, 4000.0, 1e-6);
}

TEST(ProfileLine, MarginIsTheSpacingOfATightSurvey) {
  struct Case {
    int sites;
    double spacing;  // metres
    double margin;
  } cases[] = {
      {3, 5.0, 10.0 / 3.0},  // 10 m of profile
      {12, 1.5, 50.0},       // 16.5 / 12 is below 2 m
      {3, 10.5, 50.0},       // 21 m is no tight survey
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sites);
    std::vector<CMtStn> sites;
    for (int i = 0; i < c.sites; ++i) sites.push_back(SiteFrom(std::to_string(i), 90, i * c.spacing));
    CSiteMapPlot map;
    map.m_margin = 0.0;
    CalcProfileLine(sites, map);
    EXPECT_NEAR(map.m_margin, c.margin, 1e-6);
  }
}

TEST(ProfileLine, UserProfileProjectsTheSitesOntoItsLine) {
  // A line running north-east through the plane; the sites keep their
  // positions, one lies before end 1 and one beside the line.
  std::vector<CMtStn> sites(4);
  const double plane[4][2] = {{1100, 1100}, {900, 900}, {1000, 1300}, {1300, 1300}};
  for (size_t k = 0; k < 4; ++k) {
    sites[k] = SiteFrom(std::to_string(k), 45, 100.0 * static_cast<double>(k));
    sites[k].m_planeX = plane[k][0];
    sites[k].m_planeY = plane[k][1];
  }
  CSiteMapPlot map;
  map.m_defaultProfile = false;
  map.m_x1 = 1000;
  map.m_y1 = 1000;
  map.m_x2 = 2000;
  map.m_y2 = 2000;
  CalcProfileLine(sites, map);
  EXPECT_EQ(Names(sites), (std::vector<std::string>{"1", "0", "2", "3"}));
  const double r2 = std::sqrt(2.0);
  const double expected[] = {0.0, 200 * r2, 250 * r2, 400 * r2};
  for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(sites[k].m_offset, expected[k], 1e-9);
  EXPECT_EQ(sites[2].m_planeX, 1000.0);
  EXPECT_EQ(sites[2].m_planeY, 1300.0);
  EXPECT_EQ(map.m_x1, 1000.0);  // a user's ends stay
  EXPECT_EQ(map.m_y2, 2000.0);
}

// One site has no profile, but a map of its own: the frame of an earlier
// survey (and its profile line) would leave it off the map.
TEST(ProfileLine, OneSiteGetsAFrameOfItsOwn) {
  CSiteMapPlot map;
  std::vector<CMtStn> earlier = {SiteFrom("a", 0, 0), SiteFrom("b", 0, 1100)};
  (void)CalcProfileLine(earlier, map);
  ASSERT_GT(map.m_xMax, 1000.0);
  std::vector<CMtStn> one = {SiteFrom("c", 45, 40000)};
  one[0].m_planeX = one[0].m_planeY = one[0].m_offset = 5.0;
  const std::vector<int32_t> order = CalcProfileLine(one, map);
  EXPECT_TRUE(order.empty());
  EXPECT_EQ(one[0].m_planeX + one[0].m_planeY + one[0].m_offset, 0.0);
  // A square of twice the margin about it, both ends of the profile at it.
  EXPECT_EQ(map.m_xMin, -50.0);
  EXPECT_EQ(map.m_xMax, 50.0);
  EXPECT_EQ(map.m_yMin, -50.0);
  EXPECT_EQ(map.m_yMax, 50.0);
  EXPECT_EQ(map.m_x1 + map.m_y1 + map.m_x2 + map.m_y2, 0.0);
  // Its corners 50 m north and east, and south and west, of the site.
  double az = 0.0, back = 0.0, north = 0.0, east = 0.0;
  ASSERT_TRUE(GeoInverse(one[0].m_lat, one[0].m_lon, map.m_latMax, one[0].m_lon, kGrs80A, kGrs80F, az, back, north));
  ASSERT_TRUE(GeoInverse(one[0].m_lat, one[0].m_lon, one[0].m_lat, map.m_lonMax, kGrs80A, kGrs80F, az, back, east));
  EXPECT_NEAR(north, 50.0, 0.1);
  EXPECT_NEAR(east, 50.0, 0.1);
  EXPECT_LT(map.m_latMin, one[0].m_lat);
  EXPECT_LT(map.m_lonMin, one[0].m_lon);
  // The site stands in the middle of the map square.
  EXPECT_EQ(map.PlaneToLogical(0.0, 0.0), (DcPoint{500, 500}));
}

TEST(ProfileLine, NothingChangesWithoutALine) {
  CSiteMapPlot map;
  map.m_xMax = 77.0;
  std::vector<int32_t> order;
  std::vector<CMtStn> bad = {SiteFrom("b", 90, 500), SiteFrom("a", 0, 0)};
  bad[0].m_lat = 95.0;
  bad[0].m_offset = 9.0;
  order = CalcProfileLine(bad, map);
  EXPECT_EQ(Names(bad), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(bad[0].m_offset, 9.0);
  EXPECT_EQ(map.m_xMax, 77.0);
  EXPECT_TRUE(order.empty());
}

}  // namespace
