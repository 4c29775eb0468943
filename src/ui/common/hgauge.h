// HGauge: turns a PictureBox into a horizontal progress bar. A blue bar
// grows from the left edge as the value rises and is erased back when it
// falls. Set Max and Min, then Setup, then Paint as often as needed with
// the same box. A gauge that is not set up (no Setup yet, or Max equal to
// Min) paints nothing.
#pragma once

#include <QColor>

#include "ui/common/picture_box.h"

namespace zelvane::ui {

class HGauge {
 public:
  void SetMin(long min) { min_ = min; }
  void SetMax(long max) { max_ = max; }
  // Binds the gauge to the box: user scale 0..Max - Min wide and 1 high,
  // and the box's background colour for erasing. A range that does not fit
  // a 16-bit integer raises SysError "Overflow".
  void Setup(PictureBox& pic);
  // Draws the bar up to Value (a value above the range is clipped by the box).
  void Paint(int value, PictureBox& pic);

  bool IsSetUp() const { return range_ != 0; }
  int Painted() const { return painted_; }

 private:
  long min_ = 0, max_ = 0;
  int range_ = 0;
  int height_ = 1;
  QColor background_;
  int painted_ = 0;
};

inline const QColor kGaugeBlue{0, 0, 255};

}  // namespace zelvane::ui
