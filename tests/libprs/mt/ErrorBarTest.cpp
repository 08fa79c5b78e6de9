// Error bars of the transfer functions and of every quantity derived from
// them: the covariance model against a seeded Monte Carlo simulation, and the
// first-order propagation of each quantity against a finite-difference
// Jacobian of the quantity itself.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "MtSynth.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

using cplx = std::complex<double>;
using namespace mtsynth;
constexpr double kDeg = 180.0 / std::numbers::pi;

// The four elements in the order Zxx, Zxy, Zyx, Zyy.
std::array<cplx, 4> Elements(const CImpTensor& z) { return {z.Zxx, z.Zxy, z.Zyx, z.Zyy}; }
CImpTensor FromElements(const std::array<cplx, 4>& e) {
  CImpTensor z;
  z.Zxx = e[0], z.Zxy = e[1], z.Zyx = e[2], z.Zyy = e[3];
  return z;
}

using Cov4 = std::array<std::array<cplx, 4>, 4>;

// The covariance model E[dZ_k conj(dZ_l)] of an estimate, from the stack's
// building blocks.
Cov4 ModelCovariance(const CCrossPow& cp, const CImpTensor& z, int ref) {
  const double fw = cp.GetRefDetPower(ImpRefType{ref}) * cp.Weight;
  const double a = cp.GetResidualEx(z), b = cp.GetResidualEy(z);
  const cplx rxy = cp.GetResidualExEy(z);
  const double c = cp.GetRefQuadX(ImpRefType{ref}), d = cp.GetRefQuadY(ImpRefType{ref});
  const cplx x = cp.GetRefQuadXY(ImpRefType{ref});
  Cov4 m{};
  m[0][0] = a * c / fw, m[1][1] = a * d / fw, m[2][2] = b * c / fw, m[3][3] = b * d / fw;
  m[0][1] = a * x / fw;
  m[0][2] = rxy * c / fw;
  m[0][3] = rxy * x / fw;
  m[1][2] = rxy * std::conj(x) / fw;
  m[1][3] = rxy * d / fw;
  m[2][3] = b * x / fw;
  for (int k = 0; k < 4; ++k)
    for (int l = 0; l < k; ++l) m[k][l] = std::conj(m[l][k]);
  return m;
}

// The covariance term X as printed before it was mended: only the cross
// half of the quadratic form.
cplx HalfX(const CCrossPow& cp) {
  return cp.GetElement(Ry, Rx) * cp.GetElement(Hy, Ry) * cp.GetElement(Rx, Hx) +
         cp.GetElement(Rx, Ry) * cp.GetElement(Hy, Rx) * cp.GetElement(Ry, Hx);
}

// First-order standard deviation of q(v) for complex arguments v with
// covariance cov, from the central-difference Wirtinger gradient of q.
template <size_t N>
double JacobianError(const std::function<double(const std::array<cplx, N>&)>& q,
                     const std::array<cplx, N>& v,
                     const std::array<std::array<cplx, N>, N>& cov) {
  std::array<cplx, N> g{};
  for (size_t k = 0; k < N; ++k) {
    const double h = 1e-6 * (std::abs(v[k]) + 1e-3);
    auto at = [&](cplx step) {
      auto w = v;
      w[k] += step;
      return q(w);
    };
    const double dx = (at({h, 0}) - at({-h, 0})) / (2 * h);
    const double dy = (at({0, h}) - at({0, -h})) / (2 * h);
    g[k] = 0.5 * cplx(dx, -dy);
  }
  double var = 0.0;
  for (size_t k = 0; k < N; ++k)
    for (size_t l = 0; l < N; ++l) var += 2.0 * std::real(g[k] * std::conj(g[l]) * cov[k][l]);
  return std::sqrt(var);
}

struct Scene {
  Sources src;
  Model model;
};

// Cross powers that are far from real, and Hx and Hy of unequal power: a
// complex coupling of Hy to Hx and remote channels turned in phase by
// different angles, so that every conjugate of the variance terms and the
// difference between the X and the Y forms matter.
Scene MakeScene(int windows, std::mt19937& rng) {
  const SourceShape shape{std::polar(0.67, 3.0), 3.0, std::polar(1.0, 1.0), std::polar(0.8, -1.1)};
  Scene s{MakeSources(windows, 2.0, rng, shape), {}};
  s.model.z = TestTensor();
  s.model.tx = {0.25, -0.1};
  s.model.ty = {-0.15, 0.2};
  s.model.eNoise = 40.0;
  s.model.eCorr = {0.5, 0.3};
  s.model.hzNoise = 0.05;
  return s;
}

// The spread of remote-reference estimates over noise realisations (the
// magnetic field fixed) agrees with the covariance model, off-diagonal terms
// included; the half form of X does not.
TEST(ErrorBars, CovarianceModelMatchesMonteCarlo) {
  std::mt19937 rng(2024);
  const Scene sc = MakeScene(200, rng);
  const int runs = 1500;
  std::vector<std::array<cplx, 6>> est;  // Zxx, Zxy, Zyx, Zyy, Tx, Ty
  Cov4 model{};
  std::array<cplx, 3> tip{};  // VarTx, VarTy, cov(Tx, Ty)
  cplx halfCov;
  for (int r = 0; r < runs; ++r) {
    const CCrossPow cp = StackOf(MakeSpectra(sc.model, sc.src, rng));
    const CImpTensor z = cp.CalcImpedance(true, ImpRefType{0});
    const TipperResult t = cp.CalcTipper(ImpRefType{0});
    const auto e = Elements(z);
    est.push_back({e[0], e[1], e[2], e[3], t.Tx, t.Ty});
    const Cov4 m = ModelCovariance(cp, z, 0);
    const double fw = cp.GetRefDetPower(ImpRefType{0}) * cp.Weight;
    for (int k = 0; k < 4; ++k)
      for (int l = 0; l < 4; ++l) model[k][l] += m[k][l] / double(runs);
    tip[0] += t.VarTx / double(runs);
    tip[1] += t.VarTy / double(runs);
    tip[2] += t.VarTx / cp.GetRefQuadX(ImpRefType{0}) * cp.GetRefQuadXY(ImpRefType{0}) / double(runs);
    halfCov += cp.GetResidualEx(z) * HalfX(cp) / fw / double(runs);
  }
  std::array<cplx, 6> mean{};
  for (const auto& e : est)
    for (int k = 0; k < 6; ++k) mean[k] += e[k] / double(runs);
  auto simCov = [&](int k, int l) {
    cplx c;
    for (const auto& e : est) c += (e[k] - mean[k]) * std::conj(e[l] - mean[l]);
    return c / double(runs - 1);
  };
  // Tolerance: 12 % of sqrt(var_k var_l); the sampling error of 1500 runs
  // is about 3 %.
  for (int k = 0; k < 4; ++k)
    for (int l = k; l < 4; ++l) {
      const double scale = std::sqrt(model[k][k].real() * model[l][l].real());
      EXPECT_NEAR(std::abs(simCov(k, l) - model[k][l]) / scale, 0.0, 0.12) << k << "," << l;
    }
  const double scale01 = std::sqrt(model[0][0].real() * model[1][1].real());
  EXPECT_GT(std::abs(simCov(0, 1) - halfCov) / scale01, 0.3);

  const double tipScale = std::sqrt(tip[0].real() * tip[1].real());
  EXPECT_NEAR(std::abs(simCov(4, 4) - tip[0]) / tipScale, 0.0, 0.12);
  EXPECT_NEAR(std::abs(simCov(5, 5) - tip[1]) / tipScale, 0.0, 0.12);
  EXPECT_NEAR(std::abs(simCov(4, 5) - tip[2]) / tipScale, 0.0, 0.12);
}

// Each impedance-derived error bar equals the first-order propagation of the
// covariance model through the quantity's own formula.
TEST(ErrorBars, ImpedanceQuantitiesMatchTheirJacobians) {
  std::mt19937 rng(77);
  const Scene sc = MakeScene(300, rng);
  const CCrossPow cp = StackOf(MakeSpectra(sc.model, sc.src, rng));
  const double f = 8.0;
  using Q = std::function<double(const std::array<cplx, 4>&)>;
  struct Case {
    const char* name;
    std::function<double(int ref)> program;
    Q quantity;
  };
  const Case cases[] = {
      {"rho xy", [&](int ref) { double e; cp.CalcRhoXy(&e, ImpRefType{ref}, 3.0, f); return e; },
       [&](const auto& z) { return 0.2 * std::norm(z[1]) / f; }},
      {"rho yx", [&](int ref) { double e; cp.CalcRhoYx(&e, ImpRefType{ref}, 1.0, f); return e; },
       [&](const auto& z) { return 0.2 * std::norm(z[2]) / f; }},
      {"phase xy", [&](int ref) { double e; cp.GetPhaseXy(&e, ImpRefType{ref}); return e; },
       [&](const auto& z) { return std::arg(z[1]) * kDeg; }},
      {"phase -yx", [&](int ref) { double e; cp.GetPhaseYx(&e, ImpRefType{ref}, true); return e; },
       [&](const auto& z) { return std::arg(-z[2]) * kDeg; }},
      {"skew", [&](int ref) { double e; cp.GetSkew(&e, ImpRefType{ref}); return e; },
       [&](const auto& z) { return std::abs((z[0] + z[3]) / (z[1] - z[2])); }},
      {"strike", [&](int ref) { return cp.GetStrikeError(ImpRefType{ref}); },
       [&](const auto& z) { return FromElements(z).SwiftStrike(RotateType{0}, 0.0); }},
      {"beta", [&](int ref) { double e; cp.GetBeta(&e, ImpRefType{ref}); return e; },
       [&](const auto& z) { return FromElements(z).GetBeta(); }},
  };
  for (int ref : {0, 1, 2}) {
    const CImpTensor z = cp.CalcImpedance(true, ImpRefType{ref});
    const Cov4 cov = ModelCovariance(cp, z, ref);
    for (const Case& c : cases) {
      const double expected = JacobianError<4>(c.quantity, Elements(z), cov);
      EXPECT_GT(expected, 0.0) << c.name;
      EXPECT_NEAR(c.program(ref) / expected, 1.0, 1e-5) << c.name << " ref " << ref;
    }
  }
}

// The same for the tipper quantities: magnitude, phases, mean phase, strike.
TEST(ErrorBars, TipperQuantitiesMatchTheirJacobians) {
  std::mt19937 rng(91);
  const Scene sc = MakeScene(300, rng);
  const CCrossPow cp = StackOf(MakeSpectra(sc.model, sc.src, rng));
  using Q = std::function<double(const std::array<cplx, 2>&)>;
  // The tipper covariance R X/(F w), with R/(F w) = VarTx / C.
  auto tipCov = [&](int ref) {
    const TipperResult t = cp.CalcTipper(ImpRefType{ref});
    const cplx c = t.VarTx / cp.GetRefQuadX(ImpRefType{ref}) * cp.GetRefQuadXY(ImpRefType{ref});
    return std::array<std::array<cplx, 2>, 2>{{{t.VarTx, c}, {std::conj(c), t.VarTy}}};
  };
  auto meanPhase = [](const std::array<cplx, 2>& t) {
    const double a = std::norm(t[0]), b = std::norm(t[1]);
    return NormalizeAngle90(
        (a * NormalizeAngle90(std::arg(t[0]) * kDeg) + b * NormalizeAngle90(std::arg(t[1]) * kDeg)) /
        (a + b));
  };
  struct Case {
    const char* name;
    int ref;
    std::function<double()> program;
    Q quantity;
  };
  const Case cases[] = {
      {"magnitude", 2, [&] { double m, e; cp.GetTipperMag(m, e, ImpRefType{0}, 0.0); return e; },
       [](const auto& t) { return std::sqrt(std::norm(t[0]) + std::norm(t[1])); }},
      {"phase x", 0, [&] { double a, ea, b, eb; cp.GetTipperPhase(a, ea, b, eb, ImpRefType{0}, 0, 0); return ea; },
       [](const auto& t) { return std::arg(t[0]) * kDeg; }},
      {"phase y", 1, [&] { double a, ea, b, eb; cp.GetTipperPhase(a, ea, b, eb, ImpRefType{1}, 0, 0); return eb; },
       [](const auto& t) { return std::arg(t[1]) * kDeg; }},
      {"mean phase", 0, [&] { double p, e; cp.GetTipperMeanPhase(p, e, ImpRefType{0}, 0.0); return e; },
       meanPhase},
      {"strike", 0, [&] { double s, e; cp.GetTipperStrike(s, e, ImpRefType{0}, 0.0); return e; },
       [](const auto& t) { return GetTipperStrikeAngle({t[0], t[1], 0, 0}); }},
  };
  for (const Case& c : cases) {
    const TipperResult t = cp.CalcTipper(ImpRefType{c.ref});
    const double expected = JacobianError<2>(c.quantity, {t.Tx, t.Ty}, tipCov(c.ref));
    EXPECT_GT(expected, 0.0) << c.name;
    EXPECT_NEAR(c.program() / expected, 1.0, 1e-5) << c.name;
  }
}

// Phase errors stay finite where the real part vanishes (phase +-90) and
// are 0 for a zero element; the tipper's mean phase and strike stay finite
// for Tx = 0.
TEST(ErrorBars, PhaseErrorsAreFiniteAtNinetyDegrees) {
  struct Case {
    cplx z;
    double err;
  };
  const Case cases[] = {{{0.0, 3.0}, kDeg * 0.5 / 3.0}, {{0.0, -2.0}, kDeg * 0.5 / 2.0}, {{}, 0.0}};
  for (const Case& c : cases) {
    CImpTensor t;
    t.Zxy = c.z;
    t.VarZxy = 0.5;
    double err = -1.0;
    CMtFreq(t, 1.0, 0.0).CalcPhaseXy(&err, ImpRefType{0});
    EXPECT_NEAR(err, c.err, 1e-12) << c.z;
  }
  // Local-H reference with uncorrelated unit H: Tx = S(Hz, Hx) = 0 and
  // Ty = S(Hz, Hy) = 0.3i exactly, Hz residual power 0.01.
  CCrossPow cp(7, 50.0);
  cp.Matrix[Hx][Hx] = cp.Matrix[Hy][Hy] = 1.0;
  cp.Matrix[Hy][Hz] = -0.3;  // Im S(Hy, Hz)
  cp.Matrix[Hz][Hz] = 0.1;
  const TipperResult t = cp.CalcTipper(ImpRefType{1});
  ASSERT_EQ(t.Tx, cplx());
  ASSERT_EQ(t.Ty, cplx(0.0, 0.3));
  double phase = 0, err = 0, strike = 0, strikeErr = 0;
  cp.GetTipperMeanPhase(phase, err, ImpRefType{1}, 0.0);
  EXPECT_NEAR(std::abs(phase), 90.0, 1e-9);  // +90 and -90 are one axis
  EXPECT_NEAR(err, kDeg * std::sqrt(t.VarTy / 2.0) / 0.3, 1e-12);
  cp.GetTipperStrike(strike, strikeErr, ImpRefType{1}, 0.0);
  EXPECT_NEAR(strike, 0.0, 1e-12);
  EXPECT_TRUE(std::isfinite(strikeErr));
}

}  // namespace
