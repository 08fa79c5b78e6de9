/*
 * Gives widget tests their shared Qt machinery. TestApp makes the single QApplication on first
 * call, and it must run before any widget exists. ModalDriver works from a 20 ms timer that fires
 * inside a modal window's own event loop, so it must be built before the call that blocks there.
 * Past its deadline it fails the test and closes windows with CloseModalWindows. The other
 * functions check for cut-off text, or act through QTest mouse and key events as a user would.
 */
#include "support/QtTestApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QWidget>

QApplication& TestApp() {
  // QApplication keeps references to argc and argv for its whole life, so they are statics rather
  // than locals.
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
  // activeModalWidget gives the topmost modal window; hiding it makes the one below active, and
  // the loop ends when none is left.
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
  // A finished driver keeps ticking until the bound runs out. With a 120 s bound and success after
  // 2 s, it stops quietly at 120 s if no modal window is open, and fails otherwise.
  if (std::chrono::steady_clock::now() < m_deadline) return;
  if (m_done && !QApplication::activeModalWidget()) {
    m_timer.stop();
    return;
  }
  // The failure is added once, but closing repeats on every later tick, so windows opened after
  // the first close are closed too.
  if (!m_timedOut) {
    m_timedOut = true;
    ADD_FAILURE() << (m_done ? "a modal window stayed open past its bound"
                             : "the modal window never became ready within its bound");
  }
  CloseModalWindows();
}

bool ShowsWholeText(QLineEdit* edit) {
  edit->end(false);
  edit->grab();  // the edit settles its scrolling when it paints
  const QRect area = edit->contentsRect();
  // This point is one pixel inside the left edge: cursor position 0 there means the first
  // character is still in view after scrolling to the end.
  return edit->cursorPositionAt(QPoint(area.left() + 1, area.center().y())) == 0;
}

bool ColumnShowsWhole(QTableWidget* table, int column, std::string* why) {
  QStyle* style = table->style();
  const int width = table->columnWidth(column);
  const auto fits = [&](const QString& text, const QFont& font, int margins) {
    // A text fits when its advance plus both margins is within the column width: 80 px of text
    // with a 4 px header margin needs 88 px. On the first misfit, why gets the text and the width.
    const bool ok = QFontMetrics(font).horizontalAdvance(text) + margins <= width;
    if (!ok && why) *why = "\"" + text.toStdString() + "\" in " + std::to_string(width) + " px";
    return ok;
  };
  const int header = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, table->horizontalHeader());
  if (const QTableWidgetItem* item = table->horizontalHeaderItem(column)) {
    if (!fits(item->text(), table->horizontalHeader()->font(), header)) return false;
  }
  // Cells keep the focus frame margin plus one pixel on each side.
  const int cell = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
  for (int r = 0; r < table->rowCount(); ++r) {
    if (const QTableWidgetItem* item = table->item(r, column)) {
      const QFont font = item->data(Qt::FontRole).isValid() ? item->font() : table->font();
      if (!fits(item->text(), font, cell)) return false;
    }
  }
  return true;
}

BusyWindow::BusyWindow(const char* buttonText) : button(new QPushButton(QString::fromUtf8(buttonText), &window)) {
  QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
  window.show();
  QObject::connect(&m_timer, &QTimer::timeout, [this] { ++ticks; });
  m_timer.start(10);
}

void ClickMenuEntry(QMenuBar* bar, const QString& title, const QString& label) {
  QAction* top = nullptr;
  for (QAction* a : bar->actions())
    if (a->text() == title) top = a;
  // A failed ASSERT_ returns from this helper only; the calling test goes on unless it checks
  // HasFatalFailure.
  ASSERT_NE(top, nullptr) << title.toStdString();
  QMenu* menu = top->menu();
  ASSERT_NE(menu, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 60000)) << title.toStdString() << " did not open";
  QAction* entry = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == label) entry = a;
  ASSERT_NE(entry, nullptr) << label.toStdString();
  ASSERT_TRUE(entry->isEnabled()) << label.toStdString();
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}


const char* GestureName(TableGesture gesture) {
  switch (gesture) {
    case TableGesture::ClickRow: return "click";
    case TableGesture::CtrlClickRow: return "Ctrl+click";
    case TableGesture::Header: return "header click";
    case TableGesture::CtrlA: return "Ctrl+A";
    case TableGesture::DragToRow: return "drag";
    case TableGesture::Down: return "Down";
  }
  return "";
}

void MakeTableGesture(QTableWidget* table, TableGesture gesture, int row) {
  // Grid row r is model row r - 1, since the header counts as row 0; row 1 gives the centre of
  // model cell (0, 1).
  const auto at = [table](int r) { return table->visualRect(table->model()->index(r - 1, 1)).center(); };
  QWidget* cells = table->viewport();
  switch (gesture) {
    case TableGesture::ClickRow:
      QTest::mouseClick(cells, Qt::LeftButton, {}, at(row));
      break;
    case TableGesture::CtrlClickRow:
      QTest::mouseClick(cells, Qt::LeftButton, Qt::ControlModifier, at(row));
      break;
    case TableGesture::Header: {
      QHeaderView* header = table->horizontalHeader();
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2));
      break;
    }
    case TableGesture::CtrlA:
      QTest::keyClick(table, Qt::Key_A, Qt::ControlModifier);
      break;
    case TableGesture::DragToRow:
      QTest::mousePress(cells, Qt::LeftButton, {}, at(1));
      QTest::mouseMove(cells, at(row));
      QTest::mouseRelease(cells, Qt::LeftButton, {}, at(row));
      break;
    case TableGesture::Down:
      QTest::keyClick(table, Qt::Key_Down);
      break;
  }
}
