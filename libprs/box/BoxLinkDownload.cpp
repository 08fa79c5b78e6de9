// Download runs of the box link: passes over the remote list, each followed
// (in runs of more than one pass) by a relisting, because files under
// acquisition grow and new files appear while the run goes on.
#include <algorithm>
#include <map>
#include <system_error>

#include "libprs/box/BoxLink.h"
#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxLinkImpl.h"

namespace {

constexpr const char* kStillRecording = "still being recorded; it is downloaded once its recording has ended";
constexpr const char* kNotToday = "not recorded today (\"Download Today (Local Time) Data Only\")";
constexpr const char* kListedLate = "listed only after the run's last pass; the next run takes it";

}  // namespace

BoxResult CBoxLink::Impl::RunDownload(DownloadKind kind, int32_t first, int32_t last) {
  const Config cfg = ConfigCopy();
  BoxResult res;
  const std::filesystem::path folder = cfg.localFolder;
  if (folder.empty()) {
    res.detail = "no local download folder";
    return res;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    res.detail = "Cannot create " + folder.string() + ": " + ec.message();
    return res;
  }
  {
    std::unique_lock lk(m_listLock);
    m_lastSite.clear();
    m_lastRunFailed = 0;
    m_lastRunLeft = 0;
  }
  BoxResult conn = Connect(cfg);
  if (!conn.ok) return conn;

  const bool allRows = kind != DownloadKind::Selected;
  const bool todayFilter = cfg.todayOnly && allRows;
  const int passLimit = PassLimit(kind);
  std::set<std::string> pending;  // last-site files met in this run
  // Files the box is still recording (by the listing, or because they grew
  // while they were fetched), and why: never kept, counted or taken for the
  // last site; a later pass fetches them once a listing shows them done.
  std::map<std::string, std::string> recording;
  // One file that fails (a stall, a dropped link, a full disk) must not hold
  // up the others: it is tried again only after every other file of the pass,
  // and at most kDownloadTriesPerRun times in a run.
  std::map<std::string, int> tries;         // failed tries per local path in this run
  std::map<std::string, std::string> failed;  // files whose last try failed, and why
  // Files fetched in this run with their sizes: a relisting that failed
  // leaves the list and its states as they were, and they are not fetched
  // again.
  std::map<std::string, int64_t> fetchedSizes;
  bool linkLost = false;
  int fetched = 0;
  for (int pass = 0; pass < passLimit && !Cancelled() && !linkLost; ++pass) {
    // "All" walks the whole list as it is now, so files that appeared since
    // the last pass are fetched too.
    const RemoteList list = RemoteFiles();
    DownloadPass plan =
        PlanDownloadPass(list, allRows ? 0 : first, allRows ? static_cast<int64_t>(list.size()) - 1 : last,
                         todayFilter, [](const CFTPFileStatus& f) { return f.IsToday(); }, folder);
    DeferFailedItems(plan.queue, tries, kDownloadTriesPerRun);
    pending.merge(plan.pending);
    for (const std::string& name : plan.recording) recording.try_emplace(name, kStillRecording);
    {
      std::unique_lock lk(m_listLock);
      m_lastSite.merge(plan.lastSite);
    }
    while (!plan.queue.empty() && !Cancelled()) {
      // A failure may have closed the link: log on again before the next file.
      if (!Client().IsConnected()) {
        const BoxResult again = Connect(cfg);
        if (!again.ok) {
          // The box is gone: what is left of the pass is not fetched either.
          for (const DownloadItem& left : plan.queue)
            failed.try_emplace(left.localPath.string(), "Not downloaded: " + again.detail);
          linkLost = true;
          break;
        }
      }
      const DownloadItem item = std::move(plan.queue.back());
      plan.queue.pop_back();
      const std::string local = item.localPath.string();
      if (const auto done = fetchedSizes.find(local); done != fetchedSizes.end() && done->second == item.size) continue;
      {
        // Under the lock a stop either sees this file or comes first and is
        // seen here: a stopped run never names a file after the stop.
        std::unique_lock lk(m_listLock);
        if (Cancelled()) break;
        m_curTransfer = {item.remotePath, local, item.size};
      }
      Notify([&](IBoxLinkObserver& o) {
        o.OnStateChanged();
        o.OnTransferStart(item.remotePath, local, item.size);
      });
      CFTPClient::DownloadOutcome outcome;
      const FtpResult r = Client().DownloadFile(
          item.remotePath, item.localPath, item.startTime, item.size,
          [this](int64_t done, int64_t total) {
            Notify([&](IBoxLinkObserver& o) { o.OnTransferProgress(done, total); });
          },
          outcome);
      if (!r.Ok()) {
        if (Cancelled()) break;
        failed[local] = r.text;
        // Again after every other file of this pass, while tries are left.
        if (++tries[local] < kDownloadTriesPerRun) plan.queue.push_front(item);
        continue;
      }
      failed.erase(local);
      const std::string name = item.localPath.filename().string();
      if (outcome.stillRecording) {
        recording[name] = r.text + "; it is downloaded once its recording has ended";
        continue;
      }
      recording.erase(name);
      if (outcome.kept == 0) continue;  // nothing kept, nothing counted
      fetchedSizes[local] = outcome.kept;
      ++fetched;
      {
        std::unique_lock lk(m_listLock);
        m_downloaded.insert(local);
        if (pending.count(local)) m_lastSite.insert(local);
      }
      Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
    }
    if (passLimit == 1 || Cancelled() || linkLost) break;
    // A stop empties the list; an empty list after a relisting ends the run.
    if (!PauseMs(200) || RemoteFiles().empty()) break;
    if (std::string err = Relist(cfg); !err.empty()) res.detail = std::move(err);
    if (RemoteFiles().empty() || !PauseMs(200)) break;
  }
  res.failedFiles = static_cast<int>(failed.size());
  res.ok = failed.empty() && !linkLost && !Cancelled();
  res.message = std::to_string(fetched) + " file(s) downloaded";
  if (Cancelled()) {
    res.detail = "stopped";
    return res;
  }

  // Every listed file of the walked rows that the run did not take, and why;
  // the last listing decides what the box holds now.
  std::set<std::string> named;
  const auto leave = [&](const std::string& name, const std::string& why) {
    if (named.insert(name).second) res.notTaken.push_back(PrintableBoxName(name) + ": " + why);
  };
  const RemoteList list = RemoteFiles();
  int64_t lo = 0;
  int64_t hi = static_cast<int64_t>(list.size()) - 1;
  if (!allRows) {
    lo = std::max<int64_t>(std::min(first, last), 0);
    hi = std::min<int64_t>(std::max(first, last), hi);
  }
  for (int64_t i = lo; i <= hi; ++i) {
    const CFTPFileStatus& f = *list[static_cast<std::size_t>(i)];
    const std::string local = (folder / f.m_name).string();
    if (fetchedSizes.count(local)) continue;
    if (const auto fl = failed.find(local); fl != failed.end()) {
      leave(f.m_name, fl->second);
    } else if (f.m_state == DownloadState::Downloaded || f.m_state == DownloadState::LastSiteDownloaded) {
      continue;  // a complete copy is there
    } else if (todayFilter && !f.IsToday()) {
      leave(f.m_name, kNotToday);
    } else if (const auto rc = recording.find(f.m_name); rc != recording.end()) {
      leave(f.m_name, rc->second);
    } else if (f.m_state == DownloadState::Acquiring) {
      leave(f.m_name, kStillRecording);
    } else {
      leave(f.m_name, kListedLate);
    }
  }
  // Files the last listing no longer names.
  for (const auto& [local, why] : failed) leave(std::filesystem::path(local).filename().string(), why);
  for (const auto& entry : recording) {
    const std::string& name = entry.first;
    if (std::none_of(list.begin(), list.end(), [&](const auto& f) { return f->m_name == name; }))
      leave(name, entry.second);
  }
  if (allRows)
    for (const SkippedBoxFile& skipped : SkippedFiles()) leave(skipped.name, skipped.why);

  if (!res.notTaken.empty()) {
    res.message += ", " + std::to_string(res.notTaken.size()) + " not downloaded";
    for (const std::string& line : res.notTaken) res.detail += (res.detail.empty() ? "" : "\n") + line;
  }
  {
    std::unique_lock lk(m_listLock);
    m_lastRunFailed = res.failedFiles;
    m_lastRunLeft = static_cast<int>(res.notTaken.size()) - res.failedFiles;
    m_lastRunEnded = true;
  }
  return res;
}
