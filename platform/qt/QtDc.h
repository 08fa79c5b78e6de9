// The device context on a QPainter over a QImage: a window's back buffer or an
// offscreen image. Raster operations (rubber bands) need the raster engine,
// hence images only; windows paint their back buffer in their paint event.
// Thin lines of the normal raster operation on a 32-bit image are written
// into the image directly (the same pixels, much faster).
#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>

#include <optional>
#include <string_view>

#include "platform/dc/Dc.h"

// The installed face that stands in for a Windows face: "Arial", "MS Sans
// Serif", "System" and unknown faces become DejaVu Sans, "Courier New"
// DejaVu Sans Mono, "Times New Roman" DejaVu Serif. The height rules of
// DcFont apply (negative: em height, positive: cell height, in pixels).
QFont MapDcFont(const DcFont& deviceFont);

class QtDc : public Dc {
 public:
  // Paints on the image for the lifetime of this object; the image must
  // outlive it. RGB32 and ARGB32 images draw fastest; other formats the
  // raster engine paints draw the same pixels through QPainter alone.
  explicit QtDc(QImage& image);
  ~QtDc() override;

 protected:
  void Render(const DcRecord& record) override;
  DcTextMetrics DeviceTextMetrics(const DcFont& deviceFont) override;
  int DeviceTextWidth(const DcFont& deviceFont, std::string_view text) override;

 private:
  const QFont& FontFor(const DcFont& deviceFont);
  // One opaque pixel into the image's memory; nothing outside the image.
  void PutPixel(DcPoint p, QRgb colour);
  void ThinOutline(const DcRecord& r, std::span<const DcPoint> pts, bool closed);
  void WideOutline(const DcRecord& r, std::span<const DcPoint> pts, bool closed);
  void Outline(const DcRecord& r, std::span<const DcPoint> pts, bool closed);
  void FillShape(const DcRecord& r);
  void DrawTextRecord(const DcRecord& r);
  void DrawImageRecord(const DcRecord& r);

  QImage& m_image;
  QPainter m_painter;
  uchar* m_pixels = nullptr;  // the image's memory while thin lines go there directly
  qsizetype m_stride = 0;
  int m_width = 0;  // the image's size while thin lines go there directly
  int m_height = 0;
  std::optional<DcFont> m_cachedKey;
  QFont m_cachedFont;
};
