// One repaint of the time-series display for a record of five channels of
// 192000 samples (a second at the box's highest rate) into a 1920 x 1080
// image, in the time view and in the spectrum view ("ms" against "ms_target",
// at most 15 ms). BM_TsPageNewRecord draws the spectrum view of a record
// whose samples changed since the last drawing, which transforms it again
// (a step to another record); it has no target of its own.
#include "libprs/plot/TsPlot.h"
#include "platform/qt/QtDc.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

void LoadRecord(CTsPlot& page) {
  constexpr int kRate = 192000;
  CZr7TsFile& file = page.File();
  file.m_head.sampleRate = kRate;
  file.m_head.nsamp = kRate;
  file.m_head.nrec = 1;
  file.m_curRec = 0;
  file.m_chData.assign(5, std::vector<float>(kRate));
  for (int c = 0; c < 5; ++c) {
    for (int j = 0; j < kRate; ++j) {
      const double t = static_cast<double>(j) / kRate;
      file.m_chData[c][j] = static_cast<float>(std::sin(2.0 * std::numbers::pi * (50.0 + 10 * c) * t) +
                                               0.1 * std::sin(2.0 * std::numbers::pi * 7000.0 * t));
    }
  }
  page.m_timeEnd = (kRate - 1.0) / kRate;
  page.m_freqHigh = kRate / 2.0;
}

// Milliseconds per iteration, by the wall clock, with the target when there is one.
void Report(benchmark::State& state, std::chrono::steady_clock::time_point begin, double targetMs) {
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  state.counters["ms"] = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0.0;
  if (targetMs > 0.0) state.counters["ms_target"] = targetMs;
}

void BM_TsPage(benchmark::State& state) {
  CTsPlot page;
  LoadRecord(page);
  page.m_viewKind = TsViewKind{static_cast<int32_t>(state.range(0))};
  QImage image(1920, 1080, QImage::Format_RGB32);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    image.fill(Qt::white);
    QtDc dc(image);
    page.PrepareDC(dc);
    if (page.m_viewKind == TsViewKind::Time) {
      page.DrawTime(dc, {0, 0, 1920, 1080});
    } else {
      page.DrawSpectra(dc, {0, 0, 1920, 1080});
    }
    benchmark::DoNotOptimize(image.constBits());
  }
  Report(state, begin, 15.0);
}
BENCHMARK(BM_TsPage)
    ->Arg(static_cast<int>(TsViewKind::Time))
    ->Arg(static_cast<int>(TsViewKind::Spectrum))
    ->Unit(benchmark::kMillisecond);

void BM_TsPageNewRecord(benchmark::State& state) {
  CTsPlot page;
  LoadRecord(page);
  page.m_viewKind = TsViewKind::Spectrum;
  QImage image(1920, 1080, QImage::Format_RGB32);
  float& sample = page.File().m_chData[0][0];
  const float values[2] = {sample, sample + 0.5f};
  int64_t step = 0;
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    sample = values[++step % 2];
    image.fill(Qt::white);
    QtDc dc(image);
    page.PrepareDC(dc);
    page.DrawSpectra(dc, {0, 0, 1920, 1080});
    benchmark::DoNotOptimize(image.constBits());
  }
  Report(state, begin, 0.0);
}
BENCHMARK(BM_TsPageNewRecord)->Unit(benchmark::kMillisecond);

}  // namespace
