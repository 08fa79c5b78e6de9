// The static-shift dialog: its fields' ranges and what "Correct" keeps.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cmath>
#include <complex>

#include "App/core/CommandIds.h"
#include "App/ui/StaticRefCalcDlg.h"
#include "support/DocTestKit.h"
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
      // The sites' frequencies span 0.5 to 9000 Hz.
      {"9500", "100", "2", "Enter a number between 0.5 and 9000."},
      {"6000", "0.4", "2", "Enter a number between 0.5 and 9000."},
      {"6000", "1000", "7", "Enter an integer between 2 and 6."},
      {"2000", "5000", "6", ""},  // a minimum above the maximum, each in the span
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    ScriptedUiServices ui;
    CStaticRefCalcDlg dialog(ui, nullptr);
    dialog.m_freqMax = 9000.0;
    dialog.m_filterOrder = 3;
    dialog.m_spanMin = 0.5;
    dialog.m_spanMax = 9000.0;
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

// A survey recorded at 75 Hz only: the range the command proposes from its
// sites (0.18 to 0.9 of 16.5 Hz) is taken by the dialog and measures every
// site's shift over its records there.
TEST(StaticRefCalcDlg, TakesTheRangeOfASurveyRecordedAt75HzOnly) {
  TestApp();
  DocFixture f;
  // Four sites over a 30 ohm-m half-space, each shifted by its own factor
  // (XY and YX alike); records from 16.5 Hz down to 0.0165 Hz.
  const double shift[] = {1.0, 2.0, 0.5, 1.5};
  std::vector<CMtStn> sites;
  for (int k = 0; k < 4; ++k) {
    CMtStn s = MakeSite(std::string(1, static_cast<char>('A' + k)), 45.0, 7.0 + 0.01 * k, 0);
    for (int i = 0; i <= 30; ++i) {
      CMtFreq r;
      r.m_freq = 16.5 * std::pow(10.0, -i / 10.0);
      // 0.2 |Z|^2 / f = 30 shift, at 45 degrees.
      const std::complex<double> z = std::polar(std::sqrt(30.0 * shift[k] * r.m_freq / 0.2), M_PI / 4.0);
      r.m_tensor.Zxy = z;
      r.m_tensor.Zyx = -z;
      r.m_tensor.VarZxy = r.m_tensor.VarZyx = 1e-4 * std::norm(z);
      s.m_freqs.push_back(r);
    }
    s.m_staticShift[CMtStn::kSsXyFactor] = s.m_staticShift[CMtStn::kSsYxFactor] = 3.0;
    sites.push_back(s);
  }
  f.doc.Work().SetSites(sites);
  f.doc.OnSitesChanged();
  f.doc.Execute(Cmd::StaticShiftCorrection);  // "Exit": the range proposed is shown
  ASSERT_EQ(f.dialogs.staticRefShown.size(), 1u);
  const StaticRefValues shown = f.dialogs.staticRefShown[0];
  EXPECT_DOUBLE_EQ(shown.freqMax, 0.9 * 16.5);
  EXPECT_DOUBLE_EQ(shown.freqMin, 0.18 * 16.5);

  // "Correct" on the dialog as the command shows it.
  ScriptedUiServices ui;
  CStaticRefCalcDlg dialog(ui, nullptr);
  dialog.SetValues(shown);
  dialog.show();
  dialog.accept();
  ASSERT_EQ(dialog.result(), QDialog::Accepted) << (ui.messages.empty() ? "" : ui.messages[0].text);
  EXPECT_DOUBLE_EQ(dialog.Values().freqMax, shown.freqMax);

  // A range beyond the survey's frequencies is refused, naming them.
  CStaticRefCalcDlg beyond(ui, nullptr);
  beyond.SetValues(shown);
  beyond.show();
  beyond.MaxEdit()->setText("100");
  beyond.accept();
  EXPECT_NE(beyond.result(), QDialog::Accepted);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Enter a number between 0.0165 and 16.5.");

  // The range reaches the records: each site's means are its own
  // resistivity, 30 shift, and every factor is set.
  f.dialogs.staticRefAnswers = {dialog.Values()};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages.front().text;
  for (size_t k = 0; k < 4; ++k) {
    const CMtStn& s = f.doc.Sites()[k];
    const double want = 30.0 * shift[s.m_siteName[0] - 'A'];
    EXPECT_NEAR(s.m_staticShift[CMtStn::kSsXyAvgRho] / want, 1.0, 1e-9) << s.m_siteName;
    EXPECT_NEAR(s.m_staticShift[CMtStn::kSsYxAvgRho] / want, 1.0, 1e-9) << s.m_siteName;
    EXPECT_NE(s.m_staticShift[CMtStn::kSsXyFactor], 3.0) << s.m_siteName;
    EXPECT_NE(s.m_staticShift[CMtStn::kSsYxFactor], 3.0) << s.m_siteName;
  }
}

}  // namespace
