// Speed of one activity evaluation through the dispatcher, which the Gibbs
// minimiser calls for every phase in every pass, each call at another point
// than the one before.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "phasemodels/activity.h"
#include "state/model.h"

namespace zelvane {
namespace {

void BM_GetActivity(benchmark::State& state) {
  NullHost host;
  Model model(host);
  model.flags.TrapErrors = true;
  LoadDatabase(model);
  model.ws.ss.SpeciesG(21) = -4.35e6;
  model.ws.ss.SpeciesG(22) = -4.62e6;
  model.ws.ss.SpeciesG(23) = -4.40e6;
  const int phase = static_cast<int>(state.range(0));
  model.settings.thermo.SimpleModel(phase) = phase == 10;
  Array1<double> X(Bounds(1, 15)), A(Bounds(1, 15));
  int NumX = 0;
  switch (phase) {
    case 1:
      X(1) = 0.85, X(2) = 0.15, NumX = 2;
      break;
    case 4:  // the eight-component pyroxene
      model.settings.thermo.PyxModel = 3;
      UpdatePhaseConstants(model.db, model.settings.thermo);
      X(1) = 0.3, X(2) = 0.1, X(3) = 0.05, X(4) = 0.05, X(5) = 0.05, X(6) = 0.05, X(7) = 0.2, X(8) = 0.2;
      NumX = 8;
      break;
    case 2:  // ternary plagioclase
      model.db.phases.NumEndMembers(2) = 3;
      X(1) = 0.5, X(2) = 0.4, X(3) = 0.1, NumX = 3;
      break;
    case 6:
      X(1) = 0.3, X(2) = 0.2, X(3) = 0.1, X(4) = 0.4, NumX = 4;
      break;
    case 7:
      for (int i = 1; i <= 8; ++i) X(i) = 0.125;
      NumX = 8;
      break;
    case 11:
      X(1) = 0.2, X(2) = 0.5, X(3) = 0.3, NumX = 3;
      break;
    case 38:  // a basaltic second liquid
      X(1) = 0.5, X(2) = 0.02, X(3) = 0.15, X(6) = 0.08, X(8) = 0.1, X(9) = 0.1, X(10) = 0.03, X(11) = 0.02;
      NumX = 15;
      break;
    default:  // an ideal phase
      X(1) = 0.4, NumX = 1;
      break;
  }
  // The first fraction moves by 1e-7 from call to call, as the solver's
  // differences move it: a model keeps the result of its last point.
  int Failed = 0;
  const double x1 = X(1);
  bool other = false;
  for (auto _ : state) {
    X(1) = other ? x1 + 1e-7 : x1;
    other = !other;
    GetActivity(model.ws, phase, 1400.0, 5000.0, X, NumX, A, Failed);
    benchmark::DoNotOptimize(A.Data());
  }
  if (Failed != 0) state.SkipWithError("activities refused");
}
BENCHMARK(BM_GetActivity)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(6)
    ->Arg(7)
    ->Arg(10)
    ->Arg(11)
    ->Arg(38)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvane
