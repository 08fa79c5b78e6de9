// The download dialog's logic.
#include "App/core/FtpDownloadDlg.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "App/core/BoxJobs.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/TimeHelpers.h"

namespace {

// Spare empty rows below the last file.
constexpr int kSpareRows = 15;

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The listed files with the states they have now for the local folder.
RemoteList StatesForFolder(const RemoteList& list, int32_t fileMinutes, int32_t siteGapMinutes,
                           const std::string& folder) {
  std::vector<CFTPFileStatus> files;
  files.reserve(list.size());
  for (const auto& f : list) files.push_back(*f);
  AssignDownloadStates(files, GetUtcTimeT(), fileMinutes, siteGapMinutes, folder);
  RemoteList out;
  out.reserve(files.size());
  for (CFTPFileStatus& f : files) out.push_back(std::make_shared<const CFTPFileStatus>(std::move(f)));
  return out;
}

}  // namespace

std::vector<DownloadGridRow> MakeDownloadGridRows(const RemoteList& list, bool localTime,
                                                  const std::string& localFolder) {
  std::vector<DownloadGridRow> rows;
  rows.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const CFTPFileStatus& f = *list[i];
    DownloadGridRow row;
    row.number = static_cast<int>(i + 1);
    row.name = f.m_name;
    row.stateText = std::string(DownloadStateText(f.m_state));
    const bool whole = f.m_state == DownloadState::Downloaded || f.m_state == DownloadState::LastSiteDownloaded;
    if (!localFolder.empty() && !whole && !row.stateText.empty() &&
        FileExists(PartialCopyPath(localFolder, f.m_name))) {
      row.stateText += " (partial copy)";
    }
    row.stateColour = DownloadStateColour(f.m_state);
    row.startTime = TimeToZoneString(f.m_startTime, localTime, false);
    // Kilobytes rounded half up; an unknown size (-1) shows 0.
    row.sizeKb = f.m_size < 0 ? 0 : (f.m_size + 512) / 1024;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<DownloadRunMessage> RunEndMessage(const BoxResult& result) {
  const std::string listed =
      result.listError.empty()
          ? std::string()
          : "Zr7 could not be listed after the download (the table shows its files as listed before): " +
                result.listError;
  if (result.failedFiles > 0 || !result.notTaken.empty()) {
    return DownloadRunMessage{
        DownloadRunReport(result.failedFiles, result.notTaken) + (listed.empty() ? "" : "\n\n" + listed),
        result.failedFiles > 0 ? MsgIcon::Error : MsgIcon::Warning};
  }
  if (!listed.empty()) return DownloadRunMessage{listed, MsgIcon::Warning};
  if (!result.ok && !result.detail.empty())
    return DownloadRunMessage{"Failed to Download Zr7 Data Files!\n\n" + result.detail, MsgIcon::Error};
  return std::nullopt;
}

bool NothingToDownload(const RemoteList& list) {
  return list.empty() || (list.size() == 3 && list.front()->m_state == DownloadState::Acquiring);
}

std::string DownloadFolderRoot() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env && *env) {
    home = env;
  } else {
    passwd pw{};
    passwd* found = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) home = found->pw_dir;
  }
  return (std::filesystem::path(home.empty() ? "/tmp" : home) / "Zr7Data").string();
}

CFtpDownloadDlg::CFtpDownloadDlg(CBoxLink& link, UiServices& ui, std::string folder, int32_t siteGapMinutes,
                                 bool todayOnly, std::function<void()> runStartedOrStopped)
    : m_folder(std::move(folder)),
      m_siteGapMinutes(siteGapMinutes),
      m_todayOnly(todayOnly),
      m_link(link),
      m_ui(ui),
      m_runStartedOrStopped(std::move(runStartedOrStopped)) {}

BoxResult CFtpDownloadDlg::Wait(const std::string& what, std::future<BoxResult> job) {
  return WaitForBox([this](const std::string& w, const std::function<bool()>& ready) {
                      return m_view->WaitCancellable(w, ready);
                    },
                    m_ui, m_link, what, std::move(job));
}

bool CFtpDownloadDlg::ConnectAndList(const std::string& failureText) {
  const BoxResult r = Wait(kWaitList, m_link.ConnectAndList());
  if (!r.ok && !r.cancelled) {
    const std::string text = failureText.empty() ? r.message : failureText;
    m_ui.Message(r.detail.empty() ? text : text + "\n\n" + r.detail);
  }
  return r.ok;
}

void CFtpDownloadDlg::OnInitDialog() {
  // The file length decides which files are still being acquired, so it is
  // read from the box's start-up record before the listing gives the states.
  const BoxResult startUp = Wait(kWaitStartUp, m_link.ReadStartUpPrm());
  m_link.SetFileMinutes(startUp.ok && startUp.prm ? startUp.prm->FileMinutes() : 5);
  // A wait the user cancelled ends the talk with the box: "Refresh" lists.
  if (!startUp.cancelled && ConnectAndList("Check Zr7 Wi-Fi connection!") && !startUp.ok) {
    // The box answers, but its record could not be read: the times of the
    // states rest on a guess, which the user is told.
    m_ui.Message(startUp.message + "\n\n" + startUp.detail +
                     "\n\nThe files of Zr7 are taken as 5 minutes long.",
                 MsgButtons::Ok, MsgIcon::Warning);
  }
  if (m_folder.empty() &&
      m_ui.Message("Download Folder is Empty, Do You Want to Create Default One?", MsgButtons::YesNo,
                   MsgIcon::Question) == MsgResult::Yes) {
    OnCreateFolderByDate();
  }
  UpdateControls();
  FillGrid();
}

void CFtpDownloadDlg::OnBrowseFolder() {
  const std::string home = std::filesystem::path(DownloadFolderRoot()).parent_path().string();
  const std::string start = FolderExists(m_folder) ? m_folder : home;
  const std::optional<std::string> picked = m_ui.PickFolder("Select Folder to Download Zr7 Files", start);
  if (!picked) return;
  m_folder = WithSeparator(*picked);
  m_link.SetLocalFolder(m_folder);
  (void)m_view->UpdateData(false);  // loading refuses no field
  OnRefresh();
  UpdateControls();
}

void CFtpDownloadDlg::OnCreateFolderByDate() {
  const std::filesystem::path folder = std::filesystem::path(DownloadFolderRoot()) / TimeToDateString(GetLocalTimeT());
  // A folder that could not be made is named by CheckFolder before any
  // download starts.
  if (!FolderExists(folder)) (void)CreateFolderTree(folder);
  m_folder = WithSeparator(folder.string());
  m_link.SetLocalFolder(m_folder);
  (void)m_view->UpdateData(false);  // loading refuses no field
  OnRefresh();
  UpdateControls();
}

void CFtpDownloadDlg::OnChangeFolder(const std::string& folder) {
  m_folder = folder;
  FillGrid();
  // The other fields are read when they are used: one being typed in is
  // not refused meanwhile.
  ShowControls();
}

void CFtpDownloadDlg::OnLocalTime() {
  // A refusal has been named to the user; what was not read keeps its value.
  (void)m_view->UpdateData(true);
  FillGrid();
}

void CFtpDownloadDlg::OnRefresh() {
  if (!ConnectAndList()) return;
  FillGrid();
  UpdateControls();
}

bool CFtpDownloadDlg::CheckFolder() {
  if (!m_view->UpdateData(true)) return false;
  m_link.SetLocalFolder(m_folder);
  if (!FolderExists(m_folder)) {
    m_ui.Message("Download Folder does not Exist! ");
    return false;
  }
  if (m_folder.back() != '/') {
    m_folder = WithSeparator(m_folder);
    m_link.SetLocalFolder(m_folder);
    (void)m_view->UpdateData(false);  // loading refuses no field
  }
  return true;
}

void CFtpDownloadDlg::SelectAll() {
  m_first = 0;
  m_last = static_cast<int32_t>(m_shown.size()) - 1;
}

void CFtpDownloadDlg::OnDownload() {
  // The rows are those of the table shown: the run takes them only where
  // the box is still on the connection they were listed on (else it lists
  // the box again, and the table shows what it holds now).
  if (!CheckFolder()) return;
  m_view->EnableControls(DownloadControls{});
  std::future<BoxResult> run = StartForegroundDownload(m_link, m_first, m_last);
  const bool started = run.valid();
  if (started && m_runStartedOrStopped) m_runStartedOrStopped();
  BoxResult result;
  if (started) result = m_view->RunProgress(run);
  FillGrid();
  UpdateControls();
  TellBoxNotices(m_ui, m_link);
  if (m_cancelled) {
    m_view->EndDialog(false);
    return;
  }
  // A run that did not take every file names each one with why.
  if (!started) return;
  if (const std::optional<DownloadRunMessage> message = RunEndMessage(result))
    m_ui.Message(message->text, MsgButtons::Ok, message->icon);
}

void CFtpDownloadDlg::OnDownloadAll() {
  // Every file the box holds now; without a listing there is nothing to
  // download (the failure was told).
  if (!ConnectAndList()) return;
  FillGrid();
  SelectAll();
  OnDownload();
}

void CFtpDownloadDlg::OnDelete() {
  // The entries the user saw, with the states they have now: a file the box
  // is still recording is never deleted, and the question says how many of
  // the others have no whole copy in the download folder. No is the answer
  // Enter gives.
  const RemoteList now = StatesForFolder(m_shown, m_link.FileMinutes(), m_link.SiteGapMinutes(), m_folder);
  std::vector<std::string> names;
  std::vector<std::string> recording;
  int notLocal = 0;
  const int32_t size = static_cast<int32_t>(now.size());
  for (int32_t i = std::max(m_first, 0); i <= m_last && i < size; ++i) {
    const CFTPFileStatus& f = *now[static_cast<std::size_t>(i)];
    if (f.m_state == DownloadState::Acquiring) {
      recording.push_back(f.m_name);
      continue;
    }
    names.push_back(f.m_name);
    if (f.m_state != DownloadState::Downloaded && f.m_state != DownloadState::LastSiteDownloaded) ++notLocal;
  }
  std::string kept;
  for (const std::string& name : recording) kept += "\n" + name + " is being recorded: it stays on Zr7.";
  if (names.empty()) {
    if (!kept.empty()) m_ui.Message("No Zr7 file is deleted." + kept, MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  const std::string folder = m_folder.empty() ? std::string("(none is set)") : "\"" + m_folder + "\"";
  const std::string count = std::to_string(names.size()) + " file(s) to delete; " +
                            (notLocal == 0 ? std::string("each is in the download folder ") + folder + "."
                                           : std::to_string(notLocal) + " of them " +
                                                 (notLocal == 1 ? "is" : "are") +
                                                 " not in the download folder " + folder + " and will be lost.");
  if (m_ui.Message("Do You Realy Like Delete Zr7 File(s)?\n\n" + count + kept, MsgButtons::YesNo,
                   MsgIcon::Question, {}, MsgResult::No) != MsgResult::Yes) {
    return;
  }
  // The grid below shows the box's list as it is now, so a file that stayed
  // is still listed; what failed is told with its cause.
  const BoxResult r = Wait(kWaitDelete, m_link.DeleteFiles(names));
  if (!r.ok && !r.cancelled) {
    const std::string text = r.message.empty() ? "Failed to Delete Zr7 File(s)!" : r.message;
    m_ui.Message(r.detail.empty() ? text : text + "\n\n" + r.detail, MsgButtons::Ok, MsgIcon::Error);
  }
  FillGrid();
  m_controls.deleteFiles = false;
  m_controls.download = false;
  m_view->EnableControls(m_controls);
}

void CFtpDownloadDlg::OnDeleteAll() {
  if (m_ui.Message("Do you like to delete ALL TS files in Zr7?", MsgButtons::YesNo, MsgIcon::Question, {},
                   MsgResult::No) != MsgResult::Yes) {
    return;
  }
  // Only the files the box holds now; OnDelete asks first.
  if (!ConnectAndList()) return;
  FillGrid();
  SelectAll();
  OnDelete();
}

void CFtpDownloadDlg::OnChangeSiteInterval() {
  if (m_view->UpdateData(true)) m_link.SetSiteGapMinutes(m_siteGapMinutes);
}

void CFtpDownloadDlg::OnTodayOnly() {
  if (m_view->UpdateData(true)) m_link.SetTodayOnly(m_todayOnly);
}

void CFtpDownloadDlg::OnOK() {
  if (!CheckFolder()) return;
  if (NothingToDownload(m_link.RemoteFiles())) {
    m_ui.Message("No File is available to download!");
    return;
  }
  m_backgroundChosen = true;
  m_view->EndDialog(true);
}

void CFtpDownloadDlg::OnProgressCancel() {
  // The run ends within about a second; RunProgress returns then, and
  // OnDownload closes the dialog.
  StopAndLogOut(m_link, m_runStartedOrStopped);
  m_cancelled = true;
}

void CFtpDownloadDlg::UpdateControls() {
  // A refusal has been named to the user; what was not read keeps its value.
  (void)m_view->UpdateData(true);
  ShowControls();
}

void CFtpDownloadDlg::ShowControls() {
  GetSelectedRows();
  const bool idle = !m_link.IsRunning();
  const bool selection = m_first >= 0 && m_last < static_cast<int32_t>(m_shown.size());
  const bool folder = !m_folder.empty();
  m_controls.deleteAll = idle;
  m_controls.refresh = idle;
  m_controls.background = idle;
  m_controls.deleteFiles = selection && idle;
  m_controls.downloadAll = folder && idle;
  m_controls.interval = folder && idle;
  m_controls.todayOnly = folder && idle;
  m_controls.download = selection && folder && idle;
  m_view->EnableControls(m_controls);
}

int CFtpDownloadDlg::GetSelectedRows() {
  auto [first, last] = m_view->SelectedGridRows();
  --first;  // the header row is not an entry
  --last;
  if (first > last) std::swap(first, last);
  const int32_t lastIndex = static_cast<int32_t>(m_shown.size()) - 1;
  if (first < 0 || first > lastIndex) {
    m_first = m_last = -1;
    return 0;
  }
  m_first = first;
  m_last = std::min(last, lastIndex);
  return m_last - m_first + 1;
}

void CFtpDownloadDlg::FillGrid() {
  // The states shown are those of the folder shown, as its files are now: a
  // download just made, or another folder typed, changes them without a new
  // listing of the box.
  m_shown = StatesForFolder(m_link.RemoteFiles(), m_link.FileMinutes(), m_link.SiteGapMinutes(), m_folder);
  m_view->ShowRows(MakeDownloadGridRows(m_shown, m_localTime, m_folder), kSpareRows);
}
