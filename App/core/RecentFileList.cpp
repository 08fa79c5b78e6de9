// The recent-file list.
#include "App/core/RecentFileList.h"

#include <algorithm>
#include <filesystem>

namespace {

// Equal strings match at once; otherwise std::filesystem::equivalent decides, and its error_code
// form turns a missing or unreadable file into no match rather than an exception.
bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

void CRecentFileList::Add(const std::string& path) {
  if (path.empty()) return;
  // Every entry naming the same file goes, even when written differently, so the path is listed
  // once.
  std::erase_if(m_files, [&](const std::string& f) { return SameFile(f, path); });
  m_files.insert(m_files.begin(), path);
  // The oldest entries fall off the end: with a size of 4 and five entries, the fifth is dropped.
  if (static_cast<int>(m_files.size()) > m_size) m_files.resize(static_cast<size_t>(m_size));
}

void CRecentFileList::Remove(int index) {
  if (index >= 0 && index < static_cast<int>(m_files.size())) m_files.erase(m_files.begin() + index);
}

void CRecentFileList::Remove(const std::string& path) {
  std::erase_if(m_files, [&](const std::string& f) { return SameFile(f, path); });
}
