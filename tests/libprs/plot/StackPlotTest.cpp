// The stack editing page: load, title and curves, the segment clicks and
// rectangles, the group toggle, the restack of the frequency and its undo,
// and a page whose site list changed under it.
#include <gtest/gtest.h>

#include "StackTestKit.h"
#include "libprs/plot/StackPlot.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

namespace {

using plottest::PointPixel;
using stacktest::MakeStackSite;

const DcRect kPage{0, 0, 1200, 900};

struct Loaded {
  Loaded() {
    sites = {MakeStackSite()};
    EXPECT_TRUE(page.Load(sites, 0, 100.0));
    page.Draw(dc, kPage, sites, 1.0, 1000.0);
    dc.Clear();
  }
  bool AllFramesAt(int j, bool state) const {
    for (const CPlotFrame& f : page.m_frames)
      for (const PlotCurve& c : f.m_curves)
        if (c.at(static_cast<size_t>(j)).enabled != state) return false;
    return true;
  }
  std::vector<CMtStn> sites;
  CStackPlot page;
  RecordingDc dc;
};

TEST(StackPlot, LoadTakesTheFrequencyAndAFailedLoadKeepsEverything) {
  Loaded t;
  CStackPlot& page = t.page;
  EXPECT_EQ(page.m_groupCount, 2);
  EXPECT_EQ(page.m_siteIndex, 0);
  EXPECT_EQ(page.m_groupKeep, (std::vector<bool>{true, true}));
  EXPECT_EQ(page.m_savedFreq.m_freq, 100.0);
  ASSERT_EQ(page.m_savedSegs.size(), 2u);

  EXPECT_FALSE(page.Load(t.sites, 0, 25.0));  // no segments there
  EXPECT_FALSE(page.Load(t.sites, 1, 100.0));  // no such site
  EXPECT_FALSE(page.Load(t.sites, -1, 100.0));
  EXPECT_EQ(page.m_freq, 100.0);
  EXPECT_EQ(page.m_groupCount, 2);
  EXPECT_EQ(page.m_savedSegs.size(), 2u);
  EXPECT_TRUE(page.IsLoaded(t.sites));
}

TEST(StackPlot, FillTitlesTheGroupAndDividesByWholeMinutes) {
  Loaded t;
  CStackPlot& page = t.page;
  EXPECT_EQ(page.m_title, "Freq: 100.000 Hz;   Start Time: 2023-11-14 22:13:20 UTC;   File: g0.TS   (1/2)");
  page.Draw(t.dc, kPage, t.sites, 1.0, 1000.0);
  EXPECT_NE(t.dc.FindText(page.m_title), nullptr);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_curves.size(), 2u);
  EXPECT_EQ(page.m_frames[CStackPlot::kEPsd].m_curves.size(), 2u);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_curves[0].size(), 3u);
  EXPECT_EQ(page.m_frames[CStackPlot::kPhase].m_xDivs, 0);  // 30 s

  page.m_curGroup = 1;
  t.sites[0].m_fileGroups[1].local.m_startTime = 0;
  ASSERT_TRUE(page.Load(t.sites, 0, 100.0));
  page.m_curGroup = 1;
  ASSERT_TRUE(page.Fill(t.sites));
  EXPECT_EQ(page.m_title, "Freq: 100.000 Hz;   Start Time: Invalid Time;   File: g1.TS   (2/2)");
  EXPECT_EQ(page.m_frames[CStackPlot::kHPsd].m_xDivs, 2);  // 120 s
  // The resistivity range includes rejected segments.
  page.m_segMasks[1] = {false, true};
  ASSERT_TRUE(page.Fill(t.sites));
  EXPECT_NEAR(page.m_frames[CStackPlot::kRho].m_dataMin, stacktest::SegRho(0), 1e-6);
}

TEST(StackPlot, ARightClickTogglesTheWholeSegment) {
  Loaded t;
  CStackPlot& page = t.page;
  // The YX point of segment 1 in the phase frame.
  const DcPoint p = PointPixel(page.m_frames[CStackPlot::kPhase], 1, 1);
  ASSERT_TRUE(page.IsPtInFrames(p));
  page.OnRButtonDown(t.dc, p, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(t.AllFramesAt(1, false));
  EXPECT_FALSE(t.dc.Records().empty());
  page.OnRButtonDown(t.dc, p, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
  EXPECT_TRUE(t.AllFramesAt(1, true));

  // Outside every plot area nothing happens.
  EXPECT_FALSE(page.IsPtInFrames({1, 1}));
  page.OnRButtonDown(t.dc, {1, 1}, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
}

TEST(StackPlot, ARectangleSelectsByTheFrameItBeganIn) {
  Loaded t;
  CStackPlot& page = t.page;
  const CPlotFrame& ePsd = page.m_frames[CStackPlot::kEPsd];
  const CPlotFrame& rho = page.m_frames[CStackPlot::kRho];
  // From the E PSD frame up over the resistivity frame, across segments 0
  // and 1 only.
  const int right = (PointPixel(ePsd, 0, 1).x + PointPixel(ePsd, 0, 2).x) / 2;
  page.m_dragAnchor = {ePsd.m_rcPlot.left + 1, ePsd.m_rcPlot.bottom - 1};
  const DcRect rc{ePsd.m_rcPlot.left, rho.m_rcPlot.top, right, ePsd.m_rcPlot.bottom};
  page.m_clearOnDrag = true;
  page.SelectInRect(t.dc, rc, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{false, false, true}));
  EXPECT_TRUE(t.AllFramesAt(0, false));  // redrawn at once
  EXPECT_TRUE(t.AllFramesAt(2, true));

  // Keeping kept segments changes and draws nothing; rejected ones come back.
  t.dc.Clear();
  page.m_clearOnDrag = false;
  page.SelectInRect(t.dc, DcRect{right, 0, kPage.right, kPage.bottom}, t.sites);
  EXPECT_TRUE(t.dc.Records().empty());
  page.SelectInRect(t.dc, rc, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(t.dc.Records().empty());

  // An anchor outside every frame changes nothing.
  page.m_clearOnDrag = true;
  page.m_dragAnchor = {1, 1};
  page.SelectInRect(t.dc, kPage, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
}

TEST(StackPlot, TheGroupToggleRejectsThenKeepsAll) {
  Loaded t;
  CStackPlot& page = t.page;
  page.m_segMasks[0] = {false, true, false};
  page.ToggleGroup(t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(t.AllFramesAt(1, false));
  page.ToggleGroup(t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
  EXPECT_EQ(page.m_segMasks[1], (std::vector<bool>{true, true}));
}

TEST(StackPlot, RestackMergesTheKeptSegmentsAndUndoSwapsBack) {
  Loaded t;
  CStackPlot& page = t.page;
  const CMtStn original = t.sites[0];
  page.m_segMasks = {{true, false, true}, {false, true}};
  ASSERT_TRUE(page.Restack(t.sites));
  const CMtFreq& r = t.sites[0].m_freqs[0];
  // Weights 1 and 3 of group 0's segments 0 and 2, 2 of group 1's segment 1.
  const CCrossPow s0 = stacktest::Segment(100.0, 0);
  const CCrossPow s1 = stacktest::Segment(100.0, 1);
  const CCrossPow s2 = stacktest::Segment(100.0, 2);
  EXPECT_DOUBLE_EQ(r.m_crossPow.Weight, 6.0);
  for (size_t i = 0; i < 7; ++i) {
    for (size_t j = 0; j < 7; ++j) {
      const double want = (s0.Matrix[i][j] + 3 * s2.Matrix[i][j] + 2 * s1.Matrix[i][j]) / 6.0;
      EXPECT_NEAR(r.m_crossPow.Matrix[i][j], want, 1e-9 * (1.0 + std::abs(want))) << i << "," << j;
    }
  }
  EXPECT_LT(t.sites[0].m_fileGroups[0].segments[0].m_segments[1].Weight, 0.0);
  const CMtStn edited = t.sites[0];

  // Undo only for the page's own site; twice restores the edit.
  EXPECT_FALSE(page.UndoRestack(t.sites, 1));
  ASSERT_TRUE(page.UndoRestack(t.sites, 0));
  EXPECT_EQ(t.sites[0].m_freqs[0].m_crossPow.Matrix, original.m_freqs[0].m_crossPow.Matrix);
  EXPECT_EQ(t.sites[0].m_freqs[0].m_crossPow.Weight, original.m_freqs[0].m_crossPow.Weight);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(t.sites[0].m_fileGroups[0].segments[0].m_segments[k].Weight,
              original.m_fileGroups[0].segments[0].m_segments[k].Weight);
  }
  ASSERT_TRUE(page.UndoRestack(t.sites, 0));
  EXPECT_EQ(t.sites[0].m_freqs[0].m_crossPow.Matrix, edited.m_freqs[0].m_crossPow.Matrix);
  EXPECT_EQ(t.sites[0].m_fileGroups[0].segments[0].m_segments[1].Weight,
            edited.m_fileGroups[0].segments[0].m_segments[1].Weight);
}

TEST(StackPlot, RejectingEverythingClearsTheFlagsAndKeepsTheStack) {
  Loaded t;
  CStackPlot& page = t.page;
  const CCrossPow before = t.sites[0].m_freqs[0].m_crossPow;
  page.m_segMasks = {{false, false, false}, {false, false}};
  ASSERT_TRUE(page.Restack(t.sites));
  const CMtFreq& r = t.sites[0].m_freqs[0];
  EXPECT_FALSE(r.m_bRhoX || r.m_bRhoY || r.m_bPhsX || r.m_bPhsY);
  EXPECT_EQ(r.m_crossPow.Matrix, before.Matrix);
  EXPECT_EQ(r.m_crossPow.Weight, before.Weight);
}

TEST(StackPlot, APageWhoseSiteIsGoneNeitherDrawsNorEdits) {
  Loaded t;
  CStackPlot& page = t.page;
  // Another site takes the page's index.
  CMtStn other = MakeStackSite();
  other.m_siteName = "Other";
  std::vector<CMtStn> shifted = {other, t.sites[0]};
  EXPECT_FALSE(page.IsLoaded(shifted));
  EXPECT_FALSE(page.Restack(shifted));
  EXPECT_FALSE(page.UndoRestack(shifted, 0));
  EXPECT_TRUE(shifted[0].m_fileGroups[0].segments[0].m_segments[0].Weight > 0.0);
  page.Draw(t.dc, kPage, shifted, 1.0, 1000.0);
  EXPECT_TRUE(t.dc.Records().empty());
  // The site lost its segments, or the list is empty.
  std::vector<CMtStn> cut = t.sites;
  cut[0].m_fileGroups[1].segments[0].m_segments.pop_back();
  EXPECT_FALSE(page.IsLoaded(cut));
  std::vector<CMtStn> none;
  EXPECT_FALSE(page.Restack(none));
  page.OnRButtonDown(t.dc, {600, 300}, none);
  page.ToggleGroup(none);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));

  // A page never loaded draws an empty page.
  CStackPlot empty;
  empty.Draw(t.dc, kPage, t.sites, 1.0, 1000.0);
  EXPECT_TRUE(t.dc.Records().empty());
  EXPECT_FALSE(empty.Restack(t.sites));
}

TEST(StackPlot, ResistivityRangeAtOrBelowZeroKeepsTheFrame) {
  Loaded t;
  CStackPlot& page = t.page;
  page.SetRange(1000.0, 1.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_yMin, 1.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_yMax, 1000.0);
  page.SetRange(0.0, 50.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_yMin, 1.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kPhase].m_yDivs, 4);
  EXPECT_EQ(page.m_frames[CStackPlot::kHPsd].m_yMin, 0.01);
}

}  // namespace
