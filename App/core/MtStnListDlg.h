// The logic of "MT Site List" (CMtStnListDlg): one table row per site of the
// document with box, position, rotation, reference types, times, enabled
// state, name, dipoles, coils and gains. Positions and the name are typed in
// place and checked; rotation, reference types and the enabled state are
// chosen from lists; each change acts on the document's site at once. Whole
// sites are deleted, and sites at one place combined.
//
// Plain C++ on the document. The opening command sets m_nCurItem and
// m_bLocalTime, shows the window (DocDialogs) and takes m_nCurItem back when
// it closes. The window shows Rows() under the headers, makes the cells with
// options drop-down cells, and forwards its events to the On* handlers; after
// each it shows Rows() and the button states again (a refused edit shows the
// old value again that way).
//
// Table rows are numbered as the window numbers them: row 0 is the header,
// row 1 shows site 0; rows beyond the sites are spare empty rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CMtStn;
class CZr7ProDoc;

// One table cell: its text, and for a drop-down cell the choices offered.
struct SiteGridCell {
  std::string text;
  std::vector<std::string> options;
  friend bool operator==(const SiteGridCell&, const SiteGridCell&) = default;
};

class CMtStnListDlg {
 public:
  enum Column {
    kNo = 0,
    kBoxSn,
    kLatitude,
    kLongitude,
    kElevation,
    kRotateType,
    kImpRefType,
    kStartTime,
    kEndTime,
    kEnable,
    kSiteName,
    kTipRefType,
    kExLen,
    kEyLen,
    kExAzimuth,
    kHxCoil,
    kHyCoil,
    kHzCoil,
    kEGain,
    kHGain,
    kColumns
  };
  static constexpr int kSpareRows = 8;

  explicit CMtStnListDlg(CZr7ProDoc& doc) : m_doc(doc) {}

  static std::string Header(int column);
  // Width in pixels; 0: the table's own.
  static int ColumnWidth(int column);
  // The rows below the header: one per site, then the spare rows; each has
  // kColumns cells.
  const std::vector<std::vector<SiteGridCell>>& Rows() const { return m_rows; }

  // The window opens: duplicate sites are offered for combining ("Combine
  // Duplicate Sites" stays available when the user declines), then the table
  // is filled. The window selects row m_nCurItem + 1 when it names a site.
  void OnInitDialog();
  // The row the table shows selected (0 when none or several): a site's row
  // makes it the current item and enables "Delete MT  Site"; any other
  // disables it and makes the document's current site the current item again.
  void OnGridSelChanging(int row);
  // Only the position, rotation, reference types, enabled state and name of
  // a site's row may be edited (the tipper type only with an Hz coil).
  bool OnGridBeginEdit(int row, int column) const;
  // A typed latitude (-90 to 90), longitude (-180 to 180), elevation (a
  // number) or name (not empty). A refused text leaves the site as it was
  // and tells which cell, what was typed and which value stays.
  void OnGridEndEdit(int row, int column, const std::string& text);
  // A choice of a drop-down cell: the rotation (the document's RotateSite;
  // "Fix Strike" asks for the angle), the reference types, the enabled state.
  void OnGridComboCloseUp(int row, int column, const std::string& text);
  // Asks "Do You Want Delete This Site?"; Yes removes the current item's site
  // from the document; the selection moves to the row that took its place,
  // or to the new last row.
  void OnDeleteSite();
  // Combines the duplicate sites without asking; the selection follows its site.
  void OnCombineDupSites();
  void FillGrid();

  int32_t m_nCurItem = 0;        // index of the selected site in the document's list
  bool m_bLocalTime = false;     // times in local time
  bool m_deleteEnabled = true;   // "Delete MT  Site" takes clicks
  bool m_combineEnabled = false; // "Combine Duplicate Sites" takes clicks
  bool m_listChanged = false;    // sites were deleted, combined or moved

 private:
  bool IndexesList(int32_t index) const;
  // The site of a table row, or null for the header and spare rows.
  CMtStn* SiteOfRow(int row);
  std::vector<SiteGridCell> MakeRow(size_t index) const;
  // The refusal of a typed text: "<header> of row <row>: ..." and the old value.
  void Refuse(int row, int column, const std::string& typed, const std::string& rule);

  CZr7ProDoc& m_doc;
  std::vector<std::vector<SiteGridCell>> m_rows;
};
