// InfiltrantForm: the infiltrant dialog (" Setup Infiltrant Liquid").
//
// Thin over the model: its boxes are NumericFields bound to
// m.settings.infiltration, the source buttons go through SetOption, and
// every command is a function of infiltrant_commands.h. OK is the default
// button; Esc does nothing. Find 1st node liquid holds the busy state for
// its minimisation (the liquidus search holds it itself); the Find commands
// and OK are disabled while any calculation goes on. Halt acts only during
// the dialog's own Find 1st node liquid and Find Liquidus T, and is
// disabled otherwise.
#pragma once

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

class InfiltrantForm : public QWidget {
 public:
  InfiltrantForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus,
                 QWidget* parent = nullptr);

  // The main window's Setup Infiltrant: refill, then show.
  void ShowDialog();
  // UpdateInfiltrant and every control from the record.
  void UpdateInfiltrant();

  void cmdFindProperties_Click();
  void cdFindLiquid_Click();
  void cmdFindLiquidusT_Click();
  void cmdHalt_Click();
  void NormalizeInfiltrant_Click();
  void cmdOK_Click();

  NumericFamily& Flux() { return *txtbxFluxRate_; }
  NumericFamily& Temperature() { return *txtbxTInfiltrant_; }
  NumericFamily& Oxides() { return *txtbxOxideInfiltrant_; }
  NumericFamily& Traces() { return *txtbxTraceLiquid_; }
  QPushButton* Button(const char* name) const;
  QRadioButton* UseFirstLiq() const { return optionUseFirstLiq_; }
  QRadioButton* UseListed() const { return optionUseListed_; }
  PictureBox* Status() const { return pboxStatus_; }
  QLabel* Total() const { return lblTotal_; }
  QLabel* Entropy() const { return lblHinfiltrant_; }
  QLabel* Density() const { return lblRhoInfiltrant_; }

 private:
  void ShowStatus(const std::string& text);
  void Guarded(const std::function<void()>& command);
  void ApplyBusy();
  void ShowSource();
  // Halt is enabled, and acts, only while Find 1st node liquid or Find
  // Liquidus T of this dialog runs.
  void SetHalting(bool on);

  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  LiquidusForm& liquidus_;
  NumericFamily *txtbxFluxRate_, *txtbxTInfiltrant_, *txtbxOxideInfiltrant_, *txtbxTraceLiquid_;
  std::array<QLabel*, 41> LabelTrace_{};
  QRadioButton *optionUseListed_, *optionUseFirstLiq_;
  QLabel *lblTotal_, *lblHinfiltrant_, *lblRhoInfiltrant_;
  PictureBox* pboxStatus_;
  QPushButton *cmdFindProperties_, *cdFindLiquid_, *cmdFindLiquidusT_, *cmdHalt_, *cmdOK_;
  bool halting_ = false;
  bool halted_ = false;  // Halt pressed during the dialog's own calculation
};

}  // namespace zelvane::ui
