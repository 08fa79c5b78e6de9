// The EMAP section builder: site curves on a common frequency grid, the
// columns of the filtered curves and the Bostick transform.
#include "libprs/mt/profile/EmapSectionBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "libprs/mt/records/MtStn.h"
#include "libprs/mt/records/SiteList.h"

namespace {

constexpr double kDegPerRad = 180.0 / std::numbers::pi;
// Sites closer than this along the profile (from the first of a run) share a column.
constexpr double kMergeDistance = 10.0;
// Cell width of a site whose Ex dipole length is not above 0, metres.
constexpr double kDefaultDipole = 50.0;
// 2 pi mu0, with mu0 = 4 pi 1e-7 H/m.
constexpr double kTwoPiMu0 = 7.895683520871486e-06;

// A record gives a point of the XY curve: its RhoX flag is on, it holds data
// (a stack, or a tensor that is not empty) and its frequency can be put on a
// logarithmic axis.
bool IsXyPoint(const CMtFreq& r) {
  return r.m_bRhoX && (r.m_crossPow.Weight != 0.0 || !r.m_tensor.IsEmpty()) && r.m_freq > 0.0 &&
         std::isfinite(r.m_freq);
}

// y at g on the curve (x ascending): the end values beyond the ends, else
// linear between the neighbours x[k-1] <= g < x[k].
double CurveAt(const std::vector<double>& x, const std::vector<double>& y, double g) {
  if (g <= x.front()) return y.front();
  if (g >= x.back()) return y.back();
  for (size_t k = 1; k < x.size(); ++k) {
    if (x[k - 1] <= g && g < x[k]) return y[k - 1] + (y[k] - y[k - 1]) * (g - x[k - 1]) / (x[k] - x[k - 1]);
  }
  return y.back();
}

}  // namespace

bool CMtStn::GetSectionCurve(double fmin, double fmax, std::vector<double>& logFreq, std::vector<double>& logRho,
                             std::vector<double>& phase) const {
  if (!m_enabled) return false;
  logFreq.clear();
  logRho.clear();
  phase.clear();
  if (m_freqs.empty()) return true;
  if (fmin > fmax) std::swap(fmin, fmax);
  if (fmin == 0.0) fmin = m_freqs.back().m_freq;
  if (fmax == 0.0) fmax = m_freqs.front().m_freq;
  for (auto r = m_freqs.rbegin(); r != m_freqs.rend(); ++r) {
    const double f = r->m_freq;
    if (f < fmin || f > fmax || !IsXyPoint(*r)) continue;
    const CImpTensor z = r->HasStack() ? r->m_crossPow.CalcImpedance(false, m_impRefType) : r->m_tensor;
    logFreq.push_back(std::log10(f));
    logRho.push_back(std::log10(0.2 * std::norm(z.Zxy) / f));
    phase.push_back(std::atan2(z.Zxy.imag(), z.Zxy.real()) * kDegPerRad);
  }
  return true;
}

std::string BuildEmapSection(const std::vector<CMtStn>& sites, double smooth, double fmin, double fmax,
                             std::vector<SectionColumn>& columns) {
  // The common grid: every XY frequency of every enabled site.
  std::set<double> gridSet;
  for (const CMtStn& s : sites) {
    if (!s.m_enabled) continue;
    for (const CMtFreq& r : s.m_freqs) {
      if (IsXyPoint(r)) gridSet.insert(r.m_freq);
    }
  }
  if (gridSet.empty()) {
    columns.clear();
    return "";
  }
  if (fmin > fmax) std::swap(fmin, fmax);
  fmin = fmin == 0.0 ? *gridSet.begin() : std::max(fmin, *gridSet.begin());
  fmax = fmax == 0.0 ? *gridSet.rbegin() : std::min(fmax, *gridSet.rbegin());
  const std::vector<double> freqs(gridSet.begin(), gridSet.end());
  std::vector<double> logGrid;
  for (double f : freqs) logGrid.push_back(std::log10(f));

  // The enabled sites in profile order, near neighbours merged.
  std::vector<double> order;
  std::vector<int32_t> index;
  for (size_t i = 0; i < sites.size(); ++i) {
    if (!sites[i].m_enabled || !std::isfinite(sites[i].m_offset)) continue;
    order.push_back(sites[i].m_offset);
    index.push_back(static_cast<int32_t>(i));
  }
  SortWithIndex(order, index);
  MergeNearValues(order, index, kMergeDistance);

  std::vector<double> offsets, dipoles, elevations, fLow, fHigh;
  std::vector<std::string> names;
  std::vector<std::vector<std::complex<double>>> curves;
  std::vector<double> logF, logRho, phase;
  for (size_t k = 0; k < index.size(); ++k) {
    const CMtStn& s = sites[static_cast<size_t>(index[k])];
    // Only enabled sites are indexed: the curve is always made.
    (void)s.GetSectionCurve(fmin, fmax, logF, logRho, phase);
    // A site without a point in the band has no curve to put on the grid.
    if (logF.empty()) continue;
    const auto first = std::find_if(s.m_freqs.begin(), s.m_freqs.end(), IsXyPoint);
    const auto last = std::find_if(s.m_freqs.rbegin(), s.m_freqs.rend(), IsXyPoint);
    curves.emplace_back();
    InterpCurveToGrid(logGrid, logF, logRho, phase, curves.back());
    offsets.push_back(order[k]);
    dipoles.push_back(s.m_exDipole > 0.0 ? s.m_exDipole : kDefaultDipole);
    elevations.push_back(s.m_elev);
    fHigh.push_back(first->m_freq);
    fLow.push_back(last->m_freq);
    names.push_back(s.GetPageName(index[k]));
  }
  // The grid comes from a set (ascending) and every list above grows by one
  // entry per offset: nothing here can be refused.
  (void)CalcEmapSection(offsets, dipoles, elevations, freqs, curves, smooth, fLow, fHigh, columns);
  // The columns are the sites' in their order, less those without a Bostick
  // point: each takes the name of the site its offset was copied from.
  size_t k = 0;
  for (SectionColumn& c : columns) {
    while (k < offsets.size() && offsets[k] != c.offset) ++k;
    if (k < offsets.size()) c.name = names[k++];
  }
  return "";
}

void InterpCurveToGrid(const std::vector<double>& gridLogFreq, std::vector<double> logFreq,
                       std::vector<double> logRho, std::vector<double> phase,
                       std::vector<std::complex<double>>& out) {
  out.clear();
  const size_t n = std::min({logFreq.size(), logRho.size(), phase.size()});
  if (n == 0) return;
  logFreq.resize(n);
  logRho.resize(n);
  phase.resize(n);
  if (!std::is_sorted(logFreq.begin(), logFreq.end())) {
    // Both companions move with the frequencies (the sorts are stable alike).
    std::vector<double> keys = logFreq;
    SortAscWithIndex(keys, logRho);
    SortAscWithIndex(logFreq, phase);
  }
  out.reserve(gridLogFreq.size());
  for (double g : gridLogFreq) {
    const double amp = std::sqrt(std::pow(10.0, CurveAt(logFreq, logRho, g)));
    const double phi = CurveAt(logFreq, phase, g) / kDegPerRad;
    out.emplace_back(amp * std::cos(phi), amp * std::sin(phi));
  }
}

bool CalcEmapSection(const std::vector<double>& offsets, const std::vector<double>& dipoles,
                     const std::vector<double>& elevations, const std::vector<double>& freqs,
                     const std::vector<std::vector<std::complex<double>>>& curves, double smooth,
                     const std::vector<double>& fLow, const std::vector<double>& fHigh,
                     std::vector<SectionColumn>& columns) {
  const size_t n = offsets.size();
  const size_t m = freqs.size();
  for (size_t j = 1; j < m; ++j) {
    if (!(freqs[j - 1] < freqs[j])) return false;
  }
  if (dipoles.size() != n || elevations.size() != n || curves.size() != n || fLow.size() != n ||
      fHigh.size() != n) {
    return false;
  }
  for (const auto& c : curves) {
    if (c.size() != m) return false;
  }

  std::vector<double> re(n * m), im(n * m);
  for (size_t k = 0; k < n; ++k) {
    for (size_t j = 0; j < m; ++j) {
      re[k * m + j] = curves[k][j].real();
      im[k * m + j] = curves[k][j].imag();
    }
  }
  if (smooth > 0.0 && n >= 4) {
    if (smooth > 999.0) smooth = 1.0;
    std::vector<double> work(2 * n, -1.0);
    std::vector<double> outRe, outIm;
    if (EmapAdaptiveFilter(static_cast<int>(n), static_cast<int>(m), smooth, offsets, dipoles, freqs, work, re,
                           im, outRe, outIm)) {
      re = std::move(outRe);
      im = std::move(outIm);
    }
  }

  columns.clear();
  std::vector<double> rho(m), phase(m);
  for (size_t k = 0; k < n; ++k) {
    for (size_t j = 0; j < m; ++j) {
      const double a = re[k * m + j];
      const double b = im[k * m + j];
      rho[j] = a * a + b * b;
      // The one-argument arc tangent: the phase lies within -90 .. 90 degrees.
      phase[j] = std::atan(b / a) * kDegPerRad;
    }
    SectionColumn column;
    column.offset = offsets[k];
    column.elevation = elevations[k];
    if (BostickTransform(column, true, freqs, rho, phase, fLow[k], fHigh[k])) columns.push_back(std::move(column));
  }
  return true;
}

bool BostickTransform(SectionColumn& column, bool keepMonotonic, std::vector<double> freqs,
                      std::vector<double> rho, std::vector<double> phase, double fLow, double fHigh) {
  if (freqs.empty() || rho.size() != freqs.size() || phase.size() != freqs.size()) return false;
  if (freqs.back() > freqs.front()) SortDescWithIndex(freqs, rho, phase);
  std::vector<double>& depths = column.depths;
  std::vector<double>& values = column.values;
  depths.clear();
  values.clear();
  column.topDepth = -1.0;
  column.bottomDepth = -1.0;
  for (size_t i = 0; i < freqs.size(); ++i) {
    const double f = freqs[i];
    const double r = rho[i];
    const double ph = phase[i];
    if (!(ph > 1.0 && ph < 89.0 && f > 0.0 && r > 0.0)) continue;
    // Beyond the site's own frequencies its curve only continues its end
    // values (or its neighbours' through the filter): no value of its own.
    if ((fHigh != 0.0 && f > fHigh) || (fLow != 0.0 && f < fLow)) continue;
    // Niblett-Bostick: rho (1 - m) / (1 + m) with m = phase / 45 - 1.
    const double m = ph / 45.0 - 1.0;
    const double depth = std::sqrt(r / (f * kTwoPiMu0));
    values.push_back(r * (1.0 - m) / (1.0 + m));
    depths.push_back(depth);
    if (column.topDepth < 0.0 && fHigh != 0.0 && f <= fHigh) column.topDepth = depth;
    if (column.bottomDepth < 0.0 && fLow != 0.0 && f < fLow) column.bottomDepth = depth;
  }
  const double fFirst = freqs.front();
  const double fLast = freqs.back();
  if (std::fabs(fHigh - fFirst) / fFirst < 1.0) column.topDepth = -1.0;
  if (std::fabs(fLow - fLast) / fLast < 1.0) column.bottomDepth = -1.0;

  if (keepMonotonic && !depths.empty()) {
    std::vector<double> keptDepths{depths.front()};
    std::vector<double> keptValues{values.front()};
    for (size_t i = 1; i < depths.size(); ++i) {
      if (depths[i] >= keptDepths.back()) {
        keptDepths.push_back(depths[i]);
        keptValues.push_back(values[i]);
      }
    }
    depths = std::move(keptDepths);
    values = std::move(keptValues);
  }
  if (depths.empty()) return false;
  if (column.topDepth < 0.0 || column.topDepth < depths.front()) column.topDepth = depths.front();
  if (column.bottomDepth < 0.0 || column.bottomDepth > depths.back()) column.bottomDepth = depths.back();
  return true;
}

void SortAscWithIndex(std::vector<double>& keys, std::vector<double>& companion) {
  const size_t n = keys.size();
  const bool move = companion.size() == n;
  for (size_t p = 0; p + 1 < n; ++p) {
    for (size_t i = 0; i + 1 < n - p; ++i) {
      if (keys[i] > keys[i + 1]) {
        std::swap(keys[i], keys[i + 1]);
        if (move) std::swap(companion[i], companion[i + 1]);
      }
    }
  }
}

void SortDescWithIndex(std::vector<double>& keys, std::vector<double>& companion1,
                       std::vector<double>& companion2) {
  const size_t n = keys.size();
  const bool move1 = companion1.size() == n;
  const bool move2 = companion2.size() == n;
  for (size_t p = 0; p + 1 < n; ++p) {
    for (size_t i = 0; i + 1 < n - p; ++i) {
      if (keys[i] < keys[i + 1]) {
        std::swap(keys[i], keys[i + 1]);
        if (move1) std::swap(companion1[i], companion1[i + 1]);
        if (move2) std::swap(companion2[i], companion2[i + 1]);
      }
    }
  }
}
