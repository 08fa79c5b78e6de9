// The user-interface thread's side of the box link's jobs: waiting for one
// under the wait cursor, starting a foreground download run, and stopping a
// run and logging out. Shared by the document's box commands and the
// download dialog, which knows only the link and the user-interface services.
#pragma once

#include <cstdint>
#include <functional>
#include <future>

#include "libprs/box/BoxLink.h"

class UiServices;

// Waits for a box job with the wait cursor and returns its result (an empty
// result for a job that was never started).
BoxResult WaitForBox(UiServices& ui, std::future<BoxResult> job);

// Starts a foreground run over rows first..last of the link's remote list
// (every row counts as "Download All": three passes, the today filter); an
// invalid future when the list is empty, the rows are out of range or a run
// is going on.
std::future<BoxResult> StartForegroundDownload(CBoxLink& link, int32_t first, int32_t last);

// Stops a running transfer and run, empties the remote list, then logs out;
// stopped (when given) is called when a run was stopped. Does not wait; the
// future tells when the box is logged out.
std::future<BoxResult> StopAndLogOut(CBoxLink& link, const std::function<void()>& stopped = {});
