// Fake windows of the box dialogs for the document tests, and a box link that
// never reaches anything (its reachability test always fails, so no job of it
// connects).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/core/FtpDownloadDlg.h"
#include "App/core/Zr7AcqPrmDlg.h"
#include "libprs/box/BoxLink.h"
#include "support/DocTestKit.h"

// The download dialog's window: records what the logic shows; the controls
// always read back valid, so tests set the logic's members directly.
class FakeDownloadView : public FtpDownloadView {
 public:
  bool UpdateData(bool) override { return true; }
  void ShowRows(const std::vector<DownloadGridRow>& shown, int spareRows) override {
    rows = shown;
    spare = spareRows;
  }
  std::pair<int, int> SelectedGridRows() const override { return selection; }
  void EnableControls(const DownloadControls& enabled) override { controls = enabled; }
  BoxResult RunProgress(std::future<BoxResult>& run) override {
    ++progressRuns;
    if (whileRunning) whileRunning();
    return run.get();
  }
  // Waits for the box (bounded: a wait past the bound fails the test and is
  // cancelled); whileWaiting, polled meanwhile, cancels it by returning true.
  bool WaitCancellable(const std::string& what, const std::function<bool()>& ready) override {
    waits.push_back(what);
    return BoundedBoxWait(what, ready, whileWaiting);
  }
  void EndDialog(bool ok) override { ended = ok; }

  std::vector<DownloadGridRow> rows;
  int spare = -1;
  std::pair<int, int> selection{-1, -1};
  DownloadControls controls;
  int progressRuns = 0;
  std::function<void()> whileRunning;  // runs on the test thread while the progress window is up
  std::function<bool(const std::string&)> whileWaiting;  // true cancels the wait it is given
  std::vector<std::string> waits;       // the texts of the waits, in order
  std::optional<bool> ended;
};

// The acquisition dialog's window.
class FakeAcqPrmView : public AcqPrmView {
 public:
  bool UpdateData(bool save) override {
    if (!save) ++loads;
    return true;
  }
  void EnableBoxButtons(bool enable) override { boxButtons = enable; }
  void EnableSchedule(bool enable) override { schedule = enable; }

  int loads = 0;
  std::optional<bool> boxButtons;
  std::optional<bool> schedule;
};

// Settings of a box on 127.0.0.1 at port.
inline BoxLinkSettings LoopbackBox(uint16_t port) {
  BoxLinkSettings s;
  s.host = "127.0.0.1";
  s.port = port;
  s.replyTimeoutSec = 5;
  s.connectTimeoutSec = 3;
  return s;
}

inline std::unique_ptr<CBoxLink> UnreachableLink() {
  return std::make_unique<CBoxLink>(LoopbackBox(9), CreateCurlFtpClient, [](const BoxLinkSettings&, const std::function<bool()>&) { return false; });
}
