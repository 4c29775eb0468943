// The benchmarks' node: the minimiser's basalt with a chosen pyroxene model,
// spinel model and pressure, phases 8, 9, 12, 13 and 17 excluded (and the
// second liquid unless asked for), with cold and warm starts, a cooling
// path, and a hash of every result double.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "database/database.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/model.h"

namespace zelvane::bench {

// The bulk of the benchmarks' basalt (wt%: SiO2 49.5 .. H2O 0.2) in
// liquid-component moles.
inline void SetBasaltBulk(Workspace& ws) {
  const double wt[] = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0};
  Array1<double> oxides(Bounds(1, kNumOxides)), moles(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = wt[i - 1];
  NormalizeOxides(ws, oxides);
  OxideMoles(ws, oxides, moles);
  MolesComponents(ws, moles, ws.eq.BulkMoles);
}

// A cold start: no phase, the liquid the whole bulk.
inline void SetColdStart(Workspace& ws) {
  EquilibriumState& eq = ws.eq;
  eq.NumStable = 0;
  eq.StablePhase.Fill(0);
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = eq.BulkMoles(i);
}

struct BasaltNode {
  BasaltNode(int pyxModel, double P, bool simpleSpinel = true, bool liquid2 = false) : model(host), P(P) {
    model.flags.TrapErrors = true;
    ThermoOptions& o = model.settings.thermo;
    o.PyxModel = pyxModel;
    LoadDatabase(model);
    // As the options dialog sets them: the high-Ca pyroxene has the model
    // of the low-Ca one unless the simple model is chosen.
    o.SimpleModel(5) = pyxModel == 1;
    o.SimpleModel(7) = simpleSpinel;
    for (int p : {8, 9, 12, 13, 17}) o.Excluded(p) = true;
    o.Excluded(38) = !liquid2;
    UpdatePhaseConstants(model.db, o);
    SetBasaltBulk(model.ws);
    model.ws.eq.HoldTP = true;
    model.ws.eq.FixedSMode = false;
  }

  void ColdStart() { SetColdStart(model.ws); }
  // Minimises at T from the current start; false when the result failed.
  bool Run(double T) {
    model.flags.ErrorFlag = false;
    CalcStablePhases(model.ws, T, P, false);
    passes += model.ws.gmin.Passes;
    ++runs;
    const bool ok = !model.flags.ErrorFlag;
    if (!ok) ++failures;
    if (ok && LeavesOutASaturatedPhase()) ++leftOut;
    return ok;
  }
  // A converged result without a phase that may form and is supersaturated
  // below -20 J/mol (the initial state refuses such a node).
  bool LeavesOutASaturatedPhase() const {
    for (int p = 1; p <= kNumPhases; ++p)
      if (!Stable(p) && !model.settings.thermo.Excluded(p) && model.ws.phase.PhaseAffinity(p) < -20.0) return true;
    return false;
  }
  bool Stable(int p) const {
    for (int i = 1; i <= model.ws.eq.NumStable; ++i)
      if (model.ws.eq.StablePhase(i) == p) return true;
    return false;
  }
  // A cooling path from `from` in `points` steps of `step` K, each point
  // starting warm from the one before (cold after a failure); `each` is
  // called after every minimisation. `entered`(p) records the temperature
  // at which the pyroxenes and the spinel first belong to the assemblage.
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
  long passes = 0, runs = 0, failures = 0, leftOut = 0;
  double entered[8] = {};
};

// A warm start: the assemblage and solution of a minimisation and the
// saturation state it left (the start amounts of the phases follow it).
struct SavedStart {
  explicit SavedStart(const Workspace& ws)
      : numStable(ws.eq.NumStable), stable(ws.eq.StablePhase), nsave(ws.eq.Nsave), phase(ws.phase) {}
  void Restore(Workspace& ws) const {
    ws.eq.NumStable = numStable;
    ws.eq.StablePhase = stable;
    ws.eq.Nsave = nsave;
    ws.phase = phase;
  }
  int numStable;
  Array1<int> stable;
  Array1<double> nsave;
  PhaseState phase;
};

// Passes per minimisation, failed minimisations and converged ones that
// leave out a saturated phase, of the node so far.
inline void ReportRuns(benchmark::State& state, const BasaltNode& node) {
  state.counters["passes"] =
      node.runs ? static_cast<double>(node.passes) / static_cast<double>(node.runs) : 0;
  state.counters["failed"] = static_cast<double>(node.failures);
  state.counters["left_out"] = static_cast<double>(node.leftOut);
}

// A warm start `below` K under a cold minimisation at T, repeated.
inline void WarmBelow(benchmark::State& state, BasaltNode& node, double T, double below) {
  node.ColdStart();
  node.Run(T);
  const SavedStart start(node.model.ws);
  node.passes = node.runs = node.failures = node.leftOut = 0;
  for (auto _ : state) {
    start.Restore(node.model.ws);
    node.Run(T - below);
  }
  ReportRuns(state, node);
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

// Every result double of the node's last minimisation: the flag, the
// assemblage, the solution vector, the system's G, H, S, V and the
// saturation state of every phase.
inline void HashResult(Hash& h, const BasaltNode& node) {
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

}  // namespace zelvane::bench
