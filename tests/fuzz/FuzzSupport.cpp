// Scratch files of the fuzz targets.
#include "FuzzSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace zr7fuzz {

namespace {

// Run by atexit; errors go into ec rather than throwing, so a folder that is already gone is not a
// problem at exit.
void RemoveScratch() {
  std::error_code ec;
  fs::remove_all(ScratchFolder(), ec);
}

}  // namespace

const std::string& ScratchFolder() {
  // Made once per process on first call: mkdtemp overwrites the trailing XXXXXX in place, so the
  // string's own buffer is passed and then kept as the path.
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "zr7fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
    return pattern;
  }();
  // Also a static, so the removal is registered only once however often ScratchFolder is called.
  static const bool registered = std::atexit(RemoveScratch) == 0;
  (void)registered;
  return folder;
}

std::string WriteScratchFile(const std::string& name, std::string_view bytes) {
  const std::string path = (fs::path(ScratchFolder()) / name).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush result also reflects a failed open, so an unwritable path throws instead of
  // returning the path of a short file.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

void ClearScratchFolder() {
  std::error_code ec;
  // Removes the entries but keeps the folder, so the path cached by ScratchFolder stays valid.
  for (const auto& entry : fs::directory_iterator(ScratchFolder(), ec)) fs::remove_all(entry.path(), ec);
}

}  // namespace zr7fuzz
