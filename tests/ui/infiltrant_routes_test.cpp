// A run injects the listed infiltrant with the entropy and density of its own
// oxides at its own temperature, whatever route led to the run: an edit the
// infiltrant's OK refused or that was left without OK, another dialog's OK
// writing the setup file, a restart on that file, a changed temperature.
// The example column README points a new user to, its infiltrant the same
// basalt at 1200 C (2.70 J/K g and 2.68 g/cm3 in the file).
#include <gtest/gtest.h>

#include <array>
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
#include "ui/common/numeric_spec.h"
#include "ui/dialogs/infiltrant_commands.h"
#include "ui/dialogs/inflation_commands.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using zelvane::testing::ReadFile;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";
using Oxides = std::array<double, kNumOxides>;
// Too little silica for the lime to make a liquid (its SiO2 component -1.75 mol).
const Oxides kNoSilica = {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0};

// Halts a run in the pass after `passes` (0: never).
class PassesHost : public zelvane::testing::ScriptedHost {
 public:
  const Model* model = nullptr;
  int passes = 0;
  void Yield() override {
    ScriptedHost::Yield();
    if (model && flags && passes > 0 && model->run.Iteration > passes) flags->AbortRun = true;
  }
};

// A program started in `folder` (on its "ZVsetup.zvd" if there is one).
struct Program {
  PassesHost host;
  Model m{host};
  explicit Program(const fs::path& folder) {
    host.flags = &m.flags;
    host.model = &m;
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
  void Type(const NumericFieldSpec& spec, int i, double value) {
    ASSERT_TRUE(CheckNumericText(spec, i, GeneralText(value)).accepted);
  }
  void TypeOxides(const Oxides& wt) {
    const NumericFieldSpec box = InfiltrantOxideSpec(m);
    for (int i = 1; i <= kNumOxides; ++i) Type(box, i, wt[i - 1]);
  }
};

// Find Infiltrant Properties of the run's oxides at its temperature, in a
// program of its own on the same example: what the run must inject.
struct Reference {
  double entropy, density;
};
Reference FoundByTheDialog(const InfiltrationSettings& run, const fs::path& scratch) {
  fs::copy_file(kExample, scratch / "ZVsetup.zvd", fs::copy_options::overwrite_existing);
  Program p(scratch);
  p.m.settings.infiltration.InfiltrantOxide = run.InfiltrantOxide;
  p.m.settings.infiltration.TInfiltrant = run.TInfiltrant;
  EXPECT_TRUE(InfiltrantFindProperties(p.m, {}));
  return {p.m.settings.infiltration.InfilEntropy, p.m.settings.infiltration.RhoInfiltrant};
}

class InfiltrantRoutes : public ::testing::Test {
 protected:
  InfiltrantRoutes() : program_("infiltrant-routes"), scratch_("infiltrant-routes-reference") {
    folder = program_.path;
    fs::copy_file(kExample, folder / "ZVsetup.zvd");
  }
  std::string Setup() const { return ReadFile(folder / "ZVsetup.zvd"); }

  zelvane::testing::ProgramFolder program_, scratch_;
  fs::path folder;
};

// Each route either refuses Start, naming the infiltrant and before it writes
// anything, or runs with the entropy and density that Find Infiltrant
// Properties gives the run's oxides at its temperature, within what the
// dialog shows (2 decimals: 0.3 % of 2.7 J/K g, 0.2 % of 2.68 g/cm3); a
// restart on the file the run wrote runs with the same. The issue's own
// evaluations: SiO2 typed 60 gives 2.693 J/K g and 2.635 g/cm3, the basalt
// at 1300 C 2.800 J/K g.
TEST_F(InfiltrantRoutes, ARunInjectsTheEntropyAndDensityOfItsOwnOxides) {
  struct Route {
    const char* name;
    std::function<void(Program&)> edit;
    bool refused;
    bool foundAgain;          // the run finds the properties again, and logs it
    double entropy, density;  // an evaluation of its own, 0 where none
  };
  const std::vector<Route> routes = {
      {"the example untouched", [](Program&) {}, false, false, 2.70, 26.8},
      {"oxides typed back as the boxes show them",
       [](Program& p) {
         Oxides shown;
         for (int i = 1; i <= kNumOxides; ++i)
           shown[i - 1] = *ParseNumber(FormatNumber(p.m.settings.infiltration.InfiltrantOxide(i), "fixed"));
         EXPECT_EQ(shown[0], 50.17);
         p.TypeOxides(shown);
       },
       false, false, 2.70, 26.8},
      {"SiO2 typed 60, the dialog closed without OK",
       [](Program& p) { p.Type(InfiltrantOxideSpec(p.m), 1, 60.0); }, false, true, 2.693, 26.35},
      {"the temperature typed 1300 C after the properties were found at 1200 C",
       [](Program& p) { p.Type(InfiltrantTemperatureSpec(p.m), 0, 1300.0); }, false, true, 2.800, 0.0},
      {"SiO2 1 and CaO 99 refused by OK, then another dialog's OK",
       [](Program& p) {
         p.TypeOxides(kNoSilica);
         EXPECT_FALSE(InfiltrantOK(p.m, p.m.program.AppPath));
         UpdateSetupFile(p.m, p.m.program.AppPath);
       },
       true, false, 0.0, 0.0},
      {"stale SiO2 1 and CaO 99 listed, the bottom node's liquid the source",
       [](Program& p) {
         p.TypeOxides(kNoSilica);
         SetOption(p.m, InfiltrantSourceOption::UseFirstLiq, true);
         UpdateSetupFile(p.m, p.m.program.AppPath);
       },
       false, false, 2.70, 26.8},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    fs::copy_file(kExample, folder / "ZVsetup.zvd", fs::copy_options::overwrite_existing);
    for (const bool restart : {false, true}) {
      SCOPED_TRACE(restart ? "restarted on the file the session left" : "in the session");
      Program p(folder);
      if (!restart) route.edit(p);
      p.host.messages.clear();
      p.host.eventLog.clear();
      const std::string before = Setup();
      const RunOutcome outcome = p.StartToInitialState();
      const InfiltrationSettings& run = p.m.settings.infiltration;
      if (route.refused) {
        EXPECT_EQ(outcome, RunOutcome::InputRefused);
        ASSERT_EQ(p.host.messages.size(), 1u);
        EXPECT_EQ(
            p.host.messages[0].text.rfind("The infiltrant's entropy and density cannot be found for its "
                                          "oxides at 1200.00 C: Oxide concentration too low to make "
                                          "system components: ",
                                          0),
            0u)
            << p.host.messages[0].text;
        EXPECT_EQ(Setup(), before);
        continue;
      }
      EXPECT_EQ(outcome, RunOutcome::InitialHalted)
          << (p.host.messages.empty() ? "" : p.host.messages[0].text);
      EXPECT_EQ(p.host.eventLog.find("Infiltrant entropy and density found again") != std::string::npos,
                route.foundAgain && !restart)
          << p.host.eventLog;
      if (route.entropy > 0) {
        EXPECT_NEAR(run.InfilEntropy, route.entropy, 0.0055);
      }
      if (route.density > 0) {
        EXPECT_NEAR(run.RhoInfiltrant, route.density, 0.055);
      }
      if (p.m.fields.InfiltrantForm.optionUseFirstLiq) continue;
      const Reference found = FoundByTheDialog(run, scratch_.path);
      EXPECT_NEAR(run.InfilEntropy, found.entropy, 0.003 * found.entropy);
      EXPECT_NEAR(run.RhoInfiltrant, found.density, 0.002 * found.density);
      // The file the run wrote holds what it injects.
      Program back(folder);
      EXPECT_EQ(back.m.settings.infiltration.InfilEntropy, run.InfilEntropy);
      EXPECT_EQ(back.m.settings.infiltration.RhoInfiltrant, run.RhoInfiltrant);
    }
  }
}

// The infiltrant's OK saves the entropy and density of the oxides and the
// temperature it shows: after the temperature was typed 1300 C, those of
// the basalt at 1300 C (2.800 J/K g); oxides typed back as shown keep the
// example's 2.70 J/K g and 2.68 g/cm3, and say nothing.
TEST_F(InfiltrantRoutes, OkSavesThePropertiesOfTheTemperatureShown) {
  Program p(folder);
  const NumericFieldSpec box = InfiltrantOxideSpec(p.m);
  for (int i = 1; i <= kNumOxides; ++i)
    p.Type(box, i, *ParseNumber(FormatNumber(p.m.settings.infiltration.InfiltrantOxide(i), "fixed")));
  std::string status;
  const auto show = [&](const std::string& s) { status = s; };
  ASSERT_TRUE(InfiltrantOK(p.m, folder, show));
  EXPECT_EQ(p.m.settings.infiltration.InfilEntropy, 2.70);
  EXPECT_EQ(p.m.settings.infiltration.RhoInfiltrant, 26.8);
  EXPECT_EQ(status, "");

  p.Type(InfiltrantTemperatureSpec(p.m), 0, 1300.0);
  ASSERT_TRUE(InfiltrantOK(p.m, folder, show));
  EXPECT_EQ(status, " Calculating liquid properties... Done!");
  EXPECT_NEAR(p.m.settings.infiltration.InfilEntropy, 2.800, 0.0055);
  EXPECT_EQ(p.m.settings.infiltration.InfilEntropy, EntropyAsShown(p.m.settings.infiltration.InfilEntropy));
  Program back(folder);
  EXPECT_EQ(back.m.settings.infiltration.InfilEntropy, p.m.settings.infiltration.InfilEntropy);
  EXPECT_EQ(back.m.settings.infiltration.RhoInfiltrant, p.m.settings.infiltration.RhoInfiltrant);
  EXPECT_EQ(back.m.settings.infiltration.TInfiltrant, 1573.15);
}

}  // namespace
}  // namespace zelvane::ui

namespace zelvane::ui {
namespace {

// The infiltrant's OK saves nothing the run would refuse, and says why in the
// run's own words; Find Init. Eq. then refuses the same for the same reason.
// Pure water found (10.55 J/K g), then MgO typed 5: the entropy and density
// are water's alone. A temperature below 326.85 C, the lowest at which Find
// Infiltrant Properties finds properties (-300 C, and a hair below): the
// liquid model gives no entropy a liquid could carry there. 326.85 C itself,
// and pure water alone, are saved and run.
TEST_F(InfiltrantRoutes, OkRefusesWhatTheRunWouldRefuse) {
  struct Case {
    const char* name;
    std::function<void(Program&)> edit;
    std::string reason;  // the run's, empty where OK saves
  };
  const auto water = [](Program& p) {
    Oxides wt{};
    wt[kH2O - 1] = 100.0;
    p.TypeOxides(wt);
    ASSERT_TRUE(InfiltrantFindProperties(p.m, {}));
    EXPECT_NEAR(p.m.settings.infiltration.InfilEntropy, 10.55, 0.005);
  };
  const auto typeT = [](double celsius) {
    return [celsius](Program& p) { p.Type(InfiltrantTemperatureSpec(p.m), 0, celsius); };
  };
  const std::string tooCold =
      " C: its temperature is below 326.85 C, the lowest Find Infiltrant Properties takes.";
  const std::vector<Case> cases = {
      {"pure water found, then MgO typed 5",
       [&](Program& p) {
         water(p);
         p.Type(InfiltrantOxideSpec(p.m), kMgO, 5.0);
       },
       "The infiltrant holds no SiO2: its entropy and density are those of pure water, but it lists MgO "
       "too.\r\n  Find Infiltrant Properties makes it pure water."},
      {"pure water found", water, ""},
      {"-300 C", typeT(-300.0),
       "The infiltrant's entropy and density cannot be found for its oxides at -300.00" + tooCold},
      {"326.84 C", typeT(326.84),
       "The infiltrant's entropy and density cannot be found for its oxides at 326.84" + tooCold},
      {"326.85 C", typeT(326.85), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(kExample, folder / "ZVsetup.zvd", fs::copy_options::overwrite_existing);
    Program p(folder);
    c.edit(p);
    const std::string before = Setup();
    p.host.messages.clear();
    const bool saved = InfiltrantOK(p.m, folder);
    EXPECT_EQ(saved, c.reason.empty());
    if (saved) {
      EXPECT_TRUE(p.host.messages.empty()) << p.host.messages[0].text;
      EXPECT_EQ(p.StartToInitialState(), RunOutcome::InitialHalted)
          << (p.host.messages.empty() ? "" : p.host.messages[0].text);
      continue;
    }
    ASSERT_EQ(p.host.messages.size(), 1u);
    EXPECT_EQ(p.host.messages[0].text, std::string(kInfiltrantNotSaved) + "\r\n" + c.reason);
    EXPECT_EQ(Setup(), before);
    p.host.messages.clear();
    EXPECT_FALSE(CmdFindInitial(p.m).Succeeded);
    ASSERT_FALSE(p.host.messages.empty());
    EXPECT_EQ(p.host.messages[0].text, c.reason + "\r\n            Check 'Setup - Infiltrant' window!");
    EXPECT_EQ(Setup(), before);
  }
}

// The infiltrant's OK asks the run's check where, and only where, the run
// injects the listed liquid: under infiltration with the listed composition
// as the source. After Find Init. Eq., the boxes holding H2O 100 and MgO 5
// (pure water's entropy and density, MgO beside it): with the bottom node's
// liquid as the source, or under compaction, the run reads none of it, so
// OK saves what the boxes show and Start runs a pass; with the listed
// composition under infiltration OK refuses, and Start, for the same reason.
TEST_F(InfiltrantRoutes, OkAsksTheRunsCheckOnlyWhereTheRunInjectsTheListedLiquid) {
  struct Case {
    const char* name;
    bool bottomNodeLiquid, compaction;
    bool saved;
  };
  const Case cases[] = {
      {"the bottom node's liquid the source", true, false, true},
      {"compaction the run's constraint", false, true, true},
      {"the listed composition the source, under infiltration", false, false, false},
  };
  const std::string reason =
      "The infiltrant holds no SiO2: its entropy and density are those of pure water, but it lists MgO "
      "too.\r\n  Find Infiltrant Properties makes it pure water.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(kExample, folder / "ZVsetup.zvd", fs::copy_options::overwrite_existing);
    Program p(folder);
    ASSERT_TRUE(CmdFindInitial(p.m).Succeeded) << p.host.status;
    Oxides wt{};
    wt[kH2O - 1] = 100.0;
    p.TypeOxides(wt);
    ASSERT_TRUE(InfiltrantFindProperties(p.m, {}));
    p.Type(InfiltrantOxideSpec(p.m), kMgO, 5.0);
    if (c.bottomNodeLiquid) SetOption(p.m, InfiltrantSourceOption::UseFirstLiq, true);
    if (c.compaction) SetOption(p.m, RunConstraintOption::Compact, true);
    ASSERT_EQ(InjectsListedInfiltrant(p.m), !c.saved);
    p.host.messages.clear();
    const std::string before = Setup();
    const InfiltrationSettings typed = p.m.settings.infiltration;

    EXPECT_EQ(InfiltrantOK(p.m, folder), c.saved);
    // Saved as shown (the oxides as typed, pure water's entropy and density
    // at the labels' two decimals), or not at all.
    InfiltrationSettings shown = typed;
    if (c.saved) {
      shown.InfilEntropy = EntropyAsShown(typed.InfilEntropy);
      shown.RhoInfiltrant = DensityAsShown(typed.RhoInfiltrant);
    }
    EXPECT_TRUE(p.m.settings.infiltration == shown);
    if (!c.saved) {
      ASSERT_EQ(p.host.messages.size(), 1u);
      EXPECT_EQ(p.host.messages[0].text, std::string(kInfiltrantNotSaved) + "\r\n" + reason);
      EXPECT_EQ(Setup(), before);
      p.host.messages.clear();
      EXPECT_EQ(CmdStart(p.m).Outcome, RunOutcome::InputRefused);
      ASSERT_EQ(p.host.messages.size(), 1u);
      EXPECT_EQ(p.host.messages[0].text, reason + "\r\n            Check 'Setup - Infiltrant' window!");
      EXPECT_EQ(p.m.run.Iteration, 0);
      continue;
    }
    EXPECT_TRUE(p.host.messages.empty()) << p.host.messages[0].text;
    EXPECT_NE(Setup(), before);
    Program back(folder);  // the reader scales the oxides to 100
    const InfiltrationSettings& read = back.m.settings.infiltration;
    EXPECT_NEAR(read.InfiltrantOxide(kMgO) / read.InfiltrantOxide(kH2O), 0.05, 1e-12);
    EXPECT_EQ(read.InfilEntropy, shown.InfilEntropy);

    p.host.passes = 1;
    EXPECT_EQ(CmdStart(p.m).Outcome, RunOutcome::Halted);
    EXPECT_EQ(p.m.run.Iteration, 2);
    EXPECT_TRUE(p.host.messages.empty()) << p.host.messages[0].text;
  }
}

// A halted Find Init. Eq. says it was halted, and the halt ends with it: the
// dialog calculations that follow (Find 1st node liquid, the inflation's Find
// Properties) run and find their results, as after a Find Init. Eq. that ran
// to its end; a halt left standing stopped each at its first yield and told
// it "halted".
TEST_F(InfiltrantRoutes, AHaltOfFindInitEqEndsWithIt) {
  Program p(folder);
  ASSERT_TRUE(CmdFindInitial(p.m).Succeeded);
  p.host.yields = 0;
  p.host.haltAtYield = 200;
  const FindInitialResult halted = CmdFindInitial(p.m);
  EXPECT_EQ(halted.Outcome, RunOutcome::InitialHalted);
  EXPECT_FALSE(halted.Succeeded);
  EXPECT_EQ(halted.Message, "");
  EXPECT_EQ(p.host.status, "Find inital assemblage aborted.");
  EXPECT_TRUE(p.host.messages.empty());
  EXPECT_FALSE(p.m.flags.AbortRun);
  p.host.haltAtYield = 0;

  std::vector<std::string> lines;
  const InfiltrantStatusFn status = [&](const std::string& text) { lines.push_back(text); };
  EXPECT_TRUE(InfiltrantFindFirstLiquid(p.m, status)) << (lines.empty() ? "" : lines.back());
  EXPECT_TRUE(p.host.messages.empty());
  p.m.fields.InflationForm.tbInput(3).Set("3");
  ASSERT_TRUE(InflationLoadBulkNode(p.m));
  EXPECT_TRUE(InflationFindProperties(p.m, {}));
  EXPECT_TRUE(p.host.messages.empty());
}

}  // namespace
}  // namespace zelvane::ui
