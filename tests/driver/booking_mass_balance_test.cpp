// A real minimisation booked into a node keeps the node's 100 g.
#include <gtest/gtest.h>

#include "database/database.h"
#include "driver/phase_booking.h"
#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/field_rules.h"
#include "support/liquid_fixture.h"
#include "support/test_model.h"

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

}  // namespace
}  // namespace zelvane
