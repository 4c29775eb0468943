// Bulk properties of a node and the gas booked as oxides.
#include "transport/bulk_properties.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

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

// A negative bulk oxide is kept as the parts make it (set to 0 it was
// matter made); beyond -1e-5 it is reported, and the flag is cleared after
// the report.
TEST_F(BulkProperties, NegativeOxidesAreKeptAndReported) {
  struct Case {
    double mgo;
    std::string report;
  };
  const Case cases[] = {
      {-0.000005, ""},
      {-0.001, "\r\nN: 1: Negative MgO    kept in subroutine UpdateBulk."},
  };
  for (const Case& k : cases) {
    tm.host.eventLog.clear();
    Liquid(1, 100.0);
    c.LiqOxide(1, kMgO) = k.mgo;
    c.LiqOxide(1, kSiO2) = kBasalt[0] + 8.0 - k.mgo;  // the sum stays 100
    m.flags.ErrorFlag = true;
    UpdateBulk(m, 1, 1);
    EXPECT_EQ(c.BulkOxide(1, kMgO), k.mgo);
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
// 0.53 of S) are reported, and kept too.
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
    EXPECT_NEAR(c.BulkOxide(1, kFe2O3), fe2o3, 1e-12);
    EXPECT_NEAR(c.BulkOxide(1, kS), 0.7 * 0.53, 1e-12);
    EXPECT_NEAR(c.BulkOxide(1, kFeO), 0.3 * kBasalt[5] + 0.7 * 18.1, 1e-12);
    if (crystalFe2O3 == -2.63) {
      EXPECT_TRUE(tm.host.eventLog.empty()) << tm.host.eventLog;
    } else {
      EXPECT_EQ(tm.host.eventLog, "\r\nN: 1: Negative Fe2O3  kept in subroutine UpdateBulk.");
    }
  }
}

// A liquid without Fe2O3 and 10 g of H2S gas: per mole of H2S the node
// holds 1 H2O + 1 S - 1 Fe2O3 + 2 FeO, a negative Fe2O3 that its sulfur
// accounts for. It is kept as it is, without a report (booked by species
// mass instead, as S, the node gained Fe2O3 and S and lost FeO and H2O).
// A node whose Fe2O3 falls below what its sulfur takes up is reported.
TEST_F(BulkProperties, TheNegativeFe2O3OfAGasOfH2SIsKept) {
  c.MassLiq(1) = 90.0;
  c.MassGas(1) = 10.0;
  c.MassSolid(1) = 0.0;
  c.RhoGas(1) = 5.0;
  c.LiqOxide(1, kFe2O3) = 0.0;
  c.LiqOxide(1, kSiO2) += kBasalt[3];
  c.GasCompMass(1, 3) = 100.0;
  UpdateBulk(m, 1, 1);
  EXPECT_EQ(tm.host.eventLog, "");
  const double n = 10.0 / 34.0728;  // mol of H2S
  EXPECT_NEAR(c.BulkOxide(1, kFe2O3), -n * 159.6922, 1e-9);
  EXPECT_NEAR(c.BulkOxide(1, kFeO), 0.9 * kBasalt[5] + 2.0 * n * 71.8464, 1e-9);
  EXPECT_NEAR(c.BulkOxide(1, kH2O), 0.9 * kBasalt[12] + n * 18.0152, 1e-9);
  EXPECT_NEAR(c.BulkOxide(1, kS), n * 32.057, 1e-9);
  double sum = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) sum += c.BulkOxide(1, k);
  EXPECT_NEAR(sum, 100.0, 1e-9);

  c.LiqOxide(1, kFe2O3) = -1.0;  // beyond its sulfur
  c.LiqOxide(1, kSiO2) += 1.0;
  UpdateBulk(m, 1, 1);
  EXPECT_NEAR(c.BulkOxide(1, kFe2O3), -n * 159.6922 - 0.9, 1e-9);
  EXPECT_EQ(tm.host.eventLog, "\r\nN: 1: Negative Fe2O3  kept in subroutine UpdateBulk.");
}

TEST_F(BulkProperties, AStopAfterANegativeOxideEndsTheCall) {
  Liquid(1, 100.0);
  Liquid(2, 100.0);
  c.LiqOxide(1, kCaO) = -1.0;
  m.flags.AbortRun = true;
  UpdateBulk(m, 1, 2);
  EXPECT_EQ(c.BulkOxide(1, kCaO), -1.0);
  EXPECT_EQ(c.FLiq(2), 0.0);  // the next node is not reached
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

// Every gas species of the full gas model, 100 g of it booked as oxides,
// against its moles written in oxides through the phase table's end-member
// stoichiometry in liquid components, each component by its formula:
// MgCr2O4 = MgO + Cr2O3, Fe2SiO4 = 2 FeO + SiO2, FeS = 3 FeO - Fe2O3 + S
// (one Fe, no oxygen), and so on. The minimiser holds each species by that
// stoichiometry, so the booked gas is its gas.
TEST_F(BulkProperties, EveryGasSpeciesIsBookedByThePhaseTablesStoichiometry) {
  enum { SiO2 = 1, TiO2, Al2O3, Fe2O3, Cr2O3, FeO, MnO, MgO, CaO, Na2O, K2O, P2O5, H2O, CO2, S };
  // Oxide moles per mole of liquid component 1..15.
  const std::vector<std::vector<std::pair<int, double>>> component = {
      {},
      {{SiO2, 1}},
      {{TiO2, 1}},
      {{Al2O3, 1}},
      {{Fe2O3, 1}},
      {{MgO, 1}, {Cr2O3, 1}},
      {{FeO, 2}, {SiO2, 1}},
      {{MnO, 1}, {SiO2, 0.5}},
      {{MgO, 2}, {SiO2, 1}},
      {{CaO, 1}, {SiO2, 1}},
      {{Na2O, 1}, {SiO2, 1}},
      {{K2O, 0.5}, {Al2O3, 0.5}, {SiO2, 1}},
      {{CaO, 3}, {P2O5, 1}},
      {{H2O, 1}},
      {{CO2, 1}},
      {{FeO, 3}, {Fe2O3, -1}, {S, 1}},
  };
  c.MassGas(1) = 1.0;
  const char* names[] = {"H2O", "CO2", "H2S", "SO2", "CO", "CH4"};
  for (int j = 1; j <= 6; ++j) {
    SCOPED_TRACE(names[j - 1]);
    for (int i = 1; i <= 6; ++i) c.GasCompMass(1, i) = i == j ? 100.0 : 0.0;
    const double n = 100.0 / m.db.phases.EndMemberMW(kGas, j);  // mol
    double expected[16] = {};
    for (int comp = 1; comp <= 15; ++comp)
      for (const auto& [ox, x] : component[static_cast<std::size_t>(comp)])
        expected[ox] += x * m.db.phases.EndMemberStoich(kGas, j, comp) * n;
    const OxideWeights G = GasAsOxides(m.ws, c, 1);
    for (int k = 1; k <= 15; ++k)
      EXPECT_NEAR(G[static_cast<std::size_t>(k)] / m.db.species.OxideMW(k), expected[k], 1e-12) << "oxide " << k;
  }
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
