// Download-state texts and the local-copy test of a listed box file.
#include "libprs/box/FTPFileStatus.h"

#include <system_error>

#include "libprs/common/TimeHelpers.h"

// Values outside the enumerators leave the switch and get the empty text below.
std::string_view DownloadStateText(DownloadState state) {
  switch (state) {
    case DownloadState::Unset: return {};
    case DownloadState::Downloaded: return "Downloaded";
    case DownloadState::Acquiring: return "Acquing...";
    case DownloadState::AcqDone: return "Acq. Done";
    case DownloadState::LastSite: return "Last Site";
    case DownloadState::LastSiteDownloaded: return "Dwnld Last Site";
  }
  return {};
}

// Only Acquiring is red; Unset and every other state get blue.
uint32_t DownloadStateColour(DownloadState state) {
  return state == DownloadState::Acquiring ? 0xFF0000u : 0x0000FFu;
}

// The error_code overloads keep this from throwing, so a missing file, a non-regular one or a
// failed size query gives false. A listed size of -1 never matches, so a file of unknown size is
// never counted complete.
bool CFTPFileStatus::IsLocalCopyComplete(const std::filesystem::path& localFolder) const {
  std::error_code ec;
  const std::filesystem::path local = localFolder / m_name;
  if (!std::filesystem::is_regular_file(local, ec)) return false;
  const auto size = std::filesystem::file_size(local, ec);
  return !ec && m_size >= 0 && size == static_cast<uintmax_t>(m_size);
}

bool CFTPFileStatus::IsToday() const { return IsTodayLocal(m_startTime); }
