// Uploads to the box: replacing a box file (shared with the start-up file's
// save), the firmware upgrade and the web-page upgrade. Files travel through
// memory; nothing is written beside the program. A box file is replaced
// without a moment in which the box holds neither the old nor the new one
// where the box allows it: the new bytes go to a temporary file beside it,
// which is checked and then renamed over it.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/detail/LocalFileBytes.h"

namespace {

constexpr const char* kFirmwarePath = "/ZR7EXE.ZR7";
constexpr const char* kGuiPath = "/ZR/Gui.html";
// The largest file kept to be put back after a failed upload, and the
// largest web page uploaded (the box serves a single small page).
constexpr std::size_t kMaxKeep = 4 * 1024 * 1024;

}  // namespace

bool CBoxLink::Impl::ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail) {
  const Config cfg = ConfigCopy();
  IFtpClient& ftp = Client().Ftp();
  const std::string temp = path + ".part";
  const auto note = [&detail](const std::string& text) { detail += (detail.empty() ? "" : "; ") + text; };
  // Removes the temporary file (logging on again when a failure closed the
  // link), so that a failure leaves the box as it was.
  const auto dropTemp = [&] {
    if (!Client().IsConnected() && !Connect(cfg).ok) {
      note("the box may keep " + temp);
      return;
    }
    int64_t size = -1;
    if (ftp.Size(temp, size).status == FtpStatus::Refused) return;  // none there
    if (const FtpResult del = ftp.Delete(temp); !del.Ok()) note(del.text);
  };

  FtpResult stor = ftp.Store(temp, bytes, {});
  if (stor.Ok()) {
    int64_t size = -1;
    const FtpResult sz = ftp.Size(temp, size);
    if (sz.Ok() && size >= 0 && size != static_cast<int64_t>(bytes.size())) {
      stor.status = FtpStatus::Failed;
      stor.text = "STOR " + temp + ": the box holds " + std::to_string(size) + " bytes after the upload of " +
                  std::to_string(bytes.size());
    }
  }
  if (!stor.Ok()) {
    note(stor.text);
    dropTemp();
    return false;
  }
  const FtpResult renamed = ftp.Rename(temp, path);
  if (renamed.Ok()) return true;
  note(renamed.text);

  // A server that renames only onto a free name, or not at all: the old file
  // goes only while it is held here, to be put back if the new one fails.
  std::string old;
  bool hadOld = false;
  if (const FtpResult read = Client().ReadSmallFile(path, old, kMaxKeep + 1); read.Ok()) {
    if (old.size() > kMaxKeep) {
      note(path + " is too large to be kept while it is replaced");
      dropTemp();
      return false;
    }
    hadOld = true;
    if (const FtpResult del = ftp.Delete(path); !del.Ok()) {
      note(del.text);
      dropTemp();
      return false;
    }
  } else if (read.status != FtpStatus::Refused) {  // the link failed, not a missing file
    note(read.text);
    dropTemp();
    return false;
  }
  if (ftp.Rename(temp, path).Ok()) {
    detail.clear();
    return true;
  }
  // No rename at all: the whole file under its own name.
  if (const FtpResult direct = ftp.Store(path, bytes, {}); !direct.Ok()) {
    note(direct.text);
  } else if (int64_t size = -1; ftp.Size(path, size).Ok() && size >= 0 && size != static_cast<int64_t>(bytes.size())) {
    note("STOR " + path + ": the box holds " + std::to_string(size) + " bytes after the upload of " +
         std::to_string(bytes.size()));
  } else {
    detail.clear();
    dropTemp();
    return true;
  }
  if (hadOld) {
    if (!Client().IsConnected() && !Connect(cfg).ok) {
      note("putting the earlier " + path + " back failed: the box does not answer");
      return false;
    }
    const FtpResult back = ftp.Store(path, old, {});
    note(back.Ok() ? "the earlier " + path + " was put back"
                   : "putting the earlier " + path + " back failed: " + back.text);
  }
  dropTemp();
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
  return {true, {}, {}, {}};
}

std::future<BoxResult> CBoxLink::Impl::UpgradeFirmware(const std::filesystem::path& package) {
  return Submit([this, package] { return DoUpgradeFirmware(package); });
}

std::future<BoxResult> CBoxLink::Impl::UpgradeGui(const std::filesystem::path& page) {
  return Submit([this, page] { return DoUpgradeGui(page); });
}
