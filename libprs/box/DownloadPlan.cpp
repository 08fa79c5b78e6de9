// Download pass planning and the status pane text.
#include "libprs/box/DownloadPlan.h"

#include <algorithm>
#include <map>
#include <utility>

int PassLimit(DownloadKind kind) {
  switch (kind) {
    case DownloadKind::Selected: return 1;
    case DownloadKind::All: return 3;
    case DownloadKind::Background: return 4;
  }
  return 1;
}

std::filesystem::path PartialCopyPath(const std::filesystem::path& localFolder, const std::string& name) {
  return localFolder / kPartialCopyFolder / name;
}

DownloadPass PlanDownloadPass(const RemoteList& list, int64_t first, int64_t last, bool todayOnly,
                              const std::function<bool(const CFTPFileStatus&)>& isToday,
                              const std::filesystem::path& localFolder, bool partialCopies) {
  DownloadPass pass;
  // Bounds are inclusive. A reversed pair such as 5,2 becomes 2..5, and then both ends are
  // clamped, so an empty list gives last = -1 and no iteration.
  if (first > last) std::swap(first, last);
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, static_cast<int64_t>(list.size()) - 1);
  for (int64_t i = first; i <= last; ++i) {
    const CFTPFileStatus& f = *list[static_cast<std::size_t>(i)];
    if (todayOnly && !isToday(f)) continue;
    // remotePath joins folder and name with no separator added, so it relies on m_path ending in a
    // slash, as in /Data/.
    DownloadItem item{f.m_startTime, f.m_path + f.m_name, localFolder / f.m_name, f.m_size};
    const std::string local = item.localPath.string();
    switch (f.m_state) {
      case DownloadState::Acquiring:
        if (partialCopies) {
          // Taken from the back: pushed to the front, they come after the
          // others, the oldest first.
          item.partial = true;
          pass.queue.push_front(std::move(item));
        } else {
          pass.recording.push_back(f.m_name);
        }
        break;
      case DownloadState::LastSite:
        // Last-site files are both queued and named in pending by their local path.
        pass.pending.insert(local);
        pass.queue.push_back(std::move(item));
        break;
      case DownloadState::AcqDone:
        pass.queue.push_back(std::move(item));
        break;
      // A last-site file with a complete local copy is only noted and not fetched again;
      // Downloaded and Unset entries add nothing to the pass.
      case DownloadState::LastSiteDownloaded:
        pass.lastSite.insert(local);
        break;
      default:
        break;
    }
  }
  return pass;
}

// Example with maxTries 2 and queue [A,B,C], where B failed once and C twice: the result is [B,A],
// so A is taken first, B after it, and C is dropped.
void DeferFailedItems(std::deque<DownloadItem>& queue, const std::map<std::string, int>& tries,
                      int maxTries) {
  // Items are taken from the back: the front is what comes last.
  std::deque<DownloadItem> fresh;
  std::deque<DownloadItem> retried;
  for (DownloadItem& item : queue) {
    const auto t = tries.find(item.localPath.string());
    if (t == tries.end()) fresh.push_back(std::move(item));
    else if (t->second < maxTries) retried.push_back(std::move(item));
  }
  queue = std::move(retried);
  for (DownloadItem& item : fresh) queue.push_back(std::move(item));
}

std::string DownloadFailedText(int failed) {
  return std::to_string(failed) + " File(s) Failed to Download!";
}

std::string DownloadLeftText(int left) { return std::to_string(left) + " File(s) Left on Zr7"; }

std::string DownloadRunReport(int failed, const std::vector<std::string>& notTaken) {
  constexpr std::size_t kMaxLines = 30;
  std::string s;
  if (failed > 0) s += DownloadFailedText(failed) + "\n";
  // Files left are the names not taken minus the failed ones, so 2 failures with 5 names give 3
  // left.
  if (const int left = static_cast<int>(notTaken.size()) - failed; left > 0) s += DownloadLeftText(left) + "\n";
  s += "\n";
  for (std::size_t i = 0; i < notTaken.size() && i < kMaxLines; ++i) s += notTaken[i] + "\n";
  if (notTaken.size() > kMaxLines) s += "... and " + std::to_string(notTaken.size() - kMaxLines) + " more\n";
  // s always ends in a newline here, so only the final one is dropped; no failures and no names
  // give an empty string.
  s.pop_back();
  return s;
}

std::string FormatDownloadStatus(const std::string& currentTransfer, std::size_t downloaded,
                                 bool running, int failed, int left) {
  if (running && currentTransfer.empty()) return {};
  std::string s = (currentTransfer.empty() ? "" : currentTransfer + " ") + "( Files: " + std::to_string(downloaded) + ")";
  if (running) return s;
  // Example: not running, no current file, 4 downloaded, no failure and 2 left give "( Files: 4)
  // Download Done!   2 File(s) Left on Zr7".
  s += "   " + (failed > 0 ? DownloadFailedText(failed) : std::string("Download Done!"));
  if (left > 0) s += "   " + DownloadLeftText(left);
  return s;
}
