// Passes the box link's notifications from its worker thread to the
// user-interface thread as Qt signals: the relay lives on the user-interface
// thread, so every connection to it is queued. Transfer progress is passed
// on at most every 100 ms (and always at a file's end), so a fast download
// does not flood the event queue.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>

#include "libprs/box/BoxLink.h"

class BoxLinkRelay : public QObject, public IBoxLinkObserver {
  Q_OBJECT

 public:
  // Registers itself as the link's observer.
  BoxLinkRelay(CBoxLink& link, QObject* parent);
  // Unregisters; a notification in progress has ended when this returns.
  ~BoxLinkRelay() override;

  CBoxLink& Link() const { return m_link; }

  void OnProtocolLine(FtpLogKind kind, std::string_view line) override;
  void OnTransferStart(const std::string& remote, const std::string& local, int64_t size) override;
  void OnTransferProgress(int64_t done, int64_t total) override;
  void OnStateChanged() override { emit StateChanged(); }
  void OnRunFinished() override { emit RunFinished(); }

 signals:
  void ProtocolLine(const QString& line);
  void TransferStarted(const QString& source, const QString& target, qint64 size);
  void TransferProgress(qint64 done, qint64 total);
  void StateChanged();
  void RunFinished();

 private:
  CBoxLink& m_link;
  std::atomic<int64_t> m_lastProgressMs{-1000};
};
