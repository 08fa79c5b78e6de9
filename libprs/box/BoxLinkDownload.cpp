// Download runs of the box link: passes over the remote list, each followed
// (in runs of more than one pass) by a relisting, because files under
// acquisition grow and new files appear while the run goes on.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <system_error>

#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"

namespace {

constexpr const char* kStillRecording = "still being recorded; it is downloaded once its recording has ended";
constexpr const char* kNotToday = "not recorded today (\"Download Today (Local Time) Data Only\")";
constexpr const char* kListedLate = "listed only after the run's last pass; the next run takes it";

}  // namespace

namespace box_detail {

// What one download run keeps across its passes.
struct DownloadRun {
  std::filesystem::path folder;  // the local download folder
  bool allRows = true;           // every row (All, Background), else first..last
  int32_t first = 0;
  int32_t last = -1;
  bool todayFilter = false;      // only files of today's local date
  std::set<std::string> pending;  // last-site files met in this run
  // Files the box is still recording (by the listing, or because they grew
  // while they were fetched), and why: never kept, counted or taken for the
  // last site; a later pass fetches them once a listing shows them done.
  std::map<std::string, std::string> recording;
  // One file that fails (a stall, a dropped link, a full disk) must not hold
  // up the others: it is tried again only after every other file of the pass,
  // and at most kDownloadTriesPerRun times in a run.
  std::map<std::string, int> tries;           // failed tries per local path in this run
  std::map<std::string, std::string> failed;  // files whose last try failed, and why
  // Files fetched in this run with their sizes: a relisting that failed
  // leaves the list as it was, and they are not fetched again.
  std::map<std::string, int64_t> fetchedSizes;
  // Files picked while the box records them, by name: the bytes of their
  // partial copies.
  std::map<std::string, int64_t> partial;
  // The run's connection closed (or was made anew, to whatever answers at
  // the address now): the run ends, and lost says how.
  bool linkLost = false;
  std::string lost;
  int fetched = 0;
};

}  // namespace box_detail

namespace {

using box_detail::DownloadRun;

// Makes the local download folder with every missing level; "" or why not.
std::string MakeDownloadFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return "no local download folder";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return ec ? "Cannot create " + folder.string() + ": " + ec.message() : std::string();
}

// Adds lines to text, one a line.
void AppendLines(std::string& text, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
}

// Why the run did not take a listed file of its rows; nothing when it took
// the file or a complete copy is there.
// What the run says of a partial copy it made.
std::string PartialCopyText(const DownloadRun& run, const std::string& name, int64_t bytes) {
  return "still being recorded; a partial copy of its first " + std::to_string(bytes) + " bytes is " +
         PartialCopyPath(run.folder, name).string() + "; it is downloaded whole once its recording has ended";
}

std::optional<std::string> WhyNotTaken(const DownloadRun& run, const CFTPFileStatus& f) {
  const std::string local = (run.folder / f.m_name).string();
  if (run.fetchedSizes.count(local)) return std::nullopt;
  if (const auto fl = run.failed.find(local); fl != run.failed.end()) return fl->second;
  if (f.m_state == DownloadState::Downloaded || f.m_state == DownloadState::LastSiteDownloaded ||
      f.IsLocalCopyComplete(run.folder))
    return std::nullopt;  // a complete copy is there
  if (const auto p = run.partial.find(f.m_name); p != run.partial.end()) return PartialCopyText(run, f.m_name, p->second);
  if (run.todayFilter && !f.IsToday()) return kNotToday;
  if (const auto rc = run.recording.find(f.m_name); rc != run.recording.end()) return rc->second;
  if (f.m_state == DownloadState::Acquiring) return kStillRecording;
  if (run.linkLost) return "not downloaded: " + run.lost;
  return kListedLate;
}

// Every listed file of the walked rows that the run did not take, as "name:
// why", each once; the last listing (list) decides what the box holds now.
// Then the files it no longer names, and for every row the files the listing
// refused (skipped).
std::vector<std::string> FilesNotTaken(const DownloadRun& run, const RemoteList& list,
                                       const std::vector<SkippedBoxFile>& skipped) {
  std::vector<std::string> notTaken;
  std::set<std::string> named;
  const auto leave = [&](const std::string& name, const std::string& why) {
    if (named.insert(name).second) notTaken.push_back(PrintableBoxName(name) + ": " + why);
  };
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(list.size()) - 1;
  if (!run.allRows) {
    lo = std::max<int64_t>(std::min(run.first, run.last), 0);
    hi = std::min<int64_t>(std::max(run.first, run.last), hi);
  }
  for (int64_t i = lo; i <= hi; ++i) {
    const CFTPFileStatus& f = *list[static_cast<std::size_t>(i)];
    if (const std::optional<std::string> why = WhyNotTaken(run, f)) leave(f.m_name, *why);
  }
  for (const auto& [local, why] : run.failed) leave(std::filesystem::path(local).filename().string(), why);
  for (const auto& [name, bytes] : run.partial) leave(name, PartialCopyText(run, name, bytes));
  for (const auto& entry : run.recording) {
    const std::string& name = entry.first;
    if (std::none_of(list.begin(), list.end(), [&](const auto& f) { return f->m_name == name; }))
      leave(name, entry.second);
  }
  if (run.allRows)
    for (const SkippedBoxFile& s : skipped) leave(s.name, s.why);
  return notTaken;
}

}  // namespace

BoxResult CBoxLink::Impl::RunDownload(DownloadKind kind, int32_t first, int32_t last) {
  const Config cfg = ConfigCopy();
  BoxResult res;
  DownloadRun run;
  run.folder = cfg.localFolder;
  res.detail = MakeDownloadFolder(run.folder);
  if (!res.detail.empty()) return res;
  {
    std::unique_lock lk(m_listLock);
    m_lastSite.clear();
    m_lastRunFailed = 0;
    m_lastRunLeft = 0;
  }
  BoxResult conn = Connect(cfg);
  if (!conn.ok) return conn;
  // Only files of a list made on this connection: another box may answer
  // at the address now, with files of the same names and sizes.
  if (std::string why; !ListedHere(cfg, why)) {
    res.message = "0 file(s) downloaded";
    res.detail = "Nothing was downloaded: " + why + "; start the download again.";
    return res;
  }
  // The list may be older than the local copies (a listing that failed, a
  // copy made since): a whole copy is never fetched again.
  RefreshStates(cfg);

  run.allRows = kind != DownloadKind::Selected;
  run.first = first;
  run.last = last;
  run.todayFilter = cfg.todayOnly && run.allRows;
  const int passLimit = PassLimit(kind);
  for (int pass = 0; pass < passLimit && !Cancelled() && !run.linkLost; ++pass) {
    FetchPass(run);
    if (passLimit == 1 || Cancelled() || run.linkLost) break;
    // A stop empties the list; an empty list after a relisting ends the run.
    if (!PauseMs(200) || RemoteFiles().empty()) break;
    res.listError = Relist(cfg);
    if (!res.listError.empty() && !Client().Connect(cfg.settings).Ok()) {
      run.linkLost = true;
      run.lost = "the link to Zr7 was lost (" + res.listError + "); the next download lists the box again";
      break;
    }
    // A listing that failed leaves the list: its states follow the copies.
    if (!res.listError.empty()) RefreshStates(cfg);
    if (RemoteFiles().empty() || !PauseMs(200)) break;
  }
  res.failedFiles = static_cast<int>(run.failed.size());
  res.ok = run.failed.empty() && !run.linkLost && !Cancelled();
  res.message = std::to_string(run.fetched) + " file(s) downloaded";
  if (Cancelled()) {
    res.detail = "stopped";
    return res;
  }

  res.notTaken = FilesNotTaken(run, RemoteFiles(), SkippedFiles());
  if (!res.notTaken.empty()) {
    res.message += ", " + std::to_string(res.notTaken.size()) + " not downloaded";
    AppendLines(res.detail, res.notTaken);
  }
  if (!res.listError.empty()) {
    res.ok = false;
    AppendLines(res.detail, {res.listError});
  }
  {
    std::unique_lock lk(m_listLock);
    m_lastRunFailed = res.failedFiles;
    m_lastRunLeft = static_cast<int>(res.notTaken.size()) - res.failedFiles;
    m_lastRunEnded = true;
  }
  return res;
}

void CBoxLink::Impl::FetchPass(DownloadRun& run) {
  // "All" walks the whole list as it is now, so files that appeared since
  // the last pass are fetched too.
  const RemoteList list = RemoteFiles();
  const int64_t lastRow = run.allRows ? static_cast<int64_t>(list.size()) - 1 : run.last;
  // Rows picked on purpose take the files still being recorded as partial copies.
  DownloadPass plan = PlanDownloadPass(list, run.allRows ? 0 : run.first, lastRow, run.todayFilter,
                                       [](const CFTPFileStatus& f) { return f.IsToday(); }, run.folder,
                                       !run.allRows);
  DeferFailedItems(plan.queue, run.tries, kDownloadTriesPerRun);
  run.pending.merge(plan.pending);
  for (const std::string& name : plan.recording) run.recording.try_emplace(name, kStillRecording);
  {
    std::unique_lock lk(m_listLock);
    m_lastSite.merge(plan.lastSite);
  }
  while (!plan.queue.empty() && !Cancelled()) {
    const DownloadItem item = std::move(plan.queue.back());
    plan.queue.pop_back();
    if (!FetchFile(run, item, plan.queue)) return;
    if (run.linkLost) {
      // Nothing goes over a connection made anew: what is left of the pass
      // is not fetched either.
      for (const DownloadItem& left : plan.queue)
        run.failed.try_emplace(left.localPath.string(), "Not downloaded: " + run.lost);
      return;
    }
  }
}

bool CBoxLink::Impl::FetchFile(DownloadRun& run, const DownloadItem& item, std::deque<DownloadItem>& queue) {
  const std::string local = item.localPath.string();
  if (const auto done = run.fetchedSizes.find(local); done != run.fetchedSizes.end() && done->second == item.size)
    return true;
  const std::string name = item.localPath.filename().string();
  const std::filesystem::path partialPath = PartialCopyPath(run.folder, name);
  const std::string target = item.partial ? partialPath.string() : local;
  {
    // Under the lock a stop either sees this file or comes first and is
    // seen here: a stopped run never names a file after the stop.
    std::unique_lock lk(m_listLock);
    if (Cancelled()) return false;
    m_curTransfer = {item.remotePath, target, item.size};
  }
  Notify([&](IBoxLinkObserver& o) {
    o.OnStateChanged();
    o.OnTransferStart(item.remotePath, target, item.size);
  });
  const auto progress = [this](int64_t done, int64_t total) {
    Notify([&](IBoxLinkObserver& o) { o.OnTransferProgress(done, total); });
  };
  CFTPClient::DownloadOutcome outcome;
  FtpResult r;
  if (item.partial) {
    r = Client().DownloadPartialCopy(item.remotePath, partialPath, progress, outcome.partialKept);
    outcome.stillRecording = true;
  } else {
    // A picked file that turns out to grow is kept as far as it came, as one
    // that the listing showed recording would be.
    r = Client().DownloadFile(item.remotePath, item.localPath, item.startTime, item.size, progress, outcome,
                              run.allRows ? std::filesystem::path() : partialPath);
  }
  if (!r.Ok()) {
    if (Cancelled()) return false;
    run.failed[local] = r.text;
    // A failure that took the link with it ends the run.
    if (box_detail::LinkTrouble(r) && !Client().Connect(ConfigCopy().settings).Ok()) {
      run.linkLost = true;
      run.lost = "the link to Zr7 was lost (" + r.text + "); the next download lists the box again";
      return true;
    }
    // Again after every other file of this pass, while tries are left.
    if (++run.tries[local] < kDownloadTriesPerRun) queue.push_front(item);
    return true;
  }
  run.failed.erase(local);
  if (outcome.stillRecording) {
    if (outcome.partialKept > 0) run.partial[name] = outcome.partialKept;
    else if (!item.partial) run.recording[name] = r.text + "; it is downloaded once its recording has ended";
    return true;
  }
  run.recording.erase(name);
  if (outcome.kept == 0) return true;  // nothing kept, nothing counted
  // The whole file replaces a partial copy of it.
  std::error_code ec;
  std::filesystem::remove(partialPath, ec);
  run.fetchedSizes[local] = outcome.kept;
  ++run.fetched;
  {
    std::unique_lock lk(m_listLock);
    m_downloaded.insert(local);
    if (run.pending.count(local)) m_lastSite.insert(local);
  }
  Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
  return true;
}
