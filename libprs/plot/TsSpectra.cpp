// Spectra of time-series records. The arithmetic keeps single precision
// where the display's numbers were always formed in it (samples, transform,
// sums of the detrending), so that a spectrum reads the same dB as before.
#include "libprs/plot/TsSpectra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace {

// The length a routine works on: 0 or more than there are means all.
std::size_t UsedLength(int64_t length, std::size_t available) {
  return length <= 0 || static_cast<uint64_t>(length) > available ? available : static_cast<std::size_t>(length);
}

bool IsPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::size_t LargestPowerOfTwoUpTo(std::size_t n) {
  if (n == 0) return 0;
  std::size_t p = 1;
  while (p <= n / 2) p *= 2;
  return p;
}

// Window value of sample j of n (kinds as ApplyWindow).
double WindowValue(int kind, std::size_t j, std::size_t n) {
  const double x = static_cast<double>(j);
  const double len = static_cast<double>(n);
  const double a = 2.0 * std::numbers::pi * x / len;
  switch (kind) {
    case 1:
      return 0.5 * (1.0 - std::cos(a));
    case 2:
      return 0.54 - 0.46 * std::cos(a);
    case 3:
      return 1.0 - std::fabs((x - (len - 2.0) / 2.0) / (len / 2.0));
    case 4: {
      const double u = (x - (len - 2.0) / 2.0) / (len / 2.0);
      return 1.0 - u * u;
    }
    case 5:
      return 0.42 - 0.5 * std::cos(a) + 0.08 * std::cos(2.0 * a);
    case 6:
      return 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2.0 * a) - 0.01168 * std::cos(3.0 * a);
    case 7: {
      if (n < 2) return 1.0;  // a single sample is its own centre
      const double u = (x - (len - 1.0) / 2.0) / (0.2 * (len - 1.0));
      return std::exp(-0.5 * u * u);
    }
    default:
      return 1.0;
  }
}

// Detrends (when asked) and windows the first n samples; the window's mean
// in single precision, 1 for kind 0.
float PrepareSamples(std::vector<float>& samples, int window, std::size_t n, bool detrend) {
  if (window == 0) return 1.0f;
  if (detrend) DetrendLinear(samples, static_cast<int32_t>(n));
  return static_cast<float>(ApplyWindow(samples, window, static_cast<int32_t>(n)));
}

// Turns a double into an int for axis arithmetic without overflow.
int ClampToInt(double v) {
  constexpr double kLimit = 1.0e9;
  return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

void CalcChannelSpectrumDb(const std::vector<float>& samples, std::vector<float>& out, int32_t& length,
                           double floorDb) {
  out.clear();
  const std::size_t n = samples.size();
  if (!(length >= 16 && static_cast<std::size_t>(length) < n)) {
    length = static_cast<int32_t>(std::min<std::size_t>(LargestPowerOfTwoUpTo(n), INT32_MAX));
  }
  thread_local std::vector<std::complex<float>> spectrum;
  if (length >= 1 && IsPowerOfTwo(static_cast<std::size_t>(length))) {
    // The tables of the last length serve the next channels and repaints.
    thread_local std::vector<float> cosTable;
    thread_local std::vector<float> sinTable;
    // A power of two, checked above: the transform cannot refuse.
    (void)CalcSpectrumFft(spectrum, kHannWindow, samples, length, true, cosTable, sinTable);
  } else {
    CalcSpectrumDft(spectrum, kHannWindow, samples, length, true);
  }
  const float floor = static_cast<float>(floorDb);
  out.reserve(spectrum.size());
  for (const std::complex<float>& x : spectrum) {
    const float magnitude = std::abs(x);
    const float db = 20.0f * static_cast<float>(std::log10(static_cast<double>(magnitude)));
    // A zero magnitude gives minus infinity, a damaged sample not a number.
    out.push_back(db >= floor ? db : floor);
  }
}

bool CalcSpectrumFft(std::vector<std::complex<float>>& out, int window, std::vector<float> samples,
                     int32_t length, bool detrend, std::vector<float>& cosTable, std::vector<float>& sinTable) {
  const std::size_t n = UsedLength(length, samples.size());
  if (!IsPowerOfTwo(n)) return false;
  // Scratch buffers kept per thread: a transform of 2^17 points would
  // otherwise map and fault in fresh pages for each of them on every call.
  thread_local std::vector<float> im;
  thread_local std::vector<float> ordered;
  thread_local std::vector<float> stageCos;
  thread_local std::vector<float> stageSin;
  std::vector<float>& re = samples;
  re.resize(n);
  im.assign(n, 0.0f);
  const float mean = PrepareSamples(re, window, n, detrend);

  if (cosTable.size() != n || sinTable.size() != n) {
    cosTable.resize(n);
    sinTable.resize(n);
    const float step = static_cast<float>(2.0 * std::numbers::pi / static_cast<double>(n));
    for (std::size_t k = 0; k < n; ++k) {
      const float angle = static_cast<float>(k) * step;
      cosTable[k] = static_cast<float>(std::cos(static_cast<double>(angle)));
      sinTable[k] = static_cast<float>(std::sin(static_cast<double>(angle)));
    }
  }

  // Bit-reversal permutation, written in order into a second buffer (the
  // imaginary parts are all zero yet and stay where they are).
  ordered.resize(n);
  for (std::size_t i = 0, j = 0; i < n; ++i) {
    ordered[i] = re[j];
    std::size_t m = n / 2;
    while (m >= 1 && m <= j) {
      j -= m;
      m /= 2;
    }
    j += m;
  }
  re.swap(ordered);  // the caller's copy becomes the next call's scratch
  // Butterflies, X_k = sum x_n e^(-2 pi i k n / L): the partner is multiplied
  // by cos t - i sin t.
  // The butterflies of one stage touch disjoint pairs, so they run block by
  // block over contiguous memory with the stage's factors side by side.
  stageCos.resize(n / 2);
  stageSin.resize(n / 2);
  for (std::size_t half = 1; half < n; half *= 2) {
    const std::size_t span = 2 * half;
    const std::size_t stride = n / span;
    for (std::size_t k = 0; k < half; ++k) {
      stageCos[k] = cosTable[k * stride];
      stageSin[k] = sinTable[k * stride];
    }
    const float* __restrict c = stageCos.data();
    const float* __restrict s = stageSin.data();
    for (std::size_t base = 0; base < n; base += span) {
      float* __restrict ra = re.data() + base;
      float* __restrict ia = im.data() + base;
      float* __restrict rb = ra + half;
      float* __restrict ib = ia + half;
      const float r0 = rb[0];
      const float i0 = ib[0];
      rb[0] = ra[0] - r0;
      ib[0] = ia[0] - i0;
      ra[0] += r0;
      ia[0] += i0;
      std::size_t k = 1;
#if defined(__SSE2__)
      for (; k + 4 <= half; k += 4) {
        const __m128 cv = _mm_loadu_ps(c + k);
        const __m128 sv = _mm_loadu_ps(s + k);
        const __m128 rbv = _mm_loadu_ps(rb + k);
        const __m128 ibv = _mm_loadu_ps(ib + k);
        const __m128 rav = _mm_loadu_ps(ra + k);
        const __m128 iav = _mm_loadu_ps(ia + k);
        const __m128 tr = _mm_add_ps(_mm_mul_ps(rbv, cv), _mm_mul_ps(ibv, sv));
        const __m128 ti = _mm_sub_ps(_mm_mul_ps(ibv, cv), _mm_mul_ps(rbv, sv));
        _mm_storeu_ps(rb + k, _mm_sub_ps(rav, tr));
        _mm_storeu_ps(ib + k, _mm_sub_ps(iav, ti));
        _mm_storeu_ps(ra + k, _mm_add_ps(rav, tr));
        _mm_storeu_ps(ia + k, _mm_add_ps(iav, ti));
      }
#endif
      for (; k < half; ++k) {
        const float tr = rb[k] * c[k] + ib[k] * s[k];
        const float ti = ib[k] * c[k] - rb[k] * s[k];
        rb[k] = ra[k] - tr;
        ib[k] = ia[k] - ti;
        ra[k] += tr;
        ia[k] += ti;
      }
    }
  }

  const float scale = static_cast<float>((2.0 / static_cast<double>(n)) / mean);
  out.resize(n / 2);
  for (std::size_t k = 0; k < n / 2; ++k) out[k] = {re[k] * scale, -im[k] * scale};
  return true;
}

void CalcSpectrumDft(std::vector<std::complex<float>>& out, int window, std::vector<float> samples,
                     int32_t length, bool detrend) {
  const std::size_t n = UsedLength(length, samples.size());
  const float mean = PrepareSamples(samples, window, n, detrend);
  out.assign(n / 2, std::complex<float>());
  for (std::size_t k = 0; k < n / 2; ++k) {
    std::complex<float>& sum = out[k];
    for (std::size_t j = 0; j < n; ++j) {
      // k * j taken modulo n keeps the angle exact for long transforms.
      const double angle = -2.0 * std::numbers::pi * static_cast<double>((k * j) % n) / static_cast<double>(n);
      const std::complex<double> term = static_cast<double>(samples[j]) * std::polar(1.0, angle);
      sum += std::complex<float>(term);
    }
  }
  const float scale = static_cast<float>((2.0 / static_cast<double>(n)) / mean);
  for (std::complex<float>& x : out) x *= scale;
}

void DetrendLinear(std::vector<float>& samples, int32_t count) {
  const std::size_t n = UsedLength(count, samples.size());
  if (n == 0) return;
  const double nd = static_cast<double>(n);
  const float nf = static_cast<float>(n);
  // Sums over t = 0 .. N-1: Sx = sum t, Stt = sum t^2 - Sx^2 / N (centred).
  const float sx = static_cast<float>(nd * (nd - 1.0) / 2.0);
  const float sumT2 = static_cast<float>(nd * (nd + 1.0) * (2.0 * nd + 1.0) / 6.0 - nd * nd);
  const float stt = sumT2 - sx * sx / nf;
  float sy = 0.0f;
  float syy = 0.0f;
  float sty = 0.0f;
  for (std::size_t t = 0; t < n; ++t) {
    const float y = samples[t];
    sy += y;
    syy += y * y;
    sty += static_cast<float>(t) * y;
  }
  const float cov = sty - sy * sx / nf;
  const float slope = cov / stt;
  const float intercept = sy / nf - slope * sx / nf;
  const float r = std::fabs(cov) / std::sqrt((syy - sy * sy / nf) * stt);
  if (r > 0.3f) {  // not a number (one sample, a constant record) subtracts the mean
    for (std::size_t t = 0; t < n; ++t) samples[t] -= intercept + slope * static_cast<float>(t);
  } else {
    const float mean = sy / nf;
    for (std::size_t t = 0; t < n; ++t) samples[t] -= mean;
  }
}

double ApplyWindow(std::vector<float>& samples, int window, int32_t count) {
  const std::size_t n = UsedLength(count, samples.size());
  if (window < 1 || window > 7 || n == 0) return 1.0;
  // The values of the last window and length serve the next channels.
  struct Table {
    int kind = 0;
    std::size_t length = 0;
    std::vector<float> values;
    double mean = 0.0;
  };
  thread_local Table table;
  if (table.kind != window || table.length != n) {
    table.values.resize(n);
    double sum = 0.0;
    for (std::size_t j = 0; j < n; ++j) {
      const double w = WindowValue(window, j, n);
      table.values[j] = static_cast<float>(w);
      sum += w;
    }
    table.kind = window;
    table.length = n;
    table.mean = sum / static_cast<double>(n);
  }
  const float* values = table.values.data();
  for (std::size_t j = 0; j < n; ++j) samples[j] *= values[j];
  return table.mean;
}

bool GetSpectraExtent(const std::vector<std::vector<float>>& spectra, double& lo, double& hi) {
  lo = std::numeric_limits<double>::infinity();
  hi = -std::numeric_limits<double>::infinity();
  for (const std::vector<float>& spectrum : spectra) {
    for (const float v : spectrum) {
      if (!std::isfinite(v)) continue;
      lo = std::min(lo, static_cast<double>(v));
      hi = std::max(hi, static_cast<double>(v));
    }
  }
  return lo <= hi;
}

std::pair<double, double> GetSpectraRange(const std::vector<std::vector<float>>& spectra) {
  double lo = 0.0;
  double hi = 0.0;
  if (!GetSpectraExtent(spectra, lo, hi)) lo = hi = 0.0;  // no values
  const int low = ClampToInt(std::floor(lo)) / 10 * 10;
  const int high = ClampToInt(std::ceil(hi)) / 10 * 10;
  return {lo < 0.0 ? low - 10 : low, hi >= 0.0 ? high + 10 : high};
}
