#include "support/PlotTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace plottest {

CCrossPow StackFrom(const std::vector<Segment>& segments) {
  CCrossPow s;
  for (int i = 0; i < 7; ++i) {
    for (int j = i; j < 7; ++j) {
      cd sum;
      for (const Segment& x : segments) sum += x[i] * std::conj(x[j]);
      s.SetElement(i, j, sum / static_cast<double>(segments.size()));
    }
  }
  s.Weight = 1.0;
  return s;
}

CCrossPow ModelStack(const Model& m) {
  std::vector<Segment> segments;
  for (const cd hx : {cd(1.0), cd(0.0)}) {
    const cd hy = 1.0 - hx;
    segments.push_back({m.zxx * hx + m.zxy * hy, m.zyx * hx + m.zyy * hy, hx, hy,
                        m.tx * hx + m.ty * hy, hx, hy});
  }
  segments.push_back({m.exNoise, 0.0, 0.0, 0.0, m.hzNoise, 0.0, 0.0});
  return StackFrom(segments);
}

cd Z45(double rho, double f) { return std::sqrt(rho * f / 0.4) * cd(1, 1); }

DcPoint PointPixel(const CPlotFrame& frame, int c, int i) {
  const PlotPoint& p = frame.m_curves.at(static_cast<size_t>(c)).at(static_cast<size_t>(i));
  DcPoint pt;
  EXPECT_TRUE(frame.WorldToScreen(p.x, p.y, pt));
  return pt;
}

std::vector<EdgeMark> EdgeMarks(const std::vector<DcRecord>& records, const CPlotFrame& frame) {
  const DcRect& rc = frame.m_rcPlot;
  std::vector<EdgeMark> marks;
  for (const DcRecord& r : records) {
    if (r.op != DcOp::Polygon || r.points.size() != 3) continue;
    const DcPoint tip = r.points[0];
    const DcPoint a = r.points[1];
    const DcPoint b = r.points[2];
    if (tip.x < rc.left || tip.x > rc.right || tip.y < rc.top || tip.y > rc.bottom) continue;
    EdgeMark m;
    if (tip.y == rc.top && a.y == b.y && a.y > tip.y) m.edge = 't';
    else if (tip.y == rc.bottom && a.y == b.y && a.y < tip.y) m.edge = 'b';
    else if (tip.x == rc.left && a.x == b.x && a.x > tip.x) m.edge = 'l';
    else if (tip.x == rc.right && a.x == b.x && a.x < tip.x) m.edge = 'r';
    else continue;
    m.tip = tip;
    m.colour = r.pen.color;
    m.filled = r.brush.style == DcBrushStyle::Solid;
    marks.push_back(m);
  }
  return marks;
}

int PointsBeyondRanges(const CPlotFrame& frame) {
  const bool perCurve = frame.m_rightAxis.size() == frame.m_curves.size();
  int n = 0;
  for (size_t c = 0; c < frame.m_curves.size(); ++c) {
    const bool right = perCurve && frame.m_rightAxis[c];
    for (const PlotPoint& p : frame.m_curves[c]) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      if ((frame.m_xLog && p.x <= 0.0) || (frame.m_yLog && p.y <= 0.0)) continue;
      DcPoint pt, low, high;
      n += frame.WorldToScreenClip(p.x, p.y, p.err, pt, low, high, right) ? 0 : 1;
    }
  }
  return n;
}

}  // namespace plottest
