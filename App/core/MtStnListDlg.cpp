// The site list dialog's logic.
#include "App/core/MtStnListDlg.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "App/core/Zr7ProDoc.h"
#include "libprs/common/Ascii.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/mt/records/SiteList.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// One header per column, in the order of the Column enum, which indexes this array: adding or
// moving a column means changing both.
const char* const kHeaders[CMtStnListDlg::kColumns] = {
    "No.",        "Box S/N",   "Latitude(deg)", "Longitude(deg)", "Elevation(m)", "Rotate Type",    "Imp. Ref. Type",
    "Start Time", "End Time",  "Enable",        "Site Name",      "Tip. Ref. Type", "Ex Len(m)",    "Ey Len(m)",
    "Ex Azim(deg)", "Hx Coil ID", "Hy Coil ID", "Hz Coil ID",    "E Gain",       "H Gain"};

// A rotation type indexes this list for its label, and the whole list is the choice offered by
// every rotation cell.
const std::vector<std::string> kRotateLabels = {"Orig Axis", "Max Zxy", "Max Zyx", "Fix Strike"};
// The choices of the enable cell; a choice is read back as enabled only when it equals "YES"
// ignoring case.
const std::vector<std::string> kEnableLabels = {"YES", "NO"};

// A type outside 0 to 3 shows an empty cell rather than indexing past the list, so 4 or -1 gives
// "".
std::string RotateLabel(int32_t type) {
  return type >= 0 && type < static_cast<int32_t>(kRotateLabels.size()) ? kRotateLabels[static_cast<size_t>(type)]
                                                                          : "";
}

// The remote label of a site: "RmtE" for a remote reference without remote
// magnetic channels, "RmtH" for every other kind.
std::string RemoteLabel(const CMtStn& s) { return s.GetRmtRefCode() == RefChoice::RemoteE ? "RmtE" : "RmtH"; }

// Type 0 is the remote reference, labelled by the kind of remote the site used; 1 is LocH and 2
// LocE, the same codes RefTypeFromText returns.
std::string RefLabel(const CMtStn& s, int32_t type) {
  switch (type) {
    case 0: return RemoteLabel(s);
    case 1: return "LocH";
    case 2: return "LocE";
    default: return "";
  }
}

// The remote label is offered only when both remote coordinates are non-zero: a remote at latitude
// 45.2 and longitude 0.0 offers just LocH and LocE.
std::vector<std::string> RefOptions(const CMtStn& s) {
  std::vector<std::string> options = {"LocH", "LocE"};
  if (s.m_rmtLat != 0.0 && s.m_rmtLon != 0.0) options.push_back(RemoteLabel(s));
  return options;
}

// A reference type chosen by its label; the old type for any other text.
int32_t RefTypeFromText(const std::string& text, int32_t old) {
  // Matching ignores case; any text starting "Rmt" gives 0, so RmtE and RmtH both map to the
  // remote type.
  if (EqualsNoCase(text, "LocE")) return 2;
  if (EqualsNoCase(text, "LocH")) return 1;
  if (StartsWithNoCase(text, "Rmt")) return 0;
  return old;
}

// A cell with no options, so the window shows it as plain text; latitude 12.3 with 5 decimals
// shows "12.30000".
SiteGridCell Fixed(double value, int decimals) { return {DoubleToString(value, decimals, false), {}}; }
SiteGridCell Int(int64_t value) { return {std::to_string(value), {}}; }

}  // namespace

// A column outside the table gives an empty header instead of reading past kHeaders.
std::string CMtStnListDlg::Header(int column) {
  return column >= 0 && column < kColumns ? kHeaders[column] : "";
}

// Only these four columns have a fixed width; 0 leaves every other column to the table.
int CMtStnListDlg::ColumnWidth(int column) {
  switch (column) {
    case kNo: return 40;
    case kBoxSn: return 50;
    case kStartTime:
    case kEndTime: return 180;  // a time with its zone: "2024-07-03 11:46 UTC+5:30"
    case kEnable: return 60;
    default: return 0;
  }
}

// Index is a site index (row minus 1); a negative index or one at or past the number of sites is
// false, so the header, spare rows and an empty list name no site.
bool CMtStnListDlg::IndexesList(int32_t index) const {
  return index >= 0 && static_cast<size_t>(index) < m_doc.Sites().size();
}

// Row 1 is site 0; the pointer comes from the document's editable list, so edits through it change
// the document's site at once.
CMtStn* CMtStnListDlg::SiteOfRow(int row) {
  return IndexesList(row - 1) ? &m_doc.Work().EditSite(static_cast<size_t>(row - 1)) : nullptr;
}

// Cells are filled by enum index, so the row always has kColumns cells; drop-down cells carry
// their options, and the tipper cell stays empty with no options when the site has no Hz coil.
std::vector<SiteGridCell> CMtStnListDlg::MakeRow(size_t index) const {
  const CMtStn& s = m_doc.Sites()[index];
  // Times follow m_bLocalTime, so changing it takes a new FillGrid to show.
  const auto time = [this](int64_t utc) { return SiteGridCell{TimeToZoneString(utc, m_bLocalTime, true), {}}; };
  std::vector<SiteGridCell> row(kColumns);
  row[kNo] = Int(static_cast<int64_t>(index) + 1);
  row[kBoxSn] = Int(s.m_boxSn);
  row[kLatitude] = Fixed(s.m_lat, 5);
  row[kLongitude] = Fixed(s.m_lon, 5);
  row[kElevation] = Fixed(s.m_elev, 1);
  row[kRotateType] = {RotateLabel(ToInt(s.m_rotateType)), kRotateLabels};
  row[kImpRefType] = {RefLabel(s, ToInt(s.m_impRefType)), RefOptions(s)};
  row[kStartTime] = time(s.m_startTime);
  row[kEndTime] = time(s.m_endTime + 5);
  row[kEnable] = {s.m_enabled ? "YES" : "NO", kEnableLabels};
  row[kSiteName] = {s.m_siteName, {}};
  // Without a vertical coil there is no tipper to choose a reference for.
  if (!s.m_hzCoil.empty()) row[kTipRefType] = {RefLabel(s, ToInt(s.m_tipRefType)), RefOptions(s)};
  row[kExLen] = Fixed(s.m_exDipole, 0);
  row[kEyLen] = Fixed(s.m_eyDipole, 0);
  row[kExAzimuth] = Fixed(s.m_azimuth, 0);
  row[kHxCoil] = {s.m_hxCoil, {}};
  row[kHyCoil] = {s.m_hyCoil, {}};
  row[kHzCoil] = {s.m_hzCoil, {}};
  row[kEGain] = Int(s.m_eGain);
  row[kHGain] = Int(s.m_hGain);
  return row;
}

// The sites' rows come first, then kSpareRows empty rows of kColumns cells each: 3 sites give 11
// rows.
void CMtStnListDlg::FillGrid() {
  m_rows.clear();
  for (size_t i = 0; i < m_doc.Sites().size(); ++i) m_rows.push_back(MakeRow(i));
  m_rows.insert(m_rows.end(), kSpareRows, std::vector<SiteGridCell>(kColumns));
}

void CMtStnListDlg::OnInitDialog() {
  // Sites that cannot be put on a line have no duplicates to offer.
  const std::optional<DupSites> dups = FindDupSites(m_doc.Sites(), m_doc.m_siteMap.m_reverse, m_doc.m_maxGpsErr);
  // Combining stays unavailable unless duplicates were found and the user declined to combine them
  // now.
  m_combineEnabled = false;
  if (dups && !dups->message.empty()) {
    // Declined once, the duplicates are offered by the combine button only.
    if (m_doc.AskCombineDuplicates(dups->message, "\n\n Do You Like to Combine Duplicate MT Sites?", "Duplicate MT Sites")) {
      OnCombineDupSites();
    } else {
      m_combineEnabled = true;
    }
  }
  // Filled after any combine so the table shows the combined list.
  FillGrid();
  // With no sites, or a current item past the list, delete starts disabled.
  m_deleteEnabled = IndexesList(m_nCurItem);
}

void CMtStnListDlg::OnGridSelChanging(int row) {
  // A selection that shows no one site (a spare row, several rows, nothing)
  // chooses none: the current site is the document's again, not a row the
  // user clicked and then left.
  const bool site = IndexesList(row - 1);
  // Row 1 selects site 0; any row that names no site falls back to the document's current site.
  m_nCurItem = site ? row - 1 : m_doc.CurStn();
  m_deleteEnabled = site;
}

// Only the listed columns are editable; the tipper reference also needs its cell to offer choices,
// which MakeRow gives only with an Hz coil.
bool CMtStnListDlg::OnGridBeginEdit(int row, int column) const {
  switch (column) {
    case kLatitude:
    case kLongitude:
    case kElevation:
    case kRotateType:
    case kImpRefType:
    case kEnable:
    case kSiteName:
      break;
    case kTipRefType:
      // Only where the cell offers its list.
      if (row >= 1 && static_cast<size_t>(row) <= m_rows.size() &&
          m_rows[static_cast<size_t>(row) - 1][kTipRefType].options.empty()) {
        return false;
      }
      break;
    default:
      return false;
  }
  // A row past the table is refused here, also for the tipper column, whose check above skips rows
  // out of range.
  if (row < 1 || static_cast<size_t>(row) > m_rows.size()) return false;
  // Spare rows have an empty box serial; a serial of only blanks or tabs counts as empty too.
  std::string serial = m_rows[static_cast<size_t>(row) - 1][kBoxSn].text;
  return !TrimChars(serial, " \t").empty() && IndexesList(row - 1);
}

// The old value is read from m_rows before the row is rebuilt, so callers must refuse before
// MakeRow. Example: Latitude(deg) of row 3: "95" is not a latitude from -90 to 90 degrees. The
// value stays "12.34567".
void CMtStnListDlg::Refuse(int row, int column, const std::string& typed, const std::string& rule) {
  const std::string old = m_rows[static_cast<size_t>(row) - 1][static_cast<size_t>(column)].text;
  m_doc.Ui().Message(Header(column) + " of row " + std::to_string(row) + ": \"" + typed + "\" is not " + rule +
                         ". The value stays " + (old.empty() ? std::string("empty") : "\"" + old + "\"") + ".",
                     MsgButtons::Ok, MsgIcon::Warning);
}

void CMtStnListDlg::OnGridEndEdit(int row, int column, const std::string& text) {
  CMtStn* site = SiteOfRow(row);
  // Header and spare rows have no site and are ignored.
  if (!site || static_cast<size_t>(row) > m_rows.size()) return;
  std::string edited = text;
  // Checks use the trimmed text; the refusal quotes what was typed.
  const std::string value = TrimChars(edited, " \t");
  const size_t index = static_cast<size_t>(row) - 1;
  // When this site is the document's undo site, accepted edits are copied into the undo copy too,
  // so an undo does not bring back the old value.
  const bool undoSite = m_doc.UndoIndex() == static_cast<int32_t>(index);

  if (column == kSiteName) {
    if (value.empty()) {
      Refuse(row, column, text, "a site name");
    } else if (value != site->m_siteName) {
      site->m_siteName = value;
      // The undo copy is this site's former self and is known by its name.
      if (undoSite) m_doc.Work().EditUndoStn().m_siteName = value;
      m_doc.SetModifiedFlag();
    }
  } else if (column == kLatitude || column == kLongitude || column == kElevation) {
    // The 0.0 only gives v a value; ok stays false when the text is not a number.
    const std::optional<double> number = ParseNumber(value);
    const double v = number.value_or(0.0);
    bool ok = number.has_value();
    double* field = nullptr;
    double* undoField = nullptr;
    std::string rule;
    if (column == kLatitude) {
      field = &site->m_lat;
      undoField = &m_doc.Work().EditUndoStn().m_lat;
      // The bound is inclusive: "90" and "-90" pass, "-91" is refused.
      ok = ok && std::fabs(v) <= 90.0;
      rule = "a latitude from -90 to 90 degrees";
    } else if (column == kLongitude) {
      field = &site->m_lon;
      undoField = &m_doc.Work().EditUndoStn().m_lon;
      ok = ok && std::fabs(v) <= 180.0;
      rule = "a longitude from -180 to 180 degrees";
    } else {
      field = &site->m_elev;
      undoField = &m_doc.Work().EditUndoStn().m_elev;
      // Elevation has no range: any number is accepted.
      rule = "an elevation in metres";
    }
    if (!ok) {
      Refuse(row, column, text, rule);
    } else if (v != *field) {
      *field = v;
      if (undoSite) *undoField = v;
      // A position edit counts as a changed list; a new name does not.
      m_listChanged = true;
      m_doc.SetModifiedFlag();
    }
  }
  // The row is always rebuilt: a refused text shows the old value again and an accepted one shows
  // formatted, so "12.3" becomes "12.30000".
  m_rows[index] = MakeRow(index);
}

void CMtStnListDlg::OnGridComboCloseUp(int row, int column, const std::string& text) {
  CMtStn* site = SiteOfRow(row);
  // Header and spare rows, an empty choice and any column outside rotation to tipper reference are
  // ignored; columns in that range without a case change nothing but the rebuilt row.
  if (!site || text.empty() || column < kRotateType || column > kTipRefType) return;
  const size_t index = static_cast<size_t>(row) - 1;
  switch (column) {
    case kRotateType: {
      // A negative type is a text that names no rotation; it leaves the site alone.
      const int32_t type = RotateTypeFromText(text);
      // False only when the user cancelled the angle prompt: nothing changed.
      if (type >= 0) (void)m_doc.RotateSite(static_cast<int32_t>(index), type);
      break;
    }
    case kImpRefType:
      // An unknown text keeps the old type.
      site->m_impRefType = ImpRefType{RefTypeFromText(text, ToInt(site->m_impRefType))};
      // Another estimate of the same stacks: a point the rule refuses stays off.
      (void)m_doc.HoldPointRule("The reference type", {index});
      m_doc.SetModifiedFlag();
      break;
    case kEnable:
      site->m_enabled = EqualsNoCase(text, "YES");
      // Enabling or disabling a site changes which sites the multi-site plot shows, so it is
      // marked for refilling.
      m_doc.m_multiPlot.m_refill = true;
      m_doc.SetModifiedFlag();
      break;
    case kTipRefType:
      // Unlike the impedance reference, the tipper reference does not run HoldPointRule.
      site->m_tipRefType = ImpRefType{RefTypeFromText(text, ToInt(site->m_tipRefType))};
      m_doc.SetModifiedFlag();
      break;
    default:
      break;
  }
  // The cell shows what the site holds now (a cancelled strike prompt: the
  // rotation it had).
  m_rows[index] = MakeRow(index);
}

void CMtStnListDlg::OnDeleteSite() {
  if (!IndexesList(m_nCurItem)) return;
  const CMtStn& site = m_doc.Sites()[static_cast<size_t>(m_nCurItem)];
  // An unnamed third site of five reads "Site 3 (row 3 of 5)".
  const std::string which = (site.m_siteName.empty() ? "Site " + std::to_string(m_nCurItem + 1) : site.m_siteName) +
                            " (row " + std::to_string(m_nCurItem + 1) + " of " +
                            std::to_string(m_doc.Sites().size()) + ")";
  // The question defaults to No.
  if (m_doc.Ui().Message("Do You Want Delete This Site?\n\n" + which, MsgButtons::YesNo, MsgIcon::Question, {},
                         MsgResult::No) != MsgResult::Yes) {
    return;
  }
  // When the document refuses the erase, nothing changed and the table stays.
  if (!m_doc.EraseSite(m_nCurItem)) return;
  m_listChanged = true;
  FillGrid();
  const auto count = static_cast<int32_t>(m_doc.Sites().size());
  // Deleting the last of 5 sites (index 4) moves the selection to index 3; deleting the only site
  // leaves 0, which names no site, so delete is disabled.
  if (m_nCurItem >= count) m_nCurItem = std::max(count - 1, 0);
  m_deleteEnabled = IndexesList(m_nCurItem);
}

void CMtStnListDlg::OnCombineDupSites() {
  std::vector<int32_t> newIndex;
  // newIndex maps each old site index to its index after combining.
  const std::string error = m_doc.CombineDuplicateSites(&newIndex);
  if (!error.empty()) {
    // On failure the combine button keeps its state.
    m_doc.Ui().Message(error, MsgButtons::Ok, MsgIcon::Error);
  } else {
    m_combineEnabled = false;
    m_listChanged = true;
    // The selection follows its site to the new index, a negative entry giving 0; an index outside
    // the map stays as it was.
    if (m_nCurItem >= 0 && static_cast<size_t>(m_nCurItem) < newIndex.size()) {
      m_nCurItem = std::max(newIndex[static_cast<size_t>(m_nCurItem)], 0);
    }
  }
  FillGrid();
  m_deleteEnabled = IndexesList(m_nCurItem);
}
