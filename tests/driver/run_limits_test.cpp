// The limits a run keeps on the settings it steps with, on the example column
// README points a new user to (20 nodes of 10 cm, flux 1e-7 cm/s, time-step
// multiplier 0.1): the liquid diffusion coefficients it takes, the
// compaction parameters that give a time step, and what a failed diffusion
// step leaves.
//
// The coefficients a run refuses are judged on the column as it stands (the
// hand-calculated thresholds are in run_rules_test.cpp): the example's
// liquids differ by a contrast of at most 0.036 between a node's
// neighbours, so MgO carries D dt / dz^2 up to 0.5 / 0.036 = 14, steps of
// 1.4e3 / D s at 10 cm, against the rules' step m 0.9 dz / the fastest
// liquid (6.0e6 s at 10 cm). 1e10 cm2/s crawls; 1e-4 does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "driver/initial_state.h"
#include "driver/run_loop.h"
#include "driver/run_rules.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "transport/mass_diffusion.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

using testing::HaltingHost;

// A copy of the example in `folder` whose fifth line (node count, flux rate
// in cm/s, column length in cm, time-step multiplier) is `line5`.
fs::path ExampleCopy(const fs::path& folder, const std::string& line5) {
  std::string text = testing::ReadFile(kExample);
  std::size_t at = 0;
  for (int line = 1; line < 5; ++line) at = text.find('\n', at) + 1;
  text.replace(at, text.find('\r', at) - at, line5);
  const fs::path copy = folder / "basalt-column-copy.zvd";
  std::ofstream(copy, std::ios::binary) << text;
  return copy;
}

// A first start in a fresh program folder, then File > Open of the example
// (or of a file `copy` makes in that folder).
struct ExampleColumn {
  explicit ExampleColumn(const std::string& name, const std::string& line5 = "")
      : program(name), model(host) {
    host.flags = &model.flags;
    StartUp(model, program.path);
    SetupFileNames names;
    EXPECT_TRUE(OpenSetupCommand(model, names, line5.empty() ? kExample : ExampleCopy(program.path, line5)));
    host.messages.clear();
  }
  fs::path SetupFile() const { return program.path / kSetupFileName; }
  fs::path OutputFile() const { return program.path / "ZVoutput.txt"; }
  testing::ProgramFolder program;
  HaltingHost host;
  Model model;
};

// The column state that a diffusion step writes, with the bulk it rebuilds.
struct ColumnPicture {
  explicit ColumnPicture(const ColumnState& c)
      : LiqOxide(c.LiqOxide),
        TraceLiq(c.TraceLiq),
        BulkOxide(c.BulkOxide),
        LiqDensity(c.LiqDensity),
        SLiq(c.SLiq),
        STotal(c.STotal),
        PendingThickness(c.PendingThickness),
        NodeSpacing(c.NodeSpacing) {}
  bool operator==(const ColumnPicture&) const = default;
  Array2<double> LiqOxide, TraceLiq, BulkOxide;
  Array1<double> LiqDensity, SLiq, STotal, PendingThickness;
  double NodeSpacing;
};

// Start judges the liquid diffusion coefficients on the column as it stands;
// Find Init. Eq. runs no pass and does not judge them. A coefficient the run
// would crawl with is refused by name, with its limit there and the settings
// that make the run faster (never the time-step multiplier or the flux,
// which make the rules' step shorter and the run no faster); a coefficient
// below 0 needs no column. Nothing is written: the setup file and the
// initial state's output stay as they were.
TEST(RunLimitsTest, StartJudgesTheCoefficientsOnTheColumnAsItStands) {
  struct Case {
    double D, soret;
    const char* refusal;  // its start
  };
  const Case cases[] = {
      {1e10, 0.0, "Diffusion coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 cm2/s, accepted 0 to "},
      {-1e-9, 0.0,
       "Diffusion coefficient of MgO (Setup Diffusion Coefs) is -1.00E-09 cm2/s, accepted 0 or more: no step "
       "diffuses backwards in time."},
      // The example's ends are 2.63 K from their neighbours, a spread of 5.26 K.
      {1e-6, 1e10,
       "Soret coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 1/K with its diffusion coefficient of "
       "1.00E-06 cm2/s, accepted "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    ExampleColumn x("limits-start");
    Model& m = x.model;
    m.settings.diffusion.MassD(kMgO, kMgO) = c.D;
    if (c.soret != 0.0) {
      m.settings.diffusion.SoretCoef(kMgO) = c.soret;
      m.fields.SetupDiffusionForm.chkUseSoret = kChecked;
    }
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
    const std::string setupBefore = testing::ReadFile(x.SetupFile());
    const std::string outputBefore = testing::ReadFile(x.OutputFile());
    x.host.messages.clear();
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(x.host.messages.size(), 1u);
    const std::string& text = x.host.messages[0].text;
    EXPECT_EQ(text.rfind(c.refusal, 0), 0u) << text;
    EXPECT_EQ(text.find("multiplier"), std::string::npos) << text;
    EXPECT_EQ(text.find("flux"), std::string::npos) << text;
    if (c.D > 0.0) {
      EXPECT_NE(text.find("the run would crawl"), std::string::npos) << text;
    }
    EXPECT_EQ(m.run.Iteration, 0);
    EXPECT_EQ(testing::ReadFile(x.SetupFile()), setupBefore);
    EXPECT_EQ(testing::ReadFile(x.OutputFile()), outputBefore);
    EXPECT_EQ(m.settings.diffusion.MassD(kMgO, kMgO), c.D);
  }
}

// A column whose initial state is due cannot be judged before Start has
// found that state: it is judged then, before the first pass moves anything.
// Refused, the state stays as Find Init. Eq. leaves it (the same
// iteration-0 output, nothing more), and the next Start runs from it.
TEST(RunLimitsTest, AColumnWithoutItsInitialStateIsJudgedOnThatState) {
  ExampleColumn found("limits-fresh-find");
  found.model.settings.diffusion.MassD(kMgO, kMgO) = 1e10;
  ASSERT_TRUE(CmdFindInitial(found.model).Succeeded);

  ExampleColumn x("limits-fresh");
  Model& m = x.model;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e10;
  int initialStates = 0;
  RunServices services = DefaultRunServices();
  services.FindInitial = [&initialStates](Model& model) {
    ++initialStates;
    FindInitial(model);
  };
  EXPECT_EQ(CmdStart(m, services).Outcome, RunOutcome::InputRefused);
  EXPECT_EQ(initialStates, 1);
  ASSERT_EQ(x.host.messages.size(), 1u);
  EXPECT_EQ(x.host.messages[0].text.rfind(
                "Diffusion coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 cm2/s, accepted 0 to ", 0),
            0u)
      << x.host.messages[0].text;
  EXPECT_EQ(m.run.Iteration, 0);
  EXPECT_EQ(testing::ReadFile(x.OutputFile()), testing::ReadFile(found.OutputFile()));

  // Corrected, Start runs from the state it found.
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  x.host.haltPass = 2;
  EXPECT_EQ(CmdStart(m, services).Outcome, RunOutcome::Halted);
  EXPECT_EQ(initialStates, 1);
  EXPECT_EQ(m.run.Iteration, 2);
}

// The coefficients an earlier check refused by pairing the step of an
// all-liquid node with a melt front of contrast 1, two worst cases that do
// not meet, run clean: at a multiplier of 1 the run's first step is 44, 44
// and 87 times the capped step (1 cm nodes with flux 1e-8 cm/s and MgO at
// 1e-5 cm2/s, or flux 1e-7 and 1e-4; 0.5 cm nodes with flux 1e-7 and 1e-4),
// and 20 passes leave no failed step.
TEST(RunLimitsTest, CoefficientsTheRunCarriesRunTwentyPassesClean) {
  struct Case {
    const char* line5;  // nodes, flux (cm/s), length (cm), multiplier
    double D, spacing;
  };
  const Case cases[] = {{" 20 , .000000010, 20.00, 0.10000", 1e-5, 1.0},
                        {" 20 , .000000100, 20.00, 0.10000", 1e-4, 1.0},
                        {" 20 , .000000100, 10.00, 0.10000", 1e-4, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line5);
    ExampleColumn x("limits-carried", c.line5);
    Model& m = x.model;
    m.settings.diffusion.MassD(kMgO, kMgO) = c.D;
    m.fields.MiscForm.tbInput(9).Set("1");  // Setup Misc: the time-step multiplier
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
    ASSERT_EQ(m.col.NodeSpacing, c.spacing);
    x.host.haltPass = 21;
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted)
        << (x.host.messages.empty() ? "" : x.host.messages[0].text);
    EXPECT_EQ(m.run.Iteration, 21);
    EXPECT_EQ(testing::EventLogErrorLines(x.host.eventLog), "");
  }
}

// Ordinary melt coefficients of MgO run ten passes without a failed
// diffusion step: at 1 cm nodes (a column of 20 cm), at the example's 10 cm,
// and under compaction, where the first step (4.3e6 s, the ends' cooling
// bound) turns the pile top's liquid fractions from 0.70 / 0.67 to
// 0.37 / 0.99 before the diffusion runs.
TEST(RunLimitsTest, OrdinaryCoefficientsRunClean) {
  struct Case {
    double length, D;
    bool compaction;
  };
  const Case cases[] = {
      {20.0, 3e-6, false},    {20.0, 1e-5, false}, {200.0, 1e-4, false},
      {200.0, 3.61e-4, true}, {200.0, 1e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + " cm, " + std::to_string(c.D) +
                 (c.compaction ? " compaction" : ""));
    ExampleColumn x("limits-clean");
    Model& m = x.model;
    m.col.ColumnLengthV = c.length;
    if (c.compaction) SetOption(m, RunConstraintOption::Compact, true);
    m.settings.diffusion.MassD(kMgO, kMgO) = c.D;
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
    ASSERT_EQ(m.col.NodeSpacing, c.length / 20);
    x.host.haltPass = 11;
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
    EXPECT_EQ(m.run.Iteration, 11);
    EXPECT_EQ(testing::EventLogErrorLines(x.host.eventLog), "");
  }
}

TEST(RunLimitsTest, AFailedDiffusionStepLeavesTheColumnAsItWasAndTellsWhy) {
  ExampleColumn x("limits-step");
  Model& m = x.model;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
  m.run.BottomNode = 1;
  m.settings.boundary.TimeStep = 8.8e6;  // a first pass's step
  ColumnState& c = m.col;
  auto step = [&] {
    m.flags.ErrorFlag = false;
    x.host.eventLog.clear();
    MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                  m.run.CurrentT, m.run.CurrentP);
  };

  // A step far beyond what the diffusion carries on these liquids (MgO at
  // 1e10 cm2/s: D dt / dz^2 = 8.8e14, where a contrast of the liquid
  // fractions of 0.036 allows 14), which no number of parts could take:
  // nothing moves.
  const ColumnPicture before(c);
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e10;
  step();
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(before == ColumnPicture(c));
  EXPECT_NE(
      x.host.eventLog.find("Mass diffusion not taken: the step of 8.80E+06 s would take more than 10000 "
                           "parts"),
      std::string::npos)
      << x.host.eventLog;

  // A step that fails after the oxides moved, at a node below the top: the
  // liquid of node 5 cannot be evaluated at 0 K. Every liquid, density,
  // entropy and thickness goes back to what it was, and the report names
  // node 5.
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  const double T5 = c.Temperature(5);
  c.Temperature(5) = 0.0;
  const ColumnPicture cold(c);
  step();
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(cold == ColumnPicture(c));
  EXPECT_NE(x.host.eventLog.find("Liquid of node 5 not evaluated error in subroutine MassDiffusion."),
            std::string::npos)
      << x.host.eventLog;

  // The same step with the node's own temperature moves MgO.
  c.Temperature(5) = T5;
  step();
  EXPECT_FALSE(m.flags.ErrorFlag) << x.host.eventLog;
  EXPECT_FALSE(before == ColumnPicture(c));
  EXPECT_NE(c.LiqOxide(1, kMgO), before.LiqOxide(1, kMgO));
}

// A step beyond what the diffusion carries on the liquids as they stand is
// taken in parts. At a melt front (nodes 1 to 10 at 1230 C with 99 %
// liquid, nodes 11 to 20 at 1100 C with 38 %: a contrast of 0.47 between the
// neighbours of nodes 10 and 11), MgO at 1e-4 cm2/s over 1e7 s is
// D dt / dz^2 = 10, nine times what the gradient corrections carry there: in one
// step they would raise the liquids' MgO from at most 7.83 to 14.2 wt%.
// Every part is a diffusion within the range of the values before it, so
// the step leaves no liquid outside the range it started from.
TEST(RunLimitsTest, ALongStepAtAMeltFrontIsTakenInParts) {
  ExampleColumn x("limits-parts");
  Model& m = x.model;
  ColumnState& c = m.col;
  for (int n = 1; n <= c.NumNodes; ++n) c.InitialTemperature(n) = (n <= 10 ? 1230.0 : 1100.0) + kKelvin;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-4;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
  ASSERT_GT(c.FLiq(10), 0.9);
  ASSERT_LT(c.FLiq(11), 0.5);
  m.run.BottomNode = 1;
  m.settings.boundary.TimeStep = 1e7;
  double lo = 100.0, hi = 0.0;
  for (int n = 1; n <= c.NumNodes; ++n) {
    lo = std::min(lo, c.LiqOxide(n, kMgO));
    hi = std::max(hi, c.LiqOxide(n, kMgO));
  }
  x.host.eventLog.clear();
  MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                m.run.CurrentT, m.run.CurrentP);
  EXPECT_FALSE(m.flags.ErrorFlag) << x.host.eventLog;
  for (int n = 1; n <= c.NumNodes; ++n) {
    EXPECT_GE(c.LiqOxide(n, kMgO), lo - 1e-9 * (hi - lo)) << n;
    EXPECT_LE(c.LiqOxide(n, kMgO), hi + 1e-9 * (hi - lo)) << n;
  }
  // The front moved: node 11's MgO rose towards the liquids below.
  EXPECT_GT(c.LiqOxide(11, kMgO), lo + 0.05 * (hi - lo));
}

TEST(RunLimitsTest, FindInitialStartsFromTheColumnTheSetupDescribes) {
  ExampleColumn x("limits-initial");
  Model& m = x.model;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  x.host.haltPass = 6;
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  // The passes regridded the column away from its 10 cm nodes.
  ASSERT_NE(m.col.NodeSpacing, 10.0);
  x.host.haltPass = 0;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  // 200 cm over 20 nodes, as the setup file has it.
  EXPECT_EQ(m.col.ColumnLength, 200.0);
  EXPECT_EQ(m.col.NodeSpacing, 10.0);
  EXPECT_EQ(m.col.GridPoint(3), m.col.FLiq(3) < 1.0 ? 30.0 : 0.0);
}

TEST(RunLimitsTest, StartUnderCompactionRefusesParametersWithoutATimeStep) {
  struct Case {
    std::vector<std::pair<int, const char*>> boxes;
    const char* message;  // the start of the refusal
  };
  const Case cases[] = {
      // Solid viscosity, liquid viscosity and permeability all 0.
      {{{3, "0"}, {4, "0"}, {5, "0"}},
       "Solid 'compaction' viscosity (Pa s) (Setup Compaction) is 0, accepted above 0"},
      {{{4, "0"}}, "Liquid viscosity (Pa s) (Setup Compaction) is 0, accepted above 0"},
      {{{6, ""}}, "Density difference (g/cc) (Setup Compaction) is empty, accepted above 0"},
      // 1e308 Pa s is 1e309 poise, beyond a double: the length overflows.
      {{{3, "1e308"}}, "The compaction length of Setup Compaction is not a finite number above 0"},
      // A grain radius of 1e-154 mm: every scale finite (the velocity a
      // subnormal 4e-313 cm/s), but the step 0.1 x (10 / delta) x tau with
      // delta = 2.6e-150 cm and tau = 6.5e162 s overflows.
      {{{2, "1e-154"}}, "The compaction time step overflows at the node spacing of 10.00 cm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ExampleColumn x("limits-compaction");
    Model& m = x.model;
    SetOption(m, RunConstraintOption::Compact, true);
    for (const auto& [box, text] : c.boxes) m.fields.CompactForm.txtbxInput(box).Set(text);
    const std::string setupBefore = testing::ReadFile(x.SetupFile());
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(x.host.messages.size(), 1u) << x.host.status;
    EXPECT_EQ(x.host.messages[0].text.rfind(c.message, 0), 0u) << x.host.messages[0].text;
    EXPECT_EQ(testing::ReadFile(x.SetupFile()), setupBefore);
    EXPECT_FALSE(fs::exists(x.program.path / "ZVlog.txt"));
  }
}

// Under compaction a check measures the step the first pass takes: the
// pile's velocities as that pass computes them, not as the column holds
// them (none after an initial state, where the time scale's rule gave 2.5e5
// s against the pass's 2.3e8 s; the last pass's after a halt). The example
// with neither end cooling, so that the pile's velocities set the step.
TEST(RunLimitsTest, UnderCompactionTheChecksMeasureTheFirstPassesStep) {
  ExampleColumn x("limits-pile-step");
  Model& m = x.model;
  SetOption(m, RunConstraintOption::Compact, true);
  m.settings.boundary.BottomCoolRate = 0.0;
  m.settings.boundary.TopCoolRate = 0.0;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << x.host.status;
  // The run's own measure of its first pass, once the pass has chosen its step.
  std::optional<StepMeasure> pass;
  RunServices services = DefaultRunServices();
  services.Advect = [&pass, advect = services.Advect](Model& model) {
    if (!pass) pass = MeasureTimeStep(model, RunStepSettings(model));
    advect(model);
  };
  for (const char* when : {"after Find Init. Eq.", "after a halt"}) {
    SCOPED_TRACE(when);
    const StepMeasure check = MeasureTimeStep(m, StartStepSettings(m));
    pass.reset();
    x.host.haltPass = m.run.Iteration + 1;
    ASSERT_EQ(CmdStart(m, services).Outcome, RunOutcome::Halted);
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->capped, m.settings.boundary.TimeStep);
    EXPECT_EQ(pass->base, StepRule::PileVelocity);
    EXPECT_EQ(check.base, pass->base);
    EXPECT_EQ(check.rule, pass->rule);
    EXPECT_EQ(check.rules, pass->rules);
    EXPECT_EQ(check.capped, pass->capped);
  }
}

TEST(RunLimitsTest, AReportOfTheRunsHandlerBeforeTheLogWasOpenedReachesTheLog) {
  ExampleColumn x("limits-handler");
  Model& m = x.model;
  const fs::path logFile = x.program.path / "ZVlog.txt";
  // A run-time error of the initial state before it reported anything.
  RunServices s = DefaultRunServices();
  s.FindInitial = [](Model&) { ThrowSysError(SysErrorKind::Overflow); };
  EXPECT_EQ(CmdStart(m, s).Outcome, RunOutcome::HandlerEnded);
  std::string log = testing::ReadFile(logFile);
  EXPECT_EQ(log, "Overflow error in subroutine ZVControl.\r\n");
  EXPECT_EQ(x.host.status, "Overflow error in subroutine ZVControl.");

  // The working setup file cannot be replaced: the run's first write fails,
  // a failed save that names the file, after the earlier lines.
  fs::remove(x.SetupFile());
  fs::create_directories(x.SetupFile() / "in-the-way");
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::SaveFailed);
  const std::string told =
      "The setup file '" + x.SetupFile().string() + "' could not be written: calculation stopped.";
  EXPECT_EQ(testing::ReadFile(logFile), log + told + "\r\n");
  EXPECT_EQ(x.host.status, told);
}

}  // namespace
}  // namespace zelvane
