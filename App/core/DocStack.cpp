// Stack editing on the document's side: whether the current site can be
// stack-edited, "Undo MT Stack Processing", leaving the stack page, and the
// check of the segment sets of an opened project.
#include <algorithm>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/plot/StackPlot.h"

void CZr7ProDoc::MapStackCommands() {
  OnCommand(Cmd::UndoMtStack, [this] { OnUndoMtStack(); });
  OnUpdate(Cmd::UndoMtStack, [this](CmdUI& ui) { ui.Enable(IsCurStnStkLoaded()); });
}

bool CZr7ProDoc::HasStackData() const {
  if (CurStn() < 0 || CurStn() >= static_cast<int32_t>(Sites().size())) return false;
  const CMtStn& s = Sites()[static_cast<size_t>(CurStn())];
  // Stack editing starts on a point of the site curves: some set must hold
  // segments at the frequency of one of the site's records.
  const auto shown = [&s](const CFreqSegments& set) {
    return !set.m_segments.empty() && std::any_of(s.m_freqs.begin(), s.m_freqs.end(),
                                                  [&set](const CMtFreq& r) { return r.m_freq == set.m_freq; });
  };
  return std::any_of(s.m_fileGroups.begin(), s.m_fileGroups.end(), [&shown](const MtFileGroup& g) {
    return std::any_of(g.segments.begin(), g.segments.end(), shown);
  });
}

bool CZr7ProDoc::StackEditsPending() const {
  const CStackPlot& page = m_stackPlot;
  if (!page.IsLoaded(Sites())) return false;
  // Loaded: the site holds, group for group, the sets the masks were made
  // from, segment for segment.
  const CMtStn& site = Sites()[static_cast<size_t>(page.m_siteIndex)];
  size_t g = 0;
  for (const MtFileGroup& group : site.m_fileGroups) {
    const auto set = std::find_if(group.segments.begin(), group.segments.end(),
                                  [&page](const CFreqSegments& s) { return s.m_freq == page.m_freq; });
    if (set == group.segments.end()) continue;
    const std::vector<bool>& mask = page.m_segMasks[g++];
    for (size_t k = 0; k < set->m_segments.size(); ++k) {
      if (mask[k] != (set->m_segments[k].Weight > 0.0)) return true;
    }
  }
  return false;
}

void CZr7ProDoc::NoteStackEdits() {
  if (StackEditsPending()) SetModifiedFlag();
}

bool CZr7ProDoc::IsCurStnStkLoaded() const {
  return m_nDisplayMode == DisplayMode::SiteCurves && m_stackPlot.m_siteIndex == CurStn() && !m_stackPlot.m_savedSegs.empty();
}

void CZr7ProDoc::OnUndoMtStack() {
  bool changed = false;
  if (m_nDisplayMode == DisplayMode::SiteCurves) {
    m_work.EditSites([&](std::vector<CMtStn>& sites) { changed = m_stackPlot.UndoRestack(sites, CurStn()); });
  }
  // The record brought back was made under the site's settings of then (its
  // reference type may have changed since): it holds to the rule as the site
  // stands now.
  if (changed) HoldPointRule("Undo MT Stack Processing", {static_cast<size_t>(CurStn())});
  if (changed) SetModifiedFlag();
  UpdateAllViews();
}

bool CZr7ProDoc::EndStackEditing() {
  if (m_nDisplayMode != DisplayMode::StackEdit) return false;
  // The frequency is stacked again only when a segment changed its state:
  // leaving the page unedited leaves the site (and the project) as it was.
  if (StackEditsPending()) {
    bool changed = false;
    std::string turnedOff;
    m_work.EditSites([&](std::vector<CMtStn>& sites) { changed = m_stackPlot.Restack(sites, &turnedOff); });
    if (changed) SetModifiedFlag();
    if (!turnedOff.empty()) {
      const int32_t index = m_stackPlot.m_siteIndex;
      const std::string name = index >= 0 && static_cast<size_t>(index) < Sites().size()
                                   ? Sites()[static_cast<size_t>(index)].GetStnName(index)
                                   : std::string("the site");
      m_ui.Message("The new stack of " + name + " gives values no measurement can give (its segments may be "
                   "damaged): " + turnedOff + ".",
                   MsgButtons::Ok, MsgIcon::Warning);
    }
  }
  m_bMouseEdit = false;
  m_nDisplayMode = DisplayMode::SiteCurves;
  UpdateBarCombos();
  Normalize();
  return true;
}

void CZr7ProDoc::CheckProjectValues() {
  std::string lines;
  for (size_t i = 0; i < Sites().size(); ++i) {
    const std::string done = CheckLoadedValues(m_work.EditSite(i));
    if (!done.empty()) lines += "\n" + Sites()[i].GetStnName(static_cast<int32_t>(i)) + ": " + done;
  }
  if (!UndoStn().m_freqs.empty()) {
    const std::string done = CheckLoadedValues(m_work.EditUndoStn());
    if (!done.empty()) lines += "\nthe undo copy of " + UndoStn().m_siteName + ": " + done;
  }
  for (size_t i = 0; i < ShortTests().size(); ++i) {
    const std::string done = CheckLoadedCodes(m_work.EditShortTest(i));
    if (!done.empty()) {
      lines += "\nshort-circuit test " + ShortTests()[i].GetStnName(static_cast<int32_t>(i)) + ": " + done;
    }
  }
  if (lines.empty()) return;
  m_ui.Message("Values of this project that no measurement can give (the file may be damaged) were set aside; "
               "the rest of each site is kept:" + lines,
               MsgButtons::Ok, MsgIcon::Warning);
}

void CZr7ProDoc::CheckProjectStacks() {
  std::string names;
  std::string damaged;
  for (size_t i = 0; i < Sites().size(); ++i) {
    CMtStn& site = m_work.EditSite(i);
    if (DropMismatchedSegmentSets(site)) {
      if (const std::string done = SetAsideDamagedSegments(site); !done.empty())
        damaged += "\n" + site.GetStnName(static_cast<int32_t>(i)) + ": " + done;
      continue;
    }
    names += "\n" + site.GetStnName(static_cast<int32_t>(i));
  }
  if (!damaged.empty()) {
    m_ui.Message("Segments of this project that no cross-power matrix can be (the file may be damaged) were set "
                 "aside; the rest of each site is kept, and so is its result until it is stacked again:" +
                     damaged,
                 MsgButtons::Ok, MsgIcon::Warning);
  }
  if (names.empty()) return;
  m_ui.Message("The segment stacks of these sites do not match their file groups and were dropped; "
               "their results are kept, but they cannot be stack-edited:" + names,
               MsgButtons::Ok, MsgIcon::Warning);
}
