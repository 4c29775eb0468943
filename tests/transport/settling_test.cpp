// Crystal settling onto the pile top. Column of 10 nodes of 10 cm, settled
// layers at a liquid fraction of 0.4; the pile-top node 4 holds 0.3 of
// solid (so the pile top sits at 30 + 10 x 0.3 / 0.6 = 35 cm, halfway up the
// node) and the expected values below are worked by hand from the layer's
// geometry.
#include "transport/settling.h"

#include <gtest/gtest.h>

#include "support/pile_column.h"

namespace zelvane::testing {
namespace {

constexpr double kFLA = 0.4;

class SettlingTest : public PileColumnTest {
 protected:
  // Nodes 1..3 settled pile, node 4 the pile-top node with liquid fraction
  // 0.7, magma nodes 5..9 with 5 % crystals and the top node with sourceFLiq.
  void Build(double sourceFLiq, int topNode = 4, double topFLiq = 0.7) {
    Size(10, 10.0);
    for (int n = 1; n <= 10; ++n) {
      double fl = n < topNode ? kFLA : n == topNode ? topFLiq : 0.95;
      if (n == 10) fl = sourceFLiq;
      SetNode(n, {fl});
    }
    Settle();
    c.TopNode = topNode;
    c.PileTop = topNode * 10.0;
    m.fields.MainForm.lblLastAddition = "7";
    saved = c;
    savedNodes = m.nodes;
  }

  double OxideSum(const Array2<double>& a, int n) const {
    double s = 0.0;
    for (int k = 1; k <= 15; ++k) s += a(n, k);
    return s;
  }

  ColumnState saved;
  NodeAssemblage savedNodes;
};

// A layer of 3 cm that stays inside the pile-top node: h = 0.03 / 0.6 x 6
// nodes x 10 cm; R = 3 / 5, A = 0.3, settled solid 0.18, new liquid 0.12,
// open magma 0.2, pile liquid 0.2; liquid fraction 0.52 after.
TEST_F(SettlingTest, LayerInsideThePileTopNode) {
  Build(0.97);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  EXPECT_DOUBLE_EQ(c.PileTop, 38.0);
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "0.38");
  EXPECT_EQ(m.fields.MainForm.lblTopNode, "4");
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/3.00");
  EXPECT_EQ(Occurrences("\r\n  Crystal settling completed."), 1);
  EXPECT_EQ(tm.host.status.find("settling"), std::string::npos);

  // The source's liquid takes the open magma of node 4 (weights 6 and 0.5
  // at equal densities); the magma nodes between take that liquid.
  for (int k = 1; k <= 15; ++k) {
    const double mixedS = 6.0 / 6.5 * saved.LiqOxide(10, k) + 0.5 / 6.5 * saved.LiqOxide(4, k);
    EXPECT_NEAR(c.LiqOxide(10, k), mixedS, 1e-12);
    for (int i = 5; i <= 9; ++i) EXPECT_EQ(c.LiqOxide(i, k), c.LiqOxide(10, k));
    // Solid of node 4: settled 0.18 against 0.3 already there.
    EXPECT_NEAR(c.SolidOxide(4, k), 0.375 * saved.SolidOxide(10, k) + 0.625 * saved.SolidOxide(4, k), 1e-12);
    // Liquid of node 4: open magma and new liquid 0.32, pile liquid 0.2.
    EXPECT_NEAR(c.LiqOxide(4, k), 0.32 / 0.52 * mixedS + 0.2 / 0.52 * saved.LiqOxide(4, k), 1e-12);
  }
  for (int e = 1; e <= 40; ++e) {
    EXPECT_NEAR(c.TraceSolid(4, e), 0.375 * saved.TraceSolid(10, e) + 0.625 * saved.TraceSolid(4, e), 1e-12);
    EXPECT_NEAR(c.TraceLiq(4, e), 0.32 / 0.52 * saved.TraceLiq(10, e) + 0.2 / 0.52 * saved.TraceLiq(4, e),
                1e-12);
    EXPECT_EQ(c.TraceLiq(7, e), saved.TraceLiq(10, e));
  }
  // Every mixed composition keeps an oxide sum of 100.
  EXPECT_NEAR(OxideSum(c.LiqOxide, 10), 100.0, 0.01);
  EXPECT_NEAR(OxideSum(c.SolidOxide, 4), 100.0, 0.01);
  EXPECT_NEAR(OxideSum(c.LiqOxide, 4), 100.0, 0.01);
  EXPECT_NEAR(OxideSum(c.BulkOxide, 4), 100.0, 0.01);

  EXPECT_NEAR(c.FLiq(4), 0.52, 1e-12);
  EXPECT_NEAR(c.MassSolid(4), 100.0 * 0.48 * 30.0 / (0.48 * 30.0 + 0.52 * 27.0), 1e-9);
  // The source node has lost its crystals, the magma nodes kept theirs.
  EXPECT_EQ(c.MassSolid(10), 0.0);
  EXPECT_DOUBLE_EQ(c.FLiq(10), 1.0);
  EXPECT_EQ(c.SolidOxide(10, 1), 0.0);
  EXPECT_EQ(c.PhaseMass(10, 10), 0.0);
  EXPECT_EQ(c.MassSolid(7), saved.MassSolid(7));
  EXPECT_EQ(c.CpBulk(4), saved.CpBulk(10));
  // Node 4 starts its next minimisation from the assemblage of node 3.
  EXPECT_EQ(m.nodes.Xstable(4, 7), savedNodes.Xstable(3, 7));
  EXPECT_EQ(m.nodes.PhaseList(4, 1), savedNodes.PhaseList(3, 1));
  // Nodes below the pile-top node are not touched.
  EXPECT_EQ(c.LiqOxide(3, 1), saved.LiqOxide(3, 1));
}

// A layer of 0.3 / 0.6 x 60 = 30 cm from 35 to 65 cm fills node 4 (R = 1),
// nodes 5 and 6 whole and half of node 7.
TEST_F(SettlingTest, LayerFillingWholeNodes) {
  Build(0.7);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  EXPECT_DOUBLE_EQ(c.PileTop, 65.0);
  EXPECT_EQ(c.TopNode, 7);
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/30.00");
  EXPECT_NEAR(c.FLiq(4), 0.4, 1e-12);
  EXPECT_NEAR(c.FLiq(5), 0.4, 1e-12);
  EXPECT_NEAR(c.FLiq(6), 0.4, 1e-12);
  EXPECT_NEAR(c.FLiq(7), 0.5 * 0.4 + 0.5, 1e-12);
  for (int i = 5; i <= 7; ++i) {
    EXPECT_EQ(c.SolidOxide(i, 8), saved.SolidOxide(10, 8));
    EXPECT_EQ(c.CpBulk(i), saved.CpBulk(10));
  }
  // Nodes 8 and 9 keep their crystals and take the source's liquid.
  EXPECT_EQ(c.SolidOxide(8, 8), saved.SolidOxide(8, 8));
  EXPECT_NEAR(c.MassSolid(9), saved.MassSolid(9), 1e-12);
  EXPECT_EQ(c.LiqOxide(9, 1), c.LiqOxide(10, 1));
  EXPECT_EQ(c.MassSolid(10), 0.0);
  EXPECT_EQ(m.nodes.Xstable(7, 1), savedNodes.Xstable(6, 1));
  EXPECT_EQ(m.nodes.PhaseCount(7), savedNodes.PhaseCount(6));
}

// A layer of 0.9 / 0.6 x 60 = 90 cm has room for 65 cm: the part in node 4
// gets FL = 0.4 x 65 / 90, the whole nodes above 0.4, and the source node
// is filled itself.
TEST_F(SettlingTest, LayerCutAtTheColumnTop) {
  Build(0.1);
  MakeCumulate(m, 10, kFLA, c.TopNode);

  EXPECT_DOUBLE_EQ(c.PileTop, 100.0);
  EXPECT_EQ(c.TopNode, 10);
  EXPECT_EQ(m.fields.MainForm.lblLastAddition, "7/65.00");
  const double FL = 0.4 * 65.0 / 90.0;
  EXPECT_NEAR(c.FLiq(4), 0.5 * FL + 0.2, 1e-12);
  for (int i = 5; i <= 10; ++i) EXPECT_NEAR(c.FLiq(i), 0.4, 1e-12) << i;
  EXPECT_GT(c.MassSolid(10), 0.0);
}

// The amount follows the count of magma nodes above node 4 (6) also for a
// source node further down: node 8 with 3 % crystals gives 3 cm. Node 8
// loses its crystals, nodes 5..7 take its liquid, nodes 9 and 10 are left.
TEST_F(SettlingTest, SourceBelowTheTop) {
  Build(0.7);
  SetNode(8, {0.97});
  Settle();
  saved = c;
  MakeCumulate(m, 8, kFLA, c.TopNode);

  EXPECT_DOUBLE_EQ(c.PileTop, 38.0);
  EXPECT_EQ(c.MassSolid(8), 0.0);
  EXPECT_EQ(c.LiqOxide(6, 3), c.LiqOxide(8, 3));
  for (int n : {9, 10}) {
    EXPECT_EQ(c.LiqOxide(n, 3), saved.LiqOxide(n, 3));
    EXPECT_EQ(c.MassSolid(n), saved.MassSolid(n));
  }
}

TEST_F(SettlingTest, NewTopInNodeOneTakesTheWarmStartOfTheTopNode) {
  Build(0.97, 1);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  // Pile top 5 cm, layer 0.05 x 9 x 10 = 4.5 cm.
  EXPECT_DOUBLE_EQ(c.PileTop, 9.5);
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

  // A source without crystals: only the pile top within node 4.
  Build(1.0);
  MakeCumulate(m, 10, kFLA, c.TopNode);
  EXPECT_DOUBLE_EQ(c.PileTop, 35.0);
  EXPECT_EQ(c.TopNode, 4);
  EXPECT_EQ(c.LiqOxide(10, 1), saved.LiqOxide(10, 1));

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
