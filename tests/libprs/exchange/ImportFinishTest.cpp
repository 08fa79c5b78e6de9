// Plot ranges and positions of imported sites.
#include <gtest/gtest.h>

#include <cmath>

#include "libprs/exchange/ImportFinish.h"
#include "libprs/mt/records/MtStn.h"

namespace {

// A record at freq whose XY apparent resistivity is rhoXy and YX rhoYx.
CMtFreq Record(double freq, double rhoXy, double rhoYx) {
  // Inverts the apparent resistivity 0.2 |Z|^2 / f: |Z|^2 = 5 f rho, so f = 10 and rho = 50 give
  // Zxy = sqrt(2500) = 50, and 0.2 * 2500 / 10 = 50 back.
  const double xy = std::sqrt(5.0 * freq * rhoXy);
  const double yx = std::sqrt(5.0 * freq * rhoYx);
  return CMtFreq(CImpTensor(0, 0, xy, 0, -yx, 0, 0, 0), freq, 0.0);
}

CMtStn Site(std::vector<CMtFreq> freqs, int32_t refType = 2) {
  CMtStn site;
  site.m_freqs = std::move(freqs);
  // The integer goes straight into ImpRefType; the XY-only case passes 8, and its YX resistivity
  // of 1e6 then leaves the range untouched.
  site.m_impRefType = ImpRefType{refType};
  return site;
}

// Ranges only widen to cover the data, snapped outward to decades: 8192 and 0.35 Hz give 0.1 to
// 10000, rho 12 to 850 turns 10 to 100 into 10 to 1000, a given 1 to 10000 around 20 stays, and a
// lone 10 Hz gives 10 to 10.
TEST(ImportFinish, FitsThePlotRangesToWholeDecades) {
  struct Case {
    const char* name;
    std::vector<CMtStn> sites;
    double rhoMin, rhoMax;              // before
    double fMin, fMax, rMin, rMax;      // after
  };
  // Counted, its 5e6 would widen the resistivity range; with both flags cleared only its 2 Hz
  // counts, and a site of it alone keeps the given 3 to 30, unsnapped.
  CMtFreq noRho = Record(2.0, 5e6, 5e6);
  noRho.m_bRhoX = false;
  noRho.m_bRhoY = false;
  const Case cases[] = {
      {"frequencies and resistivities", {Site({Record(8192, 12, 50)}), Site({Record(0.35, 30, 850)})}, 10, 100,
       0.1, 10000, 10, 1000},
      {"exact decades stay", {Site({Record(1000, 20, 20), Record(1, 20, 20)})}, 1, 10000, 1, 1000, 1, 10000},
      {"XY only", {Site({Record(10, 50, 1e6)}, 8)}, 10, 100, 10, 10, 10, 100},
      {"a cleared flag counts only for the frequency", {Site({Record(100, 50, 50), noRho})}, 10, 100, 1, 100, 10,
       100},
      {"no resistivity at all", {Site({noRho})}, 3, 30, 1, 10, 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double fMin = -1;
    double fMax = -1;
    double rMin = c.rhoMin;
    double rMax = c.rhoMax;
    CalcAutoPlotRange(c.sites, fMin, fMax, rMin, rMax);
    EXPECT_DOUBLE_EQ(fMin, c.fMin);
    EXPECT_DOUBLE_EQ(fMax, c.fMax);
    EXPECT_DOUBLE_EQ(rMin, c.rMin);
    EXPECT_DOUBLE_EQ(rMax, c.rMax);
  }
}

TEST(ImportFinish, PlacesSitesByTheirOffsetsFromTheFirst) {
  std::vector<CMtStn> sites(3);
  sites[0].m_planeX = 500.0;
  sites[0].m_planeY = 200.0;
  sites[1].m_planeX = 1500.0;  // 1000 m north
  sites[1].m_planeY = 200.0;
  sites[2].m_planeX = 500.0;   // 1000 m east
  sites[2].m_planeY = 1200.0;
  // Site 0 becomes the origin; the expected degrees come to about 110.57 km per degree north and
  // 111.32 km per degree east.
  ASSERT_TRUE(SetLatLonFromOffsets(sites));
  EXPECT_EQ(sites[0].m_lat, 0.0);
  EXPECT_NEAR(sites[1].m_lat, 0.0090437, 1e-6);
  EXPECT_NEAR(sites[1].m_lon, 0.0, 1e-12);
  EXPECT_NEAR(sites[2].m_lat, 0.0, 1e-9);
  EXPECT_NEAR(sites[2].m_lon, 0.0089832, 1e-6);

  std::vector<CMtStn> one(1);
  one[0].m_planeX = 7.0;
  one[0].m_lat = 3.0;
  // A single site gives false.
  EXPECT_FALSE(SetLatLonFromOffsets(one));
  EXPECT_EQ(one[0].m_lat, 3.0);
}

}  // namespace
