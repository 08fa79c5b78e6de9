// The document's waits on the instrument link's jobs (DocBox.cpp). They run
// on the user-interface thread; the jobs run on the link's worker. Kept out
// of the document's class so that its header needs neither the link nor the
// standard thread headers.
#pragma once

#include <cstdint>
#include <future>

#include "libprs/box/BoxLink.h"

class CZr7ProDoc;

// The background run the document keeps until the user was told how it
// ended (CZr7ProDoc::ReportBackgroundRun).
struct BackgroundRun {
  std::future<BoxResult> result;
};

// Waits for a box job with the wait cursor and returns its result (an empty
// result for a job that was never started).
BoxResult WaitForBox(CZr7ProDoc& doc, std::future<BoxResult> job);
// Starts a foreground run over rows first..last of the remote list (every
// row counts as "Download All": three passes, the today filter); an invalid
// future when the rows are out of range or a run is going on. A background
// run not yet reported is not told any more: the dialog reports the new run.
std::future<BoxResult> DownloadFiles(CZr7ProDoc& doc, int32_t first, int32_t last);
// Stops a running transfer and run, empties the remote list, then logs out.
// Does not wait; the future tells when the box is logged out. A stopped
// background run is not reported: the user ended it.
std::future<BoxResult> StopAndLogOut(CZr7ProDoc& doc);
