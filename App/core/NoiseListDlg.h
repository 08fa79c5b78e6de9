// The logic of the two noise-test list dialogs, "Parllel Noise Test List"
// (CParNoiseListDlg) and "Short Circuit Noise Test List"
// (CShortNoiseListDlg): one test per table row with its box, time and
// average noise levels (red where over the limit of the test's gain),
// renaming a test, deleting tests, start times in UTC or local time, and
// picking the test the noise pages show.
//
// Plain C++ on the document: renaming and deleting act on the document's
// list at once. The opening command sets m_nCurItem and m_bLocalTime, shows
// the window (DocDialogs) and takes m_nCurItem back when it closes. The
// window shows Rows() under the headers and forwards its events to the On*
// handlers (storing its check box into m_bLocalTime first).
//
// Table rows are numbered as the window numbers them: row 0 is the header,
// row 1 shows test 0; rows beyond the tests are spare empty rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMtStnBase;
class CZr7ProDoc;

// One table cell: its text and text colour (0xRRGGBB).
struct NoiseGridCell {
  std::string text;
  uint32_t colour = 0;
  friend bool operator==(const NoiseGridCell&, const NoiseGridCell&) = default;
};

class CNoiseListDlg {
 public:
  static constexpr uint32_t kOverLimitColour = 0xFF0000;
  static constexpr int kTestIdColumn = 2;

  virtual ~CNoiseListDlg() = default;
  CNoiseListDlg(const CNoiseListDlg&) = delete;
  CNoiseListDlg& operator=(const CNoiseListDlg&) = delete;

  virtual std::string Title() const = 0;
  virtual std::string DeleteLabel() const = 0;
  int Columns() const { return static_cast<int>(m_headers.size()); }
  // Header text and width in pixels (0: the table's own) of a column.
  std::string Header(int column) const;
  int ColumnWidth(int column) const;
  // The rows below the header: one per test, then the spare rows; each has
  // Columns() cells.
  const std::vector<std::vector<NoiseGridCell>>& Rows() const { return m_rows; }

  // The window opens: the table is filled and the delete button follows the
  // selection (the window selects row m_nCurItem + 1).
  void OnInitDialog();
  // The row the table shows selected (0 when none or several): a test's row
  // makes it the current item and enables "Delete"; any other disables it
  // and makes the document's current test the current item again.
  void OnGridSelChanging(int row);
  // Only a filled row's test id may be edited.
  bool OnGridBeginEdit(int row, int column) const;
  // The edited test id, without surrounding blanks and tabs, becomes the
  // test's name.
  void OnGridEndEdit(int row, int column, const std::string& text);
  // The start times follow m_bLocalTime.
  void OnLocalTime();
  // Asks "Do You Want Delete This Test Data?"; Yes removes the current test
  // from the document's list (its current index returns to 0 when it no
  // longer indexes the list) and refills the table.
  void OnDeleteTest();
  void FillGrid();

  int32_t m_nCurItem = 0;      // index of the selected test in the document's list
  bool m_bLocalTime = false;   // "Local Time": start times in local time
  bool m_deleteEnabled = true; // "Delete Test" takes clicks

 protected:
  CNoiseListDlg(CZr7ProDoc& doc, std::vector<const char*> headers, std::vector<int> widths,
                int spareRows);
  virtual size_t Count() const = 0;
  // The document's current test of the list.
  virtual int32_t DocCurrent() const = 0;
  virtual CMtStnBase& Test(size_t index) = 0;
  // Removes test index from the document's list (its current index stays
  // inside the list).
  virtual void Erase(size_t index) = 0;
  virtual std::vector<NoiseGridCell> MakeRow(size_t index) const = 0;
  // "YYYY-MM-DD hh:mm" of a UTC time followed by its zone: in local time
  // (with the offset in force at that time, "UTC+2") while m_bLocalTime is
  // set, else in UTC ("UTC").
  std::string StartText(int64_t utc) const;

  CZr7ProDoc& m_doc;

 private:
  bool IndexesList(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < Count(); }

  std::vector<const char*> m_headers;
  std::vector<int> m_widths;
  int m_spareRows;
  std::vector<std::vector<NoiseGridCell>> m_rows;
};

// The parallel-noise tests (CZr7ProDoc::ParTests()).
class CParNoiseListDlg : public CNoiseListDlg {
 public:
  explicit CParNoiseListDlg(CZr7ProDoc& doc);
  std::string Title() const override { return "Parllel Noise Test List"; }
  std::string DeleteLabel() const override { return "Delete Test"; }

 protected:
  size_t Count() const override;
  int32_t DocCurrent() const override;
  CMtStnBase& Test(size_t index) override;
  void Erase(size_t index) override;
  std::vector<NoiseGridCell> MakeRow(size_t index) const override;
};

// The short-circuit tests (CZr7ProDoc::ShortTests()).
class CShortNoiseListDlg : public CNoiseListDlg {
 public:
  explicit CShortNoiseListDlg(CZr7ProDoc& doc);
  std::string Title() const override { return "Short Circuit Noise Test List"; }
  std::string DeleteLabel() const override { return "Delete Test Data"; }

 protected:
  size_t Count() const override;
  int32_t DocCurrent() const override;
  CMtStnBase& Test(size_t index) override;
  void Erase(size_t index) override;
  std::vector<NoiseGridCell> MakeRow(size_t index) const override;
};
