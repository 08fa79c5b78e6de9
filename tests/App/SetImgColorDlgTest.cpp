// The section display settings and colour level dialogs without their
// windows: depths and elevations, the table's edits, the level spreading
// and the checks of their OK.
#include <gtest/gtest.h>

#include "App/core/SetImgClrLvlDlg.h"
#include "App/core/SetImgColorDlg.h"
#include "libprs/plot/ImgPrm.h"
#include "support/ScriptedUiServices.h"

namespace {

const DcColor kA(255, 0, 0), kB(0, 255, 0), kC(0, 0, 255);

TEST(SetImgColorDlg, DepthsAndElevations) {
  ScriptedUiServices ui;
  CImgPrm prm;
  prm.m_maxElevation = 1200;
  prm.m_depthMin = 0;
  prm.m_depthMax = 500;
  CSetImgColorDlg dlg(ui);
  dlg.LoadSettings(prm);
  EXPECT_EQ(dlg.StartLabel(), "Start Depth(m):");

  // Ticking "Include Topography" turns the depths into elevations, clearing
  // it turns them back.
  dlg.m_includeTopo = true;
  dlg.OnIncludeTopo();
  EXPECT_EQ(dlg.m_start, 1200.0);
  EXPECT_EQ(dlg.m_end, 700.0);
  EXPECT_EQ(dlg.StartLabel(), "Start Elevation(m):");
  EXPECT_EQ(dlg.EndLabel(), "End Elevation(m):");
  dlg.m_includeTopo = false;
  dlg.OnIncludeTopo();
  EXPECT_EQ(dlg.m_start, 0.0);
  EXPECT_EQ(dlg.m_end, 500.0);

  // "Log Depth" and "Include Topography" exclude each other.
  EXPECT_TRUE(dlg.IncludeTopoEnabled());
  dlg.OnLogDepth();
  EXPECT_FALSE(dlg.IncludeTopoEnabled());
  dlg.OnLogDepth();
  EXPECT_TRUE(dlg.IncludeTopoEnabled());

  // OK hands back depths in ascending order; a logarithmic axis needs a
  // start below the surface.
  dlg.m_includeTopo = true;
  dlg.m_start = 700;
  dlg.m_end = 1100;
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.m_start, 100.0);
  EXPECT_EQ(dlg.m_end, 500.0);
  dlg.m_includeTopo = false;
  dlg.m_logDepth = true;
  dlg.m_start = 0;
  EXPECT_FALSE(dlg.OnOK());
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, " Start Depth Should Greater Than 0 for Log Depth!");

  // Loading a logarithmic range with the elevation axis gives elevations of
  // the depths in metres.
  prm.m_logDepth = true;
  prm.m_elevation = true;
  prm.m_depthMin = 1;
  prm.m_depthMax = 2;
  dlg.LoadSettings(prm);
  EXPECT_DOUBLE_EQ(dlg.m_start, 1190.0);
  EXPECT_DOUBLE_EQ(dlg.m_end, 1100.0);
}

TEST(SetImgColorDlg, RangeTextsKeepFourSignificantDigits) {
  const std::pair<double, const char*> cases[] = {
      {48.4729100799034, "48.47"}, {760.0, "760"},     {1151.5270899, "1152"}, {12345.6, "12346"},
      {5.0, "5"},                  {0.512345, "0.5123"}, {0.0, "0"},          {-48.47291, "-48.47"},
      {0.000012345, "0.00001"},    {99.996, "100"},
  };
  for (const auto& [metres, text] : cases) EXPECT_EQ(CSetImgColorDlg::RangeText(metres), text) << metres;
}

TEST(SetImgColorDlg, ColourTable) {
  ScriptedUiServices ui;
  CSetImgColorDlg dlg(ui);
  dlg.m_levels = {3, 1, 2};
  dlg.m_colors = {kA, kB, kC};
  EXPECT_EQ(dlg.LevelText(0), "3.00000");

  // Only levels are typed in; a text that is no number gives 0.
  EXPECT_FALSE(dlg.OnGridBeginEdit(1, 0));
  EXPECT_TRUE(dlg.OnGridBeginEdit(3, 1));
  EXPECT_FALSE(dlg.OnGridBeginEdit(4, 1));
  // A level is a text that is wholly a number; anything else leaves it.
  EXPECT_TRUE(dlg.OnGridEndEdit(2, 1, " 1.5 "));
  EXPECT_EQ(dlg.m_levels[1], 1.5);
  for (const char* text : {"1.5x", "abc", "", "1OO", "nan"}) {
    EXPECT_FALSE(dlg.OnGridEndEdit(2, 1, text)) << text;
    EXPECT_EQ(dlg.m_levels[1], 1.5) << text;
  }
  EXPECT_TRUE(dlg.OnGridEndEdit(2, 1, "1"));

  // A colour picked for a row; cancelling the picker keeps it.
  ui.colors = {0x123456, std::nullopt};
  EXPECT_TRUE(dlg.OnColorCellDblClk(1));
  EXPECT_EQ(dlg.m_colors[0], DcColor(0x12, 0x34, 0x56));
  EXPECT_FALSE(dlg.OnColorCellDblClk(1));
  EXPECT_EQ(dlg.m_colors[0], DcColor(0x12, 0x34, 0x56));
  EXPECT_FALSE(dlg.OnColorCellDblClk(0));
  dlg.m_colors[0] = kA;

  // "Reverse  Color" twice restores the table.
  dlg.OnReverseColor();
  EXPECT_EQ(dlg.m_colors, (std::vector<DcColor>{kC, kB, kA}));
  dlg.OnReverseColor();
  EXPECT_EQ(dlg.m_colors, (std::vector<DcColor>{kA, kB, kC}));

  // OK sorts the levels, the colours with them.
  EXPECT_TRUE(dlg.OnOK());
  EXPECT_EQ(dlg.m_levels, (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(dlg.m_colors, (std::vector<DcColor>{kB, kC, kA}));
}

TEST(SetImgColorDlg, ColourLevelRange) {
  ScriptedUiServices ui;
  CSetImgColorDlg dlg(ui);
  dlg.m_levels = {5, 1, 3};
  dlg.m_colors = {kA, kB, kC};
  CSetImgClrLvlDlg proposal = dlg.LevelDialog();
  EXPECT_EQ(proposal.m_min, 1.0);
  EXPECT_EQ(proposal.m_max, 5.0);
  EXPECT_TRUE(proposal.m_logUniform);

  const std::string refusal =
      " Max Val should greater than min val and Min Val should gteater than 0 if log uniform!";
  struct Case {
    const char* name;
    bool logUniform;
    double min, max;
    size_t count;
    std::vector<double> levels;  // empty: refused
  } cases[] = {
      {"log uniform", true, 1, 1000, 4, {1, 10, 100, 1000}},
      {"bounds exchanged", false, 10, 2, 4, {2, 14.0 / 3, 22.0 / 3, 10}},
      {"one level", false, 2, 10, 1, {2}},
      {"equal bounds", false, 5, 5, 3, {}},
      {"log uniform from 0", true, 0, 10, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedUiServices levelUi;
    CSetImgClrLvlDlg levels(levelUi);
    levels.m_logUniform = c.logUniform;
    levels.m_min = c.min;
    levels.m_max = c.max;
    levels.m_levels.assign(c.count, -1.0);
    EXPECT_EQ(levels.OnOK(), !c.levels.empty());
    if (c.levels.empty()) {
      ASSERT_EQ(levelUi.messages.size(), 1u);
      EXPECT_EQ(levelUi.messages[0].text, refusal);
      continue;
    }
    ASSERT_EQ(levels.m_levels.size(), c.levels.size());
    for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_NEAR(levels.m_levels[i], c.levels[i], 1e-9);
    dlg.OnSetColorLevel(levels);
    EXPECT_EQ(dlg.m_levels, levels.m_levels);
  }
}

}  // namespace
