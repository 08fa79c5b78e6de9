// The check of a record's points: which points give no finite number, which
// lie beyond what a measurement can give, and which kept segments are no
// cross-power matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"

namespace {

using cplx = std::complex<double>;

// A sound tensor record at 10 Hz: Zxy = 10 + 10i and Zyx = -10 - 10i give
// 4 ohm-metres and 45 degrees (the YX phase of -Zyx), variances 0.01.
CMtFreq SoundTensor() {
  CImpTensor t;
  t.Zxy = cplx(10.0, 10.0);
  t.Zyx = cplx(-10.0, -10.0);
  t.VarZxy = t.VarZyx = 0.01;
  return CMtFreq(t, 10.0, 0.0);
}

// The packed stack of the given window spectra (channels Ex, Ey, Hx, Hy, Hz),
// S(i, j) = mean of X_i conj(X_j), weight 1.
CCrossPow StackOf(const std::vector<std::array<cplx, 5>>& windows) {
  CCrossPow s(7, 1.0);
  for (int i = 0; i < 5; ++i) {
    for (int j = i; j < 5; ++j) {
      cplx sum;
      for (const auto& x : windows) sum += x[static_cast<size_t>(i)] * std::conj(x[static_cast<size_t>(j)]);
      sum /= static_cast<double>(windows.size());
      if (i == j) {
        s.Matrix[static_cast<size_t>(i)][static_cast<size_t>(i)] = sum.real();
      } else {
        s.Matrix[static_cast<size_t>(j)][static_cast<size_t>(i)] = sum.real();
        s.Matrix[static_cast<size_t>(i)][static_cast<size_t>(j)] = sum.imag();
      }
    }
  }
  return s;
}

// A stack of noisy windows of a site with Zxy = 10 + 10i, Zyx = -10 - 10i and
// the tipper Hz = tipper * Hx.
CCrossPow NoisyStack(double tipper) {
  std::mt19937 rng(7);
  std::normal_distribution<double> g;
  std::vector<std::array<cplx, 5>> windows;
  for (int k = 0; k < 40; ++k) {
    const cplx hx(g(rng), g(rng)), hy(g(rng), g(rng));
    const cplx ex = cplx(10, 10) * hy + 0.1 * cplx(g(rng), g(rng));
    const cplx ey = cplx(-10, -10) * hx + 0.1 * cplx(g(rng), g(rng));
    const cplx hz = tipper * hx + 0.01 * cplx(g(rng), g(rng));
    windows.push_back({ex, ey, hx, hy, hz});
  }
  return StackOf(windows);
}

std::string Names(const RecordPoints& p) {
  return std::string(p.rhoX ? "rhoX " : "") + (p.rhoY ? "rhoY " : "") + (p.phsX ? "phsX " : "") +
         (p.phsY ? "phsY " : "") + (p.tipper ? "tipper" : "");
}

// Each quantity alone gives no finite number, and only its own point is
// named: the value and the error bar of a point are judged together, never
// with another point's error bar.
TEST(PointRule, EachNonFiniteQuantityNamesItsOwnPointAlone) {
  struct Case {
    const char* what;
    void (*spoil)(CMtFreq&);
    const char* named;
  };
  const Case cases[] = {
      {"sound", [](CMtFreq&) {}, ""},
      // |Zxy|^2 overflows, the phase and both error bars stay finite.
      {"XY resistivity", [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e160, 0.0); r.m_tensor.VarZxy = 0.0; }, "rhoX "},
      {"YX resistivity", [](CMtFreq& r) { r.m_tensor.Zyx = cplx(-1e160, 0.0); r.m_tensor.VarZyx = 0.0; }, "rhoY "},
      // 2 |Z|^2 var overflows; sqrt(var / 2) / |Z| does not.
      {"XY resistivity error", [](CMtFreq& r) { r.m_tensor.VarZxy = 1e307; }, "rhoX "},
      {"YX resistivity error", [](CMtFreq& r) { r.m_tensor.VarZyx = 1e307; }, "rhoY "},
      // |Z|^2 underflows to 0 (resistivity 0 +- 0), sqrt(var / 2) / |Z|
      // overflows: the phase of 45 (or -135) degrees has no finite error bar.
      {"XY phase error",
       [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e-200, 1e-200); r.m_tensor.VarZxy = 1e300; }, "phsX "},
      {"YX phase error",
       [](CMtFreq& r) { r.m_tensor.Zyx = cplx(1e-200, 1e-200); r.m_tensor.VarZyx = 1e300; }, "phsY "},
      {"tipper", [](CMtFreq& r) {
         r.m_crossPow = NoisyStack(0.3);
         r.m_crossPow.Matrix[4][4] = std::numeric_limits<double>::infinity();  // S(Hz, Hz)
       }, "tipper"},
      {"frequency", [](CMtFreq& r) { r.m_freq = 0.0; }, "rhoX rhoY phsX phsY "},
  };
  for (const Case& c : cases) {
    CMtFreq r = SoundTensor();
    c.spoil(r);
    EXPECT_EQ(Names(NonFinitePoints(r, ImpRefType::SingleStation)), c.named) << c.what;
    // A point that is off is not judged.
    CMtFreq off = r;
    off.m_bRhoX = off.m_bRhoY = off.m_bPhsX = off.m_bPhsY = off.m_bTipper = false;
    EXPECT_FALSE(NonFinitePoints(off, ImpRefType::SingleStation).Any()) << c.what;
    // Whatever is not finite is beyond the bounds too.
    const RecordPoints impossible = ImpossiblePoints(r, ImpRefType::SingleStation);
    const RecordPoints nonFinite = NonFinitePoints(r, ImpRefType::SingleStation);
    EXPECT_TRUE((!nonFinite.rhoX || impossible.rhoX) && (!nonFinite.rhoY || impossible.rhoY) &&
                (!nonFinite.phsX || impossible.phsX) && (!nonFinite.phsY || impossible.phsY) &&
                (!nonFinite.tipper || impossible.tipper))
        << c.what;
  }
}

// A finite point beyond what a measurement can give is named, and the phase
// of an impedance that no earth gives goes with it; values inside the bounds
// stay, however rough.
TEST(PointRule, PointsBeyondWhatAMeasurementCanGiveAreNamed) {
  struct Case {
    const char* what;
    void (*spoil)(CMtFreq&);
    const char* named;
  };
  const Case cases[] = {
      {"sound", [](CMtFreq&) {}, ""},
      {"a frequency of 1e-300 (resistivity 4e301)", [](CMtFreq& r) { r.m_freq = 1e-300; }, "rhoX rhoY phsX phsY "},
      {"a frequency of 1e9", [](CMtFreq& r) { r.m_freq = 1e9; }, "rhoX rhoY phsX phsY "},
      {"the lowest and highest frequencies", [](CMtFreq& r) { r.m_freq = 1e-7; }, ""},
      // 0.2 |Z|^2 / f: 4e12 ohm-metres.
      {"XY resistivity 4e12", [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e7, 1e7); }, "rhoX phsX "},
      {"YX resistivity 4e12", [](CMtFreq& r) { r.m_tensor.Zyx = cplx(-1e7, -1e7); }, "rhoY phsY "},
      {"XY resistivity 4e9, a resistive earth", [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e6 / std::sqrt(10.0), 1e6 / std::sqrt(10.0)); }, ""},
      {"XY resistivity 0", [](CMtFreq& r) { r.m_tensor.Zxy = 0.0; }, "rhoX phsX "},
      {"XY resistivity 4e-11", [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e-4 / std::sqrt(10.0), 1e-4 / std::sqrt(10.0)); }, "rhoX phsX "},
      {"XY resistivity 4e-8, over a metal", [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e-3, 1e-3); }, ""},
      // (0.2 / f) sqrt(2 |Z|^2 var) = 4e12 ohm-metres.
      {"XY resistivity error 4e12", [](CMtFreq& r) { r.m_tensor.VarZxy = 1e26; }, "rhoX phsX "},
      // 4e-8 ohm-metres +- 4e4, the phase +- 2.9e13 degrees.
      {"XY phase error 2.9e13 degrees",
       [](CMtFreq& r) { r.m_tensor.Zxy = cplx(1e-3, 1e-3); r.m_tensor.VarZxy = 1e18; }, "phsX "},
      {"a noisy stack", [](CMtFreq& r) { r.m_crossPow = NoisyStack(0.3); }, ""},
      {"a tipper of 1e5", [](CMtFreq& r) { r.m_crossPow = NoisyStack(1e5); }, "tipper"},
  };
  for (const Case& c : cases) {
    CMtFreq r = SoundTensor();
    c.spoil(r);
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::SingleStation)), c.named) << c.what;
    CMtFreq turned = r;
    const RecordPoints off = DisableImpossiblePoints(turned, ImpRefType::SingleStation);
    EXPECT_EQ(Names(off), c.named) << c.what;
    EXPECT_FALSE(ImpossiblePoints(turned, ImpRefType::SingleStation).Any()) << c.what;
    EXPECT_EQ(turned.m_bRhoX, r.m_bRhoX && !off.rhoX) << c.what;
    EXPECT_EQ(turned.m_bPhsY, r.m_bPhsY && !off.phsY) << c.what;
  }
}

// At the bounds the rule states a point stays; a hair beyond either end of
// a bound it goes.
TEST(PointRule, APointAtABoundStaysAndOneBeyondGoes) {
  using namespace mt_point;
  struct Case {
    const char* what;
    // Sets the record so that the quantity judged comes to x, and reads the
    // quantity as the record works it out.
    void (*set)(CMtFreq&, double);
    double (*get)(const CMtFreq&);
    double low, high;  // the bounds
    const char* named;
  };
  const Case cases[] = {
      {"frequency",
       [](CMtFreq& r, double f) {
         // Zxy and Zyx scaled with sqrt(f): 4 ohm-metres at every frequency.
         const double scale = std::sqrt(f / 10.0);
         r.m_freq = f;
         r.m_tensor.Zxy *= scale;
         r.m_tensor.Zyx *= scale;
       },
       [](const CMtFreq& r) { return r.m_freq; }, kMinFreq, kMaxFreq, "rhoX rhoY phsX phsY "},
      // 0.2 |Z|^2 / f at f = 0.2 Hz: |Z|^2 = rho.
      {"apparent resistivity",
       [](CMtFreq& r, double rho) {
         r.m_freq = 0.2;
         r.m_tensor.Zxy = cplx(std::sqrt(rho), 0.0);
         r.m_tensor.VarZxy = 0.0;
       },
       [](const CMtFreq& r) { return r.CalcRhoXy(nullptr, ImpRefType::LocalH, 1.0); }, kMinRho, kMaxRho,
       "rhoX phsX "},
      // (0.2 / f) sqrt(2 |Z|^2 var) at f = 0.2 Hz and |Z| = 1000 (1e6
      // ohm-metres, a phase error 57.3 sqrt(var / 2) / 1000 degrees).
      {"apparent resistivity error",
       [](CMtFreq& r, double e) {
         r.m_freq = 0.2;
         r.m_tensor.Zxy = cplx(1000.0, 0.0);
         r.m_tensor.VarZxy = (e / 1000.0) * (e / 1000.0) / 2.0;
       },
       [](const CMtFreq& r) {
         double e = -1.0;
         (void)r.CalcRhoXy(&e, ImpRefType::LocalH, 1.0);
         return e;
       },
       0.0, kMaxError, "rhoX phsX "},
      // (180 / pi) sqrt(var / 2) / |Z| with |Z| = 180 / pi: sqrt(var / 2),
      // at 100 Hz (the resistivity's error stays below 1e12).
      {"phase error",
       [](CMtFreq& r, double e) {
         r.m_freq = 100.0;
         r.m_tensor.Zyx = cplx(-180.0 / std::numbers::pi, 0.0);
         r.m_tensor.VarZyx = 2.0 * e * e;
       },
       [](const CMtFreq& r) {
         double e = -1.0;
         (void)r.CalcPhaseYx(&e, ImpRefType::LocalH, true);
         return e;
       },
       0.0, kMaxError, "phsY "},
      // Hz = t Hx, Hx and Hy of unit power and unrelated, Ex = Hy, Ey = -Hx:
      // the tipper is t, exactly, and its error 0.
      {"tipper magnitude",
       [](CMtFreq& r, double t) {
         CCrossPow s(7, 1.0);
         s.Matrix[0][0] = s.Matrix[1][1] = s.Matrix[2][2] = s.Matrix[3][3] = 1.0;
         s.Matrix[3][0] = 1.0;   // Re S(Ex, Hy)
         s.Matrix[2][1] = -1.0;  // Re S(Ey, Hx)
         s.Matrix[4][4] = t * t;
         s.Matrix[4][2] = t;     // Re S(Hx, Hz)
         s.Matrix[4][1] = -t;    // Re S(Ey, Hz)
         r.m_crossPow = s;
         r.m_bRhoX = r.m_bRhoY = r.m_bPhsX = r.m_bPhsY = false;
       },
       [](const CMtFreq& r) {
         double t = -1.0, e = -1.0;
         r.m_crossPow.GetTipperMag(t, e, ImpRefType::LocalH, 0.0);
         return t;
       },
       0.0, kMaxTipper, "tipper"},
  };
  for (const Case& c : cases) {
    for (const double bound : {c.low, c.high}) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(bound));
      CMtFreq r = SoundTensor();
      c.set(r, bound);
      ASSERT_EQ(c.get(r), bound);
      EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "");
      if (bound == 0.0) continue;  // nothing lies below an error or a magnitude of 0
      const double past = bound == c.low ? bound * (1.0 - 1e-9) : bound * (1.0 + 1e-9);
      CMtFreq beyond = SoundTensor();
      c.set(beyond, past);
      ASSERT_TRUE(bound == c.low ? c.get(beyond) < bound : c.get(beyond) > bound);
      EXPECT_EQ(Names(ImpossiblePoints(beyond, ImpRefType::LocalH)), c.named);
    }
  }
  // The phase at +-180 degrees: an impedance on the negative real axis (a
  // -0 imaginary part gives -180).
  for (const double im : {0.0, -0.0}) {
    CMtFreq r = SoundTensor();
    r.m_tensor.Zxy = cplx(-10.0, im);
    ASSERT_EQ(std::fabs(r.CalcPhaseXy(nullptr, ImpRefType::LocalH)), kMaxPhase);
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "");
  }
}

// A variance that is infinite, not a number or below 0 gives no error bar
// (never one of 0), and neither does a stack whose auto power or weight is
// such: each turns off the points whose estimate reads it, and only those.
// The impedance here is referred to the local H; the tipper's magnitude is
// always referred to the local E, and its mean phase to the local H.
TEST(PointRule, ImpossibleVariancesAutoPowersAndWeightsTurnTheirPointsOff) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const double badValues[] = {nan, inf, -inf, -1.0, -1e-300};
  // Tensor records: the variance of Zxy feeds the XY points alone.
  for (const double v : badValues) {
    SCOPED_TRACE(v);
    CMtFreq r = SoundTensor();
    r.m_tensor.VarZxy = v;
    double error = 0.0;
    (void)r.CalcRhoXy(&error, ImpRefType::LocalH, 1.0);
    EXPECT_TRUE(std::isnan(error));
    (void)r.CalcPhaseXy(&error, ImpRefType::LocalH);
    EXPECT_TRUE(std::isnan(error));
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "rhoX phsX ");
    r = SoundTensor();
    r.m_tensor.VarZyx = v;
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "rhoY phsY ");
    // A site of XY data only does not judge its YX points.
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::XyOnly)), "");
  }
  // Stack records.
  const char* kByChannel[] = {
      "rhoX phsX ",                  // Ex: the XY estimate; the tipper is of H alone
      "rhoY phsY ",                  // Ey
      "rhoX rhoY phsX phsY tipper",  // Hx: every estimate
      "rhoX rhoY phsX phsY tipper",  // Hy
      "tipper",                      // Hz
  };
  for (size_t c = 0; c < 5; ++c) {
    for (const double v : badValues) {
      SCOPED_TRACE(std::to_string(c) + " " + std::to_string(v));
      CMtFreq r(10.0);
      r.m_crossPow = NoisyStack(0.3);
      ASSERT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "");
      r.m_crossPow.Matrix[c][c] = v < 0.0 ? v * r.m_crossPow.Matrix[c][c] : v;
      EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), kByChannel[c]);
    }
  }
  // The single-station estimate reads Ex with Hy, Ey with Hx.
  CMtFreq single(10.0);
  single.m_crossPow = NoisyStack(0.3);
  single.m_crossPow.Matrix[2][2] = nan;
  EXPECT_EQ(Names(ImpossiblePoints(single, ImpRefType::SingleStation)), "rhoY phsY tipper");
  // A weight that is no number, infinite or not above 0 takes every point.
  for (const double w : {nan, inf, -1.0}) {
    SCOPED_TRACE(w);
    CMtFreq r(10.0);
    r.m_crossPow = NoisyStack(0.3);
    r.m_crossPow.Weight = w;
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), "rhoX rhoY phsX phsY tipper");
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::SingleStation)), "rhoX rhoY phsX phsY tipper");
  }
  // A stack of zeros holds no field: its resistivity of 0 was never
  // measured, and without Hz it has no tipper at all.
  CMtFreq zeros(10.0);
  zeros.m_crossPow = CCrossPow(7, 1.0);
  EXPECT_EQ(Names(ImpossiblePoints(zeros, ImpRefType::LocalH)), "rhoX rhoY phsX phsY ");
  // Hz but no H: a tipper of 0 +- 0 never measured.
  zeros.m_crossPow.Matrix[4][4] = 1.0;
  double t = -1.0, e = -1.0;
  zeros.m_crossPow.GetTipperMag(t, e, ImpRefType::LocalH, 0.0);
  ASSERT_EQ(t, 0.0);
  ASSERT_EQ(e, 0.0);
  EXPECT_EQ(Names(ImpossiblePoints(zeros, ImpRefType::LocalH)), "rhoX rhoY phsX phsY tipper");
}

// The tipper is of Hz, Hx and Hy: a stack without Hz (a site recorded on four
// channels) has none, and its tipper flag goes off without being named as a
// point; a stack without Ey, or without the remote pair its reference asks
// for, keeps its tipper, referred to the local H.
TEST(PointRule, TheTipperIsOfHzHxAndHyAlone) {
  CMtFreq noHz(10.0);
  noHz.m_crossPow = NoisyStack(0.3);
  for (size_t i = 0; i < 7; ++i) noHz.m_crossPow.Matrix[4][i] = noHz.m_crossPow.Matrix[i][4] = 0.0;
  EXPECT_FALSE(noHz.HasTipper());
  EXPECT_EQ(Names(ImpossiblePoints(noHz, ImpRefType::LocalE)), "");
  std::vector<CMtFreq> site(1, noHz);
  EXPECT_EQ(DisableImpossiblePoints(site, ImpRefType::LocalE), "");
  EXPECT_FALSE(site[0].m_bTipper);
  EXPECT_TRUE(site[0].m_bRhoX && site[0].m_bRhoY && site[0].m_bPhsX && site[0].m_bPhsY);

  // Without Ey (and without a remote pair): the model's tipper, Hz = 0.3 Hx,
  // from every reference the site may ask for.
  CMtFreq noEy(10.0);
  noEy.m_crossPow = NoisyStack(0.3);
  for (size_t i = 0; i < 7; ++i) noEy.m_crossPow.Matrix[1][i] = noEy.m_crossPow.Matrix[i][1] = 0.0;
  for (size_t i = 0; i < 7; ++i)
    for (size_t j = 5; j < 7; ++j) noEy.m_crossPow.Matrix[i][j] = noEy.m_crossPow.Matrix[j][i] = 0.0;
  ASSERT_TRUE(noEy.HasTipper());
  for (const ImpRefType ref : {ImpRefType::Remote, ImpRefType::LocalE, ImpRefType::SingleStation}) {
    SCOPED_TRACE(ToInt(ref));
    EXPECT_EQ(Names(ImpossiblePoints(noEy, ref)).find("tipper"), std::string::npos);
    const TipperResult tip = noEy.m_crossPow.CalcTipper(ref);
    EXPECT_NEAR(std::abs(tip.Tx - 0.3), 0.0, 0.01);
    EXPECT_NEAR(std::abs(tip.Ty), 0.0, 0.01);
    EXPECT_GT(tip.VarTx, 0.0);
  }
  double magnitude = 0.0, error = 0.0;
  noEy.m_crossPow.GetTipperMag(magnitude, error, ImpRefType::LocalE, 0.0);
  EXPECT_NEAR(magnitude, 0.3, 0.01);
  EXPECT_GT(error, 0.0);
  EXPECT_LT(error, 0.01);
}

// The points of a site are named once, by frequency, the rest counted.
TEST(PointRule, ASiteNamesItsImpossiblePointsOnce) {
  std::vector<CMtFreq> records(8, SoundTensor());
  EXPECT_EQ(DisableImpossiblePoints(records, ImpRefType::SingleStation), "");
  for (size_t k = 0; k < records.size(); ++k) records[k].m_freq = 100.0 / static_cast<double>(k + 1);
  records[1].m_tensor.Zxy = cplx(1e70, 0.0);  // resistivity 1e139 ohm-metres
  records[1].m_bPhsX = false;
  for (size_t k = 2; k < 8; ++k) records[k].m_freq = 1e-300 * static_cast<double>(k);
  EXPECT_EQ(DisableImpossiblePoints(records, ImpRefType::SingleStation),
            "25 points beyond what a measurement can give turned off (the XY apparent resistivity at "
            "5.0000e+01 Hz; the XY apparent resistivity and phase and the YX apparent resistivity and phase at "
            "2.0000e-300 Hz; the XY apparent resistivity and phase and the YX apparent resistivity and phase at "
            "3.0000e-300 Hz; the XY apparent resistivity and phase and the YX apparent resistivity and phase at "
            "4.0000e-300 Hz; the XY apparent resistivity and phase and the YX apparent resistivity and phase at "
            "5.0000e-300 Hz; and 2 more frequencies)");
  EXPECT_TRUE(records[0].m_bRhoX && records[0].m_bPhsY);
  EXPECT_EQ(DisableImpossiblePoints(records, ImpRefType::SingleStation), "");
}

// A kept segment is what a cross-power matrix can be, or it is set aside.
TEST(PointRule, SegmentsThatNoCrossPowerMatrixCanBeAreSetAside) {
  const CCrossPow sound = NoisyStack(0.3);
  struct Case {
    const char* what;
    void (*spoil)(CCrossPow&);
    bool sound;
  };
  const Case cases[] = {
      {"sound", [](CCrossPow&) {}, true},
      {"rejected (negative weight)", [](CCrossPow& s) { s.Weight = -1.0; }, true},
      {"a fully coherent pair", [](CCrossPow& s) {
         // S(Ex, Hy) as large as the auto powers allow: |S|^2 = S(Ex,Ex) S(Hy,Hy).
         const double bound = std::sqrt(s.Matrix[0][0] * s.Matrix[3][3]);
         s.Matrix[3][0] = bound * 0.6;
         s.Matrix[0][3] = bound * 0.8;
       }, true},
      {"no Hz and no remote pair", [](CCrossPow& s) {
         for (size_t i = 0; i < 7; ++i) s.Matrix[4][i] = s.Matrix[i][4] = 0.0;
       }, true},
      {"a weight that is no number", [](CCrossPow& s) { s.Weight = std::nan(""); }, false},
      {"an infinite weight", [](CCrossPow& s) { s.Weight = std::numeric_limits<double>::infinity(); }, false},
      {"an entry that is no number", [](CCrossPow& s) { s.Matrix[2][1] = std::nan(""); }, false},
      {"a negative auto power", [](CCrossPow& s) { s.Matrix[1][1] = -s.Matrix[1][1]; }, false},
      {"an auto power of 0 with cross powers", [](CCrossPow& s) { s.Matrix[2][2] = 0.0; }, false},
      {"a cross power beyond its auto powers", [](CCrossPow& s) { s.Matrix[3][0] *= 1e135; }, false},
      {"an auto power too small for its cross powers", [](CCrossPow& s) { s.Matrix[3][3] *= 1e-156; }, false},
      {"a cross power 1 % beyond", [](CCrossPow& s) {
         const double bound = std::sqrt(s.Matrix[0][0] * s.Matrix[3][3]);
         s.Matrix[3][0] = bound * 0.606;
         s.Matrix[0][3] = bound * 0.808;
       }, false},
  };
  for (const Case& c : cases) {
    CCrossPow s = sound;
    c.spoil(s);
    EXPECT_EQ(IsSoundSegment(s), c.sound) << c.what;
  }

  CMtStn site;
  MtFileGroup group;
  group.segments = {CFreqSegments{61.6, {sound, sound, sound}}, CFreqSegments{3.375, {sound, sound}}};
  site.m_fileGroups = {group, group};
  EXPECT_EQ(SetAsideDamagedSegments(site), "");
  site.m_fileGroups[0].segments[0].m_segments[1].Matrix[3][0] = 2.4e135;
  site.m_fileGroups[1].segments[0].m_segments[2].Weight = std::nan("");
  site.m_fileGroups[1].segments[1].m_segments[0].Matrix[0][0] = 4.7e-156;
  EXPECT_EQ(SetAsideDamagedSegments(site), "3 damaged segments set aside (at 6.1600e+01 Hz, 3.3750e+00 Hz)");
  EXPECT_EQ(site.m_fileGroups[0].segments[0].m_segments.size(), 2u);
  EXPECT_EQ(site.m_fileGroups[1].segments[0].m_segments.size(), 2u);
  EXPECT_EQ(site.m_fileGroups[1].segments[1].m_segments.size(), 1u);
  EXPECT_EQ(site.m_fileGroups[0].segments[1].m_segments.size(), 2u);
  EXPECT_EQ(SetAsideDamagedSegments(site), "");
}

// A kept segment's weight is one processing gives: half a window per
// window, from one window up to the windows one segment of a record of its
// file takes. A file's own samples per record bound it where they are known;
// else the longest record a head can give, 255 s at the file's rate. The
// bounds below follow from the plans' steps and window lengths: 2058 Hz at
// 6000 Hz (without 75 Hz data) has windows of 20 samples stepped by 10, so a
// record of 6000 samples (1 s) gives (10 - 20 + 6000) / 10 = 599 windows and
// segments of 299 (149.5), and one of 1 530 000 (255 s) 152 999 windows and
// segments of 76 499 (38 249.5); 16.5 Hz at 75 Hz has windows of 50 stepped
// by 26, so 4500 samples (60 s) give 172 windows and segments of 172 / 30 =
// 5 (2.5), 9000 samples (120 s) 345 windows and segments of 11 (5.5), and
// 19 125 samples (255 s) 734 windows and segments of 24 (12).
TEST(PointRule, AKeptSegmentWeighsWhatProcessingGivesIt) {
  struct Case {
    double weight;
    int32_t rate;
    int32_t samples;  // per record; 0: not known
    double freq;
    bool kept;
  };
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {0.5, 6000, 6000, 2058.0, true},         {1.0, 6000, 6000, 2058.0, true},
      {-0.5, 6000, 6000, 2058.0, true},        // turned off by stack editing
      {149.5, 6000, 6000, 2058.0, true},       {150.0, 6000, 6000, 2058.0, false},
      {-150.0, 6000, 6000, 2058.0, false},     {0.25, 6000, 6000, 2058.0, false},
      {1.75, 6000, 6000, 2058.0, false},       {0.0, 6000, 6000, 2058.0, false},
      {nan, 6000, 6000, 2058.0, false},        {inf, 6000, 6000, 2058.0, false},
      // A flipped exponent bit of 8 (x16, x256) is beyond a 1 s record.
      {8.0 * 16, 6000, 6000, 2058.0, true},    {8.0 * 256, 6000, 6000, 2058.0, false},
      {38249.5, 6000, 0, 2058.0, true},        {38250.0, 6000, 0, 2058.0, false},
      {2.5, 75, 4500, 16.5, true},             {3.0, 75, 4500, 16.5, false},
      {1.5, 75, 4500, 16.5, true},             {-3.0, 75, 4500, 16.5, false},
      {5.5, 75, 9000, 16.5, true},             {6.0, 75, 9000, 16.5, false},
      {12.0, 75, 0, 16.5, true},               {12.5, 75, 0, 16.5, false},
      // 0.5 with an exponent byte flipped: 2^479 and 2^783 (1.56e144 and
      // 5.1e235), 2^1023, 2^-17.
      {std::ldexp(1.0, 479), 6000, 0, 2058.0, false}, {std::ldexp(1.0, 783), 192000, 0, 68850.0, false},
      {std::ldexp(1.0, 1023), 75, 0, 16.5, false},    {std::ldexp(1.0, -17), 6000, 0, 2058.0, false},
      // A frequency no plan of the rate has: the largest bound of any of
      // the rate's targets (1 s records: 2646 Hz, 599 windows); a rate
      // without a plan: the largest of any rate's, still far below a flipped
      // exponent.
      {149.5, 6000, 6000, 12.0, true}, {150.0, 6000, 6000, 12.0, false}, {38249.5, 6000, 0, 12.0, true},
      {38250.0, 6000, 0, 12.0, false},
      {1.0, 0, 0, 100.0, true}, {std::ldexp(1.0, 479), 0, 0, 100.0, false},
  };
  for (const Case& c : cases) {
    CZr7FileHead file;
    file.m_sampleRate = c.rate;
    file.m_nsamp = c.samples;
    EXPECT_EQ(IsKeptSegmentWeight(c.weight, file, c.freq), c.kept)
        << c.weight << " at " << c.rate << " Hz (" << c.samples << " samples), " << c.freq << " Hz";
  }

  // Sets of a group at its rate: a flipped weight is set aside and named.
  CMtStn site;
  MtFileGroup group;
  group.local.m_sampleRate = 75;
  group.local.m_nsamp = 4500;
  CCrossPow segment = NoisyStack(0.3);
  segment.Weight = 2.5;
  group.segments = {CFreqSegments{16.5, {segment, segment, segment}}};
  site.m_fileGroups = {group};
  EXPECT_EQ(SetAsideDamagedSegments(site), "");
  site.m_fileGroups[0].segments[0].m_segments[1].Weight = 2.5 * 4;
  EXPECT_EQ(SetAsideDamagedSegments(site), "1 damaged segment set aside (at 1.6500e+01 Hz)");
  EXPECT_EQ(site.m_fileGroups[0].segments[0].m_segments.size(), 2u);
}

// A stack's weight is one window's (0.5) at least and at most 1e8 per
// hertz of its frequency (here 10 Hz: 1e9); beyond either bound every point
// of the stack goes, as an EDI file's AVGT of 1.0e-306 or 1e300 gives it.
// The site's own files bound it more closely: the windows of every record
// of its groups that have the frequency, one weight each, and a thousandth
// more (an export's five digits).
TEST(PointRule, AStackWeighsWhatAveragingCanGiveIt) {
  const struct {
    double weight;
    bool possible;
  } cases[] = {{0.5, true},  {0.5 * (1.0 - 1e-12), false}, {1e-306, false}, {1e9, true},
               {1e9 * (1.0 + 1e-12), false}, {1e300, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    CMtFreq r(10.0);
    r.m_crossPow = NoisyStack(0.3);
    r.m_crossPow.Weight = c.weight;
    EXPECT_EQ(Names(ImpossiblePoints(r, ImpRefType::LocalH)), c.possible ? "" : "rhoX rhoY phsX phsY tipper");
  }

  // Two groups of 6000 Hz files of 1 s records, 3 and 5 records: 2058 Hz
  // (without 75 Hz data) gives 599 windows a record, 12.6328125 Hz one
  // (level 6: 6000 samples decimate to 83).
  CMtStn site;
  for (const int32_t records : {3, 5}) {
    MtFileGroup group;
    group.local.m_sampleRate = 6000;
    group.local.m_nsamp = 6000;
    group.local.m_nrec = records;
    site.m_fileGroups.push_back(group);
  }
  EXPECT_EQ(FilesStackWeightBound(site, 2058.0), 599.0 * 8 * 1.001);
  EXPECT_EQ(FilesStackWeightBound(site, 12.6328125), 1.0 * 8 * 1.001);
  // No file gives a frequency no plan has: no bound.
  EXPECT_EQ(FilesStackWeightBound(site, 2000.0), 0.0);
  // Records of unknown length: those of 255 s.
  site.m_fileGroups[1].local.m_nsamp = 0;
  EXPECT_EQ(FilesStackWeightBound(site, 2058.0), (599.0 * 3 + 152999.0 * 5) * 1.001);
}

// A restack whose sound segments give a resistivity no earth gives (E
// spectra 1e7 times too large: 4e14 ohm-metres) turns the points off and
// says which.
TEST(PointRule, ARestackBeyondWhatAMeasurementCanGiveNamesItsPoints) {
  CCrossPow loud = NoisyStack(0.3);
  for (size_t i = 0; i < 7; ++i) {
    for (size_t e : {size_t{0}, size_t{1}}) {
      loud.Matrix[e][i] *= 1e7;
      loud.Matrix[i][e] *= 1e7;
    }
  }
  ASSERT_TRUE(IsSoundSegment(loud));
  CMtStn site;
  site.m_impRefType = ImpRefType::SingleStation;
  site.m_freqs = {CMtFreq(10.0)};
  site.m_freqs[0].m_crossPow = NoisyStack(0.3);
  MtFileGroup group;
  group.segments = {CFreqSegments{10.0, {loud, loud}}};
  site.m_fileGroups = {group};
  std::string text = "stale";
  const CMtFreq r = site.MakeFreqFromStacks(10.0, {}, &text);
  EXPECT_EQ(text, "the XY apparent resistivity and phase and the YX apparent resistivity and phase at 1.0000e+01 Hz, "
                  "beyond what a measurement can give, turned off");
  EXPECT_FALSE(r.m_bRhoX || r.m_bRhoY || r.m_bPhsX || r.m_bPhsY);
  EXPECT_TRUE(r.m_bTipper);  // Hz / H is as it was
  // Sound segments restack without a word.
  site.m_fileGroups[0].segments[0].m_segments = {NoisyStack(0.3)};
  (void)site.MakeFreqFromStacks(10.0, {}, &text);
  EXPECT_EQ(text, "");
  EXPECT_TRUE(site.m_freqs[0].m_bRhoX && site.m_freqs[0].m_bPhsY);
}

// A restack of segments whose auto power is infinite, not a number or below
// 0 (segments made in memory, not read from a file, which sets them aside)
// turns off the points whose estimate reads it and names them.
TEST(PointRule, ARestackOfImpossibleAutoPowersNamesItsPoints) {
  struct Case {
    size_t channel;
    double value;  // the segment's auto power, or a factor of it when below 0
    const char* text;
  };
  const char* tipper = "the tipper at 1.0000e+01 Hz, beyond what a measurement can give, turned off";
  // The tipper is of Hz, Hx and Hy: a damaged Ex or Ey leaves it.
  const char* xy = "the XY apparent resistivity and phase at 1.0000e+01 Hz, beyond what a measurement can give, "
                   "turned off";
  const char* yx = "the YX apparent resistivity and phase at 1.0000e+01 Hz, beyond what a measurement can give, "
                   "turned off";
  const Case cases[] = {
      {4, std::nan(""), tipper}, {4, -1.0, tipper}, {4, std::numeric_limits<double>::infinity(), tipper},
      {0, -1.0, xy},             {0, std::nan(""), xy}, {1, -1.0, yx},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.channel) + " " + std::to_string(c.value));
    CCrossPow segment = NoisyStack(0.3);
    double& power = segment.Matrix[c.channel][c.channel];
    power = c.value < 0.0 ? c.value * power : c.value;
    CMtStn site;
    site.m_impRefType = ImpRefType::LocalH;
    site.m_freqs = {CMtFreq(10.0)};
    site.m_freqs[0].m_crossPow = NoisyStack(0.3);
    MtFileGroup group;
    group.segments = {CFreqSegments{10.0, {segment}}};
    site.m_fileGroups = {group};
    std::string text;
    const CMtFreq r = site.MakeFreqFromStacks(10.0, {}, &text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(r.m_bTipper, c.channel != 4);
    EXPECT_FALSE(ImpossiblePoints(r, site.m_impRefType).Any());
  }
}

}  // namespace
