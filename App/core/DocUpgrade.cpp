// The box upgrades: packing a firmware image (a command no menu carries),
// "Upgrade Zr7 Firmware..." and "Upgrade Zr7 Web Based Gui...". The uploads
// run as jobs of the box link; the connection stays open afterwards.
#include "App/core/CommandIds.h"
#include "App/core/DocBox.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/box/BoxLink.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/common/TimeHelpers.h"

void CZr7ProDoc::MapUpgradeCommands() {
  OnCommand(Cmd::EncodeFirmware, [this] { OnEncodeFirmware(); });
  OnCommand(Cmd::UpgradeFirmware, [this] { OnUpgradeFirmware(); });
  OnCommand(Cmd::UpgradeGui, [this] { OnUpgradeGui(); });
}

void CZr7ProDoc::OnEncodeFirmware() {
  FileDialogRequest request;
  request.title = "Encode Zr7 Firmware";
  request.filter = "Zr7 Firmware (*.zr7)|*.zr7|All Files (*.*)|*.*||";
  request.defaultExt = "zr7";
  const std::vector<std::string> files = m_ui.PickOpenFiles(request);
  if (files.empty()) return;
  const std::filesystem::path image = files.front();
  const std::string error = MakeFirmwarePackage(image, FirmwarePackagePath(image, TimeToDateString(GetLocalTimeT())));
  if (!error.empty()) m_ui.Message(error, MsgButtons::Ok, MsgIcon::Error);
}

std::optional<std::string> CZr7ProDoc::PickUpgradeFile(const std::string& failure, const std::string& title,
                                                       const std::string& filter, const std::string& ext) {
  // The box link runs one job at a time: while a download holds it, an
  // upgrade fails at once rather than wait for the download's end.
  if (m_boxLink->IsRunning()) {
    m_ui.Message(failure);
    return std::nullopt;
  }
  if (!PingBox(false)) return std::nullopt;
  FileDialogRequest request;
  request.title = title;
  request.filter = filter;
  request.defaultExt = ext;
  const std::vector<std::string> files = m_ui.PickOpenFiles(request);
  if (files.empty()) return std::nullopt;
  return files.front();
}

void CZr7ProDoc::OnUpgradeFirmware() {
  const std::optional<std::string> package = PickUpgradeFile(
      "Failed to Upgrade Zr7!", "Upgrade Zr7 Firmware", "Zr7 Firmware (*.bin)|*.bin|All Files (*.*)|*.*||", "bin");
  if (!package) return;
  const BoxResult r = WaitForBox(*this, m_boxLink->UpgradeFirmware(*package));
  if (r.ok) {
    m_ui.Message(r.message);
    return;
  }
  // The failure's text names the package or the transfer and what went wrong.
  const std::string message = r.message.empty() ? "Failed to Upgrade Zr7!" : r.message;
  m_ui.Message(r.detail.empty() ? message : message + "\n\n" + r.detail, MsgButtons::Ok, MsgIcon::Error);
}

void CZr7ProDoc::OnUpgradeGui() {
  const std::optional<std::string> page = PickUpgradeFile(
      "Failed to Upgrade Zr7 Gui!", "Upgrade Zr7 Gui", "Zr7 Gui (*.html)|*.html|All Files (*.*)|*.*||", "html");
  if (!page) return;
  const BoxResult r = WaitForBox(*this, m_boxLink->UpgradeGui(*page));
  if (r.ok) return;
  const std::string message = r.message.empty() ? "Failed to Upgrade Zr7 Gui!" : r.message;
  m_ui.Message(r.detail.empty() ? message : message + "\n\n" + r.detail, MsgButtons::Ok, MsgIcon::Error);
}
