// "Section Display Settings" (CSetImgColorDlg): the colour table and the
// vertical range of the EMAP section image, the elevation axis and the site
// marks. The section settings command fills it from the image parameters
// (the table as CImgPrm::GetColorTable gives it, then LoadSettings), shows it
// through DocDialogs and writes its values back after OK.
//
// Plain C++: its window (SetImgColorWindow) shows the members and the table,
// stores its controls into the members before a handler that reads them
// (OnIncludeTopo, OnOK) and shows what a handler changed. Table rows are
// numbered as the window's grid numbers them: row 0 is the header, row k
// shows level k - 1; column 0 the colours, column 1 the levels.
#pragma once

#include <string>
#include <vector>

#include "App/core/SetImgClrLvlDlg.h"
#include "platform/dc/DcTypes.h"
#include "platform/ui/UiServices.h"

class CImgPrm;

class CSetImgColorDlg {
 public:
  explicit CSetImgColorDlg(UiServices& ui) : m_ui(&ui) {}

  // The flags, the highest elevation and the depth range of the image
  // parameters: start and end as depths in metres (10 to the power of the
  // stored values with the logarithmic depth axis), or as elevations below
  // the highest column with the elevation axis.
  void LoadSettings(const CImgPrm& prm);

  // Labels of the two range edits: "Start Elevation(m):" and "End
  // Elevation(m):" with the elevation axis, else "Start Depth(m):" and "End
  // Depth(m):".
  std::string StartLabel() const;
  std::string EndLabel() const;
  // "Include Topography" can be changed only on a linear depth axis.
  bool IncludeTopoEnabled() const { return !m_logDepth; }
  // The text of level k (0-based) in the table: 5 decimals.
  std::string LevelText(size_t k) const;
  // The text of a start or end value (metres) in its edit: four significant
  // digits, all of the whole metres, no trailing zeros ("48.47", "760",
  // "1152", "0.5"); a depth range holds no finer detail than that.
  static std::string RangeText(double metres);

  // The table: only levels are typed in; a typed text that is wholly a
  // number becomes the level (true); anything else ("1.5x", "abc", a blank)
  // leaves the level as it was (false), and the table shows it again.
  bool OnGridBeginEdit(int row, int column) const;
  bool OnGridEndEdit(int row, int column, const std::string& text);
  // A double click on a colour cell picks that row's colour; true when a new
  // colour was chosen.
  [[nodiscard]] bool OnColorCellDblClk(int row);
  // "Reverse  Color": the colours in reverse order, the levels stay.
  void OnReverseColor();
  // "Set Color Level...": the level dialog, filled with the levels sorted
  // ascending, their smallest and largest and "Log. Uniform" as the values
  // are held; OnSetColorLevel takes its levels after its OK.
  CSetImgClrLvlDlg LevelDialog() const;
  void OnSetColorLevel(const CSetImgClrLvlDlg& levels);
  // "Log Depth" toggled.
  void OnLogDepth();
  // "Include Topography" toggled (m_includeTopo already holds its new
  // state): start and end turn from depths into elevations below the
  // highest column, or back.
  void OnIncludeTopo();
  // OK: start and end back to depths, in ascending order; a start depth of
  // 0 or less on a logarithmic axis shows " Start Depth Should Greater Than
  // 0 for Log Depth!" and keeps the dialog open (false); the levels are
  // sorted ascending, their colours moved alike.
  [[nodiscard]] bool OnOK();

  UiServices& Ui() const { return *m_ui; }

  std::vector<double> m_levels;   // as shown: 10 to the power of logarithmic levels
  std::vector<DcColor> m_colors;  // one per level
  bool m_defaultTable = false;    // "Default Color Table"
  bool m_logDepth = false;        // "Log Depth"
  double m_start = 0.0;           // start depth (or elevation), metres
  double m_end = 0.0;             // end depth (or elevation), metres
  bool m_includeTopo = false;     // "Include Topography": the elevation axis
  bool m_showSites = true;        // " Show Site Location"
  double m_maxElevation = 0.0;    // highest column elevation: elevation = it - depth
  bool m_logValues = true;        // the image values are logarithmic

 private:
  UiServices* m_ui;
};
