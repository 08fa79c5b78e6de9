// Site processing end to end: TS files with known MT physics and the real
// instrument response (the box's channels and digital filters, the electrode
// input network, induction coils with their calibration files), written by
// the independent generator, processed by CMtStn::ProcessTs and compared
// with the model's analytic apparent resistivity, phase and tipper.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "libprs/common/Zr7TsFile.h"
#include "libprs/mt/processing/BoxResponse.h"
#include "support/SynthSite.h"
#include "support/TestSupport.h"
#include "tools/tsgen/Cli.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/TsWriter.h"

namespace {

using cplx = std::complex<double>;
namespace fs = std::filesystem;

// A three-layer earth with a conductor at depth and a tipper.
tsgen::MtModel LayeredModel() {
  tsgen::MtModel m;
  m.rho = {100.0, 10.0, 300.0};
  m.thickness = {300.0, 1000.0};
  m.tx = cplx(0.15, -0.05);
  m.ty = cplx(-0.1, 0.08);
  return m;
}

// The generator writes the box's response from its own code; both must
// describe one box.
TEST(Processing, GeneratorAndProgramModelOneBox) {
  for (double f : {0.5, 8.0, 10.6, 300.0, 2646.0, 5999.0, 30000.0, 95000.0}) {
    for (int gain : {1, 2, 5, 10, 20})
      for (bool electric : {false, true})
        EXPECT_NEAR(std::abs(BoxChannelResponse(gain, electric, f) /
                             tsgen::BoxChannelResponse(gain, electric, f) - 1.0),
                    0.0, 1e-12)
            << f << " " << gain << " " << electric;
    EXPECT_NEAR(std::abs(CalcInputNetResp(f, 3000.0) / tsgen::InputNetwork(f, 3000.0) - 1.0), 0.0,
                1e-12);
    EXPECT_NEAR(std::abs(GetFirFilterResp(f) - tsgen::FirFilter(f)), 0.0, 1e-12) << f;
    EXPECT_NEAR(std::abs(GetFirFilterResp2(f) - tsgen::FirFilter2(f)), 0.0, 1e-12) << f;
    EXPECT_NEAR(std::abs(GetIirFilterResp(f) - tsgen::IirFilter(f)), 0.0, 1e-12) << f;
  }
}

// One 6 kHz site through the whole chain with local E reference: apparent
// resistivity within 3 % and phase within 1.5 degrees of the layered earth
// at every target, the top one (2646 Hz, just below the box's anti-alias
// cut-off) included, the tipper within 0.02.
TEST(Processing, FullChainAt6000Hz) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec;
  spec.model = LayeredModel();
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  item.local =
      synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 60, 21), spec, dir / "cal");
  CMtStn site;
  std::mt19937 rng(5);
  ASSERT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .rng = &rng}),
            "");
  site.FixPhaseQuadrant();
  ASSERT_EQ(site.m_freqs.size(), 26u);
  EXPECT_EQ(ToInt(site.m_impRefType), 2);
  EXPECT_EQ(site.m_hzCoil, "C103");
  EXPECT_DOUBLE_EQ(site.m_freqs[0].m_crossPow.Weight, 149 * 0.5 * 60);

  const synth::Deviation d = synth::CompareWithModel(site, spec.model);
  EXPECT_LT(d.rho, 0.03) << d.worstRhoFreq;
  EXPECT_LT(d.phase, 1.5) << d.worstPhaseFreq;
  for (const CMtFreq& r : site.m_freqs) {
    const TipperResult t = r.m_crossPow.CalcTipper(site.m_tipRefType);
    EXPECT_LT(std::abs(t.Tx - spec.model.tx), 0.02) << r.m_freq;
    EXPECT_LT(std::abs(t.Ty - spec.model.ty), 0.02) << r.m_freq;
  }
}

// Noise on the local magnetic channels biases the least-squares (local H)
// estimate low; the remote magnetic field, which shares the sources but not
// the noise, gives an unbiased estimate.
TEST(Processing, RemoteReferenceRemovesTheBiasOfLocalNoise) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec local, remote;
  local.model = LayeredModel();
  local.instrument = remote.instrument = synth::FieldInstrument();
  local.noise.ratio = {0.0, 0.0, 0.3, 0.3, 0.0};
  local.noise.seed = 11;
  remote.noise.ratio = {0.05, 0.05, 0.05, 0.05, 0.05};
  remote.noise.seed = 12;
  TsDatasetItem item;
  item.local =
      synth::WriteBox(dir / "data", synth::FieldBox(6000, 24000, 50, 21), local, dir / "cal");
  synth::Box rbox = synth::FieldBox(6000, 24000, 50, 33);
  rbox.head.hxCoil = "R201";
  rbox.head.hyCoil = "R202";
  rbox.head.hGain = 5;
  item.remotes.push_back(synth::WriteBox(dir / "data", rbox, remote, dir / "cal"));

  CMtStn lsq, rr;
  std::mt19937 rng(6);
  ASSERT_EQ(lsq.ProcessTs({item}, (dir / "cal").string(), RefChoice{0}, {.hasHz = true, .rng = &rng}),
            "");
  ASSERT_EQ(rr.ProcessTs({item}, (dir / "cal").string(), RefChoice{3}, {.hasHz = true, .rng = &rng}),
            "");
  EXPECT_EQ(ToInt(lsq.m_impRefType), 1);
  EXPECT_EQ(ToInt(rr.m_impRefType), 0);
  EXPECT_EQ(ToInt(rr.GetRmtRefCode()), 3);
  EXPECT_EQ(rr.m_rmtHxCoil, "R201");
  EXPECT_EQ(rr.m_rmtBoxSn, 33);

  // Noise of 0.3 of the signal amplitude in H: |Z|^2 of least squares falls
  // to 1 / 1.09^2 of the truth.
  for (const CMtFreq& r : lsq.m_freqs) {
    const tsgen::RhoPhase want = tsgen::ModelRhoPhase(local.model, r.m_freq);
    EXPECT_NEAR(r.CalcRhoXy(nullptr, ImpRefType{1}, 1.0) / want.rhoXy, 1.0 / (1.09 * 1.09), 0.03) << r.m_freq;
  }
  const synth::Deviation d = synth::CompareWithModel(rr, local.model);
  EXPECT_LT(d.rho, 0.03) << d.worstRhoFreq;
  EXPECT_LT(d.phase, 1.5) << d.worstPhaseFreq;
}

// A short-circuit test: with its inputs shorted the box records its own
// input noise through each channel's gain, filters and front end. The
// program divides by the same chain, so flat input noise reads flat, at its
// density, in every band: the processing's results are input-referred
// volts per root hertz. (White noise written into the file as it stands
// would read as 1 / (the box's response), high below the coupling
// high-pass and at the FIR's edge, low where the FIR rises.) The top 6 kHz
// target (2646 Hz) too, whose window spans the edge of the box's FIR, where
// the FIR's response falls five-fold: the response at the target's
// frequency alone read such noise 1.5 times high there.
TEST(Processing, ShortCircuitTestReadsTheBoxsFlatInputNoise) {
  constexpr double kAsd = 20e-9;  // V/rtHz at every input
  struct Band {
    int rate, samples, records;
  };
  for (const Band& b : {Band{192000, 32768, 10}, Band{6000, 6000, 40}, Band{75, 4500, 20}}) {
    SCOPED_TRACE(b.rate);
    zr7test::TempDir dir;
    const synth::Box box = synth::FieldBox(b.rate, b.samples, b.records, 41);
    tsgen::NoiseContent noise(41, kAsd, 0.0, {.atBoxInputs = true, .electricFrontEnd = true, .sourceResistance = 0.0});
    const fs::path path = dir / "short.TS2";
    ASSERT_EQ(tsgen::WriteTsFile(path, tsgen::MakeFileSpec(box.head, b.records), noise), "");
    TsDatasetItem item;
    ASSERT_TRUE(item.local.ReadFromTsFile(path.string(), 10.0));
    CMtStn test;
    ASSERT_EQ(test.ProcessTs({item}, "", RefChoice::ShortTest,
                             {.hasHz = true, .useInputNet = false, .stackOn = false, .minFreq = 3.0}),
              "");
    ASSERT_GE(test.m_freqs.size(), 8u);
    for (const CMtFreq& r : test.m_freqs) {
      double amps[5];
      (void)r.GetChanAmps(amps[0], amps[1], amps[2], amps[3], amps[4]);
      double mean = 0.0;
      for (double a : amps) mean += a / kAsd / 5.0;
      EXPECT_NEAR(mean, 1.0, 0.08) << r.m_freq;
      for (double a : amps) EXPECT_NEAR(a / kAsd, 1.0, 0.2) << r.m_freq;
    }
  }
}

// One site recorded in all three bands of the box, processed in one call:
// a plan per rate (192 kHz, 6 kHz, 75 Hz, the 75 Hz data narrowing the 6 kHz
// band) and every target within 3 % and 1.5 degrees, the top 6 kHz target
// (2533.5 Hz) included.
TEST(Processing, ThreeBandsOfOneSite) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec;
  spec.model = LayeredModel();
  spec.instrument = synth::FieldInstrument();
  spec.instrument.coil.highCorner = 200000.0;
  synth::Box low = synth::FieldBox(75, 4500, 8, 21);
  synth::Box mid = synth::FieldBox(6000, 6000, 40, 21);
  synth::Box high = synth::FieldBox(192000, 9600, 10, 21);
  mid.head.minute = 10;
  high.head.minute = 20;
  std::vector<TsDatasetItem> groups(3);
  groups[0].local = synth::WriteBox(dir / "data", low, spec, dir / "cal");
  groups[1].local = synth::WriteBox(dir / "data", mid, spec, dir / "cal");
  groups[2].local = synth::WriteBox(dir / "data", high, spec, dir / "cal");
  CMtStn site;
  std::mt19937 rng(7);
  ASSERT_EQ(site.ProcessTs(groups, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .rng = &rng}),
            "");
  ASSERT_EQ(site.m_plans.size(), 3u);
  EXPECT_EQ(site.m_plans[0].m_rate, 192000.0);
  EXPECT_EQ(site.m_plans[1].m_rate, 6000.0);
  EXPECT_EQ(site.m_plans[2].m_rate, 75.0);
  EXPECT_EQ(site.m_fileGroups[0].local.m_sampleRate, 192000);
  EXPECT_EQ(site.m_fileNames.size(), 3u);
  EXPECT_EQ(site.m_startTime, groups[0].local.m_startTime);
  EXPECT_EQ(site.m_endTime, groups[2].local.m_startTime + 20);
  std::vector<double> freqs;
  for (const CMtFreq& r : site.m_freqs) freqs.push_back(r.m_freq);
  ASSERT_EQ(freqs.size(), 14u + 22u + 8u);
  EXPECT_DOUBLE_EQ(freqs[14], 2533.5);
  EXPECT_DOUBLE_EQ(freqs[35], 19.79296875);
  EXPECT_DOUBLE_EQ(freqs[36], 16.5);
  EXPECT_DOUBLE_EQ(freqs.back(), 3.375);
  // The top 6 kHz target lies just below the box's anti-alias cut-off: its
  // window must not reach past it (it read some 6 % low when it did).
  const CMtFreq& top = site.m_freqs[14];
  EXPECT_NEAR(top.CalcRhoXy(nullptr, site.m_impRefType, 1.0) / tsgen::ModelRhoPhase(spec.model, 2533.5).rhoXy,
              1.0, 0.015);

  const synth::Deviation d = synth::CompareWithModel(site, spec.model);
  EXPECT_LT(d.rho, 0.03) << d.worstRhoFreq;
  EXPECT_LT(d.phase, 1.5) << d.worstPhaseFreq;
}

// Every segment processing keeps, in each band of the box, is one a project
// opens as it was saved: its weight is one the weight rule allows at its
// group's rate and frequency, and its matrix a cross-power matrix.
TEST(Processing, KeptSegmentsOfEveryBandPassTheOpensCheck) {
  zr7test::TempDir dir;
  tsgen::MtSiteSpec spec;
  spec.model = LayeredModel();
  spec.instrument = synth::FieldInstrument();
  spec.instrument.coil.highCorner = 200000.0;
  synth::Box low = synth::FieldBox(75, 4500, 2, 21);
  synth::Box mid = synth::FieldBox(6000, 6000, 3, 21);
  synth::Box high = synth::FieldBox(192000, 32768, 2, 21);
  mid.head.minute = 10;
  high.head.minute = 20;
  std::vector<TsDatasetItem> groups(3);
  groups[0].local = synth::WriteBox(dir / "data", low, spec, dir / "cal");
  groups[1].local = synth::WriteBox(dir / "data", mid, spec, dir / "cal");
  groups[2].local = synth::WriteBox(dir / "data", high, spec, dir / "cal");
  CMtStn site;
  site.m_keepSegments = true;
  std::mt19937 rng(7);
  ASSERT_EQ(site.ProcessTs(groups, (dir / "cal").string(), RefChoice{1},
                           {.hasHz = true, .keepSegments = true, .rng = &rng}),
            "");
  ASSERT_EQ(site.m_fileGroups.size(), 3u);
  size_t segments = 0;
  for (const MtFileGroup& group : site.m_fileGroups) {
    for (const CFreqSegments& set : group.segments) {
      segments += set.m_segments.size();
      for (const CCrossPow& seg : set.m_segments) {
        EXPECT_TRUE(IsKeptSegmentWeight(seg.Weight, group.local, set.m_freq))
            << seg.Weight << " at " << set.m_freq << " Hz";
      }
    }
  }
  EXPECT_GT(segments, 100u);
  EXPECT_EQ(SetAsideDamagedSegments(site), "");
}

// The demo survey as scripts/run makes it: the generator's options of every
// file, then per site (serial, name, position, coils, its earth and noise)
// and per recording (rate, records, start) the rest. Files go into out.
struct DemoSurvey {
  std::vector<std::string> common;
  std::vector<std::vector<std::string>> sites, recordings;  // the fields between "|"
};

std::vector<std::string> Words(const std::string& text, char separator = 0) {
  std::vector<std::string> words;
  std::string word;
  std::istringstream in(text);
  if (separator == 0) {
    while (in >> word) words.push_back(word);
  } else {
    while (std::getline(in, word, separator)) words.push_back(word);
  }
  return words;
}

// The text of scripts/run's list `name` up to its closing parenthesis.
std::string DemoList(const std::string& script, const std::string& name) {
  const std::string open = "local " + name + "=(";
  const size_t from = script.find(open);
  if (from == std::string::npos) return "";
  const size_t begin = from + open.size();
  return script.substr(begin, script.find(')', begin) - begin);
}

DemoSurvey ReadDemoSurvey(const fs::path& out) {
  std::ifstream in(fs::path(ZR7_TEST_DATA_DIR) / ".." / ".." / "scripts" / "run");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DemoSurvey survey;
  for (std::string word : Words(DemoList(script, "common"))) {
    std::erase(word, '"');
    if (word == "$tmp") word = out.string();
    if (word.starts_with("$tmp/")) word = (out / word.substr(5)).string();
    survey.common.push_back(word);
  }
  for (auto [name, list] : {std::pair{"sites", &survey.sites}, std::pair{"recordings", &survey.recordings}}) {
    std::istringstream lines(DemoList(script, name));
    for (std::string line; std::getline(lines, line);) {
      const size_t open = line.find('"');
      if (open != std::string::npos) list->push_back(Words(line.substr(open + 1, line.rfind('"') - open - 1), '|'));
    }
  }
  return survey;
}

// The earth of a site's options (--rho, --thick, --rho-yx, --thick-yx,
// --tipper).
tsgen::MtModel DemoModel(const std::vector<std::string>& options) {
  tsgen::MtModel m;
  for (size_t i = 0; i + 1 < options.size(); ++i) {
    if (!options[i].starts_with("--rho") && !options[i].starts_with("--thick") && options[i] != "--tipper") continue;
    std::vector<double> values;
    for (const std::string& v : Words(options[i + 1], ',')) values.push_back(std::stod(v));
    if (options[i] == "--rho") m.rho = values;
    if (options[i] == "--thick") m.thickness = values;
    if (options[i] == "--rho-yx") m.rhoYx = values;
    if (options[i] == "--thick-yx") m.thicknessYx = values;
    if (options[i] == "--tipper" && values.size() == 4) {
      m.tx = cplx(values[0], values[1]);
      m.ty = cplx(values[2], values[3]);
    }
  }
  return m;
}

// The demo's settings give what a box records, at the demo's 6 kHz and at
// 192 kHz: every sample within the converter's range (none saturated), so
// no record is damaged for the processing, and each site's 192 kHz
// recording gives its earth.
TEST(Processing, TheDemosSettingsGiveWhatABoxRecords) {
  zr7test::TempDir dir;
  const DemoSurvey survey = ReadDemoSurvey(dir.path());
  ASSERT_EQ(survey.sites.size(), 4u);
  ASSERT_FALSE(survey.common.empty());
  std::vector<std::string> six;
  for (const std::vector<std::string>& r : survey.recordings)
    if (r.size() == 3 && r[0] == "6000") six = r;
  ASSERT_EQ(six.size(), 3u) << "the demo records at 6000 Hz";
  for (const std::vector<std::string>& site : survey.sites) {
    ASSERT_EQ(site.size(), 5u);
    SCOPED_TRACE(site[1]);
    const std::vector<std::string> model = Words(site[4]);
    for (const std::vector<std::string>& recording : {six, std::vector<std::string>{"192000", "3", six[2]}}) {
      SCOPED_TRACE(recording[0]);
      std::vector<std::string> args = survey.common;
      args.insert(args.end(), {"--serial", site[0], "--site", site[1], "--position", site[2], "--coils", site[3]});
      args.insert(args.end(), model.begin(), model.end());
      args.insert(args.end(), {"--rate", recording[0], "--records", recording[1], "--start", recording[2]});
      std::ostringstream out, err;
      ASSERT_EQ(tsgen::RunTsGen(args, out, err), 0) << err.str();
      const std::string path = out.str().substr(0, out.str().find('\n'));

      CZr7TsFile file;
      file.SetChannelMask({});
      file.SetSampleLimit(kTsBoxSampleLimit);
      ASSERT_TRUE(file.Open(path, false));
      ASSERT_EQ(file.m_head.nrec, std::stoi(recording[1]));
      double peak = 0.0;
      for (int32_t r = 0; r < file.m_head.nrec; ++r) {
        ASSERT_EQ(file.ReadRecord(r), 0) << file.m_lastError;
        for (const std::vector<float>& channel : file.m_chData)
          for (float v : channel) peak = std::max(peak, std::fabs(static_cast<double>(v)));
      }
      EXPECT_GT(peak, 0.0);
      EXPECT_LT(peak, tsgen::kConverterRange);
      if (recording[0] != "192000") continue;
      TsDatasetItem item;
      ASSERT_TRUE(item.local.ReadFromTsFile(path, 10.0));
      CMtStn processed;
      std::string notes;
      ASSERT_EQ(processed.ProcessTs({item}, (dir / "Cal").string(), RefChoice::LocalE,
                                    {.hasHz = true, .threads = 2, .notes = &notes}),
                "");
      EXPECT_EQ(notes, "");
      processed.m_freqs.erase(processed.m_freqs.begin());  // the top target, at the filters' edge
      const synth::Deviation d = synth::CompareWithModel(processed, DemoModel(model));
      EXPECT_LT(d.rho, 0.03) << d.worstRhoFreq;
      EXPECT_LT(d.phase, 1.5) << d.worstPhaseFreq;
    }
  }
}

}  // namespace
