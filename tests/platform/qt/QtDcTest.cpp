// The QPainter device context: GDI's pixel rules on a real image.
#include "platform/qt/QtDc.h"

#include <gtest/gtest.h>

#include <QImage>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include "support/QtTestApp.h"

namespace {

QImage WhiteImage(int w = 40, int h = 40) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

bool IsColor(const QImage& image, int x, int y, DcColor c) {
  return image.pixel(x, y) == qRgb(c.r, c.g, c.b);
}

// The set of non-white pixels, as (x, y).
std::vector<std::pair<int, int>> Inked(const QImage& image) {
  std::vector<std::pair<int, int>> inked;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != qRgb(255, 255, 255)) inked.emplace_back(x, y);
    }
  }
  return inked;
}

TEST(QtDc, LinesAndRectanglesFollowTheGdiPixelRules) {
  TestApp();
  QImage image = WhiteImage();
  {
    QtDc dc(image);
    dc.MoveTo(2, 3);
    dc.LineTo(8, 3);  // pixels 2..7, not 8
    const DcPoint poly[3] = {{2, 10}, {6, 10}, {6, 14}};
    dc.Polyline(poly);  // (6,14) left out
    dc.SelectBrush(DcBrush::Solid(DcColor(0, 0, 255)));
    dc.SelectPen({DcPenStyle::Solid, 1, DcColor(255, 0, 0)});
    dc.Rectangle(20, 20, 25, 24);  // outline on x 20..24, y 20..23
  }
  EXPECT_TRUE(IsColor(image, 2, 3, kDcBlack));
  EXPECT_TRUE(IsColor(image, 7, 3, kDcBlack));
  EXPECT_TRUE(IsColor(image, 8, 3, kDcWhite));
  EXPECT_TRUE(IsColor(image, 6, 10, kDcBlack));
  EXPECT_TRUE(IsColor(image, 6, 13, kDcBlack));
  EXPECT_TRUE(IsColor(image, 6, 14, kDcWhite));
  EXPECT_TRUE(IsColor(image, 20, 20, DcColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(image, 24, 23, DcColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(image, 25, 23, kDcWhite));
  EXPECT_TRUE(IsColor(image, 24, 24, kDcWhite));
  EXPECT_TRUE(IsColor(image, 21, 21, DcColor(0, 0, 255)));
  EXPECT_TRUE(IsColor(image, 23, 22, DcColor(0, 0, 255)));
}

TEST(QtDc, InvertingRasterOperationsUndoThemselves) {
  TestApp();
  for (const DcRop2 rop : {DcRop2::Not, DcRop2::XorPen, DcRop2::NotXorPen}) {
    SCOPED_TRACE(static_cast<int>(rop));
    QImage image = WhiteImage();
    {
      QtDc dc(image);
      dc.SelectBrush(DcBrush::Solid(DcColor(0, 128, 0)));
      dc.Rectangle(5, 5, 30, 30);  // something to draw over
    }
    const QImage before = image.copy();
    for (int pass = 0; pass < 2; ++pass) {
      {
        QtDc dc(image);
        dc.SetROP2(rop);
        dc.SelectBrush(DcBrush::Hollow());
        for (const DcPenStyle style : {DcPenStyle::Dot, DcPenStyle::Solid}) {
          dc.SelectPen({style, style == DcPenStyle::Dot ? 2 : 1, DcColor(255, 0, 0)});
          const DcPoint line[3] = {{0, 0}, {39, 17}, {3, 39}};
          dc.Rectangle(2, 2, 20, 25);
          dc.Polyline(line);
          dc.MoveTo(1, 38);
          dc.LineTo(38, 1);
        }
      }
      if (pass == 0) {
        EXPECT_NE(image, before);
      }
    }
    EXPECT_EQ(image, before);
  }
}

TEST(QtDc, ThinLinesWrittenDirectlyMatchThePainter) {
  TestApp();
  // RGB32 takes the direct way for thin lines, RGB888 goes through QPainter
  // alone: both must give the same pixels, also where a figure leaves the
  // image or crosses itself (the later pixel wins), for the pen styles with
  // gaps filled or left.
  const auto draw = [](QImage::Format format) {
    QImage image(60, 40, format);
    image.fill(Qt::white);
    QtDc dc(image);
    dc.SetBkColor(DcColor(0, 200, 0));
    int row = 0;
    for (const DcBkMode mode : {DcBkMode::Opaque, DcBkMode::Transparent}) {
      dc.SetBkMode(mode);
      for (const DcPenStyle style : {DcPenStyle::Solid, DcPenStyle::Dot, DcPenStyle::Dash, DcPenStyle::DashDotDot}) {
        dc.SelectPen({style, 1, DcColor(200, 0, row * 20)});
        const DcPoint zigzag[4] = {{-5, row * 4}, {70, row * 4 + 3}, {20, row * 4 + 9}, {40, -8}};
        dc.Polyline(zigzag);
        ++row;
      }
    }
    dc.SelectBrush(DcBrush::Solid(DcColor(0, 0, 255)));
    dc.SelectPen({DcPenStyle::Dot, 1, DcColor(128, 0, 0)});
    dc.Rectangle(50, 30, 70, 45);  // partly outside
    dc.Rectangle(3, 25, 9, 31);
    return image.convertToFormat(QImage::Format_RGB32);
  };
  const QImage direct = draw(QImage::Format_RGB32);
  EXPECT_EQ(direct, draw(QImage::Format_RGB888));
  EXPECT_NE(direct.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(QtDc, DottedPensLeaveGapsInTheBackgroundColour) {
  TestApp();
  QImage image = WhiteImage();
  {
    QtDc dc(image);
    dc.SetBkColor(DcColor(0, 255, 0));
    dc.SelectPen({DcPenStyle::Dot, 1, kDcBlack});
    dc.MoveTo(0, 1);
    dc.LineTo(12, 1);
    dc.SetBkMode(DcBkMode::Transparent);
    dc.MoveTo(0, 3);
    dc.LineTo(12, 3);
  }
  // Three on, three off.
  EXPECT_TRUE(IsColor(image, 2, 1, kDcBlack));
  EXPECT_TRUE(IsColor(image, 3, 1, DcColor(0, 255, 0)));
  EXPECT_TRUE(IsColor(image, 6, 1, kDcBlack));
  EXPECT_TRUE(IsColor(image, 3, 3, kDcWhite));
}

TEST(QtDc, ImagesStretchWithoutSmoothingAndTurnWithTheMapping) {
  TestApp();
  DcIndexedImage img;
  img.width = 2;
  img.height = 2;
  img.palette = {DcColor(255, 0, 0), DcColor(0, 0, 255)};
  img.pixels = {0, 0, 1, 1};  // top row red, bottom row blue
  QImage image = WhiteImage();
  {
    QtDc dc(image);
    dc.StretchImage({0, 0, 10, 10}, img, {0, 0, 2, 2});
    // y up: logical top 0 is the device bottom, so the top row lands there.
    dc.SetMapMode(DcMapMode::Anisotropic);
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(20, 30);
    dc.StretchImage({0, 0, 10, 10}, img, {0, 0, 2, 2});
  }
  EXPECT_TRUE(IsColor(image, 0, 0, DcColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(image, 9, 4, DcColor(255, 0, 0)));
  EXPECT_TRUE(IsColor(image, 9, 5, DcColor(0, 0, 255)));  // no blending at the edge
  EXPECT_TRUE(IsColor(image, 10, 5, kDcWhite));
  EXPECT_TRUE(IsColor(image, 20, 20, DcColor(0, 0, 255)));
  EXPECT_TRUE(IsColor(image, 29, 29, DcColor(255, 0, 0)));
}

TEST(QtDc, TextStaysInsideItsTurnedCell) {
  TestApp();
  struct Case {
    int escapement;
  } cases[] = {{0}, {900}, {2700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    QImage image = WhiteImage(200, 200);
    DcSize extent;
    {
      QtDc dc(image);
      DcFont font = DcPointFont("Arial", 120, 700, c.escapement);
      dc.SelectFont(font);
      dc.SetBkMode(DcBkMode::Transparent);
      extent = dc.GetTextExtent("Hg12");
      dc.TextOut(100, 100, "Hg12");
    }
    // The cell runs along the text line from the reference point and
    // downwards across it, both turned by the escapement.
    int x0 = 100, x1 = 100 + extent.cx, y0 = 100, y1 = 100 + extent.cy;
    if (c.escapement == 900) {
      x0 = 100, x1 = 100 + extent.cy, y0 = 100 - extent.cx, y1 = 100;
    } else if (c.escapement == 2700) {
      x0 = 100 - extent.cy, x1 = 100, y0 = 100, y1 = 100 + extent.cx;
    }
    const auto inked = Inked(image);
    ASSERT_FALSE(inked.empty());
    for (const auto& [x, y] : inked) {
      EXPECT_GE(x, x0 - 1);
      EXPECT_LE(x, x1 + 1);
      EXPECT_GE(y, y0 - 1);
      EXPECT_LE(y, y1 + 1);
    }
  }
}

TEST(QtDc, FacesAndHeightsMapToInstalledFonts) {
  TestApp();
  EXPECT_EQ(MapDcFont(DcPointFont("Courier New", 100)).family(), "DejaVu Sans Mono");
  EXPECT_EQ(MapDcFont(DcPointFont("Times New Roman", 100)).family(), "DejaVu Serif");
  EXPECT_EQ(MapDcFont(DcPointFont("MS Sans Serif", 80)).pixelSize(), 11);
  QImage image = WhiteImage();
  QtDc dc(image);
  DcFont cell;
  cell.face = "Arial";
  cell.height = 30;
  dc.SelectFont(cell);
  EXPECT_NEAR(dc.GetTextMetrics().height, 30, 1);
}

// Whether the upper halves of the wide vector registers are in use on this
// thread: 1 or 0, or -1 where the processor does not tell (XGETBV with
// ECX = 1 reports the state components in use; component 2 is those halves).
int UpperHalvesInUse() {
#if defined(__x86_64__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & bit_OSXSAVE)) return -1;
  if (!__get_cpuid_count(0xD, 1, &a, &b, &c, &d) || !(a & (1u << 2))) return -1;
  unsigned lo = 0, hi = 0;
  asm volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(1));
  return (lo & (1u << 2)) != 0 ? 1 : 0;
#else
  return -1;
#endif
}

// Qt's raster routines may leave the upper halves of the wide registers in
// use, which makes every later call of the maths library on the thread about
// 30 times slower: after each piece of painting they are free again.
TEST(QtDc, PaintingLeavesTheWideRegistersClear) {
  TestApp();
  if (UpperHalvesInUse() < 0) GTEST_SKIP() << "the processor does not report its register state";
  QImage image = WhiteImage(400, 300);
  image.fill(Qt::gray);
  QtDc dc(image);
  EXPECT_EQ(UpperHalvesInUse(), 0) << "begin";
  dc.SelectBrush(DcBrush::Solid(DcColor(0, 0, 255)));
  dc.Rectangle(10, 10, 390, 290);
  EXPECT_EQ(UpperHalvesInUse(), 0) << "filled rectangle";
  dc.SelectPen({DcPenStyle::Solid, 3, DcColor(255, 0, 0)});
  dc.MoveTo(5, 5);
  dc.LineTo(380, 211);
  EXPECT_EQ(UpperHalvesInUse(), 0) << "wide line";
  dc.Ellipse(50, 50, 250, 200);
  EXPECT_EQ(UpperHalvesInUse(), 0) << "ellipse";
  dc.TextOut(20, 20, "1000 Hz");
  EXPECT_EQ(UpperHalvesInUse(), 0) << "text";
}

}  // namespace
