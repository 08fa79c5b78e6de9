// Robust stacking of segment cross powers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>

#include "MtSynth.h"
#include "libprs/mt/estimation/RobustStack.h"

namespace {

using cplx = std::complex<double>;
using namespace mtsynth;

// Segments of `windows` windows each from one site; the segments listed in
// `bursts` carry strong incoherent noise on the electric channels `noisy`
// (Ex and Ey by default).
std::vector<CCrossPow> Segments(int count, int windows, const std::vector<int>& bursts,
                                std::mt19937& rng, const std::vector<int>& noisy = {0, 1}) {
  Model m;
  m.z = TestTensor();
  m.eNoise = 30.0;
  m.hNoise = 0.05;
  std::vector<CCrossPow> segs;
  for (int k = 0; k < count; ++k) {
    auto sp = MakeSpectra(m, MakeSources(windows, 0.1, rng), rng);
    if (std::find(bursts.begin(), bursts.end(), k) != bursts.end())
      for (int c : noisy)
        for (auto& v : sp[c]) v += Gauss(rng, 5000.0);
    CCrossPow total;
    EXPECT_TRUE(CalcSegCrossPow(total, segs, sp, 0, 1));
  }
  return segs;
}

// Standard deviation of the remote-reference Zxy (channel 0) or Zyx
// (channel 1) estimate.
double Sigma(const CCrossPow& cp, int channel) {
  const CImpTensor z = cp.CalcImpedance(true, ImpRefType{0});
  return std::sqrt(channel == 0 ? z.VarZxy : z.VarZyx);
}

// Bursts are rejected and the error bar of the element they spoil narrows:
// by both phases, and by the variance phase alone (a coherence limit of 0
// ends every coherence phase at once), whose measure must see bursts on
// either electric channel.
TEST(RobustStack, RejectsNoiseBurstsAndNarrowsTheErrorBar) {
  struct Case {
    const char* name;
    std::vector<int> noisy;
    double cohLimit;
  };
  const Case cases[] = {
      {"Ex and Ey, both phases", {0, 1}, 0.9},
      {"Ex, variance phase", {0}, 0.0},
      {"Ey, variance phase", {1}, 0.0},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(10);
    const std::vector<int> bursts = {3, 17, 22, 31};
    std::vector<CCrossPow> segs = Segments(40, 10, bursts, rng, c.noisy);
    const int channel = c.noisy.back();
    std::vector<double> burstPower;
    for (int b : bursts) burstPower.push_back(segs[b].Matrix[channel][channel]);
    const CCrossPow plain = SumCrossPowList(segs, {});
    std::mt19937 order(5);
    const CCrossPow robust =
        RobustStackCrossPow(segs, &plain, ImpRefType::Remote, 0.2, c.cohLimit, 0.8, 20.0, order);
    for (double p : burstPower)
      for (const CCrossPow& s : segs) EXPECT_NE(s.Matrix[channel][channel], p) << c.name;
    for (const CCrossPow& s : segs) EXPECT_GT(s.Weight, 0.0) << c.name;
    EXPECT_LT(Sigma(robust, channel), 0.5 * Sigma(plain, channel)) << c.name;
    const CImpTensor z = robust.CalcImpedance(false, ImpRefType{0});
    const CImpTensor truth = TestTensor();
    EXPECT_LT(std::abs(channel == 0 ? z.Zxy - truth.Zxy : z.Zyx - truth.Zyx), 3.0 * Sigma(robust, channel))
        << c.name;
    EXPECT_LT(robust.Weight, plain.Weight) << c.name;
  }
}

// A seeded order makes the result reproducible, also when sites are stacked
// on worker threads.
TEST(RobustStack, SeededRunsAreReproducibleAcrossThreads) {
  std::mt19937 rng(11);
  const std::vector<CCrossPow> segs = Segments(30, 8, {4, 9}, rng);
  auto run = [&](unsigned seed) {
    std::vector<CCrossPow> list = segs;
    std::mt19937 order(seed);
    const CCrossPow r = RobustStackCrossPow(list, nullptr, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, order);
    return std::pair{r, list};
  };
  std::vector<std::future<std::pair<CCrossPow, std::vector<CCrossPow>>>> jobs;
  for (unsigned seed = 1; seed <= 4; ++seed) jobs.push_back(std::async(std::launch::async, run, seed));
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const auto threaded = jobs[seed - 1].get();
    const auto sequential = run(seed);
    EXPECT_EQ(threaded.first.Matrix, sequential.first.Matrix);
    EXPECT_EQ(threaded.first.Weight, sequential.first.Weight);
    ASSERT_EQ(threaded.second.size(), sequential.second.size());
    for (size_t k = 0; k < threaded.second.size(); ++k)
      EXPECT_EQ(threaded.second[k].Matrix, sequential.second[k].Matrix);
  }
}

// Stacking a site's lists with their second passes on helper threads gives
// what one list after another with one engine gives, bit for bit: lists of
// different lengths with bursts (so the first pass rejects and the draws of
// the second order depend on it), an empty list, and initial stacks that are
// also where the results go.
TEST(RobustStack, ListsOnSeveralThreadsMatchOneAfterAnother) {
  std::mt19937 rng(12);
  std::vector<std::vector<CCrossPow>> lists;
  for (int count : {25, 0, 40, 7, 33, 1, 18})
    lists.push_back(Segments(count, 6, {0, 3, 5, 11, 20}, rng));
  std::vector<CCrossPow> initials;
  for (const auto& list : lists) initials.push_back(SumCrossPowList(list, {}));

  std::vector<std::vector<CCrossPow>> serialLists = lists;
  std::vector<CCrossPow> serial;
  std::mt19937 order(9);
  for (size_t k = 0; k < lists.size(); ++k)
    serial.push_back(RobustStackCrossPow(serialLists[k], &initials[k], ImpRefType::Remote, 0.2, 0.9,
                                         0.8, 20.0, order));
  const auto nextDraw = order();

  for (unsigned threads : {1u, 2u, 4u, 9u}) {
    std::vector<std::vector<CCrossPow>> threadLists = lists;
    std::vector<CCrossPow> results = initials;
    std::vector<RobustStackJob> jobs;
    for (size_t k = 0; k < lists.size(); ++k)
      jobs.push_back({&threadLists[k], &results[k], &results[k]});
    std::mt19937 same(9);
    RobustStackCrossPowLists(jobs, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, &same, threads);
    EXPECT_EQ(same(), nextDraw) << threads << " threads: the engine drew as often";
    for (size_t k = 0; k < lists.size(); ++k) {
      EXPECT_EQ(results[k].Matrix, serial[k].Matrix) << threads << " " << k;
      EXPECT_EQ(results[k].Weight, serial[k].Weight) << threads << " " << k;
      ASSERT_EQ(threadLists[k].size(), serialLists[k].size()) << threads << " " << k;
      for (size_t s = 0; s < threadLists[k].size(); ++s)
        EXPECT_EQ(threadLists[k][s].Matrix, serialLists[k][s].Matrix) << threads << " " << k;
    }
  }
  EXPECT_LT(serialLists[2].size(), lists[2].size());  // the bursts were rejected
}

// Segments of pure E noise (no H) on top of a coherent stack: removing any
// of them raises the quality, so every trial rejects and only the limits on
// the count and the weight stop the phases.
TEST(RobustStack, PhaseLimits) {
  std::mt19937 rng(12);
  Model m;
  m.z = TestTensor();
  m.eNoise = 50.0;
  struct Case {
    const char* name;
    double segWeight, cohLimit, varDrop, minWeight;
    size_t left;
  };
  const Case cases[] = {
      // Only the first coherence phase acts: more than 20 % of 10 is 3.
      {"first phase only", 10.0, 2.0, -1.0, 1e9, 7},
      // The second pass's coherence phase rejects more than 20 % of 7: 2.
      {"both coherence phases", 10.0, 2.0, -1.0, 20.0, 5},
      // Weight below the minimum from the start: only the first phase runs.
      {"light stack", 0.5, 2.0, 0.8, 20.0, 7},
      // Quality above the limit: no coherence phase removes anything.
      {"coherent enough", 10.0, 0.0, -1.0, 20.0, 10},
  };
  for (const Case& c : cases) {
    CCrossPow stack = StackOf(MakeSpectra(m, MakeSources(50, 0.1, rng), rng));
    stack.Weight = 10.0 * c.segWeight;
    std::vector<CCrossPow> segs;
    for (int k = 0; k < 10; ++k) {
      Spectra sp(7, std::vector<cplx>(4));
      for (int ch : {0, 1})
        for (auto& v : sp[ch]) v = Gauss(rng, 400.0);
      CCrossPow seg = StackOf(sp);
      seg.Weight = c.segWeight;
      segs.push_back(seg);
      stack.Add(seg);
    }
    std::mt19937 order(1);
    RobustStackCrossPow(segs, &stack, ImpRefType::Remote, 0.2, c.cohLimit, c.varDrop, c.minWeight, order);
    EXPECT_EQ(segs.size(), c.left) << c.name;
  }
}

// The quality is the product of the multiple coherences of Ex and Ey with
// Hx and Hy: with S_eH = <e H*>, 1 - (the power of e left after its least
// squares fit on Hx and Hy) / (the power of e), squared. Hx and Hy here are
// correlated with a complex factor, so that every cross term counts (with
// uncorrelated H a coherence without the conjugate of a cross spectrum
// reads the same).
TEST(RobustStack, QualityIsTheProductOfTheMultipleCoherences) {
  std::mt19937 rng(14);
  Model m;
  m.z = TestTensor();
  m.eNoise = 40.0;
  const Spectra sp = MakeSpectra(m, MakeSources(12, 0.1, rng, {.coupling = cplx(0.3, 0.8)}), rng);
  const CCrossPow stack = StackOf(sp);
  // Least squares of e on (Hx, Hy) from the windows: solve the 2 x 2 normal
  // equations, then the residual power.
  const auto multiple = [&](int e) {
    cplx a11 = 0, a12 = 0, a22 = 0, b1 = 0, b2 = 0;
    double ee = 0;
    for (size_t t = 0; t < sp[0].size(); ++t) {
      const cplx x = sp[2][t], y = sp[3][t], v = sp[e][t];
      a11 += std::norm(x);
      a12 += std::conj(x) * y;
      a22 += std::norm(y);
      b1 += std::conj(x) * v;
      b2 += std::conj(y) * v;
      ee += std::norm(v);
    }
    const cplx det = a11 * a22 - a12 * std::conj(a12);
    const cplx p = (b1 * a22 - a12 * b2) / det, q = (a11 * b2 - std::conj(a12) * b1) / det;
    double residual = 0;
    for (size_t t = 0; t < sp[0].size(); ++t) residual += std::norm(sp[e][t] - p * sp[2][t] - q * sp[3][t]);
    return std::sqrt(1.0 - residual / ee);
  };
  const double ex = multiple(0), ey = multiple(1);
  EXPECT_GT(std::abs(stack.GetElement(2, 3)), 0.3 * stack.GetChanAmp(2) * stack.GetChanAmp(3));
  EXPECT_LT(ex, 0.99);
  EXPECT_NEAR(RobustStackQuality(stack, ImpRefType::Remote), ex * ey, 1e-9);
  EXPECT_NEAR(RobustStackQuality(stack, ImpRefType::LocalH), ex * ey, 1e-9);
  EXPECT_DOUBLE_EQ(RobustStackQuality(stack, ImpRefType::SingleStation), stack.Coherency(0, 3));
}

TEST(RobustStack, TrivialLists) {
  CCrossPow initial;
  initial.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] = 2.0;
  initial.Weight = 3.0;
  std::vector<CCrossPow> none;
  std::mt19937 order(1);
  const CCrossPow same = RobustStackCrossPow(none, &initial, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, order);
  EXPECT_EQ(same.Matrix, initial.Matrix);
  EXPECT_EQ(same.Weight, 3.0);
  EXPECT_EQ(RobustStackCrossPow(none, nullptr, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0).Weight, 0.0);

  // One segment that is the whole stack: Remove cannot take it out, the
  // quality stays equal, so it is rejected and the stack is returned as is.
  std::mt19937 rng(13);
  std::vector<CCrossPow> one = Segments(1, 30, {}, rng);
  const CCrossPow whole = one[0];
  const CCrossPow r = RobustStackCrossPow(one, &whole, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, order);
  EXPECT_TRUE(one.empty());
  EXPECT_EQ(r.Matrix, whole.Matrix);
  EXPECT_EQ(r.Weight, whole.Weight);
}

// The shuffle keeps the members and puts each of them in each place equally
// often, the last one included; one seed gives one order.
TEST(RobustStack, ShuffleKeepsTheMembersAndIsUniform) {
  constexpr int n = 5, runs = 6000;
  std::vector<CCrossPow> list;
  for (int k = 0; k < n; ++k) list.emplace_back(7, k + 1.0);
  std::array<std::array<int, n>, n> seen{};  // [member][place]
  std::mt19937 engine(3);
  for (int r = 0; r < runs; ++r) {
    std::vector<CCrossPow> x = list;
    ShuffleCrossPowList(x, engine);
    ASSERT_EQ(x.size(), list.size());
    std::vector<double> members;
    for (int place = 0; place < n; ++place) {
      members.push_back(x[place].Weight);
      ++seen[static_cast<size_t>(x[place].Weight) - 1][place];
    }
    std::sort(members.begin(), members.end());
    ASSERT_EQ(members, (std::vector<double>{1, 2, 3, 4, 5}));
  }
  // Each count is runs / n = 1200 with a standard deviation of 31.
  for (int member = 0; member < n; ++member)
    for (int place = 0; place < n; ++place)
      EXPECT_NEAR(seen[member][place], runs / n, 150) << "member " << member << " place " << place;

  std::mt19937 a(3), b(3);
  std::vector<CCrossPow> x = list, y = list;
  ShuffleCrossPowList(x, a);
  ShuffleCrossPowList(y, b);
  for (int k = 0; k < n; ++k) EXPECT_EQ(x[k].Weight, y[k].Weight);
  // Without an engine: the fixed seed's order, every time.
  x = list, y = list;
  ShuffleCrossPowList(x);
  ShuffleCrossPowList(y);
  for (int k = 0; k < n; ++k) EXPECT_EQ(x[k].Weight, y[k].Weight);
}

}  // namespace
