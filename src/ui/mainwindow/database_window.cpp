/*
 * Paints a picture from code alone and puts it in a start-up window with a version line and an OK
 * button. The picture is built back to front on a fixed 575 x 393 canvas, and the absolute
 * coordinates in the paint code depend on that size. The window starts with OK disabled; once a
 * caller enables the button through OkButton(), a click or the Enter key runs onOk, hides the
 * window and schedules its deletion.
 */
#include "ui/mainwindow/database_window.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QVBoxLayout>

namespace zelvane::ui {

DatabasePicture::DatabasePicture(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Picture"));
  setFixedSize(575, 393);
}

void DatabasePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // Magma above, glowing from the hot bottom.
  QLinearGradient magma(r.topLeft(), r.bottomLeft());
  magma.setColorAt(0.0, QColor(40, 10, 10));
  magma.setColorAt(0.55, QColor(170, 45, 10));
  magma.setColorAt(1.0, QColor(250, 150, 30));
  p.fillRect(r, magma);

  // The crystal pile: tabular crystals packed in the lower part, drawn from a
  // fixed seed so the picture never changes.
  QRandomGenerator rng(7031);
  // Crystal centres fall between 244 and 387 (250 - 6 plus 0 to 143), so the pile has an uneven
  // upper edge.
  const double pileTop = 250;
  for (int i = 0; i < 420; ++i) {
    const double x = rng.bounded(575.0);
    const double y = pileTop + rng.bounded(393.0 - pileTop) - 6;
    const double w = 10 + rng.bounded(22.0), h = 4 + rng.bounded(7.0);
    const double angle = rng.bounded(180.0);
    // shade runs from 40 to 109, which keeps the derived green (65 to 134) and blue (30 to 99)
    // within the 0 to 255 that QColor accepts.
    const int shade = 40 + static_cast<int>(rng.bounded(70.0));
    // translate and rotate add up on the painter; without save and restore the next crystal would
    // start from this one's position and angle.
    p.save();
    p.translate(x, y);
    p.rotate(angle);
    p.setPen(QPen(QColor(20, 25, 20), 0.8));
    p.setBrush(QColor(shade, shade + 25, shade - 10));
    p.drawRect(QRectF(-w / 2, -h / 2, w, h));
    p.restore();
  }
  // Melt rising through the pile.
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 60; ++i) {
    const double x = rng.bounded(575.0), y = pileTop - 20 + rng.bounded(150.0);
    const double s = 2 + rng.bounded(4.0);
    p.setBrush(QColor(255, 190 + static_cast<int>(rng.bounded(50.0)), 60, 180));
    p.drawEllipse(QPointF(x, y), s, s * 1.6);
  }
  // The node grid of the model column on the left.
  p.setPen(QPen(QColor(255, 235, 200, 200), 1.2));
  p.setBrush(Qt::NoBrush);
  for (int k = 0; k < 6; ++k) p.drawRect(QRectF(34, 198 + k * 32, 46, 32));
  p.setPen(QPen(QColor(255, 255, 255, 220), 2, Qt::DashLine));
  p.drawLine(QPointF(20, pileTop), QPointF(94, pileTop));

  // Title.
  QFont title(QStringLiteral("DejaVu Serif"));
  title.setPixelSize(64);
  title.setBold(true);
  p.setFont(title);
  p.setPen(QColor(0, 0, 0, 120));
  // The translucent dark copy, 3 pixels right and down, goes first so that the light title covers
  // it and leaves a shadow.
  p.drawText(QRectF(3, 53, 575, 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Zelvane"));
  p.setPen(QColor(255, 240, 215));
  p.drawText(QRectF(0, 50, 575, 90), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Zelvane"));
  QFont sub(QStringLiteral("DejaVu Sans"));
  sub.setPixelSize(16);
  p.setFont(sub);
  p.drawText(QRectF(0, 135, 575, 30), Qt::AlignHCenter,
             QStringLiteral("Melt infiltration and reaction in a crystal pile"));
  sub.setPixelSize(13);
  p.setFont(sub);
  p.drawText(QRectF(0, 160, 575, 30), Qt::AlignHCenter,
             QStringLiteral("Gibbs free-energy minimisation with a built-in thermodynamic database"));
}

DatabaseWindow::DatabaseWindow(const QString& versionText, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoadDatabase"));
  setWindowTitle(QStringLiteral("Zelvane"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(new DatabasePicture);
  auto* row = new QHBoxLayout;
  Label1_ = new QLabel(QStringLiteral("Version ") + versionText);
  Label1_->setObjectName(QStringLiteral("Label1"));
  QFont f(QStringLiteral("Arial"));
  f.setPointSize(11);
  Label1_->setFont(f);
  auto* loading = new QLabel(QStringLiteral("Built-in thermodynamic database"));
  loading->setObjectName(QStringLiteral("Label2"));
  cmndOK_ = new QPushButton(QStringLiteral("&OK"));
  cmndOK_->setObjectName(QStringLiteral("cmndOK"));
  cmndOK_->setEnabled(false);
  cmndOK_->setDefault(true);
  row->addWidget(Label1_);
  row->addSpacing(16);
  row->addWidget(loading);
  row->addStretch(1);
  row->addWidget(cmndOK_);
  v->addLayout(row);
  // onOk runs while the window still exists. deleteLater puts the deletion off until control is
  // back in the event loop, because the button whose signal is being handled is a child of this
  // window.
  connect(cmndOK_, &QPushButton::clicked, this, [this] {
    if (onOk) onOk();
    hide();
    deleteLater();
  });
  setFixedSize(sizeHint());
}

// A default button receives Enter by itself only inside a QDialog, and this is a plain QWidget, so
// Return and keypad Enter are handled here. While OK is disabled the key goes to the base class
// and nothing is clicked.
void DatabaseWindow::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cmndOK_->isEnabled()) {
    cmndOK_->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

}  // namespace zelvane::ui
