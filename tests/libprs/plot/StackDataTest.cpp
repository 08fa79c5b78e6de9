// The site's side of stack editing: the segments of one frequency gathered
// for the page, the exchange that undoes an edit, and the check of segment
// sets read from a file.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "StackTestKit.h"
#include "support/PlotTestKit.h"

namespace {

using stacktest::kStart;
using stacktest::MakeStackSite;
using stacktest::SegRho;

// Two sets count as equal when their frequencies, segment counts and each segment's Weight and
// Matrix match exactly; no other member of a segment is compared.
bool SameSegments(const CFreqSegments& a, const CFreqSegments& b) {
  if (a.m_freq != b.m_freq || a.m_segments.size() != b.m_segments.size()) return false;
  for (size_t k = 0; k < a.m_segments.size(); ++k) {
    if (a.m_segments[k].Weight != b.m_segments[k].Weight || a.m_segments[k].Matrix != b.m_segments[k].Matrix)
      return false;
  }
  return true;
}

// At 100 Hz two of the kit site's groups hold a set, so the call returns 2 and fills one entry per
// such group, in group order, with a saved copy of each set.
TEST(StackData, GathersEveryGroupWithSegmentsAtTheFrequency) {
  const CMtStn site = MakeStackSite();
  FreqStackData d;
  ASSERT_EQ(site.RecalcFromStacks(100.0, d), 2);
  EXPECT_EQ(d.fileNames, (std::vector<std::string>{"g0.TS", "g1.TS"}));
  EXPECT_EQ(d.startTimes, (std::vector<int64_t>{kStart, kStart + 3600}));
  // 30 one-second records at 6000 Hz; 2 one-minute records at 75 Hz.
  EXPECT_EQ(d.endTimes, (std::vector<int64_t>{kStart + 30, kStart + 3600 + 120}));
  ASSERT_EQ(d.masks.size(), 2u);
  EXPECT_EQ(d.masks[0], (std::vector<bool>{true, true, true}));
  EXPECT_EQ(d.masks[1], (std::vector<bool>{true, true}));
  ASSERT_EQ(d.saved.size(), 2u);
  EXPECT_TRUE(SameSegments(d.saved[0], site.m_fileGroups[0].segments[0]));
  EXPECT_TRUE(SameSegments(d.saved[1], site.m_fileGroups[1].segments[0]));

  // Each segment's single-station estimate, and its amplitudes: Ex is Zxy
  // in one of the three spectra of the segment.
  for (int k = 0; k < 3; ++k) {
    // The indices run group, component (XY then YX), segment; the kit builds the YX resistivity at
    // four times the XY one, both at a 45 degree phase.
    EXPECT_NEAR(d.rho[0][0][k] / SegRho(k), 1.0, 1e-9);
    EXPECT_NEAR(d.rho[0][1][k] / (4 * SegRho(k)), 1.0, 1e-9);
    EXPECT_NEAR(d.phase[0][0][k], 45.0, 1e-9);
    EXPECT_NEAR(d.phase[0][1][k], 45.0, 1e-9);
    const double zxy2 = std::norm(plottest::Z45(SegRho(k), 100.0));
    ASSERT_EQ(d.ePsd[0].size(), 2u);
    // Averaging over the segment's three spectra divides the power by 3; the square root and the
    // factor 1000 give the expected amplitude, and the unit H field likewise gives sqrt(1/3) *
    // 1000.
    EXPECT_NEAR(d.ePsd[0][0][k], std::sqrt(zxy2 / 3.0) * 1000.0, 1e-6);
    ASSERT_EQ(d.hPsd[0].size(), 2u);
    EXPECT_NEAR(d.hPsd[0][0][k], std::sqrt(1.0 / 3.0) * 1000.0, 1e-9);
  }
  // The segments hold the fields (uV/m): the groups' different dipole
  // lengths take no further part.
  const double zyx2 = std::norm(plottest::Z45(4 * SegRho(0), 100.0));
  // Group 1's Ey matches the same Zyx as group 0, so no dipole length scales the amplitude.
  EXPECT_NEAR(d.ePsd[1][1][0], std::sqrt(zyx2 / 3.0) * 1000.0, 1e-6);
}

// A zero or negative weight clears the segment's selection bit; only a positive weight keeps it.
TEST(StackData, SelectionBitsFollowTheWeightSign) {
  CMtStn site = MakeStackSite();
  auto& segs = site.m_fileGroups[0].segments[0].m_segments;
  segs[0].Weight = 0.0;
  segs[1].Weight = -2.0;
  FreqStackData d;
  ASSERT_EQ(site.RecalcFromStacks(100.0, d), 2);
  EXPECT_EQ(d.masks[0], (std::vector<bool>{false, false, true}));
}

// At 50 Hz only one group has a set, so the call returns 1; with a coil and no remote dipole the H
// side gets four lists, otherwise the E side does.
TEST(StackData, RemoteKindsGiveFourAmplitudeLists) {
  struct Case {
    const char* name;
    const char* hxCoil;
    double rmtDipole;
    size_t eLists, hLists;
  };
  const Case cases[] = {{"RmtH", "C1", 0.0, 2, 4}, {"RmtE", "", 0.0, 4, 2}, {"RmtEH", "C1", 80.0, 4, 2}};
  for (const Case& c : cases) {
    CMtStn site = MakeStackSite();
    site.m_rmtLat = 45.0;
    site.m_rmtHxCoil = c.hxCoil;
    site.m_rmtExDipole = site.m_rmtEyDipole = c.rmtDipole;
    FreqStackData d;
    ASSERT_EQ(site.RecalcFromStacks(50.0, d), 1) << c.name;
    EXPECT_EQ(d.ePsd[0].size(), c.eLists) << c.name;
    EXPECT_EQ(d.hPsd[0].size(), c.hLists) << c.name;
    for (const auto& list : d.ePsd[0]) EXPECT_EQ(list.size(), 2u) << c.name;
    if (c.eLists == 4) {
      const CCrossPow& segment = site.m_fileGroups[0].segments[1].m_segments[0];
      const double rx = std::sqrt(segment.GetElement(ChannelSlot::Rx, ChannelSlot::Rx).real());
      // The third E list holds the remote Ex amplitude, the square root of the Rx autopower's real
      // part times 1000, taken from group 0's second set.
      EXPECT_DOUBLE_EQ(d.ePsd[0][2][0], rx * 1000.0) << c.name;
    }
  }
}

TEST(StackData, WithoutSetsNothingIsTouchedAndAnUnknownFrequencyEmpties) {
  CMtStn plain = MakeStackSite();
  for (MtFileGroup& g : plain.m_fileGroups) g.segments.clear();
  FreqStackData d;
  d.fileNames = {"earlier"};
  // With no set in any group the call returns 0 and leaves the output as it was.
  EXPECT_EQ(plain.RecalcFromStacks(100.0, d), 0);
  EXPECT_EQ(d.fileNames, (std::vector<std::string>{"earlier"}));

  // Sets that exist but none at 25 Hz also return 0, yet this time the output is emptied.
  EXPECT_EQ(MakeStackSite().RecalcFromStacks(25.0, d), 0);
  EXPECT_TRUE(d.fileNames.empty());
  EXPECT_TRUE(d.saved.empty());
}

TEST(StackData, UndoExchangesTheSetsBothWays) {
  CMtStn site = MakeStackSite();
  const CMtStn original = site;
  FreqStackData d;
  ASSERT_EQ(site.RecalcFromStacks(100.0, d), 2);
  // The masks give one vector per group, one bit per segment.
  site.MakeFreqFromStacks(100.0, {{false, true, false}, {true, false}});
  const CMtStn edited = site;
  ASSERT_FALSE(SameSegments(edited.m_fileGroups[0].segments[0], original.m_fileGroups[0].segments[0]));

  // The undo exchanges the saved sets with the site's, so the saved list now holds the edit and a
  // second call restores it.
  ASSERT_TRUE(site.UndoStackProcess(d.saved));
  EXPECT_TRUE(SameSegments(site.m_fileGroups[0].segments[0], original.m_fileGroups[0].segments[0]));
  EXPECT_TRUE(SameSegments(site.m_fileGroups[1].segments[0], original.m_fileGroups[1].segments[0]));
  EXPECT_TRUE(SameSegments(d.saved[0], edited.m_fileGroups[0].segments[0]));
  ASSERT_TRUE(site.UndoStackProcess(d.saved));
  EXPECT_TRUE(SameSegments(site.m_fileGroups[0].segments[0], edited.m_fileGroups[0].segments[0]));
  EXPECT_TRUE(SameSegments(site.m_fileGroups[1].segments[0], edited.m_fileGroups[1].segments[0]));

  // A saved list whose size differs from the number of groups holding a set at the frequency is
  // refused.
  std::vector<CFreqSegments> none;
  EXPECT_FALSE(site.UndoStackProcess(none));
  std::vector<CFreqSegments> one = {d.saved[0]};
  EXPECT_FALSE(site.UndoStackProcess(one));  // two groups hold a set at 100 Hz
}

TEST(StackData, SetsThatDoNotMatchTheirSiteAreDropped) {
  struct Case {
    const char* what;
    void (*spoil)(CMtStn&);
    bool kept;
  };
  const Case cases[] = {
      {"matching", [](CMtStn&) {}, true},
      {"an empty set at another frequency", [](CMtStn& s) { s.m_fileGroups[2].segments.push_back({12.5, {}}); },
       true},
      {"a set at a frequency without record",
       [](CMtStn& s) { s.m_fileGroups[1].segments[0].m_freq = 75.0; }, false},
      {"two sets at one frequency",
       [](CMtStn& s) { s.m_fileGroups[1].segments.push_back(s.m_fileGroups[1].segments[0]); }, false},
      {"a segment of another dimension",
       [](CMtStn& s) { s.m_fileGroups[0].segments[1].m_segments[1] = CCrossPow(5, 1.0); }, false},
  };
  // The check returns whether the sets were kept; a mismatch clears the sets of every group but
  // never removes a group, as the two expectations below show.
  for (const Case& c : cases) {
    CMtStn site = MakeStackSite();
    c.spoil(site);
    const size_t groups = site.m_fileGroups.size();
    EXPECT_EQ(DropMismatchedSegmentSets(site), c.kept) << c.what;
    EXPECT_EQ(site.m_fileGroups.size(), groups) << c.what;
    bool anySet = false;
    for (const MtFileGroup& g : site.m_fileGroups) anySet = anySet || !g.segments.empty();
    EXPECT_EQ(anySet, c.kept) << c.what;
  }
}

}  // namespace
