// Graph frame drawing through the recording device context: labels at their
// mapped pixels, grid, legends, compact layout, fonts, symbols, line curves.
#include "libprs/plot/PlotFrame.h"

#include "libprs/plot/detail/PageParts.h"

#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A 1000 x 800 page: plot area (150, 120) to (850, 680), x 1 to 100000 Hz
// reversed, y as given.
CPlotFrame PageFrame(double yA, double yB, bool yLog, int yDivs = 0) {
  CPlotFrame f;
  EXPECT_TRUE(f.SetRange(1, 1e5, yA, yB, true, yLog, true, false, 0, 0));
  if (!yLog) f.m_yDivs = yDivs;
  f.SetLayout({0, 0, 1000, 800}, 7);
  return f;
}

std::vector<DcRecord> Texts(const RecordingDc& dc, DcOp op) { return dc.Find(op); }

bool IsHorizontalGridLine(const DcRecord& r, const CPlotFrame& f) {
  return r.op == DcOp::Line && r.pen == g_gridPen && r.points[0].y == r.points[1].y &&
         r.points[1].x == f.m_rcPlot.left;
}

TEST(PlotFrameDraw, ReversedLogAxisLabelsSitAtTheirMappedPixels) {
  CPlotFrame f = PageFrame(0.1, 1000, true);
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");

  // x: six labels centred on the mapped positions, "1" on the right edge,
  // standing below the symbols of points on the bottom edge.
  const std::vector<std::string> xLabels = {"1", "10", "100", "1000", "10000", "1e5"};
  std::vector<DcRecord> drawn;
  for (const DcRecord& r : Texts(dc, DcOp::DrawText)) {
    if (r.font.weight == 700 && r.font.face == "Arial") drawn.push_back(r);
  }
  ASSERT_EQ(drawn.size(), xLabels.size());
  double v = 1;
  for (size_t i = 0; i < xLabels.size(); ++i, v *= 10) {
    SCOPED_TRACE(xLabels[i]);
    EXPECT_EQ(drawn[i].text, xLabels[i]);
    DcPoint pt;
    ASSERT_TRUE(f.WorldToScreen(v, 1, pt));
    EXPECT_LE(std::abs((drawn[i].points[0].x + drawn[i].points[1].x) / 2 - pt.x), 1);
    EXPECT_GT(drawn[i].points[0].y, f.m_rcPlot.bottom + CPlotFrame::SymbolReach(f.m_symbolSize));
    EXPECT_EQ(drawn[i].format & DcFormat::NoClip, DcFormat::NoClip);
  }
  EXPECT_EQ(drawn[0].points[1].x - 1 - drawn[0].textSize.cx / 2, 850);

  // y: log axis 0.1 to 1000, every decade labelled on its own grid line,
  // the turned label centred on it, the two ends on the frame's edges.
  std::vector<DcRecord> yLabels;
  for (const DcRecord& r : Texts(dc, DcOp::TextOut)) {
    if (r.font.escapement == 900 && r.font.weight == 700) yLabels.push_back(r);
  }
  ASSERT_EQ(yLabels.size(), 5u);
  const char* yTexts[] = {"0.1", "1", "10", "100", "1000"};
  std::vector<int> gridYs;
  for (const DcRecord& r : dc.Records()) {
    if (IsHorizontalGridLine(r, f)) gridYs.push_back(r.points[0].y);
  }
  for (size_t j = 0; j < 5; ++j) {
    SCOPED_TRACE(yTexts[j]);
    EXPECT_EQ(yLabels[j].text, yTexts[j]);
    const int lineY = yLabels[j].points[0].y - yLabels[j].textSize.cx / 2;
    if (j == 4) {
      EXPECT_EQ(lineY, f.m_rcPlot.top);  // the top value sits on the frame's edge
    } else if (j == 0) {
      EXPECT_EQ(lineY, f.m_rcPlot.bottom);  // and the bottom value on the bottom edge
    } else {
      EXPECT_NE(std::find(gridYs.begin(), gridYs.end(), lineY), gridYs.end());
    }
    EXPECT_EQ(yLabels[j].points[0].x, f.m_rcPlot.left - yLabels[j].textSize.cy - 2);
  }
  // The bottom label reaches down past the plot's corner; the x label of
  // the axis's left end, "100000", reaches out under it and stands below
  // it, as every x label does (one row), and the x title below them.
  const DcRect bottomLabel = RecordingDc::TextBox(yLabels[0]);
  const DcRect corner = RecordingDc::TextBox(drawn.back());
  ASSERT_LT(corner.left, bottomLabel.right);
  EXPECT_GE(corner.top, bottomLabel.bottom + 2);
  for (const DcRecord& r : drawn) EXPECT_EQ(r.points[0].y, drawn.back().points[0].y) << r.text;
  EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
  // k x 10^j for four decades, without the bottom edge: the decades in the
  // major grid's pen, the lines between them in the minor grid's.
  int minor = 0;
  EXPECT_EQ(plottest::GridFaults(dc.Records(), f, minor), "");
  EXPECT_EQ(gridYs.size() + static_cast<size_t>(minor), 4u * 9u - 1u + 5u * 8u);
}

// The y tick labels a frame drew, bottom up, turned or across: numbers in
// the bold tick font left of its plot area.
std::vector<DcRecord> YTickRecords(const RecordingDc& dc, const CPlotFrame& f) {
  std::vector<DcRecord> found;
  for (const DcRecord& r : dc.Records()) {
    if ((r.op != DcOp::TextOut && r.op != DcOp::DrawText) || r.font.weight != 700) continue;
    double v = 0.0;
    if (!plottest::ReadNumber(r.text, v) || RecordingDc::TextBox(r).right > f.m_rcPlot.left) continue;
    found.push_back(r);
  }
  std::stable_sort(found.begin(), found.end(), [](const DcRecord& a, const DcRecord& b) {
    return RecordingDc::TextBox(a).top > RecordingDc::TextBox(b).top;
  });
  return found;
}

TEST(PlotFrameDraw, LabelsOfATallLogAxisInAShortFrameDoNotOverlap) {
  // More decades than turned labels leave room for: the labels stand
  // across, each a line high, so that every decade keeps its label. Where
  // even those do not fit, every k-th decade is labelled, k the least that
  // divides the decades and leaves the labels clear, so that they run at
  // even steps from the bottom value to the top one, in the readable size:
  // fewer labels, never smaller ones, and never the ends alone. Each decade in the one form of every
  // log axis: 0.001 to 10000 plain, beyond as exponents.
  struct Case {
    double yA, yB;
    int height;
    std::vector<std::string> labels;  // bottom up
    bool everyDecade;
  };
  const Case cases[] = {
      {1e-3, 1e6, 330, {"0.001", "0.01", "0.1", "1", "10", "100", "1000", "10000", "1e5", "1e6"}, true},
      {1e-3, 1e9, 230, {"0.001", "0.1", "10", "1000", "1e5", "1e7", "1e9"}, false},
      // Thirteen decades, which no k but 13 divides: the axis grows by a
      // decade at its top, so that every second one is labelled, never the
      // two ends alone.
      {1e-3, 1e10, 230, {"0.001", "0.1", "10", "1000", "1e5", "1e7", "1e9", "1e11"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.back());
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e5, c.yA, c.yB, true, true, true, false, 0, 0));
    f.SetLayout({0, 0, 330, c.height}, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    EXPECT_FALSE(f.TurnedYLabels());
    const std::vector<DcRecord> labels = YTickRecords(dc, f);
    std::vector<std::string> texts;
    for (const DcRecord& l : labels) texts.push_back(l.text);
    EXPECT_EQ(texts, c.labels);
    if (c.everyDecade) {
      EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
    }
    for (const DcRecord& l : labels) {
      EXPECT_LE(l.deviceFont.height, -9) << l.text;
      EXPECT_EQ(l.font.escapement, 0) << l.text;
    }
    for (size_t j = 1; j < labels.size(); ++j) {
      SCOPED_TRACE(labels[j].text);
      EXPECT_GE(RecordingDc::TextBox(labels[j - 1]).top - RecordingDc::TextBox(labels[j]).bottom, 6);
    }
  }
}

TEST(PlotFrameDraw, YLabelsOfAShortFrameStayInItsPage) {
  // A frame of a page's top row with a long top label: its margin above
  // the plot area holds the half of the label that reaches past the top
  // edge, so the label stands on its line within the frame's page
  // rectangle; the bottom one, "0", stands on its line too, the x labels
  // below it.
  CPlotFrame f;
  ASSERT_TRUE(f.SetRange(1, 1e5, 0, 100000.25, true, false, true, false, 0, 0));
  f.m_yDivs = 1;
  f.m_wholeLabels = false;
  f.SetLayout({0, 0, 200, 130}, 7);
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");
  std::vector<std::string> labels;
  for (const DcRecord& r : Texts(dc, DcOp::TextOut)) {
    if (r.font.escapement != 900 || r.font.weight != 700) continue;
    labels.push_back(r.text);
    const DcRect box = RecordingDc::TextBox(r);
    EXPECT_GE(box.top, 0) << r.text;
    EXPECT_LE(box.bottom, 130) << r.text;
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "100000.25"}));
  EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
}

TEST(PlotFrameDraw, LinearAxisLabelsEveryDivisionOnItsLine) {
  // Every division labelled on its line, the bottom one too: the x labels
  // stand below it where it reaches down past the plot's corner.
  CPlotFrame f = PageFrame(-180, 180, false, 8);
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");
  std::vector<std::string> labels;
  for (const DcRecord& r : Texts(dc, DcOp::TextOut)) {
    if (r.font.escapement == 900 && r.font.weight == 700) labels.push_back(r.text);
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"-180", "-135", "-90", "-45", "0", "45", "90", "135", "180"}));
  EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
  int grid = 0;
  for (const DcRecord& r : dc.Records()) grid += IsHorizontalGridLine(r, f) ? 1 : 0;
  EXPECT_EQ(grid, 7);
}

TEST(PlotFrameDraw, TheXLabelsStandBelowTheEndLabelsAtTheCorners) {
  // The labels of the y axes' bottom values stand centred on the bottom
  // edge, half of each below it, where the x labels of the axis's ends
  // reach out under them: the x labels stand below them, in one row, and
  // the x title below that, all within the frame's page rectangle; no two
  // texts meet. At the left corner ("100000" of a reversed frequency axis
  // under "-180") and at the right one ("100000" of an axis from 1 to
  // 100000 under the right axis's "-1000", the left one's "0" short).
  struct Case {
    bool reversed;
    double yA, yB, y2A, y2B;
    const char* yTitle;
    double leftBottom, rightBottom;
  };
  const Case cases[] = {{true, -180, 180, 0, 1, "Strike(degree)", -180, 0},
                        {false, 0, 8, -1000, 1000, "Count", 0, -1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reversed);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e5, c.yA, c.yB, true, false, c.reversed, false, c.y2A, c.y2B));
    f.m_yDivs = 8;
    f.SetTitles("Strike", "Frequency(Hz)", c.yTitle, {"Strike", "Skew"}, "Imp. Skew");
    f.SetLayout({0, 0, 420, 300}, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
    const std::vector<plottest::TickText> ticks = plottest::TickTexts(dc.Records(), f);
    int xTop = -1;
    for (const plottest::TickText& t : ticks) {
      if (t.side != 'x') continue;
      if (xTop < 0) xTop = t.box.top;
      EXPECT_EQ(t.box.top, xTop) << t.text;
    }
    const auto bottomLabel = [&](char side, double value) {
      for (const plottest::TickText& t : ticks) {
        if (t.side == side && t.value == value) return t.box;
      }
      ADD_FAILURE() << "no bottom label on side " << side;
      return DcRect{};
    };
    EXPECT_GT(bottomLabel('l', c.leftBottom).bottom, f.m_rcPlot.bottom);
    EXPECT_GT(bottomLabel('r', c.rightBottom).bottom, f.m_rcPlot.bottom);
    const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
    for (size_t a = 0; a < texts.size(); ++a) {
      const DcRect& p = texts[a].box;
      EXPECT_GE(p.top, f.m_rcCell.top) << texts[a].text;
      EXPECT_LE(p.bottom, f.m_rcCell.bottom) << texts[a].text;
      for (size_t b = a + 1; b < texts.size(); ++b) {
        const DcRect& q = texts[b].box;
        EXPECT_FALSE(p.top < q.bottom && q.top < p.bottom && p.left < q.right && q.left < p.right)
            << "\"" << texts[a].text << "\" meets \"" << texts[b].text << "\"";
      }
    }
    const DcRecord* title = dc.FindText("Frequency(Hz)");
    ASSERT_NE(title, nullptr);
    EXPECT_GE(RecordingDc::TextBox(*title).top, xTop);
  }
}

TEST(PlotFrameDraw, ALinearAxisThroughZeroReadsZeroThere) {
  // Grid values a rounding error from 0 are labelled 0, never -0 or an
  // exponent of the error.
  struct Case {
    double a, b;
    int divs;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {-0.3, 0.3, 6, {"-0.3", "-0.2", "-0.1", "0", "0.1", "0.2", "0.3"}},
      {-0.7, 0.7, 2, {"-0.7", "0", "0.7"}},
      {-0.1, 0.2, 3, {"-0.1", "0", "0.1", "0.2"}},
      // -105.1 + 3 x 210.2 / 6 is -1.4e-14.
      {-105.1, 105.1, 6, {"-105.1", "-70.0667", "-35.0333", "0", "35.0333", "70.0667", "105.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    CPlotFrame f = PageFrame(c.a, c.b, false, c.divs);
    f.m_wholeLabels = false;
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    std::vector<std::string> labels;
    for (const DcRecord& r : Texts(dc, DcOp::TextOut)) {
      if (r.font.escapement == 900 && r.font.weight == 700) labels.push_back(r.text);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(PlotFrameDraw, LegendsOnlyForTwoToFour) {
  struct Case {
    int n;
    int inTitleBand;
    int inXBand;
  };
  const Case cases[] = {{1, 0, 0}, {2, 0, 2}, {3, 2, 1}, {4, 2, 2}, {5, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    CPlotFrame f = PageFrame(1, 1000, true);
    for (int i = 0; i < c.n; ++i) f.m_legends.push_back("L" + std::to_string(i));
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    int title = 0, xBand = 0;
    for (const DcRecord& r : Texts(dc, DcOp::TextOut)) {
      if (r.text.rfind("    L", 0) != 0) continue;
      const int y = r.points[0].y + r.textSize.cy / 2;
      if (y >= f.m_rcTitle.top && y < f.m_rcTitle.bottom) ++title;
      if (y >= f.m_rcXLabel.top && y < f.m_rcXLabel.bottom) ++xBand;
    }
    EXPECT_EQ(title, c.inTitleBand);
    EXPECT_EQ(xBand, c.inXBand);
  }
}

TEST(PlotFrameDraw, CompactLayoutKeepsOnlyTheYAxisTexts) {
  CPlotFrame f;
  f.m_compact = true;
  ASSERT_TRUE(f.SetRange(1, 1e5, 1, 1000, true, true, true, false, 0, 0));
  f.SetLayout({0, 0, 1000, 800}, 7);
  f.SetTitles("Title", "X", "Y", {"a", "b"}, "");
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");
  EXPECT_TRUE(dc.Find(DcOp::DrawText).empty());  // no title, x title or x labels
  EXPECT_NE(dc.FindText("Y"), nullptr);
  EXPECT_NE(dc.FindText("100"), nullptr);
  EXPECT_EQ(dc.FindText("    a"), nullptr);
}

TEST(PlotFrameDraw, ACompactFrameLabelsBothEndsOfItsAxis) {
  // Compact frames stand one above another (the stack page), each
  // labelling both ends of its axis centred on its own edges and every
  // decade between them: turned where they leave room, else across.
  struct Case {
    double bottom;
    int height;
    std::vector<std::string> labels;  // bottom up
  };
  const Case cases[] = {
      {1e2, 240, {"100", "1000", "10000", "1e5", "1e6", "1e7", "1e8"}},
      {1e-4, 320, {"1e-4", "0.001", "0.01", "0.1", "1", "10", "100", "1000", "10000", "1e5", "1e6", "1e7", "1e8"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CPlotFrame f;
    f.m_compact = true;
    ASSERT_TRUE(f.SetRange(1, 1e5, c.bottom, 1e8, true, true, true, false, 0, 0));
    f.SetLayout({0, 0, 1000, c.height}, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    std::vector<std::string> shown;
    for (const DcRecord& r : YTickRecords(dc, f)) shown.push_back(r.text);
    EXPECT_EQ(shown, c.labels);
    EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), f), "");
  }
}

TEST(PlotFrameDraw, FontsFollowTheBandSizes) {
  struct Case {
    int width, height;  // of the page
    bool small;
    const char* text;
    const char* face;
    int fontHeight, weight, escapement;
  };
  const Case cases[] = {
      // Bands of a 600 x 480 page: title and x bands 58 pixels high, y band
      // 72 wide; the tick labels at the smallest size of tick labels (an em
      // of 12 pixels) or above.
      {600, 480, false, "Frame", "Courier New", -19, 700, 0},  // 58 x 0.32 x 720 / 96 -> 139 tenths
      {600, 480, true, "Frame", "Courier New", -12, 700, 0},  // half, but as large as the tick digits
      {600, 480, false, "Frequency(Hz)", "Arial", -14, 400, 0},
      {600, 480, false, "Resistivity", "Arial", -14, 400, 900},
      {600, 480, false, "1e5", "Arial", -12, 700, 0},
      {600, 480, false, "1000", "Arial", -12, 700, 900},
      // A frame that fills a 1000 x 800 page keeps the sizes of a frame of a
      // few on a page: the title 20 pixels at most (not 31), the axis titles
      // 16 (not 24), the tick labels 13.
      {1000, 800, false, "Frame", "Courier New", -20, 700, 0},
      {1000, 800, true, "Frame", "Courier New", -15, 700, 0},  // half of 31
      {1000, 800, false, "Frequency(Hz)", "Arial", -16, 400, 0},
      {1000, 800, false, "Resistivity", "Arial", -16, 400, 900},
      {1000, 800, false, "1e5", "Arial", -13, 700, 0},
      {1000, 800, false, "1000", "Arial", -13, 700, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.width);
    CPlotFrame f = PageFrame(1, 1000, true);
    f.SetLayout({0, 0, c.width, c.height}, 7);
    f.SetTitles("Frame", "Frequency(Hz)", "Resistivity", {}, "");
    RecordingDc dc;
    f.Draw(dc, c.small, kDcBlack, "");
    const DcRecord* r = nullptr;
    for (const DcRecord& rec : dc.Records()) {
      if (rec.text == c.text && rec.font.escapement == c.escapement) r = &rec;
    }
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->font.face, c.face);
    EXPECT_EQ(r->font.height, c.fontHeight);
    EXPECT_EQ(r->font.weight, c.weight);
  }
}

// The character height of a text record's font in device pixels.
int EmPixels(const DcRecord& r) {
  const DcTextMetrics m = RecordingDc::ModelMetrics(r.deviceFont.height);
  return m.height - m.internalLeading;
}

TEST(PlotFrameDraw, TextsOfSmallFramesStayReadableAndApart) {
  // Cells of the multi-site page's layouts at 1280 x 800 down to 6 x 6, and
  // of the site-curve page: each text at least as high as the tick digits
  // (an em of 12 pixels), none on another, the x labels every k-th decade,
  // the symbols still seen.
  const DcRect cells[] = {{0, 0, 640, 400}, {0, 0, 320, 200}, {0, 0, 213, 133}, {0, 0, 426, 376}};
  for (const DcRect& cell : cells) {
    SCOPED_TRACE(testing::Message() << cell.right << " x " << cell.bottom);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e5, 1, 1e4, true, true, true, false, 0, 0));
    f.SetTitles("A01", "Frequency(Hz)", "App. Resistivity(ohm.m)", {"RhoXY", "RhoYX"}, "");
    f.m_curves[0] = {PlotPoint(true, 100, 100, 0)};
    f.SetLayout(cell, 1);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    EXPECT_EQ(plottest::TextOverlaps(dc), "");
    std::vector<std::string> xLabels;
    for (const DcRecord& r : dc.Records()) {
      if (r.op != DcOp::TextOut && r.op != DcOp::DrawText) continue;
      if (r.text.find_first_not_of(' ') == std::string::npos) continue;
      EXPECT_GE(EmPixels(r), 12) << r.text;
      if (r.op == DcOp::DrawText && r.font.face == "Arial" && r.font.weight == 700 &&
          RecordingDc::TextBox(r).top >= f.m_rcPlot.bottom) {
        xLabels.push_back(r.text);
      }
    }
    // Never the ends alone: where only every second decade fits and no
    // step divides the five decades, the labels run every second decade
    // from the low end and the top end's ends the row; the axis keeps its
    // ends (moved out, the low end would stand more than a decade beyond
    // the data, at 100 Hz).
    ASSERT_GE(xLabels.size(), 3u);
    EXPECT_EQ(f.m_xPadDecades, 0);
    const std::vector<std::string> decades = {"0.01", "0.1", "1", "10", "100", "1000", "10000", "1e5"};
    const auto at = [&](const std::string& t) {
      return static_cast<size_t>(std::find(decades.begin(), decades.end(), t) - decades.begin());
    };
    const size_t first = at(xLabels[0]);
    const size_t step = at(xLabels[1]) - first;
    EXPECT_EQ(first, 2u);
    for (size_t i = 0; i + 1 < xLabels.size(); ++i) EXPECT_EQ(xLabels[i], decades.at(first + i * step));
    EXPECT_EQ(xLabels.back(), "1e5");
    EXPECT_NE(dc.FindText("Frequency(Hz)"), nullptr);
    EXPECT_NE(dc.FindText("    RhoXY"), nullptr);
    EXPECT_NE(dc.FindText("    RhoYX"), nullptr);
    EXPECT_NE(dc.FindText("A01"), nullptr);
    EXPECT_GE(f.m_symbolSize, 5);
  }
}

TEST(PlotFrameDraw, FramesOfOneXRangeKeepOneScaleWhateverTheirWidths) {
  // Two frames of a page on one frequency range as set, 1 Hz to 100 kHz,
  // with points down to 0.05 Hz (marked beyond its low end): the narrow
  // frame labels only every second of the five decades and moves its low
  // end out a decade, within a decade of the data; the wide one, which
  // labels every decade, moves its own alike, so that both stand on one
  // scale and a frequency stands at one place along each of them.
  for (const int wide : {700, 1000}) {
    SCOPED_TRACE(wide);
    CPlotFrame narrow, broad;
    for (CPlotFrame* f : {&narrow, &broad}) {
      ASSERT_TRUE(f->SetRange(1, 1e5, 1, 1e4, true, true, true, false, 0, 0));
      f->SetTitles("A01", "Frequency(Hz)", "App. Resistivity(ohm.m)", {}, "");
      f->m_curves[0] = {PlotPoint(true, 0.05, 100, 0), PlotPoint(true, 1000, 100, 0)};
    }
    narrow.SetLayout({0, 0, 220, 300}, 5);
    broad.SetLayout({260, 0, 260 + wide, 300}, 5);
    RecordingDc dc;
    plot_detail::MatchFrames(dc, {&narrow, &broad});
    ASSERT_NE(narrow.m_rcPlot.Width(), broad.m_rcPlot.Width());
    EXPECT_EQ(narrow.m_xPadDecades, 1);
    EXPECT_EQ(narrow.GetXAxisMin(), broad.GetXAxisMin());
    EXPECT_EQ(narrow.XDivisions(), broad.XDivisions());
    for (CPlotFrame* f : {&narrow, &broad}) {
      dc.Clear();
      f->Draw(dc, false, kDcBlack, "");
      EXPECT_EQ(plottest::TickLabelFaults(dc.Records(), *f), "");
    }
  }
}

TEST(PlotFrameDraw, ALongTitleIsMadeSmallerButNeverCut) {
  // A noise graph's title with its average, in a third of a 1600 pixel page.
  CPlotFrame f;
  ASSERT_TRUE(f.SetRange(1, 1e5, 1, 1e4, true, true, true, false, 0, 0));
  f.m_title = "Ex Short Circuit Noise";
  const std::string note = " (Avg=2014.6nV/rtHz)";
  for (const DcRect& cell : {DcRect{0, 0, 533, 440}, DcRect{0, 0, 300, 200}}) {
    SCOPED_TRACE(cell.right);
    f.SetLayout(cell, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, note);
    const DcRecord* title = dc.FindText(f.m_title + note);
    ASSERT_NE(title, nullptr);
    EXPECT_GE(EmPixels(*title), 9);
    // The whole text lies inside the box it is drawn in (or is not clipped)
    // and inside the frame's cell.
    const DcRect box = RecordingDc::TextBox(*title);
    if ((title->format & DcFormat::NoClip) == 0) {
      EXPECT_GE(box.left, title->points[0].x);
      EXPECT_LE(box.right, title->points[1].x);
    }
    EXPECT_GE(box.left, cell.left);
    EXPECT_LE(box.right, cell.right);
  }
}

TEST(PlotFrameDraw, SymbolsFollowTheCurveIndexAndDisabledPointsAreGrey) {
  CPlotFrame f = PageFrame(1, 1000, true);
  f.m_curves.assign(8, {});
  for (int c = 0; c < 8; ++c) f.m_curves[c].emplace_back(true, 10.0 * (c + 1), 100, 0);
  f.m_curves[0].emplace_back(false, 5000, 10, 5);
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");

  struct Shape {
    DcOp op;
    size_t points;
    int figures;
  };
  const Shape shapes[] = {{DcOp::Rectangle, 2, 1}, {DcOp::Ellipse, 2, 1}, {DcOp::Polygon, 4, 1},
                          {DcOp::Polygon, 3, 1},   {DcOp::Polygon, 3, 1}, {DcOp::Rectangle, 2, 2},
                          {DcOp::Rectangle, 2, 1}};
  // The first curve's symbols are filled; those of the others are outlined,
  // so that a point of the first curve under them stays in sight.
  for (int c = 0; c < 7; ++c) {
    SCOPED_TRACE(c);
    int filled = 0;
    int outlined = 0;
    for (const DcRecord& r : dc.Records()) {
      if (r.op == DcOp::Line || r.pen.color != g_plotColours[c]) continue;
      EXPECT_EQ(r.op, shapes[c].op);
      EXPECT_EQ(r.points.size(), shapes[c].points);
      filled += r.brush == DcBrush::Solid(g_plotColours[c]);
      outlined += r.brush == DcBrush::Hollow();
    }
    // Curve 7 takes the shape and colour of curve 0 again, outlined.
    EXPECT_EQ(filled, c == 0 ? 1 : 0);
    EXPECT_EQ(outlined, c == 0 ? 1 : shapes[c].figures);
  }

  // The disabled point: grey symbol and grey bar of its own.
  std::vector<DcRecord> grey;
  for (const DcRecord& r : dc.Records()) {
    if (r.pen.color == g_disabledColour) grey.push_back(r);
  }
  ASSERT_EQ(grey.size(), 2u);
  EXPECT_EQ(grey[0].op, DcOp::Rectangle);
  EXPECT_EQ(grey[0].brush, DcBrush::Solid(g_disabledColour));
  EXPECT_EQ(grey[1].op, DcOp::Line);
  EXPECT_LT(grey[1].points[1].y, grey[1].points[0].y);  // from the low end up to the high end

  // The legends show the symbols as the curves have them.
  CPlotFrame legends = PageFrame(1, 1000, true);
  legends.m_legends = {"XY", "YX"};
  RecordingDc ldc;
  legends.Draw(ldc, false, kDcBlack, "");
  std::vector<DcBrush> brushes;
  for (const DcRecord& r : ldc.Records()) {
    if ((r.op == DcOp::Rectangle || r.op == DcOp::Ellipse) && r.points[0].y > legends.m_rcPlot.bottom) {
      brushes.push_back(r.brush);
    }
  }
  EXPECT_EQ(brushes, (std::vector<DcBrush>{DcBrush::Solid(g_plotColours[0]), DcBrush::Hollow()}));

  // Toggling the grey point back on repaints it in its curve colour.
  dc.Clear();
  DcPoint pt;
  ASSERT_TRUE(f.WorldToScreen(5000, 10, pt));
  int c = -1, i = -1;
  ASSERT_TRUE(f.ToggleNearestPoint(dc, c, i, pt));
  EXPECT_EQ(c, 0);
  EXPECT_EQ(i, 1);
  EXPECT_TRUE(f.m_curves[0][1].enabled);
  ASSERT_FALSE(dc.Records().empty());
  EXPECT_EQ(dc.Records().front().brush, DcBrush::Solid(g_plotColours[0]));
}

TEST(PlotFrameDraw, PointsBeyondTheRangesAreMarkedOnTheEdgeTheyLiePast) {
  // x 1 to 100000 Hz reversed (100000 on the left), y 1 to 1000: each point
  // beyond a range is marked on the edge it lies past, where it would stand
  // along that edge, in its curve's colour (grey when disabled), filled for
  // the first curve and outlined for the others.
  CPlotFrame f = PageFrame(1, 1000, true);
  f.m_curves = {{{true, 100, 5000, 0},   // above
                 {true, 100, 0.5, 0},    // below
                 {true, 1e6, 10, 0},     // past 100000 Hz: the left edge
                 {true, 0.5, 10, 0},     // below 1 Hz: the right edge
                 {true, 1e6, 5000, 0},   // past both: the top edge, at its left end
                 {true, 100, 0, 0},      // no place on a log axis: no mark
                 {true, 100, 10, 0}},    // inside: its symbol
                {{false, 0.5, 20, 0}, {true, 1000, 2000, 0}}};
  RecordingDc dc;
  f.Draw(dc, false, kDcBlack, "");
  const auto at = [&](double x, double y) {
    DcPoint pt;
    EXPECT_TRUE(f.WorldToScreen(x, y, pt)) << x << " " << y;
    return pt;
  };
  struct Want {
    char edge;
    DcPoint tip;
    DcColor colour;
    bool filled;
  };
  const Want want[] = {{'t', at(100, 1000), g_plotColours[0], true},  {'b', at(100, 1), g_plotColours[0], true},
                       {'l', at(1e5, 10), g_plotColours[0], true},    {'r', at(1, 10), g_plotColours[0], true},
                       {'t', at(1e5, 1000), g_plotColours[0], true},  {'r', at(1, 20), g_disabledColour, false},
                       {'t', at(1000, 1000), g_plotColours[1], false}};
  const std::vector<plottest::EdgeMark> marks = plottest::EdgeMarks(dc.Records(), f);
  ASSERT_EQ(marks.size(), std::size(want));
  EXPECT_EQ(plottest::PointsBeyondRanges(f), static_cast<int>(std::size(want)));
  for (size_t k = 0; k < marks.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(marks[k].edge, want[k].edge);
    EXPECT_EQ(marks[k].tip, want[k].tip);
    EXPECT_EQ(marks[k].colour, want[k].colour);
    EXPECT_EQ(marks[k].filled, want[k].filled);
  }
  // The point inside is drawn as its square, not as a mark; some points lie
  // within the ranges, so no note.
  const DcPoint inside = at(100, 10);
  const int h = f.m_symbolSize / 2;
  const auto square = std::find_if(dc.Records().begin(), dc.Records().end(), [&](const DcRecord& r) {
    return r.op == DcOp::Rectangle && r.points[0] == DcPoint{inside.x - h, inside.y - h};
  });
  EXPECT_NE(square, dc.Records().end());
  const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const auto& t) { return t.text.rfind("All points", 0) == 0; }),
            0);

  // A curve on the right axis is marked against the right range.
  CPlotFrame strike = PageFrame(-180, 180, false, 8);
  strike.SetRange(1, 1e5, -180, 180, true, false, true, false, 0, 1);
  strike.SetLayout({0, 0, 1000, 800}, 7);
  strike.m_curves = {{{true, 100, 0, 0}}, {{true, 100, 1.5, 0}, {true, 10, 0.5, 0}}};
  strike.m_rightAxis = {false, true};
  dc.Clear();
  strike.Draw(dc, false, kDcBlack, "");
  const std::vector<plottest::EdgeMark> right = plottest::EdgeMarks(dc.Records(), strike);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(right[0].edge, 't');
  DcPoint top;
  ASSERT_TRUE(strike.WorldToScreen(100, 180, top));
  EXPECT_EQ(right[0].tip, top);
}

TEST(PlotFrameDraw, AFrameWhosePointsAllLieOutsideSaysSo) {
  struct Case {
    const char* name;
    std::vector<PlotCurve> curves;
    const char* note;  // null: none
  };
  const Case cases[] = {
      {"all above", {{{true, 100, 5000, 0}, {true, 10, 2e4, 0}}, {{true, 100, 3000, 0}}}, "All points above the range"},
      {"all below", {{{true, 100, 0.5, 0}}, {{false, 10, 0.1, 0}}}, "All points below the range"},
      {"above and beyond the frequencies", {{{true, 100, 5000, 0}, {true, 0.1, 10, 0}}}, "All points outside the range"},
      {"one inside", {{{true, 100, 5000, 0}, {true, 10, 10, 0}}}, nullptr},
      {"nothing an axis can show", {{{true, 100, 0, 0}}}, nullptr},
      {"no points", {{}, {}}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlotFrame f = PageFrame(1, 1000, true);
    f.m_curves = c.curves;
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    const DcRecord* note = nullptr;
    for (const DcRecord& r : dc.Records()) {
      if ((r.op == DcOp::DrawText || r.op == DcOp::TextOut) && r.text.rfind("All points", 0) == 0) note = &r;
    }
    if (c.note == nullptr) {
      EXPECT_EQ(note, nullptr);
      continue;
    }
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, c.note);
    // In the plot area, in readable characters.
    const DcRect box = RecordingDc::TextBox(*note);
    EXPECT_GE(box.left, f.m_rcPlot.left);
    EXPECT_LE(box.right, f.m_rcPlot.right);
    EXPECT_GT(box.top, f.m_rcPlot.top);
    EXPECT_LT(box.bottom, f.m_rcPlot.bottom);
    EXPECT_LE(note->deviceFont.height, -9);
  }
}

TEST(PlotFrameDraw, EveryDecadeIsWrittenByOneRule) {
  // Whatever the axis's other decades, 0.001 to 10000 read as plain
  // numbers and the decades beyond as exponents: a decade reads alike on
  // every axis of every page (1000 on a density axis reaching 1e7 as on a
  // resistivity axis ending at 10000).
  struct Case {
    double yA, yB;
    std::vector<std::string> labels;  // bottom up
  };
  const Case cases[] = {
      {1, 1e5, {"1", "10", "100", "1000", "10000", "1e5"}},
      {100, 1e7, {"100", "1000", "10000", "1e5", "1e6", "1e7"}},
      {1e-6, 10, {"1e-6", "1e-5", "1e-4", "0.001", "0.01", "0.1", "1", "10"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.labels.back());
    CPlotFrame f = PageFrame(c.yA, c.yB, true);
    f.SetLayout({0, 0, 1000, 1400}, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    std::vector<std::string> labels;
    for (const DcRecord& r : dc.Find(DcOp::TextOut)) {
      if (r.font.escapement == 900 && r.font.weight == 700) labels.push_back(r.text);
    }
    EXPECT_EQ(labels, c.labels);
  }
}

// The device box of a symbol record.
DcRect SymbolBox(const DcRecord& r) {
  DcRect b{r.device[0].x, r.device[0].y, r.device[0].x, r.device[0].y};
  for (const DcPoint& p : r.device) {
    b = {std::min(b.left, p.x), std::min(b.top, p.y), std::max(b.right, p.x), std::max(b.bottom, p.y)};
  }
  return b;
}

TEST(PlotFrameDraw, AnOutlineStandsAroundAFilledSymbolAtItsPlace) {
  // XY and YX at the same value, in a 6 x 6 page's frame and a site-curve
  // page's: the YX ring stands around the XY square with room between
  // them, not over its edges (where the two read as one purple square).
  for (const DcRect& cell : {DcRect{0, 0, 213, 115}, DcRect{0, 0, 426, 320}}) {
    SCOPED_TRACE(cell.right);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e5, 1, 1e4, true, true, true, false, 0, 0));
    f.m_curves = {{PlotPoint(true, 100, 100, 0)}, {PlotPoint(true, 100, 100, 0)}};
    f.SetLayout(cell, 1);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    const auto square = std::find_if(dc.Records().begin(), dc.Records().end(), [](const DcRecord& r) {
      return r.op == DcOp::Rectangle && r.brush == DcBrush::Solid(g_plotColours[0]);
    });
    const auto ring = std::find_if(dc.Records().begin(), dc.Records().end(), [](const DcRecord& r) {
      return r.op == DcOp::Ellipse && r.pen.color == g_plotColours[1];
    });
    ASSERT_NE(square, dc.Records().end());
    ASSERT_NE(ring, dc.Records().end());
    const DcRect s = SymbolBox(*square);
    const DcRect o = SymbolBox(*ring);
    // The ring's inside reaches past the square's sides by a pixel at least.
    const int pen = ring->pen.width;
    EXPECT_GE(s.left - (o.left + pen), 1);
    EXPECT_GE((o.right - pen) - s.right, 1);
    EXPECT_GE(s.top - (o.top + pen), 1);
    EXPECT_GE((o.bottom - pen) - s.bottom, 1);
  }
}

TEST(PlotFrameDraw, PointsOnTheBottomEdgeStayClearOfTheXLabels) {
  // A strike frame whose skew and beta are 0, on the bottom edge of their
  // right axis, in frames of a 4 x 4 and a 2 x 2 page: no symbol reaches
  // an x label.
  for (const DcRect& cell : {DcRect{0, 0, 320, 172}, DcRect{0, 0, 640, 345}}) {
    SCOPED_TRACE(cell.right);
    CPlotFrame f;
    f.SetMode(4, false, true, 1, 1e5, -180, 180, 0, 1);
    f.m_legends = {"Strike", "Skew", "Beta"};
    f.m_curves.assign(3, {});
    for (double x = 2; x < 1e5; x *= 3) {
      f.m_curves[0].emplace_back(true, x, 0.0, 0.0);
      f.m_curves[1].emplace_back(true, x, 0.0, 0.0);
      f.m_curves[2].emplace_back(true, x, 0.0, 0.0);
    }
    f.SetLayout(cell, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    std::vector<DcRect> labels;
    for (const plottest::TickText& t : plottest::TickTexts(dc.Records(), f)) {
      if (t.side == 'x') labels.push_back(t.box);
    }
    ASSERT_GE(labels.size(), 2u);
    int symbols = 0;
    for (const DcRecord& r : dc.Records()) {
      if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
      if (r.pen.color != g_plotColours[1] && r.pen.color != g_plotColours[2]) continue;
      const DcRect b = SymbolBox(r);
      if (b.bottom < f.m_rcPlot.bottom) continue;  // a legend's
      ++symbols;
      for (const DcRect& l : labels) {
        EXPECT_FALSE(b.left < l.right && l.left < b.right && b.top < l.bottom && l.top < b.bottom)
            << "a symbol at " << b.left << "," << b.top;
      }
    }
    EXPECT_GT(symbols, 10);
  }
}

TEST(PlotFrameDraw, TheMinorGridIsLighterThanTheMajorGridAndTheData) {
  // Log axes on both sides of a large frame and of a small one: the lines
  // between decades are light grey and solid, lighter than the dotted
  // major lines and the points, never black dots.
  for (const DcRect& page : {DcRect{0, 0, 1000, 800}, DcRect{0, 0, 300, 220}}) {
    SCOPED_TRACE(page.right);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e4, 1, 1000, true, true, true, false, 0, 0));
    f.m_curves = {{PlotPoint(true, 10, 10, 0), PlotPoint(false, 100, 100, 0)}};
    f.m_minorX = f.m_minorY = 1;
    f.SetLayout(page, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    int minor = 0;
    EXPECT_EQ(plottest::GridFaults(dc.Records(), f, minor), "");
    EXPECT_EQ(minor, 8 * 4 + 8 * 3);
  }
}

TEST(PlotFrameDraw, FramesWithoutCurvesAndLineCurves) {
  CPlotFrame none = PageFrame(1, 1000, true);
  none.ClearCurves();
  RecordingDc dc;
  none.Draw(dc, false, kDcBlack, "");
  EXPECT_TRUE(dc.Records().empty());

  // Empty curves still draw the axes and the frame box; a log axis fitted to
  // its data leaves a zero out and draws the rest.
  CPlotFrame f = PageFrame(1, 1000, true);
  f.m_fitData = true;
  f.m_curves[0] = {PlotPoint(true, 10, 0.0, 0), PlotPoint(true, 100, 5000, 0),
                   PlotPoint(true, 1000, 50, 0)};
  f.CalcDataRange(true);
  f.m_lineX = {1, 10, 100};
  f.m_lineY = {{10, 20, 30}, {10, 20}};
  f.Draw(dc, false, kDcBlack, "");
  const std::vector<DcRecord> boxes = dc.Find(DcOp::Rectangle);
  ASSERT_FALSE(boxes.empty());
  EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const DcRecord& r) {
    return r.pen == g_framePen && r.brush.style == DcBrushStyle::Hollow &&
           r.points[0] == DcPoint{f.m_rcPlot.left, f.m_rcPlot.top};
  }));
  EXPECT_EQ(f.GetYAxisMax(), 10000);
  int red = 0;
  for (const DcRecord& r : boxes) red += r.brush == DcBrush::Solid(g_plotColours[0]) ? 1 : 0;
  EXPECT_EQ(red, 2);
  const std::vector<DcRecord> lines = dc.Find(DcOp::Polyline);
  ASSERT_EQ(lines.size(), 1u);  // the line one value short is not drawn
  EXPECT_EQ(lines[0].points.size(), 3u);
  EXPECT_EQ(lines[0].pen.color, g_plotColours[0]);
  EXPECT_EQ(dc.GetPen(), DcPen{});
}

TEST(PlotFrameDraw, TitleBandLegendsStandAboveThePointsOnTheTopEdge) {
  // The site-curve page's coherence frame at 1280 x 800 and 1920 x 1080:
  // coherences of 1 lie on the plot's top edge; the legends in the title
  // band ("MultCohXY", "MultCohYX") stand above their symbols, not on them.
  for (const DcRect& cell : {DcRect{426, 0, 852, 345}, DcRect{640, 0, 1280, 485}}) {
    SCOPED_TRACE(cell.right);
    CPlotFrame f;
    ASSERT_TRUE(f.SetRange(1, 1e4, 0, 1, true, false, true, false, 0, 0));
    f.m_yDivs = 5;
    f.SetTitles("Coherency", "Frequency(Hz)", "Coherency", {"MultCohXY", "MultCohYX", "CohExHy", "CohEyHx"}, "");
    f.m_curves.assign(4, {});
    for (double fr = 2; fr < 1e4; fr *= 1.5) {
      for (PlotCurve& c : f.m_curves) c.emplace_back(true, fr, 1.0, 0.0);
    }
    f.SetLayout(cell, 7);
    RecordingDc dc;
    f.Draw(dc, false, kDcBlack, "");
    std::vector<DcRect> symbols;
    for (const DcRecord& r : dc.Records()) {
      if (r.op != DcOp::Rectangle && r.op != DcOp::Ellipse && r.op != DcOp::Polygon) continue;
      const DcRect b = SymbolBox(r);
      if (b.Width() < 30 && b.top <= f.m_rcPlot.top && b.bottom >= f.m_rcPlot.top) symbols.push_back(b);
    }
    ASSERT_FALSE(symbols.empty());
    for (const char* legend : {"    MultCohXY", "    MultCohYX"}) {
      const DcRecord* r = dc.FindText(legend);
      ASSERT_NE(r, nullptr) << legend;
      const DcRect t = RecordingDc::TextBox(*r);
      for (const DcRect& b : symbols) {
        EXPECT_FALSE(t.left < b.right && b.left < t.right && t.top < b.bottom && b.top < t.bottom)
            << legend << " on a symbol at " << b.left << "," << b.top;
      }
    }
  }
}

}  // namespace
