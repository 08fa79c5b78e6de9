// Stack editing page (display mode 200): the segment cross powers of one
// frequency of a site, one file group at a time, in four frames (apparent
// resistivity, phase, electric and magnetic amplitudes against the segment
// number), with the clicks and rectangles that keep or reject segments, the
// restack of the frequency from the kept ones and the copies that the undo
// of stack editing exchanges back.
//
// The page keeps the index of its site in the document's site list and that
// site's identity, never a pointer: every operation that reads or changes
// the site is handed the list and acts only while the site at that index is
// still the one loaded, with the segment sets the page shows.
#pragma once

#include "libprs/plot/PlotFrame.h"
#include "libprs/mt/records/MtFreq.h"
#include "libprs/mt/records/MtStn.h"
#include "platform/dc/DcTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Dc;

class CStackPlot {
 public:
  // Frame indices in m_frames.
  enum Frame { kRho = 0, kPhase = 1, kEPsd = 2, kHPsd = 3 };

  CStackPlot();

  // Back to the state of construction: nothing loaded, no undo data.
  void Reset();

  // Takes the segments of site siteIndex of sites at exactly freq. False,
  // with the page (and its undo data) as it was, when the index is outside
  // the list or no file group of that site holds segments there.
  [[nodiscard]] bool Load(std::vector<CMtStn>& sites, int32_t siteIndex, double freq);
  // True while the page holds a load whose site is, at its index, still the
  // site it was loaded from with the segment sets it shows.
  bool IsLoaded(const std::vector<CMtStn>& sites) const;

  // Builds the title and the curves of the current group; false, with the
  // frames emptied, when IsLoaded is false. The YX phase is that of -Zyx
  // (first quadrant) with m_yxFirstQuadrant, else that of Zyx, as the site
  // curves show it.
  [[nodiscard]] bool Fill(const std::vector<CMtStn>& sites);
  // The frames' ranges. The segment axis (segments counted from 1) runs
  // from 0 to a round end beyond the last segment, in round steps. The resistivity frame spans the two ends
  // (either order; kept as it was when the lower end is not above 0) and
  // the decades of its data; the amplitude frames span the decades of
  // their data; none of them lets a point sit on its top or bottom edge.
  // The phase frame runs from -180 to 180 degrees.
  void SetRange(double rhoA, double rhoB);
  // Fill, SetRange, then the title, the four frames one above the other in
  // rc with each frame's legend at its right, and below them the segment
  // axis's labels and title. An empty page when nothing is loaded.
  // yxFirstQuadrant: the phase convention of the site curves (the phase
  // range's lower end at -90 degrees or above).
  void Draw(Dc& dc, const DcRect& rc, const std::vector<CMtStn>& sites, double rhoA, double rhoB,
            bool yxFirstQuadrant);

  // Gives segment j of the current group the state in every curve of every
  // frame and draws those points again; returns the state.
  bool RedrawSegment(Dc& dc, int32_t segment, bool state);
  // Right click: toggles the segment of the point nearest to pt in the first
  // frame whose plot area holds pt, in every frame and in the mask.
  void OnRButtonDown(Dc& dc, DcPoint pt, const std::vector<CMtStn>& sites);
  // True when pt lies in the plot area of one of the four frames.
  bool IsPtInFrames(DcPoint pt) const;
  // Keeps (m_clearOnDrag false) or rejects the segments whose points of the
  // frame holding m_dragAnchor lie in rc, and draws the changed ones again.
  void SelectInRect(Dc& dc, const DcRect& rc, const std::vector<CMtStn>& sites);
  // The enable toggle: every segment of the current group takes the group's
  // flipped keep state.
  void ToggleGroup(const std::vector<CMtStn>& sites);
  // Stacks the frequency of the site again from the kept segments; false
  // (nothing changed) when the page's site is gone or holds no segment set.
  // Points of the new stack beyond what a measurement can give are turned
  // off and named in turnedOff when given ("" when none is).
  [[nodiscard]] bool Restack(std::vector<CMtStn>& sites, std::string* turnedOff = nullptr);
  // "Undo MT Stack Processing": exchanges the site's record at the page's
  // frequency with the saved record and the site's segment sets there with
  // the saved sets, so that a second call restores the edited state. Acts
  // only for the site curSite while the page holds saved sets of it; false
  // when nothing was exchanged.
  [[nodiscard]] bool UndoRestack(std::vector<CMtStn>& sites, int32_t curSite);

  std::string m_title;
  int32_t m_groupCount = 0;     // file groups holding segments at the frequency
  double m_freq = 0.0;          // Hz
  std::vector<std::string> m_fileNames;  // per group: local TS file name
  std::vector<int64_t> m_startTimes;     // per group: UTC seconds since 1970
  std::vector<int64_t> m_endTimes;
  std::vector<std::vector<bool>> m_segMasks;  // per group, per segment: kept
  std::vector<bool> m_groupKeep;              // per group: state of the enable toggle
  std::vector<std::array<std::vector<double>, 2>> m_rho;    // per group: XY, YX per segment
  std::vector<std::array<std::vector<double>, 2>> m_phase;  // per group: XY, YX per segment
  std::vector<std::vector<std::vector<double>>> m_ePsd;    // per group, per E channel
  std::vector<std::vector<std::vector<double>>> m_hPsd;    // per group, per H channel
  std::array<CPlotFrame, 4> m_frames;  // App. Res., Phase, E PSD, H PSD
  int32_t m_curGroup = 0;       // index of the group shown
  bool m_clearOnDrag = true;    // a rubber band rejects (true) or keeps the segments
  DcPoint m_dragAnchor;         // where the rubber band began
  std::vector<CFreqSegments> m_savedSegs;  // per group: the segment set as loaded
  CMtFreq m_savedFreq;          // the site's record at the frequency as loaded
  int32_t m_siteIndex = -1;     // index of the site in the document's list
  bool m_yxFirstQuadrant = false;  // the YX phase is that of -Zyx
  std::array<std::vector<std::string>, 4> m_legends;  // per frame, one per curve

 private:
  // The loaded site, or null when IsLoaded is false.
  CMtStn* Site(std::vector<CMtStn>& sites) const;
  // The current group's mask, or null when m_curGroup indexes no group.
  std::vector<bool>* CurMask();
  // The first frame whose plot area holds pt, or -1.
  int FrameAt(DcPoint pt) const;
  // Each frame's legend in a column right of its plot area: the curve's
  // symbol and name, one curve a line.
  void DrawLegends(Dc& dc, int left) const;
  // The labels of the segment axis under the bottom frame, labelGap
  // pixels below its plot area, and its title.
  void DrawSegmentAxis(Dc& dc, int bandBottom, int labelGap) const;

  // Who the loaded site is: its name, box serial and start time.
  std::string m_siteName;
  int32_t m_siteBoxSn = 0;
  int64_t m_siteStart = 0;
};
