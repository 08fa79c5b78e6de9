// The document's dialogs shown with Qt.
#include "App/ui/QtDocDialogs.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSettings>

#include <cstdint>

#include "App/ui/AcqPrmWindow.h"
#include "App/ui/CheckCurSiteTsWindow.h"
#include "App/ui/DelRmtFileWindow.h"
#include "App/ui/FtpDownloadWindow.h"
#include "App/ui/GoToRecWindow.h"
#include "App/ui/InputStrikeDlg.h"
#include "App/core/JobPool.h"
#include "App/core/MtPrcesDlg.h"
#include "App/ui/MtPrcesDlgWidget.h"
#include "App/ui/MtStnListWindow.h"
#include "App/ui/NoiseListWindow.h"
#include "App/ui/SetImgColorWindow.h"
#include "App/ui/PlotPrmWindow.h"
#include "App/ui/SetDisplayGainWindow.h"
#include "App/ui/SiteWideWindows.h"
#include "App/ui/SlotGuard.h"
#include "App/ui/StaticRefCalcDlg.h"
#include "App/ui/TsFileInfoWindow.h"
#include "platform/qt/QtWait.h"

// The dialog starts at the given strike. Cancelling gives nullopt, and accepting gives the value
// the dialog holds after exec.
std::optional<double> QtDocDialogs::InputFixStrike(double initial) {
  CInputStrikeDlg dialog(m_ui, m_parent);
  dialog.m_dStrike = initial;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.m_dStrike;
}

// The shown values go in, and only an accepted dialog returns its values.
std::optional<StaticRefValues> QtDocDialogs::StaticRefCalc(const StaticRefValues& shown) {
  CStaticRefCalcDlg dialog(m_ui, m_parent);
  dialog.SetValues(shown);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.Values();
}

bool QtDocDialogs::ShowMtPrcesDlg(CMtPrcesDlg& dialog) {
  const QString keepKey = QStringLiteral("Processing/KeepSegments");
  const bool mt = dialog.m_mode == CMtPrcesDlg::kMt;
  // This runs only in MT mode with settings present. The stored choice wins, and the dialog's own
  // value is the fallback when none is stored.
  if (mt && m_settings) dialog.m_keepSegments = m_settings->value(keepKey, dialog.m_keepSegments).toBool();
  MtPrcesDlgWidget window(dialog, m_ui, m_parent);
  if (window.exec() != QDialog::Accepted) return false;
  // The choice is written and synced only on OK. A cancel stores nothing and returns false.
  if (mt && m_settings) {
    m_settings->setValue(keepKey, dialog.m_keepSegments);
    m_settings->sync();
  }
  return true;
}

void QtDocDialogs::ShowNoiseList(CNoiseListDlg& dialog) {
  NoiseListWindow window(dialog, m_ui, m_parent);
  // exec's result is ignored, and Close only rejects.
  window.exec();
}

void QtDocDialogs::WaitForJobs(CJobPool& jobs, const std::string& title, const std::string& what) {
  const int64_t total = static_cast<int64_t>(jobs.Size());
  // The label is built once. With a total of 12 and what set to "Files", the progress text reads
  // "5 of 12 Files Processed" when five jobs are done.
  const std::string label = " of " + std::to_string(total) + " " + what + " Processed";
  WaitRequest request;
  request.title = title;
  // The wait ends when the pool reports Finished. No cancel is given, and WaitForJob's result is
  // dropped.
  request.ended = [&jobs] { return jobs.Finished(); };
  request.progress = [&] {
    const auto done = static_cast<int64_t>(jobs.Done());
    return WaitProgress{std::to_string(done) + label, done, total};
  };
  (void)WaitForJob(m_parent, request);
}

// This forwards to WaitUntil with the frame's parent and returns what WaitUntil reports.
bool QtDocDialogs::WaitCancellable(const std::string& what, const std::function<bool()>& ready) {
  return WaitUntil(m_parent, what, ready);
}

bool QtDocDialogs::WaitForTask(CJobPool& jobs, const std::string& title, const std::function<TaskProgress()>& poll,
                               const std::function<bool()>& cancel) {
  WaitRequest request;
  request.title = title;
  request.ended = [&jobs] { return jobs.Finished(); };
  request.progress = [&poll] {
    const TaskProgress now = poll();
    WaitProgress shown{now.text, now.done, now.total};
    // Sizes are added only when a total is known. Done and total are rounded to the nearest 2^20:
    // 3,670,016 of 10,485,760 gives (3,670,016 + 524,288) / 1,048,576 = 4 and 10, so the line
    // reads "4 of 10 MB".
    if (now.total > 0) {
      const int64_t mb = int64_t{1} << 20;
      shown.text += "\n" + std::to_string((now.done + mb / 2) / mb) + " of " + std::to_string((now.total + mb / 2) / mb) +
                    " MB";
    }
    return shown;
  };
  // The caller's cancel is passed through, and WaitForJob's result is returned.
  request.cancel = cancel;
  return WaitForJob(m_parent, request);
}

void QtDocDialogs::RunFtpDownload(CFtpDownloadDlg& dialog) {
  FtpDownloadWindow window(dialog, m_ui, m_relay, m_parent);
  // The window shows its controls before the box is listed, as the listing
  // takes a moment.
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  // Pending events run so the shown controls appear before OnInitDialog does the listing. User
  // input is held back, so no click reaches the window before it is set up.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  RunGuarded(m_ui, [&] { dialog.OnInitDialog(); });
  // exec then runs the modal loop on the window that is already shown.
  window.exec();
}

void QtDocDialogs::RunAcqPrm(CZr7AcqPrmDlg& dialog) {
  AcqPrmWindow window(dialog, m_ui, m_parent);
  window.exec();
}

// This and each Run method below report true only when the window is accepted.
bool QtDocDialogs::ShowSetImgColorDlg(CSetImgColorDlg& dialog) {
  SetImgColorWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunCheckCurSiteTs(CCheckCurSiteTsDlg& dialog) {
  CheckCurSiteTsWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunTsFileInfo(CTsFileInfoDlg& dialog) {
  TsFileInfoWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunGoToRec(CGoToRecDlg& dialog) {
  GoToRecWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunDelRmtFile(CDelRmtFileDlg& dialog) {
  DelRmtFileWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunPlotPrm(CPlotPrmDlg& dialog) {
  PlotPrmWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunSetDisplayGain(CSetDisplayGainDlg& dialog) {
  SetDisplayGainWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

// Close is the window's only exit and it rejects, so nothing is returned.
void QtDocDialogs::ShowMtStnList(CMtStnListDlg& dialog) {
  MtStnListWindow window(dialog, m_ui, m_parent);
  window.exec();
}

bool QtDocDialogs::RunRotAllSite(CRotAllSiteDlg& dialog) {
  RotAllSiteWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunSetImpRefType(CSetImpRefTypeDlg& dialog) {
  SetImpRefTypeWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunSetImpMode(CSetImpModeDlg& dialog) {
  SetImpModeWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}

bool QtDocDialogs::RunDelFreq(CDelFreqDlg& dialog) {
  DelFreqWindow window(dialog, m_ui, m_parent);
  return window.exec() == QDialog::Accepted;
}
