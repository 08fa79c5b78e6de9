// The multi-site page (resistivity or phase curves) for a survey of 100
// processed sites of 80 frequencies, drawn into a 1920 x 1080 image.
// BM_MultiSitePage steps from screen to screen as the view repaints them
// (layout 2 shows 4 sites a screen, layout 10 36), "ms" against "ms_target"
// (at most 15 ms a screen). BM_MultiSiteFill adds the curves of all sites
// made again, as after the sites changed (once for the whole survey, not per
// screen; no target of its own).
#include "bench/plot/BenchStacks.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/MultiSitePlot.h"
#include "platform/qt/QtDc.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using cd = std::complex<double>;

constexpr int kSites = 100;

using bench_plot::SiteStack;

// Sites over an earth whose resistivity changes along the profile.
std::vector<CMtStn> Survey() {
  std::vector<CMtStn> sites(kSites);
  for (int n = 0; n < kSites; ++n) {
    CMtStn& site = sites[static_cast<size_t>(n)];
    site.m_offset = 100.0 * n;
    for (int k = 0; k < 80; ++k) {
      const double f = 1e4 * std::pow(10.0, -6.0 * k / 79.0);
      const double rho = 30.0 + (70.0 + n) / (1.0 + std::pow(f / (1.0 + 0.05 * n), -0.5));
      const double phase = (40.0 + 10.0 * std::sin(0.1 * k + 0.05 * n)) * std::acos(-1.0) / 180.0;
      const cd z = std::sqrt(rho * f / 0.2) * std::polar(1.0, phase);
      site.m_freqs.emplace_back(true, true, true, true, SiteStack(z, -0.8 * z, 0.05 * std::abs(z)), f, 0.0, f / 10.0);
    }
  }
  return sites;
}

void Run(benchmark::State& state, bool refill, double targetMs) {
  std::vector<CMtStn> sites = Survey();
  const int32_t kind = static_cast<int32_t>(state.range(0));
  CMultiSitePlot page;
  page.m_layout = static_cast<int32_t>(state.range(1));
  page.m_xMin = 0.0001;
  page.m_xMax = 10000.0;
  page.m_yMin = kind == CMultiSitePlot::kPhase ? 0.0 : 1.0;
  page.m_yMax = kind == CMultiSitePlot::kPhase ? 90.0 : 1000.0;
  page.m_fitData = true;
  page.Fill(sites, kind, false, true);
  QImage image(1920, 1080, QImage::Format_RGB32);
  int32_t screen = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    image.fill(Qt::white);
    QtDc dc(image);
    page.m_refill = refill;
    page.Fill(sites, kind, false, true);
    page.m_page = screen;
    screen = (screen + 1) % page.GetPageCount();
    page.Draw(dc, {0, 0, 1920, 1080});
    benchmark::DoNotOptimize(image.constBits());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  state.counters["ms"] = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0.0;
  if (targetMs > 0.0) state.counters["ms_target"] = targetMs;
}

void BM_MultiSitePage(benchmark::State& state) { Run(state, false, 15.0); }
void BM_MultiSiteFill(benchmark::State& state) { Run(state, true, 0.0); }

BENCHMARK(BM_MultiSitePage)
    ->Args({CMultiSitePlot::kRho, 2})
    ->Args({CMultiSitePlot::kPhase, 2})
    ->Args({CMultiSitePlot::kRho, 10})
    ->Args({CMultiSitePlot::kPhase, 10})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultiSiteFill)->Args({CMultiSitePlot::kRho, 2})->Args({CMultiSitePlot::kPhase, 2})->Unit(benchmark::kMillisecond);

}  // namespace
