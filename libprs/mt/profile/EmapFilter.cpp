// The EMAP adaptive filter along the profile and its raised-cosine window
// weights.
//
// Each site is a cell of the profile as wide as its Ex dipole (the line
// segment its electric field averages over). At every frequency the filter
// looks for the window length W that equals smooth times the Bostick depth of
// the value it produces (K sqrt(rho / f), K = 355.88 smooth =
// smooth / sqrt(2 pi mu0)), never shorter than the deeper-reaching window of
// the previous frequency scaled by sqrt(f_prev / f). The match is found by
// relaxation, W <- W (1 - a + a Wn / N), whose step factor a grows while the
// mismatch keeps its sign and shrinks when it flips.
#include "libprs/mt/profile/EmapSectionBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// 1 / sqrt(2 pi mu0): K sqrt(rho / f) with K = this times the smoothing
// factor is that many Bostick depths.
constexpr double kDepthFactor = 355.88;
constexpr int kMaxPass = 100;
constexpr double kTolerance = 0.001;

}  // namespace

void HanningWeights(std::span<double> positions, std::span<const double> widths, double window, double centre) {
  const size_t n = std::min(positions.size(), widths.size());
  const double half = window / 2.0;
  const double twoPi = 2.0 * std::numbers::pi;
  double sum = 0.0;
  for (size_t k = 0; k < n; ++k) {
    const double d = positions[k] - centre;
    const double lo = d - widths[k] / 2.0;
    const double hi = d + widths[k] / 2.0;
    double weight = 0.0;
    if (lo <= -half && hi >= half) {
      weight = 1.0;  // the whole window lies in the cell
    } else {
      // The integral of 1 + cos(2 pi u / W) over the part of the cell inside
      // the window, divided by W.
      const double u1 = std::max(lo, -half);
      const double u2 = std::min(hi, half);
      if (u2 > u1) weight = (u2 - u1) / window + (std::sin(twoPi * u2 / window) - std::sin(twoPi * u1 / window)) / twoPi;
    }
    positions[k] = weight;
    sum += weight;
  }
  if (sum > 0.0) {
    for (size_t k = 0; k < n; ++k) positions[k] /= sum;
  }
}

bool EmapAdaptiveFilter(int n, int m, double smooth, const std::vector<double>& offsets,
                        const std::vector<double>& dipoles, const std::vector<double>& freqs,
                        std::vector<double>& work, const std::vector<double>& inRe,
                        const std::vector<double>& inIm, std::vector<double>& outRe,
                        std::vector<double>& outIm) {
  if (n < 0 || m < 0) return false;
  const size_t ns = static_cast<size_t>(n);
  const size_t ms = static_cast<size_t>(m);
  if (offsets.size() < ns || dipoles.size() < ns || freqs.size() < ms || work.size() < 2 * ns ||
      inRe.size() < ns * ms || inIm.size() < ns * ms) {
    return false;
  }
  outRe.assign(ns * ms, 0.0);
  outIm.assign(ns * ms, 0.0);

  const double k = kDepthFactor * smooth;
  double covered = 0.0;  // S: the profile length the cells cover
  for (size_t i = 0; i < ns; ++i) covered += std::fabs(dipoles[i]);
  const double wMax = 100.0 * covered;
  const double wSplit = 4.0 * covered;
  const std::span<double> weights(work.data(), ns);
  const std::span<double> widths(work.data() + ns, ns);

  // The step factor and the last mismatch carry across sites and frequencies.
  double alpha = 1.0;
  double deltaPrev = 0.0;
  for (size_t i = 0; i < ns; ++i) {
    const double li = dipoles[i];
    const double xi = offsets[i];
    double w = 0.0;      // window length
    double dPrev = 0.0;  // normalising length of the previous frequency's window
    double fPrev = 0.0;
    double wnPrev = 0.0;  // the previous pass's target length
    for (size_t j = 0; j < ms; ++j) {
      const double f = freqs[j];
      if (j == 0) {
        w = k * std::sqrt(std::norm(std::complex<double>(inRe[i * ms], inIm[i * ms])) / f);
        dPrev = w;
        fPrev = f;
        wnPrev = w;
      }
      double boxLength = 0.0;  // N: the length of a box window of the same peak weight
      int pass = 0;
      for (;;) {
        size_t lo = 0;
        size_t hi = ns;
        if (w >= wMax) {
          for (size_t c = 0; c < ns; ++c) weights[c] = dipoles[c] / covered;
          boxLength = covered;
          w = wMax;
        } else {
          // The cells from the first one reaching the window's left edge to
          // the first one reaching its right edge.
          const double left = xi - w / 2.0;
          const double right = xi + w / 2.0;
          lo = i;
          while (lo > 0 && offsets[lo] - dipoles[lo] / 2.0 > left) --lo;
          hi = i;
          while (hi + 1 < ns && offsets[hi] + dipoles[hi] / 2.0 < right) ++hi;
          ++hi;
          const size_t count = hi - lo;
          std::copy_n(offsets.begin() + static_cast<std::ptrdiff_t>(lo), count, weights.begin() + static_cast<std::ptrdiff_t>(lo));
          std::copy_n(dipoles.begin() + static_cast<std::ptrdiff_t>(lo), count, widths.begin() + static_cast<std::ptrdiff_t>(lo));
          HanningWeights(weights.subspan(lo, count), widths.subspan(lo, count), w, xi);
          double peak = 0.0;
          for (size_t c = lo; c < hi; ++c) peak = std::max(peak, weights[c] / dipoles[c]);
          boxLength = 1.0 / peak;
        }

        double re = 0.0;
        double im = 0.0;
        for (size_t c = lo; c < hi; ++c) {
          const double wc = static_cast<float>(weights[c]);
          re += wc * inRe[c * ms + j];
          im += wc * inIm[c * ms + j];
        }
        outRe[i * ms + j] = re;
        outIm[i * ms + j] = im;

        const double depth = k * std::sqrt((re * re + im * im) / f);
        const double wn = j == 0 ? depth : std::max(depth, dPrev * std::sqrt(fPrev / f));
        const double delta = 1.0 - wn / boxLength;
        double q = deltaPrev * delta;
        deltaPrev = delta;
        const bool repeated = wn == wnPrev;
        wnPrev = wn;
        if (pass > kMaxPass || std::fabs(delta) < kTolerance || (wn >= covered && repeated) ||
            (li >= wn && repeated)) {
          break;
        }
        if (q == 0.0) q = 1.0;
        if (w < wSplit) {
          if (q > 0.0) alpha *= 1.05;
          if (q < 0.0) alpha /= 1.05;
          alpha = std::clamp(alpha, 0.66666667, 1.5);
        } else {
          if (q > 0.0) alpha *= 2.5;
          if (q < 0.0) alpha /= 2.5;
          alpha = std::clamp(alpha, 0.1, 99.0);
        }
        w *= 1.0 - alpha + alpha * wn / boxLength;
        w = std::max(li, std::min(wMax, w));
        ++pass;
      }
      fPrev = f;
      if (pass <= kMaxPass) dPrev = boxLength;
    }
  }
  return true;
}
