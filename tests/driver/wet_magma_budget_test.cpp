// A wet magma above a crystal pile, run with the real minimiser and the
// real steps: every step of every pass changes the column's inventory per
// unit area by what it books as entered and left, oxide by oxide (H2O among
// them), in nickel and lanthanum and in its mass, for each crystal option,
// with and without mixing and growth.
#include <gtest/gtest.h>

#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/inflation_magma.h"
#include "support/listed_infiltrant_run.h"
#include "support/scripted_host.h"
#include "support/step_books.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;
using testing::StepBooks;

struct WetPile {
  const char* name;
  CrystalOption crystals;
  bool mixing, growth, compaction;
};

// 20 nodes of 10 cm of the basalt with 4 wt% H2O at 1 kbar: the pile
// (nodes 1-6) and the top node at 1150 C hold crystals and gas, the magma
// between at 1340 C holds liquid and gas alone. Diffusion of the liquid's
// oxides and trace elements; under infiltration the basalt as a user types
// it (98.67 wt%) enters at 1200 C; growth fills the column from the top
// with a more primitive basalt at 1200 C. The initial state is found with
// the crystals kept where they are, then the user picks the crystal
// option, the mixing and a drip fraction of 0.99.
void SetUpWetPile(Model& m, const WetPile& w) {
  testing::SetUpBasaltColumn(m, 20, w.compaction, 1423.15, 1423.15, testing::BasaltWithWater(4.0).wt);
  for (int n = 7; n <= 19; ++n) m.col.InitialTemperature(n) = m.col.Temperature(n) = 1613.15;
  testing::SetDiffusion(m, 1e-6);
  if (!w.compaction) testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
  if (w.growth) testing::SetUpInflation(m, false, 1e6);
}

// Runs `passes` passes of the started model one at a time; each must end
// at its iteration limit with no node or step failed and no error reported.
void RunPasses(Program& p, const RunServices& s, int passes) {
  Model& m = p.model;
  for (int pass = 1; pass <= passes; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(p.host.eventLog.find("Itr"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(p.host.eventLog.find("rror"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
  }
}

// 20 passes of each. Every step of a pass holds every oxide of at least
// 0.1 wt%, Ni, La and the mass to 1e-8 of the column's inventory (measured:
// up to 3.3e-9, the small-value rules of the growth and the regridding for
// a node's last trace of gas, 1.4e-10 those of the advection and the
// chemical diffusion; the rest to rounding), and the steps that move matter
// without changing it (advection, settling, drip, mixing, growth) hold its
// entropy to 1e-8; between the steps the column keeps its inventory. No
// node fails. (Before: the magma nodes, booked with their bulk as liquid
// beside their gas, gained the gas's water at every equilibration, +14 %
// of the column's H2O in a pass of an 8 wt% column, and their fixed-entropy
// calls then missed their targets by 2 to 8 J/K; a top node of liquid and
// gas dripped onto the pile by its gas alone and the drip failed with
// "Overflow error in subroutine Drip.", booking the gas it kept as gone.)
TEST(WetMagmaBudget, EveryStepKeepsTheBooksForEachCrystalOption) {
  const WetPile piles[] = {
      {"settling, mixing, growth, infiltration", CrystalOption::BottomAccum, true, true, false},
      {"settling, infiltration", CrystalOption::BottomAccum, false, false, false},
      {"drip, mixing, compaction", CrystalOption::Drip, true, false, true},
      {"drip, growth, compaction", CrystalOption::Drip, false, true, true},
      {"local equilibrium, mixing, growth, compaction", CrystalOption::Local, true, true, true},
      {"local equilibrium, infiltration", CrystalOption::Local, false, false, false},
  };
  for (const WetPile& w : piles) {
    SCOPED_TRACE(w.name);
    ProgramFolder folder("wet-pile");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    SetUpWetPile(m, w);
    RunServices s = DefaultRunServices();
    StepBooks books;
    books.Wrap(s);
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    ASSERT_EQ(m.col.MassSolid(12), 0.0);
    ASSERT_GT(m.col.MassGas(12), 0.0);
    ASSERT_GT(m.col.MassSolid(20), 1.0);
    if (w.growth) testing::FindMagmaProperties(m, 20);
    SetOption(m, w.crystals, true);
    SetOption(m, w.mixing ? MixingOption::Mix : MixingOption::Displace, true);
    m.fields.MiscForm.tbInput(13).Set("0.99");
    books = StepBooks{};
    books.Start(m);
    RunPasses(p, s, 20);
    if (HasFatalFailure()) return;

    for (const auto& [step, misses] : books.steps) {
      EXPECT_LE(misses.worst, 1e-8) << step << ": " << misses.worstWhat;
      if (step != "equilibration" && step != "chemical diffusion" && step != "thermal diffusion") {
        EXPECT_LE(misses.entropy, 1e-8) << step;
      }
    }
    EXPECT_LE(books.rest.worst, 1e-13) << books.rest.worstWhat;
    EXPECT_EQ(books.Calls("advection"), 20);
    EXPECT_EQ(books.Calls("equilibration"), 20);
    EXPECT_GT(books["advection"].left.mass, 0.0);  // gas vented at the top
    if (w.crystals == CrystalOption::BottomAccum) {
      EXPECT_GE(books.Calls("settling"), 1);
    }
    if (w.crystals == CrystalOption::Drip) {
      EXPECT_GE(books.Calls("drip"), 1);
      EXPECT_GT(books["drip"].left.mass, 0.0);  // the dripping node's gas
    }
    if (w.mixing && w.crystals != CrystalOption::Drip) {
      EXPECT_GE(books.Calls("mixing"), 20);
    }
    if (w.growth) {
      EXPECT_GT(books["growth"].entered.mass, 0.0);
    }
    if (!w.compaction) {
      EXPECT_GT(books["advection"].entered.mass, 0.0);
    }
  }
}

}  // namespace
}  // namespace zelvane
