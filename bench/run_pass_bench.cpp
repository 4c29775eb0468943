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

namespace zelvane {
namespace {

namespace fs = std::filesystem;

constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};

// A column of N nodes of 10 cm from 1523 K at the bottom to 1478 K at the
// top, under infiltration, in its initial state.
struct Column {
  explicit Column(int N) : model(host) {
    folder =
        fs::temp_directory_path() / ("zelvane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(N));
    fs::create_directories(folder);
    Model& m = model;
    StartUp(m, folder);
    m.settings.thermo.PyxModel = 1;
    for (int p : {8, 9, 12, 13, 17, 38}) SetExcludeCheck(m, p, kChecked);
    SetOption(m, RunConstraintOption::Infiltrate, true);
    auto& misc = m.fields.MiscForm.tbInput;
    misc(8).Set("50");
    misc(14).Set("0");
    misc(15).Set(GeneralText(1478.0 - kKelvin));
    misc(16).Set(GeneralText(1523.0 - kKelvin));
    m.settings.boundary.PressureTop = 1000.0;
    m.settings.infiltration.FluxRate = 1e-7;
    m.col.NumNodes = N;
    m.col.ColumnLengthV = 10.0 * N;
    m.col.ColumnLength = 10.0 * N;
    DimensionArrays(m);
    m.col.NodeSpacing = 10.0;
    for (int n = 1; n <= N; ++n) {
      m.col.InitialTemperature(n) = m.col.Temperature(n) = 1523.0 - 45.0 * (n - 1) / std::max(1, N - 1);
      for (int k = 1; k <= kNumOxides; ++k) m.col.InputBulkOxide(n, k) = kBasalt[k - 1];
      for (int e = 1; e <= kNumTrace; ++e) m.col.TraceBulkInit(n, e) = 1.0;
    }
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
