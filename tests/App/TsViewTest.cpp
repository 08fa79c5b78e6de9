// The time-series commands of the view and the document on generated TS
// files: opening, the keys and characters of display mode 10, playback,
// going to a record by number and by time, saving with toggled records, the
// head dialog's corrections, the current site's file list, the unused remote
// files, the ASCII export, and the commands' enabling.
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>

#include "App/core/CommandIds.h"
#include "ViewTestKit.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/TsPlot.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

struct TsViewFixture : ViewFixture {
  TsViewFixture() { router.SetTargets({&view, &doc}); }

  // A pattern file of count records of head (blocks may be changed first).
  std::string Write(const std::string& name, const tsgen::Head& head, int count,
                    const std::function<void(tsgen::FileSpec&)>& change = {}) {
    tsgen::FileSpec spec = tsgen::MakeFileSpec(head, count);
    if (change) change(spec);
    const fs::path path = dir / name;
    tstest::WritePattern(path, spec);
    return path.string();
  }
  // The file of most tests: three records of 8 samples at 100 Hz, box 7.
  std::string WriteSmall(const std::string& name = "000120240501100.TS2") {
    return Write(name, tstest::TinyHead(5, 8, 100), 3);
  }
  void Open(const std::string& path) {
    ui.openFiles.push_back({path});
    view.OnOpenTsFile();
  }
  bool Enabled(int id) { return router.Query(id).enabled; }
  CZr7TsFile& File() { return doc.m_tsPlot.File(); }
  const ScriptedUiServices::ShownMessage* LastMessage() const {
    return ui.messages.empty() ? nullptr : &ui.messages.back();
  }

  CommandRouter router;
};

constexpr int kFileCommands[] = {Cmd::SaveTsFile, Cmd::TsHeadInfo, Cmd::GoToRecord, Cmd::TsDisplayGain};

TEST(TsView, OpeningShowsTheFirstRecordAndEnablesTheFileCommands) {
  TsViewFixture f;
  for (const int id : kFileCommands) EXPECT_FALSE(f.Enabled(id)) << id;
  EXPECT_TRUE(f.Enabled(Cmd::OpenTsFile));
  EXPECT_FALSE(f.Enabled(Cmd::SaveRecordAscii));  // no record shown off the time-series page

  f.view.OnOpenTsFile();  // cancelled
  ASSERT_EQ(f.ui.fileRequests.size(), 1u);
  EXPECT_EQ(f.ui.fileRequests[0].title, "Open Time Series File");
  EXPECT_EQ(f.ui.fileRequests[0].filter, "TS File (*.TS)|*.TS?|All Files (*.*)|*.*||");
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);

  const std::string path = f.WriteSmall();
  f.Open(path);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 10);
  EXPECT_EQ(f.File().m_curRec, 0);
  f.host.UpdateBuffer();
  EXPECT_NE(f.host.page.FindText("S/N: 7; Record: 1/3; Sample Rate: 100; Bat1: 0.0 V; Bat2: 0.0 V; Temp(C): 0; "
                                 "Sat: 0; Time: 2024-05-01 10:00:00 UTC"),
            nullptr);
  // The page names the file; the project keeps its title and state.
  EXPECT_NE(f.host.page.FindText("File: 000120240501100.TS2;"), nullptr);
  EXPECT_EQ(f.doc.GetTitle(), "Untitled");
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_EQ(f.listener.titleChanges, 0);
  // The plot-type box names the page, with no site in the document.
  ASSERT_FALSE(f.listener.syncs.empty());
  EXPECT_EQ(f.listener.syncs.back().plotType, 10);
  for (const int id : kFileCommands) EXPECT_TRUE(f.Enabled(id)) << id;
  for (const int id : {Cmd::PlayTs, Cmd::ToggleEnable, Cmd::SwitchDisplay, Cmd::SaveRecordAscii})
    EXPECT_TRUE(f.Enabled(id)) << id;

  // A file that is no TS file: the message, the display emptied, the mode
  // and the title as they were.
  f.doc.m_nDisplayMode = DisplayMode{0};
  zr7test::WriteFileBytes(f.dir / "bad.TS2", std::string(300, 'x'));
  f.Open((f.dir / "bad.TS2").string());
  EXPECT_EQ(f.ui.fileRequests.back().initialPath, path);  // the picker started at the file shown
  ASSERT_NE(f.LastMessage(), nullptr);
  EXPECT_EQ(f.LastMessage()->text, "Wrong in reading TS file! " + (f.dir / "bad.TS2").string() + ": Wrong File Format");
  EXPECT_EQ(f.LastMessage()->icon, MsgIcon::Error);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(f.doc.GetTitle(), "Untitled");
  EXPECT_FALSE(f.doc.m_tsPlot.HasRecord());
  for (const int id : kFileCommands) EXPECT_FALSE(f.Enabled(id)) << id;
  f.doc.m_nDisplayMode = DisplayMode{10};
  f.host.Draw();
  // No record of the file before: only the hint of what fills the page.
  EXPECT_EQ(f.host.page.Records().size(), 1u);
  EXPECT_NE(f.host.page.FindText("No time series file open: Time Series > Open Time Series File..."), nullptr);
  EXPECT_FALSE(f.Enabled(Cmd::PlayTs));

}

// Viewing a time series leaves a project as it was: its title, its path and
// its saved state; closing asks nothing.
TEST(TsView, ViewingATimeSeriesLeavesTheProjectAsItWas) {
  TsViewFixture f;
  f.doc.Work().SetSites({MakeSite("A01", 45.5, 7.25, 3)});
  const std::string project = (f.dir / "survey.Zr7").string();
  ASSERT_TRUE(f.doc.OnSaveDocument(project));
  const int titleChanges = f.listener.titleChanges;
  f.doc.m_nDisplayMode = DisplayMode::SiteMap;
  f.Open(f.WriteSmall());
  ASSERT_EQ(ToInt(f.doc.m_nDisplayMode), 10);
  EXPECT_EQ(f.doc.GetTitle(), "survey.Zr7");
  EXPECT_EQ(f.doc.GetPathName(), project);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_EQ(f.listener.titleChanges, titleChanges);
  ASSERT_FALSE(f.listener.syncs.empty());
  EXPECT_EQ(f.listener.syncs.back().plotType, 10);
  f.view.OnKeyDown(Vk::Right);
  f.view.OnKeyDown(Vk::Delete);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_TRUE(f.doc.CanCloseFrame());
  EXPECT_TRUE(f.ui.messages.empty());
}

// A file cut short inside a record opens at its first record, even while a
// playback of another file runs; a file that holds only its head says so,
// in a message and on its page.
TEST(TsView, ATruncatedFileOpensAtItsFirstRecordAndAHeadAloneSaysSo) {
  TsViewFixture f;
  f.Open(f.WriteSmall("a.TS2"));
  f.view.OnPlayTs();
  ASSERT_TRUE(f.doc.m_bPlaying);
  const std::string cut = f.Write("000120240501101.TS2", tstest::TinyHead(5, 8, 100), 5);
  fs::resize_file(cut, 256 + 3 * (5 * 8 * 4 + 32) + 50);
  f.Open(cut);
  EXPECT_EQ(f.File().m_head.nrec, 3);
  EXPECT_EQ(f.File().m_curRec, 0);
  EXPECT_FALSE(f.doc.m_bPlaying);
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.File().m_curRec, 0);
  // The records it holds are named.
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, cut + " ends inside record 4: only its 3 whole records are read");

  const std::string head = f.Write("000120240501102.TS2", tstest::TinyHead(5, 8, 100), 0);
  f.Open(head);
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 10);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text, head + " holds no record.");
  f.host.UpdateBuffer();
  EXPECT_NE(f.host.page.FindText("000120240501102.TS2 holds no record"), nullptr);
  EXPECT_TRUE(f.Enabled(Cmd::TsHeadInfo));  // its head can still be seen

  // Records that are all damaged leave nothing to show either.
  const std::string broken = f.Write("000120240501103.TS2", tstest::TinyHead(5, 8, 100), 2, [](tsgen::FileSpec& spec) {
    for (tsgen::RecordBlock& block : spec.records) block.tag = 0x1234;
  });
  f.Open(broken);
  ASSERT_EQ(f.ui.messages.size(), 3u);
  EXPECT_EQ(f.ui.messages[2].text, "Damaged records 1 and 2 of " + broken + " skipped");
  f.host.UpdateBuffer();
  EXPECT_NE(f.host.page.FindText("000120240501103.TS2 holds no readable record"), nullptr);
}

TEST(TsView, KeysStepToggleAndSwitchTheRecord) {
  struct Case {
    const char* name;
    int record;  // shown before the key
    int key;
    int wantRecord;
    TsViewKind wantView;
    bool toggled;  // the shown record is toggled afterwards
  } cases[] = {
      {"Backspace", 1, Vk::Back, 0, TsViewKind::Time, false},
      {"Left", 1, Vk::Left, 0, TsViewKind::Time, false},
      {"Tab", 1, Vk::Tab, 2, TsViewKind::Time, false},
      {"Enter", 1, Vk::Return, 2, TsViewKind::Time, false},
      {"Right", 1, Vk::Right, 2, TsViewKind::Time, false},
      {"after the last", 2, Vk::Right, 2, TsViewKind::Time, false},
      {"before the first", 0, Vk::Back, 0, TsViewKind::Time, false},
      {"Escape", 1, Vk::Escape, 1, TsViewKind::Spectrum, false},
      {"Delete", 1, Vk::Delete, 1, TsViewKind::Time, true},
      {"other keys", 1, Vk::Home, 1, TsViewKind::Time, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsViewFixture f;
    f.Open(f.WriteSmall());
    ASSERT_EQ(f.File().ReadRecord(c.record), 0);
    f.host.Draw();
    f.host.invalidations = 0;
    f.view.OnKeyDown(c.key);
    EXPECT_EQ(f.File().m_curRec, c.wantRecord);
    EXPECT_EQ(f.doc.m_tsPlot.m_viewKind, c.wantView);
    EXPECT_EQ(f.doc.m_tsPlot.m_tsFile.m_toggled.count(c.record) == 1, c.toggled);
    EXPECT_EQ(f.host.invalidations > 0, c.key != Vk::Home);
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.ui.waitCursors, c.key == Vk::Escape ? 1 : 0);  // the spectra are made under it
  }
}

TEST(TsView, WindowKeysAndCharactersMoveTheShownWindow) {
  TsViewFixture f;
  f.Open(f.Write("a.TS2", tstest::TinyHead(5, 200, 100), 2));  // records of 2 s
  CTsPlot& ts = f.doc.m_tsPlot;
  ts.m_timeStart = 0.0;
  ts.m_timeEnd = 1.0;
  f.view.OnKeyDown(Vk::Down);
  EXPECT_DOUBLE_EQ(ts.m_timeStart, 0.25);
  EXPECT_DOUBLE_EQ(ts.m_timeEnd, 1.25);
  f.view.OnKeyDown(Vk::Up);
  f.view.OnKeyDown(Vk::Up);  // would start before the record: refused
  EXPECT_DOUBLE_EQ(ts.m_timeStart, 0.0);
  // "+" and "-" work on every page but the map, which zooms instead.
  f.doc.m_nDisplayMode = DisplayMode{0};
  f.view.OnChar('+');
  EXPECT_DOUBLE_EQ(ts.m_timeEnd, 0.5);
  f.doc.m_nDisplayMode = DisplayMode{9};
  f.view.OnChar('-');
  EXPECT_DOUBLE_EQ(ts.m_timeEnd, 0.5);
  EXPECT_NEAR(f.doc.m_siteMap.m_zoom, 1.1, 1e-12);

  // Without an open file the keys of mode 10 do nothing.
  f.doc.m_tsPlot.Reset({}, 1.0);
  f.doc.m_nDisplayMode = DisplayMode{10};
  f.host.invalidations = 0;
  for (const int key : {Vk::Right, Vk::Escape, Vk::Delete}) f.view.OnKeyDown(key);
  f.view.OnChar('+');
  EXPECT_EQ(f.host.invalidations, 0);
  EXPECT_EQ(f.doc.m_tsPlot.m_viewKind, TsViewKind::Time);
}

TEST(TsView, AReadErrorWhileSteppingShowsTheFilesMessage) {
  TsViewFixture f;
  const std::string path = f.WriteSmall();
  f.Open(path);
  fs::resize_file(path, 256 + 5 * 8 * 4 + 32 + 10);  // the second record is cut short
  f.view.OnKeyDown(Vk::Right);
  ASSERT_NE(f.LastMessage(), nullptr);
  EXPECT_EQ(f.LastMessage()->text, "File Read Fail for " + path);
  EXPECT_EQ(f.LastMessage()->icon, MsgIcon::Error);
}

// A file that ends inside a record (a download cut short) is shown with
// its whole records, and opening it names it with the records it holds,
// once: stepping through it says nothing more.
TEST(TsView, AFileCutInsideARecordIsNamedWithTheRecordsItHolds) {
  TsViewFixture f;
  const std::string path = f.Write("000120240501100.TS2", tstest::TinyHead(5, 8, 100), 3,
                                   [](tsgen::FileSpec& spec) { spec.tailBytes = -(5 * 8 * 4 + 32) / 2; });
  f.Open(path);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, path + " ends inside record 3: only its 2 whole records are read");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);
  EXPECT_EQ(f.File().m_head.nrec, 2);
  f.view.OnKeyDown(Vk::Right);
  f.view.OnKeyDown(Vk::Right);
  EXPECT_EQ(f.File().m_curRec, 1);
  EXPECT_EQ(f.File().m_chData[2][3], tstest::Pattern(1, 3, 2));
  EXPECT_EQ(f.ui.messages.size(), 1u);
}

// Records 1, 4, 5 and 7 (counted from 1) of seven are damaged: the display
// never stands on one, goes over them in the direction of the step and names
// each once.
TEST(TsView, DamagedRecordsAreSteppedOverAndNamedOnce) {
  TsViewFixture f;
  const std::string path = f.Write("d.TS2", tstest::TinyHead(5, 8, 100), 7, [](tsgen::FileSpec& spec) {
    for (int r : {0, 3, 4, 6}) spec.records[static_cast<std::size_t>(r)].tag = 0x1234;
  });
  const auto named = [&](const std::string& records) { return "Damaged " + records + " of " + path + " skipped"; };
  f.Open(path);
  EXPECT_EQ(f.File().m_curRec, 1);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, named("record 1"));
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);

  struct Step {
    int key;  // or a command
    int want;
    std::string message;  // "" for none
  } steps[] = {
      {Vk::Right, 2, ""},
      {Vk::Right, 5, named("records 4 and 5")},
      {Cmd::NextStation, 5, named("record 7")},
      {Vk::Left, 2, ""},  // named before
      {Cmd::PrevStation, 1, ""},
      {Vk::Left, 1, ""},
  };
  for (const Step& step : steps) {
    const std::size_t shown = f.ui.messages.size();
    if (step.key == Cmd::NextStation || step.key == Cmd::PrevStation) {
      ASSERT_TRUE(f.router.Execute(step.key));
    } else {
      f.view.OnKeyDown(step.key);
    }
    EXPECT_EQ(f.File().m_curRec, step.want) << step.key;
    EXPECT_EQ(f.File().m_chData[2][3], tstest::Pattern(step.want, 3, 2));
    ASSERT_EQ(f.ui.messages.size(), shown + (step.message.empty() ? 0 : 1)) << step.key;
    if (!step.message.empty()) {
      EXPECT_EQ(f.LastMessage()->text, step.message);
    }
  }

  // Playing the file afresh stops where it first finds damaged records.
  f.Open(path);
  f.view.OnPlayTs();
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.File().m_curRec, 2);
  EXPECT_TRUE(f.doc.m_bPlaying);
  const std::size_t shown = f.ui.messages.size();
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.File().m_curRec, 5);
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_TRUE(f.host.timers.empty());
  ASSERT_EQ(f.ui.messages.size(), shown + 1);
  EXPECT_EQ(f.LastMessage()->text, named("records 4 and 5"));

  // Going to a damaged record by number shows the next sound one.
  f.dialogs.goToRec = [](CGoToRecDlg& d) {
    d.m_nGoToMode = 0;
    d.m_nRecNo = 4;
    return true;
  };
  ASSERT_EQ(f.File().ReadRecord(1), 0);
  f.view.OnGoToRecord();
  EXPECT_EQ(f.File().m_curRec, 5);
  EXPECT_EQ(f.ui.messages.size(), shown + 1);  // named before
}

TEST(TsView, PlaybackReadsTheNextRecordOnEveryTick) {
  TsViewFixture f;
  f.Open(f.WriteSmall());
  f.view.OnPlayTs();
  ASSERT_TRUE(f.doc.m_bPlaying);
  for (const int want : {1, 2, 2}) {  // the last record stays
    f.view.OnTimer(CZr7ProView::kPlayTimer);
    EXPECT_EQ(f.File().m_curRec, want);
  }
  // In another mode the ticks read nothing.
  f.doc.m_nDisplayMode = DisplayMode{0};
  ASSERT_EQ(f.File().ReadRecord(0), 0);
  f.view.OnTimer(CZr7ProView::kPlayTimer);
  EXPECT_EQ(f.File().m_curRec, 0);
  // The toggle button stops playback and toggles the shown record.
  f.doc.m_nDisplayMode = DisplayMode{10};
  f.view.OnToggleEnable();
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_TRUE(f.host.timers.empty());
  EXPECT_FALSE(f.doc.m_tsPlot.IsRecordShownEnabled());
}

TEST(TsView, GoToRecordByNumberOrTime) {
  // An hour of records a second apart, and the same hour without the records
  // of seconds 10 to 19; a 75 Hz file, whose records are a minute apart.
  const tsgen::Head second = tstest::TinyHead(5, 8, 192000);
  tsgen::Head slow = tstest::TinyHead(5, 8, 75);
  slow.recordInterval = 60;
  const auto withoutTenSeconds = [](tsgen::FileSpec& spec) {
    spec.records.erase(spec.records.begin() + 10, spec.records.begin() + 20);
  };
  struct Case {
    const char* name;
    int file;  // 0 the hour, 1 the hour with a gap, 2 the 75 Hz file
    int mode;
    int number;
    const char* time;
    int wantIndex;      // the record shown afterwards
    const char* error;  // "" when the jump succeeds
  } cases[] = {
      {"number", 0, 0, 31, "", 30, ""},
      {"number 0", 0, 0, 0, "", 0, ""},
      {"number beyond", 0, 0, 3601, "", 0, ""},
      {"time", 0, 1, 0, "2024-05-01 10:00:30", 30, ""},
      {"time before the start", 0, 1, 0, "2024-05-01 09:59:59", 0, "Error in Read Record By Time!"},
      {"time after the end", 0, 1, 0, "2024-05-01 11:00:00", 0, "Error in Read Record By Time!"},
      {"no time", 0, 1, 0, "soon", 0, "Error in Read Record By Time!"},
      {"time behind a gap", 1, 1, 0, "2024-05-01 10:00:30", 20, ""},
      {"time behind a gap, beyond start + interval x records", 1, 1, 0, "2024-05-01 10:59:55", 3585, ""},
      {"time in the gap", 1, 1, 0, "2024-05-01 10:00:15", 0, "Error in Read Record By Time!"},
      {"75 Hz off the minute", 2, 1, 0, "2024-05-01 10:00:30", 0, "Error in Read Record By Time!"},
      {"75 Hz on the minute", 2, 1, 0, "2024-05-01 10:02:00", 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TsViewFixture f;
    const std::string path = c.file == 0   ? f.Write("hour.TS1", second, 3600)
                             : c.file == 1 ? f.Write("gap.TS1", second, 3600, withoutTenSeconds)
                                           : f.Write("slow.TS3", slow, 5);
    f.Open(path);
    f.view.OnPlayTs();
    f.dialogs.goToRec = [&](CGoToRecDlg& d) {
      d.m_nGoToMode = c.mode;
      d.m_nRecNo = c.number;
      d.m_strTime = c.time;
      return true;
    };
    f.view.OnGoToRecord();
    EXPECT_EQ(f.File().m_curRec, c.wantIndex);
    if (*c.error) {
      ASSERT_NE(f.LastMessage(), nullptr);
      EXPECT_EQ(f.LastMessage()->text, c.error);
      EXPECT_EQ(f.LastMessage()->icon, MsgIcon::None);
      EXPECT_TRUE(f.doc.m_bPlaying);
    } else {
      EXPECT_TRUE(f.ui.messages.empty());
      EXPECT_FALSE(f.doc.m_bPlaying);  // a jump stops playback
    }
  }

  // The dialog opens on the shown record with the file's span, which ends
  // with its last record also when records are missing.
  {
    TsViewFixture gap;
    gap.Open(gap.Write("gap.TS1", second, 3600, withoutTenSeconds));
    gap.view.OnGoToRecord();
    ASSERT_EQ(gap.dialogs.goToRecShown.size(), 1u);
    EXPECT_EQ(gap.dialogs.goToRecShown[0].m_nTotalRec, 3590);
    EXPECT_EQ(gap.dialogs.goToRecShown[0].m_strEndTime, "2024-05-01 11:00:00");
  }
  TsViewFixture f;
  f.Open(f.Write("hour.TS1", second, 3600));
  ASSERT_EQ(f.File().ReadRecord(41), 0);
  f.view.OnGoToRecord();  // cancelled: nothing changes
  ASSERT_EQ(f.dialogs.goToRecShown.size(), 1u);
  const CGoToRecDlg& shown = f.dialogs.goToRecShown[0];
  EXPECT_EQ(shown.m_nRecNo, 42);
  EXPECT_EQ(shown.m_nTotalRec, 3600);
  EXPECT_EQ(shown.m_strStartTime, "2024-05-01 10:00:00");
  EXPECT_EQ(shown.m_strEndTime, "2024-05-01 11:00:00");
  EXPECT_EQ(shown.m_strTime, "2024-05-01 10:00:41");
  EXPECT_EQ(shown.m_nGoToMode, 0);
  EXPECT_EQ(f.File().m_curRec, 41);
}

// The dialog names its zone, UTC: it shows the file's UTC times and reads a
// typed time as UTC also where the computer keeps another zone.
TEST(TsView, GoToRecordTimesAreUtcInEveryZone) {
  EXPECT_STREQ(CGoToRecDlg::kZone, "UTC");
  const tsgen::Head second = tstest::TinyHead(5, 8, 192000);  // from 2024-05-01 10:00:00 UTC
  for (const char* zone : {"<+0530>-5:30", "<-03>3", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    SCOPED_TRACE(zone);
    zr7test::ScopedEnv tz("TZ", zone);
    TsViewFixture f;
    f.Open(f.Write("hour.TS1", second, 3600));
    f.dialogs.goToRec = [](CGoToRecDlg& d) {
      EXPECT_EQ(d.m_strStartTime, "2024-05-01 10:00:00");
      EXPECT_EQ(d.m_strEndTime, "2024-05-01 11:00:00");
      d.m_nGoToMode = 1;
      d.m_strTime = "2024-05-01 10:20:00";
      return true;
    };
    f.view.OnGoToRecord();
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.File().m_curRec, 1200);
  }
}

TEST(TsView, TheGainDialogSetsTheDisplayGains) {
  TsViewFixture f;
  f.Open(f.WriteSmall());
  f.view.OnSetTsDisplayGain();  // cancelled
  ASSERT_EQ(f.dialogs.displayGainShown.size(), 1u);
  EXPECT_EQ(f.dialogs.displayGainShown[0].m_gainType, TsGainMode::AutoPerType);
  EXPECT_EQ(f.doc.m_tsPlot.m_gainMode, TsGainMode::AutoPerType);

  f.dialogs.displayGain = [](CSetDisplayGainDlg& d) {
    d.m_gainType = TsGainMode::Fixed;
    d.m_eGainDb = 20.0;
    d.m_hGainDb = -20.0;
    return true;
  };
  f.host.invalidations = 0;
  f.view.OnSetTsDisplayGain();
  const CTsPlot& ts = f.doc.m_tsPlot;
  EXPECT_EQ(ts.m_gainMode, TsGainMode::Fixed);
  EXPECT_DOUBLE_EQ(ts.m_dispFactors[0], 10.0);
  EXPECT_DOUBLE_EQ(ts.m_dispFactors[4], 0.1);
  EXPECT_EQ(f.host.invalidations, 1);
  f.host.UpdateBuffer();
  EXPECT_NE(f.host.page.FindText("Hz(-20)"), nullptr);
}

TEST(TsView, SavingKeepsEveryChannelWithTheToggledRecords) {
  TsViewFixture f;
  const std::string path = f.WriteSmall();
  f.Open(path);
  ASSERT_EQ(f.File().ReadRecord(1), 0);
  f.view.OnKeyDown(Vk::Delete);

  f.view.OnSaveTsFile();  // cancelled
  const FileDialogRequest& request = f.ui.fileRequests.back();
  EXPECT_EQ(request.title, "Save As Time Series File");
  EXPECT_EQ(request.filter, "TS File (*.TS)|*.TS2|All Files (*.*)|*.*||");
  EXPECT_EQ(request.defaultExt, "TS2");
  // A new name is proposed, never the recording's own.
  EXPECT_EQ(request.initialPath, (f.dir / "000120240501100_edited.TS2").string());

  // The saved file takes the displayed file's extension and every channel,
  // Hz too, sample for sample.
  f.ui.saveFiles.push_back((f.dir / "copy").string());
  f.view.OnSaveTsFile();
  EXPECT_TRUE(f.ui.messages.empty());
  EXPECT_EQ(f.ui.waitCursors, 1);
  EXPECT_EQ(fs::file_size(f.dir / "copy.TS2"), fs::file_size(path));
  CZr7TsFile saved;
  ASSERT_TRUE(saved.Open((f.dir / "copy.TS2").string(), false));
  EXPECT_EQ(saved.m_head.nch, 5);
  for (const int r : {0, 1, 2}) {
    ASSERT_EQ(saved.ReadRecord(r), 0);
    EXPECT_EQ(saved.m_recInfo.enabled, r == 1 ? 0 : 1) << r;
    ASSERT_EQ(saved.m_chData.size(), 5u);
    EXPECT_EQ(saved.m_chData[4][2], tstest::Pattern(r, 2, 4));
  }
  EXPECT_EQ(f.File().m_curRec, 1);  // the shown record stays

  // With "copy.TS2" taken, the proposal moves on.
  zr7test::WriteFileBytes(f.dir / "000120240501100_edited.TS2", "taken");
  f.view.OnSaveTsFile();
  EXPECT_EQ(f.ui.fileRequests.back().initialPath, (f.dir / "000120240501100_edited(1).TS2").string());

  // Replacing a file the picker did not name (its extension changes), and
  // above all the recording itself, is asked first; No writes nothing.
  const std::string recording = zr7test::ReadFileBytes(path).value();
  const std::string copy = zr7test::ReadFileBytes(f.dir / "copy.TS2").value();
  const std::string shownQuestion = path + " is the recording shown. Do you want to replace it with the edited file?";
  struct Case {
    std::string chosen;
    std::string question;
  } cases[] = {
      {(f.dir / "000120240501100").string(), shownQuestion},
      {path, shownQuestion},
      {(f.dir / "copy.TS3").string(), (f.dir / "copy.TS2").string() + " already exists. Do you want to replace it?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::size_t shown = f.ui.messages.size();
    f.ui.saveFiles.push_back(c.chosen);
    f.ui.answers = {MsgResult::No};
    f.view.OnSaveTsFile();
    ASSERT_EQ(f.ui.messages.size(), shown + 1);
    EXPECT_EQ(f.LastMessage()->text, c.question);
    EXPECT_EQ(f.LastMessage()->buttons, MsgButtons::YesNo);
    EXPECT_EQ(zr7test::ReadFileBytes(path), recording);
    EXPECT_EQ(zr7test::ReadFileBytes(f.dir / "copy.TS2"), copy);
  }
  // Yes replaces the recording with the edited file, its toggles written.
  f.ui.saveFiles.push_back(path);
  f.ui.answers = {MsgResult::Yes};
  f.view.OnSaveTsFile();
  CZr7TsFile rewritten;
  ASSERT_TRUE(rewritten.Open(path, false));
  EXPECT_EQ(rewritten.m_head.nch, 5);
  ASSERT_EQ(rewritten.ReadRecord(1), 0);
  EXPECT_EQ(rewritten.m_recInfo.enabled, 0);

  // A target that cannot be written shows why.
  f.ui.saveFiles.push_back((f.dir / "missing" / "copy.TS2").string());
  f.view.OnSaveTsFile();
  ASSERT_NE(f.LastMessage(), nullptr);
  EXPECT_EQ(f.LastMessage()->icon, MsgIcon::Error);
  EXPECT_NE(f.LastMessage()->text.find("missing"), std::string::npos);
}

TEST(TsView, TheHeadDialogCorrectsTheHeadInMemory) {
  TsViewFixture f;
  tsgen::Head head = tstest::TinyHead(5, 8, 100);
  head.hxCoil = "2301";
  head.site = "Old";
  head.exDipole = 80.0f;
  const std::string path = f.Write("000120240501100.TS2", head, 3, [](tsgen::FileSpec& spec) {
    spec.records[1].satellites = 9;
    spec.records[1].temperature = -4;
  });
  f.Open(path);
  ASSERT_EQ(f.File().ReadRecord(1), 0);
  f.view.OnTsFileHeadInfo();  // cancelled: nothing written
  ASSERT_EQ(f.dialogs.tsFileInfoShown.size(), 1u);
  const CTsFileInfoDlg& shown = f.dialogs.tsFileInfoShown[0];
  EXPECT_EQ(shown.m_hxCoil, "2301");
  EXPECT_EQ(shown.m_siteName, "Old");
  EXPECT_EQ(shown.m_exLength, 80.0);
  EXPECT_EQ(shown.m_serial, 7);
  EXPECT_EQ(shown.m_eGain, 10);
  EXPECT_EQ(shown.m_satellites, 9);
  EXPECT_EQ(shown.m_temperature, -4);

  // Texts keep what fits their field with its ending zero, never half a
  // character; a negative length is taken as it is.
  f.dialogs.tsFileInfo = [](CTsFileInfoDlg& d) {
    d.m_hxCoil = "2302";
    d.m_siteName = "A very long site name";
    d.m_operator = "ÄÄÄÄÄÄÄÄ";  // 16 bytes
    d.m_comment = "Moved after the storm";
    d.m_exLength = -25.0;
    d.m_eyLength = 1e300;  // beyond a float: the largest one
    d.m_exAzimuth = 12.5;
    d.m_declination = -3.25;
    d.m_lat = 1.0;  // shown only
    return true;
  };
  f.view.OnTsFileHeadInfo();
  const TsHead& mem = f.File().m_head;
  EXPECT_EQ(CharsToString(mem.hxCoil, 16), "2302");
  EXPECT_EQ(CharsToString(mem.siteName, 16), "A very long sit");
  EXPECT_EQ(CharsToString(mem.operatorName, 16), "ÄÄÄÄÄÄÄ");
  EXPECT_EQ(CharsToString(mem.comment, 32), "Moved after the storm");
  EXPECT_EQ(mem.exDipole, -25.0f);
  EXPECT_EQ(mem.eyDipole, FLT_MAX);
  EXPECT_EQ(mem.exAzimuth, 12.5f);
  EXPECT_EQ(mem.declination, -3.25f);
  EXPECT_EQ(mem.lat, 0.0f);

  // The file changes only when it is saved.
  CZr7TsFile disk;
  ASSERT_TRUE(disk.Open(path, true));
  EXPECT_EQ(CharsToString(disk.m_head.siteName, 16), "Old");
  f.ui.saveFiles.push_back((f.dir / "fixed.TS2").string());
  f.view.OnSaveTsFile();
  ASSERT_TRUE(disk.Open((f.dir / "fixed.TS2").string(), true));
  EXPECT_EQ(CharsToString(disk.m_head.siteName, 16), "A very long sit");
  EXPECT_EQ(disk.m_head.exDipole, -25.0f);
}

// A site whose TS files are a.TS1 (1023 bytes), a missing file, b.TS1 (511
// bytes) and two TS files of one box a minute apart.
struct SiteFilesFixture : TsViewFixture {
  SiteFilesFixture() {
    zr7test::WriteFileBytes(dir / "a.TS1", std::string(1023, 'a'));
    zr7test::WriteFileBytes(dir / "b.TS1", std::string(511, 'b'));
    tsgen::Head head = tstest::TinyHead(5, 8, 192000);
    const std::string first = Write("000120240501100.TS1", head, 3);
    head.minute = 1;
    const std::string second = Write("000120240501101.TS1", head, 3);
    CMtStn site = MakeSite("", 45.5, 7.25, 1);
    site.m_fileNames = {(dir / "a.TS1").string(), (dir / "gone.TS1").string(), (dir / "b.TS1").string(), first,
                        second};
    doc.Work().SetSites({site});
  }
};

TEST(TsView, TheSiteFileListShowsTheFiles) {
  SiteFilesFixture f;
  CCheckCurSiteTsDlg dialog(f.doc, f.doc.GetCurTsFiles());
  EXPECT_EQ(dialog.Title(), "Site1  Time Series Files");
  const std::vector<TsFileGridRow> rows = dialog.Rows();
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0].number, 1);
  EXPECT_EQ(rows[0].name, "a.TS1");
  EXPECT_EQ(rows[0].folder, f.dir.path().string());
  EXPECT_EQ(rows[0].sizeKb, 1);
  EXPECT_FALSE(rows[1].exists);
  EXPECT_EQ(rows[1].name, "gone.TS1");
  EXPECT_TRUE(rows[2].exists);
  EXPECT_EQ(rows[2].sizeKb, 0);
  fs::resize_file(f.dir / "a.TS1", 1048576000);  // sparse: no disk space taken
  EXPECT_EQ(dialog.Rows()[0].sizeKb, 1024000);

  // Titles and "Combine" by display mode and file count.
  struct Case {
    int mode;
    std::size_t files;
    const char* title;
    bool combine;
  } cases[] = {
      {0, 5, "Site1  Time Series Files", true},
      {9, 1, "Site1  Time Series Files", false},
      {11, 5, "Check Current Parallel Noise Test Time Series", false},
      {12, 5, "Check Current Short Circuit Noise Test Time Series", false},
  };
  for (const Case& c : cases) {
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    std::vector<std::string> files = f.doc.Sites()[0].m_fileNames;
    files.resize(c.files);
    const CCheckCurSiteTsDlg d(f.doc, files);
    EXPECT_EQ(d.Title(), c.title);
    EXPECT_EQ(d.CombineEnabled(), c.combine);
  }
}

TEST(TsView, TheSiteFileListSelectsOpensCombinesAndCopies) {
  SiteFilesFixture f;
  CCheckCurSiteTsDlg dialog(f.doc, f.doc.GetCurTsFiles());
  for (const int row : {0, 6, 20}) dialog.OnGridClick(row);  // the header and the spare rows
  EXPECT_EQ(dialog.m_nSel, 0);
  EXPECT_FALSE(dialog.OnGridDblClk(7));
  dialog.OnGridClick(2);
  EXPECT_FALSE(dialog.OnOK());  // the missing file
  ASSERT_NE(f.LastMessage(), nullptr);
  EXPECT_EQ(f.LastMessage()->text, (f.dir / "gone.TS1").string() + " does not exist!");
  EXPECT_EQ(dialog.m_nSel, 1);
  EXPECT_TRUE(dialog.OnGridDblClk(3));
  dialog.m_nSel = 9;
  EXPECT_EQ(dialog.GetSelFile(), (f.dir / "a.TS1").string());

  // "Combine" joins the two TS files of the box under the site's name.
  dialog.OnCombine();
  EXPECT_TRUE(fs::exists(f.dir / "Site1_000120240501100.TS1"));
  CZr7TsFile combined;
  ASSERT_TRUE(combined.Open((f.dir / "Site1_000120240501100.TS1").string(), true));
  EXPECT_EQ(combined.m_head.nrec, 6);

  // "Copy To..." replaces a file of the same name in the folder.
  fs::create_directory(f.dir / "stick");
  zr7test::WriteFileBytes(f.dir / "stick" / "b.TS1", "old");
  f.ui.folders.push_back((f.dir / "stick").string());
  dialog.OnCopyTo();
  EXPECT_EQ(fs::file_size(f.dir / "stick" / "b.TS1"), 511u);
  EXPECT_TRUE(fs::exists(f.dir / "stick" / "000120240501101.TS1"));

  // The command opens the chosen file and plays it; the title stays.
  EXPECT_TRUE(f.Enabled(Cmd::CheckCurSiteTs));
  f.dialogs.checkCurSiteTs = [](CCheckCurSiteTsDlg& d) { return d.OnGridDblClk(5); };
  f.view.OnCheckCurSiteTs();
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 10);
  EXPECT_EQ(f.File().m_path, (f.dir / "000120240501101.TS1").string());
  EXPECT_EQ(f.File().m_curRec, 0);
  EXPECT_TRUE(f.doc.m_bPlaying);
  EXPECT_EQ(f.host.timers.count(CZr7ProView::kPlayTimer), 1u);
  EXPECT_EQ(f.doc.GetTitle(), "Untitled");
  // Without files of the current site the command is disabled.
  f.doc.Work().ClearSites();
  EXPECT_FALSE(f.Enabled(Cmd::CheckCurSiteTs));
}

TEST(TsView, UnusedRemoteFilesAreMovedOrLeftForDeletion) {
  TsViewFixture f;
  const std::string a = f.WriteSmall("a.TS2");
  const std::string b = f.WriteSmall("b.TS2");
  CDelRmtFileDlg dialog(f.ui, {a, b, (f.dir / "gone.TS2").string()});
  f.ui.answers = {MsgResult::No, MsgResult::Yes};
  EXPECT_FALSE(dialog.OnOK());
  EXPECT_TRUE(dialog.OnOK());
  EXPECT_EQ(f.ui.messages[0].text, " Do You Want Delete Unused Remote Reference Files?");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Question);
  EXPECT_EQ(f.ui.messages[0].defaultButton, MsgResult::No);  // Enter keeps the recordings

  dialog.OnMoveFiles();  // no folder chosen
  EXPECT_EQ(dialog.Paths().size(), 3u);
  fs::create_directory(f.dir / "unused");
  f.ui.folders.push_back((f.dir / "unused").string());
  dialog.OnMoveFiles();
  EXPECT_TRUE(dialog.Paths().empty());  // nothing left to delete
  EXPECT_TRUE(fs::exists(f.dir / "unused" / "a.TS2"));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_EQ(f.LastMessage()->text, "Failed to move " + (f.dir / "gone.TS2").string() + "\n");
}

TEST(TsView, TheShownRecordIsExportedAsText) {
  TsViewFixture f;
  // Only the time-series page shows a record to save: elsewhere the command is greyed.
  EXPECT_FALSE(f.Enabled(Cmd::SaveRecordAscii));
  f.doc.OnSaveRecordToAscii();  // mode 0: nothing at all
  EXPECT_TRUE(f.ui.fileRequests.empty());
  EXPECT_TRUE(f.ui.messages.empty());

  f.doc.m_nDisplayMode = DisplayMode{10};
  EXPECT_TRUE(f.Enabled(Cmd::SaveRecordAscii));
  f.doc.OnSaveRecordToAscii();  // no record shown
  ASSERT_NE(f.LastMessage(), nullptr);
  EXPECT_EQ(f.LastMessage()->text, "No Time Series Record to Save!");

  f.Open(f.Write("a.TS2", tstest::TinyHead(2, 3, 100), 2));
  ASSERT_EQ(f.File().ReadRecord(1), 0);
  const fs::path target = f.dir / "record.txt";
  f.ui.saveFiles.push_back(target.string());
  ASSERT_TRUE(f.router.Execute(Cmd::SaveRecordAscii));
  const FileDialogRequest& request = f.ui.fileRequests.back();
  EXPECT_EQ(request.initialPath, f.dir.path().string());  // beside the record's file
  EXPECT_EQ(request.filter, "ASCII File (*.txt)|*.txt|All Files (*.*)|*.*||");
  EXPECT_EQ(request.defaultExt, "txt");
  EXPECT_EQ(zr7test::ReadFileBytes(target),
            "3\r\n1.000000000000e+03, 1.001000000000e+03\r\n1.010000000000e+03, 1.011000000000e+03\r\n"
            "1.020000000000e+03, 1.021000000000e+03\r\n");

  const std::size_t shown = f.ui.messages.size();
  f.ui.saveFiles.push_back((f.dir / "missing" / "record.txt").string());
  f.doc.OnSaveRecordToAscii();
  ASSERT_EQ(f.ui.messages.size(), shown + 1);
  EXPECT_EQ(f.LastMessage()->text, "Failed to write " + (f.dir / "missing" / "record.txt").string());
}

}  // namespace

namespace {

TEST(TsView, PreviousAndNextStopPlaybackAndStepOneRecord) {
  TsViewFixture f;
  f.doc.m_nDisplayMode = DisplayMode{10};
  EXPECT_FALSE(f.Enabled(Cmd::NextStation));  // no file open
  f.Open(f.WriteSmall());
  ASSERT_EQ(f.File().m_curRec, 0);
  EXPECT_TRUE(f.Enabled(Cmd::PrevStation));
  EXPECT_TRUE(f.Enabled(Cmd::NextStation));
  f.view.OnPlayTs();
  ASSERT_TRUE(f.doc.m_bPlaying);
  ASSERT_TRUE(f.router.Execute(Cmd::NextStation));
  EXPECT_FALSE(f.doc.m_bPlaying);
  EXPECT_EQ(f.File().m_curRec, 1);
  f.view.OnTimer(CZr7ProView::kPlayTimer);  // a tick after the stop reads nothing
  EXPECT_EQ(f.File().m_curRec, 1);
  f.router.Execute(Cmd::NextStation);
  EXPECT_EQ(f.File().m_curRec, 2);
  const size_t shown = f.ui.messages.size();
  f.router.Execute(Cmd::NextStation);  // past the last record: it stays
  EXPECT_EQ(f.File().m_curRec, 2);
  f.router.Execute(Cmd::PrevStation);
  f.router.Execute(Cmd::PrevStation);
  EXPECT_EQ(f.File().m_curRec, 0);
  f.router.Execute(Cmd::PrevStation);
  EXPECT_EQ(f.File().m_curRec, 0);
  EXPECT_EQ(f.ui.messages.size(), shown);
}

}  // namespace
