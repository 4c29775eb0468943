/*
 * Keeps boxes and texts in a list and replays it in order at each paint, so later items cover
 * earlier ones. The drawing calls change the list or the scale and request a repaint; since the
 * scale is applied only while painting, a new one also moves boxes already kept.
 */
#include "ui/common/picture_box.h"

#include <QPainter>

namespace zelvane::ui {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent), back_(Qt::white) {
  // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
  // widget before drawing.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumHeight(20);
}

void PictureBox::SetScale(double left, double top, double width, double height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  update();
}

void PictureBox::SetBackColor(const QColor& c) {
  back_ = c;
  update();
}

void PictureBox::Cls() {
  items_.clear();
  update();
}

void PictureBox::FillBox(double x1, double y1, double x2, double y2, const QColor& color) {
  const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
  if (box.width() == 0.0 || box.height() == 0.0) return;
  items_.push_back({false, box, color, {}});
  update();
}

void PictureBox::Print(const QString& text) {
  // Only the last item is compared: the same text printed after a box is kept again, to be painted
  // over it.
  if (!items_.empty() && items_.back().text && items_.back().line == text) return;
  items_.push_back({true, {}, {}, text});
  update();
}

QString PictureBox::Text() const {
  for (auto it = items_.rbegin(); it != items_.rend(); ++it)
    if (it->text) return it->line;
  return {};
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), back_);
  // A zero extent falls back to a factor of 1 instead of dividing by zero. With an extent of 100
  // on a widget 360 pixels wide the factor is 3.6.
  const double sx = width_ != 0.0 ? width() / width_ : 1.0;
  const double sy = height_ != 0.0 ? height() / height_ : 1.0;
  for (const Item& item : items_) {
    if (item.text) {
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(QPointF(2, p.fontMetrics().ascent() + 1), item.line);
    } else {
      const QRectF r((item.box.left() - left_) * sx, (item.box.top() - top_) * sy, item.box.width() * sx,
                     item.box.height() * sy);
      p.fillRect(r, item.color);
    }
  }
}

}  // namespace zelvane::ui
