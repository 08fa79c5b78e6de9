// The user-interface thread's side of the box link's jobs: waiting for one
// without freezing the window, telling what the link did on its own,
// starting a foreground download run, and stopping a run and logging out.
// Shared by the document's box commands and the download dialog, which knows
// only the link and the user-interface services.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

#include "libprs/box/BoxLink.h"

class UiServices;

// A wait of the user-interface thread (DocDialogs::WaitCancellable,
// FtpDownloadView::WaitCancellable): runs the program's own loop until
// ready() holds, naming what is awaited; false when the user cancelled.
using BoxWaitFn = std::function<bool(const std::string& what, const std::function<bool()>& ready)>;

// Waits for a box job through wait and returns its result, then tells the
// link's notices (TellBoxNotices). When the user cancels, the link's jobs
// are stopped (CBoxLink::CancelJobs) and the result is failed with cancelled
// set and detail "stopped"; a job that was never started gives an empty
// result.
// With stopping given (a job that changes or reads a box file), a cancel
// waits on (through wait, named by stopping) for the stopped job to end,
// which takes about a second, and returns its result with cancelled set:
// its detail says what state the box's file is in. A job that did its work
// before the stop reached it returns its result as it is (not cancelled).
BoxResult WaitForBox(const BoxWaitFn& wait, UiServices& ui, CBoxLink& link, const std::string& what,
                     std::future<BoxResult> job, const char* stopping = nullptr);

// The settings with the file of the link's record of its box-file
// replacements in the settings folder, unless they name one already.
BoxLinkSettings WithReplacementRecord(BoxLinkSettings settings, const std::filesystem::path& settingsFolder);

// Shows each notice of the link (CBoxLink::TakeNotices) in its own message.
void TellBoxNotices(UiServices& ui, CBoxLink& link);

// Starts a foreground run over rows first..last of the link's remote list
// (every row counts as "Download All": three passes, the today filter); an
// invalid future when the list is empty, the rows are out of range or a run
// is going on.
std::future<BoxResult> StartForegroundDownload(CBoxLink& link, int32_t first, int32_t last);

// Stops a running transfer and run, empties the remote list, then logs out;
// stopped (when given) is called when a run was stopped. Does not wait; the
// future tells when the box is logged out.
std::future<BoxResult> StopAndLogOut(CBoxLink& link, const std::function<void()>& stopped = {});

// The texts of the waits, as the wait window names them.
inline constexpr const char* kWaitPing = "Looking for Zr7...";
inline constexpr const char* kWaitStartUp = "Reading the parameters of Zr7...";
inline constexpr const char* kWaitList = "Listing the files of Zr7...";
inline constexpr const char* kWaitDelete = "Deleting files on Zr7...";
inline constexpr const char* kWaitStopping = "Stopping, and looking at what Zr7 holds...";
