// The end-to-end test's 20-node basalt column (20 x 10 cm, 1523 -> 1475.5 K,
// 1 kbar, no farfield, the default end cooling) under compaction with the
// real minimiser and the built-in partition coefficients, run pass by pass
// while its soundness is checked after every pass.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "state/limits.h"
#include "support/basalt_column.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"

namespace zelvane::testing {

// Runs `passes` passes and checks after each: the pass ends at its
// iteration limit with no node rejected and no error reported; no node
// booked with liquid sits at the minimiser's lowest temperature; and the
// column's inventory per unit area of every oxide and trace element stays
// within 1e-3 of its start, net of what the budget records entering and
// leaving through the ends.
inline void RunCompactingColumn(int passes) {
  ProgramFolder folder("compacting-column");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  SetUpBasaltColumn(m, 20, true, 1523.0, 1475.5);

  const RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  const ColumnInventory start = TakeInventory(m);
  const ColumnState& c = m.col;
  ColumnInventory net;  // entered minus left through the ends, summed over the passes

  for (int pass = 1; pass <= passes; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(m.run.Iteration, iteration + 1);
    net += m.budget.Entered() - m.budget.Left();  // the records of this pass
    ASSERT_EQ(p.host.eventLog.find("Itr"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_EQ(p.host.eventLog.find("rror"), std::string::npos) << "pass " << pass << "\n" << p.host.eventLog;
    ASSERT_TRUE(p.host.questions.empty()) << "pass " << pass << ": " << p.host.questions.front().text;
    for (int n = 1; n <= c.NumNodes; ++n) {
      if (!(c.MassLiq(n) > 0.0)) continue;
      ASSERT_GT(c.Temperature(n), kLowestEquilibriumT + 1.0)
          << "pass " << pass << " node " << n << " booked with " << c.MassLiq(n) << " g of liquid";
    }

    const ColumnInventory change = TakeInventory(m) - start - net;
    for (int k = 1; k <= kNumOxides; ++k) {
      const auto i = static_cast<std::size_t>(k);
      ASSERT_LE(std::abs(change.oxide[i]), 1e-3 * start.oxide[i]) << "pass " << pass << " oxide " << k;
    }
    for (int e = 1; e <= kNumTrace; ++e) {
      const auto i = static_cast<std::size_t>(e);
      ASSERT_LE(std::abs(change.trace[i]), 1e-3 * start.trace[i])
          << "pass " << pass << " trace element " << e;
    }
  }
}

}  // namespace zelvane::testing
