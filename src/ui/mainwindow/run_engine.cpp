/*
 * Supplies the CoreEngine start-up and the StandInEngine run loop, which waits for a halt.
 */
#include "ui/mainwindow/run_engine.h"

#include <chrono>
#include <thread>

#include "driver/startup.h"

namespace zelvane::ui {

void CoreEngine::InitiallizeForms(Model& m, const std::filesystem::path& folder,
                                  const std::function<void()>& tablesBuilt) {
  // Cleared first, so a start-up that raises leaves no outcome from an earlier run.
  last_.reset();
  zelvane::InitiallizeForms(m, folder, tablesBuilt);
}

void StandInEngine::ZVControl(Model& m) {
  while (!m.flags.AbortRun) {
    // Yielding lets the windows handle the halt that sets AbortRun; the sleep keeps the wait from
    // using a full core.
    m.host().Yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace zelvane::ui
