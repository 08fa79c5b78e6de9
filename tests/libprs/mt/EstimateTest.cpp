// Impedance and tipper estimation by reference type, on spectra of a known
// earth.
#include <gtest/gtest.h>

#include <cmath>

#include "MtSynth.h"
#include "libprs/mt/estimation/CrossPow.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

using cplx = std::complex<double>;
using namespace mtsynth;

// Compares the four elements by the modulus of each complex difference, so tol bounds the real and
// imaginary errors together. The variances are not compared, and the label only tags failures.
void ExpectTensorNear(const CImpTensor& a, const CImpTensor& b, double tol, const char* what) {
  EXPECT_NEAR(std::abs(a.Zxx - b.Zxx), 0.0, tol) << what;
  EXPECT_NEAR(std::abs(a.Zxy - b.Zxy), 0.0, tol) << what;
  EXPECT_NEAR(std::abs(a.Zyx - b.Zyx), 0.0, tol) << what;
  EXPECT_NEAR(std::abs(a.Zyy - b.Zyy), 0.0, tol) << what;
}

// With zero remote noise and the default source shape, Rx and Ry equal Hx and Hy. With no model
// noise, E and Hz are exact linear functions of H. So reference types 0, 1 and 2 all solve the
// same noise-free system and must return the model to 1e-10.
TEST(Estimate, NoiseFreeSpectraGiveTheTensorAndTipperForEveryReference) {
  std::mt19937 rng(1);
  const Sources src = MakeSources(60, 0.0, rng);
  Model m;
  m.z = TestTensor();
  m.tx = {0.12, -0.05};
  m.ty = {-0.2, 0.08};
  const CCrossPow cp = StackOf(MakeSpectra(m, src, rng));
  for (int ref : {0, 1, 2}) {
    const CImpTensor z = cp.CalcImpedance(true, ImpRefType{ref});
    ExpectTensorNear(z, m.z, 1e-10, "tensor");
    EXPECT_NEAR(z.VarZxy, 0.0, 1e-12) << ref;  // no residual, no variance
    const TipperResult t = cp.CalcTipper(ImpRefType{ref});
    EXPECT_NEAR(std::abs(t.Tx - m.tx), 0.0, 1e-12) << ref;
    EXPECT_NEAR(std::abs(t.Ty - m.ty), 0.0, 1e-12) << ref;
  }
  // The single-station estimate is exact for a two-dimensional earth in its
  // principal axes, and leaves the diagonal at exactly 0.
  Model m2;
  // The first two and last two arguments are zero. Since z3 must match m2.z and have an exactly
  // zero diagonal, these are the diagonal elements.
  m2.z = CImpTensor(0, 0, 10.0, 7.0, -6.0, -9.0, 0, 0);
  const CCrossPow cp2 = StackOf(MakeSpectra(m2, src, rng));
  const CImpTensor z3 = cp2.CalcImpedance(false, ImpRefType{3});
  ExpectTensorNear(z3, m2.z, 1e-10, "single station");
  EXPECT_EQ(z3.Zxx, cplx());
  EXPECT_EQ(z3.Zyy, cplx());
  EXPECT_NEAR(z3.VarZxy, 0.0, 1e-12);
}

// Noise on the local H biases the least-squares estimate low; the remote
// reference, whose noise is independent, removes the bias.
TEST(Estimate, RemoteReferenceIsUnbiasedWhereLocalHIsBiasedLow) {
  std::mt19937 rng(2);
  // 6000 windows keep the sampling scatter well inside the 3 % tolerance. The remote noise of 0.3
  // is independent of the local H noise.
  const Sources src = MakeSources(6000, 0.3, rng);
  Model m;
  m.z = TestTensor();
  // A noise power of 0.6 against a unit-power Hx is large enough to pull the local-H magnitudes
  // below 0.8 of the truth, which the check below requires.
  m.hNoise = 0.6;
  m.eNoise = 1.0;
  const CCrossPow cp = StackOf(MakeSpectra(m, src, rng));
  const CImpTensor rr = cp.CalcImpedance(false, ImpRefType{0});
  const CImpTensor ls = cp.CalcImpedance(false, ImpRefType{1});
  for (auto [est, truth] : {std::pair{rr.Zxy, m.z.Zxy}, std::pair{rr.Zyx, m.z.Zyx}})
    EXPECT_NEAR(std::abs(est) / std::abs(truth), 1.0, 0.03);
  for (auto [est, truth] : {std::pair{ls.Zxy, m.z.Zxy}, std::pair{ls.Zyx, m.z.Zyx}})
    EXPECT_LT(std::abs(est) / std::abs(truth), 0.8);
}

// Channels 5 and 6 (Rx, Ry in stack order) are zeroed, so the remote reference carries no signal.
// Type 0 must then reproduce type 3 bit for bit, and the tolerance of 0.0 demands exact equality.
// E noise keeps the variance above zero.
TEST(Estimate, SingularReferenceFallsBackToSingleStation) {
  std::mt19937 rng(3);
  Sources src = MakeSources(200, 0.0, rng);
  Model m;
  m.z = TestTensor();
  m.tx = {0.1, 0.1};
  m.eNoise = 0.1;
  m.hzNoise = 0.1;
  auto sp = MakeSpectra(m, src, rng);
  for (int c : {5, 6})
    for (auto& v : sp[c]) v = {};
  const CCrossPow cp = StackOf(sp);
  const CImpTensor z0 = cp.CalcImpedance(true, ImpRefType{0});
  const CImpTensor z3 = cp.CalcImpedance(true, ImpRefType{3});
  ExpectTensorNear(z0, z3, 0.0, "fallback");
  EXPECT_EQ(z0.VarZxy, z3.VarZxy);
  EXPECT_GT(z0.VarZxy, 0.0);
  // The tipper is of Hz, Hx and Hy: without the remote pair it is referred
  // to the local H (as the tipper of type 3, which asks for Rx, Ry), never 0.
  const TipperResult t = cp.CalcTipper(ImpRefType{0});
  const TipperResult h = cp.CalcTipper(ImpRefType::LocalH);
  EXPECT_EQ(t.Tx, h.Tx);
  EXPECT_EQ(t.Ty, h.Ty);
  EXPECT_EQ(t.VarTx, h.VarTx);
  // The tolerance of 0.05 allows for the Hz noise of 0.1 over 200 windows.
  EXPECT_NEAR(std::abs(t.Tx - m.tx), 0.0, 0.05);
  EXPECT_GT(t.VarTx, 0.0);
  EXPECT_EQ(cp.CalcTipper(ImpRefType{3}).Tx, h.Tx);
  // The fallback must also match in the error derived from the tipper, not only in Tx, Ty and
  // VarTx.
  EXPECT_EQ(cp.TipperError(t, ImpRefType{0}, 1.0, 1.0, 0.0, 1.0), cp.TipperError(h, ImpRefType::LocalH, 1.0, 1.0, 0.0, 1.0));
}

// Hx and Hy have no cross power, so the 2x2 system is diagonal and each element is a plain ratio.
// For example, Zxx = (1+0.5i)/2 = 0.5+0.25i. Real parts go in the row-after-column slot and
// imaginary parts in the mirrored slot, as the annotated assignments show.
TEST(Estimate, LeastSquaresWithUncorrelatedHReducesToRatios) {
  CCrossPow cp(7, 4.0);
  const double hxx = 2.0, hyy = 3.0;
  const cplx exhx(1.0, 0.5), exhy(-2.0, 1.5);
  cp.Matrix[Hx][Hx] = hxx;
  cp.Matrix[Hy][Hy] = hyy;
  cp.Matrix[Ex][Ex] = 10.0;
  cp.Matrix[Hx][Ex] = exhx.real();  // S(Ex, Hx)
  cp.Matrix[Ex][Hx] = exhx.imag();
  cp.Matrix[Hy][Ex] = exhy.real();  // S(Ex, Hy)
  cp.Matrix[Ex][Hy] = exhy.imag();
  const CImpTensor z = cp.CalcImpedance(false, ImpRefType{1});
  EXPECT_NEAR(std::abs(z.Zxx - exhx / hxx), 0.0, 1e-15);
  EXPECT_NEAR(std::abs(z.Zxy - exhy / hyy), 0.0, 1e-15);
}

TEST(Estimate, SingleStationErrorMeasureShrinksWithWeight) {
  std::mt19937 rng(4);
  const Sources src = MakeSources(100, 0.0, rng);
  Model m;
  m.z = TestTensor();
  m.eNoise = 0.5;
  m.hNoise = 0.2;
  CCrossPow cp = StackOf(MakeSpectra(m, src, rng));
  cplx zxy;
  double err = 0.0;
  cp.CalcSingleStationXy(zxy, err);
  // zh divides by the noisy H power and ze by the cross power of E with Hy. The measure is their
  // mean, and its error is the gap |ze - zh|; the factors of 100 cancel.
  const cplx zh = cp.GetElement(Ex, Hy) / cp.GetElement(Hy, Hy).real();
  const cplx ze = cp.GetElement(Ex, Ex).real() / cp.GetElement(Hy, Ex);
  EXPECT_NEAR(std::abs(zxy - 0.5 * (zh + ze)), 0.0, 1e-12);
  EXPECT_NEAR(err, 100.0 * std::abs(ze - zh) / 100.0, 1e-12);
  const CImpTensor z = cp.CalcImpedance(false, ImpRefType{3});  // the flag has no effect
  EXPECT_EQ(z.VarZxy, err);
  cp.Weight *= 2.0;
  // Doubling Weight halves the measure, so it scales as 1/Weight. With type 3 the flag again gives
  // the same value.
  EXPECT_NEAR(cp.CalcImpedance(true, ImpRefType{3}).VarZxy, err / 2.0, 1e-12);
  cp.Weight = 0.0;
  const CImpTensor z0 = cp.CalcImpedance(true, ImpRefType{0});
  // At zero weight the four variances must sum to exactly 0, not infinity or NaN.
  EXPECT_EQ(z0.VarZxx + z0.VarZxy + z0.VarZyx + z0.VarZyy, 0.0);
}

// Dead channels and empty stacks must give finite numbers everywhere, never
// NaN or infinity, whatever the reference type.
TEST(Estimate, DegenerateStacksGiveFiniteResults) {
  std::mt19937 rng(6);
  const Sources src = MakeSources(50, 0.1, rng);
  Model m;
  m.z = TestTensor();
  m.eNoise = 0.2;
  const CCrossPow live = StackOf(MakeSpectra(m, src, rng));
  auto without = [&](std::initializer_list<int> dead) {
    auto sp = MakeSpectra(m, src, rng);
    for (int c : dead)
      for (auto& v : sp[c]) v = {};
    return StackOf(sp);
  };
  CCrossPow empty;
  // The stacks cover: empty, Hy dead, Hx and Hy dead, Ex and Ey dead, every channel dead, and the
  // live stack.
  const CCrossPow stacks[] = {empty, without({3}), without({2, 3}), without({0, 1}),
                              without({0, 1, 2, 3, 4, 5, 6}), live};
  for (const CCrossPow& cp : stacks) {
    for (int ref = 0; ref <= 3; ++ref) {
      const CImpTensor z = cp.CalcImpedance(true, ImpRefType{ref});
      for (double v : {z.Zxx.real(), z.Zxy.imag(), z.Zyx.real(), z.Zyy.imag(), z.VarZxx,
                       z.VarZxy, z.VarZyx, z.VarZyy})
        EXPECT_TRUE(std::isfinite(v)) << ref;
      double e1 = 0, e2 = 0, e3 = 0, e4 = 0, e5 = 0;
      const double values[] = {cp.CalcRhoXy(&e1, ImpRefType{ref}, 1.0, 10.0), cp.GetPhaseYx(&e2, ImpRefType{ref}, true),
                               cp.GetSkew(&e3, ImpRefType{ref}), cp.GetBeta(&e4, ImpRefType{ref}),
                               cp.GetStrikeError(ImpRefType{ref})};
      for (double v : values) EXPECT_TRUE(std::isfinite(v)) << ref;
      double mag = 0, ph = 0, st = 0;
      cp.GetTipperMag(mag, e5, ImpRefType{0}, 30.0);
      cp.GetTipperMeanPhase(ph, e1, ImpRefType{ref}, 30.0);
      cp.GetTipperStrike(st, e2, ImpRefType{ref}, 30.0);
      for (double v : {e1, e2, e3, e4, e5, mag, ph, st}) EXPECT_TRUE(std::isfinite(v)) << ref;
    }
  }
}

TEST(Estimate, TipperVarianceIsNeverNegative) {
  std::mt19937 rng(7);
  const Sources src = MakeSources(40, 0.1, rng);
  Model m;
  m.z = TestTensor();
  m.tx = {0.3, 0.1};
  CCrossPow cp = StackOf(MakeSpectra(m, src, rng));
  // Hz has no noise here, so halving its auto power leaves a negative residual. The variances must
  // be held at exactly 0.
  cp.Matrix[Hz][Hz] *= 0.5;  // Hz auto power below what the prediction explains
  const TipperResult t = cp.CalcTipper(ImpRefType{0});
  EXPECT_EQ(t.VarTx, 0.0);
  EXPECT_EQ(t.VarTy, 0.0);
}

}  // namespace
