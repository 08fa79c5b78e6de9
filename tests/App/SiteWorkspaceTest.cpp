// The site workspace: its mutators keep the current indices inside their
// lists, and the current site and the undo copy on their sites by identity,
// whatever reordered, replaced, merged or removed them.
#include "App/core/SiteWorkspace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/DocTestKit.h"

namespace {

std::vector<std::string> Names(const SiteWorkspace& w) {
  std::vector<std::string> names;
  for (const CMtStn& s : w.Sites()) names.push_back(s.m_siteName);
  return names;
}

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
      // New sites in place of the old: the undo copy went with its site.
      {"a shorter site list", [](SiteWorkspace& w) { w.SetSites(Sites({"X", "Y"})); }, 0, 2, 1, -1},
      {"a one-site list", [](SiteWorkspace& w) { w.SetSites(Sites({"X"})); }, 0, 2, 1, -1},
      {"a site added", [](SiteWorkspace& w) { w.AddSite(MakeSite("D", 1, 1, 1)); }, 2, 2, 1, 1},
      {"the last parallel test erased", [](SiteWorkspace& w) { w.EraseParTest(2); }, 2, 0, 1, 1},
      {"an index past the tests erases nothing", [](SiteWorkspace& w) { w.EraseShortTest(2); }, 2, 2, 1, 1},
      {"the short-circuit tests replaced by one", [](SiteWorkspace& w) { w.SetShortTests(Sites({"U"})); }, 2, 2, 0, 1},
      {"the sites shortened inside an edit",
       [](SiteWorkspace& w) { w.EditSites([](std::vector<CMtStn>& sites) { sites.resize(1); }); }, 0, 2, 1, -1},
      {"the sites reordered inside an edit",
       [](SiteWorkspace& w) {
         w.EditSites([](std::vector<CMtStn>& sites) { std::rotate(sites.begin(), sites.begin() + 1, sites.end()); });
       },
       1, 2, 1, 0},
      {"the same sites given in another order",
       [](SiteWorkspace& w) {
         std::vector<CMtStn> sites = w.Sites();
         std::swap(sites[1], sites[2]);
         w.SetSites(sites);
       },
       1, 2, 1, 2},
      {"the undo copy's site replaced inside an edit",
       [](SiteWorkspace& w) { w.EditSites([](std::vector<CMtStn>& sites) { sites[1] = MakeSite("B", 45.01, 7.0, 2); }); },
       2, 2, 1, -1},
      {"a copy of the undo copy's site put over another",
       [](SiteWorkspace& w) { w.EditSites([](std::vector<CMtStn>& sites) { sites[0] = sites[1]; }); }, 2, 2, 1, -1},
      {"the undo copy's site merged with another",
       [](SiteWorkspace& w) {
         w.EditSites([](std::vector<CMtStn>& sites) {
           sites[1].MergeFreqs(sites[0]);
           sites.erase(sites.begin());
         });
       },
       1, 2, 1, -1},
      {"the undo copy's site erased", [](SiteWorkspace& w) { w.EraseSite(1); }, 1, 2, 1, -1},
      {"the current site erased, the last", [](SiteWorkspace& w) { w.EraseSite(2); }, 1, 2, 1, 1},
      {"the undo copy's site made again in its place",
       [](SiteWorkspace& w) { w.ReplaceSite(1, MakeSite("B", 45.01, 7.0, 3)); }, 2, 2, 1, 1},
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

// A list A, B, C with the undo copy on B, put in another order inside an
// edit: "Undo Processing" on B swaps B with its former self, and C stays.
TEST(SiteWorkspace, UndoAfterAReorderSwapsTheSiteItBelongsTo) {
  SiteWorkspace w = Filled();
  w.SelectStn(1);
  w.EditSites([](std::vector<CMtStn>& sites) { std::rotate(sites.begin(), sites.begin() + 1, sites.end()); });
  ASSERT_EQ(Names(w), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(w.CurStn(), 0);
  ASSERT_EQ(w.UndoIndex(), 0);
  w.SwapUndoWithCurrent();
  EXPECT_EQ(Names(w), (std::vector<std::string>{"B", "C", "A"}));
  EXPECT_EQ(w.Sites()[0].m_freqs.size(), 1u);  // B's former self
  EXPECT_EQ(w.Sites()[1].m_freqs.size(), 2u);
  EXPECT_EQ(w.UndoStn().m_freqs.size(), 2u);
}

// A site of the same name and place that joins the list (an import, a new
// processing run) is another site: the undo copy of the one that went is
// no copy of it, and it is gone, so no file keeps it.
TEST(SiteWorkspace, TheUndoCopyGoesWithItsSite) {
  SiteWorkspace w = Filled();
  w.SetSites(Sites({"A", "B", "C"}));
  EXPECT_EQ(w.UndoIndex(), -1);
  EXPECT_TRUE(w.UndoStn().m_freqs.empty());
  // A site replaced through its reference lets go of the copy at once.
  w = Filled();
  w.EditSite(1) = MakeSite("B", 45.01, 7.0, 2);
  EXPECT_EQ(w.UndoIndex(), -1);
  EXPECT_TRUE(w.UndoStn().m_freqs.empty());
  // An undo copy given for no site is not kept.
  w = Filled();
  w.SetUndo(MakeSite("B", 45.01, 7.0, 1), -1);
  EXPECT_EQ(w.UndoIndex(), -1);
  EXPECT_TRUE(w.UndoStn().m_freqs.empty());
}

// The listener hears where the sites went, the list as it was settled last.
TEST(SiteWorkspace, TellsWhereTheSitesWent) {
  SiteWorkspace w = Filled();
  std::vector<std::vector<int32_t>> told;
  w.SetMoveListener([&told](const std::vector<int32_t>& newIndex) { told.push_back(newIndex); });
  w.EditSites([](std::vector<CMtStn>& sites) { sites[0].m_enabled = false; });  // nothing moved
  EXPECT_TRUE(told.empty());
  std::swap(w.EditSite(0), w.EditSite(2));  // through references: settled on the next step
  EXPECT_TRUE(told.empty());
  w.Settle();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], (std::vector<int32_t>{2, 1, 0}));
  EXPECT_EQ(w.CurStn(), 0);  // C
  w.EraseSite(1);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[1], (std::vector<int32_t>{0, -1, 1}));
}

}  // namespace
