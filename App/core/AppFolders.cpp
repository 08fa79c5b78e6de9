// Files beside the executable.
#include "App/core/AppFolders.h"

#include <fstream>
#include <system_error>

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
  const std::filesystem::path target = WritePath(name);
  const std::filesystem::path temp = settings / ("." + name + ".writing");
  std::error_code ec;
  std::filesystem::create_directories(settings, ec);
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
      std::filesystem::remove(temp, ec);
      return false;
    }
  }
  std::filesystem::rename(temp, target, ec);
  if (ec) std::filesystem::remove(temp, ec);
  return !ec;
}
