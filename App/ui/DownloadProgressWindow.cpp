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

std::string TransferText(int64_t done, int64_t total, double seconds) {
  char text[160];
  const bool bytes = total < 1024;
  const char* unit = bytes ? "Bytes" : "KB";
  const int64_t scale = bytes ? 1 : 1024;
  const double rate = seconds > 0.0 ? static_cast<double>(done) / seconds : 0.0;
  char rateText[48];
  if (rate > 1024.0) {
    std::snprintf(rateText, sizeof rateText, "%lld KB/sec", static_cast<long long>(rate / 1024.0));
  } else {
    std::snprintf(rateText, sizeof rateText, "%lld Bytes/sec", static_cast<long long>(rate));
  }
  std::snprintf(text, sizeof text, "%lld %s from %lld %s transferred (%s).", static_cast<long long>(done / scale),
                unit, static_cast<long long>(total / scale), unit, rateText);
  std::string out = text;
  if (rate > 0.0 && total >= done) {
    const auto left = static_cast<long long>(static_cast<double>(total - done) / rate);
    if (left >= 60) {
      std::snprintf(text, sizeof text, " Remaining time: %lld min", left / 60);
    } else {
      std::snprintf(text, sizeof text, " Remaining time: %lld sec", left);
    }
    out += text;
  }
  return out;
}

DownloadProgressWindow::DownloadProgressWindow(BoxLinkRelay* relay, std::function<void()> onAbort,
                                               QWidget* parent)
    : QDialog(parent),
      m_onAbort(std::move(onAbort)),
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
  m_bar->setRange(0, 1000);
  m_bar->setValue(0);
  m_source->setMinimumWidth(480);
  connect(m_abort, &QPushButton::clicked, this, [this] { Abort(); });
  if (relay) {
    connect(relay, &BoxLinkRelay::TransferStarted, this, &DownloadProgressWindow::OnTransferStarted);
    connect(relay, &BoxLinkRelay::TransferProgress, this, &DownloadProgressWindow::OnTransferProgress);
  }
}

BoxResult DownloadProgressWindow::Run(std::future<BoxResult>& run) {
  QTimer poll;
  poll.setInterval(50);
  connect(&poll, &QTimer::timeout, this, [this, &run] {
    if (run.wait_for(std::chrono::seconds(0)) == std::future_status::ready) done(QDialog::Accepted);
  });
  poll.start();
  exec();
  return run.get();
}

void DownloadProgressWindow::OnTransferStarted(const QString& source, const QString& target, qint64 size) {
  m_source->setText(QStringLiteral("Source: ") + source);
  m_target->setText(QStringLiteral("Target: ") + target);
  m_listedSize = size;
  m_startMs = QDateTime::currentMSecsSinceEpoch();
  m_bar->setValue(0);
  m_amount->clear();
}

void DownloadProgressWindow::OnTransferProgress(qint64 done, qint64 total) {
  // The size the box announced, else the listed one, else what arrived.
  if (total <= 0) total = m_listedSize > 0 ? m_listedSize : done;
  const double seconds = static_cast<double>(QDateTime::currentMSecsSinceEpoch() - m_startMs) / 1000.0;
  m_amount->setText(QString::fromStdString(TransferText(done, total, seconds)));
  m_bar->setValue(total > 0 ? static_cast<int>(std::min<qint64>(done, total) * 1000 / total) : 0);
}

void DownloadProgressWindow::reject() { Abort(); }

void DownloadProgressWindow::Abort() {
  if (!m_abort->isEnabled()) return;
  m_abort->setEnabled(false);
  if (m_onAbort) m_onAbort();
}
