// Rotation of stacks and tensors, Swift strike, skew and beta.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "MtSynth.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/estimation/CrossPow.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

using cplx = std::complex<double>;
using namespace mtsynth;

void ExpectTensorNear(const CImpTensor& a, const CImpTensor& b, double tol) {
  EXPECT_NEAR(std::abs(a.Zxx - b.Zxx), 0.0, tol);
  EXPECT_NEAR(std::abs(a.Zxy - b.Zxy), 0.0, tol);
  EXPECT_NEAR(std::abs(a.Zyx - b.Zyx), 0.0, tol);
  EXPECT_NEAR(std::abs(a.Zyy - b.Zyy), 0.0, tol);
}

CCrossPow NoisyStack(unsigned seed) {
  std::mt19937 rng(seed);
  const Sources src = MakeSources(120, 0.3, rng);
  Model m;
  m.z = TestTensor();
  m.tx = {0.2, 0.1};
  m.ty = {-0.1, 0.3};
  m.eNoise = 5.0;
  m.hNoise = 0.1;
  m.hzNoise = 0.01;
  return StackOf(MakeSpectra(m, src, rng));
}

// A stack whose local-H estimate is exactly z: uncorrelated unit Hx, Hy and
// S(E, H) = Z.
CCrossPow ExactStack(const CImpTensor& z) {
  CCrossPow cp(7, 10.0);
  cp.Matrix[Hx][Hx] = cp.Matrix[Hy][Hy] = 1.0;
  const cplx s[2][2] = {{z.Zxx, z.Zxy}, {z.Zyx, z.Zyy}};
  for (int e = 0; e < 2; ++e)
    for (int h = 0; h < 2; ++h) {
      cp.Matrix[2 + h][e] = s[e][h].real();
      cp.Matrix[e][2 + h] = s[e][h].imag();
    }
  return cp;
}

// Rotating the stack and then estimating equals estimating and then rotating
// the tensor (Z' = R Z R^T) and the tipper (T' = R T), for every reference.
TEST(Rotate, StackRotationCommutesWithEstimation) {
  const CCrossPow cp = NoisyStack(1);
  for (int ref : {0, 1, 2}) {
    CCrossPow turned = cp;
    EXPECT_DOUBLE_EQ(turned.Rotate(15.0, 52.0), 52.0);
    CImpTensor expected = cp.CalcImpedance(false, ImpRefType{ref});
    EXPECT_DOUBLE_EQ(expected.Rotate(15.0, 52.0), 52.0);
    ExpectTensorNear(turned.CalcImpedance(false, ImpRefType{ref}), expected, 1e-10);

    const double d = (52.0 - 15.0) * std::numbers::pi / 180.0;
    const TipperResult t = cp.CalcTipper(ImpRefType{ref});
    const TipperResult tt = turned.CalcTipper(ImpRefType{ref});
    EXPECT_NEAR(std::abs(tt.Tx - (std::cos(d) * t.Tx + std::sin(d) * t.Ty)), 0.0, 1e-12);
    EXPECT_NEAR(std::abs(tt.Ty - (-std::sin(d) * t.Tx + std::cos(d) * t.Ty)), 0.0, 1e-12);

    // Invariants of the tensor under rotation.
    const CImpTensor z = cp.CalcImpedance(false, ImpRefType{ref}), zt = turned.CalcImpedance(false, ImpRefType{ref});
    EXPECT_NEAR(std::abs((z.Zxy - z.Zyx) - (zt.Zxy - zt.Zyx)), 0.0, 1e-10);
    EXPECT_NEAR(std::abs((z.Zxx + z.Zyy) - (zt.Zxx + zt.Zyy)), 0.0, 1e-10);
    EXPECT_NEAR(std::abs((z.Zxx * z.Zyy - z.Zxy * z.Zyx) - (zt.Zxx * zt.Zyy - zt.Zxy * zt.Zyx)),
                0.0, 1e-8);
  }
  CCrossPow back = cp;
  back.Rotate(15.0, 52.0);
  back.Rotate(52.0, 15.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(back.Matrix[i][j], cp.Matrix[i][j], 1e-12);
  EXPECT_EQ(back.Matrix[Hz][Hz], cp.Matrix[Hz][Hz]);
}

TEST(Rotate, HalfTurnNegatesOnlyTheVerticalCrossSpectra) {
  const CCrossPow cp = NoisyStack(2);
  CCrossPow turned = cp;
  EXPECT_DOUBLE_EQ(turned.Rotate(0.0, 180.0), 180.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      const double sign = (i == 4) != (j == 4) ? -1.0 : 1.0;
      EXPECT_NEAR(turned.GetElement(i, j).real(), sign * cp.GetElement(i, j).real(), 1e-12);
      EXPECT_NEAR(turned.GetElement(i, j).imag(), sign * cp.GetElement(i, j).imag(), 1e-12);
    }
}

TEST(Rotate, ReturnedAnglesAndUnchangedCases) {
  const CImpTensor z0 = TestTensor();
  CImpTensor z = z0;
  EXPECT_DOUBLE_EQ(z.Rotate(30.0, 30.0), 30.0);
  ExpectTensorNear(z, z0, 1e-14);
  EXPECT_DOUBLE_EQ(z.Rotate(10.0, 370.0), 10.0);
  ExpectTensorNear(z, z0, 1e-12);
  CImpTensor xyOnly(0, 0, 3.0, 1.0, 0, 0, 0, 0);
  EXPECT_DOUBLE_EQ(xyOnly.Rotate(0.0, 200.0), -160.0);
  EXPECT_EQ(xyOnly.Zxy, cplx(3.0, 1.0));
  CCrossPow empty;
  empty.Matrix[Ex][Ex] = 1.0;
  EXPECT_DOUBLE_EQ(empty.Rotate(25.0, 70.0), 25.0);
  EXPECT_EQ(empty.Matrix[Ex][Ex], 1.0);

  struct Case {
    double a, from, to, ret;
  };
  const Case quarter[] = {{100, 100, 10, 10}, {30, 30, 120, 120}, {-30, 330, 240, -120},
                          {450, 90, 0, 0}};
  const CCrossPow cp = NoisyStack(3);
  for (const Case& c : quarter) {
    CCrossPow a = cp, b = cp;
    EXPECT_DOUBLE_EQ(a.RotateToAngle(c.a), c.ret) << c.a;
    b.Rotate(c.from, c.to);
    EXPECT_EQ(a.Matrix, b.Matrix) << c.a;
  }
}

TEST(Rotate, ByType) {
  const CCrossPow cp = NoisyStack(4);
  struct Case {
    int type;
    double target;
  };
  // Original axes 12, fixed strike 33, current angle 100.
  const Case cases[] = {{0, 12.0}, {3, 33.0}, {4, 190.0}, {7, 100.0}};
  for (const Case& c : cases) {
    CCrossPow a = cp, b = cp;
    EXPECT_DOUBLE_EQ(a.RotateByType(RotateType{c.type}, ImpRefType{0}, 12.0, 33.0, 100.0), NormalizeAngle180(c.target));
    b.Rotate(100.0, c.target);
    EXPECT_EQ(a.Matrix, b.Matrix) << c.type;
  }
  // Types 1 and 2 turn to the Swift strike that makes Zxy (Zyx) the larger;
  // turning again changes nothing.
  for (int type : {1, 2}) {
    CCrossPow a = cp;
    const double angle = a.RotateByType(RotateType{type}, ImpRefType{0}, 0.0, 0.0, 100.0);
    const CImpTensor z = a.CalcImpedance(false, ImpRefType{0});
    EXPECT_EQ(std::abs(z.Zxy) > std::abs(z.Zyx), type == 1);
    EXPECT_NEAR(NormalizeAngle90(a.RotateByType(RotateType{type}, ImpRefType{0}, 0.0, 0.0, angle) - angle), 0.0, 1e-9);
  }
}

// A two-dimensional earth with strike 20 degrees seen in axes at 0 degrees.
TEST(Rotate, SwiftStrikeSkewAndBetaOfTextbookTensors) {
  CImpTensor twoD(0, 0, 8.0, 6.0, -2.0, -1.5, 0, 0);  // |Zxy| > |Zyx| along the strike
  CImpTensor seen = twoD;
  seen.Rotate(20.0, 0.0);
  EXPECT_NEAR(seen.SwiftStrike(RotateType{1}, 0.0), 20.0, 1e-9);
  EXPECT_NEAR(seen.SwiftStrike(RotateType{2}, 0.0), -70.0, 1e-9);
  const double either = seen.SwiftStrike(RotateType{0}, 0.0);
  EXPECT_TRUE(std::abs(either - 20.0) < 1e-9 || std::abs(either + 70.0) < 1e-9) << either;
  EXPECT_NEAR(seen.SwiftStrike(RotateType{1}, 30.0), 50.0, 1e-9);  // the current angle is added
  EXPECT_NEAR(seen.GetBeta(), 0.0, 1e-12);

  CImpTensor oneD(0, 0, 5.0, 5.0, -5.0, -5.0, 0, 0);
  double theta = -1.0;
  EXPECT_EQ(oneD.GetBeta(&theta), 0.0);
  EXPECT_TRUE(std::isfinite(theta));

  // Beta and skew do not depend on the axes the tensor is seen in.
  CImpTensor threeD = TestTensor();
  const double beta = threeD.GetBeta();
  EXPECT_GT(beta, 0.0);
  threeD.Rotate(0.0, 37.0);
  EXPECT_NEAR(threeD.GetBeta(), beta, 1e-12);

  // Skew: 0 for Zxx = -Zyy; 0 (not a division by zero) for Zxy = Zyx.
  CCrossPow cp = NoisyStack(5);
  double err = -1.0;
  const double skew = cp.GetSkew(&err, ImpRefType{0});
  EXPECT_GT(skew, 0.0);
  EXPECT_GT(err, 0.0);
  for (CImpTensor z : {CImpTensor(1.0, 2.0, 5.0, 1.0, -4.0, 0.5, -1.0, -2.0),
                       CImpTensor(1.0, 0.0, 3.0, 3.0, 3.0, 3.0, 2.0, 0.0)})
    EXPECT_EQ(ExactStack(z).GetSkew(nullptr, ImpRefType{1}), 0.0);
}

}  // namespace
