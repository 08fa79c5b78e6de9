// EMAP section builder: the window weights against a numerical integral, the
// Bostick transform of a half-space, curves on the grid, the adaptive filter
// on uniform and laterally changing profiles, and whole sections of layered
// earths from the generator's independent impedance formula.
#include "libprs/mt/profile/EmapSectionBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "libprs/mt/records/MtStn.h"
#include "tools/tsgen/EarthModel.h"

namespace {

using cd = std::complex<double>;

// Bostick depth of rho at f: sqrt(rho / (2 pi mu0 f)).
double BostickDepth(double rho, double f) { return std::sqrt(rho / (2.0 * std::numbers::pi * 4e-7 * std::numbers::pi * f)); }

// A site of stored tensors whose Zxy is that of a layered earth, at the given
// frequencies (highest first).
CMtStn LayeredSite(double offset, const std::vector<double>& rho, const std::vector<double>& thickness,
                   const std::vector<double>& freqs, double elevation = 0.0) {
  CMtStn s;
  s.m_offset = offset;
  s.m_elev = elevation;
  s.m_exDipole = 100.0;
  for (double f : freqs) {
    CImpTensor t;
    t.Zxy = tsgen::LayeredImpedance(rho, thickness, f);
    t.Zyx = -t.Zxy;
    s.m_freqs.emplace_back(t, f, 0.0);
  }
  return s;
}

std::vector<double> Decades(double high, double low, int perDecade) {
  std::vector<double> f;
  for (double x = std::log10(high); x >= std::log10(low) - 1e-9; x -= 1.0 / perDecade) f.push_back(std::pow(10.0, x));
  return f;
}

TEST(EmapSection, HanningWeightsAreTheWindowIntegralsOverTheCells) {
  // The integral of 1 + cos(2 pi u / W) over each cell's part of the window,
  // by the trapezoidal rule on a fine grid, normalised to a sum of 1.
  const auto numeric = [](const std::vector<double>& pos, const std::vector<double>& width, double window, double c) {
    std::vector<double> w;
    double sum = 0.0;
    for (size_t k = 0; k < pos.size(); ++k) {
      const double a = std::max(pos[k] - width[k] / 2.0, c - window / 2.0);
      const double b = std::min(pos[k] + width[k] / 2.0, c + window / 2.0);
      double integral = 0.0;
      const int steps = 20000;
      for (int s = 0; b > a && s < steps; ++s) {
        const double u0 = a + (b - a) * s / steps - c;
        const double u1 = a + (b - a) * (s + 1) / steps - c;
        integral += 0.5 * (2.0 + std::cos(2 * std::numbers::pi * u0 / window) + std::cos(2 * std::numbers::pi * u1 / window)) *
                    (u1 - u0);
      }
      w.push_back(integral);
      sum += integral;
    }
    for (double& x : w) x /= sum;
    return w;
  };
  struct Case {
    const char* name;
    std::vector<double> pos, width;
    double window, centre;
  } cases[] = {
      {"cells inside the window", {-100, 0, 100}, {100, 100, 100}, 300, 0},
      {"edges cut, one cell outside", {-120, 0, 100, 400}, {80, 100, 120, 50}, 250, 10},
      {"window off centre of unequal cells", {0, 50, 250}, {40, 60, 340}, 500, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> w = c.pos;
    HanningWeights(w, c.width, c.window, c.centre);
    const std::vector<double> expected = numeric(c.pos, c.width, c.window, c.centre);
    for (size_t k = 0; k < w.size(); ++k) EXPECT_NEAR(w[k], expected[k], 1e-7) << k;
  }

  // A window inside one cell gives that cell all the weight; touching cells none.
  std::vector<double> w = {0, 100, 200};
  HanningWeights(w, std::vector<double>{100, 100, 100}, 60, 100);
  EXPECT_EQ(w, (std::vector<double>{0, 1, 0}));
}

TEST(EmapSection, BostickTransformOfAHalfSpace) {
  const std::vector<double> f = {1000, 100, 10, 1};
  const std::vector<double> rho(4, 100.0), phase(4, 45.0);
  for (bool ascending : {false, true}) {
    SCOPED_TRACE(ascending);
    std::vector<double> ff = f;
    if (ascending) std::reverse(ff.begin(), ff.end());
    SectionColumn col;
    ASSERT_TRUE(BostickTransform(col, true, ff, rho, phase, 1, 1000));
    ASSERT_EQ(col.depths.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(col.values[i], 100.0, 1e-9);
      EXPECT_NEAR(col.depths[i], BostickDepth(100, f[i]), 1e-6 * col.depths[i]);
    }
    EXPECT_EQ(col.topDepth, col.depths.front());
    EXPECT_EQ(col.bottomDepth, col.depths.back());
  }

  // Phases of exactly 1 and 89 degrees, f <= 0 and rho <= 0 give no point; a
  // point shallower than the one before is dropped when monotonic depths are
  // asked for.
  SectionColumn col;
  ASSERT_TRUE(BostickTransform(col, true, {1000, 500, 100, 50, 10, 5, 1}, {100, 100, 100, 100, 1, 0, 100},
                               {1.0, 89.0, 30.0, 45.0, 45.0, 45.0, -5.0}, 0, 0));
  ASSERT_EQ(col.values.size(), 2u);
  EXPECT_NEAR(col.values[0], 200.0, 1e-9);  // 100 (90 - 30) / 30
  EXPECT_NEAR(col.depths[1], BostickDepth(100, 50), 1e-6);
  ASSERT_TRUE(BostickTransform(col, false, {100, 10}, {1000, 1}, {45, 45}, 0, 0));
  EXPECT_EQ(col.depths.size(), 2u);
  ASSERT_TRUE(BostickTransform(col, true, {100, 10}, {1000, 1}, {45, 45}, 0, 0));
  EXPECT_EQ(col.depths.size(), 1u);

  EXPECT_FALSE(BostickTransform(col, true, {}, {}, {}, 0, 0));
  EXPECT_FALSE(BostickTransform(col, true, {10, 1}, {100}, {45, 45}, 0, 0));
  EXPECT_FALSE(BostickTransform(col, true, {10}, {100}, {89.5}, 0, 0));
}

TEST(EmapSection, CurveOnTheGridContinuesItsEnds) {
  const std::vector<double> grid = {-1.0, 0.5, 1.5, 3.0};
  const std::vector<double> logF = {0, 1, 2}, logRho = {2, 2, 1}, phase = {45, 45, 60};
  const double logRhoAt[] = {2, 2, 1.5, 1};
  const double phaseAt[] = {45, 45, 52.5, 60};
  // The same curve given from the highest frequency down is sorted first,
  // phases included.
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    std::vector<double> f = logF, r = logRho, p = phase;
    if (reversed) {
      std::reverse(f.begin(), f.end());
      std::reverse(r.begin(), r.end());
      std::reverse(p.begin(), p.end());
    }
    std::vector<cd> out;
    InterpCurveToGrid(grid, f, r, p, out);
    ASSERT_EQ(out.size(), grid.size());
    for (size_t i = 0; i < grid.size(); ++i) {
      EXPECT_NEAR(std::norm(out[i]), std::pow(10.0, logRhoAt[i]), 1e-9);
      EXPECT_NEAR(std::arg(out[i]) * 180 / std::numbers::pi, phaseAt[i], 1e-9);
    }
  }
  std::vector<cd> out{1.0};
  InterpCurveToGrid(grid, {}, {}, {}, out);
  EXPECT_TRUE(out.empty());
}

TEST(EmapSection, SectionCurveTakesTheUsableXyPoints) {
  // 1000 Hz a tensor, 100 Hz its RhoX point off, 10 Hz nothing at all, 1 Hz
  // a stack of E = Z H with Zxy = 2 + 2i.
  CMtStn site = LayeredSite(0, {100}, {}, {1000, 100, 10});
  site.m_freqs[1].m_bRhoX = false;
  site.m_freqs[2].m_tensor = CImpTensor();
  CCrossPow stack;
  const cd zxy(2, 2), zyx(-1, -1);
  // Two segments, H = (1, 0) and (0, 1), E = Z H; the remote pair copies H.
  const std::array<std::array<cd, 7>, 2> segs = {{{0.0, zyx, 1.0, 0.0, 0.0, 1.0, 0.0}, {zxy, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0}}};
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd s;
      for (const auto& x : segs) s += x[i] * std::conj(x[j]) / 2.0;
      stack.SetElement(i, j, s);
    }
  }
  stack.Weight = 2.0;
  site.m_freqs.emplace_back(true, true, true, true, stack, 1.0, 0.0, 0.25);
  site.m_impRefType = ImpRefType{2};

  std::vector<double> f, r, p;
  ASSERT_TRUE(site.GetSectionCurve(0, 0, f, r, p));
  ASSERT_EQ(f, (std::vector<double>{0.0, 3.0}));
  EXPECT_NEAR(r[0], std::log10(0.2 * 8.0), 1e-9);
  EXPECT_NEAR(p[0], 45.0, 1e-9);
  EXPECT_NEAR(r[1], 2.0, 1e-9);

  // Bounds upside down are swapped; 0 is the last record's frequency.
  ASSERT_TRUE(site.GetSectionCurve(5, 0, f, r, p));
  EXPECT_EQ(f, (std::vector<double>{0.0}));

  site.m_enabled = false;
  EXPECT_FALSE(site.GetSectionCurve(0, 0, f, r, p));
  EXPECT_EQ(f, (std::vector<double>{0.0}));
}

TEST(EmapSection, AdaptiveFilterKeepsAUniformProfileAndAveragesAContrast) {
  // Eight sites 100 m apart with 100 m dipoles; half-spaces of 100 ohm.m on
  // the first four and `right` on the others; 10 kHz to 1 mHz.
  const std::vector<double> freqs = {0.001, 0.01, 0.1, 1, 10, 100, 1000, 10000};
  const int n = 8;
  const int m = static_cast<int>(freqs.size());
  std::vector<double> offsets, dipoles(n, 100.0);
  for (int k = 0; k < n; ++k) offsets.push_back(100.0 * k);
  for (double right : {100.0, 10.0}) {
    SCOPED_TRACE(right);
    std::vector<double> re, im;
    for (int k = 0; k < n; ++k) {
      const cd z = std::polar(std::sqrt(k < 4 ? 100.0 : right), std::numbers::pi / 4);
      re.insert(re.end(), freqs.size(), z.real());
      im.insert(im.end(), freqs.size(), z.imag());
    }
    std::vector<double> work(2 * n, -1.0), outRe, outIm;
    ASSERT_TRUE(EmapAdaptiveFilter(n, m, 1.0, offsets, dipoles, freqs, work, re, im, outRe, outIm));
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < m; ++j) {
        const size_t at = static_cast<size_t>(k * m + j);
        if (right == 100.0) {
          // The weights sum to 1 (in single precision): a uniform profile stays.
          EXPECT_NEAR(outRe[at], re[at], 1e-6 * std::abs(re[at]));
          EXPECT_NEAR(outIm[at], im[at], 1e-6 * std::abs(im[at]));
        } else if (j == m - 1) {
          // 10 kHz: the window shrinks to the site's own cell.
          EXPECT_EQ(outRe[at], re[at]);
          EXPECT_EQ(outIm[at], im[at]);
        } else if (j == 0) {
          // 1 mHz: the window outgrows the profile and weighs every cell alike.
          const double mean = (std::sqrt(100.0) + std::sqrt(10.0)) / 2.0;
          EXPECT_NEAR(std::hypot(outRe[at], outIm[at]), mean, 1e-6 * mean);
        }
      }
    }
  }
  std::vector<double> work(2 * n), outRe, outIm;
  EXPECT_FALSE(EmapAdaptiveFilter(n, m, 1.0, offsets, dipoles, freqs, work, {1.0}, {1.0}, outRe, outIm));
}

TEST(EmapSection, ColumnsRefuseInputsThatDoNotFit) {
  const std::vector<double> one = {0.0}, freqs = {1, 10};
  const std::vector<std::vector<cd>> curve = {{cd(10, 10), cd(10, 10)}};
  struct Case {
    const char* name;
    std::vector<double> freqs, dipoles;
    std::vector<std::vector<cd>> curves;
  } cases[] = {
      {"grid not ascending", {10, 1}, one, curve},
      {"grid with a repeated frequency", {10, 10}, one, curve},
      {"no dipole per site", freqs, {}, curve},
      {"curve shorter than the grid", freqs, one, {{cd(10, 10)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<SectionColumn> columns(3);
    EXPECT_FALSE(CalcEmapSection(one, c.dipoles, one, c.freqs, c.curves, 1.0, one, one, columns));
    EXPECT_EQ(columns.size(), 3u);
  }
  std::vector<SectionColumn> columns(3);
  ASSERT_TRUE(CalcEmapSection(one, one, one, freqs, curve, 1.0, one, one, columns));
  EXPECT_EQ(columns.size(), 1u);
}

TEST(EmapSection, SectionOfALayeredEarth) {
  // 100 ohm.m over 10 ohm.m from 1 km down, 1 kHz to 1 mHz, five sites 200 m
  // apart: the filter has nothing to smooth, and the columns show the layers.
  const std::vector<double> rho = {100, 10}, thick = {1000};
  const std::vector<double> freqs = Decades(1000, 0.001, 4);
  std::vector<CMtStn> sites;
  for (int k = 0; k < 5; ++k) sites.push_back(LayeredSite(200.0 * k, rho, thick, freqs, 10.0 * k));
  std::vector<SectionColumn> plain, smooth;
  ASSERT_EQ(BuildEmapSection(sites, 0.0, 0, 0, plain), "");
  ASSERT_EQ(BuildEmapSection(sites, 1.0, 0, 0, smooth), "");
  ASSERT_EQ(plain.size(), 5u);
  ASSERT_EQ(smooth.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(plain[k].offset, 200.0 * k);
    EXPECT_EQ(plain[k].elevation, 10.0 * k);
    ASSERT_EQ(smooth[k].values.size(), plain[k].values.size());
    for (size_t i = 0; i < plain[k].values.size(); ++i) {
      EXPECT_NEAR(smooth[k].values[i], plain[k].values[i], 1e-5 * plain[k].values[i]);
    }
    const SectionColumn& c = plain[k];
    EXPECT_NEAR(c.values.front(), 100.0, 2.0);
    EXPECT_NEAR(c.depths.front(), BostickDepth(100, 1000), 2.0);
    EXPECT_NEAR(c.values.back(), 10.0, 1.0);
    EXPECT_TRUE(std::is_sorted(c.depths.begin(), c.depths.end()));
  }
}

TEST(EmapSection, SitesOfTheSection) {
  const std::vector<double> freqs = {1000, 100, 10, 1};
  // Offsets 0 and 8 m share a column (the later site's), 15 m starts a new
  // run; the disabled site and the one without XY points give none. Each
  // site's elevation tells it apart.
  std::vector<CMtStn> sites;
  const double offsets[] = {15, 0, 8, 300, 200, 400};
  for (int k = 0; k < 6; ++k) sites.push_back(LayeredSite(offsets[k], {100}, {}, freqs, k));
  sites[3].m_enabled = false;
  for (CMtFreq& r : sites[4].m_freqs) r.m_bRhoX = false;
  std::vector<SectionColumn> columns;
  ASSERT_EQ(BuildEmapSection(sites, 0.0, 0, 0, columns), "");
  std::vector<double> elevations;
  for (const SectionColumn& c : columns) elevations.push_back(c.elevation);
  EXPECT_EQ(elevations, (std::vector<double>{2, 0, 5}));
  // Each column is named as its site's pages name it ("Site " and its place
  // in the list when it has no name).
  sites[5].m_siteName = "END";
  ASSERT_EQ(BuildEmapSection(sites, 0.0, 0, 0, columns), "");
  std::vector<std::string> names;
  for (const SectionColumn& c : columns) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Site 3", "Site 1", "END"}));
  // A site whose curve gives no Bostick point (a phase of 0 throughout)
  // has no column; the sites after it keep their own names.
  std::vector<CMtStn> three = {LayeredSite(0, {100}, {}, freqs), LayeredSite(200, {100}, {}, freqs),
                               LayeredSite(400, {100}, {}, freqs)};
  three[0].m_siteName = "A";
  three[1].m_siteName = "B";
  three[2].m_siteName = "C";
  for (CMtFreq& r : three[1].m_freqs) r.m_tensor.Zxy = std::abs(r.m_tensor.Zxy);
  ASSERT_EQ(BuildEmapSection(three, 0.0, 0, 0, columns), "");
  names.clear();
  for (const SectionColumn& c : columns) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "C"}));

  // A site that lacks the highest frequencies has no value there: its
  // column starts at the depth of its own highest frequency (the filter adds
  // nothing with fewer than four sites).
  sites = {LayeredSite(0, {100}, {}, freqs), LayeredSite(500, {10}, {}, {10, 1})};
  ASSERT_EQ(BuildEmapSection(sites, 1.0, 0, 0, columns), "");
  ASSERT_EQ(columns.size(), 2u);
  ASSERT_EQ(columns[1].depths.size(), 2u);
  EXPECT_NEAR(columns[1].values[0], 10.0, 1e-6);
  EXPECT_NEAR(columns[1].depths[0], BostickDepth(10, 10), 1e-6);
  EXPECT_NEAR(columns[1].depths[1], BostickDepth(10, 1), 1e-6);
  EXPECT_EQ(columns[1].topDepth, columns[1].depths.front());
  EXPECT_EQ(columns[1].bottomDepth, columns[1].depths.back());
  ASSERT_EQ(columns[0].depths.size(), 4u);  // the other site keeps all of its own

  // Smoothing factors above 999 count as 1.
  sites.clear();
  for (int k = 0; k < 6; ++k) sites.push_back(LayeredSite(100.0 * k, {k < 3 ? 100.0 : 10.0}, {}, freqs));
  std::vector<SectionColumn> one, thousand, n999;
  EXPECT_EQ(BuildEmapSection(sites, 1.0, 0, 0, one), "");
  EXPECT_EQ(BuildEmapSection(sites, 1000.0, 0, 0, thousand), "");
  EXPECT_EQ(BuildEmapSection(sites, 999.0, 0, 0, n999), "");
  ASSERT_EQ(one.size(), 6u);
  EXPECT_EQ(thousand[2].values, one[2].values);
  EXPECT_NE(n999[2].values, one[2].values);
}

}  // namespace
