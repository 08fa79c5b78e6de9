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
  bool multiEdits = false;       // a multi-site page whose points take edit clicks (4, 5)
  bool multiTeTm = false;        // a multi-site page whose curves follow the TE/TM mode (4 to 6)
  bool section = false;          // a section mode (8, 13 to 24)
  bool sectionQuantity = false;  // a section quantity, without a page of its own (13 to 24)
  bool teTmSection = false;      // a section quantity of the TE or TM mode (19 to 24)
  bool sectionClicks = false;    // right click exports, double click opens the section settings
  bool plotTypeItem = false;     // an item of the toolbar's plot-type box (0 to 12)
  bool staticShiftView = false;  // the static-shift view toggle may be used
  bool stepButtons = true;       // "Previous" and "Next" may be enabled
  bool undrawn = false;          // stepped through by the keys, never drawn (1000 to 1014)
  ModeStep step = ModeStep::None;
  // The name the plot-type box shows while a page that is none of its
  // items is up (not an item: choosing it is not possible); null: none.
  const char* pageName = nullptr;
};

namespace detail_mode {

struct ModeRow {
  int32_t first;
  int32_t last;
  ModeInfo info;
};

// A section quantity: resistivity, phase or Bostick values of XY, YX, TE or
// TM, whose static-shift view serves those of resistivity and Bostick values.
constexpr ModeInfo SectionQuantity(bool staticShiftView, bool teTm) {
  return {.section = true,
          .sectionQuantity = true,
          .teTmSection = teTm,
          .sectionClicks = true,
          .staticShiftView = staticShiftView,
          .stepButtons = false};
}

// Rows by mode range; the first row holding a mode gives its properties, a
// mode in no row has the default ones.
inline constexpr ModeRow kModeTable[] = {
    {0, 0, {.sitePage = true, .plotTypeItem = true, .staticShiftView = true, .step = ModeStep::Site}},
    {1, 3, {.sitePage = true, .plotTypeItem = true, .step = ModeStep::Site}},
    {4, 4,
     {.multiSite = true, .multiEdits = true, .multiTeTm = true, .plotTypeItem = true, .staticShiftView = true,
      .step = ModeStep::MultiScreen}},
    {5, 5,
     {.multiSite = true, .multiEdits = true, .multiTeTm = true, .plotTypeItem = true,
      .step = ModeStep::MultiScreen}},
    {6, 6,
     {.multiSite = true, .multiTeTm = true, .plotTypeItem = true, .staticShiftView = true,
      .step = ModeStep::MultiScreen}},
    {7, 7, {.multiSite = true, .plotTypeItem = true, .step = ModeStep::MultiScreen}},
    {8, 8, {.section = true, .sectionClicks = true, .plotTypeItem = true, .stepButtons = false}},
    {9, 9, {.plotTypeItem = true, .stepButtons = false}},
    {10, 10, {.plotTypeItem = true, .step = ModeStep::Record}},
    {11, 11, {.plotTypeItem = true, .step = ModeStep::ParNoise}},
    {12, 12, {.plotTypeItem = true, .step = ModeStep::ShortNoise}},
    // Resistivity, phase and Bostick values of XY (13 to 15), YX (16 to
    // 18), TE (19 to 21) and TM (22 to 24).
    {13, 13, SectionQuantity(true, false)},
    {14, 14, SectionQuantity(false, false)},
    {15, 15, SectionQuantity(true, false)},
    {16, 16, SectionQuantity(false, false)},
    {17, 18, SectionQuantity(true, false)},
    {19, 19, SectionQuantity(true, true)},
    {20, 20, SectionQuantity(false, true)},
    {21, 21, SectionQuantity(true, true)},
    {22, 22, SectionQuantity(false, true)},
    {23, 24, SectionQuantity(true, true)},
    {25, 25, {.stepButtons = false}},
    {100, 100, {.pageName = "Static Shift Reference"}},
    {200, 200, {.step = ModeStep::Stack, .pageName = "Stack Editing"}},
    // Modes that nothing draws; all but two of them take the section clicks.
    {1000, 1000, {.sectionClicks = true, .undrawn = true}},
    {1001, 1002, {.undrawn = true}},
    {1003, 1014, {.sectionClicks = true, .undrawn = true}},
    {2000, 2000, {.sectionClicks = true}},
    {2003, 2014, {.sectionClicks = true}},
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

