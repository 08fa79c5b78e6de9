// Navigation and display settings of the document: "Previous" and "Next" by
// display mode, the static-shift view, "Display Settings...", and the
// enabling rules of the document's and the view's commands.
#include <gtest/gtest.h>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "support/DocTestKit.h"

namespace {

// Builds n sites named S0, S1, … whose second argument grows by 0.01 per site, so every site
// differs; Sites(3) gives S0 at 45.00, S1 at 45.01 and S2 at 45.02.
std::vector<CMtStn> Sites(int n) {
  std::vector<CMtStn> sites;
  for (int i = 0; i < n; ++i) sites.push_back(MakeSite("S" + std::to_string(i), 45.0 + 0.01 * i, 7.0, 2));
  return sites;
}

// Curve sets of n sites on the multi-site page.
void FillMultiSite(CZr7ProDoc& doc, int n) { doc.m_multiPlot.m_siteCurves.assign(static_cast<size_t>(n), {}); }

// Each case fills the document, sets the display mode, and runs OnPrevStation or OnNextStation. It
// then checks three things: the index that mode steps, the number of refreshes, and the toolbar
// syncs. Sites, tests and stacks wrap around, so previous from site 0 of 4 gives 3. Screens do not
// wrap, and modes 8 and 9 neither move nor refresh.
TEST(Navigation, PreviousAndNextStepTheItemOfTheDisplayMode) {
  struct Case {
    const char* name;
    int32_t mode;
    std::function<void(CZr7ProDoc&)> setUp;
    int step;
    std::function<int32_t(const CZr7ProDoc&)> index;
    int32_t expected;
    bool refreshed;
  };
  // These readers pick the index each mode steps: the current site, the multi-site page, or the
  // current stack group.
  const auto site = [](const CZr7ProDoc& d) { return d.CurStn(); };
  const auto page = [](const CZr7ProDoc& d) { return d.m_multiPlot.m_page; };
  const auto stack = [](const CZr7ProDoc& d) { return d.m_stackPlot.m_curGroup; };
  const Case cases[] = {
      {"previous site from the first", 0, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(4)); }, -1, site, 3, true},
      {"next site from the last", 2, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(4)); d.Work().SelectStn(3); }, 1, site, 0, true},
      {"next site in between", 3, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(4)); d.Work().SelectStn(1); }, 1, site, 2, true},
      {"previous short-circuit test from the first", 12,
       [](CZr7ProDoc& d) { d.Work().SetShortTests(Sites(2)); }, -1, [](const CZr7ProDoc& d) { return d.CurShort(); }, 1,
       true},
      {"next parallel test from the last", 11,
       [](CZr7ProDoc& d) {
         // Three parallel tests with the last one selected, so Next must wrap to index 0.
         d.Work().SetParTests({MakeParTest("P"), MakeParTest("Q"), MakeParTest("R")});
         d.Work().SelectPar(2);
       },
       1, [](const CZr7ProDoc& d) { return d.CurPar(); }, 0, true},
      // 5 sites on screens of 4 (layout 2): two screens, no wrapping.
      {"next screen from the last", 4,
       [](CZr7ProDoc& d) {
         FillMultiSite(d, 5);
         // Five curve sets at four per screen give pages 0 and 1; starting on page 1 leaves Next
         // nowhere to go, yet the case still expects one refresh.
         d.m_multiPlot.m_page = 1;
       },
       1, page, 1, true},
      {"previous screen from the first", 5, [](CZr7ProDoc& d) { FillMultiSite(d, 5); }, -1, page, 0, true},
      {"next screen", 7, [](CZr7ProDoc& d) { FillMultiSite(d, 5); }, 1, page, 1, true},
      {"next screen without curve sets", 6, [](CZr7ProDoc&) {}, 1, page, 0, true},
      {"previous stack from the first", 200, [](CZr7ProDoc& d) { d.m_stackPlot.m_groupCount = 3; }, -1, stack, 2,
       true},
      {"next stack from the last", 200,
       [](CZr7ProDoc& d) {
         // With three groups and group 2 current, Next wraps to group 0.
         d.m_stackPlot.m_groupCount = 3;
         d.m_stackPlot.m_curGroup = 2;
       },
       1, stack, 0, true},
      {"the section: nothing", 8, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(4)); }, 1, site, 0, false},
      {"the map: nothing", 9, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(4)); }, -1, site, 0, false},
  };
  // A fresh fixture per case keeps the refresh and sync counters of one case out of the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    c.setUp(f.doc);
    // The mode is set after setUp, so the setup's own calls run under the fixture's starting mode.
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    // Only the sign of step matters here: negative runs Previous, anything else runs Next.
    if (c.step < 0) {
      f.doc.OnPrevStation();
    } else {
      f.doc.OnNextStation();
    }
    EXPECT_EQ(c.index(f.doc), c.expected);
    // A refresh is expected even when the index cannot move, as in "next screen from the last",
    // but never in the section or map modes.
    EXPECT_EQ(f.listener.refreshes, c.refreshed ? 1 : 0);
    // The site pages put the toolbar boxes in step with the new site.
    EXPECT_EQ(f.listener.syncs.size(), c.mode <= 3 ? 1u : 0u);
  }
}

// "Display Settings..." opens the plot dialog with the document's values and takes every value
// back on OK. The tipper range is kept only when its minimum is below its maximum; an equal or
// reversed pair becomes 0 to 1. The multi-site page is marked for refilling only in mode 5, and
// only when the phase minimum changed from -180.
TEST(Navigation, DisplaySettingsTakeTheDialogsValues) {
  struct Case {
    const char* name;
    int32_t mode;
    double tipMin, tipMax;
    double phaseMin;
    double wantTipMin, wantTipMax;
    bool refill;
  } cases[] = {
      {"a valid tipper range", 0, 0.0, 0.5, -180.0, 0.0, 0.5, false},
      {"an empty tipper range", 0, 0.5, 0.5, -180.0, 0.0, 1.0, false},
      {"a reversed tipper range", 0, 0.4, 0.3, -180.0, 0.0, 1.0, false},
      {"the phase page with a new phase minimum", 5, 0.1, 2.0, -90.0, 0.1, 2.0, true},
      {"another page with a new phase minimum", 4, 0.1, 2.0, -90.0, 0.1, 2.0, false},
      {"the phase page with the same phase minimum", 5, 0.1, 2.0, -180.0, 0.1, 2.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    // Cleared first, so a true refill flag afterwards can only come from the command.
    f.doc.m_multiPlot.m_refill = false;
    // 500 differs from the starting value of 1000 checked below, so seeing 500 in the shown dialog
    // proves it was seeded from the document.
    f.doc.m_rhoMax = 500.0;
    // The hook edits the dialog as a user would and returns true, which accepts it.
    f.dialogs.plotPrm = [&](CPlotPrmDlg& d) {
      d.m_tipMin = c.tipMin;
      d.m_tipMax = c.tipMax;
      d.m_phaseMin = c.phaseMin;
      d.m_freqMin = 0.01;
      d.m_bAutoRange = false;
      d.m_emapSmooth = 2.5;
      d.m_siteLabelMode = 2;
      return true;
    };
    // Runs the command by its id, through the same path a menu would take; the cancel case below
    // calls the handler directly.
    f.doc.Execute(Cmd::DisplaySettings);
    ASSERT_EQ(f.dialogs.plotPrmShown.size(), 1u);
    // plotPrmShown records the dialog as it was opened, before the hook's edits; that is why the
    // phase minimum reads -180 even in cases that set -90.
    EXPECT_EQ(f.dialogs.plotPrmShown[0].m_rhoMax, 500.0);  // opened with the document's values
    EXPECT_EQ(f.dialogs.plotPrmShown[0].m_phaseMin, -180.0);
    EXPECT_EQ(f.doc.m_tipMin, c.wantTipMin);
    EXPECT_EQ(f.doc.m_tipMax, c.wantTipMax);
    // The phase minimum is taken as given, with no range rule like the tipper's.
    EXPECT_EQ(f.doc.m_phaseMin, c.phaseMin);
    EXPECT_EQ(f.doc.m_multiPlot.m_refill, c.refill);
    EXPECT_EQ(f.doc.m_freqMin, 0.01);
    EXPECT_EQ(f.doc.m_rhoMax, 500.0);
    EXPECT_FALSE(f.doc.m_bAutoRange);
    EXPECT_EQ(f.doc.m_emapSmooth, 2.5);
    EXPECT_EQ(f.doc.m_siteLabelMode, 2);
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_EQ(f.listener.refreshes, 1);
  }

  // Cancel changes nothing.
  DocFixture f;
  // The hook changes rhoMax and then cancels; the document must keep its own 1000.
  f.dialogs.plotPrm = [](CPlotPrmDlg& d) {
    d.m_rhoMax = 1.0;
    return false;
  };
  f.doc.OnDisplaySettings();
  EXPECT_EQ(f.doc.m_rhoMax, 1000.0);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_EQ(f.listener.refreshes, 0);
}

// With more than two sites, turning the static-shift view on runs the correction command once, but
// only if no enabled site has an XY factor other than 1. A factor of 1.2 on a disabled site does
// not count as applied. With two sites the view stays off and nothing runs. The multi-site refill
// follows in modes 4 and 6 but not in mode 0.
TEST(Navigation, TheStaticShiftViewRunsTheCorrectionWhenNoneIsApplied) {
  struct Case {
    const char* name;
    int sites;
    int32_t mode;
    double factor;       // XY factor of the first site
    bool firstEnabled;
    bool viewAfter;
    int corrections;
    bool refill;
  } cases[] = {
      {"two sites: nothing", 2, 0, 1.0, true, false, 0, false},
      {"no factor applied", 3, 4, 1.0, true, true, 1, true},
      {"a factor applied", 3, 6, 1.2, true, true, 0, true},
      {"a factor of a disabled site only", 3, 0, 1.2, false, true, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    int corrections = 0;
    // Counts each run of the correction command, so the test can see whether turning the view on
    // started it.
    f.doc.OnCommand(Cmd::StaticShiftCorrection, [&] { ++corrections; });
    f.doc.Work().SetSites(Sites(c.sites));
    // Only site 0 gets the chosen factor and enabled flag.
    f.doc.Work().EditSite(0).m_staticShift[CMtStn::kSsXyFactor] = c.factor;
    f.doc.Work().EditSite(0).m_enabled = c.firstEnabled;
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    f.doc.m_multiPlot.m_refill = false;
    f.doc.Execute(Cmd::StaticShiftView);
    EXPECT_EQ(f.doc.m_bStaticShiftView, c.viewAfter);
    EXPECT_EQ(corrections, c.corrections);
    EXPECT_EQ(f.doc.m_multiPlot.m_refill, c.refill);
    // Turning the view off must not run the correction again, so the count stays unchanged.
    if (c.viewAfter) {
      // Turning it off again runs nothing.
      f.doc.Execute(Cmd::StaticShiftView);
      EXPECT_FALSE(f.doc.m_bStaticShiftView);
      EXPECT_EQ(corrections, c.corrections);
    }
  }
}

// A router over the view and the document answers each command's enabled and checked state. Each
// case checks only the commands it lists. For example, one site with curve sets still allows
// Previous and Next, because the screens can be stepped. In mode 23 the static-shift view is
// allowed while site stepping is not.
TEST(CommandEnabling, NavigationAndViewCommandsFollowTheModeAndTheLists) {
  struct Case {
    const char* name;
    int32_t mode;
    std::function<void(CZr7ProDoc&)> setUp;
    std::vector<std::pair<int, bool>> states;
  };
  const int Prev = Cmd::PrevStation, Next = Cmd::NextStation, Ss = Cmd::StaticShiftView;
  const Case cases[] = {
      {"one site", 0, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(1)); },
       {{Prev, false}, {Next, false}, {Ss, false}, {Cmd::SwitchDisplay, true}, {Cmd::PlayTs, true}}},
      {"one site with curve sets", 1,
       [](CZr7ProDoc& d) {
         d.Work().SetSites(Sites(1));
         FillMultiSite(d, 1);
       },
       {{Prev, true}, {Next, true}}},
      {"two sites", 0, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(2)); }, {{Prev, true}, {Ss, false}}},
      {"three sites, site curves", 0, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); }, {{Ss, true}}},
      {"three sites, phase", 5, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); },
       {{Ss, false}, {Prev, true}, {Cmd::SwitchDisplay, false}, {Cmd::PlayTs, false}}},
      {"three sites, Bostick section", 23, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); },
       {{Ss, true}, {Prev, false}, {Next, false}}},
      {"the map", 9, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); },
       {{Prev, false}, {Cmd::SwitchDisplay, true}, {Cmd::PlayTs, true}, {Cmd::ToggleEnable, false}}},
      {"one parallel test", 11, [](CZr7ProDoc& d) { d.Work().SetParTests({MakeParTest("P")}); },
       {{Prev, false}}},
      {"two parallel tests", 11, [](CZr7ProDoc& d) { d.Work().SetParTests({MakeParTest("P"), MakeParTest("Q")}); },
       {{Next, true}}},
      {"two short-circuit tests", 12, [](CZr7ProDoc& d) { d.Work().SetShortTests(Sites(2)); }, {{Prev, true}}},
      {"one stack", 200, [](CZr7ProDoc& d) { d.m_stackPlot.m_groupCount = 1; },
       {{Prev, false}, {Cmd::PlayTs, true}, {Cmd::ToggleEnable, true}, {Cmd::SwitchDisplay, true}}},
      {"two stacks", 200, [](CZr7ProDoc& d) { d.m_stackPlot.m_groupCount = 2; }, {{Next, true}}},
      {"no stack", 200, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); },
       {{Next, false}, {Cmd::PlayTs, false}, {Cmd::ToggleEnable, false}, {Cmd::SwitchDisplay, false}}},
      {"the static-shift reference page", 100, [](CZr7ProDoc& d) { d.Work().SetSites(Sites(3)); },
       {{Prev, true}, {Ss, false}}},
      {"an empty document", 0, [](CZr7ProDoc&) {},
       {{Cmd::DisplaySettings, true},
        {Cmd::EncodeFirmware, true},
        {Cmd::UpgradeFirmware, true},
        {Cmd::UpgradeGui, true},
        {Cmd::ClearSectionData, true},
        {Cmd::MtProcess, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    CZr7ProView view(f.doc);
    CommandRouter router;
    router.SetTargets({&view, &f.doc});
    c.setUp(f.doc);
    // As in the navigation test, the mode is set after setUp.
    f.doc.m_nDisplayMode = DisplayMode{c.mode};
    for (const auto& [id, enabled] : c.states) EXPECT_EQ(router.Query(id).enabled, enabled) << id;
    // The check mark of the static-shift view shows its flag, except with two
    // sites or fewer.
    f.doc.m_bStaticShiftView = true;
    EXPECT_EQ(router.Query(Ss).checked, f.doc.Sites().size() > 2);
  }
}

// Every command of the document and the view over display modes, list
// sizes and flags, against the rules of the program's enabling table.
TEST(CommandEnabling, EveryRuleOverModesListSizesAndFlags) {
  const int32_t modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 17, 19, 24, 25, 100, 200};
  // These commands stay enabled in every combination below.
  const std::vector<int> always = {Cmd::FileOpen,        Cmd::ImportEdi,       Cmd::ImportUsf,
                                   Cmd::ImportZr6,       Cmd::DisplaySettings,
                                   Cmd::MtProcess,       Cmd::ShortNoiseProcess, Cmd::ParNoiseProcess,
                                   Cmd::ClearSectionData};
  // These commands are enabled exactly when the document holds at least one site.
  const std::vector<int> withSites = {Cmd::SiteList,     Cmd::RotateAllSites,     Cmd::SetAllImpRefType,
                                      Cmd::EnableAllFreqs, Cmd::DeleteUnusedRemote,
                                      Cmd::SetAllTeTmMode, Cmd::ExportEdi,        Cmd::ExportKmz,
                                      Cmd::Close};
  // One fixture serves every combination, so each pass resets every input the rules read: sites,
  // tests, curve sets, stack plot, default profile, selection and mode.
  DocFixture f;
  CZr7ProView view(f.doc);
  CommandRouter router;
  router.SetTargets({&view, &f.doc});
  CZr7ProDoc& d = f.doc;
  int checked = 0;
  // 19 modes × 4 site counts × 2 test counts × 2 curve flags × 3 stack counts × 2 profile flags
  // give 1824 combinations, each checking the 25 expected states below.
  for (const int32_t mode : modes) {
    for (const int sites : {0, 1, 2, 3}) {
      for (const int tests : {0, 2}) {
        for (const bool curves : {false, true}) {
          for (const int stacks : {0, 1, 2}) {
            for (const bool defaultProfile : {false, true}) {
              SCOPED_TRACE("mode " + std::to_string(mode) + ", " + std::to_string(sites) + " sites, " +
                           std::to_string(tests) + " noise tests, curves " + std::to_string(curves) + ", " +
                           std::to_string(stacks) + " stacks, default profile " + std::to_string(defaultProfile));
              d.Work().SetSites(Sites(sites));
              // One count sets both the parallel and the short-circuit test lists, so tests > 1
              // enables stepping in mode 11 and mode 12 alike.
              d.Work().SetParTests(std::vector<CParNoise>(static_cast<size_t>(tests), MakeParTest("P")));
              d.Work().SetShortTests(Sites(tests));
              FillMultiSite(d, curves ? 5 : 0);
              // A new stack plot drops the site index and saved sets of the previous pass.
              d.m_stackPlot = CStackPlot();
              d.m_stackPlot.m_groupCount = stacks;
              // With stacks, the stack page holds the saved sets of the current site,
              // and one site keeps segments: the current one (one stack) or the
              // last one (two).
              const int keeping = stacks == 1 ? 0 : sites - 1;
              if (stacks > 0 && sites > 0) {
                d.m_stackPlot.m_siteIndex = 0;
                d.m_stackPlot.m_savedSegs.resize(1);
                MtFileGroup group;
                group.segments = {CFreqSegments{100.0, {CCrossPow(7, 1.0)}}};
                // Gives the keeping site one file group holding one segment.
                d.Work().EditSite(static_cast<size_t>(keeping)).m_fileGroups = {group};
              }
              d.m_siteMap.m_defaultProfile = defaultProfile;
              // Site 0 is selected so that the current site matches the stack plot's site index of
              // 0.
              d.Work().SelectStn(0);
              d.m_nDisplayMode = DisplayMode{mode};
              const bool any = sites > 0 || tests > 0;
              // Section modes are 8 and 13 through 24; mode 25 is excluded, so it exports nothing
              // though it never steps.
              const bool section = mode == 8 || (mode >= 13 && mode <= 24);
              bool step = false;
              // Modes 8, 9 and 13 to 25 never step. Modes 11 and 12 need two tests, mode 200 two
              // stacks, and the rest two sites or any curve sets. So mode 1 with one site and
              // curves steps, while mode 0 with one site and no curves does not.
              if (mode == 8 || mode == 9 || (mode >= 13 && mode <= 25)) {
                step = false;
              } else if (mode == 11 || mode == 12) {
                step = tests > 1;
              } else if (mode == 200) {
                step = stacks > 1;
              } else {
                step = sites > 1 || curves;
              }
              // The display modes in which the static-shift view may be turned on, given more than
              // two sites.
              const bool ssMode = mode == 0 || mode == 4 || mode == 6 || mode == 13 || mode == 15 || mode == 17 ||
                                  mode == 18 || mode == 19 || mode == 21 || mode == 23 || mode == 24;
              const std::vector<std::pair<int, bool>> expected = {
                  {Cmd::FileSave, any},
                  {Cmd::FileSaveAs, any},
                  {Cmd::PlotTypeBox, any},
                  {Cmd::RotationBox, mode == 0 && sites > 0},
                  {Cmd::RefTypeBox, mode == 0 && sites > 0},
                  {Cmd::LayoutBox, mode >= 4 && mode <= 7},
                  {Cmd::ReverseZxyPhase, mode == 0 && sites > 0},
                  {Cmd::ReverseZyxPhase, mode == 0 && sites > 0},
                  {Cmd::ParNoiseList, tests > 0},
                  {Cmd::ShortNoiseList, tests > 0},
                  {Cmd::ExportEmapXyz, section},
                  {Cmd::EmapDisplaySettings, section},
                  {Cmd::SetDefaultProfile, sites > 0 && !defaultProfile},
                  {Cmd::ReverseProfile, mode == 8 || mode == 9},
                  {Cmd::StaticShiftCorrection, sites > 2},
                  {Cmd::UndoStaticShift, sites > 2},
                  {Cmd::StaticShiftView, sites > 2 && ssMode},
                  {Cmd::PrevStation, step},
                  {Cmd::NextStation, step},
                  {Cmd::UndoMtStack, mode == 0 && stacks > 0 && sites > 0},
                  {Cmd::DeleteAllStacks, stacks > 0 && sites > 0},
                  {Cmd::DeleteCurStack, stacks > 0 && sites > 0 && keeping == 0},
                  {Cmd::CheckCurSiteTs, (mode == 11 || mode == 12) ? tests > 0 : sites > 0},
                  // Off the stack page, whose copy of a record it would outdate.
                  {Cmd::DeleteFreqs, sites > 0 && mode != 200},
                  // Only the time-series page (mode 10) shows a record.
                  {Cmd::SaveRecordAscii, false},
              };
              // The count of checked states feeds the final check that the loops ran at all.
              for (const auto& [id, enabled] : expected) {
                ++checked;
                EXPECT_EQ(router.Query(id).enabled, enabled) << id;
              }
              for (const int id : always) EXPECT_TRUE(router.Query(id).enabled) << id;
              for (const int id : withSites) EXPECT_EQ(router.Query(id).enabled, sites > 0) << id;
            }
          }
        }
      }
    }
  }
  // Fails if the nested loops ever stop producing combinations, which would otherwise let the test
  // pass with nothing checked.
  EXPECT_GT(checked, 0);
}

}  // namespace
