// Noise limits of the box and the averages of noise tests.
#include "libprs/mt/noise/NoiseLimits.h"

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"

bool IsShortNoiseOverLimit(int32_t gain, double average) {
  // Linear search of the gain table; a gain not listed falls through to false.
  for (const auto& [g, limit] : kShortNoiseLimits)
    if (g == gain) return average > limit;
  return false;
}

bool IsParNoiseOverLimit(int pair, int32_t eGain, double average) {
  // Every pair other than Ex-Ey is magnetic and has one limit at any gain.
  if (pair != kPairExEy) return average > kParNoiseHLimit;
  if (eGain == 1) return average > kParNoiseELimitGain1;
  if (eGain == 10 || eGain == 20) return average > kParNoiseELimit;
  return false;
}

double ParNoiseInUnit(const CParNoise& test, int pair, const CParNoiseAcc& acc) {
  // The dipole factor and 1e6 together scale by dipole × 1000: a noise of 0.001 across a 50 dipole
  // gives 0.001 × 0.05 × 1e6 = 50.
  if (pair == kPairExEy) return acc.GetNoise() * (test.m_exDipole / 1000.0) * 1e6;
  return acc.GetNoise() * 1000.0;
}

bool GetParNoiseAverage(const CParNoise& test, int pair, double& average) {
  if (pair < 0) return false;
  double sum = 0.0;
  int n = 0;
  for (const auto& [freq, accs] : test.m_freqMap) {
    // One frequency without this pair's accumulator fails the whole average, even after others
    // were summed.
    if (accs.size() <= static_cast<size_t>(pair)) return false;
    const CParNoiseAcc& a = accs[static_cast<size_t>(pair)];
    // A frequency that no record reached has no noise to count.
    if (!a.m_enabled || a.m_count == 0) continue;
    sum += ParNoiseInUnit(test, pair, a);
    ++n;
  }
  if (n == 0) return false;
  average = sum / n;
  return true;
}

std::array<double, 5> GetShortNoiseAverages(const CMtStn& test) {
  std::array<double, 5> sums{};
  int n = 0;
  for (const CMtFreq& f : test.m_freqs) {
    // Records without a stack count neither in the sums nor in n.
    if (f.m_crossPow.Weight == 0.0) continue;
    double amps[5];
    f.GetChanAmps(amps[0], amps[1], amps[2], amps[3], amps[4]);
    for (size_t c = 0; c < 5; ++c) sums[c] += amps[c];
    ++n;
  }
  if (n == 0) return {};
  // Volts to nV (×1e9), then divided by the counted records.
  for (double& s : sums) s = s * 1e9 / n;
  return sums;
}
