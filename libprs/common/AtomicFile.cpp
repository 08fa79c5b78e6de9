// Files written through an exclusive temporary file, fsync and a rename.
#include "libprs/common/AtomicFile.h"

#include "libprs/common/Ascii.h"
#include "libprs/common/FileHelpers.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The fault of ScopedAtomicWriteFault: the error number (0: none) and the
// bytes that may still be written.
std::atomic<int> g_faultErr{0};
std::atomic<int64_t> g_faultBytesLeft{0};

// Makes a rename in folder survive a power loss; a folder that cannot be
// synchronised (some network file systems) is no error.
void SyncFolder(const fs::path& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Temporary files of a target NAME are named ".NAME.Zr7Pro-PID-N.tmp": the
// program's name, the writer's process id and a counter. The program's name
// keeps the sweep below to this program's own files: another program's
// hidden temporary file (".thesis.docx.tmp4000000-1") is never taken for one.
constexpr std::string_view kTempMark = ".Zr7Pro-";
constexpr std::string_view kTempEnd = ".tmp";

std::string TempName(const fs::path& target, unsigned n) {
  return "." + target.filename().string() + std::string(kTempMark) + std::to_string(::getpid()) + "-" +
         std::to_string(n) + std::string(kTempEnd);
}

// The writer's process id in name when name is a temporary file of this
// program (of any target), else 0.
pid_t WriterOf(std::string_view name) {
  if (name.size() < 2 || name[0] != '.' || !name.ends_with(kTempEnd)) return 0;
  const std::string_view body = name.substr(0, name.size() - kTempEnd.size());
  const size_t mark = body.rfind(kTempMark);
  if (mark == std::string_view::npos || mark < 2) return 0;
  const char* p = body.data() + mark + kTempMark.size();
  const char* end = body.data() + body.size();
  pid_t pid = 0;
  auto [afterPid, pidError] = std::from_chars(p, end, pid);
  if (pidError != std::errc() || afterPid == p || afterPid == end || *afterPid != '-') return 0;
  unsigned n = 0;
  auto [afterN, nError] = std::from_chars(afterPid + 1, end, n);
  if (nError != std::errc() || afterN == afterPid + 1 || afterN != end) return 0;
  return pid;
}

// Removes the temporary files that writers of this program left in folder
// when they ended before they put them in place (a crash, a power loss, a
// save killed half-way). Such a file is gone from the view of its writer:
// its process no longer runs, and the lock that every writer holds on its
// file while it writes is free. Both are asked because a process id may be
// taken again and a shared folder may be written from another machine; a
// file whose writer is in doubt stays.
void RemoveStaleTemporaries(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const pid_t writer = WriterOf(name);
    if (writer <= 0 || writer == ::getpid()) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;
    std::error_code statError;
    if (!fs::is_regular_file(it->symlink_status(statError)) || statError) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) == 0) {
      ::unlink(it->path().c_str());
    }
    ::close(fd);
  }
}

}  // namespace

AtomicFile::~AtomicFile() {
  if (m_fd >= 0) ::close(m_fd);
  if (!m_temp.empty()) ::unlink(m_temp.c_str());
}

bool AtomicFile::SetError(const std::string& what, int err) {
  if (m_error.empty()) {
    m_errno = err;
    m_error = what + " " + m_target.string() + ": " + SystemErrorText(err);
  }
  return false;
}

bool AtomicFile::Create(const fs::path& target) {
  m_target = target;
  std::error_code ec;
  const fs::file_status linkStatus = fs::symlink_status(target, ec);
  if (fs::is_symlink(linkStatus)) {
    m_target = fs::canonical(target, ec);
    if (ec) return SetError("Failed to resolve", ec.value());
  }
  struct stat existing {};
  const bool exists = ::stat(m_target.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    return SetError("Failed to write", S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
  }

  RemoveStaleTemporaries(m_target.parent_path());
  // The process id and a counter keep concurrent writers apart.
  for (unsigned n = 0; n < 1000; ++n) {
    m_temp = m_target.parent_path() / TempName(m_target, n);
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (m_fd >= 0) break;
    if (errno != EEXIST) {
      const int err = errno;
      m_temp.clear();
      return SetError("Failed to create a file beside", err);
    }
  }
  if (m_fd < 0) {
    m_temp.clear();
    return SetError("Failed to create a file beside", EEXIST);
  }
  // Held until the file is closed: the file's writer is still at work
  // (RemoveStaleTemporaries). A file system without locks goes without.
  ::flock(m_fd, LOCK_EX | LOCK_NB);
  if (exists) ::fchmod(m_fd, existing.st_mode & 07777);
  // The new file's time shows how finely the file system keeps times.
  const std::optional<FileStamp> made = GetOpenFileStamp(m_fd);
  m_keepDigest = made && HasCoarseTime(*made);
  return true;
}

bool AtomicFile::Write(const void* data, std::size_t size) {
  if (m_fd < 0 || !m_error.empty()) return false;
  if (const int fault = g_faultErr.load(); fault != 0) {
    const auto n = static_cast<int64_t>(size);
    if (g_faultBytesLeft.fetch_sub(n) < n) return SetError("Failed to write", fault);
  }
  const char* bytes = static_cast<const char*>(data);
  if (m_keepDigest) m_digest.Add(bytes, size);
  m_written.fetch_add(static_cast<int64_t>(size));
  while (size > 0) {
    const ssize_t written = ::write(m_fd, bytes, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SetError("Failed to write", errno);
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFile::WriteAt(int64_t offset, const void* data, std::size_t size) {
  if (m_fd < 0 || !m_error.empty()) return false;
  if (offset < 0 || static_cast<uint64_t>(offset) + size > static_cast<uint64_t>(m_written)) {
    return SetError("Failed to write", EINVAL);
  }
  // The running digest holds the bytes as first written: the version is
  // read back from the file instead.
  m_keepDigest = false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::pwrite(m_fd, bytes, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return SetError("Failed to write", errno);
    }
    bytes += written;
    offset += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool AtomicFile::Finish() {
  if (m_fd < 0 || !m_error.empty()) return false;
  if (::fsync(m_fd) != 0) return SetError("Failed to write", errno);
  m_stamp = GetOpenFileStamp(m_fd).value_or(FileStamp{});
  const int fd = m_fd;
  m_fd = -1;
  if (::close(fd) != 0) return SetError("Failed to write", errno);
  return true;
}

bool AtomicFile::Commit() {
  if (!Finish()) return false;
  if (IsReadOnlyFile(m_target)) return SetError("Failed to replace", EACCES);
  if (::rename(m_temp.c_str(), m_target.c_str()) != 0) return SetError("Failed to replace", errno);
  m_temp.clear();
  SyncFolder(m_target.parent_path());
  // Some network shares set the time when the file is closed: the target's
  // stamp is taken when it is still the file written here.
  const std::optional<FileStamp> placed = GetFileStamp(m_target);
  if (placed && placed->device == m_stamp.device && placed->inode == m_stamp.inode) m_stamp = *placed;
  return true;
}

FileVersion AtomicFile::Written() const {
  FileVersion version;
  version.stamp = m_stamp;
  version.stampCannotTell = StampCannotTell(m_stamp, NowNs());
  if (!version.stampCannotTell) return version;
  version.digest = m_keepDigest ? std::optional<uint64_t>(m_digest.Value()) : DigestOfFile(m_target);
  return version;
}

bool AtomicFile::CommitNoReplace() {
  if (!Finish()) return false;
  if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_target.c_str(), RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) return SetError("Failed to create", errno);
    // A file system without RENAME_NOREPLACE: a hard link never replaces.
    if (::link(m_temp.c_str(), m_target.c_str()) != 0) return SetError("Failed to create", errno);
    ::unlink(m_temp.c_str());
  }
  m_temp.clear();
  SyncFolder(m_target.parent_path());
  return true;
}

bool AtomicFile::CommitUnique(std::string& finalPath) {
  finalPath.clear();
  if (!Finish()) return false;
  if (!MoveFileUnique(finalPath, m_temp, m_target)) return SetError("Failed to create", errno ? errno : EIO);
  m_temp.clear();
  SyncFolder(m_target.parent_path());
  return true;
}

AtomicFileBuf::AtomicFileBuf(AtomicFile& file) : m_file(file), m_buffer(1 << 16) {
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
}

AtomicFileBuf::~AtomicFileBuf() {
  // A failed flush is kept as the file's error, so its Commit fails.
  (void)FlushBuffer();
}

bool AtomicFileBuf::FlushBuffer() {
  const std::size_t n = static_cast<std::size_t>(pptr() - pbase());
  setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  return n == 0 || m_file.Write(m_buffer.data(), n);
}

AtomicFileBuf::int_type AtomicFileBuf::overflow(int_type ch) {
  if (!FlushBuffer()) return traits_type::eof();
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

std::streamsize AtomicFileBuf::xsputn(const char* s, std::streamsize n) {
  if (n >= static_cast<std::streamsize>(m_buffer.size())) {
    // Large blocks go straight through.
    if (!FlushBuffer() || !m_file.Write(s, static_cast<std::size_t>(n))) return 0;
    return n;
  }
  return std::streambuf::xsputn(s, n);
}

int AtomicFileBuf::sync() { return FlushBuffer() ? 0 : -1; }

ScopedAtomicWriteFault::ScopedAtomicWriteFault(int64_t bytes, int err) {
  g_faultBytesLeft.store(bytes);
  g_faultErr.store(err);
}

ScopedAtomicWriteFault::~ScopedAtomicWriteFault() { g_faultErr.store(0); }

std::string WriteFileAtomically(const fs::path& target, std::string_view bytes, bool keepExisting,
                                std::string* finalPath) {
  AtomicFile file;
  std::string used;
  const bool ok = file.Create(target) && file.Write(bytes.data(), bytes.size()) &&
                  (keepExisting ? file.CommitUnique(used) : file.Commit());
  if (!ok) return file.Error();
  if (finalPath) *finalPath = keepExisting ? used : target.string();
  return "";
}
