// The first start's column under the fitted pyroxene models (the
// quadrilateral and the eight-component model): 20 nodes of the basalt from
// 1473.15 K at the bottom to 1423.15 K at the top, 1 kbar at the top, the
// phases a first start allows. Find Init. Eq. either books every node or
// ends on its own error path; every node it books is an equilibrium of its
// own temperature, pressure and bulk, as a minimisation of that node alone
// in a fresh program finds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "driver/initial_state.h"
#include "driver/startup.h"
#include "equilibrium/minimiser_step.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

constexpr int kNodes = 20;

// A node's minimisation: its inputs and what the result holds.
struct NodeResult {
  double T = 0.0, P = 0.0;
  std::vector<double> bulk;                 // liquid-component moles, 1..15 at 0..14
  std::map<int, double> amounts;            // phase -> moles
  double G = 0.0;                           // J, the system's Gibbs energy
  std::vector<double> solution;             // Nsave(1..60)
  std::vector<int> assemblage;              // StablePhase(1..NumStable)
};

void Configure(Model& m, int pyxModel) {
  testing::SetUpBasaltColumn(m, kNodes, true, 1473.15, 1423.15, testing::kColumnBasalt, {});
  m.settings.thermo.PyxModel = pyxModel;
  m.settings.thermo.SimpleModel(5) = pyxModel == 1;
  ApplyActivityOptions(m);
}

// The result in the workspace. G is that of the liquid's tangent plane at
// the bulk plus, for each phase, its amount times its affinity: the
// system's Gibbs energy with every phase at its saturation composition.
NodeResult Read(const Workspace& ws, double T, double P) {
  const EquilibriumState& eq = ws.eq;
  NodeResult r;
  r.T = T;
  r.P = P;
  for (int k = 1; k <= kNumOxides; ++k) {
    r.bulk.push_back(eq.BulkMoles(k));
    r.G += ws.liq.MuLiq(k) * eq.BulkMoles(k);
  }
  ForEachAssemblageEndMember(ws, [&](int p, int, int k) { r.amounts[p] += eq.Nsave(k); });
  for (const auto& [p, n] : r.amounts) r.G += n * ws.phase.PhaseAffinity(p);
  for (int j = 1; j <= kSolutionSize; ++j) r.solution.push_back(eq.Nsave(j));
  for (int i = 1; i <= eq.NumStable; ++i) r.assemblage.push_back(eq.StablePhase(i));
  return r;
}

// Whether the result in the workspace is one the initial state books: no
// flag, every phase present within 100 J/mol of equilibrium, no phase that
// may form supersaturated below -20 J/mol while holding less than 1e-5 mol.
bool Bookable(const Model& m) {
  const Workspace& ws = m.ws;
  if (m.flags.ErrorFlag) return false;
  std::map<int, double> held;
  ForEachAssemblageEndMember(ws, [&](int p, int, int k) { held[p] += ws.eq.Nsave(k); });
  for (const auto& [p, n] : held)
    if (!(std::abs(ws.phase.PhaseAffinity(p)) < 100.0)) return false;
  for (int p = 1; p <= kNumPhases; ++p)
    if (!m.settings.thermo.Excluded(p) && ws.phase.PhaseAffinity(p) < -20.0 && held[p] < 1e-5) return false;
  return true;
}

// Node `n` of the column minimised alone in a fresh program: a cold start
// at its temperature, pressure and bulk, or, where that start fails, a warm
// start from `above`, the result booked for the node above it (the start
// Find Init. Eq. falls back to). Empty `amounts` and G = 0 when neither
// is bookable.
NodeResult Alone(int pyxModel, const NodeResult& node, const NodeResult* above, bool& cold) {
  testing::ProgramFolder folder("pyx-node-alone");
  testing::Program p;
  Model& m = p.model;
  EXPECT_TRUE(StartUp(m, folder.path));
  Configure(m, pyxModel);
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  auto minimise = [&](const NodeResult* start) {
    m.flags.ErrorFlag = false;
    for (int k = 1; k <= kNumOxides; ++k) eq.BulkMoles(k) = node.bulk[static_cast<std::size_t>(k - 1)];
    eq.StablePhase.Fill(0);
    eq.Nsave.Fill(0.0);
    eq.NumStable = start ? static_cast<int>(start->assemblage.size()) : 0;
    if (start) {
      for (int j = 1; j <= kSolutionSize; ++j) eq.Nsave(j) = start->solution[static_cast<std::size_t>(j - 1)];
      for (int i = 1; i <= eq.NumStable; ++i) eq.StablePhase(i) = start->assemblage[static_cast<std::size_t>(i - 1)];
    } else {
      for (int k = 1; k <= kNumOxides; ++k) eq.Nsave(k) = eq.BulkMoles(k);
    }
    eq.HoldTP = true;
    eq.FixedSMode = eq.FixedHMode = eq.FixedVMode = false;
    double T = node.T;
    ws.stablePhases(ws, T, node.P, false);
    return Bookable(m);
  };
  cold = minimise(nullptr);
  if (cold || (above && minimise(above))) return Read(ws, node.T, node.P);
  return {};
}

struct FirstStartCase {
  int pyxModel;
  int failingNode;          // 0: every node is booked
  const char* failureText;  // the status box's end at the failing node
  bool coldEverywhere;      // every node booked from its cold start
};

void PrintTo(const FirstStartCase& c, std::ostream* os) { *os << "PyxModel " << c.pyxModel; }

class FittedPyroxeneFirstStart : public ::testing::TestWithParam<FirstStartCase> {};

TEST_P(FittedPyroxeneFirstStart, FindsItsInitialEquilibrium) {
  const FirstStartCase& c = GetParam();
  testing::ProgramFolder folder("pyx-first-start");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  Configure(m, c.pyxModel);
  p.host.messages.clear();

  std::map<int, NodeResult> booked;
  std::map<int, int> starts;
  const auto real = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    ++starts[ws.eq.CurrentNode];
    real(ws, T, P, f);
    booked[ws.eq.CurrentNode] = Read(ws, T, P);  // the last call of a node is the one booked
  };
  FindInitial(m);
  const bool found = !m.flags.ErrorFlag && !m.flags.AbortRun;
  std::string told;
  for (const auto& b : p.host.messages) told += b.text + "\n";

  if (c.failingNode == 0) {
    ASSERT_TRUE(found) << told << p.host.status << "\n" << p.host.eventLog;
  } else {
    // The error path: one message naming the node, the status box naming
    // what is wrong, nothing booked below it.
    EXPECT_FALSE(found);
    EXPECT_EQ(told, "Error in minimization, node: " + std::to_string(c.failingNode) +
                        ", aborting...\r\nModify input values\n");
    EXPECT_NE(p.host.status.find(c.failureText), std::string::npos) << p.host.status;
    booked.erase(c.failingNode);
    for (int n = 1; n < c.failingNode; ++n) EXPECT_EQ(booked.count(n), 0u) << n;
  }

  if (c.coldEverywhere) {
    for (const auto& [n, k] : starts) EXPECT_EQ(k, 1) << "node " << n;
  }

  for (int n = kNodes; n >= 1; --n) {
    if (!booked.count(n)) continue;
    const NodeResult& node = booked[n];
    const NodeResult* above = booked.count(n + 1) ? &booked[n + 1] : nullptr;
    bool cold = false;
    const NodeResult alone = Alone(c.pyxModel, node, above, cold);
    const std::string at = "node " + std::to_string(n) + (cold ? " (cold)" : " (warm from above)");
    ASSERT_FALSE(alone.amounts.empty()) << at;
    double apart = 0.0;  // mol, the largest difference of a phase's amount
    for (int ph = 1; ph <= kNumPhases; ++ph) {
      const auto a = node.amounts.find(ph), b = alone.amounts.find(ph);
      const double x = a == node.amounts.end() ? 0.0 : a->second, y = b == alone.amounts.end() ? 0.0 : b->second;
      apart = std::max(apart, std::abs(x - y));
    }
    EXPECT_LE(apart, 2e-3) << at;
    EXPECT_NEAR(node.G, alone.G, 5.0) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(PyxModels, FittedPyroxeneFirstStart,
                         ::testing::Values(FirstStartCase{1, 0, "", true},
                                           FirstStartCase{2, 19, "Not equilibrated with saturated phase HiCaPyroxene", false},
                                           FirstStartCase{3, 0, "", false}),
                         [](const auto& info) { return "PyxModel" + std::to_string(info.param.pyxModel); });

}  // namespace
}  // namespace zelvane
