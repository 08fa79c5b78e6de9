// Uploads to the box: replacing a box file (shared with the start-up file's
// save), the firmware upgrade and the web-page upgrade. Files travel through
// memory; nothing is written beside the program.
//
// A box file P is replaced without a moment in which the box holds neither a
// whole old nor a whole new P, in steps whose names on the box tell how far
// they came (detail/BoxFiles.h):
//   - a box that renames: the new bytes are stored as P.part and checked; P
//     is renamed to P.old, P.part to P, and P.old deleted;
//   - a box without rename (it refused a rename): a checked copy of P is
//     stored as P.copy (an empty one when the box has no P), the new bytes
//     as P.part and checked; P is deleted, stored anew and checked; P.copy
//     and P.part are deleted.
// A refusal on the way puts the earlier file back at once. A lost link
// leaves the replacement to the next connection, which settles it from the
// names on the box (BoxLinkSettle.cpp), at once when the box answers again.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/box/detail/LocalFileBytes.h"

using namespace box_detail;

bool CBoxLink::Impl::LinkLostDuring(const std::string& path, std::span<const char> newBytes, bool begun,
                                    bool& linkLost) {
  PendingSwap& memory = m_swaps[path];
  if (begun) memory = {std::string(newBytes.data(), newBytes.size()), SwapOutcome::None};
  else memory = {std::nullopt, SwapOutcome::Undone};  // the job says it failed; the box keeps its file
  m_checkedConnection = 0;
  m_connected = Client().IsConnected();
  linkLost = true;
  return false;
}

bool CBoxLink::Impl::DropAfterSwap(const std::string& path, std::initializer_list<std::string> names,
                                   bool& linkLost) {
  m_swaps.erase(path);
  for (const std::string& name : names) {
    const FtpResult del = Client().Ftp().Delete(name);
    if (del.Ok()) continue;
    // What stays is removed at the next connection, which does not tell the
    // replacement again.
    m_swaps[path] = {std::nullopt, SwapOutcome::Finished};
    if (!LinkTrouble(del)) continue;
    m_checkedConnection = 0;
    m_connected = Client().IsConnected();
    linkLost = true;
    break;
  }
  return true;
}

bool CBoxLink::Impl::SwapByRename(const std::string& path, std::span<const char> bytes, const BoxFolderState& state,
                                  std::string& detail, bool& linkLost) {
  // A refused command costs the connection (libcurl drops it, and a box may
  // refuse the next one for a while): nothing is asked whose refusal the
  // box's state foretells.
  IFtpClient& ftp = Client().Ftp();
  const std::string temp = TempOf(path);
  const std::string backup = BackupOf(path);
  const auto lost = [&](const FtpResult& r, bool begun) {
    Note(detail, r.text);
    return LinkLostDuring(path, bytes, begun, linkLost);
  };
  // A box that refuses the rename: the upload goes, and the copies are made.
  const auto withoutRename = [&] {
    m_noRename = true;
    if (const FtpResult del = DropName(ftp, temp); !del.Ok()) return lost(del, false);
    return SwapByCopy(path, bytes, state, detail, linkLost);
  };

  const FtpResult stored = StoreChecked(Client(), temp, bytes);
  if (!stored.Ok()) {
    if (LinkTrouble(stored)) return lost(stored, false);
    Note(detail, stored.text);
    if (const FtpResult del = DropName(ftp, temp); !del.Ok()) return lost(del, false);
    return false;
  }

  if (!state.file.there()) {
    // Nothing to keep: the new file takes the free name.
    m_swaps[path] = {std::string(bytes.data(), bytes.size()), SwapOutcome::None};
    const FtpResult in = ftp.Rename(temp, path);
    if (LinkTrouble(in)) return lost(in, true);
    m_swaps.erase(path);
    return in.Ok() ? true : withoutRename();
  }

  // The old file steps aside to a free name, the new one takes its name.
  m_swaps[path] = {std::string(bytes.data(), bytes.size()), SwapOutcome::None};
  const FtpResult aside = ftp.Rename(path, backup);
  if (LinkTrouble(aside)) return lost(aside, true);
  if (!aside.Ok()) {
    m_swaps.erase(path);
    return withoutRename();
  }
  const FtpResult in = ftp.Rename(temp, path);
  if (in.Ok()) {
    // The new file is in place: only the backup is left to remove, at the
    // next connection when the link goes now (which says nothing more).
    return DropAfterSwap(path, {backup}, linkLost);
  }
  if (LinkTrouble(in)) return lost(in, true);
  const FtpResult back = ftp.Rename(backup, path);
  if (LinkTrouble(back)) return lost(back, true);
  Note(detail, in.text);
  if (!back.Ok()) {
    // The box keeps both: the next connection finishes the replacement, or
    // else puts the earlier file back.
    Note(detail, "putting the earlier " + path + " back failed: " + back.text + "; it is kept as " + backup);
    m_swaps[path] = {std::nullopt, SwapOutcome::Failed};
    m_checkedConnection = 0;
    return false;
  }
  Note(detail, "the earlier " + path + " was put back");
  m_swaps.erase(path);
  if (const FtpResult del = DropName(ftp, temp); !del.Ok()) return lost(del, false);
  return false;
}

bool CBoxLink::Impl::SwapByCopy(const std::string& path, std::span<const char> bytes, const BoxFolderState& state,
                                std::string& detail, bool& linkLost) {
  IFtpClient& ftp = Client().Ftp();
  const std::string temp = TempOf(path);
  const std::string copy = CopyOf(path);
  const auto lost = [&](const FtpResult& r, bool begun) {
    Note(detail, r.text);
    return LinkLostDuring(path, bytes, begun, linkLost);
  };
  // Removes what the replacement stored so far, the box's file untouched.
  const auto tidy = [&](std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
      if (const FtpResult del = DropName(ftp, name); !del.Ok()) return lost(del, false);
    }
    return false;
  };

  // A checked copy of the earlier file comes first, before any new byte;
  // an empty copy says the box had none.
  const bool had = state.file.there();
  std::string old;
  if (had) {
    const FtpResult read = ReadChecked(Client(), path, state.file.size, old);
    if (LinkTrouble(read)) return lost(read, false);
    if (!read.Ok()) {
      Note(detail, "nothing was replaced: " + read.text);
      return false;
    }
  }
  const FtpResult kept = StoreChecked(Client(), copy, old);
  if (LinkTrouble(kept)) return lost(kept, false);
  if (!kept.Ok()) {
    Note(detail, "nothing was replaced: " + kept.text);
    return tidy({copy});
  }
  const FtpResult stored = StoreChecked(Client(), temp, bytes);
  if (LinkTrouble(stored)) return lost(stored, false);
  if (!stored.Ok()) {
    Note(detail, stored.text);
    return tidy({temp, copy});
  }

  // From here the box's file changes. The box's own program deletes the
  // file before it stores it anew.
  m_swaps[path] = {std::string(bytes.data(), bytes.size()), SwapOutcome::None};
  if (had) {
    if (const FtpResult del = DropName(ftp, path); !del.Ok()) return lost(del, true);
  }
  const FtpResult in = StoreChecked(Client(), path, bytes);
  if (LinkTrouble(in)) return lost(in, true);
  if (in.Ok()) return DropAfterSwap(path, {copy, temp}, linkLost);
  Note(detail, in.text);
  // The box refused the new file: the earlier one goes back.
  const FtpResult back = had ? StoreChecked(Client(), path, old) : DropName(ftp, path);
  if (LinkTrouble(back)) return lost(back, true);
  if (!back.Ok()) {
    // The copy and the upload stay: the next connection finishes the
    // replacement, or else puts the copy back.
    Note(detail, "putting the earlier " + path + " back failed: " + back.text + "; it is kept as " + copy);
    m_swaps[path] = {std::nullopt, SwapOutcome::Failed};
    m_checkedConnection = 0;
    return false;
  }
  if (had) Note(detail, "the earlier " + path + " was put back");
  m_swaps.erase(path);
  return tidy({copy, temp});
}

bool CBoxLink::Impl::ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost) {
  IFtpClient& ftp = Client().Ftp();
  linkLost = false;
  BoxFolderState state;
  if (const FtpResult seen = InspectBoxFile(ftp, path, state); !seen.Ok()) {
    Note(detail, "nothing was replaced: " + seen.text);
    return false;
  }
  // What an earlier replacement left is settled first, by the rules of a
  // connection.
  if (state.Leftovers()) {
    const SettleResult settled = SettleSwap(path, state);
    if (settled.outcome == SwapOutcome::LinkLost || settled.outcome == SwapOutcome::Failed) {
      Note(detail, "nothing was replaced: " + settled.why);
      if (settled.outcome == SwapOutcome::LinkLost) m_checkedConnection = 0;
      return false;
    }
    TellSettled(path, settled);
    if (const FtpResult seen = InspectBoxFile(ftp, path, state); !seen.Ok()) {
      Note(detail, "nothing was replaced: " + seen.text);
      return false;
    }
    // A name the box refuses to remove is not written over by a rename.
    if (state.backup.there()) {
      Note(detail, "nothing was replaced: " + BackupOf(path) + ", left by an earlier replacement, cannot be removed");
      return false;
    }
  }
  // An empty file is no file of the box.
  if (state.file.there() && state.file.size == 0) state.file.is = BoxFileInfo::Is::Missing;
  m_swaps.erase(path);
  return m_noRename ? SwapByCopy(path, bytes, state, detail, linkLost)
                    : SwapByRename(path, bytes, state, detail, linkLost);
}

bool CBoxLink::Impl::ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail) {
  bool linkLost = false;
  if (ReplaceOnce(path, bytes, detail, linkLost)) return true;
  if (!linkLost) return false;
  const auto memory = m_swaps.find(path);
  const bool begun = memory != m_swaps.end() && memory->second.newBytes;
  if (begun) detail = "The link to the box was lost while " + path + " was replaced (" + detail + ")";
  // The next connection settles what the lost link left: now, if the box
  // answers again.
  SwapReport report{path, {}};
  if (!Cancelled() && Connect(ConfigCopy(), &report).ok) {
    const SettleResult& settled = report.result;
    switch (settled.outcome) {
      case SwapOutcome::Finished:
        if (begun) {
          detail.clear();
          return true;
        }
        TellSettled(path, settled);
        return false;
      case SwapOutcome::Undone:
        if (begun) {
          Note(detail, (settled.noFile ? "the box holds no " + path + ", as before" : "the box keeps its earlier " + path) +
                           (settled.why.empty() ? "" : " (" + settled.why + ")"));
        }
        return false;
      case SwapOutcome::Failed:
        Note(detail, settled.why);
        return false;
      case SwapOutcome::None:
        // The box could not be looked at yet: the memory waits for the
        // next connection.
        if (!m_swaps.count(path)) return false;
        break;
      case SwapOutcome::LinkLost:
        break;
    }
  }
  m_connected = Client().IsConnected();
  Note(detail, begun ? "the replacement is finished, or else undone, at the next connection to the box"
                     : "what the upload left on the box beside " + path + " is removed at the next connection");
  return false;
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
  r.detail = ReadLocalFile(page, kMaxKeep, bytes);
  if (!r.detail.empty()) return r;
  if (!ConnectAndReplace(kGuiPath, bytes, r.detail)) return r;
  return {true, "Zr7 Web Based Gui Is Upgraded!", {}, {}};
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

std::future<BoxResult> CBoxLink::Impl::UpgradeFirmware(const std::filesystem::path& package) {
  return Submit([this, package] { return DoUpgradeFirmware(package); });
}

std::future<BoxResult> CBoxLink::Impl::UpgradeGui(const std::filesystem::path& page) {
  return Submit([this, page] { return DoUpgradeGui(page); });
}
