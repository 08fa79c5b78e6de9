// The progress window of a foreground download ("Download Zr7 Files..."):
// the box file and the local file in transfer, a progress bar, the amount
// moved with its rate and the time left (or how long nothing moved), and
// "Abort". It stays up until the run is over; "Abort" (and closing the
// window) asks the owner to stop the run, and the window closes once the run
// has ended.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <future>
#include <string>

#include "libprs/box/BoxLink.h"

class BoxLinkRelay;
class QLabel;
class QProgressBar;
class QPushButton;

// "%d KB from %d KB transferred (%s)." (Bytes below 1024 bytes) with the rate
// "%d KB/sec" (Bytes/sec up to 1024 bytes per second), then " Remaining time:
// %d min" (or sec below a minute) while the rate is known; a time of more
// than a day reads " Remaining time: more than a day". When nothing moved for
// kStallSeconds or more, the rate reads "stalled for %d sec" and no time is
// given. seconds: time since the file's transfer began; idleSeconds: time
// since bytes last moved.
inline constexpr int kStallSeconds = 5;
std::string TransferText(int64_t done, int64_t total, double seconds, double idleSeconds = 0.0);

class DownloadProgressWindow : public QDialog {
 public:
  // relay may be null (no progress is shown then). A file the relay's link
  // is fetching already is shown at once.
  DownloadProgressWindow(BoxLinkRelay* relay, std::function<void()> onAbort, QWidget* parent);

  // The clock of the amount text, milliseconds (tests set their own).
  void SetClock(std::function<int64_t()> nowMs) { m_clock = std::move(nowMs); }
  // Shows the amount text for the time now: how long nothing moved grows
  // while no notification comes.
  void RefreshAmount();

  // Shows the window modally until run is ready; returns its result.
  BoxResult Run(std::future<BoxResult>& run);

  QLabel* SourceLabel() const { return m_source; }
  QLabel* TargetLabel() const { return m_target; }
  QLabel* AmountLabel() const { return m_amount; }
  QProgressBar* Bar() const { return m_bar; }
  QPushButton* AbortButton() const { return m_abort; }

  void OnTransferStarted(const QString& source, const QString& target, qint64 size);
  void OnTransferProgress(qint64 done, qint64 total);

 protected:
  void reject() override;  // Esc and the window's close box abort

 private:
  void Abort();

  std::function<void()> m_onAbort;
  std::function<int64_t()> m_clock;
  QLabel* m_source;
  QLabel* m_target;
  QLabel* m_amount;
  QProgressBar* m_bar;
  QPushButton* m_abort;
  int64_t m_listedSize = -1;
  int64_t m_startMs = 0;
  int64_t m_done = -1;      // bytes moved of the file in transfer; -1 before its first notification
  int64_t m_total = -1;
  int64_t m_lastMoveMs = 0;
};
