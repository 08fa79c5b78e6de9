#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QWidget>

QApplication& TestApp() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's own statics may be gone by the time exit handlers
  // would run its destructor.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

int CloseModalWindows() {
  int closed = 0;
  while (QWidget* modal = QApplication::activeModalWidget()) {
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->done(QDialog::Rejected);  // ends exec() even where close() is refused
    }
    modal->hide();
    ++closed;
    if (closed > 100) break;  // a window that reopens itself: give up, the test fails anyway
  }
  return closed;
}

ModalDriver::ModalDriver(std::function<bool(QWidget*)> step, std::chrono::milliseconds bound)
    : m_step(std::move(step)), m_deadline(std::chrono::steady_clock::now() + bound) {
  QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
  m_timer.start(20);
}

ModalDriver::~ModalDriver() { m_timer.stop(); }

void ModalDriver::Tick() {
  // A step that opens a nested modal loop (a progress window) lets this timer
  // fire again inside it: the step is never re-entered, but the bound still
  // holds there.
  if (!m_done && !m_inStep) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      m_inStep = true;
      const bool done = m_step(modal);
      m_inStep = false;
      if (done) {
        m_done = true;
        return;
      }
    }
  }
  if (std::chrono::steady_clock::now() < m_deadline) return;
  if (m_done && !QApplication::activeModalWidget()) {
    m_timer.stop();
    return;
  }
  if (!m_timedOut) {
    m_timedOut = true;
    ADD_FAILURE() << (m_done ? "a modal window stayed open past its bound"
                             : "the modal window never became ready within its bound");
  }
  CloseModalWindows();
}
