// Drip of the top node onto the pile. Column of 7 nodes of 10 cm: pile
// nodes 1 and 2, the pile-top node 3 (liquid 0.7, gas 0.05, solid 0.25) with
// the pile top halfway up it, gas-bearing magma nodes 4..6 and a top node 7
// with 40 % crystals and no gas, of densities of its own.
#include "transport/drip.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/pile_column.h"
#include "transport/column_budget.h"

namespace zelvane::testing {
namespace {

class DripTest : public PileColumnTest {
 protected:
  void Build(int topNode = 3, double pileTopFLiq = 0.7, double pileTopGas = 0.05) {
    Size(7, 10.0);
    for (int n = 1; n <= 7; ++n) {
      if (n < topNode)
        SetNode(n, {0.4});
      else if (n == topNode)
        SetNode(n, {pileTopFLiq, pileTopGas, 31.0, 27.5, 1.5});
      else if (n < 7)
        SetNode(n, {0.9, 0.02, 30.0, 27.0, 2.0});
      else
        SetNode(n, {0.6, 0.0, 32.0, 26.0});
    }
    Settle();
    c.TopNode = topNode;
    c.PileTop = (topNode - 0.5) * 10.0;
    saved = c;
    savedNodes = m.nodes;
  }

  // The column's inventory per unit area after the drip is the one saved
  // less what the drip booked as leaving: every oxide, trace element, the
  // mass and the entropy.
  void ExpectMatterKept() const {
    const ColumnInventory now = TakeInventory(m) + m.budget.drip.left;
    for (int k = 1; k <= 15; ++k)
      EXPECT_NEAR(now.oxide[k], inventory.oxide[k], 1e-12 * inventory.oxide[k] + 1e-15) << "oxide " << k;
    for (int e = 1; e <= 40; ++e)
      EXPECT_NEAR(now.trace[e], inventory.trace[e], 1e-12 * inventory.trace[e]) << "trace element " << e;
    EXPECT_NEAR(now.mass, inventory.mass, 1e-12 * inventory.mass);
    EXPECT_NEAR(now.entropy, inventory.entropy, 1e-12 * inventory.entropy);
  }
  void SaveTotals() {
    inventory = TakeInventory(m);
    m.budget.Clear();
  }

  ColumnState saved;
  NodeAssemblage savedNodes;
  ColumnInventory inventory;
};

TEST_F(DripTest, TopNodeFallsOntoThePile) {
  Build();
  SaveTotals();
  Drip(m, c.TopNode);

  EXPECT_EQ(c.TopNode, 4);
  EXPECT_DOUBLE_EQ(c.PileTop, 35.0);
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "0.35");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "4");
  EXPECT_EQ(Occurrences("\r\n  Drip completed."), 1);
  EXPECT_GE(tm.host.redraws, 1);

  // Magma nodes 4..6 moved up by one node, with their gas.
  for (int i = 5; i <= 7; ++i) {
    EXPECT_EQ(c.LiqOxide(i, 1), saved.LiqOxide(i - 1, 1));
    EXPECT_NEAR(c.MassGas(i), saved.MassGas(i - 1), 1e-12);
    EXPECT_EQ(c.GasCompMass(i, 1), saved.GasCompMass(i - 1, 1));
    EXPECT_EQ(c.TraceGas(i, 5), saved.TraceGas(i - 1, 5));
    EXPECT_NEAR(c.BulkOxide(i, 8), saved.BulkOxide(i - 1, 8), 1e-12);
    // Warm starts stay with the node number.
    EXPECT_EQ(m.nodes.Xstable(i, 1), savedNodes.Xstable(i, 1));
  }

  // Node 4: half of the top node (f = 0.5) and the open half of node 3.
  // Liquid fraction 0.5 x 0.6 + 0.5, no gas.
  EXPECT_NEAR(c.FLiq(4), 0.8, 1e-12);
  EXPECT_EQ(c.MassGas(4), 0.0);
  EXPECT_EQ(c.GasCompMass(4, 1), 0.0);
  EXPECT_EQ(c.TraceGas(4, 1), 0.0);
  const double w3 = 0.5 * 27.5, w7 = 0.3 * 26.0;
  for (int k = 1; k <= 15; ++k) {
    EXPECT_EQ(c.SolidOxide(4, k), saved.SolidOxide(7, k));
    EXPECT_NEAR(c.LiqOxide(4, k), (w3 * saved.LiqOxide(3, k) + w7 * saved.LiqOxide(7, k)) / (w3 + w7), 1e-12);
  }
  // Node 3: liquid 0.2 of its own and 0.3 of the top node, solid 0.25 and
  // 0.2, gas 0.05 as before.
  EXPECT_NEAR(c.FLiq(3), 0.5, 1e-12);
  EXPECT_NEAR(GasFraction(3), 0.05, 1e-12);
  const double s3 = 0.25 * 31.0, s7 = 0.2 * 32.0;
  EXPECT_NEAR(c.SolidOxide(3, 8), (s3 * saved.SolidOxide(3, 8) + s7 * saved.SolidOxide(7, 8)) / (s3 + s7),
              1e-12);
  // The crystals of the top node split f to node 4 and 1 - f to node 3:
  // node 4's phase slots hold the top node's proportions.
  for (int j = 1; j <= 10; ++j)
    EXPECT_NEAR(c.PhaseMass(4, j) / c.PhaseMass(4, 10), saved.PhaseMass(7, j) / saved.PhaseMass(7, 10),
                1e-12);
  EXPECT_NEAR(c.PhaseMass(4, 10), c.MassSolid(4), 1e-12);
  // Node 4 starts from node 3's assemblage.
  EXPECT_EQ(m.nodes.Xstable(4, 9), savedNodes.Xstable(3, 9));
  EXPECT_EQ(m.nodes.PhaseCount(4), savedNodes.PhaseCount(3));

  ExpectMatterKept();
}

// The top node's gas leaves the column: the drip's budget records it, per
// unit area the gas the column lost (its fraction x density x 10 cm).
TEST_F(DripTest, TheTopNodesGasLeavesTheColumn) {
  Build();
  SetNode(7, {0.6, 0.03, 32.0, 26.0, 2.0});
  Settle();
  SaveTotals();
  m.budget.Clear();
  Drip(m, c.TopNode);
  const ColumnInventory& left = m.budget.drip.left;
  EXPECT_NEAR(left.mass, 0.03 * 2.0 * 10.0 / 10.0, 1e-12);
  EXPECT_NEAR(left.oxide[kCO2], 0.2 * left.mass, 1e-12);  // 20 % of the test gas
  // Nodes 3 and 4 each take half of the top node's solid and liquid, 0.97
  // of its volume, beside their half node: 0.985 node spacings thick.
  EXPECT_NEAR(c.PendingThickness(3), 0.985, 1e-12);
  EXPECT_NEAR(c.PendingThickness(4), 0.985, 1e-12);
  // The rest of the top node stays in the column: its solid takes no more
  // room than it had (before, the gas's volume fell as solid and made 0.4 %
  // of the column's SiO2).
  ExpectMatterKept();
}

// Between equilibration and regridding the nodes' thicknesses are not the
// node spacing: the pile-top node 1.02, the magma nodes 0.99, 1.01, 1.03,
// the top node 0.96 (with or without 3 % gas). Each shifted node keeps its
// own factor; node 4 holds the open half of node 3 (0.51) and half of the
// top node's solid and liquid (0.48 x (1 - gas)), node 3 the rest. The
// column's matter is held net of the gas that leaves, also where the booked
// liquid fractions are a little off the masses.
TEST_F(DripTest, ThicknessFactorsGoWithTheContents) {
  for (double gas : {0.0, 0.03}) {
    SCOPED_TRACE(gas);
    Build();
    SetNode(7, {0.6, gas, 32.0, 26.0, 2.0});
    Settle();
    const double factor[8] = {0, 1.0, 1.0, 1.02, 0.99, 1.01, 1.03, 0.96};
    for (int n = 1; n <= 7; ++n) c.PendingThickness(n) = c.dVCorrection(n) = factor[n];
    // The booked liquid fractions a little off the masses (an equilibration
    // books the minimiser's volume ratio): the matter is in the masses.
    c.FLiq(3) += 1e-4;
    c.FLiq(7) -= 1e-4;
    saved = c;
    SaveTotals();
    Drip(m, c.TopNode);
    for (int i = 5; i <= 7; ++i) {
      EXPECT_EQ(c.PendingThickness(i), factor[i - 1]) << i;
      EXPECT_EQ(c.dVCorrection(i), factor[i - 1]) << i;
    }
    const double fell = 0.48 * (1.0 - gas);
    for (int n : {3, 4}) {
      EXPECT_NEAR(c.PendingThickness(n), 0.51 + fell, 1e-12) << n;
      EXPECT_EQ(c.dVCorrection(n), c.PendingThickness(n)) << n;
    }
    // Node 4's liquid: 0.51 of node 3's and 0.5 x 0.6 x 0.96 of the top's.
    EXPECT_NEAR(c.FLiq(4), (0.51 + 0.288) / (0.51 + fell), 1e-12);
    ExpectMatterKept();
  }
}

// A pile-top node whose solid (0.6) does not fit below the pile top (0.5):
// the pile top is first put at 1.01 x 0.6 of the node, then raised.
TEST_F(DripTest, PileTopResetBelowTheSolid) {
  Build(3, 0.4, 0.0);
  SaveTotals();
  Drip(m, c.TopNode);
  EXPECT_NEAR(c.PileTop, 20.0 + 6.06 + 10.0, 1e-12);
  EXPECT_NEAR(c.FLiq(4), 0.606 * 0.6 + 0.394, 1e-12);
  ExpectMatterKept();
}

// Two nodes above the pile: only node 6 moves up, node 6 becomes the new one.
TEST_F(DripTest, TwoNodesAboveThePile) {
  Build(5);
  SaveTotals();
  Drip(m, c.TopNode);
  EXPECT_EQ(c.TopNode, 6);
  EXPECT_EQ(c.LiqOxide(7, 2), saved.LiqOxide(6, 2));
  EXPECT_NEAR(c.MassGas(7), saved.MassGas(6), 1e-12);
  EXPECT_EQ(c.MassGas(6), 0.0);
  ExpectMatterKept();
}

TEST_F(DripTest, NothingWithFewerThanTwoNodesAbove) {
  for (int top : {6, 7}) {
    Build(top);
    Drip(m, c.TopNode);
    ExpectSameColumn(saved, savedNodes);
  }
  EXPECT_EQ(tm.host.eventLog, "");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "lblTopNode");
}

// A top node of liquid and gas alone falls onto a pile-top node without
// crystals (the solids' weights of node 3 were 0 / 0: "Overflow error in
// subroutine Drip."): the liquid moves down, the gas leaves, node 3 keeps
// its solid values, and the column keeps its matter.
TEST_F(DripTest, LiquidWithoutCrystalsFalls) {
  Build(3, 0.95, 0.05);
  SetNode(7, {0.9, 0.1, 32.0, 26.0, 2.0});
  for (int n : {3, 7}) {
    c.MassSolid(n) = 0.0;
    for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(n, s) = 0.0;
  }
  Settle();
  const double solidDensity = c.SolidDensity(3);
  SaveTotals();
  Drip(m, c.TopNode);
  EXPECT_EQ(tm.host.eventLog.find("Drip."), std::string::npos) << tm.host.eventLog;
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_GT(m.budget.drip.left.mass, 0.0);
  EXPECT_EQ(c.MassSolid(3), 0.0);
  EXPECT_EQ(c.MassSolid(4), 0.0);
  EXPECT_EQ(c.SolidDensity(3), solidDensity);
  ExpectMatterKept();
}

// A failure half-way (node 3 without a liquid density, a pile-top node 0)
// is reported once and leaves the column as it was, and the books too: the
// top node's gas, which stays, is not booked as leaving.
TEST_F(DripTest, FailureRestoresTheColumn) {
  Build();
  SetNode(7, {0.6, 0.03, 32.0, 26.0, 2.0});
  Settle();
  m.budget.Clear();
  c.LiqDensity(3) = 0.0;
  saved = c;
  Drip(m, c.TopNode);
  ExpectSameColumn(saved, savedNodes);
  EXPECT_EQ(tm.host.eventLog, "\r\nDivision by zero error in subroutine Drip.");
  EXPECT_EQ(m.budget.drip.left.mass, 0.0);

  tm.host.eventLog.clear();
  Build();
  c.TopNode = 0;
  saved = c;
  Drip(m, c.TopNode);
  ExpectSameColumn(saved, savedNodes);
  EXPECT_EQ(tm.host.eventLog, "\r\nSubscript out of range error in subroutine Drip.");
  EXPECT_FALSE(m.flags.ErrorFlag);
}

}  // namespace
}  // namespace zelvane::testing
