// The display mode: which page the view shows. Its integer is stored in the
// project file and is the index of the plot-type box for 0 to 12, so every
// value keeps its number; a value that names no page (read from a file, or
// stepped to by the keys) is kept as it is and shows a blank window.
//
// What the program does differently by mode is written once, in the table of
// per-mode properties below (ModeInfo), not as lists of numbers at each use.
#pragma once

#include <cstdint>

enum class DisplayMode : int32_t {
  SiteCurves = 0,       // apparent resistivity, phase, ... of the current site
  ImpedancePolars = 1,
  TipperCurves = 2,
  TipperPolars = 3,
  MultiRho = 4,         // multi-site pages: apparent resistivity,
  MultiPhase = 5,       // impedance phase,
  MultiBostick = 6,     // Bostick transform,
  MultiStrike = 7,      // strike with skew and beta
  EmapSection = 8,
  SiteMap = 9,
  TimeSeries = 10,
  ParNoise = 11,        // parallel-noise test
  ShortNoise = 12,      // short-circuit noise test
  FirstSectionQuantity = 13,  // 13 to 24: resistivity, phase and Bostick for
  LastSectionQuantity = 24,   // XY, YX, TE and TM; no page of their own
  PhaseResponse = 25,
  StaticShiftRef = 100,  // the static-shift reference curves
  StackEdit = 200,
  FirstUndrawn = 1000,   // 1000 to 1014: stepped through by the keys, never drawn
  LastUndrawn = 1014,
};

// What "Previous" and "Next" step through in a mode.
enum class ModeStep : int32_t {
  None,
  Site,         // the current site, wrapping
  MultiScreen,  // the screens of the multi-site page, not wrapping
  ParNoise,     // the current parallel-noise test, wrapping
  ShortNoise,   // the current short-circuit test, wrapping
  Stack,        // the current stack of stack editing, wrapping
  Record,       // the records of the open TS file (playback stops first)
};

// The properties of a display mode.
struct ModeInfo {
  bool sitePage = false;         // one page of the current site (0 to 3)
  bool multiSite = false;        // a multi-site page (4 to 7)
  bool section = false;          // a section mode (8, 13 to 24)
  bool sectionClicks = false;    // right click exports, double click opens the section settings
  bool plotTypeItem = false;     // an item of the toolbar's plot-type box (0 to 12)
  bool staticShiftView = false;  // the static-shift view toggle may be used
  bool stepButtons = true;       // "Previous" and "Next" may be enabled
  ModeStep step = ModeStep::None;
};

namespace detail_mode {

struct ModeRow {
  int32_t first;
  int32_t last;
  ModeInfo info;
};

// Rows by mode range; the first row holding a mode gives its properties, a
// mode in no row has the default ones.
inline constexpr ModeRow kModeTable[] = {
    // mode(s)  sitePage multiSite section clicks plotItem ssView stepButtons step
    {0, 0, {true, false, false, false, true, true, true, ModeStep::Site}},
    {1, 3, {true, false, false, false, true, false, true, ModeStep::Site}},
    {4, 4, {false, true, false, false, true, true, true, ModeStep::MultiScreen}},
    {5, 5, {false, true, false, false, true, false, true, ModeStep::MultiScreen}},
    {6, 6, {false, true, false, false, true, true, true, ModeStep::MultiScreen}},
    {7, 7, {false, true, false, false, true, false, true, ModeStep::MultiScreen}},
    {8, 8, {false, false, true, true, true, false, false, ModeStep::None}},
    {9, 9, {false, false, false, false, true, false, false, ModeStep::None}},
    {10, 10, {false, false, false, false, true, false, true, ModeStep::Record}},
    {11, 11, {false, false, false, false, true, false, true, ModeStep::ParNoise}},
    {12, 12, {false, false, false, false, true, false, true, ModeStep::ShortNoise}},
    // Section quantities: the static-shift view serves those of resistivity
    // and Bostick values.
    {13, 13, {false, false, true, true, false, true, false, ModeStep::None}},
    {14, 14, {false, false, true, true, false, false, false, ModeStep::None}},
    {15, 15, {false, false, true, true, false, true, false, ModeStep::None}},
    {16, 16, {false, false, true, true, false, false, false, ModeStep::None}},
    {17, 19, {false, false, true, true, false, true, false, ModeStep::None}},
    {20, 20, {false, false, true, true, false, false, false, ModeStep::None}},
    {21, 21, {false, false, true, true, false, true, false, ModeStep::None}},
    {22, 22, {false, false, true, true, false, false, false, ModeStep::None}},
    {23, 24, {false, false, true, true, false, true, false, ModeStep::None}},
    {25, 25, {false, false, false, false, false, false, false, ModeStep::None}},
    {200, 200, {false, false, false, false, false, false, true, ModeStep::Stack}},
    // Modes that nothing draws but that take the section clicks.
    {1000, 1000, {false, false, false, true, false, false, true, ModeStep::None}},
    {1003, 1014, {false, false, false, true, false, false, true, ModeStep::None}},
    {2000, 2000, {false, false, false, true, false, false, true, ModeStep::None}},
    {2003, 2014, {false, false, false, true, false, false, true, ModeStep::None}},
};

}  // namespace detail_mode

constexpr int32_t ToInt(DisplayMode mode) { return static_cast<int32_t>(mode); }

constexpr ModeInfo InfoOf(DisplayMode mode) {
  const int32_t m = ToInt(mode);
  for (const detail_mode::ModeRow& row : detail_mode::kModeTable) {
    if (m >= row.first && m <= row.last) return row.info;
  }
  return {};
}

// The section quantities 13 to 24.
constexpr bool IsSectionQuantity(DisplayMode mode) {
  return mode >= DisplayMode::FirstSectionQuantity && mode <= DisplayMode::LastSectionQuantity;
}
// The TE/TM section quantities 19 to 24.
constexpr bool IsTeTmSectionMode(DisplayMode mode) {
  return ToInt(mode) >= 19 && mode <= DisplayMode::LastSectionQuantity;
}
// The multi-site pages whose points take edit clicks (resistivity, phase).
constexpr bool IsEditableMultiSite(DisplayMode mode) {
  return mode == DisplayMode::MultiRho || mode == DisplayMode::MultiPhase;
}
