// The crystal-rich column with 4 wt% H2O (gas in every node at the start)
// over 1000 passes, under compaction and under infiltration by node 1's own
// liquid: the whole run's change of the column's inventory per unit area
// less what the steps booked as entered and left, within 1e-5 of the
// inventory for the mass, every oxide of at least 0.1 wt%, Ni and La, with
// no node failed. Measured: compaction mass 1.3e-15, K2O 1.0e-6;
// infiltration mass 3.7e-15, K2O 1.5e-6 (6.3e-9 and 5.6e-10 of the mass
// before the booking of nodes without crystals and the regridding's small
// values kept their matter). While the liquid pass moved the
// liquid at fixed volume fractions and booked it at node 1's and the top
// node's liquid flux, the infiltrated column ended 0.29 of its mass and
// 0.46 of its K2O short of its books.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/peak_memory.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;

constexpr int kLa = 17, kNi = 8;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Runs the column and returns the largest miss of the run (mass, every
// oxide of at least 0.1 wt%, Ni, La) as a share of the start's inventory;
// the mass and K2O misses are printed.
double RunWetColumn(bool compaction, int passes) {
  ProgramFolder folder("wet-column-long");
  Program p;
  Model& m = p.model;
  EXPECT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 20, compaction, 1473.15, 1423.15, testing::BasaltWithWater(4.0).wt);
  const RunServices s = DefaultRunServices();
  EXPECT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  for (int n = 1; n <= 20; ++n) EXPECT_GT(m.col.MassGas(n), 0.0) << "node " << n;
  const ColumnInventory start = TakeInventory(m);
  ColumnInventory net;
  size_t failed = 0, errors = 0;
  std::optional<long> settled;  // resident memory once the run has settled
  for (int pass = 1; pass <= passes; ++pass) {
    if (pass == 101 && testing::ResetPeakMemory()) settled = testing::PeakMemory();
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    EXPECT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << p.host.eventLog;
    net += m.budget.Entered() - m.budget.Left();
    failed += Count(p.host.eventLog, "Itr");
    errors += Count(p.host.eventLog, "rror");
  }
  EXPECT_EQ(failed, 0u);
  EXPECT_EQ(errors, 0u);
  // A pass keeps nothing that piles up (the run log and the stored
  // iterations are files, the event log is cleared above).
  if (settled) {
    const long grown = *testing::PeakMemory() - *settled;
    std::printf("resident memory after pass 100: %.1f MB, grown by %.1f MB since\n", *settled / 1048576.0,
                grown / 1048576.0);
    EXPECT_LT(grown, 32L << 20);
  }
  const ColumnInventory miss = TakeInventory(m) - start - net;
  std::printf("%s, %d passes: mass %.3e, K2O %.3e, La %.3e, Ni %.3e; failed %zu, errors %zu\n",
              compaction ? "compaction" : "infiltration", passes, miss.mass / start.mass,
              miss.oxide[kK2O] / start.oxide[kK2O], miss.trace[kLa] / start.trace[kLa],
              miss.trace[kNi] / start.trace[kNi], failed, errors);
  double worst = std::abs(miss.mass / start.mass);
  for (int k = 1; k <= kNumOxides; ++k)
    if (testing::kColumnBasalt[k - 1] >= 0.1)
      worst = std::max(worst, std::abs(miss.oxide[k] / start.oxide[k]));
  for (int e : {kNi, kLa}) worst = std::max(worst, std::abs(miss.trace[e] / start.trace[e]));
  return worst;
}

TEST(ColumnBudgetLong, WetColumnKeepsItsBooksFor1000Passes) {
  for (bool compaction : {true, false}) {
    const double worst = RunWetColumn(compaction, 1000);
    EXPECT_LE(worst, 1e-5) << (compaction ? "compaction" : "infiltration");
  }
}

}  // namespace
}  // namespace zelvane
