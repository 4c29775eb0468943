// The example setup file that README points a new user to: opened from a
// first start's empty program folder, it is read whole, and its column finds
// its initial state and runs with nothing reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

const fs::path kExample = fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd";

using testing::HaltingHost;

TEST(ExampleSetupTest, TheBasaltColumnOpensWholeAndRuns) {
  const testing::ProgramFolder program("example");
  const fs::path& folder = program.path;
  HaltingHost host;
  Model m(host);
  host.flags = &m.flags;

  // The first start: no setup file, the default four-node column.
  StartUp(m, folder);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind("The file 'ZVsetup.zvd' cannot be found....", 0), 0u);
  EXPECT_EQ(m.col.NumNodes, 4);

  // File > Open of the example: the working file becomes a copy of it.
  host.messages.clear();
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, kExample));
  ASSERT_TRUE(host.messages.empty()) << host.messages[0].text;
  EXPECT_FALSE(m.run.SetupReadInPart);
  EXPECT_EQ(m.col.NumNodes, 20);
  EXPECT_TRUE(m.fields.MainForm.optionInfiltrate);
  EXPECT_EQ(m.settings.boundary.PressureTop, 1000.0);
  EXPECT_NEAR(m.col.InitialTemperature(1), 1473.15, 1e-9);
  EXPECT_NEAR(m.col.InitialTemperature(20), 1423.15, 1e-9);

  const FindInitialResult f = CmdFindInitial(m);
  ASSERT_TRUE(f.Succeeded) << host.status << "\n" << host.eventLog;
  host.haltPass = 4;
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted) << host.status << "\n" << host.eventLog;
  EXPECT_EQ(m.run.Iteration, 4);
  EXPECT_EQ(testing::EventLogErrorLines(testing::ReadFile(folder / "ZVlog.txt")), "");
  EXPECT_EQ(testing::EventLogErrorLines(host.eventLog), "");
}

}  // namespace
}  // namespace zelvane
