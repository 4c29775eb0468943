// Regridding of the column by the volume changes of an equilibration pass.
#include "transport/regrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/test_column.h"
#include "support/test_model.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

class RegridTest : public ::testing::Test {
 protected:
  RegridTest() : m(tm.model), c(tm.model.col) {}

  void Fill(int N, double dz) { testing::FillTestColumn(m, N, dz); }

  // Regrids with the given factors (1.0 for the nodes not listed).
  void Regrid(const std::vector<double>& factors) {
    Array1<double> dv(Bounds(1, c.NumNodes));
    dv.Fill(1.0);
    for (std::size_t i = 0; i < factors.size(); ++i) dv(static_cast<int>(i) + 1) = factors[i];
    dvOut = dv;
    AdjustNodes(m, dvOut, c.TopNode);
  }

  // The thickness-weighted sum of the temperatures.
  double HeatContent(const std::vector<double>& thickness) const {
    double s = 0.0;
    for (int n = 1; n <= c.NumNodes; ++n) s += thickness[static_cast<std::size_t>(n - 1)] * c.Temperature(n);
    return s;
  }

  testing::TestModel tm;
  Model& m;
  ColumnState& c;
  Array1<double> dvOut;
};

TEST_F(RegridTest, UnchangedVolumesKeepTheGrid) {
  Fill(6, 10.0);
  ColumnState before = c;
  const long redraws = tm.host.redraws;
  Regrid({1.0, 0.0, 1.0, 1.0, 1.0, 1.0});  // a factor of 0 reads as 1
  EXPECT_EQ(dvOut(2), 1.0);
  EXPECT_DOUBLE_EQ(c.ColumnLength, 60.0);
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 10.0);
  for (int n = 1; n <= 6; ++n) {
    EXPECT_DOUBLE_EQ(c.Temperature(n), before.Temperature(n));
    EXPECT_DOUBLE_EQ(c.FLiq(n), before.FLiq(n));
    EXPECT_NEAR(c.MassSolid(n), 40.0, 1e-9);
    EXPECT_NEAR(c.SolidDensity(n), 30.0, 1e-12);
    EXPECT_NEAR(c.LiqOxide(n, kMgO), before.LiqOxide(n, kMgO), 1e-12);
    EXPECT_NEAR(c.PhaseMass(n, 1), 15.0, 1e-9);
    EXPECT_NEAR(c.TraceSolid(n, 7), before.TraceSolid(n, 7), 1e-12);
  }
  EXPECT_GE(tm.host.redraws - redraws, 7);  // once after the length, once per node
  EXPECT_EQ(m.fields.MainForm.lblLength, "0.60");
  EXPECT_EQ(tm.host.lengthLabel, "0.60");
  EXPECT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
}

// A node that grows by 10 %: the new nodes take the Part's shares of their
// neighbours, worked by hand for N = 5, dz = 10: old bottoms 0, 10, 20, 31,
// 41, 51 and new nodes of 10.2 cm.
TEST_F(RegridTest, SmallSwellingTakesNeighbourShares) {
  Fill(5, 10.0);
  Regrid({1.0, 1.0, 1.1, 1.0, 1.0});
  EXPECT_DOUBLE_EQ(c.ColumnLength, 51.0);
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 10.2);
  EXPECT_NEAR(c.Temperature(1), (10.0 * 1010.0 + 0.2 * 1020.0) / 10.2, 1e-9);
  EXPECT_NEAR(c.Temperature(3), 1030.0, 1e-9);
  EXPECT_NEAR(c.Temperature(4), (0.4 * 1030.0 + 9.8 * 1040.0) / 10.2, 1e-9);
  EXPECT_NEAR(c.Temperature(5), (0.2 * 1040.0 + 10.0 * 1050.0) / 10.2, 1e-9);
}

// One node swelling by 1.5 node thicknesses at the bottom of a long column:
// new node 2 lies wholly inside old node 1, further up the shift exceeds a
// node. Every weight stays in [0, 1] and the column keeps its
// thickness-weighted temperature.
TEST_F(RegridTest, LargeSwellingRemapsByTrueOverlap) {
  Fill(20, 10.0);
  std::vector<double> oldThick(20, 10.0);
  oldThick[0] = 25.0;
  const double heat = HeatContent(oldThick);
  ColumnState before = c;
  Regrid({2.5});
  ASSERT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  EXPECT_DOUBLE_EQ(c.ColumnLength, 215.0);
  const double dzp = c.NodeSpacing;
  EXPECT_DOUBLE_EQ(dzp, 10.75);
  EXPECT_NEAR(HeatContent(std::vector<double>(20, dzp)), heat, 1e-8 * heat);
  EXPECT_NEAR(c.Temperature(2), 1010.0, 1e-9);  // inside old node 1
  // New node 3 spans 21.5..32.25: 3.5 cm of old node 1, 7.25 of old node 2.
  EXPECT_NEAR(c.Temperature(3), (3.5 * 1010.0 + 7.25 * 1020.0) / 10.75, 1e-9);
  for (int n = 1; n <= 20; ++n) {
    EXPECT_GE(c.Temperature(n), before.Temperature(1) - 1e-9) << n;
    EXPECT_LE(c.Temperature(n), before.Temperature(20) + 1e-9) << n;
    EXPECT_GE(c.MassSolid(n), 0.0) << n;
    EXPECT_GT(c.MassLiq(n), 0.0) << n;
    EXPECT_GE(c.FLiq(n), 0.0) << n;
    EXPECT_LE(c.FLiq(n), 1.0) << n;
  }
}

// Shrinking nodes and a swelling one together; the heat still balances.
TEST_F(RegridTest, MixedFactorsKeepTheHeat) {
  Fill(12, 5.0);
  const std::vector<double> f = {0.3, 0.3, 0.3, 0.3, 4.0, 1.0, 0.5, 0.5, 0.5, 1.2, 1.0, 1.0};
  std::vector<double> thick;
  for (double x : f) thick.push_back(5.0 * x);
  const double heat = HeatContent(thick);
  Regrid(f);
  ASSERT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  EXPECT_NEAR(HeatContent(std::vector<double>(12, c.NodeSpacing)), heat, 1e-8 * heat);
  for (int n = 1; n <= 12; ++n) EXPECT_GE(c.MassSolid(n), 0.0);
}

TEST_F(RegridTest, PileTopUnderEachRunConstraint) {
  // Compaction: the pile top keeps its relative place in the stretched node.
  Fill(5, 10.0);
  SetOption(m, RunConstraintOption::Compact, true);
  c.TopNode = 3;
  c.PileTop = 25.0;
  Regrid({1.2, 1.2, 1.2, 1.2, 1.2});
  EXPECT_DOUBLE_EQ(c.PileTop, 24.0 + 0.5 * 12.0);
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "0.30");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "3");

  // Infiltration: the pile top stays where it was.
  Fill(5, 10.0);
  SetOption(m, RunConstraintOption::Infiltrate, true);
  c.TopNode = 3;
  c.PileTop = 25.0;
  Regrid({1.2, 1.2, 1.2, 1.2, 1.2});
  EXPECT_DOUBLE_EQ(c.PileTop, 25.0);
}

TEST_F(RegridTest, PileTopNodeLosingItsSolidHandsTheTopDown) {
  Fill(5, 10.0);
  c.TopNode = 3;
  c.PileTop = 30.0;
  c.MassSolid(3) = 5e-5;
  c.MassLiq(3) = 100.0 - 5e-5;
  c.PhaseMass(3, 1) = 2e-5;
  for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(3, s) = 5e-5;
  UpdateBulk(m, 3, 3);
  Regrid({});
  EXPECT_EQ(c.MassSolid(3), 0.0);
  EXPECT_EQ(c.TopNode, 2);
  EXPECT_DOUBLE_EQ(c.PileTop, 30.0);
}

// Under compaction with settling the crystals the node above the pile holds
// after the regridding join the pile-top node for as much of its liquid:
// node 4's 0.375 of solid volume raise node 3's to 0.75. With node 3 denser
// (0.7826 of solid), only its liquid above 0.0099 (0.2075) makes room and
// the rest, 0.1675, stays. The column keeps its matter, also where the
// nodes' thickness factors differ (taken by the new nodes, which then have
// none pending).
TEST_F(RegridTest, SettlingUnderCompactionSinksTheCrystalsAboveThePile) {
  {
    Fill(5, 10.0);
    SetOption(m, RunConstraintOption::Compact, true);
    SetOption(m, CrystalOption::BottomAccum, true);
    c.TopNode = 3;
    c.PileTop = 30.0;
    const std::vector<double> f = {1.0, 1.0, 1.05, 0.9, 1.0};
    for (int n = 1; n <= 5; ++n) c.PendingThickness(n) = f[static_cast<std::size_t>(n - 1)];
    const ColumnInventory before = TakeInventory(m);
    Regrid(f);
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(c.PendingThickness(n), 1.0) << n;
    const ColumnInventory after = TakeInventory(m);
    for (int k = 1; k <= kNumOxides; ++k)
      EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-13 * before.mass) << "factors, oxide " << k;
    for (int e = 1; e <= kNumTrace; ++e)
      EXPECT_NEAR(after.trace[e], before.trace[e], 1e-13 * before.trace[e]) << "factors, trace " << e;
    EXPECT_NEAR(after.entropy, before.entropy, 1e-13 * before.entropy);
    EXPECT_EQ(c.MassSolid(4), 0.0);
  }

  for (const double pileSolid : {40.0, 80.0}) {
    Fill(5, 10.0);
    SetOption(m, RunConstraintOption::Compact, true);
    SetOption(m, CrystalOption::BottomAccum, true);
    c.TopNode = 3;
    c.PileTop = 30.0;
    c.MassSolid(3) = pileSolid;
    c.MassLiq(3) = 100.0 - pileSolid;
    c.PhaseMass(3, 1) = 15.0 / 40.0 * pileSolid;
    for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(3, s) = pileSolid;
    UpdateBulk(m, 3, 3);
    const ColumnInventory before = TakeInventory(m);
    Regrid({});
    const ColumnInventory after = TakeInventory(m);
    for (int k = 1; k <= kNumOxides; ++k)
      EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-13 * before.mass) << pileSolid << " oxide " << k;
    for (int e = 1; e <= kNumTrace; ++e)
      EXPECT_NEAR(after.trace[e], before.trace[e], 1e-13 * before.trace[e]) << pileSolid << " trace " << e;
    EXPECT_NEAR(after.entropy, before.entropy, 1e-13 * before.entropy) << pileSolid;
    const double solid3 = pileSolid == 40.0 ? 0.75 : 1.0 - 0.0099;
    const double solid4 =
        pileSolid == 40.0 ? 0.0 : 0.375 - (1.0 - 0.0099 - 80.0 / 30.0 / (80.0 / 30.0 + 20.0 / 27.0));
    EXPECT_NEAR(c.FLiq(3), 1.0 - solid3, 1e-12) << pileSolid;
    EXPECT_NEAR(c.MassSolid(3), 100.0 * solid3 * 30.0 / (solid3 * 30.0 + (1.0 - solid3) * 27.0), 1e-9);
    EXPECT_NEAR(c.FLiq(4), 1.0 - solid4, 1e-12) << pileSolid;
    EXPECT_NEAR(c.MassSolid(4), 100.0 * solid4 * 30.0 / (solid4 * 30.0 + (1.0 - solid4) * 27.0), 1e-9);
    if (solid4 == 0.0) {
      EXPECT_EQ(c.MassSolid(4), 0.0);
      EXPECT_DOUBLE_EQ(c.MassLiq(4), 100.0);
      for (int s = 1; s <= kNumSlots; ++s) EXPECT_EQ(c.PhaseMass(4, s), 0.0);
    }
    EXPECT_NEAR(c.PhaseMass(3, 1), 15.0 / 40.0 * c.MassSolid(3), 1e-9);  // the phases' proportions
    EXPECT_NEAR(c.MassSolid(5), 40.0, 1e-9);                             // only the node right above
  }
}

// The column per unit area keeps every oxide, trace element and its entropy
// through the regridding: each stretched node holds its matter, and every
// new node takes the solids, liquid and gas of the parts it overlaps. Nodes
// of different proportions and densities, one with gas; the stretched
// column is the one the inventory sees with the factors pending.
TEST_F(RegridTest, TheColumnKeepsItsMatterPerUnitArea) {
  Fill(6, 10.0);
  c.MassSolid(2) = 70.0;
  c.MassLiq(2) = 30.0;
  for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(2, s) = 70.0;
  c.SolidDensity(4) = 33.0;
  c.LiqDensity(5) = 26.0;
  c.SolidOxide(5, kMgO) += 5.0;
  c.SolidOxide(5, kSiO2) -= 5.0;
  c.TraceLiq(3, 7) = 9.0;
  UpdateBulk(m, 1, 6);
  testing::AddGas(m, 3, 1.0);
  const std::vector<double> f = {0.9, 1.2, 1.5, 0.8, 1.1, 1.0};
  for (int n = 1; n <= 6; ++n) c.PendingThickness(n) = f[static_cast<std::size_t>(n - 1)];
  const ColumnInventory before = TakeInventory(m);
  Regrid(f);
  ASSERT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  for (int n = 1; n <= 6; ++n) c.PendingThickness(n) = 1.0;
  const ColumnInventory after = TakeInventory(m);
  for (int k = 1; k <= kNumOxides; ++k)
    EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-12 * before.mass) << k;
  for (int e = 1; e <= kNumTrace; ++e) EXPECT_NEAR(after.trace[e], before.trace[e], 1e-12 * before.mass) << e;
  EXPECT_NEAR(after.entropy, before.entropy, 1e-12 * before.entropy);
  // New node 4 (33.6..44.8 cm) overlaps 1.4 cm of old node 3 (20..35) and
  // takes its share of that node's gas.
  EXPECT_GT(c.MassGas(4), 0.0);
  EXPECT_NEAR(c.GasCompMass(4, 1), 80.0, 1e-9);
}

// The small-value rules keep the column's matter: crystals below 0.0001 g
// of a node's 100 g melt into its liquid with their oxides, trace elements,
// entropy and volume (they were dropped, and the liquid took their volume),
// a liquid below 1e-6 g keeps its mass (it was raised to 1e-6 g), and so
// does a trace of gas (below 1e-6 g its volume was taken as crystals, below
// 1e-7 g it was dropped). Node 3 holds 5e-5 g of crystals, node 5 1e-8 g of
// liquid, nodes 2 and 4 5e-9 g and 5e-7 g of gas; the grid does not move.
TEST_F(RegridTest, SmallValueRulesKeepTheColumnsMatter) {
  Fill(5, 10.0);
  const double Ms = 5e-5, Ml = 100.0 - Ms;
  c.TopNode = 3;
  c.PileTop = 30.0;
  c.MassSolid(3) = Ms;
  c.MassLiq(3) = Ml;
  c.PhaseMass(3, 1) = 2e-5;
  for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(3, s) = Ms;
  c.MassSolid(5) = 100.0 - 1e-8;
  c.MassLiq(5) = 1e-8;
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(5, s) = s == 1 ? 40.0 : c.MassSolid(5);
  UpdateBulk(m, 1, 5);
  testing::AddGas(m, 2, 5e-9);
  testing::AddGas(m, 4, 5e-7);
  const ColumnInventory before = TakeInventory(m);
  Regrid({});
  ASSERT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  const ColumnInventory after = TakeInventory(m);
  for (int k = 1; k <= kNumOxides; ++k) EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-13 * before.mass) << k;
  for (int e = 1; e <= kNumTrace; ++e) EXPECT_NEAR(after.trace[e], before.trace[e], 1e-13 * before.trace[e]) << e;
  EXPECT_NEAR(after.entropy, before.entropy, 1e-13 * before.entropy);
  EXPECT_NEAR(after.mass, before.mass, 1e-13 * before.mass);

  // Node 3: all liquid, the crystals' MgO (22 wt%) in it by mass; the pile
  // top handed down as before.
  EXPECT_EQ(c.MassSolid(3), 0.0);
  EXPECT_EQ(c.TopNode, 2);
  EXPECT_NEAR(c.LiqOxide(3, kMgO), (Ml * 8.0 + Ms * 22.0) / 100.0, 1e-12);
  EXPECT_NEAR(c.TraceLiq(3, 7), (Ml * 17.0 + Ms * 1.7) / 100.0, 1e-12);
  EXPECT_NEAR(c.SLiq(3), (Ml * 2.03 + Ms * 1.53) / 100.0, 1e-12);
  // Node 5 keeps its liquid, nodes 2 and 4 their gas.
  EXPECT_NEAR(c.MassLiq(5), 1e-8, 1e-15);
  EXPECT_NEAR(c.MassGas(2), 5e-9, 1e-15);
  EXPECT_NEAR(c.MassGas(4), 5e-7, 1e-15);
}

// A phase's composition written in oxides keeps its negative oxide, and a
// liquid its traces of volatiles: every node's crystals hold a sulfide
// (Fe2O3 -2.63 wt%), node 3's liquid 4e-7 wt% CO2 and 2e-7 wt% S, the other
// liquids none. The regridding books nothing in or out, so the column keeps
// its Fe2O3, FeO, S and CO2; every new node's crystals are the same sulfide-
// bearing crystals (a mean of equal compositions), and new node 2 (10.8 to
// 21.7 cm), which overlaps 0.67 cm of old node 3 (21 to 36 cm), holds about
// a sixteenth of its CO2. (Set to 0 below 1e-7 wt%, the crystals' Fe2O3
// made the column gain Fe2O3 and the new nodes' crystals sum to 102.63 wt%;
// the CO2 and S that node 2 took were lost.)
TEST_F(RegridTest, NegativeOxidesAndTracesOfVolatilesAreKept) {
  Fill(6, 10.0);
  for (int n = 1; n <= 6; ++n)
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(n, k) = testing::kSulfideCrystals[k - 1];
  c.LiqOxide(3, kCO2) = 4e-7;
  c.LiqOxide(3, kS) = 2e-7;
  c.LiqOxide(3, kSiO2) -= 6e-7;
  UpdateBulk(m, 1, 6);
  const std::vector<double> f = {0.9, 1.2, 1.5, 0.8, 1.1, 1.0};
  for (int n = 1; n <= 6; ++n) c.PendingThickness(n) = f[static_cast<std::size_t>(n - 1)];
  const ColumnInventory before = TakeInventory(m);
  Regrid(f);
  ASSERT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  const ColumnInventory after = TakeInventory(m);
  ASSERT_LT(before.oxide[kFe2O3], 0.0);  // the crystals' Fe2O3 outweighs the liquid's
  for (int k : {kFe2O3, kFeO, kS, kCO2})
    EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-12 * std::abs(before.oxide[k])) << k;
  for (int n = 1; n <= 6; ++n) {
    double sum = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) sum += c.SolidOxide(n, k);
    EXPECT_NEAR(sum, 100.0, 1e-9) << n;
    EXPECT_NEAR(c.SolidOxide(n, kFe2O3), -2.63, 1e-12) << n;
  }
  EXPECT_GT(c.LiqOxide(2, kCO2), 1e-8);
  EXPECT_LT(c.LiqOxide(2, kCO2), 1e-7);
}

// Nodes 3 and 4 hold crystals and gas but no liquid (a gas cap whose
// liquid drained): the new nodes that overlap only them hold no liquid,
// their liquid's values stay, and the column keeps its matter. (The liquid
// weights summed to 0 and the regridding ended half done with "Overflow
// error in subroutine AdjustNodes.")
TEST_F(RegridTest, NodesWithoutLiquidAreRegridded) {
  Fill(4, 10.0);
  for (int n : {3, 4}) {
    c.MassLiq(n) = 0.0;
    c.MassSolid(n) = 90.0;
    for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(n, s) = 90.0;
  }
  UpdateBulk(m, 3, 4);
  testing::AddGas(m, 3, 10.0);
  c.MassSolid(3) = 90.0;
  c.MassLiq(3) = 0.0;
  testing::AddGas(m, 4, 10.0);
  c.MassSolid(4) = 90.0;
  c.MassLiq(4) = 0.0;
  UpdateBulk(m, 1, 4);
  ASSERT_EQ(c.FLiq(4), 0.0);
  // Stretched: 0-10, 10-22, 22-32, 32-40 cm; new nodes of 10 cm.
  const std::vector<double> f = {1.0, 1.2, 1.0, 0.8};
  for (int n = 1; n <= 4; ++n) c.PendingThickness(n) = f[static_cast<std::size_t>(n - 1)];
  const ColumnInventory before = TakeInventory(m);
  const double liquidMgO = c.LiqOxide(4, kMgO);
  Regrid(f);
  EXPECT_EQ(tm.host.eventLog.find("AdjustNodes"), std::string::npos) << tm.host.eventLog;
  const ColumnInventory after = TakeInventory(m);
  for (int k = 1; k <= kNumOxides; ++k) EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-12 * before.mass) << k;
  EXPECT_NEAR(after.mass, before.mass, 1e-12 * before.mass);
  EXPECT_NEAR(after.entropy, before.entropy, 1e-12 * before.entropy);
  EXPECT_EQ(c.MassLiq(4), 0.0);
  EXPECT_EQ(c.LiqOxide(4, kMgO), liquidMgO);
  EXPECT_GT(c.MassLiq(3), 0.0);  // 20-22 cm of it lies in old node 2
}

// A node of no volume (no mass at all) cannot be regridded: reported,
// without prompt and without ErrorFlag.
TEST_F(RegridTest, ANodeOfNoVolumeIsReported) {
  Fill(4, 10.0);
  c.MassLiq(3) = c.MassSolid(3) = c.MassGas(3) = 0.0;
  Regrid({});
  EXPECT_NE(tm.host.eventLog.find("Division by zero error in subroutine AdjustNodes."), std::string::npos)
      << tm.host.eventLog;
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_DOUBLE_EQ(c.NodeSpacing, 10.0);
}

}  // namespace
}  // namespace zelvane
