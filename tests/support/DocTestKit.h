// Helpers of the document tests: a document with scripted user interface and
// dialogs in a temporary settings folder, a listener that counts what the
// document tells the window, and small hand-built records.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "App/core/CheckCurSiteTsDlg.h"
#include "App/core/DelRmtFileDlg.h"
#include "App/core/DocDialogs.h"
#include "App/core/DocListener.h"
#include "App/core/GoToRecDlg.h"
#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/core/MtStnListDlg.h"
#include "App/core/NoiseListDlg.h"
#include "App/core/PlotPrmDlg.h"
#include "App/core/SetDisplayGainDlg.h"
#include "App/core/SetImgColorDlg.h"
#include "App/core/SiteWideDlgs.h"
#include "App/core/TsFileInfoDlg.h"
#include "App/core/Zr7ProDoc.h"
#include "support/ScriptedUiServices.h"
#include "support/TestSupport.h"

// The wait of the user-interface thread in tests: polls ready() until it
// holds, calling whileWaiting (when given) each time, which cancels the wait
// by returning true; a wait still going after 60 s fails the test and is
// cancelled, so a stalled box never hangs it.
inline bool BoundedBoxWait(const std::string& what, const std::function<bool()>& ready,
                           const std::function<bool(const std::string&)>& whileWaiting) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ready()) {
    if (whileWaiting && whileWaiting(what)) return false;
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "the wait \"" << what << "\" did not end within its bound";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class ScriptedDocDialogs : public DocDialogs {
 public:
  std::optional<double> InputFixStrike(double initial) override {
    strikePrompts.push_back(initial);
    if (strikes.empty()) return std::nullopt;
    const std::optional<double> s = strikes.front();
    strikes.pop_front();
    return s;
  }
  // The static-shift dialog records what it showed and ends with the next
  // answer: new values ("Correct") or nothing ("Exit"); without one, "Exit".
  std::optional<StaticRefValues> StaticRefCalc(const StaticRefValues& shown) override {
    staticRefShown.push_back(shown);
    if (staticRefAnswers.empty()) return std::nullopt;
    const std::optional<StaticRefValues> answer = staticRefAnswers.front();
    staticRefAnswers.pop_front();
    return answer;
  }
  // The processing dialog runs the next script, which acts as the user would
  // (calling the dialog's handlers) and returns whether it closed with OK;
  // without a script the dialog is cancelled.
  bool ShowMtPrcesDlg(CMtPrcesDlg& dialog) override {
    ++prcesShown;
    dialog.OnInitDialog();
    if (prcesScripts.empty()) return false;
    const std::function<bool(CMtPrcesDlg&)> script = prcesScripts.front();
    prcesScripts.pop_front();
    return script(dialog);
  }
  // A noise list runs the next script, which acts as the user would; without
  // one it is closed at once.
  void ShowNoiseList(CNoiseListDlg& dialog) override {
    ++noiseListsShown;
    dialog.OnInitDialog();
    if (noiseListScripts.empty()) return;
    const std::function<void(CNoiseListDlg&)> script = noiseListScripts.front();
    noiseListScripts.pop_front();
    script(dialog);
  }
  void WaitForJobs(CJobPool& jobs, const std::string&, const std::string&) override {
    ++progressWindows;
    jobs.Wait();
  }
  // A wait for the box: polls until the job is done, bounded (a wait past
  // 60 s fails the test); boxWait, when set, is polled meanwhile and cancels
  // the wait by returning true. The texts of the waits are kept.
  bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) override {
    boxWaits.push_back(what);
    return BoundedBoxWait(what, ready, boxWait);
  }
  // A long task's window: its title and what it showed once the task ended.
  // taskWait, when set, is polled while the task runs with the window's
  // title and what it shows, and presses "Cancel" (where there is one) by
  // returning true; a task still going after 60 s fails the test.
  bool WaitForTask(CJobPool& jobs, const std::string& title, const std::function<TaskProgress()>& poll,
                   const std::function<bool()>& cancel) override {
    bool cancelPressed = false;
    bool cancelled = false;
    if (taskWait) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!jobs.Finished()) {
        if (!cancelPressed && cancel && taskWait(title, poll())) {
          cancelPressed = true;
          cancelled = cancel();
        }
        if (std::chrono::steady_clock::now() > end) {
          ADD_FAILURE() << "the task \"" << title << "\" did not end within its bound";
          break;
        }
        std::this_thread::yield();
      }
    }
    jobs.Wait();
    tasks.push_back({title, poll(), cancelPressed, cancelled});
    return !cancelled;
  }
  // The box dialogs run these scripts (which attach a view of their own);
  // without one, a dialog counts as shown and closed at once.
  void RunFtpDownload(CFtpDownloadDlg& dialog) override {
    ++ftpDownloads;
    if (ftpDownload) ftpDownload(dialog);
  }
  void RunAcqPrm(CZr7AcqPrmDlg& dialog) override {
    ++acqPrms;
    if (acqPrm) acqPrm(dialog);
  }
  // The section settings run the next script, which acts as the user would
  // and returns whether the dialog closed with OK; without one it is cancelled.
  bool ShowSetImgColorDlg(CSetImgColorDlg& dialog) override {
    ++imgColorShown;
    if (imgColorScripts.empty()) return false;
    const std::function<bool(CSetImgColorDlg&)> script = imgColorScripts.front();
    imgColorScripts.pop_front();
    return script(dialog);
  }
  // The time-series file dialogs run their script, which acts as the user
  // would and returns whether the dialog closed with OK; without one they
  // are cancelled. How often each was shown is counted.
  bool RunCheckCurSiteTs(CCheckCurSiteTsDlg& dialog) override {
    ++checkCurSiteTsShown;
    return checkCurSiteTs && checkCurSiteTs(dialog);
  }
  bool RunTsFileInfo(CTsFileInfoDlg& dialog) override {
    tsFileInfoShown.push_back(dialog);
    return tsFileInfo && tsFileInfo(dialog);
  }
  bool RunGoToRec(CGoToRecDlg& dialog) override {
    goToRecShown.push_back(dialog);
    return goToRec && goToRec(dialog);
  }
  bool RunDelRmtFile(CDelRmtFileDlg& dialog) override {
    ++delRmtFileShown;
    return delRmtFile && delRmtFile(dialog);
  }
  // The value dialogs run their script, which edits the values as the user
  // would and returns whether OK closed the dialog; without one they are
  // cancelled. The values as opened are kept.
  bool RunPlotPrm(CPlotPrmDlg& dialog) override {
    plotPrmShown.push_back(dialog);
    return plotPrm && plotPrm(dialog);
  }
  bool RunSetDisplayGain(CSetDisplayGainDlg& dialog) override {
    displayGainShown.push_back(dialog);
    return displayGain && displayGain(dialog);
  }

  // The site list runs its script, which acts as the user would; without
  // one it is closed at once.
  void ShowMtStnList(CMtStnListDlg& dialog) override {
    ++siteListsShown;
    dialog.OnInitDialog();
    if (siteList) siteList(dialog);
  }
  // The site-wide dialogs run their script, which edits the values as the
  // user would and returns whether OK closed the dialog; without one they
  // are cancelled. The values as opened are kept.
  bool RunRotAllSite(CRotAllSiteDlg& dialog) override {
    rotAllShown.push_back(dialog);
    return rotAll && rotAll(dialog);
  }
  bool RunSetImpRefType(CSetImpRefTypeDlg& dialog) override {
    impRefShown.push_back(dialog);
    return impRef && impRef(dialog);
  }
  bool RunSetImpMode(CSetImpModeDlg& dialog) override {
    impModeShown.push_back(dialog);
    return impMode && impMode(dialog);
  }
  bool RunDelFreq(CDelFreqDlg& dialog) override {
    delFreqShown.push_back(dialog);
    return delFreq && delFreq(dialog);
  }

  std::function<void(CMtStnListDlg&)> siteList;
  int siteListsShown = 0;
  std::function<bool(CRotAllSiteDlg&)> rotAll;
  std::vector<CRotAllSiteDlg> rotAllShown;
  std::function<bool(CSetImpRefTypeDlg&)> impRef;
  std::vector<CSetImpRefTypeDlg> impRefShown;
  std::function<bool(CSetImpModeDlg&)> impMode;
  std::vector<CSetImpModeDlg> impModeShown;
  std::function<bool(CDelFreqDlg&)> delFreq;
  std::vector<CDelFreqDlg> delFreqShown;
  std::deque<std::optional<double>> strikes;
  std::vector<double> strikePrompts;
  std::function<void(CFtpDownloadDlg&)> ftpDownload;
  std::function<void(CZr7AcqPrmDlg&)> acqPrm;
  std::function<bool(CCheckCurSiteTsDlg&)> checkCurSiteTs;
  int checkCurSiteTsShown = 0;
  std::function<bool(CTsFileInfoDlg&)> tsFileInfo;
  std::vector<CTsFileInfoDlg> tsFileInfoShown;  // the values as opened
  std::function<bool(CGoToRecDlg&)> goToRec;
  std::vector<CGoToRecDlg> goToRecShown;
  std::function<bool(CDelRmtFileDlg&)> delRmtFile;
  int delRmtFileShown = 0;
  int ftpDownloads = 0;
  int acqPrms = 0;
  std::vector<StaticRefValues> staticRefShown;
  std::deque<std::optional<StaticRefValues>> staticRefAnswers;
  std::function<bool(CPlotPrmDlg&)> plotPrm;
  std::vector<CPlotPrmDlg> plotPrmShown;
  std::function<bool(CSetDisplayGainDlg&)> displayGain;
  std::vector<CSetDisplayGainDlg> displayGainShown;
  std::deque<std::function<bool(CMtPrcesDlg&)>> prcesScripts;
  int prcesShown = 0;
  std::deque<std::function<void(CNoiseListDlg&)>> noiseListScripts;
  int noiseListsShown = 0;
  int progressWindows = 0;
  std::function<bool(const std::string&)> boxWait;  // polled during a wait for the box: true cancels it
  std::vector<std::string> boxWaits;                // the texts of the waits for the box
  // Polled while a long task runs: true presses its "Cancel".
  std::function<bool(const std::string& title, const TaskProgress& shown)> taskWait;
  struct ShownTask {
    std::string title;
    TaskProgress last;
    bool cancelPressed = false;
    bool cancelled = false;  // the task took the cancel
  };
  std::vector<ShownTask> tasks;
  std::deque<std::function<bool(CSetImgColorDlg&)>> imgColorScripts;
  int imgColorShown = 0;
};

class RecordingListener : public DocListener {
 public:
  void OnDocRefresh() override { ++refreshes; }
  void OnBarSync(const BarSelection& s) override { syncs.push_back(s); }
  void OnDocTitleChanged() override { ++titleChanges; }
  void OnRecentFile(const std::string& path) override { recent.push_back(path); }
  int refreshes = 0;
  std::vector<BarSelection> syncs;
  int titleChanges = 0;
  std::vector<std::string> recent;
};

// A document in a temporary folder: settings in "settings", the program's
// folder "program".
struct DocFixture {
  DocFixture();
  zr7test::TempDir dir;
  ScriptedUiServices ui;
  ScriptedDocDialogs dialogs;
  RecordingListener listener;
  CZr7ProDoc doc;
};

// The folders "settings" and "program" in dir for the program's own start-up;
// the settings file names as the box a port of this machine that nothing
// serves.
AppFolders ProgramFoldersIn(const std::filesystem::path& dir);

// A site with n frequency records (frequencies 100, 50, 25, ... Hz).
CMtStn MakeSite(const std::string& name, double lat, double lon, int n);
// A parallel-noise test with one frequency of two pairs.
CParNoise MakeParTest(const std::string& id);
// The names of the project's sites, sorted.
std::vector<std::string> SortedSiteNames(const CZr7ProDoc& doc);
// The bytes of a saved project, or "" when saving failed.
std::string SavedBytes(CZr7ProDoc& doc, const std::filesystem::path& path);
// Expects back, a site read from the program's EDI export of site, to hold
// site's records: the same frequencies, points, XY apparent resistivities
// with their error bars and YX phases, within the digits the export writes.
void ExpectRecordsReadBack(const CMtStn& site, const CMtStn& back);
