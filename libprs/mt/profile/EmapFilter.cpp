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

// The cells of the profile and the constants of one filtering.
struct Profile {
  const std::vector<double>& offsets;  // cell centres
  const std::vector<double>& dipoles;  // cell widths
  size_t n = 0;          // sites
  double k = 0.0;        // K: a window of K sqrt(rho / f) is smooth Bostick depths
  double covered = 0.0;  // S: the profile length the cells cover
  double wMax = 0.0;     // the longest window, 100 S
  double wSplit = 0.0;   // from 4 S on the window changes in larger steps
};

// The input and output values, site-major (index k m + j).
struct Values {
  const std::vector<double>& inRe;
  const std::vector<double>& inIm;
  std::vector<double>& outRe;
  std::vector<double>& outIm;
  size_t m = 0;  // grid frequencies
};

// The step factor of the relaxation and the last relative mismatch: they
// carry across all sites and frequencies of one filtering.
struct Relaxation {
  double alpha = 1.0;
  double deltaPrev = 0.0;
};

// What one site carries from one grid frequency to the next.
struct SiteState {
  double w = 0.0;       // window length
  double dPrev = 0.0;   // normalising length of the previous frequency's window
  double fPrev = 0.0;   // the previous frequency
  double wnPrev = 0.0;  // the previous pass's target length
};

// The cells a window covers, [lo, hi), and the length N of a box window of
// the same peak weight.
struct Coverage {
  size_t lo = 0;
  size_t hi = 0;
  double boxLength = 0.0;
};

// The weights of the cells under the window of length w centred on site i,
// into weights[lo, hi) (widths is scratch). A window at or beyond the
// longest one covers every cell by its width, and w becomes the longest.
Coverage CellWeights(const Profile& p, size_t i, double& w, std::span<double> weights, std::span<double> widths) {
  if (w >= p.wMax) {
    for (size_t c = 0; c < p.n; ++c) weights[c] = p.dipoles[c] / p.covered;
    w = p.wMax;
    return {0, p.n, p.covered};
  }
  // The cells from the first one reaching the window's left edge to the
  // first one reaching its right edge.
  const double xi = p.offsets[i];
  const double left = xi - w / 2.0;
  const double right = xi + w / 2.0;
  size_t lo = i;
  while (lo > 0 && p.offsets[lo] - p.dipoles[lo] / 2.0 > left) --lo;
  size_t hi = i;
  while (hi + 1 < p.n && p.offsets[hi] + p.dipoles[hi] / 2.0 < right) ++hi;
  ++hi;
  const size_t count = hi - lo;
  std::copy_n(p.offsets.begin() + static_cast<std::ptrdiff_t>(lo), count, weights.begin() + static_cast<std::ptrdiff_t>(lo));
  std::copy_n(p.dipoles.begin() + static_cast<std::ptrdiff_t>(lo), count, widths.begin() + static_cast<std::ptrdiff_t>(lo));
  HanningWeights(weights.subspan(lo, count), widths.subspan(lo, count), w, xi);
  double peak = 0.0;
  for (size_t c = lo; c < hi; ++c) peak = std::max(peak, weights[c] / p.dipoles[c]);
  return {lo, hi, 1.0 / peak};
}

// A complex value as the filter sums it, part by part.
struct Parts {
  double re = 0.0;
  double im = 0.0;
};

// The filtered value at grid frequency j: the weighted sum of the covered
// sites' inputs, each weight first taken to single precision.
Parts FilteredValue(const Coverage& cells, std::span<const double> weights, size_t j, const Values& v) {
  Parts sum;
  for (size_t c = cells.lo; c < cells.hi; ++c) {
    const double wc = static_cast<float>(weights[c]);
    sum.re += wc * v.inRe[c * v.m + j];
    sum.im += wc * v.inIm[c * v.m + j];
  }
  return sum;
}

// The window has settled: too many passes, a mismatch below the tolerance,
// or a target that no longer changes while it covers the whole profile or
// lies within the site's own cell.
bool Settled(int pass, double delta, double wn, bool repeated, double li, double covered) {
  return pass > kMaxPass || std::fabs(delta) < kTolerance || (wn >= covered && repeated) || (li >= wn && repeated);
}

// The next window length: the step factor grows while the mismatch keeps
// its sign (q > 0) and shrinks when it flips, by small steps below 4 S and
// large ones above; the window moves by that factor towards the target and
// stays between the site's cell and the longest window.
double NextWindow(Relaxation& r, double q, double w, double wn, double boxLength, double li, const Profile& p) {
  if (q == 0.0) q = 1.0;
  if (w < p.wSplit) {
    if (q > 0.0) r.alpha *= 1.05;
    if (q < 0.0) r.alpha /= 1.05;
    r.alpha = std::clamp(r.alpha, 0.66666667, 1.5);
  } else {
    if (q > 0.0) r.alpha *= 2.5;
    if (q < 0.0) r.alpha /= 2.5;
    r.alpha = std::clamp(r.alpha, 0.1, 99.0);
  }
  w *= 1.0 - r.alpha + r.alpha * wn / boxLength;
  return std::max(li, std::min(p.wMax, w));
}

// Filters site i at grid frequency j (f): passes of weighting and window
// adjustment until the window settles.
void FilterAt(const Profile& p, size_t i, size_t j, double f, std::span<double> weights, std::span<double> widths,
              Values& v, SiteState& s, Relaxation& r) {
  const double li = p.dipoles[i];
  double boxLength = 0.0;
  int pass = 0;
  for (;;) {
    const Coverage cells = CellWeights(p, i, s.w, weights, widths);
    boxLength = cells.boxLength;
    const auto [re, im] = FilteredValue(cells, weights, j, v);
    v.outRe[i * v.m + j] = re;
    v.outIm[i * v.m + j] = im;
    const double depth = p.k * std::sqrt((re * re + im * im) / f);
    const double wn = j == 0 ? depth : std::max(depth, s.dPrev * std::sqrt(s.fPrev / f));
    const double delta = 1.0 - wn / boxLength;
    const double q = r.deltaPrev * delta;
    r.deltaPrev = delta;
    const bool repeated = wn == s.wnPrev;
    s.wnPrev = wn;
    if (Settled(pass, delta, wn, repeated, li, p.covered)) break;
    s.w = NextWindow(r, q, s.w, wn, boxLength, li, p);
    ++pass;
  }
  s.fPrev = f;
  if (pass <= kMaxPass) s.dPrev = boxLength;
}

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

  Profile p{offsets, dipoles, ns};
  p.k = kDepthFactor * smooth;
  for (size_t i = 0; i < ns; ++i) p.covered += std::fabs(dipoles[i]);
  p.wMax = 100.0 * p.covered;
  p.wSplit = 4.0 * p.covered;
  Values v{inRe, inIm, outRe, outIm, ms};
  const std::span<double> weights(work.data(), ns);
  const std::span<double> widths(work.data() + ns, ns);

  Relaxation r;
  for (size_t i = 0; i < ns && ms > 0; ++i) {
    // The first window is smooth Bostick depths of the site's own value at
    // the lowest frequency.
    const double w = p.k * std::sqrt(std::norm(std::complex<double>(inRe[i * ms], inIm[i * ms])) / freqs[0]);
    SiteState s{w, w, freqs[0], w};
    for (size_t j = 0; j < ms; ++j) FilterAt(p, i, j, freqs[j], weights, widths, v, s, r);
  }
  return true;
}
