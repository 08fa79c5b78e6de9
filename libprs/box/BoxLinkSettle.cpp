// Settling a replacement of a box file that was left half done: by a lost
// link, a stop, or the end of the program (a crash or a flat battery
// included). After each logon, before anything else, the link reads its
// record of the replacements it began (BoxReplacementRecord.h); for each,
// it asks the box what the file's name and the replacement's own two names
// hold (by SIZE, and by reading a file whose size is one of the recorded
// ones, to compare its digest), plans (BoxSettlePlan.h) and carries the
// plan out. A name the record does not name is never looked at, and a file
// is taken as missing only where the box says so. A replacement is settled
// only on the box it was begun on (WhoseEntry): the boxes of a survey
// answer at one address.
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/box/detail/BoxSettlePlan.h"
#include "platform/ftp/FtpListParser.h"

using namespace box_detail;

namespace {

using Outcome = SwapOutcome;

// What a box name holds against the record: by SIZE (550: absent), then
// by the digest of its bytes (read into bytes when asked for): the bytes
// decide, a size only explains (a box's SIZE may be off). Returns the link
// trouble that ended the look; why gets the cause of an Unknown.
FtpResult Look(CFTPClient& client, const std::string& name, const BoxReplacement& e, Held& held,
               std::optional<std::string>* bytes, std::string& why, const std::function<bool()>& linkAlive) {
  held = Held::Unknown;
  int64_t size = -1;
  const FtpResult sized = client.Ftp().Size(name, size);
  if (LinkTrouble(sized)) return sized;
  bool listed = false;
  if (SaysAbsent(sized)) {
    // A box may answer 550 for a file it is still writing, or give the
    // answer of before the file's last change: a name its listing shows is
    // there, and is read.
    if (const FtpResult l = Listed(client.Ftp(), name, listed); LinkTrouble(l)) return l;
    if (!listed) {
      held = Held::Absent;
      return {FtpStatus::Ok, 0, {}};
    }
  }
  if (!sized.Ok()) size = -1;
  if (size > static_cast<int64_t>(kMaxKeep)) {
    held = Held::Other;
    return {FtpStatus::Ok, 0, {}};
  }
  std::string got;
  const FtpResult read = client.ReadSmallFile(name, got, kMaxKeep + 1, false);  // sizes checked here
  // A file the box breaks off every time is unknown, as long as the link
  // itself is there.
  if (read.status == FtpStatus::Aborted || (read.status == FtpStatus::Failed && !linkAlive())) return read;
  if (size < 0 && !listed && SaysAbsent(read)) {
    held = Held::Absent;
    return {FtpStatus::Ok, 0, {}};
  }
  if (!read.Ok()) {
    why = read.text;
    return {FtpStatus::Ok, 0, {}};
  }
  const BoxBytesId id = IdOfBytes(got);
  if (id == e.fresh || (e.old && id == *e.old)) {
    held = id == e.fresh ? Held::New : Held::Old;
    if (bytes) *bytes = std::move(got);
    return {FtpStatus::Ok, 0, {}};
  }
  if (size >= 0 && static_cast<int64_t>(got.size()) != size) {
    // A SIZE may run one change behind: a listing that gives what arrived
    // proves it whole.
    int64_t listedSize = -1;
    if (const FtpResult l = ListedSize(client.Ftp(), name, listedSize); LinkTrouble(l)) return l;
    if (listedSize == static_cast<int64_t>(got.size())) size = listedSize;
  }
  if (size >= 0 && static_cast<int64_t>(got.size()) != size) {
    why = "RETR " + name + ": " + std::to_string(got.size()) + " of " + std::to_string(size) + " bytes arrived";
    return {FtpStatus::Ok, 0, {}};
  }
  held = Held::Other;
  if (bytes) *bytes = std::move(got);
  return {FtpStatus::Ok, 0, {}};
}

}  // namespace

SettleResult CBoxLink::Impl::SettleSwap(const BoxReplacement& e) {
  CFTPClient& client = Client();
  IFtpClient& ftp = client.Ftp();
  const std::string& path = e.path;
  const std::string temp = e.TempName();
  const std::string keep = e.KeepName();
  // Only bytes held for this very replacement: another one of the same path
  // (on another box) holds other bytes.
  const auto memory = m_swapBytes.find(e.token);
  const SwapBytes* inMemory = memory != m_swapBytes.end() ? &memory->second : nullptr;
  SettleResult res;
  res.noFile = !e.old;
  const auto gone = [&](const FtpResult& r) {
    res.outcome = Outcome::LinkLost;
    res.why = r.text;
    return res;
  };
  // The connection of the box that proved itself the replacement's own
  // (WhoseEntry, just before): what the box holds is looked at, and
  // anything changed, over it or over one made since to a box that proves
  // itself the same (a refusal may have made libcurl connect anew, and
  // another box may answer at the address).
  uint64_t connection = ftp.Connections();
  // The replacement's own names go, on that box only; the record keeps the
  // entry (as done) until the box is seen without them.
  const auto dropOwnNames = [&](bool tempThere, bool keepThere) -> FtpResult {
    for (const auto& [name, there] : {std::pair{temp, tempThere}, std::pair{keep, keepThere && e.old.has_value()}}) {
      if (!there) continue;
      bool left = false;
      const FtpResult del = RemoveOwnName(e, name, connection, left);
      if (LinkTrouble(del)) return del;
      if (left) res.leftover += (res.leftover.empty() ? "" : ", ") + name;
    }
    return {FtpStatus::Ok, 0, {}};
  };
  const auto keepDone = [&] {
    BoxReplacement done = e;
    done.stage = BoxReplacement::Stage::Done;
    (void)m_record.Put(done);
    m_swapBytes.erase(e.token);
  };
  if (e.stage == BoxReplacement::Stage::Done) {
    // Settled before: only its own names were left to go, and this is their
    // second try. The entry goes either way: names the box still keeps can
    // change nothing, and are named once more.
    if (const FtpResult r = dropOwnNames(true, true); !r.Ok()) return gone(r);
    res.outcome = Outcome::None;
    res.quiet = res.leftover.empty();
    (void)m_record.Erase(e.token);
    m_told.erase(e.token);
    m_swapBytes.erase(e.token);
    return res;
  }

  const BoxLinkSettings settings = ConfigCopy().settings;
  // Whether the box can still be talked to: over the connection the look
  // began on, or over a new one where the box proves itself this
  // replacement's own again (another box may answer at the address now).
  const auto linkAlive = [&] {
    if (Cancelled()) return false;
    if (client.Connect(settings).Ok()) return true;
    if (!ProvenAgain(e)) return false;
    connection = ftp.Connections();
    return true;
  };
  // What the box holds.
  SettleSeen seen;
  std::optional<std::string> fileBytes;
  std::optional<std::string> tempBytes;
  std::optional<std::string> keepBytes;
  std::string why;
  if (const FtpResult r = Look(client, path, e, seen.file, &fileBytes, why, linkAlive); !r.Ok()) return gone(r);
  if (const FtpResult r = Look(client, temp, e, seen.temp, &tempBytes, why, linkAlive); !r.Ok()) return gone(r);
  seen.keep = Held::Absent;  // no earlier file: the name was never used
  if (e.old) {
    if (const FtpResult r = Look(client, keep, e, seen.keep, &keepBytes, why, linkAlive); !r.Ok()) return gone(r);
  }
  seen.newInMemory = inMemory != nullptr;
  seen.oldInMemory = inMemory && inMemory->old;
  if (seen.file == Held::Other) {
    // A store of the program's own cut short holds the first bytes of the
    // new file, or of the earlier one being put back. (An empty file is
    // what a store cut before its first byte leaves.)
    const std::string* fresh = inMemory ? &inMemory->fresh : seen.temp == Held::New ? &*tempBytes : nullptr;
    const std::string* earlier = inMemory && inMemory->old ? &*inMemory->old
                                 : seen.keep == Held::Old   ? &*keepBytes
                                                            : nullptr;
    const auto begins = [&](const std::string* whole) {
      return whole && fileBytes && fileBytes->size() < whole->size() &&
             whole->compare(0, fileBytes->size(), *fileBytes) == 0;
    };
    if (begins(fresh) || begins(earlier)) {
      seen.partOfNew = PartOfNew::Yes;
    } else if (fresh) {
      seen.partOfNew = PartOfNew::No;
    } else {
      seen.partOfNew = seen.temp == Held::Unknown ? PartOfNew::CannotTell : PartOfNew::No;
    }
  }
  // Nothing is decided from a look that another box may have answered.
  const auto sameBox = [&]() -> FtpResult {
    FtpResult why{FtpStatus::Ok, 0, {}};
    if (!StillTheBox(e, connection, why)) return why;
    return {FtpStatus::Ok, 0, {}};
  };
  if (const FtpResult r = sameBox(); !r.Ok()) return gone(r);
  res.found = path + ": " + HeldText(seen.file) + ", " + temp + ": " + HeldText(seen.temp) +
              (e.old ? ", " + keep + ": " + HeldText(seen.keep) : std::string());
  if (!why.empty()) res.found += " (" + why + ")";

  const SettlePlan plan = PlanSettle(e, seen);
  res.why = plan.why;

  // Carries a move out: the bytes of a source under the name, by a rename
  // where the name is free and the box renames, else as a checked store.
  // Returns link trouble, or a refusal with why.
  bool nameFree = seen.file == Held::Absent;
  const auto carry = [&](const SettleMove& move, bool putNew) -> FtpResult {
    if (move.clear) {
      // A store that failed may have left bytes under the name: the box
      // says whether the name is free.
      const FtpResult freed = FreeName(ftp, path);
      if (freed.Ok()) nameFree = true;
      return freed;
    }
    if (move.from == Source::None) return {FtpStatus::Ok, 0, {}};
    const std::string& from = move.from == Source::Temp ? temp : keep;
    if (move.from != Source::Memory && nameFree && !m_noRename) {
      const FtpResult renamed = ftp.Rename(from, path);
      if (renamed.Ok() || LinkTrouble(renamed)) {
        if (renamed.Ok()) nameFree = false;
        return renamed;
      }
    }
    std::string bytes;
    if (move.from == Source::Memory) {
      bytes = putNew ? inMemory->fresh : *inMemory->old;
    } else if (move.from == Source::Temp && tempBytes) {
      bytes = *tempBytes;
    } else {
      std::optional<std::string> read;
      const FtpResult r = ReadWhole(client, from, read);
      if (!r.Ok()) return r;
      if (!read) return Refusal(from + " is gone");
      bytes = std::move(*read);
      const BoxBytesId want = move.from == Source::Temp ? e.fresh : *e.old;
      if (IdOfBytes(bytes) != want) return Refusal(from + " changed while it was read");
    }
    const FtpResult stored = StoreChecked(client, path, bytes);
    if (stored.Ok()) nameFree = false;
    return stored;
  };

  // A transfer the box broke off with the link still there is a refusal of
  // that step, never a lost link: a file the box cannot take or send must
  // not stop every connection.
  const auto refusedUnlessGone = [&](FtpResult r) {
    if (r.status == FtpStatus::Failed && linkAlive()) r.status = FtpStatus::Refused;
    return r;
  };
  bool settled = false;
  bool forget = plan.forget;
  switch (plan.aim) {
    case SettleAim::Finish:
    case SettleAim::Undo: {
      if (const FtpResult r = sameBox(); !r.Ok()) return gone(r);
      const FtpResult first = refusedUnlessGone(carry(plan.move, plan.aim == SettleAim::Finish));
      if (LinkTrouble(first)) return gone(first);
      res.outcome = plan.aim == SettleAim::Finish ? Outcome::Finished : Outcome::Undone;
      res.asBefore = plan.aim == SettleAim::Undo && plan.move == SettleMove{};
      if (first.Ok()) {
        settled = true;
      } else if (plan.undo) {
        if (const FtpResult r = sameBox(); !r.Ok()) return gone(r);
        const FtpResult back = refusedUnlessGone(carry(*plan.undo, false));
        if (LinkTrouble(back)) return gone(back);
        res.why = first.text;
        if (back.Ok()) {
          res.outcome = Outcome::Undone;
          settled = true;
        } else {
          res.outcome = Outcome::Failed;
          res.why = first.text + "; putting the earlier " + path + " back failed: " + back.text;
        }
      } else {
        res.outcome = Outcome::Failed;
        res.why = first.text;
      }
      break;
    }
    case SettleAim::Changed:
      res.outcome = Outcome::Changed;
      settled = true;
      break;
    case SettleAim::Lost:
      res.outcome = Outcome::Lost;
      break;
    case SettleAim::Wait:
      res.outcome = Outcome::Waiting;
      break;
  }

  if (settled && plan.dropOwnNames) {
    if (const FtpResult r = dropOwnNames(seen.temp != Held::Absent, false); !r.Ok()) return gone(r);
    // The earlier file's copy beside the name goes last, and the outcome is
    // told, only once the box shows the name settled as it was seen: a box
    // may still be carrying out a step of an earlier run (its connection
    // gone) after the look, and that copy may then be the only whole
    // earlier file.
    Held now = Held::Unknown;
    std::string nowWhy;
    if (const FtpResult r = Look(client, path, e, now, nullptr, nowWhy, linkAlive); !r.Ok()) return gone(r);
    const Held want = res.outcome == Outcome::Finished ? Held::New
                      : res.outcome == Outcome::Undone ? (e.old ? Held::Old : Held::Absent)
                                                        : seen.file;
    if (now != want) {
      settled = false;
      forget = false;
      res.outcome = Outcome::Waiting;
      res.leftover.clear();
      res.why = path + " changed while the replacement was settled (now: " + HeldText(now) + ")";
      res.found = path + ": " + HeldText(now);
    } else if (const FtpResult r = dropOwnNames(false, seen.keep != Held::Absent); !r.Ok()) {
      return gone(r);
    }
  }
  const std::string& toldKey = e.token;
  res.quiet = m_told.count(toldKey) && m_told[toldKey] == res.outcome;
  // A plan whose steps failed stays in the record: it is tried again. One
  // settled whose own names the box still holds stays as done, for one more
  // try (a box may refuse to remove a file it is still writing), unless the
  // box shows the new file whole: that one is finished.
  if (settled && !res.leftover.empty() && res.outcome != Outcome::Finished) {
    keepDone();
    m_told[toldKey] = res.outcome;
  } else if (settled || (forget && res.outcome != Outcome::Failed)) {
    (void)m_record.Erase(e.token);
    m_swapBytes.erase(e.token);
    m_told.erase(toldKey);
  } else {
    m_told[toldKey] = res.outcome;
  }
  return res;
}

void CBoxLink::Impl::TellSettled(const BoxReplacement& entry, const SettleResult& settled) {
  if (settled.quiet) return;
  const std::string& path = entry.path;
  const std::string what = "The replacement of " + path + " that was left half done";
  const std::string why = settled.why.empty() ? "" : " (" + settled.why + ")";
  const std::string found = " Found on the box: " + settled.found + ".";
  const std::string left =
      settled.leftover.empty() ? ""
      : settled.outcome == Outcome::Finished
          ? " The box refused to remove " + settled.leftover + " of the replacement; it stays on the box."
          : " The box refused to remove " + settled.leftover +
                " of the replacement for now; that is tried again at the next connection to the box.";
  switch (settled.outcome) {
    case Outcome::Finished:
      AddNotice(what + " was finished: the box holds the new file." + left +
                (path == kFirmwarePath ? " Shutdown Zr7 and Restart Zr7 to Finish Upgrade!" : ""));
      break;
    case Outcome::Undone:
      AddNotice(what + " was undone: the box holds " +
                (settled.noFile ? "no " + path + ", as before" : std::string("its earlier file")) + why + "." + left);
      break;
    case Outcome::Changed:
      AddNotice(what + " was given up: " + settled.why + ", so the box's file stays as it is." + found +
                " The replacement's own files were removed." + left);
      break;
    case Outcome::Failed:
      AddNotice(what + " could not be finished or undone: " + settled.why + "." + found +
                " It is tried again at the next connection to the box.");
      break;
    case Outcome::Lost:
      AddNotice(what + " could not be finished or undone: " + settled.why + "." + found +
                " Nothing on the box was changed.");
      break;
    case Outcome::Waiting:
      AddNotice(what + " cannot be settled now: " + settled.why + "." + found +
                " It is looked at again at the next connection to the box.");
      break;
    case Outcome::Elsewhere:
    case Outcome::Unproven:
      AddNotice(what + " " + settled.why + ".");
      break;
    case Outcome::None:
      // A settled replacement's own names, tried a second time.
      if (!settled.leftover.empty())
        AddNotice("The box still refuses to remove " + settled.leftover + ", what a replacement of " + path +
                  " left beside it; it stays on the box and is not tried again.");
      break;
    case Outcome::LinkLost:
      break;
  }
}

FtpResult CBoxLink::Impl::IdentifyBox() {
  IFtpClient& ftp = Client().Ftp();
  if (m_serialConnection != 0 && m_serialConnection == ftp.Connections()) return {FtpStatus::Ok, 0, {}};
  const FtpResult r = BoxSerial(ftp, ConfigCopy().remoteFolder, m_boxSerial, m_boxSerialWhy);
  m_serialConnection = r.Ok() ? ftp.Connections() : 0;
  return r;
}

SettleResult CBoxLink::Impl::WhoseEntry(const BoxReplacement& e, bool& here) {
  here = false;
  SettleResult res;
  const std::string begun = e.box.empty() ? "on a box that did not name itself" : "on box " + e.box;
  // Only the replacement's own names, made with its random token, belong
  // to one box. TS names do not (a card swapped, files put back): the
  // serial they show may only rule a box out where it holds none of them.
  std::vector<std::string> names{e.TempName()};
  if (e.old) names.push_back(e.KeepName());
  bool cannotTell = false;
  for (const std::string& name : names) {
    NameHeld held = NameHeld::CannotTell;
    if (const FtpResult r = HoldsName(Client().Ftp(), name, held); !r.Ok()) {
      res.outcome = Outcome::LinkLost;
      res.why = r.text;
      return res;
    }
    if (held == NameHeld::Yes) {
      here = true;
      return res;
    }
    cannotTell = cannotTell || held == NameHeld::CannotTell;
  }
  const bool otherSerial = !e.box.empty() && !m_boxSerial.empty() && e.box != m_boxSerial;
  if (otherSerial) {
    res.outcome = Outcome::Elsewhere;
    res.why = "on box " + e.box + " is settled at a connection to that box: this is box " + m_boxSerial +
              ", and nothing on it was changed";
    return res;
  }
  const std::string heldText = names.size() == 1 ? names[0] : names[0] + " or " + names[1];
  // A replacement that never came past storing its own names changed no
  // box's file, and one settled before has only its names left: where this
  // box shows none of them, nothing is said. It stays in the record for the
  // box that holds them (they are removed there).
  if (!cannotTell && e.stage != BoxReplacement::Stage::Swap) {
    res.outcome = Outcome::Unproven;
    res.quiet = true;
    return res;
  }
  if (cannotTell) {
    res.outcome = Outcome::Unproven;
    res.why = begun + " cannot be settled on this box now: the box does not tell whether it holds " + heldText +
              " (it answers SIZE for neither, and its listing does not show them), so nothing on it was changed. "
              "It is looked at again at the next connection to the box";
    return res;
  }
  // Past the last step none of the names remain: the box whose file is the
  // new one is where it ended (and nothing is left to change there).
  // (A replacement settled before, whose own names alone were left, is
  // known by them only: a box that holds none of them may be another one.)
  if (e.stage == BoxReplacement::Stage::Swap) {
    std::string got;
    int64_t size = -1;
    const FtpResult sized = Client().Ftp().Size(e.path, size);
    if (LinkTrouble(sized)) {
      res.outcome = Outcome::LinkLost;
      res.why = sized.text;
      return res;
    }
    // The bytes decide: a SIZE may be off, and a box without SIZE gives
    // none (no SIZE before the read either, which such a box cannot answer).
    if (!sized.Ok() || size <= static_cast<int64_t>(kMaxKeep)) {
      const FtpResult read = Client().ReadSmallFile(e.path, got, kMaxKeep + 1, false);
      // A read the box broke off with the link still there proves nothing
      // either way; a lost link ends the look.
      if (read.status == FtpStatus::Aborted || (read.status == FtpStatus::Failed && !Client().Ftp().Ready().Ok())) {
        res.outcome = Outcome::LinkLost;
        res.why = read.text;
        return res;
      }
      if (read.Ok() && IdOfBytes(got) == e.fresh) {
        here = true;
        return res;
      }
    }
  }
  res.outcome = Outcome::Unproven;
  const std::string self = m_boxSerial.empty() ? "this box does not name itself (" + m_boxSerialWhy + ")"
                                               : "this is box " + m_boxSerial;
  res.why = begun + " cannot be settled on this box: " + self + " and holds " +
            (names.size() == 1 ? "no " + names[0] : "neither " + names[0] + " nor " + names[1]) +
            ", so nothing on it was changed. It is settled at a connection to the box it was begun on";
  return res;
}

bool CBoxLink::Impl::StillTheBox(const BoxReplacement& e, uint64_t& connection, FtpResult& why) {
  IFtpClient& ftp = Client().Ftp();
  if (ftp.Connections() == connection) return true;
  bool here = false;
  const SettleResult who = WhoseEntry(e, here);
  if (who.outcome == Outcome::LinkLost) {
    why = {FtpStatus::Failed, 0, who.why};
    return false;
  }
  if (!here) {
    why = {FtpStatus::Failed, 0,
           "the connection to the box was made anew, and the box that answers now holds none of the replacement's "
           "own names"};
    return false;
  }
  connection = ftp.Connections();
  return true;
}

FtpResult CBoxLink::Impl::RemoveOwnName(const BoxReplacement& e, const std::string& name, uint64_t& connection,
                                        bool& left) {
  left = false;
  if (FtpResult why; !StillTheBox(e, connection, why)) return why;
  const FtpResult removed = RemoveName(Client().Ftp(), name, left);
  if (!removed.Ok()) return removed;
  // What the box said of the name is of this box only where no new
  // connection was made meanwhile.
  if (Client().Ftp().Connections() != connection)
    return {FtpStatus::Failed, 0, "the connection to the box was made anew while " + name + " was removed"};
  return removed;
}

bool CBoxLink::Impl::ProvenAgain(const BoxReplacement& e) {
  IFtpClient& ftp = Client().Ftp();
  ftp.HoldConnection(false);
  const bool made = Client().Connect(ConfigCopy().settings).Ok();
  ftp.HoldConnection(true);
  if (!made || Cancelled() || !IdentifyBox().Ok()) return false;
  bool here = false;
  (void)WhoseEntry(e, here);
  return here;
}

bool CBoxLink::Impl::TellLeftFiles(std::string& detail) {
  // Names of replacements other runs of the program began since the record
  // was read are theirs.
  (void)m_record.Load();
  IFtpClient& ftp = Client().Ftp();
  std::map<std::string, std::set<std::string>> folders;  // folder -> names listed
  for (const char* path : {kFirmwarePath, kGuiPath, kStartUpPath}) folders[FolderOf(path)];
  for (auto& [folder, names] : folders) {
    std::string raw;
    const FtpResult listed = ftp.List(folder, raw);
    if (LinkTrouble(listed)) {
      Note(detail, listed.text);
      return false;
    }
    names = ListedFileNames(raw);
  }
  for (const char* path : {kFirmwarePath, kGuiPath, kStartUpPath}) {
    const std::set<std::string>& names = folders[FolderOf(path)];
    const std::string name = NameOf(path);
    if (names.count(name) || m_record.ClaimedElsewhere(path)) continue;
    // NAME.<8 hex digits>.old or .part, of no replacement the record knows.
    std::vector<std::string> keeps;
    std::vector<std::string> parts;
    for (const std::string& n : names) {
      if (n.size() < name.size() + 10 || n.compare(0, name.size() + 1, name + ".") != 0) continue;
      const std::string token = n.substr(name.size() + 1, 8);
      const std::string rest = n.substr(name.size() + 9);
      if (rest != ".old" && rest != ".part") continue;
      if (!std::all_of(token.begin(), token.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
        continue;
      if (m_record.Find(token)) continue;
      (rest == ".old" ? keeps : parts).push_back(FolderOf(path) + n);
    }
    if (keeps.empty() && parts.empty()) continue;
    // A listing that does not show the file proves nothing alone: the box
    // says so by SIZE, or (a box without SIZE) by a listing it is read whole.
    NameHeld file = NameHeld::CannotTell;
    if (const FtpResult r = HoldsName(ftp, path, file); LinkTrouble(r)) {
      Note(detail, r.text);
      return false;
    }
    if (file != NameHeld::No) continue;
    std::string held;
    for (const std::vector<std::string>* list : {&keeps, &parts}) {
      for (const std::string& n : *list) held += (held.empty() ? "" : ", ") + n;
    }
    AddNotice("The box holds no " + std::string(path) + " under its name, but holds " + held +
              ": what a replacement left that was begun by another computer, or whose record was lost. " +
              (keeps.empty() ? "No earlier file of it is kept there"
                             : "Its earlier file is " + keeps.front() + (keeps.size() > 1 ? " or another .old name" : "")) +
              ". Nothing on the box was changed: this program cannot prove those files its own.");
  }
  return true;
}

bool CBoxLink::Impl::PendingHere(const std::string& path) const {
  for (const auto& [token, e] : m_record.Entries()) {
    if (e.path != path) continue;
    if (e.stage == BoxReplacement::Stage::Done) continue;  // settled: its names only are left
    if (m_here.count(token)) return true;
  }
  return false;
}

bool CBoxLink::Impl::SettleBoxFiles(std::string& detail, SwapReport* report, bool& settling) {
  m_here.clear();
  settling = false;
  if (const std::string why = m_record.Load(); !why.empty()) {
    // Nothing on the box can be proved the program's own by it: nothing is
    // touched for it. It is kept for the user, out of the way, so that the
    // box's files can be replaced again.
    std::string stuck;
    const std::filesystem::path aside = m_record.SetAside(stuck);
    const std::string head = "The record of the replacements of the box's files cannot be read (" + why + ")";
    if (!aside.empty()) {
      AddNotice(head + ". It was set aside as " + aside.string() +
                " and kept; nothing on the box was changed for the replacements it may name.");
      m_recordTold = false;
    } else {
      if (!m_recordTold)
        AddNotice(head + " and cannot be set aside (" + stuck + "). Nothing on the box was changed for it, and the "
                  "box's files cannot be replaced until it is moved away.");
      m_recordTold = true;
      m_checkedConnection = Client().Ftp().Connections();
      return true;
    }
  } else {
    m_recordTold = false;
  }
  const std::map<std::string, BoxReplacement> entries = m_record.Entries();
  settling = !entries.empty();
  if (!entries.empty()) {
    if (const FtpResult r = IdentifyBox(); !r.Ok()) {
      Note(detail, r.text);
      m_checkedConnection = 0;
      return false;
    }
  }
  bool lockTold = false;
  for (const auto& [token, listed] : entries) {
    // A file another run of the program (or another link) is at work on is
    // left to it; and the entry is taken as the record holds it now.
    if (!m_record.Claim(listed.path)) {
      // Without the record's lock nothing can keep another run off.
      if (!m_record.LockError().empty() && !lockTold) {
        AddNotice("The replacements of the box's files that were left half done cannot be settled now: " +
                  m_record.LockError() + ". Nothing on the box was changed for them; they are looked at again at "
                  "the next connection to the box.");
        lockTold = true;
      }
      continue;
    }
    struct Unclaim {
      BoxReplacementRecord& record;
      const std::string& path;
      ~Unclaim() { record.Unclaim(path); }
    } unclaim{m_record, listed.path};
    if (!m_record.Load().empty() || !m_record.Find(token)) continue;
    const BoxReplacement entry = *m_record.Find(token);
    bool here = false;
    SettleResult settled = WhoseEntry(entry, here);
    if (here) {
      m_here.insert(token);
      settled = SettleSwap(entry);
    } else if (settled.outcome != Outcome::LinkLost) {
      // A settled replacement whose names are left elsewhere changes
      // nothing on this box: nothing to say.
      settled.quiet = settled.quiet || entry.stage == BoxReplacement::Stage::Done ||
                      (m_told.count(token) && m_told[token] == settled.outcome);
      m_told[token] = settled.outcome;
    }
    if (settled.outcome == Outcome::LinkLost) {
      Note(detail, settled.why);
      m_checkedConnection = 0;
      return false;
    }
    if (report && report->token == token) report->result = settled;
    else TellSettled(entry, settled);
  }
  if (!TellLeftFiles(detail)) {
    m_checkedConnection = 0;
    return false;
  }
  m_checkedConnection = Client().Ftp().Connections();
  return true;
}
