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
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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
struct BoxFolderState;  // BoxLinkUpload.cpp

// A replacement of a box file that a lost link interrupted: what the file
// must become, and its old bytes where they were read (a box without rename).
struct PendingSwap {
  std::string newBytes;
  std::optional<std::string> oldBytes;
  bool told = false;       // the replacement was done and said so; only its names are left
  bool untouched = false;  // the box's file was never touched; only the upload's names are left
};
}  // namespace box_detail

class CBoxLink::Impl {
 public:
  Impl(BoxLinkSettings settings, ClientFactory makeClient, Prober probe);
  ~Impl();  // Close()
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The public members of CBoxLink, as documented there.
  void Close();
  void CancelJobs();
  std::vector<std::string> TakeNotices();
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
  // Logs on when needed; then, before anything else, finishes or undoes the
  // replacements a lost link interrupted (RecoverReplacements). Fails when
  // the logon fails or the link is lost again during that.
  BoxResult Connect(const Config& cfg);
  // Lists the box's folder again and publishes the list: "" when it was
  // listed, else why not (the list stays as it was).
  [[nodiscard]] std::string Relist(const Config& cfg);
  void Publish(RemoteList list, std::vector<SkippedBoxFile> skipped);
  void Notify(const std::function<void(IBoxLinkObserver&)>& call);
  bool PauseMs(int ms);

  // Gives the entries of the remote list the states their local copies and
  // the time have now, and publishes the list (its order stays).
  void RefreshStates(const Config& cfg);
  void AddNotice(std::string text);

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
  // Uploads (BoxLinkUpload.cpp). ReplaceBoxFile stores bytes as path: the
  // new bytes go to path + ".part" and are checked there (SIZE, else the
  // size in a listing, else read back; nothing is replaced when none can
  // check them); then the new file is renamed over the old one. A box that
  // renames only onto a free name first gets the old file renamed to the
  // backup path + ".old", which is deleted once the new file is in place; a
  // box without rename first gets a checked copy of the old file as the
  // backup, then the new file stored and checked under its name. A failure
  // leaves the box's file as it was (or, when the link is lost on the way,
  // is noted to be finished or undone at the next connection) and removes
  // the temporary files. False with the causes in detail.
  [[nodiscard]] bool ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail);
  // ReplaceBoxFile without the second try: sets linkLost (and keeps the swap
  // in m_swaps) when the link went once the box's file could have changed.
  [[nodiscard]] bool ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost);
  // The steps of ReplaceOnce once the new bytes are checked as path +
  // ".part" and the box's files are known.
  [[nodiscard]] bool SwapInNewFile(const std::string& path, std::span<const char> bytes,
                                   const box_detail::BoxFolderState& state, std::string& detail, bool& linkLost);
  // A replacement that failed before the box's file was touched, with the
  // link gone: the names it left are removed at the next connection.
  void LeaveForTidying(const std::string& path, std::string& detail);
  enum class SwapOutcome { Finished, Undone, Failed, Tidied, LinkLost };
  // An interrupted replacement: puts the old file back under its name where
  // the swap left it elsewhere, then replaces it again. Undone: the box
  // refused and keeps the old file; Failed: the old file could not be put
  // back either (why says where it is); Tidied: an untouched one's names
  // were removed; LinkLost: kept in m_swaps for the next connection.
  SwapOutcome FinishSwap(const std::string& path, const box_detail::PendingSwap& swap, std::string& why);
  // FinishSwap for every replacement in m_swaps, each outcome told as a
  // notice; false (why in detail) when the link was lost again.
  [[nodiscard]] bool RecoverReplacements(std::string& detail);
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

  std::mutex m_noticeMutex;
  std::vector<std::string> m_notices;

  // Replacements of box files that a lost link interrupted, by box path
  // (worker only).
  std::map<std::string, box_detail::PendingSwap> m_swaps;
  bool m_recovering = false;  // worker only

  std::unique_ptr<CFTPClient> m_client;  // worker only
  std::thread m_worker;
};
