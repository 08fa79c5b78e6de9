// The logic of "Check Current MT Site Time Series" (CCheckCurSiteTsDlg): the
// TS files of the current site or noise test in a table, one of which the
// view then opens in the time-series display; "Combine" joins them into
// fewer files beside them, "Copy To..." copies them into a folder. Plain C++;
// the window (CheckCurSiteTsWindow) shows the rows and forwards its events.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CZr7ProDoc;

// One table row of a listed file.
struct TsFileGridRow {
  int number = 0;        // from 1
  std::string name;      // file name with extension
  bool exists = false;   // the size column shows "Not Available!" otherwise
  int64_t sizeKb = 0;    // size / 1024 rounded half up
  // A TS file that ends inside a record (a download cut short): the whole
  // records it holds, shown beside its size; -1 for a file that ends where
  // a record does or whose head cannot be read.
  int32_t cutWholeRecords = -1;
  std::string folder;
};

class CCheckCurSiteTsDlg {
 public:
  // Empty rows below the files.
  static constexpr int kSpareRows = 15;

  // paths: the files to list (the view passes CZr7ProDoc::GetCurTsFiles).
  CCheckCurSiteTsDlg(CZr7ProDoc& doc, std::vector<std::string> paths);

  // By the display mode: "Check Current Parallel Noise Test Time Series"
  // (11), "Check Current Short Circuit Noise Test Time Series" (12), else the
  // current site's name followed by "  Time Series Files".
  std::string Title() const;
  // "Combine" takes input from two files on, for sites only.
  bool CombineEnabled() const;
  // One row per path, in list order, read from the file system now.
  std::vector<TsFileGridRow> Rows() const;

  // The selected path; a selection outside the list becomes the first.
  std::string GetSelFile();
  // A click on table row `row` (the header is row 0) selects its file; the
  // header and the spare rows change nothing. The double click then acts as
  // OnOK; true when the dialog ends with OK.
  void OnGridClick(int row);
  [[nodiscard]] bool OnGridDblClk(int row);
  // "Open Ts File": true when the selected file can be read; otherwise its
  // path followed by " does not exist!", or, for a file that is there but
  // cannot be read (a pipe, a folder), by ": " and why ("it is not a regular
  // file."), and the dialog stays open.
  [[nodiscard]] bool OnOK();
  // Joins the files that exist (two or more) with the site's name as prefix,
  // under the wait cursor; what could not be joined is shown afterwards.
  void OnCombine();
  // Copies every existing file into a picked folder, replacing files of the
  // same name; copies that failed, and listed files that are gone or are no
  // regular files ("PATH is not copied: it does not exist." / "...: it is
  // not a regular file."), are named afterwards.
  void OnCopyTo();

  const std::vector<std::string>& Paths() const { return m_paths; }
  int m_nSel = 0;  // selected index into the paths

 private:
  std::vector<std::string> ExistingPaths() const;

  CZr7ProDoc& m_doc;
  std::vector<std::string> m_paths;
};
