// The box's own files on the box (prs_box only): the names a replacement of
// one uses beside it, what a listing shows of them, and the checked
// transfers the replacement and its settling are made of.
//
// A box file P is replaced through these names:
//   P.part  the new bytes, uploaded and checked before P is touched;
//   P.old   the earlier P stepped aside by a rename (a box that renames);
//   P.copy  a checked copy of the earlier P, stored before any new byte (a
//           box without rename); empty when the box held no P.
// The order of the steps makes the names that are left tell how far a
// replacement came (BoxLinkSettle.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/ftp/FtpClient.h"

class CFTPClient;

namespace box_detail {

inline constexpr const char* kFirmwarePath = "/ZR7EXE.ZR7";
inline constexpr const char* kGuiPath = "/ZR/Gui.html";
inline constexpr const char* kStartUpPath = "/ZR/Zr7StartUp.prm";
// The largest box file read to be kept or compared while it is replaced, and
// the largest web page uploaded (the box serves a single small page).
inline constexpr std::size_t kMaxKeep = 4 * 1024 * 1024;

inline std::string TempOf(const std::string& path) { return path + ".part"; }
inline std::string BackupOf(const std::string& path) { return path + ".old"; }
inline std::string CopyOf(const std::string& path) { return path + ".copy"; }
inline std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// What the box holds under one name.
struct BoxFileInfo {
  enum class Is { Unknown, Missing, Present } is = Is::Unknown;
  int64_t size = -1;  // bytes when present and known
  bool there() const { return is == Is::Present; }
};

// A box file and the names of its replacement.
struct BoxFolderState {
  BoxFileInfo file;    // P
  BoxFileInfo temp;    // P.part
  BoxFileInfo backup;  // P.old
  BoxFileInfo copy;    // P.copy
  bool Known() const;     // none is Unknown
  bool Leftovers() const; // P.part, P.old or P.copy is there
};

// A failure that is no answer of the box: the link went (or was stopped).
inline bool LinkTrouble(const FtpResult& r) { return r.status == FtpStatus::Failed || r.status == FtpStatus::Aborted; }
inline FtpResult Refusal(std::string text) { return {FtpStatus::Refused, 0, std::move(text)}; }
// Adds text to a detail ("; " between the parts).
void Note(std::string& detail, const std::string& text);

// P and the names of its replacement as a listing of P's folder shows them.
BoxFolderState StateFromListing(const std::string& raw, const std::string& path);
// Lists the folder of path for StateFromListing; where the box gives no
// listing, SIZE tells which names are there.
FtpResult InspectBoxFile(IFtpClient& ftp, const std::string& path, BoxFolderState& state);

// Whether the box holds exactly bytes under path: by SIZE, else by the size
// in a listing of its folder, else by reading it back. Refused (with why)
// when it holds something else or nothing can tell.
FtpResult CheckOnBox(CFTPClient& client, const std::string& path, std::span<const char> bytes);
// STOR and the check.
FtpResult StoreChecked(CFTPClient& client, const std::string& path, std::span<const char> bytes);
// Reads a whole box file whose size is known (listed, else by SIZE); Refused
// when its size cannot be learnt or what arrived is not all of it.
FtpResult ReadChecked(CFTPClient& client, const std::string& path, int64_t listedSize, std::string& bytes);
// Removes a name of the box when it is there; only link trouble fails.
FtpResult DropName(IFtpClient& ftp, const std::string& path);

// Whether a box file holds the given bytes, or two box files the same bytes:
// by their sizes where they differ, else by their bytes (read whole where a
// size is known, else as far as the box sends them). Unknown, with why in
// the result's text, when they cannot be read.
enum class Same { Yes, No, Unknown };
FtpResult SameOnBox(CFTPClient& client, const std::string& path, const BoxFileInfo& info, const std::string& bytes,
                    Same& same);
FtpResult SameOnBox(CFTPClient& client, const std::string& a, const BoxFileInfo& ia, const std::string& b,
                    const BoxFileInfo& ib, Same& same);
// Whether a box file is empty (its size, else SIZE, else a read of it).
FtpResult EmptyOnBox(CFTPClient& client, const std::string& path, const BoxFileInfo& info, bool& empty);

}  // namespace box_detail
