// File and folder helpers.
#include "libprs/common/FileHelpers.h"

#include "libprs/common/Ascii.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/common/TimeHelpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Example: ".ts2" upper-cases to ".TS2", which holds "TS" and ends in '2', so it is kept; ".TS"
// holds "TS" but ends in 'S'. back() is reached only after "TS" was found, so the string then has
// at least two characters.
bool IsTsExtension(const std::string& ext) {
  const std::string upper = AsciiUpperCopy(ext);
  return upper.find("TS") != std::string::npos &&
         (upper.back() == '1' || upper.back() == '2' || upper.back() == '3');
}

// Refuses names that stand for the folder itself or its parent, or that reach into another folder;
// a name holding '\0' is refused because the system's calls would end the path there.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// "stem(n).ext" in the folder of path, the tag between stem and number.
fs::path NumberedVariant(const fs::path& path, const std::string& tag, unsigned long n) {
  // Example: path "/d/a.ts", tag "_x", n 3 gives "/d/a_x(3).ts"; with the empty tag MoveFileUnique
  // uses, "/d/a(3).ts". Stem and extension split at the last dot, so "b.tar.gz" becomes
  // "b.tar(3).gz".
  return path.parent_path() /
         (path.stem().string() + tag + "(" + std::to_string(n) + ")" + path.extension().string());
}

// kTargetExists is kept apart from kFailed so that a caller can go on to the next numbered name
// instead of stopping.
enum class MoveResult { kMoved, kTargetExists, kFailed };

// Copies source to a target that must not exist yet; a partial copy is
// removed again.
MoveResult CopyNoReplace(const fs::path& source, const fs::path& target, std::error_code& ec) {
  // copy_options::none makes copy_file fail with file_exists when target is there, which is
  // reported as kTargetExists and leaves that file untouched.
  if (fs::copy_file(source, target, fs::copy_options::none, ec)) return MoveResult::kMoved;
  if (ec == std::errc::file_exists) return MoveResult::kTargetExists;
  // Any other failure may have left a partial target, which is removed; ec keeps the copy's error,
  // not the removal's.
  std::error_code ignored;
  fs::remove(target, ignored);
  return MoveResult::kFailed;
}

// Renames source to target unless target exists. renameat2 with
// RENAME_NOREPLACE does this atomically; file systems without it (some
// network and FUSE ones) get a hard link and an unlink, which is atomic as
// well, and those without hard links a test followed by a rename. Across file
// systems the file is copied and the source removed.
MoveResult RenameNoReplace(const fs::path& source, const fs::path& target, std::error_code& ec) {
  // Cleared so that a success on the renameat2 or link path hands back no earlier error.
  ec.clear();
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
    return MoveResult::kMoved;
  }
  // Saved at once, as the calls below may change errno.
  int err = errno;
  // These errors say the kernel or file system lacks RENAME_NOREPLACE, not that this move is
  // impossible.
  if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
    // link fails with EEXIST when target is taken, which falls through to kTargetExists below;
    // after a link both names are the same file, so unlinking source leaves it at target only.
    if (::link(source.c_str(), target.c_str()) == 0) {
      ::unlink(source.c_str());
      return MoveResult::kMoved;
    }
    err = errno;
    if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP) {
      // symlink_status does not follow links, so a dangling link at target also counts as taken.
      if (fs::exists(fs::symlink_status(target, ec))) return MoveResult::kTargetExists;
      fs::rename(source, target, ec);
      return ec ? MoveResult::kFailed : MoveResult::kMoved;
    }
  }
  if (err == EEXIST) return MoveResult::kTargetExists;
  // EXDEV: the two paths lie on different file systems, where neither rename nor link works, so
  // the bytes are copied.
  if (err == EXDEV) {
    const MoveResult copied = CopyNoReplace(source, target, ec);
    if (copied != MoveResult::kMoved) return copied;
    // source is removed only after a full copy; when that removal fails the copy is removed again
    // and the call fails.
    if (fs::remove(source, ec)) return MoveResult::kMoved;
    std::error_code ignored;
    fs::remove(target, ignored);  // keep the file in one place only
    return MoveResult::kFailed;
  }
  // Any other error number reaches the caller through ec.
  ec = std::error_code(err, std::generic_category());
  return MoveResult::kFailed;
}

}  // namespace

// Example: a program at "/opt/app/bin/prog" gives "/opt/app/bin/"; at "/prog" the parent "/"
// already ends in '/' and stays as it is.
std::string GetModuleFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return "";
  std::string folder = exe.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool FileExists(const fs::path& path) {
  std::error_code ec;
  // The error_code overload turns a missing path or a failed look-up into false instead of an
  // exception.
  return fs::is_regular_file(path, ec);
}

bool FolderExists(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

int64_t GetFileSize(const fs::path& path) {
  std::error_code ec;
  // Folders, devices, missing paths and a failing file_size all give 0, so 0 does not tell an
  // empty file from a failure.
  if (!fs::is_regular_file(path, ec)) return 0;
  const std::uintmax_t size = fs::file_size(path, ec);
  return ec ? 0 : static_cast<int64_t>(size);
}

bool IsReadOnlyFile(const fs::path& path) {
  struct stat st {};
  // stat follows a link; anything that cannot be looked at or is not a regular file counts as not
  // read-only.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // With no write bit at all the file counts as read-only even for the superuser, whom faccessat
  // would let write.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  // AT_EACCESS checks with the effective user and group, as an open by this process would; any
  // other error number gives false.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

namespace {

FileStamp StampOf(const struct stat& st) {
  FileStamp stamp;
  stamp.device = static_cast<uint64_t>(st.st_dev);
  stamp.inode = static_cast<uint64_t>(st.st_ino);
  stamp.size = static_cast<int64_t>(st.st_size);
  // Example: tv_sec 2 and tv_nsec 500 give 2000000500.
  stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

}  // namespace

std::optional<FileStamp> GetFileStamp(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return StampOf(st);
}

std::optional<FileStamp> GetOpenFileStamp(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return StampOf(st);
}

namespace {

// std::size_t{64} << 10 is 65536 bytes, the block RegularFileStream reads at a time.
constexpr std::size_t kStreamBlock = std::size_t{64} << 10;

// Why the file of st is not read: 0 for a regular file.
int NotReadable(const struct stat& st) {
  // A folder gets EISDIR, as open would report it; pipes, devices and sockets get kNotRegularFile.
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

}  // namespace

int OpenRegularFile(const fs::path& path, int* error) {
  int err = 0;
  int fd = -1;
  struct stat st {};
  // What the path names is looked at first, so that a device is not even
  // opened; the open file itself decides, as another may have taken its
  // place since. O_NONBLOCK keeps the open of a pipe from waiting for a
  // writer; reads of the regular file then wait as usual.
  if (::stat(path.c_str(), &st) != 0) {
    err = errno;
  } else if ((err = NotReadable(st)) == 0) {
    // O_CLOEXEC keeps the descriptor from child processes; O_NOCTTY keeps a terminal put in place
    // of the file from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
      err = errno;
    } else if (::fstat(fd, &st) != 0) {
      err = errno;
    } else if ((err = NotReadable(st)) == 0) {
      // O_NONBLOCK is taken off again; if that fails the file is refused.
      const int flags = ::fcntl(fd, F_GETFL);
      if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) err = errno;
    }
    // Only a fully checked open returns a descriptor; every later failure closes it.
    if (err != 0 && fd >= 0) {
      ::close(fd);
      fd = -1;
    }
  }
  // error gets 0 on success too, so a caller's variable never keeps an older value.
  if (error) *error = err;
  return fd;
}

std::string OpenErrorText(int error) {
  // kNotRegularFile is -1, no error number, so it has a text of its own.
  return error == kNotRegularFile ? std::string("Not a regular file") : SystemErrorText(error);
}

std::string ReadRefusalText(int error) {
  switch (error) {
    case 0:
      return "";
    case ENOENT:
      return "it does not exist";
    case EISDIR:
      return "it is a folder";
    case kNotRegularFile:
      return "it is not a regular file";
    default:
      return "it cannot be read (" + SystemErrorText(error) + ")";
  }
}

std::string ReadRefusal(const fs::path& path) {
  int error = 0;
  const int fd = OpenRegularFile(path, &error);
  if (fd >= 0) ::close(fd);
  return ReadRefusalText(error);
}

// The base gets no buffer because m_buffer is built only after the base; rdbuf then attaches it
// and clears the state before a failed open sets failbit.
RegularFileStream::RegularFileStream(const fs::path& path) : std::istream(nullptr) {
  rdbuf(&m_buffer);
  m_buffer.fd = OpenRegularFile(path, &m_openError);
  if (m_buffer.fd < 0) setstate(std::ios_base::failbit);
}

RegularFileStream::~RegularFileStream() = default;

RegularFileStream::Buffer::~Buffer() {
  if (fd >= 0) ::close(fd);
}

// Reads straight from the descriptor into m_block, allocated on the first read, so a stream never
// read holds no block.
RegularFileStream::Buffer::int_type RegularFileStream::Buffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd < 0) return traits_type::eof();
  if (m_block.empty()) m_block.resize(kStreamBlock);
  ssize_t n = 0;
  do {
    n = ::read(fd, m_block.data(), m_block.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    // The stream catches it and turns bad, as std::ifstream does.
    throw std::ios_base::failure("reading the file failed", std::error_code(errno, std::generic_category()));
  }
  if (n == 0) return traits_type::eof();
  // The get area spans just the n bytes read; a short read is no end of file, only n == 0 is.
  setg(m_block.data(), m_block.data(), m_block.data() + n);
  return traits_type::to_int_type(*gptr());
}

RegularFileStream::Buffer::pos_type RegularFileStream::Buffer::seekoff(off_type off, std::ios_base::seekdir dir,
                                                                       std::ios_base::openmode which) {
  const pos_type failed(off_type(-1));
  if (fd < 0 || (which & std::ios_base::in) == 0) return failed;
  off_type target = off;
  if (dir == std::ios_base::cur) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at < 0) return failed;
    // The reader is behind the file's position by what it has not taken yet.
    target = static_cast<off_type>(at) - static_cast<off_type>(egptr() - gptr()) + off;
    // tellg (off 0 from the current place) only reports: the buffer is kept and nothing is sought.
    if (off == 0) return pos_type(target);
  } else if (dir == std::ios_base::end) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return failed;
    target = static_cast<off_type>(st.st_size) + off;
  }
  // A negative target is refused; lseek allows a target past the end, where reads then meet end of
  // file.
  if (target < 0 || ::lseek(fd, static_cast<off_t>(target), SEEK_SET) < 0) return failed;
  // Emptying the get area makes the next read come from the new position through underflow.
  setg(nullptr, nullptr, nullptr);
  return pos_type(target);
}

RegularFileStream::Buffer::pos_type RegularFileStream::Buffer::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

int LoadFileBytes(const fs::path& path, std::string& bytes, std::size_t limit) {
  // Cleared first, so on failure bytes holds only what this call read.
  bytes.clear();
  int openError = 0;
  const int fd = OpenRegularFile(path, &openError);
  if (fd < 0) return openError;
  int err = 0;
  try {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      bytes.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(st.st_size)));
    }
    // The size is a hint: a file may grow while it is read.
    std::vector<char> block(std::min<std::size_t>(limit, std::size_t{1} << 20));
    // Each read asks for no more than limit still allows, so bytes never passes limit. Example:
    // limit 1500000, after 1048576 bytes the next read asks for 451424.
    while (bytes.size() < limit) {
      const ssize_t n = ::read(fd, block.data(), std::min(block.size(), limit - bytes.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      bytes.append(block.data(), static_cast<std::size_t>(n));
    }
  } catch (const std::bad_alloc&) {
    // From reserve, the block vector or append; the file is kept from growing bytes further.
    err = ENOMEM;
  } catch (const std::length_error&) {
    // length_error arises when the string would pass its max_size.
    err = ENOMEM;
  }
  ::close(fd);
  return err;
}

std::string GetParentPath(const fs::path& path) { return path.parent_path().string(); }

std::string GetFileName(const fs::path& path) { return path.filename().string(); }

std::string GetFileExt(const fs::path& path) { return path.extension().string(); }

std::string GetFileNameNoExt(const fs::path& path) { return path.stem().string(); }

void SplitFilePath(const fs::path& path, std::string& folder, std::string& stem, std::string& ext) {
  folder = GetParentPath(path);
  stem = GetFileNameNoExt(path);
  ext = GetFileExt(path);
}

void ChangeFileExt(std::string& path, const std::string& ext) {
  fs::path p(path);
  p.replace_extension();
  // Example: "a/b.tar.gz" with ".zip" gives "a/b.tar.zip", as only the last extension goes; "a/b"
  // gives "a/b.zip".
  path = p.string() + ext;
}

void GetFileList(const fs::path& folder, std::vector<std::string>& list) {
  list.clear();
  if (!FolderExists(folder)) return;
  std::error_code ec;
  // An error opening or advancing the listing ends it with what was gathered; an entry whose type
  // cannot be read is listed, and a link to a folder is left out.
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_directory(typeError)) list.push_back(it->path().string());
  }
  std::sort(list.begin(), list.end());
}

void GetTsFileList(const fs::path& folder, std::vector<std::string>& list) {
  GetFileList(folder, list);
  std::erase_if(list, [](const std::string& path) {
    // GetFileSize is 0 for empty files and for entries that are no regular file, so both are
    // dropped.
    return GetFileSize(path) == 0 || !IsTsExtension(GetFileExt(path));
  });
}

void GetTodayTsFileList(const fs::path& folder, std::vector<std::string>& list) {
  GetTsFileList(folder, list);
  std::erase_if(list, [](const std::string& path) {
    return !IsTodayLocal(TsNameToTime(GetFileNameNoExt(path)));
  });
}

std::string FindFileNoCase(const fs::path& folder, const std::string& name) {
  if (!IsPlainFileName(name)) return "";
  const fs::path exact = folder / name;
  // The exact name wins, so case variants are searched only when it is no regular file.
  if (FileExists(exact)) return exact.string();
  std::vector<std::string> files;
  GetFileList(folder, files);
  for (const std::string& file : files) {
    // files is sorted, so among several case variants the first by name wins; FileExists drops
    // pipes, devices and broken links.
    if (EqualsNoCase(GetFileName(file), name) && FileExists(file)) return file;
  }
  return "";
}

std::string FindUnreadableNoCase(const fs::path& folder, const std::string& name) {
  if (!IsPlainFileName(name) || !FindFileNoCase(folder, name).empty()) return "";
  std::error_code ec;
  const fs::path exact = folder / name;
  // symlink_status does not follow links, so a broken link or a pipe of the exact name counts.
  if (fs::exists(fs::symlink_status(exact, ec))) return exact.string();
  // Every entry, folders too: GetFileList leaves folders out.
  std::vector<std::string> entries;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsNoCase(it->path().filename().string(), name)) entries.push_back(it->path().string());
  }
  std::sort(entries.begin(), entries.end());
  // Sorted, so the same entry is named as the order of FindFileNoCase would pick.
  return entries.empty() ? "" : entries.front();
}

std::string CheckFilesInFolder(const std::set<std::string>& names, const std::string& folder) {
  if (!FolderExists(folder)) {
    return folder.empty() ? "Folder is empty!" : folder + " Does not exit!";
  }
  // std::set runs in name order, so the first failing name in that order is reported.
  for (const std::string& name : names) {
    const std::string found = FindFileNoCase(folder, name);
    // Judged by the open that reading it makes: a file that is there but
    // may not be read (its permissions) is refused now, not when it is used.
    if (!found.empty()) {
      if (const std::string why = ReadRefusal(found); !why.empty()) return "Fail to open File " + found + ": " + why + ".";
    }
    if (found.empty()) {
      // A file that is there but cannot be read is not called missing.
      if (const std::string there = FindUnreadableNoCase(folder, name); !there.empty()) {
        const std::string why = ReadRefusal(there);
        // When the entry reads as fine by now, it is still refused as no regular file, since
        // FindFileNoCase did not find it.
        return "Fail to open File " + there + ": " + (why.empty() ? "it is not a regular file" : why) + ".";
      }
      // folder is not empty here, as an empty text fails FolderExists above.
      const std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
      return path + " Does Not Exit!";
    }
  }
  return "";
}

bool MoveFileUnique(std::string& outPath, fs::path source, fs::path target) {
  outPath.clear();
  std::error_code ec;
  source = fs::absolute(source, ec);
  if (ec) return false;
  target = fs::absolute(target, ec);
  if (ec) return false;
  // equivalent is true also for two names of one file (a hard link); it fails with ec when target
  // does not exist, and the move goes on.
  if (fs::equivalent(source, target, ec) && !ec) return true;
  if (!FileExists(source) || !FolderExists(target.parent_path())) return false;

  // The numbering ends long before this; the bound only guards the loop.
  constexpr unsigned long kMaxNumber = 1000000;
  fs::path candidate = target;
  // Example: "/d/a.ts" taken, then "/d/a(1).ts", "/d/a(2).ts"; each number is made from target,
  // not from the previous candidate.
  for (unsigned long n = 1; n <= kMaxNumber; ++n) {
    switch (RenameNoReplace(source, candidate, ec)) {
      case MoveResult::kMoved:
        outPath = candidate.string();
        return true;
      case MoveResult::kTargetExists:
        candidate = NumberedVariant(target, "", n);
        break;
      case MoveResult::kFailed:
        // A failure other than a taken name stops the search; source stays where it was.
        return false;
    }
  }
  return false;
}

bool MoveFileToFolder(bool create, std::string& outPath, fs::path source, fs::path folder) {
  outPath.clear();
  std::error_code ec;
  folder = fs::absolute(folder, ec);
  if (ec) return false;
  // The tree is created only when the folder is missing and create is set.
  if (!fs::exists(folder, ec) && !(create && CreateFolderTree(folder))) return false;
  // A path that exists but is no folder fails here.
  if (!FolderExists(folder)) return false;
  source = fs::absolute(source, ec);
  if (ec || !FileExists(source)) return false;
  return MoveFileUnique(outPath, source, folder / source.filename());
}

std::string MakeUniqueFileName(const fs::path& path, const std::string& tag) {
  if (!FileExists(path)) return path.string();
  // Example: "/d/a.ts" with tag "_x" tries "/d/a_x(1).ts" first.
  for (unsigned long n = 1; n <= 9999; ++n) {
    const fs::path candidate = NumberedVariant(path, tag, n);
    if (!FileExists(candidate)) return candidate.string();
  }
  return "";
}

std::string CopyFileTo(bool overwrite, const fs::path& source, const fs::path& target) {
  const auto failure = [&](const std::error_code& reason) {
    return "Failed to copy " + source.string() + " to " + target.string() + ": " + reason.message();
  };
  const auto unopened = [&](int error) {
    return "Failed to copy " + source.string() + " to " + target.string() + ": " + OpenErrorText(error);
  };
  int openError = 0;
  // The source is opened first, so a pipe or a device is refused before anything is created.
  const int in = OpenRegularFile(source, &openError);
  if (in < 0) return unopened(openError);
  // The deleter closes in on every return below.
  const std::unique_ptr<const int, void (*)(const int*)> closer(&in, [](const int* fd) { ::close(*fd); });
  std::error_code ec;
  // One file under both names is refused even with overwrite.
  if (fs::equivalent(source, target, ec) && !ec) {
    return failure(std::make_error_code(std::errc::file_exists));
  }
  // A dangling link at target counts as existing.
  if (!overwrite && fs::exists(fs::symlink_status(target, ec))) {
    return failure(std::make_error_code(std::errc::file_exists));
  }

  AtomicFile out;
  // When Create fails the loop never runs and the failure comes from out.ErrorCode below.
  bool ok = out.Create(target);
  int readError = 0;
  std::vector<char> buffer(std::size_t{1} << 20);
  while (ok) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readError = errno;
    if (n <= 0) break;
    ok = out.Write(buffer.data(), static_cast<std::size_t>(n));
  }
  // A read error returns before any commit; the AtomicFile's destructor then removes its temporary
  // file.
  if (readError != 0) return failure(std::error_code(readError, std::generic_category()));
  // CommitNoReplace still fails with "File exists" when target appeared after the test above.
  if (ok) ok = overwrite ? out.Commit() : out.CommitNoReplace();
  if (!ok) return failure(std::error_code(out.ErrorCode(), std::generic_category()));
  return "";
}

bool CreateFolderTree(const fs::path& path) {
  std::error_code ec;
  // The error is not used: the result rests on whether path is a folder afterwards, so an existing
  // folder gives true and a file at path false.
  fs::create_directories(path, ec);
  return FolderExists(path);
}
