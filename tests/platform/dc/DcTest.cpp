// Device-context mapping, text placement, thin-line pixels and the recorder.
#include "platform/dc/Dc.h"
#include "platform/dc/DcRaster.h"
#include "support/RecordingDc.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// One mapping setup with a logical point and the device pixel it must land on; the text-mode cases
// give extents that the mapping is expected to ignore.
struct MappingCase {
  const char* name;
  DcMapMode mode;
  DcPoint windowOrg;
  DcSize windowExt;
  DcPoint viewportOrg;
  DcSize viewportExt;
  DcPoint logical;
  DcPoint device;
};

// The frame cases show the rounding: logical (1000, 1000) maps to x = 100 + 1000 * 800 / 1200 =
// 766.67, which gives 767, and y = 540 + 1000 * -600 / 1300 = 78.46, which gives 78. In text mode
// only the origins move the point: 15 - 10 + 3 = 8.
TEST(DcMapping, LogicalToDevice) {
  const MappingCase cases[] = {
      {"text mode is pixels", DcMapMode::Text, {0, 0}, {1, 1}, {0, 0}, {1, 1}, {17, -4}, {17, -4}},
      {"text mode keeps origins, ignores extents", DcMapMode::Text, {10, 20}, {5, 5}, {3, 4}, {9, 9}, {15, 25}, {8, 9}},
      // The site map and section frame: 1200 x 1300 units, y up, origin at
      // 12.5 % of the width and 90 % of the height of an 800 x 600 client.
      {"frame origin", DcMapMode::Anisotropic, {0, 0}, {1200, 1300}, {100, 540}, {800, -600}, {0, 0}, {100, 540}},
      {"frame top right", DcMapMode::Anisotropic, {0, 0}, {1200, 1300}, {100, 540}, {800, -600}, {1000, 1000}, {767, 78}},
      {"frame below origin", DcMapMode::Anisotropic, {0, 0}, {1200, 1300}, {100, 540}, {800, -600}, {-120, -80}, {20, 577}},
      {"halves round away from zero", DcMapMode::Anisotropic, {0, 0}, {2, 2}, {0, 0}, {1, 1}, {-3, 3}, {-2, 2}},
  };
  // Each case gets a fresh recorder, so no origin or extent carries over from the case before.
  for (const MappingCase& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDc dc;
    dc.SetMapMode(c.mode);
    dc.SetWindowOrg(c.windowOrg.x, c.windowOrg.y);
    dc.SetWindowExt(c.windowExt.cx, c.windowExt.cy);
    dc.SetViewportOrg(c.viewportOrg.x, c.viewportOrg.y);
    dc.SetViewportExt(c.viewportExt.cx, c.viewportExt.cy);
    // A logical unit can be smaller than a pixel, so DPtoLP may pick any unit inside that pixel;
    // only the round trip back to device is compared, and it may be one pixel off.
    EXPECT_EQ(dc.LPtoDP(c.logical), c.device);
    // Back from device to logical within the rounding of one device pixel.
    const DcPoint back = dc.DPtoLP(c.device);
    EXPECT_LE(std::abs(dc.LPtoDP(back).x - c.device.x), 1);
    EXPECT_LE(std::abs(dc.LPtoDP(back).y - c.device.y), 1);
  }
}

// A new recorder starts in text mode with extents of 1 x 1, and each setter returns the value it
// replaces.
TEST(DcMapping, TextModeResetsExtentsAndSettersReturnPrevious) {
  RecordingDc dc;
  EXPECT_EQ(dc.SetMapMode(DcMapMode::Anisotropic), DcMapMode::Text);
  EXPECT_EQ(dc.SetWindowExt(1200, 1300), (DcSize{1, 1}));
  EXPECT_EQ(dc.SetWindowExt(0, 5), (DcSize{1200, 1300}));  // a zero extent is refused
  EXPECT_EQ(dc.SetViewportExt(600, -650), (DcSize{1, 1}));
  // With these extents, 100 logical units give 100 * 600 / 1200 = 50 pixels across and 100 * -650
  // / 1300 = -50 pixels down.
  EXPECT_EQ(dc.LPtoDP({100, 100}), (DcPoint{50, -50}));
  dc.SetMapMode(DcMapMode::Text);
  // In text mode the stored extents no longer scale the point, so logical equals device again.
  EXPECT_EQ(dc.LPtoDP({100, 100}), (DcPoint{100, 100}));
}

TEST(DcFonts, PointFontsAndLogicalHeights) {
  // MFC's point fonts at 96 pixels per inch: -MulDiv(tenths, 96, 720).
  EXPECT_EQ(DcPointFont("MS Sans Serif", 80).height, -11);
  EXPECT_EQ(DcPointFont("Arial", 120, 700, 900).height, -16);
  EXPECT_EQ(DcPointFont("Arial", 120, 700, 900).escapement, 900);

  // A font height in logical units of a 1200 x 1300 frame shown 650 pixels
  // high: 60 units are 30 pixels, and metrics come back in logical units.
  RecordingDc dc;
  // The y scale is 650 pixels over 1300 units, so the font's 60 units are drawn 30 pixels high.
  // Metrics come back divided by that scale, which doubles them.
  dc.SetMapMode(DcMapMode::Anisotropic);
  dc.SetWindowExt(1200, 1300);
  dc.SetViewportExt(600, -650);
  DcFont font;
  font.face = "Times New Roman";
  font.height = 60;
  dc.SelectFont(font);
  const DcTextMetrics model = RecordingDc::ModelMetrics(30);
  const DcTextMetrics m = dc.GetTextMetrics();
  EXPECT_EQ(m.height, 2 * model.height);
  EXPECT_EQ(m.aveCharWidth, 2 * model.aveCharWidth);
  // The model's text extent is the character count times the average width; here that is 4 *
  // aveCharWidth, doubled into logical units.
  EXPECT_EQ(dc.GetTextExtent("abcd"), (DcSize{2 * 4 * model.aveCharWidth, 2 * model.height}));
  dc.TextOut(0, 0, "x");
  // Each text record keeps both the selected logical font and the pixel font it was drawn with.
  EXPECT_EQ(dc.Records().back().deviceFont.height, 30);
  EXPECT_EQ(dc.Records().back().font.height, 60);
}

TEST(DcText, TextOutPlacesTheCellByAlignmentAndEscapement) {
  // A negative height asks for the em size, as it does for the font selected in each case below.
  const DcTextMetrics m = RecordingDc::ModelMetrics(-20);  // em 20
  const int w = 5 * m.aveCharWidth;                        // "Hello"
  struct Case {
    unsigned align;
    int escapement;
    DcPoint origin;  // expected top-left of the text cell before turning
  } cases[] = {
      {DcAlign::Left | DcAlign::Top, 0, {100, 100}},
      {DcAlign::Center | DcAlign::Top, 0, {100 - w / 2, 100}},
      {DcAlign::Right | DcAlign::Bottom, 0, {100 - w, 100 - m.height}},
      {DcAlign::Left | DcAlign::Baseline, 0, {100, 100 - m.ascent}},
      // Turned up by 90 degrees: the line runs up from the point, the cell's
      // top lies on its left.
      {DcAlign::Left | DcAlign::Top, 900, {100, 100}},
      {DcAlign::Center | DcAlign::Top, 900, {100, 100 + w / 2}},
      // Turned down (270 degrees): centring moves the start up.
      {DcAlign::Center | DcAlign::Top, 2700, {100, 100 - w / 2}},
  };
  // textOrigin is the cell's top-left corner before the turn is applied. Centring moves it along
  // the turned line, so at 900 the start drops by w / 2 in device y, because the text runs upward.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "align " << c.align << " escapement " << c.escapement);
    RecordingDc dc;
    DcFont font;
    font.height = -20;
    font.escapement = c.escapement;
    dc.SelectFont(font);
    dc.SetTextAlign(c.align);
    dc.TextOut(100, 100, "Hello");
    const DcRecord& r = dc.Records().at(0);
    EXPECT_EQ(r.textOrigin, c.origin);
    // The recorded size is the unturned cell, whatever the escapement.
    EXPECT_EQ(r.textSize, (DcSize{w, m.height}));
    EXPECT_EQ(r.format, c.align);
    EXPECT_FALSE(r.clipped);
  }
}

// The text box is the axis-aligned rectangle around the turned cell. At 900 the cell spans x from
// 100 to 100 + height and y from 100 - w up to the point.
TEST(DcText, TextBoxesCoverTheTurnedCells) {
  const DcTextMetrics m = RecordingDc::ModelMetrics(-20);
  const int w = 5 * m.aveCharWidth;
  struct Case {
    int escapement;
    DcRect box;
  } cases[] = {
      {0, {100, 100, 100 + w, 100 + m.height}},
      {900, {100, 100 - w, 100 + m.height, 100}},       // reads upwards, cell right of the line
      {2700, {100 - m.height, 100, 100, 100 + w}},      // reads downwards, cell left of it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    RecordingDc dc;
    DcFont font;
    font.height = -20;
    font.escapement = c.escapement;
    dc.SelectFont(font);
    dc.TextOut(100, 100, "Hello");
    // Text that is only blanks, and the line drawn next, both add records but no text box, so
    // exactly one box is left.
    dc.TextOut(0, 0, "   ");  // blank: no box
    dc.MoveTo(0, 0);
    dc.LineTo(5, 5);
    const std::vector<RecordingDc::Text> texts = dc.TextBoxes();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "Hello");
    EXPECT_EQ(texts[0].box, c.box);
  }
  RecordingDc dc;
  // No font is selected here, so the default font is measured, and its metrics match the 16 model;
  // the box centre is (10 + 110) / 2 = 60.
  dc.DrawText("Hi", {10, 10, 110, 40}, DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine);
  const DcRect box = dc.TextBoxes().at(0).box;
  EXPECT_EQ(box.Width(), 2 * RecordingDc::ModelMetrics(16).aveCharWidth);
  EXPECT_EQ((box.left + box.right) / 2, 60);
}

TEST(DcText, DrawTextAlignsInTheDeviceRectangle) {
  const DcTextMetrics m = RecordingDc::ModelMetrics(-10);
  const int w = 4 * m.aveCharWidth;  // "Site"
  struct Case {
    unsigned format;
    DcPoint origin;
    bool clipped;
  } cases[] = {
      {DcFormat::Left | DcFormat::Top | DcFormat::SingleLine, {0, 0}, true},
      {DcFormat::Center | DcFormat::VCenter | DcFormat::SingleLine | DcFormat::NoClip,
       {(200 - w) / 2, (100 - m.height) / 2}, false},
      {DcFormat::Right | DcFormat::Bottom | DcFormat::SingleLine, {200 - w, 100 - m.height}, true},
      // Vertical alignment needs SingleLine, as in GDI.
      {DcFormat::Right | DcFormat::Bottom, {200 - w, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format);
    RecordingDc dc;
    DcFont font;
    font.height = -10;
    dc.SelectFont(font);
    // A y-up frame: the logical rectangle's "top" is below its "bottom" on
    // the screen; the text is placed in the device rectangle they span.
    dc.SetMapMode(DcMapMode::Anisotropic);
    // Logical (0, 0) maps to device (0, 100) and logical (200, 100) maps to (200, 0), so the
    // device rectangle is 0..200 by 0..100.
    dc.SetWindowExt(1, 1);
    dc.SetViewportExt(1, -1);
    dc.SetViewportOrg(0, 100);
    // DrawText returns the height of the text it drew, here one line.
    EXPECT_EQ(dc.DrawText("Site", {0, 0, 200, 100}, c.format), m.height);
    const DcRecord& r = dc.Records().at(0);
    EXPECT_EQ(r.op, DcOp::DrawText);
    EXPECT_EQ(r.textOrigin, c.origin);
    EXPECT_EQ(r.clipped, c.clipped);
    // The clip always records the device rectangle, even where the flag says the text was not
    // clipped.
    EXPECT_EQ(r.clip, (DcRect{0, 0, 200, 100}));
  }

  RecordingDc dc;
  // The CR LF pair splits the text into one record per line; each line is one model-16 line height
  // below the last, so two lines return twice that height.
  EXPECT_EQ(dc.DrawText("a\r\nbb", {0, 0, 100, 100}, DcFormat::Left), 2 * RecordingDc::ModelMetrics(16).height);
  ASSERT_EQ(dc.Records().size(), 2u);
  EXPECT_EQ(dc.Records()[1].text, "bb");
  EXPECT_EQ(dc.Records()[1].textOrigin.y, RecordingDc::ModelMetrics(16).height);
}

// A line from A to B yields max(|dx|, |dy|) pixels, and B is not among them. For (2, 1) to (9, 4)
// that is 7 pixels; a zero-length line yields none.
TEST(DcRaster, LinesLeaveOutTheirLastPixel) {
  const struct {
    DcPoint from, to;
  } cases[] = {
      {{0, 0}, {5, 0}}, {{5, 0}, {0, 0}}, {{0, 0}, {0, -4}}, {{0, 0}, {3, 3}},
      {{2, 1}, {9, 4}}, {{-3, 7}, {1, -6}}, {{4, 4}, {4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y);
    const std::vector<DcPoint> px = DcLinePixels(c.from, c.to);
    const int steps = std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y));
    ASSERT_EQ(static_cast<int>(px.size()), steps);
    // With no pixels there is no front pixel to compare.
    if (steps == 0) continue;
    EXPECT_EQ(px.front(), c.from);
    // Each pixel touches the next, and the last touches the left-out end.
    for (size_t i = 0; i < px.size(); ++i) {
      const DcPoint next = i + 1 < px.size() ? px[i + 1] : c.to;
      EXPECT_LE(std::abs(next.x - px[i].x), 1);
      EXPECT_LE(std::abs(next.y - px[i].y), 1);
      EXPECT_NE(px[i], c.to);
    }
  }
  EXPECT_TRUE(DcPenPattern(DcPenStyle::Solid).empty());
  EXPECT_EQ(DcPenPattern(DcPenStyle::Dot).size(), 2u);
}

TEST(DcRecorder, KeepsPrimitivesWithTheirState) {
  RecordingDc dc;
  const DcPen red{DcPenStyle::Dot, 2, DcColor(255, 0, 0)};
  // SelectPen returns the pen it replaces; a new recorder starts with a default-built pen.
  const DcPen old = dc.SelectPen(red);
  EXPECT_EQ(old, DcPen{});
  dc.SetROP2(DcRop2::NotXorPen);
  dc.SelectBrush(DcBrush::Hollow());
  dc.Rectangle(1, 2, 30, 40);
  // MoveTo only sets the position, and each LineTo runs from the current position and then moves
  // it, so the second line is (9, 5) to (9, 9).
  dc.MoveTo(5, 5);
  dc.LineTo(9, 5);
  dc.LineTo(9, 9);
  // FillRect takes its own brush and ignores the raster operation.
  dc.FillRect({0, 0, 4, 4}, DcBrush::Solid(DcColor::FromRgb(0x00FF00)));
  const DcPoint tri[3] = {{0, 0}, {4, 0}, {2, 3}};
  dc.Polygon(tri);
  const DcPoint single[1] = {{1, 1}};
  dc.Polyline(single);  // one point draws nothing

  // Rectangle, the two lines, FillRect and Polygon make five records; the one-point polyline adds
  // none.
  ASSERT_EQ(dc.Records().size(), 5u);
  const DcRecord& rect = dc.Records()[0];
  EXPECT_EQ(rect.op, DcOp::Rectangle);
  EXPECT_EQ(rect.pen, red);
  EXPECT_EQ(rect.rop, DcRop2::NotXorPen);
  EXPECT_EQ(rect.brush.style, DcBrushStyle::Hollow);
  EXPECT_EQ(rect.points, (std::vector<DcPoint>{{1, 2}, {30, 40}}));
  const std::vector<DcRecord> lines = dc.Find(DcOp::Line);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].points, (std::vector<DcPoint>{{9, 5}, {9, 9}}));
  EXPECT_EQ(dc.GetCurrentPosition(), (DcPoint{9, 9}));
  const DcRecord& fill = dc.Records()[3];
  EXPECT_EQ(fill.brush.color, DcColor(0, 255, 0));
  EXPECT_EQ(fill.rop, DcRop2::CopyPen);
  EXPECT_EQ(dc.Records()[4].op, DcOp::Polygon);
}

TEST(DcRecorder, ImagesAreClippedToTheirSourceAndBadImagesIgnored) {
  DcIndexedImage image;
  image.width = 4;
  image.height = 2;
  image.palette = {kDcWhite, kDcBlack};
  image.pixels.assign(8, 1);
  RecordingDc dc;
  // The source rectangle runs from x = -5 to x = 10 and is cut to the image's 4 x 2 pixels.
  dc.StretchImage({0, 0, 850, 1000}, image, {-5, 0, 10, 2});
  DcIndexedImage shortImage = image;
  // Seven pixels cannot fill 4 x 2, so this image is ignored.
  shortImage.pixels.resize(7);
  dc.StretchImage({0, 0, 10, 10}, shortImage, {0, 0, 4, 2});
  dc.StretchImage({0, 0, 10, 10}, image, {4, 0, 8, 2});  // nothing of the image
  ASSERT_EQ(dc.Records().size(), 1u);
  EXPECT_EQ(dc.Records()[0].imageSource, (DcRect{0, 0, 4, 2}));
  EXPECT_EQ(dc.Records()[0].imageSize, (DcSize{4, 2}));
  EXPECT_EQ(dc.Records()[0].image, nullptr);
  // FromBgr takes red from the low byte, while ToRgb puts red in the high byte: (1, 2, 3) gives
  // 0x010203.
  EXPECT_EQ(DcColor::FromBgr(0x0000FF), DcColor(255, 0, 0));
  EXPECT_EQ(DcColor(1, 2, 3).ToRgb(), 0x010203u);
}

}  // namespace
