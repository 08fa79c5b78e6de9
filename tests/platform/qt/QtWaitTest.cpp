// The one wait of the user-interface thread on the offscreen platform: the
// program answers while the job runs, input meant for its windows is dropped
// from the first moment, the window shows the job, and "Cancel" asks the job
// to stop without ending the wait before the job has.
#include "platform/qt/QtWait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "support/QtTestApp.h"

namespace {

// A job that can stop: the window shows its text and bytes, never lets the
// user close it but by "Cancel", and what the user clicked or typed in
// another window, before and after the window came up, never runs.
TEST(Wait, DropsInputFromTheFirstMomentAndShowsTheJob) {
  QApplication& app = TestApp();
  BusyWindow busy("Edit");
  int clicksBeforeTheWindow = -1;
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(busy.button, Qt::LeftButton);
    QTest::keyClick(busy.button, Qt::Key_Space);
    QTest::keyClick(&busy.window, Qt::Key_S, Qt::ControlModifier);
    clicksBeforeTheWindow = busy.clicks;
  });
  bool ended = false;
  int64_t done = 2;
  WaitRequest request;
  request.title = "Save Project";
  request.ended = [&] { return ended; };
  request.progress = [&] { return WaitProgress{"Writing p.Zr7", done, 8}; };
  ModalDriver driver([&](QWidget* modal) {
    auto* wait = dynamic_cast<WaitWindow*>(modal);
    if (!wait || !wait->isVisible()) return false;
    EXPECT_TRUE(WaitGoingOn());
    EXPECT_EQ(wait->windowTitle(), "Save Project");
    EXPECT_EQ(wait->TextLabel()->text(), "Writing p.Zr7");
    EXPECT_TRUE(wait->Bar()->isVisible());
    EXPECT_EQ(wait->Bar()->value(), 250);
    EXPECT_FALSE(wait->CancelButton()->isVisible());
    // Neither Escape nor the close box ends the wait of a job that cannot
    // stop.
    QTest::keyClick(wait, Qt::Key_Escape);
    wait->close();
    EXPECT_TRUE(wait->isVisible());
    QTest::mouseClick(busy.button, Qt::LeftButton);
    ended = true;
    return true;
  });
  EXPECT_TRUE(WaitForJob(&busy.window, request));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(clicksBeforeTheWindow, 0);
  EXPECT_GT(busy.ticks, 0);  // the program's timers went on
  EXPECT_FALSE(WaitGoingOn());
  app.processEvents();
  EXPECT_EQ(busy.clicks, 0);
  // Once the wait is over the window takes input again.
  QTest::mouseClick(busy.button, Qt::LeftButton);
  EXPECT_EQ(busy.clicks, 1);
}

// "Cancel" asks the job once; the wait lasts until the job has ended, and
// says whether the job took the cancel (a save past its rename does not).
TEST(Wait, CancelAsksTheJobAndTheWaitEndsWithIt) {
  TestApp();
  for (const bool takes : {true, false}) {
    SCOPED_TRACE(takes ? "the job stops" : "too late to stop");
    bool ended = false;
    int asked = 0;
    WaitRequest request;
    request.ended = [&] { return ended; };
    request.progress = [] { return WaitProgress{"Reading p.Zr7"}; };
    request.cancel = [&] {
      ++asked;
      return takes;
    };
    int steps = 0;
    ModalDriver driver([&](QWidget* modal) {
      auto* wait = dynamic_cast<WaitWindow*>(modal);
      if (!wait || !wait->isVisible()) return false;
      if (++steps == 1) {
        EXPECT_FALSE(wait->Bar()->isVisible());  // no total: no bar
        QTest::mouseClick(wait->CancelButton(), Qt::LeftButton);
        QTest::keyClick(wait, Qt::Key_Escape);
        return false;
      }
      if (asked == 0) return false;
      // Asked, and the window stays until the job has ended.
      EXPECT_FALSE(wait->CancelButton()->isEnabled());
      EXPECT_TRUE(WaitGoingOn());
      ended = true;
      return true;
    });
    EXPECT_EQ(WaitForJob(nullptr, request), !takes);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(ended);
    EXPECT_EQ(asked, 1);
  }
}

// A message that a timer of the program shows during the wait (the end of
// a background download, a damaged record met by the playback) takes its
// answer: the wait goes on after it.
TEST(Wait, AMessageShownMeanwhileTakesItsAnswer) {
  TestApp();
  BusyWindow busy("Edit");
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  QTimer::singleShot(0, [&] {
    answer = QMessageBox::question(&busy.window, "Zr7Pro", "Background download done.", QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No);
  });
  bool ended = false;
  WaitRequest request;
  request.ended = [&] { return ended; };
  request.progress = [] { return WaitProgress{"Reading p.Zr7"}; };
  request.cancel = [] { return true; };
  ModalDriver driver([&](QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
      return false;
    }
    if (answer == QMessageBox::NoButton) return false;
    ended = true;
    return true;
  });
  EXPECT_TRUE(WaitForJob(&busy.window, request));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(answer, QMessageBox::Yes);
  EXPECT_EQ(busy.clicks, 0);
}

// A message that stays unanswered past the moment the wait window would
// come up: the wait window waits for it, so the message still takes its
// answer and the wait ends with its job.
TEST(Wait, AMessageLeftOpenPastTheWaitWindowsMomentStillTakesItsAnswer) {
  TestApp();
  BusyWindow busy("Edit");
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  QTimer::singleShot(0, [&] {
    answer = QMessageBox::question(&busy.window, "Zr7Pro", "Damaged record 3 skipped.", QMessageBox::Yes | QMessageBox::No,
                                   QMessageBox::No);
  });
  // A job that takes three times as long as the window's delay.
  QElapsedTimer job;
  job.start();
  WaitRequest request;
  request.ended = [&] { return job.elapsed() > 3 * WaitWindow::kShowAfterMs; };
  request.progress = [] { return WaitProgress{"Writing p.Zr7"}; };
  request.cancel = [] { return true; };
  // The user answers once the job is over.
  ModalDriver driver(
      [&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box == nullptr || !request.ended()) return false;
        QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
        return true;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(WaitForJob(&busy.window, request));
  EXPECT_TRUE(driver.Done());
  EXPECT_EQ(answer, QMessageBox::Yes);
  EXPECT_EQ(busy.clicks, 0);
}

}  // namespace
