// The graph area of the main window: four profile panes side by side, each
// with its graph-type selector above it and its two limit boxes and its
// autoscale box under it, and the oxide and trace-element selectors and the
// tick label shared by all panes.
//
// The controls are bound to the field store (MainFormFields: GraphSelect,
// comboOxideSelect, comboTraceSelect, tbInput, chkAutoScale, lblTick); the
// redraw (`PlotResults`) computes the four display lists through the
// GUI-free GraphPlotter and hands them to the panes. A selector acts when it
// loses the focus (a choice from its list or typed text alike); a limit box
// is checked on Enter or when it loses the focus (ValidateScaleInput) and
// redraws when its pane has no autoscale.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>

#include "driver/graph_display.h"
#include "state/model.h"
#include "ui/common/numeric_field.h"
#include "ui/common/prompts.h"
#include "ui/mainwindow/graph_pane.h"

namespace zelvane::ui {

// The least width of a limit box that shows its widest usual text whole: a
// negative limit in "scientific" ("-1.14E-02") or a negative four-digit one
// in "fixed", with the box's frame and margins.
int LimitBoxMinimumWidth(const QLineEdit& box);

class GraphPanel : public QWidget {
 public:
  GraphPanel(Model& model, Prompts& prompts, QWidget* parent = nullptr);

  GraphPane* Pane(int i) const { return panes_.at(i - 1); }
  QComboBox* GraphSelect(int i) const { return graphSelect_.at(i - 1); }
  QComboBox* OxideSelect() const { return comboOxideSelect_; }
  QComboBox* TraceSelect() const { return comboTraceSelect_; }
  NumericField* LimitBox(int index) const { return limits_->Box(index); }
  QCheckBox* AutoScale(int i) const { return autoScale_.at(i - 1); }
  QLabel* TickLabel() const { return lblTick_; }
  const GraphPlotter& Plotter() const { return plotter_; }

  // MainForm.PlotResults: the limit boxes' texts as they stand go to the
  // store, the four panes are recomputed and repainted, and the limit boxes
  // and the tick label show what the redraw wrote back.
  void PlotResults();
  // Shows the store's selections, autoscale states, limits and tick label;
  // a selector or limit box that has the focus keeps the text being typed.
  void RefreshSelections();

  // MainForm.ValidateScaleInput(Index, Key): the check of limit box Index
  // (1..8); Key 13 for Enter, 0 for a loss of focus; true when accepted.
  bool ValidateScaleInput(int index, int key);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A selector lost the focus: its text goes to the store, then a redraw.
  void SelectorLostFocus(QComboBox* box);
  void ShowReadout(int pane, double x, double y);

  Model& m_;
  Prompts& prompts_;
  GraphPlotter plotter_;
  NumericFamily* limits_;
  std::array<GraphPane*, 4> panes_{};
  std::array<QComboBox*, 4> graphSelect_{};
  std::array<QCheckBox*, 4> autoScale_{};
  QComboBox *comboOxideSelect_, *comboTraceSelect_;
  QLabel* lblTick_;
};

}  // namespace zelvane::ui
