// The windows of the time-series dialogs on the offscreen platform: each
// shows its logic's values and state and hands the user's input back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include "App/ui/CheckCurSiteTsWindow.h"
#include "App/ui/DelRmtFileWindow.h"
#include "App/ui/GoToRecWindow.h"
#include "App/ui/TsFileInfoWindow.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/TsTestFiles.h"

namespace {

namespace fs = std::filesystem;

TEST(TsWindows, GoToRecordEnablesTheEditOfItsMode) {
  TestApp();
  ScriptedUiServices ui;
  CGoToRecDlg logic;
  logic.m_nRecNo = 42;
  logic.m_nTotalRec = 3600;
  logic.m_strStartTime = "2024-05-01 10:00:00";
  logic.m_strTime = "2024-05-01 10:00:41";
  GoToRecWindow window(logic, ui, nullptr);
  window.show();
  EXPECT_EQ(window.RecNoEdit()->text(), "42");
  EXPECT_TRUE(window.RecNoEdit()->isEnabled());
  EXPECT_FALSE(window.TimeEdit()->isEnabled());
  window.ModeButton(1)->click();
  EXPECT_FALSE(window.RecNoEdit()->isEnabled());
  EXPECT_TRUE(window.TimeEdit()->isEnabled());
  window.TimeEdit()->setText("2024-05-01 10:30:00");
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(logic.m_nGoToMode, 1);
  EXPECT_EQ(logic.m_strTime, "2024-05-01 10:30:00");
  EXPECT_EQ(logic.m_nTotalRec, 3600);
}

TEST(TsWindows, GoToRecordShowsItsTimesInFull) {
  TestApp();
  ScriptedUiServices ui;
  CGoToRecDlg logic;
  logic.m_nTotalRec = 3600;
  logic.m_strStartTime = "2024-06-12 08:02:00";
  logic.m_strEndTime = "2024-06-12 09:02:00";
  logic.m_strTime = "2024-06-12 08:32:00";
  logic.m_nGoToMode = 1;
  GoToRecWindow window(logic, ui, nullptr);
  window.show();
  for (QLineEdit* edit : {window.StartTimeEdit(), window.EndTimeEdit(), window.TimeEdit()}) {
    EXPECT_TRUE(edit->text().startsWith("2024-06-12 ")) << edit->text().toStdString();
    EXPECT_TRUE(ShowsWholeText(edit)) << edit->text().toStdString() << " in " << edit->width() << " px";
  }
}

// Each of the three times has its zone written on its line, right of it:
// the two shown and the one typed.
TEST(TsWindows, GoToRecordNamesTheZoneOfEachTime) {
  TestApp();
  ScriptedUiServices ui;
  CGoToRecDlg logic;
  logic.m_strStartTime = "2024-06-12 08:02:00";
  logic.m_strEndTime = "2024-06-12 09:02:00";
  logic.m_strTime = "2024-06-12 08:32:00";
  GoToRecWindow window(logic, ui, nullptr);
  window.show();
  QList<QLabel*> zones;
  for (QLabel* label : window.findChildren<QLabel*>()) {
    if (label->isVisible() && label->text() == "UTC") zones.push_back(label);
  }
  EXPECT_EQ(zones.size(), 3);
  for (QLineEdit* edit : {window.StartTimeEdit(), window.EndTimeEdit(), window.TimeEdit()}) {
    const QRect field(edit->mapTo(&window, QPoint(0, 0)), edit->size());
    const bool named = std::any_of(zones.begin(), zones.end(), [&](QLabel* zone) {
      const QRect box(zone->mapTo(&window, QPoint(0, 0)), zone->size());
      return box.left() >= field.right() && box.center().y() >= field.top() && box.center().y() <= field.bottom();
    });
    EXPECT_TRUE(named) << edit->text().toStdString();
  }
  EXPECT_TRUE(window.TimeEdit()->toolTip().contains("read as UTC"));
}

TEST(TsWindows, HeadInformationTakesTheCorrections) {
  TestApp();
  ScriptedUiServices ui;
  CTsFileInfoDlg logic;
  logic.m_lat = 45.25;
  logic.m_chipId1 = 4000000000u;
  logic.m_siteName = "Old";
  logic.m_exLength = 50.0;
  TsFileInfoWindow window(logic, ui, nullptr);
  window.show();
  EXPECT_EQ(window.Edit("Latitude:")->text(), "45.25");
  EXPECT_EQ(window.Edit("Chip ID1:")->text(), "4000000000");
  EXPECT_TRUE(window.Edit("Latitude:")->isReadOnly());
  EXPECT_FALSE(window.Edit("Site Name:")->isReadOnly());
  EXPECT_FALSE(window.Edit("Ex Length:")->isReadOnly());

  // A length that is no number keeps the window open on that field.
  window.Edit("Ex Length:")->setText("long");
  window.Edit("Site Name:")->setText("A site name longer than its field");
  window.accept();
  EXPECT_NE(window.result(), QDialog::Accepted);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Enter a number.");
  window.Edit("Ex Length:")->setText("-12.5");
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(logic.m_exLength, -12.5);
  EXPECT_EQ(logic.m_siteName, "A site name longer than its field");
  EXPECT_EQ(logic.m_chipId1, 4000000000u);
}

TEST(TsWindows, TheSiteFileListShowsItsTable) {
  TestApp();
  DocFixture f;
  zr7test::WriteFileBytes(f.dir / "a.TS1", std::string(1536000, 'a'));
  CMtStn site = MakeSite("North", 45.5, 7.25, 1);
  site.m_fileNames = {(f.dir / "gone.TS1").string(), (f.dir / "a.TS1").string()};
  f.doc.Work().SetSites({site});
  CCheckCurSiteTsDlg logic(f.doc, site.m_fileNames);
  CheckCurSiteTsWindow window(logic, f.ui, nullptr);
  window.show();
  EXPECT_EQ(window.windowTitle(), "North  Time Series Files");
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(grid->GetRowCount(), 1 + 2 + 15);
  EXPECT_EQ(grid->GetItemText(0, 2), "File Size(KB)");
  EXPECT_EQ(grid->GetItemText(1, 1), "gone.TS1");
  EXPECT_EQ(grid->GetItemText(1, 2), "Not Available!");
  EXPECT_EQ(grid->GetItemText(2, 0), "2");
  EXPECT_EQ(grid->GetItemText(2, 2), "1,500");
  EXPECT_EQ(grid->GetItemText(2, 3), f.dir.path().string());
  EXPECT_TRUE(window.CombineButton()->isEnabled());

  // "Open Ts File" on the missing file keeps the window open; on the other
  // one it closes with OK.
  window.OpenButton()->click();
  EXPECT_NE(window.result(), QDialog::Accepted);
  EXPECT_EQ(f.ui.messages.back().text, (f.dir / "gone.TS1").string() + " does not exist!");
  emit grid->CellDblClick(2, 1);
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(logic.m_nSel, 1);
}

// A TS file that ends inside a record (a download cut short) shows the
// whole records it holds beside its size; a whole one, its size alone.
TEST(TsWindows, TheSiteFileListNamesAFileCutInsideARecord) {
  TestApp();
  DocFixture f;
  CMtStn site = MakeSite("North", 45.5, 7.25, 1);
  site.m_fileNames.clear();
  for (const auto& [name, cut] : {std::pair{"000120240501100.TS2", 0}, std::pair{"000120240501101.TS2", 80}}) {
    tsgen::FileSpec spec = tsgen::MakeFileSpec(tstest::TinyHead(5, 1000, 6000), 3);
    spec.tailBytes = -cut;
    tstest::WritePattern(f.dir / name, spec);
    site.m_fileNames.push_back((f.dir / name).string());
  }
  f.doc.Work().SetSites({site});
  CCheckCurSiteTsDlg logic(f.doc, site.m_fileNames);
  CheckCurSiteTsWindow window(logic, f.ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  // 256 + 3 x (5 x 1000 x 4 + 32) bytes: 59 KB; 80 bytes fewer: the same.
  EXPECT_EQ(grid->GetItemText(1, 2), "59");
  EXPECT_EQ(grid->GetItemText(2, 2), "59 (cut inside record 3: 2 whole records)");
}

// "Open Ts File" opens the file of the row the table shows selected (the
// first one when the window opens), as the user selected it with the mouse
// or the keys; while no one file's row is selected it is greyed, and Enter
// opens nothing.
TEST(TsWindows, TheSiteFileListOpensTheFileShownSelected) {
  TestApp();
  DocFixture f;
  CMtStn site = MakeSite("North", 45.5, 7.25, 1);
  site.m_fileNames.clear();
  for (const char* name : {"a.TS1", "b.TS1", "c.TS1"}) {
    zr7test::WriteFileBytes(f.dir / name, std::string(2048, 'a'));
    site.m_fileNames.push_back((f.dir / name).string());
  }
  f.doc.Work().SetSites({site});
  using G = TableGesture;
  const struct Case {
    std::vector<std::pair<G, int>> gestures;
    int opened;  // the index of the file opened; -1: none
  } cases[] = {
      {{}, 0},
      {{{G::ClickRow, 3}}, 2},
      {{{G::ClickRow, 1}, {G::Down, 0}}, 1},
      {{{G::ClickRow, 2}, {G::Header, 0}}, -1},
      {{{G::ClickRow, 3}, {G::CtrlA, 0}}, -1},
      {{{G::DragToRow, 3}}, -1},
      {{{G::ClickRow, 2}, {G::ClickRow, 5}}, -1},
  };
  for (const Case& c : cases) {
    std::string trace;
    for (const auto& [g, row] : c.gestures) trace += std::string(GestureName(g)) + " " + std::to_string(row) + "; ";
    SCOPED_TRACE(trace);
    CCheckCurSiteTsDlg logic(f.doc, site.m_fileNames);
    CheckCurSiteTsWindow window(logic, f.ui, nullptr);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const auto& [g, row] : c.gestures) MakeTableGesture(window.Grid(), g, row);
    EXPECT_EQ(window.OpenButton()->isEnabled(), c.opened >= 0);
    QTest::keyClick(window.Grid(), Qt::Key_Return);
    EXPECT_EQ(window.result() == QDialog::Accepted, c.opened >= 0);
    if (c.opened >= 0) {
      EXPECT_EQ(logic.GetSelFile(), site.m_fileNames[static_cast<size_t>(c.opened)]);
    }
  }
  EXPECT_EQ(f.ui.messages.size(), 0u);
}

// "Copy To..." copies the files listed, and names every one it left out with
// why: also a file the table showed that was deleted since.
TEST(TsWindows, CopyToNamesAListedFileDeletedMeanwhile) {
  TestApp();
  DocFixture f;
  CMtStn site = MakeSite("North", 45.5, 7.25, 1);
  site.m_fileNames.clear();
  for (const char* name : {"a.TS1", "b.TS1"}) {
    ASSERT_TRUE(zr7test::WriteFileBytes(f.dir / name, std::string(2048, name[0])));
    site.m_fileNames.push_back((f.dir / name).string());
  }
  f.doc.Work().SetSites({site});
  CCheckCurSiteTsDlg logic(f.doc, site.m_fileNames);
  CheckCurSiteTsWindow window(logic, f.ui, nullptr);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_EQ(window.Grid()->GetItemText(2, 2), "2");  // shown with its size
  fs::remove(f.dir / "b.TS1");
  fs::create_directories(f.dir / "stick");
  f.ui.folders.push_back((f.dir / "stick").string());
  QTest::mouseClick(window.CopyButton(), Qt::LeftButton);
  EXPECT_EQ(zr7test::ReadFileBytes(f.dir / "stick" / "a.TS1"), std::string(2048, 'a'));
  EXPECT_FALSE(fs::exists(f.dir / "stick" / "b.TS1"));
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, (f.dir / "b.TS1").string() + " is not copied: it does not exist.\n");
}

TEST(TsWindows, TheSiteFileListShowsTheBoxsFileNamesInFull) {
  TestApp();
  DocFixture f;
  CMtStn site = MakeSite("North", 45.5, 7.25, 1);
  site.m_fileNames.clear();
  for (const char* name : {"0101202406120800.TS2", "0101202406120802.TS3"}) {
    zr7test::WriteFileBytes(f.dir / name, std::string(2048, 'a'));
    site.m_fileNames.push_back((f.dir / name).string());
  }
  site.m_fileNames.push_back((f.dir / "0101202406120900.TS2").string());  // missing
  f.doc.Work().SetSites({site});
  CCheckCurSiteTsDlg logic(f.doc, site.m_fileNames);
  CheckCurSiteTsWindow window(logic, f.ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  ASSERT_EQ(grid->GetItemText(1, 1), "0101202406120800.TS2");
  ASSERT_EQ(grid->GetItemText(3, 2), "Not Available!");
  for (int c = 0; c < 3; ++c) {
    std::string why;
    EXPECT_TRUE(ColumnShowsWhole(grid, c, &why)) << "column " << c << ": " << why;
  }
}

TEST(TsWindows, MovingTheUnusedFilesEmptiesTheList) {
  TestApp();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  zr7test::WriteFileBytes(dir / "r.TS2", "x");
  fs::create_directory(dir / "keep");
  CDelRmtFileDlg logic(ui, {(dir / "r.TS2").string()});
  DelRmtFileWindow window(logic, ui, nullptr);
  window.show();
  ASSERT_EQ(window.List()->count(), 1);
  EXPECT_EQ(window.List()->item(0)->text().toStdString(), (dir / "r.TS2").string());
  EXPECT_TRUE(window.DeleteButton()->isEnabled());
  ui.folders.push_back((dir / "keep").string());
  window.MoveButton()->click();
  EXPECT_EQ(window.List()->count(), 0);
  EXPECT_TRUE(fs::exists(dir / "keep" / "r.TS2"));
  EXPECT_TRUE(window.isVisible());  // the window stays open
  // Nothing is left to delete or move: no question about an empty list.
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  EXPECT_FALSE(window.MoveButton()->isEnabled());
  window.accept();  // Enter
  EXPECT_EQ(window.result(), QDialog::Rejected);
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
