// Uploads to the box: replacing a box file (shared with the start-up file's
// save), the firmware upgrade and the web-page upgrade. Files travel through
// memory; nothing is written beside the program.
//
// A box file P is replaced without a moment in which the box holds neither a
// whole earlier nor a whole new P, and only under names the record of the
// replacement makes the program's own (BoxReplacementRecord.h): the record
// is written first, with the digests of the earlier bytes (read whole) and
// the new ones; then
//   - a box that renames: the new bytes go to P.<token>.part and are
//     checked; P is renamed to P.<token>.old, the upload to P, and the
//     earlier file's name removed;
//   - a box without rename (it refused a rename): a checked copy of P goes
//     to P.<token>.old, the new bytes to P.<token>.part; P is stored anew
//     over itself and checked; the two names are removed. Only where a size
//     the box gave proves the earlier bytes read whole: else nothing is
//     stored over the file.
// An upload is whole only once its bytes are read back and their digest is
// the one sent (BoxFiles.h: CheckOnBox).
// A refusal on the way puts the earlier bytes back under P (the link holds
// them) before the failure is told. Every command goes over the connection
// the replacement began on (ConnectionHold): a lost link or a stop ends
// the job, which says what the box holds, and leaves the replacement in the
// record; the next connection settles it (BoxLinkSettle.cpp) once the box
// there proves itself the replacement's own. After a refusal libcurl may
// connect anew by itself: nothing more is put under P unless the box there
// still holds the replacement's own names (StillTheBox).
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/box/detail/LocalFileBytes.h"

using namespace box_detail;

std::string CBoxLink::Impl::WhereText(const std::string& path, const BoxReplacement& e, SwapWhere where) {
  const std::string beside = e.old ? "the earlier file is whole as " + e.KeepName() + " and the new one as " + e.TempName()
                                   : "the new file is whole as " + e.TempName();
  switch (where) {
    case SwapWhere::Untouched:
      return "the box's " + path + " was not changed";
    case SwapWhere::Moving:
      return "the earlier " + path + " is whole under its name or as " + e.KeepName() + ", the new one as " +
             e.TempName();
    case SwapWhere::Aside:
      return "the box holds no " + path + " under its name for now: " + beside;
    case SwapWhere::Storing:
      return path + " on the box may hold part of the new file: " + beside;
    case SwapWhere::Entering:
      return "the new " + path + " is in place or whole as " + e.TempName() +
             (e.old ? ", the earlier file whole as " + e.KeepName() : std::string());
    case SwapWhere::InPlace:
      break;
  }
  return "the box holds the new " + path;
}

bool CBoxLink::Impl::ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost, SwapWhere& where, std::string& token) {
  CFTPClient& client = Client();
  IFtpClient& ftp = client.Ftp();
  linkLost = false;
  token.clear();
  where = SwapWhere::Untouched;
  const auto lost = [&](const FtpResult& r) {
    Note(detail, r.text);
    m_checkedConnection = 0;
    m_connected = Client().IsConnected();
    linkLost = true;
    return false;
  };

  // A replacement of the same file on this box that the connection could
  // not settle holds the only record of where its files are: it is settled
  // first. One begun on another box does not hold this one up.
  if (const FtpResult who = IdentifyBox(); !who.Ok()) return lost(who);
  // Another run of the program (or another link) at work on this file of a
  // box at this address holds it until it is done: nothing is begun beside
  // it. The claim is held until this try ends, from before the earlier file
  // is read.
  if (!m_record.Claim(path)) {
    Note(detail, !m_record.LockError().empty()
                     ? "nothing was replaced: " + m_record.LockError() +
                           ", so nothing keeps another run of the program from replacing " + path +
                           " at the same time; the box's " + path + " was not changed"
                     : "nothing was replaced: another run of the program is replacing " + path +
                           " on the box at this address now; the box's " + path + " was not changed by this one");
    return false;
  }
  struct Unclaim {
    BoxReplacementRecord& record;
    const std::string& path;
    ~Unclaim() { record.Unclaim(path); }
  } unclaim{m_record, path};
  // What other runs wrote into the record since this connection read it.
  if (const std::string why = m_record.Load(); !why.empty()) {
    Note(detail, "nothing was replaced: the record of the replacements cannot be read (" + why +
                     "); it is set aside at the next connection to the box");
    m_checkedConnection = 0;
    return false;
  }
  // The connection the replacement goes over (BoxFiles.h, ConnectionHold).
  uint64_t connection = ftp.Connections();
  if (PendingHere(path)) {
    Note(detail, "nothing was replaced: an earlier replacement of " + path +
                     " is not settled yet; it is looked at again at the next connection to the box");
    return false;
  }

  // The earlier file, read whole: its digest goes into the record, and its
  // bytes back under the name should the new ones not take it.
  std::optional<std::string> old;
  bool oldProven = false;
  if (const FtpResult read = ReadWhole(client, path, old, &oldProven); !read.Ok()) {
    if (LinkTrouble(read)) return lost(read);
    Note(detail, "nothing was replaced: " + read.text);
    return false;
  }
  // The box closed the connection meanwhile and it was made anew: another
  // box may answer at the address now, whose own replacements were not
  // looked at. Nothing is begun on it.
  if (m_checkedConnection != ftp.Connections()) {
    m_checkedConnection = 0;
    Note(detail, "nothing was replaced: the connection to the box was made anew while " + path +
                     " was read; the box is looked at again at the next connection");
    return false;
  }
  // A box without rename has its file stored over: only where the bytes
  // that would go back are proven whole.
  const std::string unproven = "nothing was replaced: the box does not rename, so " + path +
                               " would be stored over, and nothing proves that its earlier bytes were read whole "
                               "(the box gives its size neither by SIZE nor in its listing); the box's " + path +
                               " was not changed";
  if (m_noRename && old && !oldProven) {
    Note(detail, unproven);
    return false;
  }
  BoxReplacement e;
  e.path = path;
  e.token = NewReplacementToken();
  e.box = m_boxSerial;
  token = e.token;
  if (old) e.old = IdOfBytes(*old);
  e.fresh = IdOfBytes(bytes);
  const std::string temp = e.TempName();
  const std::string keep = e.KeepName();
  if (const std::string why = m_record.Put(e); !why.empty()) {
    (void)m_record.Erase(e.token);
    Note(detail, "nothing was replaced: the record of the replacement cannot be written: " + why);
    return false;
  }
  m_here.insert(e.token);
  // Earlier bytes not proven whole are never put back from memory.
  m_swapBytes[e.token] = {oldProven ? old : std::nullopt, std::string(bytes.data(), bytes.size())};
  // Ends a replacement whose file under the name is the earlier one (or,
  // with no earlier file, none): its own names go, and the record.
  // Names the box keeps leave the entry in the record, as done: they are
  // removed at a later connection.
  const auto forget = [&](bool namesLeft) {
    if (namesLeft) {
      BoxReplacement done = e;
      done.stage = BoxReplacement::Stage::Done;
      (void)m_record.Put(done);
    } else {
      (void)m_record.Erase(e.token);
    }
    m_swapBytes.erase(e.token);
  };
  // Whether the earlier file's name beside it was written (a copy stored,
  // or the file renamed to it): only names written are removed, and only on
  // the box of the replacement (the record keeps it for that box where
  // another may have answered).
  bool keepWritten = false;
  const auto withdraw = [&]() {
    bool namesLeft = false;
    for (const std::string& name : {temp, keep}) {
      if (name == keep && !keepWritten) continue;
      bool left = false;
      if (const FtpResult del = RemoveOwnName(e, name, connection, left); !del.Ok()) return lost(del);
      if (left) Note(detail, "the box refused to remove " + name + " of the replacement; that is tried again at the next connection to the box");
      namesLeft = namesLeft || left;
    }
    forget(namesLeft);
    return false;
  };

  // The new bytes beside the file, and on a box without rename a copy of
  // the earlier ones: the box's file is untouched until both are whole.
  const auto storeBeside = [&](const std::string& name, const std::string& what, std::span<const char> b) {
    const FtpResult stored = StoreChecked(client, name, b);
    if (stored.Ok()) return true;
    if (LinkTrouble(stored)) return lost(stored);
    Note(detail, stored.text);
    Note(detail, "nothing was replaced (" + what + ")");
    return withdraw();
  };
  if (!storeBeside(temp, "the box did not take the new file", bytes)) return false;
  if (m_noRename && old) {
    keepWritten = true;
    if (!storeBeside(keep, "the box did not take a copy of the earlier file", *old)) return false;
  }

  // From here the file under the name changes.
  e.stage = BoxReplacement::Stage::Swap;
  if (const std::string why = m_record.Put(e); !why.empty()) {
    Note(detail, "nothing was replaced: the record of the replacement cannot be written: " + why);
    return withdraw();
  }
  bool inPlace = false;
  bool aside = false;
  bool renamedIn = false;
  if (!m_noRename) {
    if (old) {
      where = SwapWhere::Moving;
      const FtpResult moved = ftp.Rename(path, keep);
      if (LinkTrouble(moved)) return lost(moved);
      if (moved.Ok()) {
        aside = true;
        keepWritten = true;
        where = SwapWhere::Aside;
      } else {
        // A box without rename: the earlier bytes are copied beside it.
        m_noRename = true;
        where = SwapWhere::Untouched;
        if (!oldProven) {
          Note(detail, unproven);
          return withdraw();
        }
        if (FtpResult why; !StillTheBox(e, connection, why)) return lost(why);
        keepWritten = true;
        if (!storeBeside(keep, "the box did not take a copy of the earlier file", *old)) return false;
      }
    }
    if (!m_noRename) {
      where = SwapWhere::Entering;
      const FtpResult in = ftp.Rename(temp, path);
      if (LinkTrouble(in)) return lost(in);
      inPlace = in.Ok();
      renamedIn = inPlace;
    }
  }
  if (!inPlace) {
    where = SwapWhere::Storing;
    FtpResult in = StoreChecked(client, path, bytes);
    // A transfer the box broke off (426) with the link still there is a
    // refusal: the earlier bytes go back at once.
    if (in.status == FtpStatus::Failed && Client().Connect(ConfigCopy().settings).Ok()) in.status = FtpStatus::Refused;
    if (LinkTrouble(in)) return lost(in);
    if (!in.Ok()) {
      // The box did not take the new file: the earlier one goes back under
      // its name (or, where there was none, the name is freed) before the
      // failure is told.
      Note(detail, in.text);
      // Only on the box that holds the replacement's names.
      if (FtpResult why; !StillTheBox(e, connection, why)) return lost(why);
      FtpResult back{FtpStatus::Ok, 0, {}};
      if (old && aside) back = ftp.Rename(keep, path);
      if (old && oldProven && (!aside || !back.Ok()) && !LinkTrouble(back)) back = StoreChecked(client, path, *old);
      if (!old) back = FreeName(ftp, path);
      if (back.status == FtpStatus::Failed && Client().Connect(ConfigCopy().settings).Ok()) back.status = FtpStatus::Refused;
      if (LinkTrouble(back)) return lost(back);
      if (!back.Ok()) {
        Note(detail, (old ? "putting the earlier " + path + " back" : "freeing " + path + " again") + " failed: " +
                         back.text + "; " + WhereText(path, e, where) +
                         "; the replacement is finished, or else undone, at the next connection to the box");
        m_checkedConnection = 0;
        m_told[e.token] = SwapOutcome::Failed;
        return false;
      }
      Note(detail, old ? "the earlier " + path + " was put back" : "the box holds no " + path + ", as before");
      return withdraw();
    }
  }

  // The new file is in place: the replacement's own names go.
  where = SwapWhere::InPlace;
  std::string leftover;
  for (const std::string& name : {temp, keep}) {
    if ((name == temp && renamedIn) || (name == keep && !keepWritten)) continue;
    bool left = false;
    const FtpResult del = RemoveOwnName(e, name, connection, left);
    if (LinkTrouble(del)) {
      // The next connection finds the new file in place and removes them.
      m_told[e.token] = SwapOutcome::Finished;
      m_checkedConnection = 0;
      m_connected = Client().IsConnected();
      return true;
    }
    if (left) leftover += (leftover.empty() ? "" : ", ") + name;
  }
  // The box shows the new file whole: the replacement is finished, and its
  // entry goes whatever names the box keeps (they can change nothing now).
  if (!leftover.empty())
    Note(detail, "the box refused to remove " + leftover + " of the replacement; it stays on the box beside the new " + path);
  forget(false);
  return true;
}

bool CBoxLink::Impl::ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail) {
  // Every command of the replacement goes over the connection it began on:
  // once that is gone, whatever answers at the address is another look at
  // the box (which may be another box), which only the settling at the next
  // connection takes, after it has proved the box the replacement's own.
  const ConnectionHold hold(Client().Ftp());
  bool linkLost = false;
  SwapWhere where = SwapWhere::Untouched;
  std::string why;
  std::string token;
  if (ReplaceOnce(path, bytes, why, linkLost, where, token)) {
    detail = why;
    return true;
  }
  const BoxReplacement* entry = token.empty() ? nullptr : m_record.Find(token);
  if (linkLost) {
    m_checkedConnection = 0;
    m_connected = Client().IsConnected();
  }
  if (linkLost && !entry) {
    detail = Cancelled() ? "Stopped before anything was stored: the box's " + path + " was not changed"
                         : "The link to the box was lost before anything was stored (" + why + "): the box's " + path +
                               " was not changed";
    return false;
  }
  if (!linkLost) {
    Note(detail, why);
    return false;
  }
  const BoxReplacement e = *entry;
  const std::string state = WhereText(path, e, where);
  const std::string rest = where == SwapWhere::Untouched
                               ? "; what was stored beside it is removed at the next connection to the box"
                               : "; the replacement is finished, or else undone, at the next connection to the box";
  // Stopped: the user hears at once what the box holds.
  detail = (Cancelled() ? "Stopped while " + path + " was replaced: "
                        : "The link to the box was lost while " + path + " was replaced (" + why + "): ") +
           state + rest;
  return false;
}

BoxResult CBoxLink::Impl::DoUpgradeFirmware(const std::filesystem::path& package) {
  // Checked before anything is sent: the box keeps its firmware.
  std::vector<uint8_t> image;
  if (std::string why = UnpackFirmwarePackage(package, image); !why.empty())
    return {false, "Firmware File Is Corrupted!", std::move(why), {}};
  BoxResult r{false, "Failed to Upgrade Zr7!", {}, {}};
  if (!ConnectAndReplace(kFirmwarePath, image, r.detail)) return r;
  return {true, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!", r.detail, {}};
}

BoxResult CBoxLink::Impl::DoUpgradeGui(const std::filesystem::path& page) {
  BoxResult r{false, "Failed to Upgrade Zr7 Gui!", {}, {}};
  std::vector<uint8_t> bytes;
  r.detail = ReadLocalFile(page, kMaxKeep, bytes);
  if (!r.detail.empty()) return r;
  if (!ConnectAndReplace(kGuiPath, bytes, r.detail)) return r;
  return {true, "Zr7 Web Based Gui Is Upgraded!", r.detail, {}};
}

bool CBoxLink::Impl::ConnectAndReplace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& detail) {
  const BoxResult conn = Connect(ConfigCopy());
  if (!conn.ok) {
    detail = conn.detail;
    if (Cancelled()) {
      detail = "Stopped before anything was stored: the box's " + path + " was not changed" +
               (conn.detail.rfind("stopped while", 0) == 0 ? "; " + conn.detail : std::string());
    }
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
