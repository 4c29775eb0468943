// The closing check of the minimiser: a result whose phases hold negative
// amounts, or whose liquid and solids do not hold the bulk, is a failure
// that is reported and flagged.
#include <cmath>
#include <set>
#include <string>

#include "equilibrium/minimiser.h"
#include "equilibrium/minimiser_step.h"
#include "equilibrium_fixture.h"
#include "phasemodels/liquid_composition.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// Excluded as a user would: nepheline and leucite solid solutions, Mt-Usp,
// Hem-Ilm, ilmenite and the second liquid.
constexpr int kExcluded[] = {8, 9, 12, 13, 17, 38};

// Each report reaches the event-log window on a line of its own.
constexpr const char* kExit = "\r\nAt exit of subroutine MimimizeG.";

class MinimiserClosingTest : public EquilibriumTest {
 protected:
  MinimiserClosingTest() {
    for (int p : kExcluded) m.settings.thermo.Excluded(p) = true;
  }

  // A cold start at fixed T and P of the given oxide weights (normalised
  // unless `normalise` is false).
  void ColdStart(const testing::OxideList& wt, double T, double P, bool normalise = true) {
    testing::SetColdStartAtFixedT(ws, testing::Arr15(wt), normalise);
    m.flags.ErrorFlag = false;
    CalcStablePhases(ws, T, P, false);
  }

  // The whole result by hand: every phase amount, and the liquid plus the
  // end-members of nonzero fraction against the bulk.
  bool ResultHolds() {
    for (int i = 1; i <= eq.NumStable; ++i) {
      double amount = 0.0;
      ForEachAssemblageEndMember(ws, [&](int p, int, int k) {
        if (p == eq.StablePhase(i)) amount += eq.Nsave(k);
      });
      if (amount < -1e-9) return false;
    }
    for (int c = 1; c <= 15; ++c) {
      double held = eq.Nsave(c);
      if (held < 0.0) return false;
      ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
        if (ws.phase.PhaseX(p, j) != 0.0) held += ws.db.phases.EndMemberStoich(p, j, c) * eq.Nsave(k);
      });
      if (std::abs(held - eq.BulkMoles(c)) > 1e-9) return false;
    }
    return true;
  }

  // Either the call failed with one of the closing reports, or it found a
  // result that holds.
  void ExpectFlaggedOrHolding(const std::string& where) {
    if (m.flags.ErrorFlag) {
      EXPECT_NE(Log().find(kExit), std::string::npos) << where << "\n" << Log();
    } else {
      EXPECT_TRUE(ResultHolds()) << where;
      EXPECT_EQ(Log(), "") << where;
    }
  }

  // The variable of end-member j of phase p in the result, 0 for none.
  int VariableOf(int phase, int member) {
    int at = 0;
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      if (p == phase && j == member) at = k;
    });
    return at;
  }

  EquilibriumState& eq = ws.eq;
};

// Two bulk compositions (wt%, SiO2 .. S) for which the minimiser used to
// return a result with ErrorFlag clear that held negative phase amounts
// (perovskite; the low-Ca pyroxene at the "components not found" affinity)
// and missed the bulk by up to 0.45 mol of the SiO2 component.
TEST_F(MinimiserClosingTest, CompositionsThatMissedTheirBulkAreFlaggedOrHoldIt) {
  struct Case {
    testing::OxideList wt;
    double T, P;
  };
  const Case cases[] = {
      {{50.41, 1.54, 14.95, 1.53162, 0.0, 8.69183, 0.173, 7.69, 11.35, 2.76, 0.144, 0.169, 0.0, 0.0, 0.0},
       1320.0,
       1.0},
      {{43.1427, 2.22536, 12.2819, 3.25263, 0.0240509, 13.1961, 0.242091, 6.12793, 9.18138, 2.40106, 0.399819,
        0.335596, 4.20606, 0.0, 0.0},
       1306.26,
       14.652},
  };
  for (const Case& c : cases) {
    tm.host.eventLog.clear();
    ColdStart(c.wt, c.T, c.P);
    ExpectFlaggedOrHolding(std::to_string(c.T) + " K");
  }
}

// The dry basalt of the column tests with 0.2 wt% S, cold-started at 1225 C
// and 1 kbar: the steps once ended on anhydrite alone, which then left, and
// the closing took the liquid of that last point (the bulk less the
// anhydrite's CaSO4, a negative Fe2O3) for the all-liquid result: flagged
// with no word. The result is an equilibrium (spinel and sulfide liquid
// beside the liquid once the sulfide liquid's steps are scaled to its
// amount): the bulk held, every phase present at zero affinity and every
// phase left out at a positive one.
TEST_F(MinimiserClosingTest, TheDrySulfurBasaltAt1225CEndsAtAnEquilibrium) {
  testing::OxideList wt = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.0, 0.0, 0.2};
  for (bool normalised : {true, false}) {
    tm.host.eventLog.clear();
    ColdStart(wt, 1498.15, 1000.0, normalised);
    const char* where = normalised ? "normalised" : "as typed";
    ASSERT_FALSE(m.flags.ErrorFlag) << where << "\n" << Log();
    EXPECT_TRUE(ResultHolds()) << where;
    std::set<int> present;
    for (int i = 1; i <= eq.NumStable; ++i) present.insert(eq.StablePhase(i));
    for (int ph = 1; ph <= 38; ++ph) {
      if (m.settings.thermo.Excluded(ph)) continue;
      if (present.count(ph))
        EXPECT_LT(std::abs(ws.phase.PhaseAffinity(ph)), 0.01) << where << ", phase " << ph << " present";
      else
        EXPECT_GT(ws.phase.PhaseAffinity(ph), 0.0) << where << ", phase " << ph;
    }
  }
}

// The check on a doctored result of a basalt that converged: rounding passes,
// a negative phase or a missing amount of a component does not.
TEST_F(MinimiserClosingTest, CheckOfAResult) {
  ColdStart(testing::kBasalt, 1473.15, 5000.0);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  ASSERT_GE(eq.NumStable, 1);
  ASSERT_TRUE(ResultHolds());
  EXPECT_TRUE(CheckMinimiserResult(ws));
  EXPECT_FALSE(m.flags.ErrorFlag);
  const EquilibriumState good = eq;

  // Within rounding: 1e-12 of the call's matter, some 1.5 mol in 100 g.
  eq.SolidMoles(3) += 5e-13;
  EXPECT_TRUE(CheckMinimiserResult(ws));

  // 1e-10 mol of the MgCr2O4 component missed: beyond rounding, though an
  // absolute rounding of 1e-9 mol would hide 1 % of a node's chromium held
  // at 1e-7 mol.
  eq = good;
  eq.SolidMoles(5) += 1e-10;
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nBulk composition not held in computation: " + ws.db.species.LiqComponentName(5) +
                       " off by 1.00E-10 mol!" + kExit);
  tm.host.eventLog.clear();
  m.flags.ErrorFlag = false;

  // The bulk missed by 1e-6 mol of one component (the liquid's Al2O3).
  eq = good;
  eq.Nsave(3) -= 1e-6;
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nBulk composition not held in computation: " + ws.db.species.LiqComponentName(3) +
                       " off by -1.00E-06 mol!" + kExit);

  // A phase below zero: all its end-members moved into the negative, the
  // bulk kept by the liquid.
  eq = good;
  tm.host.eventLog.clear();
  m.flags.ErrorFlag = false;
  const int p = eq.StablePhase(1);
  const int n = NumEndMembers(ws, p);
  for (int j = 1; j <= n; ++j) eq.Nsave(VariableOf(p, j)) = -0.01;
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_TRUE(m.flags.ErrorFlag);
  std::string name = ws.db.phases.PhaseName(p);
  while (name.back() == ' ') name.pop_back();
  EXPECT_EQ(Log(), "\r\nNegative amount of phase " + name + " found in computation!" + kExit);

  // A negative liquid component keeps its own report.
  eq = good;
  tm.host.eventLog.clear();
  eq.Nsave(7) = -1e-12;
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_EQ(Log(), std::string("\r\nNegative liquid component found in computation!") + kExit);
}

// The amounts of a result a hair below zero: a liquid component at
// -1e-13 mol, within the rounding of the result (1e-12 of the matter the
// call holds), is set to 0 and the result passes; a species of the gas
// below zero by more (the -2.5e-4 mol of H2O of a gas formed beside CO2) is
// a failure, though the gas as a whole holds a positive amount; so is a
// liquid component below the rounding (-1.6e-11 mol of MgCr2O4, which an
// absolute rounding of 1e-9 mol cleared unseen).
TEST_F(MinimiserClosingTest, RoundingNegativesClearedLargerOnesFlagged) {
  testing::OxideList wt = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 2.0, 0.5, 0.0};
  ColdStart(wt, 1480.85, 1000.0);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  const int h2o = VariableOf(29, 1), co2 = VariableOf(29, 2);
  ASSERT_GT(h2o, 0) << "no gas";
  ASSERT_TRUE(ResultHolds());
  const EquilibriumState good = eq;

  // The liquid's MgCr2O4 at -1e-13 mol, the solids holding the rest.
  eq.SolidMoles(5) += eq.Nsave(5) + 1e-13;
  eq.Nsave(5) = -1e-13;
  ClearRoundingNegatives(ws);
  EXPECT_EQ(eq.Nsave(5), 0.0);
  EXPECT_TRUE(CheckMinimiserResult(ws)) << Log();
  EXPECT_FALSE(m.flags.ErrorFlag);

  // The gas's H2O at -2.5e-4 mol (the gas still holding a positive amount
  // by its CO2), the liquid holding the rest of the bulk's H2O.
  eq = good;
  ASSERT_GT(eq.Nsave(co2), 2.5e-4);
  eq.Nsave(13) += eq.Nsave(h2o) + 2.5e-4;
  eq.Nsave(h2o) = -2.5e-4;
  ClearRoundingNegatives(ws);
  EXPECT_EQ(eq.Nsave(h2o), -2.5e-4);
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Log(), "\r\nNegative amount of H2O in phase Gas found in computation!" + std::string(kExit));

  // A liquid component below the rounding stays negative and fails.
  eq = good;
  tm.host.eventLog.clear();
  m.flags.ErrorFlag = false;
  eq.SolidMoles(5) += eq.Nsave(5) + 1.6e-11;
  eq.Nsave(5) = -1.6e-11;
  ClearRoundingNegatives(ws);
  EXPECT_EQ(eq.Nsave(5), -1.6e-11);
  EXPECT_FALSE(CheckMinimiserResult(ws));
  EXPECT_EQ(Log(), std::string("\r\nNegative liquid component found in computation!") + kExit);
}

// The closing evaluation's fractions against the last step's balance: an
// end-member of the balance whose fraction the closing finds 0 gave the
// result an amount outside the solids (the eight-component pyroxene's
// end-member 1 held -3.2e-4 mol at fraction 0 and the check found SiO2 off by
// 1.6e-4 mol). It returns its amount to the liquid; one that was outside the
// balance keeps none; the liquid alone changes, by the end-member's formula.
TEST_F(MinimiserClosingTest, EndMemberOfFractionZeroHoldsNoAmount) {
  ColdStart(testing::kBasalt, 1473.15, 5000.0);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  int phase = 0;
  for (int i = 1; i <= eq.NumStable && phase == 0; ++i)
    if (NumEndMembers(ws, eq.StablePhase(i)) >= 2) phase = eq.StablePhase(i);
  ASSERT_NE(phase, 0);
  const int k1 = VariableOf(phase, 1), k2 = VariableOf(phase, 2);
  ASSERT_TRUE(ws.gmin.Active(k1) && ws.gmin.Active(k2));
  ASSERT_NE(eq.Nsave(k1), 0.0);
  const EquilibriumState good = eq;
  const double amount = eq.Nsave(k1);

  // Nothing to do in a result that agrees.
  EXPECT_FALSE(ReleaseVanishedEndMembers(ws));
  for (int k = 1; k <= 60; ++k) EXPECT_EQ(eq.Nsave(k), good.Nsave(k)) << k;

  // End-member 1 found at fraction 0: the liquid takes its formula times its
  // amount, and the result holds the bulk.
  const double x1 = ws.phase.PhaseX(phase, 1);
  ws.phase.PhaseX(phase, 1) = 0.0;
  EXPECT_TRUE(ReleaseVanishedEndMembers(ws));
  EXPECT_EQ(eq.Nsave(k1), 0.0);
  for (int c = 1; c <= 15; ++c)
    EXPECT_NEAR(eq.Nsave(c), good.Nsave(c) + ws.db.phases.EndMemberStoich(phase, 1, c) * amount, 1e-15) << c;
  EXPECT_TRUE(ResultHolds());

  // An end-member outside the last balance (inactive) holding a stale
  // amount: it keeps none, the liquid is left as it was.
  eq = good;
  ws.phase.PhaseX(phase, 1) = x1;
  ws.gmin.Active(k2) = 0;
  EXPECT_FALSE(ReleaseVanishedEndMembers(ws));
  EXPECT_EQ(eq.Nsave(k2), 0.0);
  for (int c = 1; c <= 15; ++c) EXPECT_EQ(eq.Nsave(c), good.Nsave(c)) << c;
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The bottom node of a settled wet basalt column (1 wt% H2O) that the 1200 C
// infiltrant reaches pass after pass while the node cools to 1196 C: spinel
// settles into it until its bulk, written in the liquid's components, needs
// a negative SiO2 (MgAl2O4 = Mg2SiO4 / 2 + Al2O3 - SiO2 / 2). It is still a
// bulk that liquid and spinel hold together. Solved at its entropy from its
// own liquid and spinel, as a pass solves it, the result holds the bulk with
// a positive liquid, every phase present at zero affinity and every phase
// left out at a positive one; solved again at the temperature found, from
// the same start, it ends at the same amounts.
TEST_F(MinimiserClosingTest, ASpinelRichNodeWithANegativeSiO2ComponentIsSolved) {
  const double bulk[15] = {-0.0037803023161888907, 0.1221425286962157,   0.20638066439526578,
                           0.060887678664550082,   0.0059513461281849606, 0.063774732137654555,
                           0.0011612330206167178,  0.22169639456215984,  0.09351009224192125,
                           0.02032708980935069,    0.0030864874220972141, 0.00051205712305138484,
                           0.014715804281938921,   0.0,                  0.0};
  const double liquid[15] = {0.21037599965244641,    0.006311221345589535,  0.068502381583228272,
                             0.0021363522938333684,  6.1253940463329437e-06, 0.027777410206859806,
                             0.0011612799890717348,  0.043548805215197134,  0.093513874449697956,
                             0.020327911980255572,   0.0030866122614215097, 0.00051207783425363525,
                             0.014715204392660221,   0.0,                   0.0};
  const double spinel[8] = {0.10399899909035318,  0.0014607121340450551, 0.011111153097690493,
                            0.014434943106077514, 0.033876624645321395,  0.10471699863575255,
                            0.044314321430575891, 0.0044842897278962153};
  const double P = 1000.4842216268977, targetS = 252.85333760722276;
  auto start = [&](bool fixedS) {
    eq.Nsave.Fill(0.0);
    eq.StablePhase.Fill(0);
    for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = bulk[k - 1];
    for (int k = 1; k <= 15; ++k) eq.Nsave(k) = liquid[k - 1];
    for (int j = 1; j <= 8; ++j) eq.Nsave(15 + j) = spinel[j - 1];
    eq.NumStable = 1;
    eq.StablePhase(1) = 7;
    eq.SysMass = 100.0;
    eq.TargetS = targetS;
    eq.HoldTP = !fixedS;
    eq.FixedSMode = fixedS;
    m.flags.ErrorFlag = false;
  };
  auto expectEquilibrium = [&](const char* where) {
    ASSERT_FALSE(m.flags.ErrorFlag) << where << "\n" << Log();
    EXPECT_TRUE(ResultHolds()) << where;
    std::set<int> present;
    for (int i = 1; i <= eq.NumStable; ++i) present.insert(eq.StablePhase(i));
    EXPECT_TRUE(present.count(7)) << where << ": spinel";
    for (int ph = 1; ph <= 38; ++ph) {
      if (m.settings.thermo.Excluded(ph)) continue;
      if (present.count(ph))
        EXPECT_LT(std::abs(ws.phase.PhaseAffinity(ph)), 0.05) << where << ", phase " << ph << " present";
      else
        EXPECT_GT(ws.phase.PhaseAffinity(ph), 0.0) << where << ", phase " << ph;
    }
  };

  start(true);
  double T = 1469.4520013549791;
  CalcStablePhases(ws, T, P, false);
  expectEquilibrium("at its entropy");
  // The node cooled by about 1 K a pass near 1196 C: the result lies near.
  EXPECT_NEAR(T, 1469.5, 3.0);
  EXPECT_NEAR(eq.TargetS, targetS, 1e-6);
  const Array1<double> found = eq.Nsave;
  const std::set<int> phases(&eq.StablePhase(1), &eq.StablePhase(1) + eq.NumStable);

  tm.host.eventLog.clear();
  start(false);
  double sameT = T;
  CalcStablePhases(ws, sameT, P, false);
  expectEquilibrium("at its temperature");
  EXPECT_EQ(std::set<int>(&eq.StablePhase(1), &eq.StablePhase(1) + eq.NumStable), phases);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(eq.Nsave(k), found(k), 5e-9) << "liquid component " << k;
}

}  // namespace
}  // namespace zelvane
