#include "equilibrium/phase_compositions.h"

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "equilibrium/minimiser_step.h"
#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
#include "state/active_phase_set.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// Standard states and liquid potentials written by hand: every liquid
// potential 0, so that the affinity of an end-member as a pure phase is its
// standard Gibbs energy.
class PhaseCompositionsTest : public EquilibriumTest {
 protected:
  PhaseCompositionsTest() {
    for (int k = 1; k <= kNumOxides; ++k) {
      ws.liq.MuLiq(k) = 0.0;
      ws.liq.XLiq(k) = 1.0 / kNumOxides;
      ws.eq.BulkMoles(k) = 1.0;
    }
    for (int e = 1; e <= kNumSpecies; ++e) {
      ws.ss.SpeciesG(e) = 1e5 + e;  // far from saturation unless set below
      ws.ss.SpeciesH(e) = 10.0 * e;
      ws.ss.SpeciesS(e) = 0.1 * e;
      ws.ss.SpeciesV(e) = 0.01 * e;
      ws.ss.SpeciesCp(e) = 0.2 * e;
    }
  }
  void UsePyxModel(int model) {
    m.settings.thermo.PyxModel = model;
    m.settings.thermo.SimpleModel(5) = model == 1;
    UpdatePhaseConstants(m.db, m.settings.thermo);
  }
  static constexpr double T = 1473.15;
  static constexpr double RT = kR * T;
  PhaseState& ps = ws.phase;
};

// Olivine is fo (species 8, Mg2SiO4) and fa (species 6, Fe2SiO4): each
// consumes a component, so with the liquid holding neither the phase cannot
// form, whatever the bulk holds.
TEST_F(PhaseCompositionsTest, OlivineWithoutItsLiquidComponents) {
  ws.liq.XLiq(liq::Mg2SiO4) = 0.0;
  ws.liq.XLiq(liq::Fe2SiO4) = 0.0;
  ps.PhaseX(1, 1) = 0.7;
  PhaseCompositions(ws, 1, T, 1000.0, false);
  EXPECT_EQ(ps.PhaseAffinity(1), 1e6);
  EXPECT_EQ(ps.PhaseX(1, 1), 0.0);
  EXPECT_EQ(ps.PhaseX(1, 2), 0.0);
}

// An end-member is judged by the liquid it forms from. Spinel MgAl2O4 (spn)
// writes -1/2 SiO2 + Al2O3 + 1/2 Mg2SiO4; silica writes SiO2. With the
// liquid holding only SiO2, Al2O3 and Mg2SiO4, spn is the one end-member of
// the spinel that may be available, and the phase is then pure spn with the
// affinity G0 - the potentials of its formula. Where the liquid holds SiO2
// its potential prices both phases, whatever the bulk (a spinel-rich node's
// bulk takes its SiO2 component through zero while its liquid keeps
// silica); where it holds none, silica, which takes SiO2, cannot form, and
// spinel, which gives it back, is priced at the liquid floor's fraction (its
// price is checked against the liquid model in
// LackingComponentIsPricedAtTheLiquidFloor).
TEST_F(PhaseCompositionsTest, AvailabilityFollowsWhatTheEndMemberTakesFromTheLiquid) {
  constexpr int kSpinel = 7, kSilica = 16;
  ws.ss.SpeciesG(45) = -1000.0;  // spinel MgAl2O4
  ws.ss.SpeciesG(26) = -1000.0;  // quartz, the stable silica
  ws.ss.SpeciesG(27) = ws.ss.SpeciesG(28) = 0.0;
  ws.liq.MuLiq(liq::SiO2) = -600.0;
  ws.liq.MuLiq(liq::Al2O3) = -200.0;
  ws.liq.MuLiq(liq::Mg2SiO4) = -100.0;
  const double spn = -1000.0 - (-0.5 * -600.0 - 200.0 + 0.5 * -100.0);  // -1050
  const double qtz = -1000.0 + 600.0;                                   // -400
  struct Case {
    const char* name;
    double bulkSiO2, xSiO2;
  };
  const Case cases[] = {
      {"bulk and liquid hold SiO2", 0.5, 0.1},
      {"bulk at 0, liquid holds SiO2", 0.0, 0.1},
      {"bulk a hair below 0, liquid holds SiO2", -5.5e-10, 0.1},
      {"bulk at 1e-7", 1e-7, 0.1},
      {"bulk a hair above 1e-7", 1.01e-7, 0.1},
      {"bulk holds SiO2, liquid none", 0.5, 0.0},
      {"neither holds SiO2", 0.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int k = 1; k <= kNumOxides; ++k) ws.liq.XLiq(k) = ws.eq.BulkMoles(k) = 0.0;
    ws.eq.BulkMoles(liq::SiO2) = c.bulkSiO2;
    ws.eq.BulkMoles(liq::Al2O3) = ws.eq.BulkMoles(liq::Mg2SiO4) = 0.3;
    ws.liq.XLiq(liq::Al2O3) = ws.liq.XLiq(liq::Mg2SiO4) = 0.3;
    ws.liq.XLiq(liq::SiO2) = c.xSiO2;
    PhaseCompositions(ws, kSpinel, T, 1000.0, false);
    PhaseCompositions(ws, kSilica, T, 1000.0, false);
    EXPECT_EQ(ps.PhaseX(kSpinel, 1), 1.0);
    for (int j = 2; j <= 8; ++j) EXPECT_EQ(ps.PhaseX(kSpinel, j), 0.0) << j;
    if (c.xSiO2 > 0.0) {
      EXPECT_EQ(ps.PhaseAffinity(kSpinel), spn);
      EXPECT_EQ(ps.PhaseAffinity(kSilica), qtz);
    } else {
      EXPECT_NE(ps.PhaseAffinity(kSpinel), spn);  // not the 0 stored for a lacking component
      EXPECT_LT(ps.PhaseAffinity(kSpinel), 1e5);
      EXPECT_EQ(ps.PhaseAffinity(kSilica), 1e6);
      EXPECT_EQ(ps.PhaseX(kSilica, 1), 0.0);
    }
  }
}

TEST_F(PhaseCompositionsTest, OneAvailableEndMemberIsThePurePhase) {
  ws.liq.XLiq(liq::Fe2SiO4) = 0.0;
  ws.ss.SpeciesG(8) = -2000.0;
  ws.liq.MuLiq(liq::Mg2SiO4) = -500.0;
  PhaseCompositions(ws, 1, T, 1000.0, false);
  EXPECT_EQ(ps.PhaseAffinity(1), -1500.0);
  EXPECT_EQ(ps.PhaseX(1, 1), 1.0);
  EXPECT_EQ(ps.PhaseX(1, 2), 0.0);
  EXPECT_EQ(ps.PhaseMu(1, 1), -2000.0);
  EXPECT_EQ(ps.PhaseH(1, 1), 80.0);
  EXPECT_EQ(ps.PhaseS(1, 1), 0.8);
  EXPECT_DOUBLE_EQ(ps.PhaseV(1, 1), 0.08);
  EXPECT_DOUBLE_EQ(ps.PhaseCpEM(1, 1), 1.6);
}

// The ideal start puts more than 0.9999999 on fo: the pure phase, without a
// fit.
TEST_F(PhaseCompositionsTest, DominantEndMemberIsThePurePhase) {
  ws.ss.SpeciesG(8) = -3000.0;
  ws.ss.SpeciesG(6) = -3000.0 + 20.0 * RT;
  PhaseCompositions(ws, 1, T, 1000.0, false);
  EXPECT_EQ(ps.PhaseAffinity(1), -3000.0);
  EXPECT_EQ(ps.PhaseX(1, 1), 1.0);
  EXPECT_EQ(ps.PhaseX(1, 2), 0.0);
  EXPECT_EQ(tm.host.yields, 0);  // no composition search ran
}

// Garnet with its simple model is an ideal solution of grossular (44),
// pyrope (53) and almandine (54): every end-member gives the same affinity,
// -RT ln(sum of exp(-Gr/RT)).
TEST_F(PhaseCompositionsTest, IdealSolution) {
  const double G[3] = {1000.0, -500.0, 2000.0};
  const int species[3] = {44, 53, 54};
  double sum = 0.0;
  for (int j = 0; j < 3; ++j) {
    ws.ss.SpeciesG(species[j]) = G[j];
    sum += std::exp(-G[j] / RT);
  }
  PhaseCompositions(ws, 11, T, 1000.0, false);
  EXPECT_NEAR(ps.PhaseAffinity(11), -RT * std::log(sum), 1e-9);
  for (int j = 1; j <= 3; ++j) {
    const double x = std::exp(-G[j - 1] / RT) / sum;
    EXPECT_NEAR(ps.PhaseX(11, j), x, 1e-14);
    EXPECT_NEAR(ps.PhaseMu(11, j), RT * std::log(x) + G[j - 1], 1e-9);
    EXPECT_NEAR(ps.PhaseS(11, j), 0.1 * species[j - 1] - kR * std::log(x), 1e-12);
    EXPECT_EQ(ps.PhaseG0(11, j), G[j - 1]);
    EXPECT_EQ(ps.PhaseH(11, j), 10.0 * species[j - 1]);
  }
}

TEST_F(PhaseCompositionsTest, ExcludedPhaseIsClearedButItsCountStillReset) {
  UsePyxModel(3);
  ps.PhaseAffinity(11) = -50.0;
  ps.PhaseX(11, 2) = 0.4;
  m.settings.thermo.Excluded(11) = true;
  PhaseCompositions(ws, 11, T, 1000.0, false);
  EXPECT_EQ(ps.PhaseAffinity(11), 1e6);
  EXPECT_EQ(ps.PhaseX(11, 2), 0.0);

  ws.phaseSet.ReducedCount(4) = ws.phaseSet.ReducedCount(5) = 7;
  ws.phaseSet.ReducedFrom(4) = ws.phaseSet.ReducedFrom(5) = 8;
  ASSERT_EQ(NumEndMembers(ws, 4), 7);
  m.settings.thermo.Excluded(4) = true;
  PhaseCompositions(ws, 4, T, 1000.0, false);
  EXPECT_EQ(NumEndMembers(ws, 4), 8);
  EXPECT_EQ(NumEndMembers(ws, 5), 7);  // until the high-Ca pyroxene is evaluated
  EXPECT_EQ(ps.PhaseAffinity(4), 1e6);
}

TEST_F(PhaseCompositionsTest, SilicaPolymorph) {
  ws.ss.SpeciesG(26) = 0.0;
  ws.ss.SpeciesG(27) = -10.0;  // tridymite lowest
  ws.ss.SpeciesG(28) = 5.0;
  ws.liq.MuLiq(liq::SiO2) = 40.0;
  PhaseCompositions(ws, 16, T, 1.0, false);
  EXPECT_EQ(PhaseAbbrev(ws, 16), "trd");
  EXPECT_EQ(EndMemberSpecies(ws, 16, 1), 27);
  EXPECT_EQ(ps.PhaseAffinity(16), -50.0);
  EXPECT_EQ(m.db.phases.EndMemberSpecies(16, 1), 26);  // the table keeps its entry

  // Two equal lowest: the choice stands.
  ws.ss.SpeciesG(26) = -20.0;
  ws.ss.SpeciesG(28) = -20.0;
  PhaseCompositions(ws, 16, T, 1.0, false);
  EXPECT_EQ(PhaseAbbrev(ws, 16), "trd");
  EXPECT_EQ(EndMemberSpecies(ws, 16, 1), 27);

  // Excluded: no choice is made.
  ws.ss.SpeciesG(28) = -30.0;
  m.settings.thermo.Excluded(16) = true;
  PhaseCompositions(ws, 16, T, 1.0, false);
  EXPECT_EQ(PhaseAbbrev(ws, 16), "trd");
}

// The stable MgSiO3 polymorph goes to the enstatite end-member of the
// low-Ca pyroxene: en of the three-member set, cen of the four-member set,
// en (end-member 7) of the eight-member set.
TEST_F(PhaseCompositionsTest, EnstatitePolymorphByPyroxeneModel) {
  for (int e = 1; e <= kNumOxides; ++e) ws.eq.BulkMoles(e) = 0.0;  // nothing forms; only the choice
  ws.ss.SpeciesG(36) = 0.0;
  ws.ss.SpeciesG(37) = 1.0;
  ws.ss.SpeciesG(38) = -1.0;  // protoenstatite lowest
  const struct { int model, phase, slot; } cases[] = {{1, 4, 1}, {2, 4, 3}, {3, 4, 7}, {3, 5, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "model " << c.model << " phase " << c.phase);
    ws.phaseSet = ActivePhaseSet();
    UsePyxModel(c.model);
    PhaseCompositions(ws, c.phase, T, 1000.0, false);
    EXPECT_EQ(PhaseAbbrev(ws, 4), "pen");
    EXPECT_EQ(EndMemberSpecies(ws, 4, c.slot), 38);
    for (int j = 1; j <= NumEndMembers(ws, 4); ++j) {
      if (j != c.slot) {
        EXPECT_EQ(EndMemberSpecies(ws, 4, j), m.db.phases.EndMemberSpecies(4, j));
      }
    }
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// A basaltic liquid at 1473.15 K and 1 kbar, the whole bulk of the system.
class BasaltTest : public EquilibriumTest {
 protected:
  static constexpr double T = 1473.15, P = 1000.0;
  void SetUp() override { SetLiquid(testing::kBasalt, T, P); }
  void UsePyxModel(int model) {
    m.settings.thermo.PyxModel = model;
    m.settings.thermo.SimpleModel(5) = model == 1;
    UpdatePhaseConstants(m.db, m.settings.thermo);
  }
  void TernaryFeldspar() {
    m.settings.thermo.SimpleModel(2) = m.settings.thermo.SimpleModel(3) = false;
    UpdatePhaseConstants(m.db, m.settings.thermo);
  }
  void Preset(double affinity) {
    for (int p = 1; p <= kNumPhases; ++p) ws.phase.PhaseAffinity(p) = affinity;
  }
  // The species among three of strictly lowest Gibbs energy, 0 when none.
  int Lowest(int a, int b, int c) const {
    const double ga = ws.ss.SpeciesG(a), gb = ws.ss.SpeciesG(b), gc = ws.ss.SpeciesG(c);
    if (ga < gb && ga < gc) return a;
    if (gb < ga && gb < gc) return b;
    if (gc < ga && gc < gb) return c;
    return 0;
  }
};

TEST_F(BasaltTest, EveryPhaseGetsAFiniteAffinity) {
  for (int model : {1, 2, 3}) {
    SCOPED_TRACE(model);
    UsePyxModel(model);
    TernaryFeldspar();
    Preset(-12345.0);
    PhaseCompositions(ws, 0, T, P, false);
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_FALSE(m.flags.AbortRun);
    for (int p = 1; p <= kNumPhases; ++p) {
      SCOPED_TRACE(p);
      EXPECT_TRUE(std::isfinite(ws.phase.PhaseAffinity(p)));
      EXPECT_NE(ws.phase.PhaseAffinity(p), -12345.0);  // every phase evaluated
      for (int j = 1; j <= kMaxEndMembers; ++j) EXPECT_TRUE(std::isfinite(ws.phase.PhaseMu(p, j)));
    }
    // Sulfides, graphite, carbonates and anhydrite need FeS or CO2, which
    // this liquid lacks.
    for (int p : {30, 31, 32, 34, 35, 36, 37}) {
      EXPECT_EQ(ws.phase.PhaseAffinity(p), 1e6);
      EXPECT_EQ(ws.phase.PhaseX(p, 1), 0.0);
    }
    // The stable polymorphs of silica and of MgSiO3 at 1473 K.
    const int silica = Lowest(26, 27, 28), mgsio3 = Lowest(36, 37, 38);
    ASSERT_NE(silica, 0);
    ASSERT_NE(mgsio3, 0);
    EXPECT_EQ(EndMemberSpecies(ws, 16, 1), silica);
    EXPECT_EQ(PhaseAbbrev(ws, 16), silica == 26 ? "qtz" : silica == 27 ? "trd" : "crs");
    EXPECT_EQ(EndMemberSpecies(ws, 4, model == 1 ? 1 : model == 2 ? 3 : 7), mgsio3);
    EXPECT_EQ(PhaseAbbrev(ws, 4), mgsio3 == 36 ? "oen" : mgsio3 == 37 ? "cen" : "pen");
    EXPECT_EQ(Log(), "");
  }
}

TEST_F(BasaltTest, ExcludedPhaseIsNotEvaluated) {
  m.settings.thermo.Excluded(1) = true;
  PhaseCompositions(ws, 0, T, P, false);
  EXPECT_EQ(ws.phase.PhaseAffinity(1), 1e6);
  EXPECT_EQ(ws.phase.PhaseX(1, 1), 0.0);
  EXPECT_LT(ws.phase.PhaseAffinity(2), 1e6);
}

// With the ternary feldspars, plagioclase's unmixing test writes alkali
// feldspar as well, which is then not evaluated again.
TEST_F(BasaltTest, AlkaliFeldsparComesFromThePlagioclaseTest) {
  TernaryFeldspar();
  PhaseCompositions(ws, 2, T, P, false);
  const double affinity = ws.phase.PhaseAffinity(3);
  double x[4];
  for (int j = 1; j <= 3; ++j) x[j] = ws.phase.PhaseX(3, j);
  ws.phase.PhaseAffinity(3) = 1.0;
  PhaseCompositions(ws, 0, T, P, false);
  EXPECT_EQ(ws.phase.PhaseAffinity(3), affinity);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(ws.phase.PhaseX(3, j), x[j]);
  // Alone, alkali feldspar runs its own fit and test.
  const long yields = tm.host.yields;
  PhaseCompositions(ws, 3, T, P, false);
  EXPECT_EQ(tm.host.yields, yields + 1);
}

// A liquid that lacks a component (the basalt's liquid with 0.005 mol of
// CO2, its SiO2 or its Fe2O3 component taken out) against the liquid that
// holds that component at the liquid floor, 1e-8 mol, evaluated by the
// liquid model: the end-members that give the component back are priced at
// that potential, those that take it are unavailable, and a phase that
// neither takes nor gives it (corundum) is priced as before. The liquid that
// takes in the floor is one of 1 mol under the plain rule, and the liquid
// at hand under the minimiser's fallback rules, down to liquids of a few
// times the floor, where the component is a large fraction of the liquid
// (the floor's share taken beside the other fractions unscaled, or capped,
// was kilojoules off there). The floor is a larger fraction of a smaller
// liquid: at hand, in a liquid of 0.03 mol against one of 1.5 mol graphite,
// which gives two Fe2O3, reads some 2 RT ln 50 (about 96 kJ/mol at 1473 K)
// less supersaturated, where the bounded liquid can keep what it gives.
// The rule passed in says whether the evaluation priced a lacking
// component (where the two rules decide otherwise), and only then.
TEST_F(BasaltTest, LackingComponentIsPricedAtTheLiquidFloor) {
  Array1<double> basalt = ws.liq.LiqMoles;
  basalt(liq::CO2) = 0.005;
  struct Case {
    int lacking;
    std::vector<int> priced, unavailable;
  };
  // SiO2: spinel, melilite (simple), corundum, perovskite, graphite;
  // plagioclase, high-Ca pyroxene and silica take it.
  const Case cases[] = {{liq::SiO2, {7, 10, 26, 27, 34}, {2, 5, 16}}, {liq::Fe2O3, {26, 34}, {}}};
  const double sizes[] = {1.5, 0.03, 1e-6, 1e-7, 3e-8, 3e-9};  // mol of liquid
  for (const bool atHand : {false, true}) {
    for (const Case& c : cases) {
      double graphite[2] = {};
      for (std::size_t size = 0; size < std::size(sizes); ++size) {
        const double liquid = sizes[size];
        SCOPED_TRACE("component " + std::to_string(c.lacking) + ", liquid of " + std::to_string(liquid) +
                     " mol" + (atHand ? ", priced at hand" : ""));
        // The liquid without the component, `total` mol of it, and with
        // `amount` of it besides.
        auto setLiquid = [&](double total, double amount) {
          Array1<double> n = basalt;
          n(c.lacking) = 0.0;
          double sum = 0.0;
          for (int k = 1; k <= 15; ++k) sum += n(k);
          for (int k = 1; k <= 15; ++k) n(k) *= total / sum;
          n(c.lacking) = amount;
          MoleFractions(ws, n, ws.liq.XLiq, 15);
          u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
        };
        setLiquid(atHand ? liquid : 1.0, 1e-8);
        FloorRule rule{.liquidAtHand = atHand};
        double held[kNumPhases + 1] = {};
        for (int p : c.priced) {
          PhaseCompositions(ws, p, T, P, false, rule);
          held[p] = ws.phase.PhaseAffinity(p);
        }
        EXPECT_FALSE(rule.priced);  // the liquid holds the component: no rule decides
        const Array1<double> muHeld = ws.liq.MuLiq;
        setLiquid(liquid, 0.0);
        for (int p : c.priced) {
          rule.priced = false;
          PhaseCompositions(ws, p, T, P, false, rule);
          bool gives = false;  // an end-member that gives the component back
          for (int j = 1; j <= NumEndMembers(ws, p); ++j)
            gives = gives || ws.db.phases.EndMemberStoich(p, j, c.lacking) < 0.0;
          EXPECT_EQ(rule.priced, gives) << "phase " << p;
          const double a = ws.phase.PhaseAffinity(p);
          if (NumEndMembers(ws, p) == 1) {
            // A pure phase: its affinity G0 - sum of nu_j mu_j, with the
            // lacking component at its price and every other at its
            // potential in the liquid as it is.
            double expected = held[p];
            for (int j = 1; j <= 15; ++j)
              if (j != c.lacking)
                expected -= ws.db.phases.EndMemberStoich(p, 1, j) * (ws.liq.MuLiq(j) - muHeld(j));
            EXPECT_NEAR(a, expected, 1e-9 * std::abs(expected) + 1e-3) << "phase " << p;
          } else if (size < 2) {
            // The floor held in the liquid dilutes the other components by
            // its share of the liquid: a few RT times that apart.
            EXPECT_NEAR(a, held[p], 1e-6 * std::abs(held[p]) + 10.0 * kR * T * 1e-8 / (atHand ? liquid : 1.0))
                << "phase " << p;
          }
        }
        if (size < 2) graphite[size] = ws.phase.PhaseAffinity(34);
        for (int p : c.unavailable) {
          PhaseCompositions(ws, p, T, P, false, rule);
          EXPECT_EQ(ws.phase.PhaseAffinity(p), 1e6) << "phase " << p;
        }
      }
      if (c.lacking == liq::Fe2O3) {
        const double apart = atHand ? 2.0 * kR * T * std::log(50.0) : 0.0;
        EXPECT_NEAR(graphite[1] - graphite[0], apart, 1.0) << (atHand ? "priced at hand" : "");
      }
    }
  }
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// SetErrorFlag makes the fits flag their failures; it no longer ends the
// evaluation after the first fit.
TEST_F(BasaltTest, SetErrorFlagStillEvaluatesEveryPhase) {
  Preset(-12345.0);
  PhaseCompositions(ws, 0, T, P, true);
  EXPECT_FALSE(m.flags.ErrorFlag);
  for (int p = 1; p <= kNumPhases; ++p) EXPECT_NE(ws.phase.PhaseAffinity(p), -12345.0) << p;
}

// A call made with the error flag set (a liquid that MoleFractions refused
// at the top of a minimiser pass, told there with the component and its
// amount) evaluates nothing and tells nothing more. Evaluated, the olivine
// search took that flag for a failure of its own, and with "Show All
// Errors" checked the log read " Error in subroutine PhaseCompositions;
// phase: Olivine" with no cause.
TEST_F(BasaltTest, ACallMadeFlaggedEvaluatesNothing) {
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause);
    tm.host.eventLog.clear();
    m.flags.PauseOnError = pause;
    m.flags.ErrorFlag = true;
    Preset(-12345.0);
    PhaseCompositions(ws, 0, T, P, false);
    EXPECT_TRUE(m.flags.ErrorFlag);
    for (int p = 1; p <= kNumPhases; ++p) EXPECT_EQ(ws.phase.PhaseAffinity(p), -12345.0) << p;
    EXPECT_EQ(Log(), "");
  }
}

// A failure of the phase's own evaluation ends the call and is told with its
// cause, whatever "Show All Errors" says: here the liquid model fails at the
// price of the SiO2 that spinel gives back to a liquid without any (its
// failure made by a fraction that is not a number where no end-member of
// spinel looks).
TEST_F(BasaltTest, AFailureOfThePhaseIsToldWithItsCause) {
  for (bool pause : {false, true}) {
    SCOPED_TRACE(pause);
    tm.host.eventLog.clear();
    m.flags.PauseOnError = pause;
    m.flags.ErrorFlag = false;
    ws.liq.XLiq(liq::SiO2) = 0.0;
    ws.liq.XLiq(liq::H2O) = std::numeric_limits<double>::quiet_NaN();
    PhaseCompositions(ws, 7, T, P, false);
    EXPECT_TRUE(m.flags.ErrorFlag);
    EXPECT_NE(Log().find(" error in subroutine u_Liquid.\r\nThe liquid model failed to price the lacking "
                         "SiO2 (u_Liquid). Error in subroutine PhaseCompositions; phase: Spinel         "),
              std::string::npos)
        << Log();
  }
}

// The main window's Halt sets AbortRun; a dialog's Halt sets ErrorFlag.
// Either, at the olivine fit's yield, ends the call at once with nothing
// told, whether "Show All Errors" is checked or not: a halt is no failure.
TEST_F(BasaltTest, HaltDuringAFitReturnsAtOnce) {
  for (bool dialog : {false, true}) {
    for (bool box : {false, true}) {
      const std::string where = std::string(dialog ? "dialog's Halt" : "Halt") + (box ? ", box" : "");
      tm.host.yields = 0;
      tm.host.eventLog.clear();
      tm.host.status.clear();
      tm.host.haltAtYield = 1;  // the olivine fit's yield
      tm.host.haltByErrorFlag = dialog;
      m.flags.AbortRun = m.flags.ErrorFlag = false;
      Preset(-12345.0);
      m.flags.PauseOnError = box;
      PhaseCompositions(ws, 0, T, P, false);
      EXPECT_TRUE(dialog ? m.flags.ErrorFlag : m.flags.AbortRun) << where;
      for (int p = 2; p <= kNumPhases; ++p) EXPECT_EQ(ws.phase.PhaseAffinity(p), -12345.0) << where << p;
      EXPECT_EQ(Log(), "") << where;
      EXPECT_EQ(tm.host.status, "") << where;
    }
  }
}

// The eight-component pyroxene with standard states made so that a chosen
// composition c* has every end-member at the affinity -500 J/mol against
// the liquid: the fit finds a composition at which every end-member shows
// one affinity (from the ideal start, another such composition, at -226
// J/mol; no trial of the unmixing test ends below its tangent plane, so
// both pyroxenes take it), and both pyroxenes then keep 7 end-members until
// they are evaluated again. The spinel's sites are fitted as well and keep
// 5.
TEST_F(BasaltTest, FittedPyroxenesAndSpinelKeepReducedCounts) {
  UsePyxModel(3);
  const double RT = kR * T, A = -500.0;
  Array1<double> c = Vec({0.3, 0.3, 0.1, 0.05, 0.05, 0.05}), a(Bounds(1, 15));
  int refused = 0;
  GetActivity(ws, 4, T, P, c, 6, a, refused);
  ASSERT_EQ(refused, 0);
  for (int k = 1; k <= 7; ++k) {
    double g = A - RT * std::log(a(k));
    for (int l = 1; l <= kNumOxides; ++l) g += m.db.phases.EndMemberStoich(4, k, l) * ws.liq.MuLiq(l);
    ws.ss.SpeciesG(m.db.phases.EndMemberSpecies(4, k)) = g;
  }
  ws.ss.SpeciesG(37) = ws.ss.SpeciesG(38) = ws.ss.SpeciesG(36) + 1000.0;  // en stays the stable MgSiO3
  PhaseCompositions(ws, 4, T, P, false);
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(NumEndMembers(ws, 4), 7);
  EXPECT_EQ(NumEndMembers(ws, 5), 7);
  const double found = ws.phase.PhaseAffinity(4);
  EXPECT_LT(found, 0.0);
  EXPECT_NEAR(ws.phase.PhaseAffinity(5), found, 5.0);  // the same composition, read from Al-buffonite
  Array1<double> x(Bounds(1, 15));
  for (int i = 1; i <= 6; ++i) x(i) = ws.phase.PhaseX(4, i);
  GetActivity(ws, 4, T, P, x, 6, a, refused);
  ASSERT_EQ(refused, 0);
  for (int k = 1; k <= 7; ++k) {
    double g = ws.ss.SpeciesG(EndMemberSpecies(ws, 4, k));
    for (int l = 1; l <= kNumOxides; ++l) g -= m.db.phases.EndMemberStoich(4, k, l) * ws.liq.MuLiq(l);
    EXPECT_NEAR(RT * std::log(a(k)) + g, found, 5.0) << k;
  }
  // Evaluating the low-Ca pyroxene again starts from its full set.
  m.settings.thermo.Excluded(4) = true;
  PhaseCompositions(ws, 4, T, P, false);
  EXPECT_EQ(NumEndMembers(ws, 4), 8);
  EXPECT_EQ(NumEndMembers(ws, 5), 7);

  m.settings.thermo.SimpleModel(7) = false;
  PhaseCompositions(ws, 7, T, P, false);
  EXPECT_LT(ws.phase.PhaseAffinity(7), 1e6);
  EXPECT_EQ(NumEndMembers(ws, 7), 5);
}

// Under the quadrilateral model the four end-members di, hd, cen, fs are
// linearly dependent (fs = 2 hd + cen - 2 di): the exchange v = -2 di + 2 hd
// + cen - fs changes no oxide, and the model's potentials do not change
// along it, so a pyroxene block of the minimiser's Hessian over the four is
// singular along v. A found composition therefore keeps the model's own
// variables di, hd (di may be negative) and cen as three end-members, as the
// eight-component model keeps seven.
TEST_F(BasaltTest, QuadrilateralPyroxenesKeepThreeIndependentEndMembers) {
  UsePyxModel(2);
  Array1<double> X = Vec({0.4, 0.2, 0.25, 0.15});
  Array2<double> B;
  HessianModule::Hessian(ws, 4, T, P, X, B);
  const double v[4] = {-2.0, 2.0, 1.0, -1.0};
  for (int i = 1; i <= 4; ++i) {
    double Bv = 0.0, size = 0.0;
    for (int j = 1; j <= 4; ++j) {
      Bv += B(i, j) * v[j - 1];
      size += std::abs(B(i, j));
    }
    EXPECT_GT(size, 1000.0) << i;
    EXPECT_LT(std::abs(Bv), 1e-5 * size) << i;
  }
  for (int l = 1; l <= kNumOxides; ++l) {
    double change = 0.0;
    for (int j = 1; j <= 4; ++j) change += v[j - 1] * m.db.phases.EndMemberStoich(4, j, l);
    EXPECT_NEAR(change, 0.0, 1e-12) << l;
  }

  // The high-Ca pyroxene of this liquid (the low-Ca one finds no composition
  // here): a found composition leaves both pyroxenes
  // with three end-members, fs at 0, and the member that took it in
  // equilibrium with the liquid: every end-member at the phase's affinity.
  PhaseCompositions(ws, 5, T, P, false);
  EXPECT_FALSE(m.flags.ErrorFlag);
  ASSERT_LT(std::min(ws.phase.PhaseAffinity(4), ws.phase.PhaseAffinity(5)), 1e6);
  EXPECT_EQ(NumEndMembers(ws, 4), 3);
  EXPECT_EQ(NumEndMembers(ws, 5), 3);
  const double RT = kR * T;
  int members = 0;
  for (int q : {4, 5}) {
    SCOPED_TRACE(q);
    Array1<double> x = Vec({ws.phase.PhaseX(q, 1), ws.phase.PhaseX(q, 2), ws.phase.PhaseX(q, 3)}),
                   a(Bounds(1, 15));
    EXPECT_EQ(ws.phase.PhaseX(q, 4), 0.0);
    int refused = 0;
    GetActivity(ws, q, T, P, x, 3, a, refused);
    if (refused || x(1) + x(2) + x(3) == 0.0) continue;
    std::array<double, 3> affinity{};
    for (int k = 1; k <= 3; ++k) {
      // The end-members of the tested phase, which both members share.
      double g = ws.ss.SpeciesG(EndMemberSpecies(ws, 5, k));
      for (int l = 1; l <= kNumOxides; ++l) g -= m.db.phases.EndMemberStoich(5, k, l) * ws.liq.MuLiq(l);
      affinity[k - 1] = RT * std::log(a(k)) + g;
    }
    if (std::abs(affinity[0] - affinity[1]) < 5.0 && std::abs(affinity[0] - affinity[2]) < 5.0) ++members;
  }
  EXPECT_GE(members, 1);  // the reference member
}

}  // namespace
}  // namespace zelvane
