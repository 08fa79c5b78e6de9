// The spectral densities of the site-curve page and the stack page against
// physics: over a uniform half-space the electric density over the magnetic
// one is the impedance, so the pages' curves give back the earth's
// resistivity, whatever the dipole lengths the box recorded with.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "GeneratedSite.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/MtCurvePlot.h"

namespace {

constexpr double kRho = 100.0;

// Ten seconds at 6 kHz over a 100 ohm-m half-space, Ex on 80 m and Ey on
// 60 m.
const CMtStn& HalfSpaceSite() { return plottest::HalfSpaceSite(6000, 10, kRho); }

// Apparent resistivity 0.2 |Z|^2 / f from electric densities in nV/m and
// magnetic ones in pT per root hertz (their quotient is Z in (mV/km)/nT):
// over a 1-D earth |Ex|^2 + |Ey|^2 = |Z|^2 (|Hx|^2 + |Hy|^2).
double ImpliedRho(double ex, double ey, double hx, double hy, double f) {
  return 0.2 * (ex * ex + ey * ey) / (hx * hx + hy * hy) / f;
}

TEST(FieldDensity, TheSiteCurvePageShowsTheFieldsOfTheEarth) {
  const std::vector<CMtStn> sites{HalfSpaceSite()};
  ASSERT_GT(sites[0].m_freqs.size(), 10u);
  CMtCurvePlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "S31", ImpRefType{1}, false, false, TeTmMode{0}));
  const auto& psd = page.m_frames[CMtCurvePlot::kPsd].m_curves;
  ASSERT_EQ(psd.size(), 4u);
  ASSERT_EQ(psd[0].size(), sites[0].m_freqs.size());
  for (size_t i = 0; i < psd[0].size(); ++i) {
    const double f = psd[0][i].x;
    SCOPED_TRACE(testing::Message() << f << " Hz");
    EXPECT_NEAR(ImpliedRho(psd[0][i].y, psd[1][i].y, psd[2][i].y, psd[3][i].y, f) / kRho, 1.0, 0.1);
  }
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kPsd].m_yTitle, "ExEy Power Density(nV/m/rtHz)");
  EXPECT_EQ(page.m_frames[CMtCurvePlot::kPsd].m_y2Title, "HxHy Power Density(pT/rtHz)");
}

TEST(FieldDensity, TheStackPageShowsTheFieldsOfEachSegment) {
  const CMtStn& site = HalfSpaceSite();
  for (const CMtFreq& rec : site.m_freqs) {
    const double f = rec.m_freq;
    SCOPED_TRACE(testing::Message() << f << " Hz");
    FreqStackData d;
    ASSERT_EQ(site.RecalcFromStacks(f, d), 1);
    // The median over the segments: single segments scatter with the source.
    std::vector<double> rho;
    for (size_t k = 0; k < d.ePsd[0][0].size(); ++k) {
      rho.push_back(ImpliedRho(d.ePsd[0][0][k], d.ePsd[0][1][k], d.hPsd[0][0][k], d.hPsd[0][1][k], f));
    }
    ASSERT_FALSE(rho.empty());
    std::nth_element(rho.begin(), rho.begin() + rho.size() / 2, rho.end());
    EXPECT_NEAR(rho[rho.size() / 2] / kRho, 1.0, 0.1);
  }
}

}  // namespace
