// The view's window.
#include "App/ui/ViewWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>

#include "platform/qt/QtDc.h"

namespace {

// The Windows virtual-key code of a key (letters and digits are their
// upper-case characters there too); 0 for keys the view does not know.
int VirtualKey(int key) {
  switch (key) {
    case Qt::Key_Backspace: return Vk::Back;
    case Qt::Key_Tab: return Vk::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Vk::Return;
    case Qt::Key_Escape: return Vk::Escape;
    case Qt::Key_Home: return Vk::Home;
    case Qt::Key_Left: return Vk::Left;
    case Qt::Key_Up: return Vk::Up;
    case Qt::Key_Right: return Vk::Right;
    case Qt::Key_Down: return Vk::Down;
    case Qt::Key_Delete: return Vk::Delete;
    case Qt::Key_F11: return Vk::F11;
    default: break;
  }
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return key;
  return 0;
}

unsigned KeyState(const QMouseEvent* event) {
  return event->modifiers().testFlag(Qt::ControlModifier) ? kMkControl : 0u;
}

DcPoint ClientPoint(const QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  return {p.x(), p.y()};
}

}  // namespace

ViewWidget::ViewWidget(CZr7ProView& view, std::function<void(const std::function<void()>&)> guard,
                       std::function<void()> drawn, QWidget* parent)
    : QWidget(parent), m_view(view), m_guard(std::move(guard)), m_drawn(std::move(drawn)) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(200, 150);
  // A profile drag on the site map goes on after its button was released
  // (until a release with Ctrl): the line follows the mouse without a button.
  setMouseTracking(true);
  m_view.SetHost(this);
}

ViewWidget::~ViewWidget() { m_view.SetHost(nullptr); }

void ViewWidget::Invalidate() {
  m_dirty = true;
  if (m_drawing) {
    // Asked while the view draws: the paint under way would swallow it.
    QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection);
  } else {
    update();
  }
}

DcRect ViewWidget::ClientRect() const { return {0, 0, width(), height()}; }

void ViewWidget::Redraw() {
  if (m_buffer.size() != size()) m_buffer = QImage(size(), QImage::Format_RGB32);
  m_buffer.fill(Qt::white);
  m_dirty = false;
  m_drawing = true;
  try {
    QtDc dc(m_buffer);
    m_view.OnDraw(dc, ClientRect());
  } catch (...) {
    // A page that fails to draw leaves what it drew; painting goes on.
  }
  m_drawing = false;
  if (m_drawn) m_drawn();
}

void ViewWidget::UpdateBuffer() {
  if (m_dirty || m_buffer.size() != size()) Redraw();
}

std::unique_ptr<Dc> ViewWidget::ClientDc() {
  UpdateBuffer();
  update();
  return std::make_unique<QtDc>(m_buffer);
}

void ViewWidget::UpdateOverlay() { update(); }

void ViewWidget::SetTimer(int id, int ms) {
  KillTimer(id);
  m_timers[id] = startTimer(std::max(1, ms));
}

void ViewWidget::KillTimer(int id) {
  const auto it = m_timers.find(id);
  if (it == m_timers.end()) return;
  killTimer(it->second);
  m_timers.erase(it);
}

void ViewWidget::paintEvent(QPaintEvent*) {
  UpdateBuffer();
  QPainter painter(this);
  if (!m_view.m_bDragging) {
    painter.drawImage(0, 0, m_buffer);
    return;
  }
  // The overlay goes on a copy, so the page's pixels stay as drawn.
  QImage shown = m_buffer.copy();
  {
    QtDc dc(shown);
    m_view.DrawOverlay(dc);
  }
  painter.drawImage(0, 0, shown);
}

void ViewWidget::Forward(const std::function<void()>& input) {
  if (m_guard) {
    m_guard(input);
    return;
  }
  try {
    input();
  } catch (...) {
    // Without a guard nothing reports it; no exception leaves an event handler.
  }
}

void ViewWidget::keyPressEvent(QKeyEvent* event) {
  const int vk = VirtualKey(event->key());
  const QString text = event->text();
  Forward([&] {
    if (vk != 0) m_view.OnKeyDown(vk);
    if (!text.isEmpty()) m_view.OnChar(static_cast<int>(text.at(0).unicode()));
  });
}

void ViewWidget::mousePressEvent(QMouseEvent* event) {
  const unsigned flags = KeyState(event);
  const DcPoint p = ClientPoint(event);
  if (event->button() == Qt::LeftButton) Forward([&] { m_view.OnLButtonDown(flags, p); });
  if (event->button() == Qt::RightButton) Forward([&] { m_view.OnRButtonDown(flags, p); });
}

void ViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  const unsigned flags = KeyState(event);
  const DcPoint p = ClientPoint(event);
  // Only the left button's double click means something to the view; the
  // second press of a right double click goes nowhere, as on Windows.
  if (event->button() == Qt::LeftButton) Forward([&] { m_view.OnLButtonDblClk(flags, p); });
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event) {
  // Only a drag follows the mouse; other moves (every move, with tracking)
  // need not refresh the commands.
  if (!m_view.m_bDragging) return;
  const unsigned flags = KeyState(event);
  const DcPoint p = ClientPoint(event);
  Forward([&] { m_view.OnMouseMove(flags, p); });
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  const unsigned flags = KeyState(event);
  const DcPoint p = ClientPoint(event);
  if (event->button() == Qt::LeftButton) Forward([&] { m_view.OnLButtonUp(flags, p); });
  if (event->button() == Qt::RightButton) Forward([&] { m_view.OnRButtonUp(flags, p); });
}

void ViewWidget::timerEvent(QTimerEvent* event) {
  for (const auto& [id, qtId] : m_timers) {
    if (qtId == event->timerId()) {
      const int viewId = id;
      Forward([&] { m_view.OnTimer(viewId); });
      return;
    }
  }
  QWidget::timerEvent(event);
}

bool ViewWidget::focusNextPrevChild(bool) { return false; }
