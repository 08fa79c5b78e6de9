// File and folder helpers: path parts, existence tests, sorted folder
// listings, the TS files of a folder, moves that never overwrite, unique file
// names, copies and folder trees.
//
// Paths are POSIX paths in UTF-8, taken as std::filesystem::path (a
// std::string converts) and returned as std::string; folders are joined with
// '/'. No exception leaves these functions: absence and file-system errors
// alike are reported by their results (false, 0, "", an empty list, or the
// error text of CopyFileTo). All are stateless and may be called from any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

// Folder of the running program with a trailing '/'; "" when it cannot be
// read.
std::string GetModuleFolder();

// True when path exists and is a regular file (a link to one counts).
bool FileExists(const std::filesystem::path& path);

// True when path exists and is a folder.
bool FolderExists(const std::filesystem::path& path);

// Size in bytes of a regular file; 0 when path is no existing regular file.
int64_t GetFileSize(const std::filesystem::path& path);

// True when path (or the file a link at path points to) is an existing
// regular file that must not be written: nobody has the permission to write
// it (which the program respects even where the superuser could write), this
// process may not write it, or it lies on a read-only file system.
bool IsReadOnlyFile(const std::filesystem::path& path);

// What tells a file's present contents from earlier ones without reading
// it: the file itself (device and inode: an atomic save makes a new one), its
// size and its modification time.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modifiedNs = 0;  // nanoseconds since 1970
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at path (a link stands for the file it points to);
// nothing when there is no such file.
std::optional<FileStamp> GetFileStamp(const std::filesystem::path& path);
// The stamp of the open file fd; nothing when it cannot be read.
std::optional<FileStamp> GetOpenFileStamp(int fd);

// Why OpenRegularFile refused a file that is there but is neither a regular
// file nor a folder: a pipe, a device or a socket. Such a file is never
// read: a read of it may never end, and opening some devices acts on them.
inline constexpr int kNotRegularFile = -1;

// Opens the file at path for reading when it is a regular file (a link
// stands for the file it points to); every reader of the program opens its
// files here. Returns the descriptor (close-on-exec, reads that wait as
// usual), or -1 when the file is not opened; error, when given, then gets
// why: the system's error number (ENOENT, EACCES, EISDIR for a folder, ...)
// or kNotRegularFile; 0 on success. Opening waits for nobody: a pipe without
// a writer is refused at once, and a file put in place of the one looked at
// is checked as what it is.
[[nodiscard]] int OpenRegularFile(const std::filesystem::path& path, int* error = nullptr);

// The reason for a failure of OpenRegularFile: "Not a regular file" for
// kNotRegularFile, else the system's text of the error number.
std::string OpenErrorText(int error);

// Why a file cannot be read, to follow its name in a message after ": ":
// for an error of OpenRegularFile "it does not exist" (ENOENT), "it is a
// folder" (EISDIR), "it is not a regular file" (kNotRegularFile: a pipe, a
// device or a socket), else "it cannot be read (" and the system's text
// ")"; "" for 0.
std::string ReadRefusalText(int error);
// The same for the file at path as OpenRegularFile finds it: "" when it
// opens (it is closed again at once; nothing is read, and a pipe or a
// device is never opened).
std::string ReadRefusal(const std::filesystem::path& path);

// A regular file open for reading as an input stream, in place of
// std::ifstream: the file is opened as OpenRegularFile opens it (a folder,
// a pipe or a device leave the stream failed at once), read in blocks and
// may be sought. A failed read makes the stream bad.
class RegularFileStream : public std::istream {
 public:
  explicit RegularFileStream(const std::filesystem::path& path);
  ~RegularFileStream() override;
  RegularFileStream(const RegularFileStream&) = delete;
  RegularFileStream& operator=(const RegularFileStream&) = delete;

  // 0 when the file was opened, else why not (as OpenRegularFile's error).
  int OpenError() const { return m_openError; }

 private:
  class Buffer : public std::streambuf {
   public:
    ~Buffer() override;
    int fd = -1;

   protected:
    int_type underflow() override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

   private:
    std::vector<char> m_block;
  };

  Buffer m_buffer;
  int m_openError = 0;
};

// Reads the file at path into bytes: the whole file, or its first limit
// bytes. Returns 0, or why it failed: the system's error number (ENOENT,
// EACCES, EIO, EISDIR for a folder, ENOMEM when the file does not fit into
// memory) or kNotRegularFile (OpenRegularFile); bytes then holds what was
// read before it.
[[nodiscard]] int LoadFileBytes(const std::filesystem::path& path, std::string& bytes,
                  std::size_t limit = static_cast<std::size_t>(-1));

// Path parts: folder (no trailing '/'), file name, extension with its dot
// ("" when there is none) and stem (file name without extension).
std::string GetParentPath(const std::filesystem::path& path);
std::string GetFileName(const std::filesystem::path& path);
std::string GetFileExt(const std::filesystem::path& path);
std::string GetFileNameNoExt(const std::filesystem::path& path);
void SplitFilePath(const std::filesystem::path& path, std::string& folder, std::string& stem,
                   std::string& ext);

// Replaces the extension of path by ext (given with its dot), or appends ext
// when path has none.
void ChangeFileExt(std::string& path, const std::string& ext);

// Clears list, then fills it with the full paths of the folder's entries that
// are not folders, sorted by name (the file system's order is arbitrary; TS
// names begin with their time, so sorted names are in time order).
void GetFileList(const std::filesystem::path& folder, std::vector<std::string>& list);

// As GetFileList, keeping regular files of non-zero size whose upper-cased
// extension contains "TS" and ends in '1', '2' or '3' (.TS3, .ts2, .xts1).
void GetTsFileList(const std::filesystem::path& folder, std::vector<std::string>& list);

// As GetTsFileList, keeping the files whose name time (TsNameToTime of the
// stem) falls on today's local date.
void GetTodayTsFileList(const std::filesystem::path& folder, std::vector<std::string>& list);

// Path of the regular file called name in folder, matching letter case when
// such a file exists and otherwise the first (by name) whose name differs only
// in the case of ASCII letters; "" when there is none or when name is not a
// plain file name (empty, ".", "..", or holding a '/').
std::string FindFileNoCase(const std::filesystem::path& folder, const std::string& name);

// When FindFileNoCase finds no file called name in folder: the path of an
// entry of that name (the exact name first, else the first by name that
// differs only in the case of ASCII letters) that is there but is no
// regular file (a pipe, a device, a socket, a folder, a broken link), so
// that a refusal can name it; "" when there is none.
std::string FindUnreadableNoCase(const std::filesystem::path& folder, const std::string& name);

// "" when every named file exists in folder (found as FindFileNoCase finds
// it). Otherwise "Folder is empty!" for an empty folder text, the folder text
// followed by " Does not exit!" for a missing folder, or the first missing
// path (in name order) followed by " Does Not Exit!"; a name that is there
// but is no regular file (FindUnreadableNoCase), or a file that cannot be
// opened for reading (its permissions), gives "Fail to open File ", its path,
// ": " and why (ReadRefusal: "it is not a regular file", "it cannot be read
// (Permission denied)").
[[nodiscard]] std::string CheckFilesInFolder(const std::set<std::string>& names, const std::string& folder);

// Moves source to target, or to target's folder as stem(1).ext, stem(2).ext,
// ... when target is taken; an existing file is never replaced. outPath (empty
// first) gets the absolute path moved to. True, with nothing moved and
// outPath empty, when source and target are the same file. False when source
// is no regular file, target's folder does not exist, or the move fails;
// source then stays where it was. Moves across file systems copy and remove.
[[nodiscard]] bool MoveFileUnique(std::string& outPath, std::filesystem::path source,
                    std::filesystem::path target);

// Moves source into folder under its own name (numbered as MoveFileUnique
// does when the name is taken). A missing folder is created with every
// missing level when create is set, else the move fails.
[[nodiscard]] bool MoveFileToFolder(bool create, std::string& outPath, std::filesystem::path source,
                      std::filesystem::path folder);

// path itself when no file has it; else the first of folder/stem + tag +
// "(n)" + ext for n = 1 to 9999 that no file has; "" when all are taken.
std::string MakeUniqueFileName(const std::filesystem::path& path, const std::string& tag);

// Copies source to target; an existing target is replaced only with
// overwrite set. The copy is written under a temporary name in the target's
// folder and renamed into place, so a failed copy leaves the target as it was.
// Returns "" on success, else "Failed to copy SOURCE to TARGET: " and the
// system's reason.
[[nodiscard]] std::string CopyFileTo(bool overwrite, const std::filesystem::path& source,
                       const std::filesystem::path& target);

// Creates every missing folder level of path; true when path is a folder
// afterwards.
[[nodiscard]] bool CreateFolderTree(const std::filesystem::path& path);
