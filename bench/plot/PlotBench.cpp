// Fill, range setting and drawing of the site curve page for a processed site
// of 80 frequencies into a 1920 x 1080 image, as one repaint of the view does.
// Run with QT_QPA_PLATFORM=offscreen where no display is available (the
// program sets it when the variable is unset).
#include "bench/plot/BenchStacks.h"
#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/MtCurvePlot.h"
#include "platform/qt/QtDc.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <vector>

namespace {

using cd = std::complex<double>;

using bench_plot::SiteStack;

// 80 frequencies from 10 kHz down to 0.01 Hz over a layered earth whose
// apparent resistivity runs from 100 to 30 ohm.m.
CMtStn BenchSite() {
  CMtStn site;
  for (int k = 0; k < 80; ++k) {
    const double f = 1e4 * std::pow(10.0, -6.0 * k / 79.0);
    const double rho = 30.0 + 70.0 / (1.0 + std::pow(f / 1.0, -0.5));
    const double phase = (40.0 + 10.0 * std::sin(0.1 * k)) * std::acos(-1.0) / 180.0;
    const cd z = std::sqrt(rho * f / 0.2) * std::polar(1.0, phase);
    site.m_freqs.emplace_back(true, true, true, true, SiteStack(z, -0.8 * z, 0.05 * std::abs(z)),
                              f, 0.0, f / 10.0);
  }
  return site;
}

void BM_SiteCurvePage(benchmark::State& state) {
  const std::vector<CMtStn> sites{BenchSite()};
  CMtCurvePlot page;
  QImage image(1920, 1080, QImage::Format_RGB32);
  for (auto _ : state) {
    image.fill(Qt::white);
    QtDc dc(image);
    (void)page.Fill(sites, 0, "Site 1", ImpRefType{2}, false, false, TeTmMode{0});  // the site has records
    page.SetRange(1, 100000, 1, 1000, -180, 90, 1, 1000, 0.0001, 10000, true);
    page.Draw(dc, {0, 0, 1920, 1080});
    benchmark::DoNotOptimize(image.constBits());
  }
  // The site-curve page of 80 frequencies at 1920x1080, at most 15 ms.
  state.counters["ms_target"] = 15.0;
}
BENCHMARK(BM_SiteCurvePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
