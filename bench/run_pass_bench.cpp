// Speed of whole passes of the run over a column of basalt after its initial
// state: time step, advection, diffusion of matter and heat, pressures,
// equilibration of every node, bulk and trace update and the save of the
// iteration. The counter "minimiser_share" is the fraction of the time spent
// in the Gibbs minimisations (CalcStablePhases) of the equilibration.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "database/database.h"
#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

// A column of N nodes of 10 cm from 1523 K at the bottom to 1478 K at the
// top, under infiltration, in its initial state.
struct Column {
  explicit Column(int N) : model(host) {
    folder =
        fs::temp_directory_path() / ("zelvane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(N));
    fs::create_directories(folder);
    Model& m = model;
    StartUp(m, folder);
    testing::SetUpBasaltColumn(m, N, false, 1523.0, 1478.0);
    services = DefaultRunServices();
    auto real = m.ws.stablePhases;
    m.ws.stablePhases = [this, real](Workspace& ws, double& T, double P, bool f) {
      const auto t0 = std::chrono::steady_clock::now();
      real(ws, T, P, f);
      minimiserTime += std::chrono::steady_clock::now() - t0;
    };
    ready = CmdFindInitial(m, services).Succeeded;
  }
  ~Column() { fs::remove_all(folder); }

  // Runs one pass: the iteration limit (1000 x the save interval) is set
  // half a pass ahead, so the run ends before the next pass begins; a save
  // interval below 1 saves every pass.
  RunOutcome Pass() {
    Model& m = model;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + 0.5) / 1000.0));
    return ZVControl(m, services);
  }

  NullHost host;
  Model model;
  fs::path folder;
  RunServices services;
  std::chrono::steady_clock::duration minimiserTime{};
  bool ready = false;
};

void BM_RunPass(benchmark::State& state) {
  Column column(static_cast<int>(state.range(0)));
  if (!column.ready) {
    state.SkipWithError("no initial state");
    return;
  }
  column.minimiserTime = {};
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (column.Pass() != RunOutcome::IterationLimit) {
      state.SkipWithError("the pass did not run to its end");
      break;
    }
  }
  const auto total = std::chrono::steady_clock::now() - t0;
  state.counters["minimiser_share"] = std::chrono::duration<double>(column.minimiserTime).count() /
                                      std::chrono::duration<double>(total).count();
}
BENCHMARK(BM_RunPass)->Arg(25)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace zelvane
