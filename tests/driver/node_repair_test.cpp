// Repair of a node from its neighbours.
#include "driver/node_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_column.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

// Fixture for repairing one node of a small column from its neighbours: extrapolation at the two
// ends, interpolation between them, or a plain copy. Each test sets a few neighbour values by
// hand, runs one repair and reads the result from the column and the event log. The log shows
// whether a repair was taken, skipped silently or given up with a report.
class NodeRepairTest : public ::testing::Test {
 protected:
  NodeRepairTest() : m(tm.model), c(tm.model.col) { testing::FillTestColumn(m, 6, 10.0); }

  const std::string& Log() const { return tm.host.eventLog; }

  // Declared before m and c, which the constructor binds to parts of it; members are initialised
  // in declaration order.
  testing::TestModel tm;
  Model& m;
  ColumnState& c;
};

TEST_F(NodeRepairTest, ExtrapolationOfTheBottomNodeWithItsFloors) {
  // The phase count and Xstable are set beforehand so that the end of the test can show the repair
  // leaves them alone.
  m.nodes.PhaseCount(1) = 3;
  m.nodes.Xstable(1, 4) = 0.25;
  // Node 1 is 2 x node 2 - node 3. Solid: 2 x 2.0 - 4.5 = -0.5, raised to 0. Liquid: 2 x 5.0 -
  // 10.5 = -0.5, raised to 1e-6, so the node is never without mass to scale.
  c.MassSolid(2) = 2.0;
  c.MassSolid(3) = 4.5;
  c.MassLiq(2) = 5.0;
  c.MassLiq(3) = 10.5;
  c.Temperature(2) = 1300.0;
  c.Temperature(3) = 1310.0;
  c.SolidOxide(2, kTiO2) = 0.5;
  c.SolidOxide(3, kTiO2) = 0.85;  // 0.15 stays
  c.SolidOxide(2, kMnO) = 0.1;
  c.SolidOxide(3, kMnO) = 0.15;  // 0.05 becomes 0
  c.TraceLiq(2, 1) = 1.0;
  c.TraceLiq(3, 1) = 3.0;  // -1 stays
  Extrapolate(m, 1);
  EXPECT_EQ(c.Temperature(1), 1290.0);
  // The floors are applied before UpdateBulk scales the node to 100 g.
  EXPECT_EQ(c.MassSolid(1), 0.0);
  EXPECT_DOUBLE_EQ(c.MassLiq(1), 100.0);  // 1e-6 alone, scaled to 100 g
  EXPECT_NEAR(c.SolidOxide(1, kTiO2), 0.15, 1e-12);
  EXPECT_EQ(c.SolidOxide(1, kMnO), 0.0);
  EXPECT_EQ(c.TraceLiq(1, 1), -1.0);
  EXPECT_EQ(m.nodes.PhaseCount(1), 3);  // the warm start stays
  EXPECT_EQ(m.nodes.Xstable(1, 4), 0.25);
  EXPECT_NE(Log().find("Extrapolating problem node: 1"), std::string::npos) << Log();
}

TEST_F(NodeRepairTest, ExtrapolationOfTheTopNodeUsesTheTwoBelow) {
  c.Temperature(5) = 1500.0;
  c.Temperature(4) = 1450.0;
  // The mirror case: 2 x node 5 - node 4 = 2 x 1500 - 1450 = 1550.
  Extrapolate(m, 6);
  EXPECT_EQ(c.Temperature(6), 1550.0);
  EXPECT_NE(Log().find("Extrapolating problem node: 6"), std::string::npos);
}

// Gas species 2 x (a) - (b) = 60, 50, -10: the negative one is clamped at 0
// before the rest is brought back to 100 wt%.
TEST_F(NodeRepairTest, ExtrapolatedGasSpeciesAreClampedThenRenormalised) {
  testing::AddGas(m, 2, 1.0);
  testing::AddGas(m, 3, 1.0);
  const double a[3] = {40.0, 40.0, 20.0}, b[3] = {20.0, 30.0, 50.0};
  // Every species column is cleared first, so that only the three values set below enter the sum.
  for (int i = 1; i <= c.GasCompMass.Upper(2); ++i) c.GasCompMass(2, i) = c.GasCompMass(3, i) = 0.0;
  for (int i = 1; i <= 3; ++i) {
    c.GasCompMass(2, i) = a[i - 1];
    c.GasCompMass(3, i) = b[i - 1];
  }
  Extrapolate(m, 1);
  // The divisor is the sum after clamping, 60 + 50 = 110. Dividing by the unclamped 100 would
  // leave 60 and 50, which add up to more than 100 wt%.
  EXPECT_NEAR(c.GasCompMass(1, 1), 6000.0 / 110.0, 1e-12);  // 54.55
  EXPECT_NEAR(c.GasCompMass(1, 2), 5000.0 / 110.0, 1e-12);  // 45.45
  EXPECT_EQ(c.GasCompMass(1, 3), 0.0);
  EXPECT_GT(c.MassGas(1), 0.0);
}

TEST_F(NodeRepairTest, ExtrapolatedGasBelowItsFloorLeavesNoGas) {
  testing::AddGas(m, 2, 1.0);
  testing::AddGas(m, 3, 2.0);  // 2 x 1 - 2 = 0
  Extrapolate(m, 1);
  EXPECT_EQ(c.MassGas(1), 0.0);
  // The composition goes with the mass: a node without gas keeps no gas species.
  for (int i = 1; i <= c.GasCompMass.Upper(2); ++i) EXPECT_EQ(c.GasCompMass(1, i), 0.0);
}

TEST_F(NodeRepairTest, OperationsOutsideTheirNodesDoNothing) {
  // A copy, since c refers to the live column.
  const ColumnState before = c;
  // Extrapolation is for the end nodes, interpolation for those with a neighbour on both sides;
  // other nodes return before anything is logged.
  Extrapolate(m, 3);
  Interpolate(m, 1);
  Interpolate(m, 6);
  EXPECT_TRUE(Log().empty()) << Log();
  for (int n = 1; n <= 6; ++n) EXPECT_EQ(c.Temperature(n), before.Temperature(n));
}

TEST_F(NodeRepairTest, InterpolationTakesTheMeanButAtThePileTop) {
  c.Temperature(2) = 1200.0;
  c.Temperature(4) = 1300.0;
  c.SSolid(2) = 1.0;
  c.SSolid(4) = 3.0;
  testing::AddGas(m, 4, 0.4);
  Interpolate(m, 3);
  EXPECT_EQ(c.Temperature(3), 1250.0);
  EXPECT_EQ(c.SSolid(3), 2.0);
  EXPECT_NEAR(c.MassGas(3), 0.2, 1e-9);
  EXPECT_NEAR(c.GasCompMass(3, 1), 80.0, 1e-12);  // the rescaled means
  EXPECT_NEAR(c.GasCompMass(3, 2), 20.0, 1e-12);
  EXPECT_NE(Log().find("Interpolating probelm node: 3"), std::string::npos) << Log();

  // Node 3 as the pile top: its solids are those of node 2.
  c.TopNode = 3;
  // The neighbours differ so that a mean would show: it would give MgO 20, trace 4 and entropy 2,
  // not node 2's 30, 7 and 1.
  c.SolidOxide(2, kMgO) = 30.0;
  c.SolidOxide(4, kMgO) = 10.0;
  c.TraceSolid(2, 5) = 7.0;
  c.TraceSolid(4, 5) = 1.0;
  Interpolate(m, 3);
  EXPECT_EQ(c.SSolid(3), 1.0);
  EXPECT_EQ(c.SolidOxide(3, kMgO), 30.0);
  EXPECT_EQ(c.TraceSolid(3, 5), 7.0);
  // Only the solids are copied at the pile top; the temperature is still the mean.
  EXPECT_EQ(c.Temperature(3), 1250.0);
}

TEST_F(NodeRepairTest, CopyAtTheEndsUsesTheInnerNeighbour) {
  c.Temperature(2) = 1234.0;
  c.Temperature(5) = 1555.0;
  // Deliberately not the node to copy from: at an end the call replaces source with the inner
  // neighbour and hands it back.
  int source = 5;
  UseNextPrevious(m, 1, source);
  EXPECT_EQ(source, 2);
  EXPECT_EQ(c.Temperature(1), 1234.0);
  source = 1;
  UseNextPrevious(m, 6, source);
  EXPECT_EQ(source, 5);
  EXPECT_EQ(c.Temperature(6), 1555.0);
  EXPECT_TRUE(Log().empty()) << Log();
}

TEST_F(NodeRepairTest, ExtrapolationWithTooFewNodesChangesNothing) {
  // With two nodes there is no node 3 for 2 x node 2 - node 3.
  testing::FillTestColumn(m, 2, 10.0);
  const double t = c.Temperature(1), s = c.SSolid(1);
  Extrapolate(m, 1);
  EXPECT_EQ(c.Temperature(1), t);
  EXPECT_EQ(c.SSolid(1), s);
  EXPECT_NE(Log().find("Subscript out of range error in subroutine Extrapolate."), std::string::npos)
      << Log();
  EXPECT_EQ(Log().find("Extrapolating problem node"), std::string::npos);
  // The failure is reported in the log only; the error flag stays clear.
  EXPECT_FALSE(m.flags.ErrorFlag);
}

}  // namespace
}  // namespace zelvane
