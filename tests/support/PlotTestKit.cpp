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

}  // namespace plottest
