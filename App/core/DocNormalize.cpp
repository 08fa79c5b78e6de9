// The document's normalising step: what the view once did while painting
// (clamping the current indices, putting the sites in their profile order,
// leaving a section quantity for the site map, building the section and
// filling in the image parameters' defaults, the status-bar hint) runs
// here, after each command and each change of the document, so that
// painting only reads.
#include <optional>
#include <string>
#include <vector>

#include "App/core/Zr7ProDoc.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/profile/EmapSectionBuilder.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/ProfileLine.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TsPlot.h"

namespace {

// The impedance the section is drawn from: the XY one (the sites' curves
// name it so), with TE or TM where every enabled site says which it is.
std::string SectionComponent(const std::vector<CMtStn>& sites) {
  std::optional<TeTmMode> mode;
  for (const CMtStn& s : sites) {
    if (!s.m_enabled) continue;
    if (mode && *mode != s.m_teTmMode) return "XY";
    mode = s.m_teTmMode;
  }
  if (mode == TeTmMode::XyIsTm) return "XY(TM)";
  if (mode == TeTmMode::XyIsTe) return "XY(TE)";
  return "XY";
}

}  // namespace

void CZr7ProDoc::Normalize() {
  // A site changed through a reference during the command is settled: the
  // current index, the undo copy and the pages follow their sites.
  m_work.Settle();
  if (m_nDisplayMode == DisplayMode::SiteMap) {
    // The map shows the sites in their order along the profile, computed
    // again once the sites or the profile changed (a project's as it was
    // stored); the current site and the pages follow them.
    if (m_profileStale && !Sites().empty()) {
      if (const std::vector<int32_t> order = CalcProfileLine(m_work.SitesToReorder(), m_siteMap); !order.empty()) {
        FollowSiteOrder(order);
      }
      m_profileStale = false;
    }
    // Without sites it stays stale: the sites to come get their profile.
  } else if (IsSectionMode(m_nDisplayMode) && CanDrawSection()) {
    OnSitesChanged();
    if (InfoOf(m_nDisplayMode).sectionQuantity) {
      // No image parameters exist for the section quantities: the site map
      // shows instead, its sites in profile order already.
      m_nDisplayMode = DisplayMode::SiteMap;
      UpdateBarCombos();
    }
  }
  LayoutSection();
  m_statusHint = StatusHint();
}

DisplayMode CZr7ProDoc::OpeningMode(DisplayMode stored) const {
  if (Sites().size() > 1) return DisplayMode::SiteMap;
  const ModeInfo info = InfoOf(stored);
  // The section quantities show the site map.
  if (info.sectionQuantity && !Sites().empty()) return DisplayMode::SiteMap;
  bool shows = false;
  if (info.sitePage || info.multiSite || stored == DisplayMode::SiteMap || stored == DisplayMode::EmapSection) {
    shows = !Sites().empty();
  } else if (stored == DisplayMode::TimeSeries || stored == DisplayMode::ParNoise ||
             stored == DisplayMode::ShortNoise) {
    // Without a file or a test the page says what fills it.
    shows = true;
  }
  if (shows) return stored;
  if (Sites().empty() && !ShortTests().empty()) return DisplayMode::ShortNoise;
  if (Sites().empty() && !ParTests().empty()) return DisplayMode::ParNoise;
  return DisplayMode::SiteCurves;
}

void CZr7ProDoc::LayoutSection() {
  CEmapSection& section = m_emapSection;
  section.m_columns.clear();
  if (m_nDisplayMode == DisplayMode::EmapSection && CanDrawSection()) {
    // What the user did not fix follows the sites shown: the layout takes
    // the depth range and the colour table from their data every time.
    if (!m_imgPrm.m_depthFixed) m_imgPrm.m_depthMin = m_imgPrm.m_depthMax = 0.0;
    if (!m_imgPrm.m_tableFixed) {
      m_imgPrm.m_levels.clear();
      m_imgPrm.m_colors.clear();
      m_imgPrm.m_barDecimals = 1;
    }
    // The builder reports no error of its own; a section it could not build
    // is not shown.
    if (BuildEmapSection(Sites(), m_emapSmooth, 0.0, 0.0, section.m_columns).empty()) {
      CEmapSection::SetTitles(m_imgPrm, m_siteMap.CalcProfileAzimuth(), SectionComponent(Sites()), m_emapSmooth);
    } else {
      section.m_columns.clear();
    }
  }
  // Without columns no image is made: nothing is drawn, nothing exported.
  (void)section.Layout(m_imgPrm);
}

std::string CZr7ProDoc::StatusHint() const {
  if (m_nDisplayMode == DisplayMode::StackEdit) {
    return m_stackPlot.IsLoaded(Sites()) ? DoubleToString(m_stackPlot.m_freq, 3, true) + " Hz" : "";
  }
  if (m_nDisplayMode != DisplayMode::SiteCurves || Sites().empty()) return {};
  // Ctrl+click enters stack editing, also after an edit of this site: the
  // frequency edited last belongs to the stack page alone.
  if (HasStackData()) return "Ctrl+Click Stk";
  return {};
}

void CZr7ProDoc::ShowMode(DisplayMode mode) {
  const bool entered = mode != m_nDisplayMode;
  // The view's changes reach the document here: the profile is computed
  // again.
  m_profileStale = true;
  m_nDisplayMode = mode;
  if (entered && IsSectionMode(mode)) CheckSectionMode();
  Normalize();
}

void CZr7ProDoc::SelectStn(int32_t index) {
  m_work.SelectStn(index);
  Normalize();
}

void CZr7ProDoc::SelectShortNoise(int32_t index) {
  m_work.SelectShort(index);
  Normalize();
}

void CZr7ProDoc::SelectParNoise(int32_t index) {
  m_work.SelectPar(index);
  Normalize();
}

void CZr7ProDoc::SetUserProfile(double north1, double east1, double north2, double east2) {
  CSiteMapPlot& map = m_siteMap;
  map.m_defaultProfile = false;
  map.m_x1 = north1;
  map.m_y1 = east1;
  map.m_x2 = north2;
  map.m_y2 = east2;
  OnSitesChanged();
  map.m_profileHidden = false;
  SetModifiedFlag();
  Normalize();
}
