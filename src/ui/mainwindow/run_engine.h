// The seam between the windows and the run driver.
//
// The main window starts the model's long procedures only through a
// RunEngine: the start-up's model half, the run loop (Start, and Find Init.
// Eq. with FindInitialOnly set) and the closing of the files a run leaves
// open. CoreEngine is the program's; StandInEngine, whose run loop only
// yields to the windows until the run is halted, serves the window tests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "state/model.h"

namespace zelvane::ui {

class RunEngine {
 public:
  virtual ~RunEngine() = default;
  // The start-up's model half, in the program folder `folder`: version text,
  // flags, the constant tables (`tablesBuilt` is called once the database
  // window's build is done), the machine precision, the one-node grid, the
  // run constraint, the setup file, the compaction scales and the run
  // labels. A failure is raised; the caller reports it.
  virtual void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                                const std::function<void()>& tablesBuilt) = 0;
  // The run loop. Returns when the run ends, fails or is halted (AbortRun).
  virtual void ZVControl(Model& m) = 0;
  // Closes the output, event log and setup files a run may have left open.
  virtual void CloseFiles(Model& m) = 0;
  // How the last run ended, where the engine tells it.
  virtual std::optional<RunOutcome> LastOutcome() const { return std::nullopt; }
};

// The model's own start-up, run loop and closing of the run's files.
class CoreEngine : public RunEngine {
 public:
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override;
  void ZVControl(Model& m) override { last_ = zelvane::ZVControl(m); }
  void CloseFiles(Model& m) override { CloseRunFiles(m); }
  std::optional<RunOutcome> LastOutcome() const override { return last_; }

 private:
  std::optional<RunOutcome> last_;
};

class StandInEngine : public RunEngine {
 public:
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override {
    zelvane::InitiallizeForms(m, folder, tablesBuilt);
  }
  // Yields until AbortRun is set.
  void ZVControl(Model& m) override;
  void CloseFiles(Model&) override {}
};

}  // namespace zelvane::ui
