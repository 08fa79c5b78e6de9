// The one way the program writes a file: under an exclusively created
// temporary name beside its target, flushed to disk, then renamed into place
// (and the folder flushed), so that a crash or a failed writer never leaves a
// half-written or empty target and two writers never share a temporary file.
//
// Every failure reads "<what failed> <target path>: <the system's reason>",
// for example "Failed to write /data/a.Zr7: No space left on device".
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "libprs/common/FileVersion.h"

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // removes a temporary file that was not put in place
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file in target's folder, after removing the
  // temporary files that earlier writers of this program left in that folder
  // when they ended before their commit (their process is gone and their
  // file unlocked), whatever their target. A target that is a symbolic link
  // stands for the file it points to; a target that exists and is not a
  // regular file (a folder, a device) is refused. An existing target's
  // permissions carry over to the new file.
  [[nodiscard]] bool Create(const std::filesystem::path& target);

  // Appends size bytes; false once any write failed.
  [[nodiscard]] bool Write(const void* data, std::size_t size);

  // Writes size bytes over those already written from offset on (a count
  // in a head known only at the end); false when they do not lie within
  // what was written, and once any write failed.
  [[nodiscard]] bool WriteAt(int64_t offset, const void* data, std::size_t size);

  // Flushes the file to disk and renames it over the target. A read-only
  // target (IsReadOnlyFile) is not replaced ("Permission denied"): the
  // rename alone would ignore the file's mode.
  [[nodiscard]] bool Commit();

  // As Commit, but fails ("File exists") where the target exists.
  [[nodiscard]] bool CommitNoReplace();

  // As Commit, but never replaces an existing file: the file takes the
  // target's name or the first free "stem(n).ext" beside it; finalPath gets
  // the path used.
  [[nodiscard]] bool CommitUnique(std::string& finalPath);

  // Bytes written so far; any thread may look.
  int64_t BytesWritten() const { return m_written.load(); }
  // After a commit: the version written (FileVersion.h), its stamp as the
  // target shows it; the digest of the bytes is taken as they are written
  // where the folder's file system keeps coarse times, else read back from
  // the file when its stamp cannot tell.
  FileVersion Written() const;

  // The first failure, in the form above; "" while nothing failed.
  const std::string& Error() const { return m_error; }
  // The system's error number of that failure; 0 while nothing failed.
  int ErrorCode() const { return m_errno; }

 private:
  [[nodiscard]] bool Finish();
  bool SetError(const std::string& what, int err);

  std::filesystem::path m_target;
  std::filesystem::path m_temp;
  int m_fd = -1;
  std::atomic<int64_t> m_written{0};
  bool m_keepDigest = false;
  ByteDigest m_digest;
  FileStamp m_stamp;  // of the file written, once it is closed
  std::string m_error;
  int m_errno = 0;
};

// An output stream buffer that writes into an AtomicFile, for writers that
// take a std::ostream (the project archive). Bytes are passed on in blocks;
// pubsync() passes on what is buffered. A failed write makes the stream fail.
class AtomicFileBuf : public std::streambuf {
 public:
  explicit AtomicFileBuf(AtomicFile& file);
  ~AtomicFileBuf() override;

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  [[nodiscard]] bool FlushBuffer();

  AtomicFile& m_file;
  std::vector<char> m_buffer;
};

// A seam for tests: while an object lives, the writes of every AtomicFile
// fail with the error number err (ENOSPC: a full disk) once bytes bytes were
// written by all of them together since it was made. Made and ended by one
// test at a time.
class ScopedAtomicWriteFault {
 public:
  ScopedAtomicWriteFault(int64_t bytes, int err);
  ~ScopedAtomicWriteFault();
  ScopedAtomicWriteFault(const ScopedAtomicWriteFault&) = delete;
  ScopedAtomicWriteFault& operator=(const ScopedAtomicWriteFault&) = delete;
};

// Writes bytes to target through an AtomicFile. With keepExisting an existing
// file is never replaced: the file takes target, or the first free
// "stem(n).ext" beside it (finalPath, when given, gets the path used).
// Returns "" on success, else the failure in the form above; a failure leaves
// no temporary file and the target as it was.
[[nodiscard]] std::string WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                bool keepExisting = false, std::string* finalPath = nullptr);
