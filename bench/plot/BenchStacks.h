// The cross-power stack of a site of known impedance, for the page benchmarks.
#pragma once

#include <array>
#include <complex>

#include "libprs/mt/estimation/CrossPow.h"

namespace bench_plot {

// A stack of three segments with E = Z H (Hx, then Hy, then some Ex noise),
// the remote channels a copy of H and a vertical field 0.2 Hx + 0.1 Hy.
inline CCrossPow SiteStack(std::complex<double> zxy, std::complex<double> zyx, double noise) {
  using cd = std::complex<double>;
  const std::array<std::array<cd, 7>, 3> segs = {{
      {0.0, zyx, 1.0, 0.0, 0.2, 1.0, 0.0},
      {zxy, 0.0, 0.0, 1.0, 0.1, 0.0, 1.0},
      {noise, 0.5 * noise, 0.0, 0.0, 0.0, 0.0, 0.0},
  }};
  CCrossPow s;
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd sum;
      for (const auto& x : segs) sum += x[i] * std::conj(x[j]);
      s.SetElement(i, j, sum / 3.0);
    }
  }
  s.Weight = 3.0;
  return s;
}

}  // namespace bench_plot
