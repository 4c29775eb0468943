// The seam between the model and the windows.
//
// The model never touches a window. Everything it asks of the user's screen
// goes through a Host: the Qt program implements it with the real windows, the
// tests with a scripted host that answers questions from a script and can
// press Halt at a chosen yield. Everything runs on one thread; Yield() lets
// the windows process pending events, and the model checks AbortRun right
// after every yield.
#pragma once

#include <array>
#include <string>

namespace zelvane {

enum class MessageIcon { None, Exclamation, Information, Critical, Question };

// What the minimiser's progress panel shows after every step.
struct ProgressReport {
  int PassCount = 0;                  // step counter; 0 or less: the panel is cleared only
  double DJNorm = 0.0;                // first residual of the constrained step
  double StepNorm = 0.0;              // norm of the change of the solution vector
  int NumStable = 0;                  // phases besides the liquid
  int NumVars = 0;                    // variables of the step
  std::array<int, 16> StablePhase{};  // positions 1..NumStable
  double StepLength = 0.0;
  int NumFixed = 0;                 // liquid components held at their floor
  std::array<int, 16> FixedComp{};  // positions 1..NumFixed
  int StateSteps = 0;               // outer steps on T or P
  bool HoldTP = true;
  int CurrentNode = 0;
  double CurrentT = 0.0;                      // K
  double CurrentP = 0.0;                      // bar
  std::array<double, 39> PhaseAffinity{};     // 1..38, J/mol
  std::array<std::string, 39> PhaseAbbrev{};  // 1..38
};

class Host {
 public:
  virtual ~Host() = default;

  // Appends text to the event-log window's in-memory text.
  virtual void AppendEventLog(const std::string& text) { (void)text; }
  // Replaces the event-log window's text, with what the event log file holds
  // once it was started afresh.
  virtual void ReplaceEventLog(const std::string& text) { (void)text; }
  // The main window's status box and module box.
  virtual void SetStatusText(const std::string& text) { (void)text; }
  virtual void SetModuleText(const std::string& text) { (void)text; }
  virtual void Beep() {}
  // A question with Yes and No buttons; true for Yes.
  virtual bool AskYesNo(const std::string& text, MessageIcon icon) {
    (void)text;
    (void)icon;
    return false;
  }
  // A question with OK and Cancel buttons; true for OK.
  virtual bool AskOkCancel(const std::string& text, MessageIcon icon) {
    (void)text;
    (void)icon;
    return false;
  }
  // A message box with an OK button.
  virtual void ShowMessage(const std::string& text, MessageIcon icon) {
    (void)text;
    (void)icon;
  }
  // Redraws the minimiser's progress panel (it also yields once: the caller
  // calls Yield() itself).
  virtual void ShowProgress(const ProgressReport& report) { (void)report; }
  // Processes pending window events (the Halt button among them).
  virtual void Yield() {}
  virtual void RedrawGraphs() {}
  virtual void RefreshRunLabels() {}
  // The dialogs' fields in the model's field store have changed: the windows
  // show them again.
  virtual void RefreshDialogs() {}
  virtual void RefreshNodeViewer() {}
  // Shows the bulk-composition dialog without waiting (the initial state
  // opens it when a trace element of a node is not set).
  virtual void ShowBulkDialog() {}
  // The main window's column-length label (metres, as text).
  virtual void SetLengthLabel(const std::string& text) { (void)text; }
};

// A host with no windows: questions are answered No, nothing is shown.
class NullHost : public Host {};

}  // namespace zelvane
