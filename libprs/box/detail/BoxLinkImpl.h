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
#include "libprs/box/BoxReplacementRecord.h"

class CFTPClient;

namespace box_detail {
struct DownloadRun;  // BoxLinkDownload.cpp

// How the settling of a box file's replacement ended: nothing was recorded
// (None), the new file is in place (Finished), the box holds what it held
// before (Undone), the box changed the file since and keeps it (Changed),
// neither file could be put in place (Failed: the names that hold the bytes
// stay, and the record), neither file is whole anywhere (Lost), it cannot
// be told now (Waiting: looked at again at the next connection), or the link
// went meanwhile (LinkLost). A replacement begun on another box is not
// settled on this one: the box names itself as another (Elsewhere), or
// neither this box nor the record names a box and this one holds none of
// the replacement's own names (Unproven).
enum class SwapOutcome { None, Finished, Undone, Changed, Failed, Lost, Waiting, LinkLost, Elsewhere, Unproven };

struct SettleResult {
  SwapOutcome outcome = SwapOutcome::None;
  std::string found;      // what the box held: the name and the two names beside it
  std::string why;        // the cause of an undo, a failure, a wait
  bool noFile = false;    // the box held no such file before
  bool asBefore = false;  // undone: the file under the name was never changed
  bool quiet = false;     // the user has heard this outcome already
  std::string leftover;   // names of the replacement the box refused to remove
};

// The bytes of a replacement the link began in this run, by its token: they
// let the settling put either file in place without the box's copies.
struct SwapBytes {
  std::optional<std::string> old;    // none: the box held no file, or nothing proved its bytes whole
  std::string fresh;
};

// The settling of one box file that a job reports itself (instead of a
// notice).
struct SwapReport {
  std::string token;
  SettleResult result;
};

// How far a replacement of the link came, for what the user is told when
// the link goes or the job is stopped.
enum class SwapWhere { Untouched, Moving, Aside, Entering, Storing, InPlace };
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

  bool IsRunning() const {
    std::lock_guard lk(m_runMutex);
    return m_running.load() != 0;
  }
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

  // Queues a job; always (when given) runs after it, also when it was
  // cancelled, as one step with the result's delivery (m_runMutex), and
  // after (when given) once the result is out.
  std::future<BoxResult> Submit(std::function<BoxResult()> body, std::function<void()> always = {},
                                std::function<void()> after = {});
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
  // Lists the box's folder again and publishes the list, made on the
  // connection open now: "" when it was listed, else why not (the list
  // stays as it was).
  [[nodiscard]] std::string Relist(const Config& cfg);
  // Whether the remote list was made on the connection open now, the only
  // one whose box a job may take the list's files from (another box may
  // answer at the address, with files of the same names). Where it was
  // not, why (the box is listed again).
  [[nodiscard]] bool ListedHere(const Config& cfg, std::string& why);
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
  // ends once run.linkLost is set.
  void FetchPass(box_detail::DownloadRun& run);
  // One file of a pass with its retry bookkeeping: a failure is noted and
  // the file queued again (at the front: after every other file) while tries
  // are left; one that took the run's connection with it sets run.linkLost;
  // a file that grew is noted as still recording; a kept file is counted
  // and joins the downloaded and last-site sets. False when the run was
  // stopped.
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
  // name, and writes the record of the replacement (m_record) before the
  // first byte goes: the earlier file is read whole first; the new bytes go
  // to the replacement's own name beside path (TempName) and are checked
  // there; on a box that renames, the earlier file steps aside to the other
  // own name (KeepName) and the new one takes its name; on a box without
  // rename, a checked copy of the earlier file is stored as KeepName and the
  // file is stored anew over itself and checked. The own names go last. A
  // refusal on the way puts the earlier bytes back under the name before
  // the failure is told; a lost link ends the job (nothing goes over a new
  // connection, which may reach another box) and leaves the replacement to
  // be settled from the record at the next connection. False with the
  // causes (and what the box holds) in detail.
  [[nodiscard]] bool ReplaceBoxFile(const std::string& path, std::span<const char> bytes, std::string& detail);
  // One try of ReplaceBoxFile: linkLost when the link went or the job was
  // stopped (the record then holds the replacement); where tells how far it
  // came; token is the replacement's ("" when none was recorded).
  [[nodiscard]] bool ReplaceOnce(const std::string& path, std::span<const char> bytes, std::string& detail,
                                 bool& linkLost, box_detail::SwapWhere& where, std::string& token);
  // What the box holds of path at where, in words.
  static std::string WhereText(const std::string& path, const BoxReplacement& entry, box_detail::SwapWhere where);
  // Settles the recorded replacement of entry.path from what the box holds
  // now (BoxSettlePlan.h): looks, plans and carries the plan out; updates
  // the record.
  box_detail::SettleResult SettleSwap(const BoxReplacement& entry);
  // Reads the record and settles each replacement in it, telling the
  // outcomes as notices (one into report); false (why in detail) when the
  // link went. Names on the box the record does not name are never looked
  // at.
  // settling tells whether the record held a replacement to settle.
  [[nodiscard]] bool SettleBoxFiles(std::string& detail, box_detail::SwapReport* report, bool& settling);
  void TellSettled(const BoxReplacement& entry, const box_detail::SettleResult& settled);
  // Learns what the box of this connection says of itself (m_boxSerial),
  // once a connection; only link trouble fails.
  [[nodiscard]] FtpResult IdentifyBox();
  // Whether entry was begun on the box of this connection: the box holds
  // one of the entry's own names (made with its token), or, past the last
  // step (none of them left), its file is the entry's new file. The serial
  // the box's TS files show only rules out a box that holds none of them.
  // None when it is; else the outcome that says why not (Elsewhere,
  // Unproven, or LinkLost with why).
  box_detail::SettleResult WhoseEntry(const BoxReplacement& entry, bool& here);
  // During a settling whose connection is gone: connects anew, and true only
  // where the box there proves itself entry's (WhoseEntry); the connection
  // is held again either way.
  bool ProvenAgain(const BoxReplacement& entry);
  // Whether the connection is still connection, or the box of the one made
  // since proves itself entry's (WhoseEntry; connection then becomes that
  // one); false with why (as link trouble) where it does not.
  bool StillTheBox(const BoxReplacement& entry, uint64_t& connection, FtpResult& why);
  // Removes one of entry's own names (RemoveName) on the box of connection
  // only (StillTheBox first); a connection made anew meanwhile fails it as
  // link trouble, since the box that answered may be another one.
  [[nodiscard]] FtpResult RemoveOwnName(const BoxReplacement& entry, const std::string& name, uint64_t& connection,
                                        bool& left);
  // Looks whether the box lacks one of its own files under its name while
  // it holds names of a replacement the record does not know (begun by
  // another computer, or whose record was lost), and tells the user where
  // the earlier file lies; nothing is changed. At every new connection (it
  // may reach another box than the last one). Only link trouble fails (why
  // in detail).
  [[nodiscard]] bool TellLeftFiles(std::string& detail);
  // Whether an unsettled replacement of path was begun on this box.
  bool PendingHere(const std::string& path) const;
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
  uint64_t m_listConnection = 0;  // the control connection the list was made on (IFtpClient::Connections)
  std::vector<SkippedBoxFile> m_skipped;
  BoxTransfer m_curTransfer;
  std::set<std::string> m_downloaded;
  std::set<std::string> m_lastSite;

  std::atomic<int32_t> m_running{0};
  // Makes the end of a run (its result out, the running flag 0) one step
  // for IsRunning and StartDownload.
  mutable std::mutex m_runMutex;
  // The last download run's files that failed, and the others it did not
  // take (list lock).
  int m_lastRunFailed = 0;
  int m_lastRunLeft = 0;
  bool m_lastRunEnded = false;  // a run ended, not stopped, since the last start or stop
  std::atomic<bool> m_connected{false};

  std::mutex m_noticeMutex;
  std::vector<std::string> m_notices;

  // The record of the replacements begun, and the bytes of those begun in
  // this run (worker only).
  BoxReplacementRecord m_record;
  std::map<std::string, box_detail::SwapBytes> m_swapBytes;  // by token
  // The outcome the user was told of each recorded replacement (by its
  // token), so that none is told twice (worker only).
  std::map<std::string, box_detail::SwapOutcome> m_told;
  // The record could not be read: said once (worker only).
  bool m_recordTold = false;
  // The control connection (IFtpClient::Connections) on which the box's own
  // files were last looked at, 0 for none (worker only).
  uint64_t m_checkedConnection = 0;
  // The serial the box of a connection names itself by ("" when it names
  // none, why in m_boxSerialWhy), the connection it was learned on (0 for
  // none), and the tokens of the record's entries proved to be of that box
  // (worker only).
  std::string m_boxSerial;
  std::string m_boxSerialWhy;
  uint64_t m_serialConnection = 0;
  std::set<std::string> m_here;
  // The box refused a rename: replacements store copies (worker only).
  bool m_noRename = false;

  std::unique_ptr<CFTPClient> m_client;  // worker only
  std::thread m_worker;
};
