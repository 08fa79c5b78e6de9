// Impedance and tipper polar pages: diagrams of known tensors and tippers
// held in the axes at angle 0, their curves, labels and cells, the fill's
// choice of frequencies and the grid of cells.
#include "libprs/plot/PolarPlot.h"

#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "support/PlotTestKit.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using plottest::cd;

constexpr double kRad = std::numbers::pi / 180.0;

// A cell 200 x 300 pixels: centre (200, 250), radius 100.
constexpr DcRect kCell{100, 100, 300, 400};
constexpr DcPoint kCentre{200, 250};

// Distance of point j of a curve from the cell's centre, in pixels.
double Radius(const PolarCurve& c, size_t j) {
  return std::hypot(c.x.at(j) - kCentre.x, c.y.at(j) - kCentre.y);
}

CImpTensor Tensor(cd xx, cd xy, cd yx, cd yy) {
  CImpTensor z;
  z.Zxx = xx;
  z.Zxy = xy;
  z.Zyx = yx;
  z.Zyy = yy;
  return z;
}

TEST(PolarDiagram, ImpedanceCurvesOfOneAndTwoDimensionalTensors) {
  // 1-D: |Zxy| is the same in every direction and Zxx vanishes.
  CPolarDiagram oneD(10, 0, Tensor(0, cd(3, 4), cd(-3, -4), 0), true);
  oneD.m_cell = kCell;
  PolarCurve zxy, zxx;
  const DcPoint mark = oneD.MakeImpedanceCurves(zxy, zxx);
  ASSERT_EQ(zxy.x.size(), 120u);
  ASSERT_EQ(zxx.y.size(), 120u);
  for (size_t j = 0; j < 120; ++j) {
    EXPECT_NEAR(Radius(zxy, j), 100, 1.5);
    EXPECT_EQ(zxx.x[j], kCentre.x);
    EXPECT_EQ(zxx.y[j], kCentre.y);
  }
  EXPECT_EQ(mark, (DcPoint{200, 150}));  // angle 0: straight up

  // 2-D with Zxy = 4 and Zyx = -2 in the axes at 0, given as turned to 30
  // degrees: held at 0, |Zxy| is 4 along x (up) and 2 along y (right), Zxx
  // peaks at 45 degrees with |Zxy - (-Zyx)| / 2 = 1; the mark stands at 30.
  CImpTensor turned = Tensor(0, 4, -2, 0);
  turned.Rotate(0, 30);
  CPolarDiagram twoD(10, 30, turned, true);
  EXPECT_NEAR(std::abs(twoD.m_tensor.Zxy - cd(4)), 0, 1e-12);
  EXPECT_NEAR(std::abs(twoD.m_tensor.Zxx), 0, 1e-12);
  twoD.m_cell = kCell;
  const DcPoint mark30 = twoD.MakeImpedanceCurves(zxy, zxx);
  EXPECT_EQ(zxy.y[0], 150);   // theta 0, value 1
  EXPECT_EQ(zxy.x[30], 250);  // theta 90, value 0.5
  EXPECT_EQ(zxy.y[30], 250);
  EXPECT_NEAR(Radius(zxx, 15), 25, 1.5);  // theta 45, value 0.25
  EXPECT_EQ(mark30.x, static_cast<int>(200 + std::sin(30 * kRad) * 100));
  EXPECT_EQ(mark30.y, static_cast<int>(250 - std::cos(30 * kRad) * 100));

  // A zero tensor has no scale: no curves, only the mark.
  CPolarDiagram zero(10, 0, CImpTensor(), true);
  zero.m_cell = kCell;
  zero.MakeImpedanceCurves(zxy, zxx);
  EXPECT_TRUE(zxy.x.empty());
  EXPECT_TRUE(zxx.x.empty());
}

TEST(PolarDiagram, TipperIsHeldInTheAxesAtZero) {
  // Tx = 0.4 i along x (north). The same tipper estimated from the stack
  // turned to 30 degrees is turned back by the diagram.
  CCrossPow stack = plottest::ModelStack({.zxy = cd(2, 2), .zyx = cd(-1, -1), .tx = cd(0, 0.4)});
  stack.Rotate(0, 30);
  const TipperResult t = stack.CalcTipper(ImpRefType{2});
  EXPECT_GT(std::abs(t.Ty), 0.1);  // the turned axes see a y component
  CPolarDiagram d(25, 30, 0, t, false);
  EXPECT_NEAR(d.m_tipper[0], 0, 1e-12);
  EXPECT_NEAR(d.m_tipper[1], 0.4, 1e-12);
  EXPECT_NEAR(d.m_tipper[2], 0, 1e-12);
  EXPECT_NEAR(d.m_tipper[3], 0, 1e-12);

  // |Tx| of the turned axes is 0.4 |cos theta|: a figure eight along x.
  d.m_cell = kCell;
  PolarCurve tx;
  EXPECT_NEAR(d.LargestTipper(), 0.4, 1e-12);
  const DcPoint strike = d.MakeTipperCurves(tx, d.LargestTipper());
  ASSERT_EQ(tx.x.size(), 180u);
  EXPECT_EQ(tx.y[0], 150);
  EXPECT_NEAR(Radius(tx, 45), 0, 1.0);   // 90 degrees
  EXPECT_NEAR(Radius(tx, 90), 100, 1.0);  // 180 degrees
  EXPECT_NEAR(Radius(tx, 30), 50, 1.0);   // 60 degrees
  EXPECT_EQ(strike, (DcPoint{200, 152}));  // strike 0 at 0.98 R

  // Half the tipper at that scale draws at half the radius.
  d.MakeTipperCurves(tx, 0.8);
  EXPECT_NEAR(Radius(tx, 90), 50, 1.0);

  CPolarDiagram none(25, 0, 0, TipperResult{}, true);
  EXPECT_EQ(none.LargestTipper(), 0.0);
  none.MakeTipperCurves(tx, 0.0);
  EXPECT_TRUE(tx.x.empty());
}

TEST(PolarDiagram, CellWithBorderLabelMarkAndCurves) {
  struct Case {
    double freq;
    bool enabled;
    const char* label;
  };
  const Case cases[] = {{100, true, "100 Hz"},  {2.5, true, "2.5 Hz"},   {3.0, false, "3 Hz"},
                        {0.5, true, "0.5 Hz"},  {0.05, true, "0.05 Hz"}, {0.0123, true, "0.012 Hz"},
                        {12.6, true, "13 Hz"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CPolarDiagram d(c.freq, 0, Tensor(cd(1, 0), cd(3, 4), cd(-3, -4), 0), c.enabled);
    d.m_cell = kCell;
    RecordingDc dc;
    const DcPen red{DcPenStyle::Dot, 1, DcColor(255, 0, 0)};
    const DcPen blue{DcPenStyle::Dot, 1, DcColor(0, 0, 255)};
    d.DrawImpedanceCell(dc, &red, &blue);
    const DcRecord* label = dc.FindText(c.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->points[0], (DcPoint{110, 110}));
    EXPECT_EQ(label->textColor, c.enabled ? kDcBlack : kDcLightGray);
    const auto lines = dc.Find(DcOp::Line);
    ASSERT_EQ(lines.size(), 4u);  // the border
    EXPECT_EQ(lines[0].points[0], (DcPoint{100, 100}));
    EXPECT_EQ(lines[3].points[1], (DcPoint{100, 100}));
    const auto marks = dc.Find(DcOp::Ellipse);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].points[0], (DcPoint{197, 147}));
    const auto curves = dc.Find(DcOp::Polyline);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0].pen, red);
    EXPECT_EQ(curves[1].pen, blue);
    ASSERT_EQ(curves[0].points.size(), 121u);  // closed
    EXPECT_EQ(curves[0].points.front(), curves[0].points.back());
    EXPECT_EQ(dc.GetPen(), DcPen{});
  }
  // A null pen leaves its curve out; the tipper cell marks no strike.
  CPolarDiagram d(10, 0, Tensor(0, cd(3, 4), cd(-3, -4), 0), true);
  d.m_cell = kCell;
  RecordingDc dc;
  d.DrawImpedanceCell(dc, nullptr, nullptr);
  EXPECT_TRUE(dc.Find(DcOp::Polyline).empty());
  TipperResult t;
  t.Tx = cd(0.2, 0);
  CPolarDiagram tip(10, 0, 45, t, true);
  tip.m_cell = kCell;
  dc.Clear();
  tip.DrawTipperCell(dc, nullptr, 0.2);
  // Its one circle is the circle of radius R, not a mark at the strike.
  const auto circles = dc.Find(DcOp::Ellipse);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].points[0], (DcPoint{100, 150}));
  EXPECT_EQ(circles[0].points[1], (DcPoint{300, 350}));
  EXPECT_EQ(dc.Find(DcOp::Line).size(), 4u);
}

TEST(PolarPlot, TheTipperCellsDrawTheCircleTheirScaleNames) {
  // "R: |T|=0.14": every cell draws the circle of radius R round its
  // diagram's centre, on which the curve of a |Tx| of 0.14 reaches it, in
  // a grey lighter than the curve and than the cell's texts, and under the
  // curve, which it never hides.
  TipperResult real;
  real.Tx = cd(0.14, 0);
  TipperResult half;
  half.Tx = cd(0, 0.07);
  for (const DcRect& window : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
    SCOPED_TRACE(window.right);
    CPolarPlot page;
    page.m_title = "A01";
    for (int k = 0; k < 12; ++k) {
      page.m_diagrams.emplace_back(1000.0 / std::pow(2.0, k), 0, 0, k % 2 == 0 ? real : half, true);
    }
    RecordingDc dc;
    page.DrawTipper(dc, window);
    const std::vector<DcRecord>& records = dc.Records();
    for (const CPolarDiagram& d : page.m_diagrams) {
      SCOPED_TRACE(d.m_freq);
      const DcPoint centre{(d.m_disc.left + d.m_disc.right) / 2, (d.m_disc.top + d.m_disc.bottom) / 2};
      const double r = d.m_disc.Width() / 2.0;
      ASSERT_GT(r, 20.0);
      size_t circle = records.size(), curve = records.size();
      for (size_t i = 0; i < records.size(); ++i) {
        const DcRecord& rec = records[i];
        if (rec.op == DcOp::Ellipse && d.m_cell.Contains(rec.points[0])) circle = i;
        if (rec.op == DcOp::Polyline && d.m_cell.Contains(rec.points[0])) curve = i;
      }
      ASSERT_LT(circle, records.size()) << "no circle";
      ASSERT_LT(curve, records.size());
      const DcRecord& c = records[circle];
      EXPECT_NEAR((c.points[0].x + c.points[1].x) / 2.0, centre.x, 1.0);
      EXPECT_NEAR((c.points[0].y + c.points[1].y) / 2.0, centre.y, 1.0);
      EXPECT_NEAR((c.points[1].x - c.points[0].x) / 2.0, r, 1.0);
      EXPECT_NEAR((c.points[1].y - c.points[0].y) / 2.0, r, 1.0);
      EXPECT_EQ(c.brush.style, DcBrushStyle::Hollow);
      EXPECT_LT(circle, curve) << "the circle is drawn over the curve";
      // Light: each channel above the curve's and the texts' black.
      const DcColor light = c.pen.color;
      EXPECT_GE(std::min({light.r, light.g, light.b}), 160);
      EXPECT_LT(std::max({light.r, light.g, light.b}), 255);
      EXPECT_EQ(light.r, light.g);
      // The curve of the cell whose |Tx| is the scale reaches the circle;
      // that of half of it half way.
      double most = 0.0;
      for (const DcPoint& p : records[curve].points) most = std::max(most, std::hypot(p.x - centre.x, p.y - centre.y));
      EXPECT_NEAR(most, std::abs(d.m_tipper[0]) + std::abs(d.m_tipper[1]) > 0.1 ? r : r / 2.0, 1.5);
    }
  }
}

TEST(PolarPlot, TipperCellsShareOneScaleAndSayIt) {
  // A real tipper of 0.14 along x beside one that is noise near 0: the
  // noise draws small, and every cell states the scale, the largest |T|.
  TipperResult real;
  real.Tx = cd(0.14, 0);
  TipperResult noise;
  noise.Tx = cd(0, 0.002);
  noise.Ty = cd(0.001, 0);
  CPolarPlot page;
  page.m_diagrams = {CPolarDiagram(100, 0, 0, real, true), CPolarDiagram(10, 0, 0, noise, true)};
  RecordingDc dc;
  page.DrawTipper(dc, {0, 0, 1000, 500});
  const std::vector<DcRecord> curves = dc.Find(DcOp::Polyline);
  ASSERT_EQ(curves.size(), 2u);
  // The largest distance of each curve from its circle's centre.
  const auto reach = [&](size_t k) {
    const DcRect& disc = page.m_diagrams[k].m_disc;
    const DcPoint centre{(disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2};
    double most = 0.0;
    for (const DcPoint& p : curves[k].points) most = std::max(most, std::hypot(p.x - centre.x, p.y - centre.y));
    return most;
  };
  const DcRect& first = page.m_diagrams[0].m_disc;
  const double r = first.Width() / 2;
  EXPECT_NEAR(reach(0), r, 1.0);
  EXPECT_LE(reach(1), r * std::hypot(0.002, 0.001) / 0.14 + 1.0);
  // Each cell states the scale under its frequency label.
  int scales = 0;
  for (const DcRecord& t : dc.Find(DcOp::TextOut)) {
    if (t.text != "R: |T|=0.14") continue;
    ++scales;
    EXPECT_TRUE(page.m_diagrams[0].m_cell.Contains(t.points[0]) || page.m_diagrams[1].m_cell.Contains(t.points[0]));
  }
  EXPECT_EQ(scales, 2);
}

TEST(PolarPlot, TipperNoiseAloneDrawsSmall) {
  // A site without a tipper: every frequency's |T| is noise of a few
  // thousandths. The circle stands for a |T| of 0.1, which the cells say,
  // and the noise stays a small trace near the centre instead of filling
  // every cell as a real tipper would.
  TipperResult noise;
  noise.Tx = cd(0.0037, 0);
  TipperResult less;
  less.Tx = cd(0, 0.002);
  CPolarPlot page;
  page.m_diagrams = {CPolarDiagram(100, 0, 0, noise, true), CPolarDiagram(10, 0, 0, less, true)};
  RecordingDc dc;
  page.DrawTipper(dc, {0, 0, 1280, 800});
  const std::vector<DcRecord> curves = dc.Find(DcOp::Polyline);
  ASSERT_EQ(curves.size(), 2u);
  for (size_t k = 0; k < 2; ++k) {
    const DcRect& disc = page.m_diagrams[k].m_disc;
    const DcPoint centre{(disc.left + disc.right) / 2, (disc.top + disc.bottom) / 2};
    double most = 0.0;
    for (const DcPoint& p : curves[k].points) most = std::max(most, std::hypot(p.x - centre.x, p.y - centre.y));
    EXPECT_LE(most, disc.Width() / 2 * 0.0037 / 0.1 + 1.5) << k;
  }
  int scales = 0;
  for (const DcRecord& t : dc.Find(DcOp::TextOut)) scales += t.text == "R: |T|=0.10";
  EXPECT_EQ(scales, 2);
}

TEST(PolarPlot, CirclesStayClearOfTheirCellsBordersAndTexts) {
  // Twenty-four frequencies of a 1-D tensor (|Zxy| a full circle) and of a
  // tipper whose |Tx| reaches the circle along x: no curve point, and no
  // angle mark, meets the cell's border or a text of its cell.
  TipperResult t;
  t.Tx = cd(0.1, 0.05);
  t.Ty = cd(0.02, 0);
  for (const bool tipper : {false, true}) {
    for (const DcRect& window : plottest::kWindows) {
      SCOPED_TRACE(testing::Message() << (tipper ? "tipper" : "impedance") << " at " << window.right);
      CPolarPlot page;
      page.m_title = "A01";
      for (int k = 0; k < 24; ++k) {
        const double f = 1000.0 / std::pow(1.5, k);
        page.m_diagrams.push_back(tipper ? CPolarDiagram(f, 0, 0, t, true)
                                         : CPolarDiagram(f, 0, Tensor(0, cd(3, 4), cd(-3, -4), 0), true));
      }
      RecordingDc dc;
      if (tipper) {
        page.DrawTipper(dc, window);
      } else {
        page.DrawImpedance(dc, window);
      }
      const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
      std::vector<DcPoint> points;
      for (const DcRecord& r : dc.Find(DcOp::Polyline)) points.insert(points.end(), r.points.begin(), r.points.end());
      for (const DcRecord& r : dc.Find(DcOp::Ellipse)) points.insert(points.end(), r.points.begin(), r.points.end());
      ASSERT_GT(points.size(), 24u * 100u);
      for (const CPolarDiagram& d : page.m_diagrams) {
        const DcRect& cell = d.m_cell;
        for (const DcPoint& p : points) {
          if (!cell.Contains(p)) continue;
          ASSERT_GE(p.x, cell.left + 3) << d.m_freq;
          ASSERT_LE(p.x, cell.right - 3) << d.m_freq;
          ASSERT_GE(p.y, cell.top + 3) << d.m_freq;
          ASSERT_LE(p.y, cell.bottom - 3) << d.m_freq;
          for (const RecordingDc::Text& text : texts) ASSERT_FALSE(text.box.Contains(p)) << text.text;
        }
      }
    }
  }
}

TEST(PolarPlot, TheCirclesOfARowStandOnOneLine) {
  // Labels of different lengths ("158 Hz", "97 Hz", "0.61 Hz") in one row:
  // every circle of a row stands at the same height and is as large, every
  // circle of a column at the same place across, on both pages and both
  // windows.
  TipperResult t;
  t.Tx = cd(0.1, 0.05);
  for (const bool tipper : {false, true}) {
    for (const DcRect& window : {DcRect{0, 0, 1280, 690}, DcRect{0, 0, 1920, 970}}) {
      SCOPED_TRACE(testing::Message() << (tipper ? "tipper" : "impedance") << " at " << window.right);
      CPolarPlot page;
      page.m_title = "A01";
      for (int k = 0; k < 20; ++k) {
        const double f = 1000.0 / std::pow(1.6, k);
        page.m_diagrams.push_back(tipper ? CPolarDiagram(f, 0, 0, t, true)
                                         : CPolarDiagram(f, 0, Tensor(0, cd(3, 4), cd(-3, -4), 0), true));
      }
      RecordingDc dc;
      if (tipper) {
        page.DrawTipper(dc, window);
      } else {
        page.DrawImpedance(dc, window);
      }
      for (const CPolarDiagram& a : page.m_diagrams) {
        for (const CPolarDiagram& b : page.m_diagrams) {
          EXPECT_EQ(a.m_disc.Width(), b.m_disc.Width()) << a.Label() << " and " << b.Label();
          if (a.m_cell.top == b.m_cell.top) {
            EXPECT_EQ(a.m_disc.top - a.m_cell.top, b.m_disc.top - b.m_cell.top) << a.Label() << " and " << b.Label();
          }
          if (a.m_cell.left == b.m_cell.left) {
            EXPECT_EQ(a.m_disc.left - a.m_cell.left, b.m_disc.left - b.m_cell.left) << a.Label() << " and " << b.Label();
          }
        }
      }
    }
  }
}

TEST(PolarPlot, TheImpedancePageNamesItsCurves) {
  for (const DcRect& window : plottest::kWindows) {
    SCOPED_TRACE(window.right);
    CPolarPlot page;
    page.m_title = "A01 LocE (45.50000, 7.25000)--SN:21; 2024-03-05 10:00 UTC";
    page.m_diagrams.assign(24, CPolarDiagram(10, 0, Tensor(0, 1, -1, 0), true));
    RecordingDc dc;
    page.DrawImpedance(dc, window);
    // In the title line, right of the title, each after a stretch of its
    // curve's pen: red |Zxy|, blue |Zxx|.
    const DcRecord* title = dc.FindText("Impedance Polars:  " + page.m_title);
    ASSERT_NE(title, nullptr);
    const DcRect titleBox = RecordingDc::TextBox(*title);
    const int strip = static_cast<int>(0.06 * window.Height());
    const std::vector<DcRecord> lines = dc.Find(DcOp::Line);
    const DcPen* pens[] = {&page.m_redPen, &page.m_bluePen};
    int last = titleBox.right;
    for (size_t i = 0; i < 2; ++i) {
      const std::string name = i == 0 ? "|Zxy|" : "|Zxx|";
      SCOPED_TRACE(name);
      const DcRecord* r = dc.FindText(name);
      ASSERT_NE(r, nullptr);
      const DcRect box = RecordingDc::TextBox(*r);
      EXPECT_GT(box.left, last);
      EXPECT_LE(box.right, window.right);
      EXPECT_GE(box.top, window.top);
      EXPECT_LE(box.bottom, strip);
      last = box.right;
      const auto stretch = std::find_if(lines.begin(), lines.end(), [&](const DcRecord& l) {
        return l.pen == *pens[i] && l.points[1].x < box.left && l.points[1].x > box.left - 10 &&
               l.points[0].y == l.points[1].y && l.points[0].y > box.top && l.points[0].y < box.bottom;
      });
      EXPECT_NE(stretch, lines.end());
    }
  }
}

// A site of four records: 100 Hz from a stack turned to 30 degrees, 50 Hz
// with nothing, 25 Hz a stored tensor with its PhsY flag off, 12.5 Hz a
// stored tensor.
CMtStn PolarSite() {
  CMtStn site;
  CMtFreq first(100.0);
  first.m_crossPow = plottest::ModelStack({.zxy = cd(4, 4), .zyx = cd(-2, -2)});
  first.m_angle = first.m_crossPow.Rotate(0, 30);
  site.m_freqs.push_back(first);
  site.m_freqs.emplace_back(50.0);
  site.m_freqs.push_back(CMtFreq(Tensor(0, cd(1, 1), cd(-1, -1), 0), 25, 0));
  site.m_freqs.back().m_bPhsY = false;
  site.m_freqs.push_back(CMtFreq(Tensor(0, cd(2, 1), cd(-1, -2), 0), 12.5, 0));
  return site;
}

TEST(PolarPlot, FillShowsTheFrequenciesWithData) {
  std::vector<CMtStn> sites{PolarSite()};
  CMtStn& site = sites[0];
  CPolarPlot page;
  ASSERT_TRUE(page.Fill(sites, 0, "S", ImpRefType{2}, false));
  EXPECT_EQ(page.m_siteIndex, 0);
  ASSERT_EQ(page.m_diagrams.size(), 2u);
  EXPECT_EQ(page.m_diagrams[0].m_freq, 100);
  EXPECT_EQ(page.m_diagrams[0].m_angle, 30);
  // The stack's estimate, held in the axes at 0.
  EXPECT_NEAR(std::abs(page.m_diagrams[0].m_tensor.Zxy - cd(4, 4)), 0, 1e-9);
  EXPECT_NEAR(std::abs(page.m_diagrams[0].m_tensor.Zxx), 0, 1e-9);
  EXPECT_EQ(page.m_diagrams[1].m_freq, 12.5);

  ASSERT_TRUE(page.Fill(sites, 0, "S", ImpRefType{2}, true));
  ASSERT_EQ(page.m_diagrams.size(), 3u);
  EXPECT_EQ(page.m_diagrams[1].m_freq, 25);
  EXPECT_FALSE(page.m_diagrams[1].m_enabled);
  EXPECT_TRUE(page.m_diagrams[2].m_enabled);

  for (CMtFreq& f : site.m_freqs) f.m_bRhoX = false;
  site.m_enabled = false;
  EXPECT_FALSE(page.Fill(sites, 0, "S", ImpRefType{2}, false));
  EXPECT_TRUE(page.m_diagrams.empty());
  EXPECT_FALSE(page.m_siteEnabled);
}

TEST(PolarPlot, GridOfCellsUnderTheTitleLine) {
  struct Case {
    int n, rows, cols;
  };
  const Case cases[] = {{1, 1, 1}, {3, 1, 3}, {4, 2, 2}, {7, 2, 4}, {10, 3, 4}, {36, 6, 6}, {37, 6, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    int rows = 0, cols = 0;
    CPolarPlot::GetGrid(c.n, rows, cols);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(cols, c.cols);
  }

  // Seven diagrams on a 1200 x 1000 page with a title: two rows of four
  // cells 300 x 470 under the 60-pixel title line, the last cell empty.
  CPolarPlot page;
  page.m_diagrams.assign(7, CPolarDiagram(10, 0, Tensor(0, 1, -1, 0), true));
  page.m_title = "S";
  page.m_siteEnabled = false;
  RecordingDc dc;
  page.DrawImpedance(dc, {0, 0, 1200, 1000});
  const DcRecord* title = dc.FindText("Impedance Polars:  S (Disabled)");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->textColor, DcColor(255, 0, 0));
  EXPECT_EQ(page.m_diagrams[0].m_cell, (DcRect{0, 60, 300, 530}));
  EXPECT_EQ(page.m_diagrams[6].m_cell, (DcRect{600, 530, 900, 1000}));
  EXPECT_EQ(dc.Find(DcOp::Ellipse).size(), 7u);

  page.m_title.clear();
  page.m_siteEnabled = true;
  page.m_diagrams.resize(1);
  dc.Clear();
  page.DrawTipper(dc, {0, 0, 1200, 1000});
  EXPECT_EQ(page.m_diagrams[0].m_cell, (DcRect{0, 0, 1200, 1000}));
  EXPECT_EQ(dc.FindText("Tipper Polars:  "), nullptr);

  // Without diagrams only the title line is drawn.
  page.m_diagrams.clear();
  page.m_title = "T";
  dc.Clear();
  page.DrawTipper(dc, {0, 0, 1200, 1000});
  EXPECT_NE(dc.FindText("Tipper Polars:  T"), nullptr);
  EXPECT_EQ(dc.Records().size(), 1u);
}

}  // namespace
