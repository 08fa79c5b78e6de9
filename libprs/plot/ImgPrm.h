// Display parameters of the resistivity section image (CImgPrm): titles,
// logarithmic flags, depth range, elevation axis, site marks, grid size and
// the colour table. The document owns one; the section's layout fills in
// its defaults (CEmapSection::Layout), the section settings command writes
// it and the drawing only reads it. No file of the program stores
// it (the project file leaves it out): its settings last until the program
// ends or the display settings are reset.
//
// Invariants every writer keeps: m_colors and m_levels have one entry each
// per colour interval (at most 15: the section bitmap keeps its last palette
// entry of 16 for the white of cells without data); an empty table tells the
// next layout to build the default one; while m_logValue is set every level
// is the logarithm of a positive value.
#pragma once

#include "platform/dc/DcTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libprs/mt/profile/EmapSectionBuilder.h"

class CArchive;

class CImgPrm {
 public:
  CImgPrm();

  static std::unique_ptr<CImgPrm> CreateObject() { return std::make_unique<CImgPrm>(); }

  // The default table from the value range of the columns (base-10
  // logarithms while m_logValue is set): 12 colours from red (lowest values)
  // through yellow, greens and cyans to dark blue, and 12 levels evenly from
  // the smallest value up, level i = min + i (max - min) / 12. The levels
  // are never closer than 0.02 decade (5 % of the values when they are not
  // logarithms): a narrower range gets that step with the values' middle in
  // the middle of the sixth interval, so that a nearly uniform section reads
  // as one colour (or two), not as layers. False, nothing changed, when the
  // columns hold no value or, with m_logValue, a value not above 0.
  [[nodiscard]] bool SetDefaultColors(const std::vector<SectionColumn>& columns);

  // The colour table as the settings command shows it: one level per colour, 10
  // to the power of each stored level while m_logValue is set, and the colours.
  // False, with both outputs empty, when colours and levels differ in count.
  [[nodiscard]] bool GetColorTable(std::vector<double>& levels, std::vector<DcColor>& colours) const;

  // Empties the colour table and the depth range, so that the next layout
  // takes both from the data; neither is fixed any more.
  void ClearRanges();

  // "Elevation(m)" with the elevation axis, else m_depthTitle.
  std::string GetYAxisTitle() const;

  // Stores or loads the table, the depth range and the flags (little-endian,
  // packed): u32 level count n, log-depth flag, depth minimum and maximum
  // (f64), elevation and site-mark flags, two reserved u32 0, n levels (f64,
  // as stored), n colours of 4 bytes (red, green, blue, then bits 24 to 31).
  // The titles, decimals, grid size, m_logValue and m_maxElevation are not
  // stored. Loading changes nothing unless the whole record was read; a
  // short or damaged archive throws CArchiveException.
  void Serialize(CArchive& ar);

  bool m_logValue = true;   // values and levels held as base-10 logarithms
  std::string m_title;
  std::string m_depthTitle = "Depth(m)";
  std::string m_xTitle = "Offset(m)";
  std::string m_valueTitle = "(ohm.m)";
  int32_t m_barDecimals = 1;    // decimals of the colour-bar labels
  int32_t m_depthDecimals = 0;  // decimals of the vertical axis labels
  int32_t m_gridSize = 512;     // grid rows and bitmap pixels each way
  bool m_elevation = false;     // vertical axis shows elevation (topography)
  bool m_markSites = true;      // a mark above the image at each site
  bool m_logDepth = false;      // logarithmic depth axis
  double m_depthMin = 0.0;      // top and bottom depth (log10 with m_logDepth);
  double m_depthMax = 0.0;      // min not below max: taken from the data
  double m_maxElevation = 0.0;  // highest column elevation of the last layout, m
  std::vector<uint32_t> m_colors;  // one colour per level, 0xRRGGBB
  std::vector<double> m_levels;    // lower bound of each colour interval, ascending
  // The user fixed the depth range or the colour table in the section
  // settings: the section keeps it, and says so, until the project shown
  // changes. Otherwise the document takes both from the data of every
  // layout. Not stored.
  bool m_depthFixed = false;
  bool m_tableFixed = false;
};
