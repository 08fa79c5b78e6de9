// The recent-file list of the File menu: the most recent first, at most a
// fixed number of entries, each path once.
#pragma once

#include <string>
#include <vector>

class CRecentFileList {
 public:
  explicit CRecentFileList(int size) : m_size(size) {}

  // Puts the path first (moving it up when it is listed already).
  void Add(const std::string& path);
  // Drops entry index (an open that failed).
  void Remove(int index);
  // Drops the entry of this file, when listed.
  void Remove(const std::string& path);
  const std::vector<std::string>& Files() const { return m_files; }
  int Size() const { return m_size; }

 private:
  int m_size;
  std::vector<std::string> m_files;
};
