// The four flags of the error protocol.
#pragma once

namespace zelvane {

struct ErrorFlags {
  // While set, procedures arm their error handlers; set at start-up, never cleared.
  bool TrapErrors = false;
  // Set by a step that failed; its caller tests it right after the call,
  // reports the failure and clears it.
  bool ErrorFlag = false;
  // Mirrors "Show All Errors": a failure report asks whether to abort.
  bool PauseOnError = false;
  // The user stopped the run; every long loop returns at once while it is set.
  bool AbortRun = false;
};

// Flags are true/false here; files and old callers use -1/0.
inline int FlagValue(bool b) { return b ? -1 : 0; }

}  // namespace zelvane
