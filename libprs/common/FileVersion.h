// What the program knows of a file it read or wrote, to tell later whether
// another window or program has written it since: the file's stamp (device,
// inode, size, modification time) and, where the stamp alone cannot tell, a
// digest of its bytes. The stamp cannot tell on file systems that keep
// coarse times (FAT keeps 2 s, exFAT 10 ms, many network shares 1 s), where
// a second save of the same size within the same step, which may also get
// the freed inode number back, leaves all three as they were; and anywhere
// for a stamp taken so soon after the file's last write that a further
// write may still carry the same time. There the digest of the bytes tells.
//
// The digest is taken from bytes already passing (a read that loads the
// file, a write that saves it) and only where the stamp cannot tell, so a
// file on a fine-time file system is never read for it. Paths and threads as
// in FileHelpers.h.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "libprs/common/FileHelpers.h"

// A 64-bit digest of a stream of bytes, the same however the stream is cut
// into pieces: blocks of 64 KiB, each hashed by the standard library's hash
// and chained. Within one build of the program the same bytes give the same
// digest; it is never stored.
class ByteDigest {
 public:
  void Add(const void* data, std::size_t size);
  // The digest of everything added so far.
  uint64_t Value() const;

 private:
  void AddBlock(const char* data, std::size_t size);

  uint64_t m_value = 0;
  std::string m_pending;  // the start of a block
};

// This computer's clock now, nanoseconds since 1970.
int64_t NowNs();

// True when the time of a stamp is kept in steps of 10 ms or more (a whole
// multiple of 10 ms): the file system's times are coarse.
bool HasCoarseTime(const FileStamp& stamp);

// True when stamp, taken at takenNs (this computer's clock), cannot tell a
// later version of its file from the one stamped: its time is coarse, or the
// file was written less than 100 ms before the stamp was taken.
bool StampCannotTell(const FileStamp& stamp, int64_t takenNs);

// A version of a file as the program read or wrote it.
struct FileVersion {
  FileStamp stamp;
  bool stampCannotTell = false;
  // Of the file's bytes; kept where the stamp cannot tell (none there: they
  // could not be read).
  std::optional<uint64_t> digest;
};

enum class DiskChange { None, Changed, Gone };

// Whether the file at path is still the version known: Gone when no file is
// there, Changed when its stamp differs or, where the stamp cannot tell, the
// digest of its bytes differs (or they cannot be read). Reads the file only
// in that last case; bytesRead, when given, counts what was read.
DiskChange CompareWithDisk(const std::filesystem::path& path, const FileVersion& known,
                           std::atomic<int64_t>* bytesRead = nullptr);

// The digest of the bytes of the file at path; nothing when it cannot be
// read. bytesRead, when given, counts what was read.
std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path, std::atomic<int64_t>* bytesRead = nullptr);

// A regular file read from start to end as a stream buffer (the source of a
// loading archive), in blocks of up to 1 MiB, counting what it read and
// keeping the digest of its bytes where the file's stamp cannot tell.
class FileSource : public std::streambuf {
 public:
  // Open's result for a file that is no regular file (a pipe, a device, a
  // socket): such a file is never read, as reading it may never end.
  static constexpr int kNotRegularFile = ::kNotRegularFile;

  FileSource() = default;
  ~FileSource() override;
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  // Opens path as OpenRegularFile does (a link stands for the file it
  // points to): 0, the system's error number (EISDIR for a folder), or
  // kNotRegularFile. Opening waits for nobody: a pipe without a writer is
  // refused at once.
  [[nodiscard]] int Open(const std::filesystem::path& path);
  // The file's size when it was opened.
  int64_t Size() const { return m_version.stamp.size; }
  // Bytes read so far; any thread may look.
  const std::atomic<int64_t>& BytesRead() const { return m_bytesRead; }
  // The system's error number of a read that failed (the stream then ended
  // there), 0 while none did.
  int Error() const { return m_error; }
  // Reads what is left of the file (for the digest), closes it and returns
  // the version read: the stamp when it was opened, with the digest of its
  // bytes where that stamp cannot tell; nothing when a read failed.
  std::optional<FileVersion> Finish();

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* s, std::streamsize n) override;

 private:
  // Reads up to n bytes into out: the count, 0 at the end or on failure.
  std::size_t ReadSome(char* out, std::size_t n);

  int m_fd = -1;
  int m_error = 0;
  bool m_keepDigest = false;
  ByteDigest m_digest;
  FileVersion m_version;
  std::vector<char> m_block;
  std::atomic<int64_t> m_bytesRead{0};
};
