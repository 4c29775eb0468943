// Speed of the trace-element update of one node (liquid, gas, olivine,
// plagioclase, high-Ca pyroxene), with constant coefficients and with the
// BigD model for all its minerals.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "state/column_arrays.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "transport/bigd.h"
#include "transport/trace_update.h"

namespace zelvane {
namespace {

// Times UpdateTrace on the middle node of a three-node column, with constant coefficients and with
// BigD. TraceNode fills that node with masses, densities and compositions, and the benchmarks then
// call the update again and again without restoring the node between calls. The host counts
// event-log entries from setup onwards, and a count above zero after the loop turns the result
// into an error.
constexpr int kNode = 2;

// Counts the reports, so that a benchmark of a failing update is refused.
class CountingHost : public Host {
 public:
  void AppendEventLog(const std::string&) override { ++reports; }
  long reports = 0;
};

struct TraceNode {
  explicit TraceNode(bool bigD) : model(host) {
    model.flags.TrapErrors = true;
    LoadDatabase(model);
    SetTormaneCoefs(model.db.trace);
    ColumnState& c = model.col;
    c.NumNodes = 3;
    c.NodeSpacing = 100.0;
    DimensionArrays(model);
    TraceSwitches& sw = model.settings.trace;
    // Entry 0 is the one setting that differs between the two benchmarks; the mineral entries
    // below are switched on in both.
    sw.UseBigD(0) = !bigD;
    for (int k : {1, 2, 3, 5, 6, 7, 8, 9, 13}) sw.UseBigD(k) = true;
    const double liqOx[] = {50.0, 1.5, 15.0, 1.5, 0.0, 9.0, 0.2, 8.0, 11.0, 2.5, 0.5, 0.3, 0.5, 0.0, 0.0};
    for (int k = 1; k <= kNumOxides; ++k) {
      liq(k) = liqOx[k - 1];
      c.LiqOxide(kNode, k) = liqOx[k - 1];
    }
    c.SolidOxide(kNode, kMgO) = 25.0;
    c.SolidOxide(kNode, kFeO) = 12.0;
    c.PhaseOrder(1) = 1;
    c.PhaseOrder(2) = 2;
    c.PhaseOrder(3) = 5;
    // Running totals over the slots: 20 for the first phase, 30 - 20 = 10 for the second, 40 - 30
    // = 10 for the third. Later slots repeat the solid mass of 40 and add nothing.
    c.PhaseMass(kNode, 1) = 20.0;
    c.PhaseMass(kNode, 2) = 30.0;
    for (int s = 3; s <= kNumSlots; ++s) c.PhaseMass(kNode, s) = 40.0;
    c.MassSolid(kNode) = 40.0;
    c.MassLiq(kNode) = 55.0;
    c.MassGas(kNode) = 5.0;
    c.SolidDensity(kNode) = 32.0;
    c.LiqDensity(kNode) = 27.0;
    c.RhoGas(kNode) = 5.0;
    // Liquid volume over total volume, each volume being mass over density: 2.037 / (1 + 1.25 +
    // 2.037) = 0.475.
    c.FLiq(kNode) = (55.0 / 27.0) / (5.0 / 5.0 + 40.0 / 32.0 + 55.0 / 27.0);
    c.Pressure(kNode) = 1000.0;
    c.Temperature(kNode) = 1473.15;
    for (int e = 1; e <= kNumTrace; ++e) c.TraceBulk(kNode, e) = 1.0 + e;
  }
  // Declared before model, whose constructor takes it.
  CountingHost host;
  Model model;
  Array1<double> liq{Bounds(1, kNumOxides)};
};

void BM_UpdateTraceConstant(benchmark::State& state) {
  TraceNode n(false);
  for (auto _ : state) {
    UpdateTrace(n.model, kNode, n.liq);
    benchmark::DoNotOptimize(n.model.col.TraceSolid(kNode, 8));
  }
  if (n.host.reports > 0) state.SkipWithError("the update reported a failure");
}
BENCHMARK(BM_UpdateTraceConstant);

void BM_UpdateTraceBigD(benchmark::State& state) {
  TraceNode n(true);
  for (auto _ : state) {
    UpdateTrace(n.model, kNode, n.liq);
    benchmark::DoNotOptimize(n.model.col.TraceSolid(kNode, 8));
  }
  if (n.host.reports > 0) state.SkipWithError("the update reported a failure");
}
BENCHMARK(BM_UpdateTraceBigD);

}  // namespace
}  // namespace zelvane
