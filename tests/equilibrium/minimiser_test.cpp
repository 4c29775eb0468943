// Whole minimisations of a basalt with the built-in database.
#include "equilibrium/minimiser.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "equilibrium/minimiser_step.h"
#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/standard_state.h"
#include "state/active_phase_set.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// A basalt (wt%): SiO2 .. S.
constexpr double kBasalt[15] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};

// Excluded: nepheline and leucite solid solutions (always), Mt-Usp beside
// the spinel, Hem-Ilm and ilmenite beside the rhombohedral oxide, and the
// second liquid, so that the assemblages are those of the solids (the liquid
// model puts a ferric second liquid below this basalt's tangent plane; the
// first start's phase set is followed in its own test).
constexpr int kExcluded[] = {8, 9, 12, 13, 17, 38};

class MinimiserTest : public EquilibriumTest {
 protected:
  MinimiserTest() {
    SetBulk(kBasalt);
    for (int p : kExcluded) m.settings.thermo.Excluded(p) = true;
  }

  // Every phase excluded: the system is liquid at any temperature.
  void OnlyLiquid() {
    for (int p = 1; p <= kNumPhases; ++p) m.settings.thermo.Excluded(p) = true;
  }

  void SetBulk(const double (&wt)[15]) {
    Array1<double> oxides(Bounds(1, 15)), moles(Bounds(1, 15));
    for (int i = 1; i <= 15; ++i) oxides(i) = wt[i - 1];
    NormalizeOxides(ws, oxides);
    OxideMoles(ws, oxides, moles);
    MolesComponents(ws, moles, eq.BulkMoles);
  }

  // A cold start at fixed T and P.
  void ColdStart() {
    eq.NumStable = 0;
    eq.StablePhase.Fill(0);
    eq.Nsave.Fill(0.0);
    for (int i = 1; i <= 15; ++i) eq.Nsave(i) = eq.BulkMoles(i);
  }
  void FixedT() {
    eq.HoldTP = true;
    eq.FixedSMode = false;
  }
  void FixedS(double target) {
    eq.HoldTP = false;
    eq.FixedSMode = true;
    eq.TargetS = target;
  }
  // Minimises from the start in place; T is changed at fixed entropy.
  void Minimise(double& T, double P) {
    m.flags.ErrorFlag = false;
    tm.host.progress.clear();
    CalcStablePhases(ws, T, P, false);
  }

  // The result: solids plus liquid give the bulk, present phases are at
  // equilibrium, no absent phase is supersaturated beyond the entry
  // threshold but the one that left last (a transient swing of its
  // affinity can remove a stable phase; at 1383 K and 5 kbar on the
  // cooling path the low-Ca pyroxene leaves and stays out at -1734 J/mol
  // until the next call).
  void ExpectEquilibrium(const std::string& where, double presentAffinity) {
    ASSERT_FALSE(m.flags.ErrorFlag) << where << "\n" << Log();
    for (int c = 1; c <= 15; ++c)
      EXPECT_NEAR(eq.Nsave(c) + eq.SolidMoles(c), eq.BulkMoles(c), 1e-8) << where << " component " << c;
    for (int p = 1; p <= kNumPhases; ++p) {
      if (m.settings.thermo.Excluded(p)) continue;
      bool present = false;
      for (int i = 1; i <= eq.NumStable; ++i) present = present || eq.StablePhase(i) == p;
      if (present) {
        EXPECT_LT(std::abs(ws.phase.PhaseAffinity(p)), presentAffinity) << where << " phase " << p;
      } else if (p != ws.gmin.LastRemoved) {  // barred from returning within the call
        EXPECT_GE(ws.phase.PhaseAffinity(p), -10.0) << where << " phase " << p;
      }
    }
  }

  std::vector<int> Assemblage() const {
    std::vector<int> a;
    for (int i = 1; i <= eq.NumStable; ++i) a.push_back(eq.StablePhase(i));
    std::sort(a.begin(), a.end());
    return a;
  }

  EquilibriumState& eq = ws.eq;
};

TEST_F(MinimiserTest, AboveTheLiquidusAllIsLiquid) {
  ColdStart();
  FixedT();
  double T = 1673.15;
  Minimise(T, 5000.0);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  EXPECT_EQ(eq.NumStable, 0);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(eq.Nsave(i), eq.BulkMoles(i));
  EXPECT_EQ(eq.SysCp, eq.LiqCp);
  EXPECT_GT(eq.LiqCp, 0.0);
  EXPECT_EQ(T, 1673.15);
  ASSERT_EQ(tm.host.progress.size(), 1u);  // no step, the closing report only
  for (int c = 1; c <= 15; ++c) EXPECT_EQ(eq.SolidMoles(c), 0.0);
}

// Cold starts in the upper part of the crystallisation interval.
TEST_F(MinimiserTest, ColdStartsReachEquilibrium) {
  for (double P : {1.0, 5000.0}) {
    for (double T0 : {1523.15, 1473.15}) {
      ColdStart();
      FixedT();
      double T = T0;
      Minimise(T, P);
      ExpectEquilibrium(std::to_string(T0) + " K, " + std::to_string(P) + " bar", 0.1);
      EXPECT_EQ(T, T0);
    }
  }
}

// Cold starts well inside the crystallisation interval: several phases
// enter far from saturation, and the first steps after an entry aim at
// targets beyond the liquid's floor.
TEST_F(MinimiserTest, ColdStartsBelowTheLiquidusReachEquilibrium) {
  for (double P : {1.0, 5000.0}) {
    for (double T0 : {1373.15, 1323.15}) {
      ColdStart();
      FixedT();
      double T = T0;
      Minimise(T, P);
      ExpectEquilibrium(std::to_string(T0) + " K, " + std::to_string(P) + " bar", 100.0);
      EXPECT_GE(eq.NumStable, 4) << T0 << " K, " << P << " bar";
    }
  }
}

// A node cooling in steps of 5 K, each minimisation warm-started from the
// one before, from above the liquidus to near the solidus: 915 C at 1 bar
// (gas, spinel, plagioclase, olivine, both pyroxenes, whitlockite), 1010 C
// at 5 kbar (spinel, both pyroxenes, plagioclase, apatite). A step ends the
// steps of an assemblage after 5 N steps at the latest, so late in the
// interval the phases are left within a few tens of J/mol of equilibrium,
// inside the band of 100 J/mol in which a phase stays.
TEST_F(MinimiserTest, CoolingInSmallStepsStaysInEquilibrium) {
  struct Path {
    double P, from, to;
    std::vector<int> phases;  // at the end
  };
  const Path paths[] = {{1.0, 1673.15, 1208.15, {1, 2, 4, 5, 7, 24, 29}},
                        {5000.0, 1673.15, 1283.15, {2, 4, 5, 7, 25}}};
  for (const Path& path : paths) {
    ColdStart();
    FixedT();
    for (double T0 = path.from; T0 >= path.to - 1e-9; T0 -= 5.0) {
      double T = T0;
      Minimise(T, path.P);
      ExpectEquilibrium(std::to_string(T0) + " K, " + std::to_string(path.P) + " bar", 100.0);
      if (HasFailure()) return;
    }
    EXPECT_EQ(Assemblage(), path.phases) << path.P;
  }
}

// Every phase but the nepheline and leucite solid solutions: the second
// liquid (which a first start excludes) and the Fe-Ti oxides included. Cooling
// paths from just above the liquidus (spinel first at 1584.6, 1592.0 and
// 1625.8 K with the tests' set) down 200 K in steps of 5 K, each point
// warm-started from the one before. The liquid model puts a ferric liquid
// (Fe2O3 with Fe2SiO4) below the basalt's tangent plane all along: Liquid2
// enters at the first point and stays, at equilibrium with the liquid and
// never at the liquid's own composition.
TEST_F(MinimiserTest, SecondLiquidAllowedFollowsCoolingPaths) {
  for (int p = 1; p <= kNumPhases; ++p) m.settings.thermo.Excluded(p) = p == 8 || p == 9;
  struct Path {
    double P, from;
  };
  for (const Path& path : {Path{1.0, 1585.0}, Path{1000.0, 1595.0}, Path{5000.0, 1630.0}}) {
    ColdStart();
    FixedT();
    int converged = 0, points = 0;
    for (double T0 = path.from; T0 >= path.from - 200.0 - 1e-9; T0 -= 5.0, ++points) {
      const std::string where = std::to_string(T0) + " K, " + std::to_string(path.P) + " bar";
      tm.host.eventLog.clear();
      double T = T0;
      Minimise(T, path.P);
      EXPECT_EQ(Log().find("Invalid procedure call"), std::string::npos) << where << Log();
      if (m.flags.ErrorFlag) continue;
      bool ok = true;
      for (int c = 1; c <= 15; ++c)
        ok = ok && std::abs(eq.Nsave(c) + eq.SolidMoles(c) - eq.BulkMoles(c)) < 1e-8;
      for (int p = 1; p <= kNumPhases; ++p) {
        const double a = ws.phase.PhaseAffinity(p);
        if (InAssemblage(p))
          ok = ok && std::abs(a) < 100.0;
        else if (!m.settings.thermo.Excluded(p) && p != ws.gmin.LastRemoved)
          ok = ok && a >= -10.0;
      }
      converged += ok;
      if (InAssemblage(38)) {
        double d = 0.0;
        for (int i = 1; i <= 15; ++i) d += std::pow(ws.phase.PhaseX(38, i) - ws.liq.XLiq(i), 2);
        EXPECT_GT(d, 0.1) << where;  // the ferric liquid, far from the basalt
      }
    }
    EXPECT_GE(converged, 0.95 * points) << path.P;
  }
}

// A node of a compacting column with Liquid2 allowed, as the pass handed it
// to the minimiser: a warm start with spinel, the ferric second liquid,
// plagioclase and olivine near 1401.6 K and 1000 bar. The high-Ca pyroxene
// enters, and the large steps that follow leave a target with no Liquid2 at
// all (its amounts sum to -0.53 mol) while the current point still holds
// 0.03 mol of it. The test of the second liquid then followed nothing,
// took another liquid (phosphate-rich, 317 and then 643 J/mol above the
// plane, at almost no amount) as Liquid2, and the steps stalled until the
// assemblage fell apart ("Negative liquid component", at fixed T and at
// fixed S). It follows the held liquid from the current point instead.
TEST_F(MinimiserTest, HeldSecondLiquidOutlivesATargetWithoutIt) {
  for (int p = 1; p <= kNumPhases; ++p) m.settings.thermo.Excluded(p) = p == 8 || p == 9;
  constexpr double kT = 1401.5692213613859, kP = 1000.2362013016295, kS = 258.79967252703858;
  constexpr double kBulk[15] = {0.42821190983066659,
                                0.019079818034379099,
                                0.15096407264186479,
                                0.0076955028751072158,
                                0.00033775740644690944,
                                0.060019822154713437,
                                0.0024224032800860182,
                                0.10055525642660758,
                                0.19542615797834365,
                                0.042476698577555122,
                                0.0064383117540576136,
                                0.0010681712206506383,
                                0.011222111840754988,
                                0,
                                0};
  constexpr double kStart[] = {0.39464310185302875,
                               0.013956900690771434,
                               0.12038926138788356,
                               0.0015693602969970265,
                               1.5794765090514182e-05,
                               0.046252187576541683,
                               0.002418684651251537,
                               0.077625154277532429,
                               0.17336871583972738,
                               0.038041865479084266,
                               0.0064469071868294807,
                               0.0010671669639260042,
                               0.011186678741933992,
                               0,
                               0,
                               0.0035047714986018719,
                               7.8462079693559649e-05,
                               0.00047273967089832281,
                               0.00022466374070986145,
                               0.0011423734232712326,
                               0.0044496441423901856,
                               0.00068926241925374582,
                               0.00024071962163858395,
                               0.00016264710422679574,
                               0.00020318691764286551,
                               0.00011573124440911187,
                               0.0051931729872633902,
                               1.8269118327521186e-06,
                               0.0095593215598024535,
                               7.05503389763747e-06,
                               0.0019123596490527445,
                               0.0002535209894024143,
                               0.00055872351448586939,
                               3.8505278127012182e-07,
                               2.4808408477941871e-06,
                               5.0787013457120889e-05,
                               0,
                               0,
                               0.021845997072897638,
                               0.0077781325816198565,
                               0.014456492624385642,
                               0.0030055177309493385};
  auto warmStart = [&] {
    eq.NumStable = 4;
    eq.StablePhase.Fill(0);
    const int phases[] = {7, 38, 2, 1};
    for (int i = 1; i <= 4; ++i) eq.StablePhase(i) = phases[i - 1];
    for (int k = 1; k <= 15; ++k) eq.BulkMoles(k) = kBulk[k - 1];
    eq.Nsave.Fill(0.0);
    for (int k = 1; k <= static_cast<int>(std::size(kStart)); ++k) eq.Nsave(k) = kStart[k - 1];
    eq.SysMass = 100.0;
  };
  for (const bool fixedS : {false, true}) {
    const std::string where = fixedS ? "fixed S" : "fixed T";
    warmStart();
    if (fixedS)
      FixedS(kS);
    else
      FixedT();
    double T = kT;
    Minimise(T, kP);
    ExpectEquilibrium(where, 100.0);
    if (fixedS) {
      EXPECT_NEAR(eq.TargetS, kS, 0.01) << where;
    }
    if (InAssemblage(38)) {
      double d = 0.0;
      for (int i = 1; i <= 15; ++i) d += std::pow(ws.phase.PhaseX(38, i) - ws.liq.XLiq(i), 2);
      EXPECT_GT(d, 1e-4) << where;  // a second liquid, not the liquid itself
    }
  }
}

// A warm start from 5 K above begins with a step, and ends where the cold
// start ends.
TEST_F(MinimiserTest, WarmStartAgreesWithColdStart) {
  for (double P : {1.0, 5000.0}) {
    const double T0 = 1473.15;
    ColdStart();
    FixedT();
    double T = T0 + 5.0;
    Minimise(T, P);
    ASSERT_FALSE(m.flags.ErrorFlag) << Log();
    ASSERT_GT(eq.NumStable, 0);
    T = T0;
    Minimise(T, P);
    ExpectEquilibrium("warm " + std::to_string(P), 0.1);
    ASSERT_FALSE(tm.host.progress.empty());
    EXPECT_EQ(tm.host.progress.front().PassCount, 2);
    const std::vector<int> warm = Assemblage();
    const Array1<double> warmResult = eq.Nsave;

    ColdStart();
    Minimise(T, P);
    ExpectEquilibrium("cold " + std::to_string(P), 0.1);
    EXPECT_EQ(Assemblage(), warm);
    // The steps end on the size of the step, not on the distance to the
    // minimum: the two results differ by up to 2.4e-4 mol.
    for (int i = 1; i <= 15; ++i) EXPECT_NEAR(eq.Nsave(i), warmResult(i), 1e-3) << P << " component " << i;
  }
}

// A fixed-T result fed back as the entropy target returns its temperature.
TEST_F(MinimiserTest, FixedEntropyFindsTheTemperatureOfItsTarget) {
  const double P = 5000.0, T0 = 1473.15;
  ColdStart();
  FixedT();
  double T = T0;
  Minimise(T, P);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  const double target = eq.TargetS;

  FixedS(target);
  T = T0 + 8.0;  // warm, from a little above
  Minimise(T, P);
  ExpectEquilibrium("fixed S", 0.1);
  EXPECT_NEAR(eq.TargetS, target, 1e-4);
  EXPECT_NEAR(T, T0, 0.05);  // found within 0.012 K
}

// Far from the target: steps of at most 10 K within 773.15..2000 K, and
// the call closes after the 14th, flagged as short of its target and told
// why (a liquid alone, so that only the temperature moves).
TEST_F(MinimiserTest, FixedEntropyFarFromTheTarget) {
  OnlyLiquid();
  std::vector<double> temperatures;  // of every evaluation of the standard states
  ws.gibbs = [&temperatures](Workspace& w, double T, double P, double Ps) {
    temperatures.push_back(T);
    Gibbs(w, T, P, Ps);
  };
  for (double T0 : {1500.0, 1995.0, 780.0}) {
    for (double shift : {1e4, -1e4}) {
      ColdStart();
      FixedT();
      double T = T0;
      Minimise(T, 1000.0);
      ASSERT_FALSE(m.flags.ErrorFlag) << Log();
      FixedS(eq.TargetS + shift);
      ColdStart();
      temperatures.clear();
      tm.host.eventLog.clear();
      Minimise(T, 1000.0);
      EXPECT_TRUE(m.flags.ErrorFlag);
      EXPECT_NE(Log().find("Entropy target not reached in computation: off by "), std::string::npos) << Log();
      // The liquid's entropy changes by some 0.15 J/K per K: the target lies
      // some 60,000 K away, beyond the bound the steps head for.
      EXPECT_NE(Log().find(std::string(" J/K; the steps point beyond the temperature bound of ") +
                           (shift > 0.0 ? "2000 K!" : "773.15 K!")),
                std::string::npos)
          << Log();
      EXPECT_GE(T, 773.15);
      EXPECT_LE(T, 2000.0);
      ASSERT_EQ(tm.host.progress.size(), 1u);
      EXPECT_EQ(tm.host.progress.back().StateSteps, 14);
      // The evaluations at the temperature steps; those of the heat
      // capacity at the close differ by 0.1 K.
      double last = T0;
      for (double t : temperatures) {
        if (std::abs(std::abs(t - T) - 0.1) < 1e-9) continue;
        EXPECT_LE(std::abs(t - last), 10.0 + 1e-9) << T0 << " " << shift;
        EXPECT_GE(t, 773.15);
        EXPECT_LE(t, 2000.0);
        last = t;
      }
    }
  }
}

// An all-liquid call takes no step before its first temperature step: the
// iteration starts from the entropy of the liquid at the start temperature
// (from 0 it stopped 20 K short of the target, unflagged). Basalt at 1 kbar,
// target the entropy at 1600 K; from 1560 K a phase appears on the way and
// leaves again, and the steps after it evaluate the bulk as the liquid.
TEST_F(MinimiserTest, AllLiquidAtFixedEntropyHeadsForItsTarget) {
  ColdStart();
  FixedT();
  double T = 1600.0;
  Minimise(T, 1000.0);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  ASSERT_EQ(eq.NumStable, 0);
  const double target = eq.TargetS;
  for (double T0 : {1650.0, 1700.0, 1560.0}) {
    ColdStart();
    FixedS(target);
    T = T0;
    Minimise(T, 1000.0);
    ASSERT_FALSE(m.flags.ErrorFlag) << T0 << "\n" << Log();
    EXPECT_NEAR(eq.TargetS, target, 1e-4) << T0;
    EXPECT_NEAR(T, 1600.0, 1e-3) << T0;
  }
}

// The magma node of a cold dry column: the basalt without H2O left all
// liquid at 1278.41 K and 5 kbar, far below its liquidus, with the phases
// of the example column (nepheline and leucite solid solutions and the
// second liquid excluded). At the liquid's entropy it crystallises and warms
// by more than the 14 steps of 10 K reach: the equilibrium 140 K above the
// start still lies below the target. The call reaches its target, and a
// cold start at fixed T at the temperature it found gives the same entropy,
// assemblage and liquid.
TEST_F(MinimiserTest, UndercooledMagmaReachesItsEntropy) {
  constexpr double kDryBasalt[15] = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0, 0, 0};
  SetBulk(kDryBasalt);
  for (int p : {12, 13, 17}) m.settings.thermo.Excluded(p) = false;
  const double P = 5000.0, T0 = 1278.41;
  // The liquid's entropy at T0, from the liquid model alone.
  LiquidState& liq = ws.liq;
  MoleFractions(ws, eq.BulkMoles, liq.XLiq, 15);
  ASSERT_TRUE(Gibbs(ws, T0, P, P));
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T0, P);
  double target = 0.0;
  for (int k = 1; k <= 15; ++k) target += eq.BulkMoles(k) * liq.LiqS(k);

  // 140 K above the start the equilibrium is still short of the target.
  ColdStart();
  FixedT();
  double T = T0 + 140.0;
  Minimise(T, P);
  ASSERT_FALSE(m.flags.ErrorFlag) << Log();
  EXPECT_LT(eq.TargetS, target - 1.0);

  ColdStart();  // the all-liquid node's warm start
  FixedS(target);
  T = T0;
  Minimise(T, P);
  ExpectEquilibrium("fixed S", 100.0);
  EXPECT_NEAR(eq.TargetS, target, 1e-4);
  EXPECT_GT(T, T0 + 140.0);
  const double found = T;
  const std::vector<int> assemblage = Assemblage();
  Array1<double> liquid(Bounds(1, 15));
  for (int k = 1; k <= 15; ++k) liquid(k) = eq.Nsave(k);

  ColdStart();
  FixedT();
  Minimise(T, P);
  ExpectEquilibrium("cold start at the temperature found", 100.0);
  EXPECT_EQ(T, found);
  EXPECT_NEAR(eq.TargetS, target, 1e-2);
  EXPECT_EQ(Assemblage(), assemblage);
  for (int k = 1; k <= 15; ++k) EXPECT_NEAR(eq.Nsave(k), liquid(k), 1e-5) << "component " << k;
}

TEST_F(MinimiserTest, NoTemperatureStepWithoutATarget) {
  ColdStart();
  FixedS(0.0);
  double T = 1673.15;
  Minimise(T, 1000.0);
  EXPECT_EQ(T, 1673.15);
  for (const ProgressReport& r : tm.host.progress) EXPECT_EQ(r.StateSteps, 0);
}

// Halt at the k-th yield: the call returns within one pass, and never at
// the closing evaluation.
TEST_F(MinimiserTest, AHaltEndsTheCallWithinOnePass) {
  for (long k : {1L, 2L, 3L, 7L, 20L, 41L}) {
    m.flags.AbortRun = false;
    tm.host.yields = 0;
    tm.host.haltAtYield = k;
    ColdStart();
    FixedT();
    double T = 1473.15;
    Minimise(T, 5000.0);
    EXPECT_TRUE(m.flags.AbortRun) << k;
    // After the halt at most the rest of the pass: one step report and the
    // yield at the top of the next pass.
    EXPECT_LE(tm.host.yields, k + 2) << k;
  }
  tm.host.haltAtYield = 0;
  m.flags.AbortRun = false;
}

// What a minimisation leaves: the start of a warm call.
struct Start {
  int numStable;
  Array1<int> stable;
  Array1<double> nsave;
  PhaseState phase;
};

// Warm, cold and fixed-entropy calls along the cooling path of the basalt
// from its liquidus, where spinel crystallises first and takes most of the
// chromium. Each must reach the equilibrium: the state of least G among a
// cold start, a warm start from the state 5 K above and one from 5 K below,
// with G counted at every phase's own composition (its end-member amounts),
// not at the fractions of its saturation state. (The spinel's end-member
// amounts lagged those fractions, chromite and picrochromite at a third of
// theirs: warm and cold results differed by up to 40 % in spinel and 1.7 J,
// a warm start from 5 K below lost the spinel near the liquidus, and a
// fixed-entropy call from an equilibrium with its own entropy ended up to
// 1.6 K low.)
class SpinelPathTest : public MinimiserTest {
 protected:
  Start Save() const { return {eq.NumStable, eq.StablePhase, eq.Nsave, ws.phase}; }
  void Restore(const Start& s) {
    eq.NumStable = s.numStable;
    eq.StablePhase = s.stable;
    eq.Nsave = s.nsave;
    ws.phase = s.phase;
  }
  double Solids() const {
    double n = 0.0;
    ForEachAssemblageEndMember(ws, [&](int, int, int k) { n += eq.Nsave(k); });
    return n;
  }
  // G of the result at T and P: the liquid at its potentials, and each
  // phase of end-member amounts n_j at its own fractions x_j = n_j / n,
  // sum n_j (G0_j + RT ln a_j(x)).
  double OwnCompositionG(double T, double P) {
    double G = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) G += eq.Nsave(k) * ws.liq.MuLiq(k);
    int k = kNumOxides;
    for (int i = 1; i <= eq.NumStable; ++i) {
      const int p = eq.StablePhase(i);
      const int n = NumEndMembers(ws, p);
      Array1<double> x(Bounds(1, kMaxEndMembers)), a(Bounds(1, kMaxEndMembers));
      double amount = 0.0;
      for (int j = 1; j <= n; ++j) amount += eq.Nsave(k + j);
      for (int j = 1; j <= n; ++j) x(j) = eq.Nsave(k + j) / amount;
      int failed = 0;
      if (n > 1) GetActivity(ws, p, T, P, x, n, a, failed);
      EXPECT_EQ(failed, 0);
      for (int j = 1; j <= n; ++j) {
        const double nj = eq.Nsave(k + j);
        if (nj == 0.0) continue;
        const double g0 = ws.ss.SpeciesG(EndMemberSpecies(ws, p, j));
        G += nj * (n > 1 ? g0 + kR * T * std::log(a(j)) : g0);
      }
      k += n;
    }
    return G;
  }

  // The path from the liquidus (the highest whole kelvin at which a cold
  // start holds a phase) down `span` K in 5 K steps.
  void Path(double P, double liquidus, double span) {
    const std::string at = " at " + std::to_string(P) + " bar";
    FixedT();
    double T = liquidus + 1.0;
    ColdStart();
    Minimise(T, P);
    ASSERT_EQ(eq.NumStable, 0) << at;
    const int points = static_cast<int>(span / 5.0) + 1;
    std::vector<double> temps, coldSolids, coldS;
    std::vector<Start> cold;
    for (int i = 0; i < points; ++i) {
      T = liquidus - 5.0 * i;
      ColdStart();
      Minimise(T, P);
      ASSERT_FALSE(m.flags.ErrorFlag) << T << at << "\n" << Log();
      ASSERT_GT(eq.NumStable, 0) << T << at;
      temps.push_back(T);
      coldSolids.push_back(Solids());
      coldS.push_back(eq.TargetS);
      cold.push_back(Save());
    }
    for (int i = 0; i < points; ++i) {
      const std::string where = std::to_string(temps[i]) + " K" + at;
      // The three starts, each at fixed T.
      double G[3], solids[3];
      for (int start = 0; start < 3; ++start) {
        const int from = start == 0 ? i : start == 1 ? i - 1 : i + 1;
        if (from < 0 || from >= points) {
          G[start] = std::numeric_limits<double>::infinity();
          continue;
        }
        Restore(cold[from]);
        if (start == 0) ColdStart();
        T = temps[i];
        FixedT();
        Minimise(T, P);
        ASSERT_FALSE(m.flags.ErrorFlag) << where << " start " << start << "\n" << Log();
        G[start] = OwnCompositionG(T, P);
        solids[start] = Solids();
        // The spinel holds the fractions of its saturation state.
        double spinel = 0.0;
        ForEachAssemblageEndMember(ws, [&](int p, int, int k) { spinel += p == 7 ? eq.Nsave(k) : 0.0; });
        ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
          if (p == 7) {
            EXPECT_NEAR(eq.Nsave(k) / spinel, ws.phase.PhaseX(7, j), 1e-3) << where << " start " << start;
          }
        });
      }
      const double least = std::min({G[0], G[1], G[2]});
      for (int start = 0; start < 3; ++start) {
        if (std::isinf(G[start])) continue;
        EXPECT_LT(G[start] - least, 0.05) << where << " start " << start;
        EXPECT_NEAR(solids[start], coldSolids[i], std::max(0.01 * coldSolids[i], 1e-5))
            << where << " start " << start;
      }
      // Fixed entropy from the cold equilibrium, with its own entropy.
      Restore(cold[i]);
      FixedS(coldS[i]);
      T = temps[i];
      Minimise(T, P);
      ASSERT_FALSE(m.flags.ErrorFlag) << where << "\n" << Log();
      EXPECT_NEAR(T, temps[i], 0.02) << where;
      EXPECT_NEAR(Solids(), coldSolids[i], std::max(0.01 * coldSolids[i], 1e-5)) << where;
    }
  }
};

TEST_F(SpinelPathTest, OneKilobarFromTheLiquidusDown130K) { Path(1000.0, 1592.0, 130.0); }
TEST_F(SpinelPathTest, FiveKilobarFromTheLiquidusDown100K) { Path(5000.0, 1626.0, 100.0); }

}  // namespace
}  // namespace zelvane
