// The document's data, defaults and lifecycle.
#include "App/core/Zr7ProDoc.h"

#include <algorithm>
#include <fstream>

#include "libprs/common/Ascii.h"
#include "libprs/plot/ProfileLine.h"

namespace {

template <typename T>
T* ItemAt(std::vector<T>& list, int32_t index) {
  if (list.empty() || index < 0 || index >= static_cast<int32_t>(list.size())) return nullptr;
  return &list[static_cast<size_t>(index)];
}

}  // namespace

CZr7ProDoc::CZr7ProDoc(UiServices& ui, DocDialogs& dialogs, AppFolders folders, BoxLinkSettings box)
    : m_boxLink(std::make_unique<CBoxLink>(std::move(box))),
      m_ui(ui),
      m_dialogs(dialogs),
      m_folders(std::move(folders)) {
  m_bFirstOpen = true;
  m_nFileVersion = 1;
  ResetSettings();
  m_bPlaying = false;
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
  m_curShort = 0;
  m_curStn = 0;
  m_undoIndex = -1;
  m_imgPrm.m_logValue = true;
  m_imgPrm.m_logDepth = false;
  m_imgPrm.m_elevation = false;
  m_imgPrm.m_barDecimals = 1;
  m_imgPrm.m_depthDecimals = 0;
  m_imgPrm.m_depthTitle = "Depth(m)";
  m_imgPrm.m_valueTitle = "(ohm.m)";
  ReadDataFolder();
}

bool CZr7ProDoc::OnNewDocument() {
  SetPathName("");
  SetModifiedFlag(false);
  m_bFirstOpen = false;
  return true;
}

void CZr7ProDoc::OnSitesChanged() {
  std::vector<int32_t> order;
  CalcProfileLine(m_stnList, m_siteMap, &order);
  if (!order.empty()) FollowSiteOrder(order);
  m_undoIndex = -1;
  if (m_undoStn.m_freqs.empty()) return;
  for (size_t i = 0; i < m_stnList.size(); ++i) {
    const CMtStn& s = m_stnList[i];
    if (s.m_lat == m_undoStn.m_lat && s.m_lon == m_undoStn.m_lon && EqualsNoCase(s.m_siteName, m_undoStn.m_siteName)) {
      m_undoIndex = static_cast<int32_t>(i);
      return;
    }
  }
}

void CZr7ProDoc::FollowSiteOrder(const std::vector<int32_t>& order) {
  // The list kept its storage: a pointer to a site now points to whichever
  // site took its place, so it moves to where its own site went.
  const size_t n = m_stnList.size();
  if (order.size() != n) return;
  std::vector<size_t> newIndex(n);
  for (size_t j = 0; j < n; ++j) newIndex[static_cast<size_t>(order[j])] = j;
  const auto follow = [&](CMtStn*& site) {
    for (size_t i = 0; i < n; ++i) {
      if (site == &m_stnList[i]) {
        site = &m_stnList[newIndex[i]];
        return;
      }
    }
  };
  const auto followIndex = [&](int32_t& index) {
    if (index >= 0 && static_cast<size_t>(index) < n) index = static_cast<int32_t>(newIndex[static_cast<size_t>(index)]);
  };
  followIndex(m_curStn);
  followIndex(m_undoIndex);
  follow(m_curvePlot.m_site);
  follow(m_polarPlot.m_site);
  follow(m_tipperPlot.m_pSite);
  followIndex(m_stackPlot.m_siteIndex);
  for (CMtStn*& site : m_multiPlot.m_sites) follow(site);
  for (size_t j = 0; j < n; ++j) {
    if (order[j] != static_cast<int32_t>(j)) m_multiPlot.m_refill = true;
  }
}

CMtStn* CZr7ProDoc::GetCurStn() { return ItemAt(m_stnList, m_curStn); }
CMtStn* CZr7ProDoc::GetCurShortNoise() { return ItemAt(m_shortList, m_curShort); }
CParNoise* CZr7ProDoc::GetCurParNoise() { return ItemAt(m_parList, m_curPar); }

std::vector<std::string> CZr7ProDoc::GetCurTsFiles() const {
  auto files = [](const auto& list, int32_t index) -> std::vector<std::string> {
    if (index < 0 || index >= static_cast<int32_t>(list.size())) return {};
    return list[static_cast<size_t>(index)].m_fileNames;
  };
  if (m_nDisplayMode == DisplayMode::ParNoise) return files(m_parList, m_curPar);
  if (m_nDisplayMode == DisplayMode::ShortNoise) return files(m_shortList, m_curShort);
  return files(m_stnList, m_curStn);
}

void CZr7ProDoc::ForgetPageRecords() {
  m_siteMap.m_pSites = nullptr;
  m_tipperPlot.m_pSite = nullptr;
  m_curvePlot.m_site = nullptr;
  m_polarPlot.m_site = nullptr;
  m_polarPlot.m_diagrams.clear();
  m_stackPlot.Reset();  // its saved segment sets belong to the sites gone
  m_parPlot.m_pTest = nullptr;
  m_multiPlot.m_sites.clear();
  m_multiPlot.m_siteCurves.clear();
  m_multiPlot.m_siteTitles.clear();
  m_multiPlot.m_siteLegends.clear();
  m_multiPlot.m_rows.clear();
  m_multiPlot.m_refill = true;
}

void CZr7ProDoc::OnClose() {
  if (m_stnList.empty()) return;
  if (!SaveModified()) return;
  m_stnList.clear();
  for (CPlotFrame& frame : m_tipperPlot.m_frames) frame.ClearCurves();
  for (CPlotFrame& frame : m_curvePlot.m_frames) frame.ClearCurves();
  ForgetPageRecords();
  OnNewDocument();
  UpdateAllViews();
  ResetSettings();
}

std::string CZr7ProDoc::ReadDataFolder() {
  const std::filesystem::path file = m_folders.Find("DataFolder.txt");
  if (!file.empty()) {
    std::ifstream in(file);
    std::string line;
    if (in && std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      m_boxLink->SetLocalFolder(line);
    }
  }
  return m_boxLink->LocalFolder();
}

void CZr7ProDoc::ClearSectionData() {
  m_imgPrm.m_colors.clear();
  m_imgPrm.m_levels.clear();
  m_imgPrm.m_depthMin = 0.0;
  m_imgPrm.m_depthMax = 0.0;
  UpdateAllViews();
}

void CZr7ProDoc::UpdateBarCombos() {
  BarSelection sel;
  if (HasAnyList()) {
    sel.plotType = InfoOf(m_nDisplayMode).plotTypeItem ? ToInt(m_nDisplayMode) : -1;
  }
  if (!m_stnList.empty()) {
    if (m_curStn < 0 || m_curStn >= static_cast<int32_t>(m_stnList.size())) m_curStn = 0;
    const CMtStn& s = m_stnList[static_cast<size_t>(m_curStn)];
    sel.reference = ToInt(s.m_impRefType);
    sel.rotation = ToInt(s.m_rotateType);
    sel.layout = m_multiPlot.m_layout;
  }
  if (m_listener) m_listener->OnBarSync(sel);
}

void CZr7ProDoc::UpdateAllViews() {
  if (m_listener) m_listener->OnDocRefresh();
}

void CZr7ProDoc::RotateAllSites(int32_t type, double angle) {
  TeTmMode teTm = TeTmMode::Undefined;
  RotateType rotate = RotateType{type};
  if (type == kRotateToProfile) {
    rotate = RotateType::FixStrike;
    angle = m_siteMap.CalcProfileAzimuth();
    teTm = TeTmMode::XyIsTm;
  }
  for (CMtStn& s : m_stnList) {
    s.m_teTmMode = teTm;
    s.RotateImp(rotate, angle);
    s.m_staticShift[CMtStn::kSsXyFactor] = 1.0;
    s.m_staticShift[CMtStn::kSsYxFactor] = 1.0;
  }
  SetModifiedFlag();
}
