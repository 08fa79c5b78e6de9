#include "App/core/SiteWorkspace.h"

#include <algorithm>

#include "libprs/common/Ascii.h"

namespace {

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
  KeepIndices();
}

void SiteWorkspace::AddSite(CMtStn site) {
  m_stnList.push_back(std::move(site));
  KeepIndices();
}

void SiteWorkspace::SelectStn(int32_t index) { Select(m_stnList, index, m_curStn); }

void SiteWorkspace::SetUndo(CMtStn site, int32_t index) {
  m_undoStn = std::move(site);
  m_undoIndex = Inside(index, m_stnList.size()) ? index : -1;
}

void SiteWorkspace::SwapUndoWithCurrent() {
  if (!Inside(m_curStn, m_stnList.size())) return;
  // Copies, not moves: each record keeps its own keep-segments flag.
  CMtStn& site = m_stnList[static_cast<size_t>(m_curStn)];
  const CMtStn processed = site;
  site = m_undoStn;
  m_undoStn = processed;
  m_undoIndex = m_curStn;
}

void SiteWorkspace::FindUndoSite() {
  m_undoIndex = -1;
  if (m_undoStn.m_freqs.empty()) return;
  for (size_t i = 0; i < m_stnList.size(); ++i) {
    const CMtStn& s = m_stnList[i];
    if (s.m_lat == m_undoStn.m_lat && s.m_lon == m_undoStn.m_lon && EqualsNoCase(s.m_siteName, m_undoStn.m_siteName)) {
      m_undoIndex = static_cast<int32_t>(i);
      return;
    }
  }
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
  m_stnList = std::move(sites);
  m_undoStn = std::move(undo);
  m_shortList = std::move(shorts);
  m_parList = std::move(pars);
  m_curStn = curStn;
  m_curShort = curShort;
  m_curPar = curPar;
  m_undoIndex = undoIndex;
  KeepIndices();
}

void SiteWorkspace::ResetIndices() {
  m_curShort = 0;
  m_curStn = 0;
  m_undoIndex = -1;
}

void SiteWorkspace::FollowSites(const std::vector<int32_t>& newIndex) {
  const auto count = static_cast<int32_t>(m_stnList.size());
  const auto map = [&](int32_t old) -> int32_t {
    if (old < 0 || static_cast<size_t>(old) >= newIndex.size()) return -1;
    const int32_t n = newIndex[static_cast<size_t>(old)];
    return n >= 0 && n < count ? n : -1;
  };
  // A current site that went gives way to the site that took its place, or
  // to the last one.
  const int32_t cur = map(m_curStn);
  m_curStn = cur >= 0 ? cur : std::clamp(m_curStn, 0, std::max(count - 1, 0));
  // The undo copy is the former self of one site: a site merged with others
  // is no longer that.
  const int32_t undo = map(m_undoIndex);
  m_undoIndex = undo >= 0 && std::count(newIndex.begin(), newIndex.end(), undo) == 1 ? undo : -1;
  KeepIndices();
}

void SiteWorkspace::KeepIndices() {
  KeepInside(m_curStn, m_stnList.size());
  KeepInside(m_curShort, m_shortList.size());
  KeepInside(m_curPar, m_parList.size());
  if (!Inside(m_undoIndex, m_stnList.size())) m_undoIndex = -1;
}
