// The download dialog's logic (CFtpDownloadDlg, "Zr7 Data File Download"):
// the box's TS files with their download states in a table, the local
// download folder, deleting files on the box, downloading picked or all files
// in the foreground under a progress window, and setting up the background
// download. Plain C++ on the box link and the user-interface services; it
// knows nothing of the document, whose download command hands it what it
// reads. A window (FtpDownloadView) shows the controls and forwards their
// events. Everything runs on the user-interface thread; every wait for the
// box runs in the window's wait (FtpDownloadView::WaitCancellable), which
// keeps the program answering and lets the user cancel.
#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "libprs/box/BoxLink.h"
#include "platform/ui/UiServices.h"

// One table row of a listed box file.
struct DownloadGridRow {
  int number = 0;            // 1-based
  std::string name;
  std::string stateText;     // empty for an entry without state
  uint32_t stateColour = 0;  // 0xRRGGBB
  std::string startTime;     // "YYYY-MM-DD hh:mm:ss UTC", or local with its zone ("... UTC+2")
  int64_t sizeKb = 0;        // size / 1024 rounded half up; 0 for an unknown size
};

// Which controls take input.
struct DownloadControls {
  bool deleteAll = false;
  bool refresh = false;
  bool background = false;   // "Download All in Background"
  bool deleteFiles = false;  // "Delete"
  bool downloadAll = false;
  bool interval = false;     // site gap edit
  bool todayOnly = false;
  bool download = false;
  friend bool operator==(const DownloadControls&, const DownloadControls&) = default;
};

// The window of the dialog.
class FtpDownloadView {
 public:
  virtual ~FtpDownloadView() = default;
  // Loads the controls from the dialog's members (save false) or reads and
  // checks them into the members (save true, with the framework's messages);
  // false when a field was refused.
  [[nodiscard]] virtual bool UpdateData(bool save) = 0;
  // The table: a header row, these rows, then `spare` empty rows.
  virtual void ShowRows(const std::vector<DownloadGridRow>& rows, int spare) = 0;
  // Top and bottom table rows (the header is row 0) of the selected cells;
  // -1, -1 when nothing is selected.
  virtual std::pair<int, int> SelectedGridRows() const = 0;
  virtual void EnableControls(const DownloadControls& enabled) = 0;
  // Shows the progress window until the run is over; its "Abort" calls
  // CFtpDownloadDlg::OnProgressCancel. Returns the run's result.
  virtual BoxResult RunProgress(std::future<BoxResult>& run) = 0;
  // Waits until ready() holds, as DocDialogs::WaitCancellable does, over
  // this window; false when the user cancelled.
  [[nodiscard]] virtual bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) = 0;
  // Closes the window ("Download All in Background": ok true; "Hide": false).
  virtual void EndDialog(bool ok) = 0;
};

class CFtpDownloadDlg {
 public:
  // link: the box link the dialog lists, downloads and deletes through (the
  // folder, site gap and today-only choices go to it as they are made); ui:
  // its messages, folder picker and wait cursor; folder, site gap minutes and
  // today-only flag as the command hands them in; runStartedOrStopped (when
  // given) is called each time the dialog starts a download run or stops one.
  CFtpDownloadDlg(CBoxLink& link, UiServices& ui, std::string folder, int32_t siteGapMinutes, bool todayOnly,
                  std::function<void()> runStartedOrStopped = {});

  // The window attaches itself while it lives (nullptr detaches).
  void SetView(FtpDownloadView* view) { m_view = view; }
  // True once the dialog closed with "Download All in Background".
  bool EndedForBackground() const { return m_backgroundChosen; }

  // Handlers, in the order of the window's controls.
  void OnInitDialog();
  void OnBrowseFolder();
  void OnCreateFolderByDate();
  // The folder text was edited: the table shows the states of that folder.
  void OnChangeFolder(const std::string& folder);
  void OnLocalTime();
  void OnGridClick() { UpdateControls(); }
  void OnDownload();
  void OnDownloadAll();
  void OnDelete();
  void OnDeleteAll();
  void OnRefresh();
  void OnChangeSiteInterval();
  void OnTodayOnly();
  void OnOK();
  // The progress window's "Abort": stops the run, logs out and closes the
  // dialog once the run has ended.
  void OnProgressCancel();

  void UpdateControls();
  // Sets m_first and m_last from the table's selection; the count of
  // selected list entries (0 when none).
  int GetSelectedRows();
  // The box's files as last listed, each with the state it has now for the
  // folder the dialog shows (m_folder).
  void FillGrid();

  // The members the controls exchange.
  std::string m_folder;          // ends with "/" once the dialog set or checked it
  int32_t m_siteGapMinutes = 10; // 1 to 120
  bool m_todayOnly = true;
  bool m_localTime = true;       // "Local Time": the table's times in local time
  int32_t m_first = -1;          // selected list entries, -1 when none
  int32_t m_last = -1;

 private:
  // Reads the controls, makes the folder the document's download folder and
  // checks that it exists (message otherwise); adds the trailing "/".
  [[nodiscard]] bool CheckFolder();
  void SelectAll();
  // Enables the controls by the members as they are (UpdateControls without
  // reading the controls).
  void ShowControls();
  // Waits for a job of the link in the window's wait.
  BoxResult Wait(const std::string& what, std::future<BoxResult> job);
  // Logs on when needed and lists the box; a failure (not a cancelled wait)
  // is told with its cause: failureText when given, else the job's own text.
  [[nodiscard]] bool ConnectAndList(const std::string& failureText = {});

  CBoxLink& m_link;
  UiServices& m_ui;
  std::function<void()> m_runStartedOrStopped;
  FtpDownloadView* m_view = nullptr;
  RemoteList m_shown;  // the list the table shows; rows index into it
  DownloadControls m_controls;
  bool m_cancelled = false;
  bool m_backgroundChosen = false;
};

// The rows of the table for a list, times in local time or UTC, each
// followed by its zone. A file without a whole copy in localFolder whose
// partial copy is there (PartialCopyPath) has " (partial copy)" after its
// state.
std::vector<DownloadGridRow> MakeDownloadGridRows(const RemoteList& list, bool localTime,
                                                  const std::string& localFolder = {});

// What the user is told at the end of a download run that was not stopped.
struct DownloadRunMessage {
  std::string text;
  MsgIcon icon = MsgIcon::Warning;
};
// Nothing for a run that took every file. A run that did not names every
// file it left and why (DownloadRunReport), under the error icon when a file
// failed, else the warning; a listing after the run's last pass that failed
// is said too (the table then shows the list from before); a run that failed
// before it could take any file (no download folder, no logon) says "Failed
// to Download Zr7 Data Files!" with the cause.
[[nodiscard]] std::optional<DownloadRunMessage> RunEndMessage(const BoxResult& result);

// True when "Download All in Background" has nothing to fetch: an empty list,
// or exactly three files of which the oldest is still being acquired.
bool NothingToDownload(const RemoteList& list);

// Where "Create Folder By Date" makes its folders: ~/Zr7Data.
std::string DownloadFolderRoot();
