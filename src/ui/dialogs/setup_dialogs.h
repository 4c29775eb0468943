// The dialogs that choose the diffusion coefficients, the activity models,
// the excluded phases, the partition coefficients and the BigD options.
//
// Each window shows the field store and the model (what it shows comes from
// setup_dialog_rules.h and state/field_rules.h); a click runs the same rule
// as code that sets the control. All are modeless and single-instance; OK
// hides them. SetupDialogs creates each on first use, wires the main
// window's menu commands and refreshes the windows when the model asks for
// it (the host's RefreshDialogs).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/numeric_field.h"
#include "ui/common/prompts.h"
#include "ui/common/qt_host.h"
#include "ui/mainwindow/main_window.h"

namespace zelvane::ui {

// A check box showing a stored state (0, 1, or 2 for grey) without running
// its click handler.
void ShowCheckState(QCheckBox* box, int state);
// The state a user's click left in a box: 1 checked, 0 otherwise.
int ClickedState(const QCheckBox* box);

class DiffusionDialog : public QWidget {
 public:
  DiffusionDialog(Model& m, Prompts& prompts, QWidget* parent = nullptr);
  // Shows boxes, marking and switch from the store and the model.
  void Refresh();
  void cmdOK_Click();
  void cmdCancel_Click() { hide(); }
  NumericFamily* Boxes() const { return family_; }
  QPushButton* OkButton() const { return cmdOK_; }
  QPushButton* CancelButton() const { return cmdCancel_; }

 private:
  void Mark();
  Model& m_;
  Prompts& prompts_;
  NumericFamily* family_;
  QCheckBox* chkUseSoret_;
  QPushButton *cmdOK_, *cmdCancel_;
};

class OptionsDialog : public QWidget {
 public:
  OptionsDialog(Model& m, Prompts& prompts, BusyState& busy, QWidget* parent = nullptr);
  void Refresh();
  void cmdOK_Click();
  void cmdCancel_Click() { hide(); }
  void cmdDefault_Click();
  QRadioButton* Pyx(int k) const { return optPyx_.at(k - 1); }
  QCheckBox* Phase(int p) const;
  QPushButton* OkButton() const { return cmdOK_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  Model& m_;
  Prompts& prompts_;
  BusyState& busy_;
  std::array<QRadioButton*, 3> optPyx_{};
  std::array<QCheckBox*, kNumPhases + 1> chkPhase_{};
  QPushButton *cmdOK_, *cmdCancel_, *cmdDefault_;
};

class ExcludeDialog : public QWidget {
 public:
  // `changed` runs after every click (the windows that show Excluded).
  ExcludeDialog(Model& m, std::function<void()> changed, QWidget* parent = nullptr);
  void Refresh();
  QCheckBox* Check(int p) const { return Check_.at(p); }
  QPushButton* OkButton() const { return Command1_; }

 private:
  Model& m_;
  std::function<void()> changed_;
  std::array<QCheckBox*, kNumPhases + 1> Check_{};
  QPushButton* Command1_;
};

class PartitionDialog : public QWidget {
 public:
  PartitionDialog(Model& m, Prompts& prompts, std::function<void()> showBigD, QWidget* parent = nullptr);
  // The 40 boxes for the selected phase.
  void UpdateDisplay();
  void Refresh();
  void cmdDefault_Click();
  int ShownPhase() const { return phase_; }
  QComboBox* Phases() const { return ComboboxPhases_; }
  NumericFamily* Boxes() const { return family_; }
  QCheckBox* DisableBigD() const { return chkDisableBigD_; }
  QPushButton* OkButton() const { return CmdOK_; }
  QPushButton* DefaultButton() const { return cmdDefault_; }
  QPushButton* SetupBigDButton() const { return cmdSetupBigD_; }

 private:
  Model& m_;
  Prompts& prompts_;
  int phase_ = 1;
  QComboBox* ComboboxPhases_;
  NumericFamily* family_;
  QCheckBox* chkDisableBigD_;
  QPushButton *cmdSetupBigD_, *cmdDefault_, *CmdOK_;
};

class BigDDialog : public QWidget {
 public:
  // `partitionRefresh` shows the coefficients in the partition dialog.
  BigDDialog(Model& m, Prompts& prompts, std::function<void()> partitionRefresh, QWidget* parent = nullptr);
  void Refresh();
  // CheckInput with its message; false when the check failed.
  bool CheckInput();
  void cmdOK_Click();
  QCheckBox* Option(int i) const { return chkOption_.at(i); }
  NumericFamily* TiBoxes() const { return family_; }
  QPushButton* OkButton() const { return cmdOK_; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  Model& m_;
  Prompts& prompts_;
  std::function<void()> partitionRefresh_;
  std::array<QCheckBox*, 15> chkOption_{};
  NumericFamily* family_;
  QPushButton* cmdOK_;
};

class SetupDialogs {
 public:
  SetupDialogs(Model& m, QtHost& host, Prompts& prompts, BusyState& busy);
  ~SetupDialogs();
  // Sets the main window's hooks for the five dialogs.
  void Wire(MainWindow::Hooks& hooks);
  // Shows the store again in every dialog created so far.
  void RefreshAll();

  // Each created on first use.
  DiffusionDialog& Diffusion();
  OptionsDialog& Options();
  ExcludeDialog& Exclude();
  PartitionDialog& Partition();
  BigDDialog& BigDOptions();

  // The menu commands: refresh, then show.
  void ShowDiffusion();
  void ShowOptions();
  void ShowExclude();
  void ShowPartition();

 private:
  Model& m_;
  QtHost& host_;
  Prompts& prompts_;
  BusyState& busy_;
  std::unique_ptr<DiffusionDialog> diffusion_;
  std::unique_ptr<OptionsDialog> options_;
  std::unique_ptr<ExcludeDialog> exclude_;
  std::unique_ptr<PartitionDialog> partition_;
  std::unique_ptr<BigDDialog> bigd_;
};

}  // namespace zelvane::ui
