// The profile commands and the static-shift correction of the document:
// what they change, what the dialog is shown and when they are enabled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "ViewTestKit.h"
#include "libprs/plot/PlotFrame.h"
#include "support/DocTestKit.h"
#include "tools/tsgen/EarthModel.h"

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
  // The records lie at 100, 50 and 25 Hz.
  f.doc.m_ssFreqMin = 20.0;
  f.doc.m_ssFreqMax = 5000.0;
  f.doc.Execute(Cmd::StaticShiftCorrection);  // "Exit"
  EXPECT_DOUBLE_EQ(f.dialogs.staticRefShown.back().freqMin, 20.0);  // a set range is shown as it is
  EXPECT_EQ(ToInt(f.doc.m_nDisplayMode), 100);
  EXPECT_EQ(f.doc.m_ssRef0.size(), 100u);
  EXPECT_EQ(f.doc.m_ssRef1.size(), 100u);
  EXPECT_EQ(f.doc.m_ssRef2.size(), 100u);
  for (const CMtStn& s : f.doc.Sites()) {
    EXPECT_EQ(s.m_staticShift[CMtStn::kSsXyFactor], 1.0);
    EXPECT_NE(s.m_staticShift[CMtStn::kSsXyRefRho], 1.0);
  }

  // "Correct" with a straight line: the middle site comes down, the others up.
  f.dialogs.staticRefAnswers = {StaticRefValues{25.0, 7000.0, 1}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  EXPECT_EQ(f.doc.m_ssFreqMin, 25.0);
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

namespace {

// Known static shifts of 12 sites: log10 of each is a pattern from which
// its parts along 1, k and k^2 (k the site's place on the evenly spaced
// line) are taken out, so that a trend of order 2 through the shifted means
// is the unshifted earth's, and a correction can take every shift back.
std::vector<double> KnownShifts(const std::vector<double>& pattern) {
  const size_t n = pattern.size();
  std::vector<std::vector<double>> basis;
  for (int power = 0; power < 3; ++power) {
    std::vector<double> b(n);
    for (size_t k = 0; k < n; ++k) b[k] = std::pow(static_cast<double>(k), power);
    // Gram-Schmidt against the basis vectors before it.
    for (const std::vector<double>& q : basis) {
      double dot = 0.0;
      for (size_t k = 0; k < n; ++k) dot += b[k] * q[k];
      for (size_t k = 0; k < n; ++k) b[k] -= dot * q[k];
    }
    double norm = 0.0;
    for (double v : b) norm += v * v;
    for (double& v : b) v /= std::sqrt(norm);
    basis.push_back(b);
  }
  std::vector<double> log = pattern;
  for (const std::vector<double>& q : basis) {
    double dot = 0.0;
    for (size_t k = 0; k < n; ++k) dot += log[k] * q[k];
    for (size_t k = 0; k < n; ++k) log[k] -= dot * q[k];
  }
  std::vector<double> shifts;
  for (double v : log) shifts.push_back(std::pow(10.0, v));
  return shifts;
}

// A profile of 12 sites 790 m apart over a 1-D earth: 30 ohm-m from the
// surface, and under sites 4 to 6 a body of 2000 ohm-m from 300 m down.
// Each site's curves are shifted by its own known factor (XY and YX apart),
// as a near-surface body under its electrodes does. Records at 10
// frequencies a decade from 2533 Hz down to 1 Hz, as the 6 kHz and 75 Hz
// files give.
struct ShiftedProfile {
  std::vector<double> shiftXy =
      KnownShifts({0.0, 0.25, -0.2, 0.05, 0.35, -0.3, 0.1, -0.15, 0.0, 0.2, -0.1, 0.02});
  std::vector<double> shiftYx =
      KnownShifts({-0.15, 0.0, 0.18, -0.22, 0.0, 0.28, 0.0, -0.1, 0.15, 0.0, 0.01, -0.05});
  static bool OverBody(size_t k) { return k >= 3 && k <= 5; }

  std::vector<CMtStn> Sites() const {
    std::vector<CMtStn> sites = LineOfSites(12);
    for (size_t k = 0; k < sites.size(); ++k) {
      const std::vector<double> rho = OverBody(k) ? std::vector<double>{30.0, 2000.0} : std::vector<double>{30.0};
      const std::vector<double> thickness = OverBody(k) ? std::vector<double>{300.0} : std::vector<double>{};
      sites[k].m_freqs.clear();
      for (int i = 0; i <= 34; ++i) {
        CMtFreq r;
        r.m_freq = 2533.0 * std::pow(10.0, -i / 10.0);
        r.m_bandwidth = r.m_freq / 4.0;
        const std::complex<double> z = tsgen::LayeredImpedance(rho, thickness, r.m_freq);
        r.m_tensor.Zxy = z * std::sqrt(shiftXy[k]);
        r.m_tensor.Zyx = -z * std::sqrt(shiftYx[k]);
        r.m_tensor.VarZxy = 1e-4 * std::norm(z);
        r.m_tensor.VarZyx = 1e-4 * std::norm(z);
        sites[k].m_freqs.push_back(r);
      }
    }
    return sites;
  }
};

// The XY (0) or YX (1) factor of each site.
std::vector<double> Factors(const CZr7ProDoc& doc, int mode) {
  std::vector<double> out;
  for (const CMtStn& s : doc.Sites()) out.push_back(s.m_staticShift[static_cast<size_t>(CMtStn::kSsXyFactor + mode)]);
  return out;
}

}  // namespace

TEST(StaticShiftCommands, TheShiftIsMeasuredOverTheChosenRangeAndUndoesTheKnownShifts) {
  const ShiftedProfile profile;
  DocFixture f;
  f.doc.Work().SetSites(profile.Sites());
  f.doc.OnSitesChanged();
  // The range proposed: 0.18 to 0.9 of the highest frequency.
  f.dialogs.staticRefAnswers = {std::nullopt};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  ASSERT_EQ(f.dialogs.staticRefShown.size(), 1u);
  EXPECT_NEAR(f.dialogs.staticRefShown[0].freqMax, 2279.7, 0.1);
  EXPECT_NEAR(f.dialogs.staticRefShown[0].freqMin, 455.9, 0.1);
  EXPECT_EQ(f.dialogs.staticRefShown[0].mode, 2);

  // Over the range proposed the fields stay within the 30 ohm-m layer, above
  // the body: each site's factor takes back its own shift, the body's sites
  // as well as the others.
  f.dialogs.staticRefAnswers = {StaticRefValues{456.0, 2280.0, 2, 2}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  EXPECT_TRUE(f.ui.messages.empty()) << f.ui.messages.front().text;
  for (int mode = 0; mode < 2; ++mode) {
    const std::vector<double>& shift = mode == 0 ? profile.shiftXy : profile.shiftYx;
    const std::vector<double> factors = Factors(f.doc, mode);
    for (size_t k = 0; k < factors.size(); ++k) {
      const double mean = f.doc.Sites()[k].m_staticShift[static_cast<size_t>(CMtStn::kSsXyAvgRho + mode)];
      EXPECT_NEAR(mean / (30.0 * shift[k]), 1.0, 0.01) << "mode " << mode << " site " << k;
      EXPECT_NEAR(factors[k] * shift[k], 1.0, 0.01) << "mode " << mode << " site " << k;
    }
  }

  // Over every frequency the body's deep response would pass for a shift of
  // its sites: they would be pulled down to a false low-resistivity layer.
  f.dialogs.staticRefAnswers = {StaticRefValues{1.0, 2600.0, 2, 2}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  const std::vector<double> all = Factors(f.doc, 0);
  for (size_t k = 3; k <= 5; ++k) EXPECT_LT(all[k] * profile.shiftXy[k], 0.7) << k;
}

TEST(StaticShiftCommands, TheModeChoosesWhichFactorsAreSet) {
  const ShiftedProfile profile;
  struct Case {
    int mode;
    bool xySet, yxSet;
  } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    DocFixture f;
    f.doc.Work().SetSites(profile.Sites());
    f.doc.OnSitesChanged();
    // Earlier factors of 3: a mode left out keeps them.
    f.doc.Work().EditSites([](std::vector<CMtStn>& sites) {
      for (CMtStn& s : sites) s.m_staticShift[CMtStn::kSsXyFactor] = s.m_staticShift[CMtStn::kSsYxFactor] = 3.0;
    });
    f.dialogs.staticRefAnswers = {StaticRefValues{456.0, 2280.0, 2, c.mode}};
    f.doc.Execute(Cmd::StaticShiftCorrection);
    EXPECT_EQ(f.doc.m_ssMode, c.mode);
    const std::vector<double> xy = Factors(f.doc, 0);
    const std::vector<double> yx = Factors(f.doc, 1);
    for (size_t k = 0; k < xy.size(); ++k) {
      if (c.xySet) {
        EXPECT_NEAR(xy[k] * profile.shiftXy[k], 1.0, 0.01) << k;
      } else {
        EXPECT_EQ(xy[k], 3.0) << k;
      }
      if (c.yxSet) {
        EXPECT_NEAR(yx[k] * profile.shiftYx[k], 1.0, 0.01) << k;
      } else {
        EXPECT_EQ(yx[k], 3.0) << k;
      }
    }
    // The dialog opens on the mode chosen last.
    f.doc.Execute(Cmd::StaticShiftCorrection);
    EXPECT_EQ(f.dialogs.staticRefShown.back().mode, c.mode);
  }
}

TEST(StaticShiftCommands, ARangeWithoutRecordsSaysWhatItCouldNotSet) {
  const ShiftedProfile profile;
  DocFixture f;
  std::vector<CMtStn> sites = profile.Sites();
  // Site C was recorded at 75 Hz only: nothing above 456 Hz.
  sites[2].m_freqs.erase(sites[2].m_freqs.begin(), sites[2].m_freqs.begin() + 8);
  f.doc.Work().SetSites(sites);
  f.doc.OnSitesChanged();
  f.doc.Work().EditSites([](std::vector<CMtStn>& all) { all[2].m_staticShift[CMtStn::kSsXyFactor] = 3.0; });
  f.dialogs.staticRefAnswers = {StaticRefValues{456.0, 2280.0, 2, 0}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text,
            "Sites without XY apparent resistivities between 456 and 2280 Hz keep their XY factor: C.");
  EXPECT_EQ(Factors(f.doc, 0)[2], 3.0);
  EXPECT_NEAR(Factors(f.doc, 0)[3] * profile.shiftXy[3], 1.0, 0.1);  // the trend of the other 11 sites

  // The reference page draws no value of C (its trend slots hold what no
  // run of this range gave) and every value of the others.
  {
    CZr7ProView view(f.doc);
    FakeHost host(view);
    ASSERT_EQ(ToInt(f.doc.m_nDisplayMode), 100);
    host.Draw();
    const double offsetC = f.doc.Sites()[2].m_offset;
    ASSERT_EQ(f.doc.m_ssFrame.m_curves.size(), 4u);  // averages and corrected values, XY and YX
    for (const PlotCurve& curve : f.doc.m_ssFrame.m_curves) {
      EXPECT_EQ(curve.size(), 11u);
      EXPECT_TRUE(std::none_of(curve.begin(), curve.end(), [&](const PlotPoint& p) { return p.x == offsetC; }));
    }
  }

  // A range no site has records in sets nothing, and says so.
  f.ui.messages.clear();
  const std::vector<double> before = Factors(f.doc, 0);
  f.dialogs.staticRefAnswers = {StaticRefValues{20000.0, 30000.0, 2, 0}};
  f.doc.Execute(Cmd::StaticShiftCorrection);
  ASSERT_EQ(f.ui.messages.size(), 1u);
  EXPECT_EQ(f.ui.messages[0].text.rfind("No XY factor was set: the trend needs 3 sites of distinct offsets with XY "
                                        "apparent resistivities between 20000 and 30000 Hz.\nSites without XY",
                                        0),
            0u)
      << f.ui.messages[0].text;
  EXPECT_EQ(Factors(f.doc, 0), before);
}
