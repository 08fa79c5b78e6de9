// The view's window on the offscreen platform: the site curves of a
// processed recording (kept as a PNG in the build folder), edit clicks that
// repaint their point in the back buffer, the rubber rectangle and the
// dragged profile line as overlays, and the keys.
#include <gtest/gtest.h>

#include <QTest>

#include <random>

#include "App/core/Zr7ProView.h"
#include "App/ui/ViewWidget.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "support/DocTestKit.h"
#include "support/QtTestApp.h"
#include "support/PlotTestKit.h"
#include "support/SynthSite.h"

namespace {

namespace fs = std::filesystem;

constexpr QRgb kGrey = 0xFFC0C0C0;
// A rejected segment of the stack page: a grey that stands out from the grid.
constexpr QRgb kRejectedGrey = 0xFF707070;
constexpr QRgb kBlack = 0xFF000000;

// A two-mode earth: XY 100 ohm.m over a 10 ohm.m conductor over 300 ohm.m,
// YX a 1000 ohm.m half-space, so that the two curves lie apart.
tsgen::MtModel TwoModeEarth() {
  tsgen::MtModel model;
  model.rho = {100.0, 10.0, 300.0};
  model.thickness = {300.0, 1000.0};
  model.rhoYx = {1000.0};
  return model;
}

// A site recorded for 30 s at 6 kHz by a box with induction coils over that
// earth, processed as "MT Process..." does with local E reference.
CMtStn ProcessedSite(const fs::path& dir) {
  tsgen::MtSiteSpec spec;
  spec.model = TwoModeEarth();
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  item.local = synth::WriteBox(dir / "data", synth::FieldBox(6000, 6000, 30, 21), spec, dir / "cal");
  CMtStn site;
  std::mt19937 rng(3);
  EXPECT_EQ(site.ProcessTs({item}, (dir / "cal").string(), RefChoice{1}, {.hasHz = true, .rng = &rng}), "");
  site.FixPhaseQuadrant();
  return site;
}

// The document and view in a window of the given size, shown offscreen.
struct Window {
  explicit Window(int width = 1600, int height = 1000) : view(f.doc), widget(view, nullptr, nullptr, nullptr) {
    widget.resize(width, height);
    widget.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }
  QImage Shown() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  QPoint PointAt(int curve, int i) const {
    const CPlotFrame& rho = f.doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
    const PlotPoint& p = rho.m_curves.at(static_cast<size_t>(curve)).at(static_cast<size_t>(i));
    DcPoint pt;
    EXPECT_TRUE(rho.WorldToScreen(p.x, p.y, pt));
    return {pt.x, pt.y};
  }
  DocFixture f;
  CZr7ProView view;
  ViewWidget widget;
};

// Three sites from west to east on the site map, mouse editing on, drawn.
CZr7ProDoc& ShowThreeSitesOnTheMap(Window& w) {
  CZr7ProDoc& doc = w.f.doc;
  doc.Work().SetSites({MakeSite("A", 45.0, 7.0, 1), MakeSite("B", 45.0, 7.01, 1), MakeSite("C", 45.0, 7.02, 1)});
  doc.m_bMouseEdit = true;
  doc.ShowMode(DisplayMode{9});
  w.widget.Invalidate();
  w.widget.UpdateBuffer();
  return doc;
}

TEST(ViewWindow, ShowsTheSiteCurvesOfAProcessedRecording) {
  TestApp();
  zr7test::TempDir dir;
  Window w;
  const tsgen::MtModel model = TwoModeEarth();
  w.f.doc.Work().SetSites({ProcessedSite(dir.path())});
  ASSERT_GE(w.f.doc.Sites()[0].m_freqs.size(), 20u);
  w.view.Invalidate();
  const QImage shot = w.Shown();
  const fs::path png = zr7test::BinaryDir() / "view-site-curves.png";
  EXPECT_TRUE(shot.save(QString::fromStdString(png.string()), "PNG")) << png;

  // Every point of both resistivity curves sits where the frame's own mapping
  // puts it, in its curve's colour: XY red squares, filled; YX blue circles,
  // outlined around the point, wider than a square, so that one around a
  // square stands apart from it.
  const CPlotFrame& rho = w.f.doc.m_curvePlot.m_frames[CMtCurvePlot::kRho];
  ASSERT_EQ(rho.m_curves.size(), 2u);
  int mapped = 0;
  const int h = rho.HollowHalf();
  ASSERT_GT(h, rho.m_symbolSize / 2 + 1);
  for (int c = 0; c < 2; ++c) {
    const QRgb colour = c == 0 ? kRed : kBlue;
    for (const PlotPoint& p : rho.m_curves[static_cast<size_t>(c)]) {
      DcPoint pt;
      if (!rho.WorldToScreen(p.x, p.y, pt)) continue;
      ++mapped;
      if (c == 0) {
        EXPECT_EQ(shot.pixel(pt.x, pt.y), colour) << "curve " << c << " at " << p.x << " Hz";
        continue;
      }
      // The circle's top, bottom, left and right.
      int ring = 0;
      for (const QPoint q : {QPoint(pt.x, pt.y - h), QPoint(pt.x, pt.y + h), QPoint(pt.x - h, pt.y), QPoint(pt.x + h, pt.y)}) {
        for (int d = -1; d <= 1; ++d) {
          ring += shot.pixel(q.x() + (q.y() == pt.y ? d : 0), q.y() + (q.x() == pt.x ? d : 0)) == colour ? 1 : 0;
        }
      }
      EXPECT_GE(ring, 4) << "curve " << c << " at " << p.x << " Hz";
    }
  }
  EXPECT_EQ(mapped, static_cast<int>(rho.m_curves[0].size() + rho.m_curves[1].size()));
  // And they are the earth's: within 10 % of the model's apparent
  // resistivity (the top target reads a few per cent low through the box's
  // anti-alias filter).
  for (int c = 0; c < 2; ++c) {
    for (const PlotPoint& p : rho.m_curves[static_cast<size_t>(c)]) {
      const tsgen::RhoPhase want = tsgen::ModelRhoPhase(model, p.x);
      EXPECT_NEAR(p.y / (c == 0 ? want.rhoXy : want.rhoYx), 1.0, 0.1) << "curve " << c << " at " << p.x << " Hz";
    }
  }
}

TEST(ViewWindow, ShowsTheStackPageOfAProcessedRecording) {
  TestApp();
  zr7test::TempDir dir;
  Window w(1200, 900);
  CZr7ProDoc& doc = w.f.doc;
  tsgen::MtSiteSpec spec;
  spec.model = TwoModeEarth();
  spec.instrument = synth::FieldInstrument();
  TsDatasetItem item;
  item.local = synth::WriteBox(dir.path() / "data", synth::FieldBox(6000, 6000, 10, 21), spec, dir.path() / "cal");
  CMtStn site;
  std::mt19937 rng(3);
  ASSERT_EQ(site.ProcessTs({item}, (dir.path() / "cal").string(), RefChoice{1}, {.hasHz = true, .keepSegments = true, .rng = &rng}), "");
  doc.Work().SetSites({site});
  w.widget.Invalidate();
  w.widget.UpdateBuffer();
  QTest::mouseClick(&w.widget, Qt::LeftButton, Qt::ControlModifier, w.PointAt(0, 4));
  ASSERT_EQ(ToInt(doc.m_nDisplayMode), 200);
  CStackPlot& page = doc.m_stackPlot;
  ASSERT_FALSE(page.m_segMasks.empty());
  ASSERT_GE(page.m_segMasks[0].size(), 4u);
  // Segment 2 rejected by a right click on its phase point.
  w.widget.UpdateBuffer();
  const auto pixel = [&page](int frame, int c, int j) {
    const CPlotFrame& f = page.m_frames[static_cast<size_t>(frame)];
    const PlotPoint& p = f.m_curves.at(static_cast<size_t>(c)).at(static_cast<size_t>(j));
    DcPoint pt;
    EXPECT_TRUE(f.WorldToScreen(p.x, p.y, pt));
    return QPoint(pt.x, pt.y);
  };
  QTest::mouseClick(&w.widget, Qt::RightButton, {}, pixel(CStackPlot::kPhase, 0, 2));
  EXPECT_FALSE(page.m_segMasks[0][2]);
  w.view.Invalidate();
  const QImage shot = w.Shown();
  const fs::path png = zr7test::BinaryDir() / "view-stack-page.png";
  EXPECT_TRUE(shot.save(QString::fromStdString(png.string()), "PNG")) << png;

  // The title names the frequency and file; the kept segments in their
  // curve colours (the YX curve, drawn later, may cover the XY one), the
  // rejected one dark grey in every frame.
  EXPECT_EQ(page.m_title.rfind("Freq: " + DoubleToString(page.m_freq, 3, false) + " Hz;   Start Time: ", 0), 0u);
  for (int frame = 0; frame < 4; ++frame) {
    EXPECT_EQ(shot.pixel(pixel(frame, 0, 2)), kRejectedGrey) << "frame " << frame;
    for (const int j : {0, 1, 3}) {
      const QRgb shown = shot.pixel(pixel(frame, 0, j));
      EXPECT_TRUE(shown == kRed || shown == kBlue) << "frame " << frame << " segment " << j;
    }
  }
}

TEST(ViewWindow, AnEditClickGreysItsPointInTheBackBuffer) {
  TestApp();
  Window w(1000, 700);
  w.f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 4)});
  w.f.doc.m_bMouseEdit = true;
  w.widget.Invalidate();
  w.widget.UpdateBuffer();
  const QPoint p = w.PointAt(0, 2);
  EXPECT_EQ(w.Shown().pixel(p), kRed);
  QTest::mouseClick(&w.widget, Qt::LeftButton, {}, p);
  EXPECT_FALSE(w.f.doc.Sites()[0].m_freqs[2].m_bRhoX);
  EXPECT_EQ(w.widget.Buffer().pixel(p), kGrey);  // drawn over, not repainted
  EXPECT_EQ(w.Shown().pixel(p), kGrey);

  // The sites change and the window is told, but no paint has come yet: the
  // click still meets the page of the new sites.
  w.f.doc.Work().SetSites({MakeSite("B", 45.6, 7.3, 4), MakeSite("C", 45.7, 7.3, 4)});
  w.widget.Invalidate();
  QTest::mouseClick(&w.widget, Qt::LeftButton, {}, p);
  EXPECT_FALSE(w.f.doc.Sites()[0].m_freqs[2].m_bRhoX);
  EXPECT_EQ(w.widget.Buffer().pixel(p), kGrey);
}

// A click turns a point on only where the rule of what a point can be takes
// it: the point stays off, grey in the window, and the user is told why. So
// does the other element's point that a double click turns on, and a point
// that a right click's quarter turn fills with a value no measurement gives.
TEST(ViewWindow, AnEditClickTurnsOnOnlyWhatTheRuleTakes) {
  TestApp();
  using Gesture = void (*)(Window&);
  struct Case {
    const char* what;
    void (*spoil)(CMtStn&);
    Gesture gesture;
    int curve;  // the record's point that stays off (0 XY, 1 YX)
    const char* named;
  } cases[] = {
      {"a click on an error bar beyond the bounds",
       [](CMtStn& s) {
         s.m_freqs[2].m_tensor.VarZxy = 1e30;
         s.m_freqs[2].m_bRhoX = s.m_freqs[2].m_bPhsX = false;
       },
       [](Window& w) { QTest::mouseClick(&w.widget, Qt::LeftButton, {}, w.PointAt(0, 2)); }, 0,
       "1 point beyond what a measurement can give stays off (the XY apparent resistivity at 2.5000e+01 Hz)"},
      {"a click on a stack summed from a damaged segment",
       [](CMtStn& s) {
         s.m_impRefType = ImpRefType::LocalH;
         plottest::Model m{};
         m.zxy = plottest::Z45(0.1, 25.0);
         m.zyx = -plottest::Z45(0.4, 25.0);
         CMtFreq& r = s.m_freqs[2];
         r.m_crossPow = plottest::ModelStack(m);
         r.m_crossPow.Weight = 10.0;
         r.m_crossPow.Matrix[ChannelSlot::Ex][ChannelSlot::Ex] = -1e9;  // a power below 0
         r.m_bRhoX = r.m_bPhsX = false;
       },
       [](Window& w) { QTest::mouseClick(&w.widget, Qt::LeftButton, {}, w.PointAt(0, 2)); }, 0,
       "1 point beyond what a measurement can give stays off (the XY apparent resistivity at 2.5000e+01 Hz)"},
      {"a double click on the XY point of a YX value that is no number",
       [](CMtStn& s) {
         s.m_freqs[2].m_tensor.Zyx = {std::nan(""), std::nan("")};
         s.m_freqs[2].m_bRhoY = s.m_freqs[2].m_bPhsY = false;
       },
       [](Window& w) { QTest::mouseDClick(&w.widget, Qt::LeftButton, {}, w.PointAt(0, 2)); }, 1,
       "1 point beyond what a measurement can give stays off (the YX apparent resistivity at 2.5000e+01 Hz)"},
      {"a right click that turns a value that is no number into the other element",
       [](CMtStn& s) {
         s.m_freqs[2].m_tensor.Zxy = {std::nan(""), std::nan("")};
         s.m_freqs[2].m_bRhoX = s.m_freqs[2].m_bPhsX = false;
       },
       [](Window& w) { QTest::mouseClick(&w.widget, Qt::RightButton, {}, w.PointAt(1, 2)); }, 1,
       "2 points beyond what a measurement can give stay off (the YX apparent resistivity and phase at "
       "2.5000e+01 Hz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window w(1000, 700);
    CMtStn site = MakeSite("A", 45.5, 7.25, 4);
    c.spoil(site);
    w.f.doc.Work().SetSites({site});
    w.f.doc.m_bMouseEdit = true;
    w.widget.Invalidate();
    w.widget.UpdateBuffer();
    c.gesture(w);
    const CMtFreq& r = w.f.doc.Sites()[0].m_freqs[2];
    EXPECT_FALSE(c.curve == 0 ? r.m_bRhoX : r.m_bRhoY);
    if (c.curve == 0) {
      EXPECT_TRUE(r.m_bRhoY);  // the sound element stays on
    }
    EXPECT_EQ(w.f.ui.messages.size(), 1u);
    if (w.f.ui.messages.size() != 1u) continue;
    EXPECT_EQ(w.f.ui.messages[0].text, std::string("The click left off the points that no measurement can give "
                                                   "(their values may be damaged):\nA: ") +
                                           c.named);
    // The window shows the point off again.
    if (c.curve == 0) {
      EXPECT_EQ(w.Shown().pixel(w.PointAt(0, 2)), kGrey);
    }
  }
}

TEST(ViewWindow, TheRubberRectangleIsAnOverlay) {
  TestApp();
  Window w(400, 300);
  w.f.doc.m_nDisplayMode = DisplayMode{200};  // stack editing: nothing drawn without stacks
  w.f.doc.m_bMouseEdit = true;
  const QImage before = w.Shown();
  w.view.BeginRubberRect({50, 40});
  QTest::mousePress(&w.widget, Qt::LeftButton, {}, {50, 40});
  QTest::mouseMove(&w.widget, {150, 120});
  EXPECT_EQ(w.view.m_rcRubber, (DcRect{50, 40, 150, 120}));
  const QImage during = w.Shown();
  EXPECT_EQ(during.pixel(50, 80), kRed);   // its left edge, over white
  EXPECT_EQ(during.pixel(100, 80), kWhite);
  EXPECT_EQ(w.widget.Buffer(), before);  // the page's pixels stay as drawn
  QTest::mouseRelease(&w.widget, Qt::LeftButton, {}, {150, 120});
  EXPECT_FALSE(w.view.m_bDragging);
  EXPECT_EQ(w.Shown(), before);
}

TEST(ViewWindow, KeysAndCharactersReachTheView) {
  TestApp();
  Window w(400, 300);
  w.f.doc.Work().SetSites({MakeSite("A", 45.5, 7.25, 1), MakeSite("B", 45.6, 7.3, 1)});
  QTest::keyClick(&w.widget, Qt::Key_Return);
  EXPECT_EQ(w.f.doc.CurStn(), 1);
  QTest::keyClick(&w.widget, Qt::Key_Backspace);
  EXPECT_EQ(w.f.doc.CurStn(), 0);
  QTest::keyClick(&w.widget, Qt::Key_Escape);
  EXPECT_EQ(ToInt(w.f.doc.m_nDisplayMode), 9);
  QTest::keyClick(&w.widget, Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(w.f.doc.m_siteMap.m_zoom, 0.9);
  QTest::keyClick(&w.widget, Qt::Key_Left);
  EXPECT_DOUBLE_EQ(w.f.doc.m_siteMap.m_panEast, 0.1);
}

TEST(ViewWindow, TheDraggedProfileIsAnInvertingOverlay) {
  TestApp();
  Window w(800, 600);
  CZr7ProDoc& doc = ShowThreeSitesOnTheMap(w);
  const auto pixelOf = [&](const CMtStn& s) {
    DcPoint pt;
    doc.m_siteMap.WorldToScreen(s.m_planeX, s.m_planeY, pt);
    return QPoint(pt.x, pt.y);
  };
  const QPoint a = pixelOf(doc.Sites()[0]);
  const QPoint c = pixelOf(doc.Sites()[2]);
  // A pixel of the profile a quarter of the way from A to C (the page
  // rounds logical units to pixels, the hit test truncates: a row apart).
  const QImage before = w.Shown();
  QPoint onProfile((3 * a.x() + c.x()) / 4, a.y() - 2);
  while (onProfile.y() <= a.y() + 2 && before.pixel(onProfile) != kBlack) onProfile.ry() += 1;
  ASSERT_EQ(before.pixel(onProfile), kBlack);

  // A rubber line straight up from C; the profile on the page is inverted away.
  const QPoint above(c.x(), c.y() - 100);
  // A pixel of the rubber line: the page's pixel inverted (white to black,
  // a grid line's green to magenta).
  const int row = c.y() - 50;
  QTest::mousePress(&w.widget, Qt::LeftButton, Qt::ControlModifier, c);
  QTest::mouseMove(&w.widget, above);
  const QImage during = w.Shown();
  EXPECT_EQ(during.pixel(onProfile), kWhite);
  EXPECT_EQ(during.pixel(c.x(), row), before.pixel(c.x(), row) ^ 0x00FFFFFFu);
  EXPECT_EQ(w.widget.Buffer().pixel(onProfile), kBlack);  // the page's pixels stay as drawn

  // Released with Ctrl: the new profile is drawn on the page.
  QTest::mouseRelease(&w.widget, Qt::LeftButton, Qt::ControlModifier, above);
  EXPECT_FALSE(w.view.m_bDragging);
  const QImage after = w.Shown();
  EXPECT_EQ(after, w.widget.Buffer().convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(after.pixel(onProfile), kBlack);
  const bool newLine = after.pixel(c.x() - 1, row) == kBlack || after.pixel(c.x(), row) == kBlack ||
                       after.pixel(c.x() + 1, row) == kBlack;
  EXPECT_TRUE(newLine);
  EXPECT_EQ(doc.m_siteMap.CalcProfileAzimuth(), 0);
}

TEST(ViewWindow, AProfileReleasedWithoutCtrlFollowsTheMouseWithoutAButton) {
  TestApp();
  Window w(800, 600);
  CZr7ProDoc& doc = ShowThreeSitesOnTheMap(w);
  DcPoint c;
  doc.m_siteMap.WorldToScreen(doc.Sites()[2].m_planeX, doc.Sites()[2].m_planeY, c);
  const QPoint start(c.x, c.y);
  // A pixel that the line straight up from C crosses: the page's pixel there
  // inverted while the line runs over it (white to black, a grid line's
  // green to magenta).
  const QPoint probe(start.x(), start.y() - 70);
  const QRgb page = w.Shown().pixel(probe);
  const QRgb inverted = page ^ 0x00FFFFFFu;
  QTest::mousePress(&w.widget, Qt::LeftButton, Qt::ControlModifier, start);
  QTest::mouseRelease(&w.widget, Qt::LeftButton, {}, start + QPoint(0, -40));
  ASSERT_TRUE(w.view.m_bDragging);  // released without Ctrl: the drag goes on
  // The mouse moves with no button held: the far end of the line and the
  // line drawn over the page follow it.
  const QPoint above = start + QPoint(0, -100);
  QTest::mouseMove(&w.widget, above);
  EXPECT_EQ(w.view.m_ptCur, (DcPoint{above.x(), above.y()}));
  EXPECT_EQ(w.Shown().pixel(probe), inverted);
  QTest::mouseMove(&w.widget, start + QPoint(100, 0));
  EXPECT_EQ(w.view.m_ptCur, (DcPoint{start.x() + 100, start.y()}));
  EXPECT_EQ(w.Shown().pixel(probe), page);
  // A click released with Ctrl ends it there.
  QTest::mousePress(&w.widget, Qt::LeftButton, Qt::ControlModifier, above);
  QTest::mouseRelease(&w.widget, Qt::LeftButton, Qt::ControlModifier, above);
  EXPECT_FALSE(w.view.m_bDragging);
  EXPECT_EQ(doc.m_siteMap.CalcProfileAzimuth(), 0);
}

}  // namespace
