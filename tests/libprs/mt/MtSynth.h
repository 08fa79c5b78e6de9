// Synthetic window spectra of an MT site with a known impedance and tipper,
// for checking the estimators against physics. Channels in stack order:
// Ex, Ey, Hx, Hy, Hz, Rx, Ry (remote H). All noise is circular complex
// Gaussian from a seeded engine.
#pragma once

#include <complex>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/ImpTensor.h"

namespace mtsynth {

using cplx = std::complex<double>;
using Spectra = std::vector<std::vector<cplx>>;

// Circular complex Gaussian with E|z|^2 = power.
inline cplx Gauss(std::mt19937& rng, double power = 1.0) {
  if (power <= 0.0) return {};
  std::normal_distribution<double> n(0.0, std::sqrt(power / 2.0));
  const double re = n(rng);
  return {re, n(rng)};
}

struct Model {
  CImpTensor z;
  cplx tx, ty;
  double hNoise = 0.0;   // power of the noise on the local Hx, Hy
  double eNoise = 0.0;   // power of the noise on Ex, Ey
  cplx eCorr;            // correlation of the Ey noise with the Ex noise
  double hzNoise = 0.0;  // power of the noise on Hz
  double rNoise = 0.0;   // power of the noise on the remote channels
};

// The true magnetic field (correlated Hx, Hy) and the remote channels, kept
// fixed across noise realisations so that error bars can be compared with
// the conditional spread of the estimates.
struct Sources {
  std::vector<cplx> hx, hy, rx, ry;
};

// How the field and the remote channels are made: Hy = coupling Hx + an
// independent part of power hyPower; each remote channel sees its local
// channel turned by a complex factor (a phase shift, as a remote box with
// another response would), plus noise.
struct SourceShape {
  cplx coupling = 0.4;
  double hyPower = 1.0;
  cplx rxFactor = 1.0, ryFactor = 1.0;
};

inline Sources MakeSources(int windows, double rNoise, std::mt19937& rng,
                           const SourceShape& shape = {}) {
  Sources s;
  for (int t = 0; t < windows; ++t) {
    const cplx bx = Gauss(rng), by = Gauss(rng, shape.hyPower);
    s.hx.push_back(bx);
    s.hy.push_back(by + shape.coupling * bx);
    s.rx.push_back(shape.rxFactor * s.hx.back() + Gauss(rng, rNoise));
    s.ry.push_back(shape.ryFactor * s.hy.back() + Gauss(rng, rNoise));
  }
  return s;
}

// Spectra of one realisation: E = Z H_true + noise, Hz = Tx Hx + Ty Hy +
// noise, the recorded local H = H_true + noise.
inline Spectra MakeSpectra(const Model& m, const Sources& s, std::mt19937& rng) {
  const size_t n = s.hx.size();
  Spectra sp(7, std::vector<cplx>(n));
  for (size_t t = 0; t < n; ++t) {
    const cplx hx = s.hx[t], hy = s.hy[t];
    const cplx nx = Gauss(rng, m.eNoise);
    const cplx ny = m.eCorr * nx + std::sqrt(1.0 - std::norm(m.eCorr)) * Gauss(rng, m.eNoise);
    sp[0][t] = m.z.Zxx * hx + m.z.Zxy * hy + nx;
    sp[1][t] = m.z.Zyx * hx + m.z.Zyy * hy + ny;
    sp[2][t] = hx + Gauss(rng, m.hNoise);
    sp[3][t] = hy + Gauss(rng, m.hNoise);
    sp[4][t] = m.tx * hx + m.ty * hy + Gauss(rng, m.hzNoise);
    sp[5][t] = s.rx[t];
    sp[6][t] = s.ry[t];
  }
  return sp;
}

// The stack of all windows (each of weight 1).
inline CCrossPow StackOf(const Spectra& sp) {
  CCrossPow total;
  std::vector<CCrossPow> segments;
  EXPECT_TRUE(CalcSegCrossPow(total, segments, sp, 0, 1));
  return total;
}

// A tensor with all four elements set (a 3-D-looking tensor in mV/km/nT).
inline CImpTensor TestTensor() {
  return CImpTensor(0.8, -0.3, 10.0, 7.0, -6.0, -9.0, -0.5, 0.6);
}

}  // namespace mtsynth
