// The pages read cleanly at the window sizes of a laptop, drawn into the
// recording device context: no title, legend, tick label or axis title of a
// page overlaps another text of that page or leaves its frame, no text is
// smaller than the eye reads on a laptop screen, and with fixed ranges every
// point beyond them is marked on the frame's edge. Every page of PageCases.h
// is drawn at each size.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "PageCases.h"
#include "ViewTestKit.h"

namespace {

using pagecases::Page;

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
  EXPECT_EQ(pagecases::TextsOutOfPlace(f.host.page.Records(), frames, client()), "");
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
  // Every text of the page has characters at least 9 pixels high (readable
  // at 96 dpi); a frame too small for its labels draws fewer of them, never
  // smaller ones. Every data symbol of a curve, filled or outlined, is at
  // least 4 pixels across.
  ViewFixture f;
  DrawPage(f, page(), client());
  int texts = 0;
  for (const DcRecord& r : f.host.page.Records()) {
    if (r.op == DcOp::TextOut || r.op == DcOp::DrawText) {
      if (r.text.find_first_not_of(' ') == std::string::npos) continue;
      ++texts;
      const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
      EXPECT_GE(m.height - m.internalLeading, 9) << "\"" << r.text << "\"";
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

}  // namespace
