// A generated areal survey for the whole-page tests, as a crew brings one
// home: 20 sites on a grid of 4 lines of 5 sites 500 m apart, the lines
// turned 30 degrees east of north, over a layered earth with a conductive
// slab under the five sites of one corner (a quarter of the grid); one site
// recorded at 75 Hz only, one without Hz. The sites' results are the
// earth's impedances (tools/tsgen's layered earth) at the frequencies the
// box's two bands measure, each in a stack with a little noise; the 75 Hz
// site is processed from its own recording, with its segments, and that
// recording is also its parallel-noise test. Every part is made once per
// test program and shared.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "PageCases.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/processing/SpecPlan.h"
#include "support/SynthSite.h"
#include "support/TestSupport.h"
#include "tools/tsgen/EarthModel.h"

namespace surveycases {

namespace fs = std::filesystem;
using plottest::cd;

inline constexpr int kLines = 4;
inline constexpr int kPlaces = 5;
inline constexpr double kSpacing = 500.0;  // metres between sites along and across the lines
inline constexpr double kTurn = 30.0;      // degrees east of north of the lines
// The site recorded at 75 Hz only, and the one without Hz (by grid index).
inline constexpr int k75HzOnly = 12;
inline constexpr int kWithoutHz = 17;

inline std::string SiteName(int k) { return std::string("G") + (k < 9 ? "0" : "") + std::to_string(k + 1); }

// Whether the slab lies under site k: the five sites of the grid's corner
// at its first line's start.
inline bool OverSlab(int k) {
  const int line = k / kPlaces;
  const int place = k % kPlaces;
  return line <= 1 && line + place <= 2;
}

// The earth under site k: 100 ohm-m over 300 ohm-m from 800 m, or with a
// 10 ohm-m slab from 400 to 700 m; the YX mode a little more resistive at
// the top (a two-mode earth).
inline tsgen::MtModel SiteEarth(int k) {
  tsgen::MtModel m;
  if (OverSlab(k)) {
    m.rho = {100.0, 10.0, 300.0};
    m.thickness = {400.0, 300.0};
    m.rhoYx = {150.0, 10.0, 300.0};
    m.thicknessYx = {400.0, 300.0};
  } else {
    m.rho = {100.0, 300.0};
    m.thickness = {800.0};
    m.rhoYx = {150.0, 300.0};
    m.thicknessYx = {800.0};
  }
  return m;
}

// The tipper of site k: larger over the slab's edge.
inline std::pair<cd, cd> SiteTipper(int k) {
  if (k == kWithoutHz) return {cd(0.0), cd(0.0)};
  return OverSlab(k) ? std::pair{cd(0.15, -0.05), cd(-0.1, 0.03)} : std::pair{cd(0.03, -0.01), cd(-0.02, 0.01)};
}

// The target frequencies and bandwidths of the band of a rate (of a survey
// with 75 Hz data) that records of the given samples measure, highest first.
inline std::vector<std::pair<double, double>> BandTargets(int rate, int samples) {
  CSpecPlan plan;
  std::vector<std::pair<double, double>> targets;
  if (!plan.SetupForRate(rate, true, 0.0)) return targets;
  WindowCounts counts;
  plan.CountWindowsFor(samples, counts);
  for (size_t level = 0; level < plan.m_levels.size() && level < counts.size(); ++level) {
    const std::vector<CSpecFreq>& entries = plan.m_levels[level].m_freqs;
    for (size_t e = 0; e < entries.size() && e < counts[level].size(); ++e) {
      if (counts[level][e] > 0) targets.push_back({entries[e].m_freq, entries[e].m_bandwidth});
    }
  }
  std::sort(targets.begin(), targets.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  return targets;
}

// Where site k stands: along its line (k % 5) and across the lines (k / 5),
// from 45.5 N 7.25 E.
inline void PlaceSite(CMtStn& s, int k) {
  const double along = kSpacing * (k % kPlaces);
  const double across = kSpacing * (k / kPlaces);
  const double turn = kTurn * std::numbers::pi / 180.0;
  const double north = along * std::cos(turn) - across * std::sin(turn);
  const double east = along * std::sin(turn) + across * std::cos(turn);
  s.m_lat = 45.5 + north / 111132.0;
  s.m_lon = 7.25 + east / (111320.0 * std::cos(45.5 * std::numbers::pi / 180.0));
  s.m_elev = 300.0 + 8.0 * (k % kPlaces) - 5.0 * (k / kPlaces);
}

// The recording of the 75 Hz site: six records of a minute, with its coil
// files in dir/cal.
inline CZr7FileHead Write75HzRecording(const fs::path& dir) {
  tsgen::MtSiteSpec spec;
  spec.model = SiteEarth(k75HzOnly);
  spec.model.tx = SiteTipper(k75HzOnly).first;
  spec.instrument = synth::FieldInstrument();
  synth::Box box = synth::FieldBox(75, 4500, 6, 100 + k75HzOnly);
  box.head.site = SiteName(k75HzOnly);
  return synth::WriteBox(dir / "data", box, spec, dir / "cal");
}

// The folder that holds the survey's recordings for the program's life.
inline const fs::path& SurveyFolder() {
  static const zr7test::TempDir dir;
  return dir.path();
}

// Site k of the survey.
inline CMtStn GridSite(int k) {
  CMtStn s;
  if (k == k75HzOnly) {
    // Processed from its recording as "MT Process..." does, its segments kept.
    TsDatasetItem item;
    item.local = Write75HzRecording(SurveyFolder() / "site75");
    std::mt19937 rng(7);
    EXPECT_EQ(s.ProcessTs({item}, (SurveyFolder() / "site75" / "cal").string(), RefChoice::LocalH,
                          {.hasHz = true, .keepSegments = true, .minFreq = 3.0, .rng = &rng}),
              "");
    s.FixPhaseQuadrant();
  } else {
    std::vector<std::pair<double, double>> targets = BandTargets(6000, 6000);
    for (const auto& t : BandTargets(75, 4500)) targets.push_back(t);
    const tsgen::MtModel earth = SiteEarth(k);
    const auto [tx, ty] = SiteTipper(k);
    for (const auto& [f, bandwidth] : targets) {
      CMtFreq r(f);
      r.m_bandwidth = bandwidth;
      const tsgen::MtResponse z = earth.Response(f);
      // Noise on Ex of 2 % of its field, on Hz of 1 % of a source.
      r.m_crossPow = plottest::ModelStack({.zxx = z.zxx,
                                           .zxy = z.zxy,
                                           .zyx = z.zyx,
                                           .zyy = z.zyy,
                                           .tx = tx,
                                           .ty = ty,
                                           .exNoise = 0.02 * std::abs(z.zxy),
                                           .hzNoise = k == kWithoutHz ? cd(0.0) : cd(0.01)});
      s.m_freqs.push_back(r);
    }
    s.m_impRefType = ImpRefType::LocalH;
    s.m_tipRefType = ImpRefType::LocalE;
    s.m_boxSn = 100 + k;
    s.m_eGain = 10;
    s.m_hGain = 2;
    s.m_exDipole = 80.0;
    s.m_eyDipole = 60.0;
    s.m_hxCoil = "C101";
    s.m_hyCoil = "C102";
    s.m_hzCoil = k == kWithoutHz ? "" : "C103";
    s.m_startTime = 1709632800 + 3600 * k;
    s.m_endTime = s.m_startTime + 1800;
  }
  s.m_siteName = SiteName(k);
  PlaceSite(s, k);
  return s;
}

// The survey's 20 sites, in grid order.
inline const std::vector<CMtStn>& GridSurvey() {
  static const std::vector<CMtStn> sites = [] {
    std::vector<CMtStn> all;
    for (int k = 0; k < kLines * kPlaces; ++k) all.push_back(GridSite(k));
    return all;
  }();
  return sites;
}

// The 75 Hz site's recording taken as a parallel-noise test, as "Parallel
// Noise Process..." takes it: its channels' parts that the others do not
// share, the fields of two independent sources in Hx and Hy.
inline const CParNoise& SurveyParTest() {
  static const CParNoise test = [] {
    CParNoise t;
    TsDatasetItem item;
    item.local = Write75HzRecording(SurveyFolder() / "par");
    EXPECT_EQ(t.Process({item}, (SurveyFolder() / "par" / "cal").string(), 3.0), "");
    t.m_siteName = "GP1";
    return t;
  }();
  return test;
}

// One record of a 6 kHz recording of site G01 and the path of the 75 Hz
// site's recording, for the time-series pages.
inline std::string SurveyTsFile(int rate) {
  if (rate == 75) {
    (void)GridSurvey();
    return (SurveyFolder() / "site75" / "data").string() + "/" +
           fs::directory_iterator(SurveyFolder() / "site75" / "data")->path().filename().string();
  }
  static const std::string path = [] {
    tsgen::MtSiteSpec spec;
    spec.model = SiteEarth(0);
    spec.model.tx = SiteTipper(0).first;
    spec.instrument = synth::FieldInstrument();
    synth::Box box = synth::FieldBox(6000, 6000, 1, 100);
    box.head.site = SiteName(0);
    return synth::WriteBox(SurveyFolder() / "site6000" / "data", box, spec, SurveyFolder() / "site6000" / "cal").m_path;
  }();
  return path;
}

// A page of the survey: the page case, the site it shows (by name; the
// first one where empty) and the rate of the recording its time-series
// page opens.
struct SurveyPage {
  pagecases::Page page;
  const char* site = "";
  int tsRate = 0;
};

inline void PrintTo(const SurveyPage& p, std::ostream* os) { *os << p.page.name; }

inline const SurveyPage kSurveyPages[] = {
    {{"survey site curves", DisplayMode::SiteCurves}, "G01"},
    {{"survey 75 Hz site curves", DisplayMode::SiteCurves}, "G13"},
    {{"survey tipper curves", DisplayMode::TipperCurves}, "G01"},
    {{"survey resistivity 2 x 2", DisplayMode::MultiRho, 2}},
    {{"survey phase 2 x 2", DisplayMode::MultiPhase, 2}},
    {{"survey Bostick 2 x 2", DisplayMode::MultiBostick, 2}},
    {{"survey strike 2 x 2", DisplayMode::MultiStrike, 2}},
    {{"survey resistivity 4 x 5", DisplayMode::MultiRho, 7}},
    {{"survey Bostick 6 x 6", DisplayMode::MultiBostick, 10}},
    {{"survey strike 6 x 6", DisplayMode::MultiStrike, 10}},
    {{"survey map", DisplayMode::SiteMap}},
    {{"survey EMAP section", DisplayMode::EmapSection}},
    {{"survey parallel noise", DisplayMode::ParNoise}},
    {{"survey stack editing", DisplayMode::StackEdit}, "G13"},
    {{"survey 75 Hz spectra", DisplayMode::TimeSeries, 2, TsViewKind::Spectrum}, "", 75},
    {{"survey 6000 Hz spectra", DisplayMode::TimeSeries, 2, TsViewKind::Spectrum}, "", 6000},
};

// The survey in the document as processing leaves it (the sites in order
// along the profile), its parallel-noise test, and the page gone to as a
// user goes to it: the site chosen, the recording opened, the stack of the
// site's fullest segment set loaded.
inline void ShowSurveyPage(DocFixture& f, CZr7ProView& view, const SurveyPage& p) {
  CZr7ProDoc& doc = f.doc;
  doc.Work().SetSites(GridSurvey());
  doc.OnSitesChanged();
  doc.Work().SetParTests({SurveyParTest()});
  int site = 0;
  for (size_t k = 0; k < doc.Sites().size(); ++k) {
    if (doc.Sites()[k].m_siteName == p.site) site = static_cast<int>(k);
  }
  doc.SelectStn(site);
  doc.m_nDisplayMode = p.page.mode;
  doc.m_multiPlot.m_layout = p.page.layout;
  if (p.page.mode == DisplayMode::TimeSeries) {
    f.ui.openFiles.push_back({SurveyTsFile(p.tsRate)});
    view.OnOpenTsFile();
    ASSERT_EQ(doc.m_nDisplayMode, DisplayMode::TimeSeries);
    doc.m_tsPlot.m_viewKind = p.page.tsView;
  } else if (p.page.mode == DisplayMode::StackEdit) {
    bool loaded = false;
    doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
      loaded = doc.m_stackPlot.Load(sites, site, pagecases::FullestStack(sites[static_cast<size_t>(site)]));
    });
    ASSERT_TRUE(loaded);
  }
  doc.UpdateAllViews();
}

}  // namespace surveycases
