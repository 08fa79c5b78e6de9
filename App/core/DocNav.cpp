// Navigation and display settings: "Previous" and "Next" by display mode,
// the static-shift view, "Display Settings...", clearing the section's colour
// table, and the enabling rules of the document's commands.
#include <algorithm>
#include <functional>
#include <iterator>
#include <utility>

#include "App/core/CommandIds.h"
#include "App/core/PlotPrmDlg.h"
#include "App/core/Zr7ProDoc.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/StackPlot.h"
#include "libprs/plot/TsPlot.h"

namespace {

// One step back (-1) or forth (+1) over a list of count items, from the
// first to the last and from the last to the first.
int32_t StepWrapping(int32_t index, int32_t count, int step) {
  index += step;
  if (index < 0) index = count - 1;
  if (index >= count) index = 0;
  return index;
}

}  // namespace

void CZr7ProDoc::MapNavCommands() {
  OnCommand(Cmd::PrevStation, [this] { OnPrevStation(); });
  OnCommand(Cmd::NextStation, [this] { OnNextStation(); });
  OnCommand(Cmd::StaticShiftView, [this] { OnStaticShiftView(); });
  OnCommand(Cmd::DisplaySettings, [this] { OnDisplaySettings(); });
  OnCommand(Cmd::ClearSectionData, [this] { ClearSectionData(); });
}

void CZr7ProDoc::OnPrevStation() { StepStation(-1); }
void CZr7ProDoc::OnNextStation() { StepStation(1); }

void CZr7ProDoc::StepStation(int step) {
  switch (InfoOf(m_nDisplayMode).step) {
    case ModeStep::Site:
      m_work.SelectStn(StepWrapping(CurStn(), static_cast<int32_t>(Sites().size()), step));
      UpdateBarCombos();
      break;
    case ModeStep::MultiScreen: {
      // Screens of the multi-site page, from the one shown: no wrapping.
      const int32_t pages = m_multiPlot.GetPageCount();
      if (pages > 0) {
        const int32_t shown = m_multiPlot.ShownPage();
        if (step < 0 && shown > 0) m_multiPlot.m_page = shown - 1;
        if (step > 0 && shown < pages - 1) m_multiPlot.m_page = shown + 1;
      }
      break;
    }
    case ModeStep::ParNoise:
      m_work.SelectPar(StepWrapping(CurPar(), static_cast<int32_t>(ParTests().size()), step));
      break;
    case ModeStep::ShortNoise:
      m_work.SelectShort(StepWrapping(CurShort(), static_cast<int32_t>(ShortTests().size()), step));
      break;
    case ModeStep::Stack:
      m_stackPlot.m_curGroup = StepWrapping(m_stackPlot.m_curGroup, m_stackPlot.m_groupCount, step);
      break;
    case ModeStep::Record: {
      // Records of the open TS file: playback stops, then one record is read.
      m_bPlaying = false;
      if (!m_tsPlot.IsFileOpen()) return;
      // A failed read shows its own message.
      (void)ReadTsRecord(m_tsPlot.File().m_curRec + step, step);
      break;
    }
    case ModeStep::None:
      return;
  }
  UpdateAllViews();
}

bool CZr7ProDoc::CanStepStation() const {
  const ModeInfo info = InfoOf(m_nDisplayMode);
  if (!info.stepButtons) return false;
  if (info.step == ModeStep::Record) return m_tsPlot.IsFileOpen();
  if (info.step == ModeStep::ParNoise) return ParTests().size() > 1;
  if (info.step == ModeStep::ShortNoise) return ShortTests().size() > 1;
  if (info.step == ModeStep::Stack) return m_stackPlot.m_groupCount > 1;
  return Sites().size() > 1 || m_multiPlot.GetPageCount() > 0;
}

void CZr7ProDoc::OnStaticShiftView() {
  if (Sites().size() < 3) return;
  m_bStaticShiftView = !m_bStaticShiftView;
  SetModifiedFlag();
  if (m_bStaticShiftView) {
    const bool corrected = std::any_of(Sites().begin(), Sites().end(), [](const CMtStn& s) {
      return s.m_enabled &&
             (s.m_staticShift[CMtStn::kSsXyFactor] != 1.0 || s.m_staticShift[CMtStn::kSsYxFactor] != 1.0);
    });
    // Nothing to show yet: the correction runs first, once; after it ran
    // (its reference is in hand) the user's choice there stands.
    if (!corrected && m_ssRef0.empty()) Execute(Cmd::StaticShiftCorrection);
  }
  if (const ModeInfo info = InfoOf(m_nDisplayMode); info.multiSite && info.staticShiftView) m_multiPlot.m_refill = true;
  UpdateAllViews();
}

void CZr7ProDoc::OnDisplaySettings() {
  DisplayRanges& shown = Settings();
  CPlotPrmDlg dlg;
  static_cast<DisplayRanges&>(dlg) = shown;
  dlg.m_emapSmooth = m_emapSmooth;
  dlg.m_siteLabelMode = m_siteLabelMode;
  if (!m_dialogs.RunPlotPrm(dlg)) return;

  if (m_nDisplayMode == DisplayMode::MultiPhase && dlg.m_phaseMin != m_phaseMin) m_multiPlot.m_refill = true;
  DisplayRanges ranges = dlg;
  if (!(dlg.m_tipMin >= 0.0 && dlg.m_tipMax >= 0.0 && dlg.m_tipMin < dlg.m_tipMax)) {
    const DisplayRanges defaults;
    ranges.m_tipMin = defaults.m_tipMin;
    ranges.m_tipMax = defaults.m_tipMax;
  }
  shown = ranges;
  m_emapSmooth = dlg.m_emapSmooth;
  m_siteLabelMode = dlg.m_siteLabelMode;
  SetModifiedFlag();
  UpdateAllViews();
}

void CZr7ProDoc::MapEnableRules() {
  const auto sites = [this] { return !Sites().empty(); };
  const auto sectionMode = [this] { return IsSectionMode(m_nDisplayMode); };
  const std::pair<int, std::function<bool()>> rules[] = {
      {Cmd::PrevStation, [this] { return CanStepStation(); }},
      {Cmd::NextStation, [this] { return CanStepStation(); }},
      {Cmd::ExportEdi, sites},
      {Cmd::ExportKmz, sites},
      {Cmd::ExportEmapXyz, sectionMode},
      {Cmd::EmapDisplaySettings, sectionMode},
      {Cmd::SiteList, sites},
      {Cmd::RotateAllSites, sites},
      {Cmd::SetAllImpRefType, sites},
      {Cmd::EnableAllFreqs, sites},
      // The stack page holds a copy of its frequency's record: deleting
      // records under it would lose the segments rejected there.
      {Cmd::DeleteFreqs, [this] { return !Sites().empty() && m_nDisplayMode != DisplayMode::StackEdit; }},
      {Cmd::DeleteUnusedRemote, sites},
      {Cmd::SetAllTeTmMode, sites},
      {Cmd::ParNoiseList, [this] { return !ParTests().empty(); }},
      {Cmd::ShortNoiseList, [this] { return !ShortTests().empty(); }},
      {Cmd::CheckCurSiteTs, [this] { return !GetCurTsFiles().empty(); }},
  };
  // A rule joins only a command that is handled here, so that a command not
  // built does not show in the menus.
  for (const auto& [id, rule] : rules) {
    if (HasHandler(id)) OnUpdate(id, [rule = rule](CmdUI& ui) { ui.Enable(rule()); });
  }
  // The static-shift view: never with 2 sites or fewer (and no check mark
  // then), else in the modes that show apparent resistivity or Bostick values.
  OnUpdate(Cmd::StaticShiftView, [this](CmdUI& ui) {
    if (Sites().size() <= 2) {
      ui.Enable(false);
      return;
    }
    ui.Enable(InfoOf(m_nDisplayMode).staticShiftView);
    ui.SetCheck(m_bStaticShiftView);
  });
}
