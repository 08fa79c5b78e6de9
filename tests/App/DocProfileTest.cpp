// The profile commands and the static-shift correction of the document:
// what they change, what the dialog is shown and when they are enabled.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "support/DocTestKit.h"

namespace {

// Sites A, B, C, ... about 790 m apart due east along 45 N, listed in that order.
std::vector<CMtStn> LineOfSites(int count) {
  std::vector<CMtStn> sites;
  for (int i = 0; i < count; ++i) {
    sites.push_back(MakeSite(std::string(1, static_cast<char>('A' + i)), 45.0, 7.0 + 0.01 * i, 3));
  }
  return sites;
}

bool Enabled(CZr7ProDoc& doc, int id) {
  CmdUI ui(id);
  doc.Update(ui);
  return ui.Enabled().value_or(false);
}

TEST(ProfileCommands, ReverseKeepsTheCurrentSite) {
  DocFixture f;
  f.doc.Work().SetSites(LineOfSites(5));
  f.doc.OnSitesChanged();
  f.doc.Work().SelectStn(1);
  f.doc.m_nDisplayMode = DisplayMode{9};
  ASSERT_TRUE(Enabled(f.doc, Cmd::ReverseProfile));
  f.doc.Execute(Cmd::ReverseProfile);
  EXPECT_EQ(f.doc.m_siteMap.m_reverse, 1);
  EXPECT_EQ(f.doc.CurStn(), 3);
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "B");
  EXPECT_EQ(f.doc.Sites().front().m_siteName, "E");
  EXPECT_EQ(f.doc.m_siteMap.CalcProfileAzimuth(), -90);
  EXPECT_TRUE(f.doc.IsModified());
  f.doc.Execute(Cmd::ReverseProfile);
  EXPECT_EQ(f.doc.m_siteMap.m_reverse, 0);
  EXPECT_EQ(f.doc.CurStn(), 1);

  // A user's profile has its ends swapped.
  f.doc.m_siteMap.m_defaultProfile = false;
  f.doc.Execute(Cmd::ReverseProfile);
  EXPECT_EQ(f.doc.m_siteMap.m_reverse, 0);
  EXPECT_EQ(f.doc.GetCurStn()->m_siteName, "B");
  EXPECT_EQ(f.doc.Sites().front().m_siteName, "E");
  EXPECT_EQ(f.doc.m_siteMap.CalcProfileAzimuth(), -90);

  // Only on the section and the site map.
  f.doc.m_nDisplayMode = DisplayMode{0};
  EXPECT_FALSE(Enabled(f.doc, Cmd::ReverseProfile));
  f.doc.m_nDisplayMode = DisplayMode{8};
  EXPECT_TRUE(Enabled(f.doc, Cmd::ReverseProfile));
}

TEST(ProfileCommands, SetDefaultProfile) {
  DocFixture f;
  EXPECT_FALSE(Enabled(f.doc, Cmd::SetDefaultProfile));  // no sites
  f.doc.Work().SetSites(LineOfSites(2));
  EXPECT_FALSE(Enabled(f.doc, Cmd::SetDefaultProfile));  // already the default
  f.doc.m_siteMap.m_defaultProfile = false;
  f.doc.m_siteMap.m_reverse = 1;
  ASSERT_TRUE(Enabled(f.doc, Cmd::SetDefaultProfile));
  f.doc.Execute(Cmd::SetDefaultProfile);
  EXPECT_TRUE(f.doc.m_siteMap.m_defaultProfile);
  EXPECT_EQ(f.doc.m_siteMap.m_reverse, 0);
  EXPECT_EQ(f.listener.refreshes, 1);
}

// Three sites whose first records lie at 10000, 8000 and 8000 Hz and last
// ones at the given frequencies.
std::vector<CMtStn> SitesWithBands(double lastA, double lastB, double lastC) {
  std::vector<CMtStn> sites = LineOfSites(3);
  const double first[] = {10000, 8000, 8000};
  const double last[] = {lastA, lastB, lastC};
  for (size_t k = 0; k < 3; ++k) {
    sites[k].m_freqs.front().m_freq = first[k];
    sites[k].m_freqs.back().m_freq = last[k];
  }
  return sites;
}

TEST(StaticShiftCommands, TheRangeProposedFromTheSites) {
  struct Case {
    double lastA, lastB, lastC;
    double freqMin;
  } cases[] = {{1, 2, 3, 1800}, {2000, 2500, 3000, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.freqMin);
    DocFixture f;
    f.doc.Work().SetSites(SitesWithBands(c.lastA, c.lastB, c.lastC));
    f.doc.Execute(Cmd::StaticShiftCorrection);
    ASSERT_EQ(f.dialogs.staticRefShown.size(), 1u);
    EXPECT_DOUBLE_EQ(f.dialogs.staticRefShown[0].freqMax, 9000.0);
    EXPECT_DOUBLE_EQ(f.dialogs.staticRefShown[0].freqMin, c.freqMin);
    EXPECT_EQ(f.dialogs.staticRefShown[0].filterOrder, 2);
  }
}

TEST(StaticShiftCommands, ExitComputesTheReferenceAndCorrectStoresTheFactors) {
  DocFixture f;
  // Equally spaced sites, the middle one reading 100 times the others' resistivity.
  f.doc.Work().SetSites(LineOfSites(3));
  for (CMtFreq& r : f.doc.Work().EditSite(1).m_freqs) {
    r.m_tensor.Zxy *= 10.0;
    r.m_tensor.Zyx *= 10.0;
  }
  f.doc.m_ssFreqMin = 500.0;
  f.doc.m_ssFreqMax = 5000.0;
  f.doc.Execute(Cmd::StaticShiftCorrection);  // "Exit"
  EXPECT_DOUBLE_EQ(f.dialogs.staticRefShown.back().freqMin, 500.0);  // a set range is shown as it is
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 100);
  EXPECT_EQ(f.doc.m_ssRef0.size(), 100u);
  EXPECT_EQ(f.doc.m_ssRef1.size(), 100u);
  EXPECT_EQ(f.doc.m_ssRef2.size(), 100u);
  for (const CMtStn& s : f.doc.Sites()) {
    EXPECT_EQ(s.m_staticShift[CMtStn::kSsXyFactor], 1.0);
    EXPECT_NE(s.m_staticShift[CMtStn::kSsXyRefRho], 1.0);
  }

  // "Correct" with a straight line: the middle site comes down, the others up.
  f.dialogs.staticRefAnswers = {StaticRefValues{600.0, 7000.0, 1}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  EXPECT_EQ(f.doc.m_ssFreqMin, 600.0);
  EXPECT_EQ(f.doc.m_ssFreqMax, 7000.0);
  EXPECT_EQ(f.doc.m_ssFilterOrder, 1);
  const std::vector<CMtStn>& sites = f.doc.Sites();
  EXPECT_NEAR(sites[1].m_staticShift[CMtStn::kSsXyFactor], std::pow(10.0, -4.0 / 3.0), 1e-3);
  EXPECT_NEAR(sites[0].m_staticShift[CMtStn::kSsYxFactor], std::pow(10.0, 2.0 / 3.0), 1e-2);
  EXPECT_TRUE(f.doc.IsModified());

  // The undo puts the factors back; the multi-site resistivities refill.
  f.doc.m_nDisplayMode = DisplayMode{4};
  f.doc.m_multiPlot.m_refill = false;
  f.doc.Execute(Cmd::UndoStaticShift);
  for (const CMtStn& s : sites) {
    EXPECT_EQ(s.m_staticShift[CMtStn::kSsXyFactor], 1.0);
    EXPECT_EQ(s.m_staticShift[CMtStn::kSsYxFactor], 1.0);
  }
  EXPECT_TRUE(f.doc.m_multiPlot.m_refill);
}

TEST(StaticShiftCommands, NeedMoreThanTwoSites) {
  DocFixture f;
  f.doc.Work().SetSites(LineOfSites(2));
  EXPECT_FALSE(Enabled(f.doc, Cmd::StaticShiftCorrection));
  EXPECT_FALSE(Enabled(f.doc, Cmd::UndoStaticShift));
  f.doc.Work().SetSites(LineOfSites(3));
  EXPECT_TRUE(Enabled(f.doc, Cmd::StaticShiftCorrection));
  EXPECT_TRUE(Enabled(f.doc, Cmd::UndoStaticShift));
}

}  // namespace
