// Speed of the adiabatic mixing of 10 magma nodes (1 to 10 kbar) above a
// one-node pile: every node is brought to the isentrope of the mean entropy
// of the magma, which lies near 1473 K. The counters give the FindMinimum
// calls (one yield each) and the evaluations of the standard states per
// magma node.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "driver/magma_mixing.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/column_arrays.h"
#include "state/model.h"
#include "transport/bulk_properties.h"

namespace zelvane {
namespace {

// Node 1 is the pile; nodes 2 to 11 are the magma.
constexpr int kNodes = 11;
constexpr int kMagmaNodes = kNodes - 1;

class CountingHost : public Host {
 public:
  void Yield() override { ++yields; }
  long yields = 0;
};

struct Column {
  Column() : model(host) {
    model.flags.TrapErrors = true;
    LoadDatabase(model);
    Workspace& ws = model.ws;
    // Counts each call, then forwards it to Gibbs. The lambda holds this, so a copied Column would
    // still count into the original.
    ws.gibbs = [this](Workspace& w, double T, double P, double Ps) {
      ++gibbsCalls;
      Gibbs(w, T, P, Ps);
    };
    ColumnState& c = model.col;
    c.NumNodes = kNodes;
    // Needs NumNodes set, and comes before the per-node values are written.
    DimensionArrays(c, model.nodes, model.init, model.run, NumEndMembers(ws, 29),
                    FarfieldFields{"0", "800.00", "800.00"});
    c.NodeSpacing = 100.0;
    c.ColumnLength = kNodes * 100.0;
    const double liq[15] = {50.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.5, 2.6, 0.15, 0.15, 0.2, 0.0, 0.0};
    const double sol[15] = {45.0, 0.3, 3.0, 0.5, 0.2, 12.0, 0.2, 35.0, 3.8, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int n = 1; n <= kNodes; ++n) {
      // 10 % crystals by volume (the pile node 60 %), liquid 27, solid 30.
      const double fl = n == 1 ? 0.4 : 0.9, M = (1.0 - fl) * 30.0 + fl * 27.0;
      // Turns volume fractions into grams per 100 g. For the pile node M = 0.6 * 30 + 0.4 * 27 =
      // 28.8, giving 62.5 solid and 37.5 liquid; a magma node gets about 11 and 89.
      c.MassSolid(n) = 100.0 * (1.0 - fl) * 30.0 / M;
      c.MassLiq(n) = 100.0 * fl * 27.0 / M;
      c.SolidDensity(n) = 30.0;
      c.LiqDensity(n) = 27.0;
      c.RhoGas(n) = 1.0;
      double sl = 0.0, ss = 0.0;
      for (int k = 1; k <= 15; ++k) {
        // Varies the composition from node to node: at n = 11 the factor is 0.89, 1 or 1.11,
        // depending on k.
        const double v = 1.0 + 0.01 * n * ((k % 3) - 1);
        sl += (c.LiqOxide(n, k) = liq[k - 1] * v);
        ss += (c.SolidOxide(n, k) = sol[k - 1] * v);
      }
      // The factors shift the sums, so both compositions are scaled back to 100.
      for (int k = 1; k <= 15; ++k) {
        c.LiqOxide(n, k) *= 100.0 / sl;
        c.SolidOxide(n, k) *= 100.0 / ss;
      }
      for (int e = 1; e <= 40; ++e) {
        c.TraceLiq(n, e) = e;
        c.TraceSolid(n, e) = 0.1 * e;
      }
      for (int s = 1; s <= 10; ++s) c.PhaseMass(n, s) = c.MassSolid(n);
      c.Temperature(n) = 1450.0;
      // Pressure falls upwards: 11000 bar in the pile node, 10000 at node 2, 1000 at node 11.
      c.Pressure(n) = 1000.0 * (kNodes + 1 - n);
      c.SLiq(n) = 2.7;
      c.SSolid(n) = 2.0;
    }
    UpdateBulk(model, 1, kNodes);
    c.TopNode = 1;
    c.PileTop = 100.0;
    // Taken last, so that the copy includes what UpdateBulk did to the column.
    saved = c;
  }

  CountingHost host;
  Model model;
  ColumnState saved;
  long gibbsCalls = 0;
};

void BM_MixMagma10Nodes(benchmark::State& state) {
  Column column;
  Model& m = column.model;
  // Starting counts, subtracted later so that calls made during set-up stay out of the counters.
  const long y0 = column.host.yields, g0 = column.gibbsCalls;
  bool ok = true;
  for (auto _ : state) {
    state.PauseTiming();
    // Every iteration must mix the same unmixed column. Only the column is restored; the workspace
    // carries over from the previous iteration.
    m.col = column.saved;
    state.ResumeTiming();
    double SMix = 0.0;
    MixMagma(m, SMix);
    // The top node starts with about 11 g of solids, so a zero here shows that the mixing reached
    // it. One bad iteration fails the whole row.
    ok = ok && !m.flags.ErrorFlag && m.col.MassSolid(kNodes) == 0.0;
  }
  const double nodes = static_cast<double>(state.iterations()) * kMagmaNodes;
  state.counters["FindMinimum/node"] = static_cast<double>(column.host.yields - y0) / nodes;
  state.counters["Gibbs/node"] = static_cast<double>(column.gibbsCalls - g0) / nodes;
  if (!ok) state.SkipWithError("the mixing failed");
}
BENCHMARK(BM_MixMagma10Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
