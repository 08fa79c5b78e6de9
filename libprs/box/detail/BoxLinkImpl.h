// The box link's implementation (CBoxLink::Impl, prs_box only): the worker
// thread with its job queue and cancel generations, the settings the jobs
// read, the observer, and the shared state under the list lock. CBoxLink
// forwards every public member here. The jobs are in BoxLink.cpp (queue,
// listing, deletes), BoxLinkDownload.cpp (download runs), BoxLinkPrm.cpp (the
// start-up file), BoxLinkUpload.cpp (box file replacement, upgrades) and
// BoxLinkSettle.cpp (replacements left half done, settled at a connection).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <initializer_list>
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
struct BoxFolderState;  // detail/BoxFiles.h

// How the settling of a box file's replacement ended: nothing was left to do
// (None), the new file is in place (Finished), the box holds what it held
// before (Undone), neither could be made (Failed: the names that hold the
// bytes stay), or the link went meanwhile (LinkLost: left for the next
// connection).
enum class SwapOutcome { None, Finished, Undone, Failed, LinkLost };

struct SettleResult {
  SwapOutcome outcome = SwapOutcome::None;
  std::string why;        // the cause of an undo or a failure
  bool noFile = false;    // undone: the box held no such file before
  bool quiet = false;     // the user has heard this outcome already
  bool leftover = false;  // the box refused to remove a name of the replacement
};

// What the link keeps in memory of a replacement of a box file. It is a help
// only: the names on the box tell what is left to do. The new bytes let a
// replacement whose upload the box cannot show whole be done again; what
// the user was told keeps a notice from being given twice.
struct PendingSwap {
  std::optional<std::string> newBytes;   // set once the box's file may change
  SwapOutcome told = SwapOutcome::None;  // the outcome the user has heard of
};

// The settling of one box file that a job reports itself (instead of a
// notice).
struct SwapReport {
  std::string path;
  SettleResult result;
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
  // Logs on when needed (and opens again a connection the box closed); then,
  // on each new connection and before anything else, looks at what the box
  // holds of its own files and settles every replacement that was left half
  // done (SettleBoxFiles). Fails when the
  // logon fails or the link is lost again during that. report (when given)
  // gets the outcome of its path instead of a notice.
  BoxResult Connect(const Config& cfg, box_detail::SwapReport* report = nullptr);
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
  // Uploads and box file replacement (BoxLinkUpload.cpp). ReplaceBoxFile
  // stores bytes as path so that the box never lacks a whole file under its
  // name: on a box that renames, the new bytes go to path + ".part" and are
  // checked there, the old file steps aside to path + ".old", the new one
  // takes its name and the backup goes; on a box without rename, a checked
  // copy of the old file is stored as path + ".copy" (an empty one when the
  // box had none), then the new bytes as path + ".part", then the file is
  // stored anew and checked before the copy and the upload go. An upload is
  // checked by SIZE, else by the size in a listing, else by reading it
  // back; nothing is replaced when none can check it. A refusal leaves the
  // box's file as it was; a lost link leaves the replacement to be settled
  // at the next connection (at once when the box answers again). False with
  // the causes in detail.
  [[nodiscard]] bool ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail);
  // ReplaceBoxFile without its settling after a lost link, which sets
  // linkLost (the memory of the replacement is in m_swaps then).
  [[nodiscard]] bool ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost);
  // The two ways of ReplaceOnce once the box's files are known.
  [[nodiscard]] bool SwapByRename(const std::string& path, std::span<const char> bytes,
                                  const box_detail::BoxFolderState& state, std::string& detail, bool& linkLost);
  [[nodiscard]] bool SwapByCopy(const std::string& path, std::span<const char> bytes,
                                const box_detail::BoxFolderState& state, std::string& detail, bool& linkLost);
  // Remembers a replacement the link interrupted (newBytes when the box's
  // file may have changed, else the user was told it failed) and sets
  // linkLost; false.
  bool LinkLostDuring(const std::string& path, std::span<const char> newBytes, bool begun, bool& linkLost);
  // Removes the names a replacement used once the new file is in place;
  // true. One the box keeps (refused, or the link went) is left to the next
  // connection.
  bool DropAfterSwap(const std::string& path, std::initializer_list<std::string> names, bool& linkLost);
  // Settles what a replacement left on the box beside path, from the names
  // there (state) and the memory of it (m_swaps): finishes it where the new
  // file is known whole, else undoes it.
  box_detail::SettleResult SettleSwap(const std::string& path, const box_detail::BoxFolderState& state);
  // Lists "/" and "/ZR/" and settles each box file's replacement, telling
  // the outcomes as notices (one into report); false (why in detail) when
  // the link went. A listing the box refuses for now leaves the look for
  // the next job.
  [[nodiscard]] bool SettleBoxFiles(std::string& detail, box_detail::SwapReport* report);
  void TellSettled(const std::string& path, const box_detail::SettleResult& settled);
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

  // Replacements of box files under way or interrupted, by box path
  // (worker only).
  std::map<std::string, box_detail::PendingSwap> m_swaps;
  // The control connection (IFtpClient::Connections) on which the box's own
  // files were last looked at, 0 for none (worker only).
  uint64_t m_checkedConnection = 0;
  // The box refused a rename: replacements store copies (worker only).
  bool m_noRename = false;

  std::unique_ptr<CFTPClient> m_client;  // worker only
  std::thread m_worker;
};
