// The noise-test commands: processing short-circuit and parallel tests from
// generated TS files through the processing dialog's logic and the jobs, and
// the two noise-test lists with their averages, limits, renaming, deleting
// and the index the pages show.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "App/core/CommandIds.h"
#include "libprs/common/TimeHelpers.h"
#include "support/DocTestKit.h"
#include "support/NoiseRecords.h"
#include "libprs/common/Zr7TsFile.h"
#include "libprs/mt/noise/NoiseLimits.h"
#include "tools/tsgen/Cli.h"
#include "tools/tsgen/Content.h"
#include "tools/tsgen/Instrument.h"
#include "tools/tsgen/MtSite.h"
#include "tools/tsgen/TsWriter.h"

namespace {

namespace fs = std::filesystem;
using noisetest::AccWithNoise;

constexpr double kNoiseAsd = 1e-6;  // V/rtHz of every channel's recorded noise

// A 6 kHz recording of independent white noise by box serial, with its
// coil files in dir/cal; returns the file's path.
std::string WriteNoise(const fs::path& dir, uint16_t serial, int channels, int records = 4) {
  tsgen::Head h;
  h.serial = serial;
  h.year = 2024;
  h.month = 4;
  h.day = 2;
  h.hour = 9;
  h.channels = static_cast<uint8_t>(channels);
  h.sampleRate = 6000;
  h.samplesPerRecord = 6000;
  h.eGain = 10;
  h.hGain = 2;
  h.hxCoil = "C1";
  h.hyCoil = "C2";
  h.hzCoil = channels == 5 ? "C3" : "";
  fs::create_directories(dir / "data");
  const fs::path path = dir / "data" / (std::to_string(1000 + serial) + "202404020900.TS3");
  tsgen::NoiseContent noise(serial, kNoiseAsd, 0.0);
  EXPECT_EQ(tsgen::WriteTsFile(path, tsgen::MakeFileSpec(h, records), noise), "");
  EXPECT_EQ(tsgen::WriteCalibrationFolder(dir / "cal", h, tsgen::CoilModel{0.3, 0.5, 30000.0}), "");
  return path.string();
}

// The processing dialog as the user fills it: the files, the calibration
// folder, OK; then `after` runs on the accepted dialog.
std::function<bool(CMtPrcesDlg&)> Choose(std::vector<std::string> files, std::string calFolder,
                                         std::function<void(CMtPrcesDlg&)> after = {}) {
  return [=](CMtPrcesDlg& dlg) {
    (void)dlg.ReadTsFileHeads(files, 0);  // the list's note stays in the dialog (m_listNote)
    dlg.m_calFolder = calFolder;
    if (!dlg.OnOK()) return false;
    if (after) after(dlg);
    return true;
  };
}

TEST(NoiseCommands, ShortCircuitTestsFailOneByOneAndTheLastIsShown) {
  DocFixture f;
  zr7test::ScopedEnv tz("TZ", "UTC0");
  const std::string a = WriteNoise(f.dir.path(), 21, 5);
  const std::string b = WriteNoise(f.dir.path(), 22, 5);
  f.doc.Work().AddShortTest({});  // a test of an earlier run
  f.doc.m_minProcFreq = 5.0;
  // The first test's file goes before it is processed.
  f.dialogs.prcesScripts.push_back(Choose({a, b}, "", [&](CMtPrcesDlg& dlg) {
    ASSERT_EQ(dlg.m_datasets.size(), 2u);
    EXPECT_EQ(dlg.m_mode, CMtPrcesDlg::kShortNoise);
    EXPECT_EQ(dlg.m_minFreq, 3.0);
    fs::remove(dlg.m_datasets[0][0].local.m_path);
  }));
  EXPECT_TRUE(f.doc.Execute(Cmd::ShortNoiseProcess));

  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Failed to Open File " + a);
  ASSERT_EQ(f.doc.ShortTests().size(), 2u);
  EXPECT_EQ(f.doc.CurShort(), 1);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 12);
  EXPECT_EQ(f.dialogs.progressWindows, 1);
  EXPECT_TRUE(f.doc.IsModified());
  EXPECT_EQ(f.doc.m_minProcFreq, 5.0);
  EXPECT_TRUE(f.doc.Sites().empty());
  // Nothing remembers the short-circuit dialog's folder.
  EXPECT_TRUE(f.doc.Folders().Find("CoilId.txt").empty());

  // The test holds the box's input-referred noise: the recorded density
  // divided by the magnetic channel's response, in the middle of the band.
  const CMtStn& test = f.doc.ShortTests()[1];
  EXPECT_EQ(test.m_boxSn, 22);
  int checked = 0;
  for (const CMtFreq& r : test.m_freqs) {
    if (r.m_freq < 20.0 || r.m_freq > 1000.0) continue;
    const double want =
        kNoiseAsd / std::abs(tsgen::BoxChannelResponse(2, false, r.m_freq) * tsgen::DigitalFilterGain(6000, r.m_freq));
    EXPECT_NEAR(r.m_crossPow.GetChanAmp(ChannelSlot::Hx) / want, 1.0, 0.2) << r.m_freq;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

TEST(NoiseCommands, ParallelRunsAppendAndRememberTheCalibrationFolder) {
  DocFixture f;
  const std::string a = WriteNoise(f.dir.path(), 31, 4);
  const std::string b = WriteNoise(f.dir.path(), 32, 5);
  const std::string cal = (f.dir / "cal").string();
  f.dialogs.prcesScripts.push_back(Choose({a}, cal));
  f.dialogs.prcesScripts.push_back(Choose({a, b}, cal));
  EXPECT_TRUE(f.doc.Execute(Cmd::ParNoiseProcess));
  ASSERT_EQ(f.doc.ParTests().size(), 1u);
  EXPECT_EQ(f.doc.CurPar(), 0);
  f.doc.m_nDisplayMode = DisplayMode{0};
  EXPECT_TRUE(f.doc.Execute(Cmd::ParNoiseProcess));
  ASSERT_EQ(f.doc.ParTests().size(), 3u);
  EXPECT_EQ(f.doc.CurPar(), 2);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 11);
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_EQ(f.doc.ParTests()[2].m_boxSn, 32);
  EXPECT_EQ(f.doc.ParTests()[2].m_freqMap.begin()->second.size(), 3u);  // Ex-Ey, Hx-Hy, Hx-Hz
  EXPECT_EQ(f.doc.ParTests()[0].m_freqMap.begin()->second.size(), 2u);
  // The next processing dialog proposes the folder chosen here.
  f.doc.FindCalFiles("");
  EXPECT_EQ(fs::path(f.doc.m_calFolder), fs::path(cal));

  // Cancelling the dialog changes nothing.
  f.doc.m_nDisplayMode = DisplayMode{4};
  EXPECT_TRUE(f.doc.Execute(Cmd::ParNoiseProcess));
  EXPECT_EQ(f.doc.ParTests().size(), 3u);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 4);
}

TEST(NoiseCommands, EveryTestFailing) {
  DocFixture f;
  const std::string a = WriteNoise(f.dir.path(), 41, 4);
  f.dialogs.prcesScripts.push_back(Choose({a}, (f.dir / "cal").string(), [](CMtPrcesDlg& dlg) {
    fs::remove(dlg.m_datasets[0][0].local.m_path);
  }));
  EXPECT_TRUE(f.doc.Execute(Cmd::ParNoiseProcess));
  EXPECT_EQ(f.ui.messages.size(), 1u);
  EXPECT_TRUE(f.doc.ParTests().empty());
  EXPECT_EQ(f.doc.CurPar(), -1);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 11);
  EXPECT_EQ(f.doc.GetCurParNoise(), nullptr);
  EXPECT_FALSE(f.doc.IsModified());
}

// A parallel test whose every record is damaged has no result: it is named
// as such with the records that cost it, and only the sound test beside it
// joins the list.
TEST(NoiseCommands, AParallelTestWhoseEveryRecordIsDamagedIsNotAdded) {
  DocFixture f;
  const std::string good = WriteNoise(f.dir.path(), 51, 4);
  const std::string bad = WriteNoise(f.dir.path(), 52, 4, 3);
  {
    // A spike of 5000 V, more than a box records, in every record: Ey of
    // sample 1000 (256-byte head, records of 4 x 6000 floats and a 32-byte
    // block).
    std::fstream file(bad, std::ios::in | std::ios::out | std::ios::binary);
    const float spike = 5000.0f;
    for (int r = 0; r < 3; ++r) {
      file.seekp(256 + r * (4 * 6000 * 4 + 32) + (1000 * 4 + 1) * 4);
      file.write(reinterpret_cast<const char*>(&spike), sizeof spike);
    }
    ASSERT_TRUE(file.good());
  }
  f.dialogs.prcesScripts.push_back(Choose({good, bad}, (f.dir / "cal").string()));
  EXPECT_TRUE(f.doc.Execute(Cmd::ParNoiseProcess));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, fs::path(bad).filename().string() +
                                       ": no result: not one record of its files gave a spectrum:\nDamaged records "
                                       "1, 2 and 3 of " + bad + " skipped");
  ASSERT_EQ(f.doc.ParTests().size(), 1u);
  EXPECT_EQ(f.doc.ParTests()[0].m_boxSn, 51);
}

// The generator's recipe of a short-circuit test (its noise at the box's
// inputs with the inputs shorted) records what a box records: every sample
// within the converter's range, so the test gives a result, the box's own
// input noise, below every limit.
TEST(NoiseCommands, TheGeneratorsShortCircuitRecipeGivesAResult) {
  DocFixture f;
  fs::create_directories(f.dir / "data");
  std::ostringstream out, err;
  ASSERT_EQ(tsgen::RunTsGen({"--content", "noise", "--box-response", "--contact-resistance", "0", "--rate", "6000",
                             "--records", "3", "--serial", "61", "--out-dir", (f.dir / "data").string()},
                            out, err),
            0)
      << err.str();
  const std::string path = out.str().substr(0, out.str().find('\n'));
  CZr7TsFile file;
  file.SetSampleLimit(kTsBoxSampleLimit);
  ASSERT_TRUE(file.Open(path, false));
  for (int32_t r = 0; r < file.m_head.nrec; ++r) ASSERT_EQ(file.ReadRecord(r), 0) << file.m_lastError;

  f.dialogs.prcesScripts.push_back(Choose({path}, ""));
  EXPECT_TRUE(f.doc.Execute(Cmd::ShortNoiseProcess));
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages[0].text;
  ASSERT_EQ(f.doc.ShortTests().size(), 1u);
  const std::array<double, 5> averages = GetShortNoiseAverages(f.doc.ShortTests()[0]);
  for (size_t c = 0; c < 5; ++c) {
    SCOPED_TRACE(c);
    // 5 nV per root hertz at the inputs, the box's response divided out.
    EXPECT_NEAR(averages[c] / (tsgen::kBoxInputNoise * 1e9), 1.0, 0.3);
    EXPECT_FALSE(IsShortNoiseOverLimit(f.doc.ShortTests()[0].m_eGain, averages[c]));
  }
}

// A parallel test with the given Ex-Ey noise (uV/m) across a dipole and
// Hx-Hy noise (nT) at two frequencies.
CParNoise ParTest(int32_t serial, int32_t eGain, double dipole, double e, double h) {
  CParNoise t;
  t.m_boxSn = serial;
  t.m_eGain = eGain;
  t.m_hGain = 2;
  t.m_exDipole = dipole;
  t.m_eyDipole = dipole;
  t.m_lat = 45.5;
  t.m_lon = 7.25;
  t.m_startTime = MakeTime(2024, 7, 1, 12, 0);
  t.m_siteName = "T" + std::to_string(serial);
  t.m_freqMap[10.0] = {AccWithNoise(e * 0.5), AccWithNoise(h)};
  t.m_freqMap[100.0] = {AccWithNoise(e * 1.5), AccWithNoise(h)};
  return t;
}

// A short-circuit test whose one stacked record holds the channel
// amplitudes in nV/rtHz.
CMtStn ShortTest(int32_t serial, int32_t eGain, int32_t hGain, const std::vector<double>& nv, double weight = 1.0) {
  CMtStn t;
  t.m_boxSn = serial;
  t.m_eGain = eGain;
  t.m_hGain = hGain;
  t.m_startTime = MakeTime(2024, 7, 1, 12, 0);
  t.m_freqs.push_back(noisetest::ShortRecord(100.0, nv, weight));
  return t;
}

std::vector<std::string> Texts(const std::vector<NoiseGridCell>& row) {
  std::vector<std::string> texts;
  for (const NoiseGridCell& c : row) texts.push_back(c.text);
  return texts;
}

std::vector<bool> Reds(const std::vector<NoiseGridCell>& row, size_t first, size_t count) {
  std::vector<bool> reds;
  for (size_t c = first; c < first + count; ++c) reds.push_back(row[c].colour == CNoiseListDlg::kOverLimitColour);
  return reds;
}

TEST(NoiseLists, ParallelRowsWithAveragesJudgedByGain) {
  DocFixture f;
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  f.doc.Work().SetParTests({ParTest(1, 2, 100.0, 5e-3, 1e-5), ParTest(2, 1, 1000.0, 90.1e-6, 3.1e-5),
                     ParTest(3, 10, 100.0, 0.0004, 0.0)});
  f.doc.Work().EditParTest(2).m_hzCoil = "C3";
  CParNoiseListDlg dlg(f.doc);
  dlg.m_bLocalTime = true;
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Columns(), 16);
  EXPECT_EQ(dlg.Header(6), "Avg. ExEy Noise(nV/rtHz)");
  ASSERT_EQ(dlg.Rows().size(), 3u + 8u);
  // E gain 2 has no limit; 100 m dipoles with noises averaging 0.0004 uV/m
  // give 40 nV; an average of 0 and a missing pair leave their cells empty.
  EXPECT_EQ(Texts(dlg.Rows()[0]),
            (std::vector<std::string>{"1", "1", "T1", "45.50000", "7.25000", "2024-07-01 14:00 UTC+2", "500.0", "0.010",
                                      "", "100", "100", "", "", "", "2", "2"}));
  EXPECT_EQ(Reds(dlg.Rows()[0], 6, 3), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Texts(dlg.Rows()[1])[6], "90.1");
  EXPECT_EQ(Texts(dlg.Rows()[1])[7], "0.031");
  EXPECT_EQ(Reds(dlg.Rows()[1], 6, 2), (std::vector<bool>{true, true}));
  EXPECT_EQ(Texts(dlg.Rows()[2])[6], "40.0");
  EXPECT_EQ(Texts(dlg.Rows()[2])[7], "");
  EXPECT_EQ(Texts(dlg.Rows()[2])[13], "C3");
  EXPECT_EQ(dlg.Rows().back(), std::vector<NoiseGridCell>(16));

  dlg.m_bLocalTime = false;
  dlg.OnLocalTime();
  EXPECT_EQ(Texts(dlg.Rows()[0])[5], "2024-07-01 12:00 UTC");
  EXPECT_EQ(dlg.Rows().size(), 3u + 8u);
}

TEST(NoiseLists, ShortCircuitRowsWithAveragesJudgedByGain) {
  DocFixture f;
  f.doc.Work().SetShortTests({ShortTest(5, 10, 2, {14.2, 16.0, 60.0, 10.0, 10.0}),
                       ShortTest(6, 1, 1, {100, 100, 100, 100, 100}, 0.0)});
  CShortNoiseListDlg dlg(f.doc);
  dlg.OnInitDialog();
  EXPECT_EQ(dlg.Columns(), 11);
  EXPECT_EQ(dlg.Title(), "Short Circuit Noise Test List");
  ASSERT_EQ(dlg.Rows().size(), 2u + 12u);
  EXPECT_EQ(Texts(dlg.Rows()[0]), (std::vector<std::string>{"1", "5", "", "2024-07-01 12:00 UTC", "14.2", "16.0",
                                                            "60.0", "10.0", "10.0", "10", "2"}));
  EXPECT_EQ(Reds(dlg.Rows()[0], 4, 5), (std::vector<bool>{false, true, true, false, false}));
  // Without a stacked record the averages are 0.0, none of them red.
  EXPECT_EQ(Texts(dlg.Rows()[1])[4], "0.0");
  EXPECT_EQ(Reds(dlg.Rows()[1], 4, 5), (std::vector<bool>(5, false)));

  // "Local Time": the start time in the local zone, named.
  zr7test::ScopedEnv tz("TZ", "<-03>3");
  dlg.m_bLocalTime = true;
  dlg.OnLocalTime();
  EXPECT_EQ(Texts(dlg.Rows()[0])[3], "2024-07-01 09:00 UTC-3");
}

TEST(NoiseLists, RenameOnlyATestsIdAndSelectOnlyItsRows) {
  DocFixture f;
  f.doc.Work().SetParTests({ParTest(1, 10, 50.0, 1e-4, 1e-5), ParTest(2, 10, 50.0, 1e-4, 1e-5)});
  CParNoiseListDlg dlg(f.doc);
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.OnGridBeginEdit(2, 2));
  EXPECT_FALSE(dlg.OnGridBeginEdit(2, 1));
  EXPECT_FALSE(dlg.OnGridBeginEdit(3, 2));  // a spare row
  EXPECT_FALSE(dlg.OnGridBeginEdit(0, 2));  // the header
  dlg.OnGridEndEdit(2, 2, " \tYard 2 \t");
  EXPECT_EQ(f.doc.ParTests()[1].m_siteName, "Yard 2");
  EXPECT_EQ(dlg.Rows()[1][2].text, "Yard 2");
  EXPECT_TRUE(f.doc.IsModified());
  dlg.OnGridEndEdit(1, 3, "46.0");  // other columns change nothing
  EXPECT_EQ(f.doc.ParTests()[0].m_lat, 45.5);

  dlg.OnGridSelChanging(2);
  EXPECT_EQ(dlg.m_nCurItem, 1);
  EXPECT_TRUE(dlg.m_deleteEnabled);
  // A spare row chooses no test: the document's current one is the current
  // item again, not the row clicked before.
  dlg.OnGridSelChanging(5);
  EXPECT_EQ(dlg.m_nCurItem, f.doc.CurPar());
  EXPECT_EQ(dlg.m_nCurItem, 0);
  EXPECT_FALSE(dlg.m_deleteEnabled);
}

TEST(NoiseLists, DeletingTheLastTestLeavesThePageOnTheFirst) {
  for (bool parallel : {true, false}) {
    SCOPED_TRACE(parallel);
    DocFixture f;
    zr7test::ScopedEnv tz("TZ", "UTC0");
    for (int32_t serial : {1, 2, 3}) {
      f.doc.Work().AddParTest(ParTest(serial, 10, 50.0, 1e-4, 1e-5));
      f.doc.Work().AddShortTest(ShortTest(serial, 10, 2, {1, 1, 1, 1, 1}));
    }
    if (parallel) {
      f.doc.Work().SelectPar(2);
    } else {
      f.doc.Work().SelectShort(2);
    }
    const auto current = [&] { return parallel ? f.doc.CurPar() : f.doc.CurShort(); };
    f.doc.m_nDisplayMode = parallel ? DisplayMode::ParNoise : DisplayMode::ShortNoise;
    f.ui.answers = {MsgResult::No, MsgResult::Yes};
    f.dialogs.noiseListScripts.push_back([&](CNoiseListDlg& dlg) {
      EXPECT_EQ(dlg.m_nCurItem, 2);
      EXPECT_EQ(dlg.m_bLocalTime, parallel);
      dlg.OnDeleteTest();  // No
      EXPECT_EQ(dlg.Rows().size(), 3u + (parallel ? 8u : 12u));
      dlg.OnDeleteTest();  // Yes
      EXPECT_EQ(current(), 0);
      EXPECT_EQ(dlg.m_nCurItem, 2);
      EXPECT_FALSE(dlg.m_deleteEnabled);
      EXPECT_EQ(dlg.Rows().size(), 2u + (parallel ? 8u : 12u));
    });
    const int refreshes = f.listener.refreshes;
    EXPECT_TRUE(f.doc.Execute(parallel ? Cmd::ParNoiseList : Cmd::ShortNoiseList));
    EXPECT_EQ(f.dialogs.noiseListsShown, 1);
    ASSERT_EQ(f.ui.messages.size(), 2u);
    EXPECT_EQ(f.ui.messages[1].text, "Do You Want Delete This Test Data?");
    EXPECT_EQ(f.ui.messages[1].icon, MsgIcon::Question);
    EXPECT_EQ(parallel ? f.doc.ParTests().size() : f.doc.ShortTests().size(), 2u);
    // The list's index (2) names no test any more: the page shows the first.
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(f.listener.refreshes, refreshes + 1);
    const CMtStnBase* shown = parallel ? static_cast<const CMtStnBase*>(f.doc.GetCurParNoise()) : f.doc.GetCurShortNoise();
    const CMtStnBase* first = parallel ? static_cast<const CMtStnBase*>(&f.doc.ParTests()[0]) : &f.doc.ShortTests()[0];
    EXPECT_EQ(shown, first);
  }
}

TEST(NoiseLists, CommandsEnabledByTheirListsAndRefreshOnlyTheirPage) {
  DocFixture f;
  CommandRouter router;
  router.SetTargets({&f.doc});
  EXPECT_FALSE(router.Query(Cmd::ParNoiseList).enabled);
  EXPECT_FALSE(router.Query(Cmd::ShortNoiseList).enabled);
  EXPECT_TRUE(router.Query(Cmd::ParNoiseProcess).enabled);
  EXPECT_TRUE(router.Query(Cmd::ShortNoiseProcess).enabled);
  f.doc.Work().AddShortTest(ShortTest(1, 1, 1, {1, 1, 1, 1, 1}));
  f.doc.Work().AddShortTest(ShortTest(2, 1, 1, {1, 1, 1, 1, 1}));
  EXPECT_FALSE(router.Query(Cmd::ParNoiseList).enabled);
  EXPECT_TRUE(router.Query(Cmd::ShortNoiseList).enabled);

  // A row picked in the list becomes the current test; the page of another
  // mode is not redrawn.
  f.doc.m_nDisplayMode = DisplayMode{11};
  f.dialogs.noiseListScripts.push_back([](CNoiseListDlg& dlg) { dlg.OnGridSelChanging(2); });
  const int refreshes = f.listener.refreshes;
  EXPECT_TRUE(f.doc.Execute(Cmd::ShortNoiseList));
  EXPECT_EQ(f.doc.CurShort(), 1);
  EXPECT_EQ(f.listener.refreshes, refreshes);
  EXPECT_FALSE(f.doc.IsModified());
}

}  // namespace
