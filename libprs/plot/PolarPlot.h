// Impedance and tipper polar pages (CPolarPlot, display modes 1 and 3): one
// polar diagram (CPolarDiagram) per frequency of a site, in a grid of cells
// under a title line. An impedance diagram shows |Zxy| and |Zxx| of the
// tensor turned through a full circle, relative to the largest |Zxy|, with a
// mark at the frequency's rotation angle; a tipper diagram shows |Tx| of the
// tipper turned through a full circle, all diagrams of a page to one scale:
// the largest |Tx| of the page reaches the circle (or, where all are below
// 0.1, a |Tx| of 0.1 does, so that noise draws small), and each cell says so.
// Directions are measured clockwise from up (north: the x axis of the site).
#pragma once

#include "libprs/mt/estimation/CrossPow.h"
#include "libprs/mt/estimation/ImpTensor.h"
#include "platform/dc/DcTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class CMtStn;
class Dc;

// A closed curve of a diagram: device x and y of its points, equal lengths.
struct PolarCurve {
  std::vector<int> x;
  std::vector<int> y;
};

// One frequency's polar diagram: an impedance tensor or a tipper, held in
// the axes at angle 0; the page sets the cell before drawing it.
class CPolarDiagram {
 public:
  CPolarDiagram();
  // Impedance form: the tensor as it stands at the rotation angle (degrees);
  // it is turned back from that angle to 0.
  CPolarDiagram(double freq, double angle, const CImpTensor& tensor, bool enabled);
  // Tipper form: the tipper as estimated from a stack at the rotation angle
  // (degrees), turned back from that angle to 0, and the tipper strike
  // (degrees, already in the axes at 0) as the diagram's angle.
  CPolarDiagram(double freq, double angle, double strike, const TipperResult& tipper, bool enabled);

  // The Zxy and Zxx curves (120 directions, 3 degrees apart) and the mark at
  // the angle on the circle of radius R, R being half the side of m_disc
  // (of the smaller side of the cell while m_disc is empty). Both curves
  // are empty when |Zxy| is 0 in every direction.
  DcPoint MakeImpedanceCurves(PolarCurve& zxy, PolarCurve& zxx) const;
  // The Tx curve (180 directions, 2 degrees apart), |Tx| / scale of R, and
  // the strike point at 0.98 R. The curve is empty for a scale that is not
  // above 0.
  DcPoint MakeTipperCurves(PolarCurve& tx, double scale) const;
  // The largest |Tx| of the tipper turned through the curve's directions:
  // the most the diagram draws.
  double LargestTipper() const;

  // The cell's border in the current pen, the frequency label at (left + 10,
  // top + 10) in black (grey when disabled), the angle mark as a small circle
  // in the current pen and brush, then the Zxy and Zxx curves with their pens
  // (a null pen leaves its curve out). The stock black pen is selected at
  // the end.
  void DrawImpedanceCell(Dc& dc, const DcPen* zxyPen, const DcPen* zxxPen) const;
  // The same for the Tx curve drawn to the scale (the |T| at R), which the
  // cell states ("R: |T|=" and the value) right of its label, or in its
  // bottom left corner with m_scaleBelow; the circle of radius R is drawn
  // under the curve in a light pen, so that the reader sees what R is
  // without losing the curve. The strike point is not marked.
  void DrawTipperCell(Dc& dc, const DcPen* txPen, double scale) const;

  // The frequency label ("2.5 Hz"), and whether a text of the given width
  // stands right of it on its line within the cell.
  std::string Label() const;
  bool FitsBesideLabel(Dc& dc, int width) const;

  // Tx re, im, Ty re, im, then the variances of Tx and Ty; zero in an
  // impedance diagram.
  std::array<double, 6> m_tipper{};
  CImpTensor m_tensor;    // zero in a tipper diagram
  double m_angle = 0.0;   // degrees: rotation angle, or the tipper strike
  double m_freq = 0.0;    // Hz
  bool m_enabled = true;  // label in black, else grey
  DcRect m_cell;
  // The square the diagram's circle is inscribed in, clear of the cell's
  // border and texts; the page sets it with the cell. Empty: the cell's
  // centre and half its smaller side.
  DcRect m_disc;
  // A tipper cell states its scale in its bottom left corner instead of
  // right of its label (the page decides it for all its cells alike).
  bool m_scaleBelow = false;

 private:
  // Border and label, common to both forms.
  void DrawFrame(Dc& dc) const;
  // Device point of a value v (a fraction of R) in direction theta (degrees).
  DcPoint PolarPoint(double theta, double v) const;
};

class CPolarPlot {
 public:
  CPolarPlot();

  // One impedance diagram per frequency record with data (a stack, or a
  // stored tensor that is not empty), in the site's order: the impedance of
  // the stack for the reference type (without variances), else the stored
  // tensor. Records whose four point flags are not all set are left out
  // unless showDisabled. The site is site siteIndex of sites; the page
  // remembers the index. True when any diagram was made; false, with the
  // page unchanged, when the index names no site.
  [[nodiscard]] bool Fill(const std::vector<CMtStn>& sites, int32_t siteIndex, const std::string& title, ImpRefType refType,
            bool showDisabled);

  // Back to the state of construction's data: no site, no diagrams.
  void Reset();

  // The title line ("Impedance Polars:  " or "Tipper Polars:  " and the
  // title) and the grid of cells, one per diagram, row by row, each circle
  // clear of its cell's border and texts; the impedance page names its
  // curves (red |Zxy|, blue |Zxx|) at the right of the title line, the
  // tipper cells are all to the scale of the page's largest |Tx| (at least
  // 0.1), so a tipper near 0 draws small beside a real one, and a page of
  // noise alone draws small too.
  void DrawImpedance(Dc& dc, const DcRect& rc);
  void DrawTipper(Dc& dc, const DcRect& rc);

  // Rows and columns of the grid of n cells: as square as possible, wider
  // than high.
  static void GetGrid(int n, int& rows, int& cols);

  std::string m_title;
  bool m_siteEnabled = true;  // the shown site's enable flag at the last fill (title colour)
  int32_t m_siteIndex = -1;   // index in the document's site list of the last impedance fill; -1 none
  DcPen m_redPen{DcPenStyle::Dot, 1, DcColor(255, 0, 0)};
  DcPen m_bluePen{DcPenStyle::Dot, 1, DcColor(0, 0, 255)};
  std::vector<CPolarDiagram> m_diagrams;  // one per shown frequency

 private:
  // The title line with its prefix (legendWidth pixels at its right kept
  // free), then every diagram's cell and disc, the discs clear of the
  // tipper scale text when one is given; returns false when there is no
  // diagram to draw.
  [[nodiscard]] bool LayOutCells(Dc& dc, const DcRect& rc, const std::string& prefix, int legendWidth,
                                 const std::string& scaleText);
  // The impedance page's legend: a stretch of each curve's pen and its
  // name, at the right of the title line.
  int LegendWidth(Dc& dc) const;
  void DrawLegend(Dc& dc, const DcRect& rc, int width) const;
};

// Decimals of a polar diagram's frequency label: 0 from 10 Hz up, 1 from
// 0.1 Hz, below that two significant digits.
int PolarLabelDecimals(double freq);
