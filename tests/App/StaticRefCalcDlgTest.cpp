// The static-shift dialog: its fields' ranges and what "Correct" keeps.
#include <gtest/gtest.h>

#include <QLineEdit>

#include "App/ui/StaticRefCalcDlg.h"
#include "support/QtTestApp.h"
#include "support/ScriptedUiServices.h"

namespace {

TEST(StaticRefCalcDlg, CorrectKeepsFieldsWithinTheirRanges) {
  TestApp();
  struct Case {
    const char* max;
    const char* min;
    const char* order;
    const char* refusal;  // "" when accepted
  } cases[] = {
      {"500", "100", "2", "Enter a number between 1000 and 100000."},
      {"60000", "10000", "7", "Enter an integer between 2 and 6."},
      {"2000", "5000", "6", ""},  // a minimum above the maximum, each in its range
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    ScriptedUiServices ui;
    CStaticRefCalcDlg dialog(ui, nullptr);
    dialog.m_freqMax = 9000.0;
    dialog.m_filterOrder = 3;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Spline Filter Static Shift Correction");
    EXPECT_EQ(dialog.MaxEdit()->text(), "9000");
    EXPECT_EQ(dialog.OrderEdit()->text(), "3");
    dialog.MaxEdit()->setText(c.max);
    dialog.MinEdit()->setText(c.min);
    dialog.OrderEdit()->setText(c.order);
    dialog.accept();
    if (*c.refusal) {
      EXPECT_NE(dialog.result(), QDialog::Accepted);
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.refusal);
    } else {
      EXPECT_EQ(dialog.result(), QDialog::Accepted);
      EXPECT_EQ(dialog.m_freqMax, 2000.0);
      EXPECT_EQ(dialog.m_freqMin, 5000.0);
      EXPECT_EQ(dialog.m_filterOrder, 6);
      EXPECT_EQ(dialog.m_mode, 2);
    }
  }
}

}  // namespace
