// Crystal settling onto the pile top. Column of 10 nodes of 10 cm, settled
// layers at a liquid fraction of 0.4 (solids 0.6); the pile-top node 4 holds
// 0.3 of solid (so the pile top sits at 30 + 10 x 0.3 / 0.6 = 35 cm, halfway
// up the node), the magma nodes 5..9 hold 5 % crystals. Solids at 30 and
// liquids at 27 g per J/bar. The crystals of the source sink onto the pile
// and the same volume of the pile's liquid rises into the source; the
// expected values below are worked by hand from these volumes.
#include "transport/settling.h"

#include <gtest/gtest.h>

#include "support/pile_column.h"
#include "transport/column_budget.h"

namespace zelvane::testing {
namespace {

constexpr double kFLA = 0.4;

class SettlingTest : public PileColumnTest {
 protected:
  // Nodes 1..3 settled pile, node `topNode` the pile-top node with liquid
  // fraction topFLiq, the nodes above with 5 % crystals and the top node
  // with sourceFLiq (and sourceGas of gas).
  void Build(double sourceFLiq, int topNode = 4, double topFLiq = 0.7, double sourceGas = 0.0) {
    Size(10, 10.0);
    for (int n = 1; n <= 10; ++n) {
      double fl = n < topNode ? kFLA : n == topNode ? topFLiq : 0.95;
      if (n == 10) fl = sourceFLiq;
      SetNode(n, {fl, n == 10 ? sourceGas : 0.0});
    }
    Settle();
    c.TopNode = topNode;
    c.PileTop = topNode * 10.0;
    m.fields.MainForm.lblLastAddition = "7";
    saved = c;
    savedNodes = m.nodes;
    before = TakeInventory(m);
  }

  double OxideSum(const Array2<double>& a, int n) const {
    double s = 0.0;
    for (int k = 1; k <= 15; ++k) s += a(n, k);
    return s;
  }

  // The column keeps every oxide, trace element, its mass and its entropy
  // per unit area.
  void ExpectMatterHeld() const {
    const ColumnInventory after = TakeInventory(m);
    for (int k = 1; k <= 15; ++k) EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-13 * before.oxide[k]) << k;
    for (int e = 1; e <= 40; ++e) EXPECT_NEAR(after.trace[e], before.trace[e], 1e-13 * before.trace[e]) << e;
    EXPECT_NEAR(after.mass, before.mass, 1e-13 * before.mass);
    EXPECT_NEAR(after.entropy, before.entropy, 1e-13 * before.entropy);
  }

  // Node n's volume fraction of solid, from its masses and densities.
  double SolidFraction(int n) const { return c.MassSolid(n) / c.SolidDensity(n) / NodeVolume(c, n); }

  ColumnState saved;
  NodeAssemblage savedNodes;
  ColumnInventory before;
};

// The source's 3 % crystals (0.3 cm) settle into the open part of node 4,
// which gives 0.3 cm of its liquid up: node 4 holds 0.33 of solid, so the
// pile top rises to 30 + 10 x 0.33 / 0.6 = 35.5 cm.
TEST_F(SettlingTest, CrystalsOfTheSourceSettleIntoThePileTopNode) {
  Build(0.97);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  EXPECT_DOUBLE_EQ(c.PileTop, 35.5);
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "4");
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/0.50");
  EXPECT_EQ(Occurrences("\r\n  Crystal settling completed."), 1);
  EXPECT_EQ(tm.host.status.find("settling"), std::string::npos);
  ExpectMatterHeld();

  // Node 4: settled solid 0.03 against 0.3 there (equal densities), its
  // liquid as it was. The source: its liquid 0.97 and node 4's 0.03.
  EXPECT_NEAR(c.FLiq(4), 0.67, 1e-12);
  EXPECT_NEAR(c.MassSolid(4), 100.0 * 0.33 * 30.0 / (0.33 * 30.0 + 0.67 * 27.0), 1e-9);
  for (int k = 1; k <= 15; ++k) {
    EXPECT_NEAR(c.SolidOxide(4, k), (saved.SolidOxide(10, k) + 10.0 * saved.SolidOxide(4, k)) / 11.0, 1e-12);
    EXPECT_NEAR(c.LiqOxide(4, k), saved.LiqOxide(4, k), 1e-12);
    EXPECT_NEAR(c.LiqOxide(10, k), 0.97 * saved.LiqOxide(10, k) + 0.03 * saved.LiqOxide(4, k), 1e-12);
  }
  for (int e = 1; e <= 40; ++e) {
    EXPECT_NEAR(c.TraceSolid(4, e), (saved.TraceSolid(10, e) + 10.0 * saved.TraceSolid(4, e)) / 11.0, 1e-12);
    EXPECT_NEAR(c.TraceLiq(10, e), 0.97 * saved.TraceLiq(10, e) + 0.03 * saved.TraceLiq(4, e), 1e-12);
  }
  EXPECT_NEAR(c.SSolid(4), (saved.SSolid(10) + 10.0 * saved.SSolid(4)) / 11.0, 1e-12);
  EXPECT_NEAR(c.SLiq(10), 0.97 * saved.SLiq(10) + 0.03 * saved.SLiq(4), 1e-12);
  EXPECT_NEAR(c.PhaseComp(4, 5), (saved.PhaseComp(10, 5) + 10.0 * saved.PhaseComp(4, 5)) / 11.0, 1e-12);
  // Both nodes book their phases in the slots' proportions 0.5 : 0.8 : 1.
  EXPECT_NEAR(c.PhaseMass(4, 1), 0.5 * c.MassSolid(4), 1e-9);
  EXPECT_NEAR(c.PhaseMass(4, 2), 0.8 * c.MassSolid(4), 1e-9);
  EXPECT_NEAR(c.PhaseMass(4, 10), c.MassSolid(4), 1e-9);
  EXPECT_NEAR(OxideSum(c.BulkOxide, 4), 100.0, 0.01);

  // The source has lost its crystals; the magma nodes between keep theirs
  // and their liquid.
  EXPECT_EQ(c.MassSolid(10), 0.0);
  EXPECT_DOUBLE_EQ(c.FLiq(10), 1.0);
  EXPECT_EQ(c.SolidOxide(10, 1), 0.0);
  EXPECT_EQ(c.PhaseMass(10, 10), 0.0);
  for (int i = 5; i <= 9; ++i) {
    EXPECT_EQ(c.MassSolid(i), saved.MassSolid(i)) << i;
    EXPECT_EQ(c.LiqOxide(i, 1), saved.LiqOxide(i, 1)) << i;
    EXPECT_EQ(c.TraceLiq(i, 3), saved.TraceLiq(i, 3)) << i;
  }
  EXPECT_EQ(c.CpBulk(4), saved.CpBulk(10));
  // Node 4 starts its next minimisation from the assemblage of node 3.
  EXPECT_EQ(m.nodes.Xstable(4, 7), savedNodes.Xstable(3, 7));
  EXPECT_EQ(m.nodes.PhaseList(4, 1), savedNodes.PhaseList(3, 1));
  // Nodes below the pile-top node are not touched.
  EXPECT_EQ(c.LiqOxide(3, 1), saved.LiqOxide(3, 1));
}

// 5 cm of crystals: node 4 takes 3 cm (to 0.6 of solid), node 5 the other
// 2 cm (0.05 + 0.2 of solid); the pile top rises to 40 + 10 x 0.25 / 0.6.
// The source takes 0.3 of node 4's liquid and 0.2 of node 5's.
TEST_F(SettlingTest, CrystalsFillThePileTopNodeAndTheNodeAbove) {
  Build(0.5);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  const double top = 40.0 + 10.0 * 0.25 / 0.6;
  EXPECT_NEAR(c.PileTop, top, 1e-12);
  EXPECT_EQ(c.TopNode, 5);
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "0.44");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "5");
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/9.17");
  ExpectMatterHeld();
  EXPECT_NEAR(c.FLiq(4), 0.4, 1e-12);
  EXPECT_NEAR(c.FLiq(5), 0.75, 1e-12);
  EXPECT_NEAR(c.FLiq(10), 1.0, 1e-12);
  for (int k = 1; k <= 15; ++k) {
    EXPECT_NEAR(c.SolidOxide(4, k), 0.5 * saved.SolidOxide(10, k) + 0.5 * saved.SolidOxide(4, k), 1e-12);
    EXPECT_NEAR(c.SolidOxide(5, k), 0.8 * saved.SolidOxide(10, k) + 0.2 * saved.SolidOxide(5, k), 1e-12);
    EXPECT_NEAR(c.LiqOxide(10, k),
                0.5 * saved.LiqOxide(10, k) + 0.3 * saved.LiqOxide(4, k) + 0.2 * saved.LiqOxide(5, k), 1e-12);
  }
  for (int i : {4, 5}) EXPECT_EQ(c.CpBulk(i), saved.CpBulk(10));
  for (int i = 6; i <= 9; ++i) EXPECT_EQ(c.MassSolid(i), saved.MassSolid(i)) << i;
  EXPECT_EQ(c.MassSolid(10), 0.0);
  EXPECT_EQ(m.nodes.Xstable(5, 1), savedNodes.Xstable(4, 1));
  EXPECT_EQ(m.nodes.PhaseCount(5), savedNodes.PhaseCount(4));
}

// Source node 6 with 9 cm of crystals: node 4 has room for 3 cm, node 5 for
// 5.5 cm; the last 0.5 cm stays in the source, which becomes the pile-top
// node (pile top at 50 + 10 x 0.05 / 0.6). The nodes above are left.
TEST_F(SettlingTest, CrystalsWithoutRoomStayInTheSource) {
  Build(0.7);
  SetNode(6, {0.1});
  Settle();
  saved = c;
  before = TakeInventory(m);
  MakeCumulate(m, 6, kFLA, c.TopNode);

  EXPECT_NEAR(c.PileTop, 50.0 + 10.0 * 0.05 / 0.6, 1e-12);
  EXPECT_EQ(c.TopNode, 6);
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/15.83");
  ExpectMatterHeld();
  EXPECT_NEAR(c.FLiq(4), 0.4, 1e-12);
  EXPECT_NEAR(c.FLiq(5), 0.4, 1e-12);
  EXPECT_NEAR(SolidFraction(6), 0.05, 1e-12);
  EXPECT_NEAR(c.SolidOxide(6, 8), saved.SolidOxide(6, 8), 1e-12);
  EXPECT_NEAR(c.PhaseMass(6, 1), 0.5 * c.MassSolid(6), 1e-9);
  for (int n = 7; n <= 10; ++n) {
    EXPECT_EQ(c.LiqOxide(n, 3), saved.LiqOxide(n, 3));
    EXPECT_EQ(c.MassSolid(n), saved.MassSolid(n));
  }
}

// Each node is as thick as NodeSpacing times its pending thickness factor,
// and a source with gas keeps its gas: the crystals are 0.03 x 10.2 cm, node
// 4 is 9.7 cm thick, so its solid fraction grows by 0.306 / 9.7.
TEST_F(SettlingTest, NodesAsThickAsTheirPendingFactorsAndGasStays) {
  Build(0.95, 4, 0.7, 0.02);
  c.PendingThickness(10) = 1.02;
  c.PendingThickness(4) = 0.97;
  before = TakeInventory(m);
  const double gas = c.MassGas(10) * MassPerAreaPerGram(c, 10);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  ExpectMatterHeld();
  EXPECT_NEAR(SolidFraction(4), 0.3 + 0.306 / 9.7, 1e-12);
  EXPECT_NEAR(c.PileTop, 30.0 + 10.0 * (0.3 + 0.306 / 9.7) / 0.6, 1e-12);
  EXPECT_EQ(c.MassSolid(10), 0.0);
  EXPECT_NEAR(c.FLiq(10), 0.98, 1e-12);
  EXPECT_NEAR(c.MassGas(10) * MassPerAreaPerGram(c, 10), gas, 1e-14 * gas);
  EXPECT_EQ(c.PendingThickness(10), 1.02);
  EXPECT_EQ(c.PendingThickness(4), 0.97);
}

TEST_F(SettlingTest, NewTopInNodeOneTakesTheWarmStartOfTheTopNode) {
  Build(0.97, 1);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  // Pile top 5 cm, 0.3 cm of crystals raise node 1's solid to 0.33.
  EXPECT_DOUBLE_EQ(c.PileTop, 5.5);
  EXPECT_EQ(c.TopNode, 1);
  EXPECT_EQ(m.nodes.Xstable(1, 60), savedNodes.Xstable(10, 60));
  EXPECT_EQ(m.nodes.PhaseList(1, 2), savedNodes.PhaseList(10, 2));
}

// Returns without a layer: nothing shown, TopNode kept.
TEST_F(SettlingTest, ReturnsWithoutALayer) {
  // The top node holds the pile top: nothing changes.
  Build(0.7, 10, 0.7);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  ExpectSameColumn(saved, savedNodes);

  // A dense node 9 (liquid 0.3 below 0.4): the pile top moves to its top.
  Build(0.7, 9, 0.3);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  EXPECT_DOUBLE_EQ(c.PileTop, 90.0);
  EXPECT_EQ(c.TopNode, 9);
  EXPECT_EQ(c.MassSolid(10), saved.MassSolid(10));

  // A source without crystals, and a source in the pile: only the pile top
  // within node 4.
  Build(1.0);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  EXPECT_DOUBLE_EQ(c.PileTop, 35.0);
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_EQ(c.LiqOxide(10, 1), saved.LiqOxide(10, 1));
  Build(0.7);
  MakeCumulate(m, 3, kFLA, c.TopNode);
  EXPECT_DOUBLE_EQ(c.PileTop, 35.0);
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_EQ(c.MassSolid(3), saved.MassSolid(3));

  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7");
  EXPECT_EQ(tm.host.eventLog, "");
}

// Failures always report once, whatever "Show All Errors" says, and leave
// the column as it was.
TEST_F(SettlingTest, FailureRestoresTheColumn) {
  // A source node with crystals but no booked phases: its slots divide by 0.
  Build(0.97);
  m.flags.PauseOnError = false;
  for (int s = 1; s <= 10; ++s) c.PhaseMass(10, s) = 0.0;
  saved = c;
  MakeCumulate(m, 10, kFLA, c.TopNode);
  ExpectSameColumn(saved, savedNodes);
  EXPECT_EQ(Occurrences(" error in subroutine MakeCumulate."), 1);
  EXPECT_EQ(Occurrences("Crystal settling completed."), 0);
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7");
  EXPECT_FALSE(m.flags.ErrorFlag);

  // A source liquid whose oxides sum to 105: the mass balance of the mixed
  // liquid fails, with no run-time error pending.
  tm.host.eventLog.clear();
  Build(0.97);
  c.LiqOxide(10, 1) += 5.0;
  saved = c;
  MakeCumulate(m, 10, kFLA, c.TopNode);
  ExpectSameColumn(saved, savedNodes);
  EXPECT_EQ(tm.host.eventLog, "\r\n error in subroutine MakeCumulate.");
}

}  // namespace
}  // namespace zelvane::testing
