// The program: the model, the Qt host, the busy state, the run engine and
// the windows, with the start-up and the shutdown.
//
// Start-up: the main window stays hidden; the database window is shown with
// its OK disabled, the start-up's model half runs (RunEngine), OK is enabled
// once the tables are built, and OK shows the main window. A failure of the
// start-up beeps, sets ErrorFlag and shows "<text> error initallizing..." with
// the hint to delete the setup file; the database window stays, and OK
// still shows the main window.
//
// Shutdown (File > Quit or the main window's close box): the files are
// closed, every other window is closed (the registered windows in their
// order, then any other top-level window: event log, inflation), the main
// window last, and the event loop ends with code 0. Nothing is saved or
// asked. During a calculation the main window first stops it (see
// MainWindow::RequestQuit).
#pragma once

#include <QPointer>
#include <filesystem>
#include <memory>
#include <vector>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/prompts.h"
#include "ui/common/qt_host.h"
#include "ui/dialogs/compact_form.h"
#include "ui/dialogs/misc_form.h"
#include "ui/dialogs/setup_dialogs.h"
#include "ui/dialogs/view_errors_form.h"
#include "ui/dialogs/view_node_form.h"
#include "ui/mainwindow/database_window.h"
#include "ui/mainwindow/main_window.h"
#include "ui/mainwindow/run_engine.h"
#include "ui/mainwindow/stored_run_commands.h"

namespace zelvane::ui {

class BulkDialogs;

class Program {
 public:
  // `prompts` and `engine` may be given (tests); by default the real message
  // boxes and the program's own run engine (CoreEngine) serve.
  Program(std::filesystem::path programFolder, Prompts* prompts = nullptr, RunEngine* engine = nullptr);
  ~Program();

  // Runs the start-up: shows the database window (the main window is shown
  // by its OK). False when the start-up failed.
  bool Start();

  // Closes every window, the main window last, and ends the event loop with 0.
  void Shutdown();

  // A window the shutdown closes, in the order of registration, before any
  // other top-level window and before the main window.
  void RegisterWindow(QWidget* w) { windows_.push_back(w); }

  Model& model() { return *model_; }
  QtHost& host() { return host_; }
  Prompts& prompts() { return *prompts_; }
  BusyState& busy() { return busy_; }
  RunEngine& engine() { return *engine_; }
  MainWindow& mainWindow() { return *main_; }
  SetupDialogs& setupDialogs() { return *setupDialogs_; }
  DatabaseWindow* databaseWindow() { return database_; }
  BulkDialogs& bulkDialogs() { return *bulkDialogs_; }
  ViewErrorsForm& viewErrorsForm() { return *viewErrors_; }
  StoredRunCommands& storedRunCommands() { return *storedRun_; }
  bool ShutDown() const { return shutDown_; }

  // The settings dialogs and the node viewer, created hidden on first use
  // (the node viewer by the first refresh), children of the main window.
  MiscForm& miscForm();
  CompactForm& compactForm();
  ViewNodeForm& viewNodeForm();

 private:
  std::filesystem::path folder_;
  std::unique_ptr<Prompts> ownPrompts_;
  Prompts* prompts_;
  std::unique_ptr<RunEngine> ownEngine_;
  RunEngine* engine_;
  QtHost host_;
  std::unique_ptr<Model> model_;
  BusyState busy_;
  std::unique_ptr<MainWindow> main_;
  std::unique_ptr<BulkDialogs> bulkDialogs_;  // closed before the main window
  std::unique_ptr<SetupDialogs> setupDialogs_;  // diffusion, options, excluded phases, partitions, BigD
  std::unique_ptr<ViewErrorsForm> viewErrors_;
  StoredRunCommands* storedRun_ = nullptr;  // owned by the main window
  QPointer<DatabaseWindow> database_;
  std::vector<QPointer<QWidget>> windows_;
  QPointer<MiscForm> misc_;
  QPointer<CompactForm> compact_;
  QPointer<ViewNodeForm> viewNode_;
  bool shutDown_ = false;
};

}  // namespace zelvane::ui
