// The progress window of a foreground download.
#include "App/ui/DownloadProgressWindow.h"

#include <QDateTime>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

#include "App/ui/BoxLinkRelay.h"

// The units follow the total. For example, done 512000, total 1048576 and seconds 10 give a rate
// of 51200 bytes/sec and "500 KB from 1024 KB transferred (50 KB/sec). Remaining time: 10 sec",
// since the 536576 bytes left take 10.48 sec at that rate.
std::string TransferText(int64_t done, int64_t total, double seconds, double idleSeconds) {
  char text[160];
  // A total below 1024, zero included, keeps every figure in bytes.
  const bool bytes = total < 1024;
  const char* unit = bytes ? "Bytes" : "KB";
  const int64_t scale = bytes ? 1 : 1024;
  // This is the mean rate since the file began, not the latest one.
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  const bool stalled = idleSeconds >= kStallSeconds;
  char rateText[48];
  if (stalled) {
    std::snprintf(rateText, sizeof rateText, "stalled for %lld sec", static_cast<long long>(idleSeconds));
  } else if (rate > 1024.0) {
    std::snprintf(rateText, sizeof rateText, "%lld KB/sec", static_cast<long long>(rate / 1024.0));
  } else {
    std::snprintf(rateText, sizeof rateText, "%lld Bytes/sec", static_cast<long long>(rate));
  }
  std::snprintf(text, sizeof text, "%lld %s from %lld %s transferred (%s).", static_cast<long long>(done / scale),
                unit, static_cast<long long>(total / scale), unit, rateText);
  std::string out = text;
  // No time is given when stalled, when nothing has arrived yet, or when more has arrived than the
  // total.
  if (!stalled && rate > 0.0 && total >= done) {
    // A rate far too low for the rest gives no useful time: a day is the most
    // that is said in numbers.
    const double left = static_cast<double>(total - done) / rate;
    if (left > 24.0 * 3600.0) {
      out += " Remaining time: more than a day";
    } else if (left >= 60.0) {
      // Whole minutes, truncated: 119 seconds left reads 1 min.
      std::snprintf(text, sizeof text, " Remaining time: %lld min", static_cast<long long>(left) / 60);
      out += text;
    } else {
      std::snprintf(text, sizeof text, " Remaining time: %lld sec", static_cast<long long>(left));
      out += text;
    }
  }
  return out;
}

DownloadProgressWindow::DownloadProgressWindow(BoxLinkRelay* relay, std::function<void()> onAbort,
                                               QWidget* parent)
    : QDialog(parent),
      m_onAbort(std::move(onAbort)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
      m_source(new QLabel(QStringLiteral("Source: "), this)),
      m_target(new QLabel(QStringLiteral("Target: "), this)),
      m_amount(new QLabel(this)),
      m_bar(new QProgressBar(this)),
      m_abort(new QPushButton(QStringLiteral("Abort"), this)) {
  setWindowTitle(QStringLiteral("Download Zr7 Files..."));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_source);
  layout->addWidget(m_target);
  layout->addWidget(m_bar);
  layout->addWidget(m_amount);
  layout->addWidget(m_abort, 0, Qt::AlignHCenter);
  // Per-mille steps, so the bar moves in tenths of a percent.
  m_bar->setRange(0, 1000);
  m_bar->setValue(0);
  m_source->setMinimumWidth(480);
  connect(m_abort, &QPushButton::clicked, this, [this] { Abort(); });
  if (relay) {
    connect(relay, &BoxLinkRelay::TransferStarted, this, &DownloadProgressWindow::OnTransferStarted);
    connect(relay, &BoxLinkRelay::TransferProgress, this, &DownloadProgressWindow::OnTransferProgress);
    // The run starts before this window: a file it began before the
    // connections above sent its names to nobody.
    const BoxTransfer now = relay->Link().CurrentTransfer();
    // An empty local name means the link is fetching nothing.
    if (!now.local.empty()) {
      OnTransferStarted(QString::fromStdString(now.remote), QString::fromStdString(now.local), now.size);
    }
  }
}

// Polls the future every 50 ms from inside the modal loop, and the window ends itself once the run
// is ready; Esc and the close box only ask for an abort.
BoxResult DownloadProgressWindow::Run(std::future<BoxResult>& run) {
  QTimer poll;
  poll.setInterval(50);
  int ticks = 0;
  connect(&poll, &QTimer::timeout, this, [this, &run, &ticks] {
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) done(QDialog::Accepted);
    // Every tenth tick, which is about every 500 ms.
    if (++ticks % 10 == 0) RefreshAmount();  // a stall shows while no notification comes
  });
  poll.start();
  exec();
  // The timer and the counter its slot captures live on this stack, which lasts until the result
  // is returned here.
  return run.get();
}

void DownloadProgressWindow::OnTransferStarted(const QString& source, const QString& target, qint64 size) {
  const QString sourceText = QStringLiteral("Source: ") + source;
  const QString targetText = QStringLiteral("Target: ") + target;
  // The file shown already (from the link) is not started anew by its own
  // notification arriving late.
  if (m_source->text() == sourceText && m_target->text() == targetText) return;
  m_source->setText(sourceText);
  m_target->setText(targetText);
  m_listedSize = size;
  // Each new file restarts the clock; m_done at -1 hides the amount until the file's first
  // progress notification.
  m_startMs = m_clock();
  m_lastMoveMs = m_startMs;
  m_done = -1;
  m_total = -1;
  m_bar->setValue(0);
  m_amount->clear();
}

void DownloadProgressWindow::OnTransferProgress(qint64 done, qint64 total) {
  // The size the box announced, else the listed one, else what arrived.
  if (total <= 0) total = m_listedSize > 0 ? m_listedSize : done;
  // Repeated notifications with the same count do not reset the idle time, so a stall can show.
  if (done != m_done) m_lastMoveMs = m_clock();
  m_done = done;
  m_total = total;
  RefreshAmount();
  // done is capped at the total: 512000 of 1048576 gives 488.
  m_bar->setValue(total > 0 ? static_cast<int>(std::min<qint64>(done, total) * 1000 / total) : 0);
}

void DownloadProgressWindow::RefreshAmount() {
  // Nothing is shown before the file's first progress notification.
  if (m_done < 0) return;
  const int64_t now = m_clock();
  const double seconds = static_cast<double>(now - m_startMs) / 1000.0;
  const double idle = static_cast<double>(now - m_lastMoveMs) / 1000.0;
  m_amount->setText(QString::fromStdString(TransferText(m_done, m_total, seconds, idle)));
}

// Esc and closing only ask for an abort; the window still waits for the run to end.
void DownloadProgressWindow::reject() { Abort(); }

void DownloadProgressWindow::Abort() {
  // The disabled button marks an abort already asked for, so the owner is told only once.
  if (!m_abort->isEnabled()) return;
  m_abort->setEnabled(false);
  if (m_onAbort) m_onAbort();
}
