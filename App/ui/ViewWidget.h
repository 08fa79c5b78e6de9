// The view's window: paints the page from a back buffer, which it draws
// again through the view (CZr7ProView::OnDraw) after an invalidation or a
// resize, shows the view's overlay on top of it, runs the view's timers and
// forwards keys, characters and mouse input to the view.
#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

#include "App/core/Zr7ProView.h"

class ViewWidget : public QWidget, public ViewHost {
 public:
  // guard runs each forwarded input and timer tick (it reports what they
  // throw); drawn, when given, runs after each drawing of the back buffer.
  ViewWidget(CZr7ProView& view, std::function<void(const std::function<void()>&)> guard,
             std::function<void()> drawn, QWidget* parent);
  ~ViewWidget() override;

  void Invalidate() override;
  DcRect ClientRect() const override;
  void UpdateBuffer() override;
  std::unique_ptr<Dc> ClientDc() override;
  void UpdateOverlay() override;
  void SetTimer(int id, int ms) override;
  void KillTimer(int id) override;

  // The back buffer as last drawn (without the overlay).
  const QImage& Buffer() const { return m_buffer; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  // Tab goes to the view (it steps time-series records), not to the next widget.
  bool focusNextPrevChild(bool next) override;

 private:
  void Redraw();
  void Forward(const std::function<void()>& input);

  CZr7ProView& m_view;
  std::function<void(const std::function<void()>&)> m_guard;
  std::function<void()> m_drawn;
  QImage m_buffer;
  bool m_dirty = true;
  bool m_drawing = false;
  std::map<int, int> m_timers;  // the view's timer id -> Qt's timer id
};
