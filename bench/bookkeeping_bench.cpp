// Speed of the per-node bookkeeping: UpdateBulk over a column of 300 nodes
// (solids, liquid and a gas of water and CO2 in every node), and one
// UpdatePhases of a basalt's minimisation result at 1100 C and 1 bar
// (five phases and a gas).
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "driver/phase_booking.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "transport/bulk_properties.h"

namespace zelvane {
namespace {

constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};

struct Column {
  explicit Column(int nodes) : model(host) {
    model.flags.TrapErrors = true;
    model.settings.thermo.PyxModel = 1;
    LoadDatabase(model);
    model.col.NumNodes = nodes;
    model.col.NodeSpacing = 10.0;
    DimensionArrays(model);
    ColumnState& c = model.col;
    double sum = 0.0;  // the parts' compositions in wt%, so that no node is renormalised
    for (double w : kBasalt) sum += w;
    for (int n = 1; n <= nodes; ++n) {
      for (int k = 1; k <= kNumOxides; ++k)
        c.LiqOxide(n, k) = c.SolidOxide(n, k) = kBasalt[k - 1] * 100.0 / sum;
      c.MassSolid(n) = 60.0 + 0.1 * n;
      c.MassLiq(n) = 38.0;
      c.MassGas(n) = 2.0;
      c.GasCompMass(n, 1) = 80.0;
      c.GasCompMass(n, 2) = 20.0;
      c.LiqDensity(n) = 26.0;
      c.SolidDensity(n) = 31.0;
      c.RhoGas(n) = 0.5;
      c.SLiq(n) = 1.6;
      c.SSolid(n) = 1.2;
      c.SGas(n) = 5.0;
      for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(n, s) = c.MassSolid(n) * (s < 5 ? s / 5.0 : 1.0);
      for (int e = 1; e <= kNumTrace; ++e) {
        c.TraceLiq(n, e) = e;
        c.TraceSolid(n, e) = 0.1 * e;
        c.TraceGas(n, e) = 0.01 * e;
      }
    }
  }
  NullHost host;
  Model model;
};

void BM_UpdateBulk300(benchmark::State& state) {
  Column col(300);
  UpdateBulk(col.model, 1, 300);  // the masses once scaled to 100 g
  for (auto _ : state) {
    UpdateBulk(col.model, 1, 300);
    benchmark::DoNotOptimize(col.model.col.BulkOxide.Data());
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_UpdateBulk300);

void BM_UpdatePhases(benchmark::State& state) {
  Column col(1);
  Model& m = col.model;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  for (int p : {8, 9, 12, 13, 17, 38}) m.settings.thermo.Excluded(p) = true;
  Array1<double> oxides(Bounds(1, kNumOxides)), moles(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = kBasalt[i - 1];
  NormalizeOxides(ws, oxides);
  OxideMoles(ws, oxides, moles);
  MolesComponents(ws, moles, eq.BulkMoles);
  eq.NumStable = 0;
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = eq.BulkMoles(i);
  eq.HoldTP = true;
  double T = 1373.15;
  CalcStablePhases(ws, T, 1.0, false);
  if (m.flags.ErrorFlag) {
    state.SkipWithError("the minimisation failed");
    return;
  }
  const Array1<double> nsave = eq.Nsave, solids = eq.SolidMoles;
  m.col.FLiq(1) = 0.3;
  for (auto _ : state) {
    eq.Nsave = nsave;  // the booking empties the gas positions
    eq.SolidMoles = solids;
    UpdatePhases(m, 1);
    benchmark::DoNotOptimize(m.col.PhaseMass.Data());
  }
  state.counters["phases"] = eq.NumStable;
}
BENCHMARK(BM_UpdatePhases);

}  // namespace
}  // namespace zelvane
