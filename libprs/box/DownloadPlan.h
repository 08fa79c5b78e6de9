// What one pass of a download run fetches, in which order, and the text of
// the status bar's download pane.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libprs/box/BoxListing.h"

// One box file of a download pass.
struct DownloadItem {
  int64_t startTime = 0;               // UTC seconds, from the name
  std::string remotePath;              // remote folder followed by the name
  std::filesystem::path localPath;     // local download folder / name
  int64_t size = -1;                   // listed size, -1 when unknown
  // Picked on purpose while the box records it: fetched as far as written
  // into its partial copy (PartialCopyPath), never under localPath.
  bool partial = false;
};

// Where a file the box is still recording is kept when it was picked on
// purpose: the folder "Partial Copies" of the local download folder, under
// the box's name. Such a copy is never counted, stamped with the file's
// start time or taken by the processing commands (which read the download
// folder itself); it is removed once the whole file is downloaded.
inline constexpr const char* kPartialCopyFolder = "Partial Copies";
std::filesystem::path PartialCopyPath(const std::filesystem::path& localFolder, const std::string& name);

// The kinds of run: the rows picked in the dialog ("Download", one pass),
// every row ("Download All", three passes) and the background worker
// ("Download All in Background", four passes). Runs with more than one pass
// list the box again after each pass.
enum class DownloadKind { Selected, All, Background };

int PassLimit(DownloadKind kind);

struct DownloadPass {
  // Taken from the back: states 3 and 4 from the newest to the oldest (so the
  // last site comes first).
  std::deque<DownloadItem> queue;
  std::set<std::string> lastSite;  // local paths of state-5 entries
  std::set<std::string> pending;   // local paths of state-4 entries
  // Names of the entries the box is still recording (state 2): a copy now
  // would be a truncated one, so they wait until a listing shows them done.
  std::vector<std::string> recording;
};

// Plans a pass over list[first..last] (clamped to the list; swapped when
// first > last). With todayOnly, entries for which isToday is false are
// skipped. With partialCopies (rows picked on purpose) the entries still
// being recorded are queued as partial items after the others, from the
// oldest to the newest; otherwise they are only named in recording.
DownloadPass PlanDownloadPass(const RemoteList& list, int64_t first, int64_t last, bool todayOnly,
                              const std::function<bool(const CFTPFileStatus&)>& isToday,
                              const std::filesystem::path& localFolder, bool partialCopies = false);

// A file that failed is tried again only after every other file of its
// pass, and at most this many times in one run; a later run tries it anew.
constexpr int kDownloadTriesPerRun = 2;

// Reorders a planned queue (taken from the back) by the failed tries of this
// run (keyed by local path): files that never failed come first, in their
// order; then those that failed, in their order; those that failed maxTries
// times are dropped.
void DeferFailedItems(std::deque<DownloadItem>& queue, const std::map<std::string, int>& tries,
                      int maxTries);

// What the download dialog and the pane say of a run that lost files:
// "N File(s) Failed to Download!".
std::string DownloadFailedText(int failed);
// And of the other files a run did not take: "N File(s) Left on Zr7".
std::string DownloadLeftText(int left);

// What the download dialog says after a run that did not take every file:
// the count of failures and of the other files left on the box, then one
// "name: why" line per file (notTaken, as the run gave them; at most 30, then
// how many more).
std::string DownloadRunReport(int failed, const std::vector<std::string>& notTaken);

// The download pane: the file in transfer, " ( Files: ", the count of files
// downloaded in this program run and ")"; once no run is going on,
// "   Download Done!" when the last run lost no file, else "   N File(s)
// Failed to Download!", followed by "   N File(s) Left on Zr7" when it left
// other files on the box. A run that transferred no file starts at "( Files:
// "; empty while a run goes on and no file was transferred yet.
std::string FormatDownloadStatus(const std::string& currentTransfer, std::size_t downloaded,
                                 bool running, int failed = 0, int left = 0);
