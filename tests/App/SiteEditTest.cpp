// Site editing: the site list's bookkeeping (delete, combine, edits and the
// refusals of typed values), the commands that change every site with their
// dialogs, the phase reversal, the stack deletion, and the removal of files
// into the trash.
#include <gtest/gtest.h>

#include <QFile>

#include <filesystem>

#include "App/core/CommandIds.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "platform/trash/FileTrash.h"
#include "support/DocTestKit.h"
#include "support/PlotTestKit.h"

namespace fs = std::filesystem;

namespace {

// Three sites along a meridian, A south, C north, each with its own box.
void ThreeSites(CZr7ProDoc& doc) {
  // MakeSite's last argument is the record count, as the four-record sites of DeleteFrequencies
  // show. The three latitudes are 0.01 degrees apart, about 1.1 km, so profile order is A, B, C.
  doc.Work().SetSites({MakeSite("A", 45.00, 7.0, 3), MakeSite("B", 45.01, 7.0, 3), MakeSite("C", 45.02, 7.0, 3)});
  // Box serials 100, 101 and 102 make each site's box number distinct.
  for (int i = 0; i < 3; ++i) doc.Work().EditSite(static_cast<size_t>(i)).m_boxSn = 100 + i;
}

std::string NameAt(const CZr7ProDoc& doc, int32_t index) {
  return index >= 0 && static_cast<size_t>(index) < doc.Sites().size()
             ? doc.Sites()[static_cast<size_t>(index)].m_siteName
             : "<none>";
}

// Site names in the document's current order, used to check what a delete, combine or reorder left
// behind.
std::vector<std::string> Names(const CZr7ProDoc& doc) {
  std::vector<std::string> names;
  for (const CMtStn& s : doc.Sites()) names.push_back(s.m_siteName);
  return names;
}

// The start and end times of the table name their zone, local or UTC.
TEST(SiteList, TimesNameTheirZone) {
  // In July this zone rule is two hours ahead of UTC, as the expected local cells show: 09:46 UTC
  // reads 11:46 UTC+2.
  zr7test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
  DocFixture f;
  ThreeSites(f.doc);
  f.doc.Work().EditSite(0).m_startTime = MakeTime(2024, 7, 3, 9, 46);
  // Taking 5 off the end time does not change the minute shown, which still reads 10:46 in both
  // zones.
  f.doc.Work().EditSite(0).m_endTime = MakeTime(2024, 7, 3, 10, 46) - 5;
  // Each mode gets a fresh dialog, and FillGrid rebuilds the rows from m_bLocalTime, so the two
  // passes cannot share cells.
  for (const bool local : {true, false}) {
    CMtStnListDlg dlg(f.doc);
    dlg.m_bLocalTime = local;
    dlg.FillGrid();
    // Rows() has no header row, so Rows()[0] is the first site and corresponds to grid row 1.
    EXPECT_EQ(dlg.Rows()[0][CMtStnListDlg::kStartTime].text, local ? "2024-07-03 11:46 UTC+2" : "2024-07-03 09:46 UTC");
    EXPECT_EQ(dlg.Rows()[0][CMtStnListDlg::kEndTime].text, local ? "2024-07-03 12:46 UTC+2" : "2024-07-03 10:46 UTC");
  }
}

TEST(SiteList, DeletingKeepsEveryReferenceOnItsSiteAndTheSelectionOnARow) {
  DocFixture f;
  ThreeSites(f.doc);
  CZr7ProDoc& d = f.doc;
  // Site C is current, shown on the curve and polar pages, on the multi-site
  // page, and it has an undo copy; the stack page shows site A.
  d.Work().SelectStn(2);
  // The curve page points at C (2) and the polar page at B (1), so a delete of A must move both
  // down by one.
  d.m_curvePlot.m_siteIndex = 2;
  d.m_polarPlot.m_siteIndex = 1;
  d.m_multiPlot.m_siteIndex = {0, 1, 2};
  // The undo copy belongs to C at index 2.
  d.Work().SetUndo(d.Sites()[2], 2);
  // Dropping one record makes the undo copy (2 records) distinguishable from C itself (3 records)
  // after the undo below.
  d.Work().EditUndoStn().m_freqs.pop_back();
  d.m_stackPlot.m_siteIndex = 0;
  d.m_stackPlot.m_savedSegs.resize(1);

  CMtStnListDlg dlg(d);
  dlg.m_nCurItem = 0;
  dlg.OnInitDialog();
  // Three site rows plus eight spare rows.
  ASSERT_EQ(dlg.Rows().size(), 3u + 8u);
  // Answers are consumed in order: the first delete is refused, the second accepted.
  f.ui.answers = {MsgResult::No, MsgResult::Yes};
  dlg.OnDeleteSite();  // No: nothing
  EXPECT_EQ(d.Sites().size(), 3u);
  dlg.OnDeleteSite();
  // The question names the site and its row position among all sites.
  EXPECT_EQ(f.ui.messages.back().text, "Do You Want Delete This Site?\n\nA (row 1 of 3)");
  EXPECT_EQ(Names(d), (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(dlg.Rows().size(), 2u + 8u);
  EXPECT_EQ(dlg.Rows()[0][CMtStnListDlg::kNo].text, "1");
  EXPECT_EQ(dlg.Rows()[0][CMtStnListDlg::kSiteName].text, "B");

  // Deleting index 0 shifts every later index down by one: current C goes 2 to 1, curve 2 to 1,
  // polar 1 to 0.
  EXPECT_EQ(NameAt(d, d.CurStn()), "C");
  EXPECT_EQ(d.m_curvePlot.m_siteIndex, 1);
  EXPECT_EQ(d.m_polarPlot.m_siteIndex, 0);
  // The multi-site list keeps its three slots; the deleted site's slot becomes -1 instead of being
  // removed, and the others shift down.
  EXPECT_EQ(d.m_multiPlot.m_siteIndex, (std::vector<int32_t>{-1, 0, 1}));
  EXPECT_TRUE(d.m_multiPlot.m_refill);
  // The undo copy still belongs to C, now at index 1.
  EXPECT_EQ(d.UndoIndex(), 1);
  EXPECT_EQ(d.m_stackPlot.m_siteIndex, -1);  // its site went
  // The stack page's saved segments belonged to A, so they are cleared together with its index.
  EXPECT_TRUE(d.m_stackPlot.m_savedSegs.empty());
  EXPECT_TRUE(d.IsModified());

  // Undo after the delete swaps site C with its former self.
  EXPECT_TRUE(d.CanUndoProcessing());
  // C at index 1 now holds the two-record copy while B at index 0 keeps its three records, so the
  // undo touched only C's slot.
  d.OnUndoProcessing();
  EXPECT_EQ(d.Sites()[1].m_freqs.size(), 2u);
  EXPECT_EQ(d.Sites()[0].m_freqs.size(), 3u);

  // Delete the last row, then press Delete again: the selection moved to the
  // row that is now last, and the question is about that row's site.
  dlg.OnGridSelChanging(2);
  EXPECT_TRUE(dlg.m_deleteEnabled);
  // Two Yes answers: one for this delete of C and one for the delete of B that follows.
  f.ui.answers = {MsgResult::Yes, MsgResult::Yes};
  dlg.OnDeleteSite();
  EXPECT_EQ(Names(d), (std::vector<std::string>{"B"}));
  // With C gone the selection moves to the row that is now last, site index 0.
  EXPECT_EQ(dlg.m_nCurItem, 0);
  EXPECT_TRUE(dlg.m_deleteEnabled);
  EXPECT_EQ(d.CurStn(), 0);
  // The curve page and the undo copy pointed at C, so both become -1 rather than sliding onto B.
  EXPECT_EQ(d.m_curvePlot.m_siteIndex, -1);
  EXPECT_EQ(d.UndoIndex(), -1);
  // Uses the second Yes and deletes B, the last site.
  dlg.OnDeleteSite();
  EXPECT_TRUE(d.Sites().empty());
  // With no site left, Delete is disabled and only the eight spare rows remain.
  EXPECT_FALSE(dlg.m_deleteEnabled);
  EXPECT_EQ(dlg.Rows().size(), 8u);
  EXPECT_EQ(d.m_multiPlot.m_siteIndex, (std::vector<int32_t>{-1, -1, -1}));
  f.ui.answers = {MsgResult::Yes};
  // A Delete press with no sites still consumes the scripted Yes.
  dlg.OnDeleteSite();  // nothing left: asks, does nothing
  // Every message box shown in this test was answered by a scripted reply.
  EXPECT_EQ(f.ui.unscripted, 0);
}

TEST(SiteList, TheCommandTakesTheSelectedRowAndReordersChangedSites) {
  DocFixture f;
  ThreeSites(f.doc);
  f.doc.Work().SelectStn(1);
  // The hook runs in place of the dialog's modal loop, receiving the dialog the command built.
  f.dialogs.siteList = [&](CMtStnListDlg& dlg) {
    // The command opens the list in local time with the current site, index 1, selected.
    EXPECT_TRUE(dlg.m_bLocalTime);
    EXPECT_EQ(dlg.m_nCurItem, 1);
    // Site A moves north of C; B is picked.
    dlg.OnGridEndEdit(1, CMtStnListDlg::kLatitude, "45.03");
    // Grid row 2 selects B, so B is the site chosen when the dialog closes.
    dlg.OnGridSelChanging(2);
  };
  ASSERT_TRUE(f.doc.Execute(Cmd::SiteList));
  EXPECT_EQ(f.dialogs.siteListsShown, 1);
  // The profile order puts A last; the current site stays B.
  EXPECT_EQ(Names(f.doc), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(NameAt(f.doc, f.doc.CurStn()), "B");
  // One refresh of the views and at least one sync follow the closed dialog.
  EXPECT_EQ(f.listener.refreshes, 1);
  EXPECT_FALSE(f.listener.syncs.empty());

  // A spare row selected chooses no site: the current site stays B.
  f.dialogs.siteList = [](CMtStnListDlg& dlg) {
    // With three sites, rows 4 to 11 are spare; row 7 selects no site and disables Delete.
    dlg.OnGridSelChanging(7);
    EXPECT_FALSE(dlg.m_deleteEnabled);
  };
  // OnMtSiteList opens the same dialog as the SiteList command.
  f.doc.OnMtSiteList();
  EXPECT_EQ(NameAt(f.doc, f.doc.CurStn()), "B");
}

TEST(SiteList, CombiningAnUnsortedListKeepsTheReferencesOnTheirSites) {
  DocFixture f;
  CZr7ProDoc& d = f.doc;
  // Not in profile order: D (north), A (south), A2 (4 m from A), M (middle).
  d.Work().SetSites({MakeSite("D", 45.02, 7.0, 2), MakeSite("A", 45.0, 7.0, 2), MakeSite("A2", 45.000036, 7.0, 2),
                 MakeSite("M", 45.01, 7.0, 2)});
  // A and A2 each have two records at the same frequencies; moving A2's first to 77 Hz leaves one
  // shared frequency, so the merge gives 2 + 1 = 3 records.
  d.Work().EditSite(2).m_freqs[0].m_freq = 77.0;  // merged in as a record of its own
  // A limit of 10 lets the 4 m pair A and A2 count as duplicates, while sites 0.01 degrees (about
  // 1.1 km) apart do not.
  d.m_maxGpsErr = 10.0;
  d.Work().SelectStn(0);  // D
  d.m_curvePlot.m_siteIndex = 3;  // M
  // The undo copy belongs to D, at index 0 before the combine.
  d.Work().SetUndo(d.Sites()[0], 0);

  CMtStnListDlg dlg(d);
  dlg.m_nCurItem = 3;  // M
  // OnInitDialog finds the duplicates and asks at once; No keeps all four sites and leaves the
  // Combine button enabled.
  f.ui.answers = {MsgResult::No};
  dlg.OnInitDialog();
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].caption, "Duplicate MT Sites");
  EXPECT_NE(f.ui.messages[0].text.find("\n\n Do You Like to Combine Duplicate MT Sites?"), std::string::npos);
  EXPECT_EQ(d.Sites().size(), 4u);
  EXPECT_TRUE(dlg.m_combineEnabled);

  // Declined, the same duplicates are not asked about again: a second
  // opening of the list offers them by its button only.
  {
    CMtStnListDlg again(d);
    again.OnInitDialog();
    EXPECT_EQ(f.ui.messages.size(), 1u);
    EXPECT_TRUE(again.m_combineEnabled);
  }

  // Pressing Combine merges without a further question, then disables the button since no
  // duplicates remain.
  dlg.OnCombineDupSites();
  EXPECT_EQ(f.ui.messages.size(), 1u);  // no further question
  EXPECT_FALSE(dlg.m_combineEnabled);
  // The merged list is also put into profile order, south to north.
  EXPECT_EQ(Names(d), (std::vector<std::string>{"A", "M", "D"}));
  EXPECT_EQ(d.Sites()[0].m_freqs.size(), 3u);
  // The merged site takes the mean latitude: (45.0 + 45.000036) / 2 = 45.000018.
  EXPECT_NEAR(d.Sites()[0].m_lat, 45.000018, 1e-9);
  // Every reference follows its site through the merge and the reorder: current D 0 to 2, curve M
  // 3 to 1, undo D, dialog selection M.
  EXPECT_EQ(NameAt(d, d.CurStn()), "D");
  EXPECT_EQ(d.m_curvePlot.m_siteIndex, 1);
  EXPECT_EQ(NameAt(d, d.UndoIndex()), "D");
  EXPECT_EQ(NameAt(d, dlg.m_nCurItem), "M");
  EXPECT_EQ(dlg.Rows().size(), 3u + 8u);
}

TEST(SiteList, TypedValuesAreCheckedAndRefusalsNameTheCell) {
  // One typed value into site B's cell: whether it is accepted and what the cell shows afterwards,
  // the old value on refusal.
  struct Case {
    int column;
    std::string typed;
    bool accepted;
    std::string shown;  // the cell afterwards
  } cases[] = {
      {CMtStnListDlg::kLatitude, " -12.5\t", true, "-12.50000"},
      {CMtStnListDlg::kLatitude, "90", true, "90.00000"},
      {CMtStnListDlg::kLatitude, "90.5", false, "45.01000"},
      {CMtStnListDlg::kLatitude, "abc", false, "45.01000"},
      {CMtStnListDlg::kLatitude, "", false, "45.01000"},
      {CMtStnListDlg::kLongitude, "-180", true, "-180.00000"},
      {CMtStnListDlg::kLongitude, "181", false, "7.00000"},
      {CMtStnListDlg::kLongitude, "nan", false, "7.00000"},
      {CMtStnListDlg::kElevation, "1e3", true, "1000.0"},
      {CMtStnListDlg::kElevation, "12abc", false, "0.0"},
      {CMtStnListDlg::kSiteName, "  North 1 ", true, "North 1"},
      {CMtStnListDlg::kSiteName, " \t", false, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // A fresh document per case, so each refusal or acceptance is checked against the same
    // starting state.
    DocFixture f;
    ThreeSites(f.doc);
    // The undo copy belongs to B, so accepted edits can be checked to reach it.
    f.doc.Work().SetUndo(f.doc.Sites()[1], 1);
    const CMtStn before = f.doc.Sites()[1];
    CMtStnListDlg dlg(f.doc);
    dlg.OnInitDialog();
    // Grid row 2 is site B, which is Rows()[1] and Sites()[1].
    ASSERT_TRUE(dlg.OnGridBeginEdit(2, c.column));
    dlg.OnGridEndEdit(2, c.column, c.typed);
    EXPECT_EQ(dlg.Rows()[1][static_cast<size_t>(c.column)].text, c.shown);
    const CMtStn& s = f.doc.Sites()[1];
    if (c.accepted) {
      EXPECT_TRUE(f.ui.messages.empty());
      EXPECT_TRUE(f.doc.IsModified());
      // The undo copy follows its site, so that it stays known by it.
      EXPECT_EQ(f.doc.UndoStn().m_lat, s.m_lat);
      EXPECT_EQ(f.doc.UndoStn().m_siteName, s.m_siteName);
    } else {
      ASSERT_EQ(f.ui.messages.size(), 1u);
      const std::string& text = f.ui.messages[0].text;
      // rfind at position 0 checks a prefix: the message opens with the column header, the row
      // number and the typed text quoted.
      EXPECT_EQ(text.rfind(CMtStnListDlg::Header(c.column) + " of row 2: \"" + c.typed + "\" is not ", 0), 0u)
          << text;
      // The refusal also quotes the value the cell keeps.
      EXPECT_NE(text.find("The value stays \"" + c.shown + "\"."), std::string::npos) << text;
      EXPECT_EQ(s.m_lat, before.m_lat);
      EXPECT_EQ(s.m_lon, before.m_lon);
      EXPECT_EQ(s.m_elev, before.m_elev);
      EXPECT_EQ(s.m_siteName, before.m_siteName);
      // A refusal leaves the document unmodified.
      EXPECT_FALSE(f.doc.IsModified());
    }
  }
}

TEST(SiteList, OnlyTheEditableCellsOfSiteRowsOpen) {
  DocFixture f;
  ThreeSites(f.doc);
  f.doc.Work().EditSite(0).m_hzCoil = "Z1";
  CMtStnListDlg dlg(f.doc);
  dlg.OnInitDialog();
  for (int column = 0; column < CMtStnListDlg::kColumns; ++column) {
    // Columns 2 to 6 and 9 to 11 open for editing on a site row; the rest are display only.
    const bool editable = column == 2 || column == 3 || column == 4 || column == 5 || column == 6 || column == 9 ||
                          column == 10 || column == 11;
    EXPECT_EQ(dlg.OnGridBeginEdit(1, column), editable) << column;
    // B has no Hz coil, so column 11 does not open on its row, while A's row, with coil "Z1",
    // opens it.
    EXPECT_EQ(dlg.OnGridBeginEdit(2, column), editable && column != 11) << column;  // no Hz coil
    // With three sites, row 4 is spare, and row 0 is the header; neither opens any cell.
    EXPECT_FALSE(dlg.OnGridBeginEdit(4, column)) << column;  // a spare row
    EXPECT_FALSE(dlg.OnGridBeginEdit(0, column)) << column;
  }
}

TEST(SiteList, DropDownChoicesActOnTheSite) {
  DocFixture f;
  ThreeSites(f.doc);
  CZr7ProDoc& d = f.doc;
  // B gets an Hz coil, a remote site with both coordinates, dipoles, a non-default XY static shift
  // and TE/TM mode 1, so every drop-down has something to act on.
  CMtStn& b = d.Work().EditSite(1);
  b.m_hzCoil = "Z1";
  b.m_rmtLat = 44.0;
  b.m_rmtLon = 8.0;
  b.m_rmtExDipole = b.m_rmtEyDipole = 50.0;
  b.m_staticShift[CMtStn::kSsXyFactor] = 2.0;
  b.m_teTmMode = TeTmMode{1};
  CMtStnListDlg dlg(d);
  dlg.OnInitDialog();
  const auto& row = [&] { return dlg.Rows()[1]; };
  // B's remote makes "RmtE" an impedance reference choice; A has no remote, so only LocH and LocE,
  // and no Hz coil, so no tipper reference choices.
  EXPECT_EQ(row()[CMtStnListDlg::kImpRefType].options, (std::vector<std::string>{"LocH", "LocE", "RmtE"}));
  EXPECT_TRUE(dlg.Rows()[0][CMtStnListDlg::kTipRefType].options.empty());
  EXPECT_EQ(dlg.Rows()[0][CMtStnListDlg::kImpRefType].options, (std::vector<std::string>{"LocH", "LocE"}));

  // Choices map to values: RmtE is 0, LocH is 1; the shown text follows the chosen value.
  dlg.OnGridComboCloseUp(2, CMtStnListDlg::kImpRefType, "RmtE");
  EXPECT_EQ(ToInt(b.m_impRefType), 0);
  EXPECT_EQ(row()[CMtStnListDlg::kImpRefType].text, "RmtE");
  // Matching of the chosen text ignores case: "lOcH" selects LocH.
  dlg.OnGridComboCloseUp(2, CMtStnListDlg::kTipRefType, "lOcH");
  EXPECT_EQ(ToInt(b.m_tipRefType), 1);
  dlg.OnGridComboCloseUp(2, CMtStnListDlg::kEnable, "NO");
  EXPECT_FALSE(b.m_enabled);
  EXPECT_EQ(row()[CMtStnListDlg::kEnable].text, "NO");

  // "Fix Strike" asks for the angle; a cancelled prompt changes nothing.
  const double angle = b.m_freqs[0].m_angle;
  // With no scripted strike the prompt is cancelled, so the type stays 0 (Orig Axis) and the cell
  // is set back to "Orig Axis".
  dlg.OnGridComboCloseUp(2, CMtStnListDlg::kRotateType, "Fix Strike");
  ASSERT_EQ(f.dialogs.strikePrompts.size(), 1u);
  EXPECT_EQ(ToInt(b.m_rotateType), 0);
  EXPECT_EQ(b.m_freqs[0].m_angle, angle);
  EXPECT_EQ(b.m_staticShift[CMtStn::kSsXyFactor], 2.0);
  EXPECT_EQ(row()[CMtStnListDlg::kRotateType].text, "Orig Axis");
  // With a strike of 30 scripted, the rotation applies.
  f.dialogs.strikes = {30.0};
  dlg.OnGridComboCloseUp(2, CMtStnListDlg::kRotateType, "Fix Strike");
  // Applying Fix Strike (type 3) sets each record's angle to the strike, resets the XY static
  // shift to 1.0 and TE/TM mode to 0.
  EXPECT_EQ(ToInt(b.m_rotateType), 3);
  EXPECT_DOUBLE_EQ(b.m_freqs[0].m_angle, 30.0);
  EXPECT_EQ(b.m_staticShift[CMtStn::kSsXyFactor], 1.0);
  EXPECT_EQ(ToInt(b.m_teTmMode), 0);
  EXPECT_EQ(row()[CMtStnListDlg::kRotateType].text, "Fix Strike");
}

TEST(SiteList, TheToolbarRotationUsesTheSameRoutine) {
  DocFixture f;
  ThreeSites(f.doc);
  CMtStn& a = f.doc.Work().EditSite(0);
  a.m_staticShift[CMtStn::kSsYxFactor] = 3.0;
  // Index 3 of the toolbar box is Fix Strike; with no scripted strike the prompt is cancelled.
  f.doc.OnSelEndOkRotation(3);  // cancelled prompt
  EXPECT_EQ(ToInt(a.m_rotateType), 0);
  EXPECT_EQ(a.m_staticShift[CMtStn::kSsYxFactor], 3.0);
  EXPECT_EQ(f.listener.refreshes, 0);
  // A cancelled prompt triggers no refresh, only one sync so the box shows the old rotation again.
  EXPECT_EQ(f.listener.syncs.size(), 1u);  // the box shows the old rotation again
  f.dialogs.strikes = {-20.0};
  f.doc.OnSelEndOkRotation(3);
  EXPECT_EQ(ToInt(a.m_rotateType), 3);
  // The strike reaches every record, here record 1, and resets the YX static shift as the list
  // dialog's choice does.
  EXPECT_DOUBLE_EQ(a.m_freqs[1].m_angle, -20.0);
  EXPECT_EQ(a.m_staticShift[CMtStn::kSsYxFactor], 1.0);
  EXPECT_EQ(f.listener.refreshes, 1);
}

TEST(SiteWideCommands, RotateAllSites) {
  struct Case {
    const char* name;
    bool ok;
    RotateAllChoice choice;
    RotateType wantType;
    TeTmMode wantTeTm;
  } cases[] = {
      {"to the profile azimuth", true, RotateAllChoice::ToProfile, RotateType::FixStrike, TeTmMode::XyIsTm},
      {"to Max Zxy", true, RotateAllChoice::MaxZxy, RotateType::MaxZxy, TeTmMode::Undefined},
      {"cancelled", false, RotateAllChoice::MaxZxy, RotateType::OrigAxis, TeTmMode::XyIsTe},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    ThreeSites(f.doc);
    f.doc.OnSitesChanged();
    f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
      for (CMtStn& s : sites) {
        s.m_teTmMode = TeTmMode::XyIsTe;
        // Every shift entry starts at 2.0, so the entries reset by rotation can be told from those
        // left alone.
        s.m_staticShift = {2.0, 2.0, 2.0, 2.0, 2.0, 2.0};
      }
    });
    // After a rotation is applied, the multi-site page is asked to refill; refill starts false so
    // the change shows.
    f.doc.m_nDisplayMode = DisplayMode{5};
    f.doc.m_multiPlot.m_refill = false;
    f.dialogs.rotAll = [&](CRotAllSiteDlg& d) {
      d.OnRotateType(c.choice);
      return c.ok;
    };
    f.doc.Execute(Cmd::RotateAllSites);
    ASSERT_EQ(f.dialogs.rotAllShown.size(), 1u);
    // The dialog opens on "to the profile azimuth", with the strike set to the site map's profile
    // azimuth.
    EXPECT_EQ(f.dialogs.rotAllShown[0].m_rotateType, RotateAllChoice::ToProfile);
    EXPECT_NEAR(f.dialogs.rotAllShown[0].m_strike, f.doc.m_siteMap.CalcProfileAzimuth(), 1e-12);
    for (const CMtStn& s : f.doc.Sites()) {
      // To the profile gives Fix Strike with XY as TM; Max Zxy leaves TE/TM undefined; a cancel
      // keeps Orig Axis and XY as TE.
      EXPECT_EQ(s.m_rotateType, c.wantType);
      EXPECT_EQ(s.m_teTmMode, c.wantTeTm);
      // An applied rotation resets shift entries 0 and 1 to 1.0; entry 2 is left at 2.0 in every
      // case.
      EXPECT_EQ(s.m_staticShift[0], c.ok ? 1.0 : 2.0);
      EXPECT_EQ(s.m_staticShift[1], c.ok ? 1.0 : 2.0);
      EXPECT_EQ(s.m_staticShift[2], 2.0);
    }
    EXPECT_EQ(f.doc.m_multiPlot.m_refill, c.ok);
    EXPECT_EQ(f.listener.refreshes, c.ok ? 1 : 0);
  }
}

TEST(SiteWideCommands, ReferenceTypeAndTeTmModeOfAllSites) {
  DocFixture f;
  ThreeSites(f.doc);
  f.doc.Work().EditSite(1).m_rmtLat = 44.0;
  f.doc.Work().EditSite(1).m_rmtLon = 8.0;
  // A remote latitude without a longitude does not count as a remote site, so C is treated like A.
  f.doc.Work().EditSite(2).m_rmtLat = 44.0;  // no remote longitude
  f.dialogs.impRef = [](CSetImpRefTypeDlg& d) {
    // Type 0 is Remote; sites without a remote get 2, Local E, instead.
    d.m_refType = 0;
    return true;
  };
  f.doc.Execute(Cmd::SetAllImpRefType);
  ASSERT_EQ(f.dialogs.impRefShown.size(), 1u);
  EXPECT_EQ(ToInt(f.doc.Sites()[0].m_impRefType), 2);
  EXPECT_EQ(ToInt(f.doc.Sites()[1].m_impRefType), 0);
  EXPECT_EQ(ToInt(f.doc.Sites()[2].m_impRefType), 2);
  // The sites that could not take it are named.
  ASSERT_EQ(f.ui.messages.size(), 1u);
  // The warning counts the sites that could not take Remote and lists them by name.
  EXPECT_EQ(f.ui.messages[0].text,
            "2 of the 3 sites have no remote reference site, so their impedance reference type is \"Local E\" "
            "instead of \"Remote\": A, C.");
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);
  // A type every site can take says nothing.
  f.dialogs.impRef = [](CSetImpRefTypeDlg& d) {
    d.m_refType = 1;
    return true;
  };
  f.doc.Execute(Cmd::SetAllImpRefType);
  // Type 1 fits every site, so no new message appears.
  EXPECT_EQ(f.ui.messages.size(), 1u);
  for (const CMtStn& s : f.doc.Sites()) EXPECT_EQ(ToInt(s.m_impRefType), 1);
  // One site without a remote.
  f.doc.Work().SetSites({MakeSite("Lone", 45.0, 7.0, 3)});
  f.dialogs.impRef = [](CSetImpRefTypeDlg& d) {
    d.m_refType = 0;
    return true;
  };
  f.doc.Execute(Cmd::SetAllImpRefType);
  ASSERT_EQ(f.ui.messages.size(), 2u);
  EXPECT_EQ(f.ui.messages[1].text,
            "The site has no remote reference site, so its impedance reference type is \"Local E\" instead of "
            "\"Remote\": Lone.");
  // The sites are rebuilt with only B having a remote, and the dialog still answers type 0.
  ThreeSites(f.doc);
  f.doc.Work().EditSite(1).m_rmtLat = 44.0;
  f.doc.Work().EditSite(1).m_rmtLon = 8.0;
  f.doc.Execute(Cmd::SetAllImpRefType);
  EXPECT_EQ(ToInt(f.doc.Sites()[1].m_impRefType), 0);
  // A cancelled dialog changes no site, even though it set type 3.
  f.dialogs.impRef = [](CSetImpRefTypeDlg& d) {
    d.m_refType = 3;
    return false;
  };
  f.doc.Execute(Cmd::SetAllImpRefType);
  EXPECT_EQ(ToInt(f.doc.Sites()[1].m_impRefType), 0);

  f.doc.m_nDisplayMode = DisplayMode{6};
  f.doc.m_multiPlot.m_refill = false;
  f.dialogs.impMode = [](CSetImpModeDlg& d) {
    // The TE/TM dialog opens at mode 1; choosing 2 sets every site and asks the multi-site page to
    // refill.
    EXPECT_EQ(d.m_mode, 1);
    d.m_mode = 2;
    return true;
  };
  f.doc.Execute(Cmd::SetAllTeTmMode);
  for (const CMtStn& s : f.doc.Sites()) EXPECT_EQ(ToInt(s.m_teTmMode), 2);
  EXPECT_TRUE(f.doc.m_multiPlot.m_refill);
  // A cancelled dialog leaves every site at mode 2.
  f.dialogs.impMode = [](CSetImpModeDlg& d) {
    d.m_mode = 0;
    return false;
  };
  f.doc.Execute(Cmd::SetAllTeTmMode);
  for (const CMtStn& s : f.doc.Sites()) EXPECT_EQ(ToInt(s.m_teTmMode), 2);
}

// "Delete Unused Remote Files..." with nothing to delete says so instead of
// asking about an empty list.
TEST(SiteWideCommands, NoUnusedRemoteFileIsSaidWithoutTheDialog) {
  DocFixture f;
  ThreeSites(f.doc);
  // The dialog counter staying at 0 shows the search runs before any dialog is built.
  f.doc.Execute(Cmd::DeleteUnusedRemote);
  EXPECT_EQ(f.dialogs.delRmtFileShown, 0);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "No unused remote reference file is in the folders of the sites' TS files.");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::Ok);
}

TEST(SiteWideCommands, EnableAllFrequencies) {
  DocFixture f;
  ThreeSites(f.doc);
  f.doc.Work().EditSite(2).m_freqs[1].m_bPhsY = false;
  f.doc.Work().EditSite(0).m_freqs[0].m_bTipper = false;
  // The first run is refused and leaves the disabled XY phase flag.
  f.ui.answers = {MsgResult::No};
  f.doc.Execute(Cmd::EnableAllFreqs);
  EXPECT_EQ(f.ui.messages[0].text, " Do You Like Enable All Frequencies?");
  EXPECT_FALSE(f.doc.Sites()[2].m_freqs[1].m_bPhsY);
  f.ui.answers = {MsgResult::Yes};
  // Yes sets every flag of every record on every site, phase and tipper alike, with one refresh.
  f.doc.Execute(Cmd::EnableAllFreqs);
  EXPECT_TRUE(f.doc.Sites()[2].m_freqs[1].m_bPhsY);
  EXPECT_TRUE(f.doc.Sites()[0].m_freqs[0].m_bTipper);
  EXPECT_EQ(f.listener.refreshes, 1);
}

TEST(SiteWideCommands, DeleteFrequencies) {
  // Sites of 4 records: 100, 50, 25, 12.5 Hz; the current site is B.
  struct Case {
    const char* name;
    bool ok;
    double min, max;
    int32_t scope;
    std::vector<size_t> counts;
    bool refreshed;
  } cases[] = {
      {"defaults keep all", true, 1.0, 70000.0, 1, {4, 4, 4}, false},
      {"a band on all sites", true, 20.0, 60.0, 1, {2, 2, 2}, true},
      {"an inverted band", true, 60.0, 20.0, 1, {2, 2, 2}, true},
      {"the current site only", true, 20.0, 60.0, 0, {4, 2, 4}, true},
      {"a band above the data", true, 1000.0, 70000.0, 1, {4, 4, 4}, false},
      {"a band between two records", true, 30.0, 40.0, 1, {4, 4, 4}, false},
      {"no upper limit", true, 40.0, 0.0, 1, {2, 2, 2}, true},
      {"cancelled", false, 20.0, 60.0, 1, {4, 4, 4}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DocFixture f;
    f.doc.Work().SetSites({MakeSite("A", 45.0, 7.0, 4), MakeSite("B", 45.01, 7.0, 4), MakeSite("C", 45.02, 7.0, 4)});
    f.doc.Work().SelectStn(1);
    f.dialogs.delFreq = [&](CDelFreqDlg& d) {
      // Leaves the dialog's defaults and accepts them.
      if (c.name == std::string("defaults keep all")) return true;
      d.m_freqMin = c.min;
      d.m_freqMax = c.max;
      d.m_scope = c.scope;
      return c.ok;
    };
    f.doc.Execute(Cmd::DeleteFreqs);
    ASSERT_EQ(f.dialogs.delFreqShown.size(), 1u);
    // The dialog opens with 1 to 70000 Hz over all sites (scope 1).
    EXPECT_EQ(f.dialogs.delFreqShown[0].m_freqMin, 1.0);
    EXPECT_EQ(f.dialogs.delFreqShown[0].m_freqMax, 70000.0);
    EXPECT_EQ(f.dialogs.delFreqShown[0].m_scope, 1);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.doc.Sites()[i].m_freqs.size(), c.counts[i]) << i;
    EXPECT_EQ(f.listener.refreshes, c.refreshed ? 1 : 0);
    // The document is modified only when a record was removed.
    EXPECT_EQ(f.doc.IsModified(), c.refreshed);
  }
}

TEST(SiteWideCommands, ReversingAPhaseOnRecordsWithAndWithoutStacks) {
  using plottest::cd;
  DocFixture f;
  CMtStn site = MakeSite("A", 45.0, 7.0, 2);
  // Record 0 holds a stack of a known tensor and one segment; record 1 only
  // a tensor.
  const plottest::Model model{cd(0.1, 0.2), cd(1.0, 1.0), cd(-2.0, -1.5), cd(0.3, -0.1), {}, {}, {}, {}};
  // Record 0 holds both a stack and one segment made from the same model, so both can be checked
  // after the reversal.
  site.m_freqs[0].m_crossPow = plottest::ModelStack(model);
  site.m_freqs[0].m_segments = {plottest::ModelStack(model)};
  site.m_freqs[1].m_tensor.Zxx = cd(0.5, 0.5);
  // Record 0's stack was made from a file group's kept segments, and the
  // stack page holds this site's undo copies.
  MtFileGroup group;
  group.segments = {CFreqSegments{site.m_freqs[0].m_freq, {plottest::ModelStack(model)}}};
  site.m_fileGroups = {group};
  f.doc.Work().SetSites({site});
  f.doc.Work().SelectStn(0);
  f.doc.m_stackPlot.m_siteIndex = 0;
  f.doc.m_stackPlot.m_savedFreq = site.m_freqs[0];
  f.doc.m_stackPlot.m_savedSegs = group.segments;
  // The stacked impedance with reference type 1 (LocH) before any reversal.
  const CImpTensor before = f.doc.Sites()[0].m_freqs[0].m_crossPow.CalcImpedance(false, ImpRefType{1});

  f.doc.m_nDisplayMode = DisplayMode{0};
  f.doc.Execute(Cmd::ReverseZxyPhase);
  const CMtFreq& stacked = f.doc.Sites()[0].m_freqs[0];
  const CImpTensor after = stacked.m_crossPow.CalcImpedance(false, ImpRefType{1});
  // On a stacked record, reversing Zxy reverses the whole Ex channel: Zxy and Zxx change sign, Zyx
  // does not.
  EXPECT_NEAR(std::abs(after.Zxy + before.Zxy), 0.0, 1e-9);
  EXPECT_NEAR(std::abs(after.Zxx + before.Zxx), 0.0, 1e-9);  // the whole Ex channel
  EXPECT_NEAR(std::abs(after.Zyx - before.Zyx), 0.0, 1e-9);
  const CImpTensor segment = stacked.m_segments[0].CalcImpedance(false, ImpRefType{1});
  // The record's segment is reversed as well.
  EXPECT_NEAR(std::abs(segment.Zxy + before.Zxy), 0.0, 1e-9);
  const CMtFreq& plain = f.doc.Sites()[0].m_freqs[1];
  // On a record that holds only a tensor, just Zxy changes sign.
  EXPECT_EQ(plain.m_tensor.Zxy, -site.m_freqs[1].m_tensor.Zxy);
  EXPECT_EQ(plain.m_tensor.Zxx, site.m_freqs[1].m_tensor.Zxx);  // only Zxy
  EXPECT_EQ(plain.m_tensor.Zyx, site.m_freqs[1].m_tensor.Zyx);
  // A restack from the segment sets keeps the reversal, and so does an undo
  // of the stack edit.
  const CMtFreq restacked = f.doc.Work().EditSite(0).MakeFreqFromStacks(stacked.m_freq, {{true}});
  EXPECT_NEAR(std::abs(restacked.m_crossPow.CalcImpedance(false, ImpRefType{1}).Zxy + before.Zxy), 0.0, 1e-9);
  // The stack page's undo copies of the record and of its segments are reversed along with the
  // site.
  EXPECT_NEAR(std::abs(f.doc.m_stackPlot.m_savedFreq.m_crossPow.CalcImpedance(false, ImpRefType{1}).Zxy + before.Zxy),
              0.0, 1e-9);
  EXPECT_NEAR(std::abs(f.doc.m_stackPlot.m_savedSegs[0].m_segments[0].CalcImpedance(false, ImpRefType{1}).Zxy +
                       before.Zxy),
              0.0, 1e-9);

  // Reversing Zyx reverses the Ey channel: Zyx and Zyy on the stack, only Zyx on a tensor-only
  // record.
  f.doc.Execute(Cmd::ReverseZyxPhase);
  EXPECT_EQ(f.doc.Sites()[0].m_freqs[1].m_tensor.Zyx, -site.m_freqs[1].m_tensor.Zyx);
  const CImpTensor both = f.doc.Sites()[0].m_freqs[0].m_crossPow.CalcImpedance(false, ImpRefType{1});
  EXPECT_NEAR(std::abs(both.Zyx + before.Zyx), 0.0, 1e-9);
  EXPECT_NEAR(std::abs(both.Zyy + before.Zyy), 0.0, 1e-9);
  // One refresh per reversal command.
  EXPECT_EQ(f.listener.refreshes, 2);
}

// A dipole wired the wrong way round is a fault of the measurement axes: on
// a site turned to a fixed strike, "Reverse Zxy Phase" reverses Ex there, so
// that turned back the 100 ohm-m site still reads 100 ohm-m and stays one-
// dimensional, with its XY phase reversed: what the reversal gives on the
// site that was never turned.
TEST(SiteWideCommands, ReversingAPhaseOfATurnedSiteActsInTheMeasurementAxes) {
  using plottest::cd;
  const ImpRefType type{1};
  const auto halfSpace = [] {
    // Four records of a 100 ohm-m half-space with the measurement axes turned 8 degrees: Zxy = z,
    // Zyx = -z, diagonal zero.
    CMtStn s = MakeSite("A01", 45.0, 7.0, 4);
    s.m_azimuth = 8.0;
    for (CMtFreq& r : s.m_freqs) {
      const cd z = plottest::Z45(100.0, r.m_freq);
      r.m_crossPow = plottest::ModelStack({0.0, z, -z, 0.0, {}, {}, {}, {}});
      r.m_angle = s.m_azimuth;
    }
    // The first record's stack was made from a file group's kept segments
    // (in the measurement axes).
    MtFileGroup group;
    group.segments = {CFreqSegments{s.m_freqs[0].m_freq, {s.m_freqs[0].m_crossPow}}};
    s.m_fileGroups = {group};
    // The last record holds a tensor alone (an imported one).
    CMtFreq& last = s.m_freqs.back();
    last.m_crossPow = CCrossPow();
    last.m_tensor.Zxy = plottest::Z45(100.0, last.m_freq);
    last.m_tensor.Zyx = -last.m_tensor.Zxy;
    return s;
  };
  // One fixture is turned to a 30 degree strike, reversed and turned back; the other is reversed
  // in place, for comparison.
  DocFixture turned, direct;
  for (DocFixture* f : {&turned, &direct}) {
    f->doc.Work().SetSites({halfSpace()});
    f->doc.Work().SelectStn(0);
  }
  // Applies a rotate-all choice and strike through the dialog hook, then sets display mode 0
  // before the reversal.
  const auto rotate = [](DocFixture& f, RotateAllChoice choice, double strike) {
    f.dialogs.rotAll = [=](CRotAllSiteDlg& d) {
      d.OnRotateType(choice);
      d.m_strike = strike;
      return true;
    };
    f.doc.Execute(Cmd::RotateAllSites);
    f.doc.m_nDisplayMode = DisplayMode{0};
  };
  rotate(turned, RotateAllChoice::FixStrike, 30.0);
  // Fix Strike sets each record's angle to the strike.
  ASSERT_DOUBLE_EQ(turned.doc.Sites()[0].m_freqs[0].m_angle, 30.0);
  // The stack page holds this site's undo copies of the turned record and
  // of its segment sets.
  turned.doc.m_stackPlot.m_siteIndex = 0;
  turned.doc.m_stackPlot.m_savedFreq = turned.doc.Sites()[0].m_freqs[0];
  turned.doc.m_stackPlot.m_savedSegs = turned.doc.Sites()[0].m_fileGroups[0].segments;
  turned.doc.Execute(Cmd::ReverseZxyPhase);
  // A restack from the sets, and the undo copies, hold the reversal as the
  // record does.
  {
    const CMtFreq& reversed = turned.doc.Sites()[0].m_freqs[0];
    const CImpTensor z = reversed.m_crossPow.CalcImpedance(false, type);
    const CMtFreq restacked = turned.doc.Work().EditSite(0).MakeFreqFromStacks(reversed.m_freq, {{true}});
    const CImpTensor saved = turned.doc.m_stackPlot.m_savedFreq.m_crossPow.CalcImpedance(false, type);
    for (const CImpTensor& t : {restacked.m_crossPow.CalcImpedance(false, type), saved}) {
      // The tolerance scales with the size of Zxy, so it is relative to the impedance.
      EXPECT_NEAR(std::abs(t.Zxx - z.Zxx), 0.0, 1e-9 * std::abs(z.Zxy));
      EXPECT_NEAR(std::abs(t.Zxy - z.Zxy), 0.0, 1e-9 * std::abs(z.Zxy));
      EXPECT_NEAR(std::abs(t.Zyx - z.Zyx), 0.0, 1e-9 * std::abs(z.Zxy));
    }
    // The undo copy of the segment sets is identical to the site's kept segments after the
    // reversal.
    EXPECT_EQ(turned.doc.m_stackPlot.m_savedSegs[0].m_segments[0].Matrix,
              turned.doc.Sites()[0].m_fileGroups[0].segments[0].m_segments[0].Matrix);
  }
  // Orig Axis turns the records back to the site azimuth of 8 degrees.
  rotate(turned, RotateAllChoice::OrigAxis, 0.0);
  direct.doc.m_nDisplayMode = DisplayMode{0};
  direct.doc.Execute(Cmd::ReverseZxyPhase);

  const CMtStn& site = turned.doc.Sites()[0];
  for (size_t k = 0; k < site.m_freqs.size(); ++k) {
    const CMtFreq& r = site.m_freqs[k];
    EXPECT_DOUBLE_EQ(r.m_angle, 8.0);
    // Resistivities stay 100 ohm-m, and the XY phase reads 45 - 180 = -135 degrees while YX stays
    // at 45.
    EXPECT_NEAR(r.CalcRhoXy(nullptr, type, 1.0), 100.0, 1e-6) << r.m_freq;
    EXPECT_NEAR(r.CalcRhoYx(nullptr, type, 1.0), 100.0, 1e-6) << r.m_freq;
    EXPECT_NEAR(r.CalcPhaseXy(nullptr, type), -135.0, 1e-6) << r.m_freq;
    EXPECT_NEAR(r.CalcPhaseYx(nullptr, type, true), 45.0, 1e-6) << r.m_freq;
    const CMtFreq& once = direct.doc.Sites()[0].m_freqs[k];
    const bool stacked = r.HasStack();
    if (stacked) {
      // Zero skew shows the stacked records stayed one-dimensional through rotate, reverse and
      // rotate back.
      EXPECT_NEAR(r.m_crossPow.GetSkew(nullptr, type), 0.0, 1e-9) << r.m_freq;
    }
    // Records with a stack compare the stacked impedance; the tensor-only last record compares its
    // tensor.
    const CImpTensor z = stacked ? r.m_crossPow.CalcImpedance(false, type) : r.m_tensor;
    const CImpTensor want = stacked ? once.m_crossPow.CalcImpedance(false, type) : once.m_tensor;
    // Each element must match the directly reversed site to within 1e-9 of its Zxy.
    const double scale = 1e-9 * std::abs(want.Zxy);
    EXPECT_NEAR(std::abs(z.Zxx - want.Zxx), 0.0, scale) << r.m_freq;
    EXPECT_NEAR(std::abs(z.Zxy - want.Zxy), 0.0, scale) << r.m_freq;
    EXPECT_NEAR(std::abs(z.Zyx - want.Zyx), 0.0, scale) << r.m_freq;
    EXPECT_NEAR(std::abs(z.Zyy - want.Zyy), 0.0, scale) << r.m_freq;
  }
}

// Kept segments are hours of stack editing: the deletions are offered only
// where there are some, ask first, and take nothing but the file groups.
TEST(SiteWideCommands, DeletingTheStacksAsksFirstAndLeavesTheResults) {
  DocFixture f;
  ThreeSites(f.doc);
  // The router queries the document for each command's enabled state.
  CommandRouter router;
  router.SetTargets({&f.doc});
  // With no file groups on any site, neither deletion is offered.
  EXPECT_FALSE(router.Query(Cmd::DeleteAllStacks).enabled);
  EXPECT_FALSE(router.Query(Cmd::DeleteCurStack).enabled);
  // A and B keep segments; C has a file group without any.
  MtFileGroup kept;
  kept.segments = {CFreqSegments{100.0, {CCrossPow(7, 1.0)}}};
  f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
    // Each site gets one group with kept segments and one empty group.
    for (CMtStn& s : sites) s.m_fileGroups = {kept, MtFileGroup()};
  });
  // C keeps only an empty group, so it counts as having no stacks.
  f.doc.Work().EditSite(2).m_fileGroups = {MtFileGroup()};
  f.doc.Work().SelectStn(2);
  // With C current, delete-all is offered for A and B, but delete-current is not.
  EXPECT_TRUE(router.Query(Cmd::DeleteAllStacks).enabled);
  EXPECT_FALSE(router.Query(Cmd::DeleteCurStack).enabled);
  f.doc.Work().SelectStn(1);
  EXPECT_TRUE(router.Query(Cmd::DeleteCurStack).enabled);
  // The stack hint and the stack page's saved segments refer to B, so both must be cleared when
  // B's stacks go.
  f.doc.m_statusHint = "Ctrl+Click Stk";
  f.doc.m_stackPlot.m_siteIndex = 1;
  f.doc.m_stackPlot.m_savedSegs.resize(2);

  // No: nothing goes.
  f.ui.answers = {MsgResult::No};
  f.doc.Execute(Cmd::DeleteCurStack);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text, "Delete the cross-power stacks (the segments kept for stack editing) of site B?\n"
                                   "The site can no longer be stack-edited, and its stack edits are lost for good.");
  EXPECT_EQ(f.ui.messages[0].buttons, MsgButtons::YesNo);
  EXPECT_EQ(f.ui.messages[0].icon, MsgIcon::Warning);
  // The question defaults to No.
  EXPECT_EQ(f.ui.messages[0].defaultButton, MsgResult::No);  // Enter keeps the segments
  EXPECT_EQ(f.doc.Sites()[1].m_fileGroups.size(), 2u);
  EXPECT_EQ(f.doc.m_stackPlot.m_savedSegs.size(), 2u);
  // A refusal leaves the groups, the saved segments and the modified flag as they were.
  EXPECT_FALSE(f.doc.IsModified());

  f.ui.answers = {MsgResult::Yes};
  f.doc.Execute(Cmd::DeleteCurStack);
  EXPECT_TRUE(f.doc.IsModified());
  // All of B's file groups go, the empty one too; A's remain and B's three records stay.
  EXPECT_TRUE(f.doc.Sites()[1].m_fileGroups.empty());
  EXPECT_EQ(f.doc.Sites()[0].m_fileGroups.size(), 2u);
  EXPECT_EQ(f.doc.Sites()[1].m_freqs.size(), 3u);
  EXPECT_TRUE(f.doc.m_statusHint.empty());
  EXPECT_TRUE(f.doc.m_stackPlot.m_savedSegs.empty());
  EXPECT_FALSE(router.Query(Cmd::DeleteCurStack).enabled);
  // With nothing left on B, the command shows no question; the message count stays at 2.
  f.doc.Execute(Cmd::DeleteCurStack);  // nothing left to ask about
  EXPECT_EQ(f.ui.messages.size(), 2u);

  f.ui.answers = {MsgResult::No};
  f.doc.Execute(Cmd::DeleteAllStacks);
  ASSERT_EQ(f.ui.messages.size(), 3u);
  // Only A still has stacks, so the count is 1 and the wording singular.
  EXPECT_EQ(f.ui.messages[2].text, "Delete the cross-power stacks (the segments kept for stack editing) of the 1 site "
                                   "that has them?\nThe site can no longer be stack-edited, and its stack edits are "
                                   "lost for good.");
  EXPECT_EQ(f.ui.messages[2].defaultButton, MsgResult::No);
  EXPECT_EQ(f.doc.Sites()[0].m_fileGroups.size(), 2u);
  f.ui.answers = {MsgResult::Yes};
  f.doc.Execute(Cmd::DeleteAllStacks);
  for (const CMtStn& s : f.doc.Sites()) {
    // Every group goes, C's empty one included, while records and file names stay.
    EXPECT_TRUE(s.m_fileGroups.empty());
    EXPECT_EQ(s.m_freqs.size(), 3u);
    EXPECT_EQ(s.m_fileNames.size(), 1u);
  }
  EXPECT_FALSE(router.Query(Cmd::DeleteAllStacks).enabled);
  // No stack deletion refreshes the views.
  EXPECT_EQ(f.listener.refreshes, 0);
  EXPECT_EQ(f.ui.unscripted, 0);
}

TEST(FileTrash, MovesIntoTheTrashAndDeletesOnlyWithoutOne) {
  zr7test::TempDir dir;
  // Two files sit in a data folder and one plain file is at the top, later used to block a folder
  // path.
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "share");
  zr7test::WriteFileBytes(dir / "data" / "r.TS2", "x");
  zr7test::WriteFileBytes(dir / "data" / "s.TS2", "y");
  zr7test::WriteFileBytes(dir / "plain", "z");
  std::string error;
  {
    // XDG_DATA_HOME decides where the trash lives; under it the file lands in Trash/files, as the
    // freedesktop.org trash layout gives.
    const zr7test::ScopedEnv home("XDG_DATA_HOME", (dir / "share").string());
    EXPECT_EQ(RemoveFileToTrash((dir / "data" / "r.TS2").string(), error), FileRemoval::Trashed) << error;
    EXPECT_FALSE(fs::exists(dir / "data" / "r.TS2"));
    EXPECT_TRUE(fs::exists(dir / "share" / "Trash" / "files" / "r.TS2"));
    // A missing file is reported as Failed with error text.
    EXPECT_EQ(RemoveFileToTrash((dir / "data" / "gone.TS2").string(), error), FileRemoval::Failed);
    EXPECT_FALSE(error.empty());
  }
  {
    // A data folder that cannot exist: no trash can be made.
    const zr7test::ScopedEnv home("XDG_DATA_HOME", (dir / "plain" / "share").string());
    // With no trash available the file is deleted outright and reported as Deleted.
    EXPECT_EQ(RemoveFileToTrash((dir / "data" / "s.TS2").string(), error), FileRemoval::Deleted) << error;
    EXPECT_FALSE(fs::exists(dir / "data" / "s.TS2"));
  }
}

}  // namespace
