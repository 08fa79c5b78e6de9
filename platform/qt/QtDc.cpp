// QPainter backend of the device context.
#include "platform/qt/QtDc.h"

#include <QFontMetrics>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/dc/DcRaster.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

#if defined(__x86_64__)
__attribute__((target("avx"))) void ZeroUpperHalves() { _mm256_zeroupper(); }

bool HasAvx() {
  static const bool avx = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
  }();
  return avx;
}
#endif

// Qt's raster routines can return with the upper halves of the wide vector
// registers still in use (seen with Debian's Qt 6 on processors with
// AVX-512); until something clears them, every call of the maths library
// that follows on the thread (sin, log10, pow: the pages' own arithmetic)
// takes about 30 times as long. Clearing them costs one instruction, so it
// follows every piece of painting.
void AfterPainting() {
#if defined(__x86_64__)
  if (HasAvx()) ZeroUpperHalves();
#endif
}

QColor ToQColor(DcColor c) { return QColor(c.r, c.g, c.b); }

QPainter::CompositionMode ToComposition(DcRop2 rop) {
  switch (rop) {
    case DcRop2::Not: return QPainter::RasterOp_NotDestination;
    case DcRop2::XorPen: return QPainter::RasterOp_SourceXorDestination;
    case DcRop2::NotXorPen: return QPainter::RasterOp_NotSourceXorDestination;
    case DcRop2::CopyPen: break;
  }
  return QPainter::CompositionMode_SourceOver;
}

QString FamilyFor(const std::string& face) {
  QString f = QString::fromStdString(face).toLower();
  if (f.startsWith("courier")) return QStringLiteral("DejaVu Sans Mono");
  if (f.startsWith("times")) return QStringLiteral("DejaVu Serif");
  return QStringLiteral("DejaVu Sans");
}

// Both corners of a rectangle record as a normalised device rectangle.
DcRect DeviceRect(const DcRecord& r) {
  return {std::min(r.device[0].x, r.device[1].x), std::min(r.device[0].y, r.device[1].y),
          std::max(r.device[0].x, r.device[1].x), std::max(r.device[0].y, r.device[1].y)};
}

bool IsThin(const DcPen& pen) { return pen.width <= 1; }

}  // namespace

QFont MapDcFont(const DcFont& deviceFont) {
  QFont font(FamilyFor(deviceFont.face));
  font.setStyleHint(QFont::AnyStyle, QFont::PreferMatch);
  font.setItalic(deviceFont.italic);
  const int weight = deviceFont.weight <= 0 ? 400 : std::clamp(deviceFont.weight, 100, 900);
  font.setWeight(static_cast<QFont::Weight>(weight));
  int height = deviceFont.height;
  if (height == 0) height = 16;
  if (height < 0) {
    font.setPixelSize(std::max(1, -height));
  } else {
    // A cell height: scale the em so that ascent + descent comes out at it.
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    if (cell > 0 && cell != height) {
      font.setPixelSize(std::max(1, static_cast<int>(std::lround(double(height) * height / cell))));
    }
  }
  return font;
}

QtDc::QtDc(QImage& image) : m_image(image), m_painter(&m_image) {
  // Thin lines make up most of a page (grids, symbols, error bars), and
  // QPainter's point drawing blends a span per pixel. On a 32-bit image they
  // are written straight into its memory instead: the memory the raster
  // engine paints (it detached the image when it began), which it writes at
  // once, so the two kinds of output keep their order.
  const QImage::Format format = m_image.format();
  if (m_painter.isActive() && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                               format == QImage::Format_ARGB32_Premultiplied)) {
    m_pixels = m_image.bits();
    m_stride = m_image.bytesPerLine();
    m_width = m_image.width();
    m_height = m_image.height();
  }
  m_painter.setRenderHint(QPainter::Antialiasing, false);
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  m_painter.setRenderHint(QPainter::TextAntialiasing, true);
  AfterPainting();
}

QtDc::~QtDc() {
  m_painter.end();
  AfterPainting();
}

const QFont& QtDc::FontFor(const DcFont& deviceFont) {
  if (!m_cachedKey || !(*m_cachedKey == deviceFont)) {
    m_cachedFont = MapDcFont(deviceFont);
    m_cachedKey = deviceFont;
  }
  return m_cachedFont;
}

DcTextMetrics QtDc::DeviceTextMetrics(const DcFont& deviceFont) {
  const QFont& font = FontFor(deviceFont);
  const QFontMetrics fm(font, &m_image);
  DcTextMetrics m;
  m.ascent = fm.ascent();
  m.descent = fm.descent();
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - font.pixelSize());
  m.externalLeading = std::max(0, fm.leading());
  m.aveCharWidth = fm.averageCharWidth();
  m.maxCharWidth = fm.maxWidth();
  return m;
}

void QtDc::PutPixel(DcPoint p, QRgb colour) {
  if (p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) return;
  reinterpret_cast<QRgb*>(m_pixels + static_cast<qsizetype>(p.y) * m_stride)[p.x] = colour;
}

int QtDc::DeviceTextWidth(const DcFont& deviceFont, std::string_view text) {
  const QFontMetrics fm(FontFor(deviceFont), &m_image);
  return fm.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// One-pixel pens: the pixels of GDI's thin lines, each segment without its
// last pixel, the dash pattern running on over the whole figure. With an
// opaque background the gaps of a styled pen take the background colour.
// Pixels are set in the order of the line, so where a figure crosses itself
// the later pixel wins, as on Windows.
void QtDc::ThinOutline(const DcRecord& r, std::span<const DcPoint> pts, bool closed) {
  const bool direct = m_pixels != nullptr && r.rop == DcRop2::CopyPen;
  const std::span<const int> pattern = DcPenPattern(r.pen.style);
  const bool fillGaps = !pattern.empty() && r.bkMode == DcBkMode::Opaque;
  const QRgb onColour = ToQColor(r.pen.color).rgb();
  const QRgb offColour = ToQColor(r.bkColor).rgb();
  // Through QPainter: one run of points of one colour at a time.
  std::vector<QPoint> runPoints;
  bool runOn = true;
  const auto flush = [&] {
    if (runPoints.empty()) return;
    m_painter.setPen(QPen(QColor(runOn ? onColour : offColour), 1));
    m_painter.drawPoints(runPoints.data(), static_cast<int>(runPoints.size()));
    runPoints.clear();
  };
  m_painter.setBrush(Qt::NoBrush);
  size_t run = 0;
  int left = pattern.empty() ? 0 : pattern[0];
  const size_t segments = closed ? pts.size() : pts.size() - 1;
  for (size_t i = 0; i < segments; ++i) {
    DcForEachLinePixel(pts[i], pts[(i + 1) % pts.size()], [&](DcPoint p) {
      const bool drawn = pattern.empty() || run % 2 == 0;
      if (drawn || fillGaps) {
        if (direct) {
          PutPixel(p, drawn ? onColour : offColour);
        } else {
          if (drawn != runOn) flush();
          runOn = drawn;
          runPoints.emplace_back(p.x, p.y);
        }
      }
      if (!pattern.empty() && --left == 0) {
        run = (run + 1) % pattern.size();
        left = pattern[run];
      }
    });
  }
  flush();
}

// Wider pens are geometric in GDI: always solid, round ends and joins.
void QtDc::WideOutline(const DcRecord& r, std::span<const DcPoint> pts, bool closed) {
  QPolygon poly;
  for (const DcPoint& p : pts) poly << QPoint(p.x, p.y);
  m_painter.setBrush(Qt::NoBrush);
  m_painter.setPen(QPen(ToQColor(r.pen.color), r.pen.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (closed) {
    m_painter.drawPolygon(poly);
  } else {
    m_painter.drawPolyline(poly);
  }
}

void QtDc::Outline(const DcRecord& r, std::span<const DcPoint> pts, bool closed) {
  if (r.pen.style == DcPenStyle::Null || pts.size() < 2) return;
  if (IsThin(r.pen)) {
    ThinOutline(r, pts, closed);
  } else {
    WideOutline(r, pts, closed);
  }
}

void QtDc::FillShape(const DcRecord& r) {
  const bool penOn = r.pen.style != DcPenStyle::Null;
  if (r.op == DcOp::Polygon) {
    if (r.brush.style == DcBrushStyle::Solid) {
      QPolygon poly;
      for (const DcPoint& p : r.device) poly << QPoint(p.x, p.y);
      m_painter.setPen(Qt::NoPen);
      m_painter.setBrush(ToQColor(r.brush.color));
      m_painter.drawPolygon(poly, Qt::OddEvenFill);
    }
    Outline(r, r.device, true);
    return;
  }
  const DcRect d = DeviceRect(r);
  if (d.Width() <= 0 || d.Height() <= 0) return;
  if (r.op == DcOp::Ellipse) {
    m_painter.setBrush(r.brush.style == DcBrushStyle::Solid ? QBrush(ToQColor(r.brush.color)) : QBrush());
    if (penOn) {
      m_painter.setPen(QPen(ToQColor(r.pen.color), std::max(1, r.pen.width)));
    } else {
      m_painter.setPen(Qt::NoPen);
    }
    m_painter.drawEllipse(QRect(d.left, d.top, d.Width() - 1, d.Height() - 1));
    return;
  }
  // Rectangle: a one-pixel pen runs on the outer rows and columns and the
  // brush fills the inside; without a pen the figure is one pixel smaller.
  if (r.brush.style == DcBrushStyle::Solid) {
    const int inset = penOn && IsThin(r.pen) ? 1 : 0;
    const QRect inside = penOn ? QRect(QPoint(d.left + inset, d.top + inset), QPoint(d.right - 1 - inset, d.bottom - 1 - inset))
                               : QRect(QPoint(d.left, d.top), QPoint(d.right - 2, d.bottom - 2));
    if (inside.isValid()) {
      m_painter.setPen(Qt::NoPen);
      m_painter.setBrush(ToQColor(r.brush.color));
      m_painter.drawRect(inside);
    }
  }
  const DcPoint outline[4] = {{d.left, d.top}, {d.right - 1, d.top}, {d.right - 1, d.bottom - 1}, {d.left, d.bottom - 1}};
  if (d.Width() == 1 || d.Height() == 1) {
    // A one-pixel-wide figure: its outline is a single row or column.
    const DcPoint line[2] = {{d.left, d.top}, {d.right - 1 + (d.Height() == 1), d.bottom - 1 + (d.Width() == 1)}};
    Outline(r, line, false);
  } else {
    Outline(r, outline, true);
  }
}

void QtDc::DrawTextRecord(const DcRecord& r) {
  if (r.text.empty()) return;
  m_painter.save();
  m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  if (r.clipped) m_painter.setClipRect(QRect(QPoint(r.clip.left, r.clip.top), QPoint(r.clip.right - 1, r.clip.bottom - 1)));
  m_painter.translate(r.textOrigin.x, r.textOrigin.y);
  if (r.deviceFont.escapement != 0) m_painter.rotate(-r.deviceFont.escapement / 10.0);
  if (r.bkMode == DcBkMode::Opaque) {
    m_painter.fillRect(QRect(0, 0, r.textSize.cx, r.textSize.cy), ToQColor(r.bkColor));
  }
  m_painter.setFont(FontFor(r.deviceFont));
  m_painter.setPen(ToQColor(r.textColor));
  m_painter.drawText(QPoint(0, r.textAscent), QString::fromStdString(r.text));
  m_painter.restore();
}

void QtDc::DrawImageRecord(const DcRecord& r) {
  const DcIndexedImage& img = *r.image;
  const DcRect& s = r.imageSource;
  QImage part(s.Width(), s.Height(), QImage::Format_Indexed8);
  QList<QRgb> table;
  for (const DcColor& c : img.palette) table.push_back(qRgb(c.r, c.g, c.b));
  while (table.size() < 256) table.push_back(qRgb(0, 0, 0));
  part.setColorTable(table);
  for (int y = 0; y < s.Height(); ++y) {
    const uint8_t* src = img.pixels.data() + static_cast<size_t>(s.top + y) * img.width + s.left;
    std::copy(src, src + s.Width(), part.scanLine(y));
  }
  const bool flipX = r.device[1].x < r.device[0].x;
  const bool flipY = r.device[1].y < r.device[0].y;
  const QImage shown = part.mirrored(flipX, flipY);
  const DcRect d = DeviceRect(r);
  if (d.Width() <= 0 || d.Height() <= 0) return;
  m_painter.save();
  m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  m_painter.drawImage(QRect(d.left, d.top, d.Width(), d.Height()), shown);
  m_painter.restore();
}

void QtDc::Render(const DcRecord& r) {
  m_painter.setCompositionMode(ToComposition(r.rop));
  switch (r.op) {
    case DcOp::Line:
    case DcOp::Polyline:
      Outline(r, r.device, false);
      break;
    case DcOp::Polygon:
    case DcOp::Rectangle:
    case DcOp::Ellipse:
      FillShape(r);
      break;
    case DcOp::FillRect: {
      const DcRect d = DeviceRect(r);
      if (r.brush.style == DcBrushStyle::Solid && d.Width() > 0 && d.Height() > 0) {
        m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        m_painter.fillRect(QRect(d.left, d.top, d.Width(), d.Height()), ToQColor(r.brush.color));
      }
      break;
    }
    case DcOp::TextOut:
    case DcOp::DrawText:
      DrawTextRecord(r);
      break;
    case DcOp::Image:
      if (r.image) DrawImageRecord(r);
      break;
  }
  m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  AfterPainting();
}
