// Speed of whole passes of the run over a column of basalt after its initial
// state: time step, advection, diffusion of matter and heat, pressures,
// equilibration of every node, bulk and trace update and the save of the
// iteration. The counter "minimiser_share" is the fraction of the time spent
// in the Gibbs minimisations (CalcStablePhases) of the equilibration.
// BM_RunPassFitted times the passes of a 20-node column under a fitted
// activity model: the eight-component pyroxene for both pyroxenes (3), or
// the non-simple spinel (7) in a column from 1463 to 1415.5 K, where spinel
// is present; labelled with a hash of the column after its passes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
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
  // fitted: 0 the default models, 3 the eight-component pyroxene, 7 the
  // non-simple spinel.
  explicit Column(int N, int fitted = 0) : model(host) {
    folder =
        fs::temp_directory_path() / ("zelvane-bench-" + std::to_string(::getpid()) + "-" + std::to_string(N));
    fs::create_directories(folder);
    Model& m = model;
    StartUp(m, folder);
    // The spinel's column lies below its entry (about 1470 K at 1 kbar).
    if (fitted == 7)
      testing::SetUpBasaltColumn(m, N, false, 1463.0, 1415.5);
    else
      testing::SetUpBasaltColumn(m, N, false, 1523.0, 1478.0);
    if (fitted == 3) {
      m.settings.thermo.PyxModel = 3;
      m.settings.thermo.SimpleModel(5) = false;
    } else if (fitted == 7) {
      m.settings.thermo.SimpleModel(7) = false;
    }
    ApplyActivityOptions(m);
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

void RunPasses(benchmark::State& state, Column& column) {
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
void BM_RunPass(benchmark::State& state) {
  Column column(static_cast<int>(state.range(0)));
  RunPasses(state, column);
}
BENCHMARK(BM_RunPass)->Arg(25)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(5);

// FNV-1a over the bytes of an array's doubles.
void HashDoubles(std::uint64_t& h, const double* v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b[sizeof(double)];
    std::memcpy(b, &v[i], sizeof b);
    for (unsigned char c : b) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
}

// Labelled with a hash of the column after the passes: every node's warm
// start, temperature, bulk and liquid.
void BM_RunPassFitted(benchmark::State& state) {
  Column column(20, static_cast<int>(state.range(0)));
  RunPasses(state, column);
  const Model& m = column.model;
  std::uint64_t h = 1469598103934665603ull;
  HashDoubles(h, m.nodes.Xstable.Data(), m.nodes.Xstable.Size());
  HashDoubles(h, m.col.Temperature.Data(), m.col.Temperature.Size());
  HashDoubles(h, m.col.BulkOxide.Data(), m.col.BulkOxide.Size());
  HashDoubles(h, m.col.LiqOxide.Data(), m.col.LiqOxide.Size());
  char text[24];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  state.SetLabel(text);
}
BENCHMARK(BM_RunPassFitted)->Arg(3)->Arg(7)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelvane
