// The box upgrades: packing a firmware image ("Encode Zr7 Firmware..."),
// "Upgrade Zr7 Firmware..." and "Upgrade Zr7 Web Based Gui...". The uploads
// run as jobs of the box link, awaited in the wait window; the connection
// stays open afterwards. The upgrades are off while a download holds the
// link.
#include <cstdint>
#include <cstring>

#include "App/core/CommandIds.h"
#include "App/core/DocBox.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/box/BoxLink.h"
#include "libprs/box/FirmwarePackage.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/TimeHelpers.h"

namespace {

constexpr const char* kBusy = "A download from Zr7 is going on: upgrade once it has ended, or stop it first.";

// A project of the program rather than a firmware image: the project's own
// extension ".Zr7" (the image is "*.zr7"), or the head of a project: file
// version 1 and three list sizes that are no negative numbers.
bool IsProjectFile(const std::filesystem::path& path) {
  if (path.extension() == ".Zr7") return true;
  RegularFileStream in(path);
  int32_t head[4] = {};
  if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
  return head[0] == 1 && head[1] >= 0 && head[2] >= 0 && head[3] >= 0 && head[1] < 100000 && head[2] < 100000 &&
         head[3] < 100000;
}

}  // namespace

void CZr7ProDoc::MapUpgradeCommands() {
  OnCommand(Cmd::EncodeFirmware, [this] { OnEncodeFirmware(); });
  OnCommand(Cmd::UpgradeFirmware, [this] { OnUpgradeFirmware(); });
  OnCommand(Cmd::UpgradeGui, [this] { OnUpgradeGui(); });
}

void CZr7ProDoc::OnEncodeFirmware() {
  FileDialogRequest request;
  request.title = "Encode Zr7 Firmware";
  // Projects end in ".zr7" as well: the filter lists the box's image by its
  // name, ZR7EXE.ZR7 (and copies named after it).
  request.filter = "Zr7 Firmware Image (ZR7EXE*.zr7)|ZR7EXE*.zr7;Zr7Exe*.zr7|All Files (*.*)|*.*||";
  request.defaultExt = "zr7";
  const std::vector<std::string> files = m_ui.PickOpenFiles(request);
  if (files.empty()) return;
  const std::filesystem::path image = files.front();
  if (IsProjectFile(image)) {
    m_ui.Message(image.string() +
                     " is a Zr7Pro project, not a firmware image.\n\n\"Encode Zr7 Firmware\" packs the box's firmware "
                     "image (the file ZR7EXE.ZR7 made for the box) into a firmware package (*.bin) for \"Upgrade Zr7 "
                     "Firmware...\".",
                 MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  const std::filesystem::path package = FirmwarePackagePath(image, TimeToDateString(GetLocalTimeT()));
  // A package made earlier today has the same name: it is replaced only
  // when the user says so.
  if (std::error_code ec; std::filesystem::exists(std::filesystem::symlink_status(package, ec)) &&
                          m_ui.Message(package.string() + " already exists (a package made today).\n\nDo you want to replace it?",
                                       MsgButtons::YesNo, MsgIcon::Question, "Encode Zr7 Firmware",
                                       MsgResult::No) != MsgResult::Yes) {
    return;
  }
  if (const std::string error = MakeFirmwarePackage(image, package); !error.empty()) {
    m_ui.Message(error, MsgButtons::Ok, MsgIcon::Error);
    return;
  }
  m_ui.Message("Zr7 Firmware Is Encoded!\n\nThe firmware package is " + package.string(), MsgButtons::Ok,
               MsgIcon::Information);
}

std::optional<std::string> CZr7ProDoc::PickUpgradeFile(const std::string& failure, const std::string& title,
                                                       const std::string& filter, const std::string& ext) {
  // The commands are off while a download holds the box link; should one
  // come anyway, it says why it does not go ahead.
  if (m_boxLink->IsRunning()) {
    m_ui.Message(failure + "\n\n" + kBusy, MsgButtons::Ok, MsgIcon::Error);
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

namespace {

// The outcome of an upgrade: its text; a failure with its cause (the job
// always names one).
void TellUpgrade(UiServices& ui, const BoxResult& r, const std::string& failure) {
  if (r.cancelled) {
    // Stopped: what the box's file holds now, at once.
    ui.Message(failure + "\n\n" + (r.detail == "stopped" ? std::string("Stopped.") : r.detail), MsgButtons::Ok,
               MsgIcon::Warning);
    return;
  }
  if (r.ok) {
    ui.Message(r.message);
    return;
  }
  const std::string message = r.message.empty() ? failure : r.message;
  ui.Message(message + "\n\n" + (r.detail.empty() ? std::string("The box gave no cause.") : r.detail),
             MsgButtons::Ok, MsgIcon::Error);
}

}  // namespace

void CZr7ProDoc::OnUpgradeFirmware() {
  const std::optional<std::string> package = PickUpgradeFile(
      "Failed to Upgrade Zr7!", "Upgrade Zr7 Firmware", "Zr7 Firmware (*.bin)|*.bin|All Files (*.*)|*.*||", "bin");
  if (!package) return;
  TellUpgrade(m_ui, WaitForBox(*this, "Upgrading the firmware of Zr7...", m_boxLink->UpgradeFirmware(*package), kWaitStopping),
              "Failed to Upgrade Zr7!");
}

void CZr7ProDoc::OnUpgradeGui() {
  const std::optional<std::string> page = PickUpgradeFile(
      "Failed to Upgrade Zr7 Gui!", "Upgrade Zr7 Gui", "Zr7 Gui (*.html)|*.html|All Files (*.*)|*.*||", "html");
  if (!page) return;
  TellUpgrade(m_ui, WaitForBox(*this, "Upgrading the web page of Zr7...", m_boxLink->UpgradeGui(*page), kWaitStopping),
              "Failed to Upgrade Zr7 Gui!");
}
