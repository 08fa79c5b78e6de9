// The one wait of the user-interface thread, for a job that runs elsewhere
// (a project read or written on a worker thread, a job of the box link, the
// MT processing): the program keeps painting and answering its timers while
// the job runs; input meant for its windows is dropped from the first moment
// of the wait, so that nothing the user clicked or typed meanwhile reaches
// the document while the job works on it, nor runs once the wait is over
// (a message that a timer shows meanwhile takes its answer); after a
// moment a window names what is awaited, shows how far the job is and,
// where the job can stop, offers "Cancel".
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

// What the wait window shows of its job: a text, how far the job is (done
// of total, in any unit; no bar while total is 0 or less), and a line of
// what is moving (bytes, or the time waited; none when empty).
struct WaitProgress {
  std::string text;
  int64_t done = 0;
  int64_t total = 0;
  std::string moving;
};

struct WaitRequest {
  std::string title;                       // the window's title; empty: "Zr7Pro"
  std::function<bool()> ended;             // the job has ended; polled every 20 ms
  std::function<WaitProgress()> progress;  // polled on this thread as often
  // When given, the window offers "Cancel", pressed by a click on it, Esc or
  // the close box only: it is no default button and never takes the focus,
  // so that a Return or Space typed into the wait stops nothing.
  // cancel() asks the job to stop and says whether it will (false: too late,
  // the job finishes). Called once; the wait still lasts until ended().
  std::function<bool()> cancel;
};

// The window of a wait.
class WaitWindow : public QDialog {
 public:
  // Shown this long after the wait began, so that a quick job shows nothing.
  static constexpr int kShowAfterMs = 300;

  WaitWindow(const std::string& title, bool cancellable, QWidget* parent);

  QLabel* TextLabel() const { return m_text; }
  QLabel* MovingLabel() const { return m_moving; }  // hidden while nothing is said
  QProgressBar* Bar() const { return m_bar; }
  QPushButton* CancelButton() const { return m_cancel; }  // hidden when the job cannot stop
  bool CancelPressed() const { return m_cancelPressed; }

  void Show(const WaitProgress& progress);

 protected:
  void reject() override;  // Esc and the close box press "Cancel" where it is offered

 private:
  QLabel* m_text;
  QLabel* m_moving;
  QProgressBar* m_bar;
  QPushButton* m_cancel;
  bool m_cancelPressed = false;
};

// Waits until request.ended() holds; false when the job took a "Cancel" (or
// the program was told to quit meanwhile and the job took the cancel then).
// The window is modal over parent (the active modal window when there is
// one). A wait never returns before its job has ended.
[[nodiscard]] bool WaitForJob(QWidget* parent, const WaitRequest& request);

// A wait titled "Zr7Pro" that names what it awaits until ready() holds,
// with the seconds waited so far, whose "Cancel" ends it at once (the caller
// then stops the job, which must use nothing the caller holds); false when
// the user cancelled.
[[nodiscard]] bool WaitUntil(QWidget* parent, const std::string& what, const std::function<bool()>& ready);

// True while a wait goes on: what the program's timers would tell or ask
// then waits for a later tick.
bool WaitGoingOn();
