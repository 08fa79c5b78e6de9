// The stack editing page: load, title and curves, the segment clicks and
// rectangles, the group toggle, the restack of the frequency and its undo,
// and a page whose site list changed under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "StackTestKit.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/StackPlot.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

namespace {

using plottest::PointPixel;
using stacktest::MakeStackSite;

const DcRect kStackPage{0, 0, 1200, 900};

struct Loaded {
  Loaded() {
    sites = {MakeStackSite()};
    EXPECT_TRUE(page.Load(sites, 0, 100.0));
    page.Draw(dc, kStackPage, sites, 1.0, 1000.0, true);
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

TEST(StackPlot, FillTitlesTheGroupAndCountsTheSegments) {
  Loaded t;
  CStackPlot& page = t.page;
  EXPECT_EQ(page.m_title, "Freq: 100.000 Hz;   Start Time: 2023-11-14 22:13:20 UTC;   File: g0.TS   (1/2)");
  page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
  EXPECT_NE(t.dc.FindText(page.m_title), nullptr);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_curves.size(), 2u);
  EXPECT_EQ(page.m_frames[CStackPlot::kEPsd].m_curves.size(), 2u);
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_curves[0].size(), 3u);
  // Three segments, counted from 1: the axis runs past them in whole
  // steps, 0 to 4.
  EXPECT_EQ(page.m_frames[CStackPlot::kRho].m_curves[0][0].x, 1.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kPhase].m_xMax, 4.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kPhase].m_xDivs, 4);

  page.m_curGroup = 1;
  t.sites[0].m_fileGroups[1].local.m_startTime = 0;
  ASSERT_TRUE(page.Load(t.sites, 0, 100.0));
  page.m_curGroup = 1;
  ASSERT_TRUE(page.Fill(t.sites));
  EXPECT_EQ(page.m_title, "Freq: 100.000 Hz;   Start Time: Invalid Time;   File: g1.TS   (2/2)");
  page.SetRange(1.0, 1000.0);
  EXPECT_EQ(page.m_frames[CStackPlot::kHPsd].m_xMax, 3.0);
  // The resistivity range includes rejected segments.
  page.m_segMasks[1] = {false, true};
  ASSERT_TRUE(page.Fill(t.sites));
  EXPECT_NEAR(page.m_frames[CStackPlot::kRho].m_dataMin, stacktest::SegRho(0), 1e-6);
}

TEST(StackPlot, TheSegmentAxisStepsRoundly) {
  // Segment counts and the axis they get: its end and its steps.
  struct Case {
    size_t segments;
    double end;
    int steps;
  };
  const Case cases[] = {{1, 2, 2}, {3, 4, 4}, {9, 10, 10}, {10, 12, 6}, {29, 30, 6}, {30, 35, 7}, {137, 140, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.segments);
    Loaded t;
    CStackPlot& page = t.page;
    page.m_segMasks[0].assign(c.segments, true);
    page.SetRange(1.0, 1000.0);
    for (const CPlotFrame& f : page.m_frames) {
      EXPECT_EQ(f.m_xMin, 0.0);
      EXPECT_EQ(f.m_xMax, c.end);
      EXPECT_EQ(f.m_xDivs, c.steps);
    }
  }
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
  page.SelectInRect(t.dc, DcRect{right, 0, kStackPage.right, kStackPage.bottom}, t.sites);
  EXPECT_TRUE(t.dc.Records().empty());
  page.SelectInRect(t.dc, rc, t.sites);
  EXPECT_EQ(page.m_segMasks[0], (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(t.dc.Records().empty());

  // An anchor outside every frame changes nothing.
  page.m_clearOnDrag = true;
  page.m_dragAnchor = {1, 1};
  page.SelectInRect(t.dc, kStackPage, t.sites);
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
  page.Draw(t.dc, kStackPage, shifted, 1.0, 1000.0, true);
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
  empty.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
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
  // The amplitude frames span their own data.
  const CPlotFrame& h = page.m_frames[CStackPlot::kHPsd];
  EXPECT_LT(h.m_yMin, h.m_dataPosMin);
  EXPECT_GT(h.m_yMax, h.m_dataPosMax);
}

TEST(StackPlot, EveryFrameNamesItsCurvesAndEveryAxisItsUnit) {
  for (const DcRect& window : plottest::kWindows) {
    SCOPED_TRACE(window.right);
    Loaded t;
    CStackPlot& page = t.page;
    page.Draw(t.dc, window, t.sites, 1.0, 1000.0, true);
    const std::vector<std::vector<std::string>> legends = {
        {"RhoXY", "RhoYX"}, {"PhsXY", "PhsYX+180"}, {"Ex", "Ey"}, {"Hx", "Hy"}};
    for (size_t k = 0; k < 4; ++k) {
      const CPlotFrame& f = page.m_frames[k];
      for (const std::string& name : legends[k]) {
        SCOPED_TRACE(name);
        const DcRecord* r = t.dc.FindText(name);
        ASSERT_NE(r, nullptr);
        // Right of its frame's plot area, within the frame's height and the page.
        const DcRect box = RecordingDc::TextBox(*r);
        EXPECT_GT(box.left, f.m_rcPlot.right);
        EXPECT_LE(box.right, window.right);
        EXPECT_GE(box.top, f.m_rcCell.top);
        EXPECT_LE(box.bottom, f.m_rcCell.bottom);
      }
    }
    for (const char* title : {"App. Res.(ohm.m)", "Phase(degree)", "E PSD(nV/m/rtHz)", "H PSD(pT/rtHz)"}) {
      EXPECT_NE(t.dc.FindText(title), nullptr) << title;
    }
    // The segment axis under the bottom frame: a number under each step,
    // its title below them, all within the page.
    const CPlotFrame& bottom = page.m_frames[CStackPlot::kHPsd];
    const auto under = [&](const std::string& text) {
      for (const RecordingDc::Text& r : t.dc.TextBoxes())
        if (r.text == text && r.box.top >= bottom.m_rcPlot.bottom) return r.box;
      ADD_FAILURE() << "no \"" << text << "\" under the bottom frame";
      return DcRect{};
    };
    for (int i = 0; i <= 4; ++i) {
      const DcRect box = under(std::to_string(i));
      DcPoint at;
      ASSERT_TRUE(bottom.WorldToScreen(i, bottom.GetYAxisMin(), at));
      EXPECT_NEAR((box.left + box.right) / 2, at.x, 2) << i;
    }
    const DcRect title = under("Segment");
    EXPECT_GE(title.top, under("0").bottom);
    EXPECT_LE(title.bottom, window.bottom);
  }
}

TEST(StackPlot, EveryFrameLabelsBothEndsOfItsAxis) {
  // The four frames stand one above another, a gap between each two: each
  // labels the top and bottom values of its axis on its own edges, no two
  // labels stand nearer than two labels of one axis may (those of two
  // frames across their gap included), and each
  // frame's labels stand on their lines at even steps. The segment axis
  // labels both its ends.
  for (const DcRect& window : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}, DcRect{0, 0, 1100, 520}}) {
    SCOPED_TRACE(window.right);
    Loaded t;
    CStackPlot& page = t.page;
    page.Draw(t.dc, window, t.sites, 1.0, 1000.0, true);
    std::vector<std::pair<double, DcRect>> labels;  // the y labels, turned or across: value and box
    for (const DcRecord& r : t.dc.Records()) {
      double v = 0.0;
      if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.font.weight == 700 &&
          plottest::ReadNumber(r.text, v) && RecordingDc::TextBox(r).right <= page.m_frames[0].m_rcPlot.left) {
        labels.emplace_back(v, RecordingDc::TextBox(r));
      }
    }
    const auto on = [&](int y) {
      std::vector<double> found;
      for (const auto& [v, box] : labels) {
        if (std::abs((box.top + box.bottom) / 2 - y) <= 2) found.push_back(v);
      }
      return found;
    };
    const auto& frames = page.m_frames;
    for (size_t k = 0; k < frames.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(on(frames[k].m_rcPlot.top), std::vector<double>{frames[k].GetYAxisMax()});
      EXPECT_EQ(on(frames[k].m_rcPlot.bottom), std::vector<double>{frames[k].GetYAxisMin()});
      if (k + 1 < frames.size()) {
        EXPECT_LT(frames[k].m_rcPlot.bottom, frames[k + 1].m_rcPlot.top);
      }
    }
    for (size_t a = 0; a < labels.size(); ++a) {
      for (size_t b = a + 1; b < labels.size(); ++b) {
        const DcRect& p = labels[a].second;
        const DcRect& q = labels[b].second;
        // As far apart as two labels of one axis must stand, across the
        // gap between two frames too.
        if (p.left < q.right && q.left < p.right) {
          EXPECT_GE(std::max(q.top - p.bottom, p.top - q.bottom), 6) << labels[a].first << " and " << labels[b].first;
        }
      }
    }
    for (const CPlotFrame& f : frames) EXPECT_EQ(plottest::TickLabelFaults(t.dc.Records(), f), "") << f.m_yTitle;
    // The segment numbers of both ends, clear of the y labels.
    const CPlotFrame& bottom = frames.back();
    const std::vector<RecordingDc::Text> texts = t.dc.TextBoxes();
    for (const double end : {bottom.m_xMin, bottom.m_xMax}) {
      const std::string text = std::to_string(static_cast<int>(end));
      const auto segment = std::find_if(texts.begin(), texts.end(), [&](const RecordingDc::Text& r) {
        return r.text == text && r.box.top >= bottom.m_rcPlot.bottom;
      });
      ASSERT_NE(segment, texts.end()) << text;
      for (const auto& [v, q] : labels) {
        const DcRect& p = segment->box;
        EXPECT_FALSE(p.top < q.bottom && q.top < p.bottom && p.left < q.right && q.left < p.right) << text << " meets " << v;
      }
    }
  }
}

TEST(StackPlot, RemoteChannelsAreNamedInTheirFrame) {
  Loaded t;
  CStackPlot& page = t.page;
  // A remote E reference adds the remote Ex and Ey to the electric frame.
  for (int k = 0; k < 2; ++k) page.m_ePsd[0].push_back(page.m_ePsd[0][0]);
  page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
  ASSERT_EQ(page.m_frames[CStackPlot::kEPsd].m_curves.size(), 4u);
  EXPECT_EQ(page.m_legends[CStackPlot::kEPsd], (std::vector<std::string>{"Ex", "Ey", "Rmt Ex", "Rmt Ey"}));
  EXPECT_NE(t.dc.FindText("Rmt Ey"), nullptr);
  EXPECT_EQ(page.m_legends[CStackPlot::kHPsd], (std::vector<std::string>{"Hx", "Hy"}));
}

TEST(StackPlot, LegendSymbolsLookAsTheCurvesDrawThem) {
  // Each legend's symbol has its curve's shape, colour and fill: the first
  // curve's filled, the others' (Ey, RhoYX, PhsYX, Rmt Ex, Rmt Ey, Hy)
  // outlined, as the plot draws them.
  Loaded t;
  CStackPlot& page = t.page;
  for (int k = 0; k < 2; ++k) page.m_ePsd[0].push_back(page.m_ePsd[0][0]);
  page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
  for (size_t k = 0; k < 4; ++k) {
    const CPlotFrame& f = page.m_frames[k];
    for (size_t c = 0; c < f.m_curves.size(); ++c) {
      SCOPED_TRACE(page.m_legends[k][c]);
      // The symbols of the curve in the plot area and its legend's right
      // of it, in the curve's colour (the kept segments').
      std::vector<DcBrush> inPlot, inLegend;
      for (const DcRecord& r : t.dc.Records()) {
        if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
        if (r.pen.color != g_plotColours[c] || r.device.empty()) continue;
        const DcPoint at = r.device[0];
        if (at.y < f.m_rcPlot.top || at.y > f.m_rcPlot.bottom) continue;
        (at.x > f.m_rcPlot.right ? inLegend : inPlot).push_back(r.brush);
      }
      ASSERT_FALSE(inPlot.empty());
      ASSERT_EQ(inLegend.size(), 1u);
      EXPECT_EQ(inLegend[0], inPlot[0]);
      EXPECT_EQ(inLegend[0].style, c == 0 ? DcBrushStyle::Solid : DcBrushStyle::Hollow);
    }
  }
}

TEST(StackPlot, AmplitudeAxesHoldTheirDataClearOfTheEdges) {
  // The magnetic amplitudes scaled so that their largest one is: inside a
  // decade, just under its top, exactly on it.
  for (const double top : {300.0, 990.0, 1000.0}) {
    SCOPED_TRACE(top);
    Loaded t;
    CStackPlot& page = t.page;
    double most = 0.0;
    for (const std::vector<double>& list : page.m_hPsd[0])
      for (const double v : list) most = std::max(most, v);
    for (std::vector<double>& list : page.m_hPsd[0])
      for (double& v : list) v *= top / most;
    page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
    const CPlotFrame& h = page.m_frames[CStackPlot::kHPsd];
    EXPECT_DOUBLE_EQ(h.m_yMax, top < 950.0 ? 1000.0 : 10000.0);
    for (size_t c = 0; c < h.m_curves.size(); ++c) {
      for (size_t j = 0; j < h.m_curves[c].size(); ++j) {
        const DcPoint p = PointPixel(h, static_cast<int>(c), static_cast<int>(j));
        EXPECT_GT(p.y, h.m_rcPlot.top + 2);
        EXPECT_LT(p.y, h.m_rcPlot.bottom - 2);
      }
    }
  }
}

TEST(StackPlot, TheYxPhaseReadsAsOnTheSiteCurves) {
  // Segment 0 of the 100 Hz set holds the stack of the site's record there:
  // both pages show the same YX phase, in the quadrant of the phase range.
  for (const bool firstQuadrant : {false, true}) {
    SCOPED_TRACE(firstQuadrant);
    Loaded t;
    t.page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, firstQuadrant);
    CMtCurvePlot curves;
    ASSERT_TRUE(curves.Fill(t.sites, 0, "Stk", t.sites[0].m_impRefType, false, firstQuadrant, TeTmMode{0}));
    const double onCurves = curves.m_frames[CMtCurvePlot::kPhase].m_curves.at(1).at(0).y;
    const double onStack = t.page.m_frames[CStackPlot::kPhase].m_curves.at(1).at(0).y;
    EXPECT_NEAR(onStack, onCurves, 1e-6);
    EXPECT_NEAR(onStack, firstQuadrant ? 45.0 : -135.0, 1e-6);
    // The XY phase is the same either way.
    EXPECT_NEAR(t.page.m_frames[CStackPlot::kPhase].m_curves.at(0).at(0).y, 45.0, 1e-6);
  }
}

TEST(StackPlot, RejectedSegmentsStandOutFromTheDottedGrid) {
  Loaded t;
  CStackPlot& page = t.page;
  page.m_segMasks[0] = {true, false, true};
  page.Draw(t.dc, kStackPage, t.sites, 1.0, 1000.0, true);
  // The square of the rejected XY resistivity: a dark grey, well apart
  // from the white page and from the light grey of a disabled curve point.
  const CPlotFrame& rho = page.m_frames[CStackPlot::kRho];
  const DcPoint p = PointPixel(rho, 0, 1);
  const int h = rho.m_symbolSize / 2;
  const std::vector<DcRecord> squares = t.dc.Find(DcOp::Rectangle);
  const auto square = std::find_if(squares.begin(), squares.end(), [&](const DcRecord& r) {
    return r.points.size() == 2 && r.points[0].x == p.x - h && r.points[0].y == p.y - h;
  });
  ASSERT_NE(square, squares.end());
  const DcColor c = square->brush.color;
  EXPECT_EQ(c.r, c.g);
  EXPECT_EQ(c.g, c.b);
  EXPECT_LE(c.r, 128);
  EXPECT_EQ(square->pen.color, c);
}

}  // namespace
