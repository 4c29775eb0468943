// Bulk properties of a node and the gas booked as oxides.
#include "transport/bulk_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/database.h"
#include "driver/view_node.h"
#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

using testing::TestModel;

constexpr int kGas = 29;
// A basalt summing to exactly 100 wt% (SiO2 .. S).
constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.25, 0.05, 8.5, 0.2, 8.0,
                                11.0, 2.6, 0.3,  0.15, 1.45, 0.0, 0.0};

class BulkProperties : public ::testing::Test {
 protected:
  BulkProperties() {
    LoadDatabase(m);
    m.db.phases.NumEndMembers(kGas) = 6;  // the full gas: H2O CO2 H2S SO2 CO CH4
    m.col.NumNodes = 3;
    m.col.NodeSpacing = 10.0;
    DimensionArrays(m);
    for (int n = 1; n <= 3; ++n) {
      for (int k = 1; k <= 15; ++k) c.LiqOxide(n, k) = c.SolidOxide(n, k) = kBasalt[k - 1];
      c.LiqDensity(n) = 26.0;
      c.SolidDensity(n) = 30.0;
      c.RhoGas(n) = 2.0;
      c.SLiq(n) = 1.5;
      c.SSolid(n) = 1.0;
      c.SGas(n) = 4.0;
    }
  }
  // A node of liquid alone.
  void Liquid(int n, double mass) {
    c.MassLiq(n) = mass;
    c.MassSolid(n) = 0.0;
    c.MassGas(n) = 0.0;
  }

  TestModel tm;
  Model& m = tm.model;
  ColumnState& c = m.col;
};

TEST_F(BulkProperties, AnAllLiquidNodeIsItsLiquid) {
  Liquid(2, 80.0);
  for (int e = 1; e <= 40; ++e) c.TraceLiq(2, e) = e;
  c.PhaseMass(2, 10) = 0.0;
  UpdateBulk(m, 2, 2);
  EXPECT_EQ(c.FLiq(2), 1.0);
  EXPECT_DOUBLE_EQ(c.STotal(2), 1.5);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(c.BulkOxide(2, k), kBasalt[k - 1], 1e-12) << k;
  for (int e = 1; e <= 40; ++e) EXPECT_NEAR(c.TraceBulk(2, e), e, 1e-12) << e;
  EXPECT_DOUBLE_EQ(c.MassLiq(2), 100.0);
  EXPECT_EQ(c.MassSolid(2), 0.0);
  EXPECT_EQ(c.MassGas(2), 0.0);
  EXPECT_EQ(tm.host.eventLog, "");
}

TEST_F(BulkProperties, MassesAreScaledToANodeOf100g) {
  // Solids 60 g (in slots of 10, 15 and 35 g), liquid 30 g, gas 20 g of water.
  c.MassSolid(1) = 60.0;
  c.MassLiq(1) = 30.0;
  c.MassGas(1) = 20.0;
  c.GasCompMass(1, 1) = 100.0;
  const double slots[10] = {10, 25, 25, 60, 60, 60, 60, 60, 60, 60};
  for (int s = 1; s <= 10; ++s) c.PhaseMass(1, s) = slots[s - 1];
  UpdateBulk(m, 1, 1);
  EXPECT_NEAR(c.MassSolid(1), 54.545454545454545, 1e-12);
  EXPECT_NEAR(c.MassLiq(1), 27.272727272727273, 1e-12);
  EXPECT_NEAR(c.MassGas(1), 18.181818181818182, 1e-12);
  for (int s = 1; s <= 10; ++s) EXPECT_NEAR(c.PhaseMass(1, s), slots[s - 1] * 100.0 / 110.0, 1e-12) << s;
  // Volume fractions: 2 + 1.153846 + 10 J/bar in all.
  const double V = 60.0 / 30.0 + 30.0 / 26.0 + 20.0 / 2.0;
  EXPECT_NEAR(c.FLiq(1), (30.0 / 26.0) / V, 1e-15);
  // Entropy and oxides are the mass-weighted means; the gas is water.
  EXPECT_NEAR(c.STotal(1), (60.0 * 1.0 + 30.0 * 1.5 + 20.0 * 4.0) / 110.0, 1e-12);
  EXPECT_NEAR(c.BulkOxide(1, kH2O), (90.0 * kBasalt[12] + 20.0 * 100.0) / 110.0, 1e-12);
  EXPECT_NEAR(c.BulkOxide(1, kSiO2), 90.0 * kBasalt[0] / 110.0, 1e-12);
  EXPECT_EQ(tm.host.eventLog, "");

  // Masses that already make 100 g stay.
  UpdateBulk(m, 1, 1);
  EXPECT_NEAR(c.MassSolid(1), 54.545454545454545, 1e-12);
  EXPECT_NEAR(c.MassLiq(1), 27.272727272727273, 1e-12);
  EXPECT_NEAR(c.MassGas(1), 18.181818181818182, 1e-12);
}

TEST_F(BulkProperties, ANodeOfUnsetDensitiesIsSkippedAndTheRangeGoesOn) {
  c.MassSolid(1) = 50.0;
  c.MassLiq(1) = 50.0;
  c.SolidDensity(1) = 0.0;
  c.LiqDensity(1) = 0.00005;
  c.RhoGas(1) = -3.0;
  c.STotal(1) = 7.0;
  c.BulkOxide(1, 1) = 12.0;
  Liquid(2, 100.0);
  UpdateBulk(m, 1, 2);
  EXPECT_EQ(c.SolidDensity(1), 1.0);
  EXPECT_EQ(c.LiqDensity(1), 1.0);
  EXPECT_EQ(c.RhoGas(1), 1.0);
  EXPECT_EQ(c.FLiq(1), 0.5);
  EXPECT_EQ(c.STotal(1), 7.0);  // bulk density exactly 1.0: left as it was
  EXPECT_EQ(c.BulkOxide(1, 1), 12.0);
  EXPECT_EQ(c.FLiq(2), 1.0);  // the next node is still updated
  EXPECT_DOUBLE_EQ(c.STotal(2), 1.5);
  EXPECT_NEAR(c.BulkOxide(2, 1), kBasalt[0], 1e-12);
}

TEST_F(BulkProperties, NegativeOxides) {
  struct Case {
    double mgo;
    double bulk;
    std::string report;
  };
  const Case cases[] = {
      {-0.000005, 0.0, ""},
      {-0.001, 0.0, "\r\nN: 1: Negative MgO    set to 0.00 in subroutine UpdateBulk."},
  };
  for (const Case& k : cases) {
    tm.host.eventLog.clear();
    Liquid(1, 100.0);
    c.LiqOxide(1, kMgO) = k.mgo;
    c.LiqOxide(1, kSiO2) = kBasalt[0] + 8.0 - k.mgo;  // the sum stays 100
    m.flags.ErrorFlag = true;
    UpdateBulk(m, 1, 1);
    EXPECT_EQ(c.BulkOxide(1, kMgO), k.bulk);
    EXPECT_EQ(tm.host.eventLog, k.report);
    EXPECT_EQ(m.flags.ErrorFlag, k.report.empty());  // cleared after a report only
    EXPECT_TRUE(tm.host.questions.empty());
  }
}

// 70 g of crystals holding a sulfide (S 0.53 wt%, Fe2O3 -2.63 wt%: the
// sulfide's oxygen given up) and 30 g of basalt liquid (Fe2O3 1.25 wt%, no
// S): the bulk's Fe2O3, 0.3 x 1.25 - 0.7 x 2.63 = -1.466 wt% (-9.18e-3 mol),
// is what its 0.371 wt% S (1.157e-2 mol) gives up, and is kept, without a
// report (it was set to 0, 1.466 wt% of Fe2O3 made for the equilibration).
// Crystals whose Fe2O3 goes beyond what their sulfur takes (-5 wt% against
// 0.53 of S) are reported and set to 0 as before.
TEST_F(BulkProperties, ANegativeFe2O3ThatTheSulfurGivesUpIsKept) {
  for (const double crystalFe2O3 : {-2.63, -5.0}) {
    tm.host.eventLog.clear();
    c.MassSolid(1) = 70.0;
    c.MassLiq(1) = 30.0;
    c.MassGas(1) = 0.0;
    c.PhaseMass(1, 10) = 70.0;
    for (int k = 1; k <= 15; ++k) c.SolidOxide(1, k) = 0.0;
    c.SolidOxide(1, kSiO2) = 39.3 + (-2.63 - crystalFe2O3);
    c.SolidOxide(1, kFe2O3) = crystalFe2O3;
    c.SolidOxide(1, kFeO) = 18.1;
    c.SolidOxide(1, kMgO) = 44.7;
    c.SolidOxide(1, kS) = 0.53;
    UpdateBulk(m, 1, 1);
    const double fe2o3 = 0.3 * kBasalt[3] + 0.7 * crystalFe2O3;
    if (crystalFe2O3 == -2.63) {
      EXPECT_TRUE(tm.host.eventLog.empty()) << tm.host.eventLog;
      EXPECT_NEAR(c.BulkOxide(1, kFe2O3), fe2o3, 1e-12);
      EXPECT_NEAR(c.BulkOxide(1, kS), 0.7 * 0.53, 1e-12);
      EXPECT_NEAR(c.BulkOxide(1, kFeO), 0.3 * kBasalt[5] + 0.7 * 18.1, 1e-12);
    } else {  // reported, set to 0 and the bulk renormalised
      EXPECT_EQ(tm.host.eventLog.rfind("\r\nN: 1: Negative Fe2O3  set to 0.00 in subroutine UpdateBulk.", 0), 0u)
          << tm.host.eventLog;
      EXPECT_EQ(c.BulkOxide(1, kFe2O3), 0.0);
    }
  }
}

TEST_F(BulkProperties, NegativeFe2O3OfAGasIgnoresItsOxidationState) {
  // Liquid without Fe2O3 and a gas of H2S: the gas booked as oxides holds
  // negative Fe2O3, so the gas is booked by species mass instead.
  c.MassLiq(1) = 90.0;
  c.MassGas(1) = 10.0;
  c.MassSolid(1) = 0.0;
  c.LiqOxide(1, kFe2O3) = 0.0;
  c.LiqOxide(1, kSiO2) += kBasalt[3];
  c.GasCompMass(1, 3) = 100.0;
  UpdateBulk(m, 1, 1);
  EXPECT_EQ(tm.host.eventLog, "\r\nN: 1: Negative Fe2O3  Ignoring Oxidation state of gas.");
  EXPECT_EQ(c.BulkOxide(1, kFe2O3), 0.0);
  EXPECT_NEAR(c.BulkOxide(1, kS), 10.0, 1e-12);  // 10 g of gas, all of it S
  EXPECT_NEAR(c.BulkOxide(1, kFeO), 0.9 * kBasalt[5], 1e-12);
  EXPECT_NEAR(c.BulkOxide(1, kH2O), 0.9 * kBasalt[12], 1e-12);
}

TEST_F(BulkProperties, AStopAfterANegativeOxideEndsTheCall) {
  Liquid(1, 100.0);
  Liquid(2, 100.0);
  c.LiqOxide(1, kCaO) = -1.0;
  m.flags.AbortRun = true;
  UpdateBulk(m, 1, 2);
  EXPECT_EQ(c.BulkOxide(1, kCaO), 0.0);
  EXPECT_EQ(c.BulkOxide(1, kNa2O), 0.0);  // the oxides after it are not reached
  EXPECT_EQ(c.FLiq(2), 0.0);              // nor the next node
}

TEST_F(BulkProperties, TheOxideSumIsRenormalisedBeyondATenth) {
  struct Case {
    double extraSiO2;
    std::string report;
  };
  for (const Case& k :
       {Case{0.1, ""}, Case{-0.1, ""},
        Case{0.25, "\r\nStep: 1 - Bulk mass error: 0.25, Renormalized in UpdateBulk subroutine."},
        Case{-0.5, "\r\nStep: 1 - Bulk mass error: -0.50, Renormalized in UpdateBulk subroutine."}}) {
    tm.host.eventLog.clear();
    Liquid(1, 100.0);
    c.LiqOxide(1, kSiO2) = kBasalt[0] + k.extraSiO2;
    UpdateBulk(m, 1, 1);
    EXPECT_EQ(tm.host.eventLog, k.report) << k.extraSiO2;
    double sum = 0.0;
    for (int i = 1; i <= 15; ++i) sum += c.BulkOxide(1, i);
    EXPECT_NEAR(sum, k.report.empty() ? 100.0 + k.extraSiO2 : 100.0, 1e-10) << k.extraSiO2;
  }
}

TEST_F(BulkProperties, NegativeTraceConcentrationsBecomeZero) {
  Liquid(1, 100.0);
  c.TraceLiq(1, 5) = -2.0;
  c.TraceLiq(1, 6) = 3.0;
  UpdateBulk(m, 1, 1);
  EXPECT_EQ(c.TraceBulk(1, 5), 0.0);
  EXPECT_NEAR(c.TraceBulk(1, 6), 3.0, 1e-12);
  EXPECT_EQ(tm.host.eventLog, "");
}

TEST_F(BulkProperties, ANodeWithoutVolumeRaisesAndWritesNothing) {
  c.FLiq(1) = 0.3;
  c.STotal(1) = 2.0;
  UpdateBulk(m, 2, 1);  // an empty range does nothing
  EXPECT_THROW(UpdateBulk(m, 1, 1), SysError);
  EXPECT_EQ(c.FLiq(1), 0.3);
  EXPECT_EQ(c.STotal(1), 2.0);
}

TEST_F(BulkProperties, WaterAndCarbonDioxideEnterByMass) {
  c.MassGas(1) = 5.0;
  c.GasCompMass(1, 1) = 30.0;
  c.GasCompMass(1, 2) = 70.0;
  const OxideWeights G = GasAsOxides(m.ws, c, 1);
  for (int k = 1; k <= 15; ++k) {
    const double expected = k == kH2O ? 30.0 : k == kCO2 ? 70.0 : 0.0;
    EXPECT_EQ(G[static_cast<std::size_t>(k)], expected) << k;
  }
  c.MassGas(1) = 0.0;  // no gas: nothing booked
  for (double g : GasAsOxides(m.ws, c, 1)) EXPECT_EQ(g, 0.0);
}

TEST_F(BulkProperties, EverySpeciesBookedAsOxidesKeepsItsMass) {
  c.MassGas(1) = 1.0;
  const char* names[] = {"H2O", "CO2", "H2S", "SO2", "CO", "CH4"};
  for (int j = 1; j <= 6; ++j) {
    ASSERT_GT(m.db.phases.EndMemberMW(kGas, j), 0.0) << names[j - 1];
    for (int i = 1; i <= 6; ++i) c.GasCompMass(1, i) = i == j ? 100.0 : 0.0;
    const OxideWeights G = GasAsOxides(m.ws, c, 1);
    double sum = 0.0;
    for (int k = 1; k <= 15; ++k) sum += G[static_cast<std::size_t>(k)];
    EXPECT_NEAR(sum, 100.0, 1e-2) << names[j - 1];  // 1e-4 relative
    for (int k : {1, 2, 3, 5, 7, 8, 9, 10, 11, 12})
      EXPECT_EQ(G[static_cast<std::size_t>(k)], 0.0) << names[j - 1];
  }
  // CH4: one CO2 and two H2O per mole, four oxygens short.
  const double n = 100.0 / m.db.phases.EndMemberMW(kGas, 6);
  const OxideWeights G = GasAsOxides(m.ws, c, 1);
  EXPECT_NEAR(G[kCO2], n * m.db.species.OxideMW(kCO2), 1e-10);
  EXPECT_NEAR(G[kH2O], 2 * n * m.db.species.OxideMW(kH2O), 1e-10);
  EXPECT_NEAR(G[kFe2O3], -4 * n * m.db.species.OxideMW(kFe2O3), 1e-10);
  EXPECT_NEAR(G[kFeO], 8 * n * m.db.species.OxideMW(kFeO), 1e-10);
}

TEST_F(BulkProperties, TheViewedNodeIsUpdatedForTheViewer) {
  Liquid(1, 50.0);
  Liquid(2, 50.0);
  m.fields.ViewNodeForm.ViewedNode = 2;
  UpdateViewNode(m);
  EXPECT_EQ(c.MassLiq(2), 100.0);
  EXPECT_EQ(c.MassLiq(1), 50.0);
  EXPECT_EQ(tm.host.nodeViewerRefreshes, 1);
  EXPECT_EQ(tm.host.redraws, 1);

  m.fields.ViewNodeForm.ViewedNode = 4;  // outside the column: node 1
  UpdateViewNode(m);
  EXPECT_EQ(m.fields.ViewNodeForm.ViewedNode, 1);
  EXPECT_EQ(c.MassLiq(1), 100.0);
  EXPECT_EQ(tm.host.nodeViewerRefreshes, 2);
}

}  // namespace
}  // namespace zelvane
