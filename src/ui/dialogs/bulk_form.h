// BulkForm: the bulk composition dialog (" Setup Initial Bulk Composition").
//
// Thin over the model: its boxes are NumericFields bound to the store
// (FieldStore::BulkForm) and the column; every command is a function of
// bulk_commands.h, and the dialog shows the store again afterwards. No
// default button (Enter stays in the boxes); Esc clicks OK. The node-count
// box, Find Liquidus T and OK are disabled while a calculation goes on (the
// liquidus search holds the busy state itself).
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <filesystem>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/numeric_field.h"
#include "ui/common/picture_box.h"
#include "ui/common/prompts.h"
#include "ui/dialogs/liquidus_form.h"

namespace zelvane::ui {

class BulkForm : public QWidget {
 public:
  BulkForm(Model& model, Prompts& prompts, BusyState& busy, LiquidusForm& liquidus,
           QWidget* parent = nullptr);

  // The main window's Setup Bulk, after its refresh: shows the store, then
  // the dialog.
  void ShowDialog();
  // Shows the store again (after BulkForm_UpdateFields or any rule that
  // changed the dialog's fields).
  void RefillFromStore();

  // The commands.
  void cmdOK_Click();
  void Liquidus_Click();
  void cmdUniformT_Click();
  void cmdUniformBulk_Click();
  void NormalizeBulk_Click();
  void cmdNextNode_Click();
  void cmdPrevious_Click();
  void cmdSameAsNext_Click();
  void cmdSameAsPrevious_Click();

  NumericFamily& Inputs() { return *tbInput_; }
  NumericFamily& Oxides() { return *txtbxOxBulk_; }
  NumericFamily& Traces() { return *txtbxTraceBulk_; }
  PictureBox* Status() const { return pboxStatus_; }
  QPushButton* Button(const char* name) const;
  QLabel* StepLength() const { return lblSteplength_; }
  QLabel* Total() const { return lblTotal_; }

  // The folder OK writes the setup file into (the program folder).
  std::filesystem::path Folder() const { return m_.program.AppPath; }

 private:
  void ShowStatus(const std::string& text);
  // Runs a command; an error it raises is shown, never thrown out of a handler.
  void Guarded(const std::function<void()>& command);
  void ApplyBusy();

  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  LiquidusForm& liquidus_;
  NumericFamily* tbInput_;
  NumericFamily* txtbxOxBulk_;
  NumericFamily* txtbxTraceBulk_;
  std::array<QLabel*, 41> LabelTrace_{};
  QLabel *lblSteplength_, *lblTotal_;
  PictureBox* pboxStatus_;
  QPushButton *Liquidus_, *cmdHalt_, *cmdOK_;
};

}  // namespace zelvane::ui
