// The equilibration pass with a scripted minimiser: node selection, modes,
// acceptance, repair and the pile-top actions.
#include "driver/equilibrate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "driver/initial_state.h"
#include "equilibrium/minimiser.h"
#include "state/field_rules.h"
#include "support/test_column.h"
#include "support/test_model.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

// What the scripted minimiser saw of one call.
struct Call {
  int node;
  bool holdTP, fixedS;
  double targetS;
};

class EquilibrateTest : public ::testing::Test {
 protected:
  EquilibrateTest() : m(tm.model), c(tm.model.col), eq(tm.model.ws.eq) {
    testing::FillTestColumn(m, 8, 10.0);
    m.ws.stablePhases = [this](Workspace& ws, double& T, double P, bool) { Minimise(ws, T, P); };
  }

  // The scripted result: the whole bulk as liquid of 100 g per `volume`
  // J/bar, at the entropy target (or `entropyShift` away from it), unless
  // the script for the node says otherwise.
  void Minimise(Workspace& ws, double& T, double P) {
    (void)P;
    calls.push_back({eq.CurrentNode, eq.HoldTP, eq.FixedSMode, eq.TargetS});
    eq.NumStable = 0;
    eq.StablePhase.Fill(0);
    eq.Nsave.Fill(0.0);
    for (int k = 1; k <= kNumOxides; ++k) eq.Nsave(k) = eq.BulkMoles(k);
    eq.SolidMoles.Fill(0.0);
    eq.SysV = eq.TargetV = volume;
    if (solidFraction > 0.0) {
      // A share of the bulk as olivine of density 30, for nodes that must
      // keep some solid.
      eq.NumStable = 1;
      eq.StablePhase(1) = 1;
      eq.Nsave(16) = 0.1;
      eq.Nsave(17) = 0.05;
      for (int k = 1; k <= kNumOxides; ++k) {
        eq.SolidMoles(k) = solidFraction * eq.BulkMoles(k);
        eq.Nsave(k) = eq.BulkMoles(k) - eq.SolidMoles(k);
      }
      eq.SysV = (1.0 - solidFraction) * volume;
      eq.TargetV = eq.SysV + solidFraction * 100.0 / 30.0;
      // The olivine's own volume is what its end-members fill.
      for (int j = 1; j <= 2; ++j) {
        ws.phase.PhaseX(1, j) = j == 1 ? 2.0 / 3.0 : 1.0 / 3.0;
        ws.phase.PhaseV(1, j) = solidFraction * 100.0 / 30.0 / 0.15;
        ws.phase.PhaseS(1, j) = 0.0;
      }
    }
    eq.SysS = eq.TargetS;
    eq.SysMass = 100.0;
    ws.phase.PhaseAffinity.Fill(0.0);
    if (!eq.HoldTP) T += 5.0;
    if (failAt(eq.CurrentNode)) ws.flags.ErrorFlag = true;
    if (haltAt == eq.CurrentNode) ws.flags.AbortRun = true;
  }

  std::vector<int> Nodes() const {
    std::vector<int> v;
    for (const Call& k : calls) v.push_back(k.node);
    return v;
  }
  const std::string& Log() const { return tm.host.eventLog; }
  std::size_t Count(const std::string& text) const {
    std::size_t n = 0;
    for (std::size_t p = Log().find(text); p != std::string::npos; p = Log().find(text, p + 1)) ++n;
    return n;
  }

  testing::TestModel tm;
  Model& m;
  ColumnState& c;
  EquilibriumState& eq;
  std::vector<Call> calls;
  double volume = 100.0 / 27.0;
  std::function<bool(int)> failAt = [](int) { return false; };
  int haltAt = 0;
  double solidFraction = 0.0;
};

TEST_F(EquilibrateTest, AcceptedNodesAreBookedAsTheirResult) {
  Equilibrate(m);
  EXPECT_EQ(Nodes(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(calls[static_cast<std::size_t>(n - 1)].fixedS, true) << n;
    EXPECT_DOUBLE_EQ(c.FLiq(n), 1.0) << n;
    EXPECT_EQ(c.MassSolid(n), 0.0) << n;
    EXPECT_NEAR(c.MassLiq(n), 100.0, 1e-9) << n;
    EXPECT_NEAR(c.LiqDensity(n), 27.0, 1e-6) << n;
    EXPECT_EQ(c.PhaseMass(n, kNumSlots), 0.0) << n;
    EXPECT_DOUBLE_EQ(c.LiqOxide(n, kMgO), c.BulkOxide(n, kMgO)) << n;
    EXPECT_EQ(m.nodes.PhaseCount(n), 0) << n;
    EXPECT_GT(m.nodes.Xstable(n, 1), 0.0) << n;  // the warm start of the next pass
  }
  // Fixed entropy moved T by 5 K; the run's CurrentT is the last node's.
  EXPECT_DOUBLE_EQ(c.Temperature(1), 1015.0);
  EXPECT_DOUBLE_EQ(m.run.CurrentT, 1085.0);
  EXPECT_TRUE(eq.FixedSMode);
  EXPECT_FALSE(eq.HoldTP);
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(Log().find("error in subroutine"), std::string::npos) << Log();
  // Each node went from 100 g in 100 / 28.125 J/bar (FLiq 0.625 at 27, the
  // rest at 30) to 100 / 27 J/bar; its thickness takes the whole change, so
  // that it keeps its mass per unit area (28.125 x 10 = 27 x 10.4167).
  EXPECT_NEAR(c.NodeSpacing, 10.0 * 28.125 / 27.0, 1e-7);
}

// A node swelling by 1.331 in volume gets a thickness factor of 1.331; a
// node that gains solids for the first time gets its grid point.
TEST_F(EquilibrateTest, VolumeFactorAndFirstSolids) {
  m.fields.MainForm.chkSkipVolumeCorrection = kChecked;
  volume = 1.331 * 100.0 / 28.125;  // the node held 100 g in 100 / 28.125 J/bar
  Equilibrate(m);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_NEAR(c.dVCorrection(n), 1.331, 1e-8) << n;
    EXPECT_EQ(c.GridPoint(n), 0.0) << n;  // all liquid
  }
  solidFraction = 0.3;
  Equilibrate(m);
  for (int n = 1; n <= 8; ++n) {
    EXPECT_LT(c.FLiq(n), 1.0);
    EXPECT_EQ(c.GridPoint(n), n * 10.0) << n;
    EXPECT_GT(c.MassSolid(n), 0.0);
    EXPECT_NEAR(c.MassSolid(n) + c.MassLiq(n), 100.0, 1e-9);
  }
}

// The top node held by the farfield switches is an end of the column only
// where the mixing does not re-temperature it each pass: under mixing with
// two magma nodes or more above the pile it is solved at its entropy.
TEST_F(EquilibrateTest, ModeRules) {
  struct Case {
    int constantT, skipFarfield, floatTop, floatBottom;
    bool mix;
    std::vector<bool> hold;  // per node 1..8
    int top = 5;             // the pile-top node
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0, false, {0, 0, 0, 0, 0, 0, 0, 0}},
      {1, 0, 0, 0, false, {1, 1, 1, 1, 1, 1, 1, 1}},
      {0, 1, 0, 0, false, {1, 0, 0, 0, 0, 0, 0, 1}},
      {0, 1, 1, 0, false, {1, 0, 0, 0, 0, 0, 0, 0}},
      {0, 1, 0, 1, false, {0, 0, 0, 0, 0, 0, 0, 1}},
      {0, 0, 0, 0, true, {0, 0, 0, 0, 1, 0, 0, 0}},
      {0, 1, 0, 0, true, {1, 0, 0, 0, 1, 0, 0, 0}},           // top node inside the mixed magma
      {0, 1, 0, 0, true, {1, 0, 0, 0, 0, 1, 0, 0}, 6},        // two magma nodes
      {0, 1, 0, 0, true, {1, 0, 0, 0, 0, 0, 1, 1}, 7},        // one magma node: no mixing
      {1, 1, 0, 0, true, {1, 1, 1, 1, 1, 1, 1, 1}},           // the fixed-temperature switch
  };
  solidFraction = 0.3;  // every node keeps crystals: the pile top stays where it is
  for (const Case& k : cases) {
    testing::FillTestColumn(m, 8, 10.0);
    c.TopNode = k.top;
    c.PileTop = 10.0 * k.top;
    m.fields.MainForm.chkConstantT = k.constantT;
    m.fields.MainForm.chkSkipFarfield = k.skipFarfield;
    m.fields.MainForm.chkTTop = k.floatTop;
    m.fields.MainForm.chkTBottom = k.floatBottom;
    SetOption(m, k.mix ? MixingOption::Mix : MixingOption::Displace, true);
    m.fields.MainForm.chkSkipVolumeCorrection = kChecked;
    calls.clear();
    Equilibrate(m);
    ASSERT_EQ(calls.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
      const Call& call = calls[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(call.holdTP, k.hold[static_cast<std::size_t>(n - 1)])
          << "node " << n << " case " << &k - &cases[0];
      EXPECT_EQ(call.fixedS, !call.holdTP);
    }
  }
}

TEST_F(EquilibrateTest, FixedTemperatureBooksTheResultEntropy) {
  m.fields.MainForm.chkConstantT = kChecked;
  m.fields.MainForm.chkSkipVolumeCorrection = kChecked;
  failAt = [](int n) { return n == 8; };
  const double s3 = c.STotal(3);
  Equilibrate(m);
  EXPECT_DOUBLE_EQ(c.Temperature(3), 1030.0);
  EXPECT_DOUBLE_EQ(c.STotal(3), s3);  // the result's entropy over its mass
  // The rejected last node leaves the mode of its attempt.
  EXPECT_TRUE(eq.HoldTP);
  EXPECT_FALSE(eq.FixedSMode);
}

TEST_F(EquilibrateTest, SkippedNodesAndTheBottomNode) {
  m.fields.MiscForm.tbInput(10).Set("0.5");
  c.FLiq(3) = 0.5;  // equal to the limit: skipped
  const double t3 = c.Temperature(3);
  m.run.BottomNode = 2;
  Equilibrate(m);
  EXPECT_EQ(Nodes(), (std::vector<int>{2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Count("  Node: 3  - F(liq) below limit, equilibration skipped"), 1u) << Log();
  EXPECT_NE(c.Temperature(3), t3 + 5.0);
}

TEST_F(EquilibrateTest, BottomNodeAboveTheColumnStillRegrids) {
  m.run.BottomNode = 9;
  c.dVCorrection.Fill(1.3);
  Equilibrate(m);
  EXPECT_TRUE(calls.empty());
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 10.0);  // every factor was reset to 1.0
}

// Settling with the pile top at node 10 of 20: nodes 1..10 and 20.
TEST_F(EquilibrateTest, SettlingPassesOverTheMagmaAboveThePile) {
  for (int top : {10, 18}) {
    testing::FillTestColumn(m, 20, 10.0);
    SetOption(m, CrystalOption::BottomAccum, true);
    c.TopNode = top;
    solidFraction = 0.3;
    calls.clear();
    PileTopProcesses p;
    int cumulates = 0;
    p.MakeCumulate = [&](Model&, int, int&) { ++cumulates; };
    Equilibrate(m, p);
    std::vector<int> expected;
    if (top == 10) {
      for (int n = 1; n <= 10; ++n) expected.push_back(n);
      expected.push_back(20);
    } else {
      for (int n = 1; n <= 20; ++n) expected.push_back(n);
    }
    EXPECT_EQ(Nodes(), expected) << top;
    EXPECT_EQ(cumulates, top == 10 ? 1 : 0);
    EXPECT_EQ(Log().find("error in subroutine"), std::string::npos) << Log();
  }
}

TEST_F(EquilibrateTest, HaltDuringANodeEndsThePassAtOnce) {
  m.fields.MainForm.chkSkipInterpolate = kUnchecked;
  failAt = [](int n) { return n == 2; };
  haltAt = 5;
  const ColumnState before = c;
  Equilibrate(m);
  EXPECT_EQ(Nodes(), (std::vector<int>{1, 2, 3, 4, 5}));
  for (int n : {1, 3, 4}) EXPECT_DOUBLE_EQ(c.Temperature(n), before.Temperature(n) + 5.0) << n;
  for (int n : {2, 5, 6}) EXPECT_DOUBLE_EQ(c.Temperature(n), before.Temperature(n)) << n;
  EXPECT_EQ(Log().find("Interpolated"), std::string::npos) << Log();
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 10.0);
}

// Failures in a row, with a skipped node between them that does not reset
// the count; an accepted node does.
TEST_F(EquilibrateTest, FailuresInARow) {
  m.fields.MiscForm.tbInput(10).Set("0.5");
  c.FLiq(3) = 0.1;
  failAt = [](int n) { return n != 7; };
  Equilibrate(m);
  EXPECT_EQ(Count(" - Error returned from minimization."), 6u) << Log();
  EXPECT_NE(Log().find("Itr: 0 Node: 4 - Error returned from minimization."), std::string::npos);
  // Failures 4 (node 5) and 5 (node 6) report the run; node 8 follows an
  // accepted node.
  EXPECT_EQ(Count("4 problem nodes in a row."), 2u);
  const std::size_t last = Log().rfind("4 problem nodes in a row.");
  EXPECT_LT(last, Log().find("Node: 8 - Error"));
  EXPECT_FALSE(m.flags.ErrorFlag);
}

TEST_F(EquilibrateTest, AnAbortAnswerToAFailureEndsThePass) {
  m.fields.MainForm.chkPauseOnError = kChecked;
  tm.host.answers = {false, true};
  failAt = [](int n) { return n == 2 || n == 4; };
  Equilibrate(m);
  EXPECT_EQ(Nodes(), (std::vector<int>{1, 2, 3, 4}));
  ASSERT_EQ(tm.host.questions.size(), 2u);
  EXPECT_EQ(tm.host.questions[0].text, "Itr: 0 Node: 2 - Error returned from minimization.\r\n ... Abort?");
  EXPECT_TRUE(m.flags.AbortRun);
}

class AcceptanceTest : public EquilibrateTest {
 protected:
  NodeVerdict Accept(double d, const std::string& limit, bool fixedS = true) {
    m.fields.MiscForm.tbInput(8).Set(limit);
    in.Node = 3;
    in.TargetSBefore = 250.0;
    eq.FixedSMode = fixedS;
    eq.TargetS = 250.0 + d;
    eq.NumStable = 0;
    m.ws.phase.PhaseAffinity.Fill(0.0);
    return AcceptNode(m, pass, in);
  }
  PassState pass{std::vector<bool>(9, false), 0, {}, {}, {}};
  NodeSolveInput in;
};

TEST_F(AcceptanceTest, EntropyError) {
  EXPECT_EQ(Accept(12.5, "20"), NodeVerdict::Accepted);
  EXPECT_NE(Log().find("Irt: 0  Node: 3  - Allowable Entropy error = 12.50 J/C"), std::string::npos) << Log();
  EXPECT_FALSE(pass.ProblemNode[3]);

  EXPECT_EQ(Accept(12.5, "0.01"), NodeVerdict::Rejected);
  EXPECT_NE(
      Log().find("Irt: 0  Node: 3  - Entropy error = 12.50 J/C, is outside limit... equilibration skipped"),
      std::string::npos);
  EXPECT_TRUE(pass.ProblemNode[3]);
  EXPECT_EQ(pass.ProblemNodeCount, 0);
  EXPECT_EQ(Accept(-12.5, "0.01"), NodeVerdict::Rejected);
  EXPECT_NE(Log().find("Entropy error = -12.50 J/C"), std::string::npos);

  tm.host.eventLog.clear();
  EXPECT_EQ(Accept(-9.99, "0.01"), NodeVerdict::Accepted);
  EXPECT_EQ(Accept(50.0, "0.01", false), NodeVerdict::Accepted);  // fixed T: no test
  EXPECT_EQ(Accept(12.5, "10"), NodeVerdict::Rejected);
  EXPECT_EQ(Log().find("Allowable"), std::string::npos);
}

TEST_F(AcceptanceTest, PhasesOutOfEquilibrium) {
  Accept(0.0, "0.01");
  eq.NumStable = 1;
  eq.StablePhase(1) = 1;
  m.ws.phase.PhaseAffinity(1) = 150.0;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Rejected);
  EXPECT_NE(Log().find("Itr: 0 Node: 3  Olivine         - not equilibrated"), std::string::npos) << Log();

  m.ws.phase.PhaseAffinity(1) = 0.0;
  m.settings.thermo.Excluded(7) = true;
  m.ws.phase.PhaseAffinity(7) = -500.0;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted);
  m.ws.phase.PhaseAffinity(2) = -100.0;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted);
  m.ws.phase.PhaseAffinity(2) = -100.5;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Rejected);
  EXPECT_NE(
      Log().find("Itr: 0 Node: 3  - Not equilibrated with saturated phase: " + m.db.phases.PhaseName(2)),
      std::string::npos)
      << Log();
}

TEST_F(AcceptanceTest, Repair) {
  // Nodes 1 and 2 rejected, 3 good; node 5 rejected between 1.02 and 1.04.
  pass.ProblemNode[1] = pass.ProblemNode[2] = pass.ProblemNode[5] = true;
  c.dVCorrection.Fill(1.0);
  c.dVCorrection(4) = 1.02;
  c.dVCorrection(6) = 1.04;
  c.Temperature(4) = 1100.0;
  c.Temperature(6) = 1200.0;
  const double t1 = c.Temperature(1);
  RepairNodes(m, pass);
  EXPECT_NE(Log().find("\r\n  Node: 1  Unable to extrapolate from surrounding nodes"), std::string::npos)
      << Log();
  EXPECT_NE(Log().find("\r\n  Node: 2  Unable to interpolate between surrounding nodes"), std::string::npos);
  EXPECT_NE(Log().find("\r\n  Node: 5  Interpolated between adjacent nodes"), std::string::npos);
  EXPECT_DOUBLE_EQ(c.dVCorrection(5), 1.03);
  EXPECT_DOUBLE_EQ(c.Temperature(5), 1150.0);
  EXPECT_EQ(c.Temperature(1), t1);
  EXPECT_EQ(tm.host.status.find("Interpolated"), std::string::npos);  // notices skip the status box

  // The bottom node with good neighbours is extrapolated.
  tm.host.eventLog.clear();
  pass.ProblemNode.assign(9, false);
  pass.ProblemNode[1] = pass.ProblemNode[8] = true;
  c.dVCorrection(2) = 1.1;
  c.dVCorrection(3) = 1.05;
  RepairNodes(m, pass);
  EXPECT_DOUBLE_EQ(c.dVCorrection(1), 2 * 1.1 - 1.05);
  EXPECT_NE(Log().find("  Node: 1  Extrapolated from adjacent nodes"), std::string::npos);
  EXPECT_NE(Log().find("  Node: 8  Extrapolated from adjacent nodes"), std::string::npos);
}

TEST_F(EquilibrateTest, NoRepairWhenSkippedOrTooFewNodes) {
  failAt = [](int n) { return n == 2; };
  Equilibrate(m);  // the switch is checked by default
  EXPECT_EQ(Log().find("Interpolat"), std::string::npos) << Log();

  testing::FillTestColumn(m, 3, 10.0);
  m.fields.MainForm.chkSkipInterpolate = kUnchecked;
  Equilibrate(m);
  EXPECT_EQ(Log().find("Interpolat"), std::string::npos) << Log();
}

// --- pile-top actions

// Nodes whose minimisation, with the real minimiser, ends beyond the
// booking limits: Fo90 (its SiO2 component at 1e-7 mol) at 1800 K and 1 bar,
// below its solidus, where the call ends on the liquid alone with olivine
// left out some 17 kJ/mol supersaturated. The minimiser flags the call and
// names the phase and its affinity once; the column gives each node the
// verdict of the saturated phase left out, which does not count as a failed
// minimisation: four such nodes in a row are no "4 problem nodes in a row.",
// and with "Show All Errors" ticked each node asks once. The initial state
// refuses such a node as a failed minimisation.
TEST_F(AcceptanceTest, RefusedResultsGetThePhasesVerdict) {
  m.ws.stablePhases = [](Workspace& ws, double& T, double P, bool f) { CalcStablePhases(ws, T, P, f); };
  m.settings.thermo.PyxModel = 1;
  UpdatePhaseConstants(m.db, m.settings.thermo);
  const double fo90[15] = {40.873262, 0, 0, 0, 0, 9.774921, 0, 49.351823, 0, 0, 0, 0, 0, 0, 0};
  const std::string olivine = m.db.phases.PhaseName(1);
  ASSERT_EQ(olivine, "Olivine        ");
  in.Node = 3;
  in.T = 1800.0;
  in.P = 1.0;
  in.HoldTP = true;
  for (int k = 1; k <= kNumOxides; ++k) c.BulkOxide(3, k) = fo90[k - 1];
  m.nodes.PhaseCount(3) = 0;
  SolveNode(m.ws, c, m.nodes, in);
  ASSERT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(InitialNodeRefusal(m), "  Phase not equilibrated: error returned from minimization");

  for (bool box : {false, true}) {
    SCOPED_TRACE(box ? "Show All Errors" : "box clear");
    testing::FillTestColumn(m, 4, 10.0);
    m.fields.MainForm.chkConstantT = kChecked;
    m.fields.MainForm.chkPauseOnError = box ? kChecked : kUnchecked;
    for (int n = 1; n <= 4; ++n) {
      for (int k = 1; k <= kNumOxides; ++k) c.BulkOxide(n, k) = fo90[k - 1];
      c.Temperature(n) = 1800.0;
      c.Pressure(n) = 1.0;
      m.nodes.PhaseCount(n) = 0;
    }
    tm.host.defaultAnswer = false;  // go on: No to "... Abort?"
    tm.host.questions.clear();
    tm.host.eventLog.clear();
    Equilibrate(m);
    EXPECT_EQ(Count("4 problem nodes in a row."), 0u) << Log();
    EXPECT_EQ(Count("Error returned from minimization"), 0u) << Log();
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(Count("Itr: 0 Node: " + std::to_string(n) + "  - Not equilibrated with saturated phase: " +
                      olivine),
                1u)
          << Log();
    EXPECT_EQ(Count("\r\nPhase Olivine left out at -1"), 4u) << Log();  // some -17 kJ/mol
    EXPECT_EQ(Count(" J/mol in computation!\r\nAt exit of subroutine MimimizeG."), 4u) << Log();
    EXPECT_EQ(tm.host.questions.size(), box ? 4u : 0u);
    for (int n = 1; n <= 4; ++n) EXPECT_DOUBLE_EQ(c.Temperature(n), 1800.0) << n;  // not booked
    EXPECT_FALSE(m.flags.ErrorFlag);
  }
}

// A result flagged for a phase of its assemblage far from equilibrium gets
// that phase's verdict; a result flagged for a phase the run excludes stays
// a failed minimisation.
TEST_F(AcceptanceTest, RefusedResultOfAPhasePresent) {
  Accept(0.0, "0.01");
  m.flags.ErrorFlag = eq.ResultRefused = true;
  eq.NumStable = 1;
  eq.StablePhase(1) = 1;
  m.ws.phase.PhaseAffinity(1) = 150.0;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Rejected);
  EXPECT_EQ(Count("Itr: 0 Node: 3  Olivine         - not equilibrated"), 1u) << Log();
  EXPECT_EQ(Count("Error returned"), 0u) << Log();
  EXPECT_EQ(pass.ProblemNodeCount, 0);
  EXPECT_FALSE(m.flags.ErrorFlag);

  m.flags.ErrorFlag = eq.ResultRefused = true;
  m.ws.phase.PhaseAffinity(1) = 0.0;
  m.settings.thermo.Excluded(7) = true;
  m.ws.phase.PhaseAffinity(7) = -500.0;
  EXPECT_EQ(AcceptNode(m, pass, in), NodeVerdict::Rejected);
  EXPECT_EQ(Count("Itr: 0 Node: 3 - Error returned from minimization."), 1u) << Log();
  EXPECT_EQ(pass.ProblemNodeCount, 1);
}

class PileTopTest : public EquilibrateTest {
 protected:
  PileTopTest() { SetOption(m, RunConstraintOption::Compact, true); }

  // A 20-node column with drip chosen, its pile top at node 10, and a
  // stand-in drip that counts its calls and raises the pile top to 11.
  PileTopProcesses DripColumn(int& drips) {
    testing::FillTestColumn(m, 20, 10.0);
    SetOption(m, CrystalOption::Drip, true);
    c.TopNode = 10;
    PileTopProcesses p;
    p.Drip = [&drips](Model&, int& top) {
      ++drips;
      top = 11;
    };
    return p;
  }
};

TEST_F(PileTopTest, PileTopInsideItsNode) {
  testing::FillTestColumn(m, 20, 10.0);
  SetOption(m, RunConstraintOption::Compact, true);
  SetOption(m, CrystalOption::BottomAccum, true);
  m.settings.boundary.FLiqAccum = 0.6;
  c.TopNode = 12;
  c.FLiq(12) = 0.8;
  ASSERT_TRUE(PileTopActions(m, {}, 12));
  EXPECT_DOUBLE_EQ(c.PileTop, 115.0);
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "1.15");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "12");
}

TEST_F(PileTopTest, NodesGainingAndLosingThePileTop) {
  c.TopNode = 4;
  c.MassSolid(5) = 0.2;
  ASSERT_TRUE(PileTopActions(m, {}, 5));
  EXPECT_EQ(c.TopNode, 5);
  EXPECT_DOUBLE_EQ(c.PileTop, 50.0);

  // Not under inflation.
  c.TopNode = 4;
  m.fields.InflationForm.chkInflate = kChecked;
  ASSERT_TRUE(PileTopActions(m, {}, 5));
  EXPECT_EQ(c.TopNode, 4);

  // The pile-top node without solid.
  c.MassSolid(4) = 0.0;
  ASSERT_TRUE(PileTopActions(m, {}, 4));
  EXPECT_EQ(c.TopNode, 3);
  EXPECT_DOUBLE_EQ(c.PileTop, 30.0);
  c.TopNode = 1;
  c.MassSolid(1) = 0.0;
  ASSERT_TRUE(PileTopActions(m, {}, 1));
  EXPECT_EQ(c.TopNode, 1);
  EXPECT_EQ(c.PileTop, 0.0);
}

TEST_F(PileTopTest, SettlingAndMixingHandOnTheThicknessFactors) {
  testing::FillTestColumn(m, 20, 10.0);
  SetOption(m, CrystalOption::BottomAccum, true);
  SetOption(m, MixingOption::Mix, true);
  c.TopNode = 10;
  m.run.Iteration = 42;
  // The top node's own equilibration has booked a factor of 1.1.
  c.dVCorrection(20) = c.PendingThickness(20) = 1.1;
  PileTopProcesses p;
  double mixedAt = -1.0;
  p.MakeCumulate = [](Model& mm, int node, int& top) {
    EXPECT_EQ(node, 20);
    top = 11;
    (void)mm;
  };
  // A stand-in mixing that grows every mixed node by 1.331 in volume.
  p.MixMagma = [&](Model& mm, double& S) {
    mixedAt = S;
    for (int i = mm.col.TopNode + 1; i <= 20; ++i)
      mm.col.PendingThickness(i) = ThicknessFactor(mm.col, i) * 1.331;
  };
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "42");
  EXPECT_EQ(c.TopNode, 11);
  // The magma mixes at its own mean entropy (asked for with 0), not at the
  // top node's.
  EXPECT_EQ(mixedAt, 0.0);
  // Node 11, above the old pile top but not mixed, keeps its factor; the
  // mixed nodes go to the regridding with the mixing's factors, node 20's on
  // top of its own.
  EXPECT_NEAR(c.dVCorrection(11), 1.0, 1e-12);
  for (int i = 12; i <= 19; ++i) EXPECT_NEAR(c.dVCorrection(i), 1.331, 1e-12) << i;
  EXPECT_NEAR(c.dVCorrection(20), 1.1 * 1.331, 1e-12);

  // No solid in the top node: no cumulate, but label and factors all the same.
  c.TopNode = 10;
  c.MassSolid(20) = 0.0;
  m.run.Iteration = 43;
  int cumulates = 0;
  p.MakeCumulate = [&](Model&, int, int&) { ++cumulates; };
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(cumulates, 0);
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "43");
}

TEST_F(PileTopTest, DripOnlyBelowTheDripFraction) {
  int drips = 0;
  const PileTopProcesses p = DripColumn(drips);
  m.fields.MiscForm.tbInput(13).Set("0.5");
  c.FLiq(20) = 0.5;
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 0);
  c.FLiq(20) = 0.4;
  m.run.TopNodeEntropy = 3.0;
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 1);
  EXPECT_EQ(c.TopNode, 11);
  EXPECT_EQ(m.run.TopNodeEntropy, 0.0);
  // TopNode = NumNodes - 2: neither drip nor settling.
  c.TopNode = 18;
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 1);
}

// A top node with gas drips by the liquid fraction of its liquid and
// crystals: 60 g of liquid (density 27) and 40 g of crystals (30), 0.625 of
// that volume, and with 20 g of gas (2) in place of as much liquid 0.526,
// though its FLiq, the gas counted, is 0.116. Magma made light by its gas
// does not fall onto the pile.
TEST_F(PileTopTest, TheDripFractionLeavesTheGasOut) {
  int drips = 0;
  const PileTopProcesses p = DripColumn(drips);
  EXPECT_NEAR(DripLiquidFraction(c, 20), 0.625, 1e-12);
  testing::AddGas(m, 20, 20.0);
  const double vl = 40.0 / 27.0, vs = 40.0 / 30.0;
  EXPECT_NEAR(c.FLiq(20), vl / (vl + vs + 10.0), 1e-12);
  EXPECT_NEAR(DripLiquidFraction(c, 20), vl / (vl + vs), 1e-12);
  m.fields.MiscForm.tbInput(13).Set("0.5");
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 0);
  m.fields.MiscForm.tbInput(13).Set("0.55");
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 1);
}

// A top node without crystals has nothing to drip, at any drip fraction the
// miscellaneous dialog accepts (up to 0.99): all liquid, with gas, or with a
// booked volume fraction that no longer matches its masses.
TEST_F(PileTopTest, ANodeWithoutCrystalsNeverDrips) {
  int drips = 0;
  const PileTopProcesses p = DripColumn(drips);
  m.fields.MiscForm.tbInput(13).Set("0.99");
  c.MassLiq(20) = 100.0;
  c.MassSolid(20) = 0.0;
  UpdateBulk(m, 20, 20);
  EXPECT_EQ(DripLiquidFraction(c, 20), 1.0);
  ASSERT_TRUE(PileTopActions(m, p, 20));
  testing::AddGas(m, 20, 20.0);  // 80 g of liquid (density 27), 20 g of gas (2)
  EXPECT_NEAR(c.FLiq(20), (80.0 / 27.0) / (80.0 / 27.0 + 10.0), 1e-12);
  EXPECT_NEAR(DripLiquidFraction(c, 20), 1.0, 1e-12);
  ASSERT_TRUE(PileTopActions(m, p, 20));
  c.FLiq(20) = 0.5;
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(drips, 0);
  EXPECT_EQ(c.TopNode, 10);
}

// A drip that failed has left the column and TopNode as they were: the
// pile-top node keeps its phases and gas (the top node's result was booked
// into them, its gas cleared).
TEST_F(PileTopTest, AFailedDripBooksNothing) {
  testing::FillTestColumn(m, 20, 10.0);
  SetOption(m, CrystalOption::Drip, true);
  m.fields.MiscForm.tbInput(13).Set("0.9");
  c.TopNode = 10;
  testing::AddGas(m, 10, 2.0);
  const ColumnState before = c;
  PileTopProcesses p;
  p.Drip = [](Model&, int&) {};  // reported its failure, restored the column
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_EQ(c.TopNode, 10);
  EXPECT_EQ(c.MassGas(10), before.MassGas(10));
  EXPECT_EQ(c.GasCompMass(10, 1), before.GasCompMass(10, 1));
  for (int s = 1; s <= kNumSlots; ++s) EXPECT_EQ(c.PhaseMass(10, s), before.PhaseMass(10, s)) << s;
}

TEST_F(PileTopTest, AMixingFailureIsReportedAndCleared) {
  testing::FillTestColumn(m, 20, 10.0);
  SetOption(m, CrystalOption::BottomAccum, true);
  SetOption(m, MixingOption::Mix, true);
  c.TopNode = 10;
  PileTopProcesses p;
  p.MixMagma = [](Model& mm, double&) { mm.flags.ErrorFlag = true; };
  ASSERT_TRUE(PileTopActions(m, p, 20));
  EXPECT_NE(Log().find("Itr: 0 - Error returned from magma mixing."), std::string::npos) << Log();
  EXPECT_FALSE(m.flags.ErrorFlag);
}

TEST_F(PileTopTest, BottomClimbsOverNodesWithTooLittleLiquid) {
  m.fields.CompactForm.txtbxInput(1).Set("0.05");
  c.TopNode = 5;
  m.run.BottomNode = 1;
  c.FLiq(1) = 0.01;
  c.FLiq(2) = 0.02;
  c.FLiq(3) = 0.2;
  c.FLiq(4) = 0.01;
  AdvanceBottom(m);
  EXPECT_EQ(m.run.BottomNode, 3);

  m.run.BottomNode = 1;
  c.FLiq(1) = 0.2;
  AdvanceBottom(m);
  EXPECT_EQ(m.run.BottomNode, 1);
}

}  // namespace
}  // namespace zelvane
