// The program's FTP client of the box (CFTPClient): logon from the connection
// settings, the listing with download states, and transfers that never leave a
// half-written file under a final name. Built on platform/ftp's IFtpClient;
// used by the box link's worker thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "libprs/box/BoxLinkSettings.h"
#include "libprs/box/BoxListing.h"
#include "platform/ftp/FtpClient.h"

class CFTPClient {
 public:
  explicit CFTPClient(std::unique_ptr<IFtpClient> ftp);

  IFtpClient& Ftp() { return *m_ftp; }
  bool IsConnected() const { return m_ftp->IsLoggedOn(); }

  // Logs on unless logged on already (then nothing is sent, unless the box
  // had closed the connection, which is opened again and logged on).
  FtpResult Connect(const BoxLinkSettings& settings);

  // Lists remoteFolder and replaces list by its TS files with their states
  // (see BoxListing.h) at the current UTC time, and skipped (when given) by
  // the other files of the listing with why they are not taken. On failure
  // list and skipped stay as they were and error (when given) holds the
  // reason.
  [[nodiscard]] bool ListWithState(const std::string& remoteFolder, RemoteList& list, int32_t fileMinutes,
                     int32_t siteGapMinutes, const std::string& localFolder,
                     std::string* error = nullptr, std::vector<SkippedBoxFile>* skipped = nullptr);

  // What a download kept.
  struct DownloadOutcome {
    int64_t kept = 0;             // bytes now under the final name; 0 when nothing was kept
    bool stillRecording = false;  // the box's file grew: nothing was kept under the final name
    int64_t partialKept = 0;      // bytes kept as a partial copy (keepGrownAt)
  };

  // Downloads remotePath into localPath: the bytes land in a hidden part file
  // beside it (a name no box file can have), which gets startTime (UTC
  // seconds) as its modification time and is then renamed to localPath. A
  // failed or stopped transfer, and one that brought fewer bytes than
  // listedSize (when >= 0), removes the part file, leaves an earlier copy at
  // localPath as it was and fails; an empty result is not kept. A file the
  // box is still writing (more bytes than listed, or a size after the
  // transfer that differs from what arrived) is not kept under localPath
  // either: the result is a success with stillRecording set and the growth
  // in its text; with keepGrownAt given, what arrived is kept there as a
  // partial copy (not stamped).
  FtpResult DownloadFile(const std::string& remotePath, const std::filesystem::path& localPath,
                         int64_t startTime, int64_t listedSize, const FtpProgressFn& progress,
                         DownloadOutcome& outcome, const std::filesystem::path& keepGrownAt = {});

  // Downloads remotePath as far as the box has written it into partialPath
  // (its folder made when missing), through a part file beside it; the copy
  // keeps the time it was made. An empty or failed transfer keeps nothing
  // and leaves an earlier copy as it was. kept: the bytes kept.
  FtpResult DownloadPartialCopy(const std::string& remotePath, const std::filesystem::path& partialPath,
                                const FtpProgressFn& progress, int64_t& kept);

  // Downloads a small file into memory, keeping at most maxBytes of it.
  // sizeFirst: as IFtpClient::Retrieve (without it, the caller proves what
  // arrived).
  FtpResult ReadSmallFile(const std::string& remotePath, std::string& bytes,
                          std::size_t maxBytes, bool sizeFirst = true);

 private:
  std::unique_ptr<IFtpClient> m_ftp;
};
