// The window of the download dialog ("Zr7 Data File Download"): the file
// table, the FTP protocol log, the download folder and the buttons; it shows
// what its logic (CFtpDownloadDlg) decides and forwards every event to it.
#pragma once

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>

#include "App/core/FtpDownloadDlg.h"
#include "App/ui/LumGrid.h"
#include "platform/qt/DataExchange.h"

class BoxLinkRelay;

class FtpDownloadWindow : public ExchangeDialog, public FtpDownloadView {
 public:
  // Attaches itself to the logic; relay (may be null) feeds the protocol log
  // and the progress window.
  FtpDownloadWindow(CFtpDownloadDlg& logic, UiServices& ui, BoxLinkRelay* relay, QWidget* parent);
  ~FtpDownloadWindow() override;

  // FtpDownloadView
  [[nodiscard]] bool UpdateData(bool save) override { return ExchangeDialog::UpdateData(save); }
  void ShowRows(const std::vector<DownloadGridRow>& rows, int spare) override;
  std::pair<int, int> SelectedGridRows() const override;
  void EnableControls(const DownloadControls& enabled) override;
  BoxResult RunProgress(std::future<BoxResult>& run) override;
  [[nodiscard]] bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) override;
  void EndDialog(bool ok) override;

  CLumGrid* Grid() const { return m_grid; }
  QPlainTextEdit* Log() const { return m_log; }
  QLineEdit* FolderEdit() const { return m_folder; }
  QLineEdit* IntervalEdit() const { return m_interval; }
  QCheckBox* LocalTimeCheck() const { return m_localTime; }
  QCheckBox* TodayOnlyCheck() const { return m_todayOnly; }
  // The buttons by their text ("Download", "Delete All", "Hide", ...).
  QPushButton* Button(const QString& text) const;

 protected:
  void DoDataExchange(DataExchange& dx) override;
  void accept() override;  // "Download All in Background"

 private:
  QPushButton* AddButton(const QString& text, std::function<void()> action);

  CFtpDownloadDlg& m_logic;
  BoxLinkRelay* m_relay;
  CLumGrid* m_grid;
  QPlainTextEdit* m_log;
  QLineEdit* m_folder;
  QLineEdit* m_interval;
  QCheckBox* m_localTime;
  QCheckBox* m_todayOnly;
  std::vector<QPushButton*> m_buttons;
  bool m_filling = false;
  std::vector<std::string> m_shownNames;  // the files of the rows shown, in order
};
