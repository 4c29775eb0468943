/*
 * Builds the progress panel's widgets and paints the affinity picture from the state that the
 * panel computation fills. A report passes through ProgressWidget::ShowProgress, which updates the
 * state, copies the labels into the QLabels and asks the picture to repaint. The picture widget
 * keeps only a reference to that state, so it paints whatever the latest report left there.
 */
#include "ui/mainwindow/progress_widget.h"

#include <QGridLayout>
#include <QPainter>

#include "ui/common/prompts.h"

namespace zelvane::ui {

QColor ToColor(Rgb c) { return QColor(c.r, c.g, c.b); }

namespace {
// The picture's background (the window's design: a light panel).
const QColor kPictureBackground(236, 236, 236);
}  // namespace

ProgressPictureWidget::ProgressPictureWidget(const ProgressPanelState& state, QWidget* parent)
    : QWidget(parent), state_(state) {
  setObjectName(QStringLiteral("PP"));
  setMinimumSize(450, 90);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ProgressPictureWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kPictureBackground);
  // At the fixed minimum of 450 by 90 both scales are 2, since the frame is 225 wide and 45 high.
  // The frame's y grows upwards and the widget's downwards, so Y measures from kPictureTop.
  const double sx = width() / (kPictureRight - kPictureLeft);
  const double sy = height() / (kPictureTop - kPictureBottom);
  auto X = [&](double x) { return (x - kPictureLeft) * sx; };
  auto Y = [&](double y) { return (kPictureTop - y) * sy; };
  const auto& pic = state_.picture;
  if (pic.hasBox) {
    // y2 is the upper edge in the frame, so it goes into the top-left corner; the other way round
    // the rectangle would have a negative height.
    const QRectF box(QPointF(X(pic.box.x1), Y(pic.box.y2)), QPointF(X(pic.box.x2), Y(pic.box.y1)));
    p.fillRect(box, Qt::black);
  }
  for (const PanelLine& l : pic.lines) {
    QPen pen(ToColor(l.colour));
    // The segments are horizontal, so their thickness scales with sy. Flat caps keep the ends at
    // x1 and x2; square or round ones would lengthen each segment.
    pen.setWidthF(l.width * sy);
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.drawLine(QPointF(X(l.x1), Y(l.y1)), QPointF(X(l.x2), Y(l.y2)));
  }
  QFont f = font();
  f.setPointSizeF(7);
  p.setFont(f);
  for (const PanelText& t : pic.texts) {
    p.setPen(ToColor(t.colour));
    // drawText places the baseline, so the ascent is added to make y the top of the text.
    p.drawText(QPointF(X(t.x), Y(t.y) + p.fontMetrics().ascent()), QString::fromStdString(t.text));
  }
}

ProgressWidget::ProgressWidget(const Model& model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("PictProgress"));
  setToolTip(QStringLiteral("Free energy minimization progress"));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(1);
  // Puts a caption at the given column and its value label in the next, so the pairs start at
  // columns 0, 2 and 4. The grid is installed on this widget, which becomes the parent of what is
  // added.
  auto value = [&](const char* name, const char* caption, int row, int col) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption)), row, col);
    auto* l = new QLabel;
    l->setObjectName(QString::fromUtf8(name));
    l->setMinimumWidth(90);
    grid->addWidget(l, row, col + 1);
    return l;
  };
  lblNode_ = value("lblNode", "Node:", 0, 0);
  lblTemp_ = value("lblTemp", "Temperature:", 1, 0);
  lblPressure_ = value("lblPressure", "Pressure:", 2, 0);
  lblCount_ = value("lblCount", "Count:", 0, 2);
  lblComponents_ = value("lblComponents", "Components:", 1, 2);
  lblNorm_ = value("lblNorm", "Norm:", 2, 2);
  lblDJNorm_ = value("lblDJNorm", "DJNorm:", 0, 4);
  lblSteplength_ = value("lblSteplength", "Steplength:", 1, 4);
  lblConstraints_ = value("lblConstraints", "Constraints:", 2, 4);
  lblConstraints_->setWordWrap(false);
  grid->addWidget(new QLabel(QStringLiteral("Log |affinity|:")), 3, 0, Qt::AlignTop);
  picture_ = new ProgressPictureWidget(state_, this);
  grid->addWidget(picture_, 3, 1, 1, 5, Qt::AlignLeft);
  grid->setColumnStretch(6, 1);
}

void ProgressWidget::ShowProgress(const ProgressReport& report) {
  // The qualified name is needed because the member of the same name hides the free function.
  zelvane::ui::ShowProgress(state_, report, model_.db.species.LiqComponentName);
  ShowLabels();
  // update() only schedules a paint event, so the picture changes once events are processed.
  picture_->update();
}

void ProgressWidget::ShowLabels() {
  const auto& l = state_.labels;
  auto set = [](QLabel* w, const std::string& text, Rgb colour = kBlack) {
    // A label ends its line at a break; a trailing break does not add a line.
    QString t = ShownText(text);
    while (t.endsWith(QLatin1Char('\n'))) t.chop(1);
    w->setText(t);
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, ToColor(colour));
    w->setPalette(pal);
  };
  set(lblNode_, l.lblNode);
  set(lblTemp_, l.lblTemp);
  set(lblPressure_, l.lblPressure);
  set(lblCount_, l.lblCount);
  set(lblComponents_, l.lblComponents);
  set(lblNorm_, l.lblNorm);
  set(lblDJNorm_, l.lblDJNorm, l.lblDJNormColour);
  set(lblSteplength_, l.lblSteplength);
  set(lblConstraints_, l.lblConstraints, l.lblConstraintsColour);
}

}  // namespace zelvane::ui
