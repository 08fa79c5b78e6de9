// Round values along a linear axis: the values a reader would write on it
// by hand (0, 200, 400 ... rather than 70, 230, 390 ...). Every page that
// picks the step of a linear axis picks it here.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace plot_detail {

// The least step of 1, 2 or 5 times a power of ten that is not below least;
// 0 for a least that is not positive and finite.
inline double RoundStepAtLeast(double least) {
  if (!(least > 0.0) || !std::isfinite(least)) return 0.0;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= least * (1.0 - 1e-12)) return m * power;
  }
  return 10.0 * power;
}

// The least round step that divides a span into at most maxParts parts and
// is not below least; 0 when there is none.
inline double RoundStep(double span, int maxParts, double least = 0.0) {
  if (maxParts < 1 || !(span > 0.0) || !std::isfinite(span)) return 0.0;
  return RoundStepAtLeast(std::max(span / maxParts, least));
}

// Decimals that show every multiple of a round step (0 for steps from 1 up).
inline int StepDecimals(double step) {
  if (!(step > 0.0) || !std::isfinite(step)) return 0;
  return std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
}

// Whether a step is round: 1, 2 or 5 times a power of ten, or, on an axis
// of degrees (angles), a whole multiple of 15 that divides a half turn (15,
// 30, 45, 90, 180) or a whole turn.
inline bool IsRoundStep(double step, bool degrees = false) {
  if (!(step > 0.0) || !std::isfinite(step)) return false;
  if (degrees) {
    for (double d : {15.0, 30.0, 45.0, 90.0, 180.0, 360.0}) {
      if (std::fabs(step - d) < 1e-9 * d) return true;
    }
  }
  return std::fabs(RoundStepAtLeast(step) - step) <= 1e-9 * step;
}

// The round values of an axis from lo to hi (either order) and their step.
struct RoundTicks {
  std::vector<double> values;  // ascending, every multiple of step within the span
  double step = 0.0;           // 1, 2 or 5 times a power of ten; 0 when there are none
  int decimals = 0;            // decimals that show the step
};

// The multiples of step from lo to hi (an end that lies within a millionth
// of a step of one counts as on it), at most most + 2 of them; none for a
// step that is not positive.
inline std::vector<double> StepMultiples(double lo, double hi, double step, int most) {
  std::vector<double> values;
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi)) return values;
  if (lo > hi) std::swap(lo, hi);
  // Counted so that a span far from 0, where whole steps no longer tell
  // apart, ends all the same.
  const double slack = step * 1e-6;
  const double first = std::ceil((lo - slack) / step);
  const double count = std::floor((hi + slack) / step) - first;
  for (int i = 0; i <= std::min(count, static_cast<double>(most) + 1.0); ++i) {
    const double v = (first + i) * step;
    values.push_back(v == 0.0 ? 0.0 : v);  // never -0
  }
  return values;
}

// The smallest round step that divides the span into at most maxParts
// parts (and is not below least), and its multiples from lo to hi. None for
// a span that is not positive and finite or a maxParts below 1.
inline RoundTicks MakeRoundTicks(double lo, double hi, int maxParts, double least = 0.0) {
  RoundTicks ticks;
  if (lo > hi) std::swap(lo, hi);
  ticks.step = RoundStep(hi - lo, maxParts, least);
  if (ticks.step == 0.0) return ticks;
  ticks.decimals = StepDecimals(ticks.step);
  ticks.values = StepMultiples(lo, hi, ticks.step, maxParts);
  return ticks;
}

// lo and hi moved out to the multiples of step that hold them (either kept
// where it lies within a millionth of a step of one); unchanged for a step
// that is not positive.
inline void SpanWholeSteps(double& lo, double& hi, double step) {
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(lo) || !std::isfinite(hi)) return;
  if (lo > hi) std::swap(lo, hi);
  const double slack = step * 1e-6;
  lo = std::floor((lo + slack) / step) * step + 0.0;
  hi = std::ceil((hi - slack) / step) * step + 0.0;
}

}  // namespace plot_detail
