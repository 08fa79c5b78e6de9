// The box's own files on the box: listing states, checked transfers and
// comparisons.
#include "libprs/box/detail/BoxFiles.h"

#include <algorithm>
#include <utility>

#include "libprs/box/FTPClient.h"
#include "platform/ftp/FtpListParser.h"

namespace box_detail {

namespace {

using Is = BoxFileInfo::Is;

std::string Count(int64_t n) { return std::to_string(n); }

// P's names with the parts of a state they fill.
std::pair<std::string, BoxFileInfo*> Names(const std::string& path, BoxFolderState& s, int i) {
  switch (i) {
    case 0: return {path, &s.file};
    case 1: return {TempOf(path), &s.temp};
    case 2: return {BackupOf(path), &s.backup};
    default: return {CopyOf(path), &s.copy};
  }
}
constexpr int kNames = 4;

// The size of a box file: its listed one, else by SIZE; -1 when the box
// gives none.
FtpResult SizeOf(IFtpClient& ftp, const std::string& path, int64_t listed, int64_t& size) {
  size = listed;
  if (size >= 0) return {FtpStatus::Ok, 0, {}};
  const FtpResult sized = ftp.Size(path, size);
  if (LinkTrouble(sized)) return sized;
  if (!sized.Ok()) size = -1;
  return {FtpStatus::Ok, 0, {}};
}

// The bytes of a box file for a comparison: whole where its size is known,
// else as far as the box sends them.
FtpResult ReadForCompare(CFTPClient& client, const std::string& path, int64_t listed, std::string& bytes) {
  int64_t size = -1;
  if (const FtpResult sized = SizeOf(client.Ftp(), path, listed, size); !sized.Ok()) return sized;
  if (size >= 0) return ReadChecked(client, path, size, bytes);
  const FtpResult read = client.ReadSmallFile(path, bytes, kMaxKeep + 1);
  if (read.Ok() && bytes.size() > kMaxKeep) return Refusal(path + " is too large to be compared");
  return read;
}

}  // namespace

bool BoxFolderState::Known() const {
  return file.is != Is::Unknown && temp.is != Is::Unknown && backup.is != Is::Unknown && copy.is != Is::Unknown;
}

bool BoxFolderState::Leftovers() const { return temp.there() || backup.there() || copy.there(); }

void Note(std::string& detail, const std::string& text) {
  if (!text.empty()) detail += (detail.empty() ? "" : "; ") + text;
}

BoxFolderState StateFromListing(const std::string& raw, const std::string& path) {
  BoxFolderState state;
  for (int i = 0; i < kNames; ++i) Names(path, state, i).second->is = Is::Missing;
  for (const FtpListEntry& e : ParseFtpListing(raw)) {
    if (e.isFolder) continue;
    for (int i = 0; i < kNames; ++i) {
      const auto [name, info] = Names(path, state, i);
      if (e.name == NameOf(name)) *info = {Is::Present, e.size};
    }
  }
  return state;
}

FtpResult InspectBoxFile(IFtpClient& ftp, const std::string& path, BoxFolderState& state) {
  state = {};
  std::string raw;
  const FtpResult listed = ftp.List(FolderOf(path), raw);
  if (listed.Ok()) {
    state = StateFromListing(raw, path);
    return listed;
  }
  if (LinkTrouble(listed)) return listed;
  for (int i = 0; i < kNames; ++i) {
    const auto [name, info] = Names(path, state, i);
    int64_t size = -1;
    const FtpResult s = ftp.Size(name, size);
    if (LinkTrouble(s)) return s;
    // A box without SIZE answers nothing about the file at all.
    if (s.Ok() && size >= 0) *info = {Is::Present, size};
    else if (s.status == FtpStatus::Refused) info->is = Is::Missing;
  }
  return {FtpStatus::Ok, 0, {}};
}

FtpResult CheckOnBox(CFTPClient& client, const std::string& path, std::span<const char> bytes) {
  IFtpClient& ftp = client.Ftp();
  const auto want = static_cast<int64_t>(bytes.size());
  const auto differs = [&](int64_t got) {
    return Refusal("STOR " + path + ": the box holds " + Count(got) + " bytes after the upload of " + Count(want));
  };
  int64_t size = -1;
  const FtpResult sized = ftp.Size(path, size);
  if (sized.Ok() && size >= 0) return size == want ? sized : differs(size);
  if (LinkTrouble(sized)) return sized;
  const std::string noSize = sized.Ok() ? "the box gives no size (SIZE)" : sized.text;

  std::string raw;
  const FtpResult listed = ftp.List(FolderOf(path), raw);
  if (LinkTrouble(listed)) return listed;
  if (listed.Ok()) {
    for (const FtpListEntry& e : ParseFtpListing(raw)) {
      if (!e.isFolder && e.name == NameOf(path) && e.size >= 0) {
        return e.size == want ? listed : differs(e.size);
      }
    }
  }

  std::string back;
  const FtpResult read = client.ReadSmallFile(path, back, bytes.size() + 1);
  if (LinkTrouble(read)) return read;
  if (read.Ok()) {
    if (back.size() != bytes.size()) return differs(static_cast<int64_t>(back.size()));
    if (!std::equal(back.begin(), back.end(), bytes.begin())) {
      return Refusal("STOR " + path + ": the box holds other bytes than were uploaded");
    }
    return read;
  }
  return Refusal("the upload of " + path + " cannot be checked: " + noSize +
                 (listed.Ok() ? ", its listing gives no size" : ", " + listed.text) + ", and reading it back failed: " +
                 read.text);
}

FtpResult StoreChecked(CFTPClient& client, const std::string& path, std::span<const char> bytes) {
  const FtpResult stored = client.Ftp().Store(path, bytes, {});
  if (!stored.Ok()) return stored;
  return CheckOnBox(client, path, bytes);
}

FtpResult ReadChecked(CFTPClient& client, const std::string& path, int64_t listedSize, std::string& bytes) {
  int64_t size = -1;
  if (const FtpResult sized = SizeOf(client.Ftp(), path, listedSize, size); !sized.Ok()) return sized;
  if (size < 0) return Refusal(path + " cannot be read whole: the box gives no size of it");
  if (static_cast<std::size_t>(size) > kMaxKeep) {
    return Refusal(path + " is too large (" + Count(size) + " bytes) to be kept while it is replaced");
  }
  const FtpResult read = client.ReadSmallFile(path, bytes, static_cast<std::size_t>(size) + 1);
  if (!read.Ok()) return read;
  if (static_cast<int64_t>(bytes.size()) != size) {
    return Refusal("RETR " + path + ": " + Count(static_cast<int64_t>(bytes.size())) + " of " + Count(size) +
                   " bytes arrived");
  }
  return read;
}

FtpResult DropName(IFtpClient& ftp, const std::string& path) {
  const FtpResult del = ftp.Delete(path);
  return LinkTrouble(del) ? del : FtpResult{FtpStatus::Ok, del.reply, {}};
}

FtpResult SameOnBox(CFTPClient& client, const std::string& path, const BoxFileInfo& info, const std::string& bytes,
                    Same& same) {
  same = Same::Unknown;
  if (info.size >= 0 && info.size != static_cast<int64_t>(bytes.size())) {
    same = Same::No;
    return {FtpStatus::Ok, 0, {}};
  }
  std::string got;
  const FtpResult read = ReadForCompare(client, path, info.size, got);
  if (read.Ok()) same = got == bytes ? Same::Yes : Same::No;
  return read;
}

FtpResult SameOnBox(CFTPClient& client, const std::string& a, const BoxFileInfo& ia, const std::string& b,
                    const BoxFileInfo& ib, Same& same) {
  same = Same::Unknown;
  if (ia.size >= 0 && ib.size >= 0 && ia.size != ib.size) {
    same = Same::No;
    return {FtpStatus::Ok, 0, {}};
  }
  std::string bytes;
  const FtpResult read = ReadForCompare(client, b, ib.size, bytes);
  if (!read.Ok()) return read;
  return SameOnBox(client, a, ia, bytes, same);
}

FtpResult EmptyOnBox(CFTPClient& client, const std::string& path, const BoxFileInfo& info, bool& empty) {
  int64_t size = -1;
  if (const FtpResult sized = SizeOf(client.Ftp(), path, info.size, size); !sized.Ok()) return sized;
  if (size >= 0) {
    empty = size == 0;
    return {FtpStatus::Ok, 0, {}};
  }
  std::string first;
  const FtpResult read = client.ReadSmallFile(path, first, 1);
  if (read.Ok()) empty = first.empty();
  return read;
}

}  // namespace box_detail
