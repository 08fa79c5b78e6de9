// The user-interface thread's waits on the box link's jobs and the runs it
// starts and stops.
#include "App/core/BoxJobs.h"

#include <chrono>

#include "platform/ui/UiServices.h"

BoxResult WaitForBox(const BoxWaitFn& wait, UiServices& ui, CBoxLink& link, const std::string& what,
                     std::future<BoxResult> job, const char* stopping) {
  if (!job.valid()) return {};
  BoxResult result;
  const auto ready = [&job] { return job.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
  if (wait(what, ready)) {
    result = job.get();
  } else {
    // The job ends on its own within about a second; its result is dropped
    // unless it tells what the box's file holds now.
    link.CancelJobs();
    if (stopping && wait(stopping, ready)) result = job.get();
    else result.detail = "stopped";
    // A stop that came after the job had done its work tells that work.
    result.cancelled = !result.ok;
  }
  TellBoxNotices(ui, link);
  return result;
}

BoxLinkSettings WithReplacementRecord(BoxLinkSettings settings, const std::filesystem::path& settingsFolder) {
  if (settings.recordFile.empty() && !settingsFolder.empty())
    settings.recordFile = (settingsFolder / "BoxReplacements.txt").string();
  return settings;
}

void TellBoxNotices(UiServices& ui, CBoxLink& link) {
  for (const std::string& notice : link.TakeNotices()) ui.Message(notice, MsgButtons::Ok, MsgIcon::Information);
}

std::future<BoxResult> StartForegroundDownload(CBoxLink& link, int32_t first, int32_t last) {
  const auto size = static_cast<int32_t>(link.RemoteFiles().size());
  if (size == 0) return {};
  const bool allRows = first == 0 && last == size - 1;
  return link.StartDownload(allRows ? DownloadKind::All : DownloadKind::Selected, first, last);
}

std::future<BoxResult> StopAndLogOut(CBoxLink& link, const std::function<void()>& stopped) {
  // The log-out is queued behind the stopped run, so it never meets a transfer.
  if (link.StopDownload() && stopped) stopped();
  return link.Disconnect();
}
