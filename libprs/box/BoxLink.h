// The link to the box (CBoxLink): one worker thread owns the FTP connection
// and runs every box action as a job, one after the other: reachability,
// logon and listing, foreground and background download runs, deletes, and
// the transfers of the start-up parameter file, and the firmware and web-page
// upgrades.
//
// Threads: every public member may be called from any thread (in practice
// the user-interface thread). Jobs run on the worker; their results arrive
// through futures, and the observer is called on the worker (a Qt caller
// forwards with queued signals). The shared state (remote list, current
// transfer path, path sets) is guarded by one reader-writer lock that is never
// held across network I/O or an observer call.
//
// Connection: a job logs on when needed (or opens anew a connection the box
// closed) when it begins, and from then on every command of it goes over
// that connection: once it closes, or libcurl makes one anew, the job ends
// and says what it did and what it did not; the next job begins afresh.
// The boxes of a survey answer at one address: a connection made anew may
// reach another box.
//
// Cancel: StopDownload(), CancelJobs() and Close() raise a cancel that every
// queued or running job sees; a transfer or a wait for a reply stops within
// about a second (libcurl polls the cancel at least once a second), and the
// job ends.
//
// Replacing a box file ("/ZR7EXE.ZR7", "/ZR/Gui.html", "/ZR/Zr7StartUp.prm")
// keeps the earlier file's bytes on the box until the new file is complete
// and checked under its final name, and is written first into the link's
// record (BoxReplacementRecord.h, in BoxLinkSettings::recordFile). A
// replacement that a lost link (or a cancel, or the end of the program)
// interrupts ends its job at once (it never goes on over a connection made
// anew: another box may answer there) and is finished, or else undone, at
// the next connection to the box it was begun on (the boxes of a survey
// answer at one address; the box proves itself by the replacement's own
// names) before
// anything else, by any link that reads the record, from what the record
// says and what the box holds; names on the box the record does not name
// are never touched (where the box lacks its file, the user is told where
// the earlier one lies). The user hears which through TakeNotices().
//
// The worker, its queue and the shared state are the link's own (its
// implementation in detail/BoxLinkImpl.h): this header names only what a
// caller uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>  // the jobs' results
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "libprs/box/BoxLinkSettings.h"
#include "libprs/box/BoxListing.h"
#include "libprs/box/DownloadPlan.h"  // DownloadKind
#include "libprs/box/Zr7AcqPrm.h"
#include "platform/ftp/FtpClient.h"  // IFtpClient, FtpLogKind

// What a job reports: ok, a text for the user (one of the program's messages
// where the operation has one) and the cause from the FTP exchange (never the
// password).
struct [[nodiscard]] BoxResult {
  bool ok = false;
  std::string message;
  std::string detail;
  std::optional<CZr7AcqPrm> prm;  // filled by ReadStartUpPrm
  // Download runs: the files that failed, and every listed file the run did
  // not take as "name: why" (the failed ones with their causes included).
  int failedFiles = 0;
  std::vector<std::string> notTaken;
  // Download runs: why the box could not be listed after the run's last
  // pass (the table then shows the states of the list before), "" when it
  // was listed or the run lists only once.
  std::string listError;
  // Set by the user-interface side when the user stopped waiting for the job.
  bool cancelled = false;
};

// The file a download run is fetching, or fetched last.
struct BoxTransfer {
  std::string remote;  // box path
  std::string local;   // local path; empty when there is none
  int64_t size = -1;   // listed size, -1 when unknown
};

// Notifications from the worker thread. Implementations must return quickly
// and must not call back into the link's blocking members.
class IBoxLinkObserver {
 public:
  virtual ~IBoxLinkObserver() = default;
  virtual void OnProtocolLine(FtpLogKind, std::string_view) {}
  // Before each file of a download run: box path, local path, listed size.
  virtual void OnTransferStart(const std::string&, const std::string&, int64_t) {}
  virtual void OnTransferProgress(int64_t /*done*/, int64_t /*total*/) {}
  // The remote list, the current transfer or a path set changed.
  virtual void OnStateChanged() {}
  // A download run ended (the running flag is 0 again).
  virtual void OnRunFinished() {}
};

class CBoxLink {
 public:
  using ClientFactory = std::function<std::unique_ptr<IFtpClient>()>;
  // The reachability test: true when the box answers; it ends early (false)
  // once cancelled() says the job was stopped.
  using Prober = std::function<bool(const BoxLinkSettings&, const std::function<bool()>& cancelled)>;

  // makeClient builds the FTP client on the worker (libcurl by default);
  // probe is the reachability test (an ICMP echo with its fallbacks by default).
  explicit CBoxLink(BoxLinkSettings settings, ClientFactory makeClient = CreateCurlFtpClient,
                    Prober probe = {});
  ~CBoxLink();  // Close()
  CBoxLink(const CBoxLink&) = delete;
  CBoxLink& operator=(const CBoxLink&) = delete;

  // Cancels every job, logs out and joins the worker; later jobs fail at once.
  void Close();
  // Stops the job that runs and every queued one (a download run too, which
  // keeps its list); they end failed with detail "stopped". Returns at once.
  void CancelJobs();
  // What the link did on its own that the user must hear of: a replacement
  // of a box file that a lost link interrupted, finished or undone at the
  // next connection (also one that another program run left). Each text is
  // handed out once.
  std::vector<std::string> TakeNotices();

  // Settings read by the jobs queued after the call.
  void SetSettings(const BoxLinkSettings& settings);
  BoxLinkSettings Settings() const;
  void SetLocalFolder(const std::string& folder);
  std::string LocalFolder() const;
  void SetFileMinutes(int32_t minutes);        // length of one box file
  int32_t FileMinutes() const;
  void SetSiteGapMinutes(int32_t minutes);     // least pause between two sites
  int32_t SiteGapMinutes() const;
  void SetTodayOnly(bool todayOnly);
  bool TodayOnly() const;
  void SetRemoteFolder(const std::string& folder);  // "/Data/" unless changed

  // The observer stays registered until replaced (nullptr removes it).
  void SetObserver(IBoxLinkObserver* observer);

  // Jobs. Each returns at once; the future holds the result.
  [[nodiscard]] std::future<BoxResult> PingBox();               // message: the hint text when unreachable
  // Logon when needed, then list. Messages on failure: "Zr7 is not
  // connected! " (the logon) and "Failed to List Zr7 Files!".
  [[nodiscard]] std::future<BoxResult> ConnectAndList();
  [[nodiscard]] std::future<BoxResult> Disconnect();            // QUIT
  // DELE of the named files of the current list (names not listed or not
  // safe are refused), then the box is listed again. Only where the list
  // was made on the job's own connection (else nothing is deleted and the
  // box is listed again); a link lost on the way ends the deletes, and the
  // list keeps the files not deleted. Messages on failure:
  // "Failed to Delete Zr7 File(s)!" (a file not deleted), "Failed to List
  // Zr7 Files!" (the box could not be listed afterwards).
  [[nodiscard]] std::future<BoxResult> DeleteFiles(const std::vector<std::string>& names);
  // Reads "/ZR/Zr7StartUp.prm" (reachability test first, without a message).
  [[nodiscard]] std::future<BoxResult> ReadStartUpPrm();
  // Stores the record as "/ZR/Zr7StartUp.prm" (as ReplaceBoxFile does): a
  // failure leaves the box's file as it was.
  // A save, a read or an upgrade that was stopped (CancelJobs) says in
  // detail what the box's file holds now.
  [[nodiscard]] std::future<BoxResult> SaveStartUpPrm(const CZr7AcqPrm& prm);
  // Deletes "/ZR/Zr7StartUp.prm", so that the box starts from its defaults.
  [[nodiscard]] std::future<BoxResult> ResetStartUpPrm();
  // Uploads the image of a firmware package as "/ZR7EXE.ZR7", a whole new
  // file (as ReplaceBoxFile does). Messages: "Firmware File Is Corrupted!"
  // when the package cannot be read, is no sound package or holds no image
  // or one of 1 MiB or more (detail names the package and what is wrong;
  // nothing is sent), "Shutdown Zr7 and Restart Zr7 to Finish Upgrade!" and
  // "Failed to Upgrade Zr7!" (detail says why, and what the box holds).
  [[nodiscard]] std::future<BoxResult> UpgradeFirmware(const std::filesystem::path& package);
  // Replaces the box's web page "/ZR/Gui.html" by the file page; the old page
  // stays until the new one is complete on the box, and a failure leaves it
  // as it was. Messages "Zr7 Web Based Gui Is Upgraded!" and "Failed to Upgrade Zr7
  // Gui!" (detail says why).
  [[nodiscard]] std::future<BoxResult> UpgradeGui(const std::filesystem::path& page);

  // Starts a download run over rows first..last of the current list (every
  // row for All and Background). Claims the running flag first: returns an
  // invalid future when a run is going on already or, for Selected, the rows
  // are out of range (first < 0 or last >= the list size). A run first gives
  // the list the states its local copies have now, so a file whose local
  // copy is whole is never fetched again, also after a listing failed.
  // A run takes its files only from a list made on its own connection:
  // where the list is older than the connection, nothing is fetched and the
  // box is listed again. Every command of a run goes over that connection:
  // once it closes (or is made anew) the run ends, and names every file it
  // did not fetch. A file the box refuses does not end the run: the other
  // files go first, and the file is tried again after them, at most
  // kDownloadTriesPerRun times in the run. The result
  // fails when any file was not fetched (failedFiles, with each cause in
  // detail); a short file (fewer bytes than listed) is such a failure. Every
  // listed file of the rows the run walked that it did not take (failed,
  // still being recorded, not of today with the today filter, listed after
  // the last pass, and for All and Background every file the listing
  // refused) is named in notTaken with why. A file
  // the box is still recording (by the listing, or because it grew while it
  // was fetched) is never kept under its name, counted, stamped or taken for
  // the last site; a later pass or run fetches it whole once a listing shows
  // it done. Picked on purpose (Selected), it is fetched as far as the box
  // has written it into a partial copy (PartialCopyPath), named in notTaken.
  [[nodiscard]] std::future<BoxResult> StartDownload(DownloadKind kind, int32_t first = 0, int32_t last = -1);

  // Stops the run going on: cancels its transfer, empties the remote list
  // and the current transfer (so the download pane is cleared). False when
  // no run was going on.
  bool StopDownload();

  // Shared state, safe from any thread.
  bool IsRunning() const;
  bool IsConnected() const;
  RemoteList RemoteFiles() const;
  // The files of the last listing that are not in the list, and why.
  std::vector<SkippedBoxFile> SkippedFiles() const;
  std::set<std::string> LastSitePaths() const;
  std::set<std::string> DownloadedPaths() const;
  // The download pane text (FormatDownloadStatus); empty before the first
  // file of a run and after a stop.
  std::string DownloadStatus() const;
  // The file the running download fetches (the last one after a run); a
  // window that opens while it is fetched shows it from here.
  BoxTransfer CurrentTransfer() const;

 private:
  class Impl;
  std::unique_ptr<Impl> m_impl;
};
