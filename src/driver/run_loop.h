// The run: input checks, the initial state, and the passes that step the
// column forward in time.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace zelvane {

struct Model;

// How a run ended, beyond what ErrorFlag and AbortRun tell.
enum class RunOutcome {
  InputRefused,       // an input check failed: ErrorFlag set, the message shown
  InitialFailed,      // the initial state could not be found: ErrorFlag set
  InitialHalted,      // the user stopped the initial state: AbortRun set
  InitialComplete,    // Find Init. Eq.: the iteration-0 block is written
  Halted,             // the user stopped the run (AbortRun; ErrorFlag too after a reported failure)
  IterationLimit,     // 1000 x the save interval reached
  CompactionStopped,  // no compaction time step could be set (message shown)
  ColumnTooCold,      // a node holding liquid reached the lowest equilibrium temperature (message shown)
  SaveFailed,         // the output or setup file could not be written (ErrorFlag set; told as SaveFailure)
  HandlerEnded,       // a run-time error ended the run; its report is in the status box
};

// The steps a pass calls, replaceable for tests. DefaultRunServices gives the
// column's own procedures.
struct RunServices {
  std::function<void(Model&)> FindInitial;
  std::function<void(Model&)> Advect;
  std::function<void(Model&)> MassDiffusion;
  std::function<void(Model&)> TDiffusion;
  std::function<void(Model&, double Time, double OldSpacing, double& NewSpacing)> InflateColumn;
  std::function<void(Model&, double& SMix)> MixMagma;
  std::function<void(Model&)> Equilibrate;
};
RunServices DefaultRunServices();

// The run of the Start and Find Init. Eq. commands (FindInitialOnly set by
// the latter). Settings are read from the field store at their use.
//
// Before the passes: the bulk SiO2 of every node, the time-step multiplier
// and the minimum liquid fraction are checked (a failure shows its message,
// sets ErrorFlag and ends the run); the working setup file is rewritten; the
// compaction parameters, the provisional step and the gas velocity are set;
// the infiltrant is checked. The stored state is continued when NeedInitial
// is clear and InitNodeCount equals NumNodes (the event log "ZVlog.txt" is
// then opened for appending); otherwise the initial state is computed,
// "ZVoutput.txt" started with block 0 and then the event log created afresh.
// A file that cannot be written (the setup file, a block of the output file)
// ends the run as SaveFailed with the file named (RunVariables::SaveFailure),
// told after the earlier log.
//
// Each pass: yield (end when stopped or failed), count and log the
// iteration, choose the time step, advect (with the compaction markers and
// the gas velocity), cool the ends, diffuse matter and heat (with the entropy
// correction), grow the column, recompute the pressures, mix the magma,
// equilibrate every k-th pass, update the bulk and the trace elements, save
// on passes up to 5 and at every save interval, and write a requested
// snapshot. A failed step is reported as "Itr: <n>" and the step's text; the
// run goes on unless the user stops it. Every file is opened by its full
// path in the program folder (AppPath).
//
// A run-time error ends the run with "<text> error in subroutine
// ZVControl." reported without prompt (HandlerEnded); with TrapErrors clear
// it passes to the caller.
RunOutcome ZVControl(Model& m);
RunOutcome ZVControl(Model& m, const RunServices& services);

// The model half of "&Start": clears ErrorFlag, AbortRun and
// FindInitialOnly, yields, runs, yields, sets the status box, closes the
// files and resets the flags (PauseOnError true, ErrorFlag and AbortRun
// false). `StartAllowed` is false after a halt: Start stays disabled until a
// command makes a new start possible.
struct StartResult {
  RunOutcome Outcome{};
  bool StartAllowed = true;
};
// The status box after a Start that ended with Outcome: "Calculation
// Aborted." after a halt, the failed save's own text (SaveFailure), empty after a normal
// end; nothing (the box keeps its text) when the run's own error handler
// ended it and its report stands there.
std::optional<std::string> StatusAfterStart(const Model& m, RunOutcome Outcome);
StartResult CmdStart(Model& m);
StartResult CmdStart(Model& m, const RunServices& services);

// The model half of "&Find Init. Eq.": the initial state is always
// recomputed; BottomNode, TopNode and PileTop start at 0. On success
// InitNodeCount = NumNodes and NeedInitial is cleared. `Message` is the
// message box the window shows afterwards (empty: none; a failed save's own
// text, which stays in the status box). ErrorFlag stays as the run left
// it; a halt (AbortRun) is told and cleared, so that it stops no later
// calculation.
struct FindInitialResult {
  RunOutcome Outcome{};
  bool Succeeded = false;
  std::string Message;
};
FindInitialResult CmdFindInitial(Model& m);
FindInitialResult CmdFindInitial(Model& m, const RunServices& services);
// Its two halves around the run, for a window that runs it through its own
// engine: before, the state the command starts from; after, the status
// text, the flags and the message (from how the run ended: nothing when the
// run threw), the labels and a redraw of the graphs.
void BeginFindInitial(Model& m);
FindInitialResult EndFindInitial(Model& m, std::optional<RunOutcome> outcome);

// Closes the files a run may leave open (the event log).
void CloseRunFiles(Model& m);

}  // namespace zelvane
