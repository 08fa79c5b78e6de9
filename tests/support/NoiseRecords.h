// Noise-test records of known noise, for the tests of the noise averages,
// pages and lists.
#pragma once

#include <cmath>
#include <complex>
#include <vector>

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtFreq.h"

namespace noisetest {

// A parallel-noise accumulator of two windows: sqrt(2) v on the first
// channel against nothing, then the other way round. Nothing is shared, so
// GetNoise() is exactly v.
inline CParNoiseAcc AccWithNoise(double v, bool enabled = true) {
  const std::complex<double> a(v * std::sqrt(2.0), 0.0), zero;
  CParNoiseAcc acc;
  acc.Add({a}, {zero});
  acc.Add({zero}, {a});
  acc.m_enabled = enabled;
  return acc;
}

// A short-circuit frequency record whose stack holds the five channel
// amplitudes nv in nV/rtHz (the stack holds volts squared); weight 0 marks a
// record without a stack.
inline CMtFreq ShortRecord(double f, const std::vector<double>& nv, double weight = 1.0) {
  CMtFreq r(f);
  for (size_t c = 0; c < 5 && c < nv.size(); ++c) r.m_crossPow.Matrix[c][c] = std::pow(nv[c] * 1e-9, 2);
  r.m_crossPow.Weight = weight;
  return r;
}

}  // namespace noisetest
