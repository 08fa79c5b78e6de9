// Operations on a whole site: reference labels, titles, rotation, band
// limits, merging two sites and rebuilding a frequency from kept segments.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "MtSynth.h"
#include "libprs/mt/records/MtStn.h"
#include "support/TestSupport.h"

namespace {

using cplx = std::complex<double>;

TEST(SiteOps, RemoteKindAndLabels) {
  struct Case {
    double lat, lon;
    int32_t sn;
    double ex, ey;
    const char* coil;
    int32_t code;
    const char* label;
  };
  const Case cases[] = {
      {0, 0, 0, 50, 50, "C1", -1, "LocE"},  // no position, no box: whatever else is set
      {0, 0, 17, 50, 50, "C1", 5, "RmtEH"}, // a remote box without a GPS fix
      {45, 7, 17, 0, 0, "", 4, "RmtE"},
      {45, 7, 17, 50, 50, "", 4, "RmtE"},
      {45, 7, 17, 50, 0, "C1", 3, "RmtH"},
      {45, 7, 17, 0, 0, "C1", 3, "RmtH"},
  };
  for (const Case& c : cases) {
    CMtStn s;
    s.m_rmtLat = c.lat;
    s.m_rmtLon = c.lon;
    s.m_rmtBoxSn = c.sn;
    s.m_rmtExDipole = c.ex;
    s.m_rmtEyDipole = c.ey;
    s.m_rmtHxCoil = c.coil;
    EXPECT_EQ(ToInt(s.GetRmtRefCode()), c.code) << c.label;
    EXPECT_EQ(IsRmtRefCode(s.GetRmtRefCode()), c.code > 0);
    EXPECT_EQ(s.GetRefTypeName(ImpRefType{0}), c.label);
  }
  const CMtStn s;
  EXPECT_EQ(s.GetRefTypeName(ImpRefType{1}), "LocH");
  EXPECT_EQ(s.GetRefTypeName(ImpRefType{2}), "LocE");
  EXPECT_EQ(s.GetRefTypeName(ImpRefType{3}), "");
  EXPECT_EQ(s.GetRefTypeName(ImpRefType{8}), "");
}

TEST(SiteOps, TitlesAndNames) {
  // Central European time: the July start is shown with the summer offset.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  CMtStn s;
  s.m_lat = 45.123456;
  s.m_lon = -7.5;
  s.m_impRefType = ImpRefType{1};
  s.m_tipRefType = ImpRefType{2};
  EXPECT_EQ(s.GetTitle(0, false), "Site 1 LocH (45.12346, -7.50000)");
  EXPECT_EQ(s.GetStnName(0), "Site1");
  s.m_siteName = "A12";
  s.m_startTime = 1720000000;  // 2024-07-03 09:46:40 UTC
  EXPECT_EQ(s.GetTitle(4, true), "A12 LocE (45.12346, -7.50000); 2024-07-03 11:46 UTC+2");
  s.m_boxSn = 312;
  EXPECT_EQ(s.GetTitle(4, false), "A12 LocH (45.12346, -7.50000)--SN:312; 2024-07-03 11:46 UTC+2");
  EXPECT_EQ(s.GetStnName(4), "A12");
}

TEST(SiteOps, DeleteFreqs) {
  struct Case {
    double lowest, highest;
    std::vector<double> kept;
  };
  const Case cases[] = {
      {20, 50, {}},          {0, 0.5, {}},        {1000, 0, {}},   {0, 0, {100, 10, 1}},
      {-1, -5, {100, 10, 1}}, {5, 50, {10}},       {50, 5, {10}},   {1, 100, {100, 10, 1}},
      {0, 10, {10, 1}},      {10, 0, {100, 10}},
  };
  for (const Case& c : cases) {
    CMtStn s;
    for (double f : {100.0, 10.0, 1.0}) s.m_freqs.emplace_back(f);
    EXPECT_EQ(s.DeleteFreqs(c.lowest, c.highest), c.kept.size() != 3)
        << c.lowest << " " << c.highest;
    std::vector<double> kept;
    for (const CMtFreq& r : s.m_freqs) kept.push_back(r.m_freq);
    EXPECT_EQ(kept, c.kept) << c.lowest << " " << c.highest;
  }
}

CCrossPow StackOfModel(const CImpTensor& z, int windows, unsigned seed) {
  std::mt19937 rng(seed);
  mtsynth::Model m;
  m.z = z;
  const mtsynth::Sources src = mtsynth::MakeSources(windows, 0.0, rng);
  return mtsynth::StackOf(mtsynth::MakeSpectra(m, src, rng));
}

TEST(SiteOps, MergeFreqs) {
  const CImpTensor z = mtsynth::TestTensor();
  CMtStn a, b;
  a.m_startTime = 200;
  a.m_endTime = 300;
  b.m_startTime = 100;
  b.m_endTime = 250;
  a.m_fileNames = {"/d/a.TS2"};
  b.m_fileNames = {"/d/b.TS2"};
  b.m_fileGroups.resize(1);

  // 50 Hz: two tensors in different axes, averaged in b's axes.
  CImpTensor turned = z;
  turned.Rotate(30.0, 0.0);
  CMtFreq ta(turned, 50.0, 0.0);
  ta.m_tensor.VarZxy = 2.0;
  ta.m_bRhoX = false;
  CImpTensor doubled = z;
  doubled.Zxy *= 3.0;
  CMtFreq tb(doubled, 50.0, 30.0);
  tb.m_tensor.VarZxy = 4.0;
  tb.m_bRhoY = false;
  // 20 Hz: two stacks; 10 Hz: a stack here, a tensor there; 5 Hz: the other
  // way round; 2 Hz only in b.
  const CCrossPow s1 = StackOfModel(z, 40, 1), s2 = StackOfModel(z, 60, 2);
  a.m_freqs = {ta, CMtFreq(true, true, true, true, s1, 20.0, 0.0, 1.0),
               CMtFreq(true, true, true, true, s1, 10.0, 0.0, 1.0), CMtFreq(z, 5.0, 0.0)};
  a.m_freqs[1].m_segments = {s1};
  b.m_freqs = {CMtFreq(2.0), CMtFreq(true, true, true, true, s2, 5.0, 0.0, 1.0), tb,
               CMtFreq(true, true, true, true, s2, 20.0, 0.0, 1.0), CMtFreq(z, 10.0, 0.0)};
  b.m_freqs[3].m_segments = {s2, s2};

  a.MergeFreqs(b);
  EXPECT_EQ(a.m_startTime, 100);
  EXPECT_EQ(a.m_endTime, 300);
  EXPECT_EQ(a.m_fileNames, (std::vector<std::string>{"/d/a.TS2", "/d/b.TS2"}));
  EXPECT_EQ(a.m_fileGroups.size(), 1u);
  std::vector<double> freqs;
  for (const CMtFreq& r : a.m_freqs) freqs.push_back(r.m_freq);
  ASSERT_EQ(freqs, (std::vector<double>{50, 20, 10, 5, 2}));

  const CMtFreq& f50 = a.m_freqs[0];
  EXPECT_DOUBLE_EQ(f50.m_angle, 30.0);
  EXPECT_NEAR(std::abs(f50.m_tensor.Zxy - 2.0 * z.Zxy), 0.0, 1e-12);
  EXPECT_NEAR(std::abs(f50.m_tensor.Zyx - z.Zyx), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(f50.m_tensor.VarZxy, 3.0);
  EXPECT_TRUE(f50.m_bRhoX && f50.m_bRhoY);

  const CMtFreq& f20 = a.m_freqs[1];
  EXPECT_DOUBLE_EQ(f20.m_crossPow.Weight, s1.Weight + s2.Weight);
  constexpr int hx = ChannelSlot::Hx;
  EXPECT_NEAR(f20.m_crossPow.Matrix[hx][hx],
              (s1.Weight * s1.Matrix[hx][hx] + s2.Weight * s2.Matrix[hx][hx]) / (s1.Weight + s2.Weight),
              1e-12);
  EXPECT_EQ(f20.m_segments.size(), 3u);
  // A stack is kept over a tensor, in either order.
  EXPECT_EQ(a.m_freqs[2].m_crossPow.Matrix, s1.Matrix);
  EXPECT_EQ(a.m_freqs[3].m_crossPow.Matrix, s2.Matrix);
  EXPECT_EQ(a.m_freqs[4].m_crossPow.Weight, 0.0);
}

TEST(SiteOps, RotateImpTurnsStacksTensorsAndSegments) {
  const CImpTensor z = mtsynth::TestTensor();
  const CCrossPow stack = StackOfModel(z, 50, 3);
  CMtStn s;
  s.m_azimuth = 12.0;
  s.m_impRefType = ImpRefType{1};
  s.m_freqs = {CMtFreq(true, true, true, true, stack, 8.0, 12.0, 1.0), CMtFreq(z, 4.0, 12.0)};
  s.m_freqs[0].m_segments = {stack};

  s.RotateImp(RotateType{3}, 40.0);
  EXPECT_EQ(ToInt(s.m_rotateType), 3);
  for (const CMtFreq& r : s.m_freqs) EXPECT_DOUBLE_EQ(r.m_angle, 40.0);
  EXPECT_EQ(s.m_freqs[0].m_segments[0].Matrix, s.m_freqs[0].m_crossPow.Matrix);
  CImpTensor expected = z;
  expected.Rotate(12.0, 40.0);
  EXPECT_NEAR(std::abs(s.m_freqs[1].m_tensor.Zxx - expected.Zxx), 0.0, 1e-12);
  const CImpTensor fromStack = s.m_freqs[0].m_crossPow.CalcImpedance(false, ImpRefType{1});
  const CImpTensor before = stack.CalcImpedance(false, ImpRefType{1});
  CImpTensor turned = before;
  turned.Rotate(12.0, 40.0);
  EXPECT_NEAR(std::abs(fromStack.Zxy - turned.Zxy), 0.0, 1e-9);

  s.RotateImp(RotateType{4}, 0.0);
  for (const CMtFreq& r : s.m_freqs) EXPECT_DOUBLE_EQ(r.m_angle, 130.0);
  s.RotateImp(RotateType{0}, 0.0);
  for (const CMtFreq& r : s.m_freqs) EXPECT_DOUBLE_EQ(r.m_angle, 12.0);
  EXPECT_NEAR(std::abs(s.m_freqs[0].m_crossPow.CalcImpedance(false, ImpRefType{1}).Zxy - before.Zxy), 0.0,
              1e-9);
  s.RotateImp(RotateType{7}, 0.0);  // not a rotate type
  EXPECT_EQ(ToInt(s.m_rotateType), 0);

  struct Label {
    const char* text;
    int32_t type;
  };
  for (const Label& l : {Label{"Orig Axis", 0}, Label{"max zxy", 1}, Label{"MAX ZYX", 2},
                         Label{"Fix Strike", 3}, Label{"Fix Strike ", -1}, Label{"", -1}})
    EXPECT_EQ(RotateTypeFromText(l.text), l.type) << l.text;
}

// Segments kept from processing are in the measurement axes; the rebuilt
// record keeps its own angle.
TEST(SiteOps, MakeFreqFromStacks) {
  const CImpTensor z = mtsynth::TestTensor();
  CMtStn s;
  s.m_azimuth = 10.0;
  CMtFreq r(true, true, true, true, StackOfModel(z, 30, 4), 16.5, 40.0, 1.0);
  r.m_segments = {r.m_crossPow};
  s.m_freqs = {r};
  s.m_fileGroups.resize(3);
  s.m_fileGroups[1].segments.resize(1);
  s.m_fileGroups[1].segments[0].m_freq = 8.0;  // another frequency: takes no mask
  for (size_t g : {size_t{0}, size_t{2}}) {
    CFreqSegments set;
    set.m_freq = 16.5;
    for (unsigned k = 0; k < 3; ++k) set.m_segments.push_back(StackOfModel(z, 20, 10 + k + g));
    s.m_fileGroups[g].segments.push_back(set);
  }
  auto weights = [&](size_t g) {
    std::vector<double> w;
    for (const CCrossPow& c : s.m_fileGroups[g].segments[0].m_segments) w.push_back(c.Weight);
    return w;
  };

  CMtFreq out = s.MakeFreqFromStacks(16.5, {{true, false, true}, {false}});
  EXPECT_EQ(weights(0), (std::vector<double>{20, -20, 20}));
  EXPECT_EQ(weights(2), (std::vector<double>{-20, 20, 20}));  // bits beyond the mask kept
  EXPECT_DOUBLE_EQ(out.m_crossPow.Weight, 80.0);
  EXPECT_DOUBLE_EQ(out.m_angle, 40.0);
  EXPECT_TRUE(out.m_segments.empty());
  EXPECT_TRUE(out.m_bRhoX && out.m_bPhsY);
  CCrossPow merged;
  for (size_t g : {size_t{0}, size_t{2}})
    for (const CCrossPow& c : s.m_fileGroups[g].segments[0].m_segments)
      if (c.Weight > 0) merged.Add(c);
  CImpTensor expected = merged.CalcImpedance(false, ImpRefType{1});
  expected.Rotate(10.0, 40.0);
  EXPECT_NEAR(std::abs(out.m_crossPow.CalcImpedance(false, ImpRefType{1}).Zxy - expected.Zxy), 0.0, 1e-9);
  EXPECT_EQ(s.m_freqs[0].m_crossPow.Matrix, out.m_crossPow.Matrix);

  // Nothing kept: the tipper flag stays as it was (off: these stacks hold no Hz).
  const bool tipper = s.m_freqs[0].m_bTipper;
  EXPECT_FALSE(tipper);
  s.m_freqs[0].m_bTipper = true;
  out = s.MakeFreqFromStacks(16.5, {{false, false, false}, {false, false, false}});
  EXPECT_FALSE(out.m_bRhoX || out.m_bRhoY || out.m_bPhsX || out.m_bPhsY);
  EXPECT_TRUE(out.m_bTipper);
  EXPECT_DOUBLE_EQ(out.m_crossPow.Weight, 80.0);  // the stack stays

  out = s.MakeFreqFromStacks(3.0, {});
  EXPECT_EQ(out.m_freq, 0.0);
  EXPECT_EQ(out.m_crossPow.Weight, 0.0);
}

// A restack that gives no finite number (a NaN azimuth, segments whose sum
// overflows) gives no point: the record's points turn off, never NaN.
TEST(SiteOps, ARestackThatGivesNoFiniteNumberHasNoPoint) {
  const CImpTensor z = mtsynth::TestTensor();
  for (const bool nanAzimuth : {true, false}) {
    SCOPED_TRACE(nanAzimuth ? "a NaN azimuth" : "segments beyond any number");
    CMtStn s;
    s.m_impRefType = ImpRefType::LocalH;
    s.m_azimuth = nanAzimuth ? std::nan("") : 10.0;
    s.m_freqs = {CMtFreq(true, true, true, true, StackOfModel(z, 30, 4), 16.5, 40.0, 1.0)};
    s.m_fileGroups.resize(1);
    CFreqSegments set;
    set.m_freq = 16.5;
    for (unsigned k = 0; k < 3; ++k) set.m_segments.push_back(StackOfModel(z, 20, 10 + k));
    if (!nanAzimuth) set.m_segments[1].Matrix[ChannelSlot::Hy][ChannelSlot::Ex] = 1e305;  // Re S(Ex, Hy)
    s.m_fileGroups[0].segments.push_back(set);
    const CMtFreq out = s.MakeFreqFromStacks(16.5, {{true, true, true}});
    EXPECT_FALSE(NonFinitePoints(out, s.m_impRefType).Any());
    EXPECT_FALSE(out.m_bRhoX && out.m_bPhsX && out.m_bRhoY && out.m_bPhsY);
    // Without the bad segment the restack is sound again.
    if (!nanAzimuth) {
      const CMtFreq kept = s.MakeFreqFromStacks(16.5, {{true, false, true}});
      EXPECT_TRUE(kept.m_bRhoX && kept.m_bPhsX && kept.m_bRhoY && kept.m_bPhsY);
    }
  }
}

// Reversing a phase reaches the groups' segment sets too, so a restack
// after stack editing keeps the reversal. A reversed dipole is a fault of the
// measurement axes: a record turned away from them is reversed there, so
// that turned back it holds what the reversal in those axes gives.
TEST(SiteOps, ReversedPhaseSurvivesARestack) {
  const CImpTensor z = mtsynth::TestTensor();
  struct Case {
    double angle;
    int element;
  };
  for (const Case& c : {Case{10.0, 0}, Case{10.0, 1}, Case{55.0, 0}, Case{-70.0, 1}}) {
    CMtStn s;
    s.m_azimuth = 10.0;
    s.m_freqs = {CMtFreq(true, true, true, true, CCrossPow(), 16.5, c.angle, 1.0)};
    s.m_fileGroups.resize(2);
    for (size_t g = 0; g < 2; ++g) {
      CFreqSegments set;
      set.m_freq = 16.5;
      for (unsigned k = 0; k < 3; ++k) set.m_segments.push_back(StackOfModel(z, 20, 30 + k + 3 * g));
      s.m_fileGroups[g].segments.push_back(set);
    }
    const std::vector<std::vector<bool>> all = {{true, true, true}, {true, true, true}};
    const CImpTensor before = s.MakeFreqFromStacks(16.5, all).m_crossPow.CalcImpedance(false, ImpRefType{1});
    s.ReversePhase(c.element);
    const CImpTensor reversed = s.m_freqs[0].m_crossPow.CalcImpedance(false, ImpRefType{1});
    const CImpTensor restacked = s.MakeFreqFromStacks(16.5, all).m_crossPow.CalcImpedance(false, ImpRefType{1});
    const double sign = c.element == 0 ? -1.0 : 1.0;  // Zxx and Zxy turn with Ex, Zyx and Zyy with Ey
    // Compared in the measurement axes.
    CImpTensor was = before;
    was.Rotate(c.angle, s.m_azimuth);
    for (const CImpTensor* t : {&reversed, &restacked}) {
      const char* what = t == &reversed ? "reversed" : "restacked";
      CImpTensor now = *t;
      now.Rotate(c.angle, s.m_azimuth);
      const double scale = 1e-9 * std::abs(was.Zxy);
      EXPECT_NEAR(std::abs(now.Zxx - sign * was.Zxx), 0.0, scale) << c.angle << what;
      EXPECT_NEAR(std::abs(now.Zxy - sign * was.Zxy), 0.0, scale) << c.angle << what;
      EXPECT_NEAR(std::abs(now.Zyx + sign * was.Zyx), 0.0, scale) << c.angle << what;
      EXPECT_NEAR(std::abs(now.Zyy + sign * was.Zyy), 0.0, scale) << c.angle << what;
    }
  }
}

}  // namespace
