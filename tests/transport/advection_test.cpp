// Advection of liquid, solids and gas.
#include "transport/advection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "transport/column_budget.h"
#include "transport_fixture.h"

namespace zelvane::testing {
namespace {

// The column's mass, entropy, oxides and trace elements kept to 1e-12.
void ExpectInventoryKept(const ColumnInventory& before, const ColumnInventory& after) {
  EXPECT_NEAR(after.mass, before.mass, 1e-12 * before.mass);
  EXPECT_NEAR(after.entropy, before.entropy, 1e-12 * before.entropy);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-12 * before.oxide[k]) << k;
  for (int e = 1; e <= 40; ++e) EXPECT_NEAR(after.trace[e], before.trace[e], 1e-12 * before.trace[e]) << e;
}

TEST(Advect, SubStepCountsAndVentModeVelocities) {
  const double dz = 10.0, dt = 100.0;
  EXPECT_EQ(SubStepCount(0.15, dt, dz), 2);   // ratio 1.5: 2.5 rounds to 2
  EXPECT_EQ(SubStepCount(-0.25, dt, dz), 4);  // ratio 2.5: 3.5 rounds to 4
  EXPECT_EQ(SubStepCount(0.1, dt, dz), 1);    // exactly one node
  EXPECT_EQ(SubStepCount(0.0, dt, dz), 1);
  EXPECT_GT(SubStepCount(4e4, 1.0, 1.0), 32767);  // past the 16-bit range

  const double one = dz / dt;
  // Vent mode, TopNode 5 of 20: 12 and 7.5 dz/dt below the pile top.
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.0, -10.0, 5, 20, 4, dz, dt), 12.0 * one);
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.0, -10.0, 5, 20, 1, dz, dt), 7.5 * one);
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.0, -10.0, 5, 20, 5, dz, dt), one);
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.3, -10.0, 18, 20, 3, dz, dt), one);  // TopNode >= N - 2
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.3, 1.0, 5, 20, 3, dz, dt), 0.3);
  EXPECT_DOUBLE_EQ(GasVelocityRule(0.0, 1.0, 5, 20, 3, dz, dt), one);
}

// An all-liquid column for advection: every node closed to 100 wt% with
// a different liquid, uniform density, the trace update and gas skipped.
struct AdvectColumn : TransportColumn {
  explicit AdvectColumn(int N, double dt = 100.0) : TransportColumn(N, 10.0) {
    Model& m = model;
    m.settings.boundary.TimeStep = dt;
    m.fields.MainForm.chkSkipTrace = kChecked;
    m.fields.MainForm.chkSkipGas = kChecked;
    for (int i = 1; i <= N; ++i) {
      for (int k = 1; k <= 15; ++k) m.col.LiqOxide(i, k) = 100.0 / 15.0;
      m.col.LiqOxide(i, 1) += 0.5 * i;
      m.col.LiqOxide(i, 8) -= 0.5 * i;
      for (int e = 1; e <= 40; ++e) m.col.TraceLiq(i, e) = 10.0 + e + 3.0 * i * i;
      m.col.SLiq(i) = 2.0 + 0.1 * i;
      m.col.LiqViscosity(i) = 100.0 + i;
    }
  }
  // The listed infiltrant at 1573.15 K, density 25, entropy 3 J/K/g: the
  // caller sets its oxides and trace elements.
  InfiltrationSettings& UseListedInfiltrant() {
    model.fields.InfiltrantForm.optionUseFirstLiq = false;
    model.fields.InfiltrantForm.optionUseListed = true;
    InfiltrationSettings& inf = model.settings.infiltration;
    inf.RhoInfiltrant = 25.0;
    inf.InfilEntropy = 3.0;
    inf.TInfiltrant = 1573.15;
    return inf;
  }
  void Run() {
    Model& m = model;
    Advect(m, m.col.VLiquid, m.col.VSolid, m.run.VGas, m.col.PhaseComp, m.run.BottomNode, m.col.TopNode);
  }
};

TEST(Advect, LiquidSubStepConservesToTheBoundaryFlux) {
  const int N = 10;
  AdvectColumn a(N);
  ColumnState& col = a.col();
  const double v = 0.04;  // c v = 0.4
  for (int i = 1; i <= N; ++i) col.VLiquid(i) = v;
  const Array2<double> ox = col.LiqOxide;
  Array2<double> tr(Bounds(1, N), Bounds(1, 40));
  for (int i = 1; i <= N; ++i)
    for (int e = 1; e <= 40; ++e) tr(i, e) = col.TraceLiq(i, e);
  a.Run();
  EXPECT_FALSE(a.model.flags.ErrorFlag);
  EXPECT_EQ(a.host.module, "Advecting liquid and solid...");
  EXPECT_EQ(a.host.redraws, 1);
  const double cv = 0.4;
  for (int k = 1; k <= 15; ++k) {
    double before = 0.0, after = 0.0;
    for (int i = 1; i <= N; ++i) before += ox(i, k), after += col.LiqOxide(i, k);
    EXPECT_NEAR(after - before, cv * (ox(1, k) - ox(N, k)), 1e-12) << k;
  }
  for (int e = 1; e <= 40; ++e) {
    double before = 0.0, after = 0.0;
    for (int i = 1; i <= N; ++i) before += tr(i, e), after += col.TraceLiq(i, e);
    EXPECT_NEAR(after - before, cv * (tr(1, e) - tr(N, e)), 1e-10) << e;
  }
  // Upwind from below; node 1 untouched without an infiltrant.
  EXPECT_EQ(col.LiqOxide(1, 1), ox(1, 1));
  EXPECT_NEAR(col.LiqOxide(5, 1), ox(5, 1) - cv * (ox(5, 1) - ox(4, 1)), 1e-12);
  EXPECT_NEAR(col.SLiq(5), 2.5 - cv * 0.1, 1e-12);
  EXPECT_NEAR(col.LiqViscosity(5), 105.0 - cv, 1e-12);
  EXPECT_EQ(col.VLiquid(5), v);
}

// Downward flow, c v = -0.5, all liquid of one density: each node passes
// half its liquid to the node below, with its composition of before the
// sub-step; nothing enters at the top, and nothing leaves through the
// bottom of the column, so node 1 keeps all of its liquid and the top node
// half of it, its thickness following. (The upwind form that moved the
// concentrations alone took the top node's liquid from node N - 1 at the
// negative velocity, pushing it away from node N - 1's, and node i from
// node i + 1 already updated in the sweep.)
TEST(Advect, DownwardFlowPassesLiquidDownAndKeepsTheEnds) {
  const int N = 5;
  AdvectColumn a(N);
  ColumnState& col = a.col();
  for (int i = 1; i <= N; ++i) col.VLiquid(i) = -0.05;
  const Array2<double> ox = col.LiqOxide;
  const ColumnInventory inv0 = TakeInventory(a.model);
  a.Run();
  ASSERT_FALSE(a.model.flags.ErrorFlag) << a.host.eventLog;
  for (int i = 2; i <= N - 1; ++i) {
    EXPECT_NEAR(col.LiqOxide(i, 1), 0.5 * ox(i, 1) + 0.5 * ox(i + 1, 1), 1e-12) << i;
    EXPECT_NEAR(col.PendingThickness(i), 1.0, 1e-12) << i;
  }
  EXPECT_NEAR(col.LiqOxide(1, 1), (ox(1, 1) + 0.5 * ox(2, 1)) / 1.5, 1e-12);
  EXPECT_NEAR(col.PendingThickness(1), 1.5, 1e-12);
  EXPECT_NEAR(col.LiqOxide(N, 1), ox(N, 1), 1e-12);
  EXPECT_NEAR(col.PendingThickness(N), 0.5, 1e-12);
  const ColumnInventory change = TakeInventory(a.model) - inv0;
  EXPECT_EQ(a.model.budget.advection.left.mass, 0.0);
  EXPECT_EQ(a.model.budget.advection.entered.mass, 0.0);
  EXPECT_NEAR(change.mass, 0.0, 1e-14 * inv0.mass);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(change.oxide[k], 0.0, 1e-14 * inv0.oxide[k]) << k;
}

// Three nodes of 20, 40 and 10 g of solids (density 30) and liquids of
// densities 27, 26 and 28, each moving up at its own velocity (c v = 0.4,
// 0.3, 0.5), node 1's own liquid entering: through each face goes the
// liquid volume ts v FLiq of the node below it, at that node's density
// and composition, and the node above gains exactly what the node below
// lost. Node 2, passed more liquid than it passes on, swells; node 3
// passes on more than it takes and shrinks; node 1 takes its own liquid
// for what it passes on and stays as it was. Each node keeps its solids
// per unit area; its liquid's density is its mass over its volume, what
// it holds per gram mixes by mass. The records book node 1's liquid
// entering at its flux and node 3's leaving at its own, and the column
// changes by exactly that.
TEST(Advect, LiquidMovesInFluxFormBetweenNodesOfDifferentFlux) {
  const int N = 3;
  AdvectColumn a(N);
  Model& m = a.model;
  ColumnState& col = a.col();
  const double solids[4] = {0, 20.0, 40.0, 10.0}, rho[4] = {0, 27.0, 26.0, 28.0}, cv[4] = {0, 0.4, 0.3, 0.5};
  // Per unit area (dz = 10 cm): liquid volume L = dz FLiq, its mass L rho / 10,
  // the solids' mass dz (Ms / 30) / V with V the node's volume per 100 g.
  double L[4], A[4], S[4];
  for (int i = 1; i <= N; ++i) {
    col.MassSolid(i) = solids[i];
    col.MassLiq(i) = 100.0 - solids[i];
    col.LiqDensity(i) = rho[i];
    for (int k = 1; k <= 15; ++k) col.SolidOxide(i, k) = k == 1 ? 44.0 : 4.0;
    col.VLiquid(i) = cv[i] / 10.0;  // c = ts / dz = 10 s/cm
    const double V = solids[i] / 30.0 + (100.0 - solids[i]) / rho[i];
    L[i] = 10.0 * ((100.0 - solids[i]) / rho[i]) / V;
    A[i] = L[i] * rho[i] / 10.0;
    S[i] = 10.0 * solids[i] / (10.0 * V);
  }
  const ColumnState before = col;
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  ASSERT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;

  const double Q1 = cv[1] * L[1], Q2 = cv[2] * L[2], Q3 = cv[3] * L[3];  // volumes through faces 1, 2, top
  const double M1 = Q1 * rho[1] / 10.0, M2 = Q2 * rho[2] / 10.0, M3 = Q3 * rho[3] / 10.0;
  // Node 1 as it was.
  EXPECT_EQ(col.LiqOxide(1, 1), before.LiqOxide(1, 1));
  EXPECT_EQ(col.LiqDensity(1), 27.0);
  EXPECT_NEAR(col.MassLiq(1), 80.0, 1e-12);
  // Node 2: its liquid less Q2 of its own, plus Q1 of node 1's.
  const double L2 = L[2] - Q2 + Q1, A2 = A[2] - M2 + M1;
  EXPECT_NEAR(col.LiqDensity(2), 10.0 * A2 / L2, 1e-12);
  EXPECT_NEAR(col.LiqOxide(2, 1), ((A[2] - M2) * before.LiqOxide(2, 1) + M1 * before.LiqOxide(1, 1)) / A2, 1e-12);
  EXPECT_NEAR(col.TraceLiq(2, 5), ((A[2] - M2) * before.TraceLiq(2, 5) + M1 * before.TraceLiq(1, 5)) / A2, 1e-12);
  EXPECT_NEAR(col.SLiq(2), ((A[2] - M2) * 2.2 + M1 * 2.1) / A2, 1e-12);
  EXPECT_NEAR(col.LiqViscosity(2), ((L[2] - Q2) * 102.0 + Q1 * 101.0) / L2, 1e-12);
  // Node 3: less Q3 through the top, plus Q2 of node 2's.
  const double L3 = L[3] - Q3 + Q2, A3 = A[3] - M3 + M2;
  EXPECT_NEAR(col.LiqDensity(3), 10.0 * A3 / L3, 1e-12);
  EXPECT_NEAR(col.LiqOxide(3, 1), ((A[3] - M3) * before.LiqOxide(3, 1) + M2 * before.LiqOxide(2, 1)) / A3, 1e-12);
  // Solids per unit area kept; the thickness takes the liquid's volume change.
  for (int i = 2; i <= N; ++i) {
    const double per = MassPerAreaPerGram(col, i);
    EXPECT_NEAR(col.MassSolid(i) * per, S[i], 1e-12) << i;
    EXPECT_NEAR(col.MassSolid(i) + col.MassLiq(i), 100.0, 1e-12) << i;
    const double Li = i == 2 ? L2 : L3;
    EXPECT_NEAR(col.PendingThickness(i), (10.0 * S[i] / 30.0 + Li) / 10.0, 1e-12) << i;
  }
  EXPECT_GT(col.PendingThickness(2), 1.0);
  EXPECT_LT(col.PendingThickness(3), 1.0);

  // The books and the column's change.
  const ColumnInventory& in = m.budget.advection.entered;
  const ColumnInventory& out = m.budget.advection.left;
  EXPECT_NEAR(in.mass, M1, 1e-14);
  EXPECT_NEAR(out.mass, M3, 1e-14);
  EXPECT_NEAR(in.trace[5], M1 * before.TraceLiq(1, 5), 1e-12);
  EXPECT_NEAR(out.oxide[1], M3 * before.LiqOxide(3, 1) / 100.0, 1e-14);
  const ColumnInventory change = TakeInventory(m) - inv0;
  EXPECT_NEAR(change.mass, M1 - M3, 1e-14 * inv0.mass);
  EXPECT_NEAR(change.entropy, in.entropy - out.entropy, 1e-14 * inv0.entropy);
  for (int k = 1; k <= 15; ++k)
    EXPECT_NEAR(change.oxide[k], in.oxide[k] - out.oxide[k], 1e-14 * inv0.oxide[k]) << "oxide " << k;
  for (int e = 1; e <= 40; ++e)
    EXPECT_NEAR(change.trace[e], in.trace[e] - out.trace[e], 1e-14 * inv0.trace[e]) << "element " << e;
}

TEST(Advect, InfiltrantMixesIntoNodeOne) {
  AdvectColumn a(4);
  Model& m = a.model;
  ColumnState& col = a.col();
  InfiltrationSettings& inf = a.UseListedInfiltrant();
  for (int k = 1; k <= 15; ++k) inf.InfiltrantOxide(k) = k == 1 ? 60.0 : 40.0 / 14.0;
  inf.InfiltrantTrace(1) = 20.0;
  inf.InfiltrantTrace(2) = 0.0;
  col.TraceLiq(1, 2) = 1e-7;                           // 0.52e-7 after mixing: kept
  for (int i = 1; i <= 4; ++i) col.VLiquid(i) = 0.05;  // w = 0.5
  const double x1 = col.LiqOxide(1, 1), t1 = col.TraceLiq(1, 1), s1 = col.SLiq(1);
  m.fields.MainForm.chkTBottom = kChecked;
  a.Run();
  // Half of node 1's liquid volume (density 27) makes way for the
  // infiltrant (25): the density mixes by volume, what is held per gram
  // by mass.
  const double R = 0.5 * 27.0 + 0.5 * 25.0;
  EXPECT_DOUBLE_EQ(col.LiqDensity(1), R);
  EXPECT_DOUBLE_EQ(col.SLiq(1), (0.5 * 27.0 * s1 + 0.5 * 25.0 * 3.0) / R);
  EXPECT_DOUBLE_EQ(col.LiqOxide(1, 1), (0.5 * 27.0 * x1 + 0.5 * 25.0 * 60.0) / R);
  EXPECT_DOUBLE_EQ(col.TraceLiq(1, 1), (0.5 * 27.0 * t1 + 0.5 * 25.0 * 20.0) / R);
  EXPECT_DOUBLE_EQ(col.TraceLiq(1, 2), 0.5 * 27.0 * 1e-7 / R);
  // Node 1 floats: its temperature is the mixed liquid temperature (FLiq 1).
  EXPECT_NEAR(col.Temperature(1), 0.5 * 1473.15 + 0.5 * 1573.15, 1e-9);
}

// A listed infiltrant typed to a sum below or above 100 wt% into a column
// whose nodes hold 30 g of solids (density 30) and 70 g of liquid (27)
// each, one liquid sub-step of c v = 0.5, with the gas pass (no gas) or
// without. Node 2 takes node 1's liquid as it was before the mixing; node 1
// takes the infiltrant scaled to 100 wt%; the records book what entered
// and what left the top, and the column's inventory changes by exactly
// that, oxide by oxide, trace element by trace element, in mass and
// entropy. (Mixed first, node 2 took half of the infiltrant a second time;
// mixed as typed, node 1's liquid summed to 98 or 101.5 and the records
// booked the typed composition; node 1's trace elements and entropy, mixed
// as if the two liquids had one density, missed by the difference; node 1,
// its liquid's mass kept at its new density, changed its volume and with
// it the mass of its solids per unit area: the gas pass rebuilt its masses
// from its solid fraction of before and its liquid fraction of after the
// mixing, and without the gas pass nothing rebuilt them.)
TEST(Advect, ListedInfiltrantEntersAsBookedAndNodeTwoTakesNodeOnesLiquid) {
  for (const auto& [typedSum, skipGas] : {std::pair{98.0, kUnchecked}, std::pair{101.5, kUnchecked},
                                          std::pair{98.0, kChecked}, std::pair{101.5, kChecked}}) {
    const int N = 5;
    AdvectColumn a(N);
    Model& m = a.model;
    ColumnState& col = a.col();
    m.fields.MainForm.chkSkipGas = skipGas;
    InfiltrationSettings& inf = a.UseListedInfiltrant();
    // 60 % SiO2 and 40 % in the other 14 oxides, scaled to the typed sum.
    double scaled[16] = {};
    for (int k = 1; k <= 15; ++k) {
      scaled[k] = k == 1 ? 60.0 : 40.0 / 14.0;
      inf.InfiltrantOxide(k) = scaled[k] * typedSum / 100.0;
    }
    for (int e = 1; e <= 40; ++e) inf.InfiltrantTrace(e) = 5.0 + e;
    for (int i = 1; i <= N; ++i) {
      col.MassSolid(i) = 30.0;
      col.MassLiq(i) = 70.0;
      for (int k = 1; k <= 15; ++k) col.SolidOxide(i, k) = k == 1 ? 44.0 : 4.0;
      for (int e = 1; e <= 40; ++e) col.TraceSolid(i, e) = 50.0 + e;
      col.SSolid(i) = 1.5;
      col.VLiquid(i) = 0.05;
    }
    const ColumnState before = col;
    const ColumnInventory inv0 = TakeInventory(m);
    a.Run();
    ASSERT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
    const std::string where =
        "typed to " + std::to_string(typedSum) + (skipGas == kChecked ? ", no gas pass" : ", gas pass");

    // Node 2: upwind from node 1's liquid of before (the densities and
    // liquid fractions are the same, so no gradient term).
    for (int k = 1; k <= 15; ++k)
      EXPECT_NEAR(col.LiqOxide(2, k), before.LiqOxide(2, k) - 0.5 * (before.LiqOxide(2, k) - before.LiqOxide(1, k)),
                  1e-12) << where << " oxide " << k;
    EXPECT_NEAR(col.TraceLiq(2, 7), before.TraceLiq(2, 7) - 0.5 * (before.TraceLiq(2, 7) - before.TraceLiq(1, 7)),
                1e-12) << where;
    // Node 1: half of its liquid volume gives way to the infiltrant as
    // scaled to 100 wt%; its liquid sums to 100.
    double sum = 0.0;
    for (int k = 1; k <= 15; ++k) {
      EXPECT_NEAR(col.LiqOxide(1, k), (0.5 * 27.0 * before.LiqOxide(1, k) + 0.5 * 25.0 * scaled[k]) / 26.0, 1e-12)
          << where << " oxide " << k;
      sum += col.LiqOxide(1, k);
    }
    EXPECT_NEAR(sum, 100.0, 1e-12) << where;
    // The typed composition is kept as typed.
    EXPECT_DOUBLE_EQ(inf.InfiltrantOxide(1), 60.0 * typedSum / 100.0) << where;

    // The budget by hand, per unit area: the liquid fraction is 70/27 over
    // 70/27 + 30/30 of the node, the liquid flux c v FLiq dz; in at the
    // infiltrant's density and composition, out at node 5's.
    const double fl = (70.0 / 27.0) / (70.0 / 27.0 + 1.0);
    const double flux = 0.5 * fl * 10.0 / 10.0;  // cm of liquid volume x (J/bar per 10 cm3)
    const double in = flux * 25.0, out = flux * 27.0;
    const ColumnInventory& booked = m.budget.advection.entered;
    const ColumnInventory& left = m.budget.advection.left;
    EXPECT_NEAR(booked.mass, in, 1e-12) << where;
    EXPECT_NEAR(left.mass, out, 1e-12) << where;
    const ColumnInventory change = TakeInventory(m) - inv0;
    EXPECT_NEAR(change.mass, in - out, 1e-12 * inv0.mass) << where;
    EXPECT_NEAR(change.entropy, in * 3.0 - out * before.SLiq(N), 1e-12 * inv0.entropy) << where;
    for (int k = 1; k <= 15; ++k) {
      const double expected = (in * scaled[k] - out * before.LiqOxide(N, k)) / 100.0;
      EXPECT_NEAR(booked.oxide[k], in * scaled[k] / 100.0, 1e-12) << where << " oxide " << k;
      EXPECT_NEAR(change.oxide[k], expected, 1e-12 * inv0.oxide[k]) << where << " oxide " << k;
    }
    for (int e = 1; e <= 40; ++e) {
      const double expected = in * (5.0 + e) - out * before.TraceLiq(N, e);
      EXPECT_NEAR(change.trace[e], expected, 1e-12 * inv0.trace[e]) << where << " trace element " << e;
    }
  }
}

// The listed infiltrant holds no CO2 or S, the column's liquids 1.5e-6 wt%
// CO2 and 1.2e-6 wt% S; all liquid, c v = 0.5. Half of node 1's liquid
// volume gives way to infiltrant, which leaves node 1 with 0.5 x 27 x
// 1.5e-6 / 26 = 7.8e-7 wt% CO2 (and 6.2e-7 wt% S): kept, as every liquid's
// traces are, so the column's CO2 and S change by exactly what left at the
// top, 0.5 J/bar of node 5's liquid of 27 g per J/bar. (Set to 0 below
// 1e-6 wt%, node 1's CO2 and S were lost from the books.)
TEST(Advect, TracesOfVolatilesAtTheInfiltrantsFrontAreKept) {
  const int N = 5;
  AdvectColumn a(N);
  Model& m = a.model;
  ColumnState& col = a.col();
  InfiltrationSettings& inf = a.UseListedInfiltrant();
  for (int k = 1; k <= 15; ++k) inf.InfiltrantOxide(k) = k == kCO2 || k == kS ? 0.0 : 100.0 / 13.0;
  for (int i = 1; i <= N; ++i) {
    col.LiqOxide(i, kSiO2) += col.LiqOxide(i, kCO2) + col.LiqOxide(i, kS) - 2.7e-6;
    col.LiqOxide(i, kCO2) = 1.5e-6;
    col.LiqOxide(i, kS) = 1.2e-6;
    col.VLiquid(i) = 0.05;
  }
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  ASSERT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_NEAR(col.LiqOxide(1, kCO2), 0.5 * 27.0 * 1.5e-6 / 26.0, 1e-18);
  EXPECT_NEAR(col.LiqOxide(1, kS), 0.5 * 27.0 * 1.2e-6 / 26.0, 1e-18);
  const ColumnInventory change = TakeInventory(m) - inv0;
  const double out = 0.5 * 27.0;  // g/cm2
  EXPECT_NEAR(m.budget.advection.left.mass, out, 1e-12);
  EXPECT_EQ(m.budget.advection.entered.oxide[kCO2], 0.0);
  EXPECT_NEAR(change.oxide[kCO2], -out * 1.5e-6 / 100.0, 1e-12 * inv0.oxide[kCO2]);
  EXPECT_NEAR(change.oxide[kS], -out * 1.2e-6 / 100.0, 1e-12 * inv0.oxide[kS]);
}

// A column for the gas pass: every node's liquid the same, nothing crossing
// the ends but the gas, liquid density 27, gas density 2.
struct GasAdvectColumn : AdvectColumn {
  explicit GasAdvectColumn(int N) : AdvectColumn(N) {
    Model& m = model;
    m.fields.MainForm.chkSkipGas = kUnchecked;
    m.fields.MainForm.optionInfiltrate = false;
    m.fields.MainForm.optionCompact = true;
    for (int i = 1; i <= N; ++i) {
      for (int k = 1; k <= 15; ++k) m.col.LiqOxide(i, k) = 100.0 / 15.0;
      for (int e = 1; e <= 40; ++e) m.col.TraceLiq(i, e) = 10.0 + e;
      m.col.SLiq(i) = 2.0;
    }
  }
  // Node i gets `mass` g of gas of `h2o` wt% H2O (the rest CO2) in place of
  // as much liquid.
  void Gas(int i, double mass, double S, double h2o, double la = 0.0) {
    ColumnState& c = col();
    c.MassGas(i) = mass;
    c.MassLiq(i) = 100.0 - mass - c.MassSolid(i);
    c.RhoGas(i) = 2.0;
    c.SGas(i) = S;
    c.GasCompMass(i, 1) = h2o;
    c.GasCompMass(i, 2) = 100.0 - h2o;
    c.TraceGas(i, 17) = la;
  }
  // The liquid held still: each node's liquid velocity makes way for its
  // gas rising at `vg` exactly (the net liquid velocity is 0), so the
  // liquid sub-steps move nothing and the gas pass is seen alone.
  void HoldLiquid(double vg) {
    ColumnState& c = col();
    for (int i = 1; i <= c.NumNodes; ++i) {
      c.VLiquid(i) = 0.0;
      if (!(c.MassGas(i) > 0.0)) continue;
      const double g = c.MassGas(i) / c.RhoGas(i), s = c.MassSolid(i) / c.SolidDensity(i),
                   l = c.MassLiq(i) / c.LiqDensity(i);
      const double V = g + s + l;
      const double gf = g / V, fl = l / V, sum = gf + fl;
      c.VLiquid(i) = (gf / sum) / (fl / sum) * vg;
    }
  }
  // g/cm2 of node i's gas, liquid and solids.
  double GasPerArea(int i) { return col().MassGas(i) * MassPerAreaPerGram(col(), i); }
  double LiquidPerArea(int i) { return col().MassLiq(i) * MassPerAreaPerGram(col(), i); }
  double SolidPerArea(int i) { return col().MassSolid(i) * MassPerAreaPerGram(col(), i); }
};

// One gas sub-step of c v = 0.5: each node keeps half its gas per unit area
// and takes half of the gas below, the top node's half leaves the column
// and is booked as left; the liquid of every node keeps its mass per unit
// area (node i, dz = 10 cm, holds 10 / (10 V) g/cm2 per gram of its 100 g,
// V = Mg / 2 + Ml / 27), its thickness takes the change of its gas volume,
// and the column's inventory changes by exactly what left. (Moved as grams
// of each node's 100 g, the liquid took what the gas left of them: a node
// whose gas share fell gained liquid of its own composition.)
TEST(Advect, GasRisesPerUnitAreaAndVentsAsBooked) {
  const int N = 8;
  GasAdvectColumn a(N);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.run.VGas = 0.05;
  std::vector<double> gas(N + 1), liquid(N + 1);
  for (int i = 1; i <= N; ++i) {
    a.Gas(i, 1.0 + 0.25 * i, 5.0 + i, 100.0 - 5.0 * i, 3.0 * i);
    const double Mg = col.MassGas(i), Ml = col.MassLiq(i);
    gas[i] = Mg / (Mg / 2.0 + Ml / 27.0);
    liquid[i] = Ml / (Mg / 2.0 + Ml / 27.0);
  }
  a.HoldLiquid(0.05);
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  EXPECT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  for (int i = 1; i <= N; ++i) {
    const double g = 0.5 * gas[i] + (i > 1 ? 0.5 * gas[i - 1] : 0.0);
    EXPECT_NEAR(a.GasPerArea(i), g, 1e-12) << i;
    EXPECT_NEAR(a.LiquidPerArea(i), liquid[i], 1e-12) << i;
    EXPECT_NEAR(col.MassGas(i) + col.MassLiq(i), 100.0, 1e-12) << i;
    // Thickness: the volume per unit area (10 cm3 per J/bar) over dz.
    EXPECT_NEAR(col.PendingThickness(i), 10.0 * (liquid[i] / 27.0 + g / 2.0) / 10.0, 1e-12) << i;
    if (i > 1) {
      // Mixed by mass: half of each node's gas with half of the node's below.
      const double wOwn = 0.5 * gas[i] / g, wBelow = 0.5 * gas[i - 1] / g;
      EXPECT_NEAR(col.SGas(i), wOwn * (5.0 + i) + wBelow * (4.0 + i), 1e-12) << i;
      EXPECT_NEAR(col.GasCompMass(i, 1), wOwn * (100.0 - 5.0 * i) + wBelow * (105.0 - 5.0 * i), 1e-9) << i;
      EXPECT_NEAR(col.TraceGas(i, 17), wOwn * 3.0 * i + wBelow * 3.0 * (i - 1), 1e-12) << i;
    }
  }
  const ColumnInventory& left = m.budget.advection.left;
  EXPECT_NEAR(left.mass, 0.5 * gas[N], 1e-12);
  EXPECT_NEAR(left.oxide[kH2O], 0.5 * gas[N] * (100.0 - 5.0 * N) / 100.0, 1e-12);
  EXPECT_NEAR(left.trace[17], 0.5 * gas[N] * 3.0 * N, 1e-12);
  EXPECT_NEAR(left.entropy, 0.5 * gas[N] * (5.0 + N), 1e-12);
  const ColumnInventory change = TakeInventory(m) - inv0;
  EXPECT_NEAR(change.mass, -left.mass, 1e-13 * inv0.mass);
  EXPECT_NEAR(change.entropy, -left.entropy, 1e-13 * inv0.entropy);
  for (int k = 1; k <= 15; ++k)
    EXPECT_NEAR(change.oxide[k], -left.oxide[k], 1e-13 * inv0.oxide[k] + 1e-15) << "oxide " << k;
  for (int e = 1; e <= 40; ++e)
    EXPECT_NEAR(change.trace[e], -left.trace[e], 1e-13 * inv0.trace[e] + 1e-15) << "element " << e;
}

// Gas velocities of dz / dt: one gas sub-step of c v = 1, each node takes
// the gas node i - 1 held per unit area, and node 1 keeps none (cleared
// with its species).
TEST(Advect, GasAtOneNodePerStepMovesWholeNodes) {
  const int N = 6;
  GasAdvectColumn a(N);
  ColumnState& col = a.col();
  std::vector<double> gas(N + 1);
  for (int i = 1; i <= N; ++i) {
    a.Gas(i, 0.5 * i, 5.0, 100.0);
    gas[i] = a.GasPerArea(i);
  }
  a.HoldLiquid(0.1);  // dz / dt
  a.Run();
  EXPECT_EQ(col.MassGas(1), 0.0);
  EXPECT_EQ(col.GasCompMass(1, 1), 0.0);
  EXPECT_EQ(col.RhoGas(1), 1.0);
  for (int i = 2; i <= N; ++i) EXPECT_NEAR(a.GasPerArea(i), gas[i - 1], 1e-12) << i;
  EXPECT_NEAR(a.model.budget.advection.left.mass, gas[N], 1e-12);
}

// Gas twice the liquid's volume in nodes 1..7 of 8 (no solids) and 0.45 of
// the top node's volume, rising at dz / dt: each node's liquid makes way
// at a net velocity of -2 dz / dt (top node -9/11 dz / dt), two nodes a
// step, though VLiquid is 0 and gives one sub-step. Cut into 3 sub-steps,
// each passes on 2/3 of a node's liquid and node 2, fed as much from node
// 3 as it passes on until the top's drain reaches it, hands node 1 its
// gas volume over the step, 2/3 dz: node 1's liquid goes from 1/3 dz to
// dz, 27 g/cm2 at 2.7 g/cm3. (In one sub-step each node passed on all it
// held, one node a step: node 1 took 1/3 dz.)
TEST(Advect, GasDrivenLiquidIsCutIntoSubStepsOfAtMostOneNode) {
  const int N = 8;
  GasAdvectColumn a(N);
  ColumnState& col = a.col();
  for (int i = 1; i <= N; ++i) a.Gas(i, i < N ? 400.0 / 31.0 : 1800.0 / 315.0, 5.0, 100.0);
  EXPECT_NEAR(a.LiquidPerArea(1), 9.0, 1e-12);
  const ColumnInventory inv0 = TakeInventory(a.model);
  a.Run();
  ASSERT_FALSE(a.model.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_NEAR(a.LiquidPerArea(1), 27.0, 1e-11);
  EXPECT_NEAR(col.VLiquid(2), -0.2, 1e-14);
  for (int i = 2; i <= N; ++i) EXPECT_GT(col.MassLiq(i), 0.0) << i;
  const ColumnInventory change = TakeInventory(a.model) - inv0;
  const ColumnInventory& left = a.model.budget.advection.left;  // the top node's gas
  EXPECT_NEAR(change.mass, -left.mass, 1e-13 * inv0.mass);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(change.oxide[k], -left.oxide[k], 1e-13 * inv0.oxide[k]) << k;
}

// Gas in nodes 2 and 3 only, node 3's tiny: node 4 takes half of node 3's,
// 1e-5 g of its 100 g or less, and is emptied, the gas going on to the top
// node (nothing lost); node 3 mixes half its own with half of node 2's,
// by mass; node 2, with nothing below, keeps half its gas as it was; a
// node that had no gas takes that of the node below as it is.
TEST(Advect, GasArrivingEmptyingAndSpecies) {
  GasAdvectColumn a(5);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.run.VGas = 0.05;  // c v = 0.5
  a.Gas(2, 2.0, 6.0, 80.0);
  a.Gas(3, 1.5e-5, 7.0, 40.0);
  const double g2 = a.GasPerArea(2), g3 = a.GasPerArea(3);
  a.HoldLiquid(0.05);
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  EXPECT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_EQ(col.MassGas(4), 0.0);
  EXPECT_EQ(col.SGas(4), 0.0);
  EXPECT_EQ(col.RhoGas(4), 1.0);
  EXPECT_NEAR(a.GasPerArea(5), 0.5 * g3, 1e-15);
  EXPECT_EQ(col.SGas(5), 7.0);
  EXPECT_EQ(col.GasCompMass(5, 1), 40.0);
  const double g = 0.5 * g3 + 0.5 * g2;
  EXPECT_NEAR(a.GasPerArea(3), g, 1e-12);
  EXPECT_NEAR(col.GasCompMass(3, 1), (0.5 * g3 * 40.0 + 0.5 * g2 * 80.0) / g, 1e-9);
  EXPECT_NEAR(col.GasCompMass(3, 1) + col.GasCompMass(3, 2), 100.0, 1e-9);
  EXPECT_NEAR(col.SGas(3), (0.5 * g3 * 7.0 + 0.5 * g2 * 6.0) / g, 1e-12);
  EXPECT_NEAR(a.GasPerArea(2), 0.5 * g2, 1e-12);
  EXPECT_EQ(col.SGas(2), 6.0);
  EXPECT_EQ(m.budget.advection.left.mass, 0.0);
  EXPECT_NEAR(TakeInventory(m).mass, inv0.mass, 1e-14 * inv0.mass);
}

// Node 2's gas holds 1.5e-5 wt% H2S, node 3's, of as much gas per unit
// area, none; c v = 0.5, the liquids hold no S. Node 3 keeps half its gas
// and takes half of node 2's: 0.75e-5 wt% H2S, kept, so the column's S,
// all of it in the gas, is what it was. (Set to 0 below 1e-5 wt%, and the
// gas scaled back to 100 %, the H2S became H2O and CO2.)
TEST(Advect, ATraceOfAGasSpeciesIsKeptWhereGasesMix) {
  GasAdvectColumn a(5);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.run.VGas = 0.05;  // c v = 0.5
  for (int i = 1; i <= 5; ++i) {
    col.LiqOxide(i, kSiO2) += col.LiqOxide(i, kS);
    col.LiqOxide(i, kS) = 0.0;
  }
  a.Gas(2, 2.0, 6.0, 80.0);
  col.GasCompMass(2, 1) -= 1.5e-5;
  col.GasCompMass(2, 3) = 1.5e-5;
  a.Gas(3, 2.0, 6.0, 80.0);
  a.HoldLiquid(0.05);
  const ColumnInventory inv0 = TakeInventory(m);
  ASSERT_GT(inv0.oxide[kS], 0.0);
  a.Run();
  EXPECT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_NEAR(col.GasCompMass(3, 3), 0.75e-5, 1e-17);
  EXPECT_NEAR(TakeInventory(m).oxide[kS], inv0.oxide[kS], 1e-12 * inv0.oxide[kS]);
}

// The top node holds no gas; node 3's is too little to keep (1.5e-5 g of
// its 100 g, 40 wt% H2O): the half that reaches the top node, 0.75e-5 g,
// leaves at once, booked with the water and CO2 it carries (it was booked
// with the top node's own gas, none, so its H2O was lost from the books),
// and node 3's other half, too little as well, goes on into the top node.
TEST(Advect, GasTooLittleToKeepIsVentedWithItsOxides) {
  GasAdvectColumn a(4);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.run.VGas = 0.05;  // c v = 0.5
  a.Gas(3, 1.5e-5, 7.0, 40.0, 2.0);
  const double g3 = a.GasPerArea(3);
  a.HoldLiquid(0.05);
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  ASSERT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  const ColumnInventory& left = m.budget.advection.left;
  EXPECT_NEAR(left.mass, 0.5 * g3, 1e-12 * g3);
  EXPECT_NEAR(left.oxide[kH2O], 0.5 * g3 * 0.40, 1e-12 * g3);
  EXPECT_NEAR(left.oxide[kCO2], 0.5 * g3 * 0.60, 1e-12 * g3);
  EXPECT_NEAR(left.trace[17], 0.5 * g3 * 2.0, 1e-12 * g3);
  EXPECT_NEAR(left.entropy, 0.5 * g3 * 7.0, 1e-12 * g3);
  EXPECT_NEAR(a.GasPerArea(4), 0.5 * g3, 1e-12 * g3);
  EXPECT_EQ(col.MassGas(3), 0.0);
  const ColumnInventory change = TakeInventory(m) - inv0;
  EXPECT_NEAR(change.oxide[kH2O], -left.oxide[kH2O], 1e-6 * left.oxide[kH2O]);
  EXPECT_NEAR(change.oxide[kCO2], -left.oxide[kCO2], 1e-6 * left.oxide[kCO2]);
  EXPECT_NEAR(change.mass, -left.mass, 1e-14 * inv0.mass);
}

// Node 2 holds solids and gas but no liquid (the liquid pass drained it in
// an earlier sub-step): its gas drives no liquid (the net velocity was
// taken as VLiquid less the gas's volume over a liquid fraction of 0, and
// the step ended with "Division by zero error in subroutine Advect."); it
// passes no liquid on, and its gas rises like any other.
TEST(Advect, NodeWithoutLiquidPassesNoneOn) {
  GasAdvectColumn a(4);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.flags.PauseOnError = true;
  m.run.VGas = 0.05;
  for (int i = 1; i <= 4; ++i) a.Gas(i, 2.0, 5.0, 100.0);
  a.HoldLiquid(0.05);
  col.MassSolid(2) = 90.0;
  col.MassGas(2) = 10.0;
  col.MassLiq(2) = 0.0;
  col.VLiquid(2) = 0.0;
  const double g2 = a.GasPerArea(2), g1 = a.GasPerArea(1);
  const ColumnInventory inv0 = TakeInventory(m);
  a.Run();
  ASSERT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_EQ(a.host.eventLog.find("Advect"), std::string::npos) << a.host.eventLog;
  EXPECT_EQ(col.MassLiq(2), 0.0);
  EXPECT_NEAR(a.GasPerArea(2), 0.5 * g2 + 0.5 * g1, 1e-12);
  const ColumnInventory change = TakeInventory(m) - inv0;
  const ColumnInventory& left = m.budget.advection.left;
  EXPECT_NEAR(change.mass, -left.mass, 1e-13 * inv0.mass);
  for (int k = 1; k <= 15; ++k)
    EXPECT_NEAR(change.oxide[k], -left.oxide[k], 1e-13 * inv0.oxide[k] + 1e-15) << "oxide " << k;
}

// Node 1, 20 g solids (density 30), 4 g gas (2), 76 g liquid (27), c v =
// 0.5: half its gas leaves, its solids and liquid stay, so of its 100 g
// 20 / 98 are solids, 76 / 98 liquid, 2 / 98 gas, and its thickness falls
// to (20/30 + 76/27 + 1) / (20/30 + 76/27 + 2). Node 2 takes the half.
TEST(Advect, NodeOneLosesGasAndKeepsItsSolidsAndLiquid) {
  GasAdvectColumn a(4);
  Model& m = a.model;
  ColumnState& col = a.col();
  m.run.VGas = 0.05;
  col.MassSolid(1) = 20.0;
  a.Gas(1, 4.0, 5.0, 100.0);
  const double g1 = a.GasPerArea(1);
  a.HoldLiquid(0.05);
  a.Run();
  EXPECT_FALSE(m.flags.ErrorFlag) << a.host.eventLog;
  EXPECT_NEAR(col.MassSolid(1), 2000.0 / 98.0, 1e-12);
  EXPECT_NEAR(col.MassLiq(1), 7600.0 / 98.0, 1e-12);
  EXPECT_NEAR(col.MassGas(1), 200.0 / 98.0, 1e-12);
  const double vs = 20.0 / 30.0, vl = 76.0 / 27.0;
  EXPECT_NEAR(col.PendingThickness(1), (vs + vl + 1.0) / (vs + vl + 2.0), 1e-12);
  EXPECT_NEAR(a.GasPerArea(2), 0.5 * g1, 1e-12);
  EXPECT_EQ(col.SGas(2), 5.0);
}

// A compacting pile of nodes 1..top in a column of N, FLiq 0.3 (in the
// pile-top node, below the pile top), solids of one phase, sinking at 1 cm
// per step.
struct PileAdvectColumn : AdvectColumn {
  PileAdvectColumn(int N, int top, double pileTop) : AdvectColumn(N, 1000.0) {
    Model& m = model;
    ColumnState& c = m.col;
    m.fields.MainForm.optionInfiltrate = false;
    m.fields.MainForm.optionCompact = true;
    c.PhaseOrder(1) = 1;
    for (int i = 1; i <= top; ++i) {
      const double fill = i < top ? 1.0 : (pileTop - (top - 1) * 10.0) / 10.0;
      const double ml = (1.0 - 0.7 * fill) * 27.0, ms = 0.7 * fill * 30.0;
      c.MassLiq(i) = 100.0 * ml / (ml + ms);
      c.MassSolid(i) = 100.0 * ms / (ml + ms);
      for (int s = 1; s <= 10; ++s) c.PhaseMass(i, s) = c.MassSolid(i);
      for (int k = 1; k <= 15; ++k) c.SolidOxide(i, k) = k == 1 ? 44.0 : 4.0;
      c.TraceSolid(i, 3) = 2.0;
      c.SSolid(i) = 1.5;
      c.VSolid(i) = -1e-3;
    }
    c.TopNode = top;
    c.PileTop = pileTop;
  }
};

// Solids of a different composition in every node of the pile sink 1 cm
// (c v = 0.1): across each open face 0.07 of a node's volume of solids
// goes down and as much liquid comes up, each with its own composition, so
// the column keeps every oxide, trace element, its mass and its entropy.
TEST(Advect, CompactingPileKeepsTheColumnsMatter) {
  PileAdvectColumn p(10, 5, 45.0);  // the pile-top node half full
  ColumnState& col = p.col();
  for (int i = 1; i <= 5; ++i) {
    col.SolidOxide(i, 1) = 40.0 + i;
    col.SolidOxide(i, 2) = 8.0 - i;
    col.TraceSolid(i, 3) = 2.0 + i;
    col.SSolid(i) = 1.0 + 0.1 * i;
  }
  const ColumnInventory before = TakeInventory(p.model);
  const double liq1 = col.LiqOxide(1, 1);
  p.Run();
  ASSERT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
  const ColumnInventory after = TakeInventory(p.model);
  ExpectInventoryKept(before, after);

  // Node 1 keeps its solids (0.7) and gains 0.07 of node 2's; its liquid
  // (0.3) gives 0.07 away and keeps its composition.
  EXPECT_NEAR(col.FLiq(1), 0.23, 1e-12);
  EXPECT_NEAR(col.SolidOxide(1, 1), (0.7 * 41.0 + 0.07 * 42.0) / 0.77, 1e-12);
  EXPECT_NEAR(col.SolidOxide(1, 2), (0.7 * 7.0 + 0.07 * 6.0) / 0.77, 1e-12);
  EXPECT_NEAR(col.TraceSolid(1, 3), (0.7 * 3.0 + 0.07 * 4.0) / 0.77, 1e-12);
  EXPECT_NEAR(col.SSolid(1), (0.7 * 1.1 + 0.07 * 1.2) / 0.77, 1e-12);
  EXPECT_DOUBLE_EQ(col.LiqOxide(1, 1), liq1);
  EXPECT_NEAR(col.MassSolid(1), 100.0 * 0.77 * 30.0 / (0.77 * 30.0 + 0.23 * 27.0), 1e-12);
}

// The same pile with nodes of different thickness (factors 0.9 to 1.3, as
// the gas pass or the re-evaluation of the liquids leave them until the
// next regridding): the exchange moves the same volume per unit area out
// of one node and into the other, and the column keeps its matter. (With
// the volumes taken as fractions of nodes of one thickness the wet
// crystal-rich column, equilibrated every 3rd pass, missed by up to 6.8e-6
// of an oxide in an advection step.)
TEST(Advect, CompactingPileOfUnevenNodesKeepsTheColumnsMatter) {
  PileAdvectColumn p(10, 5, 45.0);
  ColumnState& col = p.col();
  for (int i = 1; i <= 10; ++i) col.PendingThickness(i) = 0.9 + 0.1 * (i % 5);
  for (int i = 1; i <= 5; ++i) col.SolidOxide(i, 1) = 40.0 + i, col.SolidOxide(i, 2) = 8.0 - i;
  const ColumnInventory before = TakeInventory(p.model);
  const double thickness3 = col.PendingThickness(3);
  p.Run();
  ASSERT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
  const ColumnInventory after = TakeInventory(p.model);
  ExpectInventoryKept(before, after);
  EXPECT_DOUBLE_EQ(col.PendingThickness(3), thickness3);  // volume for volume
}

TEST(Advect, PileTopSinksAcrossANodeBoundary) {
  PileAdvectColumn p(10, 5, 40.5);  // TopFill 0.05, 1 cm down
  ColumnState& col = p.col();
  const double top = col.MassSolid(5), below = col.MassSolid(4);
  (void)top;
  (void)below;
  p.Run();
  EXPECT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
  EXPECT_EQ(col.TopNode, 4);
  EXPECT_NEAR(col.PileTop, 39.5, 1e-12);
  EXPECT_EQ(col.MassSolid(5), 0.0);
  EXPECT_EQ(col.SolidOxide(5, 1), 0.0);
  EXPECT_EQ(col.TraceSolid(5, 3), 0.0);
  EXPECT_EQ(col.PhaseMass(5, 10), 0.0);
  EXPECT_EQ(col.VSolid(5), 0.0);
  EXPECT_EQ(col.VLiquid(5), 0.0);  // the net liquid velocity of the cleared node
  EXPECT_GT(col.MassSolid(4), 0.0);
  // Node 4 is 95 % pile of FLiq 0.3: FLiq = 0.95 x 0.3 + 0.05.
  EXPECT_NEAR(col.FLiq(4), 0.95 * 0.3 + 0.05, 1e-6);
}

TEST(Advect, PileTopAtTheBottomOfItsNodeAndLandingOnABoundary) {
  {  // TopFill below 1e-5: the node below works as the pile-top node
    PileAdvectColumn p(10, 5, 40.00005);
    p.Run();
    EXPECT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
    EXPECT_EQ(p.col().TopNode, 4);
    EXPECT_NEAR(p.col().PileTop, 39.00005, 1e-9);
    EXPECT_EQ(p.col().VSolid(5), 0.0);
    EXPECT_EQ(p.col().VLiquid(5), 0.0);
    EXPECT_EQ(p.col().MassSolid(5), 0.0);
  }
  {  // a pile top that lands on the boundary of node 5: TopFill 0, no solids left there
    PileAdvectColumn p(10, 5, 41.0);
    p.Run();
    EXPECT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
    EXPECT_EQ(p.col().TopNode, 4);
    EXPECT_DOUBLE_EQ(p.col().PileTop, 40.0);
    EXPECT_EQ(p.col().MassSolid(5), 0.0);
    EXPECT_NEAR(p.col().FLiq(5), 1.0, 1e-12);
  }
}

TEST(Advect, SolidPassOnlyUnderCompaction) {
  for (int variant = 0; variant < 3; ++variant) {
    PileAdvectColumn p(10, 5, 45.0);
    if (variant == 0)
      p.model.fields.MainForm.optionCompact = false, p.model.fields.MainForm.optionInfiltrate = true;
    if (variant == 1) p.model.fields.MainForm.chkSkipCompaction = kChecked;
    if (variant == 2) p.col().PileTop = 0.0;
    p.Run();
    EXPECT_EQ(p.col().TopNode, 5) << variant;
    EXPECT_EQ(p.col().PileTop, variant == 2 ? 0.0 : 45.0) << variant;
    EXPECT_EQ(p.col().SolidOxide(4, 1), 44.0) << variant;
  }
}

TEST(Advect, PackedNodeStopsAndPileTopAboveTheColumn) {
  PileAdvectColumn p(6, 6, 59.0);
  ColumnState& col = p.col();
  for (int i = 1; i <= 6; ++i) col.VSolid(i) = 2e-3;  // rising 2 cm: above the column
  col.MassGas(2) = 0.5;
  col.MassLiq(2) -= 0.5;
  col.RhoGas(2) = 2.0;
  col.GasCompMass(2, 1) = 100.0;
  for (int s = 1; s <= 10; ++s) col.PhaseMass(2, s) = 99.5;  // 0.5 + 99.5 >= 99.9
  p.Run();
  EXPECT_FALSE(p.model.flags.ErrorFlag) << p.host.eventLog;
  EXPECT_EQ(col.TopNode, 6);
  EXPECT_NEAR(col.PileTop, 61.0, 1e-12);
  EXPECT_EQ(col.VSolid(2), 0.0);
}

TEST(Advect, FailureSetsTheFlagAndSkipsTheWriteBack) {
  for (bool pause : {false, true}) {
    AdvectColumn a(5);
    ColumnState& col = a.col();
    a.model.flags.PauseOnError = pause;
    col.MassLiq(3) = 0.0;  // a node of no volume
    col.VLiquid(2) = 0.01;
    col.Temperature(2) = 1500.0;
    a.Run();
    EXPECT_TRUE(a.model.flags.ErrorFlag);
    EXPECT_EQ(a.host.redraws, 0);
    EXPECT_EQ(col.VLiquid(2), 0.01);
    EXPECT_EQ(a.host.eventLog.find("Division by zero error in subroutine Advect.") != std::string::npos,
              pause);
  }
}

}  // namespace
}  // namespace zelvane::testing
