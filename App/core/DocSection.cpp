// The section display modes (8, the EMAP section, and 13 to 24, the section
// quantities): their checks (duplicate sites and, for the TE and TM
// quantities, a defined TE/TM mode), the XYZ export of the section and its
// display settings. The questions are asked when such a mode is entered;
// drawing only repeats the checks to decide whether it draws.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/core/SetImgColorDlg.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/exchange/XyzExport.h"
#include "libprs/mt/records/SiteList.h"
#include "libprs/plot/EmapSection.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// The TE and TM section quantities.

// False when the sites lie at fewer than two distinct positions (sites closer
// than the GPS error count once); message gets the duplicate-site text, ""
// without duplicates.
bool FindSectionSites(const CZr7ProDoc& doc, std::string& message) {
  const std::optional<DupSites> dups = FindDupSites(doc.Sites(), doc.m_siteMap.m_reverse, doc.m_maxGpsErr);
  message = dups ? dups->message : std::string();
  return dups && dups->groups.size() >= 2;
}

// True when an edge of the depth range came back from the section settings
// otherwise than it was shown (metres): by more than the edit's four
// significant digits of it (or of its elevation below the highest column,
// on the elevation axis) could have moved it.
bool RangeEdgeMoved(double now, double shown, double maxElevation, bool elevation) {
  const double size = std::max(std::fabs(shown), elevation ? std::fabs(maxElevation - shown) : 0.0);
  return !(std::fabs(now - shown) <= 1e-3 * size + 1e-9);
}

// True when the colour table came back otherwise than it was shown: another
// count, a colour or a level (beyond the rounding of its logarithm).
bool TableChanged(const std::vector<double>& levels, const std::vector<DcColor>& colours,
                  const std::vector<double>& shownLevels, const std::vector<DcColor>& shownColours) {
  if (levels.size() != shownLevels.size() || colours != shownColours) return true;
  for (size_t i = 0; i < levels.size(); ++i) {
    if (!(std::fabs(levels[i] - shownLevels[i]) <= 1e-9 * std::fabs(shownLevels[i]))) return true;
  }
  return false;
}

bool HasUndefinedTeTm(const CZr7ProDoc& doc) {
  return std::any_of(doc.Sites().begin(), doc.Sites().end(),
                     [](const CMtStn& s) { return s.m_enabled && s.m_teTmMode == TeTmMode::Undefined; });
}

}  // namespace

// Their enabling (the section modes) is among the document's enable rules.
void CZr7ProDoc::MapSectionCommands() {
  OnCommand(Cmd::ExportEmapXyz, [this] { OnExportEmapXyz(); });
  OnCommand(Cmd::EmapDisplaySettings, [this] { OnEmapDisplaySettings(); });
}

bool CZr7ProDoc::CanDrawSection() const {
  std::string message;
  return FindSectionSites(*this, message) && !(InfoOf(m_nDisplayMode).teTmSection && HasUndefinedTeTm(*this));
}

void CZr7ProDoc::CheckSectionMode() {
  if (!IsSectionMode(m_nDisplayMode)) return;
  std::string message;
  if (!FindSectionSites(*this, message)) return;
  if (!message.empty() && AskCombineDuplicates(message, "\n\n Do You Like to Combine Duplicate Sites?", "Duplicate Site")) {
    const std::string error = CombineDuplicateSites();
    if (!error.empty()) {
      m_ui.Message(error, MsgButtons::Ok, MsgIcon::Error);
    } else {
      // The list was rebuilt: what the pages held of the old sites is gone.
      ForgetPageRecords();
      SetModifiedFlag();
      UpdateBarCombos();
      UpdateAllViews();
    }
  }
  if (InfoOf(m_nDisplayMode).teTmSection && HasUndefinedTeTm(*this)) {
    m_ui.Message("TE/TM Mode Need to be Defined for Section Display!");
  }
}

void CZr7ProDoc::OnExportEmapXyz() {
  if (m_nDisplayMode != DisplayMode::EmapSection) return;
  FileDialogRequest request;
  request.title = "Export EMAP To XYZ File";
  request.initialPath = StartFolder();
  request.filter = "XYZ File (*.xyz)|*.xyz|All Files (*.*)|*.*||";
  request.defaultExt = "xyz";
  const std::optional<std::string> path = m_ui.PickSaveFile(request);
  if (!path) return;
  WaitCursor wait(m_ui);
  std::vector<std::string> lines;
  m_emapSection.MakeXyzLines(lines, m_imgPrm);
  const std::string error = WriteXyzFile(*path, lines);
  if (!error.empty()) m_ui.Message(error, MsgButtons::Ok, MsgIcon::Error);
}

void CZr7ProDoc::OnEmapDisplaySettings() {
  if (m_nDisplayMode != DisplayMode::EmapSection) return;
  CImgPrm& prm = m_imgPrm;
  CSetImgColorDlg dialog(m_ui);
  // A table whose levels and colours differ in count shows empty; the
  // dialog's settings then make a new one.
  (void)prm.GetColorTable(dialog.m_levels, dialog.m_colors);
  dialog.LoadSettings(prm);
  // What the dialog shows, to tell what the user changed: only that is fixed.
  const std::vector<double> shownLevels = dialog.m_levels;
  const std::vector<DcColor> shownColours = dialog.m_colors;
  const double shownStart = prm.m_logDepth ? std::pow(10.0, prm.m_depthMin) : prm.m_depthMin;
  const double shownEnd = prm.m_logDepth ? std::pow(10.0, prm.m_depthMax) : prm.m_depthMax;
  if (m_dialogs.ShowSetImgColorDlg(dialog)) {
    const bool topography = prm.m_elevation || dialog.m_includeTopo;
    prm.m_maxElevation = dialog.m_maxElevation;
    prm.m_elevation = dialog.m_includeTopo;
    prm.m_markSites = dialog.m_showSites;
    if (dialog.m_logDepth != prm.m_logDepth) {
      // The two limits change unit: the next layout takes them from the data.
      prm.m_logDepth = dialog.m_logDepth;
      prm.m_depthMin = prm.m_depthMax = 0.0;
      prm.m_depthFixed = false;
    } else if (RangeEdgeMoved(dialog.m_start, shownStart, prm.m_maxElevation, topography) ||
               RangeEdgeMoved(dialog.m_end, shownEnd, prm.m_maxElevation, topography)) {
      prm.m_depthMin = prm.m_logDepth ? std::log10(dialog.m_start) : dialog.m_start;
      prm.m_depthMax = prm.m_logDepth ? std::log10(dialog.m_end) : dialog.m_end;
      prm.m_depthFixed = true;
    }
    if (dialog.m_defaultTable) {
      prm.ClearRanges();
    } else if (dialog.m_levels.size() == dialog.m_colors.size() &&
               !(prm.m_logValue && std::any_of(dialog.m_levels.begin(), dialog.m_levels.end(),
                                               [](double level) { return level <= 0.0; })) &&
               TableChanged(dialog.m_levels, dialog.m_colors, shownLevels, shownColours)) {
      prm.m_colors.clear();
      prm.m_levels.clear();
      for (size_t i = 0; i < dialog.m_levels.size(); ++i) {
        prm.m_colors.push_back(dialog.m_colors[i].ToRgb());
        prm.m_levels.push_back(prm.m_logValue ? std::log10(dialog.m_levels[i]) : dialog.m_levels[i]);
      }
      prm.m_tableFixed = true;
    }
  }
  UpdateAllViews();
}
