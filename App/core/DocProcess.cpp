// The MT processing commands: the coil calibration folder, the processing
// road from the dialog through one job per site to the site list, undo of a
// re-processing, and the commands that process the download folder.

#include "App/core/CommandIds.h"
#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/core/MtProcessing.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

constexpr const char* kCoilIdFile = "CoilId.txt";

}  // namespace

void CZr7ProDoc::MapProcessCommands() {
  OnCommand(Cmd::MtProcess, [this] { MtProcess(false, {}); });
  OnCommand(Cmd::ReProcess, [this] { MtProcess(true, {}); });
  OnUpdate(Cmd::ReProcess, [this](CmdUI& ui) {
    const CMtStn* site = GetCurStn();
    ui.Enable(site && !site->m_fileNames.empty());
  });
  OnCommand(Cmd::UndoProcessing, [this] { OnUndoProcessing(); });
  OnUpdate(Cmd::UndoProcessing, [this](CmdUI& ui) { ui.Enable(CanUndoProcessing()); });
  OnCommand(Cmd::ProcessDownloadFolder, [this] { OnProcessDownloadFolder(false); });
  OnCommand(Cmd::ProcessToday, [this] { OnProcessDownloadFolder(true); });
  const auto folderExists = [this](CmdUI& ui) { ui.Enable(FolderExists(m_boxLink->LocalFolder())); };
  OnUpdate(Cmd::ProcessDownloadFolder, folderExists);
  OnUpdate(Cmd::ProcessToday, folderExists);
  OnCommand(Cmd::ProcessLastSite, [this] { OnProcessLastSite(); });
  OnUpdate(Cmd::ProcessLastSite, [this](CmdUI& ui) { ui.Enable(!m_boxLink->LastSitePaths().empty()); });
}

void CZr7ProDoc::FindCalFiles(const std::string& folder) {
  if (!folder.empty()) {
    // Best effort: the folder still serves this session; without the file
    // the next start looks in the usual places.
    (void)m_folders.WriteText(kCoilIdFile, folder);
    return;
  }
  m_calFolder.clear();
  if (const std::filesystem::path file = m_folders.Find(kCoilIdFile); !file.empty()) {
    RegularFileStream in(file);
    std::string line;
    if (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (FolderExists(line)) m_calFolder = line;
    }
  }
  for (const std::filesystem::path& base : {m_folders.settings, m_folders.program}) {
    if (!m_calFolder.empty()) break;
    if (!base.empty() && FolderExists(base / "Cal")) m_calFolder = (base / "Cal").string();
  }
}

void CZr7ProDoc::MtProcess(bool reprocessing, const std::vector<std::string>& files, bool closeFirst) {
  CMtPrcesDlg dialog(m_ui, CMtPrcesDlg::kMt, reprocessing, files);
  // Files handed in of which none can be processed: the dialog would open
  // empty, so the user is told why instead.
  if (!reprocessing && !files.empty() && dialog.m_heads.empty()) {
    m_ui.Message("None of the " + std::to_string(files.size()) +
                     (files.size() == 1 ? " file" : " files") + " can be processed; the processing dialog is not opened.\n\n" +
                     dialog.ListNote(),
                 MsgButtons::Ok, MsgIcon::Warning);
    return;
  }
  // The current site by value (-1: none): the list may move while the
  // results are added.
  int32_t curIndex = -1;
  int32_t curBoxSn = 0;
  if (const CMtStn* site = GetCurStn()) {
    curIndex = CurStn();
    curBoxSn = site->m_boxSn;
  }
  const bool replacing = reprocessing && curIndex >= 0;

  FindCalFiles("");
  dialog.m_calFolder = m_calFolder;
  dialog.m_dataFolder = m_boxLink->LocalFolder();
  dialog.m_maxGpsErr = m_maxGpsErr;
  dialog.m_minFreq = m_minProcFreq;
  if (replacing) {
    const CMtStn& site = Sites()[static_cast<size_t>(curIndex)];
    // The dialog keeps the list's message and shows it when it opens.
    (void)dialog.ReadTsFileHeads(site.m_fileNames, site.m_rmtBoxSn);
    dialog.m_refType = ToInt(ReprocessRefChoice(site));
  }
  if (!m_dialogs.ShowMtPrcesDlg(dialog)) return;
  // The stack page's edits reach the site (and a re-processed site's undo
  // copy) before the new results come.
  EndStackEditing();
  // The download pane's word on the last run is done with.
  m_downloadPaneDone = true;

  if (closeFirst && !Sites().empty()) {
    OnClose();
    if (!Sites().empty()) return;  // the user kept the unsaved sites
  }
  FindCalFiles(dialog.m_calFolder);
  if (replacing) {
    m_work.SetUndo(Sites()[static_cast<size_t>(curIndex)], curIndex);
  }
  m_minProcFreq = dialog.m_minFreq;
  const std::string calFolder = dialog.m_calFolder;

  // One job per site group, each on its own record; the document changes
  // only after the last job has ended.
  const std::vector<TsDataset>& groups = dialog.m_datasets;
  std::vector<CMtStn> results(groups.size());
  std::vector<std::string> errors;
  std::vector<std::string> notes(groups.size());
  if (!groups.empty()) {
    WaitCursor wait(m_ui);
    std::vector<CJobPool::Job> jobs;
    // The pool runs min(sites, cores) sites at once; each takes its share of
    // the cores, so the threads never outnumber them.
    const unsigned inner = InnerThreadsPerSite(groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
      jobs.push_back([&results, &groups, &calFolder, &notes, i, inner, refChoice = RefChoice{dialog.m_refType},
                      minFreq = m_minProcFreq, keep = dialog.m_keepSegments] {
        return MtProcessStnThread(results[i], groups[i], calFolder, refChoice, GroupHasHz(groups[i]), minFreq, keep,
                                  inner, &notes[i]);
      });
    }
    CJobPool pool(std::move(jobs));
    m_dialogs.WaitForJobs(pool, "MT Processing", "MT Sites");
    errors = pool.Wait();
  }

  bool replaced = false;
  std::string skipped;
  for (size_t i = 0; i < results.size(); ++i) {
    if (!errors[i].empty()) {
      m_ui.Message(errors[i], MsgButtons::Ok);
      continue;
    }
    skipped += notes[i];
    CMtStn& site = results[i];
    site.FixPhaseQuadrant();
    // Only one group takes the re-processed site's place, even when several
    // come from its box; the others join the list.
    if (replacing && !replaced && site.m_boxSn == curBoxSn) {
      // The same site made again: its undo copy and the pages stay with it.
      site.m_siteName = UndoStn().m_siteName;
      site.m_lat = UndoStn().m_lat;
      site.m_lon = UndoStn().m_lon;
      site.m_elev = UndoStn().m_elev;
      m_work.ReplaceSite(static_cast<size_t>(curIndex), std::move(site));
      replaced = true;
    } else {
      m_work.AddSite(std::move(site));
    }
  }

  // What the processed sites skipped, named once for the whole run.
  ShowSkipNotes(skipped);
  m_maxGpsErr = dialog.m_maxGpsErr;
  if (!reprocessing) m_work.SelectStn(static_cast<int32_t>(Sites().size()) - 1);
  m_nDisplayMode = DisplayMode::SiteCurves;
  m_siteMap.m_profileHidden = false;
  OnSitesChanged();
  if (!results.empty()) SetModifiedFlag();
  UpdateBarCombos();
  UpdateAllViews();
}

bool CZr7ProDoc::CanUndoProcessing() {
  // A re-processing may change the site's files and so its start time and
  // results: only the index tells which site the copy belongs to.
  return GetCurStn() && UndoIndex() == CurStn() && !UndoStn().m_freqs.empty();
}

void CZr7ProDoc::OnUndoProcessing() {
  if (!CanUndoProcessing()) return;
  m_work.SwapUndoWithCurrent();
  // The site brought back holds to the rule of what a point can be as it
  // stands now.
  HoldPointRule("Undo Processing", {static_cast<size_t>(CurStn())});
  SetModifiedFlag();
  // The toolbar's boxes show the rotation and reference of the site brought back.
  UpdateBarCombos();
  UpdateAllViews();
}

void CZr7ProDoc::OnProcessDownloadFolder(bool todayOnly) {
  const std::string folder = m_boxLink->LocalFolder();
  if (!FolderExists(folder)) return;
  std::vector<std::string> files;
  if (todayOnly) {
    GetTodayTsFileList(folder, files);
  } else {
    GetTsFileList(folder, files);
  }
  // A background download may be writing into the folder.
  const bool listed = !files.empty();
  if (m_boxLink->IsRunning()) KeepFinishedDownloads(files, m_boxLink->RemoteFiles(), folder);
  if (files.empty()) {
    const std::string which = todayOnly ? " of today (local time)" : "";
    m_ui.Message(listed ? "The TS files" + which + " in the download folder " + folder + " are still being recorded or downloaded."
                        : "No TS file" + which + " is in the download folder " + folder + ".",
                 MsgButtons::Ok, MsgIcon::Information);
    return;
  }
  MtProcess(false, files, true);
}

void CZr7ProDoc::OnProcessLastSite() {
  const std::set<std::string> lastSite = m_boxLink->LastSitePaths();
  const std::vector<std::string> files =
      CollectLastSiteFiles(lastSite, lastSite.empty() ? m_boxLink->RemoteFiles() : RemoteList(), m_boxLink->LocalFolder());
  MtProcess(false, files, true);
}
