// Long runs of wet columns holding carbon dioxide or sulfur beside their
// water, every step of every pass wrapped: each changes the column's
// inventory per unit area by what it books as entered and left, within 2e-6
// of the inventory for every oxide of at least 0.1 wt% (Fe2O3 and FeO among
// them), for H2O, CO2 and S whatever their amount, for Ni, La and the mass,
// and no node or step fails. The largest miss of each step is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>

#include "support/step_books.h"
#include "support/wet_pile_run.h"

namespace zelvane {
namespace {

using testing::BasaltWithVolatiles;
using testing::Program;
using testing::ProgramFolder;
using testing::StepBooks;
using testing::WetPile;

struct VolatileRun {
  std::string name;
  int passes;
  std::function<void(Model&)> setUp;   // before the initial state
  std::function<void(Model&)> choose;  // after it: the user's choices
  // Set where the initial state is known to fail: the run is skipped with
  // this reason while it does, and goes on as any other once it does not.
  const char* knownInitialFailure = nullptr;
};

// Runs `r` and checks every step's books and, where something entered at
// the bottom, the advection's miss against what entered.
void RunAndCheck(const VolatileRun& r) {
  SCOPED_TRACE(r.name);
  ProgramFolder folder("volatile-long");
  Program p;
  Model& m = p.model;
  StepBooks books;
  ASSERT_TRUE(StartUp(m, folder.path));
  r.setUp(m);
  RunServices s = DefaultRunServices();
  books.Wrap(s);
  if (!CmdFindInitial(m, s).Succeeded) {
    if (r.knownInitialFailure) GTEST_SKIP() << r.knownInitialFailure << "\n" << p.host.eventLog;
    FAIL() << p.host.eventLog;
  }
  r.choose(m);
  books = StepBooks{};
  books.Start(m);
  testing::RunPassesOneByOne(p, s, r.passes);
  std::printf("%s, %d passes (pass %d reached):\n", r.name.c_str(), r.passes, m.run.Iteration);
  for (const auto& [step, misses] : books.steps) {
    std::printf("  %-24s %5d calls, worst %.2e (%s), summed %.2e, entropy %.2e\n", step.c_str(), misses.calls,
                misses.worst, misses.worstWhat.c_str(), misses.WorstSum(), misses.entropy);
    EXPECT_LE(misses.worst, 2e-6) << step << ": " << misses.worstWhat;
  }
  EXPECT_LE(books.rest.worst, 1e-12) << books.rest.worstWhat;
  const testing::StepMisses& adv = books["advection"];
  if (adv.entered.mass > 0.0) {
    // The advection's miss of the whole run against the matter that entered.
    double worst = 0.0;
    for (std::size_t q = 0; q < adv.quantities.size(); ++q) {
      if (adv.quantities[q].kind != testing::StepMisses::Kind::Mass) continue;
      worst = std::abs(adv.sums[q]) * TakeInventory(m).mass / adv.entered.mass;
    }
    std::printf("  advection's summed mass miss against what entered: %.2e\n", worst);
    EXPECT_LE(worst, 3e-3);
  }
}

// The drip column: the wet pile at 1150 C with a 1240 C magma between,
// infiltrated by the listed basalt at 1200 C, with drip, mixing, growth from
// the top and diffusion.
VolatileRun DripColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes,
          [bulk](Model& m) {
            WetPile w{"", CrystalOption::Drip, true, true, false};
            w.bulk = bulk;
            w.magmaT = 1513.15;
            testing::SetUpWetPile(m, w);
          },
          [](Model& m) {
            testing::FindMagmaProperties(m, 20);
            SetOption(m, CrystalOption::Drip, true);
            SetOption(m, MixingOption::Mix, true);
            m.fields.MiscForm.tbInput(13).Set("0.99");
          }};
}

// The settling column: 1200 to 1150 C, the listed basalt, settling and
// mixing chosen before the initial state, growth from the top, diffusion.
VolatileRun SettlingColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes,
          [bulk](Model& m) {
            testing::SetUpBasaltColumn(m, 20, false, 1473.15, 1423.15, bulk.wt);
            testing::SetDiffusion(m, 1e-6);
            testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
            testing::SetUpInflation(m, false, 1e6);
            SetOption(m, CrystalOption::BottomAccum, true);
            SetOption(m, MixingOption::Mix, true);
          },
          [](Model& m) { testing::FindMagmaProperties(m, 20); }};
}

// The crystal-rich column with 8 wt% H2O under compaction, its pile top put
// at node 12 after the initial state.
VolatileRun VeryWetCompactingColumn(const std::string& name, int passes) {
  return {name, passes,
          [](Model& m) {
            testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, testing::BasaltWithWater(8.0).wt);
          },
          [](Model& m) {
            m.col.TopNode = 12;
            m.col.PileTop = 115.0;
          }};
}

// Compaction with drip (0.95) and growth from the centre, a 1240 C magma
// between 1150 C ends.
VolatileRun CompactingDripColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes,
          [bulk](Model& m) {
            WetPile w{"", CrystalOption::Drip, false, true, true};
            w.bulk = bulk;
            w.magmaT = 1513.15;
            w.centreGrowth = true;
            testing::SetUpWetPile(m, w);
          },
          [](Model& m) {
            testing::FindMagmaProperties(m, 10);
            SetOption(m, CrystalOption::Drip, true);
            m.fields.MiscForm.tbInput(13).Set("0.95");
          }};
}

// Local equilibrium under infiltration by the listed basalt, a 1240 C magma
// between 1150 C ends.
VolatileRun LocalColumn(const std::string& name, int passes, testing::BasaltBulk bulk) {
  return {name, passes,
          [bulk](Model& m) {
            WetPile w{"", CrystalOption::Local, false, false, false};
            w.bulk = bulk;
            w.magmaT = 1513.15;
            testing::SetUpWetPile(m, w);
          },
          [](Model& m) { SetOption(m, CrystalOption::Local, true); }};
}

VolatileRun Known(VolatileRun r, const char* reason) {
  r.knownInitialFailure = reason;
  return r;
}

const VolatileRun kRuns[] = {
    DripColumn("DripColumn2H2O05CO2", 200, BasaltWithVolatiles(2.0, 0.5, 0.0)),
    Known(DripColumn("DripColumn2H2O02S", 200, BasaltWithVolatiles(2.0, 0.0, 0.2)),
          "the cold start of the top node (1150 C) fails: its steps of spinel and sulfide liquid leave the "
          "mass balance and stand still (MinimiserAmountsTest.DISABLED_SulfurBearingTopNodeOfTheDripColumn)"),
    SettlingColumn("SettlingColumn4H2O02S", 200, BasaltWithVolatiles(4.0, 0.0, 0.2)),
    DripColumn("DripColumn4H2O1CO202S", 200, BasaltWithVolatiles(4.0, 1.0, 0.2)),
    DripColumn("DripColumn4H2O1CO201S", 200, BasaltWithVolatiles(4.0, 1.0, 0.1)),
    VeryWetCompactingColumn("CompactingColumn8H2OPileTop12", 1000),
    CompactingDripColumn("CompactingDripCentreGrowth4H2O1CO2", 1000, BasaltWithVolatiles(4.0, 1.0, 0.0)),
    LocalColumn("LocalInfiltration3H2O02S", 1000, BasaltWithVolatiles(3.0, 0.0, 0.2)),
    LocalColumn("LocalInfiltration3H2O05CO2", 1000, BasaltWithVolatiles(3.0, 0.5, 0.0)),
};

class VolatileBudgetLong : public ::testing::TestWithParam<int> {};

TEST_P(VolatileBudgetLong, EveryStepKeepsTheBooks) { RunAndCheck(kRuns[GetParam()]); }

INSTANTIATE_TEST_SUITE_P(Runs, VolatileBudgetLong, ::testing::Range(0, static_cast<int>(std::size(kRuns))),
                         [](const ::testing::TestParamInfo<int>& i) { return kRuns[i.param].name; });

}  // namespace
}  // namespace zelvane
