// One new section (display mode 8) into a 1920 x 1080 image: the builder's
// columns of 100 sites at 60 frequencies with the adaptive filter, their
// layout with the 512 x 512 section image, then its drawing with axes and
// colour bar ("ms" against "ms_target", at most 50 ms).
#include "libprs/mt/profile/EmapSectionBuilder.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/ImgPrm.h"
#include "platform/qt/QtDc.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int kSites = 100;

// Sites 100 m apart whose apparent resistivity falls from 100 ohm.m towards
// a basement that deepens along the profile, phases near 45 degrees.
std::vector<CMtStn> BenchProfile() {
  std::vector<CMtStn> sites;
  for (int k = 0; k < kSites; ++k) {
    CMtStn s;
    s.m_offset = 100.0 * k;
    s.m_elev = 800.0 + 5.0 * k;
    s.m_exDipole = 100.0;
    for (int j = 0; j < 60; ++j) {
      const double f = 1e4 * std::pow(10.0, -6.0 * j / 59.0);
      const double corner = 10.0 / (1.0 + 0.04 * k);
      const double rho = 10.0 + 90.0 / (1.0 + std::sqrt(corner / f));
      const double phase = (45.0 + 10.0 * std::tanh(std::log10(corner / f))) * std::acos(-1.0) / 180.0;
      CImpTensor t;
      t.Zxy = std::sqrt(rho * f / 0.2) * std::polar(1.0, phase);
      t.Zyx = -t.Zxy;
      s.m_freqs.emplace_back(t, f, 0.0);
    }
    sites.push_back(std::move(s));
  }
  return sites;
}

void BM_EmapSectionRepaint(benchmark::State& state) {
  const std::vector<CMtStn> sites = BenchProfile();
  CEmapSection page;
  CImgPrm prm;
  QImage image(1920, 1080, QImage::Format_RGB32);
  const auto begin = std::chrono::steady_clock::now();
  for (auto _ : state) {
    image.fill(Qt::white);
    QtDc dc(image);
    // Timing only: the survey is built to give a section (the tests check
    // its content).
    (void)BuildEmapSection(sites, 1.0, 0.0, 0.0, page.m_columns);
    CEmapSection::SetTitles(prm, 90, "", 1.0);
    (void)page.Layout(prm);
    page.Draw(dc, {0, 0, 1920, 1080}, prm);
    benchmark::DoNotOptimize(image.constBits());
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  state.counters["ms"] = state.iterations() > 0 ? ms / static_cast<double>(state.iterations()) : 0.0;
  state.counters["ms_target"] = 50.0;
}
BENCHMARK(BM_EmapSectionRepaint)->Unit(benchmark::kMillisecond);

}  // namespace
