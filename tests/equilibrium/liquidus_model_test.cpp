// The liquidus search over the thermodynamic model: at the temperature found
// the saturating phase's affinity crosses zero.
#include <gtest/gtest.h>

#include <cmath>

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
