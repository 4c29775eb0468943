// The trace-element update of a node: batch partition by hand, the edge
// cases of the slots, the gas and the densities, the stops and the mass
// balance with the bulk update.
#include "transport/trace_update.h"

#include <gtest/gtest.h>

#include "database/database.h"
#include "state/field_rules.h"
#include "support/test_model.h"
#include "transport/bigd.h"
#include "transport/bulk_properties.h"

namespace zelvane::testing {
namespace {

constexpr int kNi = 8, kRb = 10, kSr = 11;
constexpr int kNode = 2;

struct TraceFixture : ::testing::Test {
  TraceFixture() {
    LoadDatabase(m);
    m.col.NumNodes = 3;
    m.col.NodeSpacing = 100.0;
    DimensionArrays(m);
    m.settings.trace.UseBigD(0) = true;  // constant coefficients
    m.settings.boundary.PressureTop = 1000.0;
    for (int n = 1; n <= 3; ++n) {
      m.col.Pressure(n) = 1000.0;
      m.col.Temperature(n) = 1473.15;
    }
    for (int k = 1; k <= kNumOxides; ++k) liq(k) = 0.0;
    liq(kSiO2) = 50.0;
    liq(kAl2O3) = 15.0;
    liq(kFeO) = 10.0;
    liq(kMgO) = 10.0;
    liq(kCaO) = 12.0;
    liq(kNa2O) = 3.0;
    OlivinePlagioclaseNode();
  }

  // Node kNode: 30 g olivine (slot 1), 10 g plagioclase (slot 2), 55 g
  // liquid, 5 g gas; densities 32, 27 and 5 g per J/bar and the liquid
  // volume fraction they give. Coefficients: Ni 10 (ol), 0.04 (plag),
  // 0.5 (gas); Rb 0.0002, 0.015, 0; every other element 0.
  void OlivinePlagioclaseNode() {
    ColumnState& c = m.col;
    D().Fill(0.0);
    D()(kNi, 1) = 10.0;
    D()(kNi, 2) = 0.04;
    D()(kNi, 29) = 0.5;
    D()(kRb, 1) = 0.0002;
    D()(kRb, 2) = 0.015;
    c.PhaseOrder.Fill(0);
    c.PhaseOrder(1) = 1;
    c.PhaseOrder(2) = 2;
    c.PhaseMass(kNode, 1) = 30.0;
    for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(kNode, s) = 40.0;
    c.MassSolid(kNode) = 40.0;
    c.MassLiq(kNode) = 55.0;
    c.MassGas(kNode) = 5.0;
    c.SolidDensity(kNode) = 32.0;
    c.LiqDensity(kNode) = 27.0;
    c.RhoGas(kNode) = 5.0;
    c.FLiq(kNode) = 0.47516198704103674;  // (55 / 27) / (5 / 5 + 40 / 32 + 55 / 27)
    for (int e = 1; e <= kNumTrace; ++e) c.TraceBulk(kNode, e) = 0.0;
    c.TraceBulk(kNode, kNi) = 100.0;
    c.TraceBulk(kNode, kRb) = 20.0;
  }

  Array2<double>& D() { return m.db.trace.PartitionD; }
  void Update(int node = kNode) { UpdateTrace(m, node, liq); }

  TestModel tm;
  Model& m = tm.model;
  ColumnState& c = m.col;
  Array1<double> liq{Bounds(1, kNumOxides)};
};

TEST_F(TraceFixture, BatchPartitionByHand) {
  Update();
  // NL = 45, F = 0.55.
  // Ni: D = 10 x 30/45 + 0.04 x 10/45 + 0.5 x 5/45 = 6.731111;
  //     liquid 100 / (6.731111 x 0.45 + 0.55) = 27.940766, gas x 0.5,
  //     solid (100 x 100 - 55 x 27.940766 - 5 x 13.970383) / 40.
  EXPECT_NEAR(c.TraceLiq(kNode, kNi), 27.940765577, 1e-8);
  EXPECT_NEAR(c.TraceGas(kNode, kNi), 13.970382788, 1e-8);
  EXPECT_NEAR(c.TraceSolid(kNode, kNi), 209.835149483, 1e-8);
  // Rb: D = 0.0002 x 30/45 + 0.015 x 10/45 = 0.00346667; no gas coefficient.
  EXPECT_NEAR(c.TraceLiq(kNode, kRb), 36.260787584, 1e-8);
  EXPECT_EQ(c.TraceGas(kNode, kRb), 0.0);
  EXPECT_NEAR(c.TraceSolid(kNode, kRb), 0.141417072, 1e-8);
  // An element without coefficients anywhere is perfectly incompatible: its
  // liquid holds TraceBulk / F.
  c.TraceBulk(kNode, kSr) = 11.0;
  Update();
  EXPECT_NEAR(c.TraceLiq(kNode, kSr), 20.0, 1e-12);
  EXPECT_EQ(tm.host.module, "Update trace elements...");
  EXPECT_TRUE(tm.host.eventLog.empty());
}

TEST_F(TraceFixture, AllLiquidNode) {
  c.MassSolid(kNode) = 0.0;
  c.MassGas(kNode) = 0.0;
  c.MassLiq(kNode) = 100.0;
  c.Pressure(kNode) = 0.0;
  c.TraceSolid(kNode, kNi) = 7.0;
  c.TraceGas(kNode, kNi) = 7.0;
  m.settings.trace.UseBigD(0) = false;
  m.settings.trace.UseBigD(1) = true;
  SetBigDConstants(m.db.trace);
  const Array2<double> before = D();
  Update();
  for (int e = 1; e <= kNumTrace; ++e) {
    EXPECT_EQ(c.TraceLiq(kNode, e), c.TraceBulk(kNode, e));
    EXPECT_EQ(c.TraceSolid(kNode, e), 0.0);
    EXPECT_EQ(c.TraceGas(kNode, e), 0.0);
  }
  EXPECT_EQ(D(), before);             // BigD not called
  EXPECT_EQ(c.Pressure(kNode), 0.0);  // no pressure fill
}

// A node of liquid with a trace of gas, 5e-7 g of its 100 g, counts as all
// liquid: the liquid holds the node's whole trace elements, so that the bulk
// update gives the same bulk back (TraceLiq = TraceBulk left the gas's share
// out of the node, 5e-9 of it at every update).
TEST_F(TraceFixture, AllLiquidNodeWithATraceOfGasKeepsItsElements) {
  c.MassSolid(kNode) = 0.0;
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(kNode, s) = 0.0;
  c.MassGas(kNode) = 5e-7;
  c.MassLiq(kNode) = 100.0 - 5e-7;
  c.GasCompMass(kNode, 1) = 100.0;
  UpdateBulk(m, kNode, kNode);
  for (int e = 1; e <= kNumTrace; ++e) c.TraceBulk(kNode, e) = 1.0 + e;
  Update();
  for (int e = 1; e <= kNumTrace; ++e) {
    EXPECT_NEAR(c.TraceLiq(kNode, e), (1.0 + e) * 100.0 / (100.0 - 5e-7), 1e-14 * (1.0 + e)) << e;
    EXPECT_EQ(c.TraceGas(kNode, e), 0.0);
  }
  UpdateBulk(m, kNode, kNode);
  for (int e = 1; e <= kNumTrace; ++e) EXPECT_NEAR(c.TraceBulk(kNode, e), 1.0 + e, 1e-14 * (1.0 + e)) << e;
}

TEST_F(TraceFixture, SlotsEndAtTheFirstFreeSlotAndSkipTinyMasses) {
  // Ni coefficients 1000 in phases 5 and 6, which must not count.
  D()(kNi, 5) = 1000.0;
  D()(kNi, 6) = 1000.0;
  // Slot 3 holds phase 5 with 5e-8 g (counts nothing); slot 4 is free;
  // slot 5 holds phase 6 with 5 g (after the end of the list).
  c.PhaseOrder(3) = 5;
  c.PhaseOrder(5) = 6;
  c.PhaseMass(kNode, 3) = 40.0 + 5e-8;
  c.PhaseMass(kNode, 4) = 40.0 + 5e-8;
  for (int s = 5; s <= kNumSlots; ++s) c.PhaseMass(kNode, s) = 45.0 + 5e-8;
  Update();
  // The bulk coefficient of the olivine and plagioclase node (NL = 45).
  EXPECT_NEAR(c.TraceLiq(kNode, kNi), 27.940765577, 1e-8);
}

TEST_F(TraceFixture, PressureProfileIsFilledFirst) {
  for (int n = 1; n <= 3; ++n) c.Pressure(n) = 0.0;
  c.FLiq(3) = 1.0;
  c.LiqDensity(3) = 27.0;
  Update();
  // Node 3 carries the top pressure; node 2 the weight of node 3.
  EXPECT_EQ(c.Pressure(3), 1000.0);
  EXPECT_NEAR(c.Pressure(kNode), 1000.0 + 27.0 * 100.0 * 9.8e-05, 1e-9);
  EXPECT_GT(c.Pressure(1), c.Pressure(kNode));
}

TEST_F(TraceFixture, BigDUsesTheSolidsMgNumber) {
  m.settings.trace.UseBigD(0) = false;
  m.settings.trace.UseBigD(3) = true;   // orthopyroxene, whose Ti follows its Mg number
  m.settings.trace.UseBigD(10) = true;  // Ti from the entered TiO2
  m.settings.trace.BigDTiO2(1) = 0.3;
  SetBigDConstants(m.db.trace);
  struct Case {
    double mgo, feo, mg;  // solids' oxides (wt%) and the Mg number BigD must see
  };
  // 10 wt% MgO and 10 wt% FeO: (10 / 40.3044) / (10 / 71.8464 + 10 / 40.3044).
  const double mg = (10.0 / m.db.species.OxideMW(kMgO)) /
                    (10.0 / m.db.species.OxideMW(kFeO) + 10.0 / m.db.species.OxideMW(kMgO));
  EXPECT_NEAR(mg, 0.640623, 1e-6);
  for (const Case k : {Case{10.0, 10.0, mg}, Case{0.0, 0.0, 0.0}}) {
    c.SolidOxide(kNode, kMgO) = k.mgo;
    c.SolidOxide(kNode, kFeO) = k.feo;
    c.SolidOxide(kNode, kFe2O3) = 50.0;  // not part of the Mg number
    Update();
    const Array2<double> got = D();
    double x = k.mg;
    BigDTable table;
    BigD(m, 1473.15, 1000.0, liq, x, x, x, x, table);
    EXPECT_EQ(got, D()) << k.mgo;
  }
  // No MgO or FeO: the model's default of 0.6 in place of 0.
  double x = 0.6;
  BigDTable table;
  BigD(m, 1473.15, 1000.0, liq, x, x, x, x, table);
  const double at06 = D()(4, 4);
  Update();
  EXPECT_EQ(D()(4, 4), at06);
}

TEST_F(TraceFixture, NodeWithoutGasKeepsItsGasValues) {
  c.MassGas(kNode) = 0.0;
  c.MassLiq(kNode) = 60.0;
  c.FLiq(kNode) = (60.0 / 27.0) / (40.0 / 32.0 + 60.0 / 27.0);
  c.TraceGas(kNode, kNi) = 3.0;
  c.TraceGas(kNode, kRb) = 5e-8;
  Update();
  EXPECT_EQ(c.TraceGas(kNode, kNi), 3.0);
  EXPECT_EQ(c.TraceGas(kNode, kRb), 0.0);
  // The solid balance holds without gas: 100 TB = 60 TL + 40 TS.
  EXPECT_NEAR(60.0 * c.TraceLiq(kNode, kNi) + 40.0 * c.TraceSolid(kNode, kNi), 100.0 * 100.0, 1e-9);
}

TEST_F(TraceFixture, UnsetDensitiesBecomeOne) {
  c.RhoGas(kNode) = 0.0001;
  Update();
  EXPECT_EQ(c.RhoGas(kNode), 1.0);
  EXPECT_EQ(c.SolidDensity(kNode), 32.0);
  EXPECT_TRUE(tm.host.eventLog.empty());
}

TEST_F(TraceFixture, StopsWithAnEmptyErrorText) {
  struct Case {
    const char* name;
    double solid, liq, gas, fliq;
    double rhoSolid, rhoLiq, rhoGas;
  };
  // All densities unset with 50 g solid and 50 g liquid: bulk density 1.0.
  // More non-liquid than total mass: F < 0.
  for (const Case k : {Case{"densities", 50.0, 50.0, 0.0, 0.5, 0.0, 0.0, 0.0},
                       Case{"F < 0", 110.0, -10.0, 0.0, 0.0, 32.0, 27.0, 5.0}}) {
    OlivinePlagioclaseNode();
    c.MassSolid(kNode) = k.solid;
    c.MassLiq(kNode) = k.liq;
    c.MassGas(kNode) = k.gas;
    c.FLiq(kNode) = k.fliq;
    c.SolidDensity(kNode) = k.rhoSolid;
    c.LiqDensity(kNode) = k.rhoLiq;
    c.RhoGas(kNode) = k.rhoGas;
    c.TraceSolid(kNode, kNi) = 42.0;
    tm.host.status.clear();
    Update();
    EXPECT_EQ(tm.host.status, " error in subroutine UpdateTrace.") << k.name;
    EXPECT_EQ(c.TraceSolid(kNode, kNi), 42.0) << k.name;
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_TRUE(tm.host.questions.empty());
  }
}

TEST_F(TraceFixture, SmallSolidFractionLeavesTheSolids) {
  c.MassSolid(kNode) = 0.0;
  c.MassLiq(kNode) = 95.0;
  c.TraceSolid(kNode, kNi) = 42.0;
  Update();
  EXPECT_EQ(c.TraceSolid(kNode, kNi), 42.0);
  EXPECT_TRUE(tm.host.eventLog.empty());
}

TEST_F(TraceFixture, NegativeSolidBalanceGivesZero) {
  // The stored liquid fraction says more liquid than the masses do, so the
  // liquid takes more Rb than the bulk holds.
  c.FLiq(kNode) = 0.9;
  Update();
  EXPECT_EQ(c.TraceSolid(kNode, kRb), 0.0);
}

// After the partition the bulk update must rebuild the same bulk content
// from liquid, gas and solids for every element whose solid value no floor
// clipped: with the default coefficients and with BigD for olivine and
// plagioclase.
TEST_F(TraceFixture, BulkUpdateRebuildsTheBulk) {
  const double liqOx[] = {50.0, 1.5, 15.0, 1.5, 0.0, 9.0, 0.2, 8.0, 11.0, 2.5, 0.5, 0.3, 0.5, 0.0, 0.0};
  const double solOx[] = {40.0, 0.1, 12.0, 0.5, 0.1, 12.0, 0.2, 25.0, 9.0, 1.0, 0.1, 0.0, 0.0, 0.0, 0.0};
  for (int k = 1; k <= kNumOxides; ++k) {
    c.LiqOxide(kNode, k) = liqOx[k - 1];
    c.SolidOxide(kNode, k) = solOx[k - 1];
  }
  c.GasCompMass(kNode, 1) = 60.0;  // H2O
  c.GasCompMass(kNode, 2) = 40.0;  // CO2
  for (const bool bigD : {false, true}) {
    SCOPED_TRACE(bigD ? "BigD" : "constant coefficients");
    OlivinePlagioclaseNode();
    SetTormaneCoefs(m.db.trace);
    for (int e = 1; e <= kNumTrace; ++e) D()(e, 29) = 0.01 * e;  // gas/liquid
    SetBigDConstants(m.db.trace);
    m.settings.trace.UseBigD(0) = !bigD;
    m.settings.trace.UseBigD(1) = true;
    m.settings.trace.UseBigD(2) = true;
    UpdateBulk(m, kNode, kNode);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceBulk(kNode, e) = 1.0 + e;
    const Array2<double> coefficients = D();

    Array1<double> row(Bounds(1, kNumOxides));
    for (int k = 1; k <= kNumOxides; ++k) row(k) = c.LiqOxide(kNode, k);
    UpdateTrace(m, kNode, row);
    EXPECT_EQ(D() != coefficients, bigD);
    const Array2<double> bulk = c.TraceBulk;
    UpdateBulk(m, kNode, kNode);

    int checked = 0;
    for (int e = 1; e <= kNumTrace; ++e) {
      if (c.TraceSolid(kNode, e) == 0.0) continue;  // clipped by the floor
      EXPECT_NEAR(c.TraceBulk(kNode, e), bulk(kNode, e), 1e-12 * bulk(kNode, e)) << e;
      ++checked;
    }
    EXPECT_GE(checked, 30);
  }
  EXPECT_TRUE(tm.host.eventLog.empty()) << tm.host.eventLog;
}

TEST_F(TraceFixture, NodeWithoutLiquidKeepsIncompatibleElementsInTheSolids) {
  // 40 g olivine and plagioclase, 5 g gas, no liquid: Sr has no coefficient
  // in any phase present (D = 0) and F = 0, so the batch relation has no
  // liquid to put it in. The solids hold it all: rho x bulk / (fs x rhoS).
  c.MassLiq(kNode) = 0.0;
  c.FLiq(kNode) = 0.0;
  c.TraceBulk(kNode, kSr) = 11.0;
  Update();
  EXPECT_TRUE(tm.host.eventLog.empty()) << tm.host.eventLog;
  EXPECT_EQ(c.TraceLiq(kNode, kSr), 0.0);
  // V = 5/5 + 40/32 = 2.25; fs = 1.25/2.25, fg = 1/2.25;
  // rho = fs 32 + fg 5 = (40 + 5)/2.25 = 20; solid = 11 x 20 / (fs x 32)
  // = 12.375, i.e. 40 g of solid hold the 45 g x 11 of the node.
  EXPECT_NEAR(c.TraceSolid(kNode, kSr), 12.375, 1e-12);
  // NL = 100. Ni stays compatible (D > 0): liquid = 100 / D with
  // D = 10 x 30/100 + 0.04 x 10/100 + 0.5 x 5/100 = 3.029.
  EXPECT_NEAR(c.TraceLiq(kNode, kNi), 100.0 / 3.029, 1e-9);
}

TEST_F(TraceFixture, RunTimeErrorIsReported) {
  Update(4);  // outside the column
  EXPECT_EQ(tm.host.status, "Subscript out of range error in subroutine UpdateTrace.");
  m.flags.TrapErrors = false;
  EXPECT_THROW(Update(4), SysError);
}

}  // namespace
}  // namespace zelvane::testing
