// Helpers shared by the test programs.
#include "support/TestSupport.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include <gtest/gtest.h>

namespace zr7test {

// Both paths come from macros set at build time.
std::filesystem::path DataDir() { return ZR7_TEST_DATA_DIR; }

std::filesystem::path BinaryDir() { return ZR7_BINARY_DIR; }

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  // create_directory fails on an existing name, so a collision just tries another, up to 100
  // names.
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zr7test-" + std::to_string(rd()) + std::to_string(attempt));
    std::error_code ec;
    if (std::filesystem::create_directory(candidate, ec)) {
      m_path = candidate;
      return;
    }
  }
  // Construction throws only after all 100 attempts have failed.
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // Every error lands in an error_code, so the destructor never throws and leaves behind what it
  // cannot remove.
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(
           m_path, std::filesystem::directory_options::skip_permission_denied, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code pec;
    // Directories get owner rwx added so remove_all can enter and empty them; symlinked
    // directories are skipped, so their targets keep their permissions.
    if (it->is_directory(pec) && !it->is_symlink(pec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, pec);
  }
  std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(m_path, ec);
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name)) {
  // An unset variable leaves m_old empty, so the destructor unsets it rather than setting it to an
  // empty value.
  if (const char* old = std::getenv(m_name.c_str())) m_old = old;
  ::setenv(m_name.c_str(), value.c_str(), 1);
  // tzset makes the C time functions read the new TZ.
  if (m_name == "TZ") ::tzset();
}

ScopedEnv::~ScopedEnv() {
  if (m_old)
    ::setenv(m_name.c_str(), m_old->c_str(), 1);
  else
    ::unsetenv(m_name.c_str());
  if (m_name == "TZ") ::tzset();
}

ScopedDummyCoilFolder::ScopedDummyCoilFolder(const std::filesystem::path& folder, bool withDummy)
    : m_env("XDG_CONFIG_HOME", folder.string()) {
  std::error_code ec;
  std::filesystem::create_directories(folder / "Zr7Pro", ec);
  if (!withDummy) return;
  std::filesystem::copy_file(ZR7_SHIPPED_DUMMY_RSP, folder / "Zr7Pro" / "Qx500Dummy.rsp",
                             std::filesystem::copy_options::overwrite_existing, ec);
  // A failed copy fails the test but does not stop it.
  EXPECT_FALSE(ec) << "the dummy coil file was not put in place: " << ec.message();
}

ScopedCLocale::ScopedCLocale(std::initializer_list<const char*> names, int category)
    : m_category(category < 0 ? LC_ALL : category) {
  if (const char* old = std::setlocale(m_category, nullptr)) m_old = old;
  // The first name the C library accepts wins; if none does, m_active stays false and the locale
  // is unchanged.
  for (const char* name : names) {
    if (std::setlocale(m_category, name)) {
      m_active = true;
      return;
    }
  }
}

// Restores the locale name saved at construction.
ScopedCLocale::~ScopedCLocale() { std::setlocale(m_category, m_old.c_str()); }

std::initializer_list<const char*> CommaDecimalLocales() {
  static const std::initializer_list<const char*> names = {
      "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"};
  return names;
}

std::optional<std::string> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt; an empty file gives an empty string.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // The stream is checked after close, so a failed open, write or flush all give false.
  return static_cast<bool>(out);
}

std::vector<std::string> FileNamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error code, a missing folder gives an empty list instead of throwing; sorting makes
  // the order independent of the file system.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zr7test
