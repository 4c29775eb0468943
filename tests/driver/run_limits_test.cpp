// The limits a run keeps on the settings it steps with, on the example column
// README points a new user to (20 nodes of 10 cm, flux 1e-7 cm/s, time-step
// multiplier 0.1): the liquid diffusion coefficients that the chemical
// diffusion can carry, the compaction parameters that give a time step, and
// what a failed diffusion step leaves.
//
// The bound on a liquid diffusion coefficient, by hand: the longest step
// under infiltration is m 0.9 dz / FluxRate = 0.1 x 0.9 x 10 / 1e-7 = 9e6 s,
// and D dt / dz^2 <= 1 gives D <= 100 / 9e6 = 1.111e-5 cm2/s.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "transport/mass_diffusion.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

using testing::HaltingHost;

// A first start in a fresh program folder, then File > Open of the example.
struct ExampleColumn {
  explicit ExampleColumn(const std::string& name) : program(name), model(host) {
    host.flags = &model.flags;
    StartUp(model, program.path);
    SetupFileNames names;
    EXPECT_TRUE(OpenSetupCommand(model, names, kExample));
    host.messages.clear();
  }
  fs::path SetupFile() const { return program.path / kSetupFileName; }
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

TEST(RunLimitsTest, StartRefusesALiquidDiffusionCoefficientOutsideWhatTheStepCarries) {
  struct Case {
    double D;
    bool refused;
  };
  // A hair either side of 1.111e-5 cm2/s, a coefficient far beyond it and a negative one.
  const Case cases[] = {{1.11e-5, false}, {1.12e-5, true}, {1e10, true}, {-1e-9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.D);
    ExampleColumn x("limits-start");
    Model& m = x.model;
    m.settings.diffusion.MassD(kMgO, kMgO) = c.D;
    const std::string setupBefore = testing::ReadFile(x.SetupFile());
    const FindInitialResult f = CmdFindInitial(m);
    if (!c.refused) {
      ASSERT_TRUE(f.Succeeded) << x.host.status;
      // The first pass diffuses at D dt / dz^2 just below 1: no report.
      x.host.haltPass = 2;
      EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
      EXPECT_EQ(m.run.Iteration, 2);
      EXPECT_EQ(testing::EventLogErrorLines(x.host.eventLog), "");
      continue;
    }
    EXPECT_FALSE(f.Succeeded);
    EXPECT_EQ(f.Outcome, RunOutcome::InputRefused);
    ASSERT_FALSE(x.host.messages.empty());
    const std::string& text = x.host.messages[0].text;
    EXPECT_EQ(text.rfind("Diffusion coefficient of MgO (Setup Diffusion Coefs) is " +
                             FormatNumber(c.D, "scientific") + " cm2/s, accepted 0 to 1.11E-05 cm2/s",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("Correct it in Setup - Diffusion Coefs."), std::string::npos);
    // Start refuses the same way and leaves the setup file as it was.
    x.host.messages.clear();
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(x.host.messages.size(), 1u);
    EXPECT_EQ(x.host.messages[0].text, text);
    EXPECT_EQ(testing::ReadFile(x.SetupFile()), setupBefore);
    EXPECT_EQ(m.settings.diffusion.MassD(kMgO, kMgO), c.D);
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

  // A coefficient beyond what the step carries at this step and spacing:
  // k = 1e10 x 8.8e6 / 100 = 8.8e14; nothing moves.
  const ColumnPicture before(c);
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e10;
  step();
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(before == ColumnPicture(c));
  EXPECT_NE(x.host.eventLog.find("the diffusion coefficient of MgO (1.00E+10 cm2/s) gives D x time step / "
                                 "node spacing^2 = 8.80E+14 at a time step of 8.80E+06 s and a node spacing "
                                 "of 10.00 cm, outside 0 to 1"),
            std::string::npos)
      << x.host.eventLog;

  // A step that fails after the oxides moved: the top node's liquid cannot
  // be evaluated at 0 K. Every liquid, density, entropy and thickness goes
  // back to what it was, and the report names the node.
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  const double topT = c.Temperature(20);
  c.Temperature(20) = 0.0;
  const ColumnPicture cold(c);
  step();
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_TRUE(cold == ColumnPicture(c));
  EXPECT_NE(x.host.eventLog.find("node 20"), std::string::npos) << x.host.eventLog;

  // The same step with the node's own temperature moves MgO.
  c.Temperature(20) = topT;
  step();
  EXPECT_FALSE(m.flags.ErrorFlag) << x.host.eventLog;
  EXPECT_FALSE(before == ColumnPicture(c));
  EXPECT_NE(c.LiqOxide(1, kMgO), before.LiqOxide(1, kMgO));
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

TEST(RunLimitsTest, AReportOfTheRunsHandlerBeforeTheLogWasOpenedReachesTheLog) {
  ExampleColumn x("limits-handler");
  Model& m = x.model;
  // The working setup file cannot be replaced: the run's first write fails.
  fs::remove(x.SetupFile());
  fs::create_directories(x.SetupFile() / "in-the-way");
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::HandlerEnded);
  const std::string log = testing::ReadFile(x.program.path / "ZVlog.txt");
  EXPECT_NE(log.find(" error in subroutine ZVControl."), std::string::npos) << log;
  EXPECT_NE(x.host.status.find(" error in subroutine ZVControl."), std::string::npos);
}

}  // namespace
}  // namespace zelvane
