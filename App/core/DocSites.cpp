// Site editing: the site list, the commands that change every site (rotation,
// reference type, TE/TM mode, frequency masks and deletion), the phase
// reversal of the current site, the deletion of the cross-power stacks and
// of the unused remote-reference files, and the bookkeeping that keeps the
// current site, the undo copy and the pages on their records when sites are
// removed or combined.
#include <algorithm>
#include <string>
#include <utility>

#include "App/core/CommandIds.h"
#include "App/core/DelRmtFileDlg.h"
#include "App/core/MtStnListDlg.h"
#include "App/core/SiteWideDlgs.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/mt/records/SiteList.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "platform/trash/FileTrash.h"

namespace {

// True when a file group of the site keeps segments for stack editing.
bool KeepsSegments(const CMtStn& site) {
  return std::any_of(site.m_fileGroups.begin(), site.m_fileGroups.end(), [](const MtFileGroup& g) {
    return std::any_of(g.segments.begin(), g.segments.end(),
                       [](const CFreqSegments& set) { return !set.m_segments.empty(); });
  });
}

// The question before kept segments are deleted: hours of stack editing
// may go with them.
std::string DeleteStacksQuestion(const std::string& whose, bool several) {
  return "Delete the cross-power stacks (the segments kept for stack editing) of " + whose + "?\n" +
         (several ? "The sites can no longer be stack-edited, and their stack edits are lost for good."
                  : "The site can no longer be stack-edited, and its stack edits are lost for good.");
}

// Why sites did not take the remote reference asked for all of them, naming
// at most ten of them.
std::string RemoteRefuseText(const std::vector<std::string>& names, size_t sites) {
  constexpr size_t kNamed = 10;
  std::string list;
  for (size_t i = 0; i < names.size() && i < kNamed; ++i) list += (i ? ", " : "") + names[i];
  if (names.size() > kNamed) list += " and " + std::to_string(names.size() - kNamed) + " more";
  const bool one = names.size() == 1;
  std::string who;
  if (names.size() == sites) {
    who = one ? "The site has no remote reference site" : "No site has a remote reference site";
  } else {
    who = std::to_string(names.size()) + " of the " + std::to_string(sites) + " sites " + (one ? "has" : "have") +
          " no remote reference site";
  }
  return who + ", so " + (one ? "its" : "their") + " impedance reference type is \"Local E\" instead of \"Remote\": " +
         list + ".";
}

}  // namespace

void CZr7ProDoc::MapSiteCommands() {
  OnCommand(Cmd::SiteList, [this] { OnMtSiteList(); });
  OnCommand(Cmd::RotateAllSites, [this] { OnRotateAllSites(); });
  OnCommand(Cmd::SetAllImpRefType, [this] { OnSetAllImpRefType(); });
  OnCommand(Cmd::SetAllTeTmMode, [this] { OnSetAllTeTmMode(); });
  OnCommand(Cmd::EnableAllFreqs, [this] { OnEnableAllFreqs(); });
  OnCommand(Cmd::DeleteFreqs, [this] { OnDeleteFreqs(); });
  OnCommand(Cmd::ReverseZxyPhase, [this] { OnReversePhase(0); });
  OnCommand(Cmd::ReverseZyxPhase, [this] { OnReversePhase(1); });
  const auto siteCurves = [this](CmdUI& ui) { ui.Enable(m_nDisplayMode == DisplayMode::SiteCurves && !Sites().empty()); };
  OnUpdate(Cmd::ReverseZxyPhase, siteCurves);
  OnUpdate(Cmd::ReverseZyxPhase, siteCurves);
  OnCommand(Cmd::DeleteAllStacks, [this] { OnDeleteAllStacks(); });
  OnCommand(Cmd::DeleteCurStack, [this] { OnDeleteCurStack(); });
  // Only where there are kept segments to delete.
  OnUpdate(Cmd::DeleteAllStacks,
           [this](CmdUI& ui) { ui.Enable(std::any_of(Sites().begin(), Sites().end(), KeepsSegments)); });
  OnUpdate(Cmd::DeleteCurStack, [this](CmdUI& ui) {
    const CMtStn* site = GetCurStn();
    ui.Enable(site && KeepsSegments(*site));
  });
  OnCommand(Cmd::DeleteUnusedRemote, [this] { OnDeleteUnusedRemoteFiles(); });
}

// --- Keeping references on their sites ---

void CZr7ProDoc::FollowSiteIndices(const std::vector<int32_t>& newIndex) {
  const auto count = static_cast<int32_t>(Sites().size());
  const auto map = [&](int32_t old) -> int32_t {
    if (old < 0 || static_cast<size_t>(old) >= newIndex.size()) return -1;
    const int32_t n = newIndex[static_cast<size_t>(old)];
    return n >= 0 && n < count ? n : -1;
  };
  m_curvePlot.m_siteIndex = map(m_curvePlot.m_siteIndex);
  m_polarPlot.m_siteIndex = map(m_polarPlot.m_siteIndex);
  m_tipperPlot.m_siteIndex = map(m_tipperPlot.m_siteIndex);
  // The stack page's saved segment sets index its site's file groups: it
  // keeps them only while that site stays as it was.
  const int32_t stack = map(m_stackPlot.m_siteIndex);
  if (stack >= 0) {
    m_stackPlot.m_siteIndex = stack;
  } else if (m_stackPlot.m_siteIndex >= 0) {
    m_stackPlot.Reset();
  }
  for (int32_t& site : m_multiPlot.m_siteIndex) site = map(site);
  m_multiPlot.m_refill = true;
}

bool CZr7ProDoc::HoldPointRule(const std::string& step, const std::vector<size_t>& sites) {
  std::string lines;
  const auto hold = [&](std::vector<CMtStn>& list, size_t i) {
    if (i >= list.size()) return;
    CMtStn& s = list[i];
    const std::string off = RefuseImpossiblePoints(s.m_freqs, s.m_impRefType);
    if (!off.empty()) lines += "\n" + s.GetStnName(static_cast<int32_t>(i)) + ": " + off;
  };
  m_work.EditSites([&](std::vector<CMtStn>& list) {
    if (sites.empty()) {
      for (size_t i = 0; i < list.size(); ++i) hold(list, i);
    } else {
      for (size_t i : sites) hold(list, i);
    }
  });
  if (lines.empty()) return false;
  m_multiPlot.m_refill = true;
  TellRefusedPoints(step, lines.substr(1));
  return true;
}

void CZr7ProDoc::TellRefusedPoints(const std::string& step, const std::string& lines) {
  if (lines.empty()) return;
  m_ui.Message(step + " left off the points that no measurement can give (their values may be damaged):\n" + lines,
               MsgButtons::Ok, MsgIcon::Warning);
}

bool CZr7ProDoc::EraseSite(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Sites().size())) return false;
  m_work.EraseSite(static_cast<size_t>(index));
  SetModifiedFlag();
  return true;
}

bool CZr7ProDoc::AskCombineDuplicates(const std::string& message, const std::string& question,
                                      const std::string& caption) {
  if (message == m_dupDeclined) return false;
  // Yes merges sites for good: Enter keeps them apart.
  if (m_ui.Message(message + question, MsgButtons::YesNo, MsgIcon::Question, caption, MsgResult::No) ==
      MsgResult::Yes) {
    return true;
  }
  m_dupDeclined = message;
  return false;
}

std::string CZr7ProDoc::CombineDuplicateSites(std::vector<int32_t>* newIndex) {
  std::vector<int32_t> map;
  const size_t before = Sites().size();
  std::string refused;
  const std::string error =
      CombineDupSites(m_work.SitesToReorder(), m_siteMap.m_reverse, m_maxGpsErr, &map, &refused);
  if (newIndex) *newIndex = map;
  if (!error.empty() || map.size() != before) {
    m_work.Settle();
    return error;
  }
  // A merged site is a new one; the current site that went into it stays
  // current there.
  m_work.FollowSites(map);
  if (Sites().size() != before) SetModifiedFlag();
  TellRefusedPoints("Combining the duplicate sites", refused);
  return "";
}

bool CZr7ProDoc::RotateSite(int32_t index, int32_t type) {
  if (index < 0 || static_cast<size_t>(index) >= Sites().size() || type < 0 || type > 4) return false;
  double strike = 0.0;
  if (type == 3) {
    const std::optional<double> angle = m_dialogs.InputFixStrike(0.0);
    if (!angle) return false;
    strike = *angle;
  }
  CMtStn& site = m_work.EditSite(static_cast<size_t>(index));
  site.RotateImp(RotateType{type}, strike);
  site.m_rotateType = RotateType{type};
  site.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
  site.m_staticShift[CMtStn::kSsYxFactor] = 1.0;
  site.m_teTmMode = TeTmMode::Undefined;
  m_multiPlot.m_refill = true;
  SetModifiedFlag();
  // Turned, a record's elements mix: one the rule refuses stays off.
  HoldPointRule("The rotation", {static_cast<size_t>(index)});
  return true;
}

// --- Commands ---

void CZr7ProDoc::OnMtSiteList() {
  CMtStnListDlg dlg(*this);
  dlg.m_bLocalTime = true;
  dlg.m_nCurItem = CurStn();
  m_dialogs.ShowMtStnList(dlg);
  m_work.SelectStn(dlg.m_nCurItem);
  // Sites that moved, went or were combined take their places on the
  // profile again; the current site stays the one the user picked.
  if (dlg.m_listChanged) OnSitesChanged();
  UpdateBarCombos();
  m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnRotateAllSites() {
  CRotAllSiteDlg dlg;
  const double azimuth = m_siteMap.CalcProfileAzimuth();
  dlg.m_strike = azimuth;
  dlg.m_profileAzimuth = static_cast<int32_t>(azimuth);
  if (!m_dialogs.RunRotAllSite(dlg)) return;
  if (ToInt(dlg.m_rotateType) < 0 || ToInt(dlg.m_rotateType) > ToInt(RotateAllChoice::ToProfile)) return;
  RotateAllSites(dlg.m_rotateType, dlg.m_strike);
  if (InfoOf(m_nDisplayMode).multiSite) m_multiPlot.m_refill = true;
  UpdateAllViews();
  UpdateBarCombos();
}

void CZr7ProDoc::OnSetAllImpRefType() {
  CSetImpRefTypeDlg dlg;
  if (!m_dialogs.RunSetImpRefType(dlg)) return;
  if (dlg.m_refType < 0) return;
  std::vector<std::string> local;  // the sites that took "LocE" for "Remote"
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (size_t i = 0; i < sites.size(); ++i) {
      CMtStn& s = sites[i];
      int32_t code = dlg.m_refType;
      // Without the remote box's position there is no remote estimate.
      if (code == 0 && (s.m_rmtLat == 0.0 || s.m_rmtLon == 0.0)) {
        code = 2;
        local.push_back(s.GetStnName(static_cast<int32_t>(i)));
      }
      if (code > 3) code = 2;
      s.m_impRefType = ImpRefType{code};
    }
  });
  // Another estimate of the same stacks: a point the rule refuses stays off.
  HoldPointRule("Set All Site Impedance Reference Type");
  SetModifiedFlag();
  if (InfoOf(m_nDisplayMode).multiSite) m_multiPlot.m_refill = true;
  UpdateAllViews();
  UpdateBarCombos();
  if (!local.empty()) m_ui.Message(RemoteRefuseText(local, Sites().size()), MsgButtons::Ok, MsgIcon::Warning);
}

void CZr7ProDoc::OnSetAllTeTmMode() {
  CSetImpModeDlg dlg;
  if (!m_dialogs.RunSetImpMode(dlg)) return;
  if (dlg.m_mode < 0 || dlg.m_mode > 2) return;
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_teTmMode = TeTmMode{dlg.m_mode};
  });
  SetModifiedFlag();
  if (InfoOf(m_nDisplayMode).multiTeTm) m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnEnableAllFreqs() {
  // Yes undoes every point turned off by hand, in every site: Enter keeps them.
  if (m_ui.Message(" Do You Like Enable All Frequencies?", MsgButtons::YesNo, MsgIcon::Question, {}, MsgResult::No) !=
      MsgResult::Yes) {
    return;
  }
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) {
      for (CMtFreq& f : s.m_freqs) f.m_bRhoX = f.m_bRhoY = f.m_bPhsX = f.m_bPhsY = f.m_bTipper = true;
    }
  });
  // Only the points the rule takes come on.
  HoldPointRule("Enable All Frequencies");
  SetModifiedFlag();
  m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnDeleteFreqs() {
  CDelFreqDlg dlg;
  if (!m_dialogs.RunDelFreq(dlg)) return;
  double lowest = dlg.m_freqMin;
  double highest = dlg.m_freqMax;
  if (lowest > 0.0 && highest > 0.0 && lowest > highest) std::swap(lowest, highest);
  const auto inBand = [&](const CMtFreq& r) {
    return (lowest <= 0.0 || r.m_freq >= lowest) && (highest <= 0.0 || r.m_freq <= highest);
  };
  // A band that misses a site's data altogether would empty the site: such a
  // site keeps its records.
  const auto deleteOutside = [&](CMtStn& s) {
    return std::any_of(s.m_freqs.begin(), s.m_freqs.end(), inBand) && s.DeleteFreqs(lowest, highest);
  };
  bool removed = false;
  if (CMtStn* cur = GetCurStn()) removed = deleteOutside(*cur);
  if (dlg.m_scope == 1) {
    m_work.EditSites([&](std::vector<CMtStn>& sites) {
      for (CMtStn& s : sites) removed = deleteOutside(s) || removed;
    });
  }
  if (!removed) return;
  SetModifiedFlag();
  m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnReversePhase(int element) {
  CMtStn* site = GetCurStn();
  if (!site) return;
  // The records and the groups' segment sets, so that a restack keeps it.
  site->ReversePhase(element);
  // The stack page's copies of this site's record and sets are what an undo
  // of a stack edit puts back: they are reversed alike.
  if (m_stackPlot.m_siteIndex == CurStn()) {
    ReverseRecordPhase(m_stackPlot.m_savedFreq, element, site->m_azimuth);
    for (CFreqSegments& set : m_stackPlot.m_savedSegs) ReverseSegmentSet(set, element == 0 ? 0 : 1);
  }
  // The reversal of a turned record turns it: a point it spoils stays off.
  HoldPointRule(element == 0 ? "Reverse Zxy Phase" : "Reverse Zyx Phase", {static_cast<size_t>(CurStn())});
  SetModifiedFlag();
  m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnDeleteAllStacks() {
  const auto holding = std::count_if(Sites().begin(), Sites().end(), KeepsSegments);
  if (holding == 0) return;
  const std::string whose =
      holding == 1 ? "the 1 site that has them" : "the " + std::to_string(holding) + " sites that have them";
  if (m_ui.Message(DeleteStacksQuestion(whose, holding > 1), MsgButtons::YesNo, MsgIcon::Warning, {},
                   MsgResult::No) != MsgResult::Yes) {
    return;
  }
  // The stack page's edits go into the sites before their segments go.
  const bool left = EndStackEditing();
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_fileGroups.clear();
  });
  // The stack page's saved sets belonged to groups that are gone.
  if (m_stackPlot.m_siteIndex >= 0) m_stackPlot.Reset();
  m_statusHint.clear();
  SetModifiedFlag();
  if (left) UpdateAllViews();
}

void CZr7ProDoc::OnDeleteCurStack() {
  const CMtStn* site = GetCurStn();
  if (!site || !KeepsSegments(*site)) return;
  // Enter keeps them: hours of stack editing go only by a deliberate Yes.
  if (m_ui.Message(DeleteStacksQuestion("site " + site->GetStnName(CurStn()), false), MsgButtons::YesNo,
                   MsgIcon::Warning, {}, MsgResult::No) != MsgResult::Yes) {
    return;
  }
  const bool left = EndStackEditing();
  m_work.EditSite(static_cast<size_t>(CurStn())).m_fileGroups.clear();
  if (m_stackPlot.m_siteIndex == CurStn()) m_stackPlot.Reset();
  m_statusHint.clear();
  SetModifiedFlag();
  if (left) UpdateAllViews();
}

void CZr7ProDoc::OnDeleteUnusedRemoteFiles() {
  std::vector<std::string> unused;
  {
    WaitCursor wait(m_ui);
    FindUnusedRemoteFiles(Sites(), unused);
  }
  if (unused.empty()) {
    m_ui.Message("No unused remote reference file is in the folders of the sites' TS files.", MsgButtons::Ok,
                 MsgIcon::Information);
    return;
  }
  CDelRmtFileDlg dlg(m_ui, std::move(unused));
  if (!m_dialogs.RunDelRmtFile(dlg)) return;
  std::string failed;
  for (const std::string& path : dlg.Paths()) {
    if (!FileExists(path)) continue;
    std::string error;
    if (RemoveFileToTrash(path, error) == FileRemoval::Failed) failed += path + ": " + error + "\n";
  }
  if (!failed.empty()) {
    m_ui.Message("These files could not be removed:\n" + failed, MsgButtons::Ok, MsgIcon::Error);
  }
}
