// A run lays in the inflation magma with the entropy and density of its own
// oxides at T (magma), whatever route led to the run: the inflation dialog's
// OK, another dialog's OK writing the setup file, a restart or File > Open of
// a file so written, Load Iteration. The example column README points a new
// user to, with node 3's bulk as the magma: Find Properties at 1200 C gives
// 2.69 J/K g and 2.68 g/cm3, at 1300 C 2.80 and 2.66.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver/injected_liquids.h"
#include "driver/run_loop.h"
#include "driver/startup.h"
#include "driver/stored_iterations.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"
#include "ui/common/numeric_spec.h"
#include "ui/dialogs/inflation_commands.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using zelvane::testing::ReadFile;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

// The basalt's properties as the issue found them with Find Properties.
constexpr double kS1200 = 2.69, kRho1200 = 26.8;  // J/K g, g per J/bar
constexpr double kS1300 = 2.80, kRho1300 = 26.6;

// Halts a run right after pass `haltAfter` is saved.
class SavedPassHost : public zelvane::testing::ScriptedHost {
 public:
  int haltAfter = 0;
  void AppendEventLog(const std::string& text) override {
    ScriptedHost::AppendEventLog(text);
    if (haltAfter > 0 && text == "\r\n  Saved iteration: " + std::to_string(haltAfter))
      flags->AbortRun = true;
  }
};

// A program started in `folder` (on its "ZVsetup.zvd").
struct Program {
  SavedPassHost host;
  Model m{host};
  explicit Program(const fs::path& folder) {
    host.flags = &m.flags;
    m.flags.TrapErrors = true;
    EXPECT_TRUE(StartUp(m, folder));
    host.messages.clear();
  }
  ~Program() { m.log.Close(); }

  // Start, as far as the initial state, which a stand-in halts: the run's
  // checks and the setup file it writes, without the minimiser.
  RunOutcome StartToInitialState() {
    RunServices s = DefaultRunServices();
    s.FindInitial = [](Model& model) { model.flags.AbortRun = true; };
    return CmdStart(m, s).Outcome;
  }
  void TypeT(double celsius) {
    ASSERT_TRUE(CheckNumericText(InflationInputSpec(m), 2, GeneralText(celsius)).accepted);
  }
  // Setup > Inflation as the issue: node 3's bulk loaded, T (magma) 1200 C,
  // Find Properties, then 1300 C typed, "Inflation active" and "Fill from
  // top" ticked.
  void MagmaFoundAt1200TypedTo1300() {
    m.fields.InflationForm.tbInput(3).Set("3");
    ASSERT_TRUE(InflationLoadBulkNode(m));
    TypeT(1200);
    ASSERT_TRUE(InflationFindProperties(m, {}));
    EXPECT_NEAR(m.settings.inflation.HInflate, kS1200, 0.0055);
    EXPECT_NEAR(m.settings.inflation.RhoInflate, kRho1200, 0.055);
    TypeT(1300);
    SetInflateCheck(m, kChecked);
    SetOption(m, FillOption::Top, true);
    UpdateInflation(m);
  }
  bool NoteLogged() const {
    return host.eventLog.find("Inflation magma entropy and density found again") != std::string::npos;
  }
};

class InflationRoutes : public ::testing::Test {
 protected:
  InflationRoutes() : program_("inflation-routes"), scratch_("inflation-routes-copy") {
    folder = program_.path;
    fs::copy_file(kExample, folder / "ZVsetup.zvd");
  }
  void FreshExample() const {
    fs::copy_file(kExample, folder / "ZVsetup.zvd", fs::copy_options::overwrite_existing);
  }
  std::string Setup() const { return ReadFile(folder / "ZVsetup.zvd"); }

  zelvane::testing::ProgramFolder program_, scratch_;
  fs::path folder;
};

// Each route either refuses Start, naming the magma, before it writes
// anything, or runs with the entropy and density Find Properties gives the
// magma's oxides at T (magma) (within what the dialog shows), saying so in
// the event log only where those stored parted from them; the file the run
// wrote holds them, and a restart on it runs with them and says nothing.
TEST_F(InflationRoutes, ARunLaysInTheMagmaWithItsOwnProperties) {
  struct Route {
    const char* name;
    std::function<void(Program&)> edit;
    bool restart;     // the run is Start in a program restarted on the file the edit left
    bool refused;     // Start is refused, naming the magma
    bool foundAgain;  // the run finds the properties again, and logs it
    double entropy, density;
  };
  const fs::path copy = scratch_.path / "parted.zvd";
  const std::vector<Route> routes = {
      {"found at 1200 C, typed back to 1200 C, OK",
       [](Program& p) {
         p.MagmaFoundAt1200TypedTo1300();
         p.TypeT(1200);
         ASSERT_TRUE(InflationOK(p.m, p.m.program.AppPath));
       },
       false, false, false, kS1200, kRho1200},
      {"found at 1200 C, 1300 C typed, OK",
       [](Program& p) {
         p.MagmaFoundAt1200TypedTo1300();
         ASSERT_TRUE(InflationOK(p.m, p.m.program.AppPath));
       },
       false, false, false, kS1300, kRho1300},
      {"found at 1200 C, 1300 C typed, the dialog left without OK",
       [](Program& p) { p.MagmaFoundAt1200TypedTo1300(); }, false, false, true, kS1300, kRho1300},
      {"found at 1200 C, 1300 C typed, another dialog's OK, a restart",
       [](Program& p) {
         p.MagmaFoundAt1200TypedTo1300();
         ASSERT_TRUE(UpdateSetupFile(p.m, p.m.program.AppPath));
       },
       true, false, true, kS1300, kRho1300},
      {"File > Open of a copy holding 1300 C with the properties of 1200 C",
       [&copy](Program& p) {
         {
           Program other(p.m.program.AppPath);
           other.MagmaFoundAt1200TypedTo1300();
           ASSERT_TRUE(UpdateSetupFile(other.m, other.m.program.AppPath));
         }
         fs::copy_file(fs::path(p.m.program.AppPath) / "ZVsetup.zvd", copy,
                       fs::copy_options::overwrite_existing);
         fs::copy_file(kExample, fs::path(p.m.program.AppPath) / "ZVsetup.zvd",
                       fs::copy_options::overwrite_existing);
         SetupFileNames names;
         ASSERT_TRUE(OpenSetupCommand(p.m, names, copy));
       },
       false, false, true, kS1300, kRho1300},
      {"a magma that makes no liquid (SiO2 1, CaO 99), OK refused, another dialog's OK",
       [](Program& p) {
         p.MagmaFoundAt1200TypedTo1300();
         const NumericFieldSpec box = InflationOxideSpec(p.m);
         for (int i = 1; i <= kNumOxides; ++i)
           ASSERT_TRUE(CheckNumericText(box, i, i == kSiO2 ? "1" : i == kCaO ? "99" : "0").accepted);
         EXPECT_FALSE(InflationOK(p.m, p.m.program.AppPath));
         ASSERT_TRUE(UpdateSetupFile(p.m, p.m.program.AppPath));
       },
       false, true, false, 0.0, 0.0},
      {"1300 C typed, inflation not active, another dialog's OK",
       [](Program& p) {
         p.MagmaFoundAt1200TypedTo1300();
         SetInflateCheck(p.m, kUnchecked);
         ASSERT_TRUE(UpdateSetupFile(p.m, p.m.program.AppPath));
       },
       true, false, false, kS1200, kRho1200},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    FreshExample();
    InflationSettings ran;
    auto run = [&](Program& p) {
      p.host.messages.clear();
      p.host.eventLog.clear();
      const std::string before = Setup();
      const RunOutcome outcome = p.StartToInitialState();
      ran = p.m.settings.inflation;
      if (route.refused) {
        EXPECT_EQ(outcome, RunOutcome::InputRefused);
        ASSERT_EQ(p.host.messages.size(), 1u);
        const std::string& told = p.host.messages[0].text;
        EXPECT_EQ(told.rfind("The inflation magma's entropy and density cannot be found for its oxides at "
                             "1300.00 C: Oxide concentration too low to make system components: ",
                             0),
                  0u)
            << told;
        EXPECT_NE(told.find("Check 'Setup - Inflation' window!"), std::string::npos) << told;
        EXPECT_EQ(Setup(), before);
        return;
      }
      EXPECT_EQ(outcome, RunOutcome::InitialHalted)
          << (p.host.messages.empty() ? "" : p.host.messages[0].text);
      EXPECT_EQ(p.NoteLogged(), route.foundAgain) << p.host.eventLog;
      EXPECT_NEAR(ran.HInflate, route.entropy, 0.0055);
      EXPECT_NEAR(ran.RhoInflate, route.density, 0.055);
    };
    {
      Program edited(folder);
      route.edit(edited);
      if (!route.restart) run(edited);
    }
    if (route.restart) {
      Program restarted(folder);
      run(restarted);
    }
    if (route.refused) continue;
    // The file the run wrote holds what it lays in; a restart on it runs
    // with the same and says nothing.
    Program back(folder);
    EXPECT_NEAR(back.m.settings.inflation.HInflate, ran.HInflate, 5e-6);
    EXPECT_NEAR(back.m.settings.inflation.RhoInflate, ran.RhoInflate, 5e-6);
    EXPECT_EQ(back.StartToInitialState(), RunOutcome::InitialHalted);
    EXPECT_FALSE(back.NoteLogged()) << back.host.eventLog;
  }
}

// The magma the growth lays in at the top carries the entropy of its oxides
// at T (magma), whether the inflation dialog's OK found it or the run did
// after another dialog's OK and a restart (and logged it): after pass 1 the
// top node is where it is when Find Properties was run at 1300 C, at the
// example's 10 cm nodes 1573.15 K, T (magma) itself (the entropy of 1200 C
// left it at 1473.15 K); at 1 cm nodes, where the step lets the magma
// conduct heat to the pile below, where the same magma leaves it.
TEST_F(InflationRoutes, TheMagmaLaidInIsAtItsTemperatureAfterPassOne) {
  // The top node after pass 1 of the column of `length` cm, its magma set
  // up by `edit`, the run started in a program restarted on the setup file.
  const auto topAfterPassOne = [&](double length, const std::function<void(Program&)>& edit,
                                   bool foundAgain) {
    FreshExample();
    {
      Program p(folder);
      p.m.col.ColumnLengthV = length;
      edit(p);
    }
    Program p(folder);
    EXPECT_EQ(p.m.col.ColumnLengthV, length);
    const FindInitialResult f = CmdFindInitial(p.m);
    EXPECT_TRUE(f.Succeeded) << f.Message << "\n" << p.host.eventLog;
    EXPECT_EQ(p.NoteLogged(), foundAgain) << p.host.eventLog;
    p.host.haltAfter = 1;
    EXPECT_EQ(CmdStart(p.m).Outcome, RunOutcome::Halted);
    EXPECT_EQ(p.m.run.Iteration, 1);
    EXPECT_EQ(ReadFile(folder / "ZVlog.txt").find("found again") != std::string::npos, foundAgain);
    const ColumnState& c = p.m.col;
    EXPECT_GT(c.NodeSpacing, length / 20) << "the column grew";
    return c.Temperature(c.NumNodes);
  };
  for (const double length : {200.0, 20.0}) {
    SCOPED_TRACE(std::to_string(length) + " cm");
    const double reference = topAfterPassOne(
        length,
        [](Program& p) {
          p.MagmaFoundAt1200TypedTo1300();
          ASSERT_TRUE(InflationFindProperties(p.m, {}));
          EXPECT_NEAR(p.m.settings.inflation.HInflate, kS1300, 0.0055);
          ASSERT_TRUE(InflationOK(p.m, p.m.program.AppPath));
        },
        false);
    if (length == 200.0) {
      EXPECT_NEAR(reference, 1573.15, 0.05);
    }
    const double okFound = topAfterPassOne(
        length,
        [](Program& p) {
          p.MagmaFoundAt1200TypedTo1300();
          std::string status;
          ASSERT_TRUE(InflationOK(p.m, p.m.program.AppPath, [&](const std::string& s) { status = s; }));
          EXPECT_EQ(status, " Calculating liquid properties... Done!");
          EXPECT_NEAR(p.m.settings.inflation.HInflate, kS1300, 0.0055);
        },
        false);
    EXPECT_NEAR(okFound, reference, 0.05) << "the inflation dialog's OK";
    const double runFound = topAfterPassOne(
        length,
        [](Program& p) {
          p.MagmaFoundAt1200TypedTo1300();
          ASSERT_TRUE(UpdateSetupFile(p.m, p.m.program.AppPath));
        },
        true);
    EXPECT_NEAR(runFound, reference, 0.05) << "another dialog's OK, a restart";
  }
}

// Load Iteration, then Start: the run goes on from the stored state with the
// magma it would lay in. Found and saved at 1200 C, the magma laid in at the
// top is at 1473.15 K after pass 1; T (magma) then typed 1300 C without OK,
// iteration 0 loaded, Start: the run finds the properties of 1300 C again,
// says so in "ZVlog.txt", and the magma laid in in pass 1 is at 1573.15 K.
TEST_F(InflationRoutes, LoadIterationGoesOnWithTheMagmaItWouldLayIn) {
  Program p(folder);
  p.MagmaFoundAt1200TypedTo1300();
  p.TypeT(1200);
  ASSERT_TRUE(InflationOK(p.m, folder));
  ASSERT_TRUE(CmdFindInitial(p.m).Succeeded);
  p.host.haltAfter = 1;
  ASSERT_EQ(CmdStart(p.m).Outcome, RunOutcome::Halted);
  const ColumnState& c = p.m.col;
  EXPECT_NEAR(c.Temperature(c.NumNodes), 1473.15, 0.05);

  p.TypeT(1300);
  ASSERT_EQ(LoadStoredIteration(p.m, folder, "0", [](std::int32_t) { return true; }), LoadOutcome::Loaded);
  ASSERT_EQ(CmdStart(p.m).Outcome, RunOutcome::Halted);
  ASSERT_EQ(p.m.run.Iteration, 1);
  EXPECT_NEAR(c.Temperature(c.NumNodes), 1573.15, 0.05);
  const std::string log = ReadFile(folder / "ZVlog.txt");
  EXPECT_NE(
      log.find("Inflation magma entropy and density found again for its oxides at 1300.00 C: 2.80 J/K g "
               "and 2.66 g/cm3 (were 2.69 and 2.68)."),
      std::string::npos)
      << log;
}

// Set Current State as Initial after the column grew (the example, node 3's
// bulk as the magma at 1250 C, filled from the top, 4 m over one year, 12
// passes: 2.0 m grown to about 2.2 m). The setup file it writes holds the
// column as it stands: a program restarted on it has the 20 nodes of the
// grown spacing with the state's temperatures and bulks, Find Init. Eq.
// equilibrates that column (the magma the run added kept), and growth goes
// on from its length. Without a restart, the run goes on from the state in
// memory the same way: no jump of the column's length.
TEST_F(InflationRoutes, ACurrentStateMadeInitialKeepsTheGrownColumn) {
  constexpr double kYear = 31536000.0, kMax = 400.0;
  Program p(folder);
  Model& m = p.m;
  m.fields.InflationForm.tbInput(3).Set("3");
  ASSERT_TRUE(InflationLoadBulkNode(m));
  p.TypeT(1250);
  ASSERT_TRUE(InflationFindProperties(m, {}));
  ASSERT_TRUE(CheckNumericText(InflationInputSpec(m), 0, "4").accepted);
  ASSERT_TRUE(CheckNumericText(InflationInputSpec(m), 1, "1").accepted);
  SetInflateCheck(m, kChecked);
  SetOption(m, FillOption::Top, true);
  UpdateInflation(m);
  ASSERT_TRUE(InflationOK(m, folder));
  ASSERT_EQ(m.settings.inflation.InflMaxHeight, kMax);
  ASSERT_EQ(m.settings.inflation.InflTime, kYear);
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  p.host.haltAfter = 12;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  const ColumnState& c = m.col;
  const int N = c.NumNodes;
  ASSERT_EQ(N, 20);
  const double grown = N * c.NodeSpacing;
  const double mass = TakeInventory(m).mass;
  EXPECT_NEAR(grown, 220.0, 1.0);

  ASSERT_TRUE(MakeCurrentInitial(m, folder));
  const ColumnState state = c;
  for (const char* file : {"ZVsetup.zvd", "ZVoutput.txt"})
    fs::copy_file(folder / file, scratch_.path / file);

  // A restart on the files the command wrote, and Find Init. Eq.
  {
    Program q(scratch_.path);
    const ColumnState& r = q.m.col;
    ASSERT_EQ(r.NumNodes, N);
    EXPECT_NEAR(ValueOf(r.ColumnLengthV), grown, 0.005);
    EXPECT_NEAR(r.NodeSpacing, grown / N, 0.005 / N);
    for (int n = 1; n <= N; ++n) {
      EXPECT_NEAR(r.InitialTemperature(n), state.Temperature(n), 0.005) << n;
      // As written to five decimals, and scaled by the reader to their sum.
      for (int k = 1; k <= kNumOxides; ++k) EXPECT_NEAR(r.InputBulkOxide(n, k), state.BulkOxide(n, k), 1e-5);
    }
    ASSERT_TRUE(CmdFindInitial(q.m).Succeeded);
    EXPECT_NEAR(r.NodeSpacing, grown / N, 0.005 / N);
    const double found = TakeInventory(q.m).mass;
    EXPECT_NEAR(found, mass, 1e-4 * mass);
    EXPECT_EQ(r.TopNode, state.TopNode);
    EXPECT_NEAR(r.PileTop, state.PileTop, 0.01);
    // Two passes: the first grows nothing (time 0), the second to the
    // length the ramp from the restarted length gives at the first pass's
    // end, give or take the volume changes of the passes (2e-3 cm).
    q.host.haltAfter = 1;
    ASSERT_EQ(CmdStart(q.m).Outcome, RunOutcome::Halted);
    const double t1 = q.m.run.TotalTime;
    q.host.haltAfter = 2;
    ASSERT_EQ(CmdStart(q.m).Outcome, RunOutcome::Halted);
    const double L0 = ValueOf(r.ColumnLengthV);
    EXPECT_NEAR(N * r.NodeSpacing, L0 + t1 * (kMax - L0) / kYear, 0.01);
  }

  // No restart: the run goes on from the state in memory.
  EXPECT_EQ(ValueOf(c.ColumnLengthV), grown);
  EXPECT_EQ(m.run.TotalTime, 0.0);
  p.host.haltAfter = 1;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  const double t1 = m.run.TotalTime;
  p.host.haltAfter = 2;
  ASSERT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  EXPECT_NEAR(N * c.NodeSpacing, grown + t1 * (kMax - grown) / kYear, 0.01);
}

}  // namespace
}  // namespace zelvane::ui
