// The project file (*.Zr7) and the document's path, title and changes.
//
// Layout (little-endian, packed): a fixed part of 303 bytes, the site
// records, the undo copy's site record (only when its frequency count nU is
// above 0), the short-circuit tests (site records), the parallel-noise
// records, and a 128-byte tail. The records store themselves (CMtStn and
// CParNoise Serialize). Offsets of the fixed part:
//     0 version (1)            4 nS, nC, nP           16 current site, short, par
//    28 display mode          32 12 display ranges   128 auto range (u8)
//   129 reserved f64         137 EMAP smoothing      145 max GPS error
//   153 playback ms          157 undo index          161 nU
//   165 site label mode      169 static-shift view (u8)
//   170 multi-site page      174 multi-site layout   178 min processing freq
//   186 map zoom             194 map reverse flag    198 default profile (u8)
//   199 map spare f64        207 profile ends x1 y1 x2 y2
//   239 map plane range x min, x max, y min, y max
//   271 map geographic range lat min, lat max, lon min, lon max
// Tail: static-shift frequency min and max, filter order, i32 0, 13 f64 0.
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "App/core/Zr7ProDoc.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "platform/archive/Archive.h"

namespace {

constexpr const char* kProjectFilter = "Zr7Pro Files (*.Zr7)|*.Zr7|All Files (*.*)|*.*||";
constexpr const char* kProjectExt = "Zr7";
// Fewest bytes a stored site or parallel-noise record can take; bounds the
// counts of a file before anything is allocated for them.
constexpr uint64_t kMinRecordBytes = 120;

struct FixedPart {
  int32_t version = 1;
  int32_t nS = 0, nC = 0, nP = 0;
  int32_t curStn = 0, curShort = 0, curPar = 0, displayMode = 0;
  std::array<double, 12> ranges{};
  bool autoRange = true;
  double reserved = 0.0, emapSmooth = 1.0, maxGpsErr = 10.0;
  int32_t playMs = 1000, undoIndex = -1, nU = 0, labelMode = 1;
  bool ssView = false;
  int32_t multiPage = 0, multiLayout = 2;
  double minProcFreq = 3.0, zoom = 1.0;
  int32_t reverse = 0;
  bool defaultProfile = true;
  double spare = 0.0;
  std::array<double, 4> ends{}, plane{}, geo{};
};

// Stores or loads the fixed part; a loaded version other than 1 ends the
// reading at once.
void IoFixedPart(CArchive& ar, FixedPart& f) {
  ar.Io(f.version);
  if (ar.IsLoading() && f.version != 1) {
    throw CArchiveException(CArchiveException::badFormat,
                            "it is a project of version " + std::to_string(f.version) +
                                "; this program reads version 1");
  }
  for (int32_t* v : {&f.nS, &f.nC, &f.nP, &f.curStn, &f.curShort, &f.curPar, &f.displayMode}) ar.Io(*v);
  for (double& v : f.ranges) ar.Io(v);
  ar.Io(f.autoRange);
  ar.Io(f.reserved);
  ar.Io(f.emapSmooth);
  ar.Io(f.maxGpsErr);
  for (int32_t* v : {&f.playMs, &f.undoIndex, &f.nU, &f.labelMode}) ar.Io(*v);
  ar.Io(f.ssView);
  ar.Io(f.multiPage);
  ar.Io(f.multiLayout);
  ar.Io(f.minProcFreq);
  ar.Io(f.zoom);
  ar.Io(f.reverse);
  ar.Io(f.defaultProfile);
  ar.Io(f.spare);
  for (auto* group : {&f.ends, &f.plane, &f.geo}) {
    for (double& v : *group) ar.Io(v);
  }
}

// A value read from a file that must lie in [lo, hi] (NaN does not).
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

int32_t ClampIndex(int32_t index, size_t size) {
  if (size == 0 || index < 0) return 0;
  return index >= static_cast<int32_t>(size) ? static_cast<int32_t>(size) - 1 : index;
}

// Everything a project file replaces, read completely before it replaces.
struct LoadedProject {
  FixedPart fixed;
  std::vector<CMtStn> sites;
  CMtStn undo;
  std::vector<CMtStn> shorts;
  std::vector<CParNoise> pars;
  int32_t ssFilterOrder = 2;
};

void ReadProject(CArchive& ar, LoadedProject& p) {
  FixedPart& f = p.fixed;
  IoFixedPart(ar, f);
  ar.CheckCount(f.nS, kMinRecordBytes, "site count");
  ar.CheckCount(f.nC, kMinRecordBytes, "short-circuit test count");
  ar.CheckCount(f.nP, kMinRecordBytes, "parallel-noise test count");
  ar.CheckCount(f.nU, 0, "undo frequency count");
  p.sites.reserve(static_cast<size_t>(f.nS));
  for (int32_t i = 0; i < f.nS; ++i) {
    CMtStn site;
    site.m_keepSegments = true;  // the main list keeps its segment stacks
    site.Serialize(ar);
    site.m_staticShift.fill(1.0);
    p.sites.push_back(std::move(site));
  }
  if (f.nU > 0) p.undo.Serialize(ar);
  p.shorts.resize(static_cast<size_t>(f.nC));
  for (CMtStn& s : p.shorts) s.Serialize(ar);
  p.pars.resize(static_cast<size_t>(f.nP));
  for (CParNoise& t : p.pars) t.Serialize(ar);
  ar.ReadF64();  // the static-shift frequency range is not taken over
  ar.ReadF64();
  p.ssFilterOrder = ar.ReadI32();
  ar.ReadI32();
  for (int i = 0; i < 13; ++i) ar.ReadF64();
}

}  // namespace

void CZr7ProDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    FixedPart f;
    f.nS = static_cast<int32_t>(m_stnList.size());
    f.nC = static_cast<int32_t>(m_shortList.size());
    f.nP = static_cast<int32_t>(m_parList.size());
    f.curStn = m_curStn;
    f.curShort = m_curShort;
    f.curPar = m_curPar;
    f.displayMode = ToInt(m_nDisplayMode);
    f.ranges = {m_tipMin, m_tipMax, m_depthMin, m_depthMax, m_freqMin, m_freqMax,
                m_rhoMin, m_rhoMax, m_phaseMin, m_phaseMax, m_psdMin, m_psdMax};
    f.autoRange = m_bAutoRange;
    f.reserved = m_dReserved;
    f.emapSmooth = m_emapSmooth;
    f.maxGpsErr = m_maxGpsErr;
    f.playMs = m_playMs;
    f.undoIndex = m_undoIndex;
    f.nU = static_cast<int32_t>(m_undoStn.m_freqs.size());
    f.labelMode = m_siteLabelMode;
    f.ssView = m_bStaticShiftView;
    f.multiPage = m_multiPlot.m_page;
    f.multiLayout = m_multiPlot.m_layout;
    f.minProcFreq = m_minProcFreq;
    f.zoom = m_siteMap.m_zoom;
    f.reverse = m_siteMap.m_reverse;
    f.defaultProfile = m_siteMap.m_defaultProfile;
    f.spare = m_siteMap.m_spare;
    f.ends = {m_siteMap.m_x1, m_siteMap.m_y1, m_siteMap.m_x2, m_siteMap.m_y2};
    f.plane = {m_siteMap.m_xMin, m_siteMap.m_xMax, m_siteMap.m_yMin, m_siteMap.m_yMax};
    f.geo = {m_siteMap.m_latMin, m_siteMap.m_latMax, m_siteMap.m_lonMin, m_siteMap.m_lonMax};
    IoFixedPart(ar, f);
    for (CMtStn& s : m_stnList) {
      s.m_keepSegments = true;
      s.Serialize(ar);
    }
    if (f.nU > 0) m_undoStn.Serialize(ar);
    for (CMtStn& s : m_shortList) s.Serialize(ar);
    for (CParNoise& t : m_parList) t.Serialize(ar);
    ar.WriteF64(m_ssFreqMin);
    ar.WriteF64(m_ssFreqMax);
    ar.WriteI32(m_ssFilterOrder);
    ar.WriteI32(0);
    for (int i = 0; i < 13; ++i) ar.WriteF64(0.0);
    return;
  }

  LoadedProject p;
  ReadProject(ar, p);
  // From here on nothing throws: the loaded project replaces the old one.
  const FixedPart& f = p.fixed;
  m_nFileVersion = 1;
  m_stnList = std::move(p.sites);
  m_undoStn = std::move(p.undo);
  m_shortList = std::move(p.shorts);
  m_parList = std::move(p.pars);
  m_curStn = ClampIndex(f.curStn, m_stnList.size());
  m_curShort = ClampIndex(f.curShort, m_shortList.size());
  m_curPar = ClampIndex(f.curPar, m_parList.size());
  m_nDisplayMode = DisplayMode{f.displayMode};
  m_tipMin = f.ranges[0];
  m_tipMax = f.ranges[1];
  m_depthMin = f.ranges[2];
  m_depthMax = f.ranges[3];
  m_freqMin = f.ranges[4];
  m_freqMax = f.ranges[5];
  m_rhoMin = f.ranges[6];
  m_rhoMax = f.ranges[7];
  m_phaseMin = f.ranges[8];
  m_phaseMax = f.ranges[9];
  m_psdMin = f.ranges[10];
  m_psdMax = f.ranges[11];
  m_bAutoRange = f.autoRange;
  m_dReserved = f.reserved;
  m_emapSmooth = f.emapSmooth;
  m_maxGpsErr = Within(f.maxGpsErr, 1.0, 15.0) ? f.maxGpsErr : 10.0;
  m_playMs = (f.playMs >= 1 && f.playMs <= 100000) ? f.playMs : 1000;
  m_undoIndex = (f.nU > 0 && f.undoIndex >= 0 && f.undoIndex < static_cast<int32_t>(m_stnList.size())) ? f.undoIndex : -1;
  m_siteLabelMode = f.labelMode;
  m_bStaticShiftView = f.ssView;
  m_multiPlot.m_page = f.multiPage < 0 ? 0 : f.multiPage;
  m_multiPlot.m_layout = f.multiLayout;
  m_minProcFreq = (f.minProcFreq == 0.0 || !std::isfinite(f.minProcFreq)) ? 3.0 : f.minProcFreq;
  m_siteMap.m_zoom = Within(f.zoom, 1.0, 5.0) ? f.zoom : 1.0;
  m_siteMap.m_reverse = f.reverse;
  m_siteMap.m_defaultProfile = f.defaultProfile;
  m_siteMap.m_spare = f.spare;
  m_siteMap.m_x1 = f.ends[0];
  m_siteMap.m_y1 = f.ends[1];
  m_siteMap.m_x2 = f.ends[2];
  m_siteMap.m_y2 = f.ends[3];
  m_siteMap.m_xMin = f.plane[0];
  m_siteMap.m_xMax = f.plane[1];
  m_siteMap.m_yMin = f.plane[2];
  m_siteMap.m_yMax = f.plane[3];
  m_siteMap.m_latMin = f.geo[0];
  m_siteMap.m_latMax = f.geo[1];
  m_siteMap.m_lonMin = f.geo[2];
  m_siteMap.m_lonMax = f.geo[3];
  m_ssFilterOrder = p.ssFilterOrder < 1 ? 2 : p.ssFilterOrder;
  m_imgPrm.m_colors.clear();
  m_imgPrm.m_levels.clear();
  m_imgPrm.m_depthMin = 0.0;
  m_imgPrm.m_depthMax = 0.0;
  ForgetPageRecords();
  if (m_stnList.size() > 1) m_nDisplayMode = DisplayMode::SiteMap;
}

std::string CZr7ProDoc::GetTitle() const {
  if (!m_title.empty()) return m_title;
  if (m_pathName.empty()) return "Untitled";
  return std::filesystem::path(m_pathName).filename().string();
}

void CZr7ProDoc::SetPathName(const std::string& path) {
  m_pathName = path;
  m_title.clear();
  if (m_listener) m_listener->OnDocTitleChanged();
}

void CZr7ProDoc::SetTitle(const std::string& title) {
  m_title = title;
  if (m_listener) m_listener->OnDocTitleChanged();
}

void CZr7ProDoc::SetModifiedFlag(bool modified) {
  if (m_bModified == modified) return;
  m_bModified = modified;
  if (m_listener) m_listener->OnDocTitleChanged();
}

bool CZr7ProDoc::SaveModified() {
  if (!m_bModified) return true;
  switch (m_ui.Message("Save changes to " + GetTitle() + "?", MsgButtons::YesNoCancel, MsgIcon::Warning)) {
    case MsgResult::Yes:
      if (m_pathName.empty()) {
        OnFileSaveAs();
      } else {
        OnSaveDocument(m_pathName);
      }
      return !m_bModified;
    case MsgResult::No:
      return true;
    default:
      return false;
  }
}

bool CZr7ProDoc::CanCloseFrame() {
  if (m_boxLink->IsRunning() &&
      m_ui.Message("Data is being Downloaded, Do You Still You Want to Quit?", MsgButtons::YesNo,
                   MsgIcon::Question) != MsgResult::Yes) {
    return false;
  }
  if (!SaveModified()) return false;
  m_boxLink->StopDownload();
  m_boxLink->Close();
  return true;
}

bool CZr7ProDoc::OnOpenDocument(const std::string& path) {
  std::string reason;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      reason = "The file cannot be opened.";
    } else {
      try {
        CArchive ar(in);
        Serialize(ar);
      } catch (const CArchiveException& e) {
        reason = std::string("The file is not a readable Zr7Pro project: ") + e.what() + ".";
      } catch (const std::exception& e) {
        reason = std::string("The file cannot be read: ") + e.what() + ".";
      }
    }
  }
  if (!reason.empty()) {
    m_ui.Message("Failed to open \"" + path + "\".\n" + reason, MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  SetPathName(path);
  SetModifiedFlag(false);
  CheckProjectStacks();
  if (m_listener) m_listener->OnRecentFile(path);
  UpdateAllViews();
  if (m_bFirstOpen) m_ui.Message("You are opening Zr7 Data!");
  UpdateBarCombos();
  CheckSectionMode();
  UpdateAllViews();
  return true;
}

bool CZr7ProDoc::OnSaveDocument(const std::string& path) {
  std::string reason;
  AtomicFile file;
  try {
    if (file.Create(path)) {
      AtomicFileBuf buffer(file);
      std::ostream out(&buffer);
      CArchive ar(out);
      Serialize(ar);
      out.flush();
      if (!out && file.Error().empty()) reason = "Writing the file failed.";
    }
    if (reason.empty() && file.Error().empty()) file.Commit();
  } catch (const std::exception& e) {
    reason = std::string("Writing the file failed: ") + e.what() + ".";
  }
  if (reason.empty() && !file.Error().empty()) reason = file.Error() + ".";
  if (!reason.empty()) {
    m_ui.Message("Failed to save \"" + path + "\".\n" + reason, MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  SetPathName(path);
  SetModifiedFlag(false);
  CheckProjectStacks();
  if (m_listener) m_listener->OnRecentFile(path);
  return true;
}

bool CZr7ProDoc::OpenDocumentFile(const std::string& path) {
  if (!SaveModified()) return false;
  return OnOpenDocument(path);
}

void CZr7ProDoc::OnFileNew() {
  if (SaveModified()) OnNewDocument();
}

void CZr7ProDoc::OnFileOpen() {
  FileDialogRequest request;
  request.filter = kProjectFilter;
  request.defaultExt = kProjectExt;
  request.initialPath = m_pathName;
  const std::vector<std::string> files = m_ui.PickOpenFiles(request);
  if (!files.empty()) OpenDocumentFile(files.front());
}

void CZr7ProDoc::OnFileSave() {
  if (m_pathName.empty()) {
    OnFileSaveAs();
  } else {
    OnSaveDocument(m_pathName);
  }
}

void CZr7ProDoc::OnFileSaveAs() {
  FileDialogRequest request;
  request.filter = kProjectFilter;
  request.defaultExt = kProjectExt;
  request.initialPath = m_pathName.empty() ? GetTitle() + ".Zr7" : m_pathName;
  const std::optional<std::string> file = m_ui.PickSaveFile(request);
  if (file) OnSaveDocument(*file);
}
