// Speed of one evaluation of the liquid's chemical potentials, which the
// Gibbs minimiser runs in every pass.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/model.h"

namespace zelvane {
namespace {

// The constructor prepares the whole state once, so the timed loops hold only the u_Liquid call.
struct LiquidBench {
  LiquidBench() : model(host) {
    model.flags.TrapErrors = true;
    LoadDatabase(model);
    Workspace& ws = model.ws;
    // Gibbs is not called here, so the standard-state values are filled in by hand, different for
    // each component: k = 1 gets -1.001e6 and 101.
    for (int k = 1; k <= kNumOxides; ++k) {
      ws.ss.LiqG0(k) = -1.0e6 - 1000.0 * k;
      ws.ss.LiqS0(k) = 100.0 + k;
    }
    // A sulfide- and CO2-bearing hydrous basalt: every component present.
    const double wt[] = {48.0, 2.0, 14.0, 1.5, 0.02, 12.0, 0.2, 6.5, 10.5, 2.8, 0.5, 0.25, 0.5, 0.1, 0.15};
    // The weights sum to 99.02. Each call below takes the array the one before it worked on, so
    // their order matters.
    for (int i = 1; i <= kNumOxides; ++i) ws.liq.OxideWt(i) = wt[i - 1];
    NormalizeOxides(ws, ws.liq.OxideWt);
    OxideMoles(ws, ws.liq.OxideWt, ws.liq.OxMoles);
    MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
    MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, kNumOxides);
  }
  // Must stay above model, whose constructor takes it: members are built in declaration order.
  NullHost host;
  Model model;
};

void BM_uLiquidAllComponents(benchmark::State& state) {
  LiquidBench b;
  Workspace& ws = b.model.ws;
  for (auto _ : state) {
    u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, 1473.15, 5000.0);
    benchmark::DoNotOptimize(ws.liq.MuLiq.Data());
    // Makes the compiler assume all memory is read here, so stores to LiqS and LiqH count as used
    // too.
    benchmark::ClobberMemory();
  }
  if (ws.flags.ErrorFlag) state.SkipWithError("the evaluation failed");
}
BENCHMARK(BM_uLiquidAllComponents);

void BM_uLiquidOneComponent(benchmark::State& state) {
  LiquidBench b;
  Workspace& ws = b.model.ws;
  for (auto _ : state) {
    // Differs from the row above only in the second argument, 8 instead of 0, so the two times
    // compare directly.
    u_Liquid(ws, 8, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, 1473.15, 5000.0);
    benchmark::DoNotOptimize(ws.liq.MuLiq.Data());
    benchmark::ClobberMemory();
  }
  if (ws.flags.ErrorFlag) state.SkipWithError("the evaluation failed");
}
BENCHMARK(BM_uLiquidOneComponent);

}  // namespace
}  // namespace zelvane
