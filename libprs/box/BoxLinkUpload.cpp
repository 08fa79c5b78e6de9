// Uploads to the box: replacing a box file (shared with the start-up file's
// save), the firmware upgrade and the web-page upgrade, and finishing a
// replacement that a lost link interrupted. Files travel through memory;
// nothing is written beside the program.
//
// A box file P is replaced without a moment in which the box holds neither a
// whole old nor a whole new P: the new bytes go to P.part and are checked
// there; then, by what the box can do,
//   - P.part is renamed over P;
//   - or (a box that renames only onto a free name) P is renamed to P.old,
//     P.part to P, and P.old deleted;
//   - or (a box without rename) a checked copy of P is stored as P.old, then
//     P is stored anew and checked, and P.old deleted.
// When the link goes on the way the new bytes (and the old ones read for the
// copy) are kept, and the next connection finishes the replacement, or puts
// the old file back where the box refuses, before anything else.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/detail/LocalFileBytes.h"
#include "platform/ftp/FtpListParser.h"

namespace box_detail {

// What the box holds under one name.
struct BoxFileInfo {
  enum class Is { Unknown, Missing, Present } is = Is::Unknown;
  int64_t size = -1;  // bytes when present and known
};

// A box file and the names of its replacement, from a listing of their
// folder (or SIZE where the box gives no listing).
struct BoxFolderState {
  BoxFileInfo file;    // P
  BoxFileInfo temp;    // P.part
  BoxFileInfo backup;  // P.old
};

}  // namespace box_detail

namespace {

using box_detail::BoxFileInfo;
using box_detail::BoxFolderState;
using Is = BoxFileInfo::Is;

constexpr const char* kFirmwarePath = "/ZR7EXE.ZR7";
constexpr const char* kGuiPath = "/ZR/Gui.html";
// The largest box file read to be kept as a backup copy, and the largest
// web page uploaded (the box serves a single small page).
constexpr std::size_t kMaxKeep = 4 * 1024 * 1024;

std::string TempOf(const std::string& path) { return path + ".part"; }
std::string BackupOf(const std::string& path) { return path + ".old"; }
std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A failure that is no answer of the box: the link went (or was stopped).
bool LinkTrouble(const FtpResult& r) { return r.status == FtpStatus::Failed || r.status == FtpStatus::Aborted; }

FtpResult Refusal(std::string text) { return {FtpStatus::Refused, 0, std::move(text)}; }

void Note(std::string& detail, const std::string& text) {
  if (!text.empty()) detail += (detail.empty() ? "" : "; ") + text;
}

std::string Count(int64_t n) { return std::to_string(n); }

// Lists the folder of path and finds P, P.part and P.old; where the box
// gives no listing, SIZE tells which are there.
FtpResult InspectBoxFile(IFtpClient& ftp, const std::string& path, BoxFolderState& state) {
  const std::pair<std::string, BoxFileInfo*> names[] = {
      {path, &state.file}, {TempOf(path), &state.temp}, {BackupOf(path), &state.backup}};
  state = {};
  std::string raw;
  const FtpResult listed = ftp.List(FolderOf(path), raw);
  if (listed.Ok()) {
    for (const auto& [name, info] : names) info->is = Is::Missing;
    for (const FtpListEntry& e : ParseFtpListing(raw)) {
      if (e.isFolder) continue;
      for (const auto& [name, info] : names) {
        if (e.name == NameOf(name)) *info = {Is::Present, e.size};
      }
    }
    return listed;
  }
  if (LinkTrouble(listed)) return listed;
  for (const auto& [name, info] : names) {
    int64_t size = -1;
    const FtpResult s = ftp.Size(name, size);
    if (LinkTrouble(s)) return s;
    // A box without SIZE answers nothing about the file at all.
    if (s.Ok() && size >= 0) *info = {Is::Present, size};
    else if (s.status == FtpStatus::Refused) info->is = Is::Missing;
  }
  return {FtpStatus::Ok, 0, {}};
}

// Whether the box holds exactly bytes under path: by SIZE, else by the size
// in a listing of its folder, else by reading it back. Refused (with why)
// when it holds something else or nothing can tell.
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

// STOR and the check.
FtpResult StoreChecked(CFTPClient& client, const std::string& path, std::span<const char> bytes) {
  const FtpResult stored = client.Ftp().Store(path, bytes, {});
  if (!stored.Ok()) return stored;
  return CheckOnBox(client, path, bytes);
}

// Reads a whole box file whose size is known (listed, else by SIZE); Refused
// when its size cannot be learnt or what arrived is not all of it.
FtpResult ReadChecked(CFTPClient& client, const std::string& path, int64_t listedSize, std::string& bytes) {
  int64_t size = listedSize;
  if (size < 0) {
    const FtpResult sized = client.Ftp().Size(path, size);
    if (LinkTrouble(sized)) return sized;
    if (!sized.Ok()) size = -1;
  }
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

// Removes a name of the box when it is there; the outcome only matters for
// the link.
FtpResult DropName(IFtpClient& ftp, const std::string& path) {
  const FtpResult del = ftp.Delete(path);
  return LinkTrouble(del) ? del : FtpResult{FtpStatus::Ok, del.reply, {}};
}

}  // namespace

bool CBoxLink::Impl::SwapInNewFile(const std::string& path, std::span<const char> bytes, const BoxFolderState& state,
                                   std::string& detail, bool& linkLost) {
  // A refused command costs the connection (libcurl drops it, and a box may
  // refuse the next one for a while): nothing is asked whose refusal the
  // box's state foretells.
  IFtpClient& ftp = Client().Ftp();
  const std::string temp = TempOf(path);
  const std::string backup = BackupOf(path);
  // linkLost only once the box's file may have changed: from then on a lost
  // link leaves the swap (m_swaps) to be finished.
  const auto lost = [&](const FtpResult& r) {
    if (!LinkTrouble(r)) return false;
    Note(detail, r.text);
    linkLost = m_swaps.count(path) != 0;
    return true;
  };
  const auto starting = [&](std::optional<std::string> oldBytes) {
    m_swaps[path] = {std::string(bytes.data(), bytes.size()), std::move(oldBytes), false};
  };

  if (state.file.is == Is::Missing) {
    // Nothing to keep: the new file takes the free name, or is stored under
    // it by a box without rename.
    starting(std::nullopt);
    const FtpResult in = ftp.Rename(temp, path);
    if (in.Ok() || lost(in)) return in.Ok();
    const FtpResult direct = StoreChecked(Client(), path, bytes);
    if (lost(direct)) return false;
    if (!direct.Ok()) {
      Note(detail, direct.text);
      (void)DropName(ftp, path);
      return false;
    }
    (void)lost(DropName(ftp, temp));
    return true;
  }

  // The old file steps aside to a free name, the new one takes its name.
  starting(std::nullopt);
  const FtpResult aside = ftp.Rename(path, backup);
  if (lost(aside)) return false;
  if (aside.Ok()) {
    const FtpResult in = ftp.Rename(temp, path);
    if (in.Ok()) {
      // The new file is in place: only the backup is left to remove, at the
      // next connection when the link goes now.
      (void)lost(DropName(ftp, backup));
      return true;
    }
    if (lost(in)) return false;
    const FtpResult back = ftp.Rename(backup, path);
    if (lost(back)) return false;
    Note(detail, in.text);
    Note(detail, back.Ok() ? "the earlier " + path + " was put back"
                           : "putting the earlier " + path + " back failed: " + back.text + "; it is kept as " + backup);
    return false;
  }

  // No rename at all: a checked copy of the old file stays on the box as the
  // backup until the new one is stored and checked under its name.
  m_swaps.erase(path);
  std::string old;
  const FtpResult read = ReadChecked(Client(), path, state.file.size, old);
  if (lost(read)) return false;
  if (!read.Ok()) {
    Note(detail, "nothing was replaced: " + read.text);
    return false;
  }
  const FtpResult kept = StoreChecked(Client(), backup, old);
  if (lost(kept)) return false;
  if (!kept.Ok()) {
    Note(detail, "nothing was replaced: " + kept.text);
    (void)DropName(ftp, backup);
    return false;
  }
  starting(old);
  // The box's own program deletes the file before it stores it anew.
  if (lost(DropName(ftp, path))) return false;
  const FtpResult stored = StoreChecked(Client(), path, bytes);
  if (lost(stored)) return false;
  if (stored.Ok()) {
    if (!lost(DropName(ftp, backup))) (void)lost(DropName(ftp, temp));
    return true;
  }
  Note(detail, stored.text);
  const FtpResult back = StoreChecked(Client(), path, old);
  if (lost(back)) return false;
  if (back.Ok()) {
    Note(detail, "the earlier " + path + " was put back");
    (void)ftp.Delete(backup);
  } else {
    Note(detail, "putting the earlier " + path + " back failed: " + back.text + "; it is kept as " + backup);
  }
  return false;
}

void CBoxLink::Impl::LeaveForTidying(const std::string& path, std::string& detail) {
  m_connected = Client().IsConnected();
  box_detail::PendingSwap tidy;
  tidy.untouched = true;
  m_swaps[path] = std::move(tidy);
  Note(detail, "what the upload left on the box beside " + path + " is removed at the next connection");
}

bool CBoxLink::Impl::ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost) {
  IFtpClient& ftp = Client().Ftp();
  const std::string temp = TempOf(path);
  const std::string backup = BackupOf(path);
  linkLost = false;

  BoxFolderState state;
  if (const FtpResult seen = InspectBoxFile(ftp, path, state); !seen.Ok()) {
    Note(detail, "nothing was replaced: " + seen.text);
    return false;
  }
  // What an earlier replacement left: a backup without the file is the old
  // file (put back first); beside the file it is stale.
  if (state.backup.is == Is::Present) {
    if (state.file.is == Is::Missing) {
      const FtpResult back = ftp.Rename(backup, path);
      if (!back.Ok()) {
        Note(detail, "nothing was replaced: " + backup + ", left by an earlier replacement, cannot be put back as " +
                         path + ": " + back.text);
        return false;
      }
      AddNotice("An earlier replacement of " + path + " had left the box without it: its earlier file was put back.");
      state.file = state.backup;
    } else if (const FtpResult del = DropName(ftp, backup); !del.Ok()) {
      Note(detail, "nothing was replaced: " + del.text);
      return false;
    }
    state.backup = {Is::Missing, -1};
  }

  const FtpResult stored = StoreChecked(Client(), temp, bytes);
  if (!stored.Ok()) {
    Note(detail, stored.text);
    // What the box kept of the upload goes (after a logon when the upload
    // broke the link); the box's file was not touched.
    if (LinkTrouble(stored) && (Cancelled() || !Client().Connect(ConfigCopy().settings).Ok())) {
      LeaveForTidying(path, detail);
      return false;
    }
    (void)DropName(ftp, temp);
    return false;
  }

  std::string swapDetail;
  const bool swapped = SwapInNewFile(path, bytes, state, swapDetail, linkLost);
  if (swapped) {
    // Done, though the link may have gone before the swap's last names were
    // removed: the next connection does that without telling it again.
    if (linkLost) m_swaps[path].told = true;
    else m_swaps.erase(path);
    return true;
  }
  Note(detail, swapDetail);
  if (linkLost) return false;
  m_swaps.erase(path);
  // A swap that failed before the box's file changed leaves the new bytes
  // under the temporary name (after a logon when the failure broke the link).
  if (!Client().IsConnected() && (Cancelled() || !Client().Connect(ConfigCopy().settings).Ok())) {
    LeaveForTidying(path, detail);
    return false;
  }
  (void)DropName(ftp, temp);
  return false;
}

CBoxLink::Impl::SwapOutcome CBoxLink::Impl::FinishSwap(const std::string& path, const box_detail::PendingSwap& swap,
                                                        std::string& why) {
  IFtpClient& ftp = Client().Ftp();
  const std::string backup = BackupOf(path);
  const auto keepForLater = [&] {
    m_swaps[path] = swap;
    return SwapOutcome::LinkLost;
  };
  BoxFolderState state;
  if (const FtpResult seen = InspectBoxFile(ftp, path, state); !seen.Ok()) {
    why = seen.text;
    return keepForLater();
  }
  const auto dropNames = [&]() -> bool {
    for (const auto& [name, info] : {std::pair{TempOf(path), state.temp}, std::pair{backup, state.backup}}) {
      if (info.is == Is::Missing) continue;
      if (const FtpResult del = DropName(ftp, name); !del.Ok()) {
        why = del.text;
        return false;
      }
    }
    m_swaps.erase(path);
    return true;
  };
  // The file was never touched: only the names of the upload are left (a
  // backup without the file is the old file, put back by the next
  // replacement).
  if (swap.untouched) {
    if (state.file.is == Is::Missing) state.backup.is = Is::Missing;
    return dropNames() ? SwapOutcome::Tidied : keepForLater();
  }
  // The new file in place: only the names of the swap are left to remove.
  bool oldInPlace = false;
  if (state.file.is != Is::Missing) {
    std::string now;
    const FtpResult read = Client().ReadSmallFile(path, now, swap.newBytes.size() + 1);
    if (LinkTrouble(read)) {
      why = read.text;
      return keepForLater();
    }
    if (read.Ok() && now == swap.newBytes) {
      return dropNames() ? SwapOutcome::Finished : keepForLater();
    }
    // Renamed files are whole: a file that is not the new one is the old
    // one, unless the box stored it anew (no rename), where it must match.
    oldInPlace = read.Ok() && (!swap.oldBytes || now == *swap.oldBytes);
  }
  // Otherwise the old file goes back under its name first.
  if (!oldInPlace) {
    FtpResult back{FtpStatus::Ok, 0, {}};
    if (state.backup.is != Is::Missing && state.file.is == Is::Missing) back = ftp.Rename(backup, path);
    if (state.backup.is == Is::Missing || state.file.is != Is::Missing || !back.Ok()) {
      if (LinkTrouble(back)) {
        why = back.text;
        return keepForLater();
      }
      std::string old;
      FtpResult got{FtpStatus::Ok, 0, {}};
      if (swap.oldBytes) old = *swap.oldBytes;
      else if (state.backup.is != Is::Missing) got = ReadChecked(Client(), backup, state.backup.size, old);
      else got = Refusal("");  // the box had no such file before
      if (LinkTrouble(got)) {
        why = got.text;
        return keepForLater();
      }
      if (got.Ok()) {
        if (state.file.is != Is::Missing) (void)DropName(ftp, path);
        const FtpResult put = StoreChecked(Client(), path, old);
        if (LinkTrouble(put)) {
          why = put.text;
          return keepForLater();
        }
        if (!put.Ok()) {
          why = "putting the earlier " + path + " back failed: " + put.text;
          if (state.backup.is != Is::Missing) why += "; it is kept as " + backup;
          m_swaps.erase(path);
          return SwapOutcome::Failed;
        }
      } else if (state.backup.is != Is::Missing) {
        why = got.text + "; the earlier file is kept as " + backup;
        m_swaps.erase(path);
        return SwapOutcome::Failed;
      }
    }
  }
  // The box is as before the replacement: do it again.
  std::string detail;
  bool linkLost = false;
  if (ReplaceOnce(path, {swap.newBytes.data(), swap.newBytes.size()}, detail, linkLost)) return SwapOutcome::Finished;
  why = detail;
  if (linkLost || !Client().IsConnected()) return keepForLater();
  m_swaps.erase(path);
  return SwapOutcome::Undone;
}

bool CBoxLink::Impl::RecoverReplacements(std::string& detail) {
  // A replacement the link interrupted; the box's state tells how far it came.
  if (m_recovering || m_swaps.empty()) return true;
  m_recovering = true;
  bool linkKept = true;
  const std::map<std::string, box_detail::PendingSwap> swaps = m_swaps;
  for (const auto& [path, swap] : swaps) {
    std::string why;
    const std::string what = "The replacement of " + path + " that a lost link interrupted";
    switch (FinishSwap(path, swap, why)) {
      case SwapOutcome::Finished:
        if (!swap.told) {
          AddNotice(what + " was finished: the box holds the new file." +
                    (path == kFirmwarePath ? " Shutdown Zr7 and Restart Zr7 to Finish Upgrade!" : ""));
        }
        break;
      case SwapOutcome::Undone:
        AddNotice(what + " was undone: the box holds its earlier file (" + why + ").");
        break;
      case SwapOutcome::Failed:
        AddNotice(what + " could not be finished or undone: " + why + ".");
        break;
      case SwapOutcome::Tidied:
        break;
      case SwapOutcome::LinkLost:
        Note(detail, why);
        linkKept = false;
        break;
    }
    if (!linkKept) break;
  }
  m_recovering = false;
  return linkKept;
}

bool CBoxLink::Impl::ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail) {
  bool linkLost = false;
  if (ReplaceOnce(path, bytes, detail, linkLost)) return true;
  if (linkLost && !m_swaps.count(path)) linkLost = false;
  if (!linkLost) return false;
  // The link went in the middle of the swap: finish it now if the box
  // answers again, else at the next connection (Connect).
  const box_detail::PendingSwap swap = m_swaps.at(path);
  detail = "The link to the box was lost while " + path + " was replaced (" + detail + ")";
  std::string why;
  if (!Cancelled() && Client().Connect(ConfigCopy().settings).Ok()) {
    m_recovering = true;
    const SwapOutcome outcome = FinishSwap(path, swap, why);
    m_recovering = false;
    switch (outcome) {
      case SwapOutcome::Finished:
        detail.clear();
        return true;
      case SwapOutcome::Undone:
        Note(detail, "the box keeps its earlier " + path + " (" + why + ")");
        return false;
      case SwapOutcome::Failed:
        Note(detail, why);
        return false;
      case SwapOutcome::Tidied:
      case SwapOutcome::LinkLost:
        break;
    }
  }
  m_connected = Client().IsConnected();
  Note(detail, why);
  Note(detail, "the replacement is finished, or else undone, at the next connection to the box");
  return false;
}

bool CBoxLink::Impl::ConnectAndReplace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& detail) {
  const BoxResult conn = Connect(ConfigCopy());
  if (!conn.ok) {
    detail = conn.detail;
    return false;
  }
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  return ReplaceBoxFile(path, {data, bytes.size()}, detail);
}

BoxResult CBoxLink::Impl::DoUpgradeFirmware(const std::filesystem::path& package) {
  // Checked before anything is sent: the box keeps its firmware.
  std::vector<uint8_t> image;
  if (std::string why = UnpackFirmwarePackage(package, image); !why.empty())
    return {false, "Firmware File Is Corrupted!", std::move(why), {}};
  BoxResult r{false, "Failed to Upgrade Zr7!", {}, {}};
  if (!ConnectAndReplace(kFirmwarePath, image, r.detail)) return r;
  return {true, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!", {}, {}};
}

BoxResult CBoxLink::Impl::DoUpgradeGui(const std::filesystem::path& page) {
  BoxResult r{false, "Failed to Upgrade Zr7 Gui!", {}, {}};
  std::vector<uint8_t> bytes;
  r.detail = box_detail::ReadLocalFile(page, kMaxKeep, bytes);
  if (!r.detail.empty()) return r;
  if (!ConnectAndReplace(kGuiPath, bytes, r.detail)) return r;
  return {true, "Zr7 Web Based Gui Is Upgraded!", {}, {}};
}

std::future<BoxResult> CBoxLink::Impl::UpgradeFirmware(const std::filesystem::path& package) {
  return Submit([this, package] { return DoUpgradeFirmware(package); });
}

std::future<BoxResult> CBoxLink::Impl::UpgradeGui(const std::filesystem::path& page) {
  return Submit([this, page] { return DoUpgradeGui(page); });
}
