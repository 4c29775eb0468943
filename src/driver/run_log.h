// The run's own lines in the event log.
#pragma once

#include <cstdint>

namespace zelvane {

struct Model;

// The start of a pass of the run: the event-log window gets a new line
// "Begin iteration: " followed by the iteration in plain decimal, the event
// log file (when open) the pass line "Begin iteration: " followed by the
// iteration in print form (a blank, the digits, a blank). The status box is
// not touched.
void LogBeginIteration(Model& m, std::int32_t iteration);

}  // namespace zelvane
