// Spectral plans of the five band configurations, window counts, trimming
// and the spectra store.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "libprs/mt/processing/SpecPlan.h"

namespace {

using cplx = std::complex<double>;

std::vector<const CSpecFreq*> Entries(const CSpecPlan& p) {
  std::vector<const CSpecFreq*> all;
  for (const CSpecLevel& l : p.m_levels)
    for (const CSpecFreq& e : l.m_freqs) all.push_back(&e);
  return all;
}

struct Config {
  int rate;
  bool has75;
  double minFreq;
  std::vector<size_t> levelSizes;
  double first, last;
  // Kernel length and step by the group whose window a target uses (the
  // last pair holds for later groups).
  std::vector<std::pair<size_t, int>> byGroup;
  // The window group of the top target: at 6000 Hz that of group 2, whose
  // window stays below the box's anti-alias cut-off.
  int topWindowGroup;
};

TEST(SpecPlan, TargetsOfTheFiveConfigurations) {
  const Config configs[] = {
      {75, true, 3.0, {3, 3, 2}, 16.5, 3.375, {{47, 26}}, 1},
      {75, true, 0.001, {3, 3, 3, 3, 3, 3, 3, 3}, 16.5, 0.08203125, {{47, 26}}, 1},
      {6000, true, 0.0, {8, 3, 3, 3, 3, 2}, 2533.5, 19.79296875, {{18, 11}, {40, 22}, {82, 44}}, 2},
      {6000, false, 0.0, {8, 3, 3, 3, 3, 3, 3}, 2646.0, 8.0390625, {{17, 10}, {38, 20}, {79, 40}}, 2},
      {192000, true, 0.0, {6, 3, 3, 2}, 65083.0 + 1.0 / 3.0, 3328.125, {}, 0},
      {192000, false, 0.0, {5, 3, 3, 3}, 68850.0, 3346.875, {}, 0},
  };
  for (const Config& c : configs) {
    SCOPED_TRACE(testing::Message() << c.rate << (c.has75 ? " with 75 Hz" : "") << " min "
                                    << c.minFreq);
    CSpecPlan p;
    ASSERT_TRUE(p.SetupForRate(c.rate, c.has75, c.minFreq));
    ASSERT_EQ(p.m_levels.size(), c.levelSizes.size());
    for (size_t k = 0; k < p.m_levels.size(); ++k) {
      EXPECT_EQ(p.m_levels[k].m_level, static_cast<int>(k));
      EXPECT_EQ(p.m_levels[k].m_freqs.size(), c.levelSizes[k]) << "level " << k;
    }
    const auto all = Entries(p);
    EXPECT_NEAR(all.front()->m_freq, c.first, 1e-9);
    EXPECT_NEAR(all.back()->m_freq, c.last, 1e-9);
    std::map<int, std::vector<double>> groups;
    for (size_t i = 0; i < all.size(); ++i) {
      const CSpecFreq& e = *all[i];
      if (i > 0) {
        EXPECT_LT(e.m_freq, all[i - 1]->m_freq);
      }
      EXPECT_FALSE(e.m_kernel.empty());
      EXPECT_EQ(e.m_calib, std::vector<cplx>(5, cplx(1.0, 0.0)));
      EXPECT_EQ(e.m_windowCount, 0);
      groups[e.m_group].push_back(e.m_freq);
      EXPECT_EQ(e.m_windowGroup, i == 0 ? c.topWindowGroup : e.m_group) << e.m_freq;
      if (!c.byGroup.empty()) {
        const auto& [kernel, step] =
            c.byGroup[std::min<size_t>(static_cast<size_t>(e.m_windowGroup), c.byGroup.size() - 1)];
        EXPECT_EQ(e.m_kernel.size(), kernel) << e.m_freq;
        EXPECT_EQ(e.m_step, step) << e.m_freq;
      }
    }
    // Each group from the third on lies an octave below the one before.
    for (auto& [g, freqs] : groups) {
      if (g < 2) continue;
      for (size_t j = 0; j < freqs.size(); ++j)
        EXPECT_DOUBLE_EQ(freqs[j], groups[g - 1][j] / 2.0) << "group " << g;
    }
  }
}

// The kernel is a Hann-tapered single-frequency transform normalised so that
// a sinusoid of amplitude a at the target frequency gives |X| close to a.
TEST(SpecPlan, KernelMeasuresTheAmplitudeOfASinusoid) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  for (const CSpecLevel& l : p.m_levels)
    for (const CSpecFreq& e : l.m_freqs) {
      const double fs = 6000.0 / std::ldexp(1.0, l.m_level);
      cplx x;
      for (size_t n = 0; n < e.m_kernel.size(); ++n)
        x += e.m_kernel[n] * 2.5 * std::cos(2.0 * std::numbers::pi * e.m_freq * n / fs + 0.7);
      EXPECT_NEAR(std::abs(x), 2.5, 0.05) << e.m_freq;
    }
  const double taps[] = {1, 10, 45, 120, 210, 252, 210, 120, 45, 10, 1};
  ASSERT_EQ(p.m_decimFilter.size(), 11u);
  for (int i = 0; i < 11; ++i) EXPECT_DOUBLE_EQ(p.m_decimFilter[i], taps[i] / 1024.0);
}

TEST(SpecPlan, WindowCountsAndLevelLengths) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  EXPECT_EQ(p.GetLevelLength(0), -1);
  WindowCounts counts;
  p.CountWindowsFor(6000, counts);
  // The top target has the window of group 2.
  const WindowCounts expected = {{149, 599, 299, 299, 299, 149, 149, 149}, {73, 73, 73},
                                 {36, 36, 36}, {17, 17, 17}, {8, 8, 8}, {3, 3, 3}, {1, 1, 1}};
  EXPECT_EQ(counts, expected);
  p.m_seriesLen = 6000;
  const int lengths[] = {6000, 2995, 1492, 741, 365, 177, 83};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(p.GetLevelLength(k), lengths[k]);
  p.UpdateWindowCounts();
  for (size_t k = 0; k < counts.size(); ++k)
    for (size_t j = 0; j < counts[k].size(); ++j)
      EXPECT_EQ(p.m_levels[k].m_freqs[j].m_windowCount, counts[k][j]);
}

// A record too short for the deepest targets removes them from the plan for
// good; the store is sized for the rest.
TEST(SpecPlan, AllocSpectraDropsTargetsWithoutAWindow) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  WindowCounts counts;
  p.CountWindowsFor(1000, counts);
  SpecStore store;
  ASSERT_TRUE(p.AllocSpectra(store, counts, 0));
  ASSERT_EQ(p.m_levels.size(), 4u);  // series 1000, 495, 242, 116 keep a window
  ASSERT_EQ(store.size(), 5u);
  for (const auto& channel : store) {
    ASSERT_EQ(channel.size(), 4u);
    EXPECT_EQ(channel[0].size(), 8u);
    EXPECT_EQ(channel[0][0].size(), static_cast<size_t>(counts[0][0]));
    EXPECT_EQ(channel[3][2].size(), static_cast<size_t>(counts[3][2]));
  }
  SpecStore again;
  ASSERT_TRUE(p.AllocSpectra(again, counts, 7));
  EXPECT_EQ(again.size(), 7u);

  CSpecPlan none;
  EXPECT_FALSE(none.AllocSpectra(store, counts, 5));
}

TEST(SpecPlan, TrimAt) {
  struct Case {
    int level, entry;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {{0, 2, {2}},      {1, 0, {8}},           {6, 2, {8, 3, 3, 3, 3, 3, 2}},
                        {7, 0, {8, 3, 3, 3, 3, 3, 3}}, {-1, 0, {8, 3, 3, 3, 3, 3, 3}},
                        {1, -1, {8, 3, 3, 3, 3, 3, 3}}, {1, 3, {8, 3, 3, 3, 3, 3, 3}}};
  for (const Case& c : cases) {
    CSpecPlan p;
    ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
    p.TrimAt(c.level, c.entry);
    std::vector<size_t> sizes;
    for (const CSpecLevel& l : p.m_levels) sizes.push_back(l.m_freqs.size());
    EXPECT_EQ(sizes, c.sizes) << c.level << "," << c.entry;
  }
}

TEST(SpecPlan, SetupCases) {
  struct Case {
    int rate;
    bool has75;
    double minFreq;
    bool ok;
    double expectedMin;
  };
  const Case cases[] = {{75, true, 25.0, true, 3.0}, {75, true, 0.0, true, 3.0},
                        {75, true, -1.0, true, 3.0}, {75, true, 5.5, true, 5.5},
                        {75, false, 3.0, false, 0.0}, {1000, true, 3.0, false, 0.0}};
  for (const Case& c : cases) {
    CSpecPlan p;
    EXPECT_EQ(p.SetupForRate(c.rate, c.has75, c.minFreq), c.ok) << c.rate;
    EXPECT_EQ(p.m_minFreq, c.expectedMin) << c.rate;
    if (!c.ok) {
      EXPECT_TRUE(p.m_levels.empty());
      EXPECT_EQ(p.m_stepsPerWindow, 2);  // the common settings are made
    }
  }
  // A plan reused for 75 Hz keeps the first-group size of its earlier rate.
  CSpecPlan reused;
  ASSERT_TRUE(reused.SetupForRate(6000, true, 0.0));
  ASSERT_TRUE(reused.SetupForRate(75, true, 3.0));
  ASSERT_EQ(reused.m_levels[0].m_freqs.size(), 5u);
  EXPECT_DOUBLE_EQ(reused.m_levels[0].m_freqs[0].m_freq, 16.2);  // 18 - 3.6/2
  EXPECT_DOUBLE_EQ(reused.m_levels[0].m_freqs[1].m_freq, 12.6);
  EXPECT_EQ(reused.m_levels[0].m_freqs[1].m_group, 0);
}

}  // namespace
