// Dry columns of the column basalt (no H2O) under infiltration by the
// listed basalt with 0.2 wt% H2O, growth from the top by a basalt with as
// much, magma mixing and diffusion, 200 passes each: local equilibrium at
// 1 kbar; drip chosen (F(liq) for drip 0.99, though no node drips in these
// passes) at 1 kbar, with the bottom node's own liquid as infiltrant, and at
// 3 and 5 kbar at the top. The H2O that enters at the ends spreads through the
// whole column, so every node holds a trace of it far below the
// minimiser's liquid floor. Every node equilibrates in every pass, and
// every step of every pass holds the column's inventory within 1e-10: the
// worst of each step is printed (measured: up to 5e-13, the growth's H2O;
// the chemical diffusion, which rescaled only oxides with a column mean
// above 1e-4 wt% and so left H2O to be made up by SiO2, missed 1.0e-3 of
// the column's H2O in one call).
#include <gtest/gtest.h>

#include <string>

#include "support/booked_run.h"
#include "support/inflation_magma.h"
#include "support/listed_infiltrant_run.h"

namespace zelvane {
namespace {

using testing::BookedRun;
using testing::StepBooks;

struct DryColumn {
  const char* name;
  CrystalOption crystals;
  double sulfur;       // wt%
  double pressureTop;  // bar
  bool firstLiquid;    // the bottom node's liquid infiltrates, not the listed basalt
};

BookedRun Run(const DryColumn& c) {
  return {c.name, 200,
          [c](Model& m) {
            testing::SetUpBasaltColumn(m, 20, false, 1473.15, 1423.15,
                                       testing::BasaltWithVolatiles(0.0, 0.0, c.sulfur).wt);
            m.settings.boundary.PressureTop = c.pressureTop;
            testing::SetDiffusion(m, 1e-6);
            testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
            if (c.firstLiquid) SetOption(m, InfiltrantSourceOption::UseFirstLiq, true);
            testing::SetUpInflation(m, false, 1e6);
            SetOption(m, MixingOption::Mix, true);
          },
          [c](Model& m) {
            testing::FindMagmaProperties(m, 20);
            SetOption(m, c.crystals, true);
            SetOption(m, MixingOption::Mix, true);
            if (c.crystals == CrystalOption::Drip) m.fields.MiscForm.tbInput(13).Set("0.99");  // F(liq) for drip
          }};
}

void RunDry(const DryColumn& c) {
  StepBooks books;
  testing::RunWithBooks(Run(c), books);
  for (const auto& [step, misses] : books.steps)
    EXPECT_LE(misses.worst, 1e-10) << c.name << ", " << step << ": " << misses.worstWhat;
}

TEST(DryColumnLong, LocalEquilibrium) { RunDry({"dry, local equilibrium", CrystalOption::Local, 0.0, 1000.0, false}); }
TEST(DryColumnLong, Drip) { RunDry({"dry, drip", CrystalOption::Drip, 0.0, 1000.0, false}); }
TEST(DryColumnLong, DripFirstLiquidInfiltrant) {
  RunDry({"dry, drip, the first liquid as infiltrant", CrystalOption::Drip, 0.0, 1000.0, true});
}
// With 0.4 wt% S the cold start at the bottom, 1423.15 K, failed its first
// attempt ("Negative liquid component found in computation!", the points
// carried off the bulk by targets below the end-members' bounds) and the
// initial state was refused; the minimiser's second attempt with the step
// cut finds the equilibrium.
TEST(DryColumnLong, SulfurLocalEquilibrium) {
  RunDry({"dry with 0.4 wt% S, local equilibrium", CrystalOption::Local, 0.4, 1000.0, false});
}
TEST(DryColumnLong, Drip3Kbar) { RunDry({"dry, drip, 3 kbar", CrystalOption::Drip, 0.0, 3000.0, false}); }
TEST(DryColumnLong, Drip5Kbar) { RunDry({"dry, drip, 5 kbar", CrystalOption::Drip, 0.0, 5000.0, false}); }

}  // namespace
}  // namespace zelvane
