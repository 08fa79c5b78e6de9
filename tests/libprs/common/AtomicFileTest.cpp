// The one file writer: what a failure says, and that it never leaves a
// temporary file or touches the target.
#include "libprs/common/AtomicFile.h"

#include "TsWriteFailure.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

namespace fs = std::filesystem;
using ::testing::StartsWith;
using zr7test::FileNamesIn;
using zr7test::ReadFileBytes;
using zr7test::TempDir;
using zr7test::WriteFileBytes;

namespace {

// A small tmpfs mounted on folder while the object lives; ok() is false
// where the process may not mount (not root, or no capability for it).
class ScopedTmpfs {
 public:
  ScopedTmpfs(const fs::path& folder, const char* options, unsigned long flags = 0) : m_folder(folder) {
    fs::create_directories(folder);
    m_ok = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options) == 0;
  }
  ~ScopedTmpfs() {
    if (m_ok) ::umount2(m_folder.c_str(), MNT_DETACH);
  }
  bool ok() const { return m_ok; }

 private:
  fs::path m_folder;
  bool m_ok = false;
};

TEST(AtomicFile, FailuresNameThePathAndReasonAndLeaveTheTargetAsItWas) {
  TempDir dir;
  const std::string old = "the earlier contents";
  const std::string big(256 * 1024, 'x');  // more than the small file system holds

  struct Case {
    const char* what;
    std::function<fs::path()> arrange;  // the target; an existing one holds old
    std::string bytes;
    const char* prefix;                 // the error text before the path
    std::string reason;
  };
  // Without the right to mount, a file size limit stands for the full disk.
  std::optional<tstest::ScopedFileSizeLimit> limit;
  std::string fullReason = "No space left on device";
  const fs::path mounts = dir / "mounts";
  std::vector<std::unique_ptr<ScopedTmpfs>> keep;
  const Case cases[] = {
      {"folder missing", [&] { return dir / "missing" / "a.txt"; }, "new", "Failed to create a file beside ",
       "No such file or directory"},
      {"target is a folder",
       [&] {
         fs::create_directories(dir / "folder.txt");
         return dir / "folder.txt";
       },
       "new", "Failed to write ", "Is a directory"},
      {"folder not writable",
       [&] {
         const fs::path folder = mounts / "ro";
         fs::create_directories(folder);
         if (::geteuid() == 0) {
           // Permissions do not stop root: a read-only file system does.
           keep.push_back(std::make_unique<ScopedTmpfs>(folder, "size=64k", MS_RDONLY));
           EXPECT_TRUE(keep.back()->ok()) << "mounting a tmpfs failed";
         } else {
           ::chmod(folder.c_str(), 0555);
         }
         return folder / "a.txt";
       },
       "new", "Failed to create a file beside ", ::geteuid() == 0 ? "Read-only file system" : "Permission denied"},
      {"disk full",
       [&] {
         const fs::path folder = mounts / "full";
         keep.push_back(std::make_unique<ScopedTmpfs>(folder, "size=64k"));
         EXPECT_TRUE(WriteFileBytes(folder / "a.txt", old));
         if (!keep.back()->ok()) {
           limit.emplace(64 * 1024);
           fullReason = "File too large";
         }
         return folder / "a.txt";
       },
       big, "Failed to write ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path target = c.arrange();
    const std::vector<std::string> before = FileNamesIn(target.parent_path());
    const auto contents = [&] { return fs::is_regular_file(target) ? ReadFileBytes(target) : std::nullopt; };
    const std::optional<std::string> earlier = contents();
    const std::string error = WriteFileAtomically(target, c.bytes);
    limit.reset();
    EXPECT_EQ(error, c.prefix + target.string() + ": " + (c.reason.empty() ? fullReason : c.reason));
    EXPECT_EQ(FileNamesIn(target.parent_path()), before) << "a temporary file was left behind";
    EXPECT_EQ(contents(), earlier);
  }
  keep.clear();
  ::chmod((mounts / "ro").c_str(), 0755);
}

TEST(AtomicFile, ReplacesOrKeepsTheTargetAndItsPermissions) {
  TempDir dir;
  const fs::path target = dir / "a.txt";
  ASSERT_TRUE(WriteFileBytes(target, "old"));
  ::chmod(target.c_str(), 0640);
  EXPECT_EQ(WriteFileAtomically(target, "new"), "");
  EXPECT_EQ(ReadFileBytes(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  std::string used;
  EXPECT_EQ(WriteFileAtomically(target, "kept apart", true, &used), "");
  EXPECT_EQ(used, (dir / "a(1).txt").string());
  EXPECT_EQ(ReadFileBytes(target), "new");
  EXPECT_EQ(FileNamesIn(dir.path()), (std::vector<std::string>{"a(1).txt", "a.txt"}));

  // Refused where the target exists, taken where it does not.
  AtomicFile file;
  ASSERT_TRUE(file.Create(target));
  ASSERT_TRUE(file.Write("x", 1));
  EXPECT_FALSE(file.CommitNoReplace());
  EXPECT_EQ(file.Error(), "Failed to create " + target.string() + ": File exists");
  AtomicFile fresh;
  ASSERT_TRUE(fresh.Create(dir / "b.txt"));
  ASSERT_TRUE(fresh.Write("y", 1));
  EXPECT_TRUE(fresh.CommitNoReplace());
  EXPECT_EQ(ReadFileBytes(dir / "b.txt"), "y");
}

// Bytes already written may be written over (a count in a head known only
// at the end); bytes not yet written may not.
TEST(AtomicFile, WritesOverWhatWasWritten) {
  TempDir dir;
  AtomicFile file;
  ASSERT_TRUE(file.Create(dir / "c.bin"));
  ASSERT_TRUE(file.Write("head:??;records", 15));
  ASSERT_TRUE(file.WriteAt(5, "42", 2));
  ASSERT_TRUE(file.Write(";end", 4));
  ASSERT_TRUE(file.Commit());
  EXPECT_EQ(ReadFileBytes(dir / "c.bin"), "head:42;records;end");

  AtomicFile beyond;
  ASSERT_TRUE(beyond.Create(dir / "d.bin"));
  ASSERT_TRUE(beyond.Write("abc", 3));
  EXPECT_FALSE(beyond.WriteAt(2, "xy", 2));
  EXPECT_EQ(beyond.Error(), "Failed to write " + (dir / "d.bin").string() + ": Invalid argument");
  EXPECT_FALSE(beyond.Commit());
  EXPECT_FALSE(fs::exists(dir / "d.bin"));
}

TEST(AtomicFile, NeverReplacesAReadOnlyTarget) {
  TempDir dir;
  const fs::path target = dir / "a.Zr7";
  ASSERT_TRUE(WriteFileBytes(target, "kept"));
  ::chmod(target.c_str(), 0444);
  fs::create_symlink(target, dir / "link.Zr7");
  for (const fs::path& path : {target, dir / "link.Zr7"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(WriteFileAtomically(path, "new"), "Failed to replace " + target.string() + ": Permission denied");
    EXPECT_EQ(ReadFileBytes(target), "kept");
    EXPECT_EQ(FileNamesIn(dir.path()), (std::vector<std::string>{"a.Zr7", "link.Zr7"}));
  }
  // A new file beside it or a file made writable again is written as ever.
  std::string used;
  EXPECT_EQ(WriteFileAtomically(target, "beside", true, &used), "");
  EXPECT_EQ(used, (dir / "a(1).Zr7").string());
  ::chmod(target.c_str(), 0644);
  EXPECT_EQ(WriteFileAtomically(target, "new"), "");
  EXPECT_EQ(ReadFileBytes(target), "new");
}

// A writer in a process of its own that stops half-way: once its temporary
// file holds bytes, it either dies at once (as in a crash) or, with a pipe,
// waits for a byte on it and then commits (exit status 0 when it could).
// Closing the pipe without a byte ends it without a commit.
class ChildWriter {
 public:
  ChildWriter(const fs::path& target, const std::string& bytes, bool crash) {
    int toChild[2];
    int fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      ::close(toChild[1]);
      ::close(fromChild[0]);
      AtomicFile file;
      if (!file.Create(target) || !file.Write(bytes.data(), bytes.size())) ::_exit(2);
      if (crash) ::raise(SIGKILL);
      char c = 0;
      if (::write(fromChild[1], "r", 1) != 1 || ::read(toChild[0], &c, 1) != 1) ::_exit(3);
      ::_exit(file.Commit() ? 0 : 1);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    m_toChild = toChild[1];
    if (!crash) {
      char c = 0;
      m_ready = ::read(fromChild[0], &c, 1) == 1;  // its temporary file is written
    }
    ::close(fromChild[0]);
  }
  ~ChildWriter() {
    if (m_toChild >= 0) ::close(m_toChild);
    Wait();
  }
  pid_t Pid() const { return m_pid; }
  bool Ready() const { return m_ready; }
  // Lets a waiting writer commit.
  void Go() {
    EXPECT_EQ(::write(m_toChild, "g", 1), 1);
    ::close(m_toChild);
    m_toChild = -1;
  }
  // The wait status of the writer, once it ended.
  int Wait() {
    if (m_pid > 0 && !m_waited) {
      ::waitpid(m_pid, &m_status, 0);
      m_waited = true;
    }
    return m_status;
  }

 private:
  pid_t m_pid = -1;
  int m_toChild = -1;
  bool m_ready = false;
  bool m_waited = false;
  int m_status = -1;
};

// The name of the temporary file of target that writer pid makes n-th.
std::string TempOf(const std::string& target, const std::string& pid, int n) {
  return "." + target + ".Zr7Pro-" + pid + "-" + std::to_string(n) + ".tmp";
}

// The temporary files of writers that are gone, of any target in the folder;
// only this program's own.
TEST(AtomicFile, TheNextWriteRemovesTheTemporaryFilesOfWritersThatAreGone) {
  TempDir dir;
  const fs::path target = dir / "a.Zr7";
  ASSERT_TRUE(WriteFileBytes(target, "saved"));
  const std::string big(64 * 1024, 'p');

  // Writers that crash during their saves: each one's start removes what the
  // one before it left.
  std::string crashed;
  std::string dead;  // a process id that is gone
  for (int i = 0; i < 3; ++i) {
    ChildWriter writer(target, big, true);
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (dead.empty()) dead = std::to_string(writer.Pid());
    crashed = TempOf("a.Zr7", std::to_string(writer.Pid()), 0);
    EXPECT_EQ(FileNamesIn(dir.path()), (std::vector<std::string>{crashed, "a.Zr7"}));
  }
  // A writer of a process that is gone here but that still holds its lock,
  // as one on another machine writing into a shared folder does.
  const std::string locked = TempOf("a.Zr7", dead, 7);
  ASSERT_TRUE(WriteFileBytes(dir / locked, "remote"));
  const int lockFd = ::open((dir / locked).c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(lockFd, 0);
  ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  // A "Save As" under a new name that was killed half-way: its temporary
  // file goes with the next write into the folder, whatever its target.
  {
    ChildWriter writer(dir / "new.Zr7", big, true);
    const int status = writer.Wait();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    ASSERT_TRUE(fs::exists(dir / TempOf("new.Zr7", std::to_string(writer.Pid()), 0)));
  }
  ASSERT_TRUE(WriteFileBytes(dir / TempOf("b.Zr7", dead, 0), "stale"));
  // Names that are no temporary files of this program, though their
  // processes are gone as well: other programs' hidden temporary files (a
  // word processor's) and names near this program's.
  const std::vector<std::string> others = {".thesis.docx.tmp" + dead + "-1",
                                           ".a.Zr7.tmp" + dead + "-0",
                                           TempOf("a.Zr7", dead, 0).substr(1),
                                           ".a.Zr7.Zr7Pro-" + dead + "-x.tmp",
                                           ".a.Zr7.Zr7Pro-" + dead + ".tmp",
                                           TempOf("a.Zr7", dead, 0) + ".bak",
                                           ".a.Zr7.zr7pro-" + dead + "-0.tmp",
                                           "..Zr7Pro-" + dead + "-0.tmp"};
  for (const std::string& name : others) ASSERT_TRUE(WriteFileBytes(dir / name, "other"));
  // One writer is still at work.
  ChildWriter running(target, "theirs", false);
  ASSERT_TRUE(running.Ready());
  const std::string runningTemp = TempOf("a.Zr7", std::to_string(running.Pid()), 0);
  // A file of a running process without its lock, as between a writer's
  // closing its file and renaming it.
  const std::string closing = TempOf("a.Zr7", std::to_string(running.Pid()), 5);
  ASSERT_TRUE(WriteFileBytes(dir / closing, "closing"));

  EXPECT_EQ(WriteFileAtomically(target, "mine"), "");
  EXPECT_EQ(ReadFileBytes(target), "mine");
  std::vector<std::string> expected = others;
  expected.insert(expected.end(), {"a.Zr7", runningTemp, locked, closing});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FileNamesIn(dir.path()), expected);
  for (const std::string& name : others) EXPECT_EQ(ReadFileBytes(dir / name), "other") << name;

  // The writer at work was not disturbed: its save completes.
  running.Go();
  const int status = running.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadFileBytes(target), "theirs");
  ::close(lockFd);
}

TEST(AtomicFile, AStreamThatFailsLeavesNothing) {
  TempDir dir;
  const fs::path folder = dir / "full";
  ScopedTmpfs tmpfs(folder, "size=64k");
  std::optional<tstest::ScopedFileSizeLimit> limit;
  if (!tmpfs.ok()) limit.emplace(64 * 1024);  // without the right to mount
  {
    AtomicFile file;
    ASSERT_TRUE(file.Create(folder / "p.Zr7"));
    AtomicFileBuf buffer(file);
    std::ostream out(&buffer);
    for (int i = 0; i < 100000 && out; ++i) out << "0123456789";
    out.flush();
    EXPECT_FALSE(out);
    EXPECT_EQ(file.Error(), "Failed to write " + (folder / "p.Zr7").string() + ": " +
                                (tmpfs.ok() ? "No space left on device" : "File too large"));
    EXPECT_FALSE(file.Commit());
  }
  EXPECT_TRUE(FileNamesIn(folder).empty());
}

}  // namespace
