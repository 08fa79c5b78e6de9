// The section display settings dialog's logic.
#include "App/core/SetImgColorDlg.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "libprs/common/NumberHelpers.h"
#include "libprs/plot/ImgPrm.h"

void CSetImgColorDlg::LoadSettings(const CImgPrm& prm) {
  m_maxElevation = prm.m_maxElevation;
  m_logDepth = prm.m_logDepth;
  m_logValues = prm.m_logValue;
  m_includeTopo = prm.m_elevation;
  m_showSites = prm.m_markSites;
  // With the logarithmic depth axis the stored bounds are log10 of metres, so a stored 2 shows as
  // 100.
  m_start = m_logDepth ? std::pow(10.0, prm.m_depthMin) : prm.m_depthMin;
  m_end = m_logDepth ? std::pow(10.0, prm.m_depthMax) : prm.m_depthMax;
  if (m_includeTopo) {
    // Elevation is the highest column less the depth: 1200 less 100 m gives 1100.
    m_start = m_maxElevation - m_start;
    m_end = m_maxElevation - m_end;
  }
}

std::string CSetImgColorDlg::RangeText(double metres) {
  const double size = std::fabs(metres);
  int decimals = 5;
  // The decimals are 3 minus floor(log10 |x|), kept within 0 to 5: 48.47 gets 2, 1152 gets 0, 0.5
  // gets 4. Zero, values below 1e-5 and non-finite values keep 5.
  if (size >= 1e-5 && std::isfinite(size)) decimals = std::clamp(3 - static_cast<int>(std::floor(std::log10(size))), 0, 5);
  return DoubleToString(metres, decimals, true);
}

std::string CSetImgColorDlg::StartLabel() const {
  return m_includeTopo ? "Start Elevation(m):" : "Start Depth(m):";
}

std::string CSetImgColorDlg::EndLabel() const { return m_includeTopo ? "End Elevation(m):" : "End Depth(m):"; }

std::string CSetImgColorDlg::LevelText(size_t k) const {
  return k < m_levels.size() ? DoubleToString(m_levels[k], 5, false) : std::string();
}

bool CSetImgColorDlg::OnGridBeginEdit(int row, int column) const {
  // Row 0 is the header and row k holds level k - 1, so rows 1 to the level count in column 1 can
  // be edited.
  return column == 1 && row >= 1 && static_cast<size_t>(row) <= m_levels.size();
}

bool CSetImgColorDlg::OnGridEndEdit(int row, int column, const std::string& text) {
  // The same check as the edit start keeps a row outside the table from being written.
  if (!OnGridBeginEdit(row, column)) return false;
  const std::optional<double> level = ParseNumber(text);
  if (!level) return false;
  m_levels[static_cast<size_t>(row - 1)] = *level;
  return true;
}

bool CSetImgColorDlg::OnColorCellDblClk(int row) {
  // The row is checked against the colours, which may differ in count from the levels.
  if (row < 1 || static_cast<size_t>(row) > m_colors.size()) return false;
  DcColor& colour = m_colors[static_cast<size_t>(row - 1)];
  // The picker starts from the row's colour; a cancelled pick leaves it as it was.
  const std::optional<uint32_t> chosen = m_ui->PickColor(colour.ToRgb());
  if (!chosen) return false;
  colour = DcColor::FromRgb(*chosen);
  return true;
}

void CSetImgColorDlg::OnReverseColor() { std::reverse(m_colors.begin(), m_colors.end()); }

CSetImgClrLvlDlg CSetImgColorDlg::LevelDialog() const {
  CSetImgClrLvlDlg dialog(*m_ui);
  dialog.m_levels = m_levels;
  // A sorted copy makes front and back the smallest and largest level; with no levels both bounds
  // stay 0.
  std::sort(dialog.m_levels.begin(), dialog.m_levels.end());
  if (!dialog.m_levels.empty()) {
    dialog.m_min = dialog.m_levels.front();
    dialog.m_max = dialog.m_levels.back();
  }
  dialog.m_logUniform = m_logValues;
  return dialog;
}

void CSetImgColorDlg::OnSetColorLevel(const CSetImgClrLvlDlg& levels) { m_levels = levels.m_levels; }

void CSetImgColorDlg::OnLogDepth() { m_logDepth = !m_logDepth; }

void CSetImgColorDlg::OnIncludeTopo() {
  // The same subtraction serves both directions, since the highest elevation less (it less d) is d
  // again.
  m_start = m_maxElevation - m_start;
  m_end = m_maxElevation - m_end;
}

bool CSetImgColorDlg::OnOK() {
  // Elevations go back to depths before ordering, as the window stores them and the caller reads
  // depths.
  if (m_includeTopo) {
    m_start = m_maxElevation - m_start;
    m_end = m_maxElevation - m_end;
  }
  // An elevation range turned into depths is usually descending, so start and end are exchanged.
  if (m_start > m_end) std::swap(m_start, m_end);
  if (m_logDepth && m_start <= 0.0) {
    m_ui->Message(" Start Depth Should Greater Than 0 for Log Depth!");
    return false;
  }
  // Repeated passes over neighbouring pairs, so that equal levels keep their colours' order.
  const size_t n = std::min(m_levels.size(), m_colors.size());
  // Only the first n pairs take part. Example: levels 3, 1, 2 with colours A, B, C become 1, 2, 3
  // with B, C, A.
  for (size_t p = 0; p + 1 < n; ++p) {
    for (size_t i = 0; i + 1 < n - p; ++i) {
      if (m_levels[i] > m_levels[i + 1]) {
        std::swap(m_levels[i], m_levels[i + 1]);
        std::swap(m_colors[i], m_colors[i + 1]);
      }
    }
  }
  return true;
}
