// Static-shift correction: the elimination, the Legendre series, the trend
// fit along the profile and the factors it gives the sites.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "libprs/mt/profile/StaticShift.h"

namespace {

// A site at an offset whose records give the XY and YX apparent
// resistivities listed (0.2 |Z|^2 / f at f = 1 Hz).
CMtStn SiteWithRho(double offset, const std::vector<double>& rhoXy, const std::vector<double>& rhoYx) {
  CMtStn s;
  s.m_offset = offset;
  for (size_t i = 0; i < rhoXy.size(); ++i) {
    CMtFreq f;
    f.m_freq = 1.0;
    f.m_tensor.Zxy = std::sqrt(rhoXy[i] / 0.2);
    f.m_tensor.Zyx = -std::sqrt(rhoYx[i] / 0.2);
    s.m_freqs.push_back(f);
  }
  return s;
}

CMtStn SiteWithRho(double offset, double rhoXy, double rhoYx) {
  return SiteWithRho(offset, std::vector<double>{rhoXy}, std::vector<double>{rhoYx});
}

double Slot(const CMtStn& s, int slot) { return s.m_staticShift[static_cast<size_t>(slot)]; }

TEST(StaticShift, GaussJordanSolvesAndInverts) {
  // A zero on the diagonal needs the pivoting.
  std::vector<std::vector<double>> a = {{0, 2, 1}, {1, 1, 0}, {3, 0, 4}};
  const std::vector<std::vector<double>> original = a;
  std::vector<double> b = {7, 3, 15};  // solution 1, 2, 3
  ASSERT_TRUE(GaussJordan(a, 3, b));
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  EXPECT_NEAR(b[1], 2.0, 1e-12);
  EXPECT_NEAR(b[2], 3.0, 1e-12);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double sum = 0.0;
      for (int k = 0; k < 3; ++k) sum += original[i][k] * a[k][j];
      EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
  }
  std::vector<std::vector<double>> singular = {{1, 2}, {2, 4}};
  std::vector<double> rhs = {1, 2};
  EXPECT_FALSE(GaussJordan(singular, 2, rhs));
}

TEST(StaticShift, LegendreSeries) {
  std::vector<double> p;
  LegendreBasis(0.5, p, 4);
  ASSERT_EQ(p.size(), 4u);
  EXPECT_DOUBLE_EQ(p[2], -0.125);   // (3 x^2 - 1) / 2
  EXPECT_DOUBLE_EQ(p[3], -0.4375);  // (5 x^3 - 3 x) / 2
  EXPECT_DOUBLE_EQ(EvalSeries({1.0, 2.0, 4.0, 8.0}, 3, 0.5), 1.0 + 1.0 - 0.5);
}

TEST(StaticShift, TrendFitOverKilometresOfProfile) {
  // log10 rho = 1 + 2 u - 0.5 u^2 with u = offset / 10 km: a degree-2 trend
  // over 40 km of raw offsets is fitted exactly.
  const std::vector<double> offsets = {0, 7000, 15000, 22000, 40000, 31000};
  std::vector<double> values;
  const auto truth = [](double x) {
    const double u = x / 10000.0;
    return std::pow(10.0, 1.0 + 2.0 * u - 0.5 * u * u);
  };
  for (double x : offsets) values.push_back(truth(x));
  std::vector<double> fitted, refX, refY;
  ASSERT_TRUE(FitProfileTrend(offsets, values, fitted, refX, refY, 2));
  ASSERT_EQ(fitted.size(), offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_NEAR(fitted[i] / values[i], 1.0, 1e-9);
  // 100 reference points from the first listed offset towards the last one.
  ASSERT_EQ(refX.size(), 100u);
  ASSERT_EQ(refY.size(), 100u);
  EXPECT_EQ(refX.front(), 0.0);
  EXPECT_DOUBLE_EQ(refX.back(), 99 * 31000.0 / 100);
  EXPECT_NEAR(refY[50] / truth(refX[50]), 1.0, 1e-9);

  struct Case {
    const char* name;
    std::vector<double> offsets, values;
    int order;
  } refused[] = {
      {"two distinct offsets for three parameters", {0, 100, 100, 0}, {1, 2, 3, 4}, 2},
      {"a mean of 0", {0, 100, 200}, {1, 0, 3}, 1},
      {"lengths differ", {0, 100, 200}, {1, 2}, 1},
      {"a negative order", {0, 100}, {1, 2}, -1},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    std::vector<double> out = {7}, rx = {7}, ry = {7};
    EXPECT_FALSE(FitProfileTrend(c.offsets, c.values, out, rx, ry, c.order));
    EXPECT_EQ(out, std::vector<double>{7});
    EXPECT_EQ(rx, std::vector<double>{7});
  }
}

TEST(StaticShift, MeanResistivityOfASite) {
  CMtStn s = SiteWithRho(0, {10, 20, 60}, {100, 500, 300});
  s.m_freqs[2].m_bRhoX = false;
  s.m_freqs[1].m_bRhoY = false;
  s.GetAvgRho();
  EXPECT_NEAR(Slot(s, CMtStn::kSsXyAvgRho), 15.0, 1e-9);
  EXPECT_NEAR(Slot(s, CMtStn::kSsYxAvgRho), 200.0, 1e-9);
  s.m_impRefType = ImpRefType{8};  // XY data only
  s.GetAvgRho();
  EXPECT_EQ(Slot(s, CMtStn::kSsYxAvgRho), 0.0);
  for (CMtFreq& f : s.m_freqs) f.m_bRhoX = false;
  s.GetAvgRho();
  EXPECT_EQ(Slot(s, CMtStn::kSsXyAvgRho), 0.0);
}

// The range holds both its ends: a record at exactly either bound counts.
TEST(StaticShift, TheRangeOfTheMeanHoldsItsEnds) {
  CMtStn s = SiteWithRho(0, {10, 20, 60}, {100, 500, 300});
  const double freqs[] = {100.0, 10.0, 1.0};
  for (size_t i = 0; i < 3; ++i) s.m_freqs[i].m_freq = freqs[i];
  // 0.2 |Z|^2 / f: the resistivities scale with 1/f once the frequencies move.
  const auto rho = [&](size_t i) { return 0.2 * std::norm(s.m_freqs[i].m_tensor.Zxy) / freqs[i]; };
  struct Case {
    double low, high;
    std::vector<size_t> counted;
  } cases[] = {{10.0, 100.0, {0, 1}}, {1.0, 10.0, {1, 2}}, {10.0, 10.0, {1}}, {10.5, 99.5, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    s.GetAvgRho(c.low, c.high);
    double sum = 0.0;
    for (size_t i : c.counted) sum += rho(i);
    EXPECT_DOUBLE_EQ(Slot(s, CMtStn::kSsXyAvgRho), c.counted.empty() ? 0.0 : sum / c.counted.size());
  }
}

TEST(StaticShift, ShiftedSiteIsMovedOntoTheTrend) {
  // log10 rho_XY = 1 + x / 1 km, with the site at 2 km shifted up by 100;
  // the straight-line fit of the logs (1, 2, 5, 4) is 1.2 + 1.2 x.
  std::vector<CMtStn> sites;
  const double rhoXy[] = {10, 100, 100000, 10000};
  for (int i = 0; i < 4; ++i) sites.push_back(SiteWithRho(1000.0 * i, rhoXy[i], 50));
  std::vector<double> ref0, ref1 = {1}, ref2 = {1};
  SplineFilterStaticShift(1, sites, ref0, ref1, ref2, true);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const CMtStn& s = sites[static_cast<size_t>(i)];
    const double trend = std::pow(10.0, 1.2 + 1.2 * i);
    EXPECT_NEAR(Slot(s, CMtStn::kSsXyRefRho) / trend, 1.0, 1e-9);
    EXPECT_NEAR(Slot(s, CMtStn::kSsXyFactor) * rhoXy[i] / trend, 1.0, 1e-9);
    EXPECT_NEAR(Slot(s, CMtStn::kSsYxFactor), 1.0, 1e-9);  // YX is flat
    EXPECT_NEAR(Slot(s, CMtStn::kSsYxRefRho), 50.0, 1e-9);
  }
  EXPECT_NEAR(Slot(sites[2], CMtStn::kSsXyFactor), std::pow(10.0, -1.4), 1e-12);
  // The curves share their offsets: the XY trend is given at those of the YX fit.
  ASSERT_EQ(ref0.size(), 100u);
  ASSERT_EQ(ref1.size(), 100u);
  ASSERT_EQ(ref2.size(), 100u);
  EXPECT_NEAR(ref1[50] / std::pow(10.0, 1.2 + 1.2 * ref0[50] / 1000.0), 1.0, 1e-9);
  EXPECT_NEAR(ref2[10], 50.0, 1e-9);

  // Three sites and a quadratic trend: it passes through every mean.
  std::vector<CMtStn> three = {SiteWithRho(0, 10, 40), SiteWithRho(500, 300, 20), SiteWithRho(900, 70, 5)};
  SplineFilterStaticShift(2, three, ref0, ref1, ref2, true);
  for (const CMtStn& s : three) {
    EXPECT_NEAR(Slot(s, CMtStn::kSsXyFactor), 1.0, 1e-9);
    EXPECT_NEAR(Slot(s, CMtStn::kSsYxFactor), 1.0, 1e-9);
  }
}

TEST(StaticShift, WhichSitesAndSlotsTheCorrectionTouches) {
  // Unsorted offsets; site 1 has no YX points, site 2 is disabled, site 3
  // shares its offset with site 0.
  const auto make = [] {
    std::vector<CMtStn> sites = {SiteWithRho(300, 10, 20), SiteWithRho(0, 30, 40), SiteWithRho(100, 50, 60),
                                 SiteWithRho(300, 70, 80), SiteWithRho(200, 90, 25)};
    for (CMtStn& s : sites) s.m_staticShift = {2, 3, 4, 5, 6, 7};
    for (CMtFreq& f : sites[1].m_freqs) f.m_bRhoY = false;
    sites[2].m_enabled = false;
    return sites;
  };

  // "Exit": means and trend values are rewritten, the factors are not.
  std::vector<CMtStn> sites = make();
  std::vector<double> ref0, ref1, ref2;
  SplineFilterStaticShift(1, sites, ref0, ref1, ref2, false);
  EXPECT_EQ(Slot(sites[0], CMtStn::kSsXyFactor), 2.0);
  EXPECT_EQ(Slot(sites[0], CMtStn::kSsYxFactor), 3.0);
  EXPECT_DOUBLE_EQ(Slot(sites[0], CMtStn::kSsXyAvgRho), 10.0);
  EXPECT_NE(Slot(sites[0], CMtStn::kSsXyRefRho), 6.0);
  EXPECT_EQ(sites[2].m_staticShift, (std::array<double, 6>{2, 3, 4, 5, 6, 7}));
  // The reference curve starts at the first listed site, not at the smallest offset.
  ASSERT_EQ(ref0.size(), 100u);
  EXPECT_EQ(ref0.front(), 300.0);

  // "Correct".
  sites = make();
  SplineFilterStaticShift(1, sites, ref0, ref1, ref2, true);
  EXPECT_EQ(sites[2].m_staticShift, (std::array<double, 6>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(Slot(sites[1], CMtStn::kSsYxAvgRho), 0.0);
  EXPECT_EQ(Slot(sites[1], CMtStn::kSsYxFactor), 3.0);
  EXPECT_EQ(Slot(sites[1], CMtStn::kSsYxRefRho), 7.0);
  for (size_t k : {0u, 1u, 3u, 4u}) {
    SCOPED_TRACE(k);
    const CMtStn& s = sites[k];
    EXPECT_NEAR(Slot(s, CMtStn::kSsXyFactor) * Slot(s, CMtStn::kSsXyAvgRho), Slot(s, CMtStn::kSsXyRefRho), 1e-9);
  }
  // Two sites at one offset: each gets its own factor onto the same trend value.
  EXPECT_EQ(Slot(sites[0], CMtStn::kSsXyRefRho), Slot(sites[3], CMtStn::kSsXyRefRho));
  EXPECT_NEAR(Slot(sites[0], CMtStn::kSsXyFactor) / Slot(sites[3], CMtStn::kSsXyFactor), 7.0, 1e-9);

  // A first site with XY data only: no YX fit at all.
  sites = make();
  sites[0].m_impRefType = ImpRefType{8};
  SplineFilterStaticShift(1, sites, ref0, ref1, ref2, true);
  EXPECT_TRUE(ref2.empty());
  EXPECT_EQ(ref1.size(), 100u);
  EXPECT_EQ(ref0.front(), 300.0);
  EXPECT_EQ(Slot(sites[4], CMtStn::kSsYxFactor), 3.0);

  // Too few sites for the order: nothing is fitted, the factors stay.
  sites = make();
  SplineFilterStaticShift(4, sites, ref0, ref1, ref2, true);
  EXPECT_TRUE(ref0.empty() && ref1.empty() && ref2.empty());
  EXPECT_EQ(Slot(sites[0], CMtStn::kSsXyFactor), 2.0);
  EXPECT_EQ(Slot(sites[0], CMtStn::kSsXyRefRho), 6.0);
}

}  // namespace
