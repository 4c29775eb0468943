#include "driver/run_log.h"

#include <string>

#include "state/model.h"

namespace zelvane {

void LogBeginIteration(Model& m, std::int32_t iteration) {
  m.sink.Notice("Begin iteration: " + std::to_string(iteration));
  try {
    m.log.WriteIterationLine(iteration);
  } catch (...) {
    // A failed write of the log never stops the run.
  }
}

}  // namespace zelvane
