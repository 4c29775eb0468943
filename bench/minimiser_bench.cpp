// Speed of the Gibbs minimisation of one node of basalt: a cold start at
// fixed T and P, a warm start 5 K lower, and a warm start at fixed entropy,
// at 1473.15 K and 5 kbar (four phases), and the warm starts again at
// 1523 K and 1 kbar, where spinel is the only solid. The counters give the
// passes (steps and assemblage passes) and the evaluations of the standard
// states per minimisation, and the spinel rows the moles of solids.
#include <benchmark/benchmark.h>

#include "basalt_node.h"
#include "database/database.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/standard_state.h"
#include "state/model.h"

namespace zelvane {
namespace {

// Counts the steps (one progress report after each, and one at the close).
class CountingHost : public Host {
 public:
  void ShowProgress(const ProgressReport&) override { ++steps; }
  long steps = 0;
};

constexpr double kT = 1473.15;       // K: spinel, high-Ca pyroxene, plagioclase and olivine with the liquid
constexpr double kP = 5000.0;        // bar
constexpr double kSpinelT = 1523.0;  // K: spinel alone with the liquid
constexpr double kSpinelP = 1000.0;  // bar

struct Node {
  explicit Node(double P = kP) : model(host), P(P) {
    model.flags.TrapErrors = true;
    model.settings.thermo.PyxModel = 1;
    LoadDatabase(model);
    // Excluded as in the tests: the always excluded solid solutions, one
    // phase of each oxide group, the second liquid.
    for (int p : {8, 9, 12, 13, 17, 38}) model.settings.thermo.Excluded(p) = true;
    Workspace& ws = model.ws;
    ws.gibbs = [this](Workspace& w, double T, double P, double Ps) {
      ++gibbsCalls;
      Gibbs(w, T, P, Ps);
    };
    bench::SetBasaltBulk(ws);
  }

  void ColdStart() { bench::SetColdStart(model.ws); }
  void Mode(bool fixedS, double targetS = 0.0) {
    model.ws.eq.HoldTP = !fixedS;
    model.ws.eq.FixedSMode = fixedS;
    model.ws.eq.TargetS = targetS;
  }
  // Minimises from the current start; false when the result failed.
  bool Run(double& T) {
    model.flags.ErrorFlag = false;
    CalcStablePhases(model.ws, T, P, false);
    passes += model.ws.gmin.Passes;
    return !model.flags.ErrorFlag;
  }

  // Moles of solids of the result.
  double Solids() const {
    double n = 0.0;
    for (int i = kNumOxides + 1; i <= model.ws.gmin.N; ++i) n += model.ws.eq.Nsave(i);
    return n;
  }

  CountingHost host;
  Model model;
  double P;
  long gibbsCalls = 0, passes = 0;
};

// A saved start: the assemblage and the solution of a minimisation, and the
// saturation state it left (the start amounts of the phases follow it).
using Start = bench::SavedStart;

void Report(benchmark::State& state, const Node& node, long passes0, long steps0, long gibbs0) {
  const double n = static_cast<double>(state.iterations());
  state.counters["passes"] = static_cast<double>(node.passes - passes0) / n;
  state.counters["steps"] = static_cast<double>(node.host.steps - steps0) / n - 1.0;
  state.counters["Gibbs"] = static_cast<double>(node.gibbsCalls - gibbs0) / n;
  state.counters["phases"] = node.model.ws.eq.NumStable;
}

void BM_ColdStartFixedT(benchmark::State& state) {
  Node node;
  const long y0 = node.passes, s0 = node.host.steps, g0 = node.gibbsCalls;
  bool ok = true;
  for (auto _ : state) {
    node.ColdStart();
    node.Mode(false);
    double T = kT;
    ok = node.Run(T) && ok;
  }
  Report(state, node, y0, s0, g0);
  if (!ok) state.SkipWithError("the minimisation failed");
}
BENCHMARK(BM_ColdStartFixedT)->Unit(benchmark::kMillisecond);

// A warm start 5 K below a cold minimisation at T0.
void WarmStart5KLower(benchmark::State& state, double T0, double P) {
  Node node(P);
  node.ColdStart();
  node.Mode(false);
  double Tstart = T0;
  if (!node.Run(Tstart)) {
    state.SkipWithError("the start failed");
    return;
  }
  const Start start(node.model.ws);
  const long y0 = node.passes, s0 = node.host.steps, g0 = node.gibbsCalls;
  bool ok = true;
  for (auto _ : state) {
    start.Restore(node.model.ws);
    double T = T0 - 5.0;
    ok = node.Run(T) && ok;
  }
  Report(state, node, y0, s0, g0);
  state.counters["solids"] = node.Solids();
  if (!ok) state.SkipWithError("the minimisation failed");
}
void BM_WarmStart5KLower(benchmark::State& state) { WarmStart5KLower(state, kT, kP); }
BENCHMARK(BM_WarmStart5KLower)->Unit(benchmark::kMillisecond);

// The node's entropy drops to that of the assemblage 5 K lower; the
// minimiser starts warm at the old temperature T0.
void WarmStartFixedS(benchmark::State& state, double T0, double P) {
  Node node(P);
  node.ColdStart();
  node.Mode(false);
  double Tlow = T0 - 5.0;
  if (!node.Run(Tlow)) {
    state.SkipWithError("the start failed");
    return;
  }
  const double target = node.model.ws.eq.TargetS;
  node.ColdStart();
  double Tstart = T0;
  if (!node.Run(Tstart)) {
    state.SkipWithError("the start failed");
    return;
  }
  const Start start(node.model.ws);
  const long y0 = node.passes, s0 = node.host.steps, g0 = node.gibbsCalls;
  bool ok = true;
  double T = T0;
  for (auto _ : state) {
    start.Restore(node.model.ws);
    node.Mode(true, target);
    T = T0;
    ok = node.Run(T) && ok;
  }
  Report(state, node, y0, s0, g0);
  state.counters["T"] = T;
  state.counters["solids"] = node.Solids();
  if (!ok) state.SkipWithError("the minimisation failed");
}
void BM_WarmStartFixedS(benchmark::State& state) { WarmStartFixedS(state, kT, kP); }
BENCHMARK(BM_WarmStartFixedS)->Unit(benchmark::kMillisecond);

void BM_SpinelWarmStart5KLower(benchmark::State& state) { WarmStart5KLower(state, kSpinelT, kSpinelP); }
BENCHMARK(BM_SpinelWarmStart5KLower)->Unit(benchmark::kMillisecond);

void BM_SpinelWarmStartFixedS(benchmark::State& state) { WarmStartFixedS(state, kSpinelT, kSpinelP); }
BENCHMARK(BM_SpinelWarmStartFixedS)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
