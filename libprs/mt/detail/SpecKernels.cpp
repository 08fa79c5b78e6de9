// Vector forms of the spectra, decimation and segment cross-power loops.
// Each loop is written once for four-wide double vectors (GCC vector
// extensions) and compiled twice: for the baseline instruction set, where a
// four-wide vector is a pair of SSE2 registers, and for AVX2 with FMA; the
// processor picks at run time. A run uses one of the two throughout, so
// results do not depend on how the work is split over threads.
#include "libprs/mt/detail/SpecKernels.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/processing/SpecPlan.h"

namespace mt_detail {

namespace {

using cplx = std::complex<double>;
typedef double V4 __attribute__((vector_size(32)));

// Correlation of a window's samples with time above which the least-squares
// line is removed instead of the mean.
constexpr double kTrendCorrelation = 0.3;
// Zero samples kept after a series' end, so that a window's last block of
// four and the decimation's last outputs read no further.
constexpr size_t kPad = 8;
// Targets whose kernels run in one pass.
constexpr size_t kMaxBundle = 3;

#define ZR7_INLINE inline __attribute__((always_inline))

// Four doubles from any address (a vector by value would change the
// calling convention between the two compiled forms, so none is returned).
ZR7_INLINE void Load(V4& v, const double* p) { std::memcpy(&v, p, sizeof v); }

ZR7_INLINE double Sum(const V4& v) { return (v[0] + v[1]) + (v[2] + v[3]); }

// The windows of one bundle over a level series x (kPad zeros after its
// end) whose first sample is c: the kernel sums and the window's sums of x,
// t x and x^2 for the trend in one pass, all of x - c.
template <int NT>
ZR7_INLINE void BundleBody(const SpecBundle& b, const double* xs, double c, const cplx* calib,
                           double* const* re, double* const* im) {
  const int blocks = (b.taps + 3) / 4;
  const int tail = b.taps - 4 * (blocks - 1);
  V4 mask = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < tail; ++i) mask[i] = 1.0;
  const V4 cv = {c, c, c, c};
  const V4 four = {4.0, 4.0, 4.0, 4.0};
  const double* kernel = b.kernel.data();
  cplx factor[NT], sumK[NT], sumKc[NT];
  for (int q = 0; q < NT; ++q) {
    factor[q] = calib[b.targets[static_cast<size_t>(q)]];
    sumK[q] = b.sumK[static_cast<size_t>(q)];
    sumKc[q] = b.sumKc[static_cast<size_t>(q)];
  }
  const double limit = kTrendCorrelation * kTrendCorrelation;
  for (int w = 0; w < b.windows; ++w) {
    const double* x = xs + static_cast<size_t>(w) * static_cast<size_t>(b.step);
    V4 acc[2 * NT];
#pragma GCC unroll 8
    for (int q = 0; q < 2 * NT; ++q) acc[q] = V4{0.0, 0.0, 0.0, 0.0};
    V4 s1 = {0.0, 0.0, 0.0, 0.0}, st = s1, s2 = s1, t = {0.0, 1.0, 2.0, 3.0};
    // The last block holds 1 to 4 of the window's samples: masked.
    auto block = [&](int i, const V4& keep) __attribute__((always_inline)) {
      V4 v;
      Load(v, x + 4 * i);
      v = (v - cv) * keep;
      const double* k = kernel + static_cast<size_t>(i) * 8 * NT;
#pragma GCC unroll 8
      for (int q = 0; q < 2 * NT; ++q) {
        V4 kq;
        Load(kq, k + 4 * q);
        acc[q] += kq * v;
      }
      s1 += v;
      st += t * v;
      s2 += v * v;
      t += four;
    };
    const V4 all = {1.0, 1.0, 1.0, 1.0};
    for (int i = 0; i < blocks - 1; ++i) block(i, all);
    block(blocks - 1, mask);
    const double sx = Sum(s1), stx = Sum(st), sxx = Sum(s2);
    const double cross = stx - sx * b.meanT;
    const double spread = (sxx - sx * sx * b.invM) * b.stt;
    // The correlation |cross| / sqrt(spread) compared squared. A constant
    // window (spread 0) has no defined correlation: mean only.
    const bool trend = spread > 0.0 && cross * cross > limit * spread;
    const double mean = sx * b.invM;
    const double slope = cross * b.invStt;
#pragma GCC unroll 4
    for (int q = 0; q < NT; ++q) {
      cplx value(Sum(acc[2 * q]), Sum(acc[2 * q + 1]));
      value -= mean * sumK[q];
      if (trend) value -= slope * sumKc[q];
      value *= factor[q];
      re[q][w] = value.real();
      im[q][w] = value.imag();
    }
  }
}

ZR7_INLINE void BundleAny(const SpecBundle& b, const double* xs, double c, const cplx* calib,
                          double* const* re, double* const* im) {
  switch (b.targets.size()) {
    case 1: BundleBody<1>(b, xs, c, calib, re, im); break;
    case 2: BundleBody<2>(b, xs, c, calib, re, im); break;
    default: BundleBody<3>(b, xs, c, calib, re, im); break;
  }
}

// Output i = sum_t h[t] x[2i + m - 1 - t], four outputs at once from the
// even and odd samples split apart; the sum runs over t in order. M > 0 is
// the tap count when known here (the plan's 11), 0 for any other.
template <size_t M>
ZR7_INLINE size_t DecimateBody(const double* h, size_t m, double* x, size_t n, double* ev,
                               double* od) {
  if constexpr (M > 0) m = M;
  if (m == 0) {
    std::fill(x, x + kPad, 0.0);
    return 0;
  }
  const size_t count = n >= m ? (n - m + 1) / 2 : 0;
  for (size_t i = 0; i < n / 2; ++i) {
    ev[i] = x[2 * i];
    od[i] = x[2 * i + 1];
  }
  if (n % 2) ev[n / 2] = x[n - 1];
  for (size_t i = 0; i < count; i += 4) {
    V4 acc = {0.0, 0.0, 0.0, 0.0};
#pragma GCC unroll 16
    for (size_t t = 0; t < m; ++t) {
      const size_t d = m - 1 - t;  // 2i + d
      const double* src = (d % 2 == 0) ? ev + i + d / 2 : od + i + (d - 1) / 2;
      const double ht = h[t];
      V4 v;
      Load(v, src);
      acc += V4{ht, ht, ht, ht} * v;
    }
    for (size_t k = 0; k < 4 && i + k < count; ++k) x[i + k] = static_cast<float>(acc[k]);
  }
  std::fill(x + count, x + count + kPad, 0.0);
  return count;
}

ZR7_INLINE size_t DecimateAny(const double* h, size_t m, double* x, size_t n, double* ev,
                              double* od) {
  return m == 11 ? DecimateBody<11>(h, m, x, n, ev, od) : DecimateBody<0>(h, m, x, n, ev, od);
}

ZR7_INLINE void CrossBody(const double* const* re, const double* const* im, int nch, size_t first,
                          size_t count, SegmentSums& s) {
  const double inv = 1.0 / static_cast<double>(count);
  for (int i = 0; i < nch; ++i) {
    const double* ar = re[i] + first;
    const double* ai = im[i] + first;
    for (int j = i; j < nch; ++j) {
      const double* br = re[j] + first;
      const double* bi = im[j] + first;
      // x_i conj x_j = (ar br + ai bi) + i (ai br - ar bi)
      V4 pr = {0.0, 0.0, 0.0, 0.0}, pi = pr;
      size_t t = 0;
      for (; t + 4 <= count; t += 4) {
        V4 xr, xi, yr, yi;
        Load(xr, ar + t);
        Load(xi, ai + t);
        Load(yr, br + t);
        Load(yi, bi + t);
        pr += xr * yr + xi * yi;
        pi += xi * yr - xr * yi;
      }
      double r = Sum(pr), q = Sum(pi);
      for (; t < count; ++t) {
        r += ar[t] * br[t] + ai[t] * bi[t];
        q += ai[t] * br[t] - ar[t] * bi[t];
      }
      if (i == j) {
        s.m[static_cast<size_t>(i * kSlots + i)] = r * inv;
      } else {
        s.m[static_cast<size_t>(j * kSlots + i)] = r * inv;
        s.m[static_cast<size_t>(i * kSlots + j)] = q * inv;
      }
    }
  }
}

// The two compiled forms of each loop.
__attribute__((target("avx2,fma"))) void BundleWide(const SpecBundle& b, const double* xs, double c,
                                                    const cplx* calib, double* const* re,
                                                    double* const* im) {
  BundleAny(b, xs, c, calib, re, im);
}
void BundleBase(const SpecBundle& b, const double* xs, double c, const cplx* calib,
                double* const* re, double* const* im) {
  BundleAny(b, xs, c, calib, re, im);
}
__attribute__((target("avx2,fma"))) size_t DecimateWide(const double* h, size_t m, double* x,
                                                        size_t n, double* ev, double* od) {
  return DecimateAny(h, m, x, n, ev, od);
}
size_t DecimateBase(const double* h, size_t m, double* x, size_t n, double* ev, double* od) {
  return DecimateAny(h, m, x, n, ev, od);
}
__attribute__((target("avx2,fma"))) void CrossWide(const double* const* re, const double* const* im,
                                                   int nch, size_t first, size_t count,
                                                   SegmentSums& s) {
  CrossBody(re, im, nch, first, count, s);
}
void CrossBase(const double* const* re, const double* const* im, int nch, size_t first,
               size_t count, SegmentSums& s) {
  CrossBody(re, im, nch, first, count, s);
}

bool Wide() {
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  }();
  return wide;
}

SpecBundle MakeBundle(int32_t level, const CSpecFreq& e, int32_t windows) {
  SpecBundle b;
  b.level = level;
  b.taps = static_cast<int32_t>(e.m_kernel.size());
  b.step = e.m_step;
  b.windows = windows;
  const double dm = b.taps;
  const double sumT = dm * (dm - 1.0) / 2.0;
  const double sumTT = (dm - 1.0) * dm * (2.0 * dm - 1.0) / 6.0;
  b.stt = sumTT - sumT * sumT / dm;
  b.invM = 1.0 / dm;
  b.meanT = sumT / dm;
  b.invStt = b.stt > 0.0 ? 1.0 / b.stt : 0.0;
  return b;
}

void AddToBundle(SpecBundle& b, int32_t target, const CSpecFreq& e) {
  b.targets.push_back(target);
  const double dm = b.taps;
  cplx sumK = 0.0, sumKt = 0.0;
  for (size_t t = 0; t < e.m_kernel.size(); ++t) {
    sumK += e.m_kernel[t];
    sumKt += e.m_kernel[t] * static_cast<double>(t);
  }
  b.sumK.push_back(sumK);
  b.sumKc.push_back(sumKt - ((dm - 1.0) / 2.0) * sumK);
}

void InterleaveKernels(SpecBundle& b, const std::vector<const CSpecFreq*>& entries) {
  const size_t nt = b.targets.size();
  const size_t blocks = (static_cast<size_t>(b.taps) + 3) / 4;
  b.kernel.assign(blocks * nt * 8, 0.0);
  for (size_t q = 0; q < nt; ++q) {
    const auto& k = entries[static_cast<size_t>(b.targets[q])]->m_kernel;
    for (size_t n = 0; n < k.size(); ++n) {
      const size_t base = (n / 4) * nt * 8 + q * 8 + n % 4;
      b.kernel[base] = k[n].real();
      b.kernel[base + 4] = k[n].imag();
    }
  }
}

}  // namespace

void SpecKernels::Build(const CSpecPlan& plan, int32_t length) {
  m_length = std::max(length, 0);
  m_filter = plan.m_decimFilter;
  m_windows.clear();
  m_offsets.clear();
  m_bundles.clear();
  m_channelSize = 0;
  m_lastLevel = -1;
  WindowCounts counts;
  plan.CountWindowsFor(m_length, counts);
  const auto lengths = plan.LevelLengthsFor(m_length);
  std::vector<const CSpecFreq*> entries;
  for (size_t k = 0; k < plan.m_levels.size(); ++k) {
    const auto level = static_cast<int32_t>(k);
    for (size_t j = 0; j < plan.m_levels[k].m_freqs.size(); ++j) {
      const CSpecFreq& e = plan.m_levels[k].m_freqs[j];
      const auto target = static_cast<int32_t>(entries.size());
      entries.push_back(&e);
      int32_t windows = std::max(counts[k][j], 0);
      // The counts use the nominal window length, never shorter than the
      // kernel; the check keeps a hand-made plan from reading past the end.
      if (windows > 0 && (e.m_kernel.empty() || e.m_step <= 0 ||
                          (windows - 1) * int64_t{e.m_step} + static_cast<int64_t>(e.m_kernel.size()) >
                              lengths[k]))
        windows = 0;
      m_windows.push_back(windows);
      m_offsets.push_back(m_channelSize);
      m_channelSize += 2 * static_cast<size_t>(windows);
      if (windows == 0) continue;
      SpecBundle* last = m_bundles.empty() ? nullptr : &m_bundles.back();
      if (!last || last->level != level || last->taps != static_cast<int32_t>(e.m_kernel.size()) ||
          last->step != e.m_step || last->windows != windows || last->targets.size() == kMaxBundle) {
        m_bundles.push_back(MakeBundle(level, e, windows));
        last = &m_bundles.back();
      }
      AddToBundle(*last, target, e);
      m_lastLevel = level;
    }
  }
  for (SpecBundle& b : m_bundles) InterleaveKernels(b, entries);
}

void SpecKernels::Transform(const float* series, const cplx* calib, SpecWork& work,
                            double* out, size_t stride) const {
  if (m_bundles.empty()) return;
  const size_t n0 = static_cast<size_t>(m_length);
  work.x.resize(n0 + kPad);
  work.even.resize(n0 / 2 + 2 * kPad);
  work.odd.resize(n0 / 2 + 2 * kPad);
  double* x = work.x.data();
  if (stride == 1)
    std::copy(series, series + n0, x);
  else
    for (size_t i = 0; i < n0; ++i) x[i] = series[i * stride];
  std::fill(x + n0, x + n0 + kPad, 0.0);
  const bool wide = Wide();
  size_t n = n0;
  size_t next = 0;
  for (int32_t k = 0; k <= m_lastLevel; ++k) {
    if (k > 0) {
      n = wide ? DecimateWide(m_filter.data(), m_filter.size(), x, n, work.even.data(), work.odd.data())
               : DecimateBase(m_filter.data(), m_filter.size(), x, n, work.even.data(), work.odd.data());
    }
    const double c = n ? x[0] : 0.0;
    for (; next < m_bundles.size() && m_bundles[next].level == k; ++next) {
      const SpecBundle& b = m_bundles[next];
      double* re[kMaxBundle];
      double* im[kMaxBundle];
      for (size_t q = 0; q < b.targets.size(); ++q) {
        const auto t = static_cast<size_t>(b.targets[q]);
        re[q] = out + m_offsets[t];
        im[q] = re[q] + m_windows[t];
      }
      if (wide)
        BundleWide(b, x, c, calib, re, im);
      else
        BundleBase(b, x, c, calib, re, im);
    }
  }
}

void SegmentCrossPowers(const double* const* re, const double* const* im, int nch, size_t nw,
                        size_t groupSize, std::vector<SegmentSums>& out) {
  const size_t size = groupSize == 0 ? nw : groupSize;
  nch = std::clamp(nch, 0, kSlots);
  const bool wide = Wide();
  for (size_t first = 0; first < nw || (first == 0 && groupSize == 0); first += size) {
    SegmentSums s;
    s.count = static_cast<int32_t>(std::min(size, nw - first));
    if (s.count > 0) {
      if (wide)
        CrossWide(re, im, nch, first, static_cast<size_t>(s.count), s);
      else
        CrossBase(re, im, nch, first, static_cast<size_t>(s.count), s);
    }
    out.push_back(s);
    if (nw == 0) break;
  }
}

void ToCrossPow(const SegmentSums& s, double windowWeight, CCrossPow& out) {
  if (out.Size() != kSlots) out.Init(kSlots);
  out.Weight = static_cast<double>(s.count) * windowWeight;
  for (size_t i = 0; i < static_cast<size_t>(kSlots); ++i)
    std::copy_n(s.m.begin() + static_cast<ptrdiff_t>(i * kSlots), kSlots, out.Matrix[i].begin());
}

void AdviseLargePages(void* data, size_t bytes) {
#ifdef MADV_HUGEPAGE
  constexpr uintptr_t kLarge = uintptr_t{2} << 20;
  const auto begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLarge - 1);
  // Advice only: a system without large pages refuses it and nothing changes.
  if (data && end > begin) (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void PrepareToWrite(void* data, size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
  const auto end = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
  // Advice only: an older system refuses it and the pages come one by one.
  if (data && end > begin)
    (void)::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

size_t DecimateInPlace(const std::vector<double>& h, double* x, size_t n, SpecWork& work) {
  work.even.resize(n / 2 + 2 * kPad);
  work.odd.resize(n / 2 + 2 * kPad);
  return Wide() ? DecimateWide(h.data(), h.size(), x, n, work.even.data(), work.odd.data())
                : DecimateBase(h.data(), h.size(), x, n, work.even.data(), work.odd.data());
}

}  // namespace mt_detail
