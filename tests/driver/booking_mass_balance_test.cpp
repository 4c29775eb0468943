// A real minimisation booked into a node keeps the node's 100 g.
#include <gtest/gtest.h>

#include "database/database.h"
#include "driver/equilibrate.h"
#include "driver/phase_booking.h"
#include "driver/run_loop.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/liquid_fixture.h"
#include "support/test_model.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

// The minimiser tests' basalt (wt%), SiO2 .. S, and the phases a user would
// exclude with it: nepheline and leucite solid solutions, Mt-Usp, Hem-Ilm,
// ilmenite and the second liquid.
constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};
constexpr int kExcluded[] = {8, 9, 12, 13, 17, 38};

TEST(BookingMassBalance, PhasesGasAndLiquidMakeTheNodesMass) {
  testing::TestModel tm;
  Model& m = tm.model;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  m.settings.thermo.PyxModel = 1;
  LoadDatabase(m);
  for (int p : kExcluded) m.settings.thermo.Excluded(p) = true;
  m.col.NumNodes = 1;
  m.col.NodeSpacing = 10.0;
  DimensionArrays(m);
  m.col.FLiq(1) = 0.5;

  for (double P : {1.0, 5000.0}) {
    // The bulk of 100 g, cold-started below the liquidus.
    Array1<double> oxides(Bounds(1, 15));
    for (int i = 1; i <= 15; ++i) oxides(i) = kBasalt[i - 1];
    testing::SetColdStartAtFixedT(ws, oxides);
    double T = 1373.15;
    CalcStablePhases(ws, T, P, false);
    ASSERT_FALSE(m.flags.ErrorFlag) << tm.host.eventLog;
    ASSERT_GE(eq.NumStable, 3);

    Array1<double> liquid(Bounds(1, 15));
    OxidesFromComponents(ws, eq.Nsave, liquid);
    double liquidMass = 0.0;
    for (int i = 1; i <= 15; ++i) liquidMass += liquid(i);

    UpdatePhases(m, 1);
    EXPECT_EQ(tm.host.eventLog, "");
    EXPECT_NEAR(m.col.PhaseMass(1, 10) + m.col.MassGas(1) + liquidMass, 100.0, 0.001) << P << " bar";
    EXPECT_GT(m.col.PhaseMass(1, 10), 1.0);
    if (P == 1.0) {
      EXPECT_GT(m.col.MassGas(1), 0.0);  // its water degasses at 1 bar
    }
  }
}

// A pass books each solved node from the minimiser's result: the column's
// inventory per unit area keeps every oxide and trace element, and its
// entropy changes by the node's change of entropy that the minimiser found
// (TargetS against its target), nothing else. Three nodes of the basalt
// with 0.2 and 4 wt% H2O at 1150, 1245 and 1340 C, 1 kbar: crystals in the
// lower two, gas in all three of the wet column, and its top node liquid
// and gas alone. (Booked with the node's bulk as its liquid, that node's
// liquid took the gas's water a second time: +0.9 % of the column's H2O.
// With the entropies per gram of masses that add up to 100 g only to the
// rounding of the components' molar masses, each node lost 1e-9 of its
// entropy to the scaling.)
TEST(BookingMassBalance, SolvedNodesKeepTheColumnsMatterAndTheMinimisersEntropy) {
  constexpr int kNi = 8, kLa = 17;
  for (double water : {0.2, 4.0}) {
    SCOPED_TRACE(water);
    testing::ProgramFolder folder("booking");
    testing::Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpBasaltColumn(m, 3, false, 1423.15, 1613.15, testing::BasaltWithWater(water).wt);
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << p.host.eventLog;
    PassState pass;
    pass.ProblemNode.assign(4, false);
    pass.LiquidWt.Resize(Bounds(1, kNumOxides));
    pass.SolidWt.Resize(Bounds(1, kNumOxides));
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      ColumnState& c = m.col;
      for (int i = 1; i <= 3; ++i) c.dVCorrection(i) = ThicknessFactor(c, i);
      const ColumnInventory before = TakeInventory(m);
      const double perArea = 100.0 * MassPerAreaPerGram(c, n);
      NodeSolveInput in = PrepareNode(m, n);
      SolveNode(m.ws, c, m.nodes, in);
      m.run.CurrentT = in.T;
      m.run.CurrentP = in.P;
      ASSERT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted) << p.host.eventLog;
      BookNode(m, pass, in);
      const ColumnInventory change = TakeInventory(m) - before;
      for (int k = 1; k <= kNumOxides; ++k) {
        if (testing::BasaltWithWater(water).wt[k - 1] < 0.1) continue;
        EXPECT_LE(std::abs(change.oxide[k]), 1e-9 * before.oxide[k]) << "oxide " << k;
      }
      for (int e : {kNi, kLa}) EXPECT_LE(std::abs(change.trace[e]), 1e-13 * before.trace[e]) << "element " << e;
      EXPECT_NEAR(change.mass, 0.0, 1e-13 * before.mass);
      // The node's entropy is what its phases hold at the result: the
      // liquid's, and each crystal and gas end-member's partial molar
      // entropy times its amount (the warm start keeps the gas's amounts).
      const EquilibriumState& eq = m.ws.eq;
      double phases = eq.SysS;
      for (int i = 1, k = kNumOxides; i <= eq.NumStable; ++i) {
        const int ph = eq.StablePhase(i);
        for (int j = 1; j <= NumEndMembers(m.ws, ph); ++j)
          if (m.ws.phase.PhaseX(ph, j) != 0.0) phases += m.ws.phase.PhaseS(ph, j) * m.nodes.Xstable(n, ++k);
          else ++k;
      }
      const double booked = c.SLiq(n) * c.MassLiq(n) + c.SSolid(n) * c.MassSolid(n) + c.SGas(n) * c.MassGas(n);
      EXPECT_NEAR(booked, phases, 1e-12 * phases);
      EXPECT_NEAR(change.entropy, (phases - in.TargetSBefore) / 100.0 * perArea, 1e-12 * before.entropy);
      // The minimiser's total is that of its result. (Taken from its last
      // step, it differed by up to 7.6e-6 J/K.)
      EXPECT_NEAR(phases, eq.TargetS, 1e-13 * phases);
      // The node's entropy per gram, the next pass's target, is the same.
      EXPECT_NEAR(100.0 * c.STotal(n), phases, 1e-12 * phases);
      if (water > 1.0) {
        EXPECT_GT(c.MassGas(n), 0.0);
      }
      if (n < 3) {
        EXPECT_GT(c.MassSolid(n), 0.5);
      }
    }
    if (water > 1.0) {
      EXPECT_EQ(m.col.MassSolid(3), 0.0);
    }
  }
}

}  // namespace
}  // namespace zelvane
