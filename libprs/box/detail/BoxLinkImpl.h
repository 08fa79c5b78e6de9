// The box link's implementation (CBoxLink::Impl, prs_box only): the worker
// thread with its job queue and cancel generations, the settings the jobs
// read, the observer, and the shared state under the list lock. CBoxLink
// forwards every public member here. The jobs are in BoxLink.cpp (queue,
// listing, deletes), BoxLinkDownload.cpp (download runs), BoxLinkPrm.cpp (the
// start-up file) and BoxLinkUpload.cpp (box file replacement, upgrades).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "libprs/box/BoxLink.h"

class CFTPClient;

namespace box_detail {
struct DownloadRun;  // BoxLinkDownload.cpp
}  // namespace box_detail

class CBoxLink::Impl {
 public:
  Impl(BoxLinkSettings settings, ClientFactory makeClient, Prober probe);
  ~Impl();  // Close()
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The public members of CBoxLink, as documented there.
  void Close();
  void SetSettings(const BoxLinkSettings& settings);
  void SetLocalFolder(const std::string& folder);
  void SetFileMinutes(int32_t minutes);
  void SetSiteGapMinutes(int32_t minutes);
  void SetTodayOnly(bool todayOnly);
  void SetRemoteFolder(const std::string& folder);
  void SetObserver(IBoxLinkObserver* observer);

  std::future<BoxResult> PingBox();
  std::future<BoxResult> ConnectAndList();
  std::future<BoxResult> Disconnect();
  std::future<BoxResult> DeleteFiles(const std::vector<std::string>& names);
  std::future<BoxResult> ReadStartUpPrm();
  std::future<BoxResult> SaveStartUpPrm(const CZr7AcqPrm& prm);
  std::future<BoxResult> ResetStartUpPrm();
  std::future<BoxResult> UpgradeFirmware(const std::filesystem::path& package);
  std::future<BoxResult> UpgradeGui(const std::filesystem::path& page);
  std::future<BoxResult> StartDownload(DownloadKind kind, int32_t first, int32_t last);
  bool StopDownload();

  bool IsRunning() const { return m_running.load() != 0; }
  bool IsConnected() const { return m_connected.load(); }
  RemoteList RemoteFiles() const;
  std::vector<SkippedBoxFile> SkippedFiles() const;
  std::set<std::string> LastSitePaths() const;
  std::set<std::string> DownloadedPaths() const;
  std::string DownloadStatus() const;
  BoxTransfer CurrentTransfer() const;

  // What the jobs read, copied once per job.
  struct Config {
    BoxLinkSettings settings;
    std::string remoteFolder = "/Data/";
    std::string localFolder;
    int32_t fileMinutes = 5;
    int32_t siteGapMinutes = 10;
    bool todayOnly = true;
  };
  Config ConfigCopy() const;

 private:
  struct Job {
    uint64_t generation;
    std::function<void(bool cancelled)> run;
  };

  // Queues a job; always (when given) runs after it, also when it was cancelled.
  std::future<BoxResult> Submit(std::function<BoxResult()> body, std::function<void()> always = {});
  void WorkerLoop();
  bool Cancelled() const;
  CFTPClient& Client();
  BoxResult Connect(const Config& cfg);
  // Lists the box's folder again and publishes the list: "" when it was
  // listed, else why not (the list stays as it was).
  [[nodiscard]] std::string Relist(const Config& cfg);
  void Publish(RemoteList list, std::vector<SkippedBoxFile> skipped);
  void Notify(const std::function<void(IBoxLinkObserver&)>& call);
  bool PauseMs(int ms);

  // Download runs (BoxLinkDownload.cpp): passes over the remote list, each
  // followed by a relisting in runs of more than one pass.
  BoxResult RunDownload(DownloadKind kind, int32_t first, int32_t last);
  // One pass: plans it from the list as it is now and fetches its queue;
  // sets run.linkLost when the box no longer answers.
  void FetchPass(box_detail::DownloadRun& run, const Config& cfg);
  // One file of a pass with its retry bookkeeping: a failure is noted and
  // the file queued again (at the front: after every other file) while tries
  // are left; a file that grew is noted as still recording; a kept file is
  // counted and joins the downloaded and last-site sets. False when the run
  // was stopped.
  [[nodiscard]] bool FetchFile(box_detail::DownloadRun& run, const DownloadItem& item, std::deque<DownloadItem>& queue);
  // Start-up file transfers (BoxLinkPrm.cpp). ReachAndConnect tests that the
  // box answers and logs on; on failure it fills failure's message (the hint
  // when the box does not answer) and detail.
  [[nodiscard]] bool ReachAndConnect(const Config& cfg, BoxResult& failure);
  BoxResult DoReadStartUpPrm();
  BoxResult DoSaveStartUpPrm(const CZr7AcqPrm& prm);
  BoxResult DoResetStartUpPrm();
  // Uploads (BoxLinkUpload.cpp). ReplaceBoxFile stores bytes as path, the
  // box's file replaced by a rename of a checked temporary file path +
  // ".part"; a box that renames only onto a free name, or not at all, gets
  // the old file deleted first (kept in memory and put back when the new one
  // cannot be stored). A failure leaves the box's file as it was and removes
  // the temporary one. False with the causes in detail.
  [[nodiscard]] bool ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail);
  // Logs on when needed, then ReplaceBoxFile.
  [[nodiscard]] bool ConnectAndReplace(const std::string& path, const std::vector<uint8_t>& bytes, std::string& detail);
  BoxResult DoUpgradeFirmware(const std::filesystem::path& package);
  BoxResult DoUpgradeGui(const std::filesystem::path& page);

  ClientFactory m_makeClient;
  Prober m_probe;

  mutable std::mutex m_configMutex;
  Config m_config;

  std::recursive_mutex m_observerMutex;  // an observer may call StopDownload
  IBoxLinkObserver* m_observer = nullptr;

  // Job queue.
  std::mutex m_queueMutex;
  std::condition_variable m_queueCv;
  std::deque<Job> m_jobs;
  bool m_closing = false;
  std::atomic<uint64_t> m_cancelGeneration{0};
  uint64_t m_jobGeneration = 0;  // of the job the worker runs; worker only

  // Shared state under the list lock.
  mutable std::shared_mutex m_listLock;
  RemoteList m_remoteList;
  std::vector<SkippedBoxFile> m_skipped;
  BoxTransfer m_curTransfer;
  std::set<std::string> m_downloaded;
  std::set<std::string> m_lastSite;

  std::atomic<int32_t> m_running{0};
  // The last download run's files that failed, and the others it did not
  // take (list lock).
  int m_lastRunFailed = 0;
  int m_lastRunLeft = 0;
  bool m_lastRunEnded = false;  // a run ended, not stopped, since the last start or stop
  std::atomic<bool> m_connected{false};

  std::unique_ptr<CFTPClient> m_client;  // worker only
  std::thread m_worker;
};
