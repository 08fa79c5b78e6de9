// Multi-site curve page: screens of frames by layout, the curves of each
// kind against known tensors, when the stored curves are rebuilt, and the
// clicks that reach the record behind the point of the clicked site.
#include "libprs/plot/MultiSitePlot.h"

#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using plottest::cd;
using plottest::PointPixel;
using plottest::TensorRecord;
using plottest::Z45;

constexpr DcRect kMultiSitePage{0, 0, 1600, 1000};

// 100 Hz: XY 100 and YX 25 ohm.m; 50 Hz: nothing (no point); 10 Hz: XY 400
// and YX 100 ohm.m, its stack making both. Every phase 45 degrees, YX in the
// third quadrant.
CMtStn Site(const std::string& name) {
  CMtStn site;
  site.m_siteName = name;
  site.m_freqs.push_back(TensorRecord(100, Z45(100, 100), -Z45(25, 100)));
  site.m_freqs.emplace_back(50.0);
  CMtFreq stacked(10.0);
  stacked.m_crossPow = plottest::ModelStack({.zxy = Z45(400, 10), .zyx = -Z45(100, 10)});
  site.m_freqs.push_back(stacked);
  return site;
}

std::vector<CMtStn> Sites(int n) {
  std::vector<CMtStn> sites;
  for (int i = 0; i < n; ++i) sites.push_back(Site("S" + std::to_string(i)));
  return sites;
}

void Show(CMultiSitePlot& page, std::vector<CMtStn>& sites, int32_t kind, RecordingDc& dc,
          bool ssView = false, bool shiftYX = true) {
  page.Fill(sites, kind, ssView, shiftYX);
  // The ranges the view gives each kind (depths in metres for Bostick).
  page.m_kind = kind;
  page.m_xMin = 1;
  page.m_xMax = 100000;
  page.m_yMin = kind == CMultiSitePlot::kPhase || kind == CMultiSitePlot::kStrike ? -180 : 1;
  page.m_yMax = kind == CMultiSitePlot::kPhase ? 90 : kind == CMultiSitePlot::kStrike ? 180 : 1000;
  page.m_fitData = kind != CMultiSitePlot::kStrike;
  page.Draw(dc, kMultiSitePage);
}

TEST(MultiSitePlot, ScreensOfSitesByLayout) {
  struct Case {
    int layout, sites, page;
    int rows, cols;
    int shownPage;          // the screen after the page was brought within the sites
    const char* firstTitle;  // title of the frame in row 0, column 0
    int framesWithSites;
  };
  const Case cases[] = {{10, 40, 0, 6, 6, 0, "S0", 36},
                        {10, 40, 1, 6, 6, 1, "S36", 4},
                        {10, 40, 5, 6, 6, 1, "S36", 4},
                        {0, 3, 2, 1, 1, 2, "S2", 1},
                        {11, 3, 0, 1, 1, 0, "S0", 1},
                        {3, 5, 0, 2, 3, 0, "S0", 5},
                        {1, 3, 1, 1, 2, 1, "S2", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << " " << c.sites << " " << c.page);
    std::vector<CMtStn> sites = Sites(c.sites);
    CMultiSitePlot page;
    page.m_layout = c.layout;
    page.m_page = c.page;
    RecordingDc dc;
    Show(page, sites, CMultiSitePlot::kRho, dc);
    EXPECT_EQ(page.ShownPage(), c.shownPage);
    ASSERT_EQ(static_cast<int>(page.m_rows.size()), c.rows);
    EXPECT_EQ(page.GetColCount(), c.cols);
    EXPECT_EQ(page.m_rows[0][0].m_title, c.firstTitle);
    int withSites = 0;
    for (const auto& row : page.m_rows) {
      for (const CPlotFrame& f : row) withSites += f.m_curves.empty() ? 0 : 1;
    }
    EXPECT_EQ(withSites, c.framesWithSites);
    // The last frame's cell ends at the page's corner, its plot a share
    // of the cell inside it.
    const CPlotFrame& last = page.m_rows.back().back();
    EXPECT_EQ(last.m_rcCell.right, 1600);
    EXPECT_EQ(last.m_rcPlot.right, 1600 - static_cast<int>(std::lround(0.15 * last.m_rcCell.Width())));
  }

  // Each frame extends its axis to its site's data: 400 ohm.m lifts a top
  // of 100 to the decade 1000; without the flag the axis keeps 100.
  std::vector<CMtStn> sites = Sites(1);
  CMultiSitePlot page;
  RecordingDc dc;
  Show(page, sites, CMultiSitePlot::kRho, dc);
  for (const bool fit : {true, false}) {
    page.m_yMax = 100;
    page.m_fitData = fit;
    page.Draw(dc, kMultiSitePage);
    EXPECT_EQ(page.m_rows[0][0].GetYAxisMax(), fit ? 1000 : 100);
  }
}

TEST(MultiSitePlot, CurvesOfEachKind) {
  struct Case {
    const char* name;
    int32_t kind;
    bool ssView, shiftYX;
    int refType, teTm;
    size_t curves;
    std::vector<std::string> legends;
    std::vector<double> xy, yx;  // y of the points of curves 0 and 1
    const char* title;           // the frame's title: the site's name, and the factors that scale its values
  };
  const Case cases[] = {
      {"resistivity", 0, false, true, 2, 0, 2, {"RhoXY", "RhoYX"}, {100, 400}, {25, 100}, "A"},
      {"shifted", 0, true, true, 2, 1, 2, {"RhoXY(TM)", "RhoYX(TE)"}, {200, 800}, {12.5, 50}, "A (SS XY 2.00, YX 0.50)"},
      {"XY only", 0, false, true, 8, 2, 2, {"RhoXY(TE)", "RhoYX(TM)"}, {100, 400}, {}, "A"},
      {"XY only shifted", 0, true, true, 8, 0, 2, {"RhoXY", "RhoYX"}, {200, 800}, {}, "A (SS XY 2.00)"},
      {"phase", 1, false, false, 2, 0, 2, {"PhsXY", "PhsYX"}, {45, 45}, {-135, -135}, "A"},
      // The phase of -Zyx, which its legend says.
      {"first-quadrant phase", 1, false, true, 2, 0, 2, {"PhsXY", "PhsYX+180"}, {45, 45}, {45, 45}, "A"},
      // The factors do not scale a phase.
      {"phase in the shifted view", 1, true, true, 2, 0, 2, {"PhsXY", "PhsYX+180"}, {45, 45}, {45, 45}, "A"},
      // Bostick at 45 degrees: the resistivity itself.
      {"Bostick", 3, true, true, 2, 2, 2, {"BosXY(TE)", "BosYX(TM)"}, {200, 800}, {12.5, 50}, "A (SS XY 2.00, YX 0.50)"},
      {"strike", 4, false, true, 2, 1, 3, {"Strike", "Skew", "Beta"}, {0, 0}, {0, 0}, "A"},
      {"strike XY only", 4, true, true, 8, 0, 3, {"Strike", "Skew", "Beta"}, {0, 0}, {}, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CMtStn> sites = {Site("A")};
    sites[0].m_impRefType = ImpRefType{c.refType};
    sites[0].m_teTmMode = TeTmMode{c.teTm};
    sites[0].m_staticShift[CMtStn::kSsXyFactor] = 2.0;
    sites[0].m_staticShift[CMtStn::kSsYxFactor] = 0.5;
    CMultiSitePlot page;
    ASSERT_TRUE(page.Fill(sites, c.kind, c.ssView, c.shiftYX));
    ASSERT_EQ(page.m_siteCurves.size(), 1u);
    const std::vector<PlotCurve>& curves = page.m_siteCurves[0];
    ASSERT_EQ(curves.size(), c.curves);
    EXPECT_EQ(page.m_siteLegends[0], c.legends);
    EXPECT_EQ(page.m_siteTitles[0], c.title);
    ASSERT_EQ(curves[0].size(), c.xy.size());
    ASSERT_EQ(curves[1].size(), c.yx.size());
    for (size_t i = 0; i < c.xy.size(); ++i) EXPECT_NEAR(curves[0][i].y, c.xy[i], 1e-9 * c.xy[i] + 1e-9);
    for (size_t i = 0; i < c.yx.size(); ++i) EXPECT_NEAR(curves[1][i].y, c.yx[i], 1e-9 * std::fabs(c.yx[i]) + 1e-9);
    EXPECT_EQ(page.m_siteIndex.size(), c.kind <= 1 ? 1u : 0u);
    if (c.kind == CMultiSitePlot::kBostick) {
      // x is the depth sqrt(rho / (2 pi mu0 f)).
      EXPECT_NEAR(curves[0][1].x, std::sqrt(800 / (10 * 7.895683520871486e-6)), 1e-6);
    } else {
      EXPECT_EQ(curves[0][1].x, 10);
    }
  }
}

bool Inside(const DcRect& box, const DcRect& r) {
  return box.left >= r.left && box.right <= r.right && box.top >= r.top && box.bottom <= r.bottom;
}

TEST(MultiSitePlot, AxisTitlesFitTheirFramesInEveryLayoutAndSize) {
  // Pages of 36 sites in the layouts of 2 x 2, 4 x 4 and 6 x 6 frames, in
  // the windows of a laptop (and its client area) and of a desktop, in the
  // static-shift view (the longest frame titles).
  struct Kind {
    int32_t kind;
    const char* yTitle;
    const char* y2Title;
  };
  const Kind kinds[] = {{CMultiSitePlot::kRho, "App. Resistivity(ohm.m)", ""},
                        {CMultiSitePlot::kPhase, "Imp. Phase(degree)", ""},
                        {CMultiSitePlot::kBostick, "Bostick Resistivity(ohm.m)", ""},
                        {CMultiSitePlot::kStrike, "Strike(degree)", "Imp.Skew & Beta"}};
  const DcRect windows[] = {{0, 0, 1280, 800}, {0, 0, 1280, 690}, {0, 0, 1920, 1080}};
  std::vector<CMtStn> sites = Sites(36);
  for (CMtStn& s : sites) s.m_staticShift = {1.25, 0.8, 100.0, 400.0, 125.0, 320.0};
  for (const Kind& k : kinds) {
    for (const int layout : {2, 6, 10}) {
      for (const DcRect& window : windows) {
        SCOPED_TRACE(testing::Message() << k.yTitle << ", layout " << layout << ", " << window.right << "x"
                                        << window.bottom);
        CMultiSitePlot page;
        page.m_layout = layout;
        RecordingDc dc;
        page.Fill(sites, k.kind, true, true);
        page.m_xMin = 1;
        page.m_xMax = 100000;
        page.m_yMin = k.kind == CMultiSitePlot::kPhase || k.kind == CMultiSitePlot::kStrike ? -180 : 1;
        page.m_yMax = k.kind == CMultiSitePlot::kPhase ? 90 : k.kind == CMultiSitePlot::kStrike ? 180 : 1000;
        page.m_fitData = k.kind != CMultiSitePlot::kStrike;
        page.Draw(dc, window);
        EXPECT_EQ(plottest::TextOverlaps(dc), "");
        for (const RecordingDc::Text& t : dc.TextBoxes()) EXPECT_TRUE(Inside(t.box, window)) << t.text;
        // Each axis title is either every frame's, inside the frame, or the
        // page's, once, inside the page and left (right) of every frame.
        for (const auto& [title, pageTitle] : {std::pair{std::string(k.yTitle), page.m_pageYTitle},
                                               std::pair{std::string(k.y2Title), page.m_pageY2Title}}) {
          if (title.empty()) continue;
          SCOPED_TRACE(title);
          int count = 0;
          for (const RecordingDc::Text& t : dc.TextBoxes()) {
            if (t.text != title) continue;
            ++count;
            EXPECT_TRUE(Inside(t.box, window));
            bool inFrame = false;
            for (const auto& row : page.m_rows)
              for (const CPlotFrame& f : row) inFrame = inFrame || (!f.m_curves.empty() && Inside(t.box, f.m_rcCell));
            if (pageTitle.empty()) {
              EXPECT_TRUE(inFrame) << t.box.left << "," << t.box.top << " " << t.box.right << "," << t.box.bottom;
            } else {
              EXPECT_FALSE(inFrame);
            }
          }
          EXPECT_EQ(count, pageTitle.empty() ? std::min(36, CMultiSitePlot::GetSitesPerScreen(layout)) : 1);
        }
        // Every frame's title inside its frame, and every tick label on its
        // line, at even steps.
        for (const auto& row : page.m_rows) {
          for (const CPlotFrame& f : row) {
            const DcRecord* title = dc.FindText(f.m_title);
            ASSERT_NE(title, nullptr);
            EXPECT_TRUE(Inside(RecordingDc::TextBox(*title), f.m_rcCell)) << f.m_title;
            EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "") << f.m_title;
          }
        }
      }
    }
  }
  // The page's title stands only where the frames cannot hold it: a 2 x 2
  // screen of a large window keeps the frames' own, a 6 x 6 screen at a
  // laptop's size does not.
  RecordingDc dc;
  CMultiSitePlot page;
  page.Fill(sites, CMultiSitePlot::kRho, false, true);
  page.m_xMin = 1;
  page.m_xMax = 100000;
  page.m_yMin = 1;
  page.m_yMax = 1000;
  page.m_layout = 2;
  page.Draw(dc, windows[2]);
  EXPECT_EQ(page.m_pageYTitle, "");
  EXPECT_EQ(page.m_rows[0][0].m_yTitle, "App. Resistivity(ohm.m)");
  page.m_layout = 10;
  page.Draw(dc, windows[0]);
  EXPECT_EQ(page.m_pageYTitle, "App. Resistivity(ohm.m)");
  EXPECT_EQ(page.m_rows[0][0].m_yTitle, "");
}

TEST(MultiSitePlot, SmallFramesGetTheirXTitleAndLegendsOnceFromThePage) {
  // A 6 x 6 screen (and a 4 x 4 one at a laptop's size): the frames are too
  // small to repeat "Frequency(Hz)" and their legends under every plot; the
  // page gives them once, along its bottom, the title centred on the
  // frames, the legends with their symbols. A 2 x 2 screen at a desktop's
  // size keeps them in each frame.
  struct Case {
    int layout;
    DcRect window;
    bool once;
  };
  for (const Case& c : {Case{10, {0, 0, 1280, 690}, true}, Case{10, {0, 0, 1920, 970}, true},
                        Case{6, {0, 0, 1280, 690}, true}, Case{2, {0, 0, 1920, 970}, false}}) {
    SCOPED_TRACE(testing::Message() << "layout " << c.layout << " at " << c.window.right);
    std::vector<CMtStn> sites = Sites(36);
    CMultiSitePlot page;
    page.m_layout = c.layout;
    RecordingDc dc;
    page.Fill(sites, CMultiSitePlot::kRho, false, true);
    page.m_xMin = 1;
    page.m_xMax = 100000;
    page.m_yMin = 1;
    page.m_yMax = 1000;
    page.m_fitData = true;
    page.Draw(dc, c.window);
    int titles = 0;
    int xy = 0;
    for (const RecordingDc::Text& t : dc.TextBoxes()) {
      titles += t.text == "Frequency(Hz)";
      xy += t.text == "    RhoXY";
    }
    const int frames = std::min(36, CMultiSitePlot::GetSitesPerScreen(c.layout));
    EXPECT_EQ(titles, c.once ? 1 : frames);
    EXPECT_EQ(xy, c.once ? 1 : frames);
    EXPECT_EQ(page.m_pageXTitle, c.once ? "Frequency(Hz)" : "");
    EXPECT_EQ(plottest::TextOverlaps(dc), "");
    if (!c.once) continue;
    // Below every frame, the title centred on their plots.
    const DcRecord* title = dc.FindText("Frequency(Hz)");
    ASSERT_NE(title, nullptr);
    const DcRect box = RecordingDc::TextBox(*title);
    for (const auto& row : page.m_rows) {
      for (const CPlotFrame& f : row) EXPECT_GE(box.top, f.m_rcCell.bottom);
    }
    EXPECT_LE(box.bottom, c.window.bottom);
    const int left = page.m_rows.back().front().m_rcPlot.left;
    const int right = page.m_rows.back().back().m_rcPlot.right;
    EXPECT_NEAR((box.left + box.right) / 2.0, (left + right) / 2.0, 2.0);
    // The legends' symbols: a filled red square and an outlined blue circle.
    int square = 0;
    int ring = 0;
    for (const DcRecord& r : dc.Records()) {
      if (r.device.empty() || r.device[0].y < box.top - 4) continue;
      square += r.op == DcOp::Rectangle && r.brush == DcBrush::Solid(g_plotColours[0]);
      ring += r.op == DcOp::Ellipse && r.brush == DcBrush::Hollow() && r.pen.color == g_plotColours[1];
    }
    EXPECT_EQ(square, 1);
    EXPECT_EQ(ring, 1);
  }
}

TEST(MultiSitePlot, AOneSitePageKeepsItsTitleInScaleWithItsSymbols) {
  // The 1 x 1 layout at a desktop's size: the frame fills the window, its
  // title no larger than a frame of a few on a page has it, its symbols
  // grown with it.
  std::vector<CMtStn> sites = Sites(1);
  CMultiSitePlot page;
  page.m_layout = 0;
  RecordingDc dc;
  Show(page, sites, CMultiSitePlot::kRho, dc);
  const CPlotFrame& f = page.m_rows.at(0).at(0);
  const DcRecord* title = dc.FindText("S0");
  ASSERT_NE(title, nullptr);
  const DcTextMetrics m = RecordingDc::ModelMetrics(title->deviceFont.height);
  EXPECT_LE(m.height - m.internalLeading, 20);
  EXPECT_GE(f.m_symbolSize, 10);
  EXPECT_LE(m.height - m.internalLeading, 2 * f.m_symbolSize);
}

TEST(MultiSitePlot, StoredCurvesAreRebuiltOnlyWhenAsked) {
  std::vector<CMtStn> sites = Sites(2);
  CMultiSitePlot page;
  ASSERT_TRUE(page.Fill(sites, 0, false, true));
  page.m_siteCurves[0][0][0].enabled = false;  // as a click leaves it
  EXPECT_FALSE(page.Fill(sites, 0, false, true));
  EXPECT_FALSE(page.m_siteCurves[0][0][0].enabled);

  struct Case {
    const char* name;
    void (*change)(CMultiSitePlot&, std::vector<CMtStn>&, int32_t&);
  };
  const Case cases[] = {
      {"refill flag", [](CMultiSitePlot& p, std::vector<CMtStn>&, int32_t&) { p.m_refill = true; }},
      {"kind", [](CMultiSitePlot&, std::vector<CMtStn>&, int32_t& kind) { kind = 1; }},
      {"site count", [](CMultiSitePlot&, std::vector<CMtStn>& s, int32_t&) { s.pop_back(); }},
      {"sites moved",
       [](CMultiSitePlot& p, std::vector<CMtStn>&, int32_t&) { std::swap(p.m_siteIndex[0], p.m_siteIndex[1]); }},
      {"site gone", [](CMultiSitePlot& p, std::vector<CMtStn>&, int32_t&) { p.m_siteIndex[1] = -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CMtStn> list = Sites(2);
    CMultiSitePlot p;
    ASSERT_TRUE(p.Fill(list, 0, false, true));
    int32_t kind = 0;
    c.change(p, list, kind);
    EXPECT_TRUE(p.Fill(list, kind, false, true));
    EXPECT_FALSE(p.m_refill);
    EXPECT_EQ(p.m_siteCurves.size(), list.size());
  }
}

TEST(MultiSitePlot, ClicksReachTheRecordOfTheClickedSite) {
  // Layout 1 (two sites a screen) with three sites, second screen: site 2
  // stands in the first column.
  std::vector<CMtStn> sites = Sites(3);
  CMultiSitePlot page;
  page.m_layout = 1;
  page.m_page = 1;
  RecordingDc dc;
  Show(page, sites, CMultiSitePlot::kRho, dc);
  const CPlotFrame& frame = page.m_rows[0][0];
  ASSERT_EQ(frame.m_title, "S2");

  // Point 1 was made from record 2 (record 1 holds nothing).
  const DcPoint xy = PointPixel(frame, 0, 1);
  const std::optional<CMultiSitePlot::Hit> hit = page.HitTest(xy);
  ASSERT_TRUE(hit.has_value());
  EXPECT_EQ(hit->site, 2);
  EXPECT_EQ(hit->curve, 0);
  EXPECT_EQ(hit->point, 1);
  EXPECT_TRUE(hit->enabled);
  EXPECT_EQ(hit->row, 0);
  EXPECT_EQ(hit->col, 0);
  page.OnLButtonDown(dc, xy, 0, sites);
  EXPECT_FALSE(sites[2].m_freqs[2].m_bRhoX);
  EXPECT_TRUE(sites[2].m_freqs[2].m_bRhoY);
  EXPECT_TRUE(sites[0].m_freqs[2].m_bRhoX);
  EXPECT_FALSE(page.m_siteCurves[2][0][1].enabled);
  EXPECT_EQ(dc.Records().back().brush, DcBrush::Solid(g_disabledColour));
  // The double click that follows switches the YX point of that frequency too.
  page.OnLButtonDblClk(dc, xy, 0, sites);
  EXPECT_FALSE(sites[2].m_freqs[2].m_bRhoY);
  EXPECT_FALSE(sites[2].m_freqs[2].m_bRhoX);
  EXPECT_FALSE(page.m_siteCurves[2][1][1].enabled);

  // A click of the other kind, or in the empty second column, changes nothing.
  page.OnLButtonDown(dc, PointPixel(frame, 0, 0), 1, sites);
  const DcRect empty = page.m_rows[0][1].m_rcPlot;
  page.OnLButtonDown(dc, {empty.left + 5, empty.top + 5}, 0, sites);
  page.OnRButtonDown(dc, {empty.left + 5, empty.top + 5}, sites);
  EXPECT_TRUE(sites[2].m_freqs[0].m_bRhoX);
  EXPECT_EQ(sites[2].m_freqs[0].m_angle, 0.0);

  // Phase screen: a right click exchanges the XY and YX points of the
  // frequency and turns its stack (or its tensor) by a quarter turn.
  page.m_page = 0;
  Show(page, sites, CMultiSitePlot::kPhase, dc, false, false);
  const CPlotFrame& phase = page.m_rows[0][1];
  ASSERT_EQ(phase.m_title, "S1");
  for (int i : {1, 0}) {
    SCOPED_TRACE(i);
    const int rec = i == 1 ? 2 : 0;
    const double rhoXY = sites[1].m_freqs[rec].CalcRhoXy(nullptr, ImpRefType{2}, 1.0);
    const double rhoYX = sites[1].m_freqs[rec].CalcRhoYx(nullptr, ImpRefType{2}, 1.0);
    page.OnRButtonDown(dc, PointPixel(phase, 0, i), sites);
    EXPECT_EQ(sites[1].m_freqs[rec].m_angle, 90.0);
    EXPECT_NEAR(sites[1].m_freqs[rec].CalcRhoXy(nullptr, ImpRefType{2}, 1.0), rhoYX, 1e-9 * rhoXY);
    EXPECT_NEAR(sites[1].m_freqs[rec].CalcRhoYx(nullptr, ImpRefType{2}, 1.0), rhoXY, 1e-9 * rhoXY);
    EXPECT_NEAR(page.m_siteCurves[1][0][i].y, -135, 1e-9);
    EXPECT_NEAR(page.m_siteCurves[1][1][i].y, 45, 1e-9);
  }
  EXPECT_TRUE(sites[1].m_freqs[2].m_bPhsX);  // the flags stay

  // Bostick and strike screens take no clicks.
  Show(page, sites, CMultiSitePlot::kStrike, dc);
  const CPlotFrame& strike = page.m_rows[0][0];
  EXPECT_FALSE(page.HitTest(PointPixel(strike, 0, 0)).has_value());
}

TEST(MultiSitePlot, XyOnlySitesHaveNothingToExchange) {
  std::vector<CMtStn> sites = {Site("A")};
  sites[0].m_impRefType = ImpRefType{8};
  CMultiSitePlot page;
  RecordingDc dc;
  Show(page, sites, CMultiSitePlot::kRho, dc);
  page.OnRButtonDown(dc, PointPixel(page.m_rows[0][0], 0, 1), sites);
  EXPECT_EQ(sites[0].m_freqs[2].m_angle, 0.0);
  EXPECT_EQ(page.m_siteCurves[0][1].size(), 0u);
}

}  // namespace
