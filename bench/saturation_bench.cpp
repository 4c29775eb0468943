// Speed of the saturation state of all 38 phases against a basaltic liquid,
// which the Gibbs minimiser evaluates in every assemblage pass.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "equilibrium/phase_compositions.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/model.h"

namespace zelvane {
namespace {

constexpr double kT = 1473.15, kP = 1000.0;

struct SaturationBench {
  explicit SaturationBench(int pyxModel, bool liquid2, double T = kT) : model(host) {
    model.flags.TrapErrors = true;
    model.settings.thermo.PyxModel = pyxModel;
    LoadDatabase(model);
    model.settings.thermo.SimpleModel(5) = pyxModel == 1;
    UpdatePhaseConstants(model.db, model.settings.thermo);
    model.settings.thermo.Excluded(38) = !liquid2;
    Workspace& ws = model.ws;
    const double wt[] = {50.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.5, 2.6, 0.15, 0.15, 0.2, 0.0, 0.0};
    for (int i = 1; i <= kNumOxides; ++i) ws.liq.OxideWt(i) = wt[i - 1];
    NormalizeOxides(ws, ws.liq.OxideWt);
    OxideMoles(ws, ws.liq.OxideWt, ws.liq.OxMoles);
    MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
    for (int k = 1; k <= kNumOxides; ++k) ws.eq.BulkMoles(k) = ws.liq.LiqMoles(k);
    MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, kNumOxides);
    Gibbs(ws, T, kP, kP);
    u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, kP);
  }
  NullHost host;
  Model model;
};

// Arguments: the pyroxene model, and whether the second liquid is tested.
void BM_PhaseCompositionsAllPhases(benchmark::State& state) {
  SaturationBench b(static_cast<int>(state.range(0)), state.range(1) != 0);
  Workspace& ws = b.model.ws;
  for (auto _ : state) {
    PhaseCompositions(ws, 0, kT, kP, false);
    benchmark::DoNotOptimize(ws.phase.PhaseAffinity.Data());
    benchmark::ClobberMemory();
  }
  if (ws.flags.ErrorFlag) state.SkipWithError("the evaluation failed");
}
BENCHMARK(BM_PhaseCompositionsAllPhases)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// The second liquid alone, at the temperature given (K): at 1473 K the
// liquid model puts a ferric liquid below the basalt's tangent plane (found
// by the second trial, which ends the test); at 1973 K every trial finds the
// liquid again.
void BM_SecondLiquid(benchmark::State& state) {
  const double T = static_cast<double>(state.range(0)) + 0.15;
  SaturationBench b(1, true, T);
  Workspace& ws = b.model.ws;
  for (auto _ : state) {
    PhaseCompositions(ws, 38, T, kP, false);
    benchmark::DoNotOptimize(ws.phase.PhaseAffinity.Data());
    benchmark::ClobberMemory();
  }
  if (ws.flags.ErrorFlag) state.SkipWithError("the evaluation failed");
  state.counters["affinity"] = ws.phase.PhaseAffinity(38);
}
BENCHMARK(BM_SecondLiquid)->Arg(1473)->Arg(1973)->Unit(benchmark::kMicrosecond);

// One solution phase: olivine's fit.
void BM_PhaseCompositionsOlivine(benchmark::State& state) {
  SaturationBench b(1, false);
  Workspace& ws = b.model.ws;
  for (auto _ : state) {
    PhaseCompositions(ws, 1, kT, kP, false);
    benchmark::DoNotOptimize(ws.phase.PhaseAffinity.Data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PhaseCompositionsOlivine)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvane
