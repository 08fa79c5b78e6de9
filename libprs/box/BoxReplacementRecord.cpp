// The record of the box-file replacements the program began.
#include "libprs/box/BoxReplacementRecord.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <random>
#include <system_error>
#include <utility>

#include "libprs/common/Ascii.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"

namespace {

// SHA-256 yields 32 bytes, written as two hex digits each.
constexpr std::size_t kDigestHex = 64;

// Only lowercase digits pass, matching what IdOfBytes and NewReplacementToken write; an empty
// string also passes, so callers check the length separately.
bool IsHex(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// This is the form ParseId reads back: "16 " followed by the 64-digit digest.
std::string IdText(const BoxBytesId& id) { return std::to_string(id.size) + " " + id.digest; }

bool ParseId(std::string_view text, BoxBytesId& id) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const std::string_view size = text.substr(0, blank);
  const std::string_view digest = text.substr(blank + 1);
  int64_t n = -1;
  // from_chars accepts no sign or blanks, and the end check rejects trailing characters, so "16x"
  // and "+16" fail; n < 0 rules out "-1".
  const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), n);
  if (ec != std::errc() || end != size.data() + size.size() || n < 0) return false;
  if (digest.size() != kDigestHex || !IsHex(digest)) return false;
  id = {n, std::string(digest)};
  return true;
}

// A box's serial: 1 to 8 digits.
bool IsSerial(std::string_view s) {
  return !s.empty() && s.size() <= 8 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A line as the user may read it: printable ASCII, not too long.
bool Readable(std::string_view line) {
  return line.size() <= 80 && std::all_of(line.begin(), line.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

// A box path: absolute, no control characters.
bool IsBoxPath(std::string_view p) {
  return !p.empty() && p.front() == '/' &&
         std::none_of(p.begin(), p.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The byte of the lock file that stands for the record itself, and the one
// that stands for the claim of a box file (FNV-1a of its path, never 0).
constexpr off_t kRecordByte = 0;
// 32-bit FNV-1a over the path's bytes; adding 1 puts every claim byte between 1 and 2^32, so it
// never falls on kRecordByte.
off_t ClaimByte(const std::string& path) {
  uint32_t h = 2166136261u;
  for (const char c : path) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return 1 + static_cast<off_t>(h);
}

// An open-file-description lock of one byte: it holds against every other
// open of the file, also in the same process, and ends with its process.
bool LockByte(int fd, off_t at, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  for (;;) {
    // F_OFD_SETLKW waits for a conflicting lock to end; F_OFD_SETLK fails at once instead.
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    // A wait cut short by a signal is tried again; any other error counts as failure.
    if (errno != EINTR) return false;
  }
}

bool HeldByAnother(int fd, off_t at) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  // F_OFD_GETLK leaves l_type as F_UNLCK when a write lock on the byte would not conflict, so any
  // other type means a lock that would block it.
  return ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
}

// Holds the record's lock for a scope; held() tells whether it could be
// taken (never where there is no lock file).
class RecordLock {
 public:
  explicit RecordLock(int fd) : m_fd(fd) {
    // On failure m_fd drops to -1, so the destructor does not unlock a byte this object never
    // locked.
    if (m_fd >= 0 && !LockByte(m_fd, kRecordByte, F_WRLCK, true)) m_fd = -1;
  }
  ~RecordLock() {
    if (m_fd >= 0) LockByte(m_fd, kRecordByte, F_UNLCK, false);
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  bool held() const { return m_fd >= 0; }

 private:
  int m_fd;
};

}  // namespace

BoxBytesId IdOfBytes(std::span<const char> bytes) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  BoxBytesId id;
  id.size = static_cast<int64_t>(bytes.size());
  // If hashing fails, the id keeps the size but its digest stays empty.
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1) return id;
  static constexpr char kHex[] = "0123456789abcdef";
  id.digest.reserve(2 * len);
  for (unsigned int i = 0; i < len; ++i) {
    id.digest.push_back(kHex[md[i] >> 4]);
    id.digest.push_back(kHex[md[i] & 15]);
  }
  return id;
}

std::string NewReplacementToken() {
  std::random_device source;
  const uint32_t value = source();
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token(8, '0');
  // Nibbles are written highest first: value 0x3f9a0c12 gives "3f9a0c12".
  for (int i = 0; i < 8; ++i) token[static_cast<std::size_t>(i)] = kHex[(value >> (28 - 4 * i)) & 15];
  return token;
}

BoxReplacementRecord::BoxReplacementRecord(std::filesystem::path file) : m_file(std::move(file)) {}

BoxReplacementRecord::~BoxReplacementRecord() {
  if (m_lockFd >= 0) ::close(m_lockFd);  // ends every claim
}

BoxReplacementRecord::BoxReplacementRecord(BoxReplacementRecord&& other) noexcept
    : m_file(std::move(other.m_file)),
      m_entries(std::move(other.m_entries)),
      m_lockFd(std::exchange(other.m_lockFd, -1)),
      m_lockError(std::move(other.m_lockError)),
      m_claims(std::move(other.m_claims)) {}

BoxReplacementRecord& BoxReplacementRecord::operator=(BoxReplacementRecord&& other) noexcept {
  if (this != &other) {
    // The descriptor being replaced is closed first, which drops the record lock and every claim
    // byte taken through it.
    if (m_lockFd >= 0) ::close(m_lockFd);
    m_file = std::move(other.m_file);
    m_entries = std::move(other.m_entries);
    m_lockFd = std::exchange(other.m_lockFd, -1);
    m_lockError = std::move(other.m_lockError);
    m_claims = std::move(other.m_claims);
  }
  return *this;
}

std::filesystem::path BoxReplacementRecord::LockFile() const {
  std::filesystem::path lock = m_file;
  lock += ".lock";
  return lock;
}

int BoxReplacementRecord::LockFd() {
  // Tried again until it opens: a lock file that cannot be opened now (a
  // folder or a link in its place) may be mended meanwhile.
  if (m_file.empty() || m_lockFd >= 0) return m_lockFd;
  std::error_code ec;
  // Errors here are ignored; a folder that could not be made shows up as a failure of the open
  // below.
  std::filesystem::create_directories(m_file.parent_path(), ec);
  const std::filesystem::path lock = LockFile();
  // Never through a link: the lock is a plain file of the record's own.
  m_lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (m_lockFd < 0) {
    const int error = errno;
    // O_NOFOLLOW makes the open fail with ELOOP when the last component is a link, and that case
    // is named as a link.
    m_lockError = "the lock of the record of the replacements, " + lock.string() + ", cannot be opened (" +
                  (error == ELOOP ? std::string("it is a link") : OpenErrorText(error)) + ")";
  } else {
    // Cleared on success, so LockError reports only the latest try.
    m_lockError.clear();
  }
  return m_lockFd;
}

std::string BoxReplacementRecord::ReadFile(std::map<std::string, BoxReplacement>& entries) const {
  entries.clear();
  std::string text;
  // A missing file counts as an empty record, not an error.
  if (const int error = LoadFileBytes(m_file, text); error == ENOENT) {
    return {};
  } else if (error != 0) {
    return "Cannot read " + m_file.string() + ": " + OpenErrorText(error);
  }
  // Parse errors are prefixed with the file's path; Load and Change drop the partly filled entries
  // on any failure.
  if (std::string why = Parse(text, entries); !why.empty()) return m_file.string() + ": " + why;
  return {};
}

std::string BoxReplacementRecord::Load() {
  if (m_file.empty()) return {};
  const RecordLock lock(LockFd());
  std::map<std::string, BoxReplacement> entries;
  std::string why = ReadFile(entries);
  // On any failure the record in memory is emptied rather than kept out of date.
  m_entries = why.empty() ? std::move(entries) : std::map<std::string, BoxReplacement>{};
  return why;
}

const BoxReplacement* BoxReplacementRecord::Find(const std::string& token) const {
  const auto it = m_entries.find(token);
  return it == m_entries.end() ? nullptr : &it->second;
}

std::string BoxReplacementRecord::Change(const std::string& token, const BoxReplacement* entry) {
  const auto apply = [&](std::map<std::string, BoxReplacement>& entries) {
    if (entry) entries[token] = *entry;
    else entries.erase(token);
  };
  // The change is applied in memory first, so it stays there even when the lock or the file fails
  // below.
  apply(m_entries);
  if (m_file.empty()) return {};
  const RecordLock lock(LockFd());
  // Without the lock another run's change could be lost between the read
  // and the write: nothing is written.
  if (!lock.held()) return m_lockError.empty() ? "the record's lock cannot be taken: " + LockFile().string() : m_lockError;
  // What other links wrote since stays: only this entry changes.
  std::map<std::string, BoxReplacement> entries;
  if (std::string why = ReadFile(entries); !why.empty()) return why;
  // The file's current entries are the base, not m_entries, so entries that other runs added or
  // removed since the last read stay as they are on disk.
  apply(entries);
  // m_entries then mirrors the file as it is written, which drops any entry held only in memory.
  m_entries = entries;
  return Save();
}

std::string BoxReplacementRecord::Put(const BoxReplacement& entry) { return Change(entry.token, &entry); }

std::string BoxReplacementRecord::Erase(const std::string& token) { return Change(token, nullptr); }

bool BoxReplacementRecord::Claim(const std::string& path) {
  // operator[] inserts depth 0 for a new path; only the first claim of a path touches the lock
  // file.
  int& depth = m_claims[path];
  if (depth == 0) {
    const int fd = LockFd();
    // No lock file: no claim can keep another run off (LockError says why).
    if ((!m_file.empty() && fd < 0) || (fd >= 0 && !LockByte(fd, ClaimByte(path), F_WRLCK, false))) {
      // The inserted 0 entry is removed, so a failed claim leaves nothing behind for Unclaim or
      // ClaimedElsewhere.
      m_claims.erase(path);
      return false;
    }
  }
  ++depth;
  return true;
}

void BoxReplacementRecord::Unclaim(const std::string& path) {
  const auto it = m_claims.find(path);
  if (it == m_claims.end()) return;
  // Inner Unclaims of nested claims only lower the depth; the byte is released when the depth
  // reaches 0, and an unknown path is ignored.
  if (--it->second > 0) return;
  m_claims.erase(it);
  if (m_lockFd >= 0) LockByte(m_lockFd, ClaimByte(path), F_UNLCK, false);
}

bool BoxReplacementRecord::ClaimedElsewhere(const std::string& path) {
  // A path this record claims itself is never reported as claimed elsewhere.
  if (m_claims.count(path)) return false;
  const int fd = LockFd();
  return fd >= 0 && HeldByAnother(fd, ClaimByte(path));
}

std::filesystem::path BoxReplacementRecord::SetAside(std::string& why) {
  why.clear();
  m_entries.clear();
  if (m_file.empty()) return {};
  const RecordLock lock(LockFd());
  std::error_code ec;
  // Tries ".unreadable", then ".unreadable-2", and so on up to ".unreadable-999".
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = m_file;
    aside += ".unreadable" + (n == 1 ? std::string() : "-" + std::to_string(n));
    // symlink_status makes a dangling link count as taken, so the rename never replaces it.
    if (std::filesystem::exists(std::filesystem::symlink_status(aside, ec))) continue;
    std::filesystem::rename(m_file, aside, ec);
    if (ec) {
      why = "cannot rename " + m_file.string() + " to " + aside.string() + ": " + ec.message();
      return {};
    }
    return aside;
  }
  why = "no free name beside " + m_file.string();
  return {};
}

std::string BoxReplacementRecord::Save() const {
  if (m_file.empty()) return {};
  std::error_code ec;
  std::filesystem::create_directories(m_file.parent_path(), ec);
  if (ec) return "Cannot create " + m_file.parent_path().string() + ": " + ec.message();
  // The whole record is written from m_entries; the result of WriteFileAtomically is the result of
  // the save.
  return WriteFileAtomically(m_file, Format(m_entries));
}

std::string BoxReplacementRecord::Format(const std::map<std::string, BoxReplacement>& entries) {
  std::string text;
  for (const auto& [token, e] : entries) {
    // A blank line separates entries, and Parse takes it as the end of one.
    if (!text.empty()) text += "\n";
    text += "path=" + e.path + "\n";
    text += "token=" + e.token + "\n";
    // The box line is left out for an empty serial; Parse accepts this because the box bit is not
    // required.
    if (!e.box.empty()) text += "box=" + e.box + "\n";
    text += std::string("stage=") +
            (e.stage == BoxReplacement::Stage::Swap ? "swap" : e.stage == BoxReplacement::Stage::Done ? "done" : "upload") +
            "\n";
    text += "old=" + (e.old ? IdText(*e.old) : std::string("none")) + "\n";
    text += "new=" + IdText(e.fresh) + "\n";
  }
  return text;
}

std::string BoxReplacementRecord::Parse(std::string_view text, std::map<std::string, BoxReplacement>& entries) {
  entries.clear();
  BoxReplacement e;
  // Bits 1 path, 2 token, 4 stage, 8 old and 16 new are required (31 in all); 32 marks the
  // optional box.
  int fields = 0;  // of the entry being read: one bit a field
  int lineNo = 0;
  const auto finish = [&]() -> std::string {
    if (fields == 0) return {};
    // An entry with only path, token, stage and old has fields 15 and fails here.
    if ((fields & 31) != 31) return "line " + std::to_string(lineNo) + ": a replacement lacks a field";
    // Two entries with the same token are rejected rather than letting the later one win.
    if (entries.count(e.token)) return "line " + std::to_string(lineNo) + ": the token " + e.token + " is named twice";
    entries[e.token] = e;
    e = {};
    fields = 0;
    return {};
  };
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // A blank line closes the entry read so far; several blank lines in a row are harmless because
    // finish does nothing when fields is 0.
    if (line.empty()) {
      if (std::string why = finish(); !why.empty()) return why;
      continue;
    }
    const std::size_t eq = line.find('=');
    const std::string_view key = line.substr(0, eq);
    // A line without '=' keeps its key but gets ok false, so a known key standing alone fails as
    // an invalid field.
    const std::string_view value = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
    const std::string where = "line " + std::to_string(lineNo) + ": ";
    int bit = 0;
    bool ok = eq != std::string_view::npos;
    if (key == "path") {
      bit = 1;
      ok = ok && IsBoxPath(value);
      e.path = value;
    } else if (key == "token") {
      bit = 2;
      ok = ok && value.size() == 8 && IsHex(value);
      e.token = value;
    } else if (key == "box") {
      bit = 32;
      ok = ok && IsSerial(value);
      e.box = value;
    } else if (key == "stage") {
      bit = 4;
      ok = ok && (value == "upload" || value == "swap" || value == "done");
      e.stage = value == "swap"   ? BoxReplacement::Stage::Swap
                : value == "done" ? BoxReplacement::Stage::Done
                                  : BoxReplacement::Stage::Upload;
    } else if (key == "old") {
      bit = 8;
      if (value == "none") {
        e.old.reset();
      } else {
        BoxBytesId id;
        ok = ok && ParseId(value, id);
        e.old = id;
      }
    } else if (key == "new") {
      bit = 16;
      ok = ok && ParseId(value, e.fresh);
    } else if (Readable(key)) {
      return where + "unknown field \"" + std::string(key) + "\"";
    } else {
      return where + "no text";
    }
    // A bad line is quoted only if it is at most 80 printable ASCII characters.
    if (!ok && Readable(line)) return where + "\"" + std::string(line) + "\" is not a valid field";
    if (!ok) return where + "no valid field";
    // A field repeated within one entry is rejected even when both values agree.
    if (fields & bit) return where + "a field is named twice";
    fields |= bit;
  }
  ++lineNo;
  return finish();
}
