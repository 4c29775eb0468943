// Growth of the column.
#include "transport/column_growth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/test_column.h"
#include "transport/column_budget.h"
#include "transport_fixture.h"

namespace zelvane::testing {
namespace {

// A column of N nodes of 10 cm, entered as N x 10 cm long, growing to twice
// that over 1000 s; a temperature of 1000 + 10 i K at entry i; every node
// liquid of 100/15 wt% of each oxide. The magma: 26 g per J/bar, 58 wt%
// SiO2 and 3 wt% of every other oxide (100 in all), 9 ppm of element 4.
struct GrowthColumn : TransportColumn {
  explicit GrowthColumn(int N, int slabs = 0) : TransportColumn(N, 10.0, slabs) {
    Model& m = model;
    m.col.ColumnLengthV = N * 10.0;
    InflationSettings& inf = m.settings.inflation;
    inf.InflMaxHeight = 2.0 * N * 10.0;
    inf.InflTime = 1000.0;
    inf.TInflate = 1600.0;
    inf.HInflate = 3.3;
    inf.RhoInflate = 26.0;
    for (int k = 1; k <= 15; ++k) inf.InflationOxide(k) = k == 1 ? 58.0 : 3.0;
    inf.InflationTrace(4) = 9.0;
    const auto& T = m.col.Temperature;
    for (int i = T.Lower(); i <= T.Upper(); ++i) m.col.Temperature(i) = 1000.0 + 10.0 * i;
    for (int i = 1; i <= N; ++i) {
      m.col.SLiq(i) = 2.0;
      m.col.TopNode = N;
      m.col.PileTop = N * 10.0;
      for (int k = 1; k <= 15; ++k) m.col.LiqOxide(i, k) = 100.0 / 15.0;
    }
  }
  // Growth at time t; returns the new spacing and adopts it as the run does.
  double Grow(double t) {
    double spacing = model.col.NodeSpacing, newSpacing = 0.0;
    InflateColumn(model, t, spacing, newSpacing);
    model.col.NodeSpacing = newSpacing;
    return newSpacing;
  }
  // A crystal-rich pile in nodes 1..top: scarce chromium-rich solids
  // (density 33) below abundant chromium-poor ones, the liquid's density
  // changing with height, gas (all H2O) in some nodes, trace element 4 in
  // every phase, and the liquid of the nodes above the pile.
  void CrystalRichPile(int top) {
    ColumnState& c = col();
    for (int i = 1; i <= c.NumNodes; ++i) {
      const bool pile = i <= top;
      c.MassSolid(i) = pile ? 10.0 + 7.0 * i : 0.0;
      c.SolidDensity(i) = 33.0 - 0.2 * i;
      c.SSolid(i) = 1.5 + 0.01 * i;
      c.MassGas(i) = i % 3 == 0 ? 0.5 : 0.0;
      c.RhoGas(i) = 0.3;
      c.SGas(i) = 6.0;
      c.GasCompMass(i, 1) = c.MassGas(i) > 0.0 ? 100.0 : 0.0;
      c.MassLiq(i) = 100.0 - c.MassSolid(i) - c.MassGas(i);
      c.LiqDensity(i) = 26.0 + 0.05 * i;
      c.SLiq(i) = 2.0 + 0.02 * i;
      for (int k = 1; k <= 15; ++k) {
        c.SolidOxide(i, k) = k == kCr2O3 ? 40.0 / i : (100.0 - 40.0 / i) / 14.0;
        c.LiqOxide(i, k) = k == kMgO ? 5.0 + 0.3 * i : (95.0 - 0.3 * i) / 14.0;
      }
      c.TraceSolid(i, 4) = 30.0 / i;
      c.TraceLiq(i, 4) = 2.0 + 0.1 * i;
      c.TraceGas(i, 4) = 0.5;
      for (int s = 1; s <= 10; ++s) c.PhaseMass(i, s) = c.MassSolid(i) * s / 10.0;
      c.PendingThickness(i) = 1.0;
    }
    c.TopNode = top;
    c.PileTop = top * 10.0 - 5.0;
  }
};

// The column's inventory after growth equals the inventory before plus what
// the growth books as entered, which is the grown height of magma.
void ExpectHeld(const ColumnInventory& before, const ColumnInventory& after, const ColumnInventory& entered,
                const std::string& where) {
  EXPECT_NEAR(after.mass, before.mass + entered.mass, 1e-12 * after.mass) << where;
  EXPECT_NEAR(after.entropy, before.entropy + entered.entropy, 1e-12 * after.entropy) << where;
  for (int k = 1; k <= kNumOxides; ++k)
    EXPECT_NEAR(after.oxide[k], before.oxide[k] + entered.oxide[k], 1e-12 * after.mass)
        << where << " oxide " << k;
  EXPECT_NEAR(after.trace[4], before.trace[4] + entered.trace[4], 1e-12 * after.trace[4]) << where;
}

// Top fill, 200 -> 220 cm: the old column keeps its heights (0..200 cm), the
// 20 cm of magma lie above it. New node 1 (0..11 cm) takes 10 cm of old node
// 1 and 1 cm of node 2; node 19 (198..209) 2 cm of old node 20 and 9 cm of
// magma; node 20 (209..220) only magma.
TEST(InflateColumn, TopFillAddsTheGrownHeightOfMagmaAboveTheColumn) {
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  EXPECT_EQ(InflationFillNode(g.model), 20);
  const ColumnInventory before = TakeInventory(g.model);
  const double newDz = g.Grow(100.0);  // H = 200 + 100 x 200 / 1000 = 220
  EXPECT_DOUBLE_EQ(newDz, 11.0);
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  EXPECT_EQ(g.host.redraws, 1);

  EXPECT_NEAR(col.Temperature(1), (10 * 1010.0 + 1 * 1020.0) / 11, 1e-9);
  EXPECT_NEAR(col.Temperature(19), (2 * 1200.0 + 9 * 1600.0) / 11, 1e-9);
  EXPECT_NEAR(col.LiqOxide(19, 1), (2 * 27 * 100.0 / 15 + 9 * 26 * 58.0) / (2 * 27 + 9 * 26), 1e-9);
  EXPECT_NEAR(col.LiqDensity(19), (2 * 27.0 + 9 * 26.0) / 11, 1e-9);
  EXPECT_NEAR(col.TraceLiq(19, 4), 9 * 26 * 9.0 / (2 * 27 + 9 * 26), 1e-9);
  EXPECT_DOUBLE_EQ(col.Temperature(20), 1600.0);
  EXPECT_DOUBLE_EQ(col.LiqOxide(20, 1), 58.0);
  EXPECT_DOUBLE_EQ(col.TraceBulk(20, 4), 9.0);
  EXPECT_DOUBLE_EQ(col.LiqDensity(20), 26.0);
  EXPECT_EQ(col.LiqOxide(18, 1), 100.0 / 15);  // 187..198 cm: the old column only

  // The books: 20 cm of magma of 2.6 g/cm3 is 52 g/cm2, 58 % of it SiO2.
  const ColumnInventory& in = g.model.budget.growth.entered;
  EXPECT_NEAR(in.mass, 52.0, 1e-12);
  EXPECT_NEAR(in.oxide[kSiO2], 52.0 * 0.58, 1e-12);
  EXPECT_NEAR(in.trace[4], 52.0 * 9.0, 1e-10);
  EXPECT_NEAR(in.entropy, 52.0 * 3.3, 1e-12);
  EXPECT_NEAR(g.model.budget.Entered().mass, 52.0, 1e-12);
  ExpectHeld(before, TakeInventory(g.model), in, "top fill");
}

// Centre fill of N = 20 (fill node 10), 200 -> 220 cm: the magma lies at
// 100..120 cm, the old nodes 11..20 above it are lifted by 20 cm. New node 9
// (88..99 cm) holds 2 cm of old node 9 and 9 cm of node 10, node 10
// (99..110) 1 cm of old node 10 and 10 cm of magma, node 11 (110..121) 10 cm
// of magma and 1 cm of old node 11, node 20 (209..220) 1 cm of old node 19
// and 10 cm of old node 20.
TEST(InflateColumn, CentreFillAddsTheMagmaAboveTheFillNode) {
  for (auto [N, F] : {std::pair{25, 12}, std::pair{27, 14}}) {
    GrowthColumn g(N);
    g.model.fields.InflationForm.optFillCenter = true;
    EXPECT_EQ(InflationFillNode(g.model), F) << N;
  }
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillCenter = true;
  g.Grow(100.0);
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  EXPECT_NEAR(col.Temperature(9), (2 * 1090.0 + 9 * 1100.0) / 11, 1e-9);
  EXPECT_NEAR(col.Temperature(10), (1 * 1100.0 + 10 * 1600.0) / 11, 1e-9);
  EXPECT_NEAR(col.Temperature(11), (10 * 1600.0 + 1 * 1110.0) / 11, 1e-9);
  EXPECT_NEAR(col.Temperature(20), (1 * 1190.0 + 10 * 1200.0) / 11, 1e-9);
  EXPECT_NEAR(g.model.budget.growth.entered.mass, 52.0, 1e-12);

  // Neither button: the magma goes to the top.
  GrowthColumn neither(20);
  neither.Grow(100.0);
  EXPECT_DOUBLE_EQ(neither.col().Temperature(20), 1600.0);
}

// A one-node column filled at the centre fills its one node: 10 -> 20 cm,
// the magma laid in above node 1, which then holds 10 cm of each.
TEST(InflateColumn, OneNodeColumnFilledAtTheCentreFillsNodeOne) {
  GrowthColumn g(1);
  g.model.fields.InflationForm.optFillCenter = true;
  EXPECT_EQ(InflationFillNode(g.model), 1);
  const ColumnInventory before = TakeInventory(g.model);
  EXPECT_DOUBLE_EQ(g.Grow(1000.0), 20.0);
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  EXPECT_NEAR(g.col().Temperature(1), (10 * 1010.0 + 10 * 1600.0) / 20, 1e-9);
  EXPECT_NEAR(g.model.budget.growth.entered.mass, 26.0, 1e-12);
  ExpectHeld(before, TakeInventory(g.model), g.model.budget.growth.entered, "one node");
}

// A crystal-rich column with gas, a pending change of thickness in some
// nodes and magma typed to 50 %: every oxide, the trace element, the mass
// and the entropy per unit area are the old column's plus the magma's, for
// both fills and a growth of less than a node as of several nodes.
TEST(InflateColumn, GrowthHoldsTheColumnsMatterAndAddsTheMagma) {
  for (bool centre : {false, true}) {
    for (double t : {10.0, 100.0, 380.0}) {
      GrowthColumn g(20);
      g.CrystalRichPile(12);
      g.col().PendingThickness(7) = 1.01;
      g.col().PendingThickness(15) = 0.995;
      auto& inf = g.model.settings.inflation;
      for (int k = 1; k <= 15; ++k) inf.InflationOxide(k) *= 0.5;  // typed as 50 %
      g.model.fields.InflationForm.optFillTop = !centre;
      g.model.fields.InflationForm.optFillCenter = centre;
      const ColumnInventory before = TakeInventory(g.model);
      const double length = 200.0 + 0.05;  // with the pending changes
      const double newDz = g.Grow(t);
      const std::string where = std::string(centre ? "centre" : "top") + " fill, t = " + std::to_string(t);
      ASSERT_TRUE(g.host.eventLog.empty()) << where << g.host.eventLog;
      const ColumnInventory& in = g.model.budget.growth.entered;
      const double grown = 20 * newDz - length;
      EXPECT_NEAR(in.mass, grown * 2.6, 1e-9) << where;
      EXPECT_NEAR(in.oxide[kSiO2], grown * 2.6 * 0.58, 1e-9) << where;
      ExpectHeld(before, TakeInventory(g.model), in, where);
      for (int i = 1; i <= 20; ++i) EXPECT_EQ(g.col().PendingThickness(i), 1.0) << where;
    }
  }
}

// Nothing grows: the schedule at the column's length (t = 0), or below it
// (the column swelled past its schedule): the column, its farfield and the
// books stay as they were, nothing is redrawn.
TEST(InflateColumn, ACallThatGrowsNothingChangesNothing) {
  for (double swell : {1.0, 1.003}) {
    GrowthColumn g(10, 1);
    g.CrystalRichPile(6);
    g.model.fields.InflationForm.optFillTop = true;
    for (int i = 1; i <= 10; ++i) g.col().PendingThickness(i) = swell;
    const ColumnState before = g.col();
    EXPECT_EQ(g.Grow(swell == 1.0 ? 0.0 : 1.0), 10.0);  // 1 s: H = 100.1 cm < 100.3
    EXPECT_TRUE(g.col() == before) << swell;
    EXPECT_EQ(g.host.redraws, 0);
    EXPECT_EQ(g.model.budget.growth.entered.mass, 0.0);
  }
}

// A node whose top lies in the old pile-top node above the pile top melts:
// its solids go into its liquid with their matter, in the node's volume.
TEST(InflateColumn, ANodeAboveThePileMeltsWithItsMatter) {
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  g.CrystalRichPile(6);  // pile top at 55 cm, in node 6 (50..60)
  const ColumnInventory before = TakeInventory(g.model);
  g.Grow(100.0);
  // New node 5 spans 44..55 cm: its top lies in old node 6, at the pile top.
  EXPECT_EQ(col.MassSolid(5), 0.0);
  EXPECT_EQ(col.PhaseMass(5, 10), 0.0);
  EXPECT_GT(col.MassSolid(4), 0.0);
  // Node 5 held 6 cm of old node 5 and 5 cm of old node 6; its Cr2O3 is all
  // in the liquid now.
  EXPECT_GT(col.LiqOxide(5, kCr2O3), col.LiqOxide(4, kCr2O3));
  ExpectHeld(before, TakeInventory(g.model), g.model.budget.growth.entered, "melt");
}

// The pile's crystals hold a sulfide (Fe2O3 -2.63 wt%), node 5's liquid
// 2e-7 wt% CO2 and 1e-7 wt% S, the other liquids and the magma none. Top
// fill, 200 -> 220 cm: the column keeps its Fe2O3, FeO, S and CO2 and
// gains the magma's; the new nodes of the pile hold the same crystals,
// negative Fe2O3 and all, and new node 4 (33..44 cm), 4 cm of it from old
// node 5, holds below 1e-7 wt% of CO2. (Set to 0 there, the crystals'
// Fe2O3 made Fe2O3 and the CO2 and S of node 4 were lost.)
TEST(InflateColumn, NegativeOxidesAndTracesOfVolatilesAreKept) {
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  g.CrystalRichPile(12);
  auto& inf = g.model.settings.inflation;
  inf.InflationOxide(kSiO2) += inf.InflationOxide(kCO2) + inf.InflationOxide(kS);
  inf.InflationOxide(kCO2) = inf.InflationOxide(kS) = 0.0;
  for (int i = 1; i <= 20; ++i) {
    if (i <= 12)
      for (int k = 1; k <= kNumOxides; ++k) col.SolidOxide(i, k) = kSulfideCrystals[k - 1];
    const double volatiles = i == 5 ? 3e-7 : 0.0;
    col.LiqOxide(i, kSiO2) += col.LiqOxide(i, kCO2) + col.LiqOxide(i, kS) - volatiles;
    col.LiqOxide(i, kCO2) = i == 5 ? 2e-7 : 0.0;
    col.LiqOxide(i, kS) = i == 5 ? 1e-7 : 0.0;
  }
  const ColumnInventory before = TakeInventory(g.model);
  g.Grow(100.0);
  ASSERT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  const ColumnInventory after = TakeInventory(g.model);
  const ColumnInventory& in = g.model.budget.growth.entered;
  ExpectHeld(before, after, in, "sulfide");
  EXPECT_EQ(in.oxide[kCO2], 0.0);
  EXPECT_EQ(in.oxide[kS], 0.0);
  for (int k : {kFe2O3, kFeO, kS, kCO2})
    EXPECT_NEAR(after.oxide[k], before.oxide[k] + in.oxide[k], 1e-12 * std::abs(before.oxide[k])) << k;
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(col.SolidOxide(i, kFe2O3), -2.63, 1e-12) << i;
  EXPECT_GT(col.LiqOxide(4, kCO2), 1e-8);
  EXPECT_LT(col.LiqOxide(4, kCO2), 1e-7);
}

TEST(InflateColumn, MaximumHeightStopsGrowth) {
  GrowthColumn g(10);
  g.model.fields.InflationForm.optFillTop = true;
  EXPECT_DOUBLE_EQ(g.Grow(5000.0), 1.01 * 200.0 / 10);  // beyond the maximum
  const ColumnState before = g.col();
  const long redraws = g.host.redraws;
  EXPECT_EQ(g.Grow(6000.0), before.NodeSpacing);
  EXPECT_TRUE(g.col() == before);
  EXPECT_EQ(g.host.redraws, redraws);
}

TEST(InflateColumn, FarfieldStretchesAndItsLimitsAreChecked) {
  GrowthColumn g(10, 1);  // entries -10 .. 20
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  g.Grow(100.0);  // r = 1.1
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  // Above: entry i takes the old profile at N + (i - N) r (until it runs out).
  for (int i = 11; i <= 19; ++i) {
    const double pos = 10 + (i - 10) * 1.1;
    if (pos + 1 > 20) break;
    EXPECT_NEAR(col.Temperature(i), 1000.0 + 10.0 * pos, 1e-9) << i;
  }
  EXPECT_NEAR(col.Temperature(0), 1000.0 + 10.0 * (1 - 1.1), 1e-9);

  GrowthColumn hot(10, 1);
  hot.model.fields.InflationForm.optFillTop = true;
  hot.col().Temperature(20) = 3000.0;  // the held end: outside (0, 2500]
  hot.Grow(100.0);
  EXPECT_NE(hot.host.eventLog.find("\n error in subroutine GrowPile."), std::string::npos)
      << hot.host.eventLog;
  EXPECT_EQ(hot.host.redraws, 1);
  EXPECT_FALSE(hot.model.flags.ErrorFlag);
  EXPECT_EQ(hot.model.budget.growth.entered.mass, 0.0);

  GrowthColumn z(10);
  z.model.settings.inflation.InflTime = 0.0;
  z.Grow(100.0);
  EXPECT_NE(z.host.eventLog.find("error in subroutine GrowPile."), std::string::npos);
}

}  // namespace
}  // namespace zelvane::testing
