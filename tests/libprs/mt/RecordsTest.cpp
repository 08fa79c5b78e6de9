// Site, frequency and noise-test records: defaults, constructors, copying,
// plan look-ups and the noise accumulator.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MtSynth.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"

namespace {

using cplx = std::complex<double>;

// Each case pairs a CMtFreq from one constructor with the values it must hold. Whatever the
// constructor, RhoY, PhsX and PhsY stay set, the cross power has seven channels and there are no
// segments.
TEST(Records, FrequencyRecordConstructors) {
  CImpTensor t(1, 2, 3, 4, 5, 6, 7, 8);
  t.VarZxy = 0.5;
  CCrossPow cp(7, 3.0);
  cp.Matrix[ChannelSlot::Ey][ChannelSlot::Ey] = 9.0;
  struct Case {
    const char* name;
    CMtFreq r;
    double freq, angle, bandwidth;
    bool rhoX, tipper, emptyTensor;
    double weight;
  };
  // In the stack case only m_bRhoX comes out cleared. The angle -20 is kept as given, and the
  // weight 3.0 comes from cp, not from the bandwidth 1.5.
  const Case cases[] = {
      {"default", CMtFreq(), 0, 0, 0, true, true, true, 0.0},
      {"frequency", CMtFreq(16.5), 16.5, 0, 0, true, true, true, 0.0},
      {"tensor", CMtFreq(t, 8.0, 30.0), 8.0, 30.0, 0, true, true, false, 0.0},
      {"stack", CMtFreq(false, true, true, true, cp, 4.0, -20.0, 1.5), 4.0, -20.0, 1.5, false, true,
       true, 3.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.r.m_freq, c.freq) << c.name;
    EXPECT_EQ(c.r.m_angle, c.angle) << c.name;
    EXPECT_EQ(c.r.m_bandwidth, c.bandwidth) << c.name;
    EXPECT_EQ(c.r.m_bRhoX, c.rhoX) << c.name;
    EXPECT_TRUE(c.r.m_bRhoY && c.r.m_bPhsX && c.r.m_bPhsY) << c.name;
    EXPECT_EQ(c.r.m_bTipper, c.tipper) << c.name;
    EXPECT_EQ(c.r.m_tensor.IsEmpty(), c.emptyTensor) << c.name;
    EXPECT_EQ(c.r.m_crossPow.Weight, c.weight) << c.name;
    EXPECT_EQ(c.r.m_crossPow.Size(), 7) << c.name;
    EXPECT_TRUE(c.r.m_segments.empty()) << c.name;
  }
  // The constructors take the whole tensor and cross power: the variance set on t and the Ey/Ey
  // entry set on cp survive.
  EXPECT_EQ(cases[2].r.m_tensor.VarZxy, 0.5);
  EXPECT_EQ(cases[3].r.m_crossPow.Matrix[ChannelSlot::Ey][ChannelSlot::Ey], 9.0);
}

TEST(Records, TensorTests) {
  CImpTensor t;
  t.VarZxx = t.VarZyy = 2.0;
  EXPECT_TRUE(t.IsEmpty());  // variances are not looked at
  // IsZxyZero holds here although the imaginary part is 3.0, and -0.0 counts as zero, while
  // IsEmpty sees the imaginary part.
  t.Zxy = {-0.0, 3.0};
  EXPECT_TRUE(t.IsZxyZero());
  EXPECT_FALSE(t.IsEmpty());
  // A real part of 1e-300 is not zero: the check is exact, with no tolerance.
  t.Zxy = {1e-300, 0.0};
  EXPECT_FALSE(t.IsZxyZero());
}

// Every field set here differs from its default, so a comparison can tell a carried value from a
// default one.
CMtStn FilledSite() {
  CMtStn s;
  s.m_siteName = "S1";
  s.m_boxSn = 512;
  s.m_calFolder = "/cal/a";
  s.m_keepSegments = true;
  s.m_rmtHxCoil = "C9";
  s.m_planeX = 120.5;
  s.m_enabled = false;
  s.m_teTmMode = TeTmMode::XyIsTm;
  s.m_staticShift[CMtStn::kSsYxRefRho] = 40.0;
  s.m_fileNames = {"/d/a.TS2"};
  s.m_freqs.emplace_back(12.0);
  s.m_freqs.back().m_segments.emplace_back(7, 2.0);
  s.m_fileGroups.emplace_back();
  s.m_fileGroups.back().local.m_path = "/d/a.TS2";
  s.m_fileGroups.back().segments.push_back({12.0, {CCrossPow(7, 1.0)}});
  s.m_plans.emplace_back();
  return s;
}

// Compares the data that copies and assignments must carry; m_calFolder and m_keepSegments follow
// their own rules and are checked by the callers.
void ExpectSameSiteData(const CMtStn& a, const CMtStn& b) {
  EXPECT_EQ(a.m_siteName, b.m_siteName);
  EXPECT_EQ(a.m_boxSn, b.m_boxSn);
  EXPECT_EQ(a.m_rmtHxCoil, b.m_rmtHxCoil);
  EXPECT_EQ(a.m_planeX, b.m_planeX);
  EXPECT_EQ(a.m_enabled, b.m_enabled);
  EXPECT_EQ(a.m_teTmMode, b.m_teTmMode);
  EXPECT_EQ(a.m_staticShift, b.m_staticShift);
  EXPECT_EQ(a.m_fileNames, b.m_fileNames);
  // ASSERT_EQ leaves the helper on a size mismatch before the [0] reads; callers pass sites with
  // one frequency and one file group.
  ASSERT_EQ(a.m_freqs.size(), b.m_freqs.size());
  EXPECT_EQ(a.m_freqs[0].m_segments.size(), b.m_freqs[0].m_segments.size());
  ASSERT_EQ(a.m_fileGroups.size(), b.m_fileGroups.size());
  EXPECT_EQ(a.m_fileGroups[0].local.m_path, b.m_fileGroups[0].local.m_path);
  EXPECT_EQ(a.m_fileGroups[0].segments.size(), b.m_fileGroups[0].segments.size());
  EXPECT_EQ(a.m_plans.size(), b.m_plans.size());
}

TEST(Records, SiteDefaultsCopiesAndAssignment) {
  const CMtStn d;
  EXPECT_EQ(d.m_schema, 1);
  EXPECT_EQ(d.m_lineFreq, 60);
  EXPECT_EQ(d.m_exDipole, 50.0);
  EXPECT_EQ(d.m_eyDipole, 50.0);
  EXPECT_EQ(ToInt(d.m_tipRefType), 2);
  EXPECT_EQ(ToInt(d.m_impRefType), 2);
  EXPECT_EQ(ToInt(d.m_rotateType), 0);
  EXPECT_TRUE(d.m_enabled);
  EXPECT_EQ(ToInt(d.m_teTmMode), 0);
  EXPECT_EQ(d.m_chipId1 + d.m_chipId2 + d.m_chipId3, 0);
  for (double v : d.m_staticShift) EXPECT_EQ(v, 1.0);
  EXPECT_FALSE(d.m_keepSegments);

  // Copy construction carries the site data but starts with an empty folder and m_keepSegments
  // false.
  const CMtStn src = FilledSite();
  const CMtStn copy(src);
  ExpectSameSiteData(copy, src);
  EXPECT_EQ(copy.m_calFolder, "");
  EXPECT_FALSE(copy.m_keepSegments);

  // Assignment carries the same data yet keeps the target's own folder and flag, here /cal/b and
  // true.
  CMtStn target;
  target.m_calFolder = "/cal/b";
  target.m_keepSegments = true;
  target = src;
  ExpectSameSiteData(target, src);
  EXPECT_EQ(target.m_calFolder, "/cal/b");
  EXPECT_TRUE(target.m_keepSegments);

  // Assigning a site to itself must leave every field, the folder included, as it was.
  CMtStn self = FilledSite();
  CMtStn& alias = self;
  self = alias;
  ExpectSameSiteData(self, src);
  EXPECT_EQ(self.m_calFolder, "/cal/a");

  CMtStn moved(FilledSite());  // from a temporary: everything moves
  EXPECT_EQ(moved.m_calFolder, "/cal/a");
  EXPECT_TRUE(moved.m_keepSegments);
}

// CParNoise has the same rule: assignment keeps the target's m_chipId2 and folder, and copy
// construction starts them at 0 and empty.
TEST(Records, NoiseTestAssignmentKeepsChipIdsAndCalibrationFolder) {
  CParNoise src;
  src.m_siteName = "T7";
  src.m_chipId2 = 77;
  src.m_calFolder = "/cal/a";
  src.m_pairs = {{0, 1}, {2, 3}};
  src.m_channels = {0, 1, 2, 3};
  // operator[] creates the 10.0 entry; the at() check below throws, failing the test, if
  // assignment lost it.
  src.m_freqMap[10.0].resize(2);
  src.m_fileNames = {"/d/n.TS2"};
  CParNoise target;
  target.m_chipId2 = 5;
  target.m_calFolder = "/cal/b";
  target = src;
  EXPECT_EQ(target.m_siteName, "T7");
  EXPECT_EQ(target.m_pairs, src.m_pairs);
  EXPECT_EQ(target.m_channels, src.m_channels);
  EXPECT_EQ(target.m_freqMap.at(10.0).size(), 2u);
  EXPECT_EQ(target.m_fileNames, src.m_fileNames);
  EXPECT_EQ(target.m_chipId2, 5);
  EXPECT_EQ(target.m_calFolder, "/cal/b");
  const CParNoise copy(src);
  EXPECT_EQ(copy.m_chipId2, 0);
  EXPECT_EQ(copy.m_calFolder, "");
}

// Plan 1 is set up for 6000 and then moved to 6000.4, and plan 0 has only a rate. FindSpecPlan
// still finds 6000 in plan 1 and 6001 in plan 0, and gives -1 when nothing matches.
TEST(Records, PlanLookUps) {
  CMtStn s;
  s.m_plans.resize(3);
  s.m_plans[0].m_rate = 6000.5;
  ASSERT_TRUE(s.m_plans[1].SetupForRate(6000, false, 0.0));
  s.m_plans[1].m_rate = 6000.4;
  ASSERT_TRUE(s.m_plans[2].SetupForRate(75, true, 3.0));
  EXPECT_EQ(s.FindSpecPlan(6000), 1);
  EXPECT_EQ(s.FindSpecPlan(6001), 0);
  EXPECT_EQ(s.FindSpecPlan(192000), -1);
  // Starting from {1.0} shows that GetPlanFreqs replaces the contents rather than appending to
  // them.
  std::vector<double> freqs = {1.0};
  s.GetPlanFreqs(75, freqs);
  EXPECT_EQ(freqs, (std::vector<double>{16.5, 13.5, 10.5, 8.25, 6.75, 5.25, 4.125, 3.375}));
  s.GetPlanFreqs(6000, freqs);  // 6000.4 is not 6000
  EXPECT_TRUE(freqs.empty());
}

TEST(Records, ParallelNoiseAccumulator) {
  std::mt19937 rng(4);
  std::vector<cplx> a, b, shared;
  for (int w = 0; w < 4000; ++w) {
    a.push_back(mtsynth::Gauss(rng, 9.0));
    b.push_back(mtsynth::Gauss(rng, 9.0));
    shared.push_back(mtsynth::Gauss(rng, 100.0));
  }
  // An accumulator with nothing added reports 0 and starts enabled.
  CParNoiseAcc empty;
  EXPECT_EQ(empty.GetNoise(), 0.0);
  EXPECT_TRUE(empty.m_enabled);
  CParNoiseAcc same;
  // m_count counts the 4000 window pairs, and identical channels leave no noise.
  same.Add(shared, shared);
  EXPECT_EQ(same.m_count, 4000);
  EXPECT_NEAR(same.GetNoise(), 0.0, 1e-6);
  // Two channels that share a strong signal and add their own noise of power
  // 9: the self-noise amplitude is close to 3.
  std::vector<cplx> x = shared, y = shared;
  // The comma operator adds a's noise to x and b's noise to y in the same window.
  for (size_t w = 0; w < x.size(); ++w) x[w] += a[w], y[w] += b[w];
  CParNoiseAcc pair;
  pair.Add(x, y);
  EXPECT_NEAR(pair.GetNoise(), 3.0, 0.3);
  CParNoiseAcc independent;
  independent.Add(a, b);
  EXPECT_NEAR(independent.GetNoise(), 3.0, 0.15);
  independent.Add(a, {});  // vectors of different lengths add nothing
  EXPECT_EQ(independent.m_count, 4000);
}

}  // namespace
