// The minimiser's basalt under each pyroxene model (PyxModel 1 simple, 2
// quadrilateral, 3 eight components): a cold start at 1473.15 K and 5 kbar,
// a warm start 5 K lower, and a cooling path of 20 points in 5 K steps, each
// point starting warm from the one before (cold again after a failure).
//
// Counters: passes per minimisation, failed minimisations, and on the path
// the temperatures at which the low-Ca (T4) and high-Ca pyroxene (T5) first
// belong to the assemblage (0: never).
//
// BM_ResultHash runs the first 8 points of the paths of all three models
// with the second liquid excluded and allowed, and labels the row with a hash of every result
// double (solution vector, temperature, flags, saturation state of every
// phase): a change of the code that should not change results must leave
// the label as it was.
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

constexpr double kT = 1473.15;  // K
constexpr double kP = 5000.0;   // bar
constexpr int kPathPoints = 20;
constexpr int kHashPoints = 8;     // the hash's paths are shorter: the quadrilateral model is slow
constexpr double kPathStep = 5.0;  // K

struct Node {
  Node(int pyxModel, bool liquid2) : model(host) {
    model.flags.TrapErrors = true;
    ThermoOptions& o = model.settings.thermo;
    o.PyxModel = pyxModel;
    LoadDatabase(model);
    // As the options dialog sets them: the high-Ca pyroxene has the model
    // of the low-Ca one unless the simple model is chosen.
    o.SimpleModel(5) = pyxModel == 1;
    for (int p : {8, 9, 12, 13, 17}) o.Excluded(p) = true;
    o.Excluded(38) = !liquid2;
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
    CalcStablePhases(model.ws, T, kP, false);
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

  // The cooling path; each point calls `each` after its minimisation.
  template <class F>
  void Path(F each, int points = kPathPoints) {
    bool warm = false;
    for (int k = 0; k < points; ++k) {
      const double T = kT - kPathStep * k;
      if (!warm) ColdStart();
      warm = Run(T);
      if (warm && T4 == 0.0 && Stable(4)) T4 = T;
      if (warm && T5 == 0.0 && Stable(5)) T5 = T;
      each();
    }
  }

  NullHost host;
  Model model;
  long passes = 0, runs = 0, failures = 0;
  double T4 = 0.0, T5 = 0.0;
};

void Report(benchmark::State& state, const Node& node) {
  state.counters["passes"] =
      node.runs ? static_cast<double>(node.passes) / static_cast<double>(node.runs) : 0;
  state.counters["failed"] = static_cast<double>(node.failures);
}

void BM_Cold(benchmark::State& state) {
  Node node(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(kT);
  }
  Report(state, node);
}

void BM_Warm5KLower(benchmark::State& state) {
  Node node(static_cast<int>(state.range(0)), false);
  node.ColdStart();
  node.Run(kT);
  // The start: the cold result and the saturation state it left.
  const int numStable = node.model.ws.eq.NumStable;
  const Array1<int> stable = node.model.ws.eq.StablePhase;
  const Array1<double> nsave = node.model.ws.eq.Nsave;
  const PhaseState phase = node.model.ws.phase;
  node.passes = node.runs = node.failures = 0;
  for (auto _ : state) {
    node.model.ws.eq.NumStable = numStable;
    node.model.ws.eq.StablePhase = stable;
    node.model.ws.eq.Nsave = nsave;
    node.model.ws.phase = phase;
    node.Run(kT - kPathStep);
  }
  Report(state, node);
}

// Time per point of the path.
void BM_PathPerPoint(benchmark::State& state) {
  const int pyx = static_cast<int>(state.range(0));
  double T4 = 0.0, T5 = 0.0;
  long passes = 0, runs = 0, failures = 0;
  for (auto _ : state) {
    Node node(pyx, false);
    node.Path([] {});
    T4 = node.T4;
    T5 = node.T5;
    passes += node.passes;
    runs += node.runs;
    failures += node.failures;
  }
  state.counters["passes"] = runs ? static_cast<double>(passes) / static_cast<double>(runs) : 0;
  state.counters["failed"] = static_cast<double>(failures) / static_cast<double>(state.iterations());
  state.counters["T4"] = T4;
  state.counters["T5"] = T5;
  state.counters["s_per_point"] =
      benchmark::Counter(static_cast<double>(kPathPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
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
  template <class A>
  void AddAll(const A& a) {
    for (int i = a.Lower(); i <= a.Upper(); ++i) Add(a(i));
  }
};

void HashResult(Hash& h, const Node& node) {
  const Workspace& ws = node.model.ws;
  h.Add(node.model.flags.ErrorFlag ? 1.0 : 0.0);
  h.Add(ws.eq.NumStable);
  for (int i = 1; i <= ws.eq.NumStable; ++i) h.Add(ws.eq.StablePhase(i));
  h.AddAll(ws.eq.Nsave);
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

void BM_ResultHash(benchmark::State& state) {
  std::string label;
  for (auto _ : state) {
    label.clear();
    for (int pyx = 1; pyx <= 3; ++pyx) {
      for (bool liquid2 : {false, true}) {
        Node node(pyx, liquid2);
        Hash h;
        node.Path([&] { HashResult(h, node); }, kHashPoints);
        char text[48];
        std::snprintf(text, sizeof text, "%s%d%s:%016llx", label.empty() ? "" : " ", pyx, liquid2 ? "L" : "",
                      static_cast<unsigned long long>(h.h));
        label += text;
      }
    }
  }
  state.SetLabel(label);
}

BENCHMARK(BM_Cold)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warm5KLower)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathPerPoint)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultHash)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
