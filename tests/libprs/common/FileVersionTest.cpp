// A file's version: the stamp keeps the file system's times whole, and where
// the stamp cannot tell (coarse times, simulated by setting a file's time
// back with utimensat), the digest of the bytes does.
#include "libprs/common/FileVersion.h"

#include "libprs/common/AtomicFile.h"
#include "support/FifoTrap.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace fs = std::filesystem;
using zr7test::TempDir;
using zr7test::WriteFileBytes;

namespace {

constexpr int64_t kSecond = 1000000000;

// Sets the file's modification time to ns (since 1970).
void SetTime(const fs::path& path, int64_t ns) {
  const struct timespec times[2] = {{0, UTIME_OMIT}, {ns / kSecond, ns % kSecond}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// Writes bytes into the file itself (its inode stays), as a program that
// saves in place does; the time is then set back to ns, as a file system
// whose times are that coarse leaves it after a second save within a step.
void RewriteInPlace(const fs::path& path, const std::string& bytes, int64_t ns) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
  SetTime(path, ns);
}

// The version of the file as opening it reads it.
FileVersion ReadVersion(const fs::path& path) {
  FileSource source;
  EXPECT_EQ(source.Open(path), 0);
  std::string bytes(static_cast<size_t>(source.Size()), '\0');
  EXPECT_EQ(source.sgetn(bytes.data(), static_cast<std::streamsize>(bytes.size())), source.Size());
  EXPECT_EQ(source.BytesRead().load(), source.Size());
  const std::optional<FileVersion> version = source.Finish();
  EXPECT_TRUE(version);
  return version.value_or(FileVersion{});
}

TEST(FileVersion, TheStampKeepsTheFractionOfASecond) {
  TempDir dir;
  const fs::path file = dir / "p.Zr7";
  ASSERT_TRUE(WriteFileBytes(file, "abc"));
  const int64_t whole = (NowNs() / kSecond - 100) * kSecond;
  SetTime(file, whole + 253456789);
  const std::optional<FileStamp> first = GetFileStamp(file);
  SetTime(file, whole + 753456789);
  const std::optional<FileStamp> second = GetFileStamp(file);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->modifiedNs, whole + 253456789);
  EXPECT_NE(*first, *second);
  EXPECT_FALSE(HasCoarseTime(*first));
  SetTime(file, whole + 20000000);  // 20 ms: a step of exFAT
  EXPECT_TRUE(HasCoarseTime(GetFileStamp(file).value()));
}

TEST(FileVersion, WhereTheStampCannotTellTheBytesDo) {
  const std::string mine = "the project as opened";
  const std::string theirs = "the project as edited";  // the same size
  ASSERT_EQ(mine.size(), theirs.size());
  const int64_t whole = (NowNs() / kSecond - 100) * kSecond;
  struct Case {
    const char* name;
    int64_t time;  // of the file when it is opened
    std::function<void(const fs::path&, int64_t)> change;
    DiskChange expected;
  };
  const Case cases[] = {
      // A file system of whole seconds (a network share; FAT keeps two).
      {"coarse: untouched", whole, [](const fs::path&, int64_t) {}, DiskChange::None},
      {"coarse: other bytes, same inode, size and time", whole,
       [&](const fs::path& p, int64_t t) { RewriteInPlace(p, theirs, t); }, DiskChange::Changed},
      {"coarse: the same bytes written again", whole, [&](const fs::path& p, int64_t t) { RewriteInPlace(p, mine, t); },
       DiskChange::None},
      {"coarse: a longer file", whole, [&](const fs::path& p, int64_t t) { RewriteInPlace(p, mine + "x", t); },
       DiskChange::Changed},
      {"coarse: replaced by another file",
       whole, [&](const fs::path& p, int64_t t) {
         const fs::path other = p.parent_path() / "other";
         ASSERT_TRUE(WriteFileBytes(other, mine));
         SetTime(other, t);
         fs::rename(other, p);
       },
       DiskChange::Changed},
      {"coarse: removed", whole, [](const fs::path& p, int64_t) { fs::remove(p); }, DiskChange::Gone},
      // A fine-time file system: the time tells, down to its fraction of a
      // second, without reading the file.
      {"fine: untouched", whole + 123456789, [](const fs::path&, int64_t) {}, DiskChange::None},
      {"fine: written again in the same second", whole + 123456789,
       [&](const fs::path& p, int64_t t) { RewriteInPlace(p, mine, t + 500000000); }, DiskChange::Changed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "p.Zr7";
    ASSERT_TRUE(WriteFileBytes(file, mine));
    SetTime(file, c.time);
    const FileVersion version = ReadVersion(file);
    EXPECT_EQ(version.stampCannotTell, c.time % kSecond == 0);
    EXPECT_EQ(version.digest.has_value(), version.stampCannotTell);
    c.change(file, c.time);
    std::atomic<int64_t> read{0};
    EXPECT_EQ(CompareWithDisk(file, version, &read), c.expected);
    // The bytes were read only where the stamp could not tell.
    if (!version.stampCannotTell) {
      EXPECT_EQ(read.load(), 0);
    }
  }
}

TEST(FileVersion, AFileJustWrittenIsToldByItsBytes) {
  TempDir dir;
  const fs::path file = dir / "p.Zr7";
  // The version is to be taken moments after the write (within 100 ms); a
  // loaded machine may take longer, so the write is made again until one
  // was, a bounded number of times. 50 ms leaves room for the file time's
  // coarser clock.
  constexpr int64_t kMoments = 50'000'000;
  FileVersion version;
  bool moments = false;
  for (int attempt = 0; attempt < 100 && !moments; ++attempt) {
    const int64_t before = NowNs();
    AtomicFile writer;
    ASSERT_TRUE(writer.Create(file));
    ASSERT_TRUE(writer.Write("saved", 5));
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(writer.BytesWritten(), 5);
    version = writer.Written();
    moments = NowNs() - before < kMoments;
  }
  ASSERT_TRUE(moments) << "no write of 100 was taken within 50 ms";
  EXPECT_EQ(version.stamp, GetFileStamp(file).value());
  // Moments after the write a further one may carry the same time.
  EXPECT_TRUE(version.stampCannotTell);
  EXPECT_EQ(version.digest, DigestOfFile(file));
  EXPECT_EQ(CompareWithDisk(file, version), DiskChange::None);
  RewriteInPlace(file, "SAVED", version.stamp.modifiedNs);
  EXPECT_EQ(CompareWithDisk(file, version), DiskChange::Changed);
}

// Where the stamp cannot tell, only the digest proves a file unchanged: a
// version without one (its bytes could not be read when it was taken) proves
// nothing, whatever the file holds now and even when it cannot be read now
// either.
TEST(FileVersion, AVersionWithoutItsDigestWhereTheStampCannotTellIsNoProof) {
  const int64_t whole = (NowNs() / kSecond - 100) * kSecond;
  struct Case {
    const char* name;
    fs::path file;  // empty: a file of the test's own, written "saved"
    std::function<void(const fs::path&)> change;
  };
  const Case cases[] = {
      {"untouched", {}, [](const fs::path&) {}},
      {"other bytes, same inode, size and time", {}, [&](const fs::path& p) { RewriteInPlace(p, "SAVED", whole); }},
      // Reading the process's memory at address 0 fails in the system.
      {"unreadable then and now", "/proc/self/mem", [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    fs::path file = c.file;
    if (file.empty()) {
      file = dir / "p.Zr7";
      ASSERT_TRUE(WriteFileBytes(file, "saved"));
      SetTime(file, whole);
    } else {
      ASSERT_FALSE(DigestOfFile(file));
    }
    FileVersion version;
    version.stamp = GetFileStamp(file).value();
    version.stampCannotTell = true;
    c.change(file);
    ASSERT_EQ(GetFileStamp(file).value(), version.stamp);
    EXPECT_EQ(CompareWithDisk(file, version), DiskChange::Changed);
  }
}

TEST(FileVersion, TheDigestDoesNotDependOnHowTheBytesCome) {
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 300);
  ByteDigest whole;
  whole.Add(bytes.data(), bytes.size());
  for (const size_t piece : {1u, 1000u, 65536u, 70000u}) {
    ByteDigest pieces;
    for (size_t at = 0; at < bytes.size(); at += piece) {
      pieces.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    }
    EXPECT_EQ(pieces.Value(), whole.Value()) << piece;
  }
  std::string changed = bytes;
  changed[150000] ^= 1;
  ByteDigest other;
  other.Add(changed.data(), changed.size());
  EXPECT_NE(other.Value(), whole.Value());
}

TEST(FileVersion, OnlyRegularFilesAreRead) {
  TempDir dir;
  zr7test::FifoTrap pipe(dir / "p.Zr7");
  ASSERT_TRUE(pipe.ok());
  const fs::path fifo = pipe.path();
  FileSource source;
  EXPECT_EQ(source.Open(fifo), FileSource::kNotRegularFile);  // at once: no writer is waited for
  FileSource folder;
  EXPECT_EQ(folder.Open(dir.path()), EISDIR);
  FileSource missing;
  EXPECT_EQ(missing.Open(dir / "missing.Zr7"), ENOENT);
  EXPECT_FALSE(DigestOfFile(fifo));
  EXPECT_TRUE(pipe.Done()) << "a reader waited on the pipe";
}

}  // namespace
