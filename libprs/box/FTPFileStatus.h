// One TS file listed in the box's data folder (CFTPFileStatus) and its
// download state (DownloadState), as the download dialog shows them and the
// download engine works through them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Where a listed box file stands. The values keep the box program's numbers
// (1 to 5); they are shown by the download dialog and stored nowhere, and
// "Process Last MT Site..." takes the files in LastSiteDownloaded.
enum class DownloadState : int32_t {
  Unset = 0,               // the state rules have not run yet
  Downloaded = 1,          // older file, complete local copy present
  Acquiring = 2,           // the box is still writing it
  AcqDone = 3,             // older file, no complete local copy
  LastSite = 4,            // file of the last site, no complete local copy
  LastSiteDownloaded = 5,  // file of the last site, complete local copy present
};

// The dialog's text for a state ("Acquing..." is the box program's own
// spelling); empty for Unset and unknown values.
std::string_view DownloadStateText(DownloadState state);

// Text colour of a state in the download dialog, 0x00RRGGBB: red while
// acquiring, blue otherwise.
uint32_t DownloadStateColour(DownloadState state);

// One file of the box's listing. Plain record; the remote list holds these
// through shared pointers.
class CFTPFileStatus {
 public:
  // True when folder/name is an existing regular file whose size equals the
  // listed size. An empty folder leaves the bare name, which resolves against
  // the current working folder.
  bool IsLocalCopyComplete(const std::filesystem::path& localFolder) const;

  // True when the start time falls on today's local date.
  bool IsToday() const;

  int64_t m_startTime = 0;   // UTC seconds since 1970, from the name; 0 = no TS name
  DownloadState m_state = DownloadState::Unset;
  std::string m_name;        // file name as listed (checked safe before listing)
  std::string m_path;        // remote folder it was listed in, e.g. "/Data/"
  int64_t m_size = -1;       // bytes; -1 when the listing line gave none
};
