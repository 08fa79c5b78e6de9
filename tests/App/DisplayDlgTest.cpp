// The windows of "Display Settings" and "Set Display Gain": fields refused
// with the framework's messages in the order of the exchange, "Default", and
// the gain edits that follow the gain type.
#include <gtest/gtest.h>

#include "App/ui/PlotPrmWindow.h"
#include "App/ui/SetDisplayGainWindow.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/ShortNoisePlot.h"
#include "libprs/plot/StackPlot.h"
#include "support/QtTestApp.h"
#include "support/ScriptedUiServices.h"

namespace {

// Each case types its fields, then picks label mode 2 and presses OK. A refused case must give
// exactly one message, for the first wrong field in the order of the exchange. For example, in the
// case with the depth "1e3x" followed by a wrong maximum tipper, only "Enter a number." appears,
// so the check stops at the depth.
TEST(DisplaySettingsWindow, RefusesTheFirstWrongFieldAndKeepsItsValues) {
  TestApp();
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> typed;
    const char* refusal;  // nullptr: accepted
  } cases[] = {
      {"new ranges", {{"Max. Resistivity:", "5000"}, {"Min. Tip. Magnitude:", "0.5"}, {"Max. Tip. Magnitude:", "10"}},
       nullptr},
      {"a maximum tipper of 0.4", {{"Max. Tip. Magnitude:", "0.4"}}, "Enter a number between 0.5 and 10."},
      {"a minimum tipper of 0.6", {{"Min. Tip. Magnitude:", "0.6"}}, "Enter a number between 0 and 0.5."},
      {"a depth that is no number, before a wrong tipper",
       {{"Max. Depth:", "1e3x"}, {"Max. Tip. Magnitude:", "0.4"}},
       "Enter a number."},
      {"a decimal comma", {{"EMAP Smooth Factor:", "1,5"}}, "Enter a number."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUiServices ui;
    CPlotPrmDlg logic;
    // Setting the phase to -180 before the window is built lets the check below confirm that the
    // window fills its edits from the logic object ("-180").
    logic.m_phaseMin = -180.0;
    PlotPrmWindow window(logic, ui, nullptr);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Display Settings");
    EXPECT_EQ(window.Edit("Min. Imp. Phase:")->text(), "-180");
    EXPECT_TRUE(window.AutoRange()->isChecked());
    EXPECT_TRUE(window.LabelButton(1)->isChecked());
    // The typed text replaces what the window loaded. The label button is clicked in every case so
    // that the accepted case can find m_siteLabelMode set to 2.
    for (const auto& [label, text] : c.typed) window.Edit(label)->setText(text);
    window.LabelButton(2)->click();
    window.Button("OK")->click();
    // The result is Accepted only where the case expects no refusal; a refused OK must not accept.
    EXPECT_EQ(window.result() == QDialog::Accepted, c.refusal == nullptr);
    if (c.refusal) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text, c.refusal);
      EXPECT_EQ(logic.m_tipMin, 0.0);  // the last field is never reached
    } else {
      EXPECT_TRUE(ui.messages.empty());
      EXPECT_EQ(logic.m_rhoMax, 5000.0);
      EXPECT_EQ(logic.m_tipMin, 0.5);
      EXPECT_EQ(logic.m_tipMax, 10.0);
      EXPECT_EQ(logic.m_siteLabelMode, 2);
    }
  }
}

// Default puts the range fields back to their defaults: Max. Resistivity goes from 20 to 1000, the
// typed Min. Frequency from 0.001 to 1, and auto range, unchecked here, is checked again. The two
// tipper edits keep the text typed just before. OK then stores the typed tipper values together
// with the default resistivity.
TEST(DisplaySettingsWindow, DefaultKeepsTheTipperFieldsAsTyped) {
  TestApp();
  ScriptedUiServices ui;
  CPlotPrmDlg logic;
  logic.m_rhoMax = 20.0;
  logic.m_bAutoRange = false;
  PlotPrmWindow window(logic, ui, nullptr);
  window.show();
  window.Edit("Min. Tip. Magnitude:")->setText("0.2");
  window.Edit("Max. Tip. Magnitude:")->setText("3");
  window.Edit("Min. Frequency:")->setText("0.001");
  window.Button("Default")->click();
  EXPECT_EQ(window.Edit("Max. Resistivity:")->text(), "1000");
  EXPECT_EQ(window.Edit("Min. Frequency:")->text(), "1");
  EXPECT_EQ(window.Edit("Min. Imp. Phase:")->text(), "0");
  EXPECT_EQ(window.Edit("Min. Power Density:")->text(), "0.0001");
  EXPECT_TRUE(window.AutoRange()->isChecked());
  EXPECT_EQ(window.Edit("Min. Tip. Magnitude:")->text(), "0.2");
  EXPECT_EQ(window.Edit("Max. Tip. Magnitude:")->text(), "3");
  window.Button("OK")->click();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(logic.m_tipMin, 0.2);
  EXPECT_EQ(logic.m_tipMax, 3.0);
  EXPECT_EQ(logic.m_rhoMax, 1000.0);
}

// The window starts in AutoPerChannel, where both gain edits are disabled yet the E edit still
// shows the logic's 6 dB. Fixed enables both edits, and AutoPerType disables H again.
TEST(DisplayGainWindow, TheGainEditsFollowTheGainType) {
  TestApp();
  ScriptedUiServices ui;
  CSetDisplayGainDlg logic;
  logic.m_gainType = TsGainMode::AutoPerChannel;
  logic.m_eGainDb = 6.0;
  SetDisplayGainWindow window(logic, ui, nullptr);
  window.show();
  EXPECT_EQ(window.windowTitle(), "Set Display Gain");
  EXPECT_EQ(window.EGainEdit()->text(), "6");
  EXPECT_FALSE(window.EGainEdit()->isEnabled());
  EXPECT_FALSE(window.HGainEdit()->isEnabled());
  // TypeButton takes the integer value of the gain mode.
  window.TypeButton(static_cast<int>(TsGainMode::Fixed))->click();
  EXPECT_TRUE(window.EGainEdit()->isEnabled());
  EXPECT_TRUE(window.HGainEdit()->isEnabled());
  // The H gain typed while the edit is enabled must reach m_hGainDb after accept (-12.5), even
  // though AutoPerType disables the edit before then.
  window.HGainEdit()->setText("-12.5");
  window.TypeButton(static_cast<int>(TsGainMode::AutoPerType))->click();
  EXPECT_FALSE(window.HGainEdit()->isEnabled());
  window.accept();
  EXPECT_EQ(window.result(), QDialog::Accepted);
  EXPECT_EQ(logic.m_gainType, TsGainMode::AutoPerType);
  EXPECT_EQ(logic.m_hGainDb, -12.5);
}

}  // namespace

namespace {

TEST(DisplaySettingsWindow, NamesThePowerDensityAsThePagesDo) {
  // The range the window sets is the one the pages' density axes show:
  // both name it a power density, in the program's own words.
  TestApp();
  ScriptedUiServices ui;
  CPlotPrmDlg logic;
  PlotPrmWindow window(logic, ui, nullptr);
  // The test stops here unless the window has an edit under each of the two power density labels.
  ASSERT_NE(window.Edit("Max. Power Density:"), nullptr);
  ASSERT_NE(window.Edit("Min. Power Density:"), nullptr);

  CMtCurvePlot curves;
  // kPsd selects the curve plot's density frame; its three titles are checked against the window's
  // wording.
  const CPlotFrame& density = curves.m_frames[CMtCurvePlot::kPsd];
  EXPECT_EQ(density.m_title, "Spectral Power Density");
  EXPECT_EQ(density.m_yTitle, "ExEy Power Density(nV/m/rtHz)");
  EXPECT_EQ(density.m_y2Title, "HxHy Power Density(pT/rtHz)");
  CParNoisePlot parallel;
  EXPECT_EQ(parallel.m_frames[0].m_yTitle, "Power Spectral Density(nV/rtHz)");
  EXPECT_EQ(parallel.m_frames[1].m_yTitle, "Power Spectral Density(pT/rtHz)");
  CShortNoisePlot shorted;
  for (const CPlotFrame& f : shorted.m_frames) EXPECT_EQ(f.m_yTitle, "Power Spectral Density(nV/rtHz)");
  CStackPlot stack;
  EXPECT_EQ(stack.m_frames[CStackPlot::kEPsd].m_yTitle, "E PSD(nV/m/rtHz)");
  EXPECT_EQ(stack.m_frames[CStackPlot::kHPsd].m_yTitle, "H PSD(pT/rtHz)");
  // None of the density, parallel noise or shorted noise frames may call its y axis an amplitude.
  for (const CPlotFrame* f : std::initializer_list<const CPlotFrame*>{&density, &parallel.m_frames[0], &shorted.m_frames[0]}) {
    EXPECT_EQ(f->m_yTitle.find("Amplitude"), std::string::npos);
  }
}

}  // namespace
