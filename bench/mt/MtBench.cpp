// Inner loops of MT processing: merging window cross powers into stacks and
// segments, impedance estimation with variances, robust stacking and plan
// set-up. Each figure stands next to its target, a share of the ten seconds
// a site-hour at 6000 Hz may take (bench_mt_site): merging every window of
// the hour at most one second ("windows_per_s" against
// "windows_per_s_target"); robust stacking of every segment of the hour at
// most one second ("us_per_segment" against "us_per_segment_target");
// an impedance estimate at most a quarter of a segment's share, robust
// stacking making up to two estimates a trial in each of its two passes
// ("ns" against "ns_target"); the plan set up in at most a millisecond
// ("ms" against "ms_target"). The windows and segments of the hour are
// those of the 6000 Hz plan of a survey with 75 Hz data, 3600 records of
// 6000 samples, 100 windows a segment.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <complex>
#include <random>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/RobustStack.h"
#include "libprs/mt/processing/SpecPlan.h"

namespace {

using cplx = std::complex<double>;

constexpr double kRecordsPerHour = 3600.0;
constexpr int kWindowsPerSegment = 100;

// Windows and segments of a site-hour at 6000 Hz, summed over the targets.
struct SiteHour {
  double windows = 0.0;
  double segments = 0.0;
};

SiteHour CountSiteHour() {
  CSpecPlan plan;
  SiteHour hour;
  if (!plan.SetupForRate(6000, true, 0.0)) return hour;
  WindowCounts counts;
  plan.CountWindowsFor(6000, counts);
  for (const std::vector<int32_t>& level : counts) {
    for (const int32_t n : level) {
      hour.windows += n * kRecordsPerHour;
      hour.segments += (n + kWindowsPerSegment - 1) / kWindowsPerSegment * kRecordsPerHour;
    }
  }
  return hour;
}

const SiteHour& TheSiteHour() {
  static const SiteHour hour = CountSiteHour();
  return hour;
}

// Seconds of wall time per iteration, from a start and the iterations.
double SecondsPerIteration(std::chrono::steady_clock::time_point start, const benchmark::State& state) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

std::vector<std::vector<cplx>> RandomSpectra(int windows, std::mt19937& rng) {
  std::normal_distribution<double> n(0.0, 1.0);
  std::vector<std::vector<cplx>> sp(7, std::vector<cplx>(windows));
  for (int t = 0; t < windows; ++t) {
    const cplx hx(n(rng), n(rng)), hy(n(rng), n(rng));
    sp[2][t] = hx;
    sp[3][t] = hy;
    sp[0][t] = cplx(3, 2) * hy + cplx(n(rng), n(rng));
    sp[1][t] = cplx(-2, -3) * hx + cplx(n(rng), n(rng));
    sp[4][t] = 0.1 * hx + cplx(n(rng), n(rng)) * 0.1;
    sp[5][t] = hx + cplx(n(rng), n(rng)) * 0.2;
    sp[6][t] = hy + cplx(n(rng), n(rng)) * 0.2;
  }
  return sp;
}

void BM_CalcSegCrossPow(benchmark::State& state) {
  std::mt19937 rng(1);
  const auto sp = RandomSpectra(static_cast<int>(state.range(0)), rng);
  for (auto _ : state) {
    CCrossPow total;
    std::vector<CCrossPow> segments;
    (void)CalcSegCrossPow(total, segments, sp, kWindowsPerSegment, 2);  // seven channels: never refused
    benchmark::DoNotOptimize(total.Weight);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["windows_per_s"] =
      benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["windows_per_s_target"] = TheSiteHour().windows / 1.0;
}
BENCHMARK(BM_CalcSegCrossPow)->Arg(1000)->Arg(10000);

void BM_CalcImpedance(benchmark::State& state) {
  std::mt19937 rng(2);
  CCrossPow total;
  std::vector<CCrossPow> segments;
  (void)CalcSegCrossPow(total, segments, RandomSpectra(500, rng), 0, 1);  // seven channels: never refused
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) benchmark::DoNotOptimize(total.CalcImpedance(true, ImpRefType{0}));
  state.counters["ns"] = SecondsPerIteration(start, state) * 1e9;
  state.counters["ns_target"] = 1e9 / TheSiteHour().segments / 4.0;
}
BENCHMARK(BM_CalcImpedance);

void BM_RobustStack(benchmark::State& state) {
  std::mt19937 rng(3);
  CCrossPow total;
  std::vector<CCrossPow> segments;
  // Seven channels: never refused.
  (void)CalcSegCrossPow(total, segments, RandomSpectra(static_cast<int>(state.range(0)) * 10, rng), 10, 2);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::vector<CCrossPow> list = segments;
    std::mt19937 order(4);
    benchmark::DoNotOptimize(RobustStackCrossPow(list, &total, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, order));
  }
  state.counters["us_per_segment"] = SecondsPerIteration(start, state) * 1e6 / static_cast<double>(segments.size());
  state.counters["us_per_segment_target"] = 1e6 / TheSiteHour().segments;
}
BENCHMARK(BM_RobustStack)->Arg(100)->Arg(1000);

void BM_SpecPlanSetup(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    CSpecPlan plan;
    benchmark::DoNotOptimize(plan.SetupForRate(6000, false, 0.0));
  }
  state.counters["ms"] = SecondsPerIteration(start, state) * 1e3;
  state.counters["ms_target"] = 1.0;
}
BENCHMARK(BM_SpecPlanSetup);

}  // namespace
