// The one wait of the user-interface thread.
#include "platform/qt/QtWait.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

int g_waits = 0;

// Input a user makes; a close request only when it comes from the user.
bool IsUserInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::Close:
      return event.spontaneous();
    default:
      return false;
  }
}

// Drops the input meant for the program's windows while a wait goes on:
// only the wait window takes input, and a modal window that came up during
// the wait (a message a timer shows), which must be answered for the wait
// to go on. Input is dropped as it comes, never kept to be replayed later.
class InputDropper : public QObject {
 public:
  explicit InputDropper(QWidget* waitWindow)
      : m_waitWindow(waitWindow), m_modalAtStart(QApplication::activeModalWidget()) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsUserInput(*event)) return false;
    if (auto* widget = qobject_cast<QWidget*>(target)) return !Takes(widget->window());
    if (auto* window = qobject_cast<QWindow*>(target)) {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() == window) return !Takes(top);
      }
      return true;
    }
    return true;  // actions and shortcuts of the windows
  }

 private:
  bool Takes(const QWidget* window) const {
    if (window == m_waitWindow) return true;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal != nullptr && window == modal && modal != m_modalAtStart.data();
  }

  QWidget* m_waitWindow;
  QPointer<QWidget> m_modalAtStart;
};

// Counts a wait for WaitGoingOn while it lives.
class WaitCount {
 public:
  WaitCount() { ++g_waits; }
  ~WaitCount() { --g_waits; }
  WaitCount(const WaitCount&) = delete;
  WaitCount& operator=(const WaitCount&) = delete;
};

}  // namespace

WaitWindow::WaitWindow(const std::string& title, bool cancellable, QWidget* parent)
    : QDialog(parent), m_text(new QLabel(this)), m_moving(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(title.empty() ? QStringLiteral("Zr7Pro") : QString::fromStdString(title));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  layout->addWidget(m_moving);
  layout->addWidget(m_bar);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  m_text->setMinimumWidth(320);
  // The bar runs in thousandths: byte counts pass what an int holds.
  m_bar->setRange(0, 1000);
  m_bar->setValue(0);
  m_bar->setVisible(false);
  m_moving->setVisible(false);
  m_cancel->setVisible(cancellable);
  // A key typed into the wait (Return or Space meant for the window below)
  // must not stop a long job: "Cancel" is pressed by a click or Esc only.
  m_cancel->setAutoDefault(false);
  m_cancel->setDefault(false);
  m_cancel->setFocusPolicy(Qt::NoFocus);
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

void WaitWindow::Show(const WaitProgress& progress) {
  const QString text = QString::fromStdString(progress.text);
  if (m_text->text() != text) m_text->setText(text);
  const bool bar = progress.total > 0;
  if (bar) {
    const int64_t done = std::clamp<int64_t>(progress.done, 0, progress.total);
    m_bar->setValue(static_cast<int>(done * 1000 / progress.total));
  }
  if (m_bar->isVisibleTo(this) != bar) m_bar->setVisible(bar);
  const QString moving = QString::fromStdString(progress.moving);
  if (m_moving->text() != moving) m_moving->setText(moving);
  if (m_moving->isVisibleTo(this) == moving.isEmpty()) m_moving->setVisible(!moving.isEmpty());
}

void WaitWindow::reject() {
  if (!m_cancel->isVisibleTo(this) || !m_cancel->isEnabled()) return;
  m_cancelPressed = true;
  m_cancel->setEnabled(false);
}

bool WaitForJob(QWidget* parent, const WaitRequest& request) {
  if (request.ended()) return true;
  if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
  WaitWindow window(request.title, static_cast<bool>(request.cancel), parent);
  const auto show = [&] {
    if (request.progress) window.Show(request.progress());
  };
  show();
  const QPointer<QWidget> modalAtStart = QApplication::activeModalWidget();
  InputDropper dropper(&window);
  qApp->installEventFilter(&dropper);
  const WaitCount count;
  QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));

  bool asked = false;
  bool cancelled = false;
  const auto cancel = [&] {
    if (asked || !request.cancel) return;
    asked = true;
    cancelled = request.cancel();
  };
  QEventLoop loop;
  QTimer poll;
  QElapsedTimer since;
  since.start();
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (window.CancelPressed()) cancel();
    if (request.ended()) {
      loop.quit();
      return;
    }
    show();
    // The window comes after a moment, but never over a message that came
    // up meanwhile: it would take that message's input, and the message
    // must be answered for the wait to end.
    if (!window.isVisible() && since.elapsed() >= WaitWindow::kShowAfterMs) {
      const QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || modal == modalAtStart.data()) window.show();
    }
  });
  poll.start(20);
  loop.exec();
  // The program was told to quit while the job runs: the job is asked to
  // stop, and the wait still ends only with it (the job may use what the
  // caller holds).
  if (!request.ended()) {
    cancel();
    while (!request.ended()) QThread::msleep(10);
  }

  QApplication::restoreOverrideCursor();
  qApp->removeEventFilter(&dropper);
  window.hide();
  return !cancelled;
}

bool WaitUntil(QWidget* parent, const std::string& what, const std::function<bool()>& ready) {
  bool stopped = false;
  WaitRequest request;
  request.ended = [&] { return stopped || ready(); };
  QElapsedTimer waited;
  waited.start();
  request.progress = [&what, &waited] {
    return WaitProgress{what, 0, 0, std::to_string(waited.elapsed() / 1000) + " s waited"};
  };
  request.cancel = [&stopped] { return stopped = true; };
  return WaitForJob(parent, request);
}

bool WaitGoingOn() { return g_waits > 0; }
