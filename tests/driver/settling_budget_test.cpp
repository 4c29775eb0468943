// Crystal settling holds the column's matter: the inventory per unit area
// around each settling event, and over a run, of a crystal-rich column with
// the real minimiser.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/equilibrate.h"
#include "driver/initial_state.h"
#include "driver/pile_top.h"
#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

constexpr std::size_t kNi = 8, kLa = 17;

using testing::Program;

// The quantities the checks look at: every oxide of at least 0.1 wt% of the
// column, Ni (compatible), La (incompatible), the whole mass and, where
// asked, the entropy; `check` gets each one's name, change and inventory.
template <class Check>
void ForEachQuantity(const ColumnInventory& inv, const ColumnInventory& change, bool entropy, Check check) {
  for (std::size_t k = 1; k <= kNumOxides; ++k)
    if (inv.oxide[k] >= 1e-3 * inv.mass) check("oxide " + std::to_string(k), change.oxide[k], inv.oxide[k]);
  check("Ni", change.trace[kNi], inv.trace[kNi]);
  check("La", change.trace[kLa], inv.trace[kLa]);
  check("mass", change.mass, inv.mass);
  if (entropy) check("entropy", change.entropy, inv.entropy);
}

// 20 nodes of basalt from 1473.15 K at the bottom to 1423.15 K at the top,
// 1 kbar, under compaction: the crystals of the top node settle onto the
// pile (in the initial state and in the equilibration of every pass), with
// the magma above the pile mixed or not, at two accumulation liquid
// fractions; 30 passes. Each settling event, from the entry of MakeCumulate
// to its exit, keeps the column's matter and entropy to rounding. (It laid
// the top node's crystals down once for every magma node and gave the other
// magma nodes the top node's liquid: the solids grew by ten times the top
// node's crystals, 1.5 % of an oxide of the column in the initial state's
// event, up to 8.8e-4 of its Cr2O3 in an event of the run.) The
// equilibration steps of the run, with their settling, mixing and
// regridding, miss by at most 1e-6 summed over the passes (measured: 6e-9
// of the Fe2O3, the minimiser's own, and rounding for the rest). (The
// regridding cleared the crystals the node above the pile took from the
// stretched pile-top node: 4.4e-5 of the column's Fe2O3 in the first pass.)
TEST(SettlingBudget, EachEventAndTheRunHoldTheColumnsMatter) {
  for (const bool mixing : {false, true}) {
    for (const char* accumulation : {"0.60", "0.40"}) {
      const std::string option =
          std::string(mixing ? "mixing" : "no mixing") + ", liquid fraction " + accumulation;
      testing::ProgramFolder folder("settling-budget");
      Program p;
      Model& m = p.model;
      ASSERT_TRUE(StartUp(m, folder.path));
      testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15);
      SetOption(m, CrystalOption::BottomAccum, true);
      SetOption(m, mixing ? MixingOption::Mix : MixingOption::Displace, true);
      m.fields.MiscForm.tbInput(0).Set(accumulation);

      int events = 0;
      ColumnInventory equilibration;  // the equilibration steps' changes, summed
      auto watched = [&](PileTopProcesses processes) {
        auto settle = processes.MakeCumulate;
        processes.MakeCumulate = [&, settle](Model& mm, int node, int& top) {
          const ColumnInventory before = TakeInventory(mm);
          settle(mm, node, top);
          const std::string where = option + ", event " + std::to_string(++events);
          ForEachQuantity(before, TakeInventory(mm) - before, true,
                          [&](const std::string& what, double change, double total) {
                            EXPECT_LE(std::abs(change), 1e-12 * total) << where << ", " << what;
                          });
        };
        return processes;
      };
      RunServices s = DefaultRunServices();
      s.FindInitial = [&](Model& mm) { FindInitial(mm, watched(DefaultPileTopProcesses())); };
      s.Equilibrate = [&](Model& mm) {
        const ColumnInventory before = TakeInventory(mm);
        Equilibrate(mm, watched(DefaultPileTopProcesses()));
        equilibration += TakeInventory(mm) - before;
      };
      ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
      const int initialEvents = events;
      const ColumnInventory start = TakeInventory(m);
      p.host.eventLog.clear();
      m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + 30.5) / 1000.0));
      ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << option << "\n" << p.host.eventLog;
      EXPECT_EQ(p.host.eventLog.find("Itr"), std::string::npos) << option << "\n" << p.host.eventLog;
      EXPECT_EQ(p.host.eventLog.find("error"), std::string::npos) << option << "\n" << p.host.eventLog;
      EXPECT_GE(initialEvents, 1) << option;
      EXPECT_GE(events - initialEvents, 2) << option;
      ForEachQuantity(start, equilibration, false, [&](const std::string& what, double change, double total) {
        EXPECT_LE(std::abs(change), 1e-6 * total) << option << ", equilibration summed, " << what;
      });
    }
  }
}

}  // namespace
}  // namespace zelvane
