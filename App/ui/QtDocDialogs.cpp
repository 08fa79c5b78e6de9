// The document's dialogs shown with Qt.
#include "App/ui/QtDocDialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "App/ui/AcqPrmWindow.h"
#include "App/ui/BoxWaitWindow.h"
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

namespace {

// A progress window the user cannot close: the command that opened it waits
// for its jobs and must not be re-entered meanwhile.
class JobProgressDlg : public QProgressDialog {
 public:
  using QProgressDialog::QProgressDialog;

 protected:
  void closeEvent(QCloseEvent* event) override { event->ignore(); }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() != Qt::Key_Escape) QProgressDialog::keyPressEvent(event);
  }
};

}  // namespace

std::optional<double> QtDocDialogs::InputFixStrike(double initial) {
  CInputStrikeDlg dialog(m_ui, m_parent);
  dialog.m_dStrike = initial;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.m_dStrike;
}

std::optional<StaticRefValues> QtDocDialogs::StaticRefCalc(const StaticRefValues& shown) {
  CStaticRefCalcDlg dialog(m_ui, m_parent);
  dialog.m_freqMin = shown.freqMin;
  dialog.m_freqMax = shown.freqMax;
  dialog.m_filterOrder = shown.filterOrder;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return StaticRefValues{dialog.m_freqMin, dialog.m_freqMax, dialog.m_filterOrder};
}

bool QtDocDialogs::ShowMtPrcesDlg(CMtPrcesDlg& dialog) {
  const QString keepKey = QStringLiteral("Processing/KeepSegments");
  const bool mt = dialog.m_mode == CMtPrcesDlg::kMt;
  if (mt && m_settings) dialog.m_keepSegments = m_settings->value(keepKey, dialog.m_keepSegments).toBool();
  MtPrcesDlgWidget window(dialog, m_ui, m_parent);
  if (window.exec() != QDialog::Accepted) return false;
  if (mt && m_settings) {
    m_settings->setValue(keepKey, dialog.m_keepSegments);
    m_settings->sync();
  }
  return true;
}

void QtDocDialogs::ShowNoiseList(CNoiseListDlg& dialog) {
  NoiseListWindow window(dialog, m_ui, m_parent);
  window.exec();
}

void QtDocDialogs::WaitForJobs(CJobPool& jobs, const std::string& title, const std::string& what) {
  const int total = static_cast<int>(jobs.Size());
  const QString label = QStringLiteral("%1 of %2 ") + QString::fromStdString(what) + QStringLiteral(" Processed");
  JobProgressDlg progress(label.arg(0).arg(total), QString(), 0, total, m_parent);
  progress.setWindowTitle(QString::fromStdString(title));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setCancelButton(nullptr);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);
  progress.setValue(0);

  // The window's own event loop runs while the jobs do; a timer looks at
  // their count.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    const int done = static_cast<int>(jobs.Done());
    progress.setValue(done);
    progress.setLabelText(label.arg(done).arg(total));
    if (jobs.Finished()) loop.quit();
  });
  poll.start(50);
  progress.show();
  if (!jobs.Finished()) loop.exec();
}

bool QtDocDialogs::WaitCancellable(const std::string& what, const std::function<bool()>& ready) {
  return WaitWithCancel(m_parent, what, ready);
}

void QtDocDialogs::WaitForTask(CJobPool& jobs, const std::string& title,
                               const std::function<TaskProgress()>& poll) {
  // The bar runs in thousandths: byte counts pass what an int holds.
  constexpr int kSteps = 1000;
  constexpr qint64 kShowAfterMs = 500;
  JobProgressDlg progress(QString(), QString(), 0, kSteps, m_parent);
  progress.setWindowTitle(QString::fromStdString(title));
  progress.setWindowModality(Qt::ApplicationModal);
  progress.setCancelButton(nullptr);
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  // Shown here, not by the dialog's own guess of the time left.
  progress.setMinimumDuration(std::numeric_limits<int>::max());
  const auto show = [&] {
    const TaskProgress now = poll();
    QString text = QString::fromStdString(now.text);
    if (now.total > 0) {
      const qint64 mb = 1 << 20;
      text += QStringLiteral("\n%1 of %2 MB").arg((now.done + mb / 2) / mb).arg((now.total + mb / 2) / mb);
      progress.setValue(static_cast<int>(std::min<int64_t>(now.done, now.total) * kSteps / now.total));
    }
    progress.setLabelText(text);
  };
  QElapsedTimer clock;
  clock.start();
  QEventLoop loop;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    if (jobs.Finished()) {
      loop.quit();
      return;
    }
    show();
    if (!progress.isVisible() && clock.elapsed() >= kShowAfterMs) progress.show();
  });
  timer.start(50);
  if (!jobs.Finished()) loop.exec();
}

void QtDocDialogs::RunFtpDownload(CFtpDownloadDlg& dialog) {
  FtpDownloadWindow window(dialog, m_ui, m_relay, m_parent);
  // The window shows its controls before the box is listed, as the listing
  // takes a moment.
  window.setWindowModality(Qt::ApplicationModal);
  window.show();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  RunGuarded(m_ui, [&] { dialog.OnInitDialog(); });
  window.exec();
}

void QtDocDialogs::RunAcqPrm(CZr7AcqPrmDlg& dialog) {
  AcqPrmWindow window(dialog, m_ui, m_parent);
  window.exec();
}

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
