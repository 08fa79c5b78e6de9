// Resistivity section page (display mode 8): the EMAP section of the sites as
// a colour image against offset along the profile and depth or elevation,
// with a colour bar, axes, titles and a mark above the image at each site;
// also the text lines of the section's XYZ export.
//
// The page draws in a logical frame 1200 units wide and 1300 high, origin at
// 12.5 % of the client width from the left and 90 % of its height from the
// top, y growing upward. The image fills x 0 to 850 and y 0 to 1000; the
// colour bar stands right of it, the title above, the axis labels left of
// and below it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "libprs/mt/profile/EmapSectionBuilder.h"
#include "platform/dc/DcTypes.h"

class CImgPrm;
class Dc;

class CEmapSection {
 public:
  CEmapSection();

  // Composes the title "EMAP Resistivity Section ( Smooth Factor: s; Line
  // Azimuth: a )" (the prefix and a blank in front when there is one) and
  // the axis titles into prm. azimuth in whole degrees.
  static void SetTitles(CImgPrm& prm, int32_t azimuth, const std::string& prefix, double smooth);

  // The section's layout from m_columns as the builder left them, done when
  // the sites or the settings change, before any drawing: the columns on the
  // elevation axis (linear depths only) each shifted down by its elevation
  // below the highest one (a shift it had is taken off first), sorted by
  // offset with the first of equal offsets kept; into prm the highest
  // elevation, the depth range of the data when none is set, the default
  // colour table when it is empty and two bar decimals for levels below 0.1;
  // then the image (m_hDib). False, with no image, when there is no column,
  // the depths give no range (or one not above 0 on a logarithmic axis), the
  // colour table stays empty or the bitmap cannot be made.
  [[nodiscard]] bool Layout(CImgPrm& prm);

  // Draws the section as the last Layout left it with the titles of prm
  // (DrawImage, no marks given, frame 1200 x 1300).
  void Draw(Dc& dc, const DcRect& client, const CImgPrm& prm) const;

  // The section image of the last Layout with its axes (round offsets;
  // both ends of the depths and round depths between them), a colour bar
  // from the lowest level at the bottom to the highest at the top, titles
  // and site marks: the offsets given, or the columns' offsets, each with
  // its site's name above it where the names before it leave room; under
  // the colour bar a note for a colour table or depth range the user fixed
  // (m_tableFixed, m_depthFixed). Reads
  // prm and the page only. False, and nothing of the image drawn, when the
  // last Layout made no image.
  [[nodiscard]] bool DrawImage(Dc& dc, const DcRect& client, const CImgPrm& prm, std::vector<double> marks, int32_t width,
                 int32_t height) const;

  // N = m_gridSize rows of one cell per column: row r holds each column's
  // value (log10 with m_logValue) interpolated at grid depth index N - 1 - r,
  // depth index i lying at m_depthMin + i (m_depthMax - m_depthMin) / N
  // (log10 units with m_logDepth); 1e35 outside a column's depths.
  std::vector<std::vector<double>> MakeGrid(const CImgPrm& prm) const;

  // The XYZ lines of the columns as the last Layout left them: a header
  // "Offset(m),   " + vertical title + ",     " + value title, then per
  // sample offset, depth (or, with the elevation axis, the sample's
  // elevation) and value, separated by ",  " and ", ", each number as a
  // stream writes it by default (6 significant digits); every line ends in
  // "\n".
  void MakeXyzLines(std::vector<std::string>& lines, const CImgPrm& prm) const;

  DcIndexedImage m_hDib;              // the section bitmap of the last Layout; empty when it failed
  DcRect m_rcImage;                   // image rectangle, logical units
  std::vector<SectionColumn> m_columns;  // filled by the builder before every Layout
};

// Columns by ascending offset (the order of equal offsets is not defined).
void SortSectionColumns(std::vector<SectionColumn>& columns);

// The smallest and largest of all values (depths) of the columns; columns
// without any do not count. With logarithmic, both as base-10 logarithms,
// and false when the smallest is not above 0. False when no column has one.
[[nodiscard]] bool GetColumnsValueRange(const std::vector<SectionColumn>& columns, double& min, double& max, bool logarithmic);
[[nodiscard]] bool GetColumnsDepthRange(const std::vector<SectionColumn>& columns, double& min, double& max, bool logarithmic);

// The width x height colour image of the grid, pixel x at offset
// offsets[0] + x (last - first) / (width - 1) (offsets ascending, distinct).
// A pixel between two neighbouring columns that both have data in its row
// (cells above noData have none) takes the value interpolated between them;
// else, within half their spacing of one that has, that column's value; its
// colour index is that of the interval the value falls in (0 below the first
// level, the last at or above the last level). Every other pixel takes index
// n (white, the palette's last entry after the n colours): no colour is
// carried past the data. Image row 0 is grid row 0, the deepest. Nothing
// when the sizes do not fit, the table is empty or longer than 15, or the
// memory cannot be had.
std::optional<DcIndexedImage> CreateSectionDib(const std::vector<double>& offsets,
                                               const std::vector<std::vector<double>>& grid,
                                               const std::vector<double>& levels,
                                               const std::vector<uint32_t>& colours, int32_t width, int32_t height,
                                               double noData);

// Paints the source rectangle of the image into the destination (logical
// units) without smoothing; image row source.top lands on the destination's
// top edge. Returns the number of image rows painted, 0 for an empty image.
int PaintDib(Dc& dc, const DcRect& destination, const DcIndexedImage& image, const DcRect& source);
