/*
 * Repaints only the strip between the last painted value and the new one, with painted_ carrying
 * the former between calls.
 */
#include "ui/common/hgauge.h"

#include "state/sys_error.h"

namespace zelvane::ui {

void HGauge::Setup(PictureBox& pic) {
  range_ = CInt(static_cast<double>(max_) - static_cast<double>(min_));
  height_ = 1;
  if (range_ == 0) return;  // not set up: Paint does nothing
  pic.SetScale(0, 0, range_, height_);
  background_ = pic.BackColor();
}

void HGauge::Paint(int value, PictureBox& pic) {
  if (range_ == 0) return;
  // From 30, a value of 50 fills 30 to 50 blue; 20 next erases 20 to 50.
  if (value >= painted_) {
    pic.FillBox(painted_, 0, value, height_, kGaugeBlue);
  } else {
    pic.FillBox(value, 0, painted_, height_, background_);
  }
  painted_ = value;
}

}  // namespace zelvane::ui
