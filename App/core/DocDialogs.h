// The document's own dialogs, behind an interface so that the document's
// commands run in tests with scripted answers. Each dialog of a command gets
// one function here; the Qt implementation (QtDocDialogs) shows the real one.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CCheckCurSiteTsDlg;
class CDelFreqDlg;
class CDelRmtFileDlg;
class CFtpDownloadDlg;
class CGoToRecDlg;
class CJobPool;
class CMtPrcesDlg;
class CMtStnListDlg;
class CNoiseListDlg;
class CPlotPrmDlg;
class CRotAllSiteDlg;
class CSetDisplayGainDlg;
class CSetImgColorDlg;
class CSetImpModeDlg;
class CSetImpRefTypeDlg;
class CTsFileInfoDlg;
class CZr7AcqPrmDlg;

// The values of "Spline Filter Static Shift Correction": the frequency
// range (Hz) of the static-shift reference, the filter order of its trend
// and the mode whose factors a correction sets (0 XY, 1 YX, 2 both); and
// the span the range may take, the lowest and the highest frequency of the
// sites' records (no span, 0 and 0, when they hold none).
struct StaticRefValues {
  double freqMin = 0.0;
  double freqMax = 0.0;
  int32_t filterOrder = 2;
  int32_t mode = 2;
  double spanMin = 0.0;
  double spanMax = 0.0;
};

// What the progress window of a long task shows: a text and how far the task
// is (done of total, in any unit; a total of 0: not known yet).
struct TaskProgress {
  std::string text;
  int64_t done = 0;
  int64_t total = 0;
};

class DocDialogs {
 public:
  virtual ~DocDialogs() = default;

  // "Input Fix Strike": the angle entered (degrees, -360 to 360), nothing
  // when cancelled.
  virtual std::optional<double> InputFixStrike(double initial) = 0;

  // "Spline Filter Static Shift Correction" showing the given values: the
  // values entered when "Correct" ended it, nothing when "Exit" did.
  virtual std::optional<StaticRefValues> StaticRefCalc(const StaticRefValues& shown) = 0;

  // The processing dialog over its logic, modal: true when it closed with OK
  // (after the logic's OnOK accepted).
  [[nodiscard]] virtual bool ShowMtPrcesDlg(CMtPrcesDlg& dialog) = 0;
  // The waits of the user-interface thread for work done elsewhere. All
  // three are one wait: the program keeps painting and answering its
  // timers, input meant for its windows is dropped from the first moment
  // (nothing clicked or typed meanwhile reaches the document, nor runs once
  // the wait is over), and after a moment a modal window titled title names
  // what is awaited; the user cannot close it but by its "Cancel", where
  // there is one.

  // Until all of the pool's jobs have ended, showing how many have
  // ("N of M <what> Processed", e.g. what "MT Sites"), with no "Cancel".
  virtual void WaitForJobs(CJobPool& jobs, const std::string& title, const std::string& what) = 0;
  // Until ready() holds (a job of the box link has ended), naming what is
  // awaited ("what"), with "Cancel", which ends the wait at once (the caller
  // stops the job). False when the user cancelled.
  [[nodiscard]] virtual bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) = 0;
  // Until the pool's jobs (one long task: a project opened or saved) have
  // ended, with the text and bar that poll gives (called on this thread, a
  // few times a second; it reads what the task's thread counts). When cancel
  // is given there is a "Cancel": cancel() asks the task to stop and says
  // whether it will (false: too late, the task finishes); the wait still
  // lasts until the task has ended. False when the task took the cancel.
  [[nodiscard]] virtual bool WaitForTask(CJobPool& jobs, const std::string& title,
                                         const std::function<TaskProgress()>& poll,
                                         const std::function<bool()>& cancel) = 0;

  // A noise-test list ("Parllel Noise Test List" or "Short Circuit Noise
  // Test List") over its logic, modal, until the user closes it.
  virtual void ShowNoiseList(CNoiseListDlg& dialog) = 0;

  // "Zr7 Data File Download" and "ZR7 Data Acquisition Parameters": show the
  // window of the dialog's logic modally; the logic keeps the outcome.
  virtual void RunFtpDownload(CFtpDownloadDlg& dialog) = 0;
  virtual void RunAcqPrm(CZr7AcqPrmDlg& dialog) = 0;

  // "Section Display Settings" over its logic, modal: true when it closed
  // with OK (after the logic's OnOK accepted).
  [[nodiscard]] virtual bool ShowSetImgColorDlg(CSetImgColorDlg& dialog) = 0;
  // "Display Settings" and "Set Display Gain" over their values, modal: true
  // when they closed with OK (every field accepted).
  [[nodiscard]] virtual bool RunPlotPrm(CPlotPrmDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunSetDisplayGain(CSetDisplayGainDlg& dialog) = 0;

  // The time-series file dialogs, modal: true when they closed with OK.
  // "Check Current MT Site Time Series" ("Open Ts File" or a double click on
  // a file), "Ts File Information", "Go To Record", and "Delete or Move Unused
  // Remote Reference Files" ("Delete Unused Files" and Yes).
  [[nodiscard]] virtual bool RunCheckCurSiteTs(CCheckCurSiteTsDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunTsFileInfo(CTsFileInfoDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunGoToRec(CGoToRecDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunDelRmtFile(CDelRmtFileDlg& dialog) = 0;

  // "MT Site List" over its logic, modal, until the user closes it.
  virtual void ShowMtStnList(CMtStnListDlg& dialog) = 0;
  // The dialogs of the site-wide commands over their values, modal: true
  // when they closed with OK (every field accepted).
  [[nodiscard]] virtual bool RunRotAllSite(CRotAllSiteDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunSetImpRefType(CSetImpRefTypeDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunSetImpMode(CSetImpModeDlg& dialog) = 0;
  [[nodiscard]] virtual bool RunDelFreq(CDelFreqDlg& dialog) = 0;
};
