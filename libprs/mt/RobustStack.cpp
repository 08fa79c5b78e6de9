// Robust stacking of segment cross powers.
#include "libprs/mt/RobustStack.h"

#include <chrono>
#include <cmath>
#include <utility>

namespace {

constexpr int kEx = 0, kEy = 1, kHx = 2, kHy = 3;

// Multiple coherence (not squared) of channel e with the local Hx and Hy.
double MultipleCoherence(const CCrossPow& l, int e) {
  const double sxx = l.GetElement(kHx, kHx).real();
  const double syy = l.GetElement(kHy, kHy).real();
  const std::complex<double> sxy = l.GetElement(kHx, kHy);
  const double den = (sxx * syy - std::norm(sxy)) * l.GetElement(e, e).real();
  if (den <= 0.0) return 0.0;
  const std::complex<double> ex = l.GetElement(e, kHx);
  const std::complex<double> ey = l.GetElement(e, kHy);
  const double num = std::norm(ex) * syy + std::norm(ey) * sxx -
                     2.0 * std::real(ex * l.GetElement(kHy, e) * sxy);
  return std::sqrt(std::abs(num) / den);
}

// Quality of a stack: Ex-Hy coherency for the single-station type, else the
// product of the multiple coherences of Ex and Ey with the local H.
double Quality(const CCrossPow& l, ImpRefType refType) {
  if (refType == ImpRefType::SingleStation) return l.Coherency(kEx, kHy);
  return MultipleCoherence(l, kEx) * MultipleCoherence(l, kEy);
}

double Variance(const CCrossPow& l, ImpRefType refType) {
  const CImpTensor z = l.CalcImpedance(true, refType);
  return refType == ImpRefType::SingleStation ? z.VarZxy : z.VarZxy + z.VarZyx;
}

uint32_t SystemSeed() {
  try {
    std::random_device device;
    return device();
  } catch (...) {
    // No non-deterministic source: any seed serves, the order only needs to
    // be arbitrary.
    return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
}

// One phase of trial removals over [first, last): members with a positive
// weight are taken out of l in turn; a member whose removal makes the
// measure worse (helped(before, after)) is added back, any other is rejected
// by negating its weight. The phase ends when stop(before) holds at a
// member or when more than n * maxFraction members have been rejected.
// Returns the number rejected.
template <typename It, typename Measure, typename Stop, typename Helped>
int Phase(It first, It last, CCrossPow& l, double n, double maxFraction, Measure measure,
          Stop stop, Helped helped) {
  int rejected = 0;
  for (It it = first; it != last; ++it) {
    CCrossPow& m = *it;
    if (m.Weight <= 0.0) continue;
    const double before = measure(l);
    if (stop(before)) break;
    l.Remove(m);
    if (helped(before, measure(l))) {
      l.Add(m);
    } else {
      m.Weight = -m.Weight;
      ++rejected;
    }
    if (rejected > n * maxFraction) break;
  }
  return rejected;
}

CCrossPow Stack(std::vector<CCrossPow>& list, const CCrossPow* initial, ImpRefType refType,
                double maxFraction, double cohLimit, double varDrop, double minWeight,
                std::mt19937* rng) {
  CCrossPow l = initial ? *initial : SumCrossPowList(list, {});
  if (list.empty()) return l;
  auto quality = [refType](const CCrossPow& s) { return Quality(s, refType); };
  auto variance = [refType](const CCrossPow& s) { return Variance(s, refType); };
  const double v0 = variance(l);
  double n = static_cast<double>(list.size());
  for (int pass = 0; pass < 2; ++pass) {
    if (rng)
      ShuffleCrossPowList(list, *rng);
    else
      ShuffleCrossPowList(list);
    // Coherence phase, first to last: ties reject.
    n -= Phase(
        list.begin(), list.end(), l, n, maxFraction, quality,
        [&](double q) { return (pass == 1 && l.Weight < minWeight) || q > cohLimit; },
        [](double q, double after) { return q > after; });
    // Variance phase, last to first. With an initial variance of 0 the ratio
    // is not finite and never stops the phase.
    n -= Phase(
        list.rbegin(), list.rend(), l, n, maxFraction, variance,
        [&](double v) { return l.Weight < minWeight || (v0 != 0.0 && (1.0 - varDrop) > v / v0); },
        [](double v, double after) { return after > v; });
    std::erase_if(list, [](const CCrossPow& m) { return m.Weight < 0.0; });
  }
  return l;
}

}  // namespace

CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight, std::mt19937& rng) {
  return Stack(segments, initial, refType, maxFraction, cohLimit, varDrop, minWeight, &rng);
}

CCrossPow RobustStackCrossPow(std::vector<CCrossPow>& segments, const CCrossPow* initial,
                              ImpRefType refType, double maxFraction, double cohLimit, double varDrop,
                              double minWeight) {
  return Stack(segments, initial, refType, maxFraction, cohLimit, varDrop, minWeight, nullptr);
}

void ShuffleCrossPowList(std::vector<CCrossPow>& list, std::mt19937& rng) {
  for (size_t i = 1; i < list.size(); ++i) {
    std::uniform_int_distribution<size_t> pick(0, i);
    const size_t j = pick(rng);
    if (j != i) std::swap(list[i], list[j]);
  }
}

void ShuffleCrossPowList(std::vector<CCrossPow>& list) {
  std::mt19937 rng(SystemSeed());
  ShuffleCrossPowList(list, rng);
}
