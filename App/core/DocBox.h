// The document's waits on the instrument link's jobs (DocBox.cpp). They run
// on the user-interface thread; the jobs run on the link's worker. Kept out
// of the document's class so that its header needs neither the link nor the
// standard thread headers.
#pragma once

#include <cstdint>
#include <future>
#include <string>

#include "App/core/BoxJobs.h"
#include "libprs/box/BoxLink.h"

class CZr7ProDoc;

// The background run the document keeps until the user was told how it
// ended (CZr7ProDoc::ReportBackgroundRun).
struct BackgroundRun {
  std::future<BoxResult> result;
};

// The jobs of BoxJobs.h on the document's box link and user-interface
// services.
// WaitForBox in the document's wait window (DocDialogs::WaitCancellable).
BoxResult WaitForBox(CZr7ProDoc& doc, const std::string& what, std::future<BoxResult> job,
                     const char* stopping = nullptr);
// StartForegroundDownload. A background run not yet reported is not told any
// more: the dialog reports the new run.
std::future<BoxResult> DownloadFiles(CZr7ProDoc& doc, int32_t first, int32_t last);
// StopAndLogOut. A stopped background run is not reported: the user ended it.
std::future<BoxResult> StopAndLogOut(CZr7ProDoc& doc);
