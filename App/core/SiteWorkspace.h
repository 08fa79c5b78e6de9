// The document's site lists in one owner: the sites, the short-circuit and
// parallel-noise tests, the current index of each list, and the undo copy of
// one site.
//
// Reading is through const references; every change goes through a named
// mutator. A current index lies inside its list once the list holds an item
// (an index outside becomes 0; on an empty list it names nothing).
//
// Every site of the list is one site for good: the list gives each site that
// joins it an identity of its own (CMtStn::m_id), which goes with it wherever
// it is put. The current site, the undo copy and the pages' site indices
// follow their site by that identity, whatever step reordered the list. A
// site that is gone (deleted, replaced by another, merged with others into a
// new one) takes its undo copy with it, and the pages let go of it. The
// mutators settle this at once (Settle); a change made through a reference
// (EditSite) is settled by the next mutator or the document's normalising
// step, and the undo copy is looked up by identity even before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"

class CZr7ProDoc;

class SiteWorkspace {
 public:
  // Told whenever sites moved or went: newIndex[i] is the new index of
  // former site i, -1 when it is gone (the document moves its pages' site
  // indices with it).
  using MoveListener = std::function<void(const std::vector<int32_t>& newIndex)>;
  void SetMoveListener(MoveListener listener) { m_moved = std::move(listener); }

  const std::vector<CMtStn>& Sites() const { return m_stnList; }
  const std::vector<CMtStn>& ShortTests() const { return m_shortList; }
  const std::vector<CParNoise>& ParTests() const { return m_parList; }
  int32_t CurStn() const { return m_curStn; }
  int32_t CurShort() const { return m_curShort; }
  int32_t CurPar() const { return m_curPar; }
  // The site as it was before it was last re-processed (an empty record when
  // there is none), and the index of the site it belongs to (-1: none).
  const CMtStn& UndoStn() const;
  int32_t UndoIndex() const;
  bool HasAnyList() const { return !m_stnList.empty() || !m_shortList.empty() || !m_parList.empty(); }

  // --- Sites ---
  // The whole list replaced. A site taken from this list (a copy of one of
  // Sites()) is still that site; any other is a new one. The current index
  // follows its site, or stays where it was while it lies in the list.
  void SetSites(std::vector<CMtStn> sites);
  void AddSite(CMtStn site);
  void ClearSites() { SetSites({}); }
  // The site at index made again in its place (re-processed): it stays the
  // same site, for its undo copy and the pages.
  void ReplaceSite(size_t index, CMtStn site);
  // Removes the site at index; the current site that goes gives way to the
  // site that took its place, or to the last one.
  void EraseSite(size_t index);
  // One site edited in place; the reference is for the one edit.
  CMtStn& EditSite(size_t index) { return m_stnList.at(index); }
  // The list edited in place (a page's mouse edit, a change applied to all
  // sites): edit(list). Whatever it did to the list is then settled.
  template <typename Edit>
  void EditSites(Edit&& edit) {
    std::forward<Edit>(edit)(m_stnList);
    Settle();
  }
  // The current site; an index outside the list makes site 0 current (kept
  // as given while the list is empty).
  void SelectStn(int32_t index);
  // Gives new sites their identity, moves the current index, the undo copy
  // and (through the listener) the pages with their sites, and drops the
  // undo copy of a site that is gone.
  void Settle() { Settle(nullptr); }

  // --- Undo copy ---
  // site becomes the undo copy of the site at index; without such a site
  // there is no undo copy.
  void SetUndo(CMtStn site, int32_t index);
  // The undo copy edited in place (its name and place follow its site's).
  CMtStn& EditUndoStn() { return m_undoStn; }
  // The current site and the undo copy change places; the undo copy then
  // belongs to the current site.
  void SwapUndoWithCurrent();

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
    std::forward<Edit>(edit)(m_shortList);
    KeepTestIndices();
  }
  template <typename Edit>
  void EditParTests(Edit&& edit) {
    std::forward<Edit>(edit)(m_parList);
    KeepTestIndices();
  }

  // Everything as a project stored it: its sites are new sites, the undo
  // copy belongs to the site at undoIndex (none without it); an index
  // outside its list is brought in.
  void Load(std::vector<CMtStn> sites, CMtStn undo, std::vector<CMtStn> shorts, std::vector<CParNoise> pars,
            int32_t curStn, int32_t curShort, int32_t curPar, int32_t undoIndex);
  // The current site and short-circuit test return to 0; the lists and the
  // undo copy stay.
  void ResetIndices();

 private:
  friend class CZr7ProDoc;
  // The list for a step that reorders or merges its sites; the caller then
  // tells where each site went (FollowSites).
  std::vector<CMtStn>& SitesToReorder() { return m_stnList; }
  // newIndex[i]: the new index of former site i, -1 when it is gone. The
  // sites follow their identity; newIndex only tells where a current site
  // that went gave way to (the site that took its place, else the last).
  void FollowSites(const std::vector<int32_t>& newIndex) { Settle(&newIndex); }
  // Settle with what the caller knows of where sites went (see FollowSites);
  // without it a current site that went leaves the index where it was, or
  // at 0 when that lies outside the list.
  void Settle(const std::vector<int32_t>* newIndex);
  // The tests' current indices inside their lists.
  void KeepTestIndices();

  std::vector<CMtStn> m_stnList;
  CMtStn m_undoStn;  // m_id: the identity of the site it belongs to
  std::vector<CMtStn> m_shortList;
  std::vector<CParNoise> m_parList;
  int32_t m_curShort = 0;
  int32_t m_curPar = 0;
  int32_t m_curStn = 0;
  // The identities of the sites, in list order, as last settled: what the
  // current index (and the pages' indices) refer to.
  std::vector<uint64_t> m_settled;
  MoveListener m_moved;
};
