// Inner loops of MT processing: merging window cross powers into stacks and
// segments, impedance estimation with variances, robust stacking and plan
// set-up.
#include <benchmark/benchmark.h>

#include <complex>
#include <random>
#include <vector>

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/RobustStack.h"
#include "libprs/mt/processing/SpecPlan.h"

namespace {

using cplx = std::complex<double>;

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
    (void)CalcSegCrossPow(total, segments, sp, 100, 2);  // seven channels: never refused
    benchmark::DoNotOptimize(total.Weight);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CalcSegCrossPow)->Arg(1000)->Arg(10000);

void BM_CalcImpedance(benchmark::State& state) {
  std::mt19937 rng(2);
  CCrossPow total;
  std::vector<CCrossPow> segments;
  (void)CalcSegCrossPow(total, segments, RandomSpectra(500, rng), 0, 1);  // seven channels: never refused
  for (auto _ : state) benchmark::DoNotOptimize(total.CalcImpedance(true, ImpRefType{0}));
}
BENCHMARK(BM_CalcImpedance);

void BM_RobustStack(benchmark::State& state) {
  std::mt19937 rng(3);
  CCrossPow total;
  std::vector<CCrossPow> segments;
  // Seven channels: never refused.
  (void)CalcSegCrossPow(total, segments, RandomSpectra(static_cast<int>(state.range(0)) * 10, rng), 10, 2);
  for (auto _ : state) {
    std::vector<CCrossPow> list = segments;
    std::mt19937 order(4);
    benchmark::DoNotOptimize(RobustStackCrossPow(list, &total, ImpRefType::Remote, 0.2, 0.9, 0.8, 20.0, order));
  }
}
BENCHMARK(BM_RobustStack)->Arg(100)->Arg(1000);

void BM_SpecPlanSetup(benchmark::State& state) {
  for (auto _ : state) {
    CSpecPlan plan;
    benchmark::DoNotOptimize(plan.SetupForRate(6000, false, 0.0));
  }
}
BENCHMARK(BM_SpecPlanSetup);

}  // namespace
