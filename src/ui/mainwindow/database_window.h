// The database window: the first window the user sees. It shows the
// program's picture and its version while the start-up builds the tables;
// its OK button (enabled once the tables are built) shows the main window
// and closes the database window for good.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace zelvane::ui {

class DatabaseWindow : public QWidget {
 public:
  explicit DatabaseWindow(const QString& versionText, QWidget* parent = nullptr);
  QPushButton* OkButton() const { return cmndOK_; }
  // Called by OK before the window closes.
  std::function<void()> onOk;

 protected:
  void keyPressEvent(QKeyEvent* e) override;

 private:
  QLabel* Label1_;
  QPushButton* cmndOK_;
};

// The picture of the database window (575 x 393): a crystal pile with melt
// percolating through it and magma above.
class DatabasePicture : public QWidget {
 public:
  explicit DatabasePicture(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {575, 393}; }

 protected:
  void paintEvent(QPaintEvent*) override;
};

}  // namespace zelvane::ui
