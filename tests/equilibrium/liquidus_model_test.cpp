// The liquidus search over the thermodynamic model: at the temperature found
// the saturating phase's affinity crosses zero.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "equilibrium/equilibrium_fixture.h"
#include "equilibrium/liquidus_search.h"
#include "equilibrium/phase_compositions.h"
#include "support/basalt_column.h"

namespace zelvane {
namespace {

struct InstantClock : PauseClock {
  double t = 0.0;
  double Now() override { return t; }
  void Wait(double s) override { t += s; }
};

class LiquidusModelTest : public EquilibriumTest {
 protected:
  // The affinity of `phase` against the whole liquid at T and P.
  double AffinityAt(const testing::OxideList& oxides, int phase, double T, double P) {
    SetLiquid(oxides, T, P);
    PhaseCompositions(ws, phase, T, P, false);
    EXPECT_FALSE(m.flags.ErrorFlag);
    return ws.phase.PhaseAffinity(phase);
  }
};

// A liquid of nearly diopside composition with a little alumina and iron.
constexpr testing::OxideList kDiopsideMelt = {53.0, 0.0, 3.0, 0.2, 0.0, 1.0, 0.0, 17.0,
                                              25.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.0};

TEST_F(LiquidusModelTest, AffinityCrossesZeroAtTheTemperatureFound) {
  // No gas (the basalt holds water, which saturates at 1 bar at any T) and no
  // second liquid: a solid liquidus, as a user searches it.
  m.settings.thermo.Excluded(29) = true;
  m.settings.thermo.Excluded(38) = true;
  struct Case {
    const char* name;
    testing::OxideList oxides;
  };
  for (const Case& c : {Case{"basalt", testing::kBasalt}, Case{"diopside-rich", kDiopsideMelt}}) {
    SCOPED_TRACE(c.name);
    LiquidusWindow window;
    InstantClock clock;
    const Array1<double> oxides = testing::Arr15(c.oxides);
    const LiquidusResult r = FindLiquidus(ws, oxides, 1473.15, 1.0, window, clock);
    ASSERT_EQ(r.outcome, LiquidusOutcome::Found)
        << OutcomeName(r.outcome) << " at " << r.T << " phase " << r.phase << " passes " << r.passes
        << " changes " << r.phaseChanges;
    ASSERT_GE(r.phase, 1);
    EXPECT_GT(r.T, 1273.15);
    EXPECT_LT(r.T, 1973.15);
    EXPECT_LT(std::abs(AffinityAt(c.oxides, r.phase, r.T, 1.0)), 1.0);
    EXPECT_LT(AffinityAt(c.oxides, r.phase, r.T - 5, 1.0), 0.0);
    EXPECT_GT(AffinityAt(c.oxides, r.phase, r.T + 5, 1.0), 0.0);
    std::printf("[ liquidus ] %s: %.2f C, phase %d, %d passes, %d changes\n", c.name, r.T - 273.15, r.phase,
                r.passes, r.phaseChanges);
  }
}

// The 1-atm melting points of pure end-members, each bulk at its formula's
// exact composition: the liquid's standard states put forsterite's and
// fayalite's at their fusion temperatures, 2163 and 1490 K; diopside and
// anorthite melt at 1590.71 and 1694.04 K in the same model, evaluated
// independently of the program. The melt lacks every other component (the
// olivines' SiO2 component is zero to the rounding of the conversion,
// exactly 0 in forsterite), so the search also checks that nothing needing
// what the melt lacks reads as saturated. From the bulk dialog's start
// (1200 C), and the olivines from above as well. (Diopside and anorthite
// from above start on silica, the least undersaturated phase there, whose
// affinity has no zero: the search ends not converged, as it is built to.)
TEST_F(LiquidusModelTest, PureEndMembersMeltAtTheirMeltingPoints) {
  m.settings.thermo.Excluded(38) = true;
  // Oxide formula weights (g/mol) and indexes.
  constexpr double SiO2 = 60.0843, Al2O3 = 101.9612, FeO = 71.8464, MgO = 40.3044, CaO = 56.0794;
  constexpr int kSi = 0, kAl = 2, kFe = 5, kMg = 7, kCa = 8;
  struct Oxide {
    int index;
    double grams;  // per formula unit
  };
  auto formula = [](std::initializer_list<Oxide> oxides) {
    testing::OxideList wt{};
    double total = 0.0;
    for (const Oxide& o : oxides) total += o.grams;
    for (const Oxide& o : oxides) wt[o.index] = 100.0 * o.grams / total;
    return wt;
  };
  struct Case {
    const char* name;
    testing::OxideList oxides;
    double T;    // K
    int phase;   // the first phase to saturate
    bool above;  // searched from 300 K above as well
  };
  const Case cases[] = {
      {"forsterite", formula({{kSi, SiO2}, {kMg, 2 * MgO}}), 2163.00, 1, true},
      {"fayalite", formula({{kSi, SiO2}, {kFe, 2 * FeO}}), 1490.00, 1, true},
      {"diopside", formula({{kSi, 2 * SiO2}, {kMg, MgO}, {kCa, CaO}}), 1590.71, 5, false},
      {"anorthite", formula({{kSi, 2 * SiO2}, {kAl, Al2O3}, {kCa, CaO}}), 1694.04, 2, false},
  };
  for (const Case& c : cases) {
    for (const double start : {1473.15, c.T + 300.0}) {
      if (start != 1473.15 && !c.above) continue;
      SCOPED_TRACE(::testing::Message() << c.name << " from " << start << " K");
      LiquidusWindow window;
      InstantClock clock;
      const LiquidusResult r = FindLiquidus(ws, testing::Arr15(c.oxides), start, 1.0, window, clock);
      ASSERT_EQ(r.outcome, LiquidusOutcome::Found)
          << OutcomeName(r.outcome) << " at " << r.T << ": " << Log();
      EXPECT_EQ(r.phase, c.phase);
      EXPECT_NEAR(r.T, c.T, 0.05);
      EXPECT_EQ(Log(), "");
    }
  }
}

// The olivines as typed, to four, five or six decimals, melt where their
// formulas do (forsterite 2163.00 K, fayalite 1490.00 K), the sulfide liquid
// and the second liquid excluded: forsterite typed to five decimals and
// fayalite to six and to four leave their SiO2 component at -6.6e-8,
// -6.3e-9 and -1.2e-7 mol, within the rounding of the typed weights, and
// take it at zero; fayalite to five decimals keeps +1.1e-7 mol. A hair
// inside the bound of that rounding (forsterite's SiO2 component at 0.999999
// times 5e-5 x (1/60.0843 + 0.5/40.3044) mol below zero) is taken the same;
// a hair outside it is refused, the message naming the component. Nothing
// is reported with "Show All Errors" set.
TEST_F(LiquidusModelTest, EndMembersAsTypedMeltAtTheirMeltingPoints) {
  m.settings.thermo.Excluded(33) = true;
  m.settings.thermo.Excluded(38) = true;
  m.flags.PauseOnError = true;
  const double bound = 5e-5 * (1 / 60.0843 + 0.5 / 40.3044);
  // Forsterite with MgO 57.29407 wt% and its SiO2 component at c mol.
  auto forsterite = [](double c) {
    testing::OxideList wt{};
    wt[kMgO - 1] = 57.29407;
    wt[kSiO2 - 1] = 60.0843 * (0.5 * 57.29407 / 40.3044 + c);
    return wt;
  };
  struct Case {
    const char* name;
    testing::OxideList oxides;
    double T;  // K; 0 where refused
  };
  const Case cases[] = {
      {"forsterite to five decimals", {42.70593, 0, 0, 0, 0, 0, 0, 57.29407, 0, 0, 0, 0, 0, 0, 0}, 2163.00},
      {"fayalite to six decimals", {29.485305, 0, 0, 0, 0, 70.514695, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1490.00},
      {"fayalite to four decimals", {29.4853, 0, 0, 0, 0, 70.5147, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1490.00},
      {"fayalite to five decimals", {29.48531, 0, 0, 0, 0, 70.51469, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1490.00},
      {"forsterite a hair inside the bound", forsterite(-bound * (1 - 1e-6)), 2163.00},
      {"forsterite a hair outside the bound", forsterite(-bound * (1 + 1e-6)), 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.host.messages.clear();
    tm.host.eventLog.clear();
    LiquidusWindow window;
    InstantClock clock;
    const LiquidusResult r = FindLiquidus(ws, testing::Arr15(c.oxides), 1473.15, 1.0, window, clock);
    if (c.T == 0.0) {
      EXPECT_EQ(r.outcome, LiquidusOutcome::Refused) << OutcomeName(r.outcome);
      ASSERT_EQ(tm.host.messages.size(), 1u);
      EXPECT_EQ(tm.host.messages[0].text,
                "Oxide concentration too low to make system components: Amorph Silica, (SiO2).\r\n"
                "            Check all oxide input values!");
      continue;
    }
    ASSERT_EQ(r.outcome, LiquidusOutcome::Found) << OutcomeName(r.outcome) << ": " << Log();
    EXPECT_EQ(r.phase, 1);
    EXPECT_NEAR(r.T, c.T, 0.005);
    EXPECT_TRUE(tm.host.messages.empty());
    EXPECT_EQ(Log(), "");
  }
}

// Liquids whose liquid components cannot be formed: SiO2 1 and CaO 99 wt%
// leave the SiO2 component at 1/60.0843 - 99/56.0794 = -1.75 mol, and a
// basalt with more K2O than Al2O3 in moles (11 against 9 wt%: 0.117 against
// 0.088 mol) a negative Al2O3 component. The search is refused and the user
// told why in one message box naming the component, whether "Show All
// Errors" is checked or not; checked, the conversion's report (which
// reaches only the event log and the main window's status box, behind the
// dialog) is in the log as well.
TEST_F(LiquidusModelTest, ARefusedConversionIsToldOnce) {
  m.settings.thermo.Excluded(38) = true;
  const testing::OxideList noSilica = {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0};
  const testing::OxideList potassic = {52, 1, 9, 1, 0, 5, 0.1, 8, 6, 1.5, 11, 1, 0, 0, 0};
  struct Case {
    const char* name;
    testing::OxideList oxides;
    const char* component;  // the standard state and formula the message names
  };
  for (const Case& c : {Case{"SiO2 1, CaO 99", noSilica, "Amorph Silica, (SiO2)"},
                        Case{"potassic", potassic, "Corundum, (Al2O3)"}}) {
    for (const bool showAll : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.name << (showAll ? ", Show All Errors" : ""));
      m.flags.PauseOnError = showAll;
      tm.host.messages.clear();
      tm.host.eventLog.clear();
      LiquidusWindow window;
      InstantClock clock;
      const LiquidusResult r = FindLiquidus(ws, testing::Arr15(c.oxides), 1473.15, 1.0, window, clock);
      EXPECT_EQ(r.outcome, LiquidusOutcome::Refused) << OutcomeName(r.outcome);
      ASSERT_EQ(tm.host.messages.size(), 1u);
      EXPECT_EQ(tm.host.messages[0].text,
                std::string("Oxide concentration too low to make system components: ") + c.component +
                    ".\r\n            Check all oxide input values!");
      EXPECT_TRUE(tm.host.questions.empty());
      if (showAll) {
        EXPECT_EQ(Log().rfind("\r\n error in subroutine MolesComponents.\r\n"
                              "Oxide concentration too low to make system components: ",
                              0),
                  0u)
            << Log();
        EXPECT_NE(Log().find(c.component), std::string::npos) << Log();
        EXPECT_EQ(Log().find("error in subroutine", 10), std::string::npos) << Log();  // one report
      } else {
        EXPECT_EQ(Log(), "");
      }
    }
  }
}

// A wet basalt is gas-saturated at any start temperature: the search must
// follow the first solid, not the gas. The liquidus is the same search's
// result with the gas excluded, from start temperatures below and above it.
TEST_F(LiquidusModelTest, WetBasaltLiquidusIsTheFirstSolidNotTheGas) {
  for (int p : testing::kColumnExcluded) m.settings.thermo.Excluded(p) = true;
  struct Case {
    double water;  // wt% H2O
    double P;      // bar
  };
  const double starts[] = {1473.15, 1673.15};  // 1200 C (the bulk dialog's), 1400 C
  for (const Case& c : {Case{3.904, 1000.0}, Case{8.0, 2000.0}, Case{0.5, 1.0}}) {
    const testing::BasaltBulk b = testing::BasaltWithWater(c.water);
    testing::OxideList ox{};
    for (int k = 0; k < 15; ++k) ox[k] = b.wt[k];
    const Array1<double> oxides = testing::Arr15(ox);
    LiquidusWindow window;
    InstantClock clock;

    m.settings.thermo.Excluded(29) = true;
    const LiquidusResult gasFree = FindLiquidus(ws, oxides, 1473.15, c.P, window, clock);
    m.settings.thermo.Excluded(29) = false;
    SCOPED_TRACE(::testing::Message()
                 << c.water << " wt% H2O at " << c.P << " bar, gas-free " << gasFree.T - 273.15 << " C");
    ASSERT_EQ(gasFree.outcome, LiquidusOutcome::Found) << OutcomeName(gasFree.outcome);
    for (double T0 : starts) {
      SCOPED_TRACE(::testing::Message() << "from " << T0 - 273.15 << " C");
      const LiquidusResult r = FindLiquidus(ws, oxides, T0, c.P, window, clock);
      std::printf(
          "[ liquidus ] %.3f wt%% H2O, %.0f bar, from %.2f C: %s %.2f C (phase %d); gas-free %.2f C\n",
          c.water, c.P, T0 - 273.15, OutcomeName(r.outcome), r.T - 273.15, r.phase, gasFree.T - 273.15);
      ASSERT_EQ(r.outcome, LiquidusOutcome::Found) << OutcomeName(r.outcome) << " at " << r.T;
      EXPECT_NE(r.phase, 29);
      EXPECT_NEAR(r.T, gasFree.T, 1.0);
    }
    // The phase found crosses zero there, against the whole liquid, and no
    // solid is oversaturated at that temperature: it is the first to saturate.
    EXPECT_LT(AffinityAt(ox, gasFree.phase, gasFree.T - 5, c.P), 0.0);
    EXPECT_GT(AffinityAt(ox, gasFree.phase, gasFree.T + 5, c.P), 0.0);
    SetLiquid(ox, gasFree.T + 0.5, c.P);
    PhaseCompositions(ws, 0, gasFree.T + 0.5, c.P, false);
    for (int p = 1; p <= kNumPhases; ++p) {
      if (p == 29 || p == 33 || p == 38 || m.settings.thermo.Excluded(p)) continue;
      EXPECT_GT(ws.phase.PhaseAffinity(p), 0.0) << "phase " << p;
    }
  }
}

}  // namespace
}  // namespace zelvane
