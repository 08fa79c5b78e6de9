// The site workspace: its mutators keep the current indices inside their
// lists and the undo index on the site the undo copy belongs to.
#include "App/core/SiteWorkspace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/DocTestKit.h"

namespace {

std::vector<CMtStn> Sites(const std::vector<std::string>& names) {
  std::vector<CMtStn> sites;
  for (size_t i = 0; i < names.size(); ++i) sites.push_back(MakeSite(names[i], 45.0 + 0.01 * double(i), 7.0, 2));
  return sites;
}

// Three sites A, B, C with C current, the undo copy on B; three parallel
// and two short-circuit tests, the last of each current.
SiteWorkspace Filled() {
  SiteWorkspace w;
  w.SetSites(Sites({"A", "B", "C"}));
  w.SelectStn(2);
  w.SetUndo(MakeSite("B", 45.01, 7.0, 1), 1);
  w.SetParTests({MakeParTest("P"), MakeParTest("Q"), MakeParTest("R")});
  w.SelectPar(2);
  w.SetShortTests(Sites({"S", "T"}));
  w.SelectShort(1);
  return w;
}

TEST(SiteWorkspace, MutatorsKeepTheIndicesInsideTheirLists) {
  struct Case {
    const char* name;
    std::function<void(SiteWorkspace&)> change;
    int32_t curStn, curPar, curShort, undoIndex;
  };
  const std::vector<Case> cases = {
      {"nothing", [](SiteWorkspace&) {}, 2, 2, 1, 1},
      {"a site selected outside the list", [](SiteWorkspace& w) { w.SelectStn(3); }, 0, 2, 1, 1},
      {"a negative site selected", [](SiteWorkspace& w) { w.SelectStn(-1); }, 0, 2, 1, 1},
      {"a shorter site list", [](SiteWorkspace& w) { w.SetSites(Sites({"X", "Y"})); }, 0, 2, 1, 1},
      {"a one-site list", [](SiteWorkspace& w) { w.SetSites(Sites({"X"})); }, 0, 2, 1, -1},
      {"a site added", [](SiteWorkspace& w) { w.AddSite(MakeSite("D", 1, 1, 1)); }, 2, 2, 1, 1},
      {"the last parallel test erased", [](SiteWorkspace& w) { w.EraseParTest(2); }, 2, 0, 1, 1},
      {"an index past the tests erases nothing", [](SiteWorkspace& w) { w.EraseShortTest(2); }, 2, 2, 1, 1},
      {"the short-circuit tests replaced by one", [](SiteWorkspace& w) { w.SetShortTests(Sites({"U"})); }, 2, 2, 0, 1},
      {"the sites shortened inside an edit",
       [](SiteWorkspace& w) { w.EditSites([](std::vector<CMtStn>& sites) { sites.resize(1); }); }, 0, 2, 1, -1},
      {"an undo copy of no site", [](SiteWorkspace& w) { w.SetUndo(MakeSite("Z", 1, 1, 1), 3); }, 2, 2, 1, -1},
      {"a stored project's indices",
       [](SiteWorkspace& w) { w.Load(Sites({"X", "Y"}), {}, Sites({"S"}), {MakeParTest("P")}, 5, 1, -2, 2); }, 0, 0, 0,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SiteWorkspace w = Filled();
    c.change(w);
    EXPECT_EQ(w.CurStn(), c.curStn);
    EXPECT_EQ(w.CurPar(), c.curPar);
    EXPECT_EQ(w.CurShort(), c.curShort);
    EXPECT_EQ(w.UndoIndex(), c.undoIndex);
  }
}

TEST(SiteWorkspace, AnEmptyListKeepsItsIndexUntilItHoldsAnItem) {
  SiteWorkspace w;
  w.SelectStn(-1);  // what a processing run without results leaves
  EXPECT_EQ(w.CurStn(), -1);
  w.AddSite(MakeSite("A", 1, 1, 1));
  EXPECT_EQ(w.CurStn(), 0);
  w.ClearSites();
  EXPECT_EQ(w.CurStn(), 0);
  EXPECT_EQ(w.UndoIndex(), -1);
}

TEST(SiteWorkspace, TheUndoCopyAndTheCurrentSiteChangePlaces) {
  SiteWorkspace w = Filled();
  w.SelectStn(1);
  const CMtStn processed = w.Sites()[1];
  const CMtStn former = w.UndoStn();
  w.SwapUndoWithCurrent();
  EXPECT_EQ(w.Sites()[1].m_freqs.size(), former.m_freqs.size());
  EXPECT_EQ(w.UndoStn().m_freqs.size(), processed.m_freqs.size());
  EXPECT_EQ(w.UndoIndex(), 1);
  w.SwapUndoWithCurrent();  // a second swap redoes
  EXPECT_EQ(w.Sites()[1].m_freqs.size(), processed.m_freqs.size());
}

TEST(SiteWorkspace, TheUndoCopyIsFoundByNameAndPlaceOnlyWithResults) {
  SiteWorkspace w = Filled();
  const double lat = w.Sites()[2].m_lat;
  w.SetUndo(MakeSite("c", lat, 7.0, 1), -1);  // the name's case does not matter
  w.FindUndoSite();
  EXPECT_EQ(w.UndoIndex(), 2);
  w.SetUndo(MakeSite("C", lat, 7.0, 0), 2);  // no results: no site's copy
  w.FindUndoSite();
  EXPECT_EQ(w.UndoIndex(), -1);
}

}  // namespace
