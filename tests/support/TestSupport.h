// Helpers shared by the test programs: fixture paths, temporary folders and
// scoped environment settings (time zone, locale, settings folder).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zr7test {

// Folder of the small checked-in fixtures (tests/data).
std::filesystem::path DataDir();

// Top folder of the build tree (screenshots and other artefacts go below it).
std::filesystem::path BinaryDir();

// A fresh, empty folder below the system's temporary folder, removed with
// everything in it when the object dies.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  // path() / name
  std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

 private:
  std::filesystem::path m_path;
};

// Sets an environment variable for the lifetime of the object and restores the
// earlier value (or its absence) afterwards. Setting "TZ" also calls tzset().
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

// The program's settings folder (XDG_CONFIG_HOME/Zr7Pro, where processing
// looks for the dummy coil file first) in folder for the lifetime of the
// object, holding the dummy coil file "Qx500Dummy.rsp" as the program ships
// it (1 V/nT, 0 degrees) unless withDummy is false.
class ScopedDummyCoilFolder {
 public:
  explicit ScopedDummyCoilFolder(const std::filesystem::path& folder, bool withDummy = true);

 private:
  ScopedEnv m_env;
};

// Sets the C library's locale category (LC_ALL by default) to the first of the
// given names the system knows, and restores the earlier one afterwards.
// active() is false when none of the names is available.
class ScopedCLocale {
 public:
  explicit ScopedCLocale(std::initializer_list<const char*> names, int category = -1);
  ~ScopedCLocale();
  ScopedCLocale(const ScopedCLocale&) = delete;
  ScopedCLocale& operator=(const ScopedCLocale&) = delete;
  bool active() const { return m_active; }

 private:
  int m_category;
  std::string m_old;
  bool m_active = false;
};

// A comma-decimal locale for locale-leak tests ("de_DE.UTF-8" and friends);
// C.UTF-8 is not one, so tests that need it build it with localedef where missing.
std::initializer_list<const char*> CommaDecimalLocales();

// Reads a whole file into a string (binary); empty optional when it cannot be read.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);

// Writes bytes to a file, replacing it; false on failure.
bool WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);

// The names of the entries of a folder, sorted; none when it cannot be read.
std::vector<std::string> FileNamesIn(const std::filesystem::path& folder);

}  // namespace zr7test
