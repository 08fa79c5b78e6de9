// The wait of the user-interface thread for a job of the box link: the
// program keeps painting and answering its timers while the job runs on the
// link's worker; input meant for the program's windows is dropped, so that
// nothing the user clicked or typed meanwhile runs once the wait is over;
// after a moment a small window names what is awaited and offers "Cancel".
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLabel;
class QPushButton;

class BoxWaitWindow : public QDialog {
 public:
  // Shown this long after the wait began, so that a quick job shows nothing.
  static constexpr int kShowAfterMs = 300;

  BoxWaitWindow(const std::string& what, QWidget* parent);

  QLabel* TextLabel() const { return m_text; }
  QPushButton* CancelButton() const { return m_cancel; }
  bool Cancelled() const { return m_cancelled; }

 protected:
  void reject() override;  // Esc and the close box cancel

 private:
  QLabel* m_text;
  QPushButton* m_cancel;
  bool m_cancelled = false;
};

// Waits until ready() holds (polled every 20 ms) or the user cancels; false
// when cancelled (also when the program's loop was told to quit meanwhile).
// The window is modal over parent (the active modal window when there is
// one).
[[nodiscard]] bool WaitWithCancel(QWidget* parent, const std::string& what, const std::function<bool()>& ready);

// True while WaitWithCancel waits: the frame's timer then tells nothing.
bool BoxWaitGoingOn();
