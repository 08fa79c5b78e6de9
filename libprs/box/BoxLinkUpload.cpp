// Uploads to the box: replacing a box file (shared with the start-up file's
// save), the firmware upgrade and the web-page upgrade. Files travel through
// memory; nothing is written beside the program.
#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/box/LocalFileBytes.h"

namespace {

constexpr const char* kFirmwarePath = "/ZR7EXE.ZR7";
constexpr const char* kGuiPath = "/ZR/Gui.html";
// The largest file kept to be put back after a failed upload, and the
// largest web page uploaded (the box serves a single small page).
constexpr std::size_t kMaxKeep = 4 * 1024 * 1024;

}  // namespace

bool CBoxLink::StoreBoxFile(const std::string& path, std::span<const char> bytes, bool deleteFirst,
                            std::string& detail) {
  IFtpClient& ftp = Client().Ftp();
  std::string old;
  bool hadOld = false;
  FtpResult del{FtpStatus::Ok, 0, {}};
  if (deleteFirst) {
    // One byte beyond the limit tells a file too large to keep from one that fits.
    hadOld = Client().ReadSmallFile(path, old, kMaxKeep + 1).Ok() && old.size() <= kMaxKeep;
    // A file that is missing already, or a refused DELE, does not stop the upload.
    del = ftp.Delete(path);
    PauseMs(100);
  }
  FtpResult stor = ftp.Store(path, bytes, {});
  if (stor.Ok()) {
    int64_t size = -1;
    const FtpResult sz = ftp.Size(path, size);
    if (sz.Ok() && size >= 0 && size != static_cast<int64_t>(bytes.size())) {
      stor.status = FtpStatus::Failed;
      stor.text = "STOR " + path + ": the box holds " + std::to_string(size) + " bytes after the upload of " +
                  std::to_string(bytes.size());
    }
  }
  if (stor.Ok()) return true;
  detail = stor.text;
  if (!del.Ok()) detail += "; " + del.text;
  if (hadOld) {
    const FtpResult back = ftp.Store(path, old, {});
    detail += back.Ok() ? "; the earlier file was put back" : "; putting the earlier file back failed: " + back.text;
  }
  return false;
}

bool CBoxLink::ConnectAndStore(const std::string& path, const std::vector<uint8_t>& bytes, bool deleteFirst,
                               std::string& detail) {
  const BoxResult conn = Connect(ConfigCopy());
  if (!conn.ok) {
    detail = conn.detail;
    return false;
  }
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  return StoreBoxFile(path, {data, bytes.size()}, deleteFirst, detail);
}

BoxResult CBoxLink::DoUpgradeFirmware(const std::filesystem::path& package) {
  // Checked before anything is sent: the box keeps its firmware.
  std::vector<uint8_t> image;
  if (std::string why = UnpackFirmwarePackage(package, image); !why.empty())
    return {false, "Firmware File Is Corrupted!", std::move(why), {}};
  BoxResult r{false, "Failed to Upgrade Zr7!", {}, {}};
  if (!ConnectAndStore(kFirmwarePath, image, false, r.detail)) return r;
  return {true, "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!", {}, {}};
}

BoxResult CBoxLink::DoUpgradeGui(const std::filesystem::path& page) {
  BoxResult r{false, "Failed to Upgrade Zr7 Gui!", {}, {}};
  std::vector<uint8_t> bytes;
  r.detail = box_detail::ReadLocalFile(page, kMaxKeep, bytes);
  if (!r.detail.empty()) return r;
  if (!ConnectAndStore(kGuiPath, bytes, true, r.detail)) return r;
  return {true, {}, {}, {}};
}

std::future<BoxResult> CBoxLink::UpgradeFirmware(const std::filesystem::path& package) {
  return Submit([this, package] { return DoUpgradeFirmware(package); });
}

std::future<BoxResult> CBoxLink::UpgradeGui(const std::filesystem::path& page) {
  return Submit([this, page] { return DoUpgradeGui(page); });
}
