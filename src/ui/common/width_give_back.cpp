#include "ui/common/width_give_back.h"

#include <QEvent>
#include <QLayout>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>

namespace zelvane::ui {

WidthGiveBack::WidthGiveBack(QWidget* window) : QObject(window), window_(window) {
  window_->installEventFilter(this);
}

bool WidthGiveBack::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
      if (own_ == 0) own_ = window_->width();
      break;
    case QEvent::Resize:
      if (!fitting_ && own_ > 0 && window_->isVisible()) {
        // The layout widens the window to its new minimum; any other width
        // is the user's.
        const int width = static_cast<QResizeEvent*>(event)->size().width();
        if (width > window_->minimumWidth() || width < own_) own_ = width;
      }
      break;
    case QEvent::LayoutRequest:
      Fit();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void WidthGiveBack::Fit() {
  if (own_ <= 0 || !window_->isVisible()) return;
  // The window's minimum follows its contents once the layout is brought up
  // to date.
  if (QLayout* layout = window_->layout()) layout->activate();
  const int target = std::max(own_, window_->minimumWidth());
  if (window_->width() <= target) return;
  fitting_ = true;
  window_->resize(target, window_->height());
  fitting_ = false;
}

}  // namespace zelvane::ui
