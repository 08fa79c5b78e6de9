// Thin-line pixel rules of GDI.
#include "platform/dc/DcRaster.h"

#include <algorithm>
#include <cstdlib>

std::vector<DcPoint> DcLinePixels(DcPoint from, DcPoint to) {
  std::vector<DcPoint> pixels;
  pixels.reserve(static_cast<size_t>(std::max(std::abs(to.x - from.x), std::abs(to.y - from.y))));
  DcForEachLinePixel(from, to, [&](DcPoint p) { pixels.push_back(p); });
  return pixels;
}

std::span<const int> DcPenPattern(DcPenStyle style) {
  // The cosmetic pen styles of the Windows display drivers.
  static constexpr int kDash[] = {18, 6};
  static constexpr int kDot[] = {3, 3};
  static constexpr int kDashDot[] = {9, 6, 3, 6};
  static constexpr int kDashDotDot[] = {9, 3, 3, 3, 3, 3};
  switch (style) {
    case DcPenStyle::Dash: return kDash;
    case DcPenStyle::Dot: return kDot;
    case DcPenStyle::DashDot: return kDashDot;
    case DcPenStyle::DashDotDot: return kDashDotDot;
    case DcPenStyle::Solid:
    case DcPenStyle::Null: break;
  }
  return {};
}
