// The 20-node basalt column with 2 wt% H2O and 0.1 wt% S in every node,
// from 1150 C at node 1 to 1050 C at the top, 1 kbar, under the
// eight-component pyroxene model, with drip and magma mixing and diffusion
// of the liquid's oxides (SiO2 closing every liquid) and trace elements:
// Find Init. Eq. books it, and its first pass keeps every step within 1e-10
// of the column's inventory. Most of its liquids hold a negative Fe2O3, their
// iron bound to sulfur, and the liquids' Fe2O3 totals below 0: the chemical
// diffusion, which restored only a total above 0, missed 2.1e-8 of the
// column's Fe2O3 in that pass, and SiO2 took up the difference. The pass's
// equilibration fails nodes (the entropy target not reached) and logs
// failed unmixing tests of the pyroxenes; each of those reports names the
// phase tested, the stage and the cause (they had an empty text). The worst
// miss of each step and the unmixing reports are printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/step_books.h"

namespace zelvane {
namespace {

TEST(CoolSulfurPyroxeneColumnLong, FirstPassKeepsEveryStepsBooksAndNamesEachUnmixingFailure) {
  testing::ProgramFolder folder("cool-sulfur-pyroxene");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 20, false, 1423.15, 1323.15, testing::BasaltWithVolatiles(2.0, 0.0, 0.1).wt);
  m.settings.thermo.PyxModel = 3;
  m.settings.thermo.SimpleModel(5) = false;
  ApplyActivityOptions(m);
  testing::SetDiffusion(m, 1e-6);
  SetOption(m, CrystalOption::Drip, true);
  SetOption(m, MixingOption::Mix, true);
  RunServices s = DefaultRunServices();
  testing::StepBooks books;
  books.Wrap(s);
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;

  books = testing::StepBooks{};
  books.Start(m);
  p.host.eventLog.clear();
  const int iteration = m.run.Iteration;
  m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
  ZVControl(m, s);
  ASSERT_EQ(m.run.Iteration, iteration + 1) << p.host.eventLog;

  for (const auto& [step, misses] : books.steps) {
    std::printf("  %-24s %5d calls, worst %.2e (%s)\n", step.c_str(), misses.calls, misses.worst,
                misses.worstWhat.c_str());
    EXPECT_LE(misses.worst, 1e-10) << step << ": " << misses.worstWhat;
  }
  EXPECT_EQ(books.Calls("chemical diffusion"), 1);
  EXPECT_LE(books.rest.worst, 1e-12) << books.rest.worstWhat;

  // Every report of the unmixing test says what failed (those of a
  // minimisation's first attempt stand indented under its retry's notice).
  const std::string tail = "; error in subroutine PhaseUnmixing.";
  std::istringstream log(p.host.eventLog);
  int reports = 0, unsolved = 0;
  for (std::string line; std::getline(log, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line.erase(0, line.find_first_not_of(' '));
    if (line.rfind("Entropy target not reached", 0) == 0) ++unsolved;
    if (line.find(tail) == std::string::npos) continue;
    ++reports;
    std::printf("  %s\n", line.c_str());
    EXPECT_EQ(line.rfind("Unmixing test of ", 0), 0u) << line;
    EXPECT_EQ(line.size() - tail.size(), line.find(tail)) << line;
  }
  std::printf("  %d unmixing reports; %d solves that missed their entropy\n", reports, unsolved);
  EXPECT_GT(reports, 0) << "the pass logged no failed unmixing test to read";
}

}  // namespace
}  // namespace zelvane
