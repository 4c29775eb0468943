// The initial equilibrium state, with a scripted minimiser and with the real
// one; and a pass over that state with the real minimiser.
#include "driver/initial_state.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "database/database.h"
#include "driver/equilibrate.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/standard_state.h"
#include "state/field_rules.h"
#include "support/test_model.h"
#include "transport/bulk_properties.h"

namespace zelvane {
namespace {

// The basalt of the minimiser's tests (wt%) and the phases a user would
// exclude beside it.
constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};
constexpr int kExcluded[] = {8, 9, 12, 13, 17, 38};

class InitialStateTest : public ::testing::Test {
 protected:
  InitialStateTest() : m(tm.model), c(tm.model.col), eq(tm.model.ws.eq) {
    m.settings.thermo.PyxModel = 1;
    LoadDatabase(m);
    for (int p : kExcluded) m.settings.thermo.Excluded(p) = true;
    folder = std::filesystem::temp_directory_path() / ("zv_initial_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    m.program.AppPath = folder.string();
    m.settings.boundary.PressureTop = 1000.0;
    m.fields.MiscForm.tbInput(14).Set("0");
  }
  ~InitialStateTest() override { std::filesystem::remove_all(folder); }

  // N nodes of 10 cm of basalt, node n at T(n) K, every trace element 1 ppm.
  // The sizing gives the end nodes the farfield temperatures (°C, boxes 15
  // top and 16 bottom).
  void Column(int N, const std::vector<double>& T) {
    m.fields.MiscForm.tbInput(15).Set(GeneralText(T.back() - kKelvin));
    m.fields.MiscForm.tbInput(16).Set(GeneralText(T.front() - kKelvin));
    c.NumNodes = N;
    DimensionArrays(m);
    if (N == 1) {  // the farfield sizing leaves a single node's temperatures alone
      c.Temperature.Resize(Bounds(1, 1));
      c.InitialTemperature.Resize(Bounds(1, 1));
    }
    c.NodeSpacing = 10.0;
    c.ColumnLength = 10.0 * N;
    for (int n = 1; n <= N; ++n) {
      c.InitialTemperature(n) = T[static_cast<std::size_t>(n - 1)];
      for (int k = 1; k <= kNumOxides; ++k)
        c.InputBulkOxide(n, k) = kBasalt[k - 1] * (normalise ? 100.0 / 98.67 : 1.0);
      for (int e = 1; e <= kNumTrace; ++e) c.TraceBulkInit(n, e) = 1.0;
    }
  }

  // A minimiser that records the nodes and leaves the whole bulk as liquid.
  void ScriptLiquid() {
    m.ws.stablePhases = [this](Workspace& ws, double& T, double P, bool) {
      calls.push_back(eq.CurrentNode);
      pressures.push_back(P);
      eq.NumStable = 0;
      for (int k = 1; k <= kNumOxides; ++k) eq.Nsave(k) = eq.BulkMoles(k);
      eq.SolidMoles.Fill(0.0);
      eq.SysV = eq.TargetV = 3.7;
      eq.SysS = eq.TargetS = 250.0;
      eq.SysMass = 0.0;
      for (int k = 1; k <= kNumOxides; ++k) eq.SysMass += eq.BulkMoles(k) * m.db.species.SpeciesMW(k);
      eq.SysCp = 150.0;
      ws.phase.PhaseAffinity.Fill(0.0);
      if (haltAt == eq.CurrentNode) ws.flags.AbortRun = true;
      (void)T;
    };
  }

  const std::string& Log() const { return tm.host.eventLog; }
  std::string Message(std::size_t i) const {
    return i < tm.host.messages.size() ? tm.host.messages[i].text : "";
  }

  testing::TestModel tm;
  Model& m;
  ColumnState& c;
  EquilibriumState& eq;
  std::filesystem::path folder;
  std::vector<int> calls;
  std::vector<double> pressures;
  int haltAt = 0;
  bool normalise = false;  // the basalt scaled to 100 wt%
};

TEST_F(InitialStateTest, TemperatureBounds) {
  ScriptLiquid();
  Column(3, {1500.0, 573.14, 573.14});
  FindInitial(m);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(
      Message(0),
      "Ndde: 2, temperatures not set or out of range!!  Check that bulk compositons and temepratures have "
      "been set correctly.\r\n    .....aborting calculation.");
  EXPECT_EQ(tm.host.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(calls.empty());

  tm.host.messages.clear();
  m.flags.ErrorFlag = false;
  Column(3, {2773.14, 2773.14, 2773.14});
  FindInitial(m);
  EXPECT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
  EXPECT_TRUE(std::filesystem::exists(folder / "ZVsetup.zvd"));
}

// After a run the labels show its last pass; the initial state shows the
// run at its start ("0", "0.0000" days) before it minimises the first node.
TEST_F(InitialStateTest, TheRunLabelsStartAtIterationZero) {
  ScriptLiquid();
  Column(3, {1500.0, 1500.0, 1500.0});
  auto& f = m.fields.MainForm;
  m.run.Iteration = 5;
  m.run.TotalTime = 2.0 * 31536000.0;
  f.lblIteration = "5/5";
  f.lblTotalTime = "1.3991";
  f.lblTTimeLable = "Total time (yrs):";
  std::string shownIteration, shownTime;
  long refreshesBefore = -1;
  const auto liquid = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
    if (refreshesBefore < 0) {
      shownIteration = f.lblIteration;
      shownTime = f.lblTotalTime;
      refreshesBefore = tm.host.labelRefreshes;
    }
    liquid(ws, T, P, flag);
  };
  const long refreshesAtEntry = tm.host.labelRefreshes;
  FindInitial(m);
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(shownIteration, "0");
  EXPECT_EQ(shownTime, "0.0000");
  EXPECT_GT(refreshesBefore, refreshesAtEntry);  // the windows were told
  EXPECT_EQ(f.lblIteration, "0");
  EXPECT_EQ(f.lblTotalTime, "0.0000");
  EXPECT_EQ(f.lblTTimeLable, "Total time (days):");
  EXPECT_EQ(m.run.Iteration, 0);
  EXPECT_EQ(m.run.TotalTime, 0.0);
}

TEST_F(InitialStateTest, ATraceElementNotSetOpensTheBulkDialog) {
  ScriptLiquid();
  Column(3, {1500.0, 1500.0, 1500.0});
  c.TraceBulkInit(2, 17) = 0.0;
  FindInitial(m);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Message(0),
            "A trace element at node 2 is <= 0.\r\nCheck that all trace elments have been set correctly!");
  EXPECT_EQ(tm.host.bulkDialogsShown, 1);
  EXPECT_TRUE(calls.empty());
}

// The all-liquid pass sees the pressures of a column of density 27 below
// PressureTop; each minimisation sees the densities booked so far.
TEST_F(InitialStateTest, PressuresOfTheTwoPasses) {
  ScriptLiquid();
  std::vector<std::pair<double, double>> evaluated;
  m.ws.gibbs = [&](Workspace& ws, double T, double P, double Ps) {
    evaluated.push_back({T, P});
    Gibbs(ws, T, P, Ps);
  };
  Column(4, {1500.0, 1490.0, 1480.0, 1470.0});
  FindInitial(m);
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0);
  // Four evaluations per node: at T, T - 0.1, T + 0.1 and T.
  ASSERT_GE(evaluated.size(), 16u);
  for (int n = 1; n <= 4; ++n) {
    const auto& [T, P] = evaluated[static_cast<std::size_t>(4 * (n - 1))];
    EXPECT_EQ(T, 1510.0 - 10.0 * n);
    EXPECT_NEAR(P, 1000.0 + (4 - n) * 27.0 * 10.0 * 9.8e-05, 1e-9) << n;
  }
  ASSERT_EQ(pressures.size(), 4u);
  EXPECT_EQ(pressures[0], 1000.0);
  // Node 3 under node 4, now booked with its liquid density.
  EXPECT_NEAR(pressures[1], 1000.0 + c.LiqDensity(4) * 10.0 * 9.8e-05, 1e-9);
}

// An all-liquid result: no phases, no partition, the water-volume gas
// density, no grid point; the iteration-0 copies follow.
TEST_F(InitialStateTest, AnAllLiquidColumn) {
  ScriptLiquid();
  m.settings.infiltration.FluxRate = 2e-6;
  Column(3, {1500.0, 1500.0, 1500.0});
  for (int e = 1; e <= kNumTrace; ++e) c.TraceBulkInit(2, e) = 2.0 + e;
  FindInitial(m);
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_DOUBLE_EQ(c.FLiq(n), 1.0);
    EXPECT_EQ(c.PhaseMass(n, kNumSlots), 0.0);
    EXPECT_EQ(c.GridPoint(n), 0.0);
    EXPECT_EQ(m.nodes.PhaseCount(n), 0);
    // Per gram of the bulk as the minimiser took it (as entered, 98.67 g);
    // the node's bulk and liquid are in wt% of 100 g.
    EXPECT_NEAR(c.STotal(n), 250.0 / 98.67, 1e-6);
    EXPECT_NEAR(c.CpBulk(n), 150.0 / 98.67, 1e-6);
    double bulk = 0.0, liquid = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) {
      bulk += c.BulkOxide(n, k);
      liquid += c.LiqOxide(n, k);
    }
    EXPECT_NEAR(bulk, 100.0, 1e-9);
    EXPECT_NEAR(liquid, 100.0, 1e-9);
    EXPECT_DOUBLE_EQ(m.init.InitVLiquid(n), 2e-6);
    EXPECT_DOUBLE_EQ(m.init.InitFLiq(n), 1.0);
    EXPECT_EQ(m.init.InitMgSolid(n), 0.0);
  }
  EXPECT_DOUBLE_EQ(c.RhoGas(1), 18.069 / m.ws.ss.SpeciesV(15));
  EXPECT_EQ(c.TraceLiq(2, 5), 7.0);  // no partition
  const double mg = (8.0 / m.db.species.OxideMW(kMgO)) /
                    (8.5 / m.db.species.OxideMW(kFeO) + 8.0 / m.db.species.OxideMW(kMgO));
  EXPECT_NEAR(m.init.InitMgBulk(2), mg, 1e-12);
  EXPECT_EQ(c.TopNode, 1);
  EXPECT_EQ(m.run.TopNode0, 1);
  EXPECT_EQ(m.run.PileTop0, 0.0);
  EXPECT_EQ(tm.host.eventLog.find("Bulk mass error"), std::string::npos) << tm.host.eventLog;
}

// Forsterite typed to five decimals in node 2 (SiO2 42.70593, MgO 57.29407
// wt%: its SiO2 component 42.70593 / 60.0843 - 57.29407 / (2 x 40.3044) =
// -6.6e-8 mol, the rounding of the typed weights) is taken by both passes:
// the minimiser gets the olivine's own components, 0.710767 mol of Mg2SiO4
// and no SiO2, and the node books what its solve holds, the 6.6e-8 mol of
// SiO2 (3.97e-6 g) among it: SiO2 (42.70593 + 3.97e-6) / 100.00000397 x 100
// = 42.7059322739 wt%, 2.27e-6 above the typed value. SiO2 1 and CaO 99 wt%
// (an SiO2 component of 1/60.0843 - 99/56.0794 = -1.75 mol) still ends the
// start at the all-liquid pass, naming the node and the component.
TEST_F(InitialStateTest, AnEndMemberAsTypedIsTakenAndALackingComponentRefused) {
  ScriptLiquid();
  Column(3, {1500.0, 1500.0, 1500.0});
  const double forsterite[15] = {42.70593, 0, 0, 0, 0, 0, 0, 57.29407, 0, 0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= kNumOxides; ++k) c.InputBulkOxide(2, k) = forsterite[k - 1];
  double silica = -1.0, olivine = 0.0;
  const auto scripted = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    if (eq.CurrentNode == 2) {
      silica = eq.BulkMoles(liq::SiO2);
      olivine = eq.BulkMoles(liq::Mg2SiO4);
    }
    scripted(ws, T, P, f);
  };
  FindInitial(m);
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(calls, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(silica, 0.0);
  EXPECT_NEAR(olivine, 57.29407 / (2 * 40.3044), 1e-12);
  EXPECT_NEAR(c.BulkOxide(2, kSiO2), 42.7059322739, 1e-9);
  EXPECT_NEAR(c.BulkOxide(2, kMgO), 57.2940677261, 1e-9);
  EXPECT_NEAR(c.MassLiq(2), 100.0, 1e-12);

  const double lime[15] = {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0};
  for (int k = 1; k <= kNumOxides; ++k) c.InputBulkOxide(2, k) = lime[k - 1];
  calls.clear();
  FindInitial(m);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(m.run.InitialFailure, "Node: 2, Problem making system components: SiO2 at -1.75E+00 mol");
}

// A bulk without FeO and MgO has Mg numbers of 0 in the iteration-0 copies.
TEST_F(InitialStateTest, MgNumbersWithoutIronAndMagnesium) {
  ScriptLiquid();
  Column(2, {1500.0, 1500.0});
  const double plagioclase[15] = {55.0, 0.0, 28.0, 0.0, 0.0, 0.0, 0.0, 0.0,
                                  11.0, 5.5, 0.5,  0.0, 0.0, 0.0, 0.0};
  for (int k = 1; k <= kNumOxides; ++k) c.InputBulkOxide(1, k) = plagioclase[k - 1];
  FindInitial(m);
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(m.init.InitMgBulk(1), 0.0);
  EXPECT_EQ(m.init.InitMgLiq(1), 0.0);
  EXPECT_GT(m.init.InitMgBulk(2), 0.0);
}

TEST_F(InitialStateTest, CrystalBehaviourChoosesTheNodesAndTheMixing) {
  ScriptLiquid();
  PileTopProcesses p;
  std::vector<double> mixes;
  p.MixMagma = [&](Model&, double& S) { mixes.push_back(S); };

  // Settling: mixing first, then the top node alone.
  SetOption(m, CrystalOption::BottomAccum, true);
  Column(4, {1500.0, 1500.0, 1500.0, 1500.0});
  FindInitial(m, p);
  EXPECT_EQ(calls, (std::vector<int>{4}));
  EXPECT_EQ(mixes, (std::vector<double>{0.0}));
  EXPECT_DOUBLE_EQ(c.FLiq(2), 1.0);  // the all-liquid state stays

  // Drip with mixing: asked once; No means no mixing, all nodes.
  calls.clear();
  mixes.clear();
  SetOption(m, CrystalOption::Drip, true);
  SetOption(m, MixingOption::Mix, true);
  tm.host.answers = {false};
  FindInitial(m, p);
  ASSERT_EQ(tm.host.questions.size(), 1u);
  EXPECT_EQ(tm.host.questions[0].text, "Mix magma before finding intial assembalge?");
  EXPECT_EQ(tm.host.questions[0].icon, MessageIcon::None);
  EXPECT_TRUE(mixes.empty());
  EXPECT_EQ(calls, (std::vector<int>{4, 3, 2, 1}));

  calls.clear();
  tm.host.answers = {true};
  FindInitial(m, p);
  EXPECT_EQ(mixes, (std::vector<double>{0.0}));
  EXPECT_EQ(calls.size(), 4u);
}

TEST_F(InitialStateTest, OneNode) {
  ScriptLiquid();
  Column(1, {1500.0});
  FindInitial(m);
  EXPECT_FALSE(m.flags.ErrorFlag) << Message(0);
  EXPECT_EQ(calls, (std::vector<int>{1}));
}

TEST_F(InitialStateTest, AHaltLeavesTheCopiesEmpty) {
  ScriptLiquid();
  haltAt = 2;
  Column(3, {1500.0, 1500.0, 1500.0});
  FindInitial(m);
  EXPECT_TRUE(tm.host.messages.empty());
  EXPECT_TRUE(m.flags.AbortRun);
  EXPECT_EQ(calls, (std::vector<int>{3, 2}));
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(m.init.InitFLiq(n), 0.0);
    EXPECT_EQ(m.init.InitSTotal(n), 0.0);
  }
  EXPECT_EQ(m.nodes.PhaseCount(2), 0);
}

// A failed minimisation ends the initial state with the message naming the
// node; a node above it without phases gives it no second start, nor has the
// top node one.
TEST_F(InitialStateTest, AFailedMinimisationEndsIt) {
  ScriptLiquid();
  auto liquid = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    liquid(ws, T, P, f);
    if (eq.CurrentNode == 2) ws.phase.PhaseAffinity(3) = -25.0;  // saturated, absent
  };
  Column(3, {1500.0, 1500.0, 1500.0});
  FindInitial(m);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(tm.host.status,
            "Itr: 0 Node: 2  Not equilibrated with saturated phase " + m.db.phases.PhaseName(3));
  EXPECT_EQ(Message(0), "Error in minimization, node: 2, aborting...\r\nModify input values");
  EXPECT_EQ(calls, (std::vector<int>{3, 2}));

  calls.clear();
  tm.host.messages.clear();
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    liquid(ws, T, P, f);
    if (eq.CurrentNode == 3) ws.flags.ErrorFlag = true;
  };
  FindInitial(m);
  EXPECT_EQ(Message(0), "Error in minimization, node: 3, aborting...\r\nModify input values");
  EXPECT_EQ(calls, (std::vector<int>{3}));
}

// A node whose cold start fails is minimised once more, warm from the result
// booked for the node above it (its assemblage and solution, this node's
// bulk): booked when that start passes, told when it fails too.
TEST_F(InitialStateTest, AFailedColdStartIsTakenUpFromTheNodeAbove) {
  ScriptLiquid();
  auto liquid = m.ws.stablePhases;
  struct Start {
    int node, numStable, firstPhase;
    double firstSolid, bulkSiO2;
  };
  std::vector<Start> starts;
  bool warmFails = false;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    starts.push_back({eq.CurrentNode, eq.NumStable, eq.StablePhase(1), eq.Nsave(16), eq.BulkMoles(1)});
    const bool warm = eq.NumStable > 0;
    liquid(ws, T, P, f);
    if (eq.CurrentNode == 3) {  // a result with olivine, the warm start of node 2
      eq.NumStable = 1;
      eq.StablePhase(1) = 1;
      eq.Nsave(16) = 0.25;
    }
    if (eq.CurrentNode == 2 && (!warm || warmFails)) ws.flags.ErrorFlag = true;
  };
  Column(3, {1500.0, 1500.0, 1500.0});
  c.InputBulkOxide(2, 1) = 45.0;
  FindInitial(m);
  EXPECT_FALSE(m.flags.ErrorFlag) << Message(0);
  ASSERT_EQ(starts.size(), 4u);
  EXPECT_EQ(starts[1].node, 2);
  EXPECT_EQ(starts[1].numStable, 0);
  EXPECT_EQ(starts[2].node, 2);
  EXPECT_EQ(starts[2].numStable, 1);
  EXPECT_EQ(starts[2].firstPhase, 1);
  EXPECT_EQ(starts[2].firstSolid, 0.25);
  EXPECT_EQ(starts[2].bulkSiO2, starts[1].bulkSiO2);  // node 2's own bulk
  EXPECT_NE(starts[2].bulkSiO2, starts[0].bulkSiO2);
  EXPECT_EQ(starts[3].node, 1);
  EXPECT_EQ(starts[3].numStable, 0);
  // The booked retry follows the cold start's failure in the log.
  EXPECT_NE(tm.host.eventLog.find(
                "Node 2: its cold start was refused (Phase not equilibrated: error returned from "
                "minimization); minimised again from the result of node 3 and booked."),
            std::string::npos)
      << tm.host.eventLog;

  starts.clear();
  tm.host.eventLog.clear();
  warmFails = true;
  FindInitial(m);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Message(0), "Error in minimization, node: 2, aborting...\r\nModify input values");
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[2].node, 2);
  EXPECT_EQ(tm.host.eventLog.find("and booked."), std::string::npos) << tm.host.eventLog;
}

// The real minimiser over ten nodes of basalt from 1523 K down to 1478 K.
class RealColumnTest : public InitialStateTest {
 protected:
  void Build() {
    std::vector<double> T;
    for (int n = 1; n <= 10; ++n) T.push_back(1528.0 - 5.0 * n);
    Column(10, T);
    FindInitial(m);
  }
};

TEST_F(RealColumnTest, InitialStateAndAPassKeepEveryNodesMatter) {
  Build();
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0) << "\n" << tm.host.status << "\n" << Log();
  ASSERT_FALSE(m.flags.AbortRun);
  int withSolid = 0;
  for (int n = 1; n <= 10; ++n) {
    EXPECT_NEAR(c.MassLiq(n) + c.MassSolid(n) + c.MassGas(n), 100.0, 1e-9) << n;
    EXPECT_EQ(m.init.InitFLiq(n), c.FLiq(n));
    EXPECT_EQ(m.init.InitSTotal(n), c.STotal(n));
    EXPECT_GT(m.init.InitLiqViscosity(n), 0.0);
    if (c.MassSolid(n) > 0.0) {
      ++withSolid;
      EXPECT_EQ(c.GridPoint(n), n * 10.0);
      EXPECT_GT(m.init.InitMgSolid(n), 0.0);
    }
  }
  EXPECT_GT(withSolid, 0);
  EXPECT_EQ(m.run.TopNode0, c.TopNode);
  EXPECT_EQ(m.run.PileTop0, c.PileTop);
  EXPECT_EQ(m.run.InitTop, c.PileTop);

  // One pass at fixed entropy from the warm starts; the volume correction
  // skipped, every accepted node's liquid, solids and gas rebuild the bulk
  // it was minimised from.
  Array2<double> bulk = c.BulkOxide;
  for (int n = 1; n <= 10; ++n) {
    double s = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) s += bulk(n, k);
    for (int k = 1; k <= kNumOxides; ++k) bulk(n, k) *= 100.0 / s;
  }
  m.run.BottomNode = 1;
  m.fields.MainForm.chkSkipVolumeCorrection = kChecked;
  m.fields.MiscForm.tbInput(8).Set("50");
  tm.host.eventLog.clear();
  int solves = 0;
  auto real = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool f) {
    ++solves;
    real(ws, T, P, f);
  };
  Equilibrate(m);
  EXPECT_EQ(solves, 10);
  EXPECT_EQ(Log().find("Error returned"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("not equilibrated"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("outside limit"), std::string::npos) << Log();
  UpdateBulk(m, 1, 10);
  for (int n = 1; n <= 10; ++n)
    for (int k = 1; k <= kNumOxides; ++k) EXPECT_NEAR(c.BulkOxide(n, k), bulk(n, k), 1e-4) << n << " " << k;
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// Crystal settling with the column's own processes: the initial state
// minimises the top node, lays its crystals on the pile and mixes the magma;
// a pass then equilibrates the pile and the top node.
TEST_F(RealColumnTest, SettlingWithTheColumnsOwnProcesses) {
  SetOption(m, CrystalOption::BottomAccum, true);
  m.settings.boundary.FLiqAccum = 0.5;
  normalise = true;
  Build();
  ASSERT_FALSE(m.flags.ErrorFlag) << Message(0) << "\n" << tm.host.status << "\n" << Log();
  EXPECT_NE(Log().find("Crystal settling completed."), std::string::npos) << Log();
  EXPECT_NE(Log().find("Magma mixing completed."), std::string::npos) << Log();
  const int top = c.TopNode;
  EXPECT_GE(top, 1);
  m.run.BottomNode = 1;
  m.fields.MiscForm.tbInput(8).Set("50");
  tm.host.eventLog.clear();
  Equilibrate(m);
  EXPECT_EQ(Log().find("error in subroutine"), std::string::npos) << Log();
  for (int n = 1; n <= 10; ++n) {
    EXPECT_NEAR(c.MassLiq(n) + c.MassSolid(n) + c.MassGas(n), 100.0, 1e-6) << n;
    EXPECT_GE(c.MassSolid(n), 0.0) << n;
  }
}

}  // namespace
}  // namespace zelvane
