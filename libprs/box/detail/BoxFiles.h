// The box's own files on the box (prs_box only): their paths, and the
// checked transfers a replacement of one and its settling are made of. The
// names a replacement uses beside a file are its own (BoxReplacement).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "platform/ftp/FtpClient.h"

class CFTPClient;

namespace box_detail {

inline constexpr const char* kFirmwarePath = "/ZR7EXE.ZR7";
inline constexpr const char* kGuiPath = "/ZR/Gui.html";
inline constexpr const char* kStartUpPath = "/ZR/Zr7StartUp.prm";
// The largest box file read to be kept or compared while it is replaced, and
// the largest web page uploaded (the box serves a single small page).
inline constexpr std::size_t kMaxKeep = 4 * 1024 * 1024;

inline std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/') + 1); }
inline std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A failure that is no answer of the box: the link went (or was stopped).
inline bool LinkTrouble(const FtpResult& r) { return r.status == FtpStatus::Failed || r.status == FtpStatus::Aborted; }
inline FtpResult Refusal(std::string text) { return {FtpStatus::Refused, 0, std::move(text)}; }
// Holds the connection of an IFtpClient for its lifetime (HoldConnection):
// no command goes over a connection made anew meanwhile. A hold taken
// before it (the job's) stays.
class ConnectionHold {
 public:
  explicit ConnectionHold(IFtpClient& ftp) : m_ftp(ftp), m_held(ftp.HoldConnection(true)) {}
  ~ConnectionHold() {
    if (!m_held) (void)m_ftp.HoldConnection(false);
  }
  ConnectionHold(const ConnectionHold&) = delete;
  ConnectionHold& operator=(const ConnectionHold&) = delete;

 private:
  IFtpClient& m_ftp;
  bool m_held;
};

// Adds text to a detail ("; " between the parts).
void Note(std::string& detail, const std::string& text);

// Whether the box says a file is not there: SIZE or RETR answered 550.
inline bool SaysAbsent(const FtpResult& r) { return r.status == FtpStatus::Refused && r.reply == 550; }

// The size a listing of its folder gives for path: -1 where the listing does
// not show it with a size or cannot be had (why in failure, when given).
// Only link trouble fails.
FtpResult ListedSize(IFtpClient& ftp, const std::string& path, int64_t& size, std::string* failure = nullptr);

// The whole bytes of a box file, or that the box holds none (absent): its
// size by SIZE, else from a listing of its folder, then the file read (at
// most kMaxKeep bytes) and checked against that size; the box must say
// "absent" itself (SaysAbsent). Refused (with why) when the file cannot be
// read whole. A SIZE that disagrees with what arrived (it may run one change
// behind) is overruled by a listing that gives what arrived. proven (when
// given) tells whether a size the box gave (SIZE or the listing) proves the
// bytes whole; where none did, the bytes are what one transfer brought,
// which a box may have cut.
FtpResult ReadWhole(CFTPClient& client, const std::string& path, std::optional<std::string>& bytes,
                    bool* proven = nullptr);

// Whether the box holds exactly bytes under path: the bytes read back and
// their digest compared with the upload's. Only the read-back decides: a
// size the box gives (SIZE, else the listing) that differs from a whole
// read-back is no cut (a SIZE may run one change behind), and one that
// matches proves nothing by itself; it only says how an upload that is not
// whole differs. Refused (with why) when it holds something else or reading
// back fails.
FtpResult CheckOnBox(CFTPClient& client, const std::string& path, std::span<const char> bytes);
// STOR and the check. A box out of room (552) refuses, whenever it says so.
FtpResult StoreChecked(CFTPClient& client, const std::string& path, std::span<const char> bytes);
// Whether a listing of its folder shows name (false also where the box
// cannot be listed): a line of the listing names it, in the long formats
// or as a name alone (a box that lists names only). understood (when
// given) tells whether a name not shown is absent as far as the listing
// goes: the folder was listed and every line of it was understood. Only
// link trouble fails.
FtpResult Listed(IFtpClient& ftp, const std::string& name, bool& shown, bool* understood = nullptr);
// Removes a name of the box; left tells that the box keeps it (it refused,
// and SIZE does not say it is gone, or its folder's listing still shows
// it: a box may answer 550 to a file it is still writing). Only link
// trouble fails.
FtpResult RemoveName(IFtpClient& ftp, const std::string& path, bool& left);
// Leaves the name free of what a store of the program's own left there: Ok
// when the box holds nothing under it now, refused when the box keeps it.
FtpResult FreeName(IFtpClient& ftp, const std::string& path);

// What a box says of itself: the serial its TS files carry in the first
// four digits of their names, from a listing of its data folder. serial is
// "" (why says so) when the folder lists no TS file, names several boxes or
// cannot be listed. Only link trouble fails.
FtpResult BoxSerial(IFtpClient& ftp, const std::string& dataFolder, std::string& serial, std::string& why);

// The names of the files a listing shows, in the long formats or as names
// alone (a box that lists names only).
std::set<std::string> ListedFileNames(std::string_view raw);

// Whether the box holds a file under name: by SIZE (a size: yes; 550: no),
// else by a listing of its folder (one that shows it: yes; one understood
// whole that does not: no). CannotTell where neither answers. Only link
// trouble fails.
enum class NameHeld { Yes, No, CannotTell };
FtpResult HoldsName(IFtpClient& ftp, const std::string& name, NameHeld& held);

}  // namespace box_detail
