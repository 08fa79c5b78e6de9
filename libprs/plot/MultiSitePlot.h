// Multi-site curve page (CMultiSitePlot, display modes 4 to 7): one frame per
// site, up to 36 sites a screen, all showing the same quantity: apparent
// resistivity, impedance phase, Bostick resistivity against depth, or strike
// with skew and beta. The page keeps one set of curves per site between
// drawings and copies the sets of the screen shown into its frames; in the
// resistivity and phase kinds clicks switch points and exchange the XY and
// YX results of a frequency.
#pragma once

#include "libprs/plot/PlotFrame.h"
#include "platform/dc/DcTypes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CMtFreq;
class CMtStn;
class Dc;

class CMultiSitePlot {
 public:
  // Curve kinds (those of CPlotFrame::SetMode).
  enum Kind : int32_t { kRho = 0, kPhase = 1, kBostick = 3, kStrike = 4 };

  CMultiSitePlot();

  // Sites on one screen for a layout choice: 1 to 10 give 2, 4, 6, 9, 12, 16,
  // 20, 25, 30, 36; any other value 1.
  static int32_t GetSitesPerScreen(int32_t layout);
  // The grid of a layout choice: 1 x 2, 2 x 2, 2 x 3, 3 x 3, 3 x 4, 4 x 4,
  // 4 x 5, 5 x 5, 5 x 6, 6 x 6 for 1 to 10; any other value 1 x 1.
  static void GetLayoutGrid(int32_t layout, int32_t& rows, int32_t& cols);

  // Number of screens: the stored curve sets divided by the sites per screen of
  // the layout, rounded up (0 without curve sets).
  int32_t GetPageCount() const;
  // The screen shown: m_page brought within the screens that hold curve sets
  // (a stored index, or fewer sites than before, shows the last one). m_page
  // itself stays as the document set it.
  int32_t ShownPage() const;

  // Rebuilds every site's curves for the kind, unless nothing asks for it: the
  // refill flag is clear, the kind and the number of sites are unchanged and
  // every curve set still belongs to the site at its own index. With ssView
  // the XY and YX resistivities carry the sites' static-shift factors, and
  // in the resistivity and Bostick kinds each site's title names them
  // ("A01 (SS XY 1.20, YX 0.90)"); shiftYX plots the YX phase of -Zyx. True
  // when the curves were rebuilt.
  bool Fill(const std::vector<CMtStn>& sites, int32_t kind, bool ssView, bool shiftYX);

  // Forgets the sites' curves, so that the next fill rebuilds them; the
  // layout choice, the screen and the ranges stay.
  void Reset();

  // Frames for a screen of rows x cols: each holds a copy of the curve set of
  // its site on the screen shown, set up for m_kind with the page's ranges; a
  // frame without a site holds no curves.
  void Arrange(int32_t rows, int32_t cols);

  // Lays out the screen shown (ShownPage) in the grid of m_layout and draws
  // its frames, all on one scale spanning the data of all the sites. Where
  // a frame's y axis title (or right-axis title) would not fit along its
  // plot area at the smallest readable size, the frames go without it and
  // the page gives one title for them all, along its left (or right) edge,
  // in a strip of its own; where the frames' x bands cannot hold their x
  // title and legends, the page gives them once along its bottom.
  void Draw(Dc& dc, const DcRect& page);

  // Frames in the first row; 0 before the first drawing.
  int32_t GetColCount() const;

  // What a click hit: the curve set of the frame (the index its site had at
  // the fill), the point's curve, index and enabled flag, the frame's row and
  // column.
  struct Hit {
    int site = -1, curve = -1, point = -1, row = -1, col = -1;
    bool enabled = false;
  };
  // The frame whose plot area holds the click and the point nearest to it
  // (over all curves, the first among equal distances). Nothing when no
  // frame holds the click, the page has no clickable sites (kinds other than
  // resistivity and phase) or the frame has no point.
  std::optional<Hit> HitTest(DcPoint click) const;

  // Edit clicks of the resistivity (kind 0) and phase (kind 1) screens; each
  // writes the point flags (RhoX, RhoY or PhsX, PhsY) of the frequency behind
  // the point into its site in sites and redraws the changed points. The
  // double click follows the button-down that toggled the clicked point: it
  // toggles the other curve's point of that frequency.
  void OnLButtonDown(Dc& dc, DcPoint click, int32_t kind, std::vector<CMtStn>& sites);
  void OnLButtonDblClk(Dc& dc, DcPoint click, int32_t kind, std::vector<CMtStn>& sites);
  // Exchanges the XY and YX points of the clicked frequency and turns that
  // frequency's results by a quarter turn, which exchanges them in the site.
  void OnRButtonDown(Dc& dc, DcPoint click, std::vector<CMtStn>& sites);

  int32_t m_layout = 2;  // layout choice
  int32_t m_page = 0;    // index of the screen shown
  std::vector<std::vector<PlotCurve>> m_siteCurves;    // per site, its curves
  std::vector<std::string> m_siteTitles;               // per site, its name
  std::vector<std::vector<std::string>> m_siteLegends; // per site, its legends
  int32_t m_kind = 0;             // curve kind: 0 resistivity, 1 phase, 3 Bostick, 4 strike
  // Per curve set (kinds 0 and 1), the index in the document's site list of
  // the site behind its curves; -1 once that site is gone.
  std::vector<int32_t> m_siteIndex;
  // Per site (kinds 0 and 1), the index in its records of the record behind
  // each point.
  std::vector<std::vector<int>> m_siteRecords;
  double m_xMin = 0.0;            // ranges given to every frame, set before each drawing
  double m_xMax = 0.0;
  double m_yMin = 0.0;
  double m_yMax = 0.0;
  bool m_fitData = false;         // extend-to-data given to every frame (Bostick: the depth axis too)
  bool m_refill = true;           // the next fill rebuilds the curves
  bool m_withBeta = true;         // the strike kind shows beta
  std::vector<std::vector<CPlotFrame>> m_rows;  // frames of the screen shown
  // The titles the page gave for all its frames at the last drawing, empty
  // where each frame has its own: along the left and the right edge, and
  // the x title and the legends along the bottom.
  std::string m_pageYTitle;
  std::string m_pageY2Title;
  std::string m_pageXTitle;
  std::vector<std::string> m_pageLegends;

 private:
  // The strip of the x title and the legends given once for the page: its
  // font, height, the widths of its texts and a frame of the frames'
  // symbol size, whose symbols the legends show.
  struct StripText {
    DcFont font;
    int height = 0;
    int line = 0;
    int titleWidth = 0;
    int legendsWidth = 0;
    CPlotFrame symbol;
  };
  // Where a frame's x band cannot hold its tick labels, x title and legends
  // at its share of the frame, takes the x title (and the legends, when all
  // frames have the same) from the frames for the page (m_pageXTitle,
  // m_pageLegends) and measures their strip; nothing otherwise. With force
  // (the page gives its y titles once) the x title too is given once.
  StripText GiveXTextsOnce(Dc& dc, bool force);
  // Whether a frame of the page, as laid out, could not hold its x title
  // and legends at its share of its cell, or its y titles along its plot,
  // with the texts of any of the four kinds: one size of page then gives
  // every kind its titles once.
  bool AnyKindGivesTitlesOnce(Dc& dc) const;
  // That strip in band: the title centred on the frames, the legends
  // from the left, or right of the title where they would reach it.
  void DrawXStrip(Dc& dc, const StripText& strip, const DcRect& band) const;
  // The record behind a hit of the resistivity or phase screen on a point of
  // curve 0 or 1, provided its site in sites still holds that record at the
  // point's frequency; else null.
  CMtFreq* HitRecord(const Hit& hit, std::vector<CMtStn>& sites) const;
  // Lays the frames out in the grid of rows x cols over area, placed alike
  // (plot_detail::MatchFrames).
  void LayOut(Dc& dc, const DcRect& area, int32_t rows, int32_t cols, int symbol);
  // The frame of a hit test's row and column.
  CPlotFrame& FrameAt(int row, int col) { return m_rows[static_cast<size_t>(row)][static_cast<size_t>(col)]; }
};
