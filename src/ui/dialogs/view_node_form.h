// The "View Node" window: the node viewer and editor of one node of the
// column (what it shows and the checks are in view_node_editor.h). Modeless
// and single-instance; OK hides it and Esc clicks OK; there is no default
// button, so Enter reaches the boxes. Refresh() is the host's
// RefreshNodeViewer. The liquid normalisation evaluates the liquid model and
// is not offered while a calculation goes on.
#pragma once

#include <QWidget>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/numeric_field.h"
#include "ui/dialogs/view_node_editor.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace zelvane::ui {

class ViewNodeForm : public QWidget {
 public:
  ViewNodeForm(Model& model, Prompts& prompts, BusyState& busy, QWidget* parent = nullptr);

  // Rewrites every field from the model.
  void Refresh();

  ViewNodeEditor& editor() { return editor_; }
  NumericField* Misc(int i) const { return misc_->Box(i); }
  NumericField* Oxide(int i) const { return oxide_->Box(i); }
  NumericField* Trace(int i) const { return trace_->Box(i); }
  NumericField* Gas(int k) const { return gas_->Box(k); }
  NumericField* Phase(int j) const { return phase_->Box(10 - j); }
  QLabel* PhaseLabel(int j) const { return phaseLabel_[static_cast<std::size_t>(j)]; }
  QLabel* GasLabel(int k) const { return gasLabel_[static_cast<std::size_t>(k)]; }
  QLabel* OxideTotal() const { return oxideTotal_; }
  QLabel* PhaseTotal() const { return phaseTotal_; }
  QLabel* GasTotal() const { return gasTotal_; }
  QRadioButton* ViewButton(NodeView v) const { return views_[static_cast<std::size_t>(v)]; }
  QPushButton* Button(const char* name) const;

 private:
  void Guard(const std::function<void()>& f);

  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  ViewNodeEditor editor_;
  NumericFamily* misc_;
  NumericFamily* oxide_;
  NumericFamily* trace_;
  NumericFamily* gas_;
  NumericFamily* phase_;  // index 10 - j, so that Enter runs down the column to the gas mass
  std::array<QLabel*, 11> phaseLabel_{};
  std::array<QLabel*, 7> gasLabel_{};
  std::array<QLabel*, 41> traceLabel_{};
  std::array<QRadioButton*, 4> views_{};
  QLabel* oxideTotal_;
  QLabel* phaseTotal_;
  QLabel* gasTotal_;
  QPushButton* normalize_;
  QPushButton* interpolate_;
  QPushButton* useNext_;
  QPushButton* usePrevious_;
};

}  // namespace zelvane::ui
