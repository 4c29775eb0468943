// InflationForm: the inflation dialog ("inflation setup").
//
// Thin over the model: its boxes are NumericFields whose texts are the
// store's (FieldStore::InflationForm, refilled by UpdateInflation), the switch
// goes through SetInflateCheck and the fill buttons through SetOption, and
// every command is a function of inflation_commands.h. OK is the default
// button; Esc does nothing. Find Properties holds the busy state for its
// minimisation (the liquidus search holds it itself). Halt acts only during
// the dialog's own Find Properties and Find Liquidus T, and is disabled
// otherwise.
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/numeric_field.h"
#include "ui/common/picture_box.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/liquidus_form.h"

namespace zelvane::ui {

class InflationForm : public QWidget {
 public:
  InflationForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus,
                QWidget* parent = nullptr);

  void ShowDialog();
  // UpdateInflation and every control from the store.
  void UpdateInflation();

  void cmdFindProperties_Click();
  void cmdFindLiquidusT_Click();
  void cmdHalt_Click();
  void cmdGetBulkNode_Click();
  void Normalize_Click();
  void cmdOK_Click();

  NumericFamily& Inputs() { return *tbInput_; }
  NumericFamily& Oxides() { return *tbOxide_; }
  NumericFamily& Traces() { return *tbTrace_; }
  QPushButton* Button(const char* name) const;
  QCheckBox* Inflate() const { return chkInflate_; }
  QRadioButton* FillTop() const { return optFillTop_; }
  QRadioButton* FillCenter() const { return optFillCenter_; }
  PictureBox* Status() const { return pboxStatus_; }
  QLabel* Total() const { return lblTotal_; }
  QLabel* Entropy() const { return lblHinflate_; }
  QLabel* Density() const { return lblRhoInflate_; }

 private:
  void ShowStatus(const std::string& text);
  void SetHalting(bool on);
  void Guarded(const std::function<void()>& command);
  void ApplyBusy();

  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  LiquidusForm& liquidus_;
  NumericFamily *tbInput_, *tbOxide_, *tbTrace_;
  std::array<QLabel*, 41> LabelTrace_{};
  QCheckBox* chkInflate_;
  QRadioButton *optFillTop_, *optFillCenter_;
  QLabel *lblTotal_, *lblHinflate_, *lblRhoInflate_;
  PictureBox* pboxStatus_;
  QPushButton *cmdFindProperties_, *cmdFindLiquidusT_, *cmdHalt_, *cmdGetBulkNode_, *cmdOK_;
  bool halting_ = false;
};

}  // namespace zelvane::ui
