// The profile line's commands and the static-shift correction along it.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/mt/profile/StaticShift.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// What a correction could not do: a mode it was asked to set whose trend
// could not be fitted, and the sites left out of a fit for want of
// resistivities within the range. Empty when it did everything.
std::string StaticShiftNote(const std::vector<CMtStn>& sites, const StaticShiftFits& fits,
                            const StaticShiftChoice& choice, int32_t filterOrder) {
  const double lo = std::min(choice.freqMin, choice.freqMax);
  const double hi = std::max(choice.freqMin, choice.freqMax);
  const std::string range = "between " + DoubleToString(lo, 2, true) + " and " + DoubleToString(hi, 2, true) + " Hz";
  const char* names[2] = {"XY", "YX"};
  const bool asked[2] = {choice.mode != StaticShiftMode::Yx, choice.mode != StaticShiftMode::Xy};
  const bool xyOnly = !sites.empty() && sites.front().m_impRefType == ImpRefType::XyOnly;
  std::string note;
  for (int m = 0; m < 2; ++m) {
    if (!asked[m] || (m == 1 && xyOnly)) continue;
    if (!fits.fitted[m]) {
      note += std::string("No ") + names[m] + " factor was set: the trend needs " + std::to_string(filterOrder + 1) +
              " sites of distinct offsets with " + names[m] + " apparent resistivities " + range + ".\n";
    }
    if (!fits.left[m].empty()) {
      std::string list;
      for (size_t k : fits.left[m]) {
        if (!list.empty()) list += ", ";
        list += sites[k].GetStnName(static_cast<int32_t>(k));
      }
      note += std::string("Sites without ") + names[m] + " apparent resistivities " + range +
              " keep their " + names[m] + " factor: " + list + ".\n";
    }
  }
  if (!note.empty()) note.pop_back();
  return note;
}

}  // namespace

void CZr7ProDoc::MapProfileCommands() {
  OnCommand(Cmd::SetDefaultProfile, [this] { OnSetDefaultProfile(); });
  OnUpdate(Cmd::SetDefaultProfile,
           [this](CmdUI& ui) { ui.Enable(!Sites().empty() && !m_siteMap.m_defaultProfile); });
  OnCommand(Cmd::ReverseProfile, [this] { OnReverseProfileAzimuth(); });
  OnUpdate(Cmd::ReverseProfile, [this](CmdUI& ui) { ui.Enable(m_nDisplayMode == DisplayMode::EmapSection || m_nDisplayMode == DisplayMode::SiteMap); });
  const auto moreThanTwoSites = [this](CmdUI& ui) { ui.Enable(Sites().size() > 2); };
  OnCommand(Cmd::StaticShiftCorrection, [this] { OnStaticShiftCorrection(); });
  OnUpdate(Cmd::StaticShiftCorrection, moreThanTwoSites);
  OnCommand(Cmd::UndoStaticShift, [this] { OnUndoStaticShift(); });
  OnUpdate(Cmd::UndoStaticShift, moreThanTwoSites);
}

void CZr7ProDoc::OnSetDefaultProfile() {
  m_siteMap.m_defaultProfile = true;
  m_siteMap.m_reverse = 0;
  m_profileStale = true;
  SetModifiedFlag();
  UpdateAllViews();
}

void CZr7ProDoc::OnReverseProfileAzimuth() {
  CSiteMapPlot& map = m_siteMap;
  if (map.m_defaultProfile) {
    map.m_reverse = map.m_reverse == 0 ? 1 : 0;
  } else {
    std::swap(map.m_x1, map.m_x2);
    std::swap(map.m_y1, map.m_y2);
  }
  // The sites take their new order now, so that the current site stays the
  // one the user had (on a straight line its index becomes count - 1 - index).
  OnSitesChanged();
  SetModifiedFlag();
  UpdateAllViews();
}

void CZr7ProDoc::OnStaticShiftCorrection() {
  // The correction fits the curves as edited, and shows its own page.
  EndStackEditing();
  if (m_ssFreqMin <= 0.0 || m_ssFreqMax <= 0.0) {
    // A range from the sites: below the highest first frequency, no lower
    // than the lowest last one.
    double highest = 0.0;
    double lowest = 1000000.0;
    for (const CMtStn& s : Sites()) {
      if (s.m_freqs.empty()) continue;
      highest = std::max(highest, s.m_freqs.front().m_freq);
      lowest = std::min(lowest, s.m_freqs.back().m_freq);
    }
    m_ssFreqMax = 0.9 * highest;
    m_ssFreqMin = std::max(0.18 * highest, lowest);
  }
  // The range may lie anywhere the sites' frequencies do.
  double spanMin = 0.0;
  double spanMax = 0.0;
  for (const CMtStn& s : Sites()) {
    for (const CMtFreq& r : s.m_freqs) {
      if (!(r.m_freq > 0.0 && std::isfinite(r.m_freq))) continue;
      spanMin = spanMax == 0.0 ? r.m_freq : std::min(spanMin, r.m_freq);
      spanMax = std::max(spanMax, r.m_freq);
    }
  }
  const std::optional<StaticRefValues> chosen =
      m_dialogs.StaticRefCalc({m_ssFreqMin, m_ssFreqMax, m_ssFilterOrder, m_ssMode, spanMin, spanMax});
  const bool correct = chosen.has_value();
  if (chosen) {
    m_ssFreqMin = chosen->freqMin;
    m_ssFreqMax = chosen->freqMax;
    m_ssFilterOrder = chosen->filterOrder;
    m_ssMode = std::clamp(chosen->mode, 0, 2);
  }
  OnSitesChanged();
  // The shift is measured over the chosen range, and only the chosen mode's
  // factors are set.
  const StaticShiftChoice choice{m_ssFreqMin, m_ssFreqMax, static_cast<StaticShiftMode>(m_ssMode)};
  StaticShiftFits fits;
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    fits = SplineFilterStaticShift(m_ssFilterOrder, sites, m_ssRef0, m_ssRef1, m_ssRef2, correct, choice);
  });
  SetModifiedFlag();
  m_nDisplayMode = DisplayMode::StaticShiftRef;
  UpdateBarCombos();
  UpdateAllViews();
  if (correct) {
    const std::string note = StaticShiftNote(Sites(), fits, choice, m_ssFilterOrder);
    if (!note.empty()) m_ui.Message(note, MsgButtons::Ok, MsgIcon::Warning);
  }
}

void CZr7ProDoc::OnUndoStaticShift() {
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) {
      s.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
      s.m_staticShift[CMtStn::kSsYxFactor] = 1.0;
    }
  });
  // The multi-site pages of resistivity and Bostick values show the factors.
  if (const ModeInfo info = InfoOf(m_nDisplayMode); info.multiSite && info.staticShiftView) m_multiPlot.m_refill = true;
  SetModifiedFlag();
  UpdateAllViews();
}
