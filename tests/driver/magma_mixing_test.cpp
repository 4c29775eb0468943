// Adiabatic mixing of the magma above the pile, with the built-in liquid
// model. Column of 6 nodes of 1 m: pile nodes 1 and 2 with the pile top on
// the top face of node 2 (f = 0), magma nodes 3..6 with 10 % crystals, all of
// liquid density 27, at 4000, 3000, 2000 and 1000 bar.
#include "driver/magma_mixing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "support/pile_column.h"
#include "transport/column_budget.h"

namespace zelvane::testing {
namespace {

class MixMagmaTest : public PileColumnTest {
 protected:
  // The column's inventory per unit area of every oxide, trace element and
  // its mass, as `before`, to rounding.
  void ExpectInventoryKept(const ColumnInventory& before) {
    const ColumnInventory now = TakeInventory(m);
    for (int k = 1; k <= 15; ++k) EXPECT_NEAR(now.oxide[k], before.oxide[k], 1e-14 * before.oxide[k]) << k;
    for (int e = 1; e <= 40; ++e) EXPECT_NEAR(now.trace[e], before.trace[e], 1e-14 * before.trace[e]) << e;
    EXPECT_NEAR(now.mass, before.mass, 1e-14 * before.mass);
  }

  void Build(double pileTopFLiq = 0.4) {
    Size(6, 100.0);
    for (int n = 1; n <= 6; ++n) SetNode(n, {n <= 2 ? (n == 2 ? pileTopFLiq : 0.4) : 0.9});
    for (int n = 3; n <= 6; ++n) c.Pressure(n) = 1000.0 * (7 - n);
    Settle();
    c.TopNode = 2;
    c.PileTop = 200.0;
  }

  // Specific entropy (J/K per g) of a liquid of oxide weights Ox(1..15) at
  // T and P, evaluated here from the liquid routines.
  // The magma nodes' entropies around that of their mean bulk at 1473 K and
  // 2500 bar, which it returns.
  double SetEntropiesAroundTheMean() {
    Array1<double> mean(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) {
      for (int n = 3; n <= 6; ++n) mean(k) += c.BulkOxide(n, k) / 4.0;
    }
    const double s0 = LiquidEntropy(mean, 1473.15, 2500.0);
    const double offsets[] = {-0.01, 0.0, 0.004, 0.006};
    for (int n = 3; n <= 6; ++n) c.STotal(n) = s0 + offsets[n - 3];
    return s0;
  }
  double LiquidEntropy(const Array1<double>& Ox, double T, double P) {
    Workspace& ws = m.ws;
    Array1<double> wt = Ox, ox(Bounds(1, 15)), mol(Bounds(1, 15)), x(Bounds(1, 15)), mu(Bounds(1, 15)),
                   s(Bounds(1, 15)), h(Bounds(1, 15));
    NormalizeOxides(ws, wt);
    OxideMoles(ws, wt, ox);
    MolesComponents(ws, ox, mol);
    MoleFractions(ws, mol, x, 15);
    EXPECT_TRUE(Gibbs(ws, T, P, P));
    u_Liquid(ws, 0, x, mu, s, h, T, P);
    double S = 0.0;
    for (int k = 1; k <= 15; ++k) S += s(k) * mol(k);
    return 0.01 * S;
  }
  Array1<double> Row(const Array2<double>& a, int n) {
    Array1<double> r(Bounds(1, 15));
    for (int k = 1; k <= 15; ++k) r(k) = a(n, k);
    return r;
  }
};

// SMix = 0 asks for the mean STotal of the magma nodes. With f = 0 and equal
// densities the mix is the plain mean of the magma nodes' bulk, so the sum
// of every oxide and trace element over the magma nodes is kept, and every
// node ends on the isentrope of the mean at its own pressure.
TEST_F(MixMagmaTest, MeanEntropyMixKeepsMatter) {
  Build();
  const double s0 = SetEntropiesAroundTheMean();
  const ColumnState before = c;

  double SMix = 0.0;
  MixMagma(m, SMix);

  EXPECT_NEAR(SMix, s0, 1e-12);
  EXPECT_EQ(tm.host.module, "Adiabatic mix magma...");
  EXPECT_EQ(Occurrences("\r\n  Magma mixing completed."), 1);
  EXPECT_EQ(tm.host.status.find("mixing"), std::string::npos);
  EXPECT_FALSE(m.flags.ErrorFlag);
  for (int k = 1; k <= 15; ++k) {
    double sumBefore = 0.0, sumAfter = 0.0;
    for (int n = 3; n <= 6; ++n) {
      sumBefore += before.BulkOxide(n, k);
      sumAfter += c.LiqOxide(n, k);
    }
    EXPECT_NEAR(sumAfter, sumBefore, 1e-11) << k;
    // The pile-top node has no part above the pile top: its liquid stays.
    EXPECT_NEAR(c.LiqOxide(2, k), before.LiqOxide(2, k), 1e-12);
  }
  for (int e = 1; e <= 40; ++e) {
    double sumBefore = 0.0, sumAfter = 0.0;
    for (int n = 3; n <= 6; ++n) {
      sumBefore += before.TraceBulk(n, e);
      sumAfter += c.TraceLiq(n, e);
    }
    EXPECT_NEAR(sumAfter, sumBefore, 1e-10) << e;
  }
  for (int n = 3; n <= 6; ++n) {
    EXPECT_NEAR(c.SLiq(n), s0, 1e-12);
    EXPECT_NEAR(c.STotal(n), s0, 1e-12);
    EXPECT_DOUBLE_EQ(c.MassLiq(n), 100.0);
    EXPECT_EQ(c.MassSolid(n), 0.0);
    EXPECT_EQ(c.MassGas(n), 0.0);
    EXPECT_DOUBLE_EQ(c.FLiq(n), 1.0);
    EXPECT_NEAR(LiquidEntropy(Row(c.LiqOxide, n), c.Temperature(n), c.Pressure(n)), s0, 1e-5) << n;
    // Left as they were: the solid's entropy and composition, the warm start.
    EXPECT_EQ(c.SSolid(n), before.SSolid(n));
    EXPECT_EQ(c.SolidOxide(n, 1), before.SolidOxide(n, 1));
  }
  // The temperature of the isentrope follows the pressure.
  EXPECT_NE(c.Temperature(3), c.Temperature(6));
  EXPECT_NEAR(m.run.CurrentP, 1000.0, 0.0);
}

// The mix by mass per unit area: the pile top 2 cm below the top of node 2
// (f = 0.2, the node 40 % liquid, so the part above the pile top holds half
// its liquid), a magma node three times as thick as the others, one ten
// times thinner, and one with gas. The column's inventory of every oxide,
// trace element and its mass per unit area is kept, and so is each magma
// node's mass per unit area (with its crystals and gas, now all liquid); the
// pile-top node trades half its liquid for the mix. The entropy of the mix
// is that of everything mixed by mass, the traded liquid at its own
// entropy, and the half the node takes back comes at the mix's: the magma
// and the pile-top liquid together keep their entropy.
TEST_F(MixMagmaTest, MixByMassPerUnitArea) {
  Build();
  SetNode(5, {0.88, 0.02});
  c.Pressure(5) = 2000.0;
  Settle();
  c.PileTop = 180.0;
  c.PendingThickness(3) = 3.0;
  c.PendingThickness(6) = 0.1;
  const double s0 = SetEntropiesAroundTheMean();
  c.SLiq(2) = s0 + 0.02;  // the pile-top liquid, hotter than the magma

  const ColumnState before = c;
  const ColumnInventory inv0 = TakeInventory(m);
  const double traded = 0.5 * MassPerAreaPerGram(c, 2) * c.MassLiq(2);
  const double liquid2 = MassPerAreaPerGram(c, 2) * c.MassLiq(2);  // g/cm2
  double A[7] = {}, SA = 0.0, A0 = 0.0;
  for (int n = 3; n <= 6; ++n) {
    A[n] = MassPerAreaPerGram(c, n) * (c.MassSolid(n) + c.MassLiq(n) + c.MassGas(n));
    SA += A[n] * c.STotal(n);
    A0 += A[n];
  }
  ASSERT_GT(before.MassGas(5), 0.0);
  double SMix = 0.0;
  MixMagma(m, SMix);
  ASSERT_FALSE(m.flags.ErrorFlag) << tm.host.eventLog;

  ExpectInventoryKept(inv0);
  for (int n = 3; n <= 6; ++n) {
    EXPECT_EQ(c.MassGas(n), 0.0);
    EXPECT_NEAR(100.0 * MassPerAreaPerGram(c, n), A[n], 1e-14 * A[n]) << n;
  }
  for (int k = 1; k <= 15; ++k)
    EXPECT_NEAR(c.LiqOxide(2, k), 0.5 * (before.LiqOxide(2, k) + c.LiqOxide(3, k)), 1e-13) << k;
  for (int e = 1; e <= 40; ++e)
    EXPECT_NEAR(c.TraceLiq(2, e), 0.5 * (before.TraceLiq(2, e) + c.TraceLiq(3, e)), 1e-12) << e;
  const double S = (SA + traded * before.SLiq(2)) / (A0 + traded);
  EXPECT_GT(S, SA / A0 + 1e-4);
  EXPECT_NEAR(SMix, S, 1e-14);
  double after = liquid2 * c.SLiq(2);
  for (int n = 3; n <= 6; ++n) {
    EXPECT_NEAR(c.STotal(n), S, 1e-14);
    after += A[n] * c.STotal(n);
  }
  EXPECT_NEAR(c.SLiq(2), 0.5 * (before.SLiq(2) + S), 1e-14);
  EXPECT_NEAR(after, liquid2 * before.SLiq(2) + SA, 1e-14 * after);
}

// A pile-top node of 40 % liquid, 20 % gas and 40 % crystals by volume:
// its part above the pile top holds no crystals, so it is the share
// f / 0.6 of both its liquid and its gas, which enter the mix (the gas
// booked as oxides, at its own entropy), and the node takes back as much
// mass of the mix as liquid. With f = 0.2 a third of each; with f = 0.7
// all of them, the node left without gas. The column's inventory of every
// oxide, trace element and its mass per unit area is kept, and so is the
// node's mass per unit area (its thickness following the gas it turned into
// liquid); the mix's entropy is that of everything mixed by mass, and the
// magma and the pile-top node together keep their entropy.
TEST_F(MixMagmaTest, PileTopGasAbovePileTopEntersTheMix) {
  for (const auto& [pileTop, share] : {std::pair{180.0, 1.0 / 3.0}, std::pair{130.0, 1.0}}) {
    SCOPED_TRACE(pileTop);
    Build();
    SetNode(2, {0.4, 0.2});
    Settle();
    c.PileTop = pileTop;
    const double s0 = SetEntropiesAroundTheMean();
    c.SLiq(2) = s0 + 0.02;
    ASSERT_NEAR(GasFraction(2), 0.2, 1e-12);
    ASSERT_NEAR(c.FLiq(2), 0.4, 1e-12);

    const ColumnState before = c;
    const ColumnInventory inv0 = TakeInventory(m);
    const double perGram = MassPerAreaPerGram(c, 2);
    const double liquid2 = perGram * c.MassLiq(2), gas2 = perGram * c.MassGas(2), mass2 = 100.0 * perGram;
    double A0 = 0.0, SA = 0.0;
    for (int n = 3; n <= 6; ++n) {
      const double A = MassPerAreaPerGram(c, n) * (c.MassSolid(n) + c.MassLiq(n) + c.MassGas(n));
      A0 += A;
      SA += A * c.STotal(n);
    }
    double SMix = 0.0;
    MixMagma(m, SMix);
    ASSERT_FALSE(m.flags.ErrorFlag) << tm.host.eventLog;

    ExpectInventoryKept(inv0);

    // The node: its gas less the share, its liquid more by as much.
    const double perGramAfter = MassPerAreaPerGram(c, 2);
    EXPECT_NEAR(perGramAfter * (c.MassSolid(2) + c.MassLiq(2) + c.MassGas(2)), mass2, 1e-13 * mass2);
    EXPECT_NEAR(perGramAfter * c.MassGas(2), (1.0 - share) * gas2, 1e-13 * gas2);
    EXPECT_NEAR(perGramAfter * c.MassLiq(2), liquid2 + share * gas2, 1e-13 * liquid2);
    if (share == 1.0) {
      EXPECT_EQ(c.MassGas(2), 0.0);
      EXPECT_EQ(c.SGas(2), 0.0);
      EXPECT_EQ(c.GasCompMass(2, 1), 0.0);
    } else {
      EXPECT_EQ(c.SGas(2), before.SGas(2));
      EXPECT_EQ(c.GasCompMass(2, 1), before.GasCompMass(2, 1));
    }

    // The mix: everything mixed by mass at its own entropy.
    const double S = (SA + share * (liquid2 * before.SLiq(2) + gas2 * before.SGas(2))) /
                     (A0 + share * (liquid2 + gas2));
    EXPECT_NEAR(SMix, S, 1e-14);
    for (int n = 3; n <= 6; ++n) EXPECT_NEAR(c.STotal(n), S, 1e-14) << n;
    const double liquidAfter = liquid2 + share * gas2;
    EXPECT_NEAR(c.SLiq(2),
                ((1.0 - share) * liquid2 * before.SLiq(2) + share * (liquid2 + gas2) * S) / liquidAfter, 1e-14);
    double after = liquidAfter * c.SLiq(2) + (1.0 - share) * gas2 * c.SGas(2);
    for (int n = 3; n <= 6; ++n) after += S * MassPerAreaPerGram(c, n) * 100.0;
    EXPECT_NEAR(after, SA + liquid2 * before.SLiq(2) + gas2 * before.SGas(2), 1e-14 * after);
  }
}

// The caller may pass a node's own entropy, as the settling passes the top
// node's STotal: every magma node takes that value.
TEST_F(MixMagmaTest, EntropyOfTheTopNode) {
  Build();
  Array1<double> top = Row(c.BulkOxide, 6);
  c.STotal(6) = LiquidEntropy(top, 1450.0, 1000.0);
  const double s = c.STotal(6);
  MixMagma(m, c.STotal(6));
  for (int n = 3; n <= 6; ++n) {
    EXPECT_NEAR(c.SLiq(n), s, 1e-12);
    EXPECT_NEAR(LiquidEntropy(Row(c.LiqOxide, n), c.Temperature(n), c.Pressure(n)), s, 1e-5);
  }
}

// Every node's search starts from its own temperature, brought into 300 to
// 2500 K before the first call of FindMinimum, whose first trial lies one
// kelvin above; at most 200 calls per node, each after one yield. An
// entropy no liquid reaches drives every search to the top of its range,
// where FindMinimum ends it (node 3 ends at 2500 K: its search starts there
// with the value found at 3000 K, which no trial below beats).
TEST_F(MixMagmaTest, SearchStartAndLimit) {
  Build();
  c.Temperature(3) = 3000.0;
  c.Temperature(4) = 250.0;
  std::vector<std::pair<double, double>> evaluated;  // (T, P)
  m.ws.gibbs = [&](Workspace& w, double T, double P, double Ps) {
    evaluated.emplace_back(T, P);
    Gibbs(w, T, P, Ps);
  };
  double SMix = 50.0;
  MixMagma(m, SMix);
  auto at = [&](double P) {
    std::vector<double> T;
    for (const auto& [t, p] : evaluated)
      if (p == P) T.push_back(t);
    return T;
  };
  const std::vector<double> node3 = at(4000.0), node4 = at(3000.0);
  ASSERT_GE(node3.size(), 2u);
  ASSERT_GE(node4.size(), 2u);
  EXPECT_EQ(node3[0], 3000.0);
  EXPECT_EQ(node3[1], 2501.0);
  EXPECT_EQ(node4[0], 250.0);
  EXPECT_EQ(node4[1], 301.0);
  for (double P : {4000.0, 3000.0, 2000.0, 1000.0}) EXPECT_LE(at(P).size(), 201u) << P;
  EXPECT_EQ(static_cast<std::size_t>(tm.host.yields) + 4, evaluated.size());
  for (const auto& [t, p] : evaluated) {
    EXPECT_GE(t, 250.0);
    EXPECT_LE(t, 3500.0);
  }
  EXPECT_EQ(c.Temperature(3), 2500.0);
  for (int n = 4; n <= 6; ++n) EXPECT_NEAR(c.Temperature(n), 3500.0, 1.0) << n;
  EXPECT_EQ(Occurrences("Magma mixing completed."), 1);
}

// A pile-top node without liquid (and no part above the pile top) takes no
// share of the mix; the magma nodes are mixed all the same.
TEST_F(MixMagmaTest, SolidPileTopNode) {
  Build(0.0);
  const ColumnState before = c;
  double SMix = LiquidEntropy(Row(c.BulkOxide, 5), 1450.0, 2000.0);
  MixMagma(m, SMix);
  EXPECT_EQ(Occurrences("Magma mixing completed."), 1);
  EXPECT_EQ(Occurrences("error"), 0);
  EXPECT_EQ(c.LiqOxide(2, 3), before.LiqOxide(2, 3));
  EXPECT_EQ(c.MassSolid(4), 0.0);
}

// Fewer than two magma nodes: only the module text.
TEST_F(MixMagmaTest, NothingWithFewerThanTwoMagmaNodes) {
  for (int top : {5, 6}) {
    Build();
    c.TopNode = top;
    const ColumnState before = c;
    const NodeAssemblage nodes = m.nodes;
    double SMix = 0.0;
    MixMagma(m, SMix);
    ExpectSameColumn(before, nodes);
    EXPECT_EQ(SMix, 0.0);
  }
  EXPECT_EQ(tm.host.module, "Adiabatic mix magma...");
  EXPECT_EQ(tm.host.eventLog, "");
}

// Failures leave the column and the caller's SMix as they were.
TEST_F(MixMagmaTest, FailureRestoresTheColumn) {
  // A TopNode of 0 reads outside the arrays: reported.
  Build();
  c.TopNode = 0;
  ColumnState before = c;
  NodeAssemblage nodes = m.nodes;
  double SMix = 0.0;
  MixMagma(m, SMix);
  ExpectSameColumn(before, nodes);
  EXPECT_EQ(SMix, 0.0);
  EXPECT_EQ(tm.host.eventLog, "\r\nSubscript out of range error in subroutine MixMagma.");
  EXPECT_FALSE(m.flags.ErrorFlag);

  // A mix without silica makes no liquid components: ErrorFlag stays set for
  // the caller, no message of the mixing's own.
  tm.host.eventLog.clear();
  Build();
  for (int n = 3; n <= 6; ++n) c.LiqOxide(n, 1) = c.SolidOxide(n, 1) = 0.0;
  before = c;
  MixMagma(m, SMix);
  ExpectSameColumn(before, nodes);
  EXPECT_EQ(SMix, 0.0);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Occurrences("MixMagma"), 0);
  EXPECT_EQ(Occurrences("Magma mixing completed."), 0);
}

}  // namespace
}  // namespace zelvane::testing
