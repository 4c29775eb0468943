// Long runs of a wet magma's heat: a wet magma whose initial state settles
// its top node's crystals and mixes the magma starts at the heat typed for
// it and keeps its books for 200 passes; a wet magma under a held top node
// does not heat for 300 passes. Every step of every pass is wrapped: each
// changes the column's inventory per unit area by what it books as entered
// and left, within 1e-12 of the inventory for every oxide of at least 0.1 wt%
// (H2O among them), Cr2O3, Ni, La and the mass. The largest miss of each step is
// printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "support/held_top_magma.h"
#include "support/step_books.h"
#include "support/wet_pile_run.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;
using testing::StepBooks;

void CheckBooks(const StepBooks& books) {
  for (const auto& [step, misses] : books.steps) {
    std::printf("  %-24s %5d calls, worst %.2e (%s), entropy %.2e\n", step.c_str(), misses.calls, misses.worst,
                misses.worstWhat.c_str(), misses.entropy);
    EXPECT_LE(misses.worst, testing::kStepMissLimit) << step << ": " << misses.worstWhat;
  }
  EXPECT_LE(books.rest.worst, 1e-12) << books.rest.worstWhat;
}

class SettledWetMagma : public ::testing::TestWithParam<double> {};

// 20 nodes of the basalt with 4, 8 and 14 wt% H2O typed from 1197 C at the
// bottom to 1150 C at the top, 1 kbar, compaction, crystal settling and
// mixing chosen before the initial state: the magma above the pile starts
// within 5 K of the mean of its nodes' typed temperatures and runs 200
// passes with no failed node and every step within its books; with no heat
// input its top node at pass 200 lies no more than 15 K above its start and
// no more than 125 K below (the magma starts mixed all liquid, its gas
// dissolved, and the gas its top node gives off at the same entropy cools
// it: in the settled column under infiltration at 14 wt%, by 84 K), and no
// equilibration changes the column's entropy by more than 1e-6 of it (only
// the pile-top node, held no warmer than the magma while it gives off no
// gas, changes it). Measured: the
// magma (nodes 2-20, typed at 1172.26 C on average) started at 1173.57,
// 1174.42 and 1175.59 C, its top node at pass 200 at 1185.55, 1086.81 and
// 1063.47 C (+12.0, -87.6 and -112.1 K), the equilibrations within 2.0e-8,
// 2.8e-7 and 2.8e-7 of the column's entropy a call, every equilibration
// within 1.1e-14 of its books and the other steps to rounding. (A held
// pile-top node without gas that gave off gas was booked at its
// temperature, taking the gas's entropy from nowhere: up to 3.4e-4, 8.0e-4
// and 1.6e-3 of the column's entropy in one equilibration, the top node at
// +13.0, -49.3 and -68.3 K. Before, the mixing's exchange with the pile-top
// node moved liquid without its entropy, and the pile-top node, held at
// its temperature whether or not it held gas, took the entropy of all the
// gas it gave off from nowhere: the magma warmed to 1204, 1211.5 and 1256 C
// at pass 200. The initial mixing left the gas's entropy out: the magma
// started at 1112.5 C with 4 wt%, 922.6 C with 8 and 725.9 C with 14, and
// 3 (8 wt%) and 183 (14 wt%) node equilibrations failed in 200 passes, the
// first at node 20 in pass 1.)
TEST_P(SettledWetMagma, StartsAtItsTypedHeatAndKeepsItsBooksFor200Passes) {
  const double water = GetParam();
  ProgramFolder folder("settled-wet-magma-long");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledWetMagma(m, water);
  RunServices s = DefaultRunServices();
  StepBooks books;
  books.Wrap(s);
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;

  const ColumnState& c = m.col;
  const int N = c.NumNodes;
  double typed = 0.0, started = 0.0;
  for (int i = c.TopNode + 1; i <= N; ++i) {
    typed += c.InitialTemperature(i);
    started += c.Temperature(i);
  }
  typed /= N - c.TopNode;
  started /= N - c.TopNode;
  std::printf("%.0f wt%% H2O: magma nodes %d-%d typed at %.2f C on average, started at %.2f C\n", water,
              c.TopNode + 1, N, typed - kKelvin, started - kKelvin);
  EXPECT_LE(std::abs(started - typed), 5.0);

  books = StepBooks{};
  books.Start(m);
  testing::RunPassesOneByOne(p, s, 200);
  std::printf("%.0f wt%% H2O, pass %d reached, magma at %.2f C:\n", water, m.run.Iteration,
              c.Temperature(N) - kKelvin);
  EXPECT_LE(c.Temperature(N), started + 15.0);
  EXPECT_GE(c.Temperature(N), started - 125.0);
  EXPECT_LE(books["equilibration"].entropy, 1e-6);
  CheckBooks(books);
}

INSTANTIATE_TEST_SUITE_P(WetMagmaHeatLong, SettledWetMagma, ::testing::Values(4.0, 8.0, 14.0));

// The column of the user's setup file (support/held_top_magma.h): a wet
// magma (3.9 wt% H2O) at 1320 C above its pile, the top node held by the
// farfield switches, settling and mixing. 300 passes with no failed step,
// every step within its books, and the top node never more than 1 K above
// its start nor more than 60 K below it at pass 300. Measured: the top node
// at most at its start (1320 C), then cooling into the pile, 1285.5 C at
// pass 50 and 1275.8 C at 300; every equilibration within 2.6e-15 of its
// books. (Held at the magma's temperature, the top node took in the
// entropy of the gas it gave off, which the mixing spread over the magma:
// 1331.8 C at pass 100, 1404 C at 300. Once the pile-top node traded its
// gas with its liquid, the chemical diffusion, which re-evaluated each
// liquid at its node's temperature, took from that node the entropy of the
// mix it had taken in after its solve, 20.7 J/K/cm2 over the 300 passes
// with no oxide diffused, and the top node ended at 1216.2 C.)
TEST(WetMagmaHeatLong, HeldTopNodeInsideAMixedMagmaFor300Passes) {
  ProgramFolder folder("held-top-long");
  Program p;
  Model& m = p.model;
  RunServices s = DefaultRunServices();
  StepBooks books;
  books.Wrap(s);
  ASSERT_TRUE(testing::StartHeldTopMagma(p, folder.path, s));
  const ColumnState& c = m.col;
  const int N = c.NumNodes;
  const double start = c.Temperature(N);
  double hottest = start;
  books = StepBooks{};
  books.Start(m);
  for (int pass = 1; pass <= 300; ++pass) {
    testing::RunPassesOneByOne(p, s, 1);
    if (HasFatalFailure()) return;
    hottest = std::max(hottest, c.Temperature(N));
    if (pass % 50 == 0)
      std::printf("pass %d: top node %.2f C, pile top at node %d (%.2f C), node 1 %.2f C\n", pass,
                  c.Temperature(N) - kKelvin, c.TopNode, c.Temperature(c.TopNode) - kKelvin,
                  c.Temperature(1) - kKelvin);
  }
  std::printf("top node from %.2f C, at most %.2f C\n", start - kKelvin, hottest - kKelvin);
  EXPECT_LE(hottest, start + 1.0);
  EXPECT_GE(c.Temperature(N), start - 60.0);
  CheckBooks(books);
}

}  // namespace
}  // namespace zelvane
