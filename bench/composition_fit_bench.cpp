// The minimiser's basalt under the activity models whose composition fits
// meet the edges of their composition space: the non-simple spinel at 1 kbar
// and the eight-component pyroxene (PyxModel 3) at 5 kbar. Phases 8, 9, 12,
// 13, 17 and 38 are excluded, as in the minimiser's tests.
//
// Rows, each with the counters passes (per minimisation) and failed:
//  - BM_SpinelCold/T: cold starts at 1325, 1300, 1275 and 1250 K;
//  - BM_SpinelWarm: a warm start 10 K below a converged 1400 K;
//  - BM_SpinelPath: the warm path 1500 -> 1250 K in 10 K steps (cold again
//    after a failure), with the share of converged points and the
//    temperature at which spinel first belongs to the assemblage (T7);
//  - BM_Pyx3Cold, BM_Pyx3Warm: 1540 K cold, and warm from 1545 K;
//  - BM_Pyx3Path: from 1630 K (above the liquidus) down 200 K in 5 K steps,
//    with the temperatures at which the low-Ca (T4) and high-Ca (T5)
//    pyroxene first belong to the assemblage (0: never);
//  - BM_SimpleModelsHash: both paths with the simple pyroxene and spinel
//    models, labelled with a hash of every result double (solution vector,
//    temperature, flags, saturation state of every phase): a change that
//    should leave the simple models alone must leave the label as it was.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "database/database.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/model.h"

namespace zelvane {
namespace {

constexpr double kSpinelP = 1000.0, kPyxP = 5000.0;  // bar

struct Node {
  Node(int pyxModel, bool simpleSpinel, double P) : model(host), P(P) {
    model.flags.TrapErrors = true;
    ThermoOptions& o = model.settings.thermo;
    o.PyxModel = pyxModel;
    LoadDatabase(model);
    o.SimpleModel(5) = pyxModel == 1;
    o.SimpleModel(7) = simpleSpinel;
    for (int p : {8, 9, 12, 13, 17, 38}) o.Excluded(p) = true;
    UpdatePhaseConstants(model.db, o);
    Workspace& ws = model.ws;
    const double wt[] = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0};
    Array1<double> oxides(Bounds(1, kNumOxides)), moles(Bounds(1, kNumOxides));
    for (int i = 1; i <= kNumOxides; ++i) oxides(i) = wt[i - 1];
    NormalizeOxides(ws, oxides);
    OxideMoles(ws, oxides, moles);
    MolesComponents(ws, moles, ws.eq.BulkMoles);
    ws.eq.HoldTP = true;
    ws.eq.FixedSMode = false;
  }

  void ColdStart() {
    EquilibriumState& eq = model.ws.eq;
    eq.NumStable = 0;
    eq.StablePhase.Fill(0);
    eq.Nsave.Fill(0.0);
    for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = eq.BulkMoles(i);
  }
  // Minimises at T from the current start; false when the result failed.
  bool Run(double T) {
    model.flags.ErrorFlag = false;
    CalcStablePhases(model.ws, T, P, false);
    passes += model.ws.gmin.Passes;
    ++runs;
    const bool ok = !model.flags.ErrorFlag;
    if (!ok) ++failures;
    return ok;
  }
  bool Stable(int p) const {
    for (int i = 1; i <= model.ws.eq.NumStable; ++i)
      if (model.ws.eq.StablePhase(i) == p) return true;
    return false;
  }
  // A cooling path from `from` in `points` steps of `step` K, each point
  // starting warm from the one before (cold after a failure); `each` is
  // called after every minimisation.
  template <class F>
  void Path(double from, double step, int points, F each) {
    bool warm = false;
    for (int k = 0; k < points; ++k) {
      const double T = from - step * k;
      if (!warm) ColdStart();
      warm = Run(T);
      for (int p : {4, 5, 7})
        if (warm && entered[p] == 0.0 && Stable(p)) entered[p] = T;
      each();
    }
  }

  NullHost host;
  Model model;
  double P;
  long passes = 0, runs = 0, failures = 0;
  double entered[8] = {};
};

void Report(benchmark::State& state, const Node& node) {
  state.counters["passes"] =
      node.runs ? static_cast<double>(node.passes) / static_cast<double>(node.runs) : 0;
  state.counters["failed"] = static_cast<double>(node.failures);
}

// A warm start `below` K under a minimisation at T, repeated.
void Warm(benchmark::State& state, Node& node, double T, double below) {
  node.ColdStart();
  node.Run(T);
  const Workspace& ws = node.model.ws;
  const int numStable = ws.eq.NumStable;
  const Array1<int> stable = ws.eq.StablePhase;
  const Array1<double> nsave = ws.eq.Nsave;
  const PhaseState phase = ws.phase;
  node.passes = node.runs = node.failures = 0;
  for (auto _ : state) {
    Workspace& w = node.model.ws;
    w.eq.NumStable = numStable;
    w.eq.StablePhase = stable;
    w.eq.Nsave = nsave;
    w.phase = phase;
    node.Run(T - below);
  }
  Report(state, node);
}

void BM_SpinelCold(benchmark::State& state) {
  Node node(1, false, kSpinelP);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(static_cast<double>(state.range(0)));
  }
  Report(state, node);
}

void BM_SpinelWarm(benchmark::State& state) {
  Node node(1, false, kSpinelP);
  Warm(state, node, 1400.0, 10.0);
}

void BM_Pyx3Cold(benchmark::State& state) {
  Node node(3, true, kPyxP);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(1540.0);
  }
  Report(state, node);
}

void BM_Pyx3Warm(benchmark::State& state) {
  Node node(3, true, kPyxP);
  Warm(state, node, 1545.0, 5.0);
}

// A path, timed per point; rebuilt for every iteration.
template <class Make>
void PathRow(benchmark::State& state, Make make, double from, double step, int points) {
  long passes = 0, runs = 0, failures = 0;
  double entered[8] = {};
  for (auto _ : state) {
    Node node = make();
    node.Path(from, step, points, [] {});
    passes += node.passes;
    runs += node.runs;
    failures += node.failures;
    std::memcpy(entered, node.entered, sizeof entered);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["passes"] = runs ? static_cast<double>(passes) / static_cast<double>(runs) : 0;
  state.counters["failed"] = static_cast<double>(failures) / iterations;
  state.counters["converged_pct"] = 100.0 * (1.0 - static_cast<double>(failures) / (iterations * points));
  state.counters["T4"] = entered[4];
  state.counters["T5"] = entered[5];
  state.counters["T7"] = entered[7];
  state.counters["s_per_point"] = benchmark::Counter(
      static_cast<double>(points) * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpinelPath(benchmark::State& state) {
  PathRow(
      state, [] { return Node(1, false, kSpinelP); }, 1500.0, 10.0, 26);
}

void BM_Pyx3Path(benchmark::State& state) {
  PathRow(
      state, [] { return Node(3, true, kPyxP); }, 1630.0, 5.0, 41);
}

// FNV-1a over the bytes of the doubles.
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void Add(double v) {
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) {
      h ^= c;
      h *= 1099511628211ull;
    }
  }
};

void HashResult(Hash& h, const Node& node) {
  const Workspace& ws = node.model.ws;
  h.Add(node.model.flags.ErrorFlag ? 1.0 : 0.0);
  h.Add(ws.eq.NumStable);
  for (int i = 1; i <= ws.eq.NumStable; ++i) h.Add(ws.eq.StablePhase(i));
  for (int i = ws.eq.Nsave.Lower(); i <= ws.eq.Nsave.Upper(); ++i) h.Add(ws.eq.Nsave(i));
  h.Add(ws.eq.SysG);
  h.Add(ws.eq.SysH);
  h.Add(ws.eq.SysS);
  h.Add(ws.eq.SysV);
  const PhaseState& ps = ws.phase;
  for (int p = 1; p <= kNumPhases; ++p) {
    h.Add(ps.PhaseAffinity(p));
    for (int j = 1; j <= kMaxEndMembers; ++j) {
      h.Add(ps.PhaseX(p, j));
      h.Add(ps.PhaseMu(p, j));
      h.Add(ps.PhaseS(p, j));
    }
  }
}

void BM_SimpleModelsHash(benchmark::State& state) {
  std::string label;
  for (auto _ : state) {
    Node spinel(1, true, kSpinelP), pyroxene(1, true, kPyxP);
    Hash hs, hp;
    spinel.Path(1500.0, 10.0, 26, [&] { HashResult(hs, spinel); });
    pyroxene.Path(1630.0, 5.0, 41, [&] { HashResult(hp, pyroxene); });
    char text[80];
    std::snprintf(text, sizeof text, "1kbar:%016llx 5kbar:%016llx", static_cast<unsigned long long>(hs.h),
                  static_cast<unsigned long long>(hp.h));
    label = text;
  }
  state.SetLabel(label);
}

BENCHMARK(BM_SpinelCold)
    ->Arg(1325)
    ->Arg(1300)
    ->Arg(1275)
    ->Arg(1250)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinelWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinelPath)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Cold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Warm)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Path)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleModelsHash)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
