// The document's data, defaults and lifecycle.
#include "App/core/Zr7ProDoc.h"

#include <algorithm>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "App/core/DocBox.h"
#include "App/core/DocPages.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/ProfileLine.h"
#include "libprs/plot/SiteMapPlot.h"

namespace {

// The item at index of a list, or null; T is const for a const list.
template <typename List>
auto ItemAt(List& list, int32_t index) -> decltype(&list[0]) {
  if (list.empty() || index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
  return &list[static_cast<size_t>(index)];
}

}  // namespace

CZr7ProDoc::CZr7ProDoc(UiServices& ui, DocDialogs& dialogs, AppFolders folders, BoxLinkSettings box)
    : m_pages(std::make_unique<DocPages>()),
      m_siteMap(m_pages->siteMap),
      m_tipperPlot(m_pages->tipperPlot),
      m_curvePlot(m_pages->curvePlot),
      m_polarPlot(m_pages->polarPlot),
      m_ssFrame(m_pages->ssFrame),
      m_multiPlot(m_pages->multiPlot),
      m_emapSection(m_pages->emapSection),
      m_stackPlot(m_pages->stackPlot),
      m_shortPlot(m_pages->shortPlot),
      m_parPlot(m_pages->parPlot),
      m_phasePlot(m_pages->phasePlot),
      m_tsPlot(m_pages->tsPlot),
      m_boxLink(std::make_unique<CBoxLink>(WithReplacementRecord(std::move(box), folders.settings))),
      m_ui(ui),
      m_dialogs(dialogs),
      m_folders(std::move(folders)) {
  m_bFirstOpen = true;
  m_nFileVersion = 1;
  ResetSettings();
  m_bPlaying = false;
  // The pages' site indices follow their sites wherever the list puts them.
  m_work.SetMoveListener([this](const std::vector<int32_t>& newIndex) { FollowSiteIndices(newIndex); });
  MapFileCommands();
  MapBarCommands();
  MapBoxCommands();
  MapProcessCommands();
  MapNoiseCommands();
  MapSectionCommands();
  MapTimeSeriesCommands();
  MapExchangeCommands();
  MapNavCommands();
  MapUpgradeCommands();
  MapProfileCommands();
  MapSiteCommands();
  MapStackCommands();
  MapEnableRules();  // last: it looks at the commands mapped above
}

CZr7ProDoc::~CZr7ProDoc() = default;

void CZr7ProDoc::ResetSettings() {
  Settings() = DocSettings{};
  m_work.ResetIndices();
  m_imgPrm.m_logValue = true;
  m_imgPrm.m_logDepth = false;
  m_imgPrm.m_elevation = false;
  m_imgPrm.m_barDecimals = 1;
  m_imgPrm.m_depthDecimals = 0;
  m_imgPrm.m_depthTitle = "Depth(m)";
  m_imgPrm.m_valueTitle = "(ohm.m)";
  m_imgPrm.ClearRanges();
  ReadDataFolder();
}

bool CZr7ProDoc::OnNewDocument() {
  SetPathName("");
  SetModifiedFlag(false);
  m_bFirstOpen = false;
  return true;
}

void CZr7ProDoc::OnSitesChanged() {
  if (const std::vector<int32_t> order = CalcProfileLine(m_work.SitesToReorder(), m_siteMap); !order.empty()) {
    FollowSiteOrder(order);
  }
  m_profileStale = false;
}

void CZr7ProDoc::FollowSiteOrder(const std::vector<int32_t>& order) {
  const size_t n = Sites().size();
  if (order.size() != n) return;
  std::vector<int32_t> newIndex(n, -1);
  for (size_t j = 0; j < n; ++j) {
    const int32_t old = order[j];
    if (old < 0 || static_cast<size_t>(old) >= n) return;
    newIndex[static_cast<size_t>(old)] = static_cast<int32_t>(j);
  }
  m_work.FollowSites(newIndex);
}

// The current item, edited in place by the caller.
CMtStn* CZr7ProDoc::GetCurStn() {
  return ItemAt(Sites(), CurStn()) ? &m_work.EditSite(static_cast<size_t>(CurStn())) : nullptr;
}
CMtStn* CZr7ProDoc::GetCurShortNoise() {
  return ItemAt(ShortTests(), CurShort()) ? &m_work.EditShortTest(static_cast<size_t>(CurShort())) : nullptr;
}
CParNoise* CZr7ProDoc::GetCurParNoise() {
  return ItemAt(ParTests(), CurPar()) ? &m_work.EditParTest(static_cast<size_t>(CurPar())) : nullptr;
}
const CMtStn* CZr7ProDoc::GetCurStn() const { return ItemAt(Sites(), CurStn()); }
const CMtStn* CZr7ProDoc::GetCurShortNoise() const { return ItemAt(ShortTests(), CurShort()); }
const CParNoise* CZr7ProDoc::GetCurParNoise() const { return ItemAt(ParTests(), CurPar()); }

std::vector<std::string> CZr7ProDoc::GetCurTsFiles() const {
  auto files = [](const auto& list, int32_t index) -> std::vector<std::string> {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return {};
    return list[static_cast<size_t>(index)].m_fileNames;
  };
  if (m_nDisplayMode == DisplayMode::ParNoise) return files(ParTests(), CurPar());
  if (m_nDisplayMode == DisplayMode::ShortNoise) return files(ShortTests(), CurShort());
  return files(Sites(), CurStn());
}

void CZr7ProDoc::ReturnFreedMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

void CZr7ProDoc::ForgetPageRecords() {
  m_siteMap.Reset();
  m_tipperPlot.Reset();
  m_curvePlot.Reset();
  m_polarPlot.Reset();
  m_stackPlot.Reset();  // its saved segment sets belong to the sites gone
  m_parPlot.Reset();
  m_multiPlot.Reset();
}

void CZr7ProDoc::ForgetProject() {
  ForgetPageRecords();
  m_siteMap.NewSurvey();
  m_profileStale = true;
  m_multiPlot.m_page = 0;
  m_ssRef0.clear();
  m_ssRef1.clear();
  m_ssRef2.clear();
  m_imgPrm.ClearRanges();
  m_dupDeclined.clear();
  // The download pane's word on the last run belongs to the project it fed.
  m_downloadPaneDone = true;
}

void CZr7ProDoc::OnClose() {
  if (Sites().empty()) return;
  if (!SaveModified()) return;
  m_work.ClearSites();
  ForgetProject();
  ReturnFreedMemory();
  OnNewDocument();
  UpdateAllViews();
  ResetSettings();
  UpdateBarCombos();
}

std::string CZr7ProDoc::ReadDataFolder() {
  const std::filesystem::path file = m_folders.Find("DataFolder.txt");
  if (!file.empty()) {
    RegularFileStream in(file);
    std::string line;
    if (in && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      m_boxLink->SetLocalFolder(line);
    }
  }
  return m_boxLink->LocalFolder();
}

std::string CZr7ProDoc::StartFolder() const {
  const std::string folder = m_boxLink->LocalFolder();
  return !folder.empty() && FolderExists(folder) ? folder : std::string();
}

void CZr7ProDoc::ClearSectionData() {
  m_imgPrm.ClearRanges();
  UpdateAllViews();
}

void CZr7ProDoc::UpdateBarCombos() {
  // A box with nothing to act on names nothing: after Close no greyed box
  // still names the closed project's page, rotation, reference or layout.
  BarSelection sel;
  sel.plotType = sel.rotation = sel.reference = sel.layout = -1;
  sel.plotTypeName = "";  // nor the name of a page that is none of its items
  // The time-series page shows a file, lists or not.
  if (HasAnyList() || (m_nDisplayMode == DisplayMode::TimeSeries && m_tsPlot.IsFileOpen())) {
    // A page that is no item of the box (the stack page, the static-shift
    // reference) selects none and names itself there.
    const ModeInfo info = InfoOf(m_nDisplayMode);
    sel.plotType = info.plotTypeItem ? ToInt(m_nDisplayMode) : -1;
    sel.plotTypeName = info.plotTypeItem || !info.pageName ? "" : info.pageName;
  }
  if (!Sites().empty()) {
    const CMtStn& s = Sites()[static_cast<size_t>(CurStn())];
    sel.reference = ToInt(s.m_impRefType);
    sel.rotation = ToInt(s.m_rotateType);
  }
  if (!Sites().empty() || InfoOf(m_nDisplayMode).multiSite) sel.layout = m_multiPlot.m_layout;
  if (m_listener) m_listener->OnBarSync(sel);
}

void CZr7ProDoc::UpdateAllViews() {
  Normalize();
  if (m_listener) m_listener->OnDocRefresh();
}

void CZr7ProDoc::RotateAllSites(RotateAllChoice choice, double angle) {
  TeTmMode teTm = TeTmMode::Undefined;
  RotateType rotate = RotateType{ToInt(choice)};
  if (choice == RotateAllChoice::ToProfile) {
    rotate = RotateType::FixStrike;
    angle = m_siteMap.CalcProfileAzimuth();
    teTm = TeTmMode::XyIsTm;
  }
  m_work.EditSites([&](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) {
      s.m_teTmMode = teTm;
      s.RotateImp(rotate, angle);
      s.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
      s.m_staticShift[CMtStn::kSsYxFactor] = 1.0;
    }
  });
  SetModifiedFlag();
  // Turned, a record's elements mix: one the rule refuses stays off.
  HoldPointRule("Rotate All Sites");
}
