// Pixel rules of GDI's thin lines, shared by the backends: which pixels a
// one-pixel line covers (its first point, not its last) and the dash
// patterns of the styled pens.
#pragma once

#include <span>
#include <vector>

#include "platform/dc/DcTypes.h"

// The pixels of a one-pixel line from `from` towards `to`, `to` itself left
// out (Bresenham); empty when both points are equal.
std::vector<DcPoint> DcLinePixels(DcPoint from, DcPoint to);

// Calls visit(pixel) for the pixels of DcLinePixels(from, to), in order,
// without building the list.
template <typename Visit>
void DcForEachLinePixel(DcPoint from, DcPoint to, Visit&& visit) {
  const int dx = to.x > from.x ? to.x - from.x : from.x - to.x;
  const int dy = to.y > from.y ? to.y - from.y : from.y - to.y;
  const int sx = from.x < to.x ? 1 : -1;
  const int sy = from.y < to.y ? 1 : -1;
  const int steps = dx > dy ? dx : dy;
  int err = dx - dy;
  DcPoint p = from;
  for (int i = 0; i < steps; ++i) {
    visit(p);
    const int e2 = 2 * err;
    if (e2 > -dy) {
      err -= dy;
      p.x += sx;
    }
    if (e2 < dx) {
      err += dx;
      p.y += sy;
    }
  }
}

// Run lengths in pixels of a styled pen, alternately drawn and skipped; empty
// for solid and null pens. The pattern runs on along the pixels of a whole
// polyline or figure outline.
std::span<const int> DcPenPattern(DcPenStyle style);
