#include "App/core/SiteWorkspace.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>

namespace {

// Identities of sites, unique in the whole program (sites may pass from one
// document's list to another's).
uint64_t NewSiteId() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

bool Inside(int32_t index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

// An index outside a list that is not empty becomes 0; on an empty list it
// names nothing whatever it is, and stays.
void KeepInside(int32_t& index, size_t size) {
  if (size > 0 && !Inside(index, size)) index = 0;
}

// The steps of a noise-test list with its current index cur.
template <typename T>
void Replace(std::vector<T>& list, std::vector<T> items, int32_t& cur) {
  list = std::move(items);
  KeepInside(cur, list.size());
}
template <typename T>
void Append(std::vector<T>& list, T item, int32_t& cur) {
  list.push_back(std::move(item));
  KeepInside(cur, list.size());
}
template <typename T>
void EraseAt(std::vector<T>& list, size_t index, int32_t& cur) {
  if (index < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  KeepInside(cur, list.size());
}
template <typename T>
void Select(const std::vector<T>& list, int32_t index, int32_t& cur) {
  cur = index;
  KeepInside(cur, list.size());
}

}  // namespace

void SiteWorkspace::SetSites(std::vector<CMtStn> sites) {
  m_stnList = std::move(sites);
  Settle();
}

void SiteWorkspace::AddSite(CMtStn site) {
  m_stnList.push_back(std::move(site));
  Settle();
}

void SiteWorkspace::ReplaceSite(size_t index, CMtStn site) {
  Settle();
  if (index >= m_stnList.size()) return;
  site.m_id = m_stnList[index].m_id;
  m_stnList[index] = std::move(site);
  Settle();
}

void SiteWorkspace::EraseSite(size_t index) {
  Settle();
  if (index >= m_stnList.size()) return;
  std::vector<int32_t> newIndex(m_stnList.size());
  for (size_t i = 0; i < newIndex.size(); ++i) {
    newIndex[i] = i < index ? static_cast<int32_t>(i) : (i == index ? -1 : static_cast<int32_t>(i) - 1);
  }
  m_stnList.erase(m_stnList.begin() + static_cast<std::ptrdiff_t>(index));
  Settle(&newIndex);
}

void SiteWorkspace::SelectStn(int32_t index) {
  Settle();  // the index names a site of the list as it is
  Select(m_stnList, index, m_curStn);
}

const CMtStn& SiteWorkspace::UndoStn() const {
  static const CMtStn none;
  return UndoIndex() >= 0 ? m_undoStn : none;
}

int32_t SiteWorkspace::UndoIndex() const {
  if (m_undoStn.m_id == 0) return -1;
  // Looked up at each call, so that a site replaced or moved through a
  // reference is never taken for another; an identity that two sites carry
  // is neither's.
  int32_t found = -1;
  for (size_t i = 0; i < m_stnList.size(); ++i) {
    if (m_stnList[i].m_id != m_undoStn.m_id) continue;
    if (found >= 0) return -1;
    found = static_cast<int32_t>(i);
  }
  return found;
}

void SiteWorkspace::SetUndo(CMtStn site, int32_t index) {
  Settle();  // every site has its identity
  if (!Inside(index, m_stnList.size())) {
    m_undoStn = CMtStn();
    return;
  }
  site.m_id = m_stnList[static_cast<size_t>(index)].m_id;
  m_undoStn = std::move(site);
}

void SiteWorkspace::SwapUndoWithCurrent() {
  Settle();
  if (!Inside(m_curStn, m_stnList.size())) return;
  // Copies, not moves: each record keeps its own keep-segments flag. The
  // site stays itself, and the copy is its former self.
  CMtStn& site = m_stnList[static_cast<size_t>(m_curStn)];
  const uint64_t id = site.m_id;
  const CMtStn processed = site;
  site = m_undoStn;
  m_undoStn = processed;
  site.m_id = id;
  m_undoStn.m_id = id;
}

void SiteWorkspace::SetShortTests(std::vector<CMtStn> tests) { Replace(m_shortList, std::move(tests), m_curShort); }
void SiteWorkspace::AddShortTest(CMtStn test) { Append(m_shortList, std::move(test), m_curShort); }
void SiteWorkspace::EraseShortTest(size_t index) { EraseAt(m_shortList, index, m_curShort); }
void SiteWorkspace::SelectShort(int32_t index) { Select(m_shortList, index, m_curShort); }

void SiteWorkspace::SetParTests(std::vector<CParNoise> tests) { Replace(m_parList, std::move(tests), m_curPar); }
void SiteWorkspace::AddParTest(CParNoise test) { Append(m_parList, std::move(test), m_curPar); }
void SiteWorkspace::EraseParTest(size_t index) { EraseAt(m_parList, index, m_curPar); }
void SiteWorkspace::SelectPar(int32_t index) { Select(m_parList, index, m_curPar); }

void SiteWorkspace::Load(std::vector<CMtStn> sites, CMtStn undo, std::vector<CMtStn> shorts,
                         std::vector<CParNoise> pars, int32_t curStn, int32_t curShort, int32_t curPar,
                         int32_t undoIndex) {
  // A project's sites are new to the list, whatever their records held.
  for (CMtStn& site : sites) site.m_id = 0;
  m_stnList = std::move(sites);
  m_shortList = std::move(shorts);
  m_parList = std::move(pars);
  m_curStn = curStn;
  m_curShort = curShort;
  m_curPar = curPar;
  // The former list is gone: nothing follows a site of it.
  m_settled.clear();
  m_undoStn = CMtStn();
  Settle();
  KeepTestIndices();
  SetUndo(std::move(undo), undoIndex);
}

void SiteWorkspace::ResetIndices() {
  m_curShort = 0;
  m_curStn = 0;
}

void SiteWorkspace::Settle(const std::vector<int32_t>* newIndex) {
  // Identities: a site new to the list gets one, and so does each of several
  // sites that carry the same (copies: none of them is that site).
  std::unordered_map<uint64_t, size_t> carriers;
  for (const CMtStn& s : m_stnList) {
    if (s.m_id != 0) ++carriers[s.m_id];
  }
  for (CMtStn& s : m_stnList) {
    if (s.m_id == 0 || carriers[s.m_id] > 1) s.m_id = NewSiteId();
  }

  // Where each site as last settled went.
  std::unordered_map<uint64_t, int32_t> position;
  for (size_t i = 0; i < m_stnList.size(); ++i) position[m_stnList[i].m_id] = static_cast<int32_t>(i);
  std::vector<int32_t> moved(m_settled.size(), -1);
  bool changed = m_settled.size() != m_stnList.size();
  for (size_t i = 0; i < m_settled.size(); ++i) {
    const auto it = position.find(m_settled[i]);
    if (it != position.end()) moved[i] = it->second;
    changed = changed || moved[i] != static_cast<int32_t>(i);
  }

  // The current site follows its site; one that went gives way to where the
  // caller says, else stays where it was while that lies in the list.
  const auto count = static_cast<int32_t>(m_stnList.size());
  if (Inside(m_curStn, moved.size())) {
    int32_t cur = moved[static_cast<size_t>(m_curStn)];
    if (cur < 0 && newIndex) {
      const int32_t told = Inside(m_curStn, newIndex->size()) ? (*newIndex)[static_cast<size_t>(m_curStn)] : -1;
      cur = told >= 0 && told < count ? told : std::clamp(m_curStn, 0, std::max(count - 1, 0));
    }
    if (cur >= 0) m_curStn = cur;
  }
  KeepInside(m_curStn, m_stnList.size());

  // The undo copy goes with its site.
  if (m_undoStn.m_id != 0 && position.count(m_undoStn.m_id) == 0) m_undoStn = CMtStn();

  m_settled.clear();
  for (const CMtStn& s : m_stnList) m_settled.push_back(s.m_id);
  if (changed && m_moved) m_moved(moved);
}

void SiteWorkspace::KeepTestIndices() {
  KeepInside(m_curShort, m_shortList.size());
  KeepInside(m_curPar, m_parList.size());
}
