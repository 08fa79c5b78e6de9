// Where the program finds the files that the Windows program kept beside its
// executable ("DataFolder.txt", "CoilId.txt", "Qx500Dummy.rsp", the "Cal"
// folder): the settings folder first, then the program's own folder. Files
// are written to the settings folder only (the program's folder is usually
// read-only).
#pragma once

#include <filesystem>
#include <string>

struct AppFolders {
  std::filesystem::path settings;  // $XDG_CONFIG_HOME/Zr7Pro
  std::filesystem::path program;   // the folder of the executable

  // The named file in the settings folder, else in the program's folder (the
  // name matched without regard to letter case); empty when neither has it.
  std::filesystem::path Find(const std::string& name) const;
  // Where a file of that name is written.
  std::filesystem::path WritePath(const std::string& name) const { return settings / name; }
  // Writes text as the whole file of that name in the settings folder
  // (created when missing), through a temporary file renamed over the old
  // one; false when that failed (the old file then stays as it was).
  [[nodiscard]] bool WriteText(const std::string& name, const std::string& text) const;
};
