// The processing dialog's logic (CMtPrcesDlg): the TS files chosen for one
// processing run with their table of head values, the user's corrections of
// those values, base and remote-reference marking, the coil calibration check
// and, on OK, the grouping of the files into MT sites (mode 0) or noise tests
// (modes 1 and 2) that the document then processes.
//
// It is plain C++: the caller constructs it, may preload files and preset its
// values, shows it through DocDialogs (the Qt window, MtPrcesDlgWidget, is a
// thin view that forwards the user's actions to the On* handlers and shows
// TableRow and the members) and reads the results after OK. Messages, file
// and folder pickers and the wait cursor go through UiServices.
//
// Table rows are numbered as the window numbers them: row 1 shows
// descriptor 0; row 0 is the header.
#pragma once

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "libprs/common/TsGrouping.h"
#include "libprs/common/Zr7FileHead.h"
#include "platform/ui/UiServices.h"

class CMtPrcesDlg {
 public:
  enum Mode : int32_t { kMt = 0, kShortNoise = 1, kParNoise = 2 };
  static constexpr int kColumns = 23;
  static constexpr int kBoxTypeColumn = 2;
  static constexpr int kStartTimeColumn = 5;
  static constexpr int kEndTimeColumn = 6;

  // "Keep segments for stack editing" is off unless the user turns it on
  // (the window remembers the last choice). Kept segments cost, per
  // site-hour of 6000 Hz recording processed with a remote E reference
  // (bench_mt_kept), 98 MiB of memory and 91 MiB of project file, and about
  // twice that while such a project is opened; 75 Hz adds 8 and 7 MiB. A
  // day's survey of 20 site-hours would hold 2 GB, write a 1.8 GB project at
  // every save and need 4 GB to open: more than a field laptop spares.
  static constexpr bool kKeepSegmentsDefault = false;
  // What keeping them costs, as the window shows it beside the check box.
  static constexpr const char* kKeepSegmentsCost =
      "about 100 MB of memory and 95 MB of project file per site-hour at 6000 Hz";

  // A mode other than 0, 1 or 2 is taken as 0. A non-empty fileList is read
  // at once (ReadTsFileHeads with no remote box).
  CMtPrcesDlg(UiServices& ui, int32_t mode, bool reprocessing, const std::vector<std::string>& fileList = {});

  // The window's title: the mode's, or "Re-Precessing MT Site" when
  // re-processing.
  std::string Title() const;
  // Header of a table column ("Site Name" or, in the noise modes, "Test ID"
  // for column 14); "" outside the table.
  std::string Header(int column) const;
  // The 23 cell texts of descriptor index (column 0 its row number); times
  // in UTC, or in local time (with the offset in force at each time) when
  // m_localTime is set, each followed by its zone ("UTC", "UTC+2").
  std::array<std::string, kColumns> TableRow(size_t index) const;
  // Widths in pixels of the columns that have one; 0 keeps the table's own.
  static int ColumnWidth(int column);

  // Replaces the list by one descriptor per path that can take part in
  // processing (CZr7FileHead::ReadForProcessing); a file of remoteSerial
  // (when not 0) is marked remote. Adds the files' coil calibration file
  // names. Returns the file-list message, which OnInitDialog shows: the
  // files left out with their reasons and, in MT mode, the pairs of files
  // that hold the same time of one box; "" when there is nothing to say.
  [[nodiscard]] std::string ReadTsFileHeads(const std::vector<std::string>& paths, int32_t remoteSerial);
  // The file-list message of the preloaded files, until OnInitDialog shows it.
  const std::string& ListNote() const { return m_listNote; }

  // Handlers of the window's controls. The window stores its controls into
  // the members before calling them and shows the members and the table
  // afterwards.
  // The window opens: the table is ordered; preloaded files enable OK; the
  // file-list message of the preloaded files is shown.
  void OnInitDialog();
  // Asks for TS files and appends the new ones, naming in one message the
  // files left out with their reasons and, in MT mode, the files that hold
  // the same time of one box as another listed file; then the calibration
  // check (CheckListedCoils): a coil file that processing would refuse is
  // named and greys OK; for coil files or coil ids that are missing the
  // question whether the dummy coil file may stand in, No by default.
  void OnAddTsFiles();
  // Asks for the calibration folder and checks it.
  void OnSelectCalFolder();
  // The calibration folder was typed (m_calFolder holds the text): checked
  // as a picked one is, without a message; m_calNote says what is missing.
  void OnCalFolderEdited();
  void OnClearTsFiles();
  // Removes the selected file; no file is selected afterwards.
  void OnDeleteFile();
  // The row the table shows selected (0 when none or several): a file's row
  // selects its file, any other row none.
  void OnGridSelChanging(int row);
  // The row of the selected file as the list is now (a change of the list
  // moves it, or drops it when the file is gone); 0 when none. The window
  // shows this row selected after every change.
  int SelectedFileRow() const { return DeleteEnabled() ? m_selectedFile + 1 : 0; }
  // "Delete File" takes clicks: one file is selected.
  bool DeleteEnabled() const { return m_selectedFile >= 0 && static_cast<size_t>(m_selectedFile) < m_heads.size(); }
  // Whether the cell may be edited: columns 7 to 14 of a file's row, and its
  // box type (column 2) in MT mode.
  bool OnGridBeginEdit(int row, int column) const;
  // Takes an edited cell's text; true when the value was accepted (it then
  // also goes to the related files: those of the same box with "Update
  // Parameters By Box S/N", else those of the same file name without
  // extension). A refused value changes nothing; the window shows the stored
  // values again. An edited coil id is checked at once (OnCalFolderEdited).
  [[nodiscard]] bool OnGridEndEdit(int row, int column, const std::string& text);
  // The box type combo of a row closed on "Base" or "Remote".
  void OnGridComboCloseUp(int row, const std::string& choice);
  // Checks the limits and the calibration again (a refused coil file is
  // named; for a missing one the dummy question is asked again, No by
  // default), then groups the files into m_datasets. False keeps the dialog
  // open with its list (after a message). In MT mode the
  // files of the table that no site takes are named with the reason in the
  // file-list message (GroupTsFilesIntoSites).
  [[nodiscard]] bool OnOK();

  size_t FileCount() const { return m_heads.size(); }

  // Values of the controls and the results.
  int32_t m_mode = kMt;
  bool m_reprocessing = false;
  std::string m_calFolder;
  std::string m_dataFolder;     // where the file picker starts (when it exists)
  int32_t m_selectedFile = -1;
  int32_t m_refType = 1;        // 0 Local H, 1 Local E, 2 Scalar, 3 Remote H, 4 Remote E, 5 Remote EH
  int32_t m_siteRule = CZr7FileHead::kSameLocation;
  bool m_localTime = true;
  bool m_updateByBoxSn = false;
  double m_maxGpsErr = 10.0;    // metres, 0 to 50
  double m_minFreq = 3.0;       // Hz, 1 to 10
  bool m_dummyCal = false;      // the user accepted the dummy coil calibration
  // MT mode: the sites keep their segment cross powers, so that their curves
  // can be stack-edited and the project file holds the segments.
  bool m_keepSegments = kKeepSegmentsDefault;
  bool m_okEnabled = false;
  // Why OK waits for the calibration ("" when it does not): a coil file of
  // the listed files that processing would refuse (unreadable, empty, not
  // a coil table), or coil files missing from the calibration folder (or
  // coil ids missing from the heads) while the dummy coil file was not
  // accepted.
  std::string m_calNote;
  std::set<std::string> m_coilFiles;     // "<coil id>.rsp" of the files added; only grows
  std::vector<CZr7FileHead> m_heads;     // in the table's order
  std::vector<TsDataset> m_datasets;     // the result of OK

 private:
  // The coils of the listed files (their coil ids as they are now) as
  // processing would take them, each coil file read as processing reads it.
  struct CoilCheck {
    // Why processing would refuse a coil file (the first in name order), or
    // the dummy coil file that a missing one would need; "" when none.
    std::string refused;
    // What is missing, which the dummy coil file would stand in for: the
    // calibration folder ("Cal Folder Is Empty!", "FOLDER Does not exit!"),
    // the first coil file missing from it ("PATH Does Not Exit!") and the
    // files whose head gives no Hx or Hy coil id ("No Hx coil id in the
    // head of NAME!"), joined by blanks; "" when nothing is.
    std::string missing;
  };
  // The calibration check after files were added: the question, then OK.
  void CheckCalibrationAfterAdd();
  // Checks the coils: a refusal is named; for what is missing the question
  // whether the dummy coil file may stand in (m_dummyCal), No being the
  // answer of Return; then OK and its note (ShowCalCheck).
  CoilCheck CheckAndAskForDummyCoil();
  CoilCheck CheckListedCoils() const;
  // OK and m_calNote from a check of the coil files: a refusal greys OK; a
  // missing coil does unless the dummy coil file was accepted.
  void ShowCalCheck(const CoilCheck& check);
  // The calibration check at OK over the files as the table holds them.
  [[nodiscard]] bool CheckCalibrationAtOk();
  void FillGrid();
  // Appends the head of one chosen file; the reason it was left out otherwise.
  [[nodiscard]] std::string ReadTsFileHead(const std::string& path);

  // Selects the file of the index (none: -1).
  void SelectFile(int32_t index);

  UiServices& m_ui;
  std::string m_listNote;  // the file-list message of the preloaded files
  std::string m_selectedPath;  // the selected file, which the sorted list may move
};

// Adds the calibration file names ("<coil id>.rsp") of a file's coils: Hx
// and Hy for 4 or 5 channels, Hz for 5 channels; empty ids are left out.
void AddCoilFileNames(const CZr7FileHead& head, std::set<std::string>& names);
