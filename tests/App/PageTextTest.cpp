// The pages read cleanly at the window sizes of a laptop, drawn into the
// recording device context: no title, legend, tick label or axis title of a
// page overlaps another text of that page or leaves its frame, no text is
// smaller than the eye reads on a laptop screen, and with fixed ranges every
// point beyond them is marked on the frame's edge. Every page of PageCases.h
// is drawn at each size.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "PageCases.h"
#include "SurveyCases.h"
#include "libprs/plot/PolarPlot.h"
#include "ViewTestKit.h"

namespace {

using pagecases::Page;

// The em of the tick digits, in pixels: the least of every text of a page.
constexpr int kTickEm = 12;

// The view of a document of the demo's kind showing the page, drawn into
// the fixture's recording context in a client area of the given size.
void DrawPage(ViewFixture& f, const Page& page, const DcRect& client, bool autoRange = true) {
  f.doc.m_bAutoRange = autoRange;
  pagecases::ShowPage(f, f.view, page, pagecases::DemoSite("A01", 45.5));
  f.host.client = client;
  f.host.Draw();
}

class PageText : public testing::TestWithParam<std::tuple<Page, DcRect>> {
 protected:
  const Page& page() const { return std::get<0>(GetParam()); }
  const DcRect& client() const { return std::get<1>(GetParam()); }
  // Why the check is skipped here: a known fault of the page, or null.
};

TEST_P(PageText, NoTwoTextsOverlap) {
  ViewFixture f;
  DrawPage(f, page(), client());
  ASSERT_FALSE(f.host.page.TextBoxes().empty());
  EXPECT_EQ(pagecases::Overlaps(f.host.page.TextBoxes()), "");
}

TEST_P(PageText, EveryTextStaysInItsFrame) {
  // No title is wider or taller than its frame, no label runs into the next
  // frame or out of the window, and none reads "-0".
  ViewFixture f;
  DrawPage(f, page(), client());
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  EXPECT_EQ(pagecases::TextsOutOfPlace(f.host.page.Records(), frames, client(),
                                       pagecases::PageGivenTitles(f.doc, page().mode)),
            "");
  // Every turned text reads upwards, as every y title does.
  EXPECT_EQ(pagecases::TurnedTextsNotUpward(f.host.page.Records()), "");
}

TEST_P(PageText, EveryPointBeyondAFixedRangeIsMarked) {
  // "Auto Curve Plot Range" unticked, the document's default ranges: the
  // demo's YX resistivities of 1000 ohm-m and its electric densities reach
  // past the top, its frequencies below 1 Hz past the right end, and the
  // short-circuit test's densities lie above the whole range.
  ViewFixture f;
  DrawPage(f, page(), client(), false);
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  int beyond = 0;
  EXPECT_EQ(pagecases::UnmarkedPoints(f.host.page.Records(), frames, beyond), "");
  const bool shows = page().mode == DisplayMode::SiteCurves || page().mode == DisplayMode::ShortNoise ||
                     page().mode == DisplayMode::MultiRho;
  if (shows) {
    EXPECT_GT(beyond, 0) << "the page shows no point beyond its ranges";
  }
}

TEST_P(PageText, EveryTextIsReadableAndEverySymbolSeen) {
  // Every text of the page, titles, site names and legends as well as
  // tick labels, is at least as large as the tick digits: an em of 12
  // pixels (readable at 96 dpi); a frame too small for its texts draws
  // fewer labels, never smaller ones. Every data symbol of a curve, filled or outlined, is at
  // least 4 pixels across.
  ViewFixture f;
  DrawPage(f, page(), client());
  int texts = 0;
  for (const DcRecord& r : f.host.page.Records()) {
    if (r.op == DcOp::TextOut || r.op == DcOp::DrawText) {
      if (r.text.find_first_not_of(' ') == std::string::npos) continue;
      ++texts;
      const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
      EXPECT_GE(m.height - m.internalLeading, kTickEm) << "\"" << r.text << "\"";
    }
    // A curve's symbol: a small figure in a curve colour or the grey of a
    // disabled point, filled in it or outlined.
    const bool figure = r.op == DcOp::Rectangle || r.op == DcOp::Ellipse || r.op == DcOp::Polygon;
    const bool curveColour = std::find(g_plotColours.begin(), g_plotColours.end(), r.pen.color) !=
                                 g_plotColours.end() || r.pen.color == g_disabledColour;
    const bool symbolFill = r.brush.style == DcBrushStyle::Hollow || r.brush.color == r.pen.color;
    if (!figure || !curveColour || !symbolFill) continue;
    int left = r.device[0].x, right = left, top = r.device[0].y, bottom = top;
    for (const DcPoint& p : r.device) {
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
    if (right - left > 40 || bottom - top > 40) continue;  // a colour bar's box, not a symbol
    EXPECT_GE(std::max(right - left, bottom - top), 4) << "a symbol at " << left << "," << top;
  }
  EXPECT_GT(texts, 0);
}

TEST_P(PageText, EveryTickLabelStandsOnItsLine) {
  // Each tick label centred on the line of its value, the labels of an axis
  // at even steps; degrees at 15, 30, 45 ..., a right axis at round values.
  // With "Auto Curve Plot Range" ticked and with it unticked.
  for (const bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    ViewFixture f;
    DrawPage(f, page(), client(), autoRange);
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
    EXPECT_EQ(pagecases::TickLabelsOffTheirLines(f.host.page.Records(), frames), "");
    EXPECT_EQ(pagecases::OwnAxisLabelsOffTheirLines(f.doc, f.host.page.Records(), page().mode), "");
  }
}

TEST_P(PageText, ThePhaseRangeEndsOnRoundAngles) {
  // A phase range of 0 to 45 degrees that the data run past (phases of
  // about 70 degrees, as the demo's reach): the axis extends to the next
  // round angle, its ticks 15 degrees apart, and the 45 degree line stays.
  ViewFixture f;
  f.doc.m_phaseMin = 0.0;
  f.doc.m_phaseMax = 45.0;
  DrawPage(f, page(), client());
  // The electric fields turned by 25 degrees: both phases 70 degrees.
  const std::complex<double> turn = std::polar(1.0, 25.0 * std::numbers::pi / 180.0);
  f.doc.Work().EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& site : sites) {
      for (CMtFreq& r : site.m_freqs) {
        for (int i = 0; i < 7; ++i) {
          for (int j = i; j < 7; ++j) {
            const std::complex<double> e = (i < 2 ? turn : 1.0) * std::conj(j < 2 ? turn : 1.0);
            r.m_crossPow.SetElement(i, j, r.m_crossPow.GetElement(i, j) * e);
          }
        }
      }
    }
  });
  f.doc.m_multiPlot.m_refill = true;
  f.host.Draw();
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  EXPECT_EQ(pagecases::TickLabelsOffTheirLines(f.host.page.Records(), frames), "");
  for (const CPlotFrame* frame : frames) {
    if (frame->m_yTitle != "Imp. Phase(degree)") continue;
    EXPECT_EQ(std::fmod(frame->GetYAxisMin(), 15.0), 0.0) << frame->m_title;
    EXPECT_EQ(std::fmod(frame->GetYAxisMax(), 15.0), 0.0) << frame->m_title;
    EXPECT_EQ((frame->GetYAxisMax() - frame->GetYAxisMin()) / frame->m_yDivs, 15.0) << frame->m_title;
    EXPECT_GE(frame->GetYAxisMax(), 75.0) << frame->m_title;
  }
}

TEST_P(PageText, TheFramesOfAMultiSitePageShareOneScale) {
  // One scale on every frame of a multi-site page, spanning the data of
  // all its sites (one of which reads ten times the others), with the
  // auto-range flag and without it.
  if (!InfoOf(page().mode).multiSite) return;
  for (const bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    ViewFixture f;
    DrawPage(f, page(), client(), autoRange);
    // The electric fields of the last site sqrt(10) times as large.
    f.doc.Work().EditSites([](std::vector<CMtStn>& sites) {
      for (CMtFreq& r : sites.back().m_freqs) {
        for (int i = 0; i < 7; ++i) {
          for (int j = i; j < 7; ++j) {
            const double e = (i < 2 ? std::sqrt(10.0) : 1.0) * (j < 2 ? std::sqrt(10.0) : 1.0);
            r.m_crossPow.SetElement(i, j, r.m_crossPow.GetElement(i, j) * e);
          }
        }
      }
    });
    f.doc.m_multiPlot.m_refill = true;
    f.host.Draw();
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(pagecases::FramesOnOtherScales(frames), "");
  }
}

TEST_P(PageText, NoSymbolStandsOnATickLabel) {
  // Points on a plot's edge (the skew and beta of a one-dimensional earth
  // at 0, on the strike frames' bottom edge) stay clear of the labels
  // beyond it.
  ViewFixture f;
  DrawPage(f, page(), client());
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  EXPECT_EQ(pagecases::SymbolsOnTickLabels(f.host.page.Records(), frames), "");
}

TEST_P(PageText, CentredTitlesStandCentred) {
  ViewFixture f;
  DrawPage(f, page(), client());
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  EXPECT_EQ(pagecases::TitlesOffCentre(f.doc, f.host.page.Records(), frames, page().mode, client()), "");
}

TEST_P(PageText, ADecadeReadsAlikeOnEveryAxisOfThePage) {
  // One rule for the labels of every logarithmic axis, on every frame of
  // every page (0.001 to 10000 plain, beyond as exponents), so that the
  // stack page's densities and resistivities, the site curves' frames and
  // the two parallel-noise frames write a decade alike; with the auto-range
  // flag and with the default ranges.
  for (const bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    ViewFixture f;
    DrawPage(f, page(), client(), autoRange);
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
    EXPECT_EQ(pagecases::DecadeLabelFaults(f.host.page.Records(), frames), "");
  }
}

TEST_P(PageText, FramesSideBySideAreDrawnAlike) {
  // Frames of one row have their plots' edges, their x labels and their x
  // titles each on one line, frames of one column their plots' sides; all
  // in cells of one size have plots of one size and texts of one size;
  // minor grid lines on a log axis in all of them or in none, light grey
  // under the major grid. The circles of the polar pages stand alike in
  // their cells.
  for (const bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    ViewFixture f;
    DrawPage(f, page(), client(), autoRange);
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
    EXPECT_EQ(pagecases::FramesNotAlike(f.host.page.Records(), frames), "");
    // Frames one above the other, or side by side, at even gaps; frames of
    // one x range on one scale whatever their widths; no axis moved out for
    // its labels to more than a decade beyond its data.
    EXPECT_EQ(pagecases::FramesAtUnevenGaps(frames), "");
    EXPECT_EQ(pagecases::FramesOfOneXRangeApart(frames), "");
    EXPECT_EQ(pagecases::AxesPaddedBeyondTheirData(frames), "");
    for (const CPlotFrame* frame : frames) {
      int minor = 0;
      EXPECT_EQ(plottest::GridFaults(f.host.page.Records(), *frame, minor), "");
    }
    if (page().mode == DisplayMode::ImpedancePolars || page().mode == DisplayMode::TipperPolars) {
      const std::vector<CPolarDiagram>& cells = f.doc.m_polarPlot.m_diagrams;
      ASSERT_GE(cells.size(), 4u);
      for (const CPolarDiagram& a : cells) {
        for (const CPolarDiagram& b : cells) {
          const std::string pair = a.Label() + " and " + b.Label();
          EXPECT_EQ(a.m_disc.Width(), b.m_disc.Width()) << pair;
          if (a.m_cell.top == b.m_cell.top) {
            EXPECT_EQ(a.m_disc.top - a.m_cell.top, b.m_disc.top - b.m_cell.top) << pair;
          }
          if (a.m_cell.left == b.m_cell.left) {
            EXPECT_EQ(a.m_disc.left - a.m_cell.left, b.m_disc.left - b.m_cell.left) << pair;
          }
        }
      }
    }
  }
}

TEST_P(PageText, APageGivesItsTitlesAtTheFramesThatHoldData) {
  // A multi-site page that gives its axis titles once: the x title under
  // the frames of its last row that holds a site, not under an empty cell;
  // the y titles beside the tick labels of the first and last column that
  // hold a site, centred on those frames.
  if (!InfoOf(page().mode).multiSite) return;
  ViewFixture f;
  DrawPage(f, page(), client());
  const CMultiSitePlot& grid = f.doc.m_multiPlot;
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  ASSERT_FALSE(frames.empty());
  const std::vector<DcRecord>& records = f.host.page.Records();
  int left = INT_MAX, right = INT_MIN, bottom = INT_MIN;
  for (const CPlotFrame* frame : frames) {
    left = std::min(left, frame->m_rcCell.left);
    right = std::max(right, frame->m_rcCell.right);
    bottom = std::max(bottom, frame->m_rcCell.bottom);
  }
  const auto box = [&](const std::string& text) {
    for (const DcRecord& r : records) {
      if ((r.op == DcOp::TextOut || r.op == DcOp::DrawText) && r.text == text) return RecordingDc::TextBox(r);
    }
    ADD_FAILURE() << "\"" << text << "\" not drawn";
    return DcRect{};
  };
  if (!grid.m_pageXTitle.empty()) {
    const DcRect b = box(grid.m_pageXTitle);
    int from = INT_MAX, to = INT_MIN;
    for (const CPlotFrame* frame : frames) {
      if (frame->m_rcCell.bottom != bottom) continue;
      from = std::min(from, frame->m_rcPlot.left);
      to = std::max(to, frame->m_rcPlot.right);
    }
    EXPECT_GE(b.left, from) << grid.m_pageXTitle;
    EXPECT_LE(b.right, to) << grid.m_pageXTitle;
    EXPECT_NEAR((b.left + b.right) / 2.0, (from + to) / 2.0, (to - from) / 4.0) << grid.m_pageXTitle;
  }
  // Each y title within a few pixels of the outermost tick label of its
  // column's frames, and centred on their plots.
  for (const bool rightSide : {false, true}) {
    const std::string& title = rightSide ? grid.m_pageY2Title : grid.m_pageYTitle;
    if (title.empty()) continue;
    const DcRect b = box(title);
    int edge = rightSide ? INT_MIN : INT_MAX, top = INT_MAX, foot = INT_MIN;
    for (const CPlotFrame* frame : frames) {
      if ((rightSide ? frame->m_rcCell.right : frame->m_rcCell.left) != (rightSide ? right : left)) continue;
      top = std::min(top, frame->m_rcPlot.top);
      foot = std::max(foot, frame->m_rcPlot.bottom);
      edge = rightSide ? std::max(edge, frame->m_rcPlot.right) : std::min(edge, frame->m_rcPlot.left);
      // Its tick labels beside the plot, turned or across, and the x labels
      // that reach out past its corners.
      for (const DcRecord& r : records) {
        double v = 0.0;
        if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || !plottest::ReadNumber(r.text, v)) continue;
        const DcRect t = RecordingDc::TextBox(r);
        if (!frame->m_rcCell.Contains({(t.left + t.right) / 2, (t.top + t.bottom) / 2})) continue;
        if (rightSide && t.right > frame->m_rcPlot.right) edge = std::max(edge, t.right);
        if (!rightSide && t.left < frame->m_rcPlot.left) edge = std::min(edge, t.left);
      }
    }
    const int gap = rightSide ? b.left - edge : edge - b.right;
    EXPECT_GE(gap, 0) << title;
    EXPECT_LE(gap, 12) << title;
    EXPECT_NEAR((b.top + b.bottom) / 2.0, (top + foot) / 2.0, 2.0) << title;
  }
}

TEST_P(PageText, AutoRangeHoldsTheDataWithoutEmptyDecades) {
  // The parallel-noise page with the auto-range flag: each frame's density
  // axis spans the decades its points fill, its ends no more than a decade
  // beyond the least and the largest point, not down to the range's
  // default of 1e-4.
  if (page().mode != DisplayMode::ParNoise) return;
  ViewFixture f;
  DrawPage(f, page(), client());
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  ASSERT_FALSE(frames.empty());
  for (const CPlotFrame* frame : frames) {
    double lo = 0.0, hi = 0.0;
    CalcCurvesYRange(frame->m_curves, lo, hi, false, true);
    ASSERT_GT(lo, 0.0) << frame->m_title;
    EXPECT_LE(frame->GetYAxisMin(), lo) << frame->m_title;
    EXPECT_GE(frame->GetYAxisMax(), hi) << frame->m_title;
    EXPECT_GE(frame->GetYAxisMin() * 10.0, lo) << frame->m_title;
    EXPECT_LE(frame->GetYAxisMax() / 10.0, hi) << frame->m_title;
  }
}

TEST_P(PageText, TickLabelsReadAtAGlanceAndNeverTouch) {
  // Tick digits of an em of 12 pixels at least (about 9 pixels tall) at
  // every window size and in the 6 x 6 grid; where a frame is too small for
  // them, fewer labels, never smaller or touching ones: 6 pixels at least
  // between two labels of an axis.
  for (const bool autoRange : {true, false}) {
    SCOPED_TRACE(autoRange);
    ViewFixture f;
    DrawPage(f, page(), client(), autoRange);
    const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
    EXPECT_EQ(pagecases::TickLabelsSmallOrTouching(f.host.page.Records(), frames, 12, 6), "");
  }
}

TEST_P(PageText, ASitesSymbolsStandTogetherAtItsSite) {
  // The static-shift reference page: every symbol of a site (its averages
  // and corrected values, XY and YX) is drawn at the site's own place, not
  // beside it halfway to the next site's.
  if (page().mode != DisplayMode::StaticShiftRef) return;
  ViewFixture f;
  DrawPage(f, page(), client());
  const CPlotFrame& frame = f.doc.m_ssFrame;
  ASSERT_GE(frame.m_curves.size(), 2u);
  std::vector<std::pair<DcColor, DcPoint>> centres;
  for (const DcRecord& r : f.host.page.Records()) {
    if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
    int left = r.device[0].x, right = left, top = r.device[0].y, bottom = top;
    for (const DcPoint& p : r.device) {
      left = std::min(left, p.x), right = std::max(right, p.x);
      top = std::min(top, p.y), bottom = std::max(bottom, p.y);
    }
    centres.push_back({r.pen.color, {(left + right) / 2, (top + bottom) / 2}});
  }
  int checked = 0;
  for (size_t c = 0; c < frame.m_curves.size(); ++c) {
    for (const PlotPoint& p : frame.m_curves[c]) {
      DcPoint at;
      if (!frame.WorldToScreen(p.x, p.y, at)) continue;
      const bool found = std::any_of(centres.begin(), centres.end(), [&](const auto& s) {
        return s.first == g_plotColours[c % 7] && std::abs(s.second.x - at.x) <= 1 && std::abs(s.second.y - at.y) <= 1;
      });
      EXPECT_TRUE(found) << "curve " << c << " at offset " << p.x;
      ++checked;
    }
  }
  EXPECT_GE(checked, 2 * 3);
}

TEST_P(PageText, AGridPageGivesItsTitlesOnceOrInEveryFrame) {
  // A multi-site page writes its axis titles in every frame or each once
  // for all of them, never the y title in each frame beside a right title
  // given once (the strike page's "Strike(degree)" and "Imp.Skew & Beta").
  if (!InfoOf(page().mode).multiSite) return;
  ViewFixture f;
  DrawPage(f, page(), client());
  const CMultiSitePlot& grid = f.doc.m_multiPlot;
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page().mode, client());
  ASSERT_FALSE(frames.empty());
  size_t withX = 0, withY = 0, withY2 = 0;
  for (const CPlotFrame* frame : frames) {
    withX += !frame->m_xTitle.empty();
    withY += !frame->m_yTitle.empty();
    withY2 += !frame->m_y2Title.empty();
  }
  const bool xOnce = !grid.m_pageXTitle.empty();
  const bool yOnce = !grid.m_pageYTitle.empty();
  EXPECT_EQ(withX, xOnce ? 0u : frames.size());
  EXPECT_EQ(withY, yOnce ? 0u : frames.size());
  EXPECT_EQ(xOnce, yOnce);
  if (!grid.m_pageY2Title.empty() || withY2 > 0) {
    EXPECT_EQ(withY2, yOnce ? 0u : frames.size());
    EXPECT_EQ(!grid.m_pageY2Title.empty(), yOnce);
  }
}

// Every page at each client size, and in windows of 1280 x 800 and
// 1920 x 1080 (the client area as large as the screen).
INSTANTIATE_TEST_SUITE_P(Pages, PageText,
                         testing::Combine(testing::ValuesIn(pagecases::kPages),
                                          testing::Values(DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1440, 780},
                                                          DcRect{0, 0, 1920, 970}, DcRect{0, 0, 1280, 800},
                                                          DcRect{0, 0, 1920, 1080})),
                         [](const testing::TestParamInfo<PageText::ParamType>& info) {
                           const DcRect& c = std::get<1>(info.param);
                           return pagecases::CaseName(std::get<0>(info.param), c.right) + "x" +
                                  std::to_string(c.bottom);
                         });

// The pages of the generated 20-site survey (SurveyCases.h) at the client
// sizes of laptop screens of 1280 x 800, 1440 x 900 and 1920 x 1080, each
// drawn once and put through every whole-page check.
class SurveyText : public testing::TestWithParam<std::tuple<surveycases::SurveyPage, DcRect>> {};

TEST_P(SurveyText, EveryCheckOfThePageHolds) {
  const surveycases::SurveyPage& page = std::get<0>(GetParam());
  const DcRect& client = std::get<1>(GetParam());
  ViewFixture f;
  f.doc.m_bAutoRange = true;
  surveycases::ShowSurveyPage(f, f.view, page);
  f.host.client = client;
  f.host.Draw();
  const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, page.page.mode, client);
  EXPECT_EQ(pagecases::PageFaults(f.doc, f.host.page.Records(), frames, page.page.mode, client), "");
}

INSTANTIATE_TEST_SUITE_P(Survey, SurveyText,
                         testing::Combine(testing::ValuesIn(surveycases::kSurveyPages),
                                          testing::ValuesIn(pagecases::kClientSizes)),
                         [](const testing::TestParamInfo<SurveyText::ParamType>& info) {
                           return pagecases::CaseName(std::get<0>(info.param).page, std::get<1>(info.param).right);
                         });

// One size of page gives every multi-site mode one layout: the axis titles
// and legends in each frame in all four modes, or once for the page in all
// four, for the demo's three sites and the survey's twenty, in each grid.
TEST(PageGrid, EveryModeOfAGridPageTakesOneLayout) {
  const DisplayMode modes[] = {DisplayMode::MultiRho, DisplayMode::MultiPhase, DisplayMode::MultiBostick,
                               DisplayMode::MultiStrike};
  for (const bool survey : {false, true}) {
    for (const int layout : {1, 2, 7, 10}) {
      for (const DcRect& client : pagecases::kClientSizes) {
        SCOPED_TRACE(testing::Message() << (survey ? "survey" : "demo") << ", layout " << layout << ", " << client.right);
        ViewFixture f;
        if (survey) {
          f.doc.Work().SetSites(surveycases::GridSurvey());
        } else {
          f.doc.Work().SetSites(pagecases::ThreeSites(pagecases::DemoSite("A01", 45.5)));
        }
        f.doc.OnSitesChanged();
        f.doc.m_multiPlot.m_layout = layout;
        f.host.client = client;
        std::string first;
        for (const DisplayMode mode : modes) {
          f.doc.m_nDisplayMode = mode;
          f.doc.UpdateAllViews();
          f.host.Draw();
          const CMultiSitePlot& page = f.doc.m_multiPlot;
          const std::string given = std::string(page.m_pageXTitle.empty() ? "x title in the frames" : "x title once") +
                                    (page.m_pageYTitle.empty() ? ", y title in the frames" : ", y title once") +
                                    (page.m_pageLegends.empty() ? ", legends in the frames" : ", legends once");
          if (mode == modes[0]) first = given;
          EXPECT_EQ(given, first) << "mode " << ToInt(mode);
        }
      }
    }
  }
}

// A grid page of one site: after a one-site import the 4 x 4 layout stays,
// and the page's x title, legends and y title stand at its one frame, not
// at the far edges of the empty cells; at both window sizes and for each
// multi-site page.
TEST(PageGrid, APartFilledGridHasItsStripsAtItsFrames) {
  for (const DisplayMode mode : {DisplayMode::MultiRho, DisplayMode::MultiPhase, DisplayMode::MultiStrike}) {
    for (const DcRect client : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}, DcRect{0, 0, 1920, 1080}}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(mode) << " " << client.right);
      ViewFixture f;
      f.doc.Work().SetSites({pagecases::DemoSite("A01", 45.5)});
      f.doc.m_nDisplayMode = mode;
      f.doc.m_multiPlot.m_layout = 6;
      f.doc.UpdateAllViews();
      f.host.client = client;
      f.host.Draw();
      const std::vector<const CPlotFrame*> frames = pagecases::DrawnFrames(f.doc, mode, client);
      ASSERT_EQ(frames.size(), 1u);
      // Its axes labelled as a frame of a full grid: every decade, every
      // 45 or 90 degrees, and round steps.
      EXPECT_EQ(pagecases::TickLabelsOffTheirLines(f.host.page.Records(), frames), "");
      const DcRect& cell = frames[0]->m_rcCell;
      const CMultiSitePlot& page = f.doc.m_multiPlot;
      int placed = 0;
      for (const RecordingDc::Text& t : f.host.page.TextBoxes()) {
        const bool xText = t.text == page.m_pageXTitle ||
                           std::any_of(page.m_pageLegends.begin(), page.m_pageLegends.end(),
                                       [&](const std::string& l) { return t.text == "    " + l; });
        const bool yText = t.text == page.m_pageYTitle || t.text == page.m_pageY2Title;
        if (t.text.empty() || (!xText && !yText)) continue;
        ++placed;
        if (xText) {
          // Right below the frame, from within its width.
          EXPECT_GE(t.box.top, cell.bottom - 2) << t.text;
          EXPECT_LE(t.box.bottom, cell.bottom + 40) << t.text;
          EXPECT_GE(t.box.left, cell.left - 40) << t.text;
          // (a row of legends may run on past it, but not far.)
          EXPECT_LE(t.box.left, cell.right + 150) << t.text;
        } else {
          // Beside the frame, along its height: the y title left of its
          // plot and tick labels, the right title right of them, each near.
          const DcRect& plot = frames[0]->m_rcPlot;
          if (t.text == page.m_pageYTitle) {
            EXPECT_LE(t.box.right, plot.left - 4) << t.text;
            EXPECT_GE(t.box.left, plot.left - 60) << t.text;
          } else {
            EXPECT_GE(t.box.left, plot.right + 4) << t.text;
            EXPECT_LE(t.box.right, plot.right + 60) << t.text;
          }
          const int mid = (t.box.top + t.box.bottom) / 2;
          EXPECT_GE(mid, cell.top) << t.text;
          EXPECT_LE(mid, cell.bottom) << t.text;
        }
      }
      if (!page.m_pageXTitle.empty() || !page.m_pageYTitle.empty()) {
        EXPECT_GT(placed, 0);
      }
    }
  }
}

// A site calibrated with the dummy coil file for every coil, its static
// shift corrected and the site turned off: the title of each of its own
// pages names the dummy calibration, and reads in full in the client area
// of a 1280 x 800 screen.
TEST(PageTitle, ADummyCoilSitesTitleReadsInFull) {
  const DcRect client{0, 0, 1280, 690};
  for (const DisplayMode mode : {DisplayMode::SiteCurves, DisplayMode::TipperCurves, DisplayMode::ImpedancePolars,
                                 DisplayMode::TipperPolars}) {
    SCOPED_TRACE(static_cast<int>(mode));
    ViewFixture f;
    CMtStn site = pagecases::DemoSite("A01", 45.5);
    site.m_dummyCoils = kDummyCoilSlots;
    site.m_staticShift[CMtStn::kSsXyFactor] = 1.23;
    site.m_staticShift[CMtStn::kSsYxFactor] = 0.87;
    site.m_enabled = false;
    f.doc.m_bStaticShiftView = true;
    pagecases::ShowPage(f, f.view, pagecases::Page{"own page", mode}, site);
    f.host.client = client;
    f.host.Draw();
    int titles = 0;
    for (const RecordingDc::Text& t : f.host.page.TextBoxes()) {
      if (t.text.find("; dummy coil calibration (Hx, Hy, Hz, remote Hx, remote Hy)") == std::string::npos) continue;
      ++titles;
      EXPECT_GE(t.box.left, client.left) << t.text;
      EXPECT_LE(t.box.right, client.right) << t.text;
    }
    EXPECT_EQ(titles, 1);
  }
}

}  // namespace
