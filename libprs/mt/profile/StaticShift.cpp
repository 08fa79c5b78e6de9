// Static-shift correction: site means, the polynomial trend along the
// profile and the factors.
#include "libprs/mt/profile/StaticShift.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace {

// Points of the reference curve.
constexpr int kRefPoints = 100;

// A mean counts only when it is finite and strictly above 0; GetAvgRho writes 0 for a mode with no
// value in the band, so such a site is refused here.
bool IsUsableMean(double rho) { return std::isfinite(rho) && rho > 0.0; }

// A fitted trend: log10 of the resistivity as a Legendre series in the
// offset mapped onto [-1, 1].
struct Trend {
  // centre and halfSpan map an offset onto u = (offset - centre) / halfSpan; for the fitted sites
  // u runs from -1 to 1.
  double centre = 0.0;
  double halfSpan = 1.0;
  std::vector<double> coefficients;

  // The series is fitted to log10 of the means, so raising 10 to it gives a resistivity. Offsets
  // beyond the fitted span give |u| > 1, and the polynomial is evaluated there as it stands.
  double At(double offset) const {
    const double u = (offset - centre) / halfSpan;
    return std::pow(10.0, EvalSeries(coefficients, static_cast<int32_t>(coefficients.size()), u));
  }
};

// Gives nothing when the sizes differ, the order is negative, any value is not finite and
// positive, any offset is not finite, or there are fewer distinct offsets than coefficients. An
// empty list is always refused, so callers may use front() after a fit succeeds.
std::optional<Trend> FitTrend(const std::vector<double>& offsets, const std::vector<double>& values,
                              int32_t filterOrder) {
  if (offsets.size() != values.size() || filterOrder < 0) return std::nullopt;
  if (!std::all_of(values.begin(), values.end(), IsUsableMean)) return std::nullopt;
  if (!std::all_of(offsets.begin(), offsets.end(), [](double x) { return std::isfinite(x); })) return std::nullopt;
  // A polynomial of M coefficients needs M distinct abscissae; with fewer
  // the normal matrix is singular.
  std::vector<double> distinct = offsets;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  const int32_t parameters = filterOrder + 1;
  // Example: filterOrder 2 needs 3 coefficients, so offsets {0, 0, 100} have only 2 distinct
  // values and give no fit.
  if (static_cast<int64_t>(distinct.size()) < parameters) return std::nullopt;

  Trend trend;
  // Example: offsets from 100 to 500 give centre 300 and halfSpan 200, so 100 maps to -1 and 500
  // to 1.
  trend.centre = (distinct.front() + distinct.back()) / 2.0;
  const double half = (distinct.back() - distinct.front()) / 2.0;
  // A single distinct offset (order 0) gives a half span of 0; using 1 avoids dividing by zero.
  trend.halfSpan = half > 0.0 ? half : 1.0;
  std::vector<double> u, y;
  u.reserve(offsets.size());
  y.reserve(values.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    u.push_back((offsets[i] - trend.centre) / trend.halfSpan);
    y.push_back(std::log10(values[i]));
  }
  // All sigmas are 1, so every site weighs the same in the least-squares fit.
  const std::vector<double> sigma(offsets.size(), 1.0);
  if (!LinearLsqFit(u, y, sigma, parameters, trend.coefficients)) return std::nullopt;
  return trend;
}

// The reference curve of a trend from the first listed offset towards the
// last one.
void ReferenceCurve(const Trend& trend, double first, double last, std::vector<double>& refOffsets,
                    std::vector<double>& refValues) {
  refOffsets.clear();
  refValues.clear();
  for (int g = 0; g < kRefPoints; ++g) {
    // The step is (last - first) / 100, so the curve stops one step short of last. Example: first
    // 0 and last 1000 give 0, 10, …, 990.
    const double x = first + g * (last - first) / kRefPoints;
    refOffsets.push_back(x);
    refValues.push_back(trend.At(x));
  }
}

// One mode's sites (by list position) with their offsets and means.
struct ModePoints {
  std::vector<size_t> sites;
  std::vector<double> offsets;
  std::vector<double> means;
};

}  // namespace

// Takes the arithmetic mean of the XY apparent resistivities, and of the YX ones unless the site
// is XY-only, over the closed band. A mode without a finite value gets 0.
void CMtStn::GetAvgRho(double freqMin, double freqMax) {
  double sums[2] = {0.0, 0.0};
  int counts[2] = {0, 0};
  const bool withYx = m_impRefType != ImpRefType::XyOnly;
  for (const CMtFreq& f : m_freqs) {
    // The negated test also skips a NaN frequency.
    if (!(f.m_freq >= freqMin && f.m_freq <= freqMax)) continue;
    double rho = 0.0;
    if (f.GetRhoXy(rho, nullptr, m_impRefType, 1.0) && std::isfinite(rho)) {
      sums[0] += rho;
      ++counts[0];
    }
    if (withYx && f.GetRhoYx(rho, nullptr, m_impRefType, 1.0) && std::isfinite(rho)) {
      sums[1] += rho;
      ++counts[1];
    }
  }
  m_staticShift[kSsXyAvgRho] = counts[0] ? sums[0] / counts[0] : 0.0;
  m_staticShift[kSsYxAvgRho] = counts[1] ? sums[1] / counts[1] : 0.0;
}

// Refreshes each enabled site's means, then fits an XY trend and a YX trend. Sites with an
// unusable mean go into fits.left. ref0 holds the curve's offsets, ref1 the XY trend and ref2 the
// YX trend along them.
StaticShiftFits SplineFilterStaticShift(int32_t filterOrder, std::vector<CMtStn>& sites, std::vector<double>& ref0,
                                        std::vector<double>& ref1, std::vector<double>& ref2, bool apply,
                                        const StaticShiftChoice& choice) {
  ref1.clear();
  ref2.clear();
  StaticShiftFits fits;
  // The range between the two frequencies given, whichever is the larger.
  const double freqMin = std::min(choice.freqMin, choice.freqMax);
  const double freqMax = std::max(choice.freqMin, choice.freqMax);
  // Factors are written for XY unless the mode is Yx, and for YX unless the mode is Xy; any other
  // mode sets both.
  const bool sets[2] = {choice.mode != StaticShiftMode::Yx, choice.mode != StaticShiftMode::Xy};
  ModePoints modes[2];  // XY, YX
  for (size_t k = 0; k < sites.size(); ++k) {
    CMtStn& s = sites[k];
    if (!s.m_enabled) continue;
    s.GetAvgRho(freqMin, freqMax);
    for (int m = 0; m < 2; ++m) {
      const double mean = s.m_staticShift[CMtStn::kSsXyAvgRho + m];
      // The YX mode of an XY-only site is neither fitted nor listed as left.
      if (m == 1 && s.m_impRefType == ImpRefType::XyOnly) continue;
      if (!IsUsableMean(mean)) {
        fits.left[m].push_back(k);
        continue;
      }
      modes[m].sites.push_back(k);
      modes[m].offsets.push_back(s.m_offset);
      modes[m].means.push_back(mean);
    }
  }

  // Each site gets the trend at its own offset; a site whose mean is 0 keeps
  // its factor, and so does every site in a mode the choice leaves out.
  const auto store = [&](const ModePoints& p, const Trend& trend, int m) {
    for (size_t i = 0; i < p.sites.size(); ++i) {
      CMtStn& s = sites[p.sites[i]];
      const double value = trend.At(p.offsets[i]);
      s.m_staticShift[CMtStn::kSsXyRefRho + m] = value;
      const double mean = s.m_staticShift[CMtStn::kSsXyAvgRho + m];
      // Example: a trend of 200 over a mean of 100 gives factor 2. The reference value is stored
      // even when apply is false.
      if (apply && sets[m] && mean != 0.0) s.m_staticShift[CMtStn::kSsXyFactor + m] = value / mean;
    }
  };

  ref0.clear();
  const std::optional<Trend> xy = FitTrend(modes[0].offsets, modes[0].means, filterOrder);
  if (xy) {
    // The XY curve goes into ref0 and ref1 for now; a successful YX fit replaces ref0 below.
    ReferenceCurve(*xy, modes[0].offsets.front(), modes[0].offsets.back(), ref0, ref1);
    store(modes[0], *xy, 0);
    fits.fitted[0] = true;
  }
  // Whether YX is handled at all depends only on the first site's reference type.
  if (sites.empty() || sites.front().m_impRefType == ImpRefType::XyOnly) {
    fits.left[1].clear();
    return fits;
  }
  const std::optional<Trend> yx = FitTrend(modes[1].offsets, modes[1].means, filterOrder);
  // When the YX fit fails, ref0 and ref1 keep the XY curve and ref2 stays empty.
  if (!yx) return fits;
  fits.fitted[1] = true;
  std::vector<double> offsets;
  ReferenceCurve(*yx, modes[1].offsets.front(), modes[1].offsets.back(), offsets, ref2);
  store(modes[1], *yx, 1);
  // Both curves are drawn over one list of offsets: the XY trend is given
  // at those of the YX curve.
  if (xy) {
    ref1.clear();
    for (double x : offsets) ref1.push_back(xy->At(x));
  }
  ref0 = std::move(offsets);
  return fits;
}

// On failure every output is left as it was; on success fitted holds the trend at each given
// offset.
bool FitProfileTrend(const std::vector<double>& offsets, const std::vector<double>& values,
                     std::vector<double>& fitted, std::vector<double>& refOffsets,
                     std::vector<double>& refValues, int32_t filterOrder) {
  const std::optional<Trend> trend = FitTrend(offsets, values, filterOrder);
  if (!trend) return false;
  fitted.clear();
  for (double x : offsets) fitted.push_back(trend->At(x));
  ReferenceCurve(*trend, offsets.front(), offsets.back(), refOffsets, refValues);
  return true;
}

// Solves the normal equations for Legendre coefficients with weights 1 / sigma². It fails on a
// size mismatch or a singular matrix.
bool LinearLsqFit(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& sigma,
                  int32_t parameters, std::vector<double>& coefficients) {
  if (parameters < 1 || y.size() != x.size() || sigma.size() != x.size()) return false;
  const size_t m = static_cast<size_t>(parameters);
  std::vector<std::vector<double>> normal(m, std::vector<double>(m, 0.0));
  std::vector<double> rhs(m, 0.0);
  std::vector<double> basis;
  for (size_t i = 0; i < x.size(); ++i) {
    LegendreBasis(x[i], basis, parameters);
    const double w = 1.0 / (sigma[i] * sigma[i]);
    for (size_t j = 0; j < m; ++j) {
      // Only the lower triangle is summed; the loop below mirrors it.
      for (size_t k = 0; k <= j; ++k) normal[j][k] += basis[j] * basis[k] * w;
      rhs[j] += y[i] * basis[j] * w;
    }
  }
  for (size_t j = 1; j < m; ++j) {
    for (size_t k = 0; k < j; ++k) normal[k][j] = normal[j][k];
  }
  if (!GaussJordan(normal, parameters, rhs)) return false;
  coefficients = std::move(rhs);
  return true;
}

// Gauss-Jordan elimination with full pivoting, done in place: a becomes its inverse and b the
// solution. On a zero or non-finite pivot it returns false, leaving a and b partly reduced.
bool GaussJordan(std::vector<std::vector<double>>& a, int32_t order, std::vector<double>& b) {
  if (order < 0 || a.size() != static_cast<size_t>(order) || b.size() != static_cast<size_t>(order)) return false;
  const size_t n = static_cast<size_t>(order);
  for (const auto& row : a) {
    if (row.size() != n) return false;
  }
  std::vector<size_t> indxr(n), indxc(n);
  std::vector<int> used(n, 0);
  for (size_t i = 0; i < n; ++i) {
    // Pivot: the largest element among the rows and columns not yet used,
    // a later one winning an equal value.
    double big = 0.0;
    size_t irow = 0, icol = 0;
    for (size_t j = 0; j < n; ++j) {
      if (used[j]) continue;
      for (size_t k = 0; k < n; ++k) {
        // Because big starts at 0 and ties pass (>=), a pivot is always chosen; an all-zero
        // remainder is caught by the pivot test below.
        if (!used[k] && std::fabs(a[j][k]) >= big) {
          big = std::fabs(a[j][k]);
          irow = j;
          icol = k;
        }
      }
    }
    ++used[icol];
    if (irow != icol) {
      std::swap(a[irow], a[icol]);
      std::swap(b[irow], b[icol]);
    }
    indxr[i] = irow;
    indxc[i] = icol;
    const double pivot = a[icol][icol];
    if (pivot == 0.0 || !std::isfinite(pivot)) return false;
    const double inverse = 1.0 / pivot;
    // Setting the pivot to 1 before the row is scaled leaves 1 / pivot in its place. Zeroing the
    // column entry in the other rows works the same way, so a builds up the inverse.
    a[icol][icol] = 1.0;
    for (double& v : a[icol]) v *= inverse;
    b[icol] *= inverse;
    for (size_t r = 0; r < n; ++r) {
      if (r == icol) continue;
      const double factor = a[r][icol];
      a[r][icol] = 0.0;
      for (size_t c = 0; c < n; ++c) a[r][c] -= a[icol][c] * factor;
      b[r] -= b[icol] * factor;
    }
  }
  // Undo the column interchanges in reverse order.
  for (size_t l = n; l-- > 0;) {
    if (indxr[l] == indxc[l]) continue;
    for (size_t k = 0; k < n; ++k) std::swap(a[k][indxr[l]], a[k][indxc[l]]);
  }
  return true;
}

void LegendreBasis(double x, std::vector<double>& out, int32_t count) {
  out.assign(static_cast<size_t>(std::max(count, 0)), 0.0);
  if (count < 1) return;
  out[0] = 1.0;
  if (count < 2) return;
  out[1] = x;
  for (int32_t k = 2; k < count; ++k) {
    const auto i = static_cast<size_t>(k);
    // The Bonnet recurrence. Example: x = 0.5 gives P0 = 1, P1 = 0.5, P2 = (3·0.5·0.5 - 1) / 2 =
    // -0.125.
    out[i] = ((2.0 * k - 1.0) * x * out[i - 1] - (k - 1.0) * out[i - 2]) / k;
  }
}

double EvalSeries(const std::vector<double>& coefficients, int32_t count, double x) {
  // Uses no more terms than there are coefficients; a count of 0 or less gives 0.
  const int32_t n = std::min(count, static_cast<int32_t>(coefficients.size()));
  std::vector<double> basis;
  LegendreBasis(x, basis, n);
  double sum = 0.0;
  for (int32_t j = 0; j < n; ++j) sum += coefficients[static_cast<size_t>(j)] * basis[static_cast<size_t>(j)];
  return sum;
}
