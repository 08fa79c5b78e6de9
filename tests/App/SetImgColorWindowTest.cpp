// The section display settings window on the offscreen platform: its table,
// the range labels and values that follow "Include Topography", the
// exclusion with "Log Depth", and an OK that the logic refuses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "App/core/SetImgColorDlg.h"
#include "App/ui/LumGrid.h"
#include "App/ui/SetImgColorWindow.h"
#include "support/QtTestApp.h"
#include "support/ScriptedUiServices.h"

namespace {

QColor CellColour(CLumGrid* grid, int row) { return grid->item(row - 1, 0)->background().color(); }

TEST(SetImgColorWindow, FollowsTheTopographyAndLogDepthBoxes) {
  TestApp();
  ScriptedUiServices ui;
  CSetImgColorDlg dlg(ui);
  dlg.m_levels = {1, 10};
  dlg.m_colors = {DcColor(255, 0, 0), DcColor(0, 0, 153)};
  dlg.m_maxElevation = 1200;
  dlg.m_start = 0;
  dlg.m_end = 500;
  SetImgColorWindow window(dlg, ui, nullptr);
  window.show();
  QApplication::processEvents();

  CLumGrid* grid = window.Grid();
  EXPECT_EQ(grid->GetRowCount(), 3);
  EXPECT_EQ(grid->GetItemText(0, 0), "    Color");
  EXPECT_EQ(grid->GetItemText(0, 1), "  Color Level...");
  EXPECT_EQ(grid->GetItemText(2, 1), "10.00000");
  EXPECT_EQ(CellColour(grid, 2), QColor(0, 0, 153));
  window.ReverseButton()->click();
  EXPECT_EQ(CellColour(grid, 2), QColor(255, 0, 0));

  EXPECT_EQ(window.StartLabel()->text(), "Start Depth(m):");
  window.TopographyBox()->click();
  EXPECT_EQ(window.StartLabel()->text(), "Start Elevation(m):");
  EXPECT_EQ(window.EndLabel()->text(), "End Elevation(m):");
  EXPECT_EQ(window.StartEdit()->text(), "1200");
  EXPECT_EQ(window.EndEdit()->text(), "700");
  window.TopographyBox()->click();
  EXPECT_EQ(window.StartEdit()->text(), "0");
  EXPECT_EQ(window.EndEdit()->text(), "500");
  EXPECT_EQ(window.EndLabel()->text(), "End Depth(m):");

  window.LogDepthBox()->click();
  EXPECT_FALSE(window.TopographyBox()->isEnabled());
  // A start depth of 0 on a logarithmic axis keeps the window open.
  window.accept();
  EXPECT_TRUE(window.isVisible());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, " Start Depth Should Greater Than 0 for Log Depth!");
  window.LogDepthBox()->click();
  EXPECT_TRUE(window.TopographyBox()->isEnabled());
  window.StartEdit()->setText("20");
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(dlg.m_start, 20.0);
  EXPECT_FALSE(dlg.m_logDepth);
}

// A depth range taken from the data (a logarithmic axis of 10 to the power
// of a stored logarithm) shows the digits that mean something, and OK without
// a change keeps the exact value.
TEST(SetImgColorWindow, TheDepthRangeShowsTheDigitsThatMeanSomething) {
  TestApp();
  ScriptedUiServices ui;
  CSetImgColorDlg dlg(ui);
  dlg.m_levels = {1, 10};
  dlg.m_colors = {DcColor(255, 0, 0), DcColor(0, 0, 153)};
  dlg.m_logDepth = true;
  dlg.m_maxElevation = 1200;
  const double start = 48.4729100799034;
  const double end = 3351.2768;
  dlg.m_start = start;
  dlg.m_end = end;
  {
    SetImgColorWindow window(dlg, ui, nullptr);
    window.show();
    EXPECT_EQ(window.StartEdit()->text(), "48.47");
    EXPECT_EQ(window.EndEdit()->text(), "3351");
    EXPECT_TRUE(ShowsWholeText(window.StartEdit()));
    window.accept();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_start, start);
    EXPECT_EQ(dlg.m_end, end);
  }
  {
    // A typed value is taken; the elevations of the topography box too are
    // shown by their meaningful digits.
    dlg.m_logDepth = false;
    SetImgColorWindow window(dlg, ui, nullptr);
    window.show();
    window.TopographyBox()->click();
    EXPECT_EQ(window.StartEdit()->text(), "1152");
    EXPECT_EQ(window.EndEdit()->text(), "-2151");
    window.TopographyBox()->click();
    EXPECT_EQ(window.StartEdit()->text(), "48.47");
    window.EndEdit()->setText("2000");
    window.accept();
    ASSERT_EQ(window.result(), QDialog::Accepted);
    EXPECT_NEAR(dlg.m_start, start, 1e-9);  // turned into an elevation and back
    EXPECT_EQ(dlg.m_end, 2000.0);
  }
}

}  // namespace
