// PictureBox: a box the program draws into, kept drawn (filled boxes in a
// user scale, one-line texts at the top left), as the dialogs' status lines
// and the liquidus search's gauge use it.
//
// The drawing is kept as the list of what was drawn since the last Cls and
// painted again at the widget's size, so it survives resizing. A filled box
// of no area changes nothing and is not kept, and printing the text the box
// shows already is not kept twice, so a search that prints its status once
// per pass keeps a short list.
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

namespace zelvane::ui {

class PictureBox : public QWidget {
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  // The user scale: the top left corner and the extent.
  void SetScale(double left, double top, double width, double height);
  QColor BackColor() const { return back_; }
  void SetBackColor(const QColor& c);

  // Clears the drawing.
  void Cls();
  // A filled box between two corners in user coordinates.
  void FillBox(double x1, double y1, double x2, double y2, const QColor& color);
  // One line of text at the top left.
  void Print(const QString& text);
  // The text printed last since the last Cls (empty when none).
  QString Text() const;

  QSize sizeHint() const override { return {360, 24}; }
  QSize minimumSizeHint() const override { return {120, 20}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  struct Item {
    bool text = false;
    QRectF box;  // user coordinates
    QColor color;
    QString line;
  };
  QColor back_;
  double left_ = 0.0, top_ = 0.0, width_ = 1.0, height_ = 1.0;
  std::vector<Item> items_;
};

}  // namespace zelvane::ui
