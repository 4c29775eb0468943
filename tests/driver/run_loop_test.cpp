// The run loop and the two run commands, with stand-in steps: checks, saving
// schedule, iteration limit, failure reports, the error handler, a failed
// save, snapshots and the event log.
#include "driver/run_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "files/event_log_file.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "support/test_column.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The iteration numbers of the blocks of an output file.
std::vector<int> Blocks(const fs::path& p) {
  std::vector<int> blocks;
  std::istringstream in(ReadFile(p));
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Iteration: ", 0) == 0) blocks.push_back(std::stoi(line.substr(11)));
  return blocks;
}

class RunLoopTest : public ::testing::Test {
 protected:
  RunLoopTest() : m(tm.model) {
    folder = fs::temp_directory_path() /
             ("zelvane-run-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder);
    fs::create_directories(folder);
    m.program.AppPath = folder.string();
    m.log.SetFolder(folder);
    testing::FillTestColumn(m, 3, 10.0);
    for (int n = 1; n <= 3; ++n) {
      m.col.InputBulkOxide(n, 1) = 50.0;
      m.col.InitialTemperature(n) = 1400.0;
    }
    SetOption(m, RunConstraintOption::Infiltrate, true);
    for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 1e-5;
    m.fields.MainForm.chkSkipTrace = kChecked;
    Misc(11, "2");
    m.run.NeedInitial = true;
    m.run.InitNodeCount = 3;

    s.FindInitial = [this](Model& model) {
      ++initialCalls;
      model.run.Iteration = 0;
      model.run.TotalTime = 0.0;
      if (initialHook) initialHook(model);
    };
    s.Equilibrate = [this](Model& model) {
      ++equilibrations;
      if (passHook) passHook(model);
    };
  }
  ~RunLoopTest() override {
    m.log.Close();
    fs::remove_all(folder);
  }

  void Misc(int box, const char* text) { m.fields.MiscForm.tbInput(box).Set(text); }
  // Halts the run in pass n (at the yield after equilibration).
  void HaltInPass(int n) {
    passHook = [this, n](Model& model) {
      if (model.run.Iteration == n) model.flags.AbortRun = true;
    };
  }
  fs::path Output() const { return folder / "ZVoutput.txt"; }
  std::string Log() const { return ReadFile(folder / "ZVlog.txt"); }

  testing::TestModel tm;
  Model& m;
  fs::path folder;
  RunServices s;
  int initialCalls = 0;
  int equilibrations = 0;
  std::function<void(Model&)> initialHook, passHook;
};

TEST_F(RunLoopTest, FreshRunSavesPassesUpToFiveAndEverySaveInterval) {
  HaltInPass(11);
  const StartResult r = CmdStart(m, s);
  EXPECT_EQ(r.Outcome, RunOutcome::Halted);
  EXPECT_FALSE(r.StartAllowed);
  EXPECT_EQ(tm.host.status, "Calculation Aborted.");
  EXPECT_EQ(tm.host.module, "Idle");
  EXPECT_FALSE(m.flags.AbortRun);
  EXPECT_TRUE(m.flags.PauseOnError);
  EXPECT_EQ(initialCalls, 1);
  EXPECT_EQ(equilibrations, 11);
  EXPECT_EQ(m.run.Iteration, 11);
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(Blocks(Output()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 10}));
  // The event log: one pass line per pass in print form; the saves go to the
  // window only.
  const std::string log = Log();
  EXPECT_NE(log.find("Begin iteration:  7 \r\n"), std::string::npos);
  EXPECT_NE(log.find("Begin iteration:  11 \r\n"), std::string::npos);
  EXPECT_EQ(log.find("Saved"), std::string::npos);
  EXPECT_EQ(tm.host.eventLog.find("\r\nBegin iteration: 7\r\n  Saved iteration: 7"), std::string::npos);
  EXPECT_NE(tm.host.eventLog.find("\r\nBegin iteration: 8\r\n  Saved iteration: 8"), std::string::npos);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "11/12");
  EXPECT_EQ(m.fields.MainForm.txtbxLoadIteration, "10");
  EXPECT_FALSE(m.log.IsOpen());
  EXPECT_TRUE(fs::exists(folder / "ZVsetup.zvd"));
}

TEST_F(RunLoopTest, IterationLimit) {
  Misc(11, "1");
  passHook = nullptr;
  m.col.NumNodes = 3;
  // Stored state at the limit: the message comes before any pass.
  m.run.NeedInitial = false;
  m.run.InitNodeCount = 3;
  m.run.Iteration = 1000;
  EXPECT_EQ(ZVControl(m, s), RunOutcome::IterationLimit);
  EXPECT_EQ(equilibrations, 0);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text,
            "Iterations exceeds 1000 x Save Interval, execution stopped!\r\n"
            "Increase save interval and reload last iteration to continue.");
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_FALSE(m.flags.AbortRun);

  // Counters are 32-bit: with a save interval of 40 a run passes 32767.
  Misc(11, "40");
  m.run.Iteration = 32766;
  HaltInPass(32769);
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_EQ(m.run.Iteration, 32769);
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// A fresh run with save interval 1 saves iteration 0 and every pass up to
// pass 1000, then stops with the limit message.
TEST_F(RunLoopTest, AFreshRunWithSaveInterval1EndsAfterPass1000) {
  Misc(11, "1");
  EXPECT_EQ(ZVControl(m, s), RunOutcome::IterationLimit);
  EXPECT_EQ(m.run.Iteration, 1000);
  const std::vector<int> blocks = Blocks(Output());
  ASSERT_EQ(blocks.size(), 1001u);
  EXPECT_EQ(blocks.back(), 1000);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text.rfind("Iterations exceeds 1000 x Save Interval", 0), 0u);
}

// A second Start continues in memory when the initial state belongs to this
// node count, and starts afresh when the node count changed since.
TEST_F(RunLoopTest, ASecondStartContinuesOnlyForTheSameNodeCount) {
  HaltInPass(2);
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
  HaltInPass(3);
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
  EXPECT_EQ(initialCalls, 1);
  EXPECT_EQ(Log(), "Begin iteration:  1 \r\nBegin iteration:  2 \r\nBegin iteration:  3 \r\n");
  m.run.InitNodeCount = 5;
  HaltInPass(1);
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
  EXPECT_EQ(initialCalls, 2);
  EXPECT_EQ(Log(), "Begin iteration:  1 \r\n");
  EXPECT_EQ(Blocks(Output()), (std::vector<int>{0}));
}

TEST_F(RunLoopTest, InputChecks) {
  struct Case {
    const char* name;
    std::function<void()> set;
    std::string message;
  };
  const Case cases[] = {
      {"bulk", [&] { m.col.InputBulkOxide(2, 1) = 0.0; },
       "Bulk SiO2 not set for node 2\r\n  Check that bulk compositions have been set correctly.\r\n"
       "    .....aborting execution."},
      {"multiplier", [&] { Misc(9, "0"); },
       "Time multplier of miscellaneous form cannot be <= 0.0! \r\n     .....aborting execution"},
      {"minimum liquid", [&] { Misc(10, "-1"); },
       "Minimum liquid fraction of miscellaneous form cannot be <= 0.0! \r\n     .....aborting execution"},
      {"infiltrant",
       [&] {
         SetOption(m, InfiltrantSourceOption::UseListed, true);
         m.settings.infiltration.InfiltrantOxide(1) = 50.0;
         m.settings.infiltration.InfilEntropy = 2.0;
         m.settings.infiltration.RhoInfiltrant = 0.0;
       },
       "Infiltration parameters not all set...\r\n            Check 'Setup - Infiltrant' window!"},
      // What would make the time step or the transport undefined.
      {"column length", [&] { m.col.ColumnLength = 0.0; },
       "Column length of the bulk composition form must be > 0.0! \r\n     .....aborting execution"},
      {"flux",
       [&] {
         m.settings.infiltration.FluxRate = 0.0;
         for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 0.0;
       },
       "With an infiltration flux rate <= 0.0 the time step follows the liquid diffusion coefficients,\r\n"
       "  but all of them are 0.0! Set a flux rate (Setup Infiltrant) or a diffusion\r\n"
       "  coefficient (Setup Diffusion Coefs). \r\n     .....aborting execution"},
      {"advection skipped",
       [&] {
         m.fields.MainForm.chkSkipAdvection = kChecked;
         for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 0.0;
       },
       "With 'Skip All Mass Advection' checked the time step follows the liquid diffusion coefficients,\r\n"
       "  but all of them are 0.0! Set a flux rate (Setup Infiltrant) or a diffusion\r\n"
       "  coefficient (Setup Diffusion Coefs). \r\n     .....aborting execution"},
      {"cold node", [&] { m.col.InitialTemperature(2) = -1523.0 + 273.15; },
       "Temperature of node 2 (-1523.00 C) lies outside 500.00 to 1726.85 C, the range of the equilibrium "
       "calculation!\r\n  Check the temperatures of the bulk composition form. \r\n     .....aborting "
       "execution"},
      {"hot node", [&] { m.col.InitialTemperature(3) = 2000.5; },
       "Temperature of node 3 (1727.35 C) lies outside 500.00 to 1726.85 C, the range of the equilibrium "
       "calculation!\r\n  Check the temperatures of the bulk composition form. \r\n     .....aborting "
       "execution"},
  };
  // A stored run that a refusal must leave as it is.
  std::ofstream(Output(), std::ios::binary) << "Iteration: 0\r\nstored\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int n = 1; n <= 3; ++n) {
      m.col.InputBulkOxide(n, 1) = 50.0;
      m.col.InitialTemperature(n) = 1400.0;
    }
    Misc(9, "0.10");
    Misc(10, "0.10");
    SetOption(m, InfiltrantSourceOption::UseFirstLiq, true);
    m.col.ColumnLength = 30.0;
    m.settings.infiltration.FluxRate = 1e-7;
    m.fields.MainForm.chkSkipAdvection = kUnchecked;
    for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 1e-5;
    fs::remove(folder / "ZVsetup.zvd");
    tm.host.messages.clear();
    c.set();
    const Array1<double> temperature = m.col.Temperature;
    const double spacing = m.col.NodeSpacing, step = m.settings.boundary.TimeStep;
    const FindInitialResult r = CmdFindInitial(m, s);
    EXPECT_EQ(r.Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(tm.host.messages.size(), 1u);
    EXPECT_EQ(tm.host.messages[0].text, c.message);
    EXPECT_EQ(tm.host.status, "Find inital assemblage aborted.");
    EXPECT_EQ(r.Message, "Problem finding initial assemblage, adjust input paramters!");
    EXPECT_FALSE(r.Succeeded);
    EXPECT_TRUE(m.run.NeedInitial);
    EXPECT_TRUE(m.flags.ErrorFlag);
    EXPECT_EQ(initialCalls, 0);
    // Only the infiltrant is checked after the setup file is rewritten and
    // the provisional step set; every other refusal leaves all as it was.
    const bool infiltrant = std::string(c.name) == "infiltrant";
    EXPECT_EQ(fs::exists(folder / "ZVsetup.zvd"), infiltrant);
    EXPECT_EQ(ReadFile(Output()), "Iteration: 0\r\nstored\r\n");
    EXPECT_EQ(m.col.Temperature, temperature);
    if (!infiltrant) {
      EXPECT_EQ(m.col.NodeSpacing, spacing);
      EXPECT_EQ(m.settings.boundary.TimeStep, step);
    }
  }
}

TEST_F(RunLoopTest, FindInitialThenStartContinuesFromIterationZero) {
  // The graphs are redrawn once the command is done (the pile top and the
  // initial profiles are set after the initial state).
  long redrawsInInitial = -1;
  initialHook = [&](Model&) { redrawsInInitial = tm.host.redraws; };
  const FindInitialResult f = CmdFindInitial(m, s);
  EXPECT_GT(tm.host.redraws, redrawsInInitial);
  initialHook = nullptr;
  EXPECT_EQ(f.Outcome, RunOutcome::InitialComplete);
  EXPECT_TRUE(f.Succeeded);
  EXPECT_EQ(f.Message, "Initial assemblage found successfully!");
  EXPECT_EQ(tm.host.status, "Inital assemblage successfully calculated!");
  EXPECT_EQ(m.fields.MainForm.txtbxLoadIteration, "0");
  EXPECT_EQ(m.run.InitNodeCount, 3);
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(Blocks(Output()), (std::vector<int>{0}));
  EXPECT_EQ(Log(), "");

  HaltInPass(2);
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
  EXPECT_EQ(initialCalls, 1);  // no new initial state
  EXPECT_EQ(Blocks(Output()), (std::vector<int>{0, 1}));
  EXPECT_EQ(Log(), "Begin iteration:  1 \r\nBegin iteration:  2 \r\n");

  // Find Init. Eq. again recomputes it; halted there, the halt is told and
  // ends with the command.
  initialHook = [](Model& model) { model.flags.AbortRun = true; };
  const FindInitialResult h = CmdFindInitial(m, s);
  EXPECT_EQ(h.Outcome, RunOutcome::InitialHalted);
  EXPECT_EQ(initialCalls, 2);
  EXPECT_EQ(tm.host.status, "Find inital assemblage aborted.");
  EXPECT_EQ(h.Message, "");
  EXPECT_FALSE(m.flags.AbortRun);
  EXPECT_TRUE(m.run.NeedInitial);

  // A failed initial state.
  initialHook = [](Model& model) { model.flags.ErrorFlag = true; };
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::InitialFailed);
}

TEST_F(RunLoopTest, FailedStepsAreReportedAndTheRunGoesOn) {
  passHook = [](Model& model) {
    if (model.run.Iteration <= 2) model.flags.ErrorFlag = true;
    if (model.run.Iteration == 3) model.flags.AbortRun = true;
  };
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_NE(tm.host.eventLog.find("\r\nItr: 1  - Error in Equilibrate subroutine."), std::string::npos);
  EXPECT_NE(Log().find("Begin iteration:  2 \r\nItr: 2  - Error in Equilibrate subroutine.\r\n"),
            std::string::npos);
  EXPECT_TRUE(tm.host.questions.empty());
  EXPECT_EQ(m.run.Iteration, 3);

  // With "Show All Errors" checked a Yes ends the run with both flags set.
  m.flags.AbortRun = false;
  m.fields.MainForm.chkPauseOnError = kChecked;
  tm.host.answers = {true};
  passHook = [](Model& model) { model.flags.ErrorFlag = true; };
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  ASSERT_EQ(tm.host.questions.size(), 1u);
  EXPECT_EQ(tm.host.questions[0].text, "Itr: 4  - Error in Equilibrate subroutine.\r\n ... Abort?");
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(m.flags.AbortRun);
}

// A node that holds liquid at or below the lowest equilibrium temperature
// after the equilibration stops the run with a message saying why; a node
// without liquid there does not.
TEST_F(RunLoopTest, LiquidAtTheLowestEquilibriumTemperatureStopsTheRun) {
  passHook = [](Model& model) {
    if (model.run.Iteration == 2) {
      model.col.MassLiq(1) = 0.0;
      model.col.Temperature(1) = 700.0;
    }
    if (model.run.Iteration == 3) {
      model.col.MassLiq(2) = 0.5;
      model.col.Temperature(2) = 773.15;
    }
  };
  EXPECT_EQ(ZVControl(m, s), RunOutcome::ColumnTooCold);
  EXPECT_EQ(m.run.Iteration, 3);
  const std::string why =
      "Node 2 holds liquid at 500.00 C, at or below the lowest equilibrium temperature (500.00 C): the run "
      "stops at iteration 3.";
  ASSERT_FALSE(tm.host.messages.empty());
  EXPECT_EQ(tm.host.messages.back().text, why);
  EXPECT_NE(tm.host.eventLog.find(why), std::string::npos);
  EXPECT_EQ(StatusAfterStart(m, RunOutcome::ColumnTooCold), why);
  EXPECT_EQ(Blocks(Output()), (std::vector<int>{0, 1, 2}));  // the stopped pass is not saved
}

TEST_F(RunLoopTest, EquilibrationIntervalCountsSkippedPasses) {
  Misc(17, "2");
  passHook = [this](Model& model) {
    if (equilibrations == 2) model.flags.AbortRun = true;
  };
  // Passes 1-3 skipped while the counter reaches 3: pass 4 equilibrates, then 6.
  s.Advect = [](Model& model) {
    model.fields.MainForm.chkSkipEquilibration = model.run.Iteration < 4 ? kChecked : kUnchecked;
  };
  std::vector<int> at;
  s.Equilibrate = [&](Model& model) {
    at.push_back(model.run.Iteration);
    ++equilibrations;
    passHook(model);
  };
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_EQ(at, (std::vector<int>{4, 6}));
}

TEST_F(RunLoopTest, GrowthAndMixing) {
  SetInflateCheck(m, kChecked);
  // A magma whose properties the run's check finds as stored: its
  // assemblage a stand-in's, all liquid, 270 J/K and 37 J/bar for 100 g.
  InflationSettings& infl = m.settings.inflation;
  const double magma[kNumOxides] = {50, 0, 15, 0, 0, 10, 0, 10, 10, 5, 0, 0, 0, 0, 0};
  for (int k = 1; k <= kNumOxides; ++k) infl.InflationOxide(k) = magma[k - 1];
  infl.TInflate = 1473.15;
  infl.HInflate = 2.70;
  infl.RhoInflate = 100.0 / 37.0;
  m.ws.stablePhases = [](Workspace& ws, double&, double, bool) {
    ws.phase.PhaseAffinity.Fill(kFarFromSaturation);
    ws.eq.NumStable = 0;
    ws.eq.PhaseMoles.Fill(0.0);
    ws.eq.TargetS = 270.0;
    ws.eq.TargetV = 37.0;
  };
  m.settings.inflation.InflTime = 1e6;  // towards a height of 0: no limit on the step
  s.InflateColumn = [](Model&, double, double oldSpacing, double& newSpacing) {
    newSpacing = 1.2 * oldSpacing;
  };
  SetOption(m, MixingOption::Mix, true);
  m.col.MassSolid(2) = m.col.MassSolid(3) = 0.0;  // the pile is node 1: magma above it
  std::vector<int> mixedAt;
  s.MixMagma = [&](Model& model, double& SMix) {
    EXPECT_EQ(SMix, 0.0);
    mixedAt.push_back(model.run.Iteration);
    if (model.run.Iteration == 1) model.flags.ErrorFlag = true;
  };
  HaltInPass(2);
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_EQ(mixedAt, (std::vector<int>{1, 2}));
  EXPECT_NE(tm.host.eventLog.find("\r\nItr: 1  - Error in MixMagma subroutine."), std::string::npos);
  EXPECT_NEAR(m.col.NodeSpacing, 14.4, 1e-12);
  EXPECT_NEAR(m.col.ColumnLength, 43.2, 1e-12);
  EXPECT_EQ(m.fields.MainForm.lblLength, "0.432");
  EXPECT_EQ(tm.host.lengthLabel, "0.432");
  EXPECT_EQ(m.col.TopNode, 1);

  // Filled from the centre the pile top is the top of the column.
  m.fields.InflationForm.optFillCenter = true;
  HaltInPass(3);
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_NEAR(m.col.PileTop, m.col.ColumnLength, 1e-12);
  EXPECT_EQ(m.col.TopNode, 3);
}

TEST_F(RunLoopTest, ARunTimeErrorEndsTheRunThroughItsHandler) {
  s.Advect = [](Model& model) {
    if (model.run.Iteration == 2) ThrowSysError(SysErrorKind::DivisionByZero);
  };
  const StartResult r = CmdStart(m, s);
  EXPECT_EQ(r.Outcome, RunOutcome::HandlerEnded);
  EXPECT_TRUE(r.StartAllowed);
  EXPECT_EQ(tm.host.status, "Division by zero error in subroutine ZVControl.");
  EXPECT_NE(Log().find("Begin iteration:  2 \r\nDivision by zero error in subroutine ZVControl.\r\n"),
            std::string::npos);

  // Find Init. Eq. ended so is a failure, not a success.
  initialHook = [](Model&) { ThrowSysError(SysErrorKind::Overflow); };
  const FindInitialResult f = CmdFindInitial(m, s);
  EXPECT_EQ(f.Outcome, RunOutcome::HandlerEnded);
  EXPECT_FALSE(f.Succeeded);
  EXPECT_EQ(tm.host.status, "Overflow error in subroutine ZVControl.");
  EXPECT_EQ(f.Message, "Problem finding initial assemblage, adjust input paramters!");
  EXPECT_TRUE(m.run.NeedInitial);
}

TEST_F(RunLoopTest, AFailedSaveEndsTheRunAsAFailure) {
  // In pass 8 the output file turns into a folder: its save fails.
  passHook = [this](Model& model) {
    if (model.run.Iteration == 8) {
      fs::remove(Output());
      fs::create_directory(Output());
    }
  };
  const StartResult r = CmdStart(m, s);
  EXPECT_EQ(r.Outcome, RunOutcome::SaveFailed);
  EXPECT_EQ(m.run.Iteration, 8);
  const std::string told =
      "Iteration 8 could not be saved to '" + Output().string() + "': calculation stopped.";
  EXPECT_EQ(tm.host.status, told);
  EXPECT_TRUE(r.StartAllowed);
  EXPECT_FALSE(m.flags.ErrorFlag);
  // Told in the log and the window, never noted as saved; the box to load
  // from keeps the last iteration saved.
  EXPECT_NE(Log().find("Begin iteration:  8 \r\n" + told + "\r\n"), std::string::npos) << Log();
  EXPECT_NE(tm.host.eventLog.find("\r\nBegin iteration: 8\r\n" + told), std::string::npos);
  EXPECT_EQ(tm.host.eventLog.find("Saved iteration: 8"), std::string::npos);
  EXPECT_EQ(m.fields.MainForm.txtbxLoadIteration, "6");

  // Also when the failed save was the last pass before the iteration limit.
  fs::remove(Output());
  Misc(11, "1");
  m.run.Iteration = 999;
  passHook = [this](Model&) { fs::create_directory(Output()); };
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::SaveFailed);
  EXPECT_EQ(m.run.Iteration, 1000);
}

// A file the run cannot write before its passes (the setup file, or the
// output file with iteration 0, each made a folder here as a full or
// read-only disk would refuse it) ends Find Init. Eq. and Start as a failed
// save that names the file. The earlier log is kept, with what the initial
// state reported and the failure after it; the initial state found is not
// taken as the column's (NeedInitial stays set), and the output file keeps
// the earlier run.
TEST_F(RunLoopTest, AFileTheRunCannotWriteBeforeItsPassesEndsItAsAFailedSave) {
  const std::string earlier = "an earlier run\r\nBegin iteration:  7 \r\n";
  const std::string stored = "Iteration: 0\r\nstored\r\n";
  initialHook = [](Model& model) { model.sink.ErrorReport("Node 3: retried", false); };
  const struct {
    const char* file;
    std::string told;    // the failure, after "... could not be ..."
    std::string before;  // what the initial state reported before it
  } cases[] = {
      {"ZVoutput.txt", "Iteration 0 could not be saved to '" + (folder / "ZVoutput.txt").string() + "'",
       "Node 3: retried"},
      {"ZVsetup.zvd", "The setup file '" + (folder / "ZVsetup.zvd").string() + "' could not be written", ""},
  };
  for (const auto& c : cases) {
    for (const bool findOnly : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (findOnly ? " Find Init. Eq." : " Start"));
      fs::remove_all(folder / "ZVoutput.txt");
      fs::remove_all(folder / "ZVsetup.zvd");
      {
        std::ofstream old(folder / "ZVlog.txt", std::ios::binary);
        old << earlier;
      }
      if (std::string(c.file) != "ZVoutput.txt") std::ofstream(Output(), std::ios::binary) << stored;
      fs::create_directory(folder / c.file);
      tm.host.eventLog = earlier;
      tm.host.messages.clear();
      m.run.NeedInitial = true;
      const int calls = initialCalls;

      const std::string text = c.told + ": calculation stopped.";
      RunOutcome outcome{};
      if (findOnly) {
        const FindInitialResult f = CmdFindInitial(m, s);
        outcome = f.Outcome;
        EXPECT_FALSE(f.Succeeded);
        EXPECT_EQ(f.Message, text);
      } else {
        outcome = CmdStart(m, s).Outcome;
      }
      EXPECT_EQ(outcome, RunOutcome::SaveFailed);
      EXPECT_EQ(tm.host.status, text);
      ASSERT_FALSE(tm.host.messages.empty());  // the cause, with the file's path
      EXPECT_NE(tm.host.messages[0].text.find((folder / c.file).string()), std::string::npos);
      EXPECT_EQ(initialCalls, calls + (c.before.empty() ? 0 : 1));
      EXPECT_TRUE(m.run.NeedInitial);
      const std::string reported = c.before.empty() ? "" : c.before + "\r\n";
      EXPECT_EQ(Log(), earlier + reported + text + "\r\n");
      EXPECT_EQ(tm.host.eventLog, earlier + (c.before.empty() ? "" : "\r\n" + c.before) + "\r\n" + text);
      EXPECT_FALSE(m.log.IsOpen());
      if (std::string(c.file) != "ZVoutput.txt") {
        EXPECT_EQ(ReadFile(Output()), stored);
      }
    }
  }
}

TEST_F(RunLoopTest, ASnapshotAskedForDuringAPassIsWrittenAtItsEnd) {
  passHook = [](Model& model) {
    if (model.run.Iteration == 3) model.run.SnapShotPending = true;
    if (model.run.Iteration == 4) model.flags.AbortRun = true;
  };
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  EXPECT_TRUE(fs::exists(folder / "3.tab"));
  EXPECT_FALSE(m.run.SnapShotPending);
  EXPECT_NE(Log().find("Snapshot saved as file: 3.tab\r\n"), std::string::npos);
}

// What the initial state's nodes report stays in the new log: the log is
// emptied once the initial state was found and begins with those reports,
// for Find Init. Eq. as for a Start that computes it, and the event-log
// window then shows what the new log holds, not the earlier run's lines.
// One that fails keeps the earlier log and adds its reports after it; one
// that is halted leaves the earlier log byte for byte.
TEST_F(RunLoopTest, ALogBeginsWithWhatTheInitialStateReported) {
  {
    std::ofstream old(folder / "ZVlog.txt", std::ios::binary);
    old << "an earlier run\r\n";
  }
  tm.host.eventLog = "an earlier run\r\n";  // as View Events loaded it
  initialHook = [](Model& model) { model.sink.ErrorReport("Node 3: retried", false); };
  EXPECT_TRUE(CmdFindInitial(m, s).Succeeded);
  EXPECT_EQ(Log(), "Node 3: retried\r\n");
  EXPECT_EQ(tm.host.eventLog, Log());

  m.run.NeedInitial = true;
  HaltInPass(1);
  tm.host.eventLog = "an earlier run\r\n";
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::Halted);
  EXPECT_EQ(Log(), "Node 3: retried\r\nBegin iteration:  1 \r\n");
  EXPECT_EQ(tm.host.eventLog.rfind("Node 3: retried\r\n\r\nBegin iteration: 1", 0), 0u) << tm.host.eventLog;

  const std::string earlier = Log();
  const std::string window = tm.host.eventLog;
  initialHook = [](Model& model) {
    model.sink.ErrorReport("Node 2: not equilibrated", false);
    model.sink.ErrorReport("Find Init. Eq. failed at node 2", false);
    model.flags.ErrorFlag = true;
  };
  EXPECT_FALSE(CmdFindInitial(m, s).Succeeded);
  EXPECT_EQ(Log(), earlier + "Node 2: not equilibrated\r\nFind Init. Eq. failed at node 2\r\n");
  EXPECT_EQ(tm.host.eventLog, window + "\r\nNode 2: not equilibrated\r\nFind Init. Eq. failed at node 2");
  EXPECT_FALSE(m.log.IsOpen());

  // Halted at its first yield, after a report.
  const std::string failed = Log();
  initialHook = [](Model& model) {
    model.sink.ErrorReport("Node 20: retried", false);
    model.flags.AbortRun = true;
  };
  EXPECT_FALSE(CmdFindInitial(m, s).Succeeded);
  EXPECT_EQ(Log(), failed);
  m.run.NeedInitial = true;
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::InitialHalted);
  EXPECT_EQ(Log(), failed);
  EXPECT_FALSE(m.log.IsOpen());
}

// A run-time error that ends the initial state through the run's handler:
// its report reaches "ZVlog.txt" after the earlier run's lines and what the
// initial state reported before it, for Find Init. Eq. and for Start.
TEST_F(RunLoopTest, TheHandlersReportOfAnInitialStateIsLoggedAfterTheEarlierLines) {
  const std::string earlier = "an earlier run\r\nBegin iteration:  7 \r\n";
  {
    std::ofstream old(folder / "ZVlog.txt", std::ios::binary);
    old << earlier;
  }
  initialHook = [](Model& model) {
    model.sink.ErrorReport("Node 3: retried", false);
    ThrowSysError(SysErrorKind::Overflow);
  };
  const FindInitialResult f = CmdFindInitial(m, s);
  EXPECT_EQ(f.Outcome, RunOutcome::HandlerEnded);
  EXPECT_FALSE(f.Succeeded);
  const std::string told = "Node 3: retried\r\nOverflow error in subroutine ZVControl.\r\n";
  EXPECT_EQ(Log(), earlier + told);
  EXPECT_EQ(tm.host.status, "Overflow error in subroutine ZVControl.");
  EXPECT_FALSE(m.log.IsOpen());

  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::HandlerEnded);
  EXPECT_EQ(Log(), earlier + told + told);
  EXPECT_EQ(initialCalls, 2);
  EXPECT_FALSE(m.log.IsOpen());
}

TEST_F(RunLoopTest, ALogOpenFromTheLogWindowIsAppendedTo) {
  ASSERT_TRUE(m.log.OpenNew());
  m.log.WriteLine("earlier");
  HaltInPass(1);
  EXPECT_EQ(ZVControl(m, s), RunOutcome::Halted);
  CloseRunFiles(m);
  EXPECT_EQ(Log(), "earlier\r\nBegin iteration:  1 \r\n");
}

}  // namespace
}  // namespace zelvane
