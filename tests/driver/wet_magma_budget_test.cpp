// A wet magma above a crystal pile, run with the real minimiser and the
// real steps: every step of every pass changes the column's inventory per
// unit area by what it books as entered and left, oxide by oxide (H2O among
// them), in nickel and lanthanum and in its mass, for each crystal option,
// with and without mixing and growth.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/scripted_host.h"
#include "support/step_books.h"
#include "support/wet_pile_run.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;
using testing::RunPassesOneByOne;
using testing::SetUpWetPile;
using testing::StepBooks;
using testing::WetPile;

// 20 passes of each. Every step of a pass holds every oxide of at least
// 0.1 wt%, Ni, La and the mass to 1e-8 of the column's inventory (measured:
// up to 3.3e-9, the small-value rules of the growth and the regridding for
// a node's last trace of gas, 1.4e-10 those of the advection and the
// chemical diffusion; the rest to rounding), and the steps that move matter
// without changing it (advection, settling, drip, mixing, growth) hold its
// entropy to 1e-8; between the steps the column keeps its inventory, and
// the equilibrations book their solved nodes at the entropy the solves
// reached, to 1e-11 of the column's entropy over the run (measured: 2e-15;
// while the minimiser's totals were its last step's, up to 1.6e-9). No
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
    RunPassesOneByOne(p, s, 20);
    if (HasFatalFailure()) return;

    for (const auto& [step, misses] : books.steps) {
      EXPECT_LE(misses.worst, 1e-8) << step << ": " << misses.worstWhat;
      if (step != "equilibration" && step != "chemical diffusion" && step != "thermal diffusion") {
        EXPECT_LE(misses.entropy, 1e-8) << step;
      }
    }
    EXPECT_LE(books.rest.worst, 1e-13) << books.rest.worstWhat;
    EXPECT_LE(std::abs(books.solvedEntropy), 1e-11);  // the solved nodes booked at their solves' entropy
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

// The crystal-rich column (20 nodes, 1200 C at the bottom to 1150 C at the
// top, 1 kbar) with 4 and 8 wt% H2O under compaction, its pile top put at
// node 12 after the initial state, without mixing or drip, 40 passes: the
// magma above the pile degasses (8 wt%: from 4.8 g of gas in its 100 g at
// pass 1) and its nodes turn to liquid and gas alone.
// No node fails, and every step keeps the books to 1e-8 of the inventory
// (measured: 6.7e-10, an equilibration). (With the magma nodes booked with their
// bulk as liquid beside their gas, 14 and 92 node equilibrations failed,
// "Entropy target not reached", and the 8 wt% column's H2O rose by 94 %.)
TEST(WetMagmaBudget, CompactingPileUnderAVeryWetMagmaFailsNoNode) {
  for (double water : {4.0, 8.0}) {
    SCOPED_TRACE(water);
    ProgramFolder folder("very-wet");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, testing::BasaltWithWater(water).wt);
    RunServices s = DefaultRunServices();
    StepBooks books;
    books.Wrap(s);
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    m.col.TopNode = 12;
    m.col.PileTop = 115.0;
    books = StepBooks{};
    books.Start(m);
    RunPassesOneByOne(p, s, 40);
    if (HasFatalFailure()) return;
    for (const auto& [step, misses] : books.steps) EXPECT_LE(misses.worst, 1e-8) << step << ": " << misses.worstWhat;
    EXPECT_LE(books.rest.worst, 1e-13) << books.rest.worstWhat;
    EXPECT_GT(books["advection"].left.oxide[kH2O], 0.0);  // the magma's water vented
    if (water > 5.0) {
      int liquidAndGas = 0;
      for (int n = 13; n <= 20; ++n) liquidAndGas += m.col.MassSolid(n) == 0.0 && m.col.MassGas(n) > 0.0;
      EXPECT_GE(liquidAndGas, 5);
    }
  }
}

}  // namespace
}  // namespace zelvane
