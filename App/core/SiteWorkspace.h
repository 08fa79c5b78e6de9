// The document's site lists in one owner: the sites, the short-circuit and
// parallel-noise tests, the current index of each list, and the undo copy of
// one site with the index of the site it belongs to.
//
// Reading is through const references. Every change goes through a named
// mutator, and each leaves the indices right: a current index lies inside
// its list once the list holds an item (an index outside becomes 0; on an
// empty list it names nothing), and the undo index names a site of the list
// or is -1. Erasing, merging and reordering sites move the current and undo
// indices with their sites; those steps belong to the document (a friend),
// which also moves the pages' site indices. What follows a change beyond the
// indices (the profile order, the section, the status hint) is done by the
// document's normalising step when the command that made the change ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"

class CZr7ProDoc;

class SiteWorkspace {
 public:
  const std::vector<CMtStn>& Sites() const { return m_stnList; }
  const std::vector<CMtStn>& ShortTests() const { return m_shortList; }
  const std::vector<CParNoise>& ParTests() const { return m_parList; }
  int32_t CurStn() const { return m_curStn; }
  int32_t CurShort() const { return m_curShort; }
  int32_t CurPar() const { return m_curPar; }
  // The site as it was before it was last re-processed, and the index of the
  // site it belongs to (-1: none).
  const CMtStn& UndoStn() const { return m_undoStn; }
  int32_t UndoIndex() const { return m_undoIndex; }
  bool HasAnyList() const { return !m_stnList.empty() || !m_shortList.empty() || !m_parList.empty(); }

  // --- Sites ---
  // The whole list replaced; the current index stays when it still lies in
  // the list, and so does the undo index.
  void SetSites(std::vector<CMtStn> sites);
  void AddSite(CMtStn site);
  void ClearSites() { SetSites({}); }
  // One site edited in place; the reference is for the one edit.
  CMtStn& EditSite(size_t index) { return m_stnList.at(index); }
  // Every site edited in place, the list keeping its length and order (a
  // page's mouse edit, a change applied to all sites): edit(list).
  template <typename Edit>
  void EditSites(Edit&& edit) {
    const size_t n = m_stnList.size();
    std::forward<Edit>(edit)(m_stnList);
    if (m_stnList.size() != n) KeepIndices();
  }
  // The current site; an index outside the list makes site 0 current (kept
  // as given while the list is empty).
  void SelectStn(int32_t index);

  // --- Undo copy ---
  // site becomes the undo copy of the site at index (-1: of no site).
  void SetUndo(CMtStn site, int32_t index);
  // The undo copy edited in place (its name and place follow its site's).
  CMtStn& EditUndoStn() { return m_undoStn; }
  // The current site and the undo copy change places; the undo copy then
  // belongs to the current site.
  void SwapUndoWithCurrent();
  // The undo index found again: the first site with the undo copy's name
  // (case ignored) and position, none when the copy holds no results.
  void FindUndoSite();

  // --- Noise tests ---
  void SetShortTests(std::vector<CMtStn> tests);
  void AddShortTest(CMtStn test);
  CMtStn& EditShortTest(size_t index) { return m_shortList.at(index); }
  void EraseShortTest(size_t index);
  void SelectShort(int32_t index);
  void SetParTests(std::vector<CParNoise> tests);
  void AddParTest(CParNoise test);
  CParNoise& EditParTest(size_t index) { return m_parList.at(index); }
  void EraseParTest(size_t index);
  void SelectPar(int32_t index);
  // Every test of a list edited in place, as EditSites does.
  template <typename Edit>
  void EditShortTests(Edit&& edit) {
    const size_t n = m_shortList.size();
    std::forward<Edit>(edit)(m_shortList);
    if (m_shortList.size() != n) KeepIndices();
  }
  template <typename Edit>
  void EditParTests(Edit&& edit) {
    const size_t n = m_parList.size();
    std::forward<Edit>(edit)(m_parList);
    if (m_parList.size() != n) KeepIndices();
  }

  // Everything as a project stored it; an index outside its list is brought
  // in as KeepIndices does.
  void Load(std::vector<CMtStn> sites, CMtStn undo, std::vector<CMtStn> shorts, std::vector<CParNoise> pars,
            int32_t curStn, int32_t curShort, int32_t curPar, int32_t undoIndex);
  // The current site and short-circuit test return to 0, the undo copy
  // belongs to no site; lists and copy stay.
  void ResetIndices();

 private:
  friend class CZr7ProDoc;
  // The list for a step that may reorder or merge its sites; the caller
  // tells where each site went (FollowSites).
  std::vector<CMtStn>& SitesToReorder() { return m_stnList; }
  // newIndex[i]: the new index of former site i, -1 when it is gone. The
  // current index follows its site, falling back to the site that took its
  // place; the undo index follows its site when that site alone went there.
  void FollowSites(const std::vector<int32_t>& newIndex);
  // A current index outside its list becomes 0 (unless the list is empty),
  // an undo index that names no site -1.
  void KeepIndices();

  std::vector<CMtStn> m_stnList;
  CMtStn m_undoStn;
  std::vector<CMtStn> m_shortList;
  std::vector<CParNoise> m_parList;
  int32_t m_curShort = 0;
  int32_t m_curPar = 0;
  int32_t m_curStn = 0;
  int32_t m_undoIndex = -1;
};
