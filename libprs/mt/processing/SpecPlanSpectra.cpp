// Window spectra of a record on a spectral plan: decimation, detrending and
// the single-frequency kernel sums. This is the inner loop of processing.
#include "libprs/mt/processing/SpecPlan.h"

#include <algorithm>
#include <cmath>
#include <vector>

using cplx = std::complex<double>;

namespace {

// Correlation of a window's samples with time above which the least-squares
// line is removed instead of the mean.
constexpr double kTrendCorrelation = 0.3;

// A level's series in double and its running sums for the trend of any
// window: sum x, sum t x and sum x^2 over samples 0 .. i-1, with x taken
// from an offset c (a window's mean, slope and spread do not depend on c;
// taking the first sample keeps the sums small, so differences of them lose
// no precision to a large DC level).
struct RunningSums {
  std::vector<double> x, s1, st, s2;
  double offset = 0.0;

  void Build(const std::vector<float>& series) {
    const size_t n = series.size();
    x.resize(n);
    s1.resize(n + 1);
    st.resize(n + 1);
    s2.resize(n + 1);
    const double c = n ? series[0] : 0.0;
    offset = c;
    double a1 = 0.0, at = 0.0, a2 = 0.0;
    s1[0] = st[0] = s2[0] = 0.0;
    for (size_t t = 0; t < n; ++t) {
      const double xt = series[t];
      const double v = xt - c;
      x[t] = xt;
      a1 += v;
      at += static_cast<double>(t) * v;
      a2 += v * v;
      s1[t + 1] = a1;
      st[t + 1] = at;
      s2[t + 1] = a2;
    }
  }
};

// The transform of the windows of one target over a series. With K the
// kernel, the window's detrended samples are x(t) - m - b (t - T/M), so
//   X = sum K x - m sum K - b (sum K t - (T/M) sum K);
// the trend's sums come from the running sums, and each window costs one
// complex dot product.
void TransformWindows(const RunningSums& sums,
                      const std::vector<cplx>& kernel, int32_t step, cplx calib,
                      std::vector<cplx>& out) {
  const size_t m = kernel.size();
  const double dm = static_cast<double>(m);
  const double sumT = dm * (dm - 1.0) / 2.0;
  const double sumTT = (dm - 1.0) * dm * (2.0 * dm - 1.0) / 6.0;
  const double stt = sumTT - sumT * sumT / dm;
  const double invM = 1.0 / dm, meanT = sumT / dm, invStt = stt > 0.0 ? 1.0 / stt : 0.0;
  cplx sumK = 0.0, sumKt = 0.0;
  for (size_t t = 0; t < m; ++t) {
    sumK += kernel[t];
    sumKt += kernel[t] * static_cast<double>(t);
  }
  const cplx sumKc = sumKt - (sumT / dm) * sumK;  // sum K (t - T/M)
  const double* k = reinterpret_cast<const double*>(kernel.data());

  for (size_t w = 0; w < out.size(); ++w) {
    const size_t a = w * static_cast<size_t>(step), b = a + m;
    const double* x = sums.x.data() + a;
    // Four partial sums each for the real and imaginary parts keep the
    // multiply-adds from waiting on one another.
    double r0 = 0.0, r1 = 0.0, r2 = 0.0, r3 = 0.0, i0 = 0.0, i1 = 0.0, i2 = 0.0, i3 = 0.0;
    size_t t = 0;
    for (; t + 3 < m; t += 4) {
      const double* kt = k + 2 * t;
      r0 += kt[0] * x[t];
      i0 += kt[1] * x[t];
      r1 += kt[2] * x[t + 1];
      i1 += kt[3] * x[t + 1];
      r2 += kt[4] * x[t + 2];
      i2 += kt[5] * x[t + 2];
      r3 += kt[6] * x[t + 3];
      i3 += kt[7] * x[t + 3];
    }
    for (; t < m; ++t) {
      r0 += k[2 * t] * x[t];
      i0 += k[2 * t + 1] * x[t];
    }
    const double sx = sums.s1[b] - sums.s1[a];
    const double stx = (sums.st[b] - sums.st[a]) - static_cast<double>(a) * sx;
    const double sxx = sums.s2[b] - sums.s2[a];
    const double mean = sums.offset + sx * invM;
    const double cross = stx - sx * meanT;
    const double spread = (sxx - sx * sx * invM) * stt;
    cplx value((r0 + r1) + (r2 + r3), (i0 + i1) + (i2 + i3));
    value -= mean * sumK;
    // The correlation |cross| / sqrt(spread) compared squared. A constant
    // window (spread 0) has no defined correlation: mean only.
    if (spread > 0.0 && cross * cross > kTrendCorrelation * kTrendCorrelation * spread)
      value -= (cross * invStt) * sumKc;
    out[w] = value * calib;
  }
}

// The windows of each target of the plan: the plan's own counts, or those
// of the shortest channel when the plan is for any length.
WindowCounts WindowCountsOf(const CSpecPlan& plan, const std::vector<std::vector<float>>& channels) {
  WindowCounts counts;
  if (plan.m_seriesLen == 0) {
    size_t shortest = channels.empty() ? 0 : channels[0].size();
    for (const auto& ch : channels) shortest = std::min(shortest, ch.size());
    plan.CountWindowsFor(static_cast<int32_t>(std::min<size_t>(shortest, INT32_MAX)), counts);
    return counts;
  }
  counts.resize(plan.m_levels.size());
  for (size_t k = 0; k < plan.m_levels.size(); ++k)
    for (const CSpecFreq& e : plan.m_levels[k].m_freqs) counts[k].push_back(e.m_windowCount);
  return counts;
}

// Room in store for counts windows of every target of nch channels.
void SizeStore(const CSpecPlan& plan, const WindowCounts& counts, size_t nch, SpecStore& store) {
  store.resize(nch);
  for (auto& perChannel : store) {
    perChannel.resize(plan.m_levels.size());
    for (size_t k = 0; k < plan.m_levels.size(); ++k) {
      perChannel[k].resize(plan.m_levels[k].m_freqs.size());
      for (size_t j = 0; j < plan.m_levels[k].m_freqs.size(); ++j)
        perChannel[k][j].resize(static_cast<size_t>(std::max(counts[k][j], 0)));
    }
  }
}

// A channel without spectra: no windows at any target.
void ClearWindows(std::vector<std::vector<std::vector<cplx>>>& perChannel) {
  for (auto& perLevel : perChannel)
    for (auto& windows : perLevel) windows.clear();
}

// The windows of every target of one level over the level's series (its
// running sums and length), calibrated for the channel's slot.
void TransformLevel(const CSpecLevel& level, const RunningSums& sums, size_t length, size_t slot,
                    std::vector<std::vector<cplx>>& perLevel) {
  const auto& entries = level.m_freqs;
  for (size_t j = 0; j < entries.size(); ++j) {
    const CSpecFreq& e = entries[j];
    std::vector<cplx>& out = perLevel[j];
    if (out.empty() || e.m_kernel.empty() || e.m_step <= 0) continue;
    // The counts use the nominal window length, never shorter than the
    // kernel; the check keeps a hand-made plan from reading past the end.
    const size_t need = (out.size() - 1) * static_cast<size_t>(e.m_step) + e.m_kernel.size();
    if (need > length) {
      out.clear();
      continue;
    }
    const cplx calib = slot < e.m_calib.size() ? e.m_calib[slot] : cplx(1.0);
    TransformWindows(sums, e.m_kernel, e.m_step, calib, out);
  }
}

}  // namespace

void DecimateBy2(const std::vector<double>& filter, std::vector<float>& series) {
  const size_t m = filter.size();
  const size_t n = series.size();
  if (m == 0 || n < m) {
    series.clear();
    return;
  }
  const size_t count = (n - m + 1) / 2;
  // Output i reads inputs 2i .. 2i + m - 1, all at or after i: the series is
  // overwritten from the front.
  for (size_t i = 0; i < count; ++i) {
    const float* x = series.data() + 2 * i + m - 1;
    double sum = 0.0;
    for (size_t t = 0; t < m; ++t) sum += filter[t] * x[-static_cast<ptrdiff_t>(t)];
    series[i] = static_cast<float>(sum);
  }
  series.resize(count);
}

void CSpecPlan::CalcSpectra(std::vector<std::vector<float>>& channels, SpecStore& store,
                            std::vector<bool>& flags, const std::vector<int32_t>& slots) const {
  if (m_levels.empty() || m_levels[0].m_freqs.empty()) {
    store.clear();
    return;
  }
  SizeStore(*this, WindowCountsOf(*this, channels), channels.size(), store);
  flags.assign(channels.size(), true);

  const int32_t level0 = GetLevelLength(0);
  RunningSums sums;
  for (size_t c = 0; c < channels.size(); ++c) {
    std::vector<float>& series = channels[c];
    if (m_seriesLen != 0 && static_cast<int64_t>(series.size()) != level0) {
      flags[c] = false;
      ClearWindows(store[c]);
      continue;
    }
    const size_t slot = c < slots.size() ? static_cast<size_t>(std::max(slots[c], 0)) : c;
    for (size_t k = 0; k < m_levels.size(); ++k) {
      if (k > 0) DecimateBy2(m_decimFilter, series);
      sums.Build(series);
      TransformLevel(m_levels[k], sums, series.size(), slot, store[c][k]);
    }
  }
}
