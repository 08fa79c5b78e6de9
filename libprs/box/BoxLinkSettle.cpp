// Settling a replacement of a box file that was left half done: by a lost
// link, a stop, or the end of the program (a crash or a flat battery
// included). After each logon, before anything else, the link lists "/" and
// "/ZR/"; the names beside each box file P (detail/BoxFiles.h) tell how far
// its replacement came, and the replacement is finished where the new file
// is known to be whole on the box, else undone:
//
//   names left         what they mean                      settled by
//   P.part             the upload may be cut               removing it (undone)
//   P, P.part          the same, unless P holds its bytes  removing it (undone or finished)
//   P.old              the old P stepped aside, whole      putting it back (undone)
//   P.old, P.part      the new bytes checked, P aside      renaming P.part in (finished)
//   P, P.old           the new P in place                  removing P.old (finished)
//   P.copy             a whole copy, P removed             storing it as P (undone)
//   P, P.copy          the copy being made, P the old one  removing it (undone)
//   P.copy, P.part     both whole, P removed               storing P.part as P (finished)
//   P, P.copy, P.part  P the old one (it equals the copy)  removing the two (undone)
//                      or P being stored anew              storing P.part as P (finished)
//
// An empty P.copy says the box held no P. What cannot be finished is undone;
// what can be neither keeps every name that holds bytes and is told. The
// link's memory of the replacement adds only the new bytes, so that an
// upload the box cannot show whole is done again, and what the user was
// told, so that nothing is told twice.
#include <optional>

#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"

using namespace box_detail;

namespace {

using Outcome = SwapOutcome;

constexpr const char* kBoxFiles[] = {kFirmwarePath, kGuiPath, kStartUpPath};

// Puts the bytes of the box file from under path: by a rename where rename
// is set and path is free (moved tells that from is gone then), else (also
// where the box refuses the rename) as a checked copy, path's bytes removed
// first where it is there.
FtpResult PlaceOnBox(CFTPClient& client, const std::string& from, const BoxFileInfo& info, const std::string& path,
                     bool rename, bool pathThere, bool& moved) {
  moved = false;
  if (rename && !pathThere) {
    const FtpResult renamed = client.Ftp().Rename(from, path);
    moved = renamed.Ok();
    if (renamed.Ok() || LinkTrouble(renamed)) return renamed;
  }
  std::string bytes;
  const FtpResult read = ReadChecked(client, from, info.size, bytes);
  if (!read.Ok()) return read;
  if (pathThere) {
    if (const FtpResult del = DropName(client.Ftp(), path); !del.Ok()) return del;
  }
  return StoreChecked(client, path, bytes);
}

}  // namespace

SettleResult CBoxLink::Impl::SettleSwap(const std::string& path, const BoxFolderState& s) {
  CFTPClient& client = Client();
  const std::string temp = TempOf(path);
  const std::string backup = BackupOf(path);
  const std::string copy = CopyOf(path);
  const auto memory = m_swaps.find(path);
  const std::optional<std::string> newBytes = memory != m_swaps.end() ? memory->second.newBytes : std::nullopt;
  const Outcome told = memory != m_swaps.end() ? memory->second.told : Outcome::None;
  SettleResult res;
  if (!s.Known()) return res;  // the box shows too little to settle anything

  // Each step says false when the link went (res is LinkLost then).
  const auto gone = [&](const FtpResult& r) {
    if (!LinkTrouble(r)) return false;
    res = {Outcome::LinkLost, r.text};
    return true;
  };
  const auto drop = [&](const std::string& name, bool there) {
    if (!there) return true;
    const FtpResult del = client.Ftp().Delete(name);
    if (gone(del)) return false;
    if (!del.Ok()) res.leftover = true;
    return true;
  };
  const auto same = [&](const std::string& a, const BoxFileInfo& ia, const std::string& b, const BoxFileInfo& ib,
                        Same& out) {
    const FtpResult r = SameOnBox(client, a, ia, b, ib, out);
    if (gone(r)) return false;
    if (out == Same::Unknown) res.why = "it cannot be told what " + a + " holds: " + r.text;
    return true;
  };
  const auto done = [&](Outcome outcome, std::string why = {}) {
    res.outcome = outcome;
    res.why = std::move(why);
  };
  const auto undone = [&](bool noFile, std::string why = {}) {
    done(Outcome::Undone, std::move(why));
    res.noFile = noFile;
  };
  // The bytes of from under path; false when the link went, else refused
  // tells why the box did not take them.
  const auto place = [&](const std::string& from, const BoxFileInfo& info, bool rename, bool pathThere,
                         bool& moved, std::optional<std::string>& refused) {
    const FtpResult put = PlaceOnBox(client, from, info, path, rename, pathThere, moved);
    if (gone(put)) return false;
    if (!put.Ok()) refused = put.text;
    return true;
  };
  // What an upload left when it may be cut: it goes, and where the memory
  // holds the new bytes the replacement is made again.
  bool redo = false;

  if (!s.Leftovers()) {
    // Nothing of a replacement is on the box; the memory of one that was
    // left unsaid learns from the file how it ended.
    if (newBytes && told == Outcome::None) {
      Same sm = Same::No;
      if (s.file.there()) {
        const FtpResult r = SameOnBox(client, path, s.file, *newBytes, sm);
        if (gone(r)) return res;
      }
      if (sm == Same::Yes) done(Outcome::Finished);
      else undone(!s.file.there());
    }
    m_swaps.erase(path);
    return res;
  }

  bool moved = false;
  std::optional<std::string> refused;
  if (s.backup.there() && s.copy.there()) {
    done(Outcome::Failed, "the box holds both " + backup + " and " + copy + ", which no replacement leaves");
  } else if (s.backup.there()) {
    // A box that renames: P.old is the whole earlier file, P.part the whole
    // new one, P the new one renamed in.
    if (s.file.there()) {
      Same sm = Same::Yes;
      if (s.temp.there() && !same(path, s.file, temp, s.temp, sm)) return res;
      if (sm != Same::Yes) {
        done(Outcome::Failed, sm == Same::No ? path + " differs from " + temp + " beside " + backup : res.why);
      } else {
        if (!drop(temp, s.temp.there()) || !drop(backup, true)) return res;
        done(Outcome::Finished);
      }
    } else if (s.temp.there()) {
      if (!place(temp, s.temp, true, false, moved, refused)) return res;
      if (!refused) {
        if (!drop(temp, !moved) || !drop(backup, true)) return res;
        done(Outcome::Finished);
      } else {
        const std::string finishing = *refused;
        refused.reset();
        if (!place(backup, s.backup, true, false, moved, refused)) return res;
        if (!refused) {
          if (!drop(backup, !moved) || !drop(temp, true)) return res;
          undone(false, finishing);
        } else {
          done(Outcome::Failed, finishing + "; putting the earlier " + path + " back failed: " + *refused +
                                    "; it is kept as " + backup);
        }
      }
    } else {
      if (!place(backup, s.backup, true, false, moved, refused)) return res;
      if (!refused) {
        if (!drop(backup, !moved)) return res;
        undone(false);
      } else {
        done(Outcome::Failed, "putting the earlier " + path + " back failed: " + *refused + "; it is kept as " + backup);
      }
    }
  } else if (s.copy.there()) {
    // A box without rename: P.copy is a whole copy of the earlier file once
    // P.part is there or P was removed (empty: the box held no P); P.part
    // is whole once P was removed.
    bool hadNone = false;
    const FtpResult seen = EmptyOnBox(client, copy, s.copy, hadNone);
    if (gone(seen)) return res;
    if (!seen.Ok()) {
      done(Outcome::Failed, "it cannot be told what " + copy + " holds: " + seen.text);
    } else if (s.temp.there() && s.file.there()) {
      Same isNew = Same::No;
      Same isOld = Same::No;
      if (!same(path, s.file, temp, s.temp, isNew)) return res;
      if (isNew == Same::No && !hadNone && !same(path, s.file, copy, s.copy, isOld)) return res;
      if (isNew == Same::Yes) {
        if (!drop(copy, true) || !drop(temp, true)) return res;
        done(Outcome::Finished);
      } else if (isNew == Same::Unknown || isOld == Same::Unknown) {
        done(Outcome::Failed, res.why);
      } else if (isOld == Same::Yes) {
        // The earlier file never left: the upload may be cut.
        if (!drop(temp, true) || !drop(copy, true)) return res;
        undone(false, "what was uploaded as " + temp + " may be incomplete");
        redo = true;
      } else {
        // P was being stored anew: the copy and the upload are whole.
        if (!place(temp, s.temp, false, true, moved, refused)) return res;
        if (!refused) {
          if (!drop(copy, true) || !drop(temp, true)) return res;
          done(Outcome::Finished);
        } else {
          const std::string finishing = *refused;
          refused.reset();
          if (hadNone) {
            if (const FtpResult del = DropName(client.Ftp(), path); gone(del)) return res;
          } else if (!place(copy, s.copy, false, true, moved, refused)) {
            return res;
          }
          if (!refused) {
            if (!drop(temp, true) || !drop(copy, true)) return res;
            undone(hadNone, finishing);
          } else {
            done(Outcome::Failed, finishing + "; putting the earlier " + path + " back failed: " + *refused +
                                      "; it is kept as " + copy);
          }
        }
      }
    } else if (s.temp.there()) {
      if (hadNone) {
        // The box held no P: the upload may be cut.
        if (!drop(temp, true) || !drop(copy, true)) return res;
        undone(true, "what was uploaded as " + temp + " may be incomplete");
        redo = true;
      } else {
        if (!place(temp, s.temp, false, false, moved, refused)) return res;
        if (!refused) {
          if (!drop(copy, true) || !drop(temp, true)) return res;
          done(Outcome::Finished);
        } else {
          const std::string finishing = *refused;
          refused.reset();
          if (!place(copy, s.copy, false, false, moved, refused)) return res;
          if (!refused) {
            if (!drop(temp, true) || !drop(copy, true)) return res;
            undone(false, finishing);
          } else {
            done(Outcome::Failed, finishing + "; putting the earlier " + path + " back failed: " + *refused +
                                      "; it is kept as " + copy);
          }
        }
      }
    } else if (s.file.there() || hadNone) {
      // The copy was being made (P is the earlier file), or the box held no P.
      if (!drop(copy, true)) return res;
      undone(!s.file.there());
    } else {
      if (!place(copy, s.copy, false, false, moved, refused)) return res;
      if (!refused) {
        if (!drop(copy, true)) return res;
        undone(false);
      } else {
        done(Outcome::Failed, "putting the earlier " + path + " back failed: " + *refused + "; it is kept as " + copy);
      }
    }
  } else {
    // Only the upload: it may be cut, unless P holds its bytes.
    Same sm = Same::No;
    if (s.file.there() && !same(path, s.file, temp, s.temp, sm)) return res;
    if (!drop(temp, true)) return res;
    if (sm == Same::Yes) {
      done(Outcome::Finished);
    } else {
      undone(!s.file.there(), "what was uploaded as " + temp + " may be incomplete");
      redo = true;
    }
  }

  if (redo && newBytes) {
    // The box is as before the replacement: it is made again from memory.
    m_swaps.erase(path);
    std::string detail;
    bool linkLost = false;
    const bool hadFile = s.file.there();
    if (ReplaceOnce(path, {newBytes->data(), newBytes->size()}, detail, linkLost)) {
      res = {Outcome::Finished};
    } else if (linkLost) {
      res = {Outcome::LinkLost, detail};
      return res;  // ReplaceOnce keeps its memory
    } else {
      res = {Outcome::Undone, detail};
      res.noFile = !hadFile;
    }
  }
  res.quiet = res.outcome == told;
  // Names the box keeps (it refused to remove one, or nothing could be
  // made of them) are looked at again at the next connection, which does
  // not tell the same outcome again.
  if (res.leftover || res.outcome == Outcome::Failed) m_swaps[path] = {std::nullopt, res.outcome};
  else m_swaps.erase(path);
  return res;
}

void CBoxLink::Impl::TellSettled(const std::string& path, const SettleResult& settled) {
  if (settled.quiet) return;
  const std::string what = "The replacement of " + path + " that a lost link interrupted";
  const std::string why = settled.why.empty() ? "" : " (" + settled.why + ")";
  switch (settled.outcome) {
    case Outcome::Finished:
      AddNotice(what + " was finished: the box holds the new file." +
                (path == kFirmwarePath ? " Shutdown Zr7 and Restart Zr7 to Finish Upgrade!" : ""));
      break;
    case Outcome::Undone:
      AddNotice(what + " was undone: the box holds " +
                (settled.noFile ? "no " + path + ", as before" : std::string("its earlier file")) + why + ".");
      break;
    case Outcome::Failed:
      AddNotice(what + " could not be finished or undone: " + settled.why + ".");
      break;
    case Outcome::None:
    case Outcome::LinkLost:
      break;
  }
}

bool CBoxLink::Impl::SettleBoxFiles(std::string& detail, SwapReport* report) {
  bool seen = true;
  for (const char* folder : {"/", "/ZR/"}) {
    std::string raw;
    const FtpResult listed = Client().Ftp().List(folder, raw);
    if (LinkTrouble(listed)) {
      Note(detail, listed.text);
      return false;
    }
    // A box busy for now (4xx) is looked at by the next job; a folder the
    // box does not have holds none of its files.
    if (!listed.Ok()) {
      if (listed.reply < 500) seen = false;
      continue;
    }
    for (const char* path : kBoxFiles) {
      if (FolderOf(path) != folder) continue;
      const SettleResult settled = SettleSwap(path, StateFromListing(raw, path));
      if (settled.outcome == Outcome::LinkLost) {
        Note(detail, settled.why);
        return false;
      }
      if (report && report->path == path) report->result = settled;
      else TellSettled(path, settled);
    }
  }
  m_checkedConnection = seen ? Client().Ftp().Connections() : 0;
  return true;
}
