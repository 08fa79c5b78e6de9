// Toolbar button images: simple line drawings on a 16 x 16 grid, scaled.
#include "App/ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

#include "App/core/CommandIds.h"

namespace {

// Draws one 16-unit picture at 16, 24 and 32 pixels into one icon so Qt can pick the size nearest
// the toolbar's. The scale maps the grid onto each pixmap: at 24 pixels the factor is 1.5, so the
// point (8, 8) lands on (12, 12).
QIcon Draw(const std::function<void(QPainter&)>& paint) {
  QIcon icon;
  for (int size : {16, 24, 32}) {
    QPixmap pixmap(size, size);
    // A new QPixmap's content is undefined, so it is cleared first; otherwise the area around the
    // drawing would not be transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    paint(p);
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

// Draw runs each lambda before it returns, so the local colours captured by reference are still
// alive when they are used.
QIcon ToolbarIcon(int id) {
  const QColor ink(40, 40, 40);
  const QColor blue(30, 90, 200);
  switch (id) {
    case Cmd::MouseEdit:  // a pencil
      return Draw([&](QPainter& p) {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(240, 200, 60));
        p.drawPolygon(QPolygonF({{3, 13}, {4, 10}, {11, 3}, {13, 5}, {6, 12}}));
        p.drawLine(QPointF(10, 4), QPointF(12, 6));
      });
    case Cmd::PrevStation:  // arrow to the left
      return Draw([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        // The arrow's tip is at x 2. The head spans y 3 to 13 at x 8, and the shaft runs from x 8
        // to 14 between y 6 and 10; the right arrow mirrors these x values.
        p.drawPolygon(QPolygonF({{2, 8}, {8, 3}, {8, 6}, {14, 6}, {14, 10}, {8, 10}, {8, 13}}));
      });
    case Cmd::NextStation:  // arrow to the right
      return Draw([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(blue);
        p.drawPolygon(QPolygonF({{14, 8}, {8, 3}, {8, 6}, {2, 6}, {2, 10}, {8, 10}, {8, 13}}));
      });
    case Cmd::PlayTs:  // play triangle
      return Draw([&](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 150, 60));
        p.drawPolygon(QPolygonF({{4, 2}, {13, 8}, {4, 14}}));
      });
    case Cmd::ToggleEnable:  // a point crossed out
      return Draw([&](QPainter& p) {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(QPointF(8, 8), 3.5, 3.5);
        p.drawLine(QPointF(3, 13), QPointF(13, 3));
      });
    case Cmd::SwitchDisplay:  // two pages
      return Draw([&](QPainter& p) {
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(2, 2, 8, 9));
        p.setBrush(QColor(200, 220, 250));
        p.drawRect(QRectF(6, 5, 8, 9));
      });
    default:
      break;
  }
  // Ids without a picture fall through to a null QIcon, so the button shows its text or nothing.
  return {};
}
