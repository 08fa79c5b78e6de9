// Static-shift reference page: the sites' average apparent resistivities
// along the profile, the trends fitted through them and the corrected values.
#include <algorithm>
#include <cmath>
#include <utility>

#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/PlotFrame.h"
#include "libprs/plot/detail/AxisMath.h"
#include "libprs/plot/detail/RoundTicks.h"
#include "platform/dc/Dc.h"

namespace {

// At least and at most this many steps along the offsets axis.
constexpr int kLeastOffsetSteps = 4;
constexpr int kMostOffsetSteps = 16;
// The offsets axis holds the grid and this share of it beyond each end.
constexpr double kEdgeShare = 0.02;

// A site's mean resistivity of a mode as the correction left it: 0 when it
// found none.
bool HasMean(double rho) { return std::isfinite(rho) && rho > 0.0; }

}  // namespace

void CPlotFrame::DrawStaticShift(Dc& dc, const DcRect& page, const std::vector<CMtStn>& sites,
                                 const std::vector<double>& grid, const std::vector<double>& refXY,
                                 const std::vector<double>& refYX, double rA, double rB) {
  if (grid.empty()) return;

  // The offsets of the grid, held a little apart from the frame's edges
  // so that no symbol stands on them, the axis ending on the multiples of
  // a round step that hold them (200 m, not 183.3; 0 to 2200 m for 0 to
  // 2015 m), each step a division.
  const double margin = kEdgeShare * (grid.back() - grid.front());
  double x0 = grid.front() - margin;
  double x1 = grid.back() + margin;
  // Of the round steps that give a few to kMostOffsetSteps divisions, the
  // one whose whole steps leave the least of the axis empty (the larger
  // step of two that leave as much).
  double step = 0.0;
  double best = 0.0;
  for (int parts = kMostOffsetSteps; parts >= kLeastOffsetSteps; --parts) {
    const double s = plot_detail::RoundStep(std::fabs(x1 - x0), parts);
    double a = x0;
    double b = x1;
    plot_detail::SpanWholeSteps(a, b, s);
    if (s > 0.0 && (step == 0.0 || b - a <= best)) {
      step = s;
      best = b - a;
    }
  }
  plot_detail::SpanWholeSteps(x0, x1, step);
  // A lower end at or below 0 cannot start a log axis: the last axes stay.
  if (SetRange(x0, x1, rA, rB, false, true, false, false, 0.0, 0.0)) {
    m_xDivs = step > 0.0 ? plot_detail::TruncToInt((m_xMax - m_xMin) / step + 0.5) : 6;
  }

  // Curves: average XY, [average YX], then with factors [corrected XY,
  // corrected YX]; the corrected values are the trend values the correction
  // stored.
  const bool withYx = !refYX.empty();
  const bool shifted = std::any_of(sites.begin(), sites.end(), [](const CMtStn& s) {
    return s.m_staticShift[CMtStn::kSsXyFactor] != 1.0 || s.m_staticShift[CMtStn::kSsYxFactor] != 1.0;
  });
  std::vector<int> slots = {CMtStn::kSsXyAvgRho};
  std::vector<std::string> legends = {"Avg RhoXy"};
  if (withYx) {
    slots.push_back(CMtStn::kSsYxAvgRho);
    legends.push_back("Avg RhoYx");
  }
  if (shifted) {
    slots.push_back(CMtStn::kSsXyRefRho);
    legends.push_back("Corrected RhoXy");
    if (withYx) {
      slots.push_back(CMtStn::kSsYxRefRho);
      legends.push_back("Corrected RhoYx");
    }
  }
  ClearCurves();
  m_curves.assign(slots.size(), {});
  for (const CMtStn& s : sites) {
    // A site the last correction found no XY (YX) resistivity for in its
    // range has no value of that mode to show: its trend slot holds what an
    // earlier run left there.
    const bool has[2] = {HasMean(s.m_staticShift[CMtStn::kSsXyAvgRho]), HasMean(s.m_staticShift[CMtStn::kSsYxAvgRho])};
    for (size_t c = 0; c < slots.size(); ++c) {
      const int slot = slots[c];
      const bool yx = slot == CMtStn::kSsYxAvgRho || slot == CMtStn::kSsYxRefRho;
      if (!has[yx ? 1 : 0]) continue;
      m_curves[c].emplace_back(true, s.m_offset, s.m_staticShift[static_cast<size_t>(slot)], 0.0);
    }
  }
  SetTitles("Static Shift Correction Reference", "Offset(m)", "App. REsistivity(Ohm.m)", legends, "");
  SetLayout(page, dc.GetTextMetrics().aveCharWidth);

  // A site's symbols stand together at its offset, one on another: the
  // first curve's filled, the others' larger and hollow around it, each in
  // its own shape and colour, so that close values stay apart to the eye
  // and every pair reads at its own site, not halfway to the next.
  m_symbolShift.clear();

  // The reference lines in the colours of the average curves.
  m_lineX = grid;
  m_lineY = {refXY};
  if (withYx) m_lineY.push_back(refYX);

  Draw(dc, false, kDcBlack, "");
}
