// The main window's commands on the program's files: Show Movie, Load
// iteration (button and Enter in the iteration box, with the box check),
// Set Current State as Initial, and Open, Save and Save As of named setup
// files. The work is done by the model's commands (driver/stored_iterations.h,
// files/setup_commands.h); this class locks the window, asks the user and
// shows the outcome. It fills the main window's hooks.
#pragma once

#include <QObject>
#include <QString>
#include <string>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/prompts.h"
#include "ui/common/qt_host.h"
#include "ui/mainwindow/main_window.h"

class QLineEdit;

namespace zelvane::ui {

class StoredRunCommands : public QObject {
 public:
  StoredRunCommands(MainWindow& main, Model& model, QtHost& host, Prompts& prompts, BusyState& busy);

  void cmdShowMovie_Click();
  void cmdLoadLastIteration_Click();
  void mnuMakeCurrentInitial_Click();
  void mnuOpen_Click();
  void mnuSave_Click();
  void mnuSaveAs_Click();

  // The named setup file last opened or chosen with Save As (empty: none).
  const std::string& SetupFileName() const { return setupFileName_; }

 protected:
  // Enter and leaving the iteration box.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The box check: false (after the refusal is shown) for a refused text.
  bool CheckIterationBox();
  std::string Folder() const { return m_.program.AppPath; }

  MainWindow& main_;
  Model& m_;
  QtHost& host_;
  Prompts& prompts_;
  BusyState& busy_;
  QLineEdit* box_;
  std::string setupFileName_;
  bool reloading_ = false;
};

}  // namespace zelvane::ui
