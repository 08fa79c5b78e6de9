// The windows of the box dialogs on the offscreen platform: what the download
// window shows and reads back, the parameter window's checks and schedule
// edits, the progress window's text and "Abort", and the relay that brings
// the box link's notifications to the user-interface thread, and the wait
// window of the box link's jobs. No box is contacted: the documents' box
// links never reach anything.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <thread>

#include "App/ui/AcqPrmWindow.h"
#include "App/ui/BoxLinkRelay.h"
#include "App/ui/DownloadProgressWindow.h"
#include "App/ui/FtpDownloadWindow.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/TimeHelpers.h"
#include "platform/qt/QtWait.h"
#include "support/BoxTestKit.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

QString Cell(const CLumGrid& grid, int row, int column) { return QString::fromStdString(grid.GetItemText(row, column)); }

TEST(DownloadWindow, ShowsTheTableAndTheControlsOfItsLogic) {
  TestApp();
  DocFixture f;
  f.doc.m_boxLink = UnreachableLink();
  CFtpDownloadDlg logic(*f.doc.m_boxLink, f.ui, "/data/survey/", 12, true);
  FtpDownloadWindow window(logic, f.ui, nullptr, nullptr);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Zr7 Data File Download");
  EXPECT_EQ(window.FolderEdit()->text(), "/data/survey/");
  EXPECT_EQ(window.IntervalEdit()->text(), "12");
  EXPECT_TRUE(window.TodayOnlyCheck()->isChecked());
  EXPECT_TRUE(window.LocalTimeCheck()->isChecked());
  CLumGrid& grid = *window.Grid();
  const char* headers[] = {"No.", "File Name", "File Status", "Acq. Time", "File Size(KB)"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(Cell(grid, 0, c), headers[c]);
  EXPECT_EQ(grid.columnWidth(1), 180);

  const std::vector<DownloadGridRow> two = {
      {1, "0001202405041200.TS3", "Acquing...", 0xFF0000, "2024-05-04 12:00:00", 1234567},
      {2, "0001202405041205.TS3", "", 0, "2024-05-04 12:05:00", 0}};
  window.ShowRows(two, 15);
  EXPECT_EQ(grid.GetRowCount(), 1 + 2 + 15);
  EXPECT_EQ(Cell(grid, 1, 0), "1");
  EXPECT_EQ(Cell(grid, 1, 2), "Acquing...");
  EXPECT_EQ(grid.item(0, 2)->foreground().color(), QColor(255, 0, 0));
  EXPECT_EQ(Cell(grid, 1, 4), "1,234,567");
  EXPECT_EQ(Cell(grid, 2, 2), "");
  EXPECT_EQ(Cell(grid, 2, 3), "2024-05-04 12:05:00");
  window.ShowRows({two[1]}, 15);  // a shorter list leaves nothing of the longer one
  EXPECT_EQ(grid.GetRowCount(), 1 + 1 + 15);
  EXPECT_EQ(Cell(grid, 1, 1), "0001202405041205.TS3");
  EXPECT_EQ(Cell(grid, 2, 1), "");

  grid.SetSelectedRange(1, 1, 1, 4);
  EXPECT_EQ(window.SelectedGridRows(), std::make_pair(1, 1));
  grid.clearSelection();
  EXPECT_EQ(window.SelectedGridRows(), std::make_pair(-1, -1));

  // The rows Download and Delete take are the rows shown selected: after a
  // click on row 1 and a Ctrl+click on row 3 (or a Shift+click) the rows
  // from the first to the last taken are the rows shown selected, row 2
  // included.
  window.ShowRows({two[0], two[1], {3, "0001202405041210.TS3", "", 0, "2024-05-04 12:10:00", 0}}, 15);
  const auto at = [&grid](int row) { return grid.visualRect(grid.model()->index(row - 1, 1)).center(); };
  for (const Qt::KeyboardModifier second : {Qt::ControlModifier, Qt::ShiftModifier}) {
    SCOPED_TRACE(second == Qt::ControlModifier ? "Ctrl+click" : "Shift+click");
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, at(1));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, second, at(3));
    const auto [first, last] = window.SelectedGridRows();
    EXPECT_EQ(last, 3);
    for (int row = 1; row <= 3; ++row) {
      EXPECT_EQ(grid.item(row - 1, 1)->isSelected(), row >= first && row <= last) << "row " << row;
    }
  }
  grid.clearSelection();

  DownloadControls on;
  on.refresh = true;
  on.download = true;
  on.interval = false;
  window.EnableControls(on);
  EXPECT_TRUE(window.Button("Refresh")->isEnabled());
  EXPECT_TRUE(window.Button("Download")->isEnabled());
  EXPECT_FALSE(window.Button("Download All")->isEnabled());
  EXPECT_FALSE(window.Button("Download All in Background")->isEnabled());
  EXPECT_FALSE(window.IntervalEdit()->isEnabled());
  EXPECT_TRUE(window.Button("Hide")->isEnabled());

  // The site gap is checked on every change: 1 to 120 minutes.
  window.IntervalEdit()->setText("0");
  EXPECT_FALSE(window.UpdateData(true));
  EXPECT_EQ(f.ui.messages.back().text, "Enter an integer between 1 and 120.");
  window.IntervalEdit()->setText("45");
  window.FolderEdit()->setText("/elsewhere");
  EXPECT_TRUE(window.UpdateData(true));
  EXPECT_EQ(logic.m_siteGapMinutes, 45);
  EXPECT_EQ(logic.m_folder, "/elsewhere");
  emit window.IntervalEdit()->textEdited("45");
  EXPECT_EQ(f.doc.m_boxLink->SiteGapMinutes(), 45);

  window.Button("Hide")->click();
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_FALSE(logic.EndedForBackground());
}

// "Acq. Time" names the zone of each file's start, local or UTC as "Local
// Time" says, and reads in full with it.
TEST(DownloadWindow, AcquisitionTimesNameTheirZoneAndReadInFull) {
  TestApp();
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  DocFixture f;
  f.doc.m_boxLink = UnreachableLink();
  CFtpDownloadDlg logic(*f.doc.m_boxLink, f.ui, "/data/survey/", 12, true);
  FtpDownloadWindow window(logic, f.ui, nullptr, nullptr);
  window.show();
  RemoteList list;
  auto file = std::make_shared<CFTPFileStatus>();
  file->m_name = "0001202405041200.TS3";
  file->m_startTime = TsNameToTime(file->m_name);
  list.push_back(file);
  const struct {
    bool local;
    const char* shown;
  } cases[] = {{true, "2024-05-04 17:30:00 UTC+5:30"}, {false, "2024-05-04 12:00:00 UTC"}};
  for (const auto& c : cases) {
    window.ShowRows(MakeDownloadGridRows(list, c.local), 15);
    EXPECT_EQ(Cell(*window.Grid(), 1, 3), c.shown);
    std::string why;
    EXPECT_TRUE(ColumnShowsWhole(window.Grid(), 3, &why)) << why;
  }
}

TEST(AcqPrmWindow, ChecksItsFieldsAndFollowsTheMode) {
  TestApp();
  struct Case {
    const char* name;
    const char* label;
    const char* text;
    int mode;  // the mode item picked before saving
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"site name of 16 characters", "Site Name:", "ABCDEFGHIJKLMNOP", 0, nullptr},
      {"site name of 17 characters", "Site Name:", "ABCDEFGHIJKLMNOPQ", 0, "Enter no more than 16 characters."},
      {"file of 1 minute", "File Minute:", "1", 0, "Enter an integer between 2 and 60."},
      {"a week of acquisition", "Acq. Minute:", "10080", 0, nullptr},
      {"a comma in a length", "Ex Length(m):", "50,5", 0, "Enter a number."},
      {"hour 24 by schedule", "Sched. Start Hour:", "24", 1, "Enter an integer between 0 and 23."},
      {"hour 24 unused in manual mode", "Sched. Start Hour:", "24", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.doc.m_boxLink = UnreachableLink();
    CZr7AcqPrmDlg logic(f.doc);  // the failed-read defaults
    AcqPrmWindow window(logic, f.ui, nullptr);
    window.show();
    EXPECT_EQ(window.windowTitle(), "ZR7 Data Acquisition Parameters");
    EXPECT_EQ(window.Combo("Line Freq.:")->currentText(), "50");
    EXPECT_EQ(window.Combo("Ts1 Rec. Length:")->currentText(), "16k");
    EXPECT_EQ(window.Combo("Rec. Channels:")->currentText(), "5");
    EXPECT_EQ(window.Combo("Mode:")->currentText(), "Manual");
    EXPECT_EQ(window.Edit("Acq. Minute:")->text(), "600");
    EXPECT_EQ(window.Edit("Ex Length(m):")->text(), "50");
    EXPECT_FALSE(window.Button("Read Prm. From Zr7")->isEnabled());
    EXPECT_FALSE(window.Button("Reset Parameters in Zr7")->isEnabled());
    EXPECT_TRUE(window.Button("Read Prm. File...")->isEnabled());
    EXPECT_FALSE(window.Edit("Sched. Start Hour:")->isEnabled());

    window.Combo("Mode:")->setCurrentIndex(c.mode);
    emit window.Combo("Mode:")->activated(c.mode);
    EXPECT_EQ(window.Edit("Sched. Start Minute:")->isEnabled(), c.mode == 1);
    window.Edit(c.label)->setText(c.text);
    EXPECT_EQ(window.UpdateData(true), c.refusal == nullptr);
    if (c.refusal) {
      ASSERT_FALSE(f.ui.messages.empty());
      EXPECT_EQ(f.ui.messages.back().text, c.refusal);
    } else {
      logic.ControlsToPrm();
      EXPECT_EQ(logic.m_prm.SchedHour(), 0);  // a disabled schedule keeps the record's
      EXPECT_EQ(logic.m_prm.AcqMode(), c.mode);
    }
  }
}

TEST(ProgressWindow, TextOfTheAmountRateAndTimeLeft) {
  const struct {
    int64_t done, total;
    double seconds;
    const char* text;
    double idle = 0.0;
  } cases[] = {
      {500, 1000, 1.0, "500 Bytes from 1000 Bytes transferred (500 Bytes/sec). Remaining time: 1 sec"},
      {2048 * 1024, 10240 * 1024, 2.0,
       "2048 KB from 10240 KB transferred (1024 KB/sec). Remaining time: 8 sec"},
      {1024 * 1024, 200 * 1024 * 1024, 1.0,
       "1024 KB from 204800 KB transferred (1024 KB/sec). Remaining time: 3 min"},
      {1024, 4096, 1.0, "1 KB from 4 KB transferred (1024 Bytes/sec). Remaining time: 3 sec"},
      {0, 4096, 0.0, "0 KB from 4 KB transferred (0 Bytes/sec)."},
      // Nothing moved for a while: that, instead of a time from the rate.
      {100 * 1024, 36 * 1024 * 1024, 20.0, "100 KB from 36864 KB transferred (stalled for 12 sec).", 12.0},
      {100 * 1024, 36 * 1024 * 1024, 20.0,
       "100 KB from 36864 KB transferred (5 KB/sec). Remaining time: 122 min", 4.9},
      // A rate far too low gives no time in numbers (it read 77914432 min).
      {1024, 36 * 1024 * 1024, 3600.0,
       "1 KB from 36864 KB transferred (0 Bytes/sec). Remaining time: more than a day"},
  };
  for (const auto& c : cases) EXPECT_EQ(TransferText(c.done, c.total, c.seconds, c.idle), c.text);
}

TEST(ProgressWindow, SaysStalledWhileNothingMoves) {
  TestApp();
  int64_t nowMs = 0;
  DownloadProgressWindow window(nullptr, [] {}, nullptr);
  window.SetClock([&] { return nowMs; });
  window.OnTransferStarted("/Data/0001202405041200.TS3", "/local/0001202405041200.TS3", 36 * 1024 * 1024);
  nowMs = 2000;
  window.OnTransferProgress(100 * 1024, -1);
  EXPECT_EQ(window.AmountLabel()->text(), "100 KB from 36864 KB transferred (50 KB/sec). Remaining time: 12 min");
  nowMs = 14000;  // the box sends nothing more; libcurl still reports
  window.OnTransferProgress(100 * 1024, -1);
  EXPECT_EQ(window.AmountLabel()->text(), "100 KB from 36864 KB transferred (stalled for 12 sec).");
  nowMs = 62000;  // no notification at all: the window's own refresh
  window.RefreshAmount();
  EXPECT_EQ(window.AmountLabel()->text(), "100 KB from 36864 KB transferred (stalled for 60 sec).");
  nowMs = 63000;  // bytes move again
  window.OnTransferProgress(200 * 1024, -1);
  EXPECT_TRUE(window.AmountLabel()->text().startsWith("200 KB from 36864 KB transferred (3 KB/sec). Remaining time: "))
      << window.AmountLabel()->text().toStdString();
}

TEST(ProgressWindow, AbortAsksTheOwnerAndWaitsForTheRunToEnd) {
  TestApp();
  std::promise<BoxResult> promise;
  std::future<BoxResult> run = promise.get_future();
  int aborts = 0;
  DownloadProgressWindow window(nullptr, [&] {
    ++aborts;
    promise.set_value(BoxResult{false, {}, "stopped", {}});
  }, nullptr);
  EXPECT_EQ(window.windowTitle(), "Download Zr7 Files...");
  window.OnTransferStarted("/Data/0001202405041200.TS3", "/local/0001202405041200.TS3", 4096);
  window.OnTransferProgress(1024, -1);  // no total from the box: the listed size
  EXPECT_EQ(window.SourceLabel()->text(), "Source: /Data/0001202405041200.TS3");
  EXPECT_EQ(window.TargetLabel()->text(), "Target: /local/0001202405041200.TS3");
  EXPECT_EQ(window.Bar()->value(), 250);
  EXPECT_TRUE(window.AmountLabel()->text().startsWith("1 KB from 4 KB transferred ("));
  // A window closed by the driver's bound ends the run as a failure instead
  // of waiting for a result that never comes.
  QObject::connect(&window, &QDialog::finished, [&] {
    if (aborts == 0) promise.set_value(BoxResult{false, {}, "closed without abort", {}});
  });
  ModalDriver driver([&](QWidget* modal) {
    if (modal != &window || !window.AbortButton()->isEnabled()) return false;
    window.AbortButton()->click();
    window.AbortButton()->click();  // once is enough
    return true;
  });
  const BoxResult result = window.Run(run);
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(aborts, 1);
  EXPECT_EQ(result.detail, "stopped");
  EXPECT_FALSE(window.isVisible());
}

TEST(BoxLinkRelay, BringsWorkerNotificationsToTheWindowThread) {
  QApplication& app = TestApp();
  std::unique_ptr<CBoxLink> link = UnreachableLink();
  BoxLinkRelay relay(*link, nullptr);
  QObject window;  // lives on this thread, as the windows do
  std::vector<QString> lines;
  std::vector<qint64> progress;
  QObject::connect(&relay, &BoxLinkRelay::ProtocolLine, &window, [&](const QString& l) { lines.push_back(l); });
  QObject::connect(&relay, &BoxLinkRelay::TransferProgress, &window,
                   [&](qint64 done, qint64) { progress.push_back(done); });
  std::thread worker([&] {
    relay.OnProtocolLine(FtpLogKind::Command, "PASS **********");
    for (int64_t done = 1; done <= 1000; ++done) relay.OnTransferProgress(done, 1000);
  });
  worker.join();
  EXPECT_TRUE(lines.empty());  // queued: nothing arrives before the event loop runs
  app.processEvents();
  EXPECT_EQ(lines, std::vector<QString>{"PASS **********"});
  // A burst is thinned out; the end of the file always arrives.
  ASSERT_FALSE(progress.empty());
  EXPECT_LT(progress.size(), 20u);
  EXPECT_EQ(progress.back(), 1000);
}

// A wait for the box keeps the program answering; what the user clicks or
// types meanwhile in another window is dropped, never run once the wait is
// over (as it was when the window froze and replayed its queue); after a
// moment the wait window names what it waits for, and "Cancel" ends it.
TEST(BoxWait, KeepsTheProgramAnsweringDropsInputAndCancels) {
  QApplication& app = TestApp();
  BusyWindow busy("Download");  // the program's own timers go on
  QWidget& other = busy.window;
  QPushButton* button = busy.button;
  const int& clicks = busy.clicks;
  const int& ticks = busy.ticks;

  // Clicks and keys before the wait window shows, and while it shows.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(button, Qt::Key_Space);
  });
  std::string shownText;
  bool earlyInputDropped = false;
  ModalDriver driver([&](QWidget* modal) {
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (!wait) return false;
    earlyInputDropped = clicks == 0;
    shownText = wait->TextLabel()->text().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(&other, Qt::Key_Return);
    QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
    return true;
  });
  const bool done = WaitUntil(&other, "Listing the files of Zr7...", [] { return false; });
  EXPECT_FALSE(done);
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(earlyInputDropped);
  EXPECT_EQ(shownText, "Listing the files of Zr7...");
  EXPECT_GT(ticks, 0);
  EXPECT_FALSE(WaitGoingOn());
  app.processEvents();
  EXPECT_EQ(clicks, 0);
  // Once the wait is over the window takes input again.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);

  // A quick job shows no window: it ends before the window's moment.
  bool sawWindow = false;
  ModalDriver watcher([&](QWidget* modal) {
    sawWindow = sawWindow || dynamic_cast<WaitWindow*>(modal) != nullptr;
    return false;
  }, std::chrono::seconds(5));
  int polls = 0;
  EXPECT_TRUE(WaitUntil(&other, "Looking for Zr7...", [&] { return ++polls > 3; }));
  EXPECT_FALSE(sawWindow);
}

// A box wait shows what moves (the seconds waited); a Return, an Enter or a
// Space typed into it stops nothing, since "Cancel" is no default button and
// never takes the focus; Escape presses it.
TEST(BoxWait, ShowsTheSecondsWaitedAndOnlyAClickOrEscapeCancels) {
  TestApp();
  BusyWindow busy("Download");
  std::vector<std::string> moving;
  bool typed = false;
  bool cancelledByKey = true;
  ModalDriver driver([&](QWidget* modal) {
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (!wait || !wait->isVisible()) return false;
    const std::string now = wait->MovingLabel()->isVisible() ? wait->MovingLabel()->text().toStdString() : "";
    if (moving.empty() || moving.back() != now) moving.push_back(now);
    if (!typed) {
      EXPECT_FALSE(wait->CancelButton()->isDefault());
      EXPECT_NE(wait->focusWidget(), wait->CancelButton());
      for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        QWidget* focus = wait->focusWidget();
        QTest::keyClick(focus ? focus : wait, key);
      }
      cancelledByKey = wait->CancelPressed();
      typed = true;
    }
    // The time moves on: a second is counted before Escape ends the wait.
    if (now != "1 s waited") return false;
    QTest::keyClick(wait, Qt::Key_Escape);
    return true;
  });
  const bool done = WaitUntil(&busy.window, "Reading the parameters of Zr7...", [] { return false; });
  EXPECT_FALSE(done);
  EXPECT_TRUE(driver.Done());
  EXPECT_FALSE(cancelledByKey);
  ASSERT_FALSE(moving.empty());
  for (const std::string& m : moving) EXPECT_TRUE(m == "0 s waited" || m == "1 s waited") << m;
  EXPECT_EQ(moving.back(), "1 s waited");
}

}  // namespace
