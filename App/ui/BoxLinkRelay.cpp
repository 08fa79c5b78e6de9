// The box link's notifications as Qt signals.
#include "App/ui/BoxLinkRelay.h"

#include <chrono>

namespace {

// The steady clock cannot jump with wall-clock changes, so the 100 ms spacing stays correct.
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The length is passed explicitly because a string_view need not end in a zero byte.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

BoxLinkRelay::BoxLinkRelay(CBoxLink& link, QObject* parent) : QObject(parent), m_link(link) {
  m_link.SetObserver(this);
}

BoxLinkRelay::~BoxLinkRelay() { m_link.SetObserver(nullptr); }

void BoxLinkRelay::OnProtocolLine(FtpLogKind, std::string_view line) { emit ProtocolLine(Q(line)); }

void BoxLinkRelay::OnTransferStart(const std::string& remote, const std::string& local, int64_t size) {
  // Resets the throttle so the new file's first progress is not held back by the previous file's
  // last report.
  m_lastProgressMs = -1000;
  emit TransferStarted(Q(remote), Q(local), size);
}

void BoxLinkRelay::OnTransferProgress(int64_t done, int64_t total) {
  const int64_t now = NowMs();
  // A report with done equal to total always passes, so every file's end is shown.
  if (done != total && now - m_lastProgressMs.load() < 100) return;
  m_lastProgressMs = now;
  emit TransferProgress(done, total);
}
