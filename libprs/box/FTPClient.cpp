// Logon, listing with states and safe downloads of the box's FTP client.
#include "libprs/box/FTPClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include "libprs/common/TimeHelpers.h"

namespace {

// An open part file that is removed unless it was committed. Its name is
// hidden and holds a random part (".NAME.XXXXXX.part"): no box file name
// starts with a dot, so it never meets a listed file or its local copy, and
// it is created exclusively, so it never follows a link placed there.
class PartFile {
 public:
  explicit PartFile(const std::filesystem::path& target) {
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX.part")).string();
    m_fd = mkostemps(name.data(), 5, O_CLOEXEC);
    m_path = name;
    if (m_fd < 0) {
      m_errno = errno;
      return;
    }
    m_created = true;
    fchmod(m_fd, 0644);  // mkostemps makes 0600; a download is an ordinary file
  }
  ~PartFile() {
    if (m_fd >= 0) close(m_fd);
    if (m_created && !m_committed) unlink(m_path.c_str());
  }
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  bool ok() const { return m_fd >= 0 && m_errno == 0; }
  std::string Error(const char* what) const {
    return std::string(what) + " " + m_path.string() + ": " + std::strerror(m_errno);
  }
  bool Write(std::span<const char> b) {
    while (!b.empty()) {
      const ssize_t n = write(m_fd, b.data(), b.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        m_errno = n < 0 ? errno : EIO;
        return false;
      }
      b = b.subspan(static_cast<std::size_t>(n));
      m_written += n;
    }
    return true;
  }
  int64_t written() const { return m_written; }

  // Flushes, stamps the time (when given) and renames over target.
  bool Commit(const std::filesystem::path& target, std::optional<int64_t> mtime) {
    const timespec times[2] = {{static_cast<time_t>(mtime.value_or(0)), 0},
                               {static_cast<time_t>(mtime.value_or(0)), 0}};
    if (fdatasync(m_fd) != 0 || (mtime && futimens(m_fd, times) != 0) || close(m_fd) != 0) {
      m_errno = errno;
      m_fd = -1;
      return false;
    }
    m_fd = -1;
    if (rename(m_path.c_str(), target.c_str()) != 0) {
      m_errno = errno;
      return false;
    }
    m_committed = true;
    return true;
  }

 private:
  std::filesystem::path m_path;
  int m_fd = -1;
  int m_errno = 0;
  int64_t m_written = 0;
  bool m_created = false;
  bool m_committed = false;
};

}  // namespace

CFTPClient::CFTPClient(std::unique_ptr<IFtpClient> ftp) : m_ftp(std::move(ftp)) {}

FtpResult CFTPClient::Connect(const BoxLinkSettings& s) {
  if (m_ftp->IsLoggedOn()) return m_ftp->Ready();
  FtpEndpoint ep;
  ep.host = s.host;
  ep.port = s.port;
  ep.user = s.user;
  ep.password = s.password;
  ep.passive = s.passive;
  ep.replyTimeoutSec = s.replyTimeoutSec;
  ep.connectTimeoutSec = s.connectTimeoutSec;
  ep.aliveCheckIdleMs = s.aliveCheckIdleMs;
  ep.aliveReplySec = s.aliveReplySec;
  return m_ftp->Logon(ep);
}

bool CFTPClient::ListWithState(const std::string& remoteFolder, RemoteList& list,
                               int32_t fileMinutes, int32_t siteGapMinutes,
                               const std::string& localFolder, std::string* error,
                               std::vector<SkippedBoxFile>* skipped) {
  std::string raw;
  const FtpResult r = m_ftp->List(remoteFolder, raw);
  if (!r.Ok()) {
    if (error) *error = r.text;
    return false;
  }
  std::vector<SkippedBoxFile> notTaken;
  std::vector<CFTPFileStatus> files = BuildRemoteList(raw, remoteFolder, &notTaken);
  AssignDownloadStates(files, GetUtcTimeT(), fileMinutes, siteGapMinutes, localFolder);
  RemoteList out;
  out.reserve(files.size());
  for (CFTPFileStatus& f : files) out.push_back(std::make_shared<const CFTPFileStatus>(std::move(f)));
  list = std::move(out);
  if (skipped) *skipped = std::move(notTaken);
  return true;
}

FtpResult CFTPClient::DownloadFile(const std::string& remotePath,
                                   const std::filesystem::path& localPath, int64_t startTime,
                                   int64_t listedSize, const FtpProgressFn& progress,
                                   DownloadOutcome& outcome, const std::filesystem::path& keepGrownAt) {
  outcome = {};
  PartFile part(localPath);
  if (!part.ok()) return {FtpStatus::Failed, 0, part.Error("Cannot create")};
  FtpResult r = m_ftp->Retrieve(
      remotePath, [&](std::span<const char> b) { return part.Write(b); }, progress);
  if (!part.ok()) return {FtpStatus::Failed, r.reply, part.Error("Cannot write")};
  if (!r.Ok()) return r;
  // A box that gives no size and closes the data connection early still
  // answers 226: only the count tells a short file.
  const int64_t got = part.written();
  if (listedSize > 0 && got < listedSize) {
    return {FtpStatus::Failed, r.reply,
            "RETR " + remotePath + " failed: only " + std::to_string(got) + " of " +
                std::to_string(listedSize) + " bytes arrived"};
  }
  // The box only ever appends to a file: one that grew since it was listed,
  // or that is larger now than what arrived, is still being recorded, and
  // what arrived is a truncated copy.
  int64_t now = -1;
  const bool grewBefore = listedSize >= 0 && got > listedSize;
  const bool grewAfter = !grewBefore && m_ftp->Size(remotePath, now).Ok() && now >= 0 && now != got;
  if (grewBefore || grewAfter) {
    outcome.stillRecording = true;
    r.text = "RETR " + remotePath + ": still being recorded: " +
             (grewBefore ? "listed with " + std::to_string(listedSize) + " bytes, " + std::to_string(got) + " arrived"
                         : std::to_string(got) + " bytes arrived, the box now holds " + std::to_string(now));
    // What arrived is a part of the file: kept only where a partial copy
    // was asked for, under a name of its own.
    if (!keepGrownAt.empty() && got > 0) {
      std::error_code ec;
      std::filesystem::create_directories(keepGrownAt.parent_path(), ec);
      if (!ec && part.Commit(keepGrownAt, std::nullopt)) outcome.partialKept = got;
    }
    return r;
  }
  if (got == 0) return r;  // an empty file is never kept
  if (!part.Commit(localPath, startTime)) return {FtpStatus::Failed, r.reply, part.Error("Cannot complete")};
  outcome.kept = got;
  return r;
}

FtpResult CFTPClient::DownloadPartialCopy(const std::string& remotePath, const std::filesystem::path& partialPath,
                                          const FtpProgressFn& progress, int64_t& kept) {
  kept = 0;
  std::error_code ec;
  std::filesystem::create_directories(partialPath.parent_path(), ec);
  if (ec) return {FtpStatus::Failed, 0, "Cannot create " + partialPath.parent_path().string() + ": " + ec.message()};
  PartFile part(partialPath);
  if (!part.ok()) return {FtpStatus::Failed, 0, part.Error("Cannot create")};
  const FtpResult r = m_ftp->Retrieve(
      remotePath, [&](std::span<const char> b) { return part.Write(b); }, progress);
  if (!part.ok()) return {FtpStatus::Failed, r.reply, part.Error("Cannot write")};
  if (!r.Ok() || part.written() == 0) return r;
  if (!part.Commit(partialPath, std::nullopt)) return {FtpStatus::Failed, r.reply, part.Error("Cannot complete")};
  kept = part.written();
  return r;
}

FtpResult CFTPClient::ReadSmallFile(const std::string& remotePath, std::string& bytes,
                                    std::size_t maxBytes, bool sizeFirst) {
  std::string got;
  FtpResult r = m_ftp->Retrieve(
      remotePath,
      [&](std::span<const char> b) {
        got.append(b.data(), std::min(b.size(), maxBytes - std::min(maxBytes, got.size())));
        return true;
      },
      {}, sizeFirst);
  if (r.Ok()) bytes = std::move(got);
  return r;
}
