/*
 * Maps a display list from user coordinates onto the pane's current pixels and paints it, and maps
 * mouse positions back to user coordinates. Painting and mouse handling read the same list through
 * display_, a borrowed pointer: the list must outlive its use here, and SetDisplay also serves to
 * schedule the repaint after the contents of the same list have changed.
 */
#include "ui/mainwindow/graph_pane.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace zelvane::ui {
namespace {

QColor ToQColor(const Rgb& c) { return QColor(c.r, c.g, c.b); }

bool Finite(const QPointF& p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

}  // namespace

GraphPane::GraphPane(QWidget* parent) : QFrame(parent) {
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  // Without tracking, Qt reports moves only while a button is held down, and mouseMoved would stay
  // silent on plain hovering.
  setMouseTracking(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void GraphPane::SetDisplay(const PaneDisplay* display) {
  display_ = display;
  update();
}

// The extents are signed, so an axis may run either way. With top 100 and bottom 0, y = 75 gives
// (75 - 100) / -100 = 0.25, a quarter of the way down. A zero or non-finite extent gives nullopt
// before the division is reached.
std::optional<QPointF> GraphPane::ToPixel(int frame, double x, double y) const {
  if (!display_ || frame >= display_->frameCount) return std::nullopt;
  const GraphFrame& f = display_->frames[frame];
  const double w = f.right - f.left, h = f.bottom - f.top;
  if (w == 0.0 || h == 0.0 || !std::isfinite(w) || !std::isfinite(h)) return std::nullopt;
  const QRectF r = contentsRect();
  return QPointF(r.left() + (x - f.left) / w * r.width(), r.top() + (y - f.top) / h * r.height());
}

std::optional<QPointF> GraphPane::ToUser(QPointF pixel) const {
  if (!display_ || display_->frameCount == 0) return std::nullopt;
  const GraphFrame& f = display_->LastFrame();
  const QRectF r = contentsRect();
  if (r.width() <= 0 || r.height() <= 0) return std::nullopt;
  return QPointF(f.left + (pixel.x() - r.left()) / r.width() * (f.right - f.left),
                 f.top + (pixel.y() - r.top()) / r.height() * (f.bottom - f.top));
}

void GraphPane::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!display_ || !display_->drawn) return;
  QPainter p(this);
  p.setClipRect(contentsRect());
  p.setRenderHint(QPainter::Antialiasing, true);
  // Boxes come first, then lines, then texts, so that later items cover earlier ones. An item with
  // a missing frame or a non-finite point is skipped and the rest is still painted.
  for (const GraphBox& b : display_->boxes) {
    const auto a = ToPixel(b.frame, b.x1, b.y1), c = ToPixel(b.frame, b.x2, b.y2);
    if (a && c && Finite(*a) && Finite(*c)) p.fillRect(QRectF(*a, *c).normalized(), ToQColor(b.colour));
  }
  QPen pen;
  pen.setCosmetic(true);
  pen.setWidth(1);
  for (const GraphLine& l : display_->lines) {
    const auto a = ToPixel(l.frame, l.x1, l.y1), c = ToPixel(l.frame, l.x2, l.y2);
    if (!a || !c || !Finite(*a) || !Finite(*c)) continue;
    pen.setColor(ToQColor(l.colour));
    p.setPen(pen);
    p.drawLine(QLineF(*a, *c));
  }
  const QFontMetricsF fm(font());
  for (const GraphText& t : display_->texts) {
    const auto a = ToPixel(t.frame, t.x, t.y);
    if (!a || !Finite(*a)) continue;
    pen.setColor(ToQColor(t.colour));
    p.setPen(pen);
    // drawText takes the baseline, so the ascent is added to bring the top of the text to its
    // point.
    p.drawText(QPointF(a->x(), a->y() + fm.ascent()), QString::fromStdString(t.text));
  }
}

void GraphPane::mouseMoveEvent(QMouseEvent* e) {
  QFrame::mouseMoveEvent(e);
  if (!mouseMoved) return;
  if (const auto u = ToUser(e->position())) mouseMoved(u->x(), u->y());
}

QImage GraphPane::Render() {
  QImage image(size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  render(&image);
  return image;
}

}  // namespace zelvane::ui
