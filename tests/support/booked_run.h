// A long run of a column with every step of every pass wrapped by its books
// (see step_books.h): each step within 1e-12 of the column's inventory, the
// column unchanged between the steps, and the advection's miss of the whole
// run within 3e-3 of what entered at the bottom. The largest miss of each
// step is printed.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "support/step_books.h"
#include "support/wet_pile_run.h"

namespace zelvane::testing {

struct BookedRun {
  std::string name;
  int passes;
  std::function<void(Model&)> setUp;   // before the initial state
  std::function<void(Model&)> choose;  // after it: the user's choices
};

// Runs `r` from a fresh program folder and checks its books, kept in `books`.
inline void RunWithBooks(const BookedRun& r, StepBooks& books) {
  SCOPED_TRACE(r.name);
  ProgramFolder folder("booked-run");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  r.setUp(m);
  RunServices s = DefaultRunServices();
  books.Wrap(s);
  if (!CmdFindInitial(m, s).Succeeded) FAIL() << p.host.eventLog;
  r.choose(m);
  books = StepBooks{};
  books.Start(m);
  RunPassesOneByOne(p, s, r.passes);
  std::printf("%s, %d passes (pass %d reached):\n", r.name.c_str(), r.passes, m.run.Iteration);
  for (const auto& [step, misses] : books.steps) {
    std::printf("  %-24s %5d calls, worst %.2e (%s), summed %.2e, entropy %.2e\n", step.c_str(), misses.calls,
                misses.worst, misses.worstWhat.c_str(), misses.WorstSum(), misses.entropy);
    EXPECT_LE(misses.worst, kStepMissLimit) << step << ": " << misses.worstWhat;
  }
  std::printf("  solved nodes' booking   %.2e of the column's entropy over the run, %.2e in a pass at most\n",
              books.solvedEntropy, books.solvedEntropyWorst);
  EXPECT_LE(books.rest.worst, 1e-12) << books.rest.worstWhat;
  const StepMisses& adv = books["advection"];
  if (adv.entered.mass > 0.0) {
    // The advection's mass miss of the whole run (the sum of its shares of
    // the inventory, times the inventory) against the mass that entered.
    double miss = 0.0;
    for (std::size_t q = 0; q < adv.quantities.size(); ++q)
      if (adv.quantities[q].kind == StepMisses::Kind::Mass) miss = std::abs(adv.sums[q]) * TakeInventory(m).mass;
    std::printf("  advection's mass miss against what entered: %.2e\n", miss / adv.entered.mass);
    EXPECT_LE(miss / adv.entered.mass, 3e-3);
  }
}

}  // namespace zelvane::testing
