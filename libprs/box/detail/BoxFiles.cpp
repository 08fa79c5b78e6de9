// The box's own files on the box: whole reads and checked transfers.
#include "libprs/box/detail/BoxFiles.h"

#include <algorithm>
#include <utility>

#include "libprs/box/BoxListing.h"
#include "libprs/box/BoxReplacementRecord.h"
#include "libprs/box/FTPClient.h"
#include "libprs/common/TimeHelpers.h"
#include "platform/ftp/FtpListParser.h"

namespace box_detail {

namespace {

std::string Count(int64_t n) { return std::to_string(n); }

}  // namespace

void Note(std::string& detail, const std::string& text) {
  if (!text.empty()) detail += (detail.empty() ? "" : "; ") + text;
}

FtpResult ListedSize(IFtpClient& ftp, const std::string& path, int64_t& size, std::string* failure) {
  size = -1;
  std::string raw;
  const FtpResult listed = ftp.List(FolderOf(path), raw);
  if (LinkTrouble(listed)) return listed;
  if (listed.Ok()) {
    for (const FtpListEntry& e : ParseFtpListing(raw))
      if (!e.isFolder && e.name == NameOf(path) && e.size >= 0) size = e.size;
  } else if (failure) {
    *failure = listed.text;
  }
  return {FtpStatus::Ok, listed.reply, {}};
}

FtpResult ReadWhole(CFTPClient& client, const std::string& path, std::optional<std::string>& bytes, bool* proven) {
  bytes.reset();
  if (proven) *proven = false;
  int64_t size = -1;
  const FtpResult sized = client.Ftp().Size(path, size);
  if (LinkTrouble(sized)) return sized;
  bool shown = false;
  if (SaysAbsent(sized)) {
    // A box may answer 550 for a file it is writing, or as the file was
    // before its last change: a file its listing shows is read.
    const FtpResult listed = Listed(client.Ftp(), path, shown);
    if (LinkTrouble(listed)) return listed;
    if (!shown) return {FtpStatus::Ok, sized.reply, {}};
  }
  if (!sized.Ok()) size = -1;
  const bool bySize = size >= 0;
  if (size < 0) {
    // A box without SIZE: the size in a listing of its folder, if it shows
    // one (a listing that does not show the file proves nothing).
    if (const FtpResult listed = ListedSize(client.Ftp(), path, size); LinkTrouble(listed)) return listed;
  }
  if (size > static_cast<int64_t>(kMaxKeep)) {
    return Refusal(path + " is too large (" + Count(size) + " bytes) to be kept while it is replaced");
  }
  // No SIZE of the client's own before the read: the sizes are checked here,
  // and a SIZE one change behind would fail the transfer.
  std::string got;
  const FtpResult read = client.ReadSmallFile(path, got, kMaxKeep + 1, false);
  if (LinkTrouble(read)) return read;
  // Absent only where the box said nothing else of it before.
  if (size < 0 && !shown && SaysAbsent(read)) return {FtpStatus::Ok, read.reply, {}};
  if (!read.Ok()) return Refusal(path + " cannot be read: " + read.text);
  if (got.size() > kMaxKeep) return Refusal(path + " is too large to be kept while it is replaced");
  // Where nothing gives its size, the transfer is all there is of the file,
  // but nothing proves it whole (a box may cut a transfer and answer 226).
  // A SIZE that disagrees may run behind the file's last change: the size
  // in the listing, where it agrees with what arrived, proves it whole.
  if (bySize && static_cast<int64_t>(got.size()) != size) {
    int64_t listedSize = -1;
    if (const FtpResult listed = ListedSize(client.Ftp(), path, listedSize); LinkTrouble(listed)) return listed;
    if (listedSize == static_cast<int64_t>(got.size())) size = listedSize;
  }
  if (size >= 0 && static_cast<int64_t>(got.size()) != size) {
    return Refusal("RETR " + path + ": " + Count(static_cast<int64_t>(got.size())) + " of " + Count(size) +
                   " bytes arrived");
  }
  if (proven) *proven = size >= 0;
  bytes = std::move(got);
  return read;
}

FtpResult CheckOnBox(CFTPClient& client, const std::string& path, std::span<const char> bytes) {
  IFtpClient& ftp = client.Ftp();
  const auto want = static_cast<int64_t>(bytes.size());
  // The size the box gives (SIZE, else the listing) is asked first, but
  // only the bytes read back decide: a box may tell what it was sent rather
  // than what it kept, and a SIZE may run one change behind (the size of the
  // file before this upload).
  int64_t size = -1;
  const FtpResult sized = ftp.Size(path, size);
  if (LinkTrouble(sized)) return sized;
  std::string noSize;
  if (!sized.Ok() || size < 0) {
    noSize = sized.Ok() ? "the box gives no size (SIZE)" : sized.text;
    std::string listFailure;
    if (const FtpResult listed = ListedSize(ftp, path, size, &listFailure); LinkTrouble(listed)) return listed;
    noSize = size >= 0 ? std::string()
                       : noSize + (listFailure.empty() ? ", its listing gives no size" : ", " + listFailure) + ", and ";
  }

  // No SIZE before the read, which a box whose SIZE runs behind would
  // answer 550 for the file it has just taken.
  std::string back;
  FtpResult read = ftp.Retrieve(
      path,
      [&](std::span<const char> b) {
        back.append(b.data(), std::min(b.size(), bytes.size() + 1 - std::min(bytes.size() + 1, back.size())));
        return true;
      },
      {}, false);
  // A read the box broke off (as one that ends short of the size it gave)
  // with the link still there proves only that the upload is not whole.
  if (read.status == FtpStatus::Failed && ftp.Ready().Ok()) read.status = FtpStatus::Refused;
  if (LinkTrouble(read)) return read;
  const auto backSize = static_cast<int64_t>(back.size());
  if (read.Ok() && backSize == want) {
    if (IdOfBytes(back) != IdOfBytes(bytes)) return Refusal("STOR " + path + ": the box holds other bytes than were uploaded");
    return read;  // whole, whatever size the box gave
  }
  // Not whole: the box's size says how, where it agrees with what came back.
  if (size >= 0 && size != want && (read.Ok() ? size == backSize : backSize == 0)) {
    if (read.Ok()) return Refusal("STOR " + path + ": the box holds " + Count(size) + " bytes after the upload of " + Count(want));
    return Refusal("the upload of " + path + " cannot be checked: the box gives its size as " + Count(size) +
                   " bytes after the upload of " + Count(want) + ", and reading it back failed: " + read.text);
  }
  if (!read.Ok() && (back.empty() || backSize >= want)) {
    return Refusal("the upload of " + path + " cannot be checked: " + noSize + "reading it back failed: " + read.text);
  }
  return Refusal("STOR " + path + ": " + Count(backSize) + " bytes were read back after the upload of " + Count(want));
}

FtpResult StoreChecked(CFTPClient& client, const std::string& path, std::span<const char> bytes) {
  const FtpResult stored = client.Ftp().Store(path, bytes, {});
  // 552: the box has no room left. That is its answer, not a lost link,
  // also where it comes at the end of the transfer.
  if (stored.reply == 552 && stored.status != FtpStatus::Ok && stored.status != FtpStatus::Aborted)
    return {FtpStatus::Refused, 552, "the box is full: it did not take " + path + " (" + stored.text + ")"};
  if (!stored.Ok()) return stored;
  return CheckOnBox(client, path, bytes);
}

FtpResult RemoveName(IFtpClient& ftp, const std::string& path, bool& left) {
  left = false;
  const FtpResult del = ftp.Delete(path);
  if (del.Ok() || LinkTrouble(del)) return del;
  // A refusal may be "550" for a name that is not there, or for one the box
  // will not remove: the box says which. A box that tells neither by SIZE
  // nor by a listing it can be understood by keeps it, for all the program
  // knows.
  int64_t size = -1;
  const FtpResult sized = ftp.Size(path, size);
  if (LinkTrouble(sized)) return sized;
  if (sized.Ok() && size >= 0) {
    left = true;
    return {FtpStatus::Ok, del.reply, {}};
  }
  bool understood = false;
  const FtpResult listed = Listed(ftp, path, left, &understood);
  if (LinkTrouble(listed)) return listed;
  if (!SaysAbsent(sized)) left = left || !understood;
  return {FtpStatus::Ok, del.reply, {}};
}

FtpResult Listed(IFtpClient& ftp, const std::string& name, bool& shown, bool* understood) {
  shown = false;
  if (understood) *understood = false;
  std::string raw;
  const FtpResult listed = ftp.List(FolderOf(name), raw);
  if (LinkTrouble(listed)) return listed;
  if (listed.Ok()) {
    const std::string own = NameOf(name);
    bool all = true;
    std::string_view text = raw;
    while (!text.empty()) {
      const std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.empty()) continue;
      if (const std::optional<FtpListEntry> e = ParseFtpListLine(line)) {
        if (!e->isFolder && e->name == own) shown = true;
      } else if (line == own) {
        shown = true;  // a listing of names only
      } else if (line.find(' ') != std::string_view::npos && line.rfind("total ", 0) != 0) {
        all = false;  // a line of a format not known here
      }
    }
    if (understood) *understood = all;
  }
  return {FtpStatus::Ok, listed.reply, {}};
}

FtpResult FreeName(IFtpClient& ftp, const std::string& path) {
  bool left = false;
  const FtpResult removed = RemoveName(ftp, path, left);
  if (removed.Ok() && left) return Refusal("the box refused to remove what was stored as " + path);
  return removed;
}

FtpResult BoxSerial(IFtpClient& ftp, const std::string& dataFolder, std::string& serial, std::string& why) {
  serial.clear();
  why.clear();
  std::string raw;
  const FtpResult listed = ftp.List(dataFolder, raw);
  if (LinkTrouble(listed)) return listed;
  if (!listed.Ok()) {
    why = "its data folder cannot be listed: " + listed.text;
    return {FtpStatus::Ok, listed.reply, {}};
  }
  std::string seen;
  for (const FtpListEntry& e : ParseFtpListing(raw)) {
    if (e.isFolder || !IsSafeBoxFileName(e.name) || TsNameToTime(e.name) == 0) continue;
    const std::string s = e.name.substr(0, 4);
    if (!seen.empty() && s != seen) {
      why = "its TS files in " + dataFolder + " name two boxes, " + seen + " and " + s;
      return {FtpStatus::Ok, listed.reply, {}};
    }
    seen = s;
  }
  if (seen.empty()) why = "its data folder " + dataFolder + " holds no TS file that names it";
  serial = seen;
  return {FtpStatus::Ok, listed.reply, {}};
}

std::set<std::string> ListedFileNames(std::string_view raw) {
  std::set<std::string> names;
  while (!raw.empty()) {
    const std::size_t nl = raw.find('\n');
    std::string_view line = raw.substr(0, nl);
    raw.remove_prefix(nl == std::string_view::npos ? raw.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (const std::optional<FtpListEntry> e = ParseFtpListLine(line)) {
      if (!e->isFolder) names.insert(e->name);
    } else if (line.find(' ') == std::string_view::npos) {
      names.insert(std::string(line));
    }
  }
  return names;
}

FtpResult HoldsName(IFtpClient& ftp, const std::string& name, NameHeld& held) {
  held = NameHeld::CannotTell;
  int64_t size = -1;
  const FtpResult sized = ftp.Size(name, size);
  if (LinkTrouble(sized)) return sized;
  if (sized.Ok() && size >= 0) {
    held = NameHeld::Yes;
    return sized;
  }
  bool shown = false;
  if (SaysAbsent(sized)) {
    // A box may answer 550 for a file it is still writing: its listing
    // shows it.
    const FtpResult listed = Listed(ftp, name, shown);
    if (LinkTrouble(listed)) return listed;
    held = shown ? NameHeld::Yes : NameHeld::No;
    return {FtpStatus::Ok, sized.reply, {}};
  }
  bool understood = false;
  const FtpResult listed = Listed(ftp, name, shown, &understood);
  if (!listed.Ok()) return listed;
  held = shown ? NameHeld::Yes : understood ? NameHeld::No : NameHeld::CannotTell;
  return listed;
}

}  // namespace box_detail
