// GraphPane: one profile pane of the main window. It paints a display list
// computed elsewhere (driver/graph_display.h): the list is in the pane's
// user coordinates, which the pane maps onto whatever size it has, so a
// resize repaints without recomputing. Lines are antialiased one-pixel
// cosmetic pens; texts are placed with their top-left corner at their user
// point and keep their natural size.
#pragma once

#include <QFrame>
#include <functional>
#include <optional>

#include "driver/graph_display.h"

namespace zelvane::ui {

class GraphPane : public QFrame {
 public:
  explicit GraphPane(QWidget* parent = nullptr);

  // The list to paint (owned by the caller; nullptr: white only). Repaints.
  void SetDisplay(const PaneDisplay* display);
  const PaneDisplay* Display() const { return display_; }

  // The pixel of a user point in frame `frame`, and the user point (last
  // frame) of a pixel; nullopt without a frame of some extent.
  std::optional<QPointF> ToPixel(int frame, double x, double y) const;
  std::optional<QPointF> ToUser(QPointF pixel) const;

  // Called with the user point under the mouse while it moves over the pane.
  std::function<void(double x, double y)> mouseMoved;

  // Paints the pane into an image of its current size (for tests).
  QImage Render();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;

 private:
  const PaneDisplay* display_ = nullptr;
};

}  // namespace zelvane::ui
