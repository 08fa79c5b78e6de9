// Parallel-noise processing of TS files from the generator: every channel
// records one common signal plus its own independent noise of known density,
// so each pair's noise estimate must come out as that noise, calibrated.
#include "libprs/mt/noise/ParNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "libprs/common/Zr7FileHead.h"
#include "support/TestSupport.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsWriter.h"

namespace {

// Channel c = common(t) + own_c(t), in volts: the common signal is channel 0
// of one noise stream, the own noise every channel of another.
class CommonPlusNoise : public tsgen::RecordContent {
 public:
  CommonPlusNoise(double commonAsd, double ownAsd)
      : m_common(11, commonAsd, 0.0), m_own(12, ownAsd, 0.0) {}
  std::string Prepare(const tsgen::Head& head) override {
    m_channels = head.channels;
    m_size = static_cast<size_t>(head.channels) * static_cast<size_t>(head.samplesPerRecord);
    if (std::string e = m_common.Prepare(head); !e.empty()) return e;
    return m_own.Prepare(head);
  }
  void Fill(int64_t index, int64_t time, const tsgen::RecordBlock& block, float* samples) override {
    std::vector<float> common(m_size);
    m_common.Fill(index, time, block, common.data());
    m_own.Fill(index, time, block, samples);
    for (size_t s = 0; s < m_size; ++s) samples[s] += common[s - s % static_cast<size_t>(m_channels)];
  }

 private:
  tsgen::NoiseContent m_common, m_own;
  int m_channels = 0;
  size_t m_size = 0;
};

constexpr double kOwnAsd = 2e-6;     // V/rtHz on every channel
constexpr double kCommonAsd = 3e-6;  // V/rtHz shared by all channels

tsgen::Head TestHead(int channels) {
  tsgen::Head h;
  h.serial = 77;
  h.year = 2024;
  h.month = 6;
  h.day = 1;
  h.hour = 8;
  h.channels = static_cast<uint8_t>(channels);
  h.sampleRate = 6000;
  h.samplesPerRecord = 6000;
  h.recordInterval = 1;
  h.eGain = 10;
  h.hGain = 2;
  // Both electric channels on one dipole, as a parallel test wires them:
  // the common voltage is then one common field.
  h.exDipole = 40.0f;
  h.eyDipole = 40.0f;
  h.latitude = 45.5f;
  h.longitude = 7.25f;
  h.hxCoil = "C101";
  h.hyCoil = "C102";
  h.hzCoil = channels == 5 ? "C103" : "";
  h.site = "PN1";
  return h;
}

tsgen::CoilModel TestCoil() {
  tsgen::CoilModel coil;
  coil.sensitivity = 0.3;
  coil.lowCorner = 0.5;
  coil.highCorner = 30000.0;
  return coil;
}

// Writes a test file of `records` records (those in `disabled` marked off)
// and, for magnetic channels, the coil files; returns its group.
TsDatasetItem WriteTest(const zr7test::TempDir& dir, const tsgen::Head& head, int records,
                        const std::vector<int>& disabled = {}, const std::vector<int>& damaged = {},
                        const std::vector<tsgen::SampleValue>& values = {}) {
  tsgen::FileSpec spec = tsgen::MakeFileSpec(head, records);
  for (int d : disabled) spec.records.at(static_cast<size_t>(d)).enabled = 0;
  for (int d : damaged) spec.records.at(static_cast<size_t>(d)).tag = 0x1234;
  spec.values = values;
  const std::filesystem::path path = dir / "000720240601080.TS3";
  CommonPlusNoise content(kCommonAsd, kOwnAsd);
  EXPECT_EQ(tsgen::WriteTsFile(path, spec, content), "");
  EXPECT_EQ(tsgen::WriteCalibrationFolder(dir / "cal", head, TestCoil()), "");
  TsDatasetItem item;
  EXPECT_TRUE(item.local.ReadFromTsFile(path.string(), 10.0));
  return item;
}

// The own noise referred to the sensor, as the box and the sensors shape it:
// electric in uV/m across a dipole of the given length, magnetic in nT.
double ElectricNoise(double f, int gain, double dipole) {
  const auto response = tsgen::BoxChannelResponse(gain, true, f) * tsgen::InputNetwork(f, 3000.0) *
                        tsgen::DigitalFilterGain(6000, f);
  return kOwnAsd / std::abs(response) / (dipole * 1e-6);
}

double MagneticNoise(double f, int gain) {
  const auto table = tsgen::TabulateCoil(TestCoil());
  const auto response = tsgen::BoxChannelResponse(gain, false, f) * tsgen::InterpolateCoil(table, f) *
                        tsgen::DigitalFilterGain(6000, f);
  return kOwnAsd / std::abs(response);
}

TEST(ParNoiseProcess, EachPairFindsTheNoiseTheChannelsDoNotShare) {
  zr7test::TempDir dir;
  const tsgen::Head head = TestHead(5);
  const TsDatasetItem group = WriteTest(dir, head, 12);
  CParNoise test;
  ASSERT_EQ(test.Process({group}, (dir / "cal").string(), 3.0), "");
  ASSERT_EQ(test.m_pairs.size(), 3u);
  EXPECT_EQ(test.m_hzCoil, "C103");

  int checked = 0;
  for (const auto& [f, accs] : test.m_freqMap) {
    ASSERT_EQ(accs.size(), 3u);
    const int n = accs[0].m_count;
    // The common part is removed to within the spread of a cross power over
    // n windows; far below the band edges the box's filters are flat enough
    // for the check to be tight.
    if (n < 200 || f < 5.0 || f > 2000.0) continue;
    SCOPED_TRACE(f);
    const double tol = 0.06 + 2.0 / std::sqrt(n);
    const double e = ElectricNoise(f, head.eGain, head.exDipole);
    EXPECT_NEAR(accs[0].GetNoise() / e, 1.0, tol);
    const double h = MagneticNoise(f, head.hGain);
    EXPECT_NEAR(accs[1].GetNoise() / h, 1.0, tol);
    EXPECT_NEAR(accs[2].GetNoise() / h, 1.0, tol);
    ++checked;
  }
  EXPECT_GE(checked, 6);
}

// Every enabled record goes in; a damaged one (by its block, or by a
// sample no box can record) is skipped and named.
TEST(ParNoiseProcess, AccumulatesEveryEnabledRecord) {
  zr7test::TempDir dir;
  const TsDatasetItem group = WriteTest(dir, TestHead(4), 8, {1, 4}, {5}, {{7, 3000, 2, 2e15f}});
  CParNoise test;
  std::string notes;
  ASSERT_EQ(test.Process({group}, (dir / "cal").string(), 3.0, &notes), "");
  EXPECT_EQ(notes, "Damaged records 6 and 8 of " + group.local.m_path + " skipped\n");
  ASSERT_EQ(test.m_plans.size(), 1u);
  EXPECT_EQ(test.m_pairs, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {2, 3}}));
  EXPECT_EQ(test.m_hzCoil, "");
  WindowCounts counts;
  const CSpecPlan& plan = test.m_plans[0];
  plan.CountWindowsFor(6000, counts);
  size_t entries = 0;
  for (size_t k = 0; k < plan.m_levels.size(); ++k) {
    for (size_t j = 0; j < plan.m_levels[k].m_freqs.size(); ++j, ++entries) {
      const auto& accs = test.m_freqMap.at(plan.m_levels[k].m_freqs[j].m_freq);
      ASSERT_EQ(accs.size(), 2u);
      // Four enabled, sound records of the eight.
      EXPECT_EQ(accs[0].m_count, 4 * counts[k][j]);
      EXPECT_EQ(accs[1].m_count, 4 * counts[k][j]);
    }
  }
  EXPECT_EQ(test.m_freqMap.size(), entries);
}

// A test whose every record is damaged sums not one window: it is named as
// a test without a result, with the records that cost it, and gives no
// record to keep.
TEST(ParNoiseProcess, ATestWhoseEveryRecordIsDamagedHasNoResult) {
  zr7test::TempDir dir;
  const TsDatasetItem group = WriteTest(dir, TestHead(4), 3, {}, {0, 1}, {{2, 100, 0, 2e15f}});
  CParNoise test;
  std::string notes = "left from before";
  EXPECT_EQ(test.Process({group}, (dir / "cal").string(), 3.0, &notes),
            "PN1: no result: not one record of its files gave a spectrum:\nDamaged records 1, 2 and 3 of " +
                group.local.m_path + " skipped");
  EXPECT_EQ(notes, "");
}

// A file that ends inside a record (a download cut short) gives its whole
// records, and the notes say which it holds.
TEST(ParNoiseProcess, AFileCutInsideARecordIsNamedWithTheRecordsItHolds) {
  zr7test::TempDir dir;
  const tsgen::Head head = TestHead(4);
  tsgen::FileSpec spec = tsgen::MakeFileSpec(head, 4);
  // Half of the last record's samples are lost.
  spec.tailBytes = -(int64_t{head.channels} * head.samplesPerRecord * 2 + 32);
  const std::filesystem::path path = dir / "000720240601080.TS3";
  CommonPlusNoise content(kCommonAsd, kOwnAsd);
  ASSERT_EQ(tsgen::WriteTsFile(path, spec, content), "");
  ASSERT_EQ(tsgen::WriteCalibrationFolder(dir / "cal", head, TestCoil()), "");
  TsDatasetItem group;
  ASSERT_TRUE(group.local.ReadFromTsFile(path.string(), 10.0));
  CParNoise test;
  std::string notes;
  ASSERT_EQ(test.Process({group}, (dir / "cal").string(), 3.0, &notes), "");
  EXPECT_EQ(notes, path.string() + " ends inside record 4: only its 3 whole records are read\n");
  WindowCounts counts;
  test.m_plans.at(0).CountWindowsFor(6000, counts);
  const double top = test.m_plans[0].m_levels[0].m_freqs[0].m_freq;
  EXPECT_EQ(test.m_freqMap.at(top)[0].m_count, 3 * counts[0][0]);
}

// A coil file missing: the test's magnetic noise is calibrated with the
// dummy coil file, and the notes say so.
TEST(ParNoiseProcess, ATestOfTheDummyCoilSaysSo) {
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  const tsgen::Head head = TestHead(4);
  TsDatasetItem group = WriteTest(dir, head, 2);
  ASSERT_TRUE(std::filesystem::remove(dir / "cal" / (head.hyCoil + ".rsp")));
  CParNoise test;
  std::string notes;
  ASSERT_EQ(test.Process({group}, (dir / "cal").string(), 3.0, &notes), "");
  EXPECT_EQ(test.m_dummyCoils, 1u << ChannelSlot::Hy);
  EXPECT_EQ(notes, "Parallel-noise test PN1: dummy coil calibration (Hy): its magnetic noise is not calibrated\n");
}

TEST(ParNoiseProcess, FailuresNameTheirCause) {
  CParNoise test;
  EXPECT_EQ(test.Process({}, "", 3.0), "Dataset is empty!");
  TsDatasetItem missing;
  missing.local.m_path = "/nonexistent/000720240601080.TS3";
  missing.local.m_nch = 4;
  missing.local.m_sampleRate = 6000;
  EXPECT_EQ(test.Process({missing}, "", 3.0), "Failed to Open File /nonexistent/000720240601080.TS3");

  // A dipole length the electric noise is scaled by that is not finite, not
  // one a crew lays out, or not above 0 (its noise would be 0); the
  // declination, which the test
  // does not take, may be anything, and a position that is not a number is
  // named and taken as 0 (no file gives it).
  struct Case {
    const char* name;
    std::function<void(tsgen::Head&)> spoil;
    const char* error;  // followed by the path; "" when processed
  };
  const Case cases[] = {
      {"latitude", [](tsgen::Head& h) { h.latitude = std::numeric_limits<float>::quiet_NaN(); }, ""},
      {"Ex dipole", [](tsgen::Head& h) { h.exDipole = std::numeric_limits<float>::infinity(); },
       "Impossible Ex dipole length (inf) in "},
      {"Ey dipole of 0", [](tsgen::Head& h) { h.eyDipole = 0.0f; }, "Dipole length is not above 0 in "},
      {"Ey dipole of 3e38 m", [](tsgen::Head& h) { h.eyDipole = 3e38f; }, "Impossible Ey dipole length (3e+38) in "},
      {"Ex dipole of 1e-30 m", [](tsgen::Head& h) { h.exDipole = 1e-30f; }, "Impossible Ex dipole length (1e-30) in "},
      {"declination of 1e30", [](tsgen::Head& h) { h.declination = 1e30f; }, ""},
      {"declination", [](tsgen::Head& h) { h.declination = std::numeric_limits<float>::quiet_NaN(); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zr7test::TempDir dir;
    tsgen::Head head = TestHead(4);
    c.spoil(head);
    const TsDatasetItem group = WriteTest(dir, head, 2);
    CParNoise spoilt;
    std::string notes;
    const std::string error = spoilt.Process({group}, (dir / "cal").string(), 3.0, &notes);
    EXPECT_EQ(error, *c.error == 0 ? std::string() : c.error + group.local.m_path);
    if (std::string(c.name) == "latitude") {
      EXPECT_EQ(notes, "Not used: the impossible latitude (nan) in the head of " + group.local.m_path + "\n");
      EXPECT_EQ(spoilt.m_lat, 0.0);
    }
  }
}

}  // namespace

namespace {

CZr7FileHead Descriptor(const std::string& path, int nch, const std::string& hz, int rate,
                        int64_t start, int records) {
  CZr7FileHead d;
  d.m_path = path;
  d.m_nch = nch;
  d.m_hzCoil = hz;
  d.m_hxCoil = "C1";
  d.m_hyCoil = "C2";
  d.m_sampleRate = rate;
  d.m_recInterval = rate == 75 ? 60 : 1;
  d.m_nrec = records;
  d.m_startTime = start;
  d.m_boxSn = 5;
  d.m_siteName = "T1";
  return d;
}

TEST(ParNoiseProcess, PreparationFollowsTheChannelsOfEveryGroup) {
  struct Case {
    std::vector<std::pair<int, std::string>> groups;  // channels, Hz coil
    std::vector<std::pair<int32_t, int32_t>> pairs;
    std::vector<int32_t> channels;
    std::string hz;
  };
  const Case cases[] = {
      {{{2, ""}}, {{0, 1}}, {0, 1}, ""},
      {{{4, ""}}, {{0, 1}, {2, 3}}, {0, 1, 2, 3}, ""},
      {{{5, "C3"}, {5, "C3"}}, {{0, 1}, {2, 3}, {2, 4}}, {0, 1, 2, 3, 4}, "C3"},
      {{{5, "C3"}, {5, ""}}, {{0, 1}, {2, 3}}, {0, 1, 2, 3}, ""},
      {{{5, "C3"}, {4, ""}}, {{0, 1}, {2, 3}}, {0, 1, 2, 3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.groups.size() * 10 + c.groups.back().first);
    std::vector<TsDatasetItem> groups;
    for (size_t i = 0; i < c.groups.size(); ++i) {
      TsDatasetItem g;
      g.local = Descriptor("/d/" + std::to_string(2 - i) + ".TS3", c.groups[i].first,
                           c.groups[i].second, 6000, 1000 + 10 * static_cast<int64_t>(i), 5);
      groups.push_back(g);
    }
    CParNoise test;
    test.m_freqMap[12345.0] = {};  // left over from an earlier run
    ASSERT_EQ(test.PrepareDataset(groups, 3.0), "");
    EXPECT_EQ(test.m_pairs, c.pairs);
    EXPECT_EQ(test.m_channels, c.channels);
    EXPECT_EQ(test.m_hzCoil, c.hz);
    EXPECT_EQ(test.m_freqMap.count(12345.0), 0u);
    ASSERT_FALSE(test.m_freqMap.empty());
    for (const auto& [f, accs] : test.m_freqMap) EXPECT_EQ(accs.size(), c.pairs.size());
  }
}

TEST(ParNoiseProcess, PreparationTakesNamesTimesAndOnePlanPerRate) {
  TsDatasetItem a, b, c;
  a.local = Descriptor("/d/b.TS3", 4, "", 6000, 2000, 10);
  b.local = Descriptor("/d/a.TS2", 4, "", 75, 1000, 3);
  c.local = Descriptor("/d/b.TS3", 4, "", 6000, 2000, 10);
  CParNoise test;
  ASSERT_EQ(test.PrepareDataset({a, b, c}, 3.0), "");
  EXPECT_EQ(test.m_fileNames, (std::vector<std::string>{"/d/a.TS2", "/d/b.TS3"}));
  EXPECT_EQ(test.m_startTime, 1000);
  EXPECT_EQ(test.m_endTime, 2010);  // 2000 + 10 records of 1 s; 1000 + 3 x 60 ends earlier
  EXPECT_EQ(test.m_boxSn, 5);
  EXPECT_EQ(test.m_siteName, "T1");
  ASSERT_EQ(test.m_plans.size(), 2u);
  EXPECT_EQ(test.m_plans[0].m_rate, 6000.0);
  EXPECT_EQ(test.m_plans[1].m_rate, 75.0);
  size_t targets = 0;
  for (const CSpecPlan& plan : test.m_plans)
    for (const CSpecLevel& level : plan.m_levels) {
      targets += level.m_freqs.size();
      for (const CSpecFreq& e : level.m_freqs) EXPECT_EQ(test.m_freqMap.count(e.m_freq), 1u);
    }
  EXPECT_LE(test.m_freqMap.size(), targets);
}

}  // namespace
