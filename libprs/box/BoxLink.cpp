// The box link: its public members, which forward to its implementation,
// and the implementation's worker, job queue, cancel, shared state and the
// list and delete jobs.
#include "libprs/box/BoxLink.h"

#include <chrono>
#include <exception>

#include "libprs/box/FTPClient.h"
#include "libprs/box/detail/BoxFiles.h"
#include "libprs/box/detail/BoxLinkImpl.h"
#include "libprs/common/TimeHelpers.h"
#include "platform/net/IcmpEcho.h"

// ---- the public members

CBoxLink::CBoxLink(BoxLinkSettings settings, ClientFactory makeClient, Prober probe)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(makeClient), std::move(probe))) {}

CBoxLink::~CBoxLink() { Close(); }

void CBoxLink::Close() { m_impl->Close(); }
void CBoxLink::CancelJobs() { m_impl->CancelJobs(); }
std::vector<std::string> CBoxLink::TakeNotices() { return m_impl->TakeNotices(); }
void CBoxLink::SetSettings(const BoxLinkSettings& settings) { m_impl->SetSettings(settings); }
BoxLinkSettings CBoxLink::Settings() const { return m_impl->ConfigCopy().settings; }
void CBoxLink::SetLocalFolder(const std::string& folder) { m_impl->SetLocalFolder(folder); }
std::string CBoxLink::LocalFolder() const { return m_impl->ConfigCopy().localFolder; }
void CBoxLink::SetFileMinutes(int32_t minutes) { m_impl->SetFileMinutes(minutes); }
int32_t CBoxLink::FileMinutes() const { return m_impl->ConfigCopy().fileMinutes; }
void CBoxLink::SetSiteGapMinutes(int32_t minutes) { m_impl->SetSiteGapMinutes(minutes); }
int32_t CBoxLink::SiteGapMinutes() const { return m_impl->ConfigCopy().siteGapMinutes; }
void CBoxLink::SetTodayOnly(bool todayOnly) { m_impl->SetTodayOnly(todayOnly); }
bool CBoxLink::TodayOnly() const { return m_impl->ConfigCopy().todayOnly; }
void CBoxLink::SetRemoteFolder(const std::string& folder) { m_impl->SetRemoteFolder(folder); }
void CBoxLink::SetObserver(IBoxLinkObserver* observer) { m_impl->SetObserver(observer); }

std::future<BoxResult> CBoxLink::PingBox() { return m_impl->PingBox(); }
std::future<BoxResult> CBoxLink::ConnectAndList() { return m_impl->ConnectAndList(); }
std::future<BoxResult> CBoxLink::Disconnect() { return m_impl->Disconnect(); }
std::future<BoxResult> CBoxLink::DeleteFiles(const std::vector<std::string>& names) {
  return m_impl->DeleteFiles(names);
}
std::future<BoxResult> CBoxLink::ReadStartUpPrm() { return m_impl->ReadStartUpPrm(); }
std::future<BoxResult> CBoxLink::SaveStartUpPrm(const CZr7AcqPrm& prm) { return m_impl->SaveStartUpPrm(prm); }
std::future<BoxResult> CBoxLink::ResetStartUpPrm() { return m_impl->ResetStartUpPrm(); }
std::future<BoxResult> CBoxLink::UpgradeFirmware(const std::filesystem::path& package) {
  return m_impl->UpgradeFirmware(package);
}
std::future<BoxResult> CBoxLink::UpgradeGui(const std::filesystem::path& page) { return m_impl->UpgradeGui(page); }
std::future<BoxResult> CBoxLink::StartDownload(DownloadKind kind, int32_t first, int32_t last) {
  return m_impl->StartDownload(kind, first, last);
}
bool CBoxLink::StopDownload() { return m_impl->StopDownload(); }

bool CBoxLink::IsRunning() const { return m_impl->IsRunning(); }
bool CBoxLink::IsConnected() const { return m_impl->IsConnected(); }
RemoteList CBoxLink::RemoteFiles() const { return m_impl->RemoteFiles(); }
std::vector<SkippedBoxFile> CBoxLink::SkippedFiles() const { return m_impl->SkippedFiles(); }
std::set<std::string> CBoxLink::LastSitePaths() const { return m_impl->LastSitePaths(); }
std::set<std::string> CBoxLink::DownloadedPaths() const { return m_impl->DownloadedPaths(); }
std::string CBoxLink::DownloadStatus() const { return m_impl->DownloadStatus(); }
BoxTransfer CBoxLink::CurrentTransfer() const { return m_impl->CurrentTransfer(); }

// ---- the implementation

CBoxLink::Impl::Impl(BoxLinkSettings settings, ClientFactory makeClient, Prober probe)
    : m_makeClient(std::move(makeClient)), m_probe(std::move(probe)) {
  m_config.settings = std::move(settings);
  m_record = BoxReplacementRecord(m_config.settings.recordFile);
  if (!m_probe) {
    m_probe = [](const BoxLinkSettings& s, const std::function<bool()>& cancelled) {
      ReachOptions o;
      o.tcpPort = s.port;
      o.cancelled = cancelled;
      return PingHost(s.host, o).reachable;
    };
  }
  m_worker = std::thread([this] { WorkerLoop(); });
}

CBoxLink::Impl::~Impl() { Close(); }

void CBoxLink::Impl::Close() {
  {
    std::lock_guard lk(m_queueMutex);
    m_closing = true;
  }
  ++m_cancelGeneration;
  m_queueCv.notify_all();
  if (m_worker.joinable()) m_worker.join();
}

void CBoxLink::Impl::CancelJobs() { ++m_cancelGeneration; }

std::vector<std::string> CBoxLink::Impl::TakeNotices() {
  std::lock_guard lk(m_noticeMutex);
  std::vector<std::string> taken;
  taken.swap(m_notices);
  return taken;
}

void CBoxLink::Impl::AddNotice(std::string text) {
  std::lock_guard lk(m_noticeMutex);
  m_notices.push_back(std::move(text));
}

// ---- settings

CBoxLink::Impl::Config CBoxLink::Impl::ConfigCopy() const {
  std::lock_guard lk(m_configMutex);
  return m_config;
}

void CBoxLink::Impl::SetSettings(const BoxLinkSettings& s) {
  std::lock_guard lk(m_configMutex);
  m_config.settings = s;
}
void CBoxLink::Impl::SetLocalFolder(const std::string& folder) {
  std::lock_guard lk(m_configMutex);
  m_config.localFolder = folder;
}
void CBoxLink::Impl::SetFileMinutes(int32_t minutes) {
  std::lock_guard lk(m_configMutex);
  m_config.fileMinutes = minutes;
}
void CBoxLink::Impl::SetSiteGapMinutes(int32_t minutes) {
  std::lock_guard lk(m_configMutex);
  m_config.siteGapMinutes = minutes;
}
void CBoxLink::Impl::SetTodayOnly(bool todayOnly) {
  std::lock_guard lk(m_configMutex);
  m_config.todayOnly = todayOnly;
}
void CBoxLink::Impl::SetRemoteFolder(const std::string& folder) {
  std::lock_guard lk(m_configMutex);
  m_config.remoteFolder = folder;
}

void CBoxLink::Impl::SetObserver(IBoxLinkObserver* observer) {
  std::lock_guard lk(m_observerMutex);
  m_observer = observer;
}

void CBoxLink::Impl::Notify(const std::function<void(IBoxLinkObserver&)>& call) {
  std::lock_guard lk(m_observerMutex);
  if (m_observer) call(*m_observer);
}

// ---- jobs

std::future<BoxResult> CBoxLink::Impl::Submit(std::function<BoxResult()> body,
                                        std::function<void()> always, std::function<void()> after) {
  auto promise = std::make_shared<std::promise<BoxResult>>();
  std::future<BoxResult> result = promise->get_future();
  Job job{m_cancelGeneration.load(),
          [this, promise, body = std::move(body), always = std::move(always), after = std::move(after)](bool cancelled) {
            BoxResult r;
            if (cancelled) {
              r.detail = "stopped before it started";
            } else {
              try {
                // A link proven alive by a NOOP that closed before the
                // job's first command was answered: the job did nothing on
                // the box, and is done once more over a new connection.
                const uint64_t start = m_client ? m_client->Ftp().Answers() : 0;
                r = body();
                uint64_t proof = 0;
                if (!r.ok && !Cancelled() && m_client && m_client->Ftp().LostAfterProof(proof) && proof == start)
                  r = body();
              } catch (const std::exception& e) {
                r = BoxResult{false, {}, e.what(), {}};
              } catch (...) {
                r = BoxResult{false, {}, "unexpected failure", {}};
              }
              // Whether the link is up is what the job left it as, once
              // its result can be had: a caller that sees the job end never
              // reads the state it began with.
              m_connected = m_client && m_client->IsConnected();
            }
            // The job's connection (Connect) is its own: the next job
            // begins afresh.
            if (m_client) (void)m_client->Ftp().HoldConnection(false);
            // The result is there before always's change is seen (a run is
            // over only once its result can be had), and always's change
            // before the result is taken (a new run may begin at once).
            {
              std::lock_guard lk(m_runMutex);
              promise->set_value(std::move(r));
              if (always) always();
            }
            if (after) after();
          }};
  {
    std::lock_guard lk(m_queueMutex);
    if (!m_closing) {
      m_jobs.push_back(std::move(job));
      m_queueCv.notify_one();
      return result;
    }
  }
  job.run(true);  // closed: fails at once
  return result;
}

void CBoxLink::Impl::WorkerLoop() {
  for (;;) {
    Job job;
    {
      std::unique_lock lk(m_queueMutex);
      m_queueCv.wait(lk, [&] { return m_closing || !m_jobs.empty(); });
      if (m_jobs.empty()) break;
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    m_jobGeneration = job.generation;
    job.run(job.generation != m_cancelGeneration.load());
  }
  // Closing: every queued job was cancelled; say goodbye to the box.
  // Best effort: the link closes whatever the box answers.
  if (m_client && m_client->IsConnected()) (void)m_client->Ftp().Logout();
  m_connected = false;
}

bool CBoxLink::Impl::Cancelled() const { return m_jobGeneration != m_cancelGeneration.load(); }

bool CBoxLink::Impl::PauseMs(int ms) {
  if (const int pause = ConfigCopy().settings.folderPauseMs; pause >= 0) ms = pause;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!Cancelled()) {
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::milliseconds(0)) return true;
    std::this_thread::sleep_for(std::min<std::chrono::nanoseconds>(left, std::chrono::milliseconds(20)));
  }
  return false;
}

CFTPClient& CBoxLink::Impl::Client() {
  if (!m_client) {
    m_client = std::make_unique<CFTPClient>(m_makeClient());
    m_client->Ftp().SetCancelCheck([this] { return Cancelled(); });
    m_client->Ftp().SetProtocolLog([this](FtpLogKind kind, std::string_view line) {
      Notify([&](IBoxLinkObserver& o) { o.OnProtocolLine(kind, line); });
    });
  }
  return *m_client;
}

BoxResult CBoxLink::Impl::Connect(const Config& cfg, box_detail::SwapReport* report) {
  IFtpClient& ftp = Client().Ftp();
  // A job begins afresh: on the connection open now, or on a new one.
  (void)ftp.HoldConnection(false);
  const FtpResult r = Client().Connect(cfg.settings);
  m_connected = Client().IsConnected();
  BoxResult res{r.Ok(), {}, r.text, {}};
  if (!res.ok) return res;
  // The rest of the job goes over this connection alone: once it closes or
  // is made anew, another box may answer at the address, and the job ends
  // (the hold is let go when the job ends).
  (void)ftp.HoldConnection(true);
  // A new connection (a logon, or one an operation made by itself since the
  // last job): the box may have been left half way through a replacement
  // since it was last looked at, by this link or by any other.
  if (m_checkedConnection == ftp.Connections()) return res;
  // The look goes over this connection alone (a settling makes a new one
  // only where the box proves itself the replacement's own again).
  bool settling = false;
  bool settled = false;
  {
    const box_detail::ConnectionHold hold(Client().Ftp());
    settled = SettleBoxFiles(res.detail, report, settling);
  }
  if (!settled) {
    res.ok = false;
    if (Cancelled()) {
      // Where the record names no replacement, none was looked for.
      res.detail = settling ? "stopped while the box was looked at for what an earlier replacement left beside its "
                              "files; that is settled at the next connection to the box"
                            : "stopped";
    }
    m_connected = Client().IsConnected();
  }
  return res;
}

void CBoxLink::Impl::Publish(RemoteList list, std::vector<SkippedBoxFile> skipped) {
  {
    std::unique_lock lk(m_listLock);
    m_remoteList.swap(list);
    m_skipped.swap(skipped);
  }
  Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
}

std::string CBoxLink::Impl::Relist(const Config& cfg) {
  RemoteList list;
  std::vector<SkippedBoxFile> skipped;
  std::string error;
  if (!Client().ListWithState(cfg.remoteFolder, list, cfg.fileMinutes, cfg.siteGapMinutes, cfg.localFolder,
                              &error, &skipped))
    return error.empty() ? "LIST " + cfg.remoteFolder + " failed" : error;
  {
    std::unique_lock lk(m_listLock);
    m_listConnection = Client().Ftp().Connections();
  }
  Publish(std::move(list), std::move(skipped));
  return {};
}

bool CBoxLink::Impl::ListedHere(const Config& cfg, std::string& why) {
  why.clear();
  {
    std::shared_lock lk(m_listLock);
    if (m_listConnection == Client().Ftp().Connections()) return true;
  }
  why = "the connection to Zr7 was made anew since its files were listed, and another box may answer at its "
        "address now";
  const std::string listed = Relist(cfg);
  why += listed.empty() ? ". Its files are listed again" : "; listing its files again failed: " + listed;
  return false;
}

std::future<BoxResult> CBoxLink::Impl::PingBox() {
  return Submit([this] {
    const Config cfg = ConfigCopy();
    if (m_probe(cfg.settings, [this] { return Cancelled(); })) return BoxResult{true, {}, {}, {}};
    if (Cancelled()) return BoxResult{false, {}, "stopped", {}};
    return BoxResult{false, BoxNotReachableText(cfg.settings), "no answer from " + cfg.settings.host, {}};
  });
}

void CBoxLink::Impl::RefreshStates(const Config& cfg) {
  {
    // Under the lock, so that a stop (which empties the list) is never undone.
    std::unique_lock lk(m_listLock);
    if (Cancelled() || m_remoteList.empty()) return;
    std::vector<CFTPFileStatus> files;
    files.reserve(m_remoteList.size());
    for (const auto& f : m_remoteList) files.push_back(*f);
    AssignDownloadStates(files, GetUtcTimeT(), cfg.fileMinutes, cfg.siteGapMinutes, cfg.localFolder);
    RemoteList list;
    list.reserve(files.size());
    for (CFTPFileStatus& f : files) list.push_back(std::make_shared<const CFTPFileStatus>(std::move(f)));
    m_remoteList.swap(list);
  }
  Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
}

std::future<BoxResult> CBoxLink::Impl::ConnectAndList() {
  return Submit([this] {
    const Config cfg = ConfigCopy();
    BoxResult r = Connect(cfg);
    if (!r.ok) {
      r.message = "Zr7 is not connected! ";
      return r;
    }
    r.detail = Relist(cfg);
    r.ok = r.detail.empty();
    if (!r.ok) r.message = "Failed to List Zr7 Files!";
    return r;
  });
}

std::future<BoxResult> CBoxLink::Impl::Disconnect() {
  return Submit([this] {
    const FtpResult r = Client().Ftp().Logout();
    m_connected = false;
    return BoxResult{r.Ok(), {}, r.text, {}};
  });
}

std::future<BoxResult> CBoxLink::Impl::DeleteFiles(const std::vector<std::string>& names) {
  return Submit([this, names] {
    const Config cfg = ConfigCopy();
    BoxResult r = Connect(cfg);
    if (!r.ok) return r;
    // The names are those of a list made on this connection, or none is
    // deleted: the box that answers now may hold files of the same names.
    if (std::string why; !ListedHere(cfg, why)) {
      r.ok = false;
      r.message = "Failed to Delete Zr7 File(s)!";
      r.detail = "Nothing was deleted: " + why + "; pick the files to delete again.";
      return r;
    }
    const RemoteList list = RemoteFiles();
    int failed = 0;
    std::set<std::string> deleted;
    bool lost = false;
    for (const std::string& name : names) {
      // Only names the user saw in the list, and only safe ones, reach a DELE.
      const CFTPFileStatus* entry = nullptr;
      for (const auto& f : list)
        if (f->m_name == name) entry = f.get();
      if (!entry || !IsSafeBoxFileName(name)) {
        ++failed;
        r.detail += "not a listed box file: " + name + "\n";
        continue;
      }
      const FtpResult d = Client().Ftp().Delete(entry->m_path + entry->m_name);
      if (d.Ok()) deleted.insert(name);
      if (!d.Ok()) {
        ++failed;
        r.detail += d.text + "\n";
      }
      // A lost link ends the deletes: none goes over a connection made anew.
      if (d.status == FtpStatus::Failed || d.status == FtpStatus::Aborted) {
        if (&name != &names.back()) r.detail += "the link to the box was lost: the files after " + name + " were not deleted\n";
        lost = true;
        break;
      }
      if (!PauseMs(100)) break;
    }
    if (lost) {
      // No listing over another connection: the list keeps what the box
      // of this one held, less the files deleted.
      RemoteList left;
      for (const auto& f : RemoteFiles())
        if (!deleted.count(f->m_name)) left.push_back(f);
      {
        std::unique_lock lk(m_listLock);
        m_remoteList.swap(left);
      }
      Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
      r.ok = false;
      r.message = "Failed to Delete Zr7 File(s)!";
      if (!r.detail.empty() && r.detail.back() == '\n') r.detail.pop_back();
      return r;
    }
    // The box updates its folder with a delay: list it a few times; the
    // last listing counts.
    std::string listError;
    for (int i = 0; i < 3; ++i) {
      listError = Relist(cfg);
      if (!listError.empty()) r.detail += listError + "\n";
      if (!listError.empty() && !Client().Connect(cfg.settings).Ok()) break;  // the link is gone
      if (i < 2 && !PauseMs(100)) break;
    }
    r.ok = failed == 0 && listError.empty() && !Cancelled();
    if (failed > 0) r.message = "Failed to Delete Zr7 File(s)!";
    else if (!listError.empty()) r.message = "Failed to List Zr7 Files!";
    if (!r.detail.empty() && r.detail.back() == '\n') r.detail.pop_back();
    return r;
  });
}

std::future<BoxResult> CBoxLink::Impl::ReadStartUpPrm() {
  return Submit([this] { return DoReadStartUpPrm(); });
}

std::future<BoxResult> CBoxLink::Impl::SaveStartUpPrm(const CZr7AcqPrm& prm) {
  return Submit([this, prm] { return DoSaveStartUpPrm(prm); });
}

std::future<BoxResult> CBoxLink::Impl::ResetStartUpPrm() {
  return Submit([this] { return DoResetStartUpPrm(); });
}

std::future<BoxResult> CBoxLink::Impl::StartDownload(DownloadKind kind, int32_t first, int32_t last) {
  {
    std::lock_guard lk(m_runMutex);
    int32_t idle = 0;
    if (!m_running.compare_exchange_strong(idle, 1)) return {};
  }
  if (kind == DownloadKind::Selected) {
    const auto size = static_cast<int64_t>(RemoteFiles().size());
    if (first < 0 || last >= size) {
      m_running = 0;
      return {};
    }
  }
  {
    // The last run's file is no file of this one.
    std::unique_lock lk(m_listLock);
    m_curTransfer = {};
    m_lastRunEnded = false;
  }
  return Submit([this, kind, first, last] { return RunDownload(kind, first, last); }, [this] { m_running = 0; },
                [this] { Notify([](IBoxLinkObserver& o) { o.OnRunFinished(); }); });
}

bool CBoxLink::Impl::StopDownload() {
  if (!IsRunning()) return false;
  ++m_cancelGeneration;
  {
    std::unique_lock lk(m_listLock);
    m_remoteList.clear();
    m_skipped.clear();
    m_curTransfer = {};
    m_lastRunEnded = false;
  }
  Notify([](IBoxLinkObserver& o) { o.OnStateChanged(); });
  return true;
}

// ---- shared state

RemoteList CBoxLink::Impl::RemoteFiles() const {
  std::shared_lock lk(m_listLock);
  return m_remoteList;
}

BoxTransfer CBoxLink::Impl::CurrentTransfer() const {
  std::shared_lock lk(m_listLock);
  return m_curTransfer;
}

std::vector<SkippedBoxFile> CBoxLink::Impl::SkippedFiles() const {
  std::shared_lock lk(m_listLock);
  return m_skipped;
}

std::set<std::string> CBoxLink::Impl::LastSitePaths() const {
  std::shared_lock lk(m_listLock);
  return m_lastSite;
}

std::set<std::string> CBoxLink::Impl::DownloadedPaths() const {
  std::shared_lock lk(m_listLock);
  return m_downloaded;
}

std::string CBoxLink::Impl::DownloadStatus() const {
  std::shared_lock lk(m_listLock);
  if (m_curTransfer.local.empty() && !m_lastRunEnded) return {};
  return FormatDownloadStatus(m_curTransfer.local, m_downloaded.size(), IsRunning(), m_lastRunFailed,
                              m_lastRunLeft);
}
