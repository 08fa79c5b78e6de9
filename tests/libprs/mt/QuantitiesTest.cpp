// Per-frequency result quantities: apparent resistivity, phase, TE/TM,
// Bostick, amplitudes, plot values and tipper quantities, checked on earths
// whose response is known.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MtSynth.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/records/MtFreq.h"

namespace {

using cplx = std::complex<double>;
using namespace mtsynth;
constexpr double kMu0 = 4e-7 * std::numbers::pi;

// Surface impedance in mV/km per nT of a layered earth (resistivities in
// ohm-metres, thicknesses in metres, the last layer a half-space), by the
// standard recursion Z_j = z_j (Z_{j+1} + z_j tanh(k_j h_j)) /
// (z_j + Z_{j+1} tanh(k_j h_j)) with z_j = sqrt(i w mu0 rho_j), time factor
// exp(i w t). E/B in SI units is Z/mu0; mV/km per nT is 1e-3 V/m per T.
cplx LayeredImpedance(const std::vector<double>& rho, const std::vector<double>& h, double f) {
  const double w = 2.0 * std::numbers::pi * f;
  const cplx i(0.0, 1.0);
  cplx z = std::sqrt(i * w * kMu0 * rho.back());
  for (int j = static_cast<int>(h.size()) - 1; j >= 0; --j) {
    const cplx zj = std::sqrt(i * w * kMu0 * rho[j]);
    const cplx th = std::tanh(std::sqrt(i * w * kMu0 / rho[j]) * h[j]);
    z = zj * (z + zj * th) / (zj + z * th);
  }
  return 1e-3 * z / kMu0;
}

CMtFreq TensorRecord(cplx zxy, double f) {
  CImpTensor t;
  t.Zxy = zxy;
  t.Zyx = -zxy;
  t.VarZxy = t.VarZyx = 0.04 * std::norm(zxy);
  return CMtFreq(t, f, 0.0);
}

// 100 ohm.m half-space at 1 Hz: |Z| = sqrt(5 f rho) = 22.36 mV/km/nT at 45
// degrees; Bostick depth sqrt(rho / (2 pi mu0 f)) = 3558.8 m.
TEST(Quantities, HalfSpaceFromTensorAndFromStack) {
  const cplx z = LayeredImpedance({100.0}, {}, 1.0);
  EXPECT_NEAR(std::abs(z), 22.36, 0.01);
  const CMtFreq fromTensor = TensorRecord(z, 1.0);
  std::mt19937 rng(1);
  Model m;
  m.z = fromTensor.m_tensor;
  const CMtFreq fromStack(true, true, true, true,
                          StackOf(MakeSpectra(m, MakeSources(30, 0.1, rng), rng)), 1.0, 0.0, 0.5);
  for (const CMtFreq* r : {&fromTensor, &fromStack}) {
    for (int ref : {0, 1}) {
      EXPECT_NEAR(r->CalcRhoXy(nullptr, ImpRefType{ref}, 1.0), 100.0, 1e-9);
      EXPECT_NEAR(r->CalcRhoYx(nullptr, ImpRefType{ref}, 1.0), 100.0, 1e-9);
      EXPECT_NEAR(r->CalcPhaseXy(nullptr, ImpRefType{ref}), 45.0, 1e-9);
      EXPECT_NEAR(r->CalcPhaseYx(nullptr, ImpRefType{ref}, true), 45.0, 1e-9);
      EXPECT_NEAR(r->CalcPhaseYx(nullptr, ImpRefType{ref}, false), -135.0, 1e-9);
      for (int mode : {1, 2}) {
        double depth = 0, res = 0;
        ASSERT_TRUE(r->GetBostickTE(depth, res, ImpRefType{ref}, TeTmMode{mode}, 1.0));
        EXPECT_NEAR(depth, 3558.8, 0.1);
        EXPECT_NEAR(res, 100.0, 1e-6);
        ASSERT_TRUE(r->GetBostickTM(depth, res, ImpRefType{ref}, TeTmMode{mode}, 1.0));
        EXPECT_NEAR(res, 100.0, 1e-6);
      }
    }
  }
}

// 100 ohm.m over 10 ohm.m below 1 km: the curve goes from 100 to 10 ohm.m
// with phases above 45 degrees in between, and the Bostick transform puts
// the resistivities at depths on either side of the boundary.
TEST(Quantities, TwoLayerEarth) {
  const std::vector<double> rho = {100.0, 10.0}, h = {1000.0};
  struct Case {
    double f, rhoA, rhoTol;
    bool phaseAbove45;
  };
  const Case cases[] = {{1000.0, 100.0, 0.5, false}, {0.3, 0.0, 0.0, true}, {1e-4, 10.0, 0.3, false}};
  for (const Case& c : cases) {
    const CMtFreq r = TensorRecord(LayeredImpedance(rho, h, c.f), c.f);
    const double rhoA = r.CalcRhoXy(nullptr, ImpRefType{1}, 1.0);
    const double phase = r.CalcPhaseXy(nullptr, ImpRefType{1});
    if (c.rhoTol > 0) {
      EXPECT_NEAR(rhoA, c.rhoA, c.rhoTol) << c.f;
    }
    if (c.phaseAbove45) {
      EXPECT_GT(phase, 55.0) << c.f;
    }
    double depth = 0, res = 0;
    ASSERT_TRUE(r.CalcBostickXy(depth, res, ImpRefType{1}, 1.0));
    if (c.f == 1000.0) {
      EXPECT_LT(depth, 1000.0);
      EXPECT_NEAR(res, 100.0, 1.0);
    }
    if (c.f == 1e-4) {
      EXPECT_GT(depth, 10000.0);
      EXPECT_NEAR(res, 10.0, 0.5);
    }
  }
}

TEST(Quantities, FlagsSourcesAndModes) {
  CMtFreq r = TensorRecord({1.0, 1.0}, 1.0);
  double rho = -1, err = -1, phase = -1;
  // A stored Zxy = 1 + 1i at 1 Hz: 0.4 ohm.m at 45 degrees.
  ASSERT_TRUE(r.GetRhoXy(rho, &err, ImpRefType{0}, 1.0));
  EXPECT_DOUBLE_EQ(rho, 0.4);
  ASSERT_TRUE(r.GetPhaseTE(phase, nullptr, ImpRefType{0}, TeTmMode{2}));
  EXPECT_DOUBLE_EQ(phase, 45.0);
  // The static-shift factor scales the resistivity, never its error.
  double rho2 = 0, err2 = 0;
  ASSERT_TRUE(r.GetRhoXy(rho2, &err2, ImpRefType{0}, 2.0));
  EXPECT_DOUBLE_EQ(rho2, 0.8);
  EXPECT_DOUBLE_EQ(err2, err);

  r.m_bRhoX = false;
  rho = -1;
  EXPECT_FALSE(r.GetRhoXy(rho, nullptr, ImpRefType{0}, 1.0));
  EXPECT_EQ(rho, -1.0);
  EXPECT_DOUBLE_EQ(r.CalcRhoXy(nullptr, ImpRefType{0}, 1.0), 0.4);
  EXPECT_FALSE(r.GetRhoTM(rho, nullptr, ImpRefType{0}, TeTmMode{1}, 1.0));  // mode 1: TM is XY
  EXPECT_TRUE(r.GetRhoTE(rho, nullptr, ImpRefType{0}, TeTmMode{1}, 1.0));   // TE is YX
  EXPECT_FALSE(r.GetRhoTE(rho, nullptr, ImpRefType{0}, TeTmMode{0}, 1.0));
  EXPECT_FALSE(r.GetPhaseTE(phase, nullptr, ImpRefType{0}, TeTmMode{3}));

  r.m_bPhsY = false;
  EXPECT_FALSE(r.GetPhaseTE(phase, nullptr, ImpRefType{0}, TeTmMode{1}));
  EXPECT_TRUE(r.GetPhaseTM(phase, nullptr, ImpRefType{0}, TeTmMode{1}));

  const CMtFreq none;
  EXPECT_EQ(none.m_crossPow.Weight, 0.0);
  EXPECT_TRUE(none.m_tensor.IsEmpty());
  EXPECT_FALSE(none.GetRhoXy(rho, nullptr, ImpRefType{0}, 1.0));
  EXPECT_FALSE(none.GetPhaseTE(phase, nullptr, ImpRefType{0}, TeTmMode{1}));
}

TEST(Quantities, BostickConditions) {
  struct Case {
    double phaseDeg;
    bool ok;
  };
  const Case cases[] = {{0.5, false}, {1.01, true}, {45.0, true}, {88.99, true}, {89.01, false}};
  for (const Case& c : cases) {
    const double ph = c.phaseDeg * std::numbers::pi / 180.0;
    CMtFreq r = TensorRecord(std::polar(10.0, ph), 2.0);
    double depth = -1, res = -1;
    EXPECT_EQ(r.GetBostickTE(depth, res, ImpRefType{0}, TeTmMode{2}, 1.0), c.ok) << c.phaseDeg;
    r.m_bPhsX = false;
    depth = -1;
    // CalcBostickXy computes without the flags but reports them.
    EXPECT_FALSE(r.CalcBostickXy(depth, res, ImpRefType{0}, 1.0));
    EXPECT_EQ(depth > 0.0, c.ok) << c.phaseDeg;
  }
  double depth = 0, res = 0;
  EXPECT_FALSE(TensorRecord({1.0, 1.0}, 0.0).CalcBostickXy(depth, res, ImpRefType{0}, 1.0));
}

TEST(Quantities, AmplitudesAndPlotValues) {
  std::mt19937 rng(2);
  Model m;
  m.z = TestTensor();
  m.tx = {0.1, 0.0};
  m.eNoise = 1.0;
  const CCrossPow cp = StackOf(MakeSpectra(m, MakeSources(40, 0.2, rng), rng));
  const CMtFreq stacked(true, true, true, true, cp, 16.0, 0.0, 4.0);
  double ex, ey, hx, hy, hz;
  EXPECT_EQ(stacked.GetChanAmps(ex, ey, hx, hy, hz), 16.0);
  EXPECT_DOUBLE_EQ(hz, std::sqrt(cp.Matrix[ChannelSlot::Hz][ChannelSlot::Hz]));
  double e1 = 0, e2 = 0;
  EXPECT_EQ(stacked.GetPlotSkew(&e1, ImpRefType{0}), cp.GetSkew(&e2, ImpRefType{0}));
  EXPECT_EQ(e1, e2);
  EXPECT_EQ(stacked.GetPlotBeta(&e1, ImpRefType{0}), cp.GetBeta(&e2, ImpRefType{0}));
  EXPECT_EQ(e1, e2);

  const CMtFreq stored(TestTensor(), 16.0, 0.0);
  const CImpTensor t = TestTensor();
  e1 = -1;
  EXPECT_DOUBLE_EQ(stored.GetPlotSkew(&e1, ImpRefType{0}), std::abs((t.Zxx + t.Zyy) / (t.Zxy - t.Zyx)));
  EXPECT_EQ(e1, 0.0);
  EXPECT_DOUBLE_EQ(stored.GetPlotBeta(&e1, ImpRefType{0}), t.GetBeta());
}

TEST(Quantities, TipperMagnitudeAndStrike) {
  std::mt19937 rng(3);
  Model m;
  m.z = TestTensor();
  m.tx = {0.2, -0.1};
  m.ty = {0.05, 0.15};
  m.hzNoise = 0.01;
  m.eNoise = 2.0;
  const CCrossPow cp = StackOf(MakeSpectra(m, MakeSources(80, 0.2, rng), rng));
  double mag0 = 0, err0 = 0;
  cp.GetTipperMag(mag0, err0, ImpRefType{1}, 0.0);
  const TipperResult t2 = cp.CalcTipper(ImpRefType{2});
  EXPECT_DOUBLE_EQ(mag0, std::sqrt(std::norm(t2.Tx) + std::norm(t2.Ty)));
  CCrossPow turned = cp;
  turned.Rotate(0.0, 40.0);
  double mag40 = 0, err40 = 0;
  turned.GetTipperMag(mag40, err40, ImpRefType{0}, 40.0);
  EXPECT_NEAR(mag40, mag0, 1e-12);
  EXPECT_NEAR(err40, err0, 1e-12);
  double strike0 = 0, strike40 = 0, e = 0;
  cp.GetTipperStrike(strike0, e, ImpRefType{0}, 0.0);
  const double returned = turned.GetTipperStrike(strike40, e, ImpRefType{0}, 40.0);
  EXPECT_EQ(returned, strike40);
  EXPECT_NEAR(strike40, strike0, 1e-9);

  // A two-dimensional tipper is perpendicular to the strike.
  struct Case {
    cplx tx, ty;
    double strike;
  };
  const double s = 25.0 * std::numbers::pi / 180.0;
  const cplx k(0.2, -0.3);
  const Case cases[] = {{-std::sin(s) * k, std::cos(s) * k, 25.0},
                        {0.0, {0.3, -0.1}, 0.0},
                        {{0.3, 0.0}, 0.0, 90.0},
                        {0.0, 0.0, 0.0}};
  for (const Case& c : cases) {
    const double got = GetTipperStrikeAngle({c.tx, c.ty, 0.0, 0.0});
    EXPECT_NEAR(std::abs(NormalizeAngle90(got - c.strike)), 0.0, 1e-9) << c.tx << c.ty;
    EXPECT_LE(std::abs(got), 90.0);
  }
  double zeroMag = -1, zeroErr = -1;
  CCrossPow().GetTipperMag(zeroMag, zeroErr, ImpRefType{0}, 10.0);
  EXPECT_EQ(zeroMag, 0.0);
  EXPECT_EQ(zeroErr, 0.0);
}

}  // namespace
