// The main window's commands without the window: which controls a
// calculation locks, the texts of the message boxes, and the model half of
// Setup Bulk.
#pragma once

#include <array>
#include <string>

#include "driver/graph_display.h"
#include "state/model.h"
#include "ui/common/busy_state.h"

namespace zelvane::ui {

// The states of the main window's locked controls.
struct MainControlStates {
  bool CmdStart = true;
  bool cmdFindInitial = true;
  bool cmdHalt = false;
  bool cmdSnapShotVisible = false;
  bool cmdLoadLastIteration = true;
  bool cmdShowMovie = true;
  bool Frame1Enabled = true;
  bool Frame1Visible = true;
  bool mnuFile = true, mnuSetup = true, mnuExcludedPhases = true, mnuOptions = true;
  bool operator==(const MainControlStates&) const = default;
};

// The states while `busy` goes on (None: idle). `startAllowed` is false after
// a halted run until a command makes a new start possible. A run shows the
// snapshot button and disables and hides the Load Iteration frame, a replay
// disables and hides it, Find Init. Eq. only hides it; a dialog's
// calculation locks the commands and leaves Halt to the dialog.
MainControlStates ControlStates(Calculation busy, bool startAllowed);

// The 33 graph names (kGraphNames) come with the graphs' display lists.

inline constexpr const char* kHelpText = "No on-line help available.  See Instructions PDF file.";
inline constexpr const char* kViewNodeRefusal =
    "Unable to view nodes because the inital equilibrium assemblages have not yet determined!\r\n"
    "Either load an iteration from a previous run or press the 'Find Init Eq.' button.";
inline constexpr const char* kSnapshotQuestion =
    "Save a snap shot of the state of\r\n  the system at end end of current iteration?";

// The address of the page where updates are published (a build setting).
const char* UpdatesAddress();
// The About box: the version, "Updates available at ", four blanks and the address.
std::string AboutText(const ProgramValues& program);
// "Snapshot will be saved as file: <Iteration>.tab"
std::string SnapshotNotice(long iteration);

// Setup Bulk before its dialog is shown: the working setup file is read
// again (unsaved dialog edits are lost, the arrays are resized), the node
// count is remembered, the initial state is needed again, the run before
// (its clock, the pile top, the phase slots) is forgotten and the run labels
// show the column the file holds at its start (StartAsFreshColumn), and the
// bulk dialog's fields are refilled.
void SetupBulkModel(Model& m);

}  // namespace zelvane::ui
