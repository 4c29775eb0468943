// A window that grew to show a long text (a total of 1e300 in "fixed") gives
// the width back once the text is short again.
#pragma once

#include <QObject>

class QWidget;

namespace zelvane::ui {

// Watches `window` (it becomes the watcher's parent). The width the window
// had when first shown, or that the user gave it since, is its own; a width
// the layout forced on it for its contents is not, and as soon as the
// contents need less the window returns to its own width (never below what
// they need).
class WidthGiveBack : public QObject {
 public:
  explicit WidthGiveBack(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();

  QWidget* window_;
  int own_ = 0;  // the window's own width; 0 until it is first shown
  bool fitting_ = false;
};

}  // namespace zelvane::ui
