// Static-shift reference page: the sites' average apparent resistivities
// along the profile, the trends fitted through them and the corrected values.
#include <algorithm>
#include <utility>

#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/PlotFrame.h"
#include "platform/dc/Dc.h"

void CPlotFrame::DrawStaticShift(Dc& dc, const DcRect& page, const std::vector<CMtStn>& sites,
                                 const std::vector<double>& grid, const std::vector<double>& refXY,
                                 const std::vector<double>& refYX, double rA, double rB) {
  if (grid.empty()) return;
  SetLayout(page, dc.GetTextMetrics().aveCharWidth);

  const double margin = 0.1 * (grid.back() - grid.front());
  // A lower end at or below 0 cannot start a log axis: the last axes stay.
  SetRange(grid.front() - margin, grid.back() + margin, rA, rB, false, true, false, false, 0.0, 0.0);
  m_xDivs = 6;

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
    for (size_t c = 0; c < slots.size(); ++c) {
      m_curves[c].emplace_back(true, s.m_offset, s.m_staticShift[static_cast<size_t>(slots[c])], 0.0);
    }
  }
  SetTitles("Static Shift Correction Reference", "Offset(m)", "App. REsistivity(Ohm.m)", legends, "");

  // The reference lines in the colours of the average curves.
  m_lineX = grid;
  m_lineY = {refXY};
  if (withYx) m_lineY.push_back(refYX);

  Draw(dc, false, kDcBlack, "");
}
