// The wait window of the box link's jobs.
#include "App/ui/BoxWaitWindow.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Counts active waits, so nested WaitWithCancel calls keep BoxWaitGoingOn true until the outermost
// one ends.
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
      // A close the window system sends counts as input; a close() made by code is let through.
      return event.spontaneous();
    default:
      return false;
  }
}

// Drops the input meant for anything but the wait window. Events are
// handled while the job runs, so input is never kept to be replayed later.
class InputDropper : public QObject {
 public:
  explicit InputDropper(QWidget* window) : m_window(window) {}

 protected:
  bool eventFilter(QObject* target, QEvent* event) override {
    if (!IsUserInput(*event)) return false;
    // Returning true drops the event; input for widgets inside the wait window passes, so Cancel
    // still works.
    if (auto* widget = qobject_cast<QWidget*>(target)) return widget->window() != m_window;
    if (auto* window = qobject_cast<QWindow*>(target)) return window != m_window->windowHandle();
    return true;  // actions and shortcuts of the other windows
  }

 private:
  QWidget* m_window;
};

}  // namespace

BoxWaitWindow::BoxWaitWindow(const std::string& what, QWidget* parent)
    : QDialog(parent), m_text(new QLabel(QString::fromStdString(what), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
  setWindowTitle(QStringLiteral("Zr7Pro"));
  setWindowModality(Qt::ApplicationModal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(m_text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  m_text->setMinimumWidth(320);
  connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// Does not close the window: it only marks the cancel, which the polling loop sees within 20 ms,
// and then the wait hides the window.
void BoxWaitWindow::reject() {
  m_cancelled = true;
  m_cancel->setEnabled(false);
}

bool WaitWithCancel(QWidget* parent, const std::string& what, const std::function<bool()>& ready) {
  // A job already finished returns at once, with no window, filter or busy cursor.
  if (ready()) return true;
  if (QWidget* modal = QApplication::activeModalWidget()) parent = modal;
  BoxWaitWindow window(what, parent);
  InputDropper dropper(&window);
  // Installed on the application object, so it sees events for every object in the program.
  qApp->installEventFilter(&dropper);
  ++g_waits;
  QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));

  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (ready() || window.Cancelled()) loop.quit();
  });
  poll.start(20);
  // Bound to the window, so if the wait ends first the timer is dropped with it and a quick job
  // shows nothing.
  QTimer::singleShot(BoxWaitWindow::kShowAfterMs, &window, [&window] { window.show(); });
  loop.exec();

  // Undoes the setup in reverse order once the loop has ended.
  QApplication::restoreOverrideCursor();
  --g_waits;
  qApp->removeEventFilter(&dropper);
  window.hide();
  // ready() is checked again: a cancel wins even if the job finished in the same moment, and a
  // loop ended by the program quitting returns false unless the job is done.
  return !window.Cancelled() && ready();
}

bool BoxWaitGoingOn() { return g_waits > 0; }
