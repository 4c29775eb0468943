// The main window: menus, run commands, run constraint and options, run
// labels, status boxes, the minimiser's progress panel and the four graph
// panes (GraphPanel: the panes, their selectors, limit boxes and autoscale
// boxes; RedrawGraphs is MainForm.PlotResults).
//
// The window is bound to the model's field store (FieldStore::MainForm):
// clicks go through the field rules, and RefreshRunLabels shows what the
// rules, the setup reader or the run wrote. Calculations run inside the
// Start and Find Init. Eq. handlers through the RunEngine; while one goes on
// the BusyState locks every command that would start another calculation.
// The dialogs and the other windows are reached through Hooks, which the
// program fills as they are built; a hook left empty does nothing.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "state/model.h"
#include "ui/common/busy_state.h"
#include "ui/common/prompts.h"
#include "ui/common/qt_host.h"
#include "ui/mainwindow/graph_panel.h"
#include "ui/mainwindow/main_commands.h"
#include "ui/mainwindow/progress_widget.h"
#include "ui/mainwindow/run_engine.h"

class QAction;
class QMenu;
class QGroupBox;

namespace zelvane::ui {

class MainWindow : public QMainWindow, public HostView {
 public:
  // What the menus and buttons of later windows do. Each is called after
  // the refresh the command itself makes.
  struct Hooks {
    std::function<void()> open, save, saveAs;                              // File
    std::function<void()> setupBulk, setupInfiltrant, setupCompaction;     // Setup
    std::function<void()> setupInflation, setupDiffusion, partitionCoefs;  //
    std::function<void()> setupMisc, excludedPhases;                       //
    std::function<void()> makeCurrentInitial, activityModels;              // Options
    std::function<void()> viewEvents, viewNode;                            // show the window
    std::function<void()> loadIteration, showMovie;                        // replay and reload
    std::function<void()> quit;                                            // shutdown
  };

  MainWindow(Model& model, QtHost& host, Prompts& prompts, RunEngine& engine, BusyState& busy,
             QWidget* parent = nullptr);

  Hooks hooks;

  // The four graph panes (1..4) and the area that holds them.
  QFrame* GraphPane(int i) const { return panes_.at(i - 1); }
  QWidget* GraphArea() const { return graphArea_; }
  GraphPanel* Graphs() const { return graphPanel_; }
  ProgressWidget* Progress() const { return progress_; }
  // The folder the next file chooser starts in.
  const QString& LastFolder() const { return lastFolder_; }
  void SetLastFolder(const QString& f) { lastFolder_ = f; }
  // Whether Start is allowed when idle (false after a halted run until Find
  // Init. Eq., a replay without halt or a reload enables it again).
  void SetStartAllowed(bool allowed);
  bool StartAllowed() const { return startAllowed_; }

  // Fills the pick lists of the panes (33 graphs), the oxides and the trace
  // elements from the database; the selections follow the store.
  void FillPickLists();

  // Shows the store again: caption, constraint, options, labels, iteration
  // box, the selections of the pick lists.
  void RefreshRunLabels() override;

  // HostView
  QWidget* Widget() override { return this; }
  void SetStatusText(const std::string& text) override;
  void SetModuleText(const std::string& text) override;
  void ShowProgress(const ProgressReport& report) override;
  void SetLengthLabel(const std::string& text) override;
  void RedrawGraphs() override;

  // The handlers (public, so that tests and later windows can call them).
  void CmdStart_Click();
  void cmdFindInitial_Click();
  void cmdHalt_Click();
  void cmdSnapShot_Click();
  void mnuSetupBulk_Click();
  void mnuViewErrors_Click();
  void mnuViewNode_Click();
  void mnuHelp_Click();
  void mnuAbout_Click();
  void mnuQuit_Click();

  // Shutting down: the close box and Quit end here. While a calculation goes
  // on, the calculation is stopped as Halt does and the shutdown follows once
  // it has unwound.
  bool QuitPending() const { return quitPending_; }
  // Lets the next close through (the shutdown closes the window last).
  void AllowClose() { closing_ = true; }

 protected:
  void closeEvent(QCloseEvent* e) override;

 private:
  void BuildMenus();
  QWidget* BuildLeftColumn();
  QWidget* BuildRunLabels();
  QWidget* BuildRightColumn();
  void ApplyControlStates();
  // Runs a model rule from a click; an error it raises is shown in a message
  // box (nothing may leave an event handler) and the window shows the store.
  void Guarded(const std::function<void()>& rule);
  // The run loop through the engine; an error it lets through ends the
  // calculation as a failure (ErrorFlag) and is shown.
  void RunEngineLoop();
  void RequestQuit();
  void AfterCalculation();
  QCheckBox* AddOption(QGridLayout* grid, int row, int col, const RunOptionText& option);

  Model& m_;
  QtHost& host_;
  Prompts& prompts_;
  RunEngine& engine_;
  BusyState& busy_;

  bool startAllowed_ = true;
  bool quitPending_ = false;
  bool closing_ = false;
  QString lastFolder_;

  QMenu *mnuFile_, *mnuSetup_, *mnuOptions_, *mnuHelp1_;
  QAction* mnuExcludedPhases_;
  QPushButton *CmdStart_, *cmdFindInitial_, *cmdHalt_, *cmdSnapShot_, *cmdShowMovie_, *cmdLoadLastIteration_;
  QGroupBox* Frame1_;
  QLineEdit* txtbxLoadIteration_;
  QRadioButton *optionInfiltrate_, *optionCompact_;
  std::vector<std::pair<int MainFormFields::*, QCheckBox*>> options_;
  std::map<std::string, QLabel*> labels_;
  QLabel* Label5_;
  QLineEdit *txtbxStatus_, *txtbxModuleID_;
  ProgressWidget* progress_;
  QWidget* graphArea_;
  GraphPanel* graphPanel_;
  std::array<QFrame*, 4> panes_{};
  std::array<QComboBox*, 4> GraphSelect_{};
  QComboBox *comboOxideSelect_, *comboTraceSelect_;
};

}  // namespace zelvane::ui
