// The user-interface thread's waits on the box link's jobs and the runs it
// starts and stops.
#include "App/core/BoxJobs.h"

#include "platform/ui/UiServices.h"

BoxResult WaitForBox(UiServices& ui, std::future<BoxResult> job) {
  if (!job.valid()) return {};
  WaitCursor wait(ui);
  return job.get();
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
