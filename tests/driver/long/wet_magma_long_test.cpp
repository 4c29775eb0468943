// Long runs of magma above a crystal pile, wet and dry, every step of every
// pass wrapped: each changes the column's inventory per unit area by what
// it books as entered and left, within 1e-12 of the inventory for every
// oxide of at least 0.1 wt% (H2O among them), Ni, La and the mass, and no
// node or step fails. The largest miss of each step is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "support/booked_run.h"

namespace zelvane {
namespace {

using testing::StepBooks;

using LongRun = testing::BookedRun;

// Runs `r` and checks every step's books; returns them.
StepBooks RunAndCheck(const LongRun& r) {
  StepBooks books;
  testing::RunWithBooks(r, books);
  return books;
}

// The crystal-rich column of the end-to-end test (20 nodes, 1200 C at the
// bottom to 1150 C at the top, 1 kbar, compaction), its initial state found
// with crystal settling and mixing (the top node's crystals settled into
// node 1 and the magma above mixed), then run with `crystals` and mixing.
LongRun SettledColumn(const std::string& name, int passes, double water, CrystalOption crystals) {
  return {name, passes,
          [water](Model& m) {
            testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, testing::BasaltWithWater(water).wt);
            SetOption(m, CrystalOption::BottomAccum, true);
            SetOption(m, MixingOption::Mix, true);
            m.fields.MiscForm.tbInput(13).Set("0.999");
          },
          [crystals](Model& m) { SetOption(m, crystals, true); }};
}

// 200 passes each: a wet magma (4 wt% H2O) above its pile under
// infiltration by the listed basalt with drip, mixing, growth from the top
// and diffusion; the same crystal-rich column cooling from 1200 to 1150 C
// with crystal settling; a dry column under compaction with drip, mixing
// and growth from the centre. Measured: up to 6e-10 a step (the wet
// columns' equilibrations), the rest to rounding. (Before: the wet
// columns' equilibrations made up to 122 % of their H2O, the settling one
// failed 110 node equilibrations, and a dry drip column missed 1.6e-5 of
// its Ni in an equilibration.)
TEST(WetMagmaBudgetLong, MagmaAbovePilesKeepsItsBooksFor200Passes) {
  const LongRun runs[] = {
      {"wet pile, listed basalt, drip, mixing, growth from the top", 200,
       [](Model& m) {
         testing::SetUpWetPile(m, {"", CrystalOption::Drip, true, true, false});
       },
       [](Model& m) {
         testing::FindMagmaProperties(m, 20);
         SetOption(m, CrystalOption::Drip, true);
         SetOption(m, MixingOption::Mix, true);
         m.fields.MiscForm.tbInput(13).Set("0.99");
       }},
      {"4 wt% H2O, 1200 to 1150 C, listed basalt, settling, mixing, growth from the top", 200,
       [](Model& m) {
         testing::SetUpBasaltColumn(m, 20, false, 1473.15, 1423.15, testing::BasaltWithWater(4.0).wt);
         testing::SetDiffusion(m, 1e-6);
         testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
         testing::SetUpInflation(m, false, 1e6);
         SetOption(m, CrystalOption::BottomAccum, true);
         SetOption(m, MixingOption::Mix, true);
       },
       [](Model& m) { testing::FindMagmaProperties(m, 20); }},
      {"dry, compaction, drip, mixing, growth from the centre", 200,
       [](Model& m) {
         SettledColumn("", 0, 0.2, CrystalOption::Drip).setUp(m);
         testing::SetDiffusion(m, 1e-6);
         testing::SetUpInflation(m, true, 1e6);
       },
       [](Model& m) {
         testing::FindMagmaProperties(m, 10);
         SetOption(m, CrystalOption::Drip, true);
       }},
  };
  for (const LongRun& r : runs) {
    RunAndCheck(r);
    if (HasFatalFailure()) return;
  }
}

// 1000 passes of the settled column with 3.5 wt% H2O and drip, and dry with
// settling. Every step within 1e-12 of the inventory; in the settling column
// the steps that move matter (advection, settling, mixing) keep the
// column's entropy to 2e-8 (measured: 8e-16), and so does the booking of
// the solved nodes over the run.
// (Before: the wet column's pile-top node flipped between nodes 1 and 2 and
// the run stopped at pass 102 with "Node 1 holds liquid at 231.70 C"; the
// settling column's mixing heated the magma by 56 K over 1000 passes.)
TEST(WetMagmaBudgetLong, SettledColumnsKeepTheirBooksFor1000Passes) {
  RunAndCheck(SettledColumn("3.5 wt% H2O, drip, mixing", 1000, 3.5, CrystalOption::Drip));
  if (HasFatalFailure()) return;
  StepBooks books = RunAndCheck(SettledColumn("dry, settling, mixing", 1000, 0.2, CrystalOption::BottomAccum));
  for (const char* step : {"advection", "settling", "mixing", "mixing at the pile top"})
    EXPECT_LE(books[step].entropy, 2e-8) << step;
  EXPECT_LE(std::abs(books.solvedEntropy), 2e-8);
}

}  // namespace
}  // namespace zelvane
