// The document: defaults, "Close", the undo copy's site, the toolbar boxes,
// command enabling and change tracking.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "App/core/CommandIds.h"
#include "App/core/RecentFileList.h"
#include "libprs/box/BoxLink.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "support/DocTestKit.h"

namespace {

TEST(Document, StartsWithItsDefaultsAndReadsTheDownloadFolder) {
  zr7test::TempDir dir;
  std::filesystem::create_directories(dir / "settings");
  std::filesystem::create_directories(dir / "program");
  std::ofstream(dir / "program" / "DataFolder.txt") << "/from/program\r\n";
  ScriptedUiServices ui;
  ScriptedDocDialogs dialogs;
  CZr7ProDoc doc(ui, dialogs, {dir / "settings", dir / "program"});
  EXPECT_EQ(ToInt(doc.m_nDisplayMode), 0);
  EXPECT_EQ(doc.m_freqMax, 100000.0);
  EXPECT_EQ(doc.m_phaseMin, -180.0);
  EXPECT_EQ(doc.m_psdMin, 0.0001);
  EXPECT_EQ(doc.UndoIndex(), -1);
  EXPECT_EQ(doc.m_playMs, 1000);
  EXPECT_EQ(doc.m_multiPlot.m_layout, 2);
  EXPECT_TRUE(doc.Settings() == DocSettings{});
  EXPECT_TRUE(doc.m_boxLink->TodayOnly());
  EXPECT_EQ(doc.m_boxLink->FileMinutes(), 5);
  EXPECT_EQ(doc.m_boxLink->SiteGapMinutes(), 10);
  EXPECT_FALSE(doc.m_boxLink->IsConnected());
  EXPECT_TRUE(doc.m_bFirstOpen);
  EXPECT_EQ(doc.GetTitle(), "Untitled");
  EXPECT_EQ(doc.m_boxLink->LocalFolder(), "/from/program");
  // The settings folder's copy comes first.
  std::ofstream(dir / "settings" / "datafolder.txt") << "/from/settings\n";
  EXPECT_EQ(doc.ReadDataFolder(), "/from/settings");
}

TEST(Document, CloseEmptiesTheSitesAndKeepsTheNoiseTests) {
  DocFixture f;
  f.doc.OnClose();  // no sites: nothing at all
  f.doc.m_nDisplayMode = DisplayMode{7};
  f.doc.OnClose();
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 7);
  EXPECT_EQ(f.listener.refreshes, 0);

  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
  f.doc.Work().SetShortTests({MakeSite("S", 0, 0, 1)});
  f.doc.Work().SetParTests({MakeParTest("P"), MakeParTest("Q")});
  f.doc.Work().SelectPar(1);
  f.doc.Work().SetUndo(MakeSite("A", 1, 1, 1), 0);
  f.doc.m_multiPlot.m_layout = 5;
  f.doc.m_rhoMax = 5.0;
  f.doc.m_bMouseEdit = true;
  f.doc.m_ssFreqMax = 50.0;
  f.doc.SetModifiedFlag();
  f.ui.answers = {MsgResult::Cancel};
  f.doc.OnClose();  // the save prompt is cancelled: nothing happens
  EXPECT_EQ(f.ui.messages.back().text, "Save changes to Untitled?");
  EXPECT_EQ(f.doc.Sites().size(), 1u);

  // Pages that show the site, and the stack page loaded for it.
  f.doc.m_curvePlot.m_siteIndex = 0;
  f.doc.m_polarPlot.m_diagrams.resize(3);
  f.doc.m_stackPlot.m_siteIndex = 0;
  f.doc.m_stackPlot.m_savedSegs.resize(1);
  f.doc.m_nDisplayMode = DisplayMode{0};
  EXPECT_TRUE(f.doc.IsCurStnStkLoaded());

  f.ui.answers = {MsgResult::No};
  f.doc.OnClose();
  EXPECT_TRUE(f.doc.Sites().empty());
  EXPECT_EQ(f.doc.m_curvePlot.m_siteIndex, -1);
  EXPECT_TRUE(f.doc.m_polarPlot.m_diagrams.empty());
  EXPECT_FALSE(f.doc.IsCurStnStkLoaded());
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 0);
  EXPECT_EQ(f.doc.m_rhoMax, 1000.0);
  EXPECT_TRUE(f.doc.Settings() == DocSettings{});  // every setting, the unsaved toggles too
  EXPECT_EQ(f.doc.ShortTests().size(), 1u);
  EXPECT_EQ(f.doc.ParTests().size(), 2u);
  EXPECT_EQ(f.doc.CurPar(), 1);
  // The undo copy went with its site: nothing of a site that is gone stays.
  EXPECT_TRUE(f.doc.UndoStn().m_freqs.empty());
  EXPECT_EQ(f.doc.UndoIndex(), -1);
  EXPECT_EQ(f.doc.m_multiPlot.m_layout, 5);
  EXPECT_FALSE(f.doc.IsModified());
  EXPECT_FALSE(f.doc.m_bFirstOpen);
}

TEST(Document, CloseLeavesNoToolbarBoxNamingTheClosedProject) {
  for (const bool keptTests : {false, true}) {
    SCOPED_TRACE(keptTests ? "noise tests kept" : "nothing left");
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 2), MakeSite("B", 45.51, 7.25, 2)});
    f.doc.Work().EditSite(0).m_rotateType = RotateType{1};
    if (keptTests) f.doc.Work().SetShortTests({MakeSite("S", 0, 0, 1)});
    f.doc.m_nDisplayMode = DisplayMode::MultiRho;
    f.doc.m_multiPlot.m_layout = 6;
    f.doc.UpdateBarCombos();
    ASSERT_FALSE(f.listener.syncs.empty());
    EXPECT_EQ(f.listener.syncs.back().plotType, 4);
    EXPECT_EQ(f.listener.syncs.back().rotation, 1);
    EXPECT_EQ(f.listener.syncs.back().layout, 6);

    f.doc.SetModifiedFlag(false);
    f.doc.OnClose();
    // The boxes name no page, rotation, reference or layout of the closed
    // project; with the noise tests kept the plot-type box, still enabled,
    // names the page shown.
    ASSERT_FALSE(f.listener.syncs.empty());
    const BarSelection& shown = f.listener.syncs.back();
    EXPECT_EQ(shown.plotType, keptTests ? 0 : -1);
    EXPECT_EQ(shown.rotation, -1);
    EXPECT_EQ(shown.reference, -1);
    EXPECT_EQ(shown.layout, -1);
  }
}

// The undo copy belongs to its own site, which it follows by identity, not
// to a site that merely has its name (in any letter case) and place: a
// site of the list replaced by such a one (an import, a new run) takes the
// copy with it.
TEST(Document, TheUndoCopyBelongsToItsOwnSiteOnly) {
  for (const char* name : {"Alpha", "ALPHA"}) {
    SCOPED_TRACE(name);
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("Other", 10, 10, 1), MakeSite("Alpha", 45.5, 7.25, 2)});
    f.doc.Work().SetUndo(MakeSite("Alpha", 45.5, 7.25, 1), 1);
    f.doc.OnSitesChanged();
    ASSERT_GE(f.doc.UndoIndex(), 0);
    EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.UndoIndex())].m_siteName, "Alpha");
    f.doc.Work().SetSites({MakeSite("Other", 10, 10, 1), MakeSite(name, 45.5, 7.25, 2)});
    f.doc.OnSitesChanged();
    EXPECT_EQ(f.doc.UndoIndex(), -1);
    EXPECT_TRUE(f.doc.UndoStn().m_freqs.empty());
    f.doc.Work().SelectStn(1);
    EXPECT_FALSE(f.doc.CanUndoProcessing());
  }
}

TEST(Document, TheCurrentSiteAndTheUndoCopyFollowTheProfileOrder) {
  DocFixture f;
  // A user profile running east: the sites are ordered by their east position.
  f.doc.m_siteMap.m_defaultProfile = false;
  f.doc.m_siteMap.m_y2 = 100.0;
  f.doc.Work().SetSites({MakeSite("A", 1.0, 1.0005, 1), MakeSite("B", 1.0, 1.0001, 1), MakeSite("C", 1.0, 1.0009, 1)});
  const double east[] = {50.0, 10.0, 90.0};
  for (int i = 0; i < 3; ++i) f.doc.Work().EditSite(static_cast<size_t>(i)).m_planeY = east[i];
  f.doc.Work().SetUndo(MakeSite("a", 1.0, 1.0005, 1), 0);
  // Pages that show site A, and the stack page loaded for it.
  f.doc.m_curvePlot.m_siteIndex = 0;
  f.doc.m_tipperPlot.m_siteIndex = 0;
  f.doc.m_stackPlot.m_siteIndex = 0;
  f.doc.m_multiPlot.m_siteIndex = {2, 0};
  f.doc.m_multiPlot.m_refill = false;
  f.doc.OnSitesChanged();
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "A");
  ASSERT_GE(f.doc.UndoIndex(), 0);
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.UndoIndex())].m_siteName, "A");
  EXPECT_EQ(f.doc.m_curvePlot.m_siteIndex, f.doc.CurStn());
  EXPECT_EQ(f.doc.m_tipperPlot.m_siteIndex, f.doc.CurStn());
  EXPECT_EQ(f.doc.m_stackPlot.m_siteIndex, f.doc.CurStn());
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.m_multiPlot.m_siteIndex[0])].m_siteName, "C");
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.m_multiPlot.m_siteIndex[1])].m_siteName, "A");
  EXPECT_TRUE(f.doc.m_multiPlot.m_refill);
  EXPECT_EQ(f.doc.Sites()[0].m_siteName, "B");

  // Already in order: nothing moves, nothing refills.
  f.doc.m_multiPlot.m_refill = false;
  f.doc.OnSitesChanged();
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "A");
  EXPECT_FALSE(f.doc.m_multiPlot.m_refill);

  // A reorder by any other step (here inside an edit of the list) moves
  // them alike: B, A, C become A, C, B.
  f.doc.Work().EditSites([](std::vector<CMtStn>& sites) { std::rotate(sites.begin(), sites.begin() + 1, sites.end()); });
  ASSERT_EQ(f.doc.Sites()[0].m_siteName, "A");
  EXPECT_EQ(f.doc.CurStn(), 0);
  EXPECT_EQ(f.doc.UndoIndex(), 0);
  EXPECT_EQ(f.doc.m_curvePlot.m_siteIndex, 0);
  EXPECT_EQ(f.doc.m_tipperPlot.m_siteIndex, 0);
  EXPECT_EQ(f.doc.m_stackPlot.m_siteIndex, 0);
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.m_multiPlot.m_siteIndex[0])].m_siteName, "C");
  EXPECT_EQ(f.doc.Sites()[static_cast<size_t>(f.doc.m_multiPlot.m_siteIndex[1])].m_siteName, "A");
  EXPECT_TRUE(f.doc.m_multiPlot.m_refill);
}

TEST(ToolbarBoxes, ReferenceAndRotation) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 2)});
  CMtStn& site = f.doc.Work().EditSite(0);
  site.m_impRefType = ImpRefType{1};
  site.m_rotateType = RotateType{1};
  site.m_staticShift[0] = 2.0;
  site.m_teTmMode = TeTmMode{2};

  // "Remote" for a site without remote coordinates selects and stores Local E.
  site.m_rmtLat = 12.0;  // the longitude is still 0
  f.doc.OnSelEndOkRefType(0);
  EXPECT_EQ(ToInt(site.m_impRefType), 2);
  ASSERT_EQ(f.listener.syncs.size(), 1u);
  EXPECT_EQ(f.listener.syncs[0].reference, 2);
  EXPECT_TRUE(f.doc.IsModified());
  const int refreshes = f.listener.refreshes;
  f.doc.OnSelEndOkRefType(2);  // already Local E: nothing
  EXPECT_EQ(f.listener.refreshes, refreshes);

  // A cancelled strike prompt changes nothing.
  const std::vector<CMtFreq> freqs = site.m_freqs;
  f.doc.OnSelEndOkRotation(3);
  EXPECT_EQ(f.dialogs.strikePrompts, std::vector<double>{0.0});
  EXPECT_EQ(ToInt(site.m_rotateType), 1);
  EXPECT_EQ(site.m_staticShift[0], 2.0);
  EXPECT_EQ(ToInt(site.m_teTmMode), 2);
  EXPECT_EQ(site.m_freqs[0].m_angle, freqs[0].m_angle);
  EXPECT_EQ(f.listener.syncs.back().rotation, 1);  // the box shows the site's rotation again

  f.dialogs.strikes = {30.0};
  f.doc.OnSelEndOkRotation(3);
  EXPECT_EQ(ToInt(site.m_rotateType), 3);
  EXPECT_EQ(site.m_staticShift[0], 1.0);
  EXPECT_EQ(ToInt(site.m_teTmMode), 0);
  EXPECT_DOUBLE_EQ(site.m_freqs[0].m_angle, 30.0);
}

// "Undo Processing" (and its keys) brings back a site as it was: the
// rotation box shows that site's rotation, not the one it replaced.
TEST(ToolbarBoxes, UndoProcessingShowsTheRotationOfTheSiteBroughtBack) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 3)});
  CMtStn before = f.doc.Sites()[0];
  before.RotateImp(RotateType::FixStrike, 30.0);
  before.m_impRefType = ImpRefType::LocalH;
  f.doc.Work().SetUndo(before, 0);
  f.doc.OnSelChangePlotType(0);
  f.doc.UpdateBarCombos();
  ASSERT_EQ(f.listener.syncs.back().rotation, ToInt(RotateType::OrigAxis));
  f.doc.Execute(Cmd::UndoProcessing);
  ASSERT_EQ(f.doc.Sites()[0].m_rotateType, RotateType::FixStrike);
  EXPECT_EQ(f.listener.syncs.back().rotation, ToInt(RotateType::FixStrike));
  EXPECT_EQ(f.listener.syncs.back().reference, ToInt(ImpRefType::LocalH));
  f.doc.Execute(Cmd::UndoProcessing);
  EXPECT_EQ(f.listener.syncs.back().rotation, ToInt(RotateType::OrigAxis));
}

TEST(ToolbarBoxes, PlotTypeAndLayout) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 2), MakeSite("B", 1.001, 1.001, 2)});
  f.doc.OnSelChangePlotType(0);  // the mode shown: nothing, not even a repaint
  EXPECT_EQ(f.listener.refreshes, 0);
  f.doc.m_multiPlot.m_refill = false;
  f.doc.OnSelChangePlotType(5);
  EXPECT_TRUE(f.doc.m_multiPlot.m_refill);
  EXPECT_EQ(f.listener.refreshes, 1);

  // Sites already at the profile azimuth as an axis: no question.
  f.doc.m_siteMap.m_defaultProfile = false;
  f.doc.m_siteMap.m_x1 = 0;
  f.doc.m_siteMap.m_y1 = 0;
  f.doc.m_siteMap.m_x2 = std::cos(10 * M_PI / 180);
  f.doc.m_siteMap.m_y2 = std::sin(10 * M_PI / 180);
  f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) {
      for (CMtFreq& r : s.m_freqs) r.m_angle = 190.0;
    }
  });
  f.doc.Work().EditSite(1).m_freqs[1].m_angle = -170.5;
  f.doc.OnSelChangePlotType(8);
  EXPECT_TRUE(f.ui.messages.empty());
  // One record 1.5 degrees off: asked once.
  f.doc.Work().EditSite(0).m_freqs[1].m_angle = 11.5;
  f.doc.OnSelChangePlotType(9);
  f.doc.OnSelChangePlotType(8);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].caption, "Rotate All Site");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);

  f.doc.OnSelChangeLayout(2);  // the layout shown: nothing
  f.doc.OnSelChangeLayout(6);
  EXPECT_EQ(f.doc.m_multiPlot.m_layout, 6);
}

TEST(CommandEnabling, FollowsTheDocument) {
  DocFixture f;
  CommandRouter router;
  router.SetTargets({&f.doc});
  struct Case {
    const char* name;
    std::function<void(CZr7ProDoc&)> setUp;
    std::vector<std::pair<int, bool>> states;
  } cases[] = {
      {"empty document",
       [](CZr7ProDoc&) {},
       {{Cmd::FileOpen, true},
        {Cmd::FileSave, false},
        {Cmd::FileSaveAs, false},
        {Cmd::Close, false},
        {Cmd::PlotTypeBox, false},
        {Cmd::RotationBox, false},
        {Cmd::LayoutBox, false},
        {Cmd::ToolbarSpare, false}}},
      {"a parallel-noise test only",
       [](CZr7ProDoc& d) { d.Work().SetParTests({MakeParTest("P")}); },
       {{Cmd::FileSave, true}, {Cmd::Close, false}, {Cmd::PlotTypeBox, true}, {Cmd::RefTypeBox, false}}},
      {"sites in mode 0",
       [](CZr7ProDoc& d) { d.Work().SetSites({MakeSite("A", 1, 1, 1)}); },
       {{Cmd::Close, true}, {Cmd::RotationBox, true}, {Cmd::RefTypeBox, true}, {Cmd::LayoutBox, false}}},
      {"sites in mode 5",
       [](CZr7ProDoc& d) {
         d.Work().SetSites({MakeSite("A", 1, 1, 1)});
         d.m_nDisplayMode = DisplayMode{5};
       },
       {{Cmd::RotationBox, false}, {Cmd::LayoutBox, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture g;
    router.SetTargets({&g.doc});
    c.setUp(g.doc);
    for (const auto& [id, enabled] : c.states) EXPECT_EQ(router.Query(id).enabled, enabled) << id;
  }
}

TEST(ChangeTracking, AsksBeforeChangedDataIsDropped) {
  DocFixture f;
  f.doc.Work().SetSites({MakeSite("A", 1, 1, 1)});
  ASSERT_TRUE(f.doc.OnSaveDocument((f.dir / "a.Zr7").string()));
  DocFixture other;
  other.doc.Work().SetSites({MakeSite("B", 2, 2, 1), MakeSite("C", 3, 3, 1)});
  ASSERT_TRUE(other.doc.OnSaveDocument((f.dir / "b.Zr7").string()));

  f.doc.Work().EditSite(0).m_impRefType = ImpRefType{1};
  f.doc.OnSelEndOkRefType(3);
  ASSERT_TRUE(f.doc.IsModified());
  f.ui.answers = {MsgResult::Cancel};
  EXPECT_FALSE(f.doc.OpenDocumentFile((f.dir / "b.Zr7").string()));
  EXPECT_EQ(f.ui.messages.back().text, "Save changes to a.Zr7?");
  EXPECT_EQ(f.doc.Sites().size(), 1u);
  EXPECT_FALSE(f.doc.CanCloseFrame());  // quitting asks too (unscripted: Cancel)

  f.ui.answers = {MsgResult::Yes};
  EXPECT_TRUE(f.doc.OpenDocumentFile((f.dir / "b.Zr7").string()));
  EXPECT_EQ(f.doc.Sites().size(), 2u);
  EXPECT_TRUE(f.doc.CanCloseFrame());
  DocFixture check;
  ASSERT_TRUE(check.doc.OnOpenDocument((f.dir / "a.Zr7").string()));
  EXPECT_EQ(ToInt(check.doc.Sites()[0].m_impRefType), 3);  // "Yes" saved the change first

  // "Save As" of an untitled document asks for a name.
  DocFixture n;
  n.doc.Work().SetParTests({MakeParTest("P")});
  n.doc.SetModifiedFlag();
  n.ui.saveFiles = {(n.dir / "named.Zr7").string()};
  n.ui.answers = {MsgResult::Yes};
  EXPECT_TRUE(n.doc.CanCloseFrame());
  ASSERT_EQ(n.ui.fileRequests.size(), 1u);
  EXPECT_EQ(n.ui.fileRequests[0].filter, "Zr7Pro Files (*.Zr7)|*.Zr7|All Files (*.*)|*.*||");
  EXPECT_TRUE(std::filesystem::exists(n.dir / "named.Zr7"));
}

}  // namespace

namespace {

TEST(RecentFiles, KeepFifteenMostRecentFirstEachOnce) {
  zr7test::TempDir dir;
  CRecentFileList list(15);
  for (int i = 0; i < 16; ++i) list.Add((dir / ("p" + std::to_string(i) + ".Zr7")).string());
  ASSERT_EQ(list.Files().size(), 15u);
  EXPECT_EQ(list.Files().front(), (dir / "p15.Zr7").string());
  EXPECT_EQ(list.Files().back(), (dir / "p1.Zr7").string());
  // The same file under another spelling moves up instead of joining twice.
  std::ofstream(dir / "p7.Zr7") << "x";
  list.Add((dir.path() / "." / "p7.Zr7").string());
  EXPECT_EQ(list.Files().size(), 15u);
  EXPECT_EQ(list.Files().front(), (dir.path() / "." / "p7.Zr7").string());
  list.Remove(0);
  list.Remove(99);
  EXPECT_EQ(list.Files().size(), 14u);
  EXPECT_EQ(list.Files().front(), (dir / "p15.Zr7").string());
}

}  // namespace
