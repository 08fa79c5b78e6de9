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
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <system_error>
#include <tuple>
#include <type_traits>
#include <vector>

#include "App/core/Zr7ProDoc.h"
#include "App/core/JobPool.h"
#include "libprs/box/BoxLink.h"
#include "libprs/common/Ascii.h"
#include "libprs/common/AtomicFile.h"
#include "libprs/common/FileHelpers.h"
#include "libprs/common/FileVersion.h"
#include "libprs/mt/noise/ParNoise.h"
#include "libprs/mt/records/MtStn.h"
#include "libprs/plot/MultiSitePlot.h"
#include "libprs/plot/SiteMapPlot.h"
#include "platform/archive/Archive.h"

namespace {

constexpr const char* kProjectFilter = "Zr7Pro Files (*.Zr7)|*.Zr7|All Files (*.*)|*.*||";
constexpr const char* kProjectExt = "Zr7";
// Fewest bytes a stored site or parallel-noise record can take; bounds the
// counts of a file before anything is allocated for them.
constexpr uint64_t kMinRecordBytes = 120;

// The site map's view as the project file keeps it, in file order (offsets
// 186 to 302): one list that stores, loads and copies it.
template <typename Map>
auto MapFields(Map& m) {
  return std::tie(m.m_zoom, m.m_reverse, m.m_defaultProfile, m.m_spare, m.m_x1, m.m_y1, m.m_x2, m.m_y2, m.m_xMin,
                  m.m_xMax, m.m_yMin, m.m_yMax, m.m_latMin, m.m_latMax, m.m_lonMin, m.m_lonMax);
}
template <typename... T>
std::tuple<std::remove_reference_t<T>...> ValuesOf(std::tuple<T...>);
using MapValues = decltype(ValuesOf(MapFields(std::declval<CSiteMapPlot&>())));

// Everything of a project file but its records: the fixed part and the tail.
struct ProjectHead {
  int32_t version = 1;
  int32_t nS = 0, nC = 0, nP = 0, nU = 0;  // sites, short-circuit, parallel, undo frequencies
  int32_t curStn = 0, curShort = 0, curPar = 0, undoIndex = -1;
  DocSettings settings;
  int32_t multiPage = 0, multiLayout = 2;
  MapValues map{};
};

// Stores or loads the fixed part, field by field in file order; a loaded
// version other than 1 ends the reading at once.
void IoFixedPart(CArchive& ar, ProjectHead& h) {
  ar.Io(h.version);
  if (ar.IsLoading() && h.version != 1) {
    throw CArchiveException(CArchiveException::badFormat, "it is not a project file of Zr7Pro");
  }
  DocSettings& s = h.settings;
  for (int32_t* v : {&h.nS, &h.nC, &h.nP, &h.curStn, &h.curShort, &h.curPar}) ar.Io(*v);
  ar.Io(s.m_nDisplayMode);
  for (double* v : {&s.m_tipMin, &s.m_tipMax, &s.m_depthMin, &s.m_depthMax, &s.m_freqMin, &s.m_freqMax, &s.m_rhoMin,
                    &s.m_rhoMax, &s.m_phaseMin, &s.m_phaseMax, &s.m_psdMin, &s.m_psdMax}) {
    ar.Io(*v);
  }
  ar.Io(s.m_bAutoRange);
  for (double* v : {&s.m_dReserved, &s.m_emapSmooth, &s.m_maxGpsErr}) ar.Io(*v);
  for (int32_t* v : {&s.m_playMs, &h.undoIndex, &h.nU, &s.m_siteLabelMode}) ar.Io(*v);
  ar.Io(s.m_bStaticShiftView);
  ar.Io(h.multiPage);
  ar.Io(h.multiLayout);
  ar.Io(s.m_minProcFreq);
  std::apply([&ar](auto&... v) { (ar.Io(v), ...); }, h.map);
}

// Stores or loads the 128-byte tail: the static-shift frequency range and
// filter order, then zeros.
void IoTail(CArchive& ar, ProjectHead& h) {
  DocSettings& s = h.settings;
  ar.Io(s.m_ssFreqMin);
  ar.Io(s.m_ssFreqMax);
  ar.Io(s.m_ssFilterOrder);
  int32_t spareI32 = 0;
  std::array<double, 13> spare{};
  ar.Io(spareI32);
  for (double& v : spare) ar.Io(v);
}

// A value read from a file that must lie in [lo, hi] (NaN does not).
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }

int32_t ClampIndex(int32_t index, size_t size) {
  if (size == 0 || index < 0) return 0;
  return index >= static_cast<int32_t>(size) ? static_cast<int32_t>(size) - 1 : index;
}

}  // namespace

// Everything a project file replaces, read completely before it replaces.
struct CZr7ProDoc::LoadedProject {
  ProjectHead head;
  std::vector<CMtStn> sites;
  CMtStn undo;
  std::vector<CMtStn> shorts;
  std::vector<CParNoise> pars;

  void Read(CArchive& ar) {
    ProjectHead& h = head;
    IoFixedPart(ar, h);
    ar.CheckCount(h.nS, kMinRecordBytes, "site count");
    ar.CheckCount(h.nC, kMinRecordBytes, "short-circuit test count");
    ar.CheckCount(h.nP, kMinRecordBytes, "parallel-noise test count");
    ar.CheckCount(h.nU, 0, "undo frequency count");
    // The records differ in size: the lists grow as they are read, so that
    // a count that only the bytes left could hold takes no memory ahead.
    for (int32_t i = 0; i < h.nS; ++i) {
      CMtStn& site = sites.emplace_back();
      site.m_keepSegments = true;  // the main list keeps its segment stacks
      // The stored correction stays applied; its factors are checked
      // with the other values once the project is read (CheckLoadedCodes).
      ReadRecord(ar, site, Nth("site record", i, h.nS));
    }
    if (h.nU > 0) ReadRecord(ar, undo, "the undo copy");
    for (int32_t i = 0; i < h.nC; ++i) ReadRecord(ar, shorts.emplace_back(), Nth("short-circuit test record", i, h.nC));
    for (int32_t i = 0; i < h.nP; ++i) ReadRecord(ar, pars.emplace_back(), Nth("parallel-noise test record", i, h.nP));
    IoTail(ar, h);
  }

  static std::string Nth(const char* what, int32_t i, int32_t count) {
    return std::string(what) + " " + std::to_string(i + 1) + " of " + std::to_string(count);
  }

  // Reads a record; a failure names it (where).
  template <typename Record>
  static void ReadRecord(CArchive& ar, Record& record, const std::string& where) {
    try {
      record.Serialize(ar);
    } catch (const CArchiveException& e) {
      throw CArchiveException(e.m_cause, where + ": " + e.what());
    }
  }
};

void CZr7ProDoc::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    MarkSitesToKeepSegments();
    StoreProject(ar);
    return;
  }
  LoadedProject p;
  p.Read(ar);
  TakeProject(std::move(p));
}

void CZr7ProDoc::MarkSitesToKeepSegments() {
  m_work.EditSites([](std::vector<CMtStn>& sites) {
    for (CMtStn& s : sites) s.m_keepSegments = true;
  });
}

namespace {

// The head of a project as the document holds it now.
ProjectHead HeadOf(const CZr7ProDoc& doc) {
  ProjectHead h;
  const SiteWorkspace& work = doc.Work();
  h.nS = static_cast<int32_t>(work.Sites().size());
  h.nC = static_cast<int32_t>(work.ShortTests().size());
  h.nP = static_cast<int32_t>(work.ParTests().size());
  h.nU = static_cast<int32_t>(work.UndoStn().m_freqs.size());
  h.curStn = work.CurStn();
  h.curShort = work.CurShort();
  h.curPar = work.CurPar();
  h.undoIndex = work.UndoIndex();
  h.settings = doc.Settings();
  h.multiPage = doc.m_multiPlot.m_page;
  h.multiLayout = doc.m_multiPlot.m_layout;
  h.map = MapFields(doc.m_siteMap);
  return h;
}

// Stores a project: its head h (taken from the document beforehand) and
// the records of work, which the store only reads.
void StoreProjectOf(CArchive& ar, ProjectHead h, const SiteWorkspace& work) {
  IoFixedPart(ar, h);
  for (const CMtStn& s : work.Sites()) s.Store(ar);
  if (h.nU > 0) work.UndoStn().Store(ar);
  for (const CMtStn& s : work.ShortTests()) s.Store(ar);
  for (const CParNoise& t : work.ParTests()) t.Store(ar);
  IoTail(ar, h);
}

}  // namespace

void CZr7ProDoc::StoreProject(CArchive& ar) const { StoreProjectOf(ar, HeadOf(*this), m_work); }

void CZr7ProDoc::TakeProject(LoadedProject&& p) {
  const ProjectHead& h = p.head;
  m_nFileVersion = 1;
  const int32_t curStn = ClampIndex(h.curStn, p.sites.size());
  const int32_t curShort = ClampIndex(h.curShort, p.shorts.size());
  const int32_t curPar = ClampIndex(h.curPar, p.pars.size());
  // Without an undo copy the stored index names no site.
  const int32_t undoIndex = h.nU > 0 ? h.undoIndex : -1;
  m_work.Load(std::move(p.sites), std::move(p.undo), std::move(p.shorts), std::move(p.pars), curStn, curShort, curPar,
              undoIndex);

  // The stored settings, with values out of their range put back to the
  // defaults; the mouse-editing toggle is not stored and the stored
  // static-shift frequency range is not taken over.
  const DocSettings defaults;
  DocSettings s = h.settings;
  s.m_bMouseEdit = m_bMouseEdit;
  s.m_ssFreqMin = m_ssFreqMin;
  s.m_ssFreqMax = m_ssFreqMax;
  s.m_ssMode = m_ssMode;
  if (!Within(s.m_maxGpsErr, 1.0, 15.0)) s.m_maxGpsErr = defaults.m_maxGpsErr;
  if (s.m_playMs < 1 || s.m_playMs > 100000) s.m_playMs = defaults.m_playMs;
  if (s.m_minProcFreq == 0.0 || !std::isfinite(s.m_minProcFreq)) s.m_minProcFreq = defaults.m_minProcFreq;
  if (s.m_ssFilterOrder < 1) s.m_ssFilterOrder = defaults.m_ssFilterOrder;
  s.m_nDisplayMode = OpeningMode(s.m_nDisplayMode);
  Settings() = s;

  // Nothing of the project shown before stays on a page; the multi-site
  // page and the map take the view the project stored (the pans are not
  // stored: none).
  ForgetProject();
  m_multiPlot.m_page = h.multiPage < 0 ? 0 : h.multiPage;
  m_multiPlot.m_layout = h.multiLayout;
  MapFields(m_siteMap) = h.map;
  if (!Within(m_siteMap.m_zoom, 1.0, 5.0)) m_siteMap.m_zoom = 1.0;
  m_profileStale = false;  // the sites' positions and the profile as stored
}

std::string CZr7ProDoc::GetTitle() const {
  if (!m_title.empty()) return m_title;
  if (m_pathName.empty()) return "Untitled";
  return std::filesystem::path(m_pathName).filename().string();
}

void CZr7ProDoc::SetPathName(const std::string& path) {
  m_pathName = path;
  m_fileVersion.reset();
  m_title.clear();
  if (m_listener) m_listener->OnDocTitleChanged();
}

void CZr7ProDoc::SetTitle(const std::string& title) {
  m_title = title;
  if (m_listener) m_listener->OnDocTitleChanged();
}

void CZr7ProDoc::SetModifiedFlag(bool modified) {
  if (modified) ++m_changes;
  if (m_bModified == modified) return;
  m_bModified = modified;
  if (m_listener) m_listener->OnDocTitleChanged();
}

bool CZr7ProDoc::SaveModified() {
  // The sites may be saved and then replaced: the stack page's edits go into
  // them first.
  EndStackEditing();
  if (!m_bModified) return true;
  switch (m_ui.Message("Save changes to " + GetTitle() + "?", MsgButtons::YesNoCancel, MsgIcon::Warning)) {
    case MsgResult::Yes:
      return SaveToOwnFile();
    case MsgResult::No:
      return true;
    default:
      return false;
  }
}

bool CZr7ProDoc::CanCloseFrame() {
  if (m_boxLink->IsRunning() &&
      m_ui.Message("Data is being Downloaded, Do You Still You Want to Quit?", MsgButtons::YesNo,
                   MsgIcon::Question, {}, MsgResult::No) != MsgResult::Yes) {
    return false;
  }
  if (!SaveModified()) return false;
  m_boxLink->StopDownload();
  m_boxLink->Close();
  return true;
}

namespace {

// The text of the progress window of a task on the file at path.
std::string TaskText(const char* what, const std::string& path) {
  return std::string(what) + " " + std::filesystem::path(path).filename().string();
}

// The hold of ScopedProjectIoHold.
struct IoHold {
  std::mutex mutex;
  std::condition_variable changed;
  bool active = false;
  int64_t bytesLeft = 0;
  bool afterRename = false;  // a save is held once its file has taken its name
  bool holding = false;
};
IoHold g_hold;

// Under a test's hold made for it, a save waits here once its file has
// taken the target's name, until the hold ends.
void HoldAfterRename() {
  std::unique_lock lock(g_hold.mutex);
  if (!g_hold.active || !g_hold.afterRename) return;
  g_hold.holding = true;
  g_hold.changed.notify_all();
  while (g_hold.active) g_hold.changed.wait_for(lock, std::chrono::milliseconds(5));
  g_hold.holding = false;
}

// A stream buffer that passes a task's bytes on to another (read from it
// or written to it) until the user stops the task: from then on reads give
// nothing and writes take nothing, so the archive fails where it stands and
// the task ends at once. Writes pass on in blocks of 1 MiB.
class StoppableBuf : public std::streambuf {
 public:
  StoppableBuf(std::streambuf& inner, std::function<bool()> stopped)
      : m_inner(inner), m_stopped(std::move(stopped)) {}
  ~StoppableBuf() override { (void)Pass(); }
  StoppableBuf(const StoppableBuf&) = delete;
  StoppableBuf& operator=(const StoppableBuf&) = delete;

 protected:
  int_type underflow() override { return Goes(1) ? m_inner.sgetc() : traits_type::eof(); }
  int_type uflow() override { return Goes(1) ? m_inner.sbumpc() : traits_type::eof(); }
  std::streamsize xsgetn(char* s, std::streamsize n) override { return Goes(n) ? m_inner.sgetn(s, n) : 0; }
  int_type overflow(int_type ch) override {
    if (!Pass()) return traits_type::eof();
    if (m_out.empty()) {  // made when first written to
      m_out.resize(size_t{1} << 20);
      setp(m_out.data(), m_out.data() + m_out.size());
    }
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
  }
  int sync() override { return Pass() && m_inner.pubsync() == 0 ? 0 : -1; }

 private:
  // Passes the buffered bytes on; false when the task was stopped or the
  // other buffer refused them.
  bool Pass() {
    const std::streamsize n = pptr() - pbase();
    setp(m_out.data(), m_out.data() + m_out.size());
    return n == 0 || (Goes(n) && m_inner.sputn(m_out.data(), n) == n);
  }

  // Whether n more bytes may pass: not once the task was stopped; under a
  // test's hold, only when it lets them.
  bool Goes(std::streamsize n) {
    if (m_stopped()) return false;
    std::unique_lock lock(g_hold.mutex);
    if (g_hold.active && (g_hold.bytesLeft -= n) < 0) {
      g_hold.holding = true;
      g_hold.changed.notify_all();
      while (g_hold.active && !m_stopped()) g_hold.changed.wait_for(lock, std::chrono::milliseconds(5));
      g_hold.holding = false;
    }
    return !m_stopped();
  }

  std::streambuf& m_inner;
  std::function<bool()> m_stopped;
  std::vector<char> m_out;
};

// Why source (a project file being opened) cannot be read as a project, ""
// when it can: a file that cannot be read, that is empty, too short, or
// whose first word is no project version is not read further.
std::string CheckProjectStart(FileSource& source, CArchive& ar) {
  if (std::char_traits<char>::eq_int_type(source.sgetc(), std::char_traits<char>::eof())) {
    if (source.Error() != 0) return "The file cannot be read: " + SystemErrorText(source.Error()) + ".";
    return "The file is empty.";
  }
  int32_t version = 0;
  if (!ar.Peek(0, &version, sizeof version)) {
    return "The file ends early, after " + std::to_string(ar.BytesLeft()) + " bytes.";
  }
  if (version != 1) return "It is not a project file of Zr7Pro.";
  return "";
}

// "1 byte", "52,341 bytes".
std::string ByteCount(uint64_t bytes) {
  std::string digits = std::to_string(bytes);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return digits + (bytes == 1 ? " byte" : " bytes");
}

// "1 site", "3 short-circuit tests".
std::string Count(size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void CZr7ProDoc::TellUnreadBytes(const std::string& path) {
  m_ui.Message("\"" + path + "\" holds " + ByteCount(m_unreadBytes) +
                   " after the project its counts describe, which were not read: a count of the project may be "
                   "damaged, or something was written after it.\nShown is what was read: " +
                   Count(Sites().size(), "site", "sites") + (UndoStn().m_freqs.empty() ? "" : " with an undo copy") +
                   ", " + Count(ShortTests().size(), "short-circuit test", "short-circuit tests") + " and " +
                   Count(ParTests().size(), "parallel-noise test", "parallel-noise tests") +
                   ". Saving the project into this file asks first.",
               MsgButtons::Ok, MsgIcon::Warning);
}

bool CZr7ProDoc::OnOpenDocument(const std::string& path) {
  m_openCancelled = false;
  // The file is read on a worker thread into a project of its own, in the
  // wait of the user-interface thread; the document takes it only when all
  // of it was read and the user did not cancel.
  FileSource source;
  std::string reason;
  // Emptied in place when the open fails: a second project is never made
  // beside it.
  std::optional<LoadedProject> project(std::in_place);
  std::optional<FileVersion> version;
  uint64_t unread = 0;  // bytes after the project the file's counts describe
  if (const int err = source.Open(path); err == EISDIR) {
    reason = "It is a folder, not a project file.";
  } else if (err == FileSource::kNotRegularFile) {
    reason = "It is no regular file (a pipe or a device), not a project file.";
  } else if (err != 0) {
    reason = "The file cannot be read: " + SystemErrorText(err) + ".";
  } else {
    std::atomic<bool> stop{false};
    const auto read = [&]() -> std::string {
      const int64_t size = source.Size();
      try {
        StoppableBuf bytes(source, [&stop] { return stop.load(); });
        CArchive ar(bytes, static_cast<uint64_t>(size));
        reason = CheckProjectStart(source, ar);
        if (!reason.empty()) return "";
        project->Read(ar);
        unread = ar.BytesLeft();
        version = source.Finish();
      } catch (const CArchiveException& e) {
        if (e.m_cause == CArchiveException::endOfFile) {
          reason = "The file ends early: its " + std::to_string(size) + " bytes hold less than its contents claim.";
        } else if (e.m_cause == CArchiveException::badCount) {
          reason = std::string("The file is cut short or damaged: ") + e.what() + ".";
        } else {
          reason = std::string("The file is not a readable Zr7Pro project: ") + e.what() + ".";
        }
      } catch (const std::exception& e) {
        reason = std::string("The file cannot be read: ") + e.what() + ".";
      }
      // A failed read ends the bytes early: its own reason comes first.
      if (source.Error() != 0) reason = "The file cannot be read: " + SystemErrorText(source.Error()) + ".";
      return "";
    };
    CJobPool job({read}, 1);
    const bool finished = m_dialogs.WaitForTask(
        job, "Open Project",
        [&] { return TaskProgress{TaskText("Reading", path), source.BytesRead().load(), source.Size()}; },
        [&stop] {
          stop = true;
          return true;
        });
    (void)job.Wait();  // the job tells through reason
    if (!finished || !reason.empty()) {
      project.reset();  // what was read of it goes
      ReturnFreedMemory();
    }
    // A cancelled open leaves the document as it was, and says so.
    if (!finished) {
      m_openCancelled = true;
      m_ui.Message("Opening \"" + path + "\" was stopped: the project shown stays as it was.", MsgButtons::Ok,
                   MsgIcon::Information);
      return false;
    }
  }
  if (!reason.empty()) {
    m_ui.Message("Failed to open \"" + path + "\".\n" + reason, MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  TakeProject(std::move(*project));
  ReturnFreedMemory();  // what the project replaced held
  SetPathName(path);
  m_fileVersion = version;
  m_unreadBytes = unread;
  SetModifiedFlag(false);
  if (unread > 0) TellUnreadBytes(path);
  CheckProjectValues();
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
  // Written on a worker thread in the wait of the user-interface thread,
  // which lets no input reach the document meanwhile. The worker reads only
  // the records (the head is taken here), and the project counts as saved
  // only when no change was made while it was written. "Cancel" stops the
  // writing until the new file takes the target's name: the old file stays.
  MarkSitesToKeepSegments();
  const ProjectHead head = HeadOf(*this);
  const uint64_t changes = m_changes;
  enum Stage : int { kWriting, kStopped, kCommitting };
  std::atomic<int> stage{kWriting};
  std::string reason;
  AtomicFile file;
  std::optional<FileVersion> version;
  std::atomic<int64_t> total{0};
  const auto write = [&]() -> std::string {
    try {
      // The bytes to come, for the progress bar: a store that writes nothing.
      CArchive counter{CArchive::CountOnly{}};
      StoreProjectOf(counter, head, m_work);
      total = static_cast<int64_t>(counter.BytesStored());
      if (file.Create(path)) {
        AtomicFileBuf buffer(file);
        StoppableBuf bytes(buffer, [&stage] { return stage.load() == kStopped; });
        std::ostream out(&bytes);
        CArchive ar(out);
        StoreProjectOf(ar, head, m_work);
        out.flush();
        int writing = kWriting;
        if (out && stage.compare_exchange_strong(writing, kCommitting) && file.Commit()) {
          version = file.Written();
          HoldAfterRename();
        }
      }
    } catch (const std::exception& e) {
      reason = std::string("Writing the file failed: ") + e.what() + ".";
    }
    return "";
  };
  bool finished = true;
  {
    CJobPool job({write}, 1);
    finished = m_dialogs.WaitForTask(
        job, "Save Project",
        [&] { return TaskProgress{TaskText("Writing", path), file.BytesWritten(), total.load()}; },
        [&stage] {
          int writing = kWriting;
          return stage.compare_exchange_strong(writing, kStopped);
        });
    (void)job.Wait();  // the job tells through reason and version
  }
  // A cancelled save leaves the old file and the document as they were, and
  // says so. Once the new file has taken the target's name the save is done:
  // a "Cancel" pressed then stops nothing (the wait finishes).
  if (!finished) {
    TellSaveStopped(path);
    return false;
  }
  // The writer's failure names the system's reason (a full disk, a lost
  // folder); the archive, which saw only the stream fail, does not.
  if (!file.Error().empty()) {
    reason = file.Error() + ".";
  } else if (!version && reason.empty()) {
    reason = "Writing the file failed.";
  }
  if (!reason.empty()) {
    m_ui.Message("Failed to save \"" + path + "\".\n" + reason, MsgButtons::Ok, MsgIcon::Error);
    return false;
  }
  SetPathName(path);
  m_fileVersion = version;
  m_unreadBytes = 0;  // the file holds the project, and only it
  // A change made while the file was written is not in it.
  SetModifiedFlag(m_changes != changes);
  CheckProjectStacks();
  if (m_listener) m_listener->OnRecentFile(path);
  return true;
}

void CZr7ProDoc::TellSaveStopped(const std::string& path) {
  std::error_code error;
  const bool existed = std::filesystem::exists(std::filesystem::path(path), error);
  m_ui.Message("Saving \"" + path + "\" was stopped: " +
                   (existed ? "the file holds what it held before" : "no file was written") +
                   ", and the project is not saved.",
               MsgButtons::Ok, MsgIcon::Information);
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
  // Beside the project shown, else in the data folder.
  request.initialPath = m_pathName.empty() ? StartFolder() : m_pathName;
  const std::vector<std::string> files = m_ui.PickOpenFiles(request);
  // A file that cannot be read is named in a message by OnOpenDocument.
  if (!files.empty()) (void)OpenDocumentFile(files.front());
}

// The commands end here: a failed save has told the user why, a cancelled
// one needs no word. The stack page's edits live in the page until it is
// left: it is left first, as Escape leaves it, so that they are saved.
void CZr7ProDoc::OnFileSave() {
  if (EndStackEditing()) UpdateAllViews();
  (void)SaveToOwnFile();
}

void CZr7ProDoc::OnFileSaveAs() {
  if (EndStackEditing()) UpdateAllViews();
  (void)SaveUnderNewName();
}

bool CZr7ProDoc::SaveToOwnFile() {
  if (m_pathName.empty()) return SaveUnderNewName();
  const std::string quoted = "\"" + m_pathName + "\"";
  if (IsReadOnlyFile(m_pathName)) {
    if (m_ui.Message(quoted + " is read-only: the project cannot be saved into it.\n"
                     "Save the project under another name?",
                     MsgButtons::YesNo, MsgIcon::Warning) != MsgResult::Yes) {
      return false;
    }
    return SaveUnderNewName();
  }
  // A file that is gone is written anew without a question: nothing of it
  // is lost. Where the file's stamp cannot tell, its bytes are compared,
  // under a progress window as they may be many.
  if (m_fileVersion) {
    DiskChange change = DiskChange::None;
    std::atomic<int64_t> compared{0};
    CJobPool job({[&]() -> std::string {
                   change = CompareWithDisk(m_pathName, *m_fileVersion, &compared);
                   return "";
                 }},
                 1);
    // "Cancel" ends the save, once the comparing has ended.
    const bool finished = m_dialogs.WaitForTask(
        job, "Save Project",
        [&] {
          return TaskProgress{TaskText("Comparing with the file on disk:", m_pathName), compared.load(),
                              m_fileVersion->stamp.size};
        },
        [] { return true; });
    (void)job.Wait();  // the job tells through change
    if (!finished) {
      TellSaveStopped(m_pathName);
      return false;
    }
    // The default answer keeps the file on disk: Enter must not replace
    // another window's work.
    if (change == DiskChange::Changed) {
      switch (m_ui.Message(quoted + " has changed on disk since it was opened or last saved here (another window or "
                           "program saved it).\nReplace it with this project? No saves the project under another name.",
                           MsgButtons::YesNoCancel, MsgIcon::Warning, {}, MsgResult::Cancel)) {
        case MsgResult::Yes: return OnSaveDocument(m_pathName);
        case MsgResult::No: return SaveUnderNewName();
        default: return false;
      }
    }
  }
  // What the open left unread goes with the file's old bytes: Enter keeps
  // them.
  if (m_unreadBytes > 0) {
    switch (m_ui.Message(quoted + " holds " + ByteCount(m_unreadBytes) +
                             " after its project that were not read when it was opened (a count of the project may be "
                             "damaged).\nReplace it with the project as shown, and lose them? No saves the project "
                             "under another name.",
                         MsgButtons::YesNoCancel, MsgIcon::Warning, {}, MsgResult::Cancel)) {
      case MsgResult::Yes: break;
      case MsgResult::No: return SaveUnderNewName();
      default: return false;
    }
  }
  return OnSaveDocument(m_pathName);
}

bool CZr7ProDoc::SaveUnderNewName() {
  FileDialogRequest request;
  request.filter = kProjectFilter;
  request.defaultExt = kProjectExt;
  // The project's own file, or a new one named after its title in the data
  // folder.
  const std::string folder = StartFolder();
  request.initialPath = !m_pathName.empty() ? m_pathName
                        : folder.empty()    ? GetTitle() + ".Zr7"
                                            : (std::filesystem::path(folder) / (GetTitle() + ".Zr7")).string();
  const std::optional<std::string> file = m_ui.PickSaveFile(request);
  return file && OnSaveDocument(*file);
}

ScopedProjectIoHold::ScopedProjectIoHold(int64_t bytes) {
  const std::lock_guard lock(g_hold.mutex);
  g_hold.active = true;
  g_hold.bytesLeft = bytes;
  g_hold.afterRename = false;
}

ScopedProjectIoHold::ScopedProjectIoHold(AfterRename) {
  const std::lock_guard lock(g_hold.mutex);
  g_hold.active = true;
  g_hold.bytesLeft = std::numeric_limits<int64_t>::max();
  g_hold.afterRename = true;
}

ScopedProjectIoHold::~ScopedProjectIoHold() { Release(); }

bool ScopedProjectIoHold::Holding() const {
  const std::lock_guard lock(g_hold.mutex);
  return g_hold.holding;
}

void ScopedProjectIoHold::Release() {
  const std::lock_guard lock(g_hold.mutex);
  g_hold.active = false;
  g_hold.changed.notify_all();
}
