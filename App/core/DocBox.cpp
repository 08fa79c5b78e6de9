// The document's side of the instrument link: the box commands and their
// enabling, the download pane, the download folder kept in "DataFolder.txt",
// and the waits for the box link's jobs.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "App/core/CommandIds.h"
#include "App/core/DocBox.h"
#include "App/core/FtpDownloadDlg.h"
#include "App/core/Zr7AcqPrmDlg.h"
#include "App/core/Zr7ProDoc.h"

void CZr7ProDoc::MapBoxCommands() {
  // A download holds the box link: what would wait for it is off meanwhile.
  const auto idle = [this](CmdUI& ui) { ui.Enable(!m_boxLink->IsRunning()); };
  OnCommand(Cmd::DownloadData, [this] { OnDownloadData(); });
  OnUpdate(Cmd::DownloadData, idle);
  OnCommand(Cmd::Disconnect, [this] { OnDisconnect(); });
  OnUpdate(Cmd::Disconnect, [this](CmdUI& ui) { ui.Enable(m_boxLink->IsRunning()); });
  OnCommand(Cmd::AcqPrm, [this] { OnAcqPrm(); });
  OnUpdate(Cmd::AcqPrm, idle);
  OnUpdate(Cmd::PaneDownload, [this](CmdUI& ui) { OnUpdateDownloadStatus(ui); });
  OnUpdate(Cmd::UpgradeFirmware, idle);
  OnUpdate(Cmd::UpgradeGui, idle);
}

BoxResult WaitForBox(CZr7ProDoc& doc, const std::string& what, std::future<BoxResult> job, const char* stopping) {
  DocDialogs& dialogs = doc.Dialogs();
  return WaitForBox([&dialogs](const std::string& w, const std::function<bool()>& ready) {
                      return dialogs.WaitCancellable(w, ready);
                    },
                    doc.Ui(), *doc.m_boxLink, what, std::move(job), stopping);
}

bool CZr7ProDoc::PingBox(bool quiet) {
  const BoxResult r = WaitForBox(*this, kWaitPing, m_boxLink->PingBox());
  // A wait the user cancelled says nothing more.
  if (!r.ok && !r.cancelled && !quiet) m_ui.Message(BoxNotReachableText(m_boxLink->Settings()));
  return r.ok;
}

bool CZr7ProDoc::ConnectAndListBoxFiles() { return WaitForBox(*this, kWaitList, m_boxLink->ConnectAndList()).ok; }

bool CZr7ProDoc::ReadBoxStartUpPrm(CZr7AcqPrm& prm, std::string& failure) {
  const BoxResult r = WaitForBox(*this, kWaitStartUp, m_boxLink->ReadStartUpPrm());
  failure.clear();
  if (!r.ok || !r.prm) {
    if (r.cancelled) {
      failure = "Reading the parameters of Zr7 was stopped.";
    } else {
      failure = r.message.empty() ? "Failed to Read Parameter File in Zr7!" : r.message;
      if (!r.detail.empty()) failure += "\n\n" + r.detail;
    }
    return false;
  }
  prm = *r.prm;
  return true;
}

std::future<BoxResult> DownloadFiles(CZr7ProDoc& doc, int32_t first, int32_t last) {
  std::future<BoxResult> run = StartForegroundDownload(*doc.m_boxLink, first, last);
  if (run.valid()) {
    doc.m_backgroundRun.reset();
    doc.m_downloadPaneDone = false;
  }
  return run;
}

bool CZr7ProDoc::DownloadInBackground() {
  std::future<BoxResult> run = m_boxLink->StartDownload(DownloadKind::Background);
  if (!run.valid()) return false;
  m_backgroundRun = std::make_unique<BackgroundRun>(BackgroundRun{std::move(run)});
  m_downloadPaneDone = false;
  return true;
}

void CZr7ProDoc::ReportBackgroundRun() {
  // What the link did on its own (a run's logon finishing a replacement).
  TellBoxNotices(m_ui, *m_boxLink);
  if (!m_backgroundRun || m_backgroundRun->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  // Taken before the message: the timer ticks on while its box is open.
  const BoxResult result = m_backgroundRun->result.get();
  m_backgroundRun.reset();
  if (const std::optional<DownloadRunMessage> message = RunEndMessage(result))
    m_ui.Message(message->text, MsgButtons::Ok, message->icon);
}

std::future<BoxResult> StopAndLogOut(CZr7ProDoc& doc) {
  return StopAndLogOut(*doc.m_boxLink, [&doc] { doc.m_backgroundRun.reset(); });
}

void CZr7ProDoc::WriteDataFolder(const std::string& folder) {
  if (folder.empty()) return;
  m_boxLink->SetLocalFolder(folder);
  // A settings file that cannot be written is skipped without a message: the
  // folder still serves this session.
  (void)m_folders.WriteText("DataFolder.txt", folder);
}

void CZr7ProDoc::OnDownloadData() {
  if (!PingBox(false)) return;
  // A run the dialog starts or stops replaces the background run that was
  // not reported yet: the dialog tells of its own run.
  CFtpDownloadDlg dialog(*m_boxLink, m_ui, ReadDataFolder(), m_boxLink->SiteGapMinutes(), m_boxLink->TodayOnly(),
                         [this] {
                           m_backgroundRun.reset();
                           // The pane tells of the dialog's run, whatever the
                           // user did since the last one.
                           m_downloadPaneDone = false;
                         });
  m_dialogs.RunFtpDownload(dialog);
  if (dialog.EndedForBackground()) {
    m_boxLink->SetTodayOnly(dialog.m_todayOnly);
    m_boxLink->SetSiteGapMinutes(dialog.m_siteGapMinutes);
    // Refused only while a run goes on, which reports its own end.
    (void)DownloadInBackground();
  }
  WriteDataFolder(dialog.m_folder);
}

void CZr7ProDoc::OnDisconnect() { StopAndLogOut(*this); }

void CZr7ProDoc::OnAcqPrm() {
  CZr7AcqPrmDlg dialog(*this);  // reads the box's start-up file
  m_dialogs.RunAcqPrm(dialog);
}

void CZr7ProDoc::OnUpdateDownloadStatus(CmdUI& ui) {
  ui.Enable(true);
  // Empty before a run's first file and after a stop: the pane is cleared,
  // so that it never names a file of a run that was aborted. How the last
  // run ended is said until the files are processed.
  ui.SetText(m_downloadPaneDone && !m_boxLink->IsRunning() ? std::string() : m_boxLink->DownloadStatus());
}
