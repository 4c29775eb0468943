// The progress gauge drawn into a picture box, checked by its pixels.
#include "ui/common/hgauge.h"

#include <gtest/gtest.h>

#include <QImage>

#include "state/sys_error.h"

namespace zelvane::ui {
namespace {

// Whether the pixel at a fraction of the box's width (middle height) is the gauge's blue.
bool BlueAt(PictureBox& box, double fraction) {
  const QImage img = box.grab().toImage();
  const int x = static_cast<int>(fraction * img.width());
  return QColor(img.pixel(x, img.height() / 2)) == kGaugeBlue;
}

TEST(HGaugeTest, BarGrowsAndIsErasedBack) {
  PictureBox box;
  box.resize(200, 24);
  HGauge g;
  g.SetMax(10);
  g.SetMin(0);
  g.Setup(box);
  g.Paint(4, box);
  g.Paint(7, box);
  EXPECT_TRUE(BlueAt(box, 0.01));
  EXPECT_TRUE(BlueAt(box, 0.69));
  EXPECT_FALSE(BlueAt(box, 0.71));
  g.Paint(3, box);
  EXPECT_TRUE(BlueAt(box, 0.29));
  EXPECT_FALSE(BlueAt(box, 0.31));
  EXPECT_FALSE(BlueAt(box, 0.69));
  EXPECT_EQ(QColor(box.grab().toImage().pixel(100, 12)), box.BackColor());
  // The same value again changes nothing.
  const QImage before = box.grab().toImage();
  g.Paint(3, box);
  EXPECT_EQ(box.grab().toImage(), before);
  // Resizing keeps the bar at its share of the box.
  box.resize(400, 30);
  EXPECT_TRUE(BlueAt(box, 0.29));
  EXPECT_FALSE(BlueAt(box, 0.31));
}

TEST(HGaugeTest, UnsetGaugeDoesNothing) {
  PictureBox box;
  box.resize(100, 20);
  const QImage blank = box.grab().toImage();
  HGauge g;
  g.Paint(5, box);  // never set up
  EXPECT_EQ(box.grab().toImage(), blank);
  g.SetMax(4);
  g.SetMin(4);
  g.Setup(box);  // an empty range
  EXPECT_FALSE(g.IsSetUp());
  g.Paint(2, box);
  EXPECT_EQ(box.grab().toImage(), blank);
  g.SetMax(100000);
  g.SetMin(0);
  EXPECT_THROW(g.Setup(box), SysError);  // beyond a 16-bit range
}

TEST(HGaugeTest, StatusTextIsKeptOnceAndClearedWithTheBar) {
  PictureBox box;
  box.resize(200, 24);
  HGauge g;
  g.SetMax(10);
  g.SetMin(0);
  g.Setup(box);
  g.Paint(5, box);
  box.Print(QStringLiteral(" Finding liquidus temperature..."));
  box.Print(QStringLiteral(" Finding liquidus temperature..."));
  EXPECT_EQ(box.Text(), QStringLiteral(" Finding liquidus temperature..."));
  box.Cls();
  EXPECT_TRUE(box.Text().isEmpty());
  EXPECT_FALSE(BlueAt(box, 0.2));
}

}  // namespace
}  // namespace zelvane::ui
