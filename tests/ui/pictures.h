// Pictures of what a user sees, for the window tests: a message box as the
// program shows it over its window, rendered with that window into one
// picture, saved and read back, and the checks of what the user must see in
// it: the box's text whole and not clipped, the box on the screen, and ink
// where the text stands. The pictures go to a temporary folder, or, to look
// at them, to the folder ZELVANE_RENDER_DIR names.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "recording_prompts.h"
#include "ui/common/picture_box.h"
#include "ui/common/prompts.h"

namespace zelvane::ui::testing {

// Whether a label shows its whole text in the room its window gives it.
inline ::testing::AssertionResult ShowsWholeText(const QLabel& label) {
  const QSize room = label.contentsRect().size();
  if (label.wordWrap()
          ? label.heightForWidth(label.width()) > label.height()
          : label.sizeHint().width() > label.width() || label.sizeHint().height() > label.height())
    return ::testing::AssertionFailure()
           << "\"" << label.text().toStdString() << "\" clipped: " << label.sizeHint().width() << " x "
           << label.sizeHint().height() << " wanted, " << room.width() << " x " << room.height() << " given";
  return ::testing::AssertionSuccess();
}

// Whether a status line shows the whole of the line printed last.
inline ::testing::AssertionResult ShowsWholeText(const PictureBox& status) {
  const int wanted = QFontMetrics(status.font()).horizontalAdvance(status.Text()) + 2;  // drawn from x = 2
  if (wanted > status.width())
    return ::testing::AssertionFailure() << "\"" << status.Text().toStdString() << "\" clipped: " << wanted
                                         << " pixels wanted, " << status.width() << " given";
  return ::testing::AssertionSuccess();
}

// Whether an area of a picture holds ink: some pixels far from the colour
// most of the area has (text on its background), not one flat colour.
inline ::testing::AssertionResult HoldsInk(const QImage& picture, const QRect& area) {
  const QRect r = area.intersected(picture.rect());
  if (r.isEmpty()) return ::testing::AssertionFailure() << "the area lies outside the picture";
  const QRgb background = picture.pixel(r.topLeft());
  int ink = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (std::abs(qGray(picture.pixel(x, y)) - qGray(background)) > 96) ++ink;
  if (ink < 20) return ::testing::AssertionFailure() << ink << " pixels of ink in the area";
  return ::testing::AssertionSuccess();
}

// The folder the pictures go to, and the pictures themselves.
class Pictures {
 public:
  Pictures() {
    const QString kept = qEnvironmentVariable("ZELVANE_RENDER_DIR");
    folder_ = kept.isEmpty() ? temporary_.path() : kept;
  }

  // Window `under` with `over` (a window standing over it, or null) where
  // they stand on the screen, saved as <name>.png and read back.
  QImage Save(const QString& name, QWidget& under, QWidget* over = nullptr) {
    QRect area = under.geometry();
    if (over) area = area.united(over->geometry());
    QImage picture(area.size(), QImage::Format_RGB32);
    picture.fill(Qt::darkGray);
    {
      QPainter p(&picture);
      p.drawPixmap(under.geometry().topLeft() - area.topLeft(), under.grab());
      if (over) p.drawPixmap(over->geometry().topLeft() - area.topLeft(), over->grab());
    }
    const QString file = QDir(folder_).filePath(name + QStringLiteral(".png"));
    EXPECT_TRUE(picture.save(file)) << file.toStdString();
    origin_ = area.topLeft();
    return QImage(file);
  }

  // Where a widget stands in the last picture saved.
  QRect InPicture(const QWidget& w) const { return QRect(w.mapToGlobal(QPoint(0, 0)) - origin_, w.size()); }

  // A message box as the program shows it for `b` over its window: shown,
  // saved with that window as <name>.png, and checked for what the user
  // must see. `expectedParent` is the window it must stand over.
  void ExpectBoxSeen(const RecordingPrompts::Box& b, QWidget* expectedParent, const QString& name) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_EQ(b.parent, expectedParent);
    const PromptButtons buttons = b.kind == QStringLiteral("yesno")      ? PromptButtons::YesNo
                                  : b.kind == QStringLiteral("okcancel") ? PromptButtons::OkCancel
                                                                         : PromptButtons::Ok;
    const std::unique_ptr<QMessageBox> box = NewPromptBox(b.parent, b.text, b.icon, b.title, buttons);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    QApplication::processEvents();
    const QImage picture = b.parent ? Save(name, *b.parent->window(), box.get()) : Save(name, *box);
    ASSERT_FALSE(picture.isNull());
    // The refusal's own text, whole, on a box that the screen holds.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString(b.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(ShowsWholeText(*label));
    EXPECT_TRUE(box->rect().contains(QRect(label->mapTo(box.get(), QPoint(0, 0)), label->size())));
    EXPECT_TRUE(box->screen()->geometry().contains(box->geometry()))
        << "the box " << box->width() << " x " << box->height() << " wide and high";
    EXPECT_TRUE(HoldsInk(picture, InPicture(*label)));
    box->close();
  }

 private:
  QTemporaryDir temporary_;
  QString folder_;
  QPoint origin_;
};

}  // namespace zelvane::ui::testing
