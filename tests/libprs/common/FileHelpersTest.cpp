// File and folder helpers in a temporary folder.
#include "libprs/common/FileHelpers.h"

#include "libprs/common/FileVersion.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/common/TsWriters.h"
#include "libprs/common/Zr7FileHead.h"
#include "libprs/common/Zr7TsFile.h"

#include "support/FifoTrap.h"
#include "support/TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zr7test::FileNamesIn;
using zr7test::ReadFileBytes;
using zr7test::TempDir;
using zr7test::WriteFileBytes;

namespace {

// The ASSERT inside a void helper returns only from this helper, so a failed write is recorded and
// the calling test still goes on to its own checks.
void Write(const fs::path& path, const std::string& bytes) { ASSERT_TRUE(WriteFileBytes(path, bytes)) << path; }

// A file that cannot be read comes back as "<missing>", so a comparison fails with that readable
// value instead of ending on an empty optional.
std::string Read(const fs::path& path) { return ReadFileBytes(path).value_or("<missing>"); }

// The table fixes the splitting rules. Only the last dot starts the extension ("b.tar.gz" gives
// stem "b.tar" and ext ".gz"). A dot in a folder name ("/data.v2") is no extension, and a leading
// dot (".hidden") makes none. A bare name has an empty folder.
TEST(PathParts, SplitAndChangeExtension) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
    const char* stem;
    const char* ext;
    const char* changed;  // ChangeFileExt to ".edi"
  };
  const Case cases[] = {
      {"/data/site/2021.TS3", "/data/site", "2021.TS3", "2021", ".TS3", "/data/site/2021.edi"},
      {"/data/site/noext", "/data/site", "noext", "noext", "", "/data/site/noext.edi"},
      {"bare.ts2", "", "bare.ts2", "bare", ".ts2", "bare.edi"},
      {"/data.v2/b.tar.gz", "/data.v2", "b.tar.gz", "b.tar", ".gz", "/data.v2/b.tar.edi"},
      {"/data/.hidden", "/data", ".hidden", ".hidden", "", "/data/.hidden.edi"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetParentPath(c.path), c.folder) << c.path;
    EXPECT_EQ(GetFileName(c.path), c.name) << c.path;
    EXPECT_EQ(GetFileNameNoExt(c.path), c.stem) << c.path;
    EXPECT_EQ(GetFileExt(c.path), c.ext) << c.path;
    std::string folder, stem, ext;
    SplitFilePath(c.path, folder, stem, ext);
    // The three outputs are joined with "|" so that one comparison reports folder, stem and
    // extension together.
    EXPECT_EQ(folder + "|" + stem + "|" + ext, std::string(c.folder) + "|" + c.stem + "|" + c.ext);
    std::string changed = c.path;
    // ChangeFileExt edits the string in place and replaces only the last extension. A name without
    // one gets ".edi" appended: "noext" becomes "noext.edi".
    ChangeFileExt(changed, ".edi");
    EXPECT_EQ(changed, c.changed);
  }
}

TEST(FileTests, ExistenceAndSize) {
  TempDir dir;
  Write(dir / "five.bin", "12345");
  fs::create_directory(dir / "sub");
  EXPECT_TRUE(FileExists(dir / "five.bin"));
  EXPECT_FALSE(FileExists(dir / "sub"));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_TRUE(FolderExists(dir / "sub"));
  EXPECT_FALSE(FolderExists(dir / "five.bin"));
  EXPECT_EQ(GetFileSize(dir / "five.bin"), 5);
  // GetFileSize gives 0 both for a folder and for a missing path, so 0 alone does not mark an
  // empty file.
  EXPECT_EQ(GetFileSize(dir / "sub"), 0);
  EXPECT_EQ(GetFileSize(dir / "missing"), 0);

  // A TS file passes 4 GiB after some 19 minutes at 192 kHz; sizes are whole.
  const fs::path big = dir / "big.TS3";
  Write(big, "");
  // resize_file makes a sparse file of 2^32 bytes, so it takes almost no disk space. The size must
  // come back as 4294967296; a 32-bit size would wrap to 0.
  fs::resize_file(big, (int64_t{1} << 32));
  EXPECT_EQ(GetFileSize(big), int64_t{1} << 32);
  std::vector<std::string> list;
  // GetTsFileList keeps big.TS3 and leaves five.bin and the folder sub out.
  GetTsFileList(dir.path(), list);
  EXPECT_THAT(list, ElementsAre((dir / "big.TS3").string()));

  // The folder of the running program ends in '/' and holds the test binary test_prs_common.
  const std::string module = GetModuleFolder();
  ASSERT_FALSE(module.empty());
  EXPECT_EQ(module.back(), '/');
  EXPECT_TRUE(FileExists(module + "test_prs_common"));
}

TEST(FileTests, ReadOnlyFiles) {
  TempDir dir;
  struct Case {
    const char* name;
    std::function<fs::path()> arrange;
    bool readOnly;
  };
  // Writes "x" and then sets the mode. The result of chmod is not checked.
  const auto file = [&](const char* name, mode_t mode) {
    Write(dir / name, "x");
    ::chmod((dir / name).c_str(), mode);
    return dir / name;
  };
  const Case cases[] = {
      {"writable", [&] { return file("rw", 0644); }, false},
      {"nobody may write", [&] { return file("r", 0444); }, true},
      {"only the owner reads", [&] { return file("owner", 0400); }, true},
      {"only the group may write", [&] { return file("group", 0464); }, ::geteuid() != 0},
      {"write without read", [&] { return file("w", 0200); }, false},
      {"a link to a read-only file",
       [&] {
         file("target", 0444);
         fs::create_symlink(dir / "target", dir / "link");
         return dir / "link";
       },
       true},
      {"missing", [&] { return dir / "missing"; }, false},
      {"a folder",
       [&] {
         fs::create_directory(dir / "sub");
         ::chmod((dir / "sub").c_str(), 0555);
         return dir / "sub";
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // arrange() runs inside the loop, so each case builds its path only just before it is judged.
    EXPECT_EQ(IsReadOnlyFile(c.arrange()), c.readOnly);
  }
  ::chmod((dir / "sub").c_str(), 0755);
}

TEST(FileTests, LoadFileBytesGivesTheSystemsReason) {
  TempDir dir;
  // 3 << 20 is 3 MiB, which is read in several pieces.
  const std::string big(3 << 20, 'b');  // more than one block
  Write(dir / "big", big);
  fs::create_directory(dir / "sub");
  struct Case {
    const char* name;
    fs::path path;
    // static_cast<std::size_t>(-1) is SIZE_MAX and asks for the whole file. A limit of 4 reads
    // just the head, and 0 reads nothing.
    std::size_t limit;
    // The errno value that LoadFileBytes returns, or 0 on success.
    int err;
    std::string bytes;
  };
  const Case cases[] = {
      {"whole file", dir / "big", static_cast<std::size_t>(-1), 0, big},
      {"its head", dir / "big", 4, 0, "bbbb"},
      {"nothing asked", dir / "big", 0, 0, ""},
      {"a folder", dir / "sub", static_cast<std::size_t>(-1), EISDIR, ""},
      {"missing", dir / "missing", static_cast<std::size_t>(-1), ENOENT, ""},
      {"a failing read", "/proc/self/mem", 16, EIO, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer starts as "earlier", so the checks show that LoadFileBytes replaces earlier
    // contents and leaves the buffer empty on every failure.
    std::string bytes = "earlier";
    EXPECT_EQ(LoadFileBytes(c.path, bytes, c.limit), c.err);
    EXPECT_EQ(bytes.size(), c.bytes.size());
    // Comparing with == keeps a mismatch from printing two 3 MiB strings.
    EXPECT_TRUE(bytes == c.bytes);
  }
}

// A socket bound at path while the object lives.
class BoundSocket {
 public:
  // Creates a UNIX stream socket file at path, which gives a node that exists but is not a regular
  // file.
  explicit BoundSocket(const fs::path& path) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The address is zero-filled first, so the copied path ends with a terminating zero.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // sun_path is a fixed array. A path that does not fit with its terminating zero leaves m_ok
    // false, and so does a failed socket().
    if (m_fd < 0 || text.size() >= sizeof address.sun_path) return;
    std::copy(text.begin(), text.end(), address.sun_path);
    // bind creates the socket's file at the path, and success sets m_ok.
    m_ok = ::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    // Only the descriptor is closed. The socket file is left in the folder.
    if (m_fd >= 0) ::close(m_fd);
  }
  bool ok() const { return m_ok; }

 private:
  // -1 means no descriptor is held.
  int m_fd = -1;
  bool m_ok = false;
};

// Only regular files are opened, and opening waits for nobody: a pipe
// without a writer is refused at once, as is a link to one. The descriptor
// of a regular file reads as usual (no O_NONBLOCK left on it).
TEST(OpenRegularFile, OpensOnlyRegularFilesAndWaitsForNobody) {
  TempDir dir;
  Write(dir / "a.TS2", "abc");
  fs::create_symlink(dir / "a.TS2", dir / "link.TS2");
  fs::create_directory(dir / "sub.TS2");
  zr7test::FifoTrap fifo(dir / "pipe.TS2");
  ASSERT_TRUE(fifo.ok());
  fs::create_symlink(dir / "pipe.TS2", dir / "pipe-link.TS2");
  fs::create_symlink(dir / "gone.TS2", dir / "dangling.TS2");
  BoundSocket socket(dir / "socket.TS2");
  ASSERT_TRUE(socket.ok());
  struct Case {
    fs::path path;
    int error;  // 0: opened
  };
  const Case cases[] = {
      {dir / "a.TS2", 0},
      {dir / "link.TS2", 0},
      {dir / "sub.TS2", EISDIR},
      {dir / "pipe.TS2", kNotRegularFile},
      {dir / "pipe-link.TS2", kNotRegularFile},
      {"/dev/null", kNotRegularFile},
      {dir / "socket.TS2", kNotRegularFile},
      {dir / "missing.TS2", ENOENT},
      {dir / "dangling.TS2", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // error starts at 12345, so the checks show that OpenRegularFile writes it on every outcome,
    // including 0 on success.
    int error = 12345;
    const int fd = OpenRegularFile(c.path, &error);
    EXPECT_EQ(error, c.error);
    // The reason a message gives after the file's name.
    EXPECT_EQ(ReadRefusal(c.path), c.error == 0               ? ""
                                   : c.error == ENOENT        ? "it does not exist"
                                   : c.error == EISDIR        ? "it is a folder"
                                                              : "it is not a regular file");
    EXPECT_EQ(fd >= 0, c.error == 0);
    if (fd < 0) continue;
    // The descriptor is expected to be blocking and close-on-exec.
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    char bytes[4] = {};
    // Asking for 4 bytes from "abc" returns exactly 3.
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 3);
    ::close(fd);
  }
  // Without an error pointer the call still refuses the pipe and returns -1.
  EXPECT_EQ(OpenRegularFile(dir / "pipe.TS2"), -1);

  // The stream, the whole-file reader and the copy open as the helper does.
  for (const char* name : {"pipe.TS2", "pipe-link.TS2", "sub.TS2", "socket.TS2"}) {
    SCOPED_TRACE(name);
    RegularFileStream in(dir / name);
    EXPECT_TRUE(in.fail());
    // Only the folder gives EISDIR. The pipe, the link to it and the socket all give
    // kNotRegularFile.
    EXPECT_EQ(in.OpenError(), std::string(name) == "sub.TS2" ? EISDIR : kNotRegularFile);
    std::string bytes;
    EXPECT_EQ(LoadFileBytes(dir / name, bytes), in.OpenError());
    // A failed copy reports "Failed to copy SRC to DST: " followed by the text of the open error.
    EXPECT_EQ(CopyFileTo(true, dir / name, dir / "copy.TS2"),
              "Failed to copy " + (dir / name).string() + " to " + (dir / "copy.TS2").string() + ": " +
                  OpenErrorText(in.OpenError()));
  }
  // No refused copy leaves copy.TS2 behind.
  EXPECT_FALSE(fs::exists(dir / "copy.TS2"));
  EXPECT_EQ(OpenErrorText(kNotRegularFile), "Not a regular file");
  EXPECT_EQ(OpenErrorText(EISDIR), "Is a directory");
  // ReadRefusalText puts the system's message in parentheses after a fixed phrase, and 0 gives "".
  EXPECT_EQ(ReadRefusalText(EACCES), "it cannot be read (Permission denied)");
  EXPECT_EQ(ReadRefusalText(0), "");
  EXPECT_TRUE(fifo.Done()) << "a reader waited on the pipe";
}

// The readers of TS, parameter and project files open as the helper does: a
// pipe in place of the file is refused at once.
TEST(OpenRegularFile, TheReadersOfTsAndParameterFilesRefuseAPipe) {
  TempDir dir;
  zr7test::FifoTrap pipe(dir / "0001202405011000.TS2");
  ASSERT_TRUE(pipe.ok());
  const std::string path = pipe.path().string();
  CZr7TsFile ts;
  // Each reader has its own failure value: Open returns false with "Failed to Open File!", Reopen
  // returns 1, ReadForProcessing returns "not a TS file", ReadPrmFile returns 1, FileSource::Open
  // returns kNotRegularFile, and DigestOfFile returns nothing.
  EXPECT_FALSE(ts.Open(path, false));
  EXPECT_EQ(ts.m_lastError, "Failed to Open File!");
  EXPECT_EQ(ts.Reopen(path), 1);
  CZr7FileHead head;
  EXPECT_EQ(head.ReadForProcessing(path, 10.0, 0), "not a TS file");
  std::array<uint8_t, kPrmBlockSize> block{};
  EXPECT_EQ(ReadPrmFile(block, path), 1);
  FileSource project;
  EXPECT_EQ(project.Open(path), kNotRegularFile);
  EXPECT_FALSE(DigestOfFile(path));
  EXPECT_TRUE(pipe.Done()) << "a reader waited on the pipe";
}

// The stream reads as std::ifstream does: lines, blocks, positions and
// seeks, across its own blocks; a failed read makes it bad.
TEST(OpenRegularFile, TheStreamReadsAndSeeks) {
  TempDir dir;
  std::string text;
  // Each line is "line N\r\n". About 20000 lines make roughly 228 KB.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";  // several blocks
  Write(dir / "a.edi", text);
  RegularFileStream in(dir / "a.edi");
  ASSERT_TRUE(in);
  EXPECT_EQ(in.OpenError(), 0);
  EXPECT_EQ(in.tellg(), std::streampos(0));
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "line 0\r");
  EXPECT_EQ(in.tellg(), std::streampos(8));
  std::string all;
  while (std::getline(in, line)) all += line + "\n";
  // getline drops each '\n' and the loop adds it back, so the collected size plus the 8 bytes of
  // the first line equals the file.
  EXPECT_EQ(all.size() + 8, text.size());
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.bad());
  // The last getline set failbit and eofbit. seekg does nothing while failbit is set, so the state
  // is cleared first.
  in.clear();
  in.seekg(0);
  std::string head(10, '\0');
  ASSERT_TRUE(in.read(head.data(), 10));
  EXPECT_EQ(head, text.substr(0, 10));
  in.seekg(-9, std::ios::end);
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_EQ(line, "e 19999\r");
  in.seekg(100000);
  EXPECT_EQ(in.tellg(), std::streampos(100000));
  std::string middle(2000, '\0');
  ASSERT_TRUE(in.read(middle.data(), 2000));
  EXPECT_EQ(middle, text.substr(100000, 2000));
  // After reading 100000 to 102000, moving back 1000 from the current position gives 101000.
  in.seekg(-1000, std::ios::cur);
  EXPECT_EQ(in.tellg(), std::streampos(101000));
  ASSERT_TRUE(in.read(middle.data(), 10));
  EXPECT_EQ(middle.substr(0, 10), text.substr(101000, 10));

  // Reading the process's memory at address 0 fails in the system.
  RegularFileStream failing("/proc/self/mem");
  ASSERT_TRUE(failing);
  EXPECT_FALSE(std::getline(failing, line));
  // A failed system read sets badbit, not just eofbit.
  EXPECT_TRUE(failing.bad());
}

TEST(FolderListings, TsFilesSortedByName) {
  TempDir dir;
  for (const char* name : {"b.ts1", "a.TS3", "c.TS4", "d.TXT", "g.xts1", "h.TS"}) Write(dir / name, "x");
  Write(dir / "e.TS2", "");
  fs::create_directory(dir / "f.TS1");
  // list starts with "stale" to show that GetFileList clears it first. The folder f.TS1 is left
  // out, but the empty e.TS2 is kept.
  std::vector<std::string> list{"stale"};
  GetFileList(dir.path(), list);
  std::vector<std::string> names;
  for (const auto& p : list) names.push_back(GetFileName(p));
  EXPECT_THAT(names, ElementsAre("a.TS3", "b.ts1", "c.TS4", "d.TXT", "e.TS2", "g.xts1", "h.TS"));
  EXPECT_EQ(list.front(), (dir / "a.TS3").string());

  // The TS list keeps only a.TS3, b.ts1 and g.xts1. The empty e.TS2 is dropped, and so are c.TS4,
  // h.TS and d.TXT.
  GetTsFileList(dir.path(), list);
  EXPECT_THAT(list, ElementsAre((dir / "a.TS3").string(), (dir / "b.ts1").string(), (dir / "g.xts1").string()));

  // A missing folder gives an empty list and clears what the list held before.
  GetTsFileList(dir / "missing", list);
  EXPECT_THAT(list, IsEmpty());
}

TEST(FolderListings, TodayTsFilesByNameTime) {
  // TZ is fixed to UTC so that the day taken from now % 86400 is also the local day.
  zr7test::ScopedEnv tz("TZ", "UTC");
  TempDir dir;
  const auto nameOf = [](int64_t t) {
    int y, m, d, h, n, s;
    TimeToYmd(t, y, m, d);
    TimeToHms(t, h, n, s);
    char name[32];
    // Names are a four-character prefix, then year, month, day, hour and minute as 12 digits, then
    // ".TS3". GetTodayTsFileList takes the day from these digits.
    std::snprintf(name, sizeof name, "0420%04d%02d%02d%02d%02d.TS3", y, m, d, h, n);
    return std::string(name);
  };
  const int64_t now = GetUtcTimeT();
  const std::string today = nameOf(now);
  Write(dir / today, "x");
  // now - now % 86400 is today's midnight UTC, and 60 seconds before it is 23:59 yesterday. For
  // now = 90000 that gives 86340.
  Write(dir / nameOf(now - now % 86400 - 60), "x");  // yesterday 23:59
  Write(dir / "today.TS3", "x");                      // no time in the name
  std::vector<std::string> list;
  GetTodayTsFileList(dir.path(), list);
  EXPECT_THAT(list, ElementsAre((dir / today).string()));
}

TEST(CheckFilesInFolder, NamesMatchIgnoringCase) {
  TempDir dir;
  Write(dir / "QX500.rsp", "x");
  Write(dir / "2345.RSP", "x");
  fs::create_directory(dir / "sub.rsp");
  zr7test::FifoTrap pipe(dir / "2301.RSP");
  ASSERT_TRUE(pipe.ok());
  const std::string folder = dir.path().string();
  struct Case {
    std::set<std::string> names;
    std::string folder;
    std::string expected;
  };
  // std::set orders the names, so the first missing one in that order is reported: among 0000,
  // 1111 and 2345, "0000.rsp" comes first. A trailing '/' on the folder adds no second slash.
  const Case cases[] = {
      {{"2345.rsp", "qx500.RSP"}, folder, ""},
      {{"QX500.rsp"}, folder + "/", ""},
      {{}, folder, ""},
      {{"2345.rsp", "1111.rsp", "0000.rsp"}, folder, folder + "/0000.rsp Does Not Exit!"},
      {{"0000.rsp"}, folder + "/", folder + "/0000.rsp Does Not Exit!"},
      // What is there but is no regular file is named as such, never as missing.
      {{"sub.rsp"}, folder, "Fail to open File " + folder + "/sub.rsp: it is a folder."},
      {{"2301.rsp", "2345.rsp"}, folder, "Fail to open File " + folder + "/2301.RSP: it is not a regular file."},
      {{}, "", "Folder is empty!"},
      {{"x"}, folder + "/missing", folder + "/missing Does not exit!"},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFilesInFolder(c.names, c.folder), c.expected);

  // A match ignores case and returns the path as spelled on disk.
  EXPECT_EQ(FindFileNoCase(dir.path(), "qx500.RSP"), (dir / "QX500.rsp").string());
  EXPECT_EQ(FindFileNoCase(dir.path(), "QX500.rsp"), (dir / "QX500.rsp").string());
  // Inside the folder sub.rsp, "../QX500.rsp" would reach an existing file through "..", yet none
  // of these names finds anything.
  for (const char* unsafe : {"", ".", "..", "../QX500.rsp", "sub.rsp"}) {
    EXPECT_EQ(FindFileNoCase(dir / "sub.rsp", unsafe), "") << unsafe;
  }
  // FindFileNoCase skips the pipe. FindUnreadableNoCase finds only entries that exist but are not
  // regular files, and ignores names that reach out through "..".
  EXPECT_EQ(FindFileNoCase(dir.path(), "2301.rsp"), "");
  EXPECT_EQ(FindUnreadableNoCase(dir.path(), "2301.rsp"), (dir / "2301.RSP").string());
  EXPECT_EQ(FindUnreadableNoCase(dir.path(), "2345.rsp"), "");  // a regular file
  EXPECT_EQ(FindUnreadableNoCase(dir.path(), "0000.rsp"), "");  // nothing
  EXPECT_EQ(FindUnreadableNoCase(dir.path(), "../2301.RSP"), "");
  EXPECT_TRUE(pipe.Done()) << "a reader waited on the pipe";
}

TEST(MoveFileUnique, NeverOverwritesAndKeepsLetterCase) {
  TempDir dir;
  const fs::path to = dir / "to";
  fs::create_directory(to);
  Write(to / "X.TS3", "old");
  Write(to / "x.ts3", "lower");
  // X.TS3 is taken, so the first move lands in X(1).TS3 and the second in X(2).TS3. x.ts3, which
  // differs only in case, does not count as taken.
  for (const char* content : {"first", "second"}) {
    Write(dir / "A.TS3", content);
    std::string out = "stale";
    ASSERT_TRUE(MoveFileUnique(out, dir / "A.TS3", to / "X.TS3"));
    EXPECT_FALSE(fs::exists(dir / "A.TS3"));
    EXPECT_EQ(Read(out), content);
  }
  EXPECT_THAT(FileNamesIn(to), ElementsAre("X(1).TS3", "X(2).TS3", "X.TS3", "x.ts3"));
  EXPECT_EQ(Read(to / "X.TS3"), "old");
  EXPECT_EQ(Read(to / "x.ts3"), "lower");

  // Names that differ in case are different files here: the move happens.
  Write(dir / "B.TS3", "b");
  std::string out;
  // B.TS3 and b.TS3 are two names on this case-sensitive file system, so this is a real rename.
  ASSERT_TRUE(MoveFileUnique(out, dir / "B.TS3", dir / "b.TS3"));
  EXPECT_EQ(out, (dir / "b.TS3").string());
  EXPECT_EQ(Read(dir / "b.TS3"), "b");

  // One file under two spellings: nothing moves.
  out = "stale";
  // to/../b.TS3 is b.TS3 itself. The call returns true with out set to "" and moves nothing.
  EXPECT_TRUE(MoveFileUnique(out, dir / "b.TS3", dir / "to" / ".." / "b.TS3"));
  EXPECT_EQ(out, "");
  EXPECT_EQ(Read(dir / "b.TS3"), "b");

  // Each failure returns false: a missing source, a missing target folder, and a folder as the
  // source. b.TS3 stays untouched.
  EXPECT_FALSE(MoveFileUnique(out, dir / "missing.TS3", to / "m.TS3"));
  EXPECT_FALSE(MoveFileUnique(out, dir / "b.TS3", dir / "nofolder" / "b.TS3"));
  EXPECT_FALSE(MoveFileUnique(out, to, dir / "folder-moved"));
  EXPECT_EQ(out, "");
  EXPECT_EQ(Read(dir / "b.TS3"), "b");
}

TEST(MoveFileUnique, AcrossFileSystems) {
  // /dev/shm is a tmpfs on Linux; moving there from the temporary folder
  // crosses file systems where /tmp lies on disk.
  TempDir dir;
  struct stat a {}, b {};
  // An equal st_dev means both paths are on one file system, so no crossing is possible and the
  // test is skipped.
  if (::stat(dir.path().c_str(), &a) != 0 || ::stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev) {
    GTEST_SKIP() << "no second file system at hand";
  }
  const fs::path other = fs::path("/dev/shm") / dir.path().filename();
  fs::create_directory(other);
  // Cleanup removes the folder in /dev/shm even when an ASSERT ends the test early, because
  // TempDir covers only its own folder.
  struct Cleanup {
    fs::path p;
    ~Cleanup() { fs::remove_all(p); }
  } cleanup{other};
  Write(other / "r.TS2", "taken");
  Write(dir / "r.TS2", "moved");
  std::string out;
  // rename(2) fails between file systems (EXDEV). Here the move still succeeds, takes the free
  // name r(1).TS2 and removes the source.
  ASSERT_TRUE(MoveFileUnique(out, dir / "r.TS2", other / "r.TS2"));
  EXPECT_EQ(out, (other / "r(1).TS2").string());
  EXPECT_EQ(Read(out), "moved");
  EXPECT_EQ(Read(other / "r.TS2"), "taken");
  EXPECT_FALSE(fs::exists(dir / "r.TS2"));
}

TEST(MoveFileToFolder, CreatesOnlyWhenAsked) {
  TempDir dir;
  Write(dir / "r.TS2", "one");
  std::string out = "stale";
  // Without the create flag a missing folder makes the move fail, sets out to "" and leaves the
  // source in place.
  EXPECT_FALSE(MoveFileToFolder(false, out, dir / "r.TS2", dir / "unused" / "2021"));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(fs::exists(dir / "r.TS2"));
  ASSERT_TRUE(MoveFileToFolder(true, out, dir / "r.TS2", dir / "unused" / "2021"));
  EXPECT_EQ(out, (dir / "unused" / "2021" / "r.TS2").string());
  Write(dir / "r.TS2", "two");
  // Once the folder exists no flag is needed, and a taken name is numbered, as in MoveFileUnique.
  ASSERT_TRUE(MoveFileToFolder(false, out, dir / "r.TS2", dir / "unused" / "2021"));
  EXPECT_EQ(Read(dir / "unused" / "2021" / "r(1).TS2"), "two");
  Write(dir / "file", "x");
  // A target folder that is a file fails even when creation is asked for.
  EXPECT_FALSE(MoveFileToFolder(true, out, dir / "file", dir / "file"));
}

TEST(MakeUniqueFileName, NumbersTakenNames) {
  TempDir dir;
  const fs::path edi = dir / "site.edi";
  EXPECT_EQ(MakeUniqueFileName(edi, ""), edi.string());
  Write(edi, "x");
  // The number comes before the extension, and a suffix goes before the number: "site_rr(1).edi"
  // is returned although site_rr.edi does not exist.
  EXPECT_EQ(MakeUniqueFileName(edi, ""), (dir / "site(1).edi").string());
  EXPECT_EQ(MakeUniqueFileName(edi, "_rr"), (dir / "site_rr(1).edi").string());
  // Names site(1) to site(9999) are taken one by one. After the first, site(2) is the next free
  // name.
  for (int n = 1; n <= 9999; ++n) {
    std::FILE* f = std::fopen((dir / ("site(" + std::to_string(n) + ").edi")).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    if (n == 1) {
      EXPECT_EQ(MakeUniqueFileName(edi, ""), (dir / "site(2).edi").string());
    }
  }
  // With all 9999 numbers taken, no name is returned.
  EXPECT_EQ(MakeUniqueFileName(edi, ""), "");
}

TEST(CopyFileTo, ReplacesOnlyWhenAskedAndLeavesNoTemporaryFile) {
  TempDir dir;
  Write(dir / "src.TS3", "new data");
  Write(dir / "dst.TS3", "old data");
  const std::string prefix = "Failed to copy " + (dir / "src.TS3").string() + " to ";

  EXPECT_EQ(CopyFileTo(false, dir / "src.TS3", dir / "copy.TS3"), "");
  EXPECT_EQ(Read(dir / "copy.TS3"), "new data");

  // Without replace, an existing target is refused with the system text "File exists" and keeps
  // its bytes.
  EXPECT_EQ(CopyFileTo(false, dir / "src.TS3", dir / "dst.TS3"),
            prefix + (dir / "dst.TS3").string() + ": File exists");
  EXPECT_EQ(Read(dir / "dst.TS3"), "old data");

  EXPECT_EQ(CopyFileTo(true, dir / "src.TS3", dir / "dst.TS3"), "");
  EXPECT_EQ(Read(dir / "dst.TS3"), "new data");

  // Copying a file onto itself is refused even with replace, and its bytes are kept.
  EXPECT_EQ(CopyFileTo(true, dir / "src.TS3", dir / "src.TS3"),
            prefix + (dir / "src.TS3").string() + ": File exists");
  EXPECT_EQ(Read(dir / "src.TS3"), "new data");

  EXPECT_EQ(CopyFileTo(true, dir / "none.TS3", dir / "x.TS3"),
            "Failed to copy " + (dir / "none.TS3").string() + " to " + (dir / "x.TS3").string() +
                ": No such file or directory");
  // The text after the prefix comes from the system, so only the start is fixed.
  EXPECT_THAT(CopyFileTo(true, dir / "src.TS3", dir / "no" / "x.TS3"),
              ::testing::StartsWith(prefix + (dir / "no" / "x.TS3").string() + ": "));

  // Only the three files remain, so no copy leaves a temporary file behind.
  EXPECT_THAT(FileNamesIn(dir.path()), ElementsAre("copy.TS3", "dst.TS3", "src.TS3"));
}

TEST(CreateFolderTree, CreatesEveryLevel) {
  TempDir dir;
  // The trailing "" adds a final '/', and every missing level is created.
  EXPECT_TRUE(CreateFolderTree(dir / "Zr7Data" / "2021-03-04" / ""));
  EXPECT_TRUE(FolderExists(dir / "Zr7Data" / "2021-03-04"));
  EXPECT_TRUE(CreateFolderTree(dir / "Zr7Data"));
  Write(dir / "file", "x");
  // A level that is a file makes the call fail.
  EXPECT_FALSE(CreateFolderTree(dir / "file" / "sub"));
}

}  // namespace
