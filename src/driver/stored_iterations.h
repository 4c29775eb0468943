// The commands that work on the stored run: the replay of the output file
// (Show Movie), the reload of one stored iteration (Load iteration) and the
// current state made the initial state. The window locks its controls and
// asks its questions; everything else is here, without windows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "state/model.h"

namespace zelvane {

// The run labels after a stored block was loaded: iteration, total time (in
// years above one year of 365 days, otherwise in days), the time step "0.0000"
// (a block carries none), the pile top (m) and its node, the cooling rates
// (C/day) and the gas velocity of the run constraint. The tooltips stay.
void RefreshStoredLabels(Model& m);

// The iteration box check: an empty text passes; a text that is not a number
// or a number below 0 is refused.
bool IterationBoxAccepts(const std::string& text);
// The iteration the box asks for, rounded to a whole number (halves to the
// even neighbour); nothing for an empty text, a text that is not a number or
// a value that needs more than 32 bits.
std::optional<std::int32_t> IterationBoxValue(const std::string& text);

// A stored run belongs to the column while they have one node count. A run
// of another count (the node count changed in Setup - Bulk, or a setup file
// of another column opened) is not loaded: its nodes would not be the
// column's, and the set-up inputs, the labels and the setup file would go on
// describing the column. The refusal names both counts and what to do,
// with the commands the idle window offers whatever came before: 'Find Init.
// Eq.' always (Start stays grey after a halted run until Find Init. Eq., a
// replay or a reload has run), then 'Start', File - Open and Setup - Bulk.
std::string OtherColumnRefusal(int storedNodes, int columnNodes);
// Whether the run stored in the output file in `folder` belongs to the
// column; false after the refusal was shown in a message box.
bool StoredRunBelongs(Model& m, const std::filesystem::path& folder);

// Show Movie without its window: every per-node array is sized afresh (the
// present state is discarded and the initial state is needed again), then
// every k from 0 up loads the first stored block numbered k or more, shows
// the labels and graphs and yields, until the end of the file, a read failure
// (one message, from the reader) or Halt (AbortRun). Clears ErrorFlag and
// AbortRun first; on return AbortRun tells whether Halt ended it. A stored
// run of another node count than the column is refused in a message box
// (OtherColumnRefusal) before anything changes.
void ReplayOutputFile(Model& m, const std::filesystem::path& folder);

enum class LoadOutcome {
  Loaded,       // the block is the current state, the file ends with it
  NotFound,     // no such block: the box shows the last one stored
  Declined,     // the user said No
  Failed,       // the box text or the file failed; told in a message box
  OtherColumn,  // the stored run has another node count than the column
};

// Load iteration without its window, for the iteration box text `box`. A
// box without a number to look for is told what to type (IterationToType,
// in a message box) and fails.
// `confirm` asks the user whether to load iteration n and cut the file back.
// A stored run of another node count than the column is refused in a message
// box (OtherColumnRefusal) before anything is read or asked.
// A block of another node count than the run's first block is damage, which
// the reader tells. A failure of the cut-back after Yes (or any other error)
// is reported through the sink (a run-time error as its system text and
// " error opening ZVoutput.txt.", any other as its own sentence) and shown in
// a message box that says nothing was loaded.
// The model (column, iteration-0 profiles, run variables, labels) changes
// only on Loaded; the output file changes only on Loaded. Status texts go to
// the host; on Loaded the event-log text gets the "Loaded iteration: " lines.
LoadOutcome LoadStoredIteration(Model& m, const std::filesystem::path& folder, const std::string& box,
                                const std::function<bool(std::int32_t)>& confirm);

// The first and the last iteration stored in the output file in `folder`
// (the numbers of its first and last block headings); nothing when it holds
// none or cannot be read.
std::optional<std::pair<std::int32_t, std::int32_t>> StoredIterationRange(const std::filesystem::path& folder);
// What a box that holds no iteration number (empty, not a number, or beyond
// 32 bits) gets told: to type the number of a stored iteration, with the
// range the output file holds.
std::string IterationToType(const std::filesystem::path& folder);

// The question of the reload before the file is cut back.
std::string LoadIterationQuestion(std::int32_t n);

// Whether the column holds a state: one computed by Find Init. Eq. or a run,
// reloaded by Load iteration, or left by Show Movie. Sizing the column
// afresh forgets it.
bool HoldsComputedState(const Model& m);

// Set Current State as Initial: refused while the column holds no state
// (HoldsComputedState): a message box says why (kMakeInitialRefused) and
// nothing changes in memory or on disk. Otherwise the set-up inputs and the iteration-0
// profiles are taken from the present state, with the column's length as it
// stands (node count times node spacing) as the entered length and the model
// time back at 0; a state that gives set-up inputs outside the ranges their
// dialogs accept (SettingsOutOfRange, beyond those already outside) is
// refused naming them (MakeInitialOutOfRange), and nothing changes. The
// output file in `folder` is started afresh with the state as iteration 0,
// the event log is emptied and left open for appending, the working setup
// file is rewritten, the run labels show iteration 0 at time 0 and the
// graphs are redrawn. True on success (status text and message box told); false after a
// failure, which is reported (ErrorFlag set): a failure before the output
// file was written leaves the model, the event log and the files as they
// were; a setup file that then cannot be written leaves the event log.
bool MakeCurrentInitial(Model& m, const std::filesystem::path& folder);

struct SettingOutOfRange;
// The refusal of a state whose set-up inputs lie outside the ranges their
// dialogs accept, naming each.
std::string MakeInitialOutOfRange(const std::vector<SettingOutOfRange>& outside);

inline constexpr const char* kMakeInitialDone =
    "Current state has been now set as the initial state of the system!";
inline constexpr const char* kMakeInitialRefused =
    "Unable to set the current state as initial: no equilibrium state has been computed yet.\r\n"
    "Press the 'Find Init. Eq.' button or load an iteration from a previous run first.";
inline constexpr const char* kMakeInitialFailed =
    "Problem setting the current state as new inital state of system!!!";

}  // namespace zelvane
