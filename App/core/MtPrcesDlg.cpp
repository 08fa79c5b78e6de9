// The processing dialog's logic.
#include "App/core/MtPrcesDlg.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>

#include "libprs/common/Ascii.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/NumberHelpers.h"
#include "libprs/common/TextHelpers.h"
#include "libprs/common/TimeHelpers.h"
#include "libprs/common/Zr7TsFile.h"
#include "libprs/mt/processing/CoilCalibration.h"

namespace {

constexpr const char* kMissingCalQuestion = " Do you want use dummy Qx500 Cal File ?";
constexpr const char* kEmptyCalFolder = "Cal Folder Is Empty!";
// Files this small hold no whole record after the 256-byte head.
constexpr int64_t kTooSmall = 266;

constexpr std::array<const char*, CMtPrcesDlg::kColumns> kHeaders = {
    "No.",         "File Name ",  "Box Type",    "Serial Number", "Channels",    "Start Time",
    "End Time",    "Ex Len",      "Ey Len",      "Ex Azim",       "Declination", "Hx Coil ID",
    "Hy Coil ID",  "Hz Coil ID",  "Site Name",   "Sample Rate",   "E Gain",      "H Gain",
    "Latitude",    "longitude",   "Elevation",   "Scans Per Rec", "Total Records"};

std::string Fixed(double value, int decimals) { return DoubleToString(value, decimals, false); }

// The head numbers that refuse a file when they are not finite: the dipole
// lengths, by which a parallel-noise test scales its electric noise. The
// processing leaves out only what another number would spoil, which the
// reference chosen decides, and names the rest.
unsigned HeadNumbersOf(int32_t mode) { return mode == CMtPrcesDlg::kParNoise ? CZr7FileHead::kDipoles : 0u; }

// Reads the head of a chosen file into head; "" when it can take part in
// processing of the mode, else why not.
std::string ReadHead(const std::string& path, double maxGpsErr, int32_t mode, CZr7FileHead& head) {
  if (std::string why = ReadRefusal(path); !why.empty()) return why;
  if (GetFileSize(path) <= kTooSmall) return "too short to hold a record";
  return head.ReadForProcessing(path, maxGpsErr, HeadNumbersOf(mode));
}

// The file-list message: the files left out with their reasons, then the
// pairs of files that hold the same time of one box (those with a file of
// fresh among them; every pair when fresh is empty), which processing takes
// once. "" when there is nothing to say.
std::string FileListText(const std::string& leftOut, const std::vector<CZr7FileHead>& heads,
                         const std::set<std::string>& fresh) {
  std::string sameTime;
  for (const auto& [a, b] : FindSameTimeFiles(heads)) {
    if (!fresh.empty() && fresh.count(heads[a].m_path) == 0 && fresh.count(heads[b].m_path) == 0) continue;
    sameTime += "\n" + GetFileName(heads[a].m_path) + " and " + GetFileName(heads[b].m_path) + " (box " +
                std::to_string(heads[a].m_boxSn) + ")";
  }
  std::string text;
  if (!leftOut.empty()) text = "These files were left out:" + leftOut;
  if (!sameTime.empty()) {
    if (!text.empty()) text += "\n\n";
    text += "These files hold the same time of one box; a site takes that time once:" + sameTime;
  }
  return text;
}

// The files an edit of the selected file's row reaches: the file itself and
// those of its box (byBoxSn) or of its name without extension.
std::vector<CZr7FileHead*> EditedHeads(std::vector<CZr7FileHead>& heads, const CZr7FileHead& selected, bool byBoxSn) {
  std::vector<CZr7FileHead*> targets;
  for (CZr7FileHead& h : heads) {
    const bool related = &h == &selected ||
                         (byBoxSn ? h.m_boxSn == selected.m_boxSn
                                  : EqualsNoCase(GetFileNameNoExt(h.m_path), GetFileNameNoExt(selected.m_path)));
    if (related) targets.push_back(&h);
  }
  return targets;
}

// The value typed into a number column: 7 and 8 the dipole lengths (above
// 0), 9 the azimuth and 10 the declination (-360 to 360, kept as 0 to 360).
// None when refused; text that is not wholly a number ("12abc") is
// refused rather than taken as the number it begins with; a blank is 0.
std::optional<double> GridNumber(int column, const std::string& text) {
  const std::optional<double> number = TrimSpace(text).empty() ? 0.0 : ParseNumber(text);
  if (!number) return std::nullopt;
  const double value = *number;
  if (column <= 8) return value > 0.0 ? std::optional<double>(value) : std::nullopt;
  if (value < -360.0 || value > 360.0) return std::nullopt;
  return value < 0.0 ? value + 360.0 : value;
}

double& NumberField(CZr7FileHead& h, int column) {
  return column == 7 ? h.m_exDipole : column == 8 ? h.m_eyDipole : column == 9 ? h.m_exAzimuth : h.m_declination;
}

std::string& TextField(CZr7FileHead& h, int column) {
  return column == 11 ? h.m_hxCoil : column == 12 ? h.m_hyCoil : column == 13 ? h.m_hzCoil : h.m_siteName;
}

}  // namespace

void AddCoilFileNames(const CZr7FileHead& head, std::set<std::string>& names) {
  const auto add = [&](const std::string& id) {
    if (!id.empty()) names.insert(id + ".rsp");
  };
  if (head.m_nch == 4 || head.m_nch == 5) {
    add(head.m_hxCoil);
    add(head.m_hyCoil);
  }
  if (head.m_nch == 5) add(head.m_hzCoil);
}

CMtPrcesDlg::CMtPrcesDlg(UiServices& ui, int32_t mode, bool reprocessing, const std::vector<std::string>& fileList)
    : m_mode(mode >= kMt && mode <= kParNoise ? mode : kMt), m_reprocessing(reprocessing), m_ui(ui) {
  // The list's message is kept (m_listNote); OnInitDialog shows it.
  if (!fileList.empty()) (void)ReadTsFileHeads(fileList, 0);
}

std::string CMtPrcesDlg::Title() const {
  if (m_reprocessing) return "Re-Precessing MT Site";
  switch (m_mode) {
    case kShortNoise: return "Add Zr7 Ts Files For Short Circuit Noise Processing";
    case kParNoise: return "Add Zr7 Ts Files For Parallel Noise Processing";
    default: return "Add Zr7 Ts Files For MT Processing";
  }
}

std::string CMtPrcesDlg::Header(int column) const {
  if (column < 0 || column >= kColumns) return {};
  if (column == 14 && m_mode != kMt) return "Test ID";
  return kHeaders[static_cast<size_t>(column)];
}

int CMtPrcesDlg::ColumnWidth(int column) {
  static constexpr std::array<int, 7> kFirst = {30, 160, 70, 40, 30, 100, 100};
  if (column >= 0 && column < 7) return kFirst[static_cast<size_t>(column)];
  if (column >= 7 && column <= 10) return 50;
  if (column >= 11 && column <= 13) return 75;
  if (column == 16 || column == 17) return 40;
  return 0;
}

std::array<std::string, CMtPrcesDlg::kColumns> CMtPrcesDlg::TableRow(size_t index) const {
  std::array<std::string, kColumns> row;
  if (index >= m_heads.size()) return row;
  const CZr7FileHead& h = m_heads[index];
  // The box's last record ends one interval after its start; the 5 seconds
  // keep a file that ends on a full minute on that minute.
  const int64_t end = h.EndTime() + 5;
  const auto time = [&](int64_t t) { return TimeToZoneString(t, m_localTime, true); };
  row = {std::to_string(index + 1),
         GetFileName(h.m_path),
         h.m_remote ? "Remote" : "Base",
         std::to_string(h.m_boxSn),
         std::to_string(h.m_nch),
         time(h.m_startTime),
         time(end),
         Fixed(h.m_exDipole, 1),
         Fixed(h.m_eyDipole, 1),
         Fixed(h.m_exAzimuth, 1),
         Fixed(h.m_declination, 1),
         h.m_hxCoil,
         h.m_hyCoil,
         h.m_hzCoil,
         h.m_siteName,
         std::to_string(h.m_sampleRate),
         std::to_string(h.m_eGain),
         std::to_string(h.m_hGain),
         Fixed(h.m_lat, 6),
         Fixed(h.m_lon, 6),
         Fixed(h.m_elev, 1),
         std::to_string(h.m_nsamp),
         std::to_string(h.m_nrec)};
  return row;
}

std::string CMtPrcesDlg::ReadTsFileHeads(const std::vector<std::string>& paths, int32_t remoteSerial) {
  m_heads.clear();
  std::string leftOut;
  for (const std::string& path : paths) {
    CZr7FileHead head;
    if (const std::string reason = ReadHead(path, m_maxGpsErr, m_mode, head); !reason.empty()) {
      leftOut += "\n" + GetFileName(path) + ": " + reason;
      continue;
    }
    // Serial 0 names no box: re-processing a site without remote files.
    head.m_remote = remoteSerial != 0 && head.m_boxSn == remoteSerial ? 1 : 0;
    AddCoilFileNames(head, m_coilFiles);
    m_heads.push_back(std::move(head));
  }
  FillGrid();
  m_listNote = FileListText(leftOut, m_mode == kMt ? m_heads : std::vector<CZr7FileHead>{}, {});
  return m_listNote;
}

void CMtPrcesDlg::FillGrid() {
  SortTsFileHeads(m_heads);
  // The selection stays with its file, wherever the list put it.
  m_selectedFile = -1;
  if (m_selectedPath.empty()) return;
  for (size_t i = 0; i < m_heads.size(); ++i) {
    if (m_heads[i].m_path == m_selectedPath) m_selectedFile = static_cast<int32_t>(i);
  }
  if (m_selectedFile < 0) m_selectedPath.clear();
}

void CMtPrcesDlg::SelectFile(int32_t index) {
  const bool file = index >= 0 && static_cast<size_t>(index) < m_heads.size();
  m_selectedFile = file ? index : -1;
  m_selectedPath = file ? m_heads[static_cast<size_t>(index)].m_path : std::string();
}

void CMtPrcesDlg::OnInitDialog() {
  FillGrid();
  if (!m_heads.empty()) m_okEnabled = true;
  // What the list handed in left out or holds twice, said once.
  if (!m_listNote.empty()) m_ui.Message(m_listNote, MsgButtons::Ok, MsgIcon::Warning);
  m_listNote.clear();
}

void CMtPrcesDlg::OnAddTsFiles() {
  FileDialogRequest request;
  request.defaultExt = "TS";
  request.filter = "TS File (*.TS)|*.TS?|All Files (*.*)|*.*||";
  request.multiSelect = true;
  if (FolderExists(m_dataFolder)) request.initialPath = m_dataFolder;
  const std::vector<std::string> chosen = m_ui.PickOpenFiles(request);
  std::string leftOut;
  std::set<std::string> added;
  if (!chosen.empty()) {
    WaitCursor wait(m_ui);
    for (const std::string& path : chosen) {
      if (std::any_of(m_heads.begin(), m_heads.end(),
                      [&](const CZr7FileHead& h) { return EqualsNoCase(h.m_path, path); })) {
        continue;
      }
      const std::string reason = ReadTsFileHead(path);
      if (!reason.empty()) {
        leftOut += "\n" + GetFileName(path) + ": " + reason;
      } else {
        added.insert(path);
      }
    }
  }
  // One message for the whole choice, after the wait cursor is gone.
  const std::string text =
      FileListText(leftOut, m_mode == kMt && !added.empty() ? m_heads : std::vector<CZr7FileHead>{}, added);
  if (!text.empty()) m_ui.Message(text, MsgButtons::Ok, MsgIcon::Warning);
  m_dummyCal = false;
  CheckCalibrationAfterAdd();
  FillGrid();
}

std::string CMtPrcesDlg::ReadTsFileHead(const std::string& path) {
  CZr7FileHead head;
  if (std::string reason = ReadHead(path, m_maxGpsErr, m_mode, head); !reason.empty()) return reason;
  AddCoilFileNames(head, m_coilFiles);
  m_heads.push_back(std::move(head));
  return {};
}

void CMtPrcesDlg::CheckCalibrationAfterAdd() {
  if (m_mode == kShortNoise) {
    m_okEnabled = !m_heads.empty();
    return;
  }
  (void)CheckAndAskForDummyCoil();
}

CMtPrcesDlg::CoilCheck CMtPrcesDlg::CheckAndAskForDummyCoil() {
  const CoilCheck check = CheckListedCoils();
  if (!check.refused.empty()) {
    // No dummy stands in for a coil file that is there: it must be mended.
    m_ui.Message(check.refused, MsgButtons::Ok, MsgIcon::Error);
  } else if (!check.missing.empty()) {
    // Results of the dummy response are not the earth's: Return keeps them out.
    m_dummyCal = m_ui.Message(check.missing + kMissingCalQuestion, MsgButtons::YesNo, MsgIcon::Default, {},
                              MsgResult::No) == MsgResult::Yes;
  }
  ShowCalCheck(check);
  return check;
}

void CMtPrcesDlg::ShowCalCheck(const CoilCheck& check) {
  m_okEnabled = check.refused.empty() && (m_dummyCal || (!m_heads.empty() && check.missing.empty()));
  m_calNote = !check.refused.empty() ? check.refused : m_okEnabled ? std::string() : check.missing;
}

void CMtPrcesDlg::OnSelectCalFolder() {
  const std::string start = FolderExists(m_calFolder) ? m_calFolder : std::string();
  const std::optional<std::string> folder = m_ui.PickFolder("Select Coil Calibration Folder", start);
  if (!folder) return;
  m_calFolder = *folder;
  if (m_calFolder.empty() || m_calFolder.back() != '/') m_calFolder += '/';
  const CoilCheck check = CheckListedCoils();
  const std::string& problem = check.refused.empty() ? check.missing : check.refused;
  if (!problem.empty()) m_ui.Message(problem, MsgButtons::Ok, MsgIcon::Error);
  // A list whose files have no coils needs no coil file.
  m_okEnabled = !m_heads.empty() && problem.empty();
  m_calNote = problem;
}

void CMtPrcesDlg::OnCalFolderEdited() {
  // Noise of shorted inputs is judged without the coils.
  if (m_mode == kShortNoise) return;
  ShowCalCheck(CheckListedCoils());
}

CMtPrcesDlg::CoilCheck CMtPrcesDlg::CheckListedCoils() const {
  // The coil ids may have been edited, and files removed, since the files
  // were added. A 4- or 5-channel file's Hx and Hy need a coil response; an
  // Hz without a coil id is not processed (no tipper), so it needs none.
  std::set<std::string> ids;
  std::string noIds;
  for (const CZr7FileHead& h : m_heads) {
    if (h.m_nch != 4 && h.m_nch != 5) continue;
    for (const auto& [name, id] : {std::pair{"Hx", &h.m_hxCoil}, std::pair{"Hy", &h.m_hyCoil}}) {
      if (id->empty()) {
        noIds += std::string(" No ") + name + " coil id in the head of " + GetFileName(h.m_path) + "!";
      } else {
        ids.insert(*id);
      }
    }
    if (h.m_nch == 5 && !h.m_hzCoil.empty()) ids.insert(h.m_hzCoil);
  }
  CoilCheck check;
  if (ids.empty() && noIds.empty()) return check;
  std::string missing;
  if (!FolderExists(m_calFolder)) {
    if (!ids.empty()) missing = m_calFolder.empty() ? std::string(kEmptyCalFolder) : m_calFolder + " Does not exit!";
  } else {
    // Each coil file read as processing reads it: one it would refuse is
    // named first, whatever is missing.
    for (const std::string& id : ids) {
      std::string why;
      switch (CheckRspFile(m_calFolder, id, why)) {
        case RspFileState::kRefused: check.refused = why; return check;
        case RspFileState::kMissing:
          if (missing.empty()) {
            missing = m_calFolder + (m_calFolder.back() == '/' ? "" : "/") + id + ".rsp Does Not Exit!";
          }
          break;
        case RspFileState::kRead: break;
      }
    }
  }
  check.missing = missing.empty() ? noIds.substr(noIds.empty() ? 0 : 1) : missing + noIds;
  if (check.missing.empty()) return check;
  // What is missing, processing takes from the dummy coil file.
  if (const std::string why = CheckDummyRspFile(); !why.empty()) {
    check.refused = check.missing + " The dummy coil file cannot stand in: " + why;
    check.missing.clear();
  }
  return check;
}

void CMtPrcesDlg::OnClearTsFiles() {
  if (m_heads.empty()) return;
  m_heads.clear();
  FillGrid();
}

void CMtPrcesDlg::OnDeleteFile() {
  if (m_heads.empty() || m_selectedFile < 0 || m_selectedFile >= static_cast<int32_t>(m_heads.size())) return;
  m_heads.erase(m_heads.begin() + m_selectedFile);
  SelectFile(-1);
  FillGrid();
}

void CMtPrcesDlg::OnGridSelChanging(int row) {
  // A selection that shows no one file (the header, a spare row, several
  // rows, nothing) chooses none: "Delete File" then removes nothing.
  SelectFile(row >= 1 && row <= static_cast<int>(m_heads.size()) ? row - 1 : -1);
}

bool CMtPrcesDlg::OnGridBeginEdit(int row, int column) const {
  if (row < 1 || row > static_cast<int>(m_heads.size())) return false;
  if (column >= 7 && column <= 14) return true;
  return column == kBoxTypeColumn && m_mode == kMt;
}

bool CMtPrcesDlg::OnGridEndEdit(int row, int column, const std::string& cellText) {
  if (row < 1 || row > static_cast<int>(m_heads.size())) return false;
  SelectFile(row - 1);
  const std::vector<CZr7FileHead*> targets =
      EditedHeads(m_heads, m_heads[static_cast<size_t>(m_selectedFile)], m_updateByBoxSn);
  std::string untrimmed = cellText;
  const std::string text = TrimChars(untrimmed, " \t");
  if (column >= 7 && column <= 10) {
    const std::optional<double> value = GridNumber(column, text);
    if (!value) return false;
    for (CZr7FileHead* h : targets) NumberField(*h, column) = *value;
    return true;
  }
  if (column >= 11 && column <= 14) {
    for (CZr7FileHead* h : targets) TextField(*h, column) = text;
    // A coil id typed in (one the head lacked) is checked as a typed folder is.
    if (column <= 13) OnCalFolderEdited();
    return true;
  }
  return false;
}

void CMtPrcesDlg::OnGridComboCloseUp(int row, const std::string& choice) {
  if (m_mode != kMt || row < 1 || row > static_cast<int>(m_heads.size())) return;
  SelectFile(row - 1);
  const int32_t serial = m_heads[static_cast<size_t>(m_selectedFile)].m_boxSn;
  if (EqualsNoCase(choice, "Base")) {
    m_refType = 1;
    for (CZr7FileHead& h : m_heads) {
      if (h.m_boxSn == serial) h.m_remote = 0;
    }
  } else {
    m_refType = 4;
    for (CZr7FileHead& h : m_heads) h.m_remote = h.m_boxSn == serial ? 1 : 0;
  }
  FillGrid();
}

bool CMtPrcesDlg::CheckCalibrationAtOk() {
  if (m_mode == kShortNoise) return true;
  // The folder text, the coil ids and the coil files may have changed since
  // they were checked. The dialog stays open with its list; OK and its note
  // say what it waits for.
  const CoilCheck check = CheckAndAskForDummyCoil();
  return check.refused.empty() && (check.missing.empty() || m_dummyCal);
}

bool CMtPrcesDlg::OnOK() {
  // The window refuses values out of these limits with its own messages.
  if (!(m_maxGpsErr >= 0.0 && m_maxGpsErr <= 50.0) || !(m_minFreq >= 1.0 && m_minFreq <= 10.0)) return false;
  if (!CheckCalibrationAtOk()) return false;
  if (m_mode != kMt) {
    WaitCursor wait(m_ui);
    GroupTsFilesByOverlap(m_heads, m_datasets);
    return true;
  }
  bool grouped = false;
  std::vector<LeftOutFile> left;
  {
    WaitCursor wait(m_ui);
    CZr7TsFile reader;
    for (CZr7FileHead& h : m_heads) {
      h.m_distThreshold = m_maxGpsErr;
      h.m_siteRule = m_siteRule;
      // Sites by location: where the box stood at the end of its file.
      if (m_siteRule == CZr7FileHead::kSameLocation && reader.OpenWithLastPos(h.m_path)) {
        h.m_lat = reader.m_head.lat;
        h.m_lon = reader.m_head.lon;
        h.m_elev = reader.m_head.elev;
      }
    }
    grouped = GroupTsFilesIntoSites(m_heads, m_datasets, &left);
  }
  if (!grouped) {
    m_ui.Message("Check Zr7 Files in Table to Make Sure Complete MT Stations are Defined Properply!", MsgButtons::Ok,
                 MsgIcon::Error);
    return false;
  }
  // The files of the table that no site takes, said before the run.
  std::string leftOut;
  for (const LeftOutFile& f : left) leftOut += "\n" + GetFileName(f.path) + ": " + f.reason;
  if (!leftOut.empty()) m_ui.Message(FileListText(leftOut, {}, {}), MsgButtons::Ok, MsgIcon::Warning);
  return true;
}
