// Settings read from a setup file outside the ranges their dialogs accept:
// the user is told which at start-up and on Open, the values and the files
// are kept as they are, and the run does not start until they are corrected.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "driver/startup.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

// The wet drip column of 20 nodes, its drip fraction stored as 1.01 (in the
// option line and in box 13).
const fs::path kCase = fs::path(ZELVANE_TEST_DATA) / "drip_fraction_above_range.zvd";

using testing::CrLfLines;
using testing::CrLfText;
using testing::ReadFile;

// Replaces the first occurrence of `from` in line `line` (1-based).
void Edit(std::vector<std::string>& lines, int line, const std::string& from, const std::string& to) {
  std::string& l = lines[static_cast<std::size_t>(line - 1)];
  const std::size_t at = l.find(from);
  ASSERT_NE(at, std::string::npos) << line << ": " << l;
  l.replace(at, from.size(), to);
}

constexpr const char* kDripLine = "  F(liq) for drip (Setup Miscellaneous) is 1.01, accepted 0.01 to 0.99";
constexpr const char* kToldHead =
    "The setup file holds settings outside the ranges their dialogs accept:\r\n";
constexpr const char* kToldTail =
    "\r\nThey are kept as read. Correct them in their dialogs: a run does not start until then.";

class SetupRangesTest : public ::testing::Test {
 protected:
  SetupRangesTest() : m(tm.model), folder(program.path) {
    services = DefaultRunServices();
    services.FindInitial = [this](Model&) { ++initialStates; };
  }
  ~SetupRangesTest() override { m.log.Close(); }  // before the folder goes

  fs::path Working() const { return folder / "ZVsetup.zvd"; }

  testing::TestModel tm;
  Model& m;
  testing::ProgramFolder program{"ranges"};
  const fs::path& folder;
  RunServices services;
  int initialStates = 0;
};

// The file: at start-up the user is told the drip fraction; the
// box keeps 1.01 and the file stays byte for byte; Find Init. Eq. and Start
// are refused before any initial state or pass, naming the setting; once
// the box is corrected nothing is outside its range.
TEST_F(SetupRangesTest, TheDripFractionAboveItsRangeIsToldAndRefusesTheRun) {
  const std::string stored = ReadFile(kCase);
  fs::copy_file(kCase, Working());
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, std::string(kToldHead) + kDripLine + kToldTail);
  EXPECT_EQ(tm.host.messages[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(m.fields.MiscForm.tbInput(13).Text(), "1.01");
  EXPECT_EQ(m.col.NumNodes, 20);

  const std::string refusal = std::string("Settings outside the ranges their dialogs accept:\r\n") +
                              kDripLine +
                              "\r\n  Correct them in their dialogs. \r\n     .....aborting execution";
  tm.host.messages.clear();
  const FindInitialResult found = CmdFindInitial(m, services);
  EXPECT_EQ(found.Outcome, RunOutcome::InputRefused);
  EXPECT_FALSE(found.Succeeded);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, refusal);
  tm.host.messages.clear();
  const StartResult started = CmdStart(m, services);
  EXPECT_EQ(started.Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, refusal);
  EXPECT_EQ(initialStates, 0);
  EXPECT_EQ(m.run.Iteration, 0);
  EXPECT_FALSE(fs::exists(folder / "ZVoutput.txt"));
  EXPECT_EQ(ReadFile(Working()), stored);
  EXPECT_EQ(m.fields.MiscForm.tbInput(13).Text(), "1.01");

  m.fields.MiscForm.tbInput(13).Set("0.90");  // what the dialog accepts
  EXPECT_TRUE(SettingsOutOfRange(m).empty());
  tm.host.messages.clear();
  EXPECT_EQ(CmdFindInitial(m, services).Outcome, RunOutcome::InitialComplete);
  EXPECT_EQ(initialStates, 1);
  EXPECT_TRUE(tm.host.messages.empty());
}

// Open reads the file whole and tells the same; the chosen file is not
// touched and the working file keeps the value as read.
TEST_F(SetupRangesTest, OpenTellsTheSettingAndKeepsTheFiles) {
  ASSERT_TRUE(StartUp(m, folder));  // no working file: the default setup
  EXPECT_TRUE(SettingsOutOfRange(m).empty());
  const fs::path user = folder / "user";
  fs::create_directories(user);
  const fs::path chosen = user / "drip.zvd";
  fs::copy_file(kCase, chosen);
  const std::string stored = ReadFile(chosen);
  tm.host.messages.clear();
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, chosen));
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, std::string(kToldHead) + kDripLine + kToldTail);
  EXPECT_EQ(ReadFile(chosen), stored);
  EXPECT_NE(ReadFile(Working()).find("True, 1.01, False, False"), std::string::npos);
  tm.host.messages.clear();
  EXPECT_EQ(CmdFindInitial(m, services).Outcome, RunOutcome::InputRefused);
  EXPECT_EQ(initialStates, 0);
}

// The file read in part: cut after its 170th line (the four graph
// selections; the trace-element selection is missing), or with a word in
// the top pressure (line 3, field 4). The read tells where it stopped; Find
// Init. Eq. and Start are refused before any initial state or pass, naming
// the place and, for the cut file, the drip fraction read before it; no
// automatic save (a dialog's OK, the run's start) and no closing rewrites
// the user's file; the mixing and crystal labels show option texts.
TEST_F(SetupRangesTest, AFileReadInPartIsRefusedAndNeverWrittenOver) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  std::vector<std::string> word = lines;
  Edit(word, 3, "1000.00", "abc");
  struct Case {
    const char* name;
    std::string text;
    std::string stop;   // where the read stopped
    std::string error;  // the system's text of the failure
    std::string mixing, settling;
  };
  const Case cases[] = {
      {"cut after line 170", CrLfText({lines.begin(), lines.begin() + 170}),
       "line 171, field 1: Trace element selection (main window)", "Input past end of file", "Mixed", "Drip"},
      // Nothing of the miscellaneous section read: the options of the
      // design, Displace and Local.
      {"a word in the top pressure", CrLfText(word), "line 3, field 4: Pressure at top (bar) (Setup Bulk)",
       "Type mismatch", "Displace", "Local"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestModel fresh;
    Model& x = fresh.model;
    std::ofstream(Working(), std::ios::binary) << c.text;
    ASSERT_TRUE(StartUp(x, folder));
    ASSERT_GE(fresh.host.messages.size(), 1u);
    EXPECT_EQ(fresh.host.messages[0].text,
              c.error + " error opening or reading ZVsetup.zvd\r\n   Stopped at " + c.stop +
                  "; nothing after it was read.\r\n   Check all input values "
                  "for correctness");
    EXPECT_EQ(x.fields.MainForm.lblMixing, c.mixing);
    EXPECT_EQ(x.fields.MainForm.lblSettling, c.settling);

    const std::string head = "The setup file was read only in part (it stopped at " + c.stop +
                             "): the settings after that are "
                             "not the file's.";
    const std::string advice =
        "\r\n  Check every setting and save the setup (File - Save), or open a complete setup file. "
        "\r\n     .....aborting execution";
    fresh.host.messages.clear();
    RunServices counted = DefaultRunServices();
    int initial = 0;
    counted.FindInitial = [&](Model&) { ++initial; };
    EXPECT_EQ(CmdFindInitial(x, counted).Outcome, RunOutcome::InputRefused);
    EXPECT_EQ(CmdStart(x, counted).Outcome, RunOutcome::InputRefused);
    ASSERT_EQ(fresh.host.messages.size(), 2u);
    EXPECT_EQ(fresh.host.messages[0].text, fresh.host.messages[1].text);
    const std::string& refusal = fresh.host.messages[0].text;
    EXPECT_EQ(refusal.rfind(head, 0), 0u) << refusal;
    EXPECT_EQ(refusal.substr(refusal.size() - advice.size()), advice);
    EXPECT_EQ(initial, 0);
    EXPECT_EQ(x.run.Iteration, 0);
    EXPECT_FALSE(fs::exists(folder / "ZVoutput.txt"));

    EXPECT_FALSE(UpdateSetupFile(x, folder));  // a dialog's OK
    CloseThemAll(x);
    EXPECT_EQ(ReadFile(Working()), c.text);
    x.log.Close();
  }
}

// The cut file at start-up in full: the drip fraction read before the cut
// is named in the range message and in the refusal. Once the user saves,
// the file holds the settings as they stand and only the range check
// refuses; corrected, Find Init. Eq. runs.
TEST_F(SetupRangesTest, TheCutFileNamesTheDripUntilSavedAndCorrected) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  const std::string cut = CrLfText({lines.begin(), lines.begin() + 170});
  std::ofstream(Working(), std::ios::binary) << cut;
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_EQ(tm.host.messages.size(), 2u);
  EXPECT_EQ(
      tm.host.messages[1].text,
      std::string("Of the settings as the setup file left them (it was read in part), these lie outside "
                  "the ranges their dialogs accept:\r\n") +
          kDripLine + "\r\nThey are kept. Correct them in their dialogs: a run does not start until then.");
  tm.host.messages.clear();
  EXPECT_EQ(CmdStart(m, services).Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(
      tm.host.messages[0].text,
      std::string("The setup file was read only in part (it stopped at line 171, field 1: Trace element "
                  "selection (main window)): the settings after that are not the file's.\r\n"
                  "Settings outside the ranges their dialogs accept:\r\n") +
          kDripLine +
          "\r\n  Correct them in their dialogs.\r\n  Check every setting and save the setup (File - Save), "
          "or open a complete setup file. \r\n     .....aborting execution");
  EXPECT_EQ(ReadFile(Working()), cut);

  SetupFileNames names;
  ASSERT_TRUE(SaveSetupCommand(m, names));
  EXPECT_EQ(CrLfLines(ReadFile(Working())).size(), 187u + 2u * 20u);
  tm.host.messages.clear();
  EXPECT_EQ(CmdStart(m, services).Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text.rfind("Settings outside the ranges their dialogs accept:\r\n", 0), 0u);
  m.fields.MiscForm.tbInput(13).Set("0.90");
  EXPECT_EQ(CmdFindInitial(m, services).Outcome, RunOutcome::InitialComplete);
  EXPECT_EQ(initialStates, 1);
}

// Open reads the chosen file apart first: the cut file is refused naming
// itself and the place it stopped at, and changes neither the model nor the
// working file.
TEST_F(SetupRangesTest, OpenRefusesTheCutFileNamingWhereItStopped) {
  fs::copy_file(kCase, Working());
  ASSERT_TRUE(StartUp(m, folder));
  const std::string working = ReadFile(Working());
  const std::vector<std::string> lines = CrLfLines(working);
  const fs::path chosen = folder / "cut.zvd";
  std::ofstream(chosen, std::ios::binary) << CrLfText({lines.begin(), lines.begin() + 170});
  tm.host.messages.clear();
  SetupFileNames names;
  EXPECT_FALSE(OpenSetupCommand(m, names, chosen));
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text,
            "Input past end of file error opening or reading cut.zvd\r\n   Stopped at line 171, field 1: "
            "Trace element selection (main window); nothing after it was read.\r\n   Check all input values "
            "for correctness");
  EXPECT_EQ(ReadFile(Working()), working);
  EXPECT_FALSE(m.run.SetupReadInPart);
  EXPECT_EQ(m.fields.MainForm.comboTraceSelect.Text(), "Cl");
}

// A read that stops before the node table (a node count over 300, at
// start-up, where the caller's temperature is 0 K) leaves the reader's four
// nodes none of which the file gave: the failure is told, and no second
// message asks the user to correct node temperatures the file never held
// (nodes 2 and 3 were left at -273.15 C).
TEST_F(SetupRangesTest, AReadStoppedBeforeTheNodesNamesNoTemperatureTheFileNeverHeld) {
  std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  Edit(lines, 5, " 20 ", " 301 ");
  std::ofstream(Working(), std::ios::binary) << CrLfText(lines);
  StartUp(m, folder);
  EXPECT_TRUE(m.run.SetupReadInPart);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_TRUE(
      tm.host.messages[0].text.starts_with("Node count 301 outside 1 to 300 error opening or reading"))
      << tm.host.messages[0].text;
  for (int n = 1; n <= m.col.NumNodes; ++n) EXPECT_GE(m.col.InitialTemperature(n), 873.15) << n;
}

// Every ranged field by the same rules as its dialog: one setting of the
// corrected file at a time moved outside its range.
TEST_F(SetupRangesTest, EachRangedSettingOfTheFileIsNamed) {
  std::vector<std::string> base = CrLfLines(ReadFile(kCase));
  ASSERT_EQ(base.size(), 187u + 2u * 20u);
  Edit(base, 141, "1.01", "0.90");
  Edit(base, 154, "1.01", "0.90");
  struct Case {
    int line;
    const char* from;
    const char* to;
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {0, "", "", {}},
      {152, "1", "0", {"  Record save interval (Setup Miscellaneous) is 0, accepted 1 to 100"}},
      {153, "1.00", "-11", {"  Vapor velocity parameter (Setup Miscellaneous) is -11, accepted -10 to 100"}},
      // Orthopyroxene's Sc, Y and REE from its TiO2 of 0: refused while BigD
      // stores orthopyroxene's row, since they would fall to 0 with it. Not
      // used, and not refused: BigD disabled, orthopyroxene's row off, or
      // its calculated Ti on; pigeonite's, which has no row of its own.
      {161,
       "True, False, False, False, False, False, False, False, False, False, False",
       "False, False, False, True, False, False, False, False, False, False, True",
       {"  TiO2 of pyroxene 1 (BigD options), its Sc, Y and REE = f(Ti) is 0, accepted above 0"}},
      {161,
       "True, False, False, False, False, False, False, False, False, False, False",
       "True, False, False, True, False, False, False, False, False, False, True",
       {}},
      {161,
       "True, False, False, False, False, False, False, False, False, False, False",
       "False, False, False, False, False, False, False, False, False, False, True",
       {}},
      {161,
       "True, False, False, False, False, False, False, False, False, False, False",
       "False, False, False, True, False, False, False, False, False, True, True",
       {}},
      {161,
       "True, False, False, False, False, False, False, False, False, False, False, False, False",
       "False, False, False, False, True, False, False, False, False, False, False, False, True",
       {}},
      // Pigeonite's TiO2 below 0 is not named: nothing reads it and its box
      // takes no entry, so no dialog could correct it. Orthopyroxene's is.
      {163, " 0 ", " -1 ", {}},
      {162, " 0 ", " -1 ", {"  TiO2 of pyroxene 1 (BigD options) is -1, accepted 0 or more"}},
      // Augite's likewise (row 5, option 14, TiO2 3).
      {161,
       "True, False, False, False, False, False, False, False, False, False, False, False, False, False, "
       "False",
       "False, False, False, False, False, True, False, False, False, False, False, False, False, False, "
       "True",
       {"  TiO2 of pyroxene 3 (BigD options), its Sc, Y and REE = f(Ti) is 0, accepted above 0"}},
      // Every pass counts to it as a whole number of 32 bits: one more and
      // the first pass would end in an overflow.
      {158,
       "1",
       "2147483648",
       {"  # iterations between equilibration (Setup Miscellaneous) is 2147483648, accepted -2147483648 to "
        "2147483647"}},
      {156,
       "1150.00",
       "2600.00",
       {"  Initial T of the top farfield (C) (Setup Miscellaneous) is 2600, accepted 0 to 2500"}},
      {142,
       "1.00E-02",
       "-1.00E-02",
       {"  Diffusivity (cm2 sec-1) (Setup Miscellaneous) is -0.01, accepted 0 or more"}},
      {3, "1000.00", "0.50", {"  Pressure at top (bar) (Setup Bulk) is 0.5, accepted 1 or more"}},
      // Node 2: the bulk dialog's refill gives the shown node 1 a trace
      // element of 0 or less the value 1.
      {17, "1,", "-1,", {"  Cl of node 2 (Setup Bulk) is -1, accepted 0 or more"}},
      {12, "0,", "-2,", {"  Cl of the infiltrant (Setup Infiltrant) is -2, accepted 0 or more"}},
      // Inflation made active with the file's duration and temperature of 0.
      {223,
       " 0 ,",
       " 1 ,",
       {"  Inflation time (s) (Setup Inflation) is 0, accepted 1 or more",
        "  Magma temperature (K) (Setup Inflation) is 0, accepted 600 to 2500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::vector<std::string> lines = base;
    if (c.line > 0) Edit(lines, c.line, c.from, c.to);
    std::ofstream(Working(), std::ios::binary) << CrLfText(lines);
    testing::TestModel fresh;
    ASSERT_TRUE(StartUp(fresh.model, folder));
    const std::vector<SettingOutOfRange> out = SettingsOutOfRange(fresh.model);
    std::vector<std::string> told;
    for (const auto& s : out) told.push_back("  " + s.setting + " is " + s.value + ", accepted " + s.range);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(fresh.host.messages.size(), c.told.empty() ? 0u : 1u);
    fresh.model.log.Close();
  }
}

// BigD's switches are stored as they are clicked, in two dialogs: with the
// corrected file read, BigD enabled in the partition dialog and augite's row
// and its Sc, Y and REE from its TiO2 of 0 ticked in the BigD dialog (whose
// OK was never pressed), Find Init. Eq. and Start are refused before any
// initial state, naming the setting, and write nothing; a TiO2 of 0.5 lets
// them run.
TEST_F(SetupRangesTest, StartJudgesAnEnteredPyroxeneTiO2ClickedInTheSession) {
  std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  Edit(lines, 141, "1.01", "0.90");
  Edit(lines, 154, "1.01", "0.90");
  std::ofstream(Working(), std::ios::binary) << CrLfText(lines);
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_TRUE(tm.host.messages.empty()) << tm.host.messages[0].text;
  const std::string stored = ReadFile(Working());

  SetDisableBigDCheck(m, kUnchecked);
  SetBigDOption(m, 5, kChecked);
  SetBigDOption(m, 14, kChecked);
  ASSERT_FALSE(m.settings.trace.UseBigD(0));
  ASSERT_EQ(m.settings.trace.BigDTiO2(3), 0.0);
  const std::string refusal =
      "Settings outside the ranges their dialogs accept:\r\n"
      "  TiO2 of pyroxene 3 (BigD options), its Sc, Y and REE = f(Ti) is 0, accepted above 0"
      "\r\n  Correct them in their dialogs. \r\n     .....aborting execution";
  EXPECT_EQ(CmdFindInitial(m, services).Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, refusal);
  tm.host.messages.clear();
  EXPECT_EQ(CmdStart(m, services).Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text, refusal);
  EXPECT_EQ(initialStates, 0);
  EXPECT_EQ(ReadFile(Working()), stored);

  m.settings.trace.BigDTiO2(3) = 0.5;
  tm.host.messages.clear();
  EXPECT_EQ(CmdFindInitial(m, services).Outcome, RunOutcome::InitialComplete);
  EXPECT_EQ(initialStates, 1);
  EXPECT_TRUE(tm.host.messages.empty()) << tm.host.messages[0].text;
}

}  // namespace
}  // namespace zelvane
