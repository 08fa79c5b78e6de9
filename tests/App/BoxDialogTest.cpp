// The box dialogs' logic and the document's box commands without a box: the
// download table, the background-download refusal, the acquisition record's
// fields and `*.prm` files, the download folder file, and an unreachable box.
#include <gtest/gtest.h>

#include <fstream>
#include <future>

#include "App/core/BoxJobs.h"
#include "App/core/CommandIds.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/TimeHelpers.h"
#include "support/BoxTestKit.h"
#include "support/DocTestKit.h"

namespace {

using enum DownloadState;

RemoteList Entries(const std::vector<std::pair<DownloadState, int64_t>>& stateAndSize, int64_t start = 1705320000) {
  RemoteList list;
  for (const auto& [state, size] : stateAndSize) {
    auto f = std::make_shared<CFTPFileStatus>();
    f->m_startTime = start;
    f->m_name = "0001202401151200.TS" + std::to_string(list.size());
    f->m_path = "/Data/";
    f->m_state = state;
    f->m_size = size;
    list.push_back(f);
    start += 300;
  }
  return list;
}

TEST(DownloadTable, SizesStatesAndTimes) {
  const RemoteList list = Entries({{Unset, -1},
                                   {Downloaded, 1535},
                                   {Acquiring, 1536},
                                   {AcqDone, 0},
                                   {LastSite, 3 * 1048576 + 511},
                                   {LastSiteDownloaded, 5000000000}});
  const struct {
    const char* state;
    uint32_t colour;
    int64_t kb;
  } expected[] = {{"", 0x0000FF, 0},          {"Downloaded", 0x0000FF, 1}, {"Acquing...", 0xFF0000, 2},
                  {"Acq. Done", 0x0000FF, 0}, {"Last Site", 0x0000FF, 3072}, {"Dwnld Last Site", 0x0000FF, 4882813}};
  const std::vector<DownloadGridRow> rows = MakeDownloadGridRows(list, false);
  ASSERT_EQ(rows.size(), list.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].number, static_cast<int>(i + 1));
    EXPECT_EQ(rows[i].name, list[i]->m_name);
    EXPECT_EQ(rows[i].stateText, expected[i].state);
    if (!rows[i].stateText.empty()) {
      EXPECT_EQ(rows[i].stateColour, expected[i].colour);
    }
    EXPECT_EQ(rows[i].sizeKb, expected[i].kb);
  }
  EXPECT_EQ(rows[0].startTime, "2024-01-15 12:00:00 UTC");  // "Local Time" off: UTC

  // Local time takes the offset in force at the file's start, not today's.
  zr7test::ScopedEnv tz("TZ", "Europe/Berlin");
  EXPECT_EQ(MakeDownloadGridRows(Entries({{AcqDone, 1}}, 1705320000), true)[0].startTime, "2024-01-15 13:00:00 UTC+1");
  EXPECT_EQ(MakeDownloadGridRows(Entries({{AcqDone, 1}}, 1721044800), true)[0].startTime, "2024-07-15 14:00:00 UTC+2");
}

TEST(DownloadTable, BackgroundDownloadNeedsAFileThatIsNotAllAcquiring) {
  const struct {
    std::vector<DownloadState> states;
    bool nothing;
  } cases[] = {
      {{}, true},
      {{Acquiring, Acquiring, Acquiring}, true},
      {{LastSite, Acquiring, Acquiring}, false},
      {{Acquiring, Acquiring}, false},
      {{Acquiring, Acquiring, Acquiring, Acquiring}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::pair<DownloadState, int64_t>> entries;
    for (DownloadState s : c.states) entries.emplace_back(s, 10);
    EXPECT_EQ(NothingToDownload(Entries(entries)), c.nothing) << c.states.size();
  }
}

TEST(DownloadTable, APartialCopyIsShownAsSuch) {
  zr7test::TempDir dir;
  const RemoteList list = Entries({{Acquiring, 10}, {LastSite, 10}, {LastSiteDownloaded, 10}, {Acquiring, 10}});
  std::filesystem::create_directories(PartialCopyPath(dir.path(), "x").parent_path());
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(zr7test::WriteFileBytes(PartialCopyPath(dir.path(), list[i]->m_name), "part"));
  }
  std::vector<std::string> states;
  for (const DownloadGridRow& row : MakeDownloadGridRows(list, false, dir.path().string())) states.push_back(row.stateText);
  // A whole copy is whole, whatever partial copy is left; no copy, no mark.
  EXPECT_EQ(states, (std::vector<std::string>{"Acquing... (partial copy)", "Last Site (partial copy)",
                                              "Dwnld Last Site", "Acquing..."}));
}

TEST(DownloadTable, WhatARunSaysAtItsEnd) {
  const auto run = [](int failed, std::vector<std::string> notTaken, std::string listError, bool ok,
                      std::string detail = {}) {
    BoxResult r;
    r.ok = ok;
    r.failedFiles = failed;
    r.notTaken = std::move(notTaken);
    r.listError = std::move(listError);
    r.detail = std::move(detail);
    return RunEndMessage(r);
  };
  const std::string listed =
      "Zr7 could not be listed after the download (the table shows its files as listed before): LIST /Data/ failed";
  EXPECT_FALSE(run(0, {}, "", true));
  // A run that took every file but could not list the box afterwards says so.
  const auto lost = run(0, {}, "LIST /Data/ failed", false, "LIST /Data/ failed");
  ASSERT_TRUE(lost);
  EXPECT_EQ(lost->text, listed);
  EXPECT_EQ(lost->icon, MsgIcon::Warning);
  const auto both = run(1, {"a.TS3: RETR failed"}, "LIST /Data/ failed", false);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->text, "1 File(s) Failed to Download!\n\na.TS3: RETR failed\n\n" + listed);
  EXPECT_EQ(both->icon, MsgIcon::Error);
  const auto none = run(0, {}, "", false, "Cannot create /x: Permission denied");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->text, "Failed to Download Zr7 Data Files!\n\nCannot create /x: Permission denied");
}

// "Cancel" in the wait of a job that changes a box file: the job's own
// result tells what the box holds, a success too when the stop came after
// the job had done its work.
TEST(BoxCommands, AStopThatCameTooLateTellsTheJobsSuccess) {
  ScriptedUiServices ui;
  const std::unique_ptr<CBoxLink> link = UnreachableLink();
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok);
    std::promise<BoxResult> job;
    BoxResult done;
    done.ok = ok;
    done.message = ok ? "Zr7 Web Based Gui Is Upgraded!" : "";
    done.detail = ok ? "" : "Stopped while /ZR/Gui.html was replaced: the box's /ZR/Gui.html was not changed";
    job.set_value(done);
    int waits = 0;
    // The first wait is cancelled; the wait for the stopped job ends with it.
    const BoxWaitFn wait = [&](const std::string&, const std::function<bool()>& ready) { return ++waits > 1 && ready(); };
    const BoxResult r = WaitForBox(wait, ui, *link, "Upgrading", job.get_future(), "Stopping");
    EXPECT_EQ(waits, 2);
    EXPECT_EQ(r.ok, ok);
    EXPECT_EQ(r.cancelled, !ok);
    EXPECT_EQ(r.detail, done.detail);
  }
}

TEST(BoxCommands, AnUnreachableBoxShowsTheHintAndOpensNoDownloadDialog) {
  DocFixture f;
  f.doc.m_boxLink = UnreachableLink();
  CommandRouter router;
  router.SetTargets({&f.doc});
  EXPECT_TRUE(router.Query(Cmd::DownloadData).enabled);
  EXPECT_TRUE(router.Query(Cmd::AcqPrm).enabled);
  EXPECT_FALSE(router.Query(Cmd::Disconnect).enabled);   // only while a run goes on
  EXPECT_EQ(router.Query(Cmd::PaneDownload).text, "");   // nothing transferred: an empty pane

  router.Execute(Cmd::DownloadData);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Please Connect to Zr7 First! Zr7 Wi-Fi Password is 40961357");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::Ok);
  EXPECT_EQ(f.dialogs.ftpDownloads, 0);
  EXPECT_EQ(f.ui.waitDepth, 0);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "settings" / "DataFolder.txt"));

  // The parameter dialog opens with the defaults of a failed read and its
  // box buttons off, after a message that says the box was not read, why,
  // and what the dialog shows instead.
  f.dialogs.acqPrm = [](CZr7AcqPrmDlg& dialog) {
    FakeAcqPrmView view;
    dialog.SetView(&view);
    dialog.OnInitDialog();
    EXPECT_FALSE(dialog.m_bBoxRead);
    EXPECT_EQ(dialog.m_prm, CZr7AcqPrm::FailedReadDefaults());
    EXPECT_EQ(view.boxButtons, false);
    EXPECT_EQ(view.schedule, false);  // "Manual"
    EXPECT_EQ(dialog.m_acqMinutes, 600u);
    EXPECT_EQ(dialog.m_combos, (AcqPrmCombos{1, 1, 1, 0, 0, 0}));
    dialog.SetView(nullptr);
  };
  router.Execute(Cmd::AcqPrm);
  EXPECT_EQ(f.dialogs.acqPrms, 1);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  const std::string& said = f.ui.messages[1].text;
  const std::string notTheBoxs =
      "\n\nThe dialog shows the program's default parameters, not those of Zr7, and its Zr7 buttons stay off.";
  EXPECT_EQ(said.rfind(notTheBoxs), said.size() - notTheBoxs.size())
      << said;
  EXPECT_GT(said.find("\n\n"), 0u) << said;  // the failure, and its cause, come first
  EXPECT_EQ(f.ui.messages[1].icon, MsgIcon::Warning);
}

TEST(BoxCommands, TheDownloadFolderIsKeptInTheSettingsFolder) {
  DocFixture f;
  std::ofstream(f.dir / "program" / "DataFolder.txt") << "/from/program/";
  f.doc.WriteDataFolder("");  // nothing to keep
  EXPECT_FALSE(std::filesystem::exists(f.dir / "settings" / "DataFolder.txt"));
  f.doc.WriteDataFolder("/survey/2024-05-04/");
  EXPECT_EQ(zr7test::ReadFileBytes(f.dir / "settings" / "DataFolder.txt"), "/survey/2024-05-04/");
  EXPECT_EQ(zr7test::ReadFileBytes(f.dir / "program" / "DataFolder.txt"), "/from/program/");
  EXPECT_EQ(f.doc.m_boxLink->LocalFolder(), "/survey/2024-05-04/");
  f.doc.m_boxLink->SetLocalFolder("");
  EXPECT_EQ(f.doc.ReadDataFolder(), "/survey/2024-05-04/");
}

// A parameter dialog on a box that is never reached, with a fake window;
// the message of the failed read (tested above) is left behind.
struct AcqFixture {
  AcqFixture() {
    dialog.SetView(&view);
    f.ui.messages.clear();
  }
  DocFixture f;
  bool unreachable = (f.doc.m_boxLink = UnreachableLink(), true);  // before the dialog reads the box
  CZr7AcqPrmDlg dialog{f.doc};
  FakeAcqPrmView view;
};

TEST(AcqPrmDialog, CombosMapTheRecordBothWays) {
  // Record value, the item it selects, the value saving that item stores.
  struct Case {
    const char* name;
    std::function<void(CZr7AcqPrm&, uint32_t)> set;
    std::function<uint32_t(const CZr7AcqPrm&)> get;
    int AcqPrmCombos::*combo;
    uint32_t value;
    int index;
    uint32_t saved;
  };
  const auto eGain = [](CZr7AcqPrm& p, uint32_t v) { p.SetEGain(static_cast<uint8_t>(v)); };
  const auto getEGain = [](const CZr7AcqPrm& p) -> uint32_t { return p.EGain(); };
  const auto hGain = [](CZr7AcqPrm& p, uint32_t v) { p.SetHGain(static_cast<uint8_t>(v)); };
  const auto getHGain = [](const CZr7AcqPrm& p) -> uint32_t { return p.HGain(); };
  const auto recLen = [](CZr7AcqPrm& p, uint32_t v) { p.SetTs1RecLen(v); };
  const auto getRecLen = [](const CZr7AcqPrm& p) -> uint32_t { return p.Ts1RecLen(); };
  const auto line = [](CZr7AcqPrm& p, uint32_t v) { p.SetLineFreq(static_cast<uint8_t>(v)); };
  const auto getLine = [](const CZr7AcqPrm& p) -> uint32_t { return p.LineFreq(); };
  const auto channels = [](CZr7AcqPrm& p, uint32_t v) { p.SetChannels(static_cast<uint8_t>(v)); };
  const auto getChannels = [](const CZr7AcqPrm& p) -> uint32_t { return p.Channels(); };
  const auto mode = [](CZr7AcqPrm& p, uint32_t v) { p.SetAcqMode(static_cast<uint8_t>(v)); };
  const auto getMode = [](const CZr7AcqPrm& p) -> uint32_t { return p.AcqMode(); };
  const Case cases[] = {
      {"E gain 1", eGain, getEGain, &AcqPrmCombos::eGain, 1, 0, 1},
      {"E gain 7 shows 10", eGain, getEGain, &AcqPrmCombos::eGain, 7, 1, 10},
      {"E gain 20", eGain, getEGain, &AcqPrmCombos::eGain, 20, 2, 20},
      {"H gain 5", hGain, getHGain, &AcqPrmCombos::hGain, 5, 2, 5},
      {"H gain 3 shows 2", hGain, getHGain, &AcqPrmCombos::hGain, 3, 1, 2},
      {"record 32768", recLen, getRecLen, &AcqPrmCombos::recLength, 32768, 0, 32768},
      {"record 20000 shows 16k", recLen, getRecLen, &AcqPrmCombos::recLength, 20000, 1, 16384},
      {"record 100 shows 8k", recLen, getRecLen, &AcqPrmCombos::recLength, 100, 2, 8192},
      {"50 Hz", line, getLine, &AcqPrmCombos::lineFreq, 50, 0, 50},
      {"55 Hz shows 60", line, getLine, &AcqPrmCombos::lineFreq, 55, 1, 60},
      {"4 channels", channels, getChannels, &AcqPrmCombos::channels, 4, 1, 4},
      {"2 channels", channels, getChannels, &AcqPrmCombos::channels, 2, 2, 2},
      {"0 channels shows 5", channels, getChannels, &AcqPrmCombos::channels, 0, 0, 5},
      {"manual", mode, getMode, &AcqPrmCombos::mode, 0, 0, 0},
      {"mode 7 shows by schedule", mode, getMode, &AcqPrmCombos::mode, 7, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcqFixture a;
    c.set(a.dialog.m_prm, c.value);
    a.dialog.PrmToCombos(true);
    EXPECT_EQ(a.dialog.m_combos.*c.combo, c.index);
    a.dialog.ControlsToPrm();
    EXPECT_EQ(c.get(a.dialog.m_prm), c.saved);
  }

  // No item picked: the channels and the mode stay as the record has them.
  AcqFixture a;
  a.dialog.m_prm.SetChannels(3);
  a.dialog.m_prm.SetAcqMode(9);
  a.dialog.m_combos.channels = -1;
  a.dialog.m_combos.mode = -1;
  a.dialog.ControlsToPrm();
  EXPECT_EQ(a.dialog.m_prm.Channels(), 3);
  EXPECT_EQ(a.dialog.m_prm.AcqMode(), 9);

  // The third acquisition mode selects index 2 and keeps its flag.
  a.dialog.m_prm.SetThirdMode(1);
  a.dialog.PrmToCombos(true);
  EXPECT_EQ(a.dialog.m_combos.mode, 2);
  EXPECT_EQ(a.view.schedule, false);
  a.dialog.ControlsToPrm();
  EXPECT_EQ(a.dialog.m_prm.AcqMode(), 0);
  EXPECT_EQ(a.dialog.m_prm.ThirdMode(), 1);
  a.dialog.OnSelChangeMode(1);
  EXPECT_EQ(a.view.schedule, true);
}

TEST(AcqPrmDialog, FieldsRoundTripAndUninterpretedBytesSurvive) {
  AcqFixture a;
  CZr7AcqPrm prm = CZr7AcqPrm::FailedReadDefaults();
  prm.data()[25] = 0x11;  // bytes the program does not interpret
  prm.data()[40] = 0xAB;
  prm.data()[255] = 0x5A;
  prm.SetTag(0x1234);     // never checked
  prm.SetSchedHour(255);  // unset schedule: shows -1
  prm.SetDeclination(-3.5f);
  prm.SetComment("a comment of thirty-one chars..");
  a.dialog.m_prm = prm;
  a.dialog.PrmToControls();
  EXPECT_EQ(a.dialog.m_schedHour, -1);
  EXPECT_EQ(a.dialog.m_declination, -3.5);
  a.dialog.PrmToCombos(false);
  a.dialog.ControlsToPrm();
  EXPECT_EQ(a.dialog.m_prm, prm);

  // A site name of 16 characters keeps its first 15 and a zero byte.
  a.dialog.m_siteName = "ABCDEFGHIJKLMNOP";
  a.dialog.m_fileMinutes = 30;
  a.dialog.ControlsToPrm();
  EXPECT_EQ(a.dialog.m_prm.SiteName(), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(a.dialog.m_prm.data()[115 + 15], 0);
  EXPECT_EQ(a.dialog.m_prm.FileMinutes(), 30);
}

TEST(AcqPrmDialog, PrmFilesAreReadAndWrittenWhole) {
  AcqFixture a;
  ScriptedUiServices& ui = a.f.ui;
  const std::filesystem::path file = a.f.dir / "site.prm";
  a.dialog.m_siteName = "North 3";
  ui.saveFiles = {file.string()};
  a.dialog.OnSavePrmFile();
  ASSERT_EQ(ui.fileRequests.size(), 1u);
  EXPECT_EQ(ui.fileRequests[0].title, "Save ZR7 Parameter File");
  EXPECT_EQ(ui.fileRequests[0].filter, "Prm File (*.prm)|*.prm|All Files (*.*)|*.*||");
  EXPECT_EQ(ui.fileRequests[0].defaultExt, "prm");
  const std::optional<std::string> bytes = zr7test::ReadFileBytes(file);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string(reinterpret_cast<const char*>(a.dialog.m_prm.data()), 256));

  struct Case {
    const char* name;
    std::string content;
    bool accepted;
  } cases[] = {
      {"a whole record", *bytes, true},
      {"one byte short", bytes->substr(0, 255), false},
      {"a foreign tag", "XY" + bytes->substr(2), true},
      {"longer: its first 256 bytes", bytes->substr(0, 255) + "QRS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AcqFixture b;
    const CZr7AcqPrm before = b.dialog.m_prm;
    ASSERT_TRUE(zr7test::WriteFileBytes(file, c.content));
    b.f.ui.openFiles = {{file.string()}};
    b.dialog.OnReadPrmFile();
    EXPECT_EQ(b.f.ui.fileRequests.at(0).title, "Read ZR7 Acquiasition Parameter File");
    if (c.accepted) {
      EXPECT_TRUE(b.f.ui.messages.empty());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.dialog.m_prm.data()), 256), c.content.substr(0, 256));
      EXPECT_EQ(b.dialog.m_siteName, "North 3");
      EXPECT_EQ(b.view.loads, 1);
    } else {
      ASSERT_EQ(b.f.ui.messages.size(), 1u);
      EXPECT_EQ(b.f.ui.messages[0].text, "Failed to Read ZR7 Acquisition File!");
      EXPECT_EQ(b.f.ui.messages[0].icon, MsgIcon::Error);
      EXPECT_EQ(b.dialog.m_prm, before);  // no byte of the short file got in
      EXPECT_EQ(b.view.loads, 0);
    }
  }

  ui.saveFiles = {(a.f.dir / "no such folder" / "x.prm").string()};
  a.dialog.OnSavePrmFile();
  EXPECT_EQ(ui.messages.back().text, "Failed to Write ZR7 Acquisition File!");
  EXPECT_EQ(ui.messages.back().icon, MsgIcon::Error);
}

}  // namespace
