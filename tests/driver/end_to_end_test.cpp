// Whole runs without windows: start-up from a setup file in a fresh program
// folder, Find Init. Eq., Start halted in a pass, reloading a saved iteration
// and Start again, with the real steps and the real minimiser.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 20;

using zelvane::testing::Numbers;
using zelvane::testing::ReadFile;

// A host that presses Halt at the `yieldsInto`-th yield after the event-log
// window got "Begin iteration: <pass>".
class HaltingHost : public testing::ScriptedHost {
 public:
  int haltPass = 0;
  int yieldsInto = 5;
  void AppendEventLog(const std::string& text) override {
    ScriptedHost::AppendEventLog(text);
    if (haltPass > 0 && text == "\r\nBegin iteration: " + std::to_string(haltPass)) countdown_ = yieldsInto;
  }
  void Yield() override {
    ScriptedHost::Yield();
    if (countdown_ > 0 && --countdown_ == 0) flags->AbortRun = true;
  }

 private:
  int countdown_ = 0;
};

struct Program {
  Program() : model(host) { host.flags = &model.flags; }
  HaltingHost host;
  Model model;
};

class EndToEndTest : public ::testing::TestWithParam<bool> {
 protected:
  EndToEndTest() {
    folder = fs::temp_directory_path() /
             ("zelvane-e2e-" + std::to_string(::getpid()) + (GetParam() ? "-c" : "-i"));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~EndToEndTest() override { fs::remove_all(folder); }

  // The setup file of a column of basalt, 20 nodes from 1523 K at the bottom
  // to 1475.5 K at the top, written by a program started in the folder. The
  // phases are those of a first start: the nepheline and leucite solid
  // solutions and the second liquid excluded, the Fe-Ti oxides in.
  // With `liquid2` the second liquid's box is cleared in the dialog.
  void WriteSetup(bool compaction, int nodes = kNodes, bool cooling = true, bool liquid2 = false) {
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder));
    testing::SetUpBasaltColumn(m, nodes, compaction, 1523.0, 1523.0 - 2.5 * (nodes - 1),
                               testing::kColumnBasalt, {});
    if (liquid2) SetExcludeCheck(m, 38, kUnchecked);
    if (!cooling) {
      m.fields.MiscForm.tbInput(6).Set("0");
      m.fields.MiscForm.tbInput(7).Set("0");
    }
    WriteSetupFile(m, folder);
  }

  fs::path folder;
};

TEST_P(EndToEndTest, FindInitialStartReloadAndStartAgain) {
  const bool compaction = GetParam();
  WriteSetup(compaction);
  fs::remove(folder / "ZVlog.txt");

  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_TRUE(p.host.messages.empty()) << p.host.messages[0].text;
  ASSERT_EQ(m.col.NumNodes, kNodes);
  EXPECT_EQ(m.fields.MainForm.lblSteps, "20");
  EXPECT_EQ(m.fields.MainForm.optionCompact, compaction);
  for (int ph = 1; ph <= kNumPhases; ++ph)
    EXPECT_EQ(m.settings.thermo.Excluded(ph), ph == 8 || ph == 9 || ph == 38) << ph;

  // Find Init. Eq. writes block 0.
  const FindInitialResult f = CmdFindInitial(m);
  ASSERT_TRUE(f.Succeeded) << p.host.status << "\n" << p.host.eventLog;
  EXPECT_EQ(Numbers(ReadFile(folder / "ZVoutput.txt"), "Iteration: "), (std::vector<int>{0}));

  // Start, halted in the middle of pass 9.
  p.host.haltPass = 9;
  const StartResult s1 = CmdStart(m);
  ASSERT_EQ(s1.Outcome, RunOutcome::Halted) << p.host.status << "\n" << p.host.eventLog;
  EXPECT_EQ(m.run.Iteration, 9);
  EXPECT_EQ(p.host.status, "Calculation Aborted.");
  EXPECT_EQ(Numbers(ReadFile(folder / "ZVoutput.txt"), "Iteration: "),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8}));
  EXPECT_EQ(Numbers(ReadFile(folder / "ZVlog.txt"), "Begin iteration: "),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_GT(m.run.TotalTime, 0.0);
  EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;

  // Every block reads back whole.
  {
    Program reader;
    ASSERT_TRUE(StartUp(reader.model, folder));
    for (int k : {0, 1, 2, 3, 4, 5, 6, 8}) {
      std::int32_t last = k, requested = k;
      double T = 0, P = 0;
      ReadOutputIteration(reader.model, folder, MiscFarfield(reader.model.fields), last, T, P, requested);
      ASSERT_FALSE(reader.model.flags.ErrorFlag)
          << k << ": " << (reader.host.messages.empty() ? "" : reader.host.messages.back().text);
      EXPECT_EQ(reader.model.run.Iteration, k);
      EXPECT_EQ(requested, k);
      EXPECT_EQ(reader.model.col.NumNodes, kNodes);
    }
  }

  // Reload block 8: read it, cut the file back after it, the initial state
  // is the stored one.
  std::int32_t last = 8, requested = 8;
  double T = 0, P = 0;
  ReadOutputIteration(m, folder, MiscFarfield(m.fields), last, T, P, requested);
  ASSERT_FALSE(m.flags.ErrorFlag);
  CutBackOutputFile(folder, 8);
  m.run.NeedInitial = false;
  ASSERT_EQ(m.run.Iteration, 8);
  ASSERT_EQ(m.run.InitNodeCount, kNodes);

  // Start again, halted in pass 13: the run goes on from pass 9 and appends.
  p.host.haltPass = 13;
  const StartResult s2 = CmdStart(m);
  ASSERT_EQ(s2.Outcome, RunOutcome::Halted) << p.host.status << "\n" << p.host.eventLog;
  EXPECT_EQ(m.run.Iteration, 13);
  EXPECT_EQ(Numbers(ReadFile(folder / "ZVoutput.txt"), "Iteration: "),
            (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 10, 12}));
  EXPECT_EQ(Numbers(ReadFile(folder / "ZVlog.txt"), "Begin iteration: "),
            (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 10, 11, 12, 13}));
  for (int n = 1; n <= kNodes; ++n) {
    EXPECT_NEAR(m.col.MassLiq(n) + m.col.MassSolid(n) + m.col.MassGas(n), 100.0, 1e-6) << n;
    EXPECT_GT(m.col.Temperature(n), 1273.0) << n;
  }
}

// The same column with the second liquid allowed: the liquid model puts a
// ferric liquid below the basalt's tangent plane, and Liquid2 stands beside
// the solids. Find Init. Eq. and eight passes run with no failed node. (Under
// compaction pass 4 failed at nodes 11, 12 and 15 while the test of the
// second liquid held by the minimiser could return another, lower one: at
// node 11 a phosphate-rich liquid 531 J/mol above the plane took the place
// of the ferric one, and the steps stalled.)
TEST_P(EndToEndTest, PassesWithTheSecondLiquidAllowed) {
  WriteSetup(GetParam(), kNodes, true, true);
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder));
  EXPECT_FALSE(m.settings.thermo.Excluded(38));
  const FindInitialResult f = CmdFindInitial(m);
  ASSERT_TRUE(f.Succeeded) << p.host.status << "\n" << p.host.eventLog;
  p.host.haltPass = 9;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted) << p.host.status << "\n" << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;
  bool held = false;
  for (int n = 1; n <= kNodes; ++n)
    for (int j = 1; j <= m.nodes.PhaseCount(n); ++j) held = held || m.nodes.PhaseList(n, j) == 38;
  EXPECT_TRUE(held);
}

// A column of one node, read from its setup file, has no farfield left over
// from the reader's default column (whose 1073 K slabs took the node to
// 1066 K in one pass): with cooling off its pass conducts no heat into it,
// and the node keeps its 1523 K and is accepted. Its 0.85 wt% of spinel
// holds most of the basalt's chromium; the fixed-entropy equilibration of
// the unchanged node returns the temperature of the fixed-temperature state
// it starts from (it landed 1.4 K below, with a third less spinel, while the
// spinel's end-member amounts lagged their saturation fractions).
TEST_P(EndToEndTest, OneNodeColumnKeepsItsTemperature) {
  WriteSetup(GetParam(), 1, false);
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_EQ(m.col.NumNodes, 1);
  EXPECT_EQ(m.col.Temperature.Lower(), 1);
  EXPECT_EQ(m.col.Temperature.Upper(), 1);
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << p.host.status << "\n" << p.host.eventLog;
  // Spinel is the node's only solid.
  ASSERT_EQ(m.nodes.PhaseCount(1), 1);
  EXPECT_EQ(m.nodes.PhaseList(1, 1), 7);
  const double spinel = m.col.MassSolid(1);
  p.host.haltPass = 2;
  p.host.yieldsInto = 1;
  CmdStart(m);
  EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;

  Program reader;
  ASSERT_TRUE(StartUp(reader.model, folder));
  std::int32_t last = 1, requested = 1;
  double T = 0, P = 0;
  ReadOutputIteration(reader.model, folder, MiscFarfield(reader.model.fields), last, T, P, requested);
  ASSERT_FALSE(reader.model.flags.ErrorFlag);
  EXPECT_EQ(reader.model.run.Iteration, 1);
  EXPECT_NEAR(reader.model.col.Temperature(1), 1523.0, 0.1);
  EXPECT_GT(reader.model.col.FLiq(1), 0.0);
  EXPECT_GT(spinel, 0.5);
  EXPECT_NEAR(reader.model.col.MassSolid(1), spinel, 0.01 * spinel);
}

// A column of fayalite typed to four decimals (SiO2 29.4853, FeO 70.5147
// wt%: its SiO2 component 29.4853 / 60.0843 - 70.5147 / (2 x 71.8464) =
// -1.24e-7 mol, the rounding of the typed weights), 4 nodes at 1500 K and
// 1 bar, above its melting point: Find Init. Eq. takes the component at
// zero and books each node's bulk from its solve, SiO2 (29.4853 + 1.24e-7
// x 60.0843) / 100.0000075 x 100 = 29.4853053 wt%; four passes follow
// with nothing told but the passes and their saves.
TEST(EndToEnd, AColumnOfAnEndMemberAsTypedStartsAndRuns) {
  const fs::path folder = fs::temp_directory_path() / ("zelvane-e2e-fayalite-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  {
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder));
    const double fayalite[15] = {29.4853, 0, 0, 0, 0, 70.5147, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    testing::SetUpBasaltColumn(m, 4, false, 1500.0, 1500.0, fayalite);
    m.settings.boundary.PressureTop = 1.0;
    const FindInitialResult f = CmdFindInitial(m);
    ASSERT_TRUE(f.Succeeded) << f.Message << "\n" << p.host.eventLog;
    for (int n = 1; n <= 4; ++n) EXPECT_NEAR(m.col.BulkOxide(n, kSiO2), 29.4853052674, 1e-9) << n;
    p.host.eventLog.clear();
    m.fields.MiscForm.tbInput(11).Set(GeneralText(3.5 / 1000.0));  // the run ends at iteration 4
    EXPECT_EQ(ZVControl(m), RunOutcome::IterationLimit);
    EXPECT_EQ(m.run.Iteration, 4);
    EXPECT_EQ(testing::EventLogErrorLines(p.host.eventLog), "");
    m.log.Close();
  }
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Constraints, EndToEndTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) {
                           return i.param ? std::string("Compaction") : std::string("Infiltration");
                         });

}  // namespace
}  // namespace zelvane
