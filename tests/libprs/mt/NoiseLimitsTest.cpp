// The box's noise limits, the averages of noise tests and the short-circuit
// title.
#include "libprs/mt/noise/NoiseLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "libprs/common/TimeHelpers.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "support/NoiseRecords.h"
#include "support/TestSupport.h"

namespace {

using noisetest::AccWithNoise;

TEST(NoiseLimits, AverageOverItsGainsLimitIsOver) {
  struct Case {
    int32_t gain;
    double average;
    bool over;
  };
  // Each case pins one side of the limit for its gain. Gain 1 switches between 80 and 80.1. Gains
  // 3 and 0 stay under even at 1000.
  const Case shortCases[] = {{1, 80.0, false}, {1, 80.1, true},   {2, 50.5, true},
                             {5, 25.0, false}, {10, 15.01, true}, {20, 9.99, false},
                             {3, 1000.0, false}, {0, 1000.0, false}};
  for (const Case& c : shortCases) {
    EXPECT_EQ(IsShortNoiseOverLimit(c.gain, c.average), c.over) << c.gain << " " << c.average;
  }
  struct ParCase {
    int pair;
    int32_t eGain;
    double average;
    bool over;
  };
  // For Ex-Ey at gain 1 the limit lies between 90 and 90.1. Gains 2 and 5 are not over even at
  // 500.
  const ParCase parCases[] = {{kPairExEy, 1, 90.0, false},  {kPairExEy, 1, 90.1, true},
                              {kPairExEy, 10, 50.0, false}, {kPairExEy, 20, 50.1, true},
                              {kPairExEy, 2, 500.0, false}, {kPairExEy, 5, 500.0, false},
                              {kPairHxHy, 2, 0.031, true},  {kPairHxHz, 1, 0.03, false}};
  for (const ParCase& c : parCases) {
    EXPECT_EQ(IsParNoiseOverLimit(c.pair, c.eGain, c.average), c.over)
        << c.pair << " " << c.eGain << " " << c.average;
  }
}

TEST(NoiseLimits, ParallelAveragesSkipDisabledAndEmptyFrequencies) {
  CParNoise t;
  t.m_exDipole = 100.0;
  t.m_freqMap[1.0] = {AccWithNoise(0.0003), AccWithNoise(0.02)};
  t.m_freqMap[2.0] = {AccWithNoise(0.0005), AccWithNoise(0.04, false)};
  // The default accumulator at 4.0 is skipped as empty. Otherwise Ex-Ey would not average to
  // (0.0003+0.0005)/2. Its disabled Hx-Hy point is skipped too.
  t.m_freqMap[4.0] = {CParNoiseAcc(), AccWithNoise(0.07, false)};
  double avg = -1.0;
  // 0.0004 uV/m across 100 m is 40 nV.
  ASSERT_TRUE(GetParNoiseAverage(t, kPairExEy, avg));
  EXPECT_NEAR(avg, 40.0, 1e-9);
  ASSERT_TRUE(GetParNoiseAverage(t, kPairHxHy, avg));
  // Only the Hx-Hy point at 1.0 is enabled, and 0.02 converts to 20.
  EXPECT_NEAR(avg, 20.0, 1e-9);
  // The conversion applies to a single point whether it is enabled or not: 0.04 gives 40.
  EXPECT_NEAR(ParNoiseInUnit(t, kPairHxHy, t.m_freqMap[2.0][1]), 40.0, 1e-9);
  // No Hx-Hz accumulators at all, and a pair whose every point is off.
  EXPECT_FALSE(GetParNoiseAverage(t, kPairHxHz, avg));
  t.m_freqMap[1.0][1].m_enabled = false;
  // Once the last enabled point is off, the pair has no average.
  EXPECT_FALSE(GetParNoiseAverage(t, kPairHxHy, avg));
  EXPECT_FALSE(GetParNoiseAverage(CParNoise(), kPairExEy, avg));
}

TEST(NoiseLimits, ShortCircuitAveragesOverRecordsWithAStack) {
  CMtStn t;
  // Only records with a nonzero third argument count, so the record of 1e9 values is ignored. Each
  // channel averages (2+4)/2 = 3, (4+8)/2 = 6 and so on, giving 3(c+1).
  t.m_freqs = {noisetest::ShortRecord(100, {2, 4, 6, 8, 10}, 3.0),
               noisetest::ShortRecord(50, {4, 8, 12, 16, 20}, 3.0),
               noisetest::ShortRecord(25, {1e9, 1e9, 1e9, 1e9, 1e9}, 0.0)};  // no stack
  const std::array<double, 5> avg = GetShortNoiseAverages(t);
  for (int c = 0; c < 5; ++c) EXPECT_NEAR(avg[c], 3.0 * (c + 1), 1e-9) << c;
  t.m_freqs.erase(t.m_freqs.begin(), t.m_freqs.begin() + 2);
  // With only the stackless record left, every average is 0.
  EXPECT_EQ(GetShortNoiseAverages(t), (std::array<double, 5>{}));
}

TEST(NoiseLimits, ShortCircuitTitleInLocalTime) {
  // The zone rule gives UTC+1 in winter and UTC+2 in summer. The same 09:30 start therefore prints
  // as 10:30 and 11:30, and a set site name is appended as the test ID.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  CMtStn t;
  t.m_boxSn = 1234;
  t.m_eGain = 10;
  t.m_hGain = 2;
  t.m_startTime = MakeTime(2024, 1, 15, 9, 30);
  EXPECT_EQ(t.GetShortNoiseTitle(),
            "Short Circuit Noise Test - Box SN :1234; E Gain: 10; H Gain: 2; 2024-01-15 10:30:00 UTC+1");
  t.m_siteName = "Lab";
  t.m_startTime = MakeTime(2024, 7, 15, 9, 30);
  EXPECT_EQ(t.GetShortNoiseTitle(),
            "Short Circuit Noise Test - Box SN :1234; E Gain: 10; H Gain: 2; 2024-07-15 11:30:00 UTC+2; "
            "Test ID: Lab");
}

}  // namespace
