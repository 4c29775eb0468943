// Speed of the transport steps of one pass on a 100-node column: a
// compacting pile of 40 nodes under 60 nodes of basalt, gas in 11 nodes,
// a farfield of one column length above and below.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "database/database.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "transport/advection.h"
#include "transport/compaction.h"
#include "transport/mass_diffusion.h"
#include "transport/thermal_diffusion.h"

namespace zelvane {
namespace {

// Times the transport steps, together and one by one, on a synthetic column. TransportBench fills
// the column, runs CompactPile once, derives the time step from the resulting velocities and keeps
// a copy of the column. RunStep puts that copy back before each iteration with the clock stopped,
// and after the loop it reports an error if the model's error flag is set or anything was logged.
constexpr double kBasalt[15] = {50.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.5, 2.6, 0.15, 0.15, 0.2,  0.0, 0.0};
constexpr double kOlivine[15] = {40.0, 0.0, 0.0, 0.0, 0.0, 12.0, 0.2, 47.0,
                                 0.3,  0.0, 0.0, 0.0, 0.0, 0.0,  0.5};

struct TransportBench {
  TransportBench() : model(host) {
    Model& m = model;
    m.flags.TrapErrors = true;
    LoadDatabase(m);
    const int N = 100, top = 40;
    m.col.NumNodes = N;
    m.col.NodeSpacing = 10.0;
    m.col.ColumnLength = N * 10.0;
    DimensionArrays(m);
    ColumnState& c = m.col;
    c.PhaseOrder(1) = 1;
    for (int i = 1; i <= N; ++i) {
      const bool pile = i <= top;
      // Liquid volume fraction: 0.302 at node 1, rising to 0.38 at node 40, and 1 above the pile.
      const double phi = pile ? 0.3 + 0.002 * i : 1.0;
      const double ml = phi * 27.0, ms = (1.0 - phi) * 32.0;
      // Volume fractions become mass percent: at node 1, 8.154 of liquid and 22.336 of solid give
      // 26.7 and 73.3.
      c.MassLiq(i) = 100.0 * ml / (ml + ms);
      c.MassSolid(i) = 100.0 * ms / (ml + ms);
      c.FLiq(i) = phi;
      c.LiqDensity(i) = 27.0;
      c.SolidDensity(i) = 32.0;
      c.RhoGas(i) = 1.0;
      c.LiqViscosity(i) = 300.0;
      c.Pressure(i) = 2000.0 - 5.0 * i;
      c.SLiq(i) = 2.1;
      c.SSolid(i) = pile ? 1.6 : 0.0;
      for (int k = 1; k <= 15; ++k) {
        c.LiqOxide(i, k) = kBasalt[k - 1];
        c.SolidOxide(i, k) = pile ? kOlivine[k - 1] : 0.0;
      }
      // MgO gains what SiO2 loses, so the oxide total is unchanged while the liquid gets a
      // composition gradient, 1.0 at node 100.
      c.LiqOxide(i, kMgO) += 0.01 * i;
      c.LiqOxide(i, kSiO2) -= 0.01 * i;
      for (int s = 1; s <= 10; ++s) c.PhaseMass(i, s) = c.MassSolid(i);
      for (int e = 1; e <= 40; ++e) {
        c.TraceLiq(i, e) = 1.0 + e;
        c.TraceSolid(i, e) = pile ? 0.1 * e : 0.0;
        c.TraceBulk(i, e) = 1.0 + e;
      }
      if (i >= 60 && i <= 70) {
        c.MassGas(i) = 0.5;
        // The gas takes the place of liquid, so the node's masses still add up to 100.
        c.MassLiq(i) -= 0.5;
        c.RhoGas(i) = 3.0;
        c.SGas(i) = 8.0;
        c.GasCompMass(i, 1) = 90.0;
        c.GasCompMass(i, 2) = 10.0;
      }
    }
    // Runs over the array's own bounds, not just the nodes: an index below 1 gets 1400.5 and one
    // above 100 gets 1450.
    for (int i = c.Temperature.Lower(); i <= c.Temperature.Upper(); ++i)
      c.Temperature(i) = 1400.0 + 0.5 * std::clamp(i, 1, N);
    c.TopNode = top;
    c.PileTop = top * 10.0 - 5.0;
    m.fields.MainForm.optionInfiltrate = false;
    m.fields.MainForm.optionCompact = true;
    m.run.GrainRadius = 0.05;
    m.run.PermeabilityK0 = 0.0015;
    m.settings.boundary.SolidViscosity = 5e14;
    m.settings.diffusion.MBOxide = kSiO2;
    for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 1e-7;
    m.fields.SetupDiffusionForm.txtbxOxide(32) = FieldText("1e-5");
    // Has to precede both the time step and the copy: a vmax of zero would make the step infinite,
    // and BM_Advect takes its velocities from the copy.
    CompactPile(m);  // also sets BottomNode
    double vmax = 0.0;
    for (int i = 1; i <= N; ++i) vmax = std::max({vmax, std::fabs(c.VSolid(i)), std::fabs(c.VLiquid(i))});
    // The fastest phase moves 0.9 of a node spacing in one step, here 9 of 10.
    m.settings.boundary.TimeStep = 0.9 * c.NodeSpacing / vmax;
    start = c;
    startTop = c.TopNode;
  }
  // Puts back col alone; run, settings and fields keep whatever the last step left in them.
  void Restore() { model.col = start; }
  bool Failed() const { return model.flags.ErrorFlag || !host.log.empty(); }

  struct LogHost : Host {
    std::string log;
    void AppendEventLog(const std::string& text) override { log += text; }
  } host;
  Model model;
  ColumnState start;
  int startTop = 0;
};

void AdvectStep(Model& m) {
  Advect(m, m.col.VLiquid, m.col.VSolid, m.run.VGas, m.col.PhaseComp, m.run.BottomNode, m.col.TopNode);
}
void MassDiffusionStep(Model& m) {
  MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                m.run.CurrentT, m.run.CurrentP);
}

template <class Step>
void RunStep(benchmark::State& state, Step step) {
  TransportBench b;
  for (auto _ : state) {
    state.PauseTiming();
    b.Restore();
    state.ResumeTiming();
    step(b.model);
    benchmark::ClobberMemory();
  }
  if (b.Failed()) state.SkipWithError(b.host.log.empty() ? "the step failed" : b.host.log.c_str());
}

// CompactPile comes first because AdvectStep reads the velocities and BottomNode. The column is
// not restored between the four steps, so each works on the result of the one before.
void BM_TransportPass(benchmark::State& state) {
  RunStep(state, [](Model& m) {
    CompactPile(m);
    AdvectStep(m);
    MassDiffusionStep(m);
    TDiffusion(m);
  });
}
BENCHMARK(BM_TransportPass)->Unit(benchmark::kMicrosecond);

void BM_Advect(benchmark::State& state) { RunStep(state, AdvectStep); }
BENCHMARK(BM_Advect)->Unit(benchmark::kMicrosecond);

void BM_MassDiffusion(benchmark::State& state) { RunStep(state, MassDiffusionStep); }
BENCHMARK(BM_MassDiffusion)->Unit(benchmark::kMicrosecond);

void BM_TDiffusion(benchmark::State& state) { RunStep(state, TDiffusion); }
BENCHMARK(BM_TDiffusion)->Unit(benchmark::kMicrosecond);

void BM_CompactPile(benchmark::State& state) { RunStep(state, CompactPile); }
BENCHMARK(BM_CompactPile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelvane
