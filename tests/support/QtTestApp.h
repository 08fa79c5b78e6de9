// The one QApplication of a widget test program, made on first use, a
// bounded driver for the modal windows a test opens, and the colours the
// tests look for in a window's picture.
#pragma once

#include <QRgb>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>

class QApplication;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTableWidget;

QApplication& TestApp();

// Opaque colours as the picture of a window holds them.
inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kRed = 0xFFFF0000;
inline constexpr QRgb kBlue = 0xFF0000FF;

// Drives a modal window from inside its own event loop. Every 20 ms the active
// modal widget is offered to step(), which checks that the window is ready
// (its table filled, its buttons enabled) and, when it is, acts and returns
// true; until then it returns false and is offered the widget again. If step()
// has not succeeded within bound, or a modal window is still open bound after
// the driver started, the test fails and every modal window is closed, so a
// missed condition ends the modal loop instead of hanging the program.
class ModalDriver {
 public:
  explicit ModalDriver(std::function<bool(QWidget*)> step,
                       std::chrono::milliseconds bound = std::chrono::seconds(120));
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;
  ~ModalDriver();
  bool Done() const { return m_done; }
  bool TimedOut() const { return m_timedOut; }

 private:
  void Tick();

  std::function<bool(QWidget*)> m_step;
  std::chrono::steady_clock::time_point m_deadline;
  QTimer m_timer;
  bool m_done = false;
  bool m_timedOut = false;
  bool m_inStep = false;
};

// Opens a menu of a window's menu bar and clicks one of its entries, with
// the mouse as the user does. An entry that opens a modal window returns
// only when that window has closed.
void ClickMenuEntry(QMenuBar* bar, const QString& title, const QString& label);

// Closes every visible modal window (dialogs with a rejection); returns how
// many it closed.
int CloseModalWindows();

// Whether a shown edit displays its whole text: with the cursor at the end
// (where the edit scrolls to) the first character is still at the left.
bool ShowsWholeText(QLineEdit* edit);
// Whether the header and every cell of a table column read in full: their
// texts fit between the margins the style keeps (no eliding).
bool ColumnShowsWhole(QTableWidget* table, int column, std::string* why = nullptr);

// What a user does to a table, with the mouse or the keys. Rows are counted
// as the program's grids count them: the header is row 0, the first row of
// cells row 1.
enum class TableGesture {
  ClickRow,      // a click on a cell of the row
  CtrlClickRow,  // the same with Ctrl held
  Header,        // a click on the header of the third column
  CtrlA,         // Ctrl+A in the table
  DragToRow,     // the mouse pressed on row 1, moved to the row, released there
  Down,          // the Down arrow key
};
const char* GestureName(TableGesture gesture);
void MakeTableGesture(QTableWidget* table, TableGesture gesture, int row = 1);

// Another window of the program while it waits: a shown window with one
// button that counts its clicks, and a 10 ms timer of the program that
// counts its ticks (the program answers while they go up).
class BusyWindow {
 public:
  explicit BusyWindow(const char* buttonText);
  QWidget window;
  QPushButton* button = nullptr;
  int clicks = 0;
  int ticks = 0;

 private:
  QTimer m_timer;
};
