// A setup file read in part, recovered as the program's message advises:
// the drip fraction corrected in its dialog, the setup saved, Find Init. Eq.
// and Start. The run then goes as it does in a program restarted on the
// file just saved: the same event log, the same output file and the same
// column, with no failed step.
#include "support/setup_recovery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_file.h"
#include "support/basalt_column.h"
#include "support/file_text.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

using testing::CrLfLines;
using testing::CrLfText;
using testing::ReadFile;

// The wet drip column of 20 nodes, its drip fraction stored as 1.01.
const fs::path kCase = fs::path(ZELVANE_TEST_DATA) / "drip_fraction_above_range.zvd";

// The drip fraction as its dialog accepts it.
void CorrectDrip(Model& m) { m.fields.MiscForm.tbInput(13).Set("0.90"); }

// Cut inside the miscellaneous boxes (box 9 the last read), inside the
// graph selections and inside the Mass D coefficients (through FeO): the
// Mass D coefficients and the oxide closed by mass balance were never read.
// Two whole passes each, with no failed step and as in the restarted program
// (every pass reported "Subscript out of range error in subroutine
// MassDiffusion.").
TEST(SetupRecovery, CutFileRecoveredThroughSaveRunsAsARestart) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  for (int cut : {150, 168, 196}) {
    SCOPED_TRACE("cut after line " + std::to_string(cut));
    const testing::Recovery r = testing::RecoverAndRestart(CrLfText({lines.begin(), lines.begin() + cut}), 2,
                                                           CorrectDrip, std::to_string(cut));
    EXPECT_EQ(CrLfLines(r.saved).size(), 187u + 2u * 20u);
    const testing::RunRecord& a = r.recovered;
    EXPECT_TRUE(a.messages.empty()) << a.messages[0];
    EXPECT_EQ(a.found, RunOutcome::InitialComplete);
    EXPECT_EQ(a.started, RunOutcome::Halted);
    EXPECT_EQ(a.eventLog.find("Subscript out of range"), std::string::npos) << a.eventLog;
    EXPECT_EQ(a.eventLog.find("Itr: "), std::string::npos) << a.eventLog;
    EXPECT_EQ(testing::Numbers(a.output, "Iteration: "), (std::vector<int>{0, 1, 2}));
    testing::ExpectRunsAlike(r);
  }
}

// A read stopped inside line 3, after the two cooling rates (-0.05 and
// -0.02 C/day there): the rates in force, and the main window's labels, are
// those the miscellaneous dialog holds, its design -0.01 C/day in both boxes
// (shown as the file gives it), as in a program started on the file Save
// would write. (The rates of line 3
// were left per day and shown as -4320.00000 and -1728.00000.)
TEST(SetupRecovery, CoolingRateLabelsShowTheDialogAfterAReadStoppedInLine3) {
  std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  lines[2] = "-.0500000,-.0200000,abc,1000.00,0.00,.000000";
  testing::ProgramFolder folder("line3");
  std::ofstream(folder.path / kSetupFileName, std::ios::binary) << CrLfText(lines);
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  ASSERT_TRUE(m.run.SetupReadInPart);
  EXPECT_EQ(m.run.SetupReadStop, "line 3, field 3: Temperature of the infiltrant (K) (Setup Infiltrant)");
  EXPECT_EQ(m.fields.MiscForm.tbInput(6).Text(), "-1.00E-02");
  EXPECT_EQ(m.fields.MiscForm.tbInput(7).Text(), "-1.00E-02");
  EXPECT_EQ(m.fields.MainForm.lblTopCoolRate, "-0.01000");
  EXPECT_EQ(m.fields.MainForm.lblBottomCoolRate, "-0.01000");
  CloseThemAll(m);
}

}  // namespace
}  // namespace zelvane
