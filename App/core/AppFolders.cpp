// Files beside the executable.
#include "App/core/AppFolders.h"

#include <fstream>
#include <system_error>

#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

std::filesystem::path AppFolders::Find(const std::string& name) const {
  for (const std::filesystem::path& folder : {settings, program}) {
    if (folder.empty()) continue;
    const std::string found = FindFileNoCase(folder, name);
    if (!found.empty()) return found;
  }
  return {};
}

bool AppFolders::WriteText(const std::string& name, const std::string& text) const {
  std::error_code ec;
  std::filesystem::create_directories(settings, ec);
  return WriteFileAtomically(WritePath(name), text).empty();
}
