// The processing dialog's logic without its window: which files it takes,
// the coil calibration check, the table's texts, edits and their spread to
// related files, base and remote marking, and the grouping at OK.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <optional>

#include "App/core/MtPrcesDlg.h"
#include "support/ScriptedUiServices.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kDummyQuestion = " Do you want use dummy Qx500 Cal File ?";

// A tiny file of box serial with coils H1, H2, H3 at 45.5 N, 7.25 E.
tsgen::Head BoxHead(uint16_t serial, int channels = 5) {
  tsgen::Head h = tstest::TinyHead(channels);
  h.serial = serial;
  h.hxCoil = "H1";
  h.hyCoil = "H2";
  h.hzCoil = "H3";
  h.latitude = 45.5f;
  h.longitude = 7.25f;
  return h;
}

std::string Write(const fs::path& path, const tsgen::Head& head, int records = 2) {
  fs::create_directories(path.parent_path());
  tstest::WritePattern(path, head, records);
  return path.string();
}

// Coil calibration files that processing reads: a header and two points of
// a flat 0.3 V/nT.
void WriteCoils(const fs::path& folder, std::initializer_list<const char*> ids) {
  fs::create_directories(folder);
  for (const char* id : ids) {
    ASSERT_TRUE(zr7test::WriteFileBytes(folder / (std::string(id) + ".rsp"),
                                        "Freq  Amp   Phz\n0.0010 0.300 0.0000\n1.0e+5 0.300 0.0000\n"));
  }
}

// Adds the files as the user would through the file picker.
void Add(CMtPrcesDlg& dlg, ScriptedUiServices& ui, const std::vector<std::string>& files) {
  ui.openFiles.push_back(files);
  dlg.OnAddTsFiles();
}

TEST(MtPrcesDlg, TakesEachTsFileOnce) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  dlg.m_calFolder = (dir / "cal").string();
  WriteCoils(dir / "cal", {"H1", "H2"});
  const std::string good = Write(dir / "0012202405011000.TS2", BoxHead(12, 4), 1);
  const std::string otherCase = Write(dir / "0012202405011000.ts2", BoxHead(12, 4), 1);
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "short.TS2", tstest::HeadBytes(BoxHead(12)) + std::string(10, '\0')));
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "notes.TS2", std::string(400, 'x')));

  Add(dlg, ui, {good, otherCase, (dir / "short.TS2").string(), (dir / "notes.TS2").string()});
  Add(dlg, ui, {good});
  ASSERT_EQ(dlg.FileCount(), 1u);
  EXPECT_EQ(dlg.m_heads[0].m_path, good);
  EXPECT_EQ(dlg.m_heads[0].m_remote, 0);
  // Four channels: no tipper coil is asked for.
  EXPECT_EQ(dlg.m_coilFiles, (std::set<std::string>{"H1.rsp", "H2.rsp"}));
  EXPECT_TRUE(dlg.m_okEnabled);
  // The files left out are named, with the reason, in one message; the
  // second choice (a file already in the table) leaves nothing out.
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "These files were left out:\n"
            "short.TS2: too short to hold a record\n"
            "notes.TS2: not a TS file");
  EXPECT_EQ(ui.fileRequests.at(0).filter, "TS File (*.TS)|*.TS?|All Files (*.*)|*.*||");
  EXPECT_TRUE(ui.fileRequests.at(0).multiSelect);
  EXPECT_EQ(ui.fileRequests.at(0).initialPath, "");  // no data folder
}

TEST(MtPrcesDlg, TellsWhichFilesWereLeftOutAndWhy) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kShortNoise, false);
  dlg.m_dataFolder = dir.path().string();
  const std::string good = Write(dir / "good.TS2", BoxHead(12, 4), 1);
  // A whole head that promises records the file does not hold.
  const std::string cut = Write(dir / "cut.TS3", BoxHead(12, 4), 1);
  fs::resize_file(cut, 300);
  ASSERT_TRUE(zr7test::WriteFileBytes(dir / "tiny.TS2", "ZR7"));
  Add(dlg, ui, {(dir / "missing.TS2").string(), good, cut, (dir / "tiny.TS2").string()});
  EXPECT_EQ(dlg.FileCount(), 1u);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "These files were left out:\n"
            "missing.TS2: it does not exist\n"
            "cut.TS3: too short to hold a record\n"
            "tiny.TS2: too short to hold a record");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_EQ(ui.waitDepth, 0);
  // The picker starts in the data folder.
  EXPECT_EQ(ui.fileRequests.at(0).initialPath, dir.path().string());
}

// Files that would add nothing are named instead of joining the table; a
// file that holds the same time of a box as a listed one joins it and is
// named with that one, in the same message (processing takes the time once).
TEST(MtPrcesDlg, NamesFilesThatAddNothingOrHoldATimeTwice) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  dlg.m_calFolder = (dir / "cal").string();
  const std::string first = Write(dir / "0012202405011000.TS2", BoxHead(12), 3);
  Add(dlg, ui, {first});
  ASSERT_TRUE(ui.messages.empty());

  tsgen::Head odd = BoxHead(12);
  odd.sampleRate = 2400;
  tsgen::FileSpec off = tsgen::MakeFileSpec(BoxHead(13), 2);
  for (tsgen::RecordBlock& block : off.records) block.enabled = 0;
  tstest::WritePattern(dir / "off.TS2", off);
  fs::copy_file(first, dir / "Combined_0012202405011000.TS2");
  Add(dlg, ui,
      {Write(dir / "odd.TS1", odd), (dir / "off.TS2").string(), (dir / "Combined_0012202405011000.TS2").string(),
       Write(dir / "other.TS2", BoxHead(14))});
  EXPECT_EQ(dlg.FileCount(), 3u);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "These files were left out:\n"
            "odd.TS1: its head gives an impossible sample rate (2400 Hz)\n"
            "off.TS2: all its records are disabled\n\n"
            "These files hold the same time of one box; a site takes that time once:\n"
            "0012202405011000.TS2 and Combined_0012202405011000.TS2 (box 12)");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Warning);

  // A folder handed in names the same pair when the window opens.
  CMtPrcesDlg folder(ui, CMtPrcesDlg::kMt, false,
                     {first, (dir / "Combined_0012202405011000.TS2").string(), (dir / "other.TS2").string()});
  EXPECT_EQ(folder.FileCount(), 3u);
  folder.OnInitDialog();
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text,
            "These files hold the same time of one box; a site takes that time once:\n"
            "0012202405011000.TS2 and Combined_0012202405011000.TS2 (box 12)");
}

TEST(MtPrcesDlg, AsksForTheDummyCoilWhenCalibrationIsMissing) {
  struct Case {
    int mode;
    std::string folder;  // "cal": the folder with H1 and H2 only; "full": all three coils
    std::optional<MsgResult> answer;
    std::string question;  // "" none; "MISSING" the missing file's text
    bool ok;
  };
  const Case cases[] = {
      {CMtPrcesDlg::kMt, "", MsgResult::Yes, std::string("Cal Folder Is Empty!") + kDummyQuestion, true},
      {CMtPrcesDlg::kMt, "", MsgResult::No, std::string("Cal Folder Is Empty!") + kDummyQuestion, false},
      {CMtPrcesDlg::kMt, "full", std::nullopt, "", true},
      {CMtPrcesDlg::kMt, "cal", MsgResult::No, "MISSING", false},
      {CMtPrcesDlg::kParNoise, "cal", MsgResult::Yes, "MISSING", true},
      {CMtPrcesDlg::kShortNoise, "", std::nullopt, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.folder);
    zr7test::TempDir dir;
    zr7test::ScopedDummyCoilFolder support(dir / "config");
    WriteCoils(dir / "cal", {"H1", "H2"});
    WriteCoils(dir / "full", {"H1", "h2", "H3"});
    ScriptedUiServices ui;
    if (c.answer) ui.answers.push_back(*c.answer);
    CMtPrcesDlg dlg(ui, c.mode, false);
    if (!c.folder.empty()) dlg.m_calFolder = (dir / c.folder).string();
    Add(dlg, ui, {Write(dir / "data" / "a.TS2", BoxHead(12))});
    const std::string question =
        c.question == "MISSING" ? (dir / "cal" / "H3.rsp").string() + " Does Not Exit!" + kDummyQuestion : c.question;
    if (question.empty()) {
      EXPECT_TRUE(ui.messages.empty());
    } else {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, question);
      EXPECT_EQ(ui.messages[0].buttons, MsgButtons::YesNo);
      EXPECT_EQ(ui.messages[0].defaultButton, std::optional<MsgResult>(MsgResult::No));
    }
    EXPECT_EQ(dlg.m_okEnabled, c.ok);
    EXPECT_EQ(dlg.m_dummyCal, c.answer == MsgResult::Yes);
    EXPECT_EQ(ui.unscripted, 0);
  }
}

TEST(MtPrcesDlg, CalibrationFolderPicker) {
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  WriteCoils(dir / "cal", {"H1", "H2"});
  WriteCoils(dir / "full", {"H1", "H2", "H3"});
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  ui.answers.push_back(MsgResult::No);
  Add(dlg, ui, {Write(dir / "data" / "a.TS2", BoxHead(12))});
  ASSERT_FALSE(dlg.m_okEnabled);

  ui.folders.push_back((dir / "cal").string());
  dlg.OnSelectCalFolder();
  EXPECT_EQ(dlg.m_calFolder, (dir / "cal").string() + "/");
  EXPECT_EQ(ui.messages.back().text, (dir / "cal" / "H3.rsp").string() + " Does Not Exit!");
  EXPECT_EQ(ui.messages.back().icon, MsgIcon::Error);
  EXPECT_FALSE(dlg.m_okEnabled);

  ui.folders.push_back((dir / "full").string());
  dlg.OnSelectCalFolder();
  EXPECT_TRUE(dlg.m_okEnabled);
  EXPECT_EQ(ui.messages.size(), 2u);

  // Files without coils need no coil file: any folder will do.
  CMtPrcesDlg eOnly(ui, CMtPrcesDlg::kParNoise, false, {Write(dir / "data" / "e.TS2", BoxHead(14, 2))});
  ui.folders.push_back((dir / "cal").string());
  eOnly.OnSelectCalFolder();
  EXPECT_TRUE(eOnly.m_okEnabled);
  EXPECT_EQ(ui.unscripted, 0);
}

TEST(MtPrcesDlg, TableShowsTheHeadsInTheirOrder) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  tsgen::Head late = BoxHead(12);
  late.hour = 11;
  tsgen::Head hour = BoxHead(13);  // one hour of 60-second records from 2024-01-01 00:00
  hour.year = 2024;
  hour.month = 1;
  hour.day = 1;
  hour.hour = 0;
  hour.recordInterval = 60;
  hour.exDipole = 80.3f;
  hour.site = "North";
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false,
                  {Write(dir / "late.TS2", late), Write(dir / "hour.TS2", hour, 60), Write(dir / "early.TS2", BoxHead(12))});
  ASSERT_EQ(dlg.FileCount(), 3u);
  dlg.m_localTime = false;
  const auto first = dlg.TableRow(0);
  const std::array<std::string, CMtPrcesDlg::kColumns> expected = {
      "1",      "hour.TS2", "Base", "13",         "5",          "2024-01-01 00:00 UTC", "2024-01-01 01:00 UTC", "80.3",
      "50.0",   "0.0",      "0.0",  "H1",         "H2",         "H3",               "North",            "192000",
      "10",     "2",        "45.500000", "7.250000", "0.0",     "8",                "60"};
  EXPECT_EQ(first, expected);
  EXPECT_EQ(dlg.TableRow(1)[1], "early.TS2");
  EXPECT_EQ(dlg.TableRow(2)[1], "late.TS2");

  // Local time with the offset of each time, named: winter +1 h, summer +2 h.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  dlg.m_localTime = true;
  EXPECT_EQ(dlg.TableRow(0)[5], "2024-01-01 01:00 UTC+1");
  EXPECT_EQ(dlg.TableRow(0)[6], "2024-01-01 02:00 UTC+1");
  EXPECT_EQ(dlg.TableRow(1)[5], "2024-05-01 12:00 UTC+2");

  EXPECT_EQ(dlg.Header(14), "Site Name");
  EXPECT_EQ(CMtPrcesDlg(ui, CMtPrcesDlg::kShortNoise, false).Header(14), "Test ID");
  EXPECT_EQ(dlg.Title(), "Add Zr7 Ts Files For MT Processing");
  EXPECT_EQ(CMtPrcesDlg(ui, CMtPrcesDlg::kMt, true).Title(), "Re-Precessing MT Site");
}

TEST(MtPrcesDlg, EditsReachTheRelatedFiles) {
  // Box 12 wrote "a" at two rates (same name, other extension) and "b"; box
  // 13 wrote "c".
  using Field = std::function<std::string(const CZr7FileHead&)>;
  const Field exLen = [](const CZr7FileHead& h) { return std::to_string(h.m_exDipole); };
  const Field azim = [](const CZr7FileHead& h) { return std::to_string(h.m_exAzimuth); };
  const Field hz = [](const CZr7FileHead& h) { return h.m_hzCoil; };
  struct Case {
    int column;
    std::string text;
    bool byBox;
    bool accepted;
    Field field;
    std::vector<std::string> values;  // a.TS2, a.TS3, b.TS2, c.TS2
  };
  const std::string d50 = std::to_string(50.0), d100 = std::to_string(100.0), d0 = std::to_string(0.0);
  const Case cases[] = {
      {7, "0", false, false, exLen, {d50, d50, d50, d50}},
      {7, "abc", false, false, exLen, {d50, d50, d50, d50}},
      {7, "1OO", false, false, exLen, {d50, d50, d50, d50}},  // letter O: never 1 m
      {8, "75m", false, false, [](const CZr7FileHead& h) { return std::to_string(h.m_eyDipole); },
       {d50, d50, d50, d50}},
      {7, " 100 ", false, true, exLen, {d100, d100, d50, d50}},
      {7, "100", true, true, exLen, {d100, d100, d100, d50}},
      {9, "-90", false, true, azim, {std::to_string(270.0), std::to_string(270.0), d0, d0}},
      {9, "360.5", false, false, azim, {d0, d0, d0, d0}},
      {13, "Z7", true, true, hz, {"Z7", "Z7", "Z7", "H3"}},
  };
  zr7test::TempDir dir;
  const std::vector<std::string> files = {Write(dir / "a.TS2", BoxHead(12)), Write(dir / "a.TS3", BoxHead(12)),
                                          Write(dir / "b.TS2", BoxHead(12)), Write(dir / "c.TS2", BoxHead(13))};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptedUiServices ui;
    CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, files);
    dlg.m_updateByBoxSn = c.byBox;
    const auto rowOf = [&](const std::string& path) {
      for (size_t i = 0; i < dlg.FileCount(); ++i)
        if (dlg.m_heads[i].m_path == path) return static_cast<int>(i) + 1;
      return -1;
    };
    EXPECT_TRUE(dlg.OnGridBeginEdit(rowOf(files[0]), c.column));
    EXPECT_EQ(dlg.OnGridEndEdit(rowOf(files[0]), c.column, c.text), c.accepted);
    for (size_t f = 0; f < files.size(); ++f) {
      EXPECT_EQ(c.field(dlg.m_heads[static_cast<size_t>(rowOf(files[f]) - 1)]), c.values[f]) << files[f];
    }
    EXPECT_EQ(dlg.m_selectedFile, rowOf(files[0]) - 1);
  }
}

TEST(MtPrcesDlg, BoxTypeMarksAWholeBox) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false,
                  {Write(dir / "a.TS2", BoxHead(12)), Write(dir / "b.TS3", BoxHead(12)), Write(dir / "c.TS2", BoxHead(13))});
  const auto remotes = [&] {
    std::vector<int32_t> flags;
    for (const CZr7FileHead& h : dlg.m_heads) flags.push_back(h.m_remote);
    return flags;
  };
  ASSERT_EQ(dlg.m_heads[0].m_boxSn, 12);
  ASSERT_EQ(dlg.m_heads[2].m_boxSn, 13);
  dlg.OnGridComboCloseUp(3, "Remote");
  EXPECT_EQ(remotes(), (std::vector<int32_t>{0, 0, 1}));
  dlg.OnGridComboCloseUp(1, "Remote");
  EXPECT_EQ(remotes(), (std::vector<int32_t>{1, 1, 0}));
  EXPECT_EQ(dlg.m_refType, 4);
  EXPECT_EQ(dlg.TableRow(0)[2], "Remote");
  dlg.OnGridComboCloseUp(2, "base");
  EXPECT_EQ(remotes(), (std::vector<int32_t>{0, 0, 0}));
  EXPECT_EQ(dlg.m_refType, 1);

  // Editable cells: the box type in MT mode only, columns 7 to 14, rows of files.
  CMtPrcesDlg noise(ui, CMtPrcesDlg::kShortNoise, false, {dlg.m_heads[0].m_path});
  EXPECT_TRUE(dlg.OnGridBeginEdit(1, 2));
  EXPECT_FALSE(noise.OnGridBeginEdit(1, 2));
  EXPECT_TRUE(noise.OnGridBeginEdit(1, 14));
  EXPECT_FALSE(dlg.OnGridBeginEdit(1, 6));
  EXPECT_FALSE(dlg.OnGridBeginEdit(1, 15));
  EXPECT_FALSE(dlg.OnGridBeginEdit(4, 7));
}

TEST(MtPrcesDlg, PreloadedFilesAndTheRemoteBox) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  const std::vector<std::string> files = {Write(dir / "a.TS2", BoxHead(0)), Write(dir / "b.TS2", BoxHead(13)),
                                          (dir / "gone.TS2").string()};
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, true, files);
  ASSERT_EQ(dlg.FileCount(), 2u);
  EXPECT_EQ(dlg.m_heads[0].m_remote + dlg.m_heads[1].m_remote, 0);  // serial 0 names no remote box
  // The file that is gone is named when the window opens, once.
  const std::string leftOut = "These files were left out:\ngone.TS2: it does not exist";
  EXPECT_EQ(dlg.ReadTsFileHeads(files, 13), leftOut);
  EXPECT_EQ(dlg.m_heads[0].m_remote, 0);
  EXPECT_EQ(dlg.m_heads[1].m_remote, 1);
  EXPECT_EQ(dlg.m_coilFiles.size(), 3u);
  EXPECT_FALSE(dlg.m_okEnabled);
  EXPECT_TRUE(ui.messages.empty());
  dlg.OnInitDialog();
  EXPECT_TRUE(dlg.m_okEnabled);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, leftOut);
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Warning);
  dlg.OnInitDialog();
  EXPECT_EQ(ui.messages.size(), 1u);

  // Delete removes the selected file, and never the one that took its
  // place, which nobody selected; the coil names stay after a clear.
  CMtPrcesDlg three(ui, CMtPrcesDlg::kMt, false, {files[0], files[1], Write(dir / "c.TS2", BoxHead(14))});
  three.OnGridSelChanging(1);
  three.OnDeleteFile();
  EXPECT_FALSE(three.DeleteEnabled());
  three.OnDeleteFile();
  ASSERT_EQ(three.FileCount(), 2u);
  EXPECT_EQ(three.m_heads[1].m_boxSn, 14);
  three.OnClearTsFiles();
  EXPECT_EQ(three.FileCount(), 0u);
  EXPECT_EQ(three.m_coilFiles.size(), 3u);
}

TEST(MtPrcesDlg, EditedTextsLoseTheirSurroundingBlanks) {
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  Add(dlg, ui, {Write(dir / "a.TS2", BoxHead(12))});
  ASSERT_TRUE(dlg.OnGridEndEdit(1, 13, "  H2\t"));
  ASSERT_TRUE(dlg.OnGridEndEdit(1, 14, " North 1 "));
  ASSERT_TRUE(dlg.OnGridEndEdit(1, 7, " 75.5 "));
  EXPECT_EQ(dlg.m_heads[0].m_hzCoil, "H2");
  EXPECT_EQ(dlg.m_heads[0].m_siteName, "North 1");
  EXPECT_EQ(dlg.m_heads[0].m_exDipole, 75.5);
}

// A local file recorded while the remote box was not, and a remote file
// recorded while no local box was, are taken by no site: OK names them with
// the reason before the run. A head whose start is no time of the calendar
// is named when the file is added.
TEST(MtPrcesDlg, NamesTheFilesNoSiteTakes) {
  zr7test::TempDir dir;
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  tsgen::Head later = BoxHead(12);
  later.hour = 11;
  tsgen::Head lateRemote = BoxHead(13);
  lateRemote.hour = 12;
  tsgen::Head noYear = BoxHead(12);
  noYear.year = 0;
  const std::vector<std::string> files = {
      Write(dir / "a.TS1", BoxHead(12)), Write(dir / "b.TS1", later), Write(dir / "r.TS1", BoxHead(13)),
      Write(dir / "q.TS1", lateRemote), Write(dir / "y.TS1", noYear)};
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  dlg.m_calFolder = (dir / "cal").string();
  EXPECT_EQ(dlg.ReadTsFileHeads(files, 13),
            "These files were left out:\ny.TS1: its head gives an impossible start time (0000-05-01 10:00)");
  dlg.m_siteRule = CZr7FileHead::kSameBoxSerial;
  ASSERT_TRUE(dlg.OnOK());
  ASSERT_EQ(dlg.m_datasets.size(), 1u);
  ASSERT_EQ(dlg.m_datasets[0].size(), 1u);
  EXPECT_EQ(dlg.m_datasets[0][0].local.m_path, files[0]);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text,
            "These files were left out:\n"
            "b.TS1: no remote-reference file covers its time\n"
            "q.TS1: no local file of another box at its sample rate covers its time");
  EXPECT_EQ(ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_EQ(ui.waitDepth, 0);
}

// A head number that is not finite refuses a file only for a parallel-noise
// test, which scales its electric noise by the dipoles: the MT processing
// decides by the reference chosen what such a number spoils, and neither
// refuses a file for its position. A head without a position (written
// before the box had a GPS fix) takes that of its last record when sites
// are made by location.
TEST(MtPrcesDlg, NamesTheFilesWhoseHeadNumbersAreNotFinite) {
  zr7test::TempDir dir;
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  // Boxes of their own: files of one box's time are named apart.
  tsgen::Head declination = BoxHead(13);
  declination.declination = std::numeric_limits<float>::quiet_NaN();
  tsgen::Head latitude = BoxHead(14);
  latitude.latitude = std::numeric_limits<float>::infinity();
  tsgen::Head elevation = BoxHead(15);
  elevation.elevation = std::numeric_limits<float>::quiet_NaN();
  tsgen::Head dipole = BoxHead(16);
  dipole.exDipole = std::numeric_limits<float>::quiet_NaN();
  tsgen::FileSpec fixed = tsgen::MakeFileSpec(elevation, 2);
  for (tsgen::RecordBlock& b : fixed.records) {
    b.latitude = 45.5f;
    b.longitude = 7.25f;
    b.elevation = 812.0f;
  }
  tstest::WritePattern(dir / "e.TS1", fixed);
  const std::vector<std::string> files = {Write(dir / "a.TS1", BoxHead(12)), Write(dir / "d.TS1", declination),
                                          Write(dir / "l.TS1", latitude)};
  ScriptedUiServices ui;
  CMtPrcesDlg mt(ui, CMtPrcesDlg::kMt, false);
  mt.m_calFolder = (dir / "cal").string();
  Add(mt, ui, files);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(mt.FileCount(), 3u);

  CMtPrcesDlg byLocation(ui, CMtPrcesDlg::kMt, false);
  byLocation.m_calFolder = (dir / "cal").string();
  Add(byLocation, ui, {(dir / "e.TS1").string()});
  EXPECT_TRUE(ui.messages.empty());
  ASSERT_EQ(byLocation.FileCount(), 1u);
  byLocation.m_siteRule = CZr7FileHead::kSameLocation;
  ASSERT_TRUE(byLocation.OnOK());
  ASSERT_EQ(byLocation.m_datasets.size(), 1u);
  EXPECT_EQ(byLocation.m_datasets[0][0].local.m_elev, 812.0);

  // A parallel-noise test has no use for the declination, and takes its
  // place from the files that give it.
  CMtPrcesDlg parallel(ui, CMtPrcesDlg::kParNoise, false);
  parallel.m_calFolder = (dir / "cal").string();
  std::vector<std::string> withDipole = files;
  withDipole.push_back(Write(dir / "x.TS1", dipole));
  EXPECT_EQ(parallel.ReadTsFileHeads(withDipole, 0),
            "These files were left out:\nx.TS1: its head gives an impossible Ex dipole length (nan)");
  EXPECT_EQ(parallel.FileCount(), 3u);
}

TEST(MtPrcesDlg, OkChecksTheCoilsOfTheTableAsEdited) {
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  dlg.m_calFolder = (dir / "cal").string();
  Add(dlg, ui, {Write(dir / "a.TS2", BoxHead(12))});
  ASSERT_TRUE(dlg.m_okEnabled);
  ASSERT_TRUE(dlg.OnGridEndEdit(1, 13, "H9"));

  const std::string question = (dir / "cal" / "H9.rsp").string() + " Does Not Exit!" + kDummyQuestion;
  ui.answers = {MsgResult::No, MsgResult::Yes};
  EXPECT_FALSE(dlg.OnOK());
  EXPECT_TRUE(dlg.OnOK());
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[0].text, question);
  EXPECT_EQ(ui.messages[1].text, question);
  EXPECT_TRUE(dlg.m_dummyCal);
  ASSERT_EQ(dlg.m_datasets.size(), 1u);
  EXPECT_EQ(dlg.m_datasets[0][0].local.m_hzCoil, "H9");

  // Values beyond the fields' limits never group.
  dlg.m_minFreq = 0.5;
  EXPECT_FALSE(dlg.OnOK());
}

// A folder typed or picked is checked for the coils the listed files need
// as the table is now: a coil id corrected in the table, or a file removed,
// is no longer asked for.
TEST(MtPrcesDlg, AFolderIsCheckedForTheCoilsTheTableNeedsNow) {
  zr7test::TempDir dir;
  zr7test::ScopedDummyCoilFolder support(dir / "config");
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  dlg.m_calFolder = (dir / "cal").string();
  tsgen::Head odd = BoxHead(12);
  odd.hzCoil = "H9";
  ui.answers = {MsgResult::No};  // no dummy coil
  Add(dlg, ui, {Write(dir / "a.TS2", odd)});
  ASSERT_FALSE(dlg.m_okEnabled);
  ASSERT_TRUE(dlg.OnGridEndEdit(1, 13, "H3"));
  dlg.OnCalFolderEdited();
  EXPECT_TRUE(dlg.m_okEnabled);
  EXPECT_EQ(dlg.m_calNote, "");

  odd.serial = 13;
  const std::string other = Write(dir / "b.TS2", odd);
  ui.answers = {MsgResult::No};
  Add(dlg, ui, {other});
  ASSERT_FALSE(dlg.m_okEnabled);
  for (int32_t row = 1; row <= static_cast<int32_t>(dlg.FileCount()); ++row) {
    if (dlg.m_heads[static_cast<size_t>(row - 1)].m_path == other) dlg.OnGridSelChanging(row);
  }
  dlg.OnDeleteFile();
  ASSERT_EQ(dlg.FileCount(), 1u);
  dlg.OnCalFolderEdited();
  EXPECT_TRUE(dlg.m_okEnabled);
  EXPECT_EQ(dlg.m_calNote, "");
}

TEST(MtPrcesDlg, GroupsByWhereEachBoxEnded) {
  // Three files of one box whose heads all say 45.5 N; the records end 5.5 m
  // and 1.1 km apart from the first.
  zr7test::TempDir dir;
  const auto write = [&](const char* name, double lastLat) {
    tsgen::FileSpec spec = tsgen::MakeFileSpec(BoxHead(12), 2);
    for (tsgen::RecordBlock& b : spec.records) {
      b.latitude = static_cast<float>(lastLat);
      b.longitude = 7.25f;
    }
    tstest::WritePattern(dir / name, spec);
    return (dir / name).string();
  };
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, {write("a.TS2", 45.5), write("b.TS3", 45.50005), write("c.TS1", 45.51)});
  WriteCoils(dir / "cal", {"H1", "H2", "H3"});
  dlg.m_calFolder = (dir / "cal").string();
  dlg.OnInitDialog();
  ASSERT_TRUE(dlg.OnOK());
  ASSERT_EQ(dlg.m_datasets.size(), 2u);
  EXPECT_EQ(dlg.m_datasets[0].size(), 2u);
  EXPECT_EQ(dlg.m_datasets[1].size(), 1u);
  EXPECT_FLOAT_EQ(static_cast<float>(dlg.m_datasets[1][0].local.m_lat), 45.51f);

  // By serial number the three are one site; by overlap (a noise test) too.
  dlg.m_siteRule = CZr7FileHead::kSameBoxSerial;
  ASSERT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.m_datasets.size(), 1u);

  // Two E channels alone make no MT site.
  CMtPrcesDlg eOnly(ui, CMtPrcesDlg::kMt, false, {Write(dir / "e.TS2", BoxHead(14, 2))});
  EXPECT_FALSE(eOnly.OnOK());
  EXPECT_EQ(ui.messages.back().text,
            "Check Zr7 Files in Table to Make Sure Complete MT Stations are Defined Properply!");
  EXPECT_EQ(ui.messages.back().icon, MsgIcon::Error);
  CMtPrcesDlg noise(ui, CMtPrcesDlg::kShortNoise, false, {(dir / "e.TS2").string(), Write(dir / "e.TS3", BoxHead(14, 2))});
  EXPECT_TRUE(noise.OnOK());
  EXPECT_EQ(noise.m_datasets.size(), 1u);
  EXPECT_EQ(ui.waitDepth, 0);
}

}  // namespace
