// Cross-power stack: packing, weighted merge and removal, segments, channel
// operations and the EDI channel order.
#include <gtest/gtest.h>

#include <random>

#include "MtSynth.h"
#include "libprs/mt/estimation/CrossPow.h"

namespace {

using enum ChannelSlot::Index;  // the stacks' channel slots

using cplx = std::complex<double>;
using mtsynth::Gauss;

// A random Hermitian 7 x 7 matrix, as the mean of a few windows.
std::vector<std::vector<cplx>> RandomHermitian(std::mt19937& rng) {
  std::vector<std::vector<cplx>> s(7, std::vector<cplx>(7));
  for (int w = 0; w < 9; ++w) {
    std::vector<cplx> x(7);
    for (auto& v : x) v = Gauss(rng);
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) s[i][j] += x[i] * std::conj(x[j]) / 9.0;
  }
  return s;
}

CCrossPow Packed(const std::vector<std::vector<cplx>>& s, double weight) {
  CCrossPow cp(7, weight);
  for (int i = 0; i < 7; ++i)
    for (int j = i; j < 7; ++j) cp.SetElement(i, j, s[i][j]);
  return cp;
}

CCrossPow Filled(double value, double weight) {
  CCrossPow cp(7, weight);
  for (auto& row : cp.Matrix)
    for (auto& v : row) v = value;
  return cp;
}

TEST(CrossPow, PackingRuleRoundTripsEveryPairWithConjugateSymmetry) {
  std::mt19937 rng(11);
  const auto s = RandomHermitian(rng);
  const CCrossPow cp = Packed(s, 1.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) {
      EXPECT_NEAR(std::abs(cp.GetElement(i, j) - s[i][j]), 0.0, 1e-14) << i << "," << j;
      EXPECT_EQ(cp.GetElement(j, i), std::conj(cp.GetElement(i, j)));
    }
  EXPECT_EQ(cp.GetElement(3, 3).imag(), 0.0);
  EXPECT_EQ(cp.GetElement(7, 0), cplx());  // beyond the size reads as 0
  // The layout: real parts below the diagonal, imaginary parts above; an
  // entry given below the diagonal goes in as its conjugate above it.
  CCrossPow one(7, 1.0);
  one.SetElement(1, 4, cplx(2.0, 3.0));
  one.SetElement(6, 2, cplx(5.0, 7.0));
  one.SetElement(9, 0, cplx(1.0, 1.0));  // beyond the size: ignored
  EXPECT_EQ(one.Matrix[4][1], 2.0);
  EXPECT_EQ(one.Matrix[1][4], 3.0);
  EXPECT_EQ(one.Matrix[6][2], 5.0);
  EXPECT_EQ(one.Matrix[2][6], -7.0);
  const CCrossPow def;
  EXPECT_EQ(def.Size(), 7);
  EXPECT_EQ(def.Weight, 0.0);
}

TEST(CrossPow, AddAndRemoveFollowTheWeightRules) {
  struct Case {
    const char* name;
    double w1, w2;
    bool add;            // Add (true) or Remove (false)
    double value, weight;  // expected first element and weight
  };
  // This stack holds 1.0 everywhere, the other 4.0.
  const Case cases[] = {
      {"add into empty copies", 0.0, 3.0, true, 4.0, 3.0},
      {"add weighted mean", 1.0, 3.0, true, 3.25, 4.0},
      {"add zero weight no-op", 2.0, 0.0, true, 1.0, 2.0},
      {"add negative weight no-op", 2.0, -1.0, true, 1.0, 2.0},
      {"add into rejected no-op", -2.0, 1.0, true, 1.0, -2.0},
      {"remove member", 4.0, 1.0, false, 0.0, 3.0},
      {"remove equal weight no-op", 2.0, 2.0, false, 1.0, 2.0},
      {"remove heavier no-op", 1.0, 2.0, false, 1.0, 1.0},
      {"remove zero weight no-op", 2.0, 0.0, false, 1.0, 2.0},
  };
  for (const Case& c : cases) {
    CCrossPow a = Filled(1.0, c.w1);
    const CCrossPow b = Filled(4.0, c.w2);
    if (c.add)
      a.Add(b);
    else
      a.Remove(b);
    EXPECT_DOUBLE_EQ(a.Matrix[6][2], c.value) << c.name;
    EXPECT_DOUBLE_EQ(a.Weight, c.weight) << c.name;
  }
  // Remove undoes Add up to rounding.
  std::mt19937 rng(5);
  CCrossPow stack = Packed(RandomHermitian(rng), 7.0);
  const CCrossPow before = stack;
  const CCrossPow member = Packed(RandomHermitian(rng), 2.5);
  stack.Add(member);
  stack.Remove(member);
  EXPECT_DOUBLE_EQ(stack.Weight, 7.0);
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) EXPECT_NEAR(stack.Matrix[i][j], before.Matrix[i][j], 1e-12);
}

TEST(CrossPow, SegmentsFromWindowSpectra) {
  std::mt19937 rng(3);
  mtsynth::Spectra sp(3, std::vector<cplx>(5));
  for (auto& ch : sp)
    for (auto& v : ch) v = Gauss(rng);
  struct Case {
    int group, divisor;
    std::vector<double> weights;
  };
  const Case cases[] = {
      {2, 2, {1.0, 1.0, 0.5}}, {0, 2, {2.5}}, {2, 1, {2.0, 2.0, 1.0}}, {2, 0, {2.0, 2.0, 1.0}}};
  for (const Case& c : cases) {
    CCrossPow total;
    std::vector<CCrossPow> segs;
    ASSERT_TRUE(CalcSegCrossPow(total, segs, sp, c.group, c.divisor));
    ASSERT_EQ(segs.size(), c.weights.size());
    for (size_t k = 0; k < segs.size(); ++k) EXPECT_DOUBLE_EQ(segs[k].Weight, c.weights[k]);
    // The total is the mean of every window: S(0, 1) = mean x0 conj(x1).
    cplx mean;
    for (int t = 0; t < 5; ++t) mean += sp[0][t] * std::conj(sp[1][t]) / 5.0;
    EXPECT_NEAR(std::abs(total.GetElement(0, 1) - mean), 0.0, 1e-14);
    EXPECT_EQ(total.GetElement(0, 4), cplx());  // channels beyond the input stay 0
  }
  CCrossPow total;
  std::vector<CCrossPow> segs;
  EXPECT_FALSE(CalcSegCrossPow(total, segs, mtsynth::Spectra(1, sp[0]), 2, 1));
  EXPECT_TRUE(segs.empty());
  EXPECT_EQ(total.Weight, 0.0);
}

TEST(CrossPow, SumOfListHonoursMaskAndWeights) {
  const std::vector<CCrossPow> list = {Filled(1.0, 1.0), Filled(3.0, 1.0), Filled(9.0, -1.0),
                                       Filled(5.0, 2.0)};
  const CCrossPow all = SumCrossPowList(list, {});
  EXPECT_DOUBLE_EQ(all.Weight, 4.0);
  EXPECT_DOUBLE_EQ(all.Matrix[Ex][Ex], (1.0 + 3.0 + 10.0) / 4.0);
  const CCrossPow masked = SumCrossPowList(list, {true, false, true, true});
  EXPECT_DOUBLE_EQ(masked.Weight, 3.0);
  EXPECT_DOUBLE_EQ(masked.Matrix[Ex][Ex], 11.0 / 3.0);
}

TEST(CrossPow, CoherencyAmplitudesAndPolarity) {
  std::mt19937 rng(8);
  CCrossPow cp = Packed(RandomHermitian(rng), 3.0);
  const double coh = cp.Coherency(Ex, Hy);
  EXPECT_GT(coh, 0.0);
  EXPECT_LT(coh, 1.0);
  EXPECT_DOUBLE_EQ(cp.Coherency(Hx, Hx), 1.0);
  EXPECT_DOUBLE_EQ(cp.GetExAmp(50.0), std::sqrt(cp.Matrix[Ex][Ex]) * 1e6 / 50.0);
  EXPECT_DOUBLE_EQ(cp.GetRxAmp(0.0), std::sqrt(cp.Matrix[Rx][Rx]) * 1e6);
  EXPECT_DOUBLE_EQ(cp.GetHyAmp(), std::sqrt(cp.Matrix[Hy][Hy]) * 1000.0);

  const CCrossPow before = cp;
  cp.ReverseChannel(Ey);
  for (int j : {Ex, Hx, Ry}) EXPECT_EQ(cp.GetElement(Ey, j), -before.GetElement(Ey, j)) << j;
  EXPECT_EQ(cp.GetElement(Ey, Ey), before.GetElement(Ey, Ey));
  EXPECT_EQ(cp.GetElement(Ex, Hx), before.GetElement(Ex, Hx));
  cp.ReverseChannel(7);  // out of range: ignored
  cp.ReverseChannel(Ey);
  EXPECT_EQ(cp.Matrix, before.Matrix);

  CCrossPow dead = cp;
  dead.Matrix[Ex][Ex] = 0.0;
  EXPECT_EQ(dead.Coherency(Ex, Hy), 0.0);

  // Two windows, Ex = [1, 0] and Hy = [1, 2]: |S|^2 / (Sxx Syy) = 0.25 / 1.25.
  // The coherency, not its square (0.2).
  mtsynth::Spectra two(7, std::vector<cplx>(2));
  two[Ex] = {1.0, 0.0};
  two[Hy] = {1.0, 2.0};
  EXPECT_DOUBLE_EQ(mtsynth::StackOf(two).Coherency(Ex, Hy), 1.0 / std::sqrt(5.0));
  EXPECT_DOUBLE_EQ(mtsynth::StackOf(two).Coherency(Hy, Ex), 1.0 / std::sqrt(5.0));
}

// An EDI stack holds Hx, Hy, Hz, Ex, Ey, Rx, Ry; reordering must give the
// same Hermitian matrix in the order Ex, Ey, Hx, Hy, Hz, Rx, Ry on all 21
// channel pairs, real and imaginary parts in their places.
TEST(CrossPow, EdiReorderPermutesTheHermitianMatrix) {
  std::mt19937 rng(21);
  const auto internal = RandomHermitian(rng);
  const int fileOf[7] = {3, 4, 0, 1, 2, 5, 6};  // internal channel -> EDI position
  std::vector<std::vector<cplx>> edi(7, std::vector<cplx>(7));
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 7; ++j) edi[fileOf[i]][fileOf[j]] = internal[i][j];
  CCrossPow cp = Packed(edi, 2.0);
  ReorderEdiCrossPow(cp);
  EXPECT_EQ(cp.Weight, 2.0);
  for (int i = 0; i < 7; ++i)
    for (int j = i; j < 7; ++j)
      EXPECT_NEAR(std::abs(cp.GetElement(i, j) - internal[i][j]), 0.0, 1e-15)
          << GetChanName(i) << "-" << GetChanName(j);
}

TEST(CrossPow, ChannelNames) {
  const char* names[] = {"Ex", "Ey", "Hx", "Hy", "Hz", "Rx1", "Ry1", "Rx2", "Ry2"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(GetChanName(i), names[i]);
  EXPECT_EQ(GetChanName(9), "");
  EXPECT_EQ(GetChanName(-1), "");
}

}  // namespace
