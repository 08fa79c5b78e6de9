// The view's input: keys, characters, clicks and drags by display mode, the
// rubber rectangle, playback and the view's toolbar commands.
#include <algorithm>
#include <vector>

#include "App/core/CommandIds.h"
#include "App/core/Zr7ProDoc.h"
#include "App/core/Zr7ProView.h"
#include "libprs/plot/MtCurvePlot.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ParNoisePlot.h"
#include "libprs/plot/PolarPlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TipperPlot.h"
#include "libprs/plot/TsPlot.h"

namespace {

// One step back (-1) or forth (+1) from index in a list of size items,
// stopping at both ends; an index outside the list gives 0.
int32_t StepIndex(int32_t index, size_t size, int step) {
  if (index < 0 || static_cast<size_t>(index) >= size) return 0;
  if (step < 0 && index > 0) return index - 1;
  if (step > 0 && static_cast<size_t>(index) + 1 < size) return index + 1;
  return index;
}

// The modes whose right click exports the section and whose double click
// opens its display settings (both commands act in mode 8 only).
bool TakesSectionClicks(DisplayMode mode) { return InfoOf(mode).sectionClicks; }

// What an edit click can change in a site's records.
struct PointState {
  bool rhoX, rhoY, phsX, phsY, tipper;
  double angle;
  friend bool operator==(const PointState&, const PointState&) = default;
};

// Per site, the state of each record.
std::vector<std::vector<PointState>> EditState(const std::vector<CMtStn>& sites) {
  std::vector<std::vector<PointState>> state;
  for (const CMtStn& site : sites) {
    std::vector<PointState>& records = state.emplace_back();
    for (const CMtFreq& f : site.m_freqs) {
      records.push_back({f.m_bRhoX, f.m_bRhoY, f.m_bPhsX, f.m_bPhsY, f.m_bTipper, f.m_angle});
    }
  }
  return state;
}

// The curve kind of the editable multi-site pages: resistivity or phase.
int32_t MultiSiteKind(DisplayMode mode) {
  return mode == DisplayMode::MultiRho ? CMultiSitePlot::kRho : CMultiSitePlot::kPhase;
}

DcRect SpanRect(DcPoint a, DcPoint b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

CZr7ProView::CZr7ProView(CZr7ProDoc& doc) : m_doc(doc) {
  MapCommands();
  MapTsCommands();
}

void CZr7ProView::MapCommands() {
  CZr7ProDoc& doc = m_doc;
  const auto sites = [&doc] { return !doc.Sites().empty(); };
  const auto stacks = [&doc] { return doc.m_stackPlot.m_groupCount > 0; };
  const auto tsOpen = [&doc] { return doc.m_tsPlot.IsFileOpen(); };
  OnCommand(Cmd::MouseEdit, [this] { OnMouseEdit(); });
  OnUpdate(Cmd::MouseEdit, [&doc, sites, stacks](CmdUI& ui) {
    using enum DisplayMode;
    const DisplayMode m = doc.m_nDisplayMode;
    ui.Enable(m == StackEdit ? stacks()
                             : (sites() && (m == SiteCurves || m == TipperCurves || InfoOf(m).multiEdits ||
                                            m == SiteMap)) ||
                                   (!doc.ParTests().empty() && m == ParNoise));
    ui.SetCheck(doc.m_bMouseEdit);
  });
  OnCommand(Cmd::PlayTs, [this] { OnPlayTs(); });
  OnUpdate(Cmd::PlayTs, [&doc, sites, stacks, tsOpen](CmdUI& ui) {
    using enum DisplayMode;
    const DisplayMode m = doc.m_nDisplayMode;
    ui.Enable(m == StackEdit    ? stacks()
              : m == TimeSeries ? tsOpen()
                                : (m == SiteCurves || m == TipperCurves || m == SiteMap) && sites());
  });
  OnCommand(Cmd::ToggleEnable, [this] { OnToggleEnable(); });
  OnUpdate(Cmd::ToggleEnable, [&doc, sites, stacks, tsOpen](CmdUI& ui) {
    using enum DisplayMode;
    const DisplayMode m = doc.m_nDisplayMode;
    ui.Enable(m == StackEdit    ? stacks()
              : m == TimeSeries ? tsOpen()
                                : sites() && (m == SiteCurves || m == ImpedancePolars));
  });
  OnCommand(Cmd::SwitchDisplay, [this] { OnSwitchDisplay(); });
  OnUpdate(Cmd::SwitchDisplay, [&doc, sites, stacks, tsOpen](CmdUI& ui) {
    using enum DisplayMode;
    const DisplayMode m = doc.m_nDisplayMode;
    ui.Enable(m == StackEdit    ? stacks()
              : m == TimeSeries ? tsOpen()
                                : (InfoOf(m).sitePage || m == SiteMap) && sites());
  });
}

// --- Keys ---

void CZr7ProView::OnKeyDown(int vk) {
  CZr7ProDoc& doc = m_doc;
  const DisplayMode mode = doc.m_nDisplayMode;
  // Backspace and Enter step through a list that is not empty.
  const auto stepList = [this, vk](int32_t index, size_t size, const auto& select) {
    if (size == 0 || (vk != Vk::Back && vk != Vk::Return)) return;
    select(StepIndex(index, size, vk == Vk::Back ? -1 : 1));
    Invalidate();
  };
  if (InfoOf(mode).sitePage) {
    if (doc.Sites().empty()) return;
    switch (vk) {
      case Vk::Back:
      case Vk::Return:
        stepList(doc.CurStn(), doc.Sites().size(), [&doc](int32_t i) { doc.SelectStn(i); });
        break;
      case Vk::Escape:
      case Vk::Home:
        doc.ShowMode(DisplayMode::SiteMap);
        Invalidate();
        break;
      case Vk::Z:
      case Vk::F11:
        doc.Execute(Cmd::UndoProcessing);
        break;
      default:
        break;
    }
  } else if (mode == DisplayMode::SiteMap) {
    // Pans step by a tenth of the map within -1 to 1, tested before the step.
    CSiteMapPlot& map = doc.m_siteMap;
    switch (vk) {
      case Vk::Escape:
        doc.ShowMode(DisplayMode::SiteCurves);
        break;
      case Vk::Home:
        map.m_panEast = map.m_panNorth = 0.0;
        map.m_zoom = 1.0;
        break;
      case Vk::Left:
        if (map.m_panEast < 1.0) map.m_panEast += 0.1;
        break;
      case Vk::Right:
        if (map.m_panEast > -1.0) map.m_panEast -= 0.1;
        break;
      case Vk::Up:
        if (map.m_panNorth > -1.0) map.m_panNorth -= 0.1;
        break;
      case Vk::Down:
        if (map.m_panNorth < 1.0) map.m_panNorth += 0.1;
        break;
      default:
        return;
    }
    Invalidate();
  } else if (mode == DisplayMode::StackEdit) {
    if (vk == Vk::Escape) LeaveStackEditing();
  } else if (mode == DisplayMode::TimeSeries) {
    OnTsKey(vk);
  } else if (mode == DisplayMode::ParNoise) {
    stepList(doc.CurPar(), doc.ParTests().size(), [&doc](int32_t i) { doc.SelectParNoise(i); });
  } else if (mode == DisplayMode::ShortNoise) {
    stepList(doc.CurShort(), doc.ShortTests().size(), [&doc](int32_t i) { doc.SelectShortNoise(i); });
  } else if (InfoOf(mode).sectionQuantity || InfoOf(mode).undrawn) {
    // The section quantities, and the modes 1000 to 1014 that nothing draws,
    // each stepped within its own run of modes.
    if (vk != Vk::Back && vk != Vk::Return) return;
    const bool quantity = InfoOf(mode).sectionQuantity;
    const int32_t first = ToInt(quantity ? DisplayMode::FirstSectionQuantity : DisplayMode::FirstUndrawn);
    const int32_t last = ToInt(quantity ? DisplayMode::LastSectionQuantity : DisplayMode::LastUndrawn);
    const DisplayMode next{std::clamp(ToInt(mode) + (vk == Vk::Return ? 1 : -1), first, last)};
    // A section quantity entered asks the section's questions; one that can
    // be drawn leaves for the site map.
    doc.ShowMode(next);
    Invalidate();
  }
}

void CZr7ProView::OnChar(int ch) {
  if (m_doc.m_nDisplayMode != DisplayMode::SiteMap) {
    // The time-series window halves or doubles, whatever page is shown.
    CTsPlot& ts = m_doc.m_tsPlot;
    if (ts.IsFileOpen() && (ch == '+' || ch == '-') && ts.ScaleWindow(ch == '+' ? 0.5 : 2.0)) Invalidate();
    return;
  }
  // Map zoom: the shown span as a multiple of the map's, 0.1 to 5.
  double& zoom = m_doc.m_siteMap.m_zoom;
  if (ch == '+' && zoom > 0.2) zoom -= 0.1;
  if (ch == '-' && zoom < 5.0) zoom += 0.1;
  Invalidate();
}

// --- Mouse ---

template <typename Click>
void CZr7ProView::EditPage(const int32_t* pageSite, Click click) {
  if (!m_host) return;
  const std::unique_ptr<Dc> dc = m_host->ClientDc();
  if (pageSite && (!m_doc.GetCurStn() || *pageSite != m_doc.CurStn())) return;
  const std::vector<std::vector<PointState>> before = EditState(m_doc.Sites());
  m_doc.Work().EditSites([&](std::vector<CMtStn>& sites) { click(*dc, sites); });
  const std::vector<std::vector<PointState>> after = EditState(m_doc.Sites());
  if (after == before) return;
  m_doc.SetModifiedFlag();
  // A point the click turned on, or turned to other axes, holds to the rule
  // of what a point can be: one it refuses stays off, and the page is drawn
  // again to show it so.
  std::vector<size_t> changed;
  for (size_t i = 0; i < after.size() && i < before.size(); ++i) {
    if (after[i] != before[i]) changed.push_back(i);
  }
  if (m_doc.HoldPointRule("The click", changed)) Invalidate();
}

void CZr7ProView::OnLButtonDown(unsigned flags, DcPoint p) {
  DropStaleDrag();
  using enum DisplayMode;
  const DisplayMode mode = m_doc.m_nDisplayMode;
  const bool edit = m_doc.m_bMouseEdit;
  if (mode == SiteCurves && (flags & kMkControl) && m_doc.HasStackData()) {
    EnterStackEditing(p);
  } else if (mode == SiteCurves && (flags & kMkControl) && !edit) {
    TellNoStackData();
  } else if (mode == SiteCurves && edit) {
    EditPage(&m_doc.m_curvePlot.m_siteIndex, [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_curvePlot.OnLButtonDown(dc, p, sites); });
  } else if (mode == StackEdit) {
    StackClick(false, flags, p);
  } else if (mode == TipperCurves && edit) {
    EditPage(&m_doc.m_tipperPlot.m_siteIndex,
             [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_tipperPlot.OnLButtonDown(dc, p, sites); });
  } else if (InfoOf(mode).multiEdits && edit) {
    EditPage(nullptr, [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_multiPlot.OnLButtonDown(dc, p, MultiSiteKind(mode), sites); });
  } else if (mode == SiteMap) {
    SiteMapLeftClick(flags, p);
  } else if (mode == TimeSeries) {
    OnPlayTs();
  } else if (mode == ParNoise && edit) {
    EditParNoise(p);
  }
}

void CZr7ProView::TellNoStackData() {
  // With the edit flag on the click edits the point; without it the click
  // would do nothing at all.
  const CMtStn* site = m_doc.GetCurStn();
  if (!site) return;
  m_doc.Ui().Message(site->m_siteName +
                         " keeps no segments, so it cannot be stack-edited.\n\nTo edit its stacks, process its TS files "
                         "again with \"Keep segments for stack editing\" checked (Process > \"Re-Processing...\").",
                     MsgButtons::Ok, MsgIcon::Information);
}

void CZr7ProView::EditParNoise(DcPoint p) {
  if (!m_host) return;
  const std::unique_ptr<Dc> dc = m_host->ClientDc();
  CParNoise* test = m_doc.GetCurParNoise();
  if (!test || m_doc.m_parPlot.m_testIndex != m_doc.CurPar()) return;
  const auto flags = [test] {
    std::vector<bool> state;
    for (const auto& [freq, accs] : test->m_freqMap)
      for (const CParNoiseAcc& a : accs) state.push_back(a.m_enabled);
    return state;
  };
  const std::vector<bool> before = flags();
  m_doc.Work().EditParTests([&](std::vector<CParNoise>& tests) { m_doc.m_parPlot.OnLButtonDown(*dc, p, tests); });
  if (flags() != before) m_doc.SetModifiedFlag();
  Invalidate();
}

void CZr7ProView::OnRButtonDown(unsigned flags, DcPoint p) {
  DropStaleDrag();
  using enum DisplayMode;
  const DisplayMode mode = m_doc.m_nDisplayMode;
  if (mode == SiteCurves && (flags & kMkControl) && m_doc.HasStackData()) {
    EnterStackEditing(p);
  } else if (mode == StackEdit) {
    StackClick(true, flags, p);
  } else if (mode == SiteCurves) {
    if ((flags & kMkControl) && !m_doc.m_bMouseEdit) {
      TellNoStackData();
    } else if (m_doc.m_bMouseEdit) {
      EditPage(&m_doc.m_curvePlot.m_siteIndex,
               [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_curvePlot.OnRButtonDown(dc, p, sites); });
    }
  } else if (InfoOf(mode).multiEdits) {
    // The exchange of XY and YX acts also without the edit flag.
    EditPage(nullptr, [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_multiPlot.OnRButtonDown(dc, p, sites); });
  } else if (mode == SiteMap) {
    SiteMapRightClick(p);
  } else if (mode == TimeSeries) {
    OnPlayTs();
  } else if (TakesSectionClicks(mode)) {
    m_doc.Execute(Cmd::ExportEmapXyz);
  }
}

void CZr7ProView::SiteMapLeftClick(unsigned flags, DcPoint p) {
  if (!m_doc.m_bMouseEdit || m_doc.Sites().empty() || !m_host) return;
  m_host->UpdateBuffer();  // the map as the window shows it
  CSiteMapPlot& map = m_doc.m_siteMap;
  if (!map.IsPtInMapArea(p.x, p.y)) return;
  if (flags & kMkControl) {
    BeginProfileDrag(p);
    return;
  }
  int32_t hit = -1;
  m_doc.Work().EditSites([&](std::vector<CMtStn>& sites) { hit = map.HitTest(p, sites, true); });
  if (hit >= 0) m_doc.SetModifiedFlag();
  Invalidate();
}

void CZr7ProView::SiteMapRightClick(DcPoint p) {
  if (m_doc.Sites().empty() || !m_host) return;
  m_host->UpdateBuffer();
  CSiteMapPlot& map = m_doc.m_siteMap;
  if (!map.IsPtInMapArea(p.x, p.y)) return;
  int32_t site = -1;
  m_doc.Work().EditSites([&](std::vector<CMtStn>& sites) { site = map.HitTest(p, sites, false); });
  if (site < 0) return;
  m_doc.SelectStn(site);
  m_doc.ShowMode(DisplayMode::SiteCurves);
  m_doc.UpdateBarCombos();
  Invalidate();
}

void CZr7ProView::BeginProfileDrag(DcPoint p) {
  if (m_bDragging) return;
  CSiteMapPlot& map = m_doc.m_siteMap;
  m_eraseProfile = map.ShowsProfile(m_doc.Sites());
  m_oldProfile[0] = map.PlaneToLogical(map.m_x1, map.m_y1);
  m_oldProfile[1] = map.PlaneToLogical(map.m_x2, map.m_y2);
  // The first end takes effect with the second, so that a repaint during
  // the drag keeps the sites in their order.
  map.ScreenToWorld(p, m_dragNorth, m_dragEast);
  m_ptAnchor = m_ptCur = p;
  m_bDragging = true;
  m_profileDrag = true;
  map.m_defaultProfile = false;
  if (m_host) m_host->UpdateOverlay();
}

void CZr7ProView::EndProfileDrag(unsigned flags, DcPoint p) {
  // Released without Ctrl, the line goes on following the mouse.
  if (!(flags & kMkControl)) return;
  double north = 0.0;
  double east = 0.0;
  m_doc.m_siteMap.ScreenToWorld(p, north, east);
  m_ptCur = p;
  m_bDragging = false;
  m_profileDrag = false;
  m_doc.SetUserProfile(m_dragNorth, m_dragEast, north, east);
  Invalidate();
}

void CZr7ProView::OnLButtonDblClk(unsigned /*flags*/, DcPoint p) {
  const DisplayMode mode = m_doc.m_nDisplayMode;
  const bool edit = m_doc.m_bMouseEdit;
  if (mode == DisplayMode::SiteCurves && edit) {
    EditPage(&m_doc.m_curvePlot.m_siteIndex,
             [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_curvePlot.OnLButtonDblClk(dc, p, sites); });
  } else if (InfoOf(mode).multiEdits && edit) {
    EditPage(nullptr,
             [&](Dc& dc, std::vector<CMtStn>& sites) { m_doc.m_multiPlot.OnLButtonDblClk(dc, p, MultiSiteKind(mode), sites); });
  } else if (TakesSectionClicks(mode)) {
    m_doc.Execute(Cmd::EmapDisplaySettings);
  }
}

void CZr7ProView::BeginRubberRect(DcPoint p) {
  m_rcRubber = {};
  m_ptAnchor = p;
  m_bDragging = true;
}

void CZr7ProView::OnMouseMove(unsigned /*flags*/, DcPoint p) {
  DropStaleDrag();
  if (!m_doc.m_bMouseEdit || !m_bDragging || !m_host) return;
  if (m_profileDrag) {
    m_ptCur = p;
    m_host->UpdateOverlay();
    return;
  }
  // The rectangle stays inside the client area, as if the cursor were held there.
  const DcRect client = m_host->ClientRect();
  p.x = std::clamp(p.x, client.left, std::max(client.left, client.right - 1));
  p.y = std::clamp(p.y, client.top, std::max(client.top, client.bottom - 1));
  m_rcRubber = SpanRect(m_ptAnchor, p);
  m_host->UpdateOverlay();
}

void CZr7ProView::EndRubberRect(DcPoint p) {
  m_ptAnchor = p;
  m_bDragging = false;
  if (m_doc.m_nDisplayMode == DisplayMode::StackEdit && m_host) {
    const std::unique_ptr<Dc> dc = m_host->ClientDc();
    m_doc.m_stackPlot.SelectInRect(*dc, m_rcRubber, m_doc.Sites());
    m_doc.NoteStackEdits();
  }
  m_rcRubber = {};
  Invalidate();
}

void CZr7ProView::OnLButtonUp(unsigned flags, DcPoint p) {
  DropStaleDrag();
  if (!m_doc.m_bMouseEdit || !m_bDragging) return;
  if (m_profileDrag) {
    EndProfileDrag(flags, p);
  } else {
    EndRubberRect(p);
  }
}

void CZr7ProView::OnRButtonUp(unsigned /*flags*/, DcPoint p) {
  DropStaleDrag();
  if (m_doc.m_bMouseEdit && m_bDragging && !m_profileDrag) EndRubberRect(p);
}

// --- Playback ---

void CZr7ProView::OnTimer(int id) {
  if (id != kPlayTimer) return;
  // A playback stopped where its timer could not be reached (the document's
  // "Previous" and "Next") reads no more records: its next tick ends the
  // timer.
  if (!m_doc.m_bPlaying) {
    if (m_host) m_host->KillTimer(kPlayTimer);
    return;
  }
  if (m_doc.m_nDisplayMode != DisplayMode::TimeSeries) return;
  // The next record; at the last one nothing more is read. Errors are not
  // shown; a damaged record is gone over, and playback stops where one is
  // first found, to name it.
  CTsFileModel& model = m_doc.m_tsPlot.m_tsFile;
  (void)model.ReadSkippingDamaged(model.m_file.m_curRec + 1, 1);
  Invalidate();
  if (const std::string note = model.TakeSkipNote(); !note.empty()) {
    StopPlayback();
    m_doc.ShowSkipNotes(note);
  }
}

void CZr7ProView::StopPlayback() {
  if (m_host) m_host->KillTimer(kPlayTimer);
  m_doc.m_bPlaying = false;
}

// --- Toolbar commands ---

void CZr7ProView::OnPlayTs() {
  CZr7ProDoc& doc = m_doc;
  if (doc.m_nDisplayMode != DisplayMode::TimeSeries) {
    Invalidate();
    return;
  }
  if (doc.m_bPlaying) {
    StopPlayback();
  } else {
    if (m_host) m_host->SetTimer(kPlayTimer, doc.m_playMs);
    doc.m_bPlaying = true;
  }
}

void CZr7ProView::OnSwitchDisplay() {
  CZr7ProDoc& doc = m_doc;
  const DisplayMode mode = doc.m_nDisplayMode;
  if (InfoOf(mode).sitePage || mode == DisplayMode::SiteMap) {
    doc.ShowMode(mode == DisplayMode::SiteMap ? DisplayMode::SiteCurves : DisplayMode::SiteMap);
    doc.UpdateBarCombos();
    Invalidate();
  } else if (mode == DisplayMode::StackEdit) {
    LeaveStackEditing();
  } else if (mode == DisplayMode::TimeSeries) {
    // Time view and spectrum view.
    TsViewKind& kind = doc.m_tsPlot.m_viewKind;
    kind = kind == TsViewKind::Time ? TsViewKind::Spectrum : TsViewKind::Time;
    Invalidate();
    if (doc.m_bPlaying) StopPlayback();
  }
}

void CZr7ProView::ToggleSiteEnable(bool& pageCopy, int32_t pageSite) {
  pageCopy = !pageCopy;
  CMtStn* site = m_doc.GetCurStn();
  if (site && pageSite == m_doc.CurStn()) {
    site->m_enabled = pageCopy;
    m_doc.SetModifiedFlag();
  }
  Invalidate();
}

void CZr7ProView::OnToggleEnable() {
  CZr7ProDoc& doc = m_doc;
  // The pages are filled for the document as it is now.
  if (m_host) m_host->UpdateBuffer();
  if (doc.m_nDisplayMode == DisplayMode::SiteCurves) {
    ToggleSiteEnable(doc.m_curvePlot.m_siteEnabled, doc.m_curvePlot.m_siteIndex);
  } else if (doc.m_nDisplayMode == DisplayMode::ImpedancePolars) {
    ToggleSiteEnable(doc.m_polarPlot.m_siteEnabled, doc.m_polarPlot.m_siteIndex);
  } else if (doc.m_nDisplayMode == DisplayMode::StackEdit) {
    ToggleStackGroup();
  } else if (doc.m_nDisplayMode == DisplayMode::TimeSeries) {
    StopPlayback();
    doc.m_tsPlot.ToggleRecord();
    Invalidate();
  }
}

void CZr7ProView::OnMouseEdit() { m_doc.m_bMouseEdit = !m_doc.m_bMouseEdit; }
