// Round values along a linear axis: the values a reader would write on it
// by hand (0, 200, 400 ... rather than 70, 230, 390 ...).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

namespace plot_detail {

// The round values of an axis from lo to hi (either order) and their step.
struct RoundTicks {
  std::vector<double> values;  // ascending, every multiple of step within the span
  double step = 0.0;           // 1, 2 or 5 times a power of ten; 0 when there are none
  int decimals = 0;            // decimals that show the step
};

// The smallest step of 1, 2 or 5 times a power of ten that divides the span
// into at most maxParts parts, and its multiples from lo to hi (an end that
// lies within a millionth of a step of one counts as on it). None for a span
// that is not positive and finite or a maxParts below 1.
inline RoundTicks MakeRoundTicks(double lo, double hi, int maxParts) {
  RoundTicks ticks;
  if (lo > hi) std::swap(lo, hi);
  const double raw = (hi - lo) / maxParts;
  if (maxParts < 1 || !(raw > 0.0) || !std::isfinite(raw)) return ticks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  ticks.step = 10.0 * power;
  for (double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw * (1.0 - 1e-12)) {
      ticks.step = m * power;
      break;
    }
  }
  ticks.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(ticks.step) + 1e-9)));
  // The multiples within the span, counted so that a span far from 0,
  // where whole steps no longer tell apart, ends all the same.
  const double slack = ticks.step * 1e-6;
  const double first = std::ceil((lo - slack) / ticks.step);
  const double count = std::floor((hi + slack) / ticks.step) - first;
  for (int i = 0; i <= std::min(count, static_cast<double>(maxParts) + 1.0); ++i) {
    const double v = (first + i) * ticks.step;
    ticks.values.push_back(v == 0.0 ? 0.0 : v);  // never -0
  }
  return ticks;
}

}  // namespace plot_detail
