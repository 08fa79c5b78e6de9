// The box's self-noise limits and the averages of a noise test that are
// judged against them, shared by the noise-test lists and the noise pages.
//
// Units: electric noise in nV/rtHz, magnetic noise of a parallel test in
// pT/rtHz. A short-circuit test (a site record processed with its inputs
// shorted) holds input-referred volts per root hertz; a parallel-noise test
// holds calibrated spectra (uV/m for E, nT for H).
#pragma once

#include <array>
#include <cstdint>
#include <utility>

class CMtStn;
class CParNoise;
class CParNoiseAcc;

// Channel pairs of a parallel-noise test, in the order of its accumulators.
enum ParNoisePair : int { kPairExEy = 0, kPairHxHy = 1, kPairHxHz = 2 };

// The box's gain codes with the short-circuit limit of each, nV/rtHz; the
// same for the electric and the magnetic channels.
inline constexpr std::array<std::pair<int32_t, double>, 5> kShortNoiseLimits{
    {{1, 80.0}, {2, 50.0}, {5, 25.0}, {10, 15.0}, {20, 10.0}}};

// Limits of a parallel-noise test: Ex-Ey at E gain 1, Ex-Ey at E gain 10 or
// 20 (nV/rtHz), and the magnetic pairs at any H gain (pT/rtHz).
inline constexpr double kParNoiseELimitGain1 = 90.0;
inline constexpr double kParNoiseELimit = 50.0;
inline constexpr double kParNoiseHLimit = 0.03;

// True when a short-circuit average (nV/rtHz, any of the five channels) is
// above the limit of the channel's gain: gain 1: 80, 2: 50, 5: 25, 10: 15,
// 20: 10. Never for another gain; equal to the limit is not over.
bool IsShortNoiseOverLimit(int32_t gain, double average);

// True when a parallel-noise average is above its limit: the Ex-Ey pair
// (nV/rtHz) 90 at E gain 1 and 50 at E gain 10 or 20, no limit at other
// gains; the magnetic pairs (pT/rtHz) 0.03 at every H gain.
bool IsParNoiseOverLimit(int pair, int32_t eGain, double average);

// The noise of an accumulator of the given pair in the unit the program
// shows: the Ex-Ey noise (uV/m) across the Ex dipole in nV/rtHz, a magnetic
// pair's (nT) in pT/rtHz.
double ParNoiseInUnit(const CParNoise& test, int pair, const CParNoiseAcc& acc);

// Average over the test's frequencies of the pair's noise (ParNoiseInUnit),
// taking the accumulators that are enabled and hold data. False when there
// is none, or some frequency has no accumulator for the pair.
[[nodiscard]] bool GetParNoiseAverage(const CParNoise& test, int pair, double& average);

// Averages in nV/rtHz of the five channel amplitudes (Ex, Ey, Hx, Hy, Hz:
// square roots of the stacked auto powers) over the frequency records that
// hold a stack; all 0.0 when none does.
std::array<double, 5> GetShortNoiseAverages(const CMtStn& test);
