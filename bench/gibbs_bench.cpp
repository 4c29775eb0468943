// Speed of one evaluation of the standard-state tables, as the minimiser
// makes at every pass: 1473.15 K and 1000 bar.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "phasemodels/standard_state.h"
#include "state/model.h"

namespace zelvane {
namespace {

void BM_Gibbs(benchmark::State& state) {
  NullHost host;
  Model model(host);
  model.flags.TrapErrors = true;
  LoadDatabase(model);
  double T = 1473.15, P = 1000.0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Gibbs(model.ws, T, P, P));
    benchmark::DoNotOptimize(model.ws.ss.SpeciesG.Data());
  }
}
BENCHMARK(BM_Gibbs);

// The same below 1290 K, where albite's ordering is solved; the solve is
// reused while T and P stay the same, so alternate two temperatures.
void BM_GibbsAlbiteSolve(benchmark::State& state) {
  NullHost host;
  Model model(host);
  model.flags.TrapErrors = true;
  LoadDatabase(model);
  double P = 1000.0;
  int n = 0;
  for (auto _ : state) {
    double T = (n++ % 2) ? 1173.15 : 1174.15;
    benchmark::DoNotOptimize(Gibbs(model.ws, T, P, P));
  }
}
BENCHMARK(BM_GibbsAlbiteSolve);

}  // namespace
}  // namespace zelvane
