// The program's record of the replacements of box files it begins
// ("/ZR7EXE.ZR7", "/ZR/Gui.html", "/ZR/Zr7StartUp.prm"): for each, the box
// file, the box it was begun on, the names of its own the replacement uses
// beside it, the sizes and digests of the earlier and the new bytes, and how
// far it came. A
// replacement that a lost link, a stop or the end of the program left half
// done is settled from this record and what the box holds now, and from
// nothing else: a name on the box is the program's own only when the record
// names it, and a file is the earlier or the new one only when its bytes
// give the recorded digest. The boxes of a survey answer at one address: a
// replacement is settled only on the box it was begun on, the box that
// holds one of the replacement's own names (past its last step, where none
// is left: whose file is the new one). The serial its TS files carry never
// proves a box (TS files can be copied); it only rules out one that holds
// none of those names.
//
// The record lives in a small text file (the application keeps it in its
// settings folder), written whole through AtomicFile; an empty path keeps it
// in memory only. Several runs of the program (and several links) may share
// it: each change is read, made and written under a lock of the file (an
// open-file-description lock on "<file>.lock", which no two links share and
// which ends with its process), entry by entry, so that no writer drops
// another's entries; and a link that works on a box file holds a claim of
// that file (a lock of its own in the same lock file) from before it reads
// the box's file until it is done, so that no other link replaces or
// settles that file meanwhile. One line a field, a blank line between
// replacements:
//   path=/ZR/Gui.html
//   token=3f9a0c12
//   box=0001                (left out where the box did not name itself, and
//                            in records of earlier versions)
//   stage=upload            (or swap, or done)
//   old=16 <sha-256 hex>    (or old=none: the box held no such file)
//   new=3013 <sha-256 hex>
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// What a file holds, as far as the program proves it: its size and the
// SHA-256 digest of its bytes (64 lowercase hex digits).
struct BoxBytesId {
  int64_t size = 0;
  std::string digest;
  bool operator==(const BoxBytesId&) const = default;
};

// The id of bytes.
BoxBytesId IdOfBytes(std::span<const char> bytes);

struct BoxReplacement {
  // upload: the box file under its name is untouched (only the program's
  // own names were written); swap: the steps that change it have begun;
  // done: the file under its name is settled, but the box was not yet seen
  // without the replacement's own names (it kept them, or was still
  // writing one): they are removed at a later connection.
  enum class Stage { Upload, Swap, Done };

  std::string path;                // the box file, "/ZR/Gui.html"
  std::string token;               // 8 hex digits of this replacement alone
  std::string box;                 // the serial of the box it was begun on, "" when unknown
  Stage stage = Stage::Upload;
  std::optional<BoxBytesId> old;   // none: the box held no file under path
  BoxBytesId fresh;                // the new bytes

  // The program's own names beside path: the new bytes, uploaded first,
  // and the earlier file, stepped aside by a rename or copied.
  std::string TempName() const { return path + "." + token + ".part"; }
  std::string KeepName() const { return path + "." + token + ".old"; }
  bool operator==(const BoxReplacement&) const = default;
};

// A new token: 8 hex digits from the system's random source.
std::string NewReplacementToken();

class BoxReplacementRecord {
 public:
  // Keeps the record in file (none: in memory only). Nothing is read yet.
  explicit BoxReplacementRecord(std::filesystem::path file = {});
  ~BoxReplacementRecord();
  BoxReplacementRecord(const BoxReplacementRecord&) = delete;
  BoxReplacementRecord& operator=(const BoxReplacementRecord&) = delete;
  BoxReplacementRecord(BoxReplacementRecord&& other) noexcept;
  BoxReplacementRecord& operator=(BoxReplacementRecord&& other) noexcept;

  // Reads the file again (another run of the program may have written it).
  // A missing file is an empty record; "" or why the file could not be read
  // (the record is then empty: nothing on the box can be proved).
  [[nodiscard]] std::string Load();

  // The entries by token (several may name one path: one each box).
  const std::map<std::string, BoxReplacement>& Entries() const { return m_entries; }
  const BoxReplacement* Find(const std::string& token) const;

  // Adds or replaces the entry of its token, or removes one: the file is
  // read again, the one entry changed and the file written, under the lock;
  // "" or why it could not be written (the record in memory holds the
  // change all the same, and a file that cannot be read is not written).
  [[nodiscard]] std::string Put(const BoxReplacement& entry);
  [[nodiscard]] std::string Erase(const std::string& token);

  // Claims the box file path for this record's owner (a link) while it
  // works on it: false when another owner holds the claim, or when the lock
  // file cannot be opened (a folder or a link in its place: then no claim
  // keeps another run off, and LockError says why). Claims nest; each
  // successful one is ended by Unclaim. A record without a file claims in
  // memory only.
  [[nodiscard]] bool Claim(const std::string& path);
  // Why the lock file could not be opened at the last try, "" when it was.
  // Put and Erase write nothing without the lock.
  const std::string& LockError() const { return m_lockError; }
  void Unclaim(const std::string& path);
  // Whether another owner holds the claim of path now.
  bool ClaimedElsewhere(const std::string& path);

  // Renames an unreadable record file (a damaged file, a folder, a pipe) to
  // a free name beside it, so that it is kept and a new record can be
  // written; the record in memory is emptied. Returns the new path, or ""
  // with why when the file could not be moved.
  [[nodiscard]] std::filesystem::path SetAside(std::string& why);
  const std::filesystem::path& File() const { return m_file; }

  // The text form of entries, and its reader ("" or why a text is no record;
  // a line that is no text is named by its number, never quoted).
  static std::string Format(const std::map<std::string, BoxReplacement>& entries);
  [[nodiscard]] static std::string Parse(std::string_view text, std::map<std::string, BoxReplacement>& entries);

 private:
  // The lock file ("<file>.lock"), opened on first use (-1: none can be
  // had now; tried again at the next use).
  int LockFd();
  std::filesystem::path LockFile() const;
  // Reads the file into entries under the held lock: "" or why not.
  [[nodiscard]] std::string ReadFile(std::map<std::string, BoxReplacement>& entries) const;
  // Reads the file again, applies change to the one entry and writes it,
  // under the lock.
  [[nodiscard]] std::string Change(const std::string& token, const BoxReplacement* entry);
  [[nodiscard]] std::string Save() const;

  std::filesystem::path m_file;
  std::map<std::string, BoxReplacement> m_entries;
  int m_lockFd = -1;
  std::string m_lockError;
  std::map<std::string, int> m_claims;  // path -> depth
};
