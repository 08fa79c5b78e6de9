// A file's version: its stamp and, where the stamp cannot tell, its digest.
#include "libprs/common/FileVersion.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <functional>
#include <string_view>

namespace {

constexpr std::size_t kDigestBlock = std::size_t{64} << 10;
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
constexpr int64_t kCoarseStepNs = 10'000'000;      // 10 ms
constexpr int64_t kFreshWriteNs = 100'000'000;     // 100 ms

}  // namespace

// Bytes are gathered into whole 64 KiB blocks before hashing, so the digest does not depend on how
// the caller cuts the stream. Example: adding 40 KiB keeps all 40 KiB pending; adding 40 KiB more
// tops the pending part up with 24 KiB, hashes that full block and keeps the last 16 KiB pending.
void ByteDigest::Add(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  if (!m_pending.empty()) {
    const std::size_t n = std::min(size, kDigestBlock - m_pending.size());
    m_pending.append(p, n);
    p += n;
    size -= n;
    if (m_pending.size() < kDigestBlock) return;
    AddBlock(m_pending.data(), m_pending.size());
    m_pending.clear();
  }
  // Pending is empty here, either from the start or just cleared. Whole blocks are hashed straight
  // from the caller's memory, and only the tail under 64 KiB is copied, which is why assign can
  // replace the pending part.
  for (; size >= kDigestBlock; p += kDigestBlock, size -= kDigestBlock) AddBlock(p, kDigestBlock);
  m_pending.assign(p, size);
}

void ByteDigest::AddBlock(const char* data, std::size_t size) {
  const uint64_t block = std::hash<std::string_view>{}(std::string_view(data, size));
  // Chained so that the order of the blocks counts.
  m_value = (m_value ^ block) * 0x9E3779B97F4A7C15ULL + size;
}

uint64_t ByteDigest::Value() const {
  // Works on a copy, so the partial block is hashed only into the returned value; later Add calls
  // go on from the unfinished block as if Value had not been called.
  ByteDigest last = *this;
  if (!last.m_pending.empty()) last.AddBlock(last.m_pending.data(), last.m_pending.size());
  return last.m_value;
}

// Wall-clock time, the clock that file modification times are kept in, since StampCannotTell
// subtracts one from the other.
int64_t NowNs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A fine-time file system whose write happens to land on a 10 ms multiple counts as coarse too,
// which only costs a digest. Example: 5'120'000'000 ns counts as coarse, 5'120'000'001 does not.
bool HasCoarseTime(const FileStamp& stamp) { return stamp.modifiedNs % kCoarseStepNs == 0; }

bool StampCannotTell(const FileStamp& stamp, int64_t takenNs) {
  // A modification time ahead of this clock gives a negative difference and also counts as too
  // fresh. Example: written at 2.00 s and stamped at 2.05 s gives 50 ms, under 100 ms.
  return HasCoarseTime(stamp) || takenNs - stamp.modifiedNs < kFreshWriteNs;
}

std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path, std::atomic<int64_t>* bytesRead) {
  FileSource source;
  if (source.Open(path) != 0) return std::nullopt;
  ByteDigest digest;
  std::vector<char> block(kReadBlock);
  for (;;) {
    const std::streamsize n = source.sgetn(block.data(), static_cast<std::streamsize>(block.size()));
    if (n <= 0) break;
    digest.Add(block.data(), static_cast<std::size_t>(n));
    if (bytesRead) bytesRead->fetch_add(n);
  }
  // ReadSome returns 0 both at the end and on failure, and only Error tells them apart, so a
  // failed read yields no digest rather than the digest of a prefix.
  if (source.Error() != 0) return std::nullopt;
  return digest.Value();
}

DiskChange CompareWithDisk(const std::filesystem::path& path, const FileVersion& known,
                           std::atomic<int64_t>* bytesRead) {
  // The stamp is compared first; the bytes are read only when the stamp matches but could not tell
  // versions apart.
  const std::optional<FileStamp> now = GetFileStamp(path);
  if (!now) return DiskChange::Gone;
  if (*now != known.stamp) return DiskChange::Changed;
  if (!known.stampCannotTell) return DiskChange::None;
  // With a stamp that cannot tell and no digest to compare, sameness cannot be shown, so the file
  // counts as changed.
  if (!known.digest) return DiskChange::Changed;
  const std::optional<uint64_t> digest = DigestOfFile(path, bytesRead);
  // A file that cannot be read now gives nullopt, which differs from the known digest and so
  // counts as changed.
  return digest == known.digest ? DiskChange::None : DiskChange::Changed;
}

FileSource::~FileSource() {
  if (m_fd >= 0) ::close(m_fd);
}

int FileSource::Open(const std::filesystem::path& path) {
  int err = 0;
  m_fd = OpenRegularFile(path, &err);
  if (m_fd < 0) return err;
  // The clock is read before the stamp is taken, so the time measured since the last write is
  // never longer than the real one, and a fresh file errs toward keeping a digest.
  const int64_t taken = NowNs();
  m_version.stamp = GetOpenFileStamp(m_fd).value_or(FileStamp{});
  m_version.stampCannotTell = StampCannotTell(m_version.stamp, taken);
  // Decided once at open: every byte that later passes through ReadSome feeds the digest only when
  // this is set.
  m_keepDigest = m_version.stampCannotTell;
  return 0;
}

std::size_t FileSource::ReadSome(char* out, std::size_t n) {
  // Failure is sticky: after one failed read every later call returns 0, so the stream ends where
  // the error happened.
  if (m_fd < 0 || m_error != 0) return 0;
  for (;;) {
    const ssize_t got = ::read(m_fd, out, n);
    // A read interrupted by a signal is retried and is not taken as a failure.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      m_error = errno;
      return 0;
    }
    if (m_keepDigest) m_digest.Add(out, static_cast<std::size_t>(got));
    m_bytesRead.fetch_add(got);
    return static_cast<std::size_t>(got);
  }
}

FileSource::int_type FileSource::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Made when first needed: a reader that takes blocks of its own (an
  // archive) is served straight into its memory.
  if (m_block.empty()) {
    // Sized once from the size at open, between 4 KiB and 1 MiB. Example: a 10 KiB file gets a 10
    // KiB buffer, an empty file 4 KiB, and a 50 MiB file 1 MiB.
    m_block.resize(std::clamp<std::size_t>(static_cast<std::size_t>(std::max<int64_t>(Size(), 0)), 4096, kReadBlock));
  }
  const std::size_t n = ReadSome(m_block.data(), m_block.size());
  if (n == 0) return traits_type::eof();
  setg(m_block.data(), m_block.data(), m_block.data() + n);
  return traits_type::to_int_type(*gptr());
}

std::streamsize FileSource::xsgetn(char* s, std::streamsize n) {
  std::streamsize done = 0;
  // Buffered bytes are handed out first, so the file is consumed in order. Requests at least one
  // buffer long then bypass the buffer, and smaller ones refill it through underflow. A short read
  // just loops again; only 0 ends the loop.
  while (done < n) {
    if (gptr() < egptr()) {
      const std::streamsize k = std::min<std::streamsize>(egptr() - gptr(), n - done);
      std::copy(gptr(), gptr() + k, s + done);
      gbump(static_cast<int>(k));
      done += k;
    } else if (n - done >= static_cast<std::streamsize>(m_block.empty() ? 4096 : m_block.size())) {
      // Large reads go straight into the caller's memory.
      const std::size_t got = ReadSome(s + done, static_cast<std::size_t>(n - done));
      if (got == 0) break;
      done += static_cast<std::streamsize>(got);
    } else if (traits_type::eq_int_type(underflow(), traits_type::eof())) {
      break;
    }
  }
  return done;
}

std::optional<FileVersion> FileSource::Finish() {
  // Dropping the get area does not harm the digest, since bytes are digested when read from the
  // file, not when handed out.
  setg(nullptr, nullptr, nullptr);
  if (m_keepDigest) {
    // Reads on to the end so the digest covers the whole file even when the reader stopped early;
    // ReadSome feeds each chunk into the digest.
    std::vector<char> rest(4096);
    while (ReadSome(rest.data(), rest.size()) > 0) {
    }
  }
  if (m_fd >= 0) ::close(m_fd);
  // Marked closed so the destructor does not close the descriptor a second time.
  m_fd = -1;
  if (m_error != 0) return std::nullopt;
  if (m_keepDigest) m_version.digest = m_digest.Value();
  return m_version;
}
