// The minimiser's progress panel on the main window: captions, value labels
// and the affinity picture `PP`, all drawn from ProgressPanelState.
#pragma once

#include <QLabel>
#include <QWidget>

#include "state/model.h"
#include "ui/mainwindow/progress_panel.h"

namespace zelvane::ui {

// The picture: the picture's frame (75..300 by 25..70) scaled onto the widget.
class ProgressPictureWidget : public QWidget {
 public:
  ProgressPictureWidget(const ProgressPanelState& state, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {450, 90}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const ProgressPanelState& state_;
};

class ProgressWidget : public QWidget {
 public:
  ProgressWidget(const Model& model, QWidget* parent = nullptr);
  // One call of the panel: computes, then shows labels and picture.
  void ShowProgress(const ProgressReport& report);
  const ProgressPanelState& State() const { return state_; }
  ProgressPictureWidget* Picture() const { return picture_; }

 private:
  void ShowLabels();

  const Model& model_;
  ProgressPanelState state_;
  ProgressPictureWidget* picture_;
  QLabel *lblNode_, *lblTemp_, *lblPressure_, *lblCount_, *lblComponents_, *lblNorm_, *lblDJNorm_,
      *lblSteplength_, *lblConstraints_;
};

// The colour of a model colour.
QColor ToColor(Rgb c);

}  // namespace zelvane::ui
