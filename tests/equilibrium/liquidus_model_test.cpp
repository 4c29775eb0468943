// The liquidus search over the thermodynamic model: at the temperature found
// the saturating phase's affinity crosses zero.
#include <gtest/gtest.h>

#include <cmath>

#include "equilibrium/equilibrium_fixture.h"
#include "equilibrium/liquidus_search.h"
#include "equilibrium/phase_compositions.h"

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

}  // namespace
}  // namespace zelvane
