// What the user typed is neither lost nor corrupted, with the example column
// README points a new user to and the real minimiser: Set Current State as
// Initial needs a state, a Find Init. Eq. that does not succeed keeps the
// earlier run's log (one that fails adds its reports after it), the run
// labels follow File > Open and show a fresh column, the infiltrant's OK
// saves only a liquid whose properties are its own, Normalize scales
// overflowing totals, and a stored run of another node count is not loaded
// over the column.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "driver/injected_liquids.h"
#include "driver/run_loop.h"
#include "driver/startup.h"
#include "driver/stored_iterations.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/scripted_host.h"
#include "ui/common/numeric_spec.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/composition_commands.h"
#include "ui/dialogs/infiltrant_commands.h"
#include "ui/dialogs/inflation_commands.h"
#include "ui/mainwindow/main_commands.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using zelvane::testing::ReadFile;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

// Halts a run once it has passed the pass wanted, or a Find Init. Eq. at the
// first yield of its node pass.
class PassesHost : public zelvane::testing::ScriptedHost {
 public:
  const Model* model = nullptr;
  int passes = 0;  // halt in the pass after this one
  bool haltFirstInitialYield = false;
  void Yield() override {
    ScriptedHost::Yield();
    if (!model || !flags) return;
    if (haltFirstInitialYield && model->run.FindInitialOnly) flags->AbortRun = true;
    if (passes > 0 && model->run.Iteration > passes) flags->AbortRun = true;
  }
};

// The program started in a folder of its own on a copy of the example (as
// README says: copying it to the program folder does what File > Open does).
struct StartedOnACopy {
  explicit StartedOnACopy(const std::string& name) : folder(name) {
    host.flags = &m.flags;
    fs::copy_file(kExample, folder.path / "ZVsetup.zvd");
    EXPECT_TRUE(StartUp(m, folder.path));
  }
  zelvane::testing::ProgramFolder folder;
  zelvane::testing::ScriptedHost host;
  Model m{host};
};

// The program started in an empty folder, then File > Open of the example.
class ExampleColumn : public ::testing::Test {
 protected:
  ExampleColumn() : program_("kept-input"), m(host) {
    host.flags = &m.flags;
    host.model = &m;
    m.flags.TrapErrors = true;
    folder = program_.path;
    EXPECT_TRUE(StartUp(m, folder));
    SetupFileNames names;
    EXPECT_TRUE(OpenSetupCommand(m, names, kExample));
    host.messages.clear();
  }
  ~ExampleColumn() override { m.log.Close(); }

  std::string Setup() const { return ReadFile(folder / "ZVsetup.zvd"); }
  std::string Log() const { return ReadFile(folder / "ZVlog.txt"); }
  void WriteLog(const std::string& text) const {
    std::ofstream(folder / "ZVlog.txt", std::ios::binary) << text;
  }
  std::string Told() const {
    std::string all;
    for (const auto& b : host.messages) all += b.text + "\n";
    return all;
  }

  zelvane::testing::ProgramFolder program_;
  PassesHost host;
  Model m;
  fs::path folder;
};

// Set Current State as Initial with nothing computed is refused, says why in
// a box and changes nothing in memory or on disk: right after File > Open,
// and after a bulk OK refused for node 5's SiO2 of 0 (typed back to 49.5).
// After Find Init. Eq. and two passes it makes the current state the initial
// one: the top pressure of the example (1000 bar), node 1's liquid as the
// infiltrant, the nodes' bulks as the entered ones.
TEST_F(ExampleColumn, CurrentStateAsInitialNeedsAComputedState) {
  const double silica5 = m.col.InputBulkOxide(5, 1);  // 49.5 of 98.67 wt%, read as 50.17 of 100
  EXPECT_NEAR(silica5, 49.5 / 98.67 * 100, 1e-9);
  auto refusedAndNothingChanged = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::string setup = Setup();
    const Settings settings = m.settings;
    const ColumnState column = m.col;
    const InitProfile initial = m.init;
    host.messages.clear();
    EXPECT_FALSE(MakeCurrentInitial(m, folder));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kMakeInitialRefused);
    EXPECT_EQ(host.messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(Setup(), setup);
    EXPECT_FALSE(fs::exists(folder / "ZVoutput.txt"));
    EXPECT_FALSE(fs::exists(folder / "ZVlog.txt"));
    EXPECT_TRUE(m.settings == settings);
    EXPECT_TRUE(m.col == column);
    EXPECT_TRUE(m.init == initial);
    EXPECT_EQ(m.settings.boundary.PressureTop, 1000.0);
    EXPECT_EQ(m.settings.infiltration.InfilEntropy, 2.70);
    EXPECT_EQ(m.col.InputBulkOxide(5, 1), silica5);
  };
  refusedAndNothingChanged("right after File > Open");

  SetupBulkModel(m);
  m.col.InputBulkOxide(5, 1) = 0.0;
  std::string status;
  EXPECT_FALSE(BulkOK(m, folder, status));
  EXPECT_EQ(host.messages.back().text, "Bulk oxides not set at node: 5");
  m.col.InputBulkOxide(5, 1) = silica5;
  refusedAndNothingChanged("after a refused bulk OK");

  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << Told() << host.status;
  host.passes = 2;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  host.passes = 0;
  host.messages.clear();
  const std::string setup = Setup();
  ASSERT_TRUE(MakeCurrentInitial(m, folder)) << Told();
  EXPECT_EQ(host.messages.back().text.rfind(kMakeInitialDone, 0), 0u);
  EXPECT_NE(Setup(), setup);
  EXPECT_EQ(m.settings.boundary.PressureTop, m.col.Pressure(20));
  EXPECT_NEAR(m.settings.boundary.PressureTop, 1000.0, 1e-3);  // node 20 stands at the top pressure
  EXPECT_EQ(m.run.Iteration, 0);
  for (int j = 1; j <= kNumOxides; ++j) {
    EXPECT_EQ(m.settings.infiltration.InfiltrantOxide(j), m.col.LiqOxide(1, j));
    EXPECT_EQ(m.col.InputBulkOxide(5, j), m.col.BulkOxide(5, j));
  }
  EXPECT_GT(m.col.InputBulkOxide(20, 1), 40.0);
  EXPECT_GT(m.settings.infiltration.InfilEntropy, 0.0);
  // Node 1's liquid, at node 1's temperature: the next run finds its own
  // entropy and density in it (the liquid model of its oxides agrees with
  // the minimiser's liquid).
  EXPECT_EQ(m.settings.infiltration.TInfiltrant, m.col.Temperature(1));
  std::string note, refusal;
  EXPECT_TRUE(BringInfiltrantUpToDate(m, note, refusal)) << refusal;
  EXPECT_EQ(note, "");

  // The working file holds it: read back, it is the column's set-up.
  Model back(host);
  double T = 0, P = 0;
  int count = 0;
  ReadSetupFile(back, folder, T, P, count);
  EXPECT_EQ(back.col.NumNodes, 20);
  EXPECT_NEAR(back.col.InputBulkOxide(5, 1), m.col.BulkOxide(5, 1), 1e-4);
  EXPECT_NEAR(back.settings.boundary.PressureTop, 1000.0, 1e-3);
}

// "ZVlog.txt" is started afresh only by a Find Init. Eq. that succeeds: one
// halted at its first yield, or one whose input is refused (a trace element
// of 0 at node 3, told in its message box), leaves the earlier run's log
// byte for byte; a successful one empties it, and the event-log window then
// shows what the new log holds.
TEST_F(ExampleColumn, OnlyASuccessfulInitialStateStartsTheLogAfresh) {
  const std::string earlier = "an earlier run\r\nBegin iteration:  7 \r\n";
  WriteLog(earlier);
  host.eventLog = earlier;  // as View Events loaded it

  host.haltFirstInitialYield = true;
  const FindInitialResult halted = CmdFindInitial(m);
  host.haltFirstInitialYield = false;
  EXPECT_FALSE(halted.Succeeded);
  // Halted, it says so and nothing else: nothing is wrong with the inputs.
  EXPECT_EQ(halted.Message, "");
  EXPECT_EQ(host.status, "Find inital assemblage aborted.");
  EXPECT_EQ(Log(), earlier);

  m.col.TraceBulkInit(3, 1) = 0.0;
  const FindInitialResult failed = CmdFindInitial(m);
  EXPECT_FALSE(failed.Succeeded);
  EXPECT_EQ(failed.Message.rfind("Problem finding initial assemblage", 0), 0u);
  EXPECT_EQ(Log(), earlier);
  m.col.TraceBulkInit(3, 1) = 1.0;

  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << Told() << host.status;
  EXPECT_EQ(Log().find("an earlier run"), std::string::npos);
  EXPECT_EQ(host.eventLog, Log());
}

// A Find Init. Eq. that fails keeps the earlier run's log and adds what it
// reported after it, its failure last, in the file as in the window: a node
// whose minimisation fails (node 18 of the example, flagged with a report
// of its own, on its cold start and on its retry from node 19), and a
// run-time error at node 18 caught by the initial state's own handler.
TEST_F(ExampleColumn, AFailedInitialStateAddsItsReportsToTheEarlierLog) {
  const std::string earlier = "an earlier run\r\nBegin iteration:  7 \r\n";
  const auto minimise = m.ws.stablePhases;
  for (const bool thrown : {false, true}) {
    SCOPED_TRACE(thrown ? "a run-time error" : "a failed minimisation");
    WriteLog(earlier);
    host.eventLog.clear();
    m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
      if (ws.eq.CurrentNode != 18) return minimise(ws, T, P, flag);
      if (thrown) ThrowSysError(SysErrorKind::Overflow);
      ws.sink.ErrorReport("no assemblage found at node 18", false);
      ws.flags.ErrorFlag = true;
    };
    const FindInitialResult result = CmdFindInitial(m);
    EXPECT_FALSE(result.Succeeded);
    EXPECT_NE(result.Message.find("Node: 18, "), std::string::npos) << result.Message;
    const std::string log = Log();
    ASSERT_EQ(log.rfind(earlier, 0), 0u) << log;
    const std::string added = log.substr(earlier.size());
    const std::string failure =
        thrown ? "Find Init. Eq. failed at node 18: Overflow error in subroutine FindInitial\r\n"
               : "Find Init. Eq. failed at node 18: Phase not equilibrated: error returned from "
                 "minimization\r\n";
    ASSERT_GE(added.size(), failure.size()) << added;
    EXPECT_EQ(added.substr(added.size() - failure.size()), failure) << added;
    if (!thrown) {
      EXPECT_EQ(added.find("no assemblage found at node 18\r\nno assemblage found at node 18\r\n"), 0u)
          << added;
    }
    // The window was told the same lines as they came.
    std::string told;
    for (std::size_t at = 0; at < added.size();) {
      const std::size_t end = added.find("\r\n", at);
      told += "\r\n" + added.substr(at, end - at);
      at = end + 2;
    }
    EXPECT_EQ(host.eventLog, told);
    EXPECT_FALSE(m.log.IsOpen());
  }
}

// After File > Open the run labels show the opened column, as they do after
// a start on a copy of the file (README: copying it to the program folder
// "does the same"): 20 nodes, 2 m, the flux of 1e-7 cm/s as 0.008640 cm/day
// (red under infiltration), the gas velocity 1 x the flux.
TEST_F(ExampleColumn, RunLabelsFollowTheOpenedColumn) {
  const MainFormFields& f = m.fields.MainForm;
  EXPECT_EQ(f.lblSteps, "20");
  EXPECT_EQ(f.lblLength, "2.0000");
  EXPECT_EQ(f.lblFluxRate, "0.008640");
  EXPECT_TRUE(f.optionInfiltrate);
  EXPECT_TRUE(f.lblFluxRateForeColor == kRed);
  EXPECT_EQ(f.lblVwater, "0.008640");

  const StartedOnACopy copy("kept-input-copied");
  const Model& started = copy.m;
  const MainFormFields& g = started.fields.MainForm;
  EXPECT_EQ(f.lblSteps, g.lblSteps);
  EXPECT_EQ(f.lblLength, g.lblLength);
  EXPECT_EQ(f.lblFluxRate, g.lblFluxRate);
  EXPECT_TRUE(f.lblFluxRateForeColor == g.lblFluxRateForeColor);
  EXPECT_EQ(f.lblVwater, g.lblVwater);
  EXPECT_EQ(f.lblTimeStep, g.lblTimeStep);
  EXPECT_EQ(f.lblTopCoolRate, g.lblTopCoolRate);
  EXPECT_EQ(f.lblBottomCoolRate, g.lblBottomCoolRate);
  EXPECT_EQ(f.lblInflation, g.lblInflation);
  EXPECT_TRUE(m.settings == started.settings);
  EXPECT_TRUE(m.col == started.col);
}

// After a run and File > Open the run labels are those of a fresh column, as
// at start-up: a time step and a total time of 0 days, the pile top at 0 m in
// node 0, iteration 0; the model holds the same (the run halted in pass 3 of
// the example had a time step of some 7 days, 146 days in all and its pile
// top at 2 m).
TEST_F(ExampleColumn, RunLabelsAfterARunAndOpenAreAFreshColumns) {
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << Told() << host.status;
  host.passes = 2;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  host.passes = 0;
  const MainFormFields& f = m.fields.MainForm;
  ASSERT_EQ(m.run.Iteration, 3);
  ASSERT_NE(f.lblTimeStep, "0.0000");
  ASSERT_NE(f.lblTotalTime, "0.0000");
  ASSERT_NE(f.lblPileTop, "0.00");

  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, kExample)) << Told();
  EXPECT_EQ(f.lblTStepLabel, "Time step (days):");
  EXPECT_EQ(f.lblTimeStep, "0.0000");
  EXPECT_EQ(f.lblTTimeLable, "Total time (days):");
  EXPECT_EQ(f.lblTotalTime, "0.0000");
  EXPECT_EQ(f.lblPileTop, "0.00");
  EXPECT_EQ(f.lblTopNode, "0");
  EXPECT_EQ(f.lblIteration, "0");
  EXPECT_EQ(m.settings.boundary.TimeStep, 0.0);
  EXPECT_EQ(m.run.TotalTime, 0.0);
  EXPECT_EQ(m.run.Iteration, 0);
  EXPECT_EQ(m.col.PileTop, 0.0);
  EXPECT_EQ(m.col.TopNode, 0);
  EXPECT_EQ(m.run.InitTop, 0.0);

  // As a start-up on a copy of the file shows them.
  const StartedOnACopy copy("kept-input-fresh");
  const Model& started = copy.m;
  const MainFormFields& g = started.fields.MainForm;
  for (const auto& [opened, fresh] :
       {std::pair{f.lblTStepLabel, g.lblTStepLabel}, std::pair{f.lblTimeStep, g.lblTimeStep},
        std::pair{f.lblTTimeLable, g.lblTTimeLable}, std::pair{f.lblTotalTime, g.lblTotalTime},
        std::pair{f.lblPileTop, g.lblPileTop}, std::pair{f.lblTopNode, g.lblTopNode},
        std::pair{f.lblIteration, g.lblIteration}, std::pair{f.lblVwater, g.lblVwater}})
    EXPECT_EQ(opened, fresh);
}

// The infiltrant's OK refuses a composition whose liquid properties cannot be
// found, as Find Infiltrant Properties does, tells why and writes nothing:
// the lamproite-like bulk (more K2O than Al2O3 leaves the Al2O3 component
// below zero) and SiO2 1 with CaO 99 wt% (its SiO2 component -1.75 mol).
// Oxides changed since the properties were found are found
// again: with 3 wt% H2O the saved entropy and density are the wet liquid's,
// not the example basalt's 2.70 J/K/g and 2.68 g/cm3.
TEST_F(ExampleColumn, InfiltrantOkSavesOnlyALiquidWithItsOwnProperties) {
  const NumericFieldSpec box = InfiltrantOxideSpec(m);
  auto type = [&](const std::array<double, kNumOxides>& wt) {
    for (int i = 1; i <= kNumOxides; ++i)
      ASSERT_TRUE(CheckNumericText(box, i, GeneralText(wt[i - 1])).accepted);
  };
  const std::array<double, kNumOxides> lamproite = {52, 1, 9, 1, 0, 5, 0.1, 8, 6, 1.5, 11, 1, 0, 0, 0};
  const std::array<double, kNumOxides> noSilica = {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0};
  const std::string setup = Setup();
  for (const auto& [name, wt] : {std::pair{"lamproite", lamproite}, std::pair{"SiO2 1, CaO 99", noSilica}}) {
    SCOPED_TRACE(name);
    type(wt);
    const InfiltrationSettings typed = m.settings.infiltration;
    host.messages.clear();
    EXPECT_FALSE(InfiltrantOK(m, folder));
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind(std::string(kInfiltrantNotSaved) + "\r\n" +
                                              "Oxide concentration too low to make system components: ",
                                          0),
              0u)
        << host.messages[0].text;
    EXPECT_EQ(Setup(), setup);
    EXPECT_TRUE(m.settings.infiltration == typed);
    EXPECT_EQ(m.settings.infiltration.InfilEntropy, 2.70);
    // Nor does a run inject the refused oxides with the basalt's entropy.
    host.messages.clear();
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text.rfind("The infiltrant's entropy and density cannot be found", 0), 0u)
        << host.messages[0].text;
    EXPECT_EQ(Setup(), setup);
  }

  // The basalt of the file with 3 wt% H2O in place of 0.2.
  const std::array<double, kNumOxides> wet = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                              11.0, 2.6, 0.3,  0.15, 3.0,  0.0, 0.0};
  type(wet);
  host.messages.clear();
  ASSERT_TRUE(InfiltrantOK(m, folder)) << Told();
  const double S = m.settings.infiltration.InfilEntropy, rho = m.settings.infiltration.RhoInfiltrant;
  ASSERT_TRUE(InfiltrantFindProperties(m, {}));
  EXPECT_NEAR(S, m.settings.infiltration.InfilEntropy, 0.005);
  EXPECT_NEAR(rho, m.settings.infiltration.RhoInfiltrant, 0.05);
  EXPECT_GT(std::abs(rho - 26.8), 0.05) << "the basalt's density beside the wet liquid's oxides";

  // Unchanged since: OK keeps what was found.
  ASSERT_TRUE(InfiltrantOK(m, folder));
  EXPECT_EQ(m.settings.infiltration.InfilEntropy, S);
}

// Normalize of SiO2 = Al2O3 = 1e308 (a total of "Infinity") scales the
// oxides to 50 and 50 wt% in the bulk, infiltrant and inflation dialogs;
// an oxide that is not a finite number is refused with a message and left.
TEST_F(ExampleColumn, NormalizeScalesAnOverflowingTotal) {
  struct Dialog {
    const char* name;
    std::function<double&(int)> oxide;
    std::function<void()> normalize;
  };
  const std::vector<Dialog> dialogs = {
      {"bulk", [&](int i) -> double& { return m.col.InputBulkOxide(m.fields.BulkForm.ShownNode, i); },
       [&] { BulkNormalize(m); }},
      {"infiltrant", [&](int i) -> double& { return m.settings.infiltration.InfiltrantOxide(i); },
       [&] { InfiltrantNormalize(m); }},
      {"inflation", [&](int i) -> double& { return m.settings.inflation.InflationOxide(i); },
       [&] { InflationNormalize(m); }},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    for (int i = 1; i <= kNumOxides; ++i) d.oxide(i) = i <= 12 ? 1.0 : 0.0;
    d.oxide(1) = d.oxide(3) = 1e308;
    host.messages.clear();
    d.normalize();
    EXPECT_TRUE(host.messages.empty());
    EXPECT_DOUBLE_EQ(d.oxide(1), 50.0);
    EXPECT_DOUBLE_EQ(d.oxide(3), 50.0);
    EXPECT_GT(d.oxide(2), 0.0);  // 1 of 2e308: 5e-307 wt%
    EXPECT_LT(d.oxide(2), 1e-300);

    // A plain total scales as it always did: 4 wt% of 8 is 50 wt%.
    for (int i = 1; i <= kNumOxides; ++i) d.oxide(i) = i <= 2 ? 4.0 : 0.0;
    d.normalize();
    EXPECT_EQ(d.oxide(1), 50.0);

    d.oxide(2) = std::numeric_limits<double>::infinity();
    d.normalize();
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, kNormalizeRefused);
    EXPECT_EQ(d.oxide(1), 50.0);
  }
}

// Load iteration with its box empty says what to type: the iterations the
// output file holds.
TEST_F(ExampleColumn, LoadIterationWithNoNumberSaysWhatToType) {
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << Told();
  host.passes = 2;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  host.passes = 0;
  host.messages.clear();
  const auto no = [](std::int32_t) { return false; };
  for (const char* box : {"", "abc", "1e12"}) {
    SCOPED_TRACE(box);
    host.messages.clear();
    EXPECT_EQ(LoadStoredIteration(m, folder, box, no), LoadOutcome::Failed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "No iteration entered. Type the number of a stored iteration: 0 to 2.");
  }
}

// The node count and the total time (s) of block `iteration` of an output
// file's text: the first and the third value of the block's third line.
std::pair<int, double> BlockNodesAndTime(const std::string& output, int iteration) {
  const std::string heading = "Iteration: " + std::to_string(iteration) + "\r\n";
  std::size_t at = output.find(heading);
  if (at == std::string::npos) return {0, -1.0};
  at = output.find("\r\n", at + heading.size()) + 2;  // past the top pressure
  const std::string line = output.substr(at, output.find("\r\n", at) - at);
  return {std::stoi(line), std::stod(line.substr(line.rfind(',') + 1))};
}

// After a run of the example's 20 nodes and the node count set to 10 in
// Setup - Bulk, neither Show Movie nor Load iteration 3 loads the stored run
// over the 10-node column: each says why, and column, labels, setup file and
// output file stay (loaded, the 20 nodes ran from node 10's temperature
// padded up the column, with first steps of 2,732 s, and Start wrote them
// into the setup file). The run labels show the column Find Init. Eq. and
// Start will run, as a fresh start on the setup file shows it: 10 nodes,
// 2 m, iteration 0, no time, no pile (they showed the halted run's pass 4,
// its time and its pile top at node 20 beside "Nodes: 10"). Set Current
// State as Initial then has no state to take. Find Init. Eq. and Start run
// and save the 10-node column of the bulk dialog as a fresh start on its
// setup file does: 20 cm nodes whose first step is the same 1.56e7 s.
TEST_F(ExampleColumn, AStoredRunOfAnotherNodeCountIsNotLoaded) {
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << Told();
  host.passes = 3;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  host.passes = 0;

  SetupBulkModel(m);
  BulkStoreInput(m, 1, 10);
  std::string status;
  ASSERT_TRUE(BulkOK(m, folder, status)) << status;
  ASSERT_EQ(m.fields.MainForm.lblSteps, "10");
  const std::string setup = Setup(), output = ReadFile(folder / "ZVoutput.txt");
  ASSERT_EQ(BlockNodesAndTime(output, 3).first, 20);
  host.messages.clear();

  const std::string refusal =
      "The run stored in ZVoutput.txt has 20 nodes and the column now has 10: its iterations no longer "
      "belong to this column, and nothing was loaded.\r\n  'Find Init. Eq.' finds the initial state of the "
      "column of 10 nodes as Setup - Bulk holds it; 'Start' then runs it. To replay or continue the stored "
      "run, open its setup file (File - Open) or set the number of nodes back to 20.";
  ReplayOutputFile(m, folder);
  EXPECT_EQ(m.col.NumNodes, 10);
  EXPECT_EQ(LoadStoredIteration(m, folder, "3", [](std::int32_t) { return true; }), LoadOutcome::OtherColumn);
  EXPECT_EQ(m.col.NumNodes, 10);
  std::vector<std::string> told;
  for (const auto& b : host.messages) told.push_back(b.text);
  EXPECT_EQ(told, (std::vector<std::string>{refusal, refusal}));
  // The labels that describe the column: caption and value.
  const auto columnLabels = [](const MainFormFields& f) {
    return std::vector<std::string>{f.lblSteps,    f.lblLength,     f.lblIteration,  f.lblTTimeLable,
                                    f.lblTotalTime, f.lblTStepLabel, f.lblTimeStep,   f.lblPileTop,
                                    f.lblTopNode,   f.lblLastAddition};
  };
  const std::vector<std::string> shown = columnLabels(m.fields.MainForm);
  EXPECT_EQ(shown, (std::vector<std::string>{"10", "2.0000", "0", "Total time (days):", "0.0000",
                                             "Time step (days):", "0.0000", "0.00", "0", "0.00"}));
  EXPECT_FALSE(MakeCurrentInitial(m, folder));
  EXPECT_EQ(m.fields.MainForm.lblSteps, "10");
  EXPECT_EQ(Setup(), setup);
  EXPECT_EQ(ReadFile(folder / "ZVoutput.txt"), output);

  const FindInitialResult found = CmdFindInitial(m);
  ASSERT_TRUE(found.Succeeded) << Told();
  EXPECT_EQ(BlockNodesAndTime(ReadFile(folder / "ZVoutput.txt"), 0), std::make_pair(10, 0.0));
  host.passes = 1;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted) << Told() << host.status;
  EXPECT_EQ(m.col.NumNodes, 10);
  EXPECT_EQ(m.fields.MainForm.lblSteps, "10");
  EXPECT_EQ(Setup(), setup);
  const auto [nodes, firstStep] = BlockNodesAndTime(ReadFile(folder / "ZVoutput.txt"), 1);
  EXPECT_EQ(nodes, 10);

  // A fresh start on a copy of the setup file the bulk dialog saved.
  zelvane::testing::ProgramFolder fresh("kept-input-fresh");
  PassesHost freshHost;
  Model f(freshHost);
  freshHost.flags = &f.flags;
  freshHost.model = &f;
  freshHost.passes = 1;
  std::ofstream(fresh.path / "ZVsetup.zvd", std::ios::binary) << setup;
  ASSERT_TRUE(StartUp(f, fresh.path));
  EXPECT_EQ(columnLabels(f.fields.MainForm), shown);
  ASSERT_EQ(CmdStart(f).Outcome, RunOutcome::Halted);
  f.log.Close();
  const auto [freshNodes, freshStep] = BlockNodesAndTime(ReadFile(fresh.path / "ZVoutput.txt"), 1);
  EXPECT_EQ(freshNodes, 10);
  EXPECT_NEAR(firstStep, freshStep, 1e-6 * freshStep);
  // The multiplier 0.1 times 0.9 of 20 cm over the top node's liquid
  // velocity, 1e-7 cm/s over its liquid fraction of 0.868.
  EXPECT_NEAR(firstStep, 1.56e7, 0.01e7);
}

}  // namespace
}  // namespace zelvane::ui
