// The document's dialogs shown with Qt.
#pragma once

#include <QPointer>
#include <QWidget>

class QSettings;

#include "App/ui/BoxLinkRelay.h"
#include "App/core/DocDialogs.h"
#include "platform/ui/UiServices.h"

class QtDocDialogs : public DocDialogs {
 public:
  QtDocDialogs(UiServices& ui, QWidget* parent) : m_ui(ui), m_parent(parent) {}
  void SetParent(QWidget* parent) { m_parent = parent; }
  // The box link's notifications for the protocol log and the progress window.
  void SetBoxRelay(BoxLinkRelay* relay) { m_relay = relay; }
  // The program's settings, which remember the processing dialog's "Keep
  // segments for stack editing" (key "Processing/KeepSegments") from one
  // accepted MT run to the next; none: the dialog's default each time.
  void SetSettings(QSettings* settings) { m_settings = settings; }

  std::optional<double> InputFixStrike(double initial) override;
  std::optional<StaticRefValues> StaticRefCalc(const StaticRefValues& shown) override;
  [[nodiscard]] bool ShowMtPrcesDlg(CMtPrcesDlg& dialog) override;
  void ShowNoiseList(CNoiseListDlg& dialog) override;
  void WaitForJobs(CJobPool& jobs, const std::string& title, const std::string& what) override;
  [[nodiscard]] bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) override;
  [[nodiscard]] bool WaitForTask(CJobPool& jobs, const std::string& title, const std::function<TaskProgress()>& poll,
                                 const std::function<bool()>& cancel) override;
  void RunFtpDownload(CFtpDownloadDlg& dialog) override;
  void RunAcqPrm(CZr7AcqPrmDlg& dialog) override;
  [[nodiscard]] bool ShowSetImgColorDlg(CSetImgColorDlg& dialog) override;
  [[nodiscard]] bool RunCheckCurSiteTs(CCheckCurSiteTsDlg& dialog) override;
  [[nodiscard]] bool RunTsFileInfo(CTsFileInfoDlg& dialog) override;
  [[nodiscard]] bool RunGoToRec(CGoToRecDlg& dialog) override;
  [[nodiscard]] bool RunDelRmtFile(CDelRmtFileDlg& dialog) override;
  [[nodiscard]] bool RunPlotPrm(CPlotPrmDlg& dialog) override;
  [[nodiscard]] bool RunSetDisplayGain(CSetDisplayGainDlg& dialog) override;
  void ShowMtStnList(CMtStnListDlg& dialog) override;
  [[nodiscard]] bool RunRotAllSite(CRotAllSiteDlg& dialog) override;
  [[nodiscard]] bool RunSetImpRefType(CSetImpRefTypeDlg& dialog) override;
  [[nodiscard]] bool RunSetImpMode(CSetImpModeDlg& dialog) override;
  [[nodiscard]] bool RunDelFreq(CDelFreqDlg& dialog) override;

 private:
  UiServices& m_ui;
  QPointer<QWidget> m_parent;
  QPointer<BoxLinkRelay> m_relay;
  QSettings* m_settings = nullptr;
};
