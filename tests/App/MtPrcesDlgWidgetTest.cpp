// The processing windows on the offscreen platform: the processing dialog
// shows its logic's table and state and forwards edits, and the progress
// window keeps the program answering while the jobs run.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>

#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/ui/LumGrid.h"
#include "App/ui/MtPrcesDlgWidget.h"
#include "App/ui/QtDocDialogs.h"
#include "platform/qt/QtWait.h"
#include "support/QtTestApp.h"
#include "support/ScriptedUiServices.h"
#include "support/TestSupport.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TwoBoxes(const fs::path& dir) {
  std::vector<std::string> files;
  for (uint16_t serial : {12, 13}) {
    tsgen::Head head = tstest::TinyHead();
    head.serial = serial;
    const fs::path path = dir / ("box" + std::to_string(serial) + ".TS2");
    tstest::WritePattern(path, head, 2);
    files.push_back(path.string());
  }
  return files;
}

TEST(MtPrcesWindow, ShowsTheTableAndForwardsEdits) {
  TestApp();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(window.windowTitle(), "Add Zr7 Ts Files For MT Processing");
  EXPECT_EQ(grid->GetColumnCount(), 23);
  EXPECT_EQ(grid->GetRowCount(), 15);
  EXPECT_EQ(grid->GetItemText(0, 1), "File Name ");
  EXPECT_EQ(grid->GetItemText(1, 1), "box12.TS2");
  EXPECT_EQ(grid->GetItemText(2, 3), "13");
  EXPECT_EQ(grid->GetItemText(3, 1), "");
  // Every header reads in full: its column is wider than its text.
  const QFontMetrics metrics(grid->horizontalHeader()->font());
  for (int c = 0; c < grid->GetColumnCount(); ++c) {
    const QString header = QString::fromStdString(grid->GetItemText(0, c)).trimmed();
    EXPECT_GT(grid->columnWidth(c), metrics.horizontalAdvance(header) + 4) << header.toStdString();
  }
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.GpsErrEdit()->text(), "10");
  EXPECT_EQ(window.RefTypeGroup()->checkedId(), 1);
  EXPECT_EQ(window.SiteRuleGroup()->checkedId(), 1);

  // A refused length shows the stored one again; an accepted one is stored.
  grid->SetItemText(1, 7, "-5");
  emit grid->EndEdit(1, 7);
  QApplication::processEvents();
  EXPECT_EQ(grid->GetItemText(1, 7), "50.0");
  grid->SetItemText(1, 7, "75");
  emit grid->EndEdit(1, 7);
  QApplication::processEvents();
  EXPECT_EQ(grid->GetItemText(1, 7), "75.0");
  EXPECT_EQ(dlg.m_heads[0].m_exDipole, 75.0);

  // The second box becomes the remote one: the choice of reference follows.
  grid->SetItemText(2, 2, "Remote");
  emit grid->ComboCloseUp(2, 2);
  QApplication::processEvents();
  EXPECT_EQ(window.RefTypeGroup()->checkedId(), 4);
  EXPECT_EQ(grid->GetItemText(1, 2), "Base");
  EXPECT_EQ(grid->GetItemText(2, 2), "Remote");
}

// "Delete File" removes the file of the row the table shows selected, as the
// user selected it with the mouse or the keys; while no one file's row is
// selected (a header click, Ctrl+A, a drag, a spare row, a row taken out of
// the selection) it is greyed and removes nothing.
TEST(MtPrcesWindow, DeleteFileRemovesTheFileShownSelected) {
  TestApp();
  zr7test::TempDir dir;
  std::vector<std::string> files = TwoBoxes(dir.path());
  {
    tsgen::Head head = tstest::TinyHead();
    head.serial = 14;
    const fs::path path = dir.path() / "box14.TS2";
    tstest::WritePattern(path, head, 2);
    files.push_back(path.string());
  }
  using G = TableGesture;
  const struct Case {
    std::vector<std::pair<G, int>> gestures;
    std::vector<std::string> left;  // the files listed after "Delete File"
  } cases[] = {
      {{{G::ClickRow, 2}}, {"box12.TS2", "box14.TS2"}},
      {{{G::ClickRow, 1}, {G::Down, 0}, {G::Down, 0}}, {"box12.TS2", "box13.TS2"}},
      {{{G::ClickRow, 2}, {G::Header, 0}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 3}, {G::CtrlA, 0}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::DragToRow, 2}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 2}, {G::ClickRow, 6}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
      {{{G::ClickRow, 2}, {G::CtrlClickRow, 2}}, {"box12.TS2", "box13.TS2", "box14.TS2"}},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [g, row] : c.gestures) trace += std::string(GestureName(g)) + " " + std::to_string(row) + "; ";
    SCOPED_TRACE(trace);
    ScriptedUiServices ui;
    CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, files);
    MtPrcesDlgWidget window(dlg, ui, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    CLumGrid* grid = window.Grid();
    ASSERT_EQ(grid->GetItemText(3, 1), "box14.TS2");
    for (const auto& [g, row] : c.gestures) MakeTableGesture(grid, g, row);
    EXPECT_EQ(window.DeleteButton()->isEnabled(), c.left.size() == 2u);
    QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
    std::vector<std::string> left;
    for (size_t i = 0; i < dlg.FileCount(); ++i) left.push_back(grid->GetItemText(static_cast<int>(i) + 1, 1));
    EXPECT_EQ(left, c.left);
  }
}

// The highlight of the file table goes with its file: after "Add Ts Files..."
// has put another file on its row, the highlighted file is still the one the
// user clicked, and "Delete File" removes it; after "Clear Ts Files" nothing
// is highlighted, also once files are added again.
TEST(MtPrcesWindow, TheHighlightFollowsItsFileWhenTheListChanges) {
  TestApp();
  zr7test::TempDir dir;
  std::map<int, std::string> box;
  for (uint16_t serial : {12, 13, 14}) {
    tsgen::Head head = tstest::TinyHead();
    head.serial = serial;
    const fs::path path = dir.path() / ("box" + std::to_string(serial) + ".TS2");
    tstest::WritePattern(path, head, 2);
    box[serial] = path.string();
  }
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, {box[12], box[14]});
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  CLumGrid* grid = window.Grid();
  const auto listed = [&] {
    std::vector<std::string> names;
    for (size_t i = 0; i < dlg.FileCount(); ++i) names.push_back(grid->GetItemText(static_cast<int>(i) + 1, 1));
    return names;
  };
  ASSERT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box14.TS2"}));
  MakeTableGesture(grid, TableGesture::ClickRow, 2);  // box14

  // Box 13 takes row 2; the highlight moves on with box 14.
  ui.openFiles.push_back({box[13]});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  ASSERT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box13.TS2", "box14.TS2"}));
  EXPECT_EQ(grid->SelectedRow(), 3);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(listed(), (std::vector<std::string>{"box12.TS2", "box13.TS2"}));
  // The file is gone, and so is its highlight.
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_FALSE(window.DeleteButton()->isEnabled());

  // Cleared, then filled again: no file is highlighted, none is deleted.
  MakeTableGesture(grid, TableGesture::ClickRow, 2);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.ClearButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.FileCount(), 0u);
  EXPECT_EQ(grid->SelectedRow(), 0);
  ui.openFiles.push_back({box[12], box[13], box[14]});
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  ASSERT_EQ(dlg.FileCount(), 3u);
  EXPECT_EQ(grid->SelectedRow(), 0);
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  QTest::mouseClick(window.DeleteButton(), Qt::LeftButton);
  EXPECT_EQ(dlg.FileCount(), 3u);
}

// While it lasts, this thread may not pass over a file's permissions, as a
// user other than root cannot (the capabilities that let root read any file
// are taken out of the thread's effective set, and given back at the end).
class ScopedNoReadOverride {
 public:
  ScopedNoReadOverride() {
    if (::syscall(SYS_capget, &m_head, m_saved) != 0) return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) lowered[cap / 32].effective &= ~(1u << (cap % 32));
    m_lowered = ::syscall(SYS_capset, &m_head, lowered) == 0;
  }
  ~ScopedNoReadOverride() {
    if (m_lowered) (void)::syscall(SYS_capset, &m_head, m_saved);
  }
  ScopedNoReadOverride(const ScopedNoReadOverride&) = delete;
  ScopedNoReadOverride& operator=(const ScopedNoReadOverride&) = delete;

 private:
  __user_cap_header_struct m_head{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2] = {};
  bool m_lowered = false;
};

// A coil file that cannot be read (mode 000) greys OK with a note that says
// why, as a missing coil file does, and OK at once once it can be read.
TEST(MtPrcesWindow, AnUnreadableCoilFileGreysOkAndSaysWhy) {
  TestApp();
  zr7test::TempDir dir;
  const fs::path cal = dir.path() / "cal";
  fs::create_directories(cal);
  for (const char* id : {"H1", "H2", "H3"}) ASSERT_TRUE(zr7test::WriteFileBytes(cal / (std::string(id) + ".rsp"), "x"));
  const fs::path locked = cal / "H3.rsp";
  fs::permissions(locked, fs::perms::none);
  tsgen::Head head = tstest::TinyHead(5);
  head.serial = 12;
  head.hxCoil = "H1";
  head.hyCoil = "H2";
  head.hzCoil = "H3";
  const fs::path file = dir.path() / "a.TS2";
  tstest::WritePattern(file, head, 2);

  ScopedNoReadOverride asUser;
  // The same open that reading the coil file makes: where the system still
  // lets this process read it, the file is readable and nothing is refused.
  if (ReadRefusal(locked).empty()) GTEST_SKIP() << "this process may read a file of mode 000";
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, {file.string()});
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  QTest::keyClicks(window.CalFolderEdit(), QString::fromStdString(cal.string()));
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: Fail to open File " +
                                                        locked.string() + ": it cannot be read (Permission denied).");
  // Made readable, the same folder typed again is taken.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_write);
  QTest::keyClick(window.CalFolderEdit(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(window.CalFolderEdit(), QString::fromStdString(cal.string()));
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "");
  EXPECT_TRUE(ui.messages.empty());
}

// A calibration folder typed into its edit counts as a picked one: OK
// follows the folder as it is typed, and while it waits for coil files the
// window says which.
TEST(MtPrcesWindow, ATypedCalibrationFolderEnablesOk) {
  TestApp();
  zr7test::TempDir dir;
  for (const auto& [folder, ids] : {std::pair{"cal", std::vector<const char*>{"H1", "H2"}},
                                    std::pair{"full", std::vector<const char*>{"H1", "H2", "H3"}}}) {
    fs::create_directories(dir / folder);
    for (const char* id : ids) ASSERT_TRUE(zr7test::WriteFileBytes(dir / folder / (std::string(id) + ".rsp"), "x"));
  }
  tsgen::Head head = tstest::TinyHead(5);
  head.serial = 12;
  head.hxCoil = "H1";
  head.hyCoil = "H2";
  head.hzCoil = "H3";
  const fs::path file = dir / "a.TS2";
  tstest::WritePattern(file, head, 2);
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false);
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  // Added with no calibration folder; the dummy coil file declined.
  ui.openFiles.push_back({file.string()});
  ui.answers.push_back(MsgResult::No);
  QTest::mouseClick(window.AddButton(), Qt::LeftButton);
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "OK waits for the coil calibration: Cal Folder Is Empty!");

  QLineEdit* edit = window.CalFolderEdit();
  QTest::keyClicks(edit, QString::fromStdString((dir / "cal").string()));
  EXPECT_FALSE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(),
            "OK waits for the coil calibration: " + (dir / "cal" / "H3.rsp").string() + " Does Not Exit!");
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(edit, QString::fromStdString((dir / "full").string()));
  EXPECT_TRUE(window.OkButton()->isEnabled());
  EXPECT_EQ(window.CalNote()->text().toStdString(), "");
  EXPECT_EQ(ui.messages.size(), 1u);  // the question when the file was added, no more

  QTest::mouseClick(window.OkButton(), Qt::LeftButton);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_calFolder, (dir / "full").string());
  EXPECT_EQ(dlg.m_datasets.size(), 1u);
  EXPECT_EQ(ui.unscripted, 0);
}

// The start and end times name their zone, local or UTC as "Local Time"
// says, and read in full with it.
TEST(MtPrcesWindow, TheTimesNameTheirZoneAndReadInFull) {
  TestApp();
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));  // 2024-05-01 10:00 UTC, 2 s
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  ASSERT_TRUE(window.LocalTimeBox()->isChecked());
  const struct {
    const char* start;
    const char* end;
  } shown[] = {{"2024-05-01 15:30 UTC+5:30", "2024-05-01 15:30 UTC+5:30"},
               {"2024-05-01 10:00 UTC", "2024-05-01 10:00 UTC"}};
  for (const auto& want : shown) {
    if (&want != shown) window.LocalTimeBox()->click();  // UTC
    EXPECT_EQ(grid->GetItemText(1, CMtPrcesDlg::kStartTimeColumn), want.start);
    EXPECT_EQ(grid->GetItemText(2, CMtPrcesDlg::kEndTimeColumn), want.end);
    for (int c : {CMtPrcesDlg::kStartTimeColumn, CMtPrcesDlg::kEndTimeColumn}) {
      std::string why;
      EXPECT_TRUE(ColumnShowsWhole(grid, c, &why)) << "column " << c << ": " << why;
    }
  }
  EXPECT_FALSE(dlg.m_localTime);
}

// "Keep segments for stack editing": off unless chosen, shown and stored by
// the window, with what keeping them costs beside it; MT mode only.
TEST(MtPrcesWindow, TheKeepSegmentsBoxSaysWhatItCosts) {
  TestApp();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  CMtPrcesDlg dlg(ui, CMtPrcesDlg::kMt, false, TwoBoxes(dir.path()));
  EXPECT_FALSE(dlg.m_keepSegments);
  MtPrcesDlgWidget window(dlg, ui, nullptr);
  window.show();
  QCheckBox* keep = window.KeepSegmentsBox();
  EXPECT_EQ(keep->text(), "Keep segments for stack editing");
  EXPECT_TRUE(keep->isEnabled());
  EXPECT_FALSE(keep->isChecked());
  const QString cost = window.KeepSegmentsCost()->text();
  EXPECT_TRUE(cost.contains("MB") && cost.contains("per site-hour")) << cost.toStdString();
  keep->click();
  EXPECT_TRUE(window.UpdateData(true));
  EXPECT_TRUE(dlg.m_keepSegments);

  // Checked before the window opens: shown checked.
  CMtPrcesDlg again(ui, CMtPrcesDlg::kMt, true);
  again.m_keepSegments = true;
  MtPrcesDlgWidget second(again, ui, nullptr);
  second.show();
  EXPECT_TRUE(second.KeepSegmentsBox()->isChecked());

  CMtPrcesDlg parallel(ui, CMtPrcesDlg::kParNoise, false);
  MtPrcesDlgWidget noise(parallel, ui, nullptr);
  EXPECT_FALSE(noise.KeepSegmentsBox()->isEnabled());
}

TEST(MtPrcesWindow, NoiseModesAndReprocessingLeaveOutWhatTheyDoNotUse) {
  TestApp();
  ScriptedUiServices ui;
  CMtPrcesDlg shortNoise(ui, CMtPrcesDlg::kShortNoise, false);
  MtPrcesDlgWidget noise(shortNoise, ui, nullptr);
  EXPECT_EQ(noise.Grid()->GetItemText(0, 14), "Test ID");
  EXPECT_FALSE(noise.RefTypeGroup()->button(0)->isEnabled());
  EXPECT_FALSE(noise.SiteRuleGroup()->button(3)->isEnabled());
  EXPECT_FALSE(noise.GpsErrEdit()->isEnabled());
  EXPECT_FALSE(noise.MinFreqEdit()->isEnabled());
  EXPECT_FALSE(noise.BrowseButton()->isEnabled());
  EXPECT_FALSE(noise.OkButton()->isEnabled());
  EXPECT_TRUE(noise.AddButton()->isEnabled());

  CMtPrcesDlg site(ui, CMtPrcesDlg::kMt, true);
  MtPrcesDlgWidget again(site, ui, nullptr);
  EXPECT_EQ(again.windowTitle(), "Re-Precessing MT Site");
  EXPECT_FALSE(again.AddButton()->isEnabled());
  EXPECT_FALSE(again.ClearButton()->isEnabled());
  EXPECT_TRUE(again.BrowseButton()->isEnabled());
}

TEST(ProgressWindow, AnswersWhileTheJobsRunAndStaysUntilTheyEnd) {
  TestApp();
  ScriptedUiServices ui;
  QtDocDialogs dialogs(ui, nullptr);
  std::atomic<bool> release{false};
  // The jobs hold until the window lets them go, or give up long after the
  // driver's bound has failed the test.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  std::vector<CJobPool::Job> jobs;
  for (int i = 0; i < 3; ++i) {
    jobs.push_back([&]() -> std::string {
      while (!release && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
      return {};
    });
  }
  CJobPool pool(std::move(jobs), 2);
  // Only the window's event loop drives the window, and only it lets the
  // jobs end; closing the window on the way is refused.
  bool closedEarly = false;
  ModalDriver driver([&](QWidget* modal) {
    auto* progress = dynamic_cast<WaitWindow*>(modal);
    if (progress == nullptr) return false;
    EXPECT_EQ(progress->windowTitle(), "MT Processing");
    EXPECT_EQ(progress->TextLabel()->text(), "0 of 3 MT Sites Processed");
    EXPECT_FALSE(progress->CancelButton()->isVisible());
    progress->close();
    closedEarly = !progress->isVisible();
    release = true;
    return true;
  }, std::chrono::minutes(2));
  dialogs.WaitForJobs(pool, "MT Processing", "MT Sites");
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(pool.Finished());
  EXPECT_TRUE(release);
  EXPECT_FALSE(closedEarly);
}

// A long task (a project opened or saved): the window comes up once the task
// has lasted a moment, with the task's text, its megabytes and its bar.
TEST(ProgressWindow, ShowsALongTasksBytesUntilItEnds) {
  TestApp();
  ScriptedUiServices ui;
  QtDocDialogs dialogs(ui, nullptr);
  std::atomic<bool> release{false};
  std::atomic<int64_t> done{0};
  const int64_t total = int64_t{8} << 20;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  CJobPool pool({[&]() -> std::string {
                  done = total / 4;
                  while (!release && std::chrono::steady_clock::now() < giveUp) std::this_thread::yield();
                  done = total;
                  return {};
                }},
                1);
  ModalDriver driver([&](QWidget* modal) {
    auto* progress = dynamic_cast<WaitWindow*>(modal);
    if (progress == nullptr || progress->Bar()->value() != 250) return false;
    EXPECT_EQ(progress->windowTitle(), "Save Project");
    EXPECT_EQ(progress->TextLabel()->text(), "Writing p.Zr7\n2 of 8 MB");
    EXPECT_TRUE(progress->Bar()->isVisible());
    progress->close();
    EXPECT_TRUE(progress->isVisible());
    release = true;
    return true;
  }, std::chrono::minutes(2));
  EXPECT_TRUE(dialogs.WaitForTask(pool, "Save Project", [&] { return TaskProgress{"Writing p.Zr7", done.load(), total}; },
                                  {}));
  EXPECT_TRUE(driver.Done());
  EXPECT_TRUE(pool.Finished());
}

}  // namespace
