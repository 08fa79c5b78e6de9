// The TS file list of the current site or noise test.
#include "App/core/CheckCurSiteTsDlg.h"

#include "App/core/Zr7ProDoc.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/TsCombiner.h"
#include "libprs/common/Zr7TsFile.h"

namespace {

// The combiner's byte budget per output file (1 GiB - 1).
constexpr int64_t kCombineBudget = 1073741823;

}  // namespace

CCheckCurSiteTsDlg::CCheckCurSiteTsDlg(CZr7ProDoc& doc, std::vector<std::string> paths)
    : m_doc(doc), m_paths(std::move(paths)) {}

std::string CCheckCurSiteTsDlg::Title() const {
  if (m_doc.m_nDisplayMode == DisplayMode::ParNoise) return "Check Current Parallel Noise Test Time Series";
  if (m_doc.m_nDisplayMode == DisplayMode::ShortNoise) return "Check Current Short Circuit Noise Test Time Series";
  const CMtStn* site = m_doc.GetCurStn();
  return (site ? site->GetStnName(m_doc.CurStn()) : std::string()) + "  Time Series Files";
}

bool CCheckCurSiteTsDlg::CombineEnabled() const {
  return m_paths.size() > 1 && m_doc.m_nDisplayMode != DisplayMode::ParNoise &&
         m_doc.m_nDisplayMode != DisplayMode::ShortNoise;
}

std::vector<TsFileGridRow> CCheckCurSiteTsDlg::Rows() const {
  std::vector<TsFileGridRow> rows;
  for (std::size_t i = 0; i < m_paths.size(); ++i) {
    TsFileGridRow row;
    row.number = static_cast<int>(i) + 1;
    row.name = GetFileName(m_paths[i]);
    row.exists = FileExists(m_paths[i]);
    if (row.exists) {
      row.sizeKb = static_cast<int64_t>(static_cast<double>(GetFileSize(m_paths[i])) / 1024.0 + 0.5);
      CZr7TsFile file;
      if (file.Open(m_paths[i], true) && !file.CutRecordNote().empty()) row.cutWholeRecords = file.m_head.nrec;
    }
    row.folder = GetParentPath(m_paths[i]);
    rows.push_back(row);
  }
  return rows;
}

std::string CCheckCurSiteTsDlg::GetSelFile() {
  if (m_paths.empty()) return {};
  if (m_nSel < 0 || m_nSel >= static_cast<int>(m_paths.size())) m_nSel = 0;
  return m_paths[static_cast<std::size_t>(m_nSel)];
}

void CCheckCurSiteTsDlg::OnGridClick(int row) {
  if (row >= 1 && row <= static_cast<int>(m_paths.size())) m_nSel = row - 1;
}

bool CCheckCurSiteTsDlg::OnGridDblClk(int row) {
  if (row < 1 || row > static_cast<int>(m_paths.size())) return false;
  OnGridClick(row);
  return OnOK();
}

bool CCheckCurSiteTsDlg::OnOK() {
  const std::string path = GetSelFile();
  const std::string why = ReadRefusal(path);
  if (why.empty()) return true;
  // A file that is there but cannot be read is not called missing.
  std::error_code error;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(path, error));
  m_doc.Ui().Message(there ? path + ": " + why + "." : path + " does not exist!", MsgButtons::Ok, MsgIcon::Error);
  return false;
}

std::vector<std::string> CCheckCurSiteTsDlg::ExistingPaths() const {
  std::vector<std::string> existing;
  for (const std::string& path : m_paths) {
    if (FileExists(path)) existing.push_back(path);
  }
  return existing;
}

void CCheckCurSiteTsDlg::OnCombine() {
  const WaitCursor wait(m_doc.Ui());
  const std::vector<std::string> existing = ExistingPaths();
  if (existing.size() < 2) return;
  const CMtStn* site = m_doc.GetCurStn();
  const std::string error =
      CombineTsFileGroups(existing, kCombineBudget, site ? site->GetStnName(m_doc.CurStn()) : std::string());
  if (!error.empty()) m_doc.Ui().Message(error, MsgButtons::Ok, MsgIcon::Error);
}

void CCheckCurSiteTsDlg::OnCopyTo() {
  const std::optional<std::string> folder = m_doc.Ui().PickFolder("Select Folder to Copy Ts Files", "");
  if (!folder) return;
  std::string errors;
  // Every listed file left out is named with its reason: one that is gone
  // (also since the table was shown), one that is no regular file (a pipe,
  // a device).
  for (const std::string& path : m_paths) {
    if (FileExists(path)) continue;
    const std::string why = ReadRefusal(path);
    errors += path + " is not copied: " + (why.empty() ? std::string("it is not a regular file") : why) + ".\n";
  }
  for (const std::string& path : ExistingPaths()) {
    const std::string error = CopyFileTo(true, path, std::filesystem::path(*folder) / GetFileName(path));
    if (!error.empty()) errors += error + "\n";
  }
  if (!errors.empty()) m_doc.Ui().Message(errors, MsgButtons::Ok, MsgIcon::Error);
}
