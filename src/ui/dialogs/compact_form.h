// The compaction dialog " Setup Compaction Parameters": seven boxes, two
// switches and the three characteristic scales, bound to the store's
// CompactForm fields (the checks are in settings_rules.h). Modeless; no
// default and no cancel button, so Enter moves through the boxes (after box
// 6 to box 1). OK hides the window and rewrites the setup file.
#pragma once

#include <QWidget>
#include <functional>

#include "state/model.h"
#include "ui/common/numeric_field.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace zelvane::ui {

class CompactForm : public QWidget {
 public:
  CompactForm(Model& model, Prompts& prompts, QWidget* parent = nullptr);

  // Shows the store's texts, switches and scales.
  void Refresh();

  NumericField* Box(int index) const { return boxes_->Box(index); }
  QLabel* LengthScale() const { return length_; }
  QLabel* TimeScale() const { return time_; }
  QLabel* Velocity() const { return velocity_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* ParvellButton() const { return parvell_; }

 private:
  void cmdOK_Click();
  void cmdParvell_Click();

  Model& m_;
  Prompts& prompts_;
  NumericFamily* boxes_;
  QCheckBox* constantVis_;
  QCheckBox* constantRho_;
  QLabel* length_;
  QLabel* time_;
  QLabel* velocity_;
  QPushButton* parvell_;
  QPushButton* ok_;
};

}  // namespace zelvane::ui
