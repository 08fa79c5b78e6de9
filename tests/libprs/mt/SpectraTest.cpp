// Window spectra of records: window placement and counts, detrending, the
// decimation chain and its calibration, and the e^{+i w t} phase convention.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "libprs/mt/detail/SpecKernels.h"
#include "libprs/mt/processing/BoxResponse.h"
#include "libprs/mt/processing/SpecPlan.h"

namespace {

using cplx = std::complex<double>;

std::vector<float> Sine(size_t n, double rate, double f, double amp, double phase) {
  std::vector<float> x(n);
  for (size_t t = 0; t < n; ++t)
    x[t] =
        static_cast<float>(amp * std::cos(2.0 * std::numbers::pi * f * static_cast<double>(t) / rate + phase));
  return x;
}

TEST(Spectra, DecimateBy2) {
  CSpecPlan p;
  struct Case {
    size_t in, out;
  };
  for (const Case c : {Case{11, 0}, Case{13, 1}, Case{5, 0}, Case{6000, 2995}}) {
    std::vector<float> x(c.in, 2.5f);
    DecimateBy2(p.m_decimFilter, x);
    ASSERT_EQ(x.size(), c.out) << c.in;
    for (float v : x) EXPECT_FLOAT_EQ(v, 2.5f);  // the low-pass keeps DC
  }
  // The first output sample weighs the first 11 inputs, the last tap first.
  std::vector<float> ramp(13);
  for (size_t t = 0; t < ramp.size(); ++t) ramp[t] = static_cast<float>(t * t);
  DecimateBy2(p.m_decimFilter, ramp);
  double expected = 0.0;
  for (size_t t = 0; t < 11; ++t)
    expected += p.m_decimFilter[t] * static_cast<double>((10 - t) * (10 - t));
  EXPECT_FLOAT_EQ(ramp[0], static_cast<float>(expected));
}

// Windows on a line or constant give 0; one record of 6000 samples at
// 6000 Hz fills 149 windows of the first target (it has the window of group
// 2), 599 of the second and one of each deepest.
TEST(Spectra, WindowCountsAndDetrending) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  std::vector<std::vector<float>> ch(2, std::vector<float>(6000));
  for (size_t t = 0; t < 6000; ++t) {
    ch[0][t] = 3.0f + 0.5f * static_cast<float>(t);
    ch[1][t] = -7.0f;
  }
  SpecStore store;
  std::vector<bool> flags;
  p.CalcSpectra(ch, store, flags);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(flags, std::vector<bool>(2, true));
  ASSERT_EQ(store[0].size(), 7u);
  EXPECT_EQ(store[0][0][0].size(), 149u);
  EXPECT_EQ(store[0][0][1].size(), 599u);
  for (const auto& deepest : store[1][6]) EXPECT_EQ(deepest.size(), 1u);
  // The line's samples reach 3000: a transform of the raw window would be of
  // that order; detrended it vanishes to rounding.
  for (const auto& channel : store)
    for (const auto& level : channel)
      for (const auto& entry : level)
        for (const cplx& x : entry) EXPECT_LT(std::abs(x), 1e-8);
  EXPECT_EQ(ch[0].size(), 83u);  // left at the deepest level
}

// A sinusoid at a target of a deep level keeps its amplitude through the
// decimation chain once the system response is divided out, and the ratio
// of two channels keeps their relative phase: x = Re(A e^{+i w t}) gives
// X proportional to A.
TEST(Spectra, CalibratedSinusoidThroughTheDecimationChain) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(75, true, 3.0));
  p.m_densityFlag = 0;
  CalcSystemResp(p, 2);
  for (size_t k = 0; k < p.m_levels.size(); ++k) {
    const CSpecFreq& e = p.m_levels[k].m_freqs.front();
    const size_t n = 75 * 600;
    std::vector<std::vector<float>> ch = {Sine(n, 75.0, e.m_freq, 2.0, 0.3),
                                          Sine(n, 75.0, e.m_freq, 5.0, 0.3 + 1.1)};
    SpecStore store;
    std::vector<bool> flags;
    p.CalcSpectra(ch, store, flags);
    const auto& x0 = store[0][k][0];
    const auto& x1 = store[1][k][0];
    ASSERT_GT(x0.size(), 10u);
    for (size_t w = 0; w < x0.size(); ++w) {
      EXPECT_NEAR(std::abs(x0[w]) * 1.1850996862655618, 2.0, 0.02) << e.m_freq << " w " << w;
      EXPECT_NEAR(std::abs(x1[w] / x0[w] - std::polar(2.5, 1.1)), 0.0, 1e-3) << e.m_freq;
    }
  }
}

// A short record fills only the targets it can; the plan keeps every target
// for the records after it. Channels use the factors of their slots.
TEST(Spectra, ShortRecordAndSlots) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  for (CSpecLevel& l : p.m_levels)
    for (CSpecFreq& e : l.m_freqs) e.m_calib = {1.0, 1.0, 1.0, 1.0, 1.0, cplx(0.0, 2.0), 3.0};
  std::vector<std::vector<float>> ch = {Sine(1000, 6000, 500, 1, 0), Sine(1000, 6000, 500, 1, 0)};
  SpecStore store;
  std::vector<bool> flags;
  p.CalcSpectra(ch, store, flags, {6, 5});
  ASSERT_EQ(store[0].size(), 7u);
  EXPECT_FALSE(store[0][3][0].empty());  // series 116 still holds a window
  EXPECT_TRUE(store[0][4][0].empty());
  EXPECT_EQ(p.m_levels.size(), 7u);
  for (size_t j = 0; j < store[0][0].size(); ++j)
    for (size_t w = 0; w < store[0][0][j].size(); ++w)
      EXPECT_NEAR(std::abs(store[1][0][j][w] * 3.0 - store[0][0][j][w] * cplx(0.0, 2.0)), 0.0,
                  1e-12);

  ch = {Sine(6000, 6000, 500, 1, 0)};
  p.CalcSpectra(ch, store, flags);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0][6][2].size(), 1u);

  // With a stored series length a channel of another length is flagged and
  // left without windows.
  p.m_seriesLen = 6000;
  p.UpdateWindowCounts();
  ch = {Sine(6000, 6000, 500, 1, 0), Sine(5000, 6000, 500, 1, 0)};
  p.CalcSpectra(ch, store, flags);
  EXPECT_EQ(flags, (std::vector<bool>{true, false}));
  EXPECT_EQ(store[0][0][1].size(), 599u);
  EXPECT_TRUE(store[1][0][1].empty());
  EXPECT_EQ(ch[1].size(), 5000u);

  // A plan without targets computes nothing.
  CSpecPlan empty;
  ch = {Sine(100, 6000, 500, 1, 0)};
  empty.CalcSpectra(ch, store, flags);
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(ch[0].size(), 100u);
}

// The bundled vector transforms of site processing give the plan's spectra:
// a large offset with a steep trend (the line removed) and a sine about
// zero (the mean removed), calibrated by slot, every target and window.
TEST(Spectra, BundledTransformsMatchThePlan) {
  CSpecPlan p;
  ASSERT_TRUE(p.SetupForRate(6000, false, 0.0));
  for (CSpecLevel& l : p.m_levels)
    for (CSpecFreq& e : l.m_freqs)
      e.m_calib = {1.0, 2.0, cplx(0.5, -1.5), 1.0, 1.0, cplx(0.0, 2.0), 3.0};
  const size_t n = 6000;
  std::vector<float> trend = Sine(n, 6000, 37.0, 2.0, 0.3);
  for (size_t t = 0; t < n; ++t) trend[t] += static_cast<float>(1000.0 + 0.05 * t);
  const std::vector<float> sine = Sine(n, 6000, 210.0, 1.0, 1.0);

  mt_detail::SpecKernels kernels;
  kernels.Build(p, static_cast<int32_t>(n));
  mt_detail::SpecWork work;
  for (const auto& [series, slot] : {std::pair{trend, 2}, std::pair{sine, 5}}) {
    std::vector<std::vector<float>> channels = {series};
    SpecStore store;
    std::vector<bool> flags;
    p.CalcSpectra(channels, store, flags, {slot});
    std::vector<cplx> calib;
    for (const CSpecLevel& l : p.m_levels)
      for (const CSpecFreq& e : l.m_freqs) calib.push_back(e.m_calib[static_cast<size_t>(slot)]);
    std::vector<double> out(kernels.ChannelSize());
    kernels.Transform(series.data(), calib.data(), work, out.data());
    size_t target = 0, windows = 0;
    for (size_t k = 0; k < p.m_levels.size(); ++k)
      for (size_t j = 0; j < p.m_levels[k].m_freqs.size(); ++j, ++target) {
        const auto& expected = store[0][k][j];
        ASSERT_EQ(static_cast<size_t>(kernels.Windows(target)), expected.size()) << k << " " << j;
        double scale = 0.0;
        for (const cplx& v : expected) scale = std::max(scale, std::abs(v));
        const double* re = out.data() + kernels.Offset(target);
        const double* im = re + expected.size();
        for (size_t w = 0; w < expected.size(); ++w, ++windows)
          // Rounding of sums of samples near 1300 bounds the error where the
          // spectrum is small.
          ASSERT_NEAR(std::abs(cplx(re[w], im[w]) - expected[w]), 0.0,
                      1e-9 * scale + 1e-14 * 1300.0)
              << "slot " << slot << " level " << k << " entry " << j << " window " << w;
      }
    EXPECT_GT(windows, 1000u);
  }
}

}  // namespace
