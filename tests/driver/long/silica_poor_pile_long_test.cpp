// A silica-poor pile (SiO2 35, Al2O3 20, MgO 25, CaO 9, Na2O 2, H2O 0.5
// wt%) of 5 nodes of 10 cm from 1050 C at node 1 to 1000 C at the top,
// 1 kbar, fed by a listed nephelinite at 1050 C, over 1000 passes with
// "Show All Errors" checked (every question answered to go on). Its liquid
// holds traces between the liquid floor and 1e-6 mol (TiO2, Fe2O3,
// Fe2SiO4, MnSi0.5O2 and MgCr2O4 from the nephelinite), which its phases
// take down to the floor.
//
// Measured: 829 node equilibrations (the others skipped at a liquid
// fraction of 0.10 or less). 51 failed while a component pinned at the
// liquid floor was read off it by the solver's rounding: 39 a fixed-entropy
// call ending 0.01 J/K or more from its target, the others a negative
// liquid component (MgCr2O4, Fe2SiO4, TiO2, Fe2O3, SiO2) or phase, or a
// saturated spinel left out. One remains (pass 214, node 5: spinel left out
// at -24486 J/mol after 22629 passes of a fixed-entropy call, a result
// beyond the booking limits that the minimiser fails and names; the column
// then says "Error returned from minimization"). 232 calls are recovered by
// their second attempt, with the step cut. No report names a failure
// without its cause:
// " Error in subroutine PhaseCompositions; phase: Olivine" followed a
// negative liquid component at the top of a pass while "Show All Errors"
// was checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/listed_infiltrant_run.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The lines of the event log that tell an error in a subroutine with no
// cause before it (the text before " error in subroutine" or " Error in
// subroutine" blank). The conversion's own report, whose cause follows on
// the next line, is not one.
std::string CauselessLines(const std::string& log) {
  std::string found;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    start = end + 2;
    const size_t at = line.find("rror in subroutine");
    if (at == std::string::npos) continue;
    if (line.find_first_not_of(' ') < at - 1) continue;  // a cause before it
    if (line.find("MolesComponents") != std::string::npos) continue;
    found += line + "\n";
  }
  return found;
}

// A host that goes on after every failure: No to "... Abort?", Yes to
// "... Continue?".
class GoOnHost : public testing::ScriptedHost {
 public:
  bool AskYesNo(const std::string& text, MessageIcon icon) override {
    questions.push_back({text, icon});
    return text.find("Continue?") != std::string::npos;
  }
};

TEST(SilicaPoorPileLong, NephelinitePileRuns1000PassesWithItsFailuresToldWithTheirCause) {
  const double pile[15] = {35.0, 0.0, 20.0, 0.0, 0.0, 0.0, 0.0, 25.0, 9.0, 2.0, 0.0, 0.0, 0.5, 0.0, 0.0};
  const double nephelinite[15] = {40.0, 2.8, 12.5, 4.0, 0.05, 8.5, 0.2, 11.5,
                                  12.5, 4.5, 1.5,  0.9, 1.0,  0.0, 0.0};
  testing::ProgramFolder folder("silica-poor-pile-long");
  GoOnHost host;
  Model m(host);
  host.flags = &m.flags;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 5, false, 1323.15, 1273.15, pile, std::span<const int>{});
  testing::SetListedInfiltrant(m, nephelinite, 1323.15);
  m.fields.MainForm.chkPauseOnError = kChecked;  // "Show All Errors"
  const RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << host.eventLog;
  const ColumnInventory start = TakeInventory(m);
  ColumnInventory net;
  size_t failed = 0, skipped = 0, recovered = 0;
  std::string causeless, failures;
  for (int pass = 1; pass <= 1000; ++pass) {
    host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << host.eventLog;
    net += m.budget.Entered() - m.budget.Left();
    const size_t f = Count(host.eventLog, "Itr") + Count(host.eventLog, "is outside limit");
    failed += f;
    skipped += Count(host.eventLog, "F(liq) below limit");
    recovered += Count(host.eventLog, "minimisation recovered");
    causeless += CauselessLines(host.eventLog);
    if (f > 0) failures += host.eventLog;
  }
  const ColumnInventory miss = TakeInventory(m) - start - net;
  std::printf("node equilibrations: %zu, skipped %zu, failed %zu, recovered by a second attempt %zu; "
              "mass missed %.3e of the column's\n",
              5000 - skipped, skipped, failed, recovered, miss.mass / start.mass);
  EXPECT_LE(failed, 1u) << failures;
  EXPECT_EQ(causeless, "");
  EXPECT_LE(std::abs(miss.mass / start.mass), 1e-5);
}

}  // namespace
}  // namespace zelvane
