// One evaluation of the pyroxene activity model at an eight-component
// composition: both order searches, the Gibbs-energy polynomial with the
// essenite order, and the configurational potentials; each call at another
// point than the one before.
#include <benchmark/benchmark.h>

#include <array>

#include "database/database.h"
#include "phasemodels/pyroxene.h"
#include "state/model.h"

namespace zelvane {
namespace {

void BM_ActPyroxene(benchmark::State& state) {
  NullHost host;
  Model m(host);
  m.flags.TrapErrors = true;
  LoadDatabase(m);
  Workspace& ws = m.ws;
  const std::array<std::pair<int, double>, 10> g = {{{18, -3.41e6},
                                                     {19, -2.93e6},
                                                     {20, -2.97e6},
                                                     {37, -3.28e6},
                                                     {58, -3.12e6},
                                                     {60, -3.295e6},
                                                     {61, -2.951e6},
                                                     {62, -3.271e6},
                                                     {63, -3.302e6},
                                                     {64, -2.948e6}}};
  for (const auto& [n, v] : g) ws.ss.SpeciesG(n) = v;

  // Two neighbouring points in turn, as the solver's differences take them
  // (the model would return a repeated point from what it kept).
  double s1 = 0, s2 = 0;
  std::array<double, 8> a{};
  bool other = false;
  for (auto _ : state) {
    int failed = 0;
    const double d = other ? 1e-6 : 0.0;
    other = !other;
    ActPyroxene(ws, 1373.15, 10000.0, 0.3, 0.4, 0.05 + d, 0.05, 0.1, 0.05, 0.05 - d, s1, s2, a[0], a[1], a[2],
                a[3], a[4], a[5], a[6], a[7], failed);
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(failed);
  }
}
BENCHMARK(BM_ActPyroxene);

}  // namespace
}  // namespace zelvane
