// The check of a record's points: which points give no finite number, which
// lie beyond what a measurement can give, and which kept segments are no
// cross-power matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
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

}  // namespace
