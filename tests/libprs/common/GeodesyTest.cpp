// Geodesic inverse and direct problems on GRS80, checked against values that
// an independent method gives, and the plane coordinates of a station line.
#include "libprs/common/Geodesy.h"

#include "libprs/common/NumberHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Outputs start as NaN, so any value a call leaves unset fails the comparison.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Azimuths compared on the circle (0 and 360 are one direction).
double AngleDiff(double a, double b) { return NormalizeAngle180(a - b); }

struct Line {
  const char* name;
  double lat1, lon1, lat2, lon2;
  double s, az12, az21;  // metres, degrees; az21 points from point 2 back to point 1
};

// Reference values from Karney's algorithm (GeographicLib 2.0, Python package
// geographiclib, Geodesic(6378137.0, 0.0033528106811836675).Inverse), which is
// accurate to nanometres; az21 is its azi2 + 180 reduced to [0, 360).
// Vincenty's series are good to well below a millimetre on every line here.
const Line kReferenceLines[] = {
    {"short survey baseline", 30.0000000000, 110.0000000000, 30.0005000000, 110.0007000000, 87.371325, 50.626147237, 230.626497240},
    {"short east-west", -23.5000000000, 133.2500000000, -23.5000000000, 133.2501000000, 10.214104, 90.000019937, 269.999980063},
    {"meridional", 50.0000000000, 8.0000000000, 51.0000000000, 8.0000000000, 111238.680860, 0.000000000, 180.000000000},
    {"meridional southward", 51.0000000000, 8.0000000000, 50.0000000000, 8.0000000000, 111238.680860, 180.000000000, 0.000000000},
    {"equatorial", 0.0000000000, 0.0000000000, 0.0000000000, 10.0000000000, 1113194.907933, 90.000000000, 270.000000000},
    {"equatorial westward", 0.0000000000, 10.0000000000, 0.0000000000, -20.0000000000, 3339584.723798, 270.000000000, 90.000000000},
    {"vincenty classic", 30.0000000000, 10.0000000000, 31.0000000000, 11.0000000000, 146647.199418, 40.637894795, 221.145462161},
    {"flinders peak to buninyong", -37.9510334200, 144.4248678900, -37.6528211400, 143.9264955400, 54972.270505, 306.868160026, 127.173631445},
    {"across the antimeridian", -20.0000000000, 179.5000000000, -19.8000000000, -179.7000000000, 86646.782043, 75.331589725, 255.059281733},
    {"antimeridian as 181", -20.0000000000, 179.5000000000, -19.8000000000, 180.3000000000, 86646.782043, 75.331589725, 255.059281733},
    {"long line", 40.0000000000, -74.0000000000, 51.5000000000, -0.1000000000, 5636723.947438, 50.787663024, 287.671290042},
    {"near-antipodal", 40.0000000000, 0.0000000000, -39.5000000000, 178.0000000000, 19841312.474742, 68.091987826, 292.912398790},
    {"equator lift-off", 0.0000000000, 0.0000000000, 0.0000000000, 179.7000000000, 19995624.889837, 29.828768235, 330.171231765},
    {"equator lift-off westward", 0.0000000000, 0.0000000000, 0.0000000000, -179.8000000000, 20000239.437578, 340.631373560, 19.368626440},
    {"pole", 0.0000000000, 0.0000000000, 90.0000000000, 0.0000000000, 10001965.729230, 0.000000000, 180.000000000},
};

// Distances must agree to 0.1 mm and azimuths to 1e-8 degree, and az12 must fall within [0, 360].
TEST(GeoInverse, AgreesWithReferenceValues) {
  for (const Line& l : kReferenceLines) {
    double az12 = kNaN, az21 = kNaN, s = kNaN;
    EXPECT_TRUE(GeoInverse(l.lat1, l.lon1, l.lat2, l.lon2, kGrs80A, kGrs80F, az12, az21, s)) << l.name;
    EXPECT_NEAR(s, l.s, 1e-4) << l.name;
    EXPECT_NEAR(AngleDiff(az12, l.az12), 0.0, 1e-8) << l.name;
    EXPECT_NEAR(AngleDiff(az21, l.az21), 0.0, 1e-8) << l.name;
    EXPECT_GE(az12, 0.0);
    EXPECT_LE(az12, 360.0);
  }
}

TEST(GeoDirect, ReachesTheReferencePoint) {
  for (const Line& l : kReferenceLines) {
    // The pole case is skipped, because a point at a pole has no defined longitude to compare.
    if (std::fabs(l.lat2) == 90.0) continue;  // a pole has no longitude
    double lat2 = kNaN, lon2 = kNaN, az21 = kNaN;
    EXPECT_TRUE(GeoDirect(l.lat1, l.lon1, l.az12, l.s, kGrs80A, kGrs80F, lat2, lon2, az21)) << l.name;
    EXPECT_NEAR(lat2, l.lat2, 1e-9) << l.name;
    EXPECT_NEAR(AngleDiff(lon2, l.lon2), 0.0, 1e-9) << l.name;
    EXPECT_NEAR(AngleDiff(az21, l.az21), 0.0, 1e-8) << l.name;
  }
  double lat2 = 0, lon2 = 0, az21 = 0;
  // A zero distance returns the start point, and the back azimuth is az12 + 180 = 230.
  EXPECT_TRUE(GeoDirect(30.0, 110.0, 50.0, 0.0, kGrs80A, kGrs80F, lat2, lon2, az21));
  EXPECT_NEAR(lat2, 30.0, 1e-12);
  EXPECT_NEAR(lon2, 110.0, 1e-12);
  EXPECT_NEAR(az21, 230.0, 1e-12);
}

TEST(GeoInverse, SpecialLines) {
  double az12 = 0, az21 = 0, s = 0;
  // Coincident points give s = 0 with the fixed azimuths 180 and 0.
  EXPECT_TRUE(GeoInverse(12.5, 7.25, 12.5, 7.25, kGrs80A, kGrs80F, az12, az21, s));
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(az12, 180.0);
  EXPECT_EQ(az21, 0.0);

  EXPECT_TRUE(GeoInverse(50.0, 8.0, 51.0, 8.0, kGrs80A, kGrs80F, az12, az21, s));
  const double pi = std::acos(-1.0);
  // Along one meridian the distance equals the meridian arc between the two latitudes, given in
  // radians.
  EXPECT_NEAR(s, GeoMeridianArc(kGrs80A, kGrs80F, 50.0 * pi / 180.0, 51.0 * pi / 180.0), 1e-6);

  EXPECT_TRUE(GeoInverse(0.0, 0.0, 0.0, 10.0, kGrs80A, kGrs80F, az12, az21, s));
  // On the equator the distance is a × Δλ: 6378137 × 10π/180 ≈ 1113194.9 m, as in the table.
  EXPECT_NEAR(s, kGrs80A * 10.0 * pi / 180.0, 1e-6);

  // Nearly antipodal, one point just off the equator: no solution.
  az12 = az21 = s = 1.0;
  // All three outputs start at 1, to show that a failure sets each of them to 0.
  EXPECT_FALSE(GeoInverse(0.1, 0.0, -0.2, 179.9, kGrs80A, kGrs80F, az12, az21, s));
  EXPECT_EQ(s, 0.0);
  EXPECT_EQ(az12, 0.0);
  EXPECT_EQ(az21, 0.0);
}

TEST(Geodesy, NonFiniteInputReturnsFailure) {
  const double inf = std::numeric_limits<double>::infinity();
  double x = 0, y = 0, z = 0;
  // A NaN or infinite coordinate and a zero semi-major axis each return false. GeoInverse leaves s
  // as NaN and GeoDirect leaves lat2 as NaN.
  EXPECT_FALSE(GeoInverse(kNaN, 8.0, 51.0, 8.0, kGrs80A, kGrs80F, x, y, z));
  EXPECT_TRUE(std::isnan(z));
  EXPECT_FALSE(GeoInverse(50.0, 8.0, 51.0, inf, kGrs80A, kGrs80F, x, y, z));
  EXPECT_FALSE(GeoInverse(50.0, 8.0, 51.0, 9.0, 0.0, kGrs80F, x, y, z));
  for (double bad : {kNaN, inf}) {
    EXPECT_FALSE(GeoDirect(bad, 8.0, 30.0, 1000.0, kGrs80A, kGrs80F, x, y, z));
    EXPECT_FALSE(GeoDirect(50.0, 8.0, bad, 1000.0, kGrs80A, kGrs80F, x, y, z));
    EXPECT_FALSE(GeoDirect(50.0, 8.0, 30.0, bad, kGrs80A, kGrs80F, x, y, z));
    EXPECT_TRUE(std::isnan(x));
  }
  // The flattening is checked too.
  EXPECT_FALSE(GeoDirect(50.0, 8.0, 30.0, 1000.0, kGrs80A, kNaN, x, y, z));
  // A distance of many turns round the earth still returns.
  EXPECT_TRUE(GeoDirect(50.0, 8.0, 30.0, 1e15, kGrs80A, kGrs80F, x, y, z));
}

// The arc is signed: swapping the bounds gives the same length negated.
TEST(GeoMeridianArc, QuarterMeridian) {
  const double pi = std::acos(-1.0);
  // GRS80 quarter meridian (GeographicLib, equator to pole): 10001965.729230 m.
  EXPECT_NEAR(GeoMeridianArc(kGrs80A, kGrs80F, 0.0, pi / 2.0), 10001965.729230, 1e-4);
  EXPECT_NEAR(GeoMeridianArc(kGrs80A, kGrs80F, pi / 2.0, 0.0), -10001965.729230, 1e-4);
}

TEST(CalcLineDistances, StationsOnAMeridian) {
  std::vector<double> north, east, offset;
  const double d = 111238.680860;  // 50 N to 51 N along 8 E
  // With these arguments the offset starts at the southern station and north and east are measured
  // from 0. The second call shifts north and east by 1000, starts the offset at 10, and makes it
  // fall northward.
  ASSERT_TRUE(CalcLineDistances({51.0, 50.0}, {8.0, 8.0}, north, east, offset, 0, 0.0, 0.0));
  EXPECT_NEAR(north[0] - north[1], d, 1e-3);
  EXPECT_NEAR(east[0], 0.0, 1e-6);
  EXPECT_NEAR(east[1], 0.0, 1e-6);
  EXPECT_NEAR(offset[1], 0.0, 1e-9);  // the southern station starts the line
  EXPECT_NEAR(offset[0], d, 1e-3);

  ASSERT_TRUE(CalcLineDistances({51.0, 50.0}, {8.0, 8.0}, north, east, offset, 1, 10.0, 1000.0));
  EXPECT_NEAR(north[1], 1000.0, 1e-6);
  EXPECT_NEAR(north[0], 1000.0 + d, 1e-3);
  EXPECT_NEAR(east[0], 1000.0, 1e-6);
  EXPECT_NEAR(offset[1], 10.0, 1e-9);
  EXPECT_NEAR(offset[0], 10.0 - d, 1e-3);  // the reversed line runs south
}

TEST(CalcLineDistances, EastWestLineStartsAtTheFirstWesternmostStation) {
  std::vector<double> north, east, offset;
  const std::vector<double> lats{-30.01, -30.0, -30.005};
  const std::vector<double> lons{120.0, 120.0, 120.05};
  // Stations 0 and 1 share the westernmost longitude, and the first of them, station 0, starts the
  // line with the given offset 5.
  ASSERT_TRUE(CalcLineDistances(lats, lons, north, east, offset, 0, 5.0, 0.0));
  EXPECT_EQ(offset[0], 5.0);
  EXPECT_NE(offset[1], 5.0);
  // Station 1 lies due north of station 0; station 2 to the east.
  EXPECT_NEAR(north[1] - north[0], 1108.8, 1.0);
  EXPECT_NEAR(east[1], east[0], 1e-6);
  EXPECT_GT(east[2] - east[0], 4800.0);
  // The least north and east are both 0, so coordinates are measured from the south-west corner of
  // the stations.
  EXPECT_EQ(*std::min_element(north.begin(), north.end()), 0.0);
  EXPECT_EQ(*std::min_element(east.begin(), east.end()), 0.0);
}

TEST(CalcLineDistances, RejectsBadInput) {
  struct Case {
    const char* name;
    std::vector<double> lats, lons;
  };
  const Case cases[] = {
      {"lengths differ", {1.0, 2.0}, {1.0}},
      {"one station", {1.0}, {1.0}},
      {"latitude beyond 90", {1.0, 90.5}, {1.0, 1.0}},
      {"longitude beyond 180", {1.0, 2.0}, {1.0, -180.5}},
      {"NaN latitude", {kNaN, 2.0}, {1.0, 1.0}},
      {"NaN longitude", {1.0, 2.0}, {1.0, kNaN}},
  };
  for (const Case& c : cases) {
    // The outputs start non-empty, to show that a rejected input clears all three.
    std::vector<double> north{1.0}, east{1.0}, offset{1.0};
    EXPECT_FALSE(CalcLineDistances(c.lats, c.lons, north, east, offset, 0, 0.0, 1000.0)) << c.name;
    EXPECT_TRUE(north.empty() && east.empty() && offset.empty()) << c.name;
  }
}

}  // namespace
