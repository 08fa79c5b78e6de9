// The toolbar's four boxes: plot type, rotation, reference type and
// multi-site layout act on the document; the document puts them back in step
// (UpdateBarCombos) and enables them.
#include <cmath>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// An angle as an axis direction in [0, 180).
double AxisDirection(double degrees) {
  double a = std::fmod(degrees, 180.0);
  if (std::fabs(a) < 1e-10) a = 0.0;
  if (a < 0.0) a += 180.0;
  return a >= 180.0 ? 0.0 : a;
}

// The angle between two axis directions, 0 to 90 degrees: 10 and 190 are one
// axis, and so are 0.5 and 179.8 (0.7 degrees apart).
double AxisDifference(double a, double b) {
  const double d = std::fabs(AxisDirection(a) - AxisDirection(b));
  return std::min(d, 180.0 - d);
}

}  // namespace

void CZr7ProDoc::OnSelChangePlotType(int index) {
  if (index < 0) return;
  // The box lists no stack page: any choice leaves it, with its restack.
  const bool leftStack = EndStackEditing();
  const DisplayMode previous = m_nDisplayMode;
  m_nDisplayMode = DisplayMode{index};
  if (m_nDisplayMode == previous) {
    if (leftStack) UpdateAllViews();
    return;
  }
  if (InfoOf(m_nDisplayMode).multiSite) m_multiPlot.m_refill = true;
  if (m_nDisplayMode == DisplayMode::EmapSection) {
    OnSitesChanged();
    const double azimuth = m_siteMap.CalcProfileAzimuth();
    bool off = false;
    for (const CMtStn& s : Sites()) {
      if (!s.m_enabled) continue;
      for (const CMtFreq& f : s.m_freqs) {
        if (AxisDifference(f.m_angle, azimuth) > 1.0) {
          off = true;
          break;
        }
      }
      if (off) break;
    }
    // No is the default: rotating every site also sets their static-shift
    // factors back to 1.
    if (off && m_ui.Message("Not All Sites Rotated in Profile Azimuth, Do You Like to Rotate All Sits!",
                            MsgButtons::YesNo, MsgIcon::Question, "Rotate All Site", MsgResult::No) == MsgResult::Yes) {
      RotateAllSites(RotateAllChoice::ToProfile, 0.0);
    }
    CheckSectionMode();
  }
  UpdateAllViews();
}

void CZr7ProDoc::OnSelEndOkRotation(int index) {
  if (!GetCurStn() || index < 0) return;
  if (!RotateSite(CurStn(), index)) {
    UpdateBarCombos();  // the box shows the site's rotation again
    return;
  }
  UpdateAllViews();
}

void CZr7ProDoc::OnSelEndOkRefType(int index) {
  CMtStn* site = GetCurStn();
  if (!site || ToInt(site->m_impRefType) < 0 || index < 0) return;
  if (index == 0 && (site->m_rmtLat == 0.0 || site->m_rmtLon == 0.0)) {
    // No remote box position: the remote estimate cannot be formed.
    index = ToInt(ImpRefType::LocalE);
    if (m_listener) {
      BarSelection sel;
      sel.reference = ToInt(ImpRefType::LocalE);
      m_listener->OnBarSync(sel);
    }
  }
  if (ImpRefType{index} == site->m_impRefType) return;
  site->m_impRefType = ImpRefType{index};
  // Another estimate of the same stacks: a point the rule refuses stays off.
  HoldPointRule("The reference type", {static_cast<size_t>(CurStn())});
  SetModifiedFlag();
  UpdateAllViews();
}

void CZr7ProDoc::OnSelChangeLayout(int index) {
  if (index < 0 || index == m_multiPlot.m_layout) return;
  m_multiPlot.m_layout = index;
  if (!m_multiPlot.m_siteCurves.empty()) {
    m_multiPlot.m_page = 0;
    UpdateAllViews();
  }
}

void CZr7ProDoc::MapBarCommands() {
  OnUpdate(Cmd::PlotTypeBox, [this](CmdUI& ui) { ui.Enable(HasAnyList()); });
  const auto siteMode0 = [this](CmdUI& ui) { ui.Enable(m_nDisplayMode == DisplayMode::SiteCurves && !Sites().empty()); };
  OnUpdate(Cmd::RotationBox, siteMode0);
  OnUpdate(Cmd::RefTypeBox, siteMode0);
  OnUpdate(Cmd::LayoutBox, [this](CmdUI& ui) { ui.Enable(InfoOf(m_nDisplayMode).multiSite); });
}
