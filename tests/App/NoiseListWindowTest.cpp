// The noise-test list window on the offscreen platform: it shows its
// logic's rows and forwards the local-time box, the selection, the test id
// edit and the delete button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>

#include "App/ui/LumGrid.h"
#include "App/ui/NoiseListWindow.h"
#include "libprs/common/TimeHelpers.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"

namespace {

// Runs the list window against a real grid: two parallel tests, with serials 4 and 5, both started
// at 08:00 UTC.
TEST(NoiseListWindow, ShowsTheRowsAndForwardsTheUsersActions) {
  TestApp();
  DocFixture f;
  // Central European rules put 08:00 UTC in January at 09:00 UTC+1, the local time row 2 shows
  // while the box is checked.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  for (int32_t serial : {4, 5}) {
    CParNoise t = MakeParTest("T" + std::to_string(serial));
    t.m_boxSn = serial;
    t.m_startTime = MakeTime(2024, 1, 10, 8, 0);
    f.doc.Work().AddParTest(t);
  }
  CParNoiseListDlg dlg(f.doc);
  // Item 1 is the second test; its grid row is 2 because the header takes row 0.
  dlg.m_nCurItem = 1;
  dlg.m_bLocalTime = true;
  NoiseListWindow window(dlg, f.ui, nullptr);
  window.show();
  CLumGrid* grid = window.Grid();
  EXPECT_EQ(window.windowTitle(), "Parllel Noise Test List");
  EXPECT_EQ(window.DeleteButton()->text(), "Delete Test");
  EXPECT_EQ(grid->GetColumnCount(), 16);
  // One header row, one row per test, and eight spare rows.
  EXPECT_EQ(grid->GetRowCount(), 1 + 2 + 8);
  EXPECT_EQ(grid->GetItemText(0, 7), "Avg. HxHy Noise(pT/rtHz)");
  EXPECT_EQ(grid->GetItemText(2, 1), "5");
  EXPECT_EQ(grid->GetItemText(2, 5), "2024-01-10 09:00 UTC+1");
  EXPECT_TRUE(window.LocalTimeBox()->isChecked());
  EXPECT_EQ(grid->GetSelectedCellRange().minRow, 2);
  EXPECT_TRUE(window.DeleteButton()->isEnabled());

  // Clicking the box clears the logic's flag and redraws the start times in UTC.
  window.LocalTimeBox()->click();
  EXPECT_FALSE(dlg.m_bLocalTime);
  EXPECT_EQ(grid->GetItemText(2, 5), "2024-01-10 08:00 UTC");

  // Row 1, column 2 holds the first test's id; the padded text comes back trimmed, in both the
  // document and the grid.
  grid->SetItemText(1, 2, "  Yard ");
  emit grid->EndEdit(1, 2);
  QApplication::processEvents();
  EXPECT_EQ(f.doc.ParTests()[0].m_siteName, "Yard");
  EXPECT_EQ(grid->GetItemText(1, 2), "Yard");

  // A spare row selects nothing to delete; the first test's row does.
  grid->setCurrentCell(4, 1);  // table row 5
  EXPECT_FALSE(window.DeleteButton()->isEnabled());
  grid->setCurrentCell(0, 1);  // the first test's row
  // The scripted answer confirms the delete question.
  f.ui.answers = {MsgResult::Yes};
  window.DeleteButton()->click();
  ASSERT_EQ(f.doc.ParTests().size(), 1u);
  EXPECT_EQ(f.doc.ParTests()[0].m_boxSn, 5);
  // The spare rows stay at eight while one test row goes.
  EXPECT_EQ(grid->GetRowCount(), 1 + 1 + 8);
  EXPECT_EQ(grid->GetItemText(1, 1), "5");
}

TEST(NoiseListWindow, HeadersAndValuesReadInFull) {
  TestApp();
  DocFixture f;
  // The longest zone the start times name.
  zr7test::ScopedEnv tz("TZ", "<+0530>-5:30");
  // The long id, the five-digit serial and the coil name widen their columns.
  CParNoise t = MakeParTest("A long test identifier");
  t.m_startTime = MakeTime(2024, 1, 10, 8, 0);
  t.m_boxSn = 12345;
  t.m_hxCoil = "QX500-12345x";
  t.m_exDipole = 100.0;
  f.doc.Work().SetParTests({t});
  CMtStn s = MakeSite("Short circuit of box 12345", 45.5, 7.25, 3);
  s.m_boxSn = 12345;
  s.m_startTime = t.m_startTime;
  f.doc.Work().SetShortTests({s});
  CParNoiseListDlg parallel(f.doc);
  CShortNoiseListDlg shorted(f.doc);
  // Both list kinds go through one loop over their common base.
  for (CNoiseListDlg* dlg : {static_cast<CNoiseListDlg*>(&parallel), static_cast<CNoiseListDlg*>(&shorted)}) {
    dlg->m_bLocalTime = true;
    NoiseListWindow window(*dlg, f.ui, nullptr);
    window.show();
    CLumGrid* grid = window.Grid();
    // The parallel list shows the start time in column 5; the short-circuit list shows it in
    // column 3.
    const int startColumn = dlg == &parallel ? 5 : 3;
    // 08:00 UTC plus the zone's 5:30 offset gives 13:30.
    EXPECT_EQ(grid->GetItemText(1, startColumn), "2024-01-10 13:30 UTC+5:30");
    for (int c = 0; c < grid->GetColumnCount(); ++c) {
      std::string why;
      // Every column, header and values alike, must show its text without clipping.
      EXPECT_TRUE(ColumnShowsWhole(grid, c, &why)) << dlg->Title() << ", column " << c << ": " << why;
    }
  }
}

}  // namespace
