// A first set-up in the order a new user takes, without windows: the program
// started in an empty folder, Setup Bulk before any other dialog (the
// diffusion dialog never opened), then either Setup Misc, Setup Infiltrant and
// Infiltration, or nothing else (compaction, the default thermal farfield at
// 800 C around a column at 1150 to 1200 C, the default miscellaneous
// settings), Find Init. Eq. and a few passes, with the real minimiser. The
// event log (its window and its file) must hold no error: the settings of a
// first start (pyroxene model, mass-balance oxide, partition coefficients)
// have to be those of a saved setup, and no step may let conduction into the
// farfield take a node further than its equilibration follows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "support/file_text.h"
#include "support/scripted_host.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/infiltrant_commands.h"
#include "ui/mainwindow/main_commands.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using zelvane::testing::EventLogErrorLines;
using zelvane::testing::ReadFile;

// The basalt of the walk-through, as a user types it (wt%, SiO2 .. S; the
// sum is 98.67).
constexpr double kBasalt[kNumOxides] = {49.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                        11.0, 2.6, 0.3,  0.15, 0.2,  0.0, 0.0};
constexpr int kNodes = 20;

// Presses Halt at the first yield of the pass after the last one wanted.
class PassesHost : public zelvane::testing::ScriptedHost {
 public:
  const Model* model = nullptr;
  int passes = 3;
  void Yield() override {
    ScriptedHost::Yield();
    if (model && flags && model->run.Iteration > passes) flags->AbortRun = true;
  }
};

// What the user sets after Setup Bulk.
enum class Settings { MiscAndInfiltration, FirstStartDefaults };

// The column of Setup Bulk: temperatures at the top and the bottom (C), and
// the passes run.
struct Column {
  double topC = 1150.0, bottomC = 1200.0;
  int passes = 3;
};

// The set-up, Find Init. Eq. and the passes; with `liquid2` the user has
// cleared the second liquid's box in the excluded-phases dialog.
void NewUserRun(Settings settings, bool liquid2, Column column = {}) {
  const fs::path folder = fs::temp_directory_path() / ("zelvane-new-user-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  PassesHost host;
  Model m(host);
  host.flags = &m.flags;
  host.model = &m;
  host.passes = column.passes;
  ASSERT_TRUE(StartUp(m, folder));
  if (liquid2) SetExcludeCheck(m, 38, kUnchecked);

  // Setup Bulk: 20 nodes over 2 m, 1150 C at the top, 1200 C at the bottom
  // (or the column's), 1000 bar, the basalt in the shown node made uniform,
  // a uniform gradient, OK.
  SetupBulkModel(m);
  BulkStoreInput(m, 1, kNodes);
  BulkStoreInput(m, 2, 2.0);
  BulkStoreInput(m, 3, column.topC);
  BulkStoreInput(m, 4, column.bottomC);
  BulkStoreInput(m, 5, 1000.0);
  for (int i = 1; i <= kNumOxides; ++i) m.col.InputBulkOxide(m.fields.BulkForm.ShownNode, i) = kBasalt[i - 1];
  BulkForm_UpdateFields(m);
  EXPECT_EQ(BulkUniformComposition(m), "All nodes have same bulk compostion");
  BulkUniformGradient(m);
  std::string status;
  ASSERT_TRUE(BulkOK(m, folder, status)) << status;
  // The missing setup file was told at the start and at Setup Bulk, the
  // node count change once.
  EXPECT_EQ(host.messages.size(), 3u);

  if (settings == Settings::MiscAndInfiltration) {
    // Setup Misc: an allowable entropy error of 50 J/C and no thermal farfield.
    m.fields.MiscForm.tbInput(8).Set("50");
    m.fields.MiscForm.tbInput(14).Set("0");
    DimensionFarfield(m);
    WriteSetupFile(m, folder);
    // Setup Infiltrant: the listed basalt at the bottom temperature,
    // 0.00864 cm/day; Find Properties; OK. Then Infiltration.
    SetOption(m, InfiltrantSourceOption::UseListed, true);
    m.settings.infiltration.FluxRate = 0.00864 / 86400.0;
    m.settings.infiltration.TInfiltrant = column.bottomC + 273.15;
    for (int i = 1; i <= kNumOxides; ++i) m.settings.infiltration.InfiltrantOxide(i) = kBasalt[i - 1];
    ASSERT_TRUE(InfiltrantFindProperties(m, {}));
    ASSERT_TRUE(InfiltrantOK(m, folder));
    SetOption(m, RunConstraintOption::Infiltrate, true);
  } else {
    ASSERT_FALSE(m.fields.MainForm.optionInfiltrate);
    ASSERT_EQ(m.col.Temperature.Lower(), -kNodes);  // one column length of farfield below
  }

  host.messages.clear();
  const FindInitialResult found = CmdFindInitial(m);
  std::string told;
  for (const auto& b : host.messages) told += b.text + "\n";
  EXPECT_TRUE(found.Succeeded) << told << host.status;
  if (found.Succeeded) {
    EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
    EXPECT_GT(m.run.Iteration, column.passes);
  }
  EXPECT_EQ(EventLogErrorLines(host.eventLog), "") << "in the event-log window";
  EXPECT_EQ(EventLogErrorLines(ReadFile(folder / "ZVlog.txt")), "") << "in ZVlog.txt";
  fs::remove_all(folder);
}

// The phases of a first start, as a user who never opens the excluded-phases
// dialog has them: the Fe-Ti oxides in, the second liquid out.
TEST(NewUser, BulkFirstThenFindInitialAndPassesWithTheFirstStartPhases) {
  NewUserRun(Settings::MiscAndInfiltration, false);
}

// The same with the second liquid allowed: the liquid model puts a ferric
// second liquid below this basalt's tangent plane, and Find Init. Eq. holds
// it beside the solids at every node (node 20, at 1423 K, failed with a
// negative liquid component while the test of the second liquid took
// unconverged trials, resting on a face of the compositions with Fe2O3 and
// water all but lost, for second liquids a few hundred J/mol above the
// plane next to the liquid itself).
TEST(NewUser, BulkFirstThenFindInitialAndPassesWithTheSecondLiquidAllowed) {
  NewUserRun(Settings::MiscAndInfiltration, true);
}

// Start with everything but the bulk as a first start has it: the column
// conducts into its farfield, 400 K colder, from the first pass.
TEST(NewUser, BulkFirstThenPassesWithEveryOtherSettingAsAFirstStartHasIt) {
  NewUserRun(Settings::FirstStartDefaults, false);
}

// A hotter column, 1475.5 K at the top to 1523 K at the bottom, where the
// nodes hold a little spinel and little else: twenty passes at fixed
// entropy, each node's equilibration warm from the last, with no node short
// of its entropy target and no failed minimisation. (The spinel's end-member
// amounts lagged their saturation fractions, and a fixed-entropy call with
// the node's own entropy ended 1.4 K low; one node in each of passes 1 and 2
// was off its target by 0.03 J/K and failed.)
TEST(NewUser, SpinelColumnTwentyPassesWithEveryOtherSettingAsAFirstStartHasIt) {
  NewUserRun(Settings::FirstStartDefaults, false, {1475.5 - 273.15, 1523.0 - 273.15, 20});
}

}  // namespace
}  // namespace zelvane::ui
