// The books of the steps of a run: each call of a step changes the column's
// inventory per unit area by what the step books as entered and left, and
// the column keeps its inventory between the steps.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "driver/equilibrate.h"
#include "driver/pile_top.h"
#include "driver/run_loop.h"
#include "state/model.h"
#include "support/basalt_column.h"
#include "transport/column_budget.h"

namespace zelvane::testing {

// Trace elements the budgets follow: nickel, which olivine takes up, and
// lanthanum, which stays in the liquid.
inline constexpr int kBooksNi = 8, kBooksLa = 17;

// The largest miss one call of a step may make, as a share of the column's
// inventory of each quantity followed. Every step of a pass moves or
// re-partitions the column's matter without making any, so its misses are
// rounding: about 1e-14 of the inventory. Two orders above that, a step
// that makes or loses matter shows.
inline constexpr double kStepMissLimit = 1e-12;

// The mass per unit area (g/cm2) of node n over 100 g: a solve's change of
// the entropy of its 100 g times this is its change per unit area.
inline double SolvedMassPerArea(const ColumnState& c, int n) {
  const double mass = c.MassLiq(n) + c.MassSolid(n) + std::max(c.MassGas(n), 0.0);
  return MassPerAreaPerGram(c, n) * mass / 100.0;
}

// The misses of one step over a run: each call's change of the column's
// inventory less what the step booked as entered and left, as a share of
// the inventory, for every oxide of at least 0.1 wt% in the column's basalt,
// the volatiles H2O, CO2 and S whatever their amount, Cr2O3 (a few hundred
// ppm, held in spinel and as a trace of the liquid), Ni (a compatible trace
// element) and La (an incompatible one), and the mass; the entropy apart.
// Each as a share of its own inventory.
// A quantity the column holds none of counts its miss as a share of the
// column's mass (made from nothing, it shows).
struct StepMisses {
  enum class Kind { Oxide, Trace, Mass };
  struct Quantity {
    std::string name;
    Kind kind;
    int index;
  };
  StepMisses() {
    for (int k = 1; k <= kNumOxides; ++k)
      if (kColumnBasalt[k - 1] >= 0.1 || k == kCr2O3 || k == kH2O || k == kCO2 || k == kS)
        quantities.push_back({"oxide " + std::to_string(k), Kind::Oxide, k});
    quantities.push_back({"Ni", Kind::Trace, kBooksNi});
    quantities.push_back({"La", Kind::Trace, kBooksLa});
    quantities.push_back({"mass", Kind::Mass, 0});
    sums.assign(quantities.size(), 0.0);
  }
  void Add(const ColumnInventory& before, const ColumnInventory& after, const BoundaryFlows& flows) {
    ++calls;
    entered += flows.entered;
    left += flows.left;
    const ColumnInventory miss = after - before - (flows.entered - flows.left);
    entropy = std::max(entropy, std::abs(miss.entropy / before.entropy));
    for (std::size_t q = 0; q < quantities.size(); ++q) {
      const auto i = static_cast<std::size_t>(quantities[q].index);
      auto shareOf = [&](double m, double held) { return m / (held != 0.0 ? held : before.mass); };
      const double share = quantities[q].kind == Kind::Oxide  ? shareOf(miss.oxide[i], before.oxide[i])
                           : quantities[q].kind == Kind::Trace ? shareOf(miss.trace[i], before.trace[i])
                                                               : miss.mass / before.mass;
      sums[q] += share;
      if (std::abs(share) > worst) worst = std::abs(share), worstWhat = quantities[q].name;
    }
  }
  // The largest miss summed over the run, and of what.
  double WorstSum(std::string* what = nullptr) const {
    double w = 0.0;
    for (std::size_t q = 0; q < sums.size(); ++q)
      if (std::abs(sums[q]) >= w) {
        w = std::abs(sums[q]);
        if (what) *what = quantities[q].name;
      }
    return w;
  }
  std::vector<Quantity> quantities;
  std::vector<double> sums;
  ColumnInventory entered, left;  // booked as entering and leaving, summed
  int calls = 0;
  double worst = 0.0;  // of one call
  std::string worstWhat;
  double entropy = 0.0;  // the largest miss of the entropy in one call
};

// Every step of a run wrapped: the steps of the pass (advection, chemical
// and thermal diffusion, growth, mixing, equilibration) and, inside the
// equilibration, the processes at the pile top (settling, drip, mixing).
// What falls between two wrapped steps (cooling, pressures, the bulk and
// trace update, saving) is kept in `rest`. Install with Wrap, then call
// Start once the initial state is found.
struct StepBooks {
  std::map<std::string, StepMisses> steps;
  StepMisses rest;

  void Wrap(RunServices& s, PileTopProcesses p = DefaultPileTopProcesses()) {
    s.Advect = Step("advection", s.Advect, &ColumnBudget::advection);
    s.MassDiffusion = Step("chemical diffusion", s.MassDiffusion, nullptr);
    s.TDiffusion = Step("thermal diffusion", s.TDiffusion, nullptr);
    s.MixMagma = [this, inner = s.MixMagma](Model& m, double& SMix) {
      Around(m, "mixing", nullptr, [&] { inner(m, SMix); });
    };
    s.InflateColumn = [this, inner = s.InflateColumn](Model& m, double time, double oldSpacing,
                                                      double& newSpacing) {
      // The grown column is NodeSpacing = newSpacing thick per node, as the
      // run adopts it right after.
      const ColumnInventory before = Open(m);
      const BoundaryFlows f0 = m.budget.growth;
      inner(m, time, oldSpacing, newSpacing);
      m.col.NodeSpacing = newSpacing;
      Close(m, "growth", before, f0, m.budget.growth);
      m.col.NodeSpacing = oldSpacing;
    };
    p.MakeCumulate = [this, inner = p.MakeCumulate](Model& m, int node, int& top) {
      Inside(m, "settling", nullptr, [&] { inner(m, node, top); });
    };
    p.Drip = [this, inner = p.Drip](Model& m, int& top) {
      Inside(m, "drip", &ColumnBudget::drip, [&] { inner(m, top); });
    };
    p.MixMagma = [this, inner = p.MixMagma](Model& m, double& SMix) {
      Inside(m, "mixing at the pile top", nullptr, [&] { inner(m, SMix); });
    };
    s.Equilibrate = [this, p](Model& m) {
      // Each node's solve: the entropy it reached less the one it started
      // from (J/K of the node's 100 g), times the node's mass per unit area.
      // A node solved twice (a held pile-top node that gave off gas, solved
      // again at its entropy) is booked by its last solve.
      std::map<int, double> solves;
      const auto solve = m.ws.stablePhases;
      m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
        const ColumnState& c = m.col;
        const int n = ws.eq.CurrentNode;
        const double perArea = SolvedMassPerArea(c, n);
        const double S0 = ws.eq.TargetS;
        solve(ws, T, P, flag);
        solves[n] = perArea * (ws.eq.TargetS - S0);
      };
      insideEntropy = 0.0;
      const double before = TakeInventory(m).entropy;
      Around(m, "equilibration", &ColumnBudget::drip, [&] { Equilibrate(m, p); });
      m.ws.stablePhases = solve;
      double solved = 0.0;
      for (const auto& [n, dS] : solves) solved += dS;
      const double share = (last.entropy - before - solved - insideEntropy) / before;
      solvedEntropy += share;
      solvedEntropyWorst = std::max(solvedEntropyWorst, std::abs(share));
    };
  }

  // The booking of the solved nodes: an equilibration changes the column's
  // entropy by what its nodes' solves reached and what the processes inside
  // it changed, nothing else. Its misses as shares of the column's entropy,
  // summed over the run and the largest of one pass (a rejected node, whose
  // solve is not booked, counts as a miss: runs that use these have none).
  double solvedEntropy = 0.0;
  double solvedEntropyWorst = 0.0;
  void Start(const Model& m) { last = TakeInventory(m); }

  // The named step's misses (none if it never ran).
  const StepMisses& operator[](const std::string& name) { return steps[name]; }
  int Calls(const std::string& name) const {
    const auto it = steps.find(name);
    return it == steps.end() ? 0 : it->second.calls;
  }

 private:
  std::function<void(Model&)> Step(const std::string& name, std::function<void(Model&)> inner,
                                   BoundaryFlows ColumnBudget::*books) {
    return [this, name, inner, books](Model& m) { Around(m, name, books, [&] { inner(m); }); };
  }
  ColumnInventory Open(const Model& m) {
    const ColumnInventory before = TakeInventory(m);
    rest.Add(last, before, BoundaryFlows{});
    return before;
  }
  void Close(const Model& m, const std::string& name, const ColumnInventory& before, const BoundaryFlows& f0,
             const BoundaryFlows& f1) {
    last = TakeInventory(m);
    steps[name].Add(before, last, BoundaryFlows{f1.entered - f0.entered, f1.left - f0.left});
  }
  template <class Run>
  void Around(Model& m, const std::string& name, BoundaryFlows ColumnBudget::*books, Run run) {
    const ColumnInventory before = Open(m);
    const BoundaryFlows f0 = books ? m.budget.*books : BoundaryFlows{};
    run();
    Close(m, name, before, f0, books ? m.budget.*books : BoundaryFlows{});
  }
  // A process inside the equilibration: its own books only.
  template <class Run>
  void Inside(Model& m, const std::string& name, BoundaryFlows ColumnBudget::*books, Run run) {
    const ColumnInventory before = TakeInventory(m);
    const BoundaryFlows f0 = books ? m.budget.*books : BoundaryFlows{};
    run();
    const BoundaryFlows f1 = books ? m.budget.*books : BoundaryFlows{};
    const ColumnInventory after = TakeInventory(m);
    insideEntropy += after.entropy - before.entropy;
    steps[name].Add(before, after, BoundaryFlows{f1.entered - f0.entered, f1.left - f0.left});
  }

  ColumnInventory last;
  double insideEntropy = 0.0;  // the change of the processes inside the equilibration
};

}  // namespace zelvane::testing
