// The Bostick depth axis of the site-curve page and of the multi-site
// Bostick page against a generated site whose depths reach far beyond the
// document's default depth range: with the auto-range flag the axis spans
// them all; with a fixed range every point beyond it is marked at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "GeneratedSite.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "support/RecordingDc.h"

namespace {

constexpr DcRect kDepthPage{0, 0, 1280, 800};

// Ten minutes at 75 Hz over a 1000 ohm-m half-space: Bostick depths to
// beyond 5 km (the demo's 300 ohm-m remote site reaches 3.4 km).
std::vector<CMtStn> DeepSites() { return {plottest::HalfSpaceSite(75, 10, 1000.0)}; }

// The deepest Bostick point of a frame's curves and their count.
double Deepest(const CPlotFrame& frame, size_t& points) {
  double deepest = 0.0;
  points = 0;
  for (const PlotCurve& c : frame.m_curves) {
    for (const PlotPoint& p : c) {
      deepest = std::max(deepest, p.x);
      ++points;
    }
  }
  return deepest;
}

// The marks drawn at the right end of the frame's axis: triangles whose tip
// lies on the plot's right edge.
int MarksAtRightEnd(const RecordingDc& dc, const CPlotFrame& frame) {
  int marks = 0;
  for (const DcRecord& r : dc.Find(DcOp::Polygon)) {
    if (r.points.size() == 3 && r.points[0].x == frame.m_rcPlot.right && r.points[1].x < r.points[0].x) ++marks;
  }
  return marks;
}

// Every point beyond maxDepth in the frame.
int Beyond(const CPlotFrame& frame, double maxDepth) {
  int n = 0;
  for (const PlotCurve& c : frame.m_curves)
    for (const PlotPoint& p : c) n += p.x > maxDepth;
  return n;
}

// The shallowest Bostick point of a frame's curves.
double Shallowest(const CPlotFrame& frame) {
  double shallowest = 1e300;
  for (const PlotCurve& c : frame.m_curves)
    for (const PlotPoint& p : c) shallowest = std::min(shallowest, p.x);
  return shallowest;
}

// Checks a Bostick frame as drawn: with auto range every point on the axis,
// which spans the decades of the depths and no more (not from 1 m down to
// the first depth); without it every point beyond the fixed 1000 m marked.
void ExpectDepthsShown(const CPlotFrame& frame, const RecordingDc& dc, bool autoRange) {
  size_t points = 0;
  const double deepest = Deepest(frame, points);
  ASSERT_GT(deepest, 5000.0);
  ASSERT_GT(points, 10u);
  if (autoRange) {
    EXPECT_GE(frame.m_xMax, deepest);
    EXPECT_LE(frame.m_xMax, 10.0 * deepest);
    const double shallowest = Shallowest(frame);
    ASSERT_GT(shallowest, 100.0);
    EXPECT_LE(frame.m_xMin, shallowest);
    EXPECT_GT(frame.m_xMin * 10.0, shallowest);
    for (const PlotCurve& c : frame.m_curves) {
      for (const PlotPoint& p : c) {
        DcPoint pt;
        EXPECT_TRUE(frame.WorldToScreen(p.x, p.y, pt)) << p.x << " m";
      }
    }
    EXPECT_EQ(MarksAtRightEnd(dc, frame), 0);
  } else {
    EXPECT_EQ(frame.m_xMax, 1000.0);
    EXPECT_GT(Beyond(frame, 1000.0), 0);
    EXPECT_EQ(MarksAtRightEnd(dc, frame), Beyond(frame, 1000.0));
  }
}

TEST(DepthAxis, TheSiteCurvePageShowsEveryBostickDepth) {
  const std::vector<CMtStn> sites = DeepSites();
  for (bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    CMtCurvePlot page;
    ASSERT_TRUE(page.Fill(sites, 0, "S31", ImpRefType{1}, false, false, TeTmMode{0}));
    // The document's default ranges: depths 1 to 1000 m; resistivities to
    // 10000 ohm-m, so that every point's height lies on its axis.
    page.SetRange(1, 100000, 1, 10000, -180, 90, 1, 1000, 0.0001, 10000, autoRange);
    RecordingDc dc;
    page.Draw(dc, kDepthPage);
    ExpectDepthsShown(page.m_frames[CMtCurvePlot::kBostick], dc, autoRange);
  }
}

TEST(DepthAxis, TheMultiSiteBostickPageShowsEveryDepth) {
  const std::vector<CMtStn> sites = DeepSites();
  for (bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    CMultiSitePlot page;
    page.m_layout = 0;  // one site on the page
    page.Fill(sites, CMultiSitePlot::kBostick, false, true);
    page.m_xMin = 1.0;
    page.m_xMax = 1000.0;
    page.m_yMin = 1.0;
    page.m_yMax = 10000.0;
    page.m_fitData = autoRange;
    RecordingDc dc;
    page.Draw(dc, kDepthPage);
    ASSERT_EQ(page.m_rows.size(), 1u);
    ExpectDepthsShown(page.m_rows[0][0], dc, autoRange);
  }
}

}  // namespace
