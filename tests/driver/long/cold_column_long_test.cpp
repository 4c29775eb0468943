// Cold dry columns of the example's basalt, opened from the example setup
// file as a user would: the basalt with no H2O (or 1 wt%), 20 nodes of
// 10 cm from 1100 C at node 1 to 1000 C at node 20, the example's listed
// basalt (or a dry andesite) infiltrating at 1200 C and 1e-7 cm/s, 100
// passes with the real minimiser. Far below its liquidus, the magma at the
// top is solved at its entropy every pass. Every step of every pass holds
// the column's inventory within 1e-10, and almost every node equilibration
// of every pass is accepted. Each column prints its failed equilibrations
// by node and the time of a pass.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/listed_infiltrant_run.h"
#include "support/step_books.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

// A dry andesite (wt%, SiO2 .. S).
constexpr double kAndesite[15] = {58.5, 0.8, 17.0, 2.0, 0.01, 4.8, 0.13, 3.5, 7.0, 3.5, 1.5, 0.2, 0.0, 0.0, 0.0};

struct ColdColumn {
  const char* name;
  double pressureTop;  // bar
  CrystalOption crystals;
  double water = 0.0;  // wt% H2O of the column's basalt
  bool andesite = false;
  int mostFailed = 2;  // failed node equilibrations the 100 passes may hold
};

// The texts by which a pass tells a rejected node, one per rejection.
constexpr const char* kRejections[] = {" - Error returned from minimization.", " - not equilibrated",
                                       "  - Not equilibrated with saturated phase: ",
                                       " J/C, is outside limit... equilibration skipped"};

// The node a rejection line names ("Itr: 3 Node: 20 - ..."), 0 if none.
int RejectedNode(const std::string& line) {
  const std::size_t at = line.find("Node: ");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 6);
}

void RunColdColumn(const ColdColumn& c) {
  SCOPED_TRACE(c.name);
  const testing::ProgramFolder folder("cold-column");
  testing::Program p;
  Model& m = p.model;
  StartUp(m, folder.path);
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, kExample));
  p.host.messages.clear();

  ColumnState& col = m.col;
  const int N = col.NumNodes;
  ASSERT_EQ(N, 20);
  for (int n = 1; n <= N; ++n) {
    col.InitialTemperature(n) = col.Temperature(n) = 1373.15 - 100.0 * (n - 1) / (N - 1);
    col.InputBulkOxide(n, kH2O) = c.water;
  }
  m.settings.boundary.PressureTop = c.pressureTop;
  double infiltrant[15];
  for (int k = 1; k <= kNumOxides; ++k)
    infiltrant[k - 1] = c.andesite ? kAndesite[k - 1] : m.settings.infiltration.InfiltrantOxide(k);
  testing::SetListedInfiltrant(m, infiltrant, 1473.15);
  SetOption(m, c.crystals, true);
  m.fields.MainForm.chkPauseOnError = kUnchecked;

  RunServices s = DefaultRunServices();
  testing::StepBooks books;
  books.Wrap(s);
  const FindInitialResult f = CmdFindInitial(m, s);
  ASSERT_TRUE(f.Succeeded) << p.host.status << "\n" << p.host.eventLog;
  books = testing::StepBooks{};
  books.Start(m);

  std::map<int, int> failedByNode;
  int failed = 0;
  const auto start = std::chrono::steady_clock::now();
  constexpr int kPasses = 100;
  for (int pass = 1; pass <= kPasses; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << "pass " << pass << "\n" << p.host.eventLog;
    std::size_t from = 0;
    const std::string& log = p.host.eventLog;
    std::string told;  // what the pass told since its last rejection
    while (from < log.size()) {
      std::size_t to = log.find('\n', from);
      if (to == std::string::npos) to = log.size();
      std::string line = log.substr(from, to - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bool rejection = false;
      for (const char* text : kRejections) rejection = rejection || line.find(text) != std::string::npos;
      if (rejection) {
        ++failed;
        ++failedByNode[RejectedNode(line)];
        if (failed <= 5) std::printf("  pass %d: %s%s\n", pass, told.c_str(), line.c_str());
        told.clear();
      } else if (!line.empty()) {
        told += line + "\n    ";
      }
      from = to + 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d failed node equilibrations in %d passes (%.2f s a pass)", c.name, failed, kPasses,
              seconds / kPasses);
  for (const auto& [node, count] : failedByNode) std::printf(", node %d: %d", node, count);
  std::printf("\n  node %d at %.2f C, F(liq) %.4f\n", N, col.Temperature(N) - 273.15, col.FLiq(N));
  EXPECT_LE(failed, c.mostFailed);
  for (const auto& [step, misses] : books.steps)
    EXPECT_LE(misses.worst, 1e-10) << step << ": " << misses.worstWhat;
}

// The five columns whose magma node failed its solve.
TEST(ColdColumnLong, Settling3Kbar) { RunColdColumn({"3 kbar, settling", 3000.0, CrystalOption::BottomAccum}); }
TEST(ColdColumnLong, Drip5Kbar) { RunColdColumn({"5 kbar, drip", 5000.0, CrystalOption::Drip}); }
TEST(ColdColumnLong, Drip3Kbar) { RunColdColumn({"3 kbar, drip", 3000.0, CrystalOption::Drip}); }
TEST(ColdColumnLong, Settling5Kbar) { RunColdColumn({"5 kbar, settling", 5000.0, CrystalOption::BottomAccum}); }
TEST(ColdColumnLong, LocalAndesite1Kbar) {
  RunColdColumn({"1 kbar, local, the andesite infiltrating", 1000.0, CrystalOption::Local, 0.0, true});
}
// Four that failed none.
TEST(ColdColumnLong, Settling1Kbar) {
  RunColdColumn({"1 kbar, settling", 1000.0, CrystalOption::BottomAccum, 0.0, false, 0});
}
TEST(ColdColumnLong, Local3Kbar) { RunColdColumn({"3 kbar, local", 3000.0, CrystalOption::Local, 0.0, false, 0}); }
TEST(ColdColumnLong, Local5Kbar) { RunColdColumn({"5 kbar, local", 5000.0, CrystalOption::Local, 0.0, false, 0}); }
TEST(ColdColumnLong, WetSettling3Kbar) {
  RunColdColumn({"3 kbar, settling, 1 wt% H2O", 3000.0, CrystalOption::BottomAccum, 1.0, false, 0});
}

}  // namespace
}  // namespace zelvane
