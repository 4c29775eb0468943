// Booking a minimisation result into a node.
#include "driver/phase_booking.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "database/database.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

using testing::TestModel;

constexpr int kOlivine = 1, kPlagioclase = 2, kSpinel = 7, kGas = 29, kLiquid2 = 38;

class PhaseBooking : public ::testing::Test {
 protected:
  PhaseBooking() {
    LoadDatabase(m);
    m.col.NumNodes = 3;
    m.col.NodeSpacing = 10.0;
    DimensionArrays(m);
    for (int n = 1; n <= 3; ++n) m.col.FLiq(n) = 0.4;
  }

  // A result: the liquid moles 1..15 = 0.01 each, then the listed phases
  // with their end-member moles (missing end-members 0); SolidMoles holds
  // the phases' liquid components, the gas's among them, as the minimiser
  // leaves them.
  void SetResult(const std::vector<std::pair<int, std::vector<double>>>& phases) {
    eq.Nsave.Fill(0.0);
    eq.StablePhase.Fill(0);
    eq.SolidMoles.Fill(0.0);
    for (int c = 1; c <= 15; ++c) eq.Nsave(c) = 0.01;
    int k = 15;
    eq.NumStable = 0;
    for (const auto& [p, moles] : phases) {
      eq.StablePhase(++eq.NumStable) = p;
      const int n = p == kLiquid2 ? 15 : NumEndMembers(ws, p);
      for (int j = 1; j <= n; ++j) {
        eq.Nsave(k + j) = j <= static_cast<int>(moles.size()) ? moles[static_cast<std::size_t>(j - 1)] : 0.0;
        for (int c = 1; c <= 15; ++c)
          eq.SolidMoles(c) += m.db.phases.EndMemberStoich(p, j, c) * eq.Nsave(k + j);
      }
      k += n;
    }
  }
  // The liquid components of phase p's end-member moles.
  double Components(int p, const std::vector<double>& moles, int c) const {
    double s = 0.0;
    for (std::size_t j = 0; j < moles.size(); ++j)
      s += m.db.phases.EndMemberStoich(p, static_cast<int>(j) + 1, c) * moles[j];
    return s;
  }
  // The mass of phase p for the given end-member moles.
  double Mass(int p, const std::vector<double>& moles) const {
    double s = 0.0;
    for (std::size_t j = 0; j < moles.size(); ++j)
      s += m.db.phases.EndMemberMW(p, static_cast<int>(j) + 1) * moles[j];
    return s;
  }

  TestModel tm;
  Model& m = tm.model;
  Workspace& ws = m.ws;
  EquilibriumState& eq = m.ws.eq;
  ColumnState& c = m.col;
};

TEST_F(PhaseBooking, AnAllLiquidNodeOnlyLosesItsPhases) {
  c.FLiq(2) = 1.0;
  for (int s = 1; s <= 10; ++s) c.PhaseMass(2, s) = s;
  c.PhaseComp(2, 1) = 88.0;
  c.GasCompMass(2, 1) = 100.0;
  c.MassGas(2) = 3.0;
  c.SGas(2) = 4.0;
  c.RhoGas(2) = 5.0;
  c.PhaseOrder(1) = kPlagioclase;
  SetResult({{kOlivine, {0.1, 0.1}}});
  const Array1<double> nsave = eq.Nsave;
  UpdatePhases(m, 2);
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(c.PhaseMass(2, s), 0.0);
  EXPECT_EQ(c.PhaseComp(2, 1), 0.0);
  EXPECT_EQ(c.GasCompMass(2, 1), 0.0);
  EXPECT_EQ(c.MassGas(2), 3.0);
  EXPECT_EQ(c.SGas(2), 4.0);
  EXPECT_EQ(c.RhoGas(2), 5.0);
  EXPECT_EQ(c.PhaseOrder(1), kPlagioclase);
  EXPECT_EQ(c.PhaseOrder(2), 0);
  EXPECT_EQ(eq.Nsave, nsave);
}

TEST_F(PhaseBooking, PhasesKeepTheSlotOfTheirFirstAppearance) {
  const std::vector<double> ol = {0.2, 0.1}, pl = {0.05, 0.1}, sp = {0.01, 0.0, 0.0, 0.02};
  // First node: olivine, plagioclase and gas (which takes no slot).
  SetResult({{kOlivine, ol}, {kPlagioclase, pl}, {kGas, {0.01}}});
  UpdatePhases(m, 1);
  EXPECT_EQ(c.PhaseOrder(1), kOlivine);
  EXPECT_EQ(c.PhaseOrder(2), kPlagioclase);
  EXPECT_EQ(c.PhaseOrder(3), 0);
  EXPECT_NEAR(c.PhaseMass(1, 1), Mass(kOlivine, ol), 1e-12);
  EXPECT_NEAR(c.PhaseMass(1, 2), Mass(kOlivine, ol) + Mass(kPlagioclase, pl), 1e-12);
  for (int s = 3; s <= 10; ++s) EXPECT_EQ(c.PhaseMass(1, s), c.PhaseMass(1, 2));
  EXPECT_NEAR(SlotMass(c, 1, 2), Mass(kPlagioclase, pl), 1e-12);
  EXPECT_NEAR(eq.PhaseWt(kOlivine), Mass(kOlivine, ol), 1e-12);
  EXPECT_EQ(eq.PhaseWt(kGas), 0.0);

  // A later node: plagioclase in its slot, spinel in the next free one.
  SetResult({{kPlagioclase, pl}, {kSpinel, sp}});
  UpdatePhases(m, 2);
  EXPECT_EQ(c.PhaseOrder(3), kSpinel);
  EXPECT_EQ(c.PhaseMass(2, 1), 0.0);
  EXPECT_NEAR(c.PhaseMass(2, 2), Mass(kPlagioclase, pl), 1e-12);
  EXPECT_NEAR(c.PhaseMass(2, 10), Mass(kPlagioclase, pl) + Mass(kSpinel, sp), 1e-12);
  EXPECT_NEAR(eq.PhaseWt(kOlivine), 0.0, 0.0);  // cleared for every booking
  EXPECT_EQ(tm.host.eventLog, "");
}

TEST_F(PhaseBooking, CompositionIndices) {
  // Olivine 3:1 gives 75; a plagioclase of 0.0001 mol in all stays 0; spinel
  // cmt 1, mgcmt 1, spn 2, hrcn 0 gives (1 + 1) / (1 + 1 + 2) = 50 whatever usp and mt hold.
  SetResult(
      {{kOlivine, {0.3, 0.1}}, {kPlagioclase, {0.00005, 0.00005}}, {kSpinel, {2, 1, 3, 4, 0, 0, 0, 1}}});
  UpdatePhases(m, 1);
  EXPECT_DOUBLE_EQ(c.PhaseComp(1, kOlivine), 75.0);
  EXPECT_EQ(c.PhaseComp(1, kPlagioclase), 0.0);
  EXPECT_DOUBLE_EQ(c.PhaseComp(1, kSpinel), 50.0);
  for (int p : {3, 4, 5, 6, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(c.PhaseComp(1, p), 0.0) << p;
}

TEST_F(PhaseBooking, ASpinelWithoutCrOrAlKeepsTheRestOfTheNode) {
  // usp and mt only: the spinel quotient has no divisor, so only it is skipped.
  SetResult({{kSpinel, {0, 0, 0.1, 0.3}}, {kOlivine, {0.2}}, {kGas, {0.01, 0.02}}});
  ws.phase.PhaseV(kGas, 1) = 5.0;
  UpdatePhases(m, 1);
  EXPECT_EQ(c.PhaseComp(1, kSpinel), 0.0);
  EXPECT_DOUBLE_EQ(c.PhaseComp(1, kOlivine), 100.0);
  EXPECT_NEAR(c.PhaseMass(1, 2), Mass(kSpinel, {0, 0, 0.1, 0.3}) + Mass(kOlivine, {0.2}), 1e-12);
  EXPECT_GT(c.MassGas(1), 0.0);
  EXPECT_EQ(tm.host.eventLog, "");
}

TEST_F(PhaseBooking, TheGasIsBookedAndTakenOutOfTheSolids) {
  const double mwH2O = m.db.phases.EndMemberMW(kGas, 1), mwCO2 = m.db.phases.EndMemberMW(kGas, 2);
  const double nH2O = 1.0 / mwH2O, nCO2 = 1.0 / mwCO2;  // one gram each
  SetResult({{kOlivine, {0.2, 0.1}}, {kGas, {nH2O, nCO2, 0.0}}});
  ws.phase.PhaseS(kGas, 1) = 200.0;
  ws.phase.PhaseS(kGas, 2) = 300.0;
  ws.phase.PhaseV(kGas, 1) = 2000.0;
  ws.phase.PhaseV(kGas, 2) = 4000.0;
  eq.SolidMoles(kH2O) -= 1e-17;  // a rounding residue of the minimiser's sum
  UpdatePhases(m, 2);
  EXPECT_DOUBLE_EQ(c.GasCompMass(2, 1), 50.0);
  EXPECT_DOUBLE_EQ(c.GasCompMass(2, 2), 50.0);
  EXPECT_EQ(c.GasCompMass(2, 3), 0.0);
  EXPECT_DOUBLE_EQ(c.MassGas(2), 2.0);
  EXPECT_DOUBLE_EQ(c.SGas(2), (200.0 * nH2O + 300.0 * nCO2) / 2.0);
  EXPECT_DOUBLE_EQ(c.RhoGas(2), 2.0 / (2000.0 * nH2O + 4000.0 * nCO2));
  // The olivine's own components are left; what the gas held is gone, its
  // rounding residue cleared.
  EXPECT_EQ(eq.SolidMoles(kH2O), 0.0);
  EXPECT_NEAR(eq.SolidMoles(kCO2), 0.0, 1e-17);
  for (int k = 1; k <= 15; ++k) {
    if (k == kH2O || k == kCO2) continue;
    EXPECT_NEAR(eq.SolidMoles(k), Components(kOlivine, {0.2, 0.1}, k), 1e-15) << k;
  }
  EXPECT_EQ(tm.host.eventLog, "");
  // The gas positions of the solution vector are emptied, the olivine's kept.
  const int first = 15 + NumEndMembers(ws, kOlivine);
  for (int j = 1; j <= NumEndMembers(ws, kGas); ++j) EXPECT_EQ(eq.Nsave(first + j), 0.0);
  EXPECT_EQ(eq.Nsave(16), 0.2);
}

// A result whose gas holds a negative amount of H2O beside its CO2 (the
// liquid then holds more H2O than the node): the gas is its CO2 alone, in
// mass, entropy, volume and components; the negative H2O stays with the
// condensed part, and a node without crystals books it into its liquid,
// which then holds the node's H2O, with its volume and entropy. (Booked
// with the CO2's mass alone but with both species taken off the liquid, the
// node's H2O rose by 0.31 %.) A gas too small to keep stays there whole.
TEST_F(PhaseBooking, ANegativeGasSpeciesOrATooSmallGasStaysWithTheLiquid) {
  struct Case {
    const char* name;
    double h2o, co2;  // mol in the gas
    double minGasMass;
    bool gasBooked;
  };
  for (const Case& k : {Case{"a negative H2O", -2.538e-4, 7.262e-4, 1e-7, true},
                        Case{"a gas too small to keep", 1e-10, 1e-10, 1e-7, false}}) {
    SCOPED_TRACE(k.name);
    tm.host.eventLog.clear();
    SetResult({{kGas, {k.h2o, k.co2, 0.0}}});
    eq.Nsave(kH2O) = 8.0447e-2;  // the liquid's H2O
    eq.SysV = 3.9;
    eq.SysS = 290.0;
    for (int j = 1; j <= 2; ++j) {
      ws.phase.PhaseX(kGas, j) = 0.5;
      ws.phase.PhaseS(kGas, j) = 200.0 + 100.0 * j;
      ws.phase.PhaseV(kGas, j) = 2.0 * j;
    }
    c.FLiq(2) = 0.9;
    UpdatePhases(m, 2, k.minGasMass);
    EXPECT_EQ(tm.host.eventLog, "");
    const double mwCO2 = m.db.phases.EndMemberMW(kGas, 2);
    const int first = 15;  // the gas's positions follow the liquid's
    if (k.gasBooked) {
      EXPECT_DOUBLE_EQ(c.MassGas(2), k.co2 * mwCO2);
      EXPECT_EQ(c.GasCompMass(2, 1), 0.0);
      EXPECT_DOUBLE_EQ(c.GasCompMass(2, 2), 100.0);
      EXPECT_DOUBLE_EQ(c.SGas(2), 400.0 / mwCO2);
      EXPECT_DOUBLE_EQ(c.RhoGas(2), mwCO2 / 4.0);
      EXPECT_EQ(eq.SolidMoles(kCO2), 0.0);
      EXPECT_EQ(eq.SolidMoles(kH2O), k.h2o);  // stays with the condensed part
      EXPECT_EQ(eq.Nsave(first + 1), k.h2o);
      EXPECT_EQ(eq.Nsave(first + 2), 0.0);
    } else {
      EXPECT_EQ(c.MassGas(2), 0.0);
      EXPECT_EQ(c.SGas(2), 0.0);
      EXPECT_EQ(c.RhoGas(2), 1.0);
      EXPECT_EQ(eq.SolidMoles(kH2O), k.h2o);
      EXPECT_EQ(eq.SolidMoles(kCO2), k.co2);
      EXPECT_EQ(eq.Nsave(first + 1), k.h2o);
      EXPECT_EQ(eq.Nsave(first + 2), k.co2);
    }

    Array1<double> liquid(Bounds(1, 15)), solid(Bounds(1, 15));
    BookLiquidAndSolid(m, 2, liquid, solid);
    ASSERT_LT(c.MassSolid(2), 0.0001);
    BookAllLiquid(m, 2, liquid, solid);
    // The liquid holds the node's H2O and CO2 less the booked gas's.
    const double h2o = 8.0447e-2 + k.h2o;
    const double co2 = 0.01 + (k.gasBooked ? 0.0 : k.co2);
    const double mwH2Oox = m.db.species.OxideMW(kH2O), mwCO2ox = m.db.species.OxideMW(kCO2);
    EXPECT_NEAR(c.MassLiq(2) * c.LiqOxide(2, kH2O) / 100.0, h2o * mwH2Oox, 1e-15);
    EXPECT_NEAR(c.MassLiq(2) * c.LiqOxide(2, kCO2) / 100.0, co2 * mwCO2ox, 1e-15);
    // With their volume and entropy.
    const double V = 3.9 + 2.0 * k.h2o + (k.gasBooked ? 0.0 : 4.0 * k.co2);
    const double S = 290.0 + 300.0 * k.h2o + (k.gasBooked ? 0.0 : 400.0 * k.co2);
    EXPECT_NEAR(c.LiqDensity(2), c.MassLiq(2) / V, 1e-12);
    EXPECT_NEAR(c.SLiq(2) * c.MassLiq(2), S, 1e-10);
  }
}

// Spinel written in liquid components holds less than no SiO2: with gas in
// the result its SiO2 stays negative (clearing it would add silica that
// does not exist). A gas that takes more of a component than the solids and
// gas hold is reported, and the entry left as the subtraction gives it.
TEST_F(PhaseBooking, TheSolidsKeepTheirOwnNegativeEntries) {
  const std::vector<double> spinel = {0.05, 0.0, 0.0, 0.02};
  const double silica = Components(kSpinel, spinel, kSiO2);
  ASSERT_LT(silica, 0.0);
  SetResult({{kSpinel, spinel}, {kGas, {0.02, 0.01}}});
  UpdatePhases(m, 1);
  EXPECT_NEAR(eq.SolidMoles(kSiO2), silica, 1e-15);
  EXPECT_NEAR(eq.SolidMoles(kH2O), 0.0, 1e-15);
  EXPECT_EQ(tm.host.eventLog, "");

  SetResult({{kOlivine, {0.2}}, {kGas, {0.02, 0.01}}});
  eq.SolidMoles(kCO2) -= 0.005;
  UpdatePhases(m, 1);
  EXPECT_NEAR(eq.SolidMoles(kCO2), -0.005, 1e-15);
  EXPECT_EQ(tm.host.eventLog,
            "\r\nN: 1: the gas holds 5.00E-03 mol CO2 more than the result's solids; left negative in "
            "UpdatePhases.");
}

TEST_F(PhaseBooking, WithoutGasTheNodeHoldsNone) {
  c.MassGas(1) = 7.0;
  c.SGas(1) = 2.0;
  c.RhoGas(1) = 0.5;
  SetResult({{kOlivine, {0.2, 0.1}}});
  eq.SolidMoles.Fill(0.25);
  UpdatePhases(m, 1);
  EXPECT_EQ(c.MassGas(1), 0.0);
  EXPECT_EQ(c.SGas(1), 0.0);
  EXPECT_EQ(c.RhoGas(1), 1.0);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(eq.SolidMoles(k), 0.25);
}

TEST_F(PhaseBooking, AGasOfNoVolumeKeepsTheUnsetDensity) {
  SetResult({{kGas, {0.01}}, {kOlivine, {0.2}}});
  UpdatePhases(m, 1);  // PhaseV of the gas is 0
  EXPECT_EQ(c.RhoGas(1), 1.0);
  EXPECT_NEAR(c.MassGas(1), 0.01 * m.db.phases.EndMemberMW(kGas, 1), 1e-15);
  EXPECT_DOUBLE_EQ(c.GasCompMass(1, 1), 100.0);
  EXPECT_NEAR(c.PhaseMass(1, 1), Mass(kOlivine, {0.2}), 1e-15);
  EXPECT_EQ(tm.host.eventLog, "");
}

TEST_F(PhaseBooking, EndMemberCountsAreThoseTheMinimiserUsed) {
  // Liquid2 takes 15 positions; a spinel reduced to 5 end-members takes 5.
  ws.phaseSet.ReducedFrom(kSpinel) = m.db.phases.NumEndMembers(kSpinel);
  ws.phaseSet.ReducedCount(kSpinel) = 5;
  SetResult({{kLiquid2, std::vector<double>(15, 0.3)},
             {kSpinel, {0.01, 0.01, 0.01, 0.01, 0.01}},
             {kOlivine, {0.2, 0.1}}});
  EXPECT_EQ(eq.Nsave(15 + 15 + 5 + 1), 0.2);
  UpdatePhases(m, 1);
  EXPECT_NEAR(eq.PhaseWt(kOlivine), Mass(kOlivine, {0.2, 0.1}), 1e-12);
  EXPECT_NEAR(eq.PhaseWt(kSpinel), Mass(kSpinel, {0.01, 0.01, 0.01, 0.01, 0.01}), 1e-12);
  EXPECT_EQ(eq.PhaseWt(kLiquid2), 0.0);
  EXPECT_EQ(c.PhaseOrder(1), kLiquid2);  // a slot with no mass
  EXPECT_EQ(c.PhaseMass(1, 1), 0.0);
}

TEST_F(PhaseBooking, AnEleventhPhaseIsReportedOnceUntilTheSlotsAreEmptied) {
  // Eleven phases of one end-member each.
  std::vector<std::pair<int, std::vector<double>>> phases;
  for (int p = 14; p <= 37 && phases.size() < 11; ++p)
    if (p != kGas && NumEndMembers(ws, p) == 1) phases.push_back({p, {0.001 * p}});
  ASSERT_EQ(phases.size(), 11u);
  const int eleventh = phases.back().first;
  SetResult(phases);
  UpdatePhases(m, 1);
  for (int s = 1; s <= 10; ++s) EXPECT_EQ(c.PhaseOrder(s), phases[static_cast<std::size_t>(s - 1)].first);
  double booked = 0.0;
  for (std::size_t i = 0; i < 10; ++i) booked += Mass(phases[i].first, phases[i].second);
  EXPECT_NEAR(c.PhaseMass(1, 10), booked, 1e-12);
  const std::string report = "N: 1: no free phase slot for " + [&] {
    std::string name = m.db.phases.PhaseName(eleventh);
    return name.substr(0, name.find_last_not_of(' ') + 1);
  }() + "; its mass is not booked in UpdatePhases (all 10 slots are taken).";
  EXPECT_EQ(tm.host.eventLog, "\r\n" + report);

  UpdatePhases(m, 2);  // again: not reported a second time
  EXPECT_EQ(tm.host.eventLog, "\r\n" + report);

  c.PhaseOrder.Fill(0);  // a new initial state empties the table
  UpdatePhases(m, 3);
  EXPECT_EQ(tm.host.eventLog, "\r\n" + report + "\r\n" + std::string(report).replace(3, 1, "3"));
}

TEST_F(PhaseBooking, AGasSpeciesWithoutAColumnCannotBeBooked) {
  // Arrays sized for the simple gas (3 species), the full gas model chosen since.
  ASSERT_EQ(c.GasCompMass.Upper(2), 3);
  m.db.phases.NumEndMembers(kGas) = 6;
  SetResult({{kOlivine, {0.2}}, {kGas, {0.01, 0.0, 0.0, 0.0, 0.0, 0.0}}});
  UpdatePhases(m, 1);  // the species beyond the columns hold nothing: booked
  EXPECT_DOUBLE_EQ(c.GasCompMass(1, 1), 100.0);
  EXPECT_EQ(tm.host.eventLog, "");
  SetResult({{kOlivine, {0.2}}, {kGas, {0.01, 0.0, 0.0, 0.0, 0.02, 0.0}}});
  UpdatePhases(m, 1);  // CO cannot be kept: the booking fails with a report
  EXPECT_EQ(tm.host.eventLog, "\r\nSubscript out of range error in subroutine UpdatePhases.");
}

TEST_F(PhaseBooking, ARunTimeErrorIsReportedAndEndsTheBooking) {
  // An assemblage that needs more positions than the solution vector holds:
  // three second liquids fill it, the olivine after them lies beyond.
  SetResult({{kOlivine, {0.1}}});
  eq.NumStable = 4;
  for (int i = 1; i <= 3; ++i) eq.StablePhase(i) = kLiquid2;
  eq.StablePhase(4) = kOlivine;
  UpdatePhases(m, 1);
  EXPECT_EQ(tm.host.eventLog, "\r\nSubscript out of range error in subroutine UpdatePhases.");
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(tm.host.questions.size(), 0u);
}

}  // namespace
}  // namespace zelvane
