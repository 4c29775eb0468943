#include "driver/stored_iterations.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "files/column_fixture.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "files/text_file.h"
#include "state/field_rules.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::FillColumn;
using testing::ReadBytes;
using testing::SplitCrLf;

// Records the iteration on screen at every yield of the replay.
class ReplayHost : public testing::ScriptedHost {
 public:
  const Model* model = nullptr;
  std::vector<int> shown;
  ColumnState lastShownColumn;  // the column at the last yield
  void Yield() override {
    if (model) {
      shown.push_back(model->run.Iteration);
      lastShownColumn = model->col;
    }
    ScriptedHost::Yield();
  }
};

class StoredIterations : public ::testing::Test {
 protected:
  StoredIterations() : m(host) {
    host.flags = &m.flags;
    host.model = &m;
    m.flags.TrapErrors = true;
    testing::FillDatabase(m.db);
    dir = fs::temp_directory_path() /
          ("zelvane_stored_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
           "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    m.program.AppPath = dir.string();
    m.log.SetFolder(dir);
  }
  ~StoredIterations() override {
    m.log.Close();
    fs::remove_all(dir);
  }

  // The output file with blocks 0 to 5, 10 and 20 of a 3-node column.
  void WriteRun(int N = 3) {
    bool first = true;
    for (int it : {0, 1, 2, 3, 4, 5, 10, 20}) {
      FillColumn(m, N, 1, it);
      WriteOutput(m, dir, first ? OutputStart::NewFile : OutputStart::Append);
      ASSERT_FALSE(m.flags.ErrorFlag);
      first = false;
    }
  }

  // A filled column that a setup file holds as set-up inputs.
  void FillHoldableColumn(int N) {
    FillColumn(m, N, 1, 4);
    testing::MakeHoldable(m);
  }

  std::vector<int> StoredBlocks() const {
    std::vector<int> blocks;
    for (const std::string& line : SplitCrLf(ReadBytes(dir / kOutputFileName)))
      if (line.rfind("Iteration: ", 0) == 0) blocks.push_back(std::stoi(line.substr(11)));
    return blocks;
  }

  ReplayHost host;
  Model m;
  fs::path dir;
};

TEST_F(StoredIterations, ReplayShowsEveryNumberUpToTheLastBlock) {
  WriteRun();
  m.run.NeedInitial = false;
  ReplayOutputFile(m, dir);
  std::vector<int> want = {0, 1, 2, 3, 4, 5};
  want.insert(want.end(), 5, 10);   // k = 6 .. 10
  want.insert(want.end(), 10, 20);  // k = 11 .. 20
  EXPECT_EQ(host.shown, want);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Iteration not found!\r\nLast iteration is: 20");
  EXPECT_FALSE(m.flags.AbortRun);
  // The replay sized the arrays afresh: no initial state stands.
  EXPECT_TRUE(m.run.NeedInitial);
  EXPECT_EQ(m.fields.MainForm.lblTimeStep, "0.0000");
  // It ends with the last block shown in memory as on the screen (the search
  // past it read block 0 again).
  EXPECT_EQ(m.run.Iteration, 20);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "20");
  EXPECT_EQ(m.fields.MainForm.lblTotalTime, "20.0000");
  EXPECT_TRUE(m.col == host.lastShownColumn);
  EXPECT_EQ(m.settings.boundary.PressureTop, 1020.0);
  // The block shown is a state that Set Current State as Initial takes.
  EXPECT_TRUE(HoldsComputedState(m));
}

TEST_F(StoredIterations, HaltEndsTheReplayAfterTheBlockOnScreen) {
  WriteRun();
  host.haltAtYield = 3;
  ReplayOutputFile(m, dir);
  EXPECT_EQ(host.shown, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(m.flags.AbortRun);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(m.run.Iteration, 2);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "2");
  EXPECT_EQ(m.fields.MainForm.lblTTimeLable, "Total time (days):");
  EXPECT_EQ(m.fields.MainForm.lblTotalTime, "2.0000");
}

TEST_F(StoredIterations, AMissingOutputFileEndsTheReplayAfterOneMessage) {
  FillColumn(m, 3, 1, 0);
  ReplayOutputFile(m, dir);
  EXPECT_TRUE(host.shown.empty());
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_NE(host.messages[0].text.find("File not found"), std::string::npos);
  // Nothing shown: the column was sized afresh and holds no state.
  EXPECT_FALSE(HoldsComputedState(m));
  EXPECT_FALSE(MakeCurrentInitial(m, dir));
  EXPECT_EQ(host.messages.back().text, kMakeInitialRefused);
  EXPECT_FALSE(fs::exists(dir / kSetupFileName));
}

TEST_F(StoredIterations, TheIterationBoxCheck) {
  struct Case {
    const char* text;
    bool accepted;
    std::optional<std::int32_t> value;
  } cases[] = {{"0", true, 0},
               {"7", true, 7},
               {"2.5", true, 2},
               {"3.5", true, 4},
               {"-1", false, -1},
               {"", true, std::nullopt},
               {"abc", false, std::nullopt},
               {"1e12", true, std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(IterationBoxAccepts(c.text), c.accepted) << c.text;
    EXPECT_EQ(IterationBoxValue(c.text), c.value) << c.text;
  }
}

TEST_F(StoredIterations, ReloadCutsTheFileBackToTheChosenBlock) {
  struct Case {
    const char* box;
    int iteration;
    std::vector<int> kept;
  } cases[] = {
      {"0", 0, {0}}, {"2.5", 2, {0, 1, 2}}, {"3.5", 4, {0, 1, 2, 3, 4}}, {"10", 10, {0, 1, 2, 3, 4, 5, 10}}};
  for (const Case& c : cases) {
    WriteRun();
    FillColumn(m, 3, 1, 99);
    m.run.NeedInitial = true;
    host.questions.clear();
    host.answers = {true};
    EXPECT_EQ(LoadStoredIteration(
                  m, dir, c.box,
                  [&](std::int32_t n) { return host.AskYesNo(LoadIterationQuestion(n), MessageIcon::None); }),
              LoadOutcome::Loaded)
        << c.box;
    EXPECT_EQ(m.run.Iteration, c.iteration);
    EXPECT_EQ(m.col.PileTop, 0.25 * c.iteration);
    EXPECT_FALSE(m.run.NeedInitial);
    EXPECT_EQ(StoredBlocks(), c.kept) << c.box;
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0].text,
              "Do you wish to load and reset the output file to iteration: " + std::to_string(c.iteration) +
                  "?\r\nAll data above this point will be lost!");
    EXPECT_EQ(host.status, "Requested iteration loaded successfully!");
    EXPECT_EQ(host.module, "Idle");
    EXPECT_EQ(m.fields.MainForm.lblIteration, std::to_string(c.iteration));
  }
  EXPECT_NE(host.eventLog.find("\r\n\r\n----------------------------\r\nLoaded iteration: 10"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir / kOutputCopyName));
}

TEST_F(StoredIterations, NoNotFoundAndFailuresLeaveColumnAndFileAsTheyWere) {
  WriteRun();
  const std::string file = ReadBytes(dir / kOutputFileName);
  FillColumn(m, 3, 1, 99);
  m.run.NeedInitial = false;
  m.fields.MainForm.lblIteration = "99";
  const std::string before = IterationBlockText(m);
  auto ask = [&](std::int32_t n) { return host.AskYesNo(LoadIterationQuestion(n), MessageIcon::None); };

  host.answers = {false};
  EXPECT_EQ(LoadStoredIteration(m, dir, "3", ask), LoadOutcome::Declined);
  EXPECT_EQ(host.status, "Abort load last interation.");

  EXPECT_EQ(LoadStoredIteration(m, dir, "7", ask), LoadOutcome::NotFound);
  EXPECT_EQ(host.status, "Requested iteration not found.");
  EXPECT_EQ(m.fields.MainForm.txtbxLoadIteration, "20");
  m.fields.MainForm.txtbxLoadIteration = "0";

  // An empty box is not iteration 0: the user is told what to type, with
  // the iterations the file holds, whatever its line ends.
  host.eventLog.clear();
  EXPECT_EQ(LoadStoredIteration(m, dir, "", ask), LoadOutcome::Failed);
  EXPECT_EQ(host.messages.back().text,
            "No iteration entered. Type the number of a stored iteration: 0 to 20.");
  EXPECT_EQ(host.eventLog, "");
  for (const char* eol : {"\n", "\r"}) {
    std::string other;
    for (const std::string& line : SplitCrLf(file)) other += line + eol;
    testing::WriteBytes(dir / kOutputFileName, other);
    EXPECT_EQ(IterationToType(dir), "No iteration entered. Type the number of a stored iteration: 0 to 20.")
        << (eol[0] == '\r' ? "CR" : "LF");
  }
  testing::WriteBytes(dir / kOutputFileName, file);

  // The cut-back after Yes fails: on a heading it cannot read after the
  // block (blocks 0 to 3 take 72 lines each, so block 4 opens at line 289),
  // and on a copy buffer that cannot be made. Each is told in a box with
  // its cause; the column and the file stay.
  std::string damaged = file;
  damaged.replace(damaged.find("Iteration: 4\r\n"), 12, "Iteration: 99999999999");
  const std::string notLoaded =
      "\r\nIteration 3 was not loaded; the column and ZVoutput.txt are as they were.";
  const std::string tempFailure = "Could not create the file '" + (dir / kOutputCopyName).string() + "'.";
  struct CutCase {
    const std::string* contents;
    bool tempIsFolder;
    std::string cause;
  } cuts[] = {
      {&damaged, false,
       "ZVoutput.txt is damaged at line 289: the block heading there holds no iteration number (Overflow)."},
      {&file, true, tempFailure},
  };
  for (const CutCase& c : cuts) {
    testing::WriteBytes(dir / kOutputFileName, *c.contents);
    if (c.tempIsFolder) fs::create_directory(dir / kOutputCopyName);
    const long beeps = host.beeps;
    host.answers = {true};
    EXPECT_EQ(LoadStoredIteration(m, dir, "3", ask), LoadOutcome::Failed);
    ASSERT_FALSE(host.messages.empty());
    EXPECT_EQ(host.messages.back().text, c.cause + notLoaded);
    EXPECT_EQ(host.messages.back().icon, MessageIcon::Exclamation);
    EXPECT_EQ(host.beeps, beeps + 1);
    EXPECT_EQ(host.status, c.cause);
    EXPECT_EQ(ReadBytes(dir / kOutputFileName), *c.contents);
    EXPECT_EQ(IterationBlockText(m), before);
    EXPECT_FALSE(m.run.NeedInitial);
    fs::remove(dir / kOutputCopyName);
  }
  testing::WriteBytes(dir / kOutputFileName, file);

  // A damaged file: the reader tells, nothing changes.
  const std::size_t messages = host.messages.size();
  testing::WriteBytes(dir / kOutputFileName, file.substr(0, file.size() - 300));
  EXPECT_EQ(LoadStoredIteration(m, dir, "20", ask), LoadOutcome::Failed);
  EXPECT_EQ(host.messages.size(), messages + 1);
  testing::WriteBytes(dir / kOutputFileName, file);

  EXPECT_EQ(IterationBlockText(m), before);
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "99");
  EXPECT_EQ(ReadBytes(dir / kOutputFileName), file);
  EXPECT_EQ(host.questions.size(), 3u);
}

// A stored run of another node count than the column, fewer or more nodes
// (the count changed in the bulk dialog): neither the replay nor the reload
// loads it. The column, its run state and the output file stay as they were,
// no question is asked, and the message names both counts. A column sized to
// another count and back to the stored one takes the stored run as before.
// A block of another count within the run is damage.
TEST_F(StoredIterations, AStoredRunOfAnotherNodeCountIsNotLoaded) {
  WriteRun(3);
  const std::string file = ReadBytes(dir / kOutputFileName);
  const auto yes = [&](std::int32_t n) { return host.AskYesNo(LoadIterationQuestion(n), MessageIcon::None); };
  for (int N : {2, 5}) {
    SCOPED_TRACE(N);
    FillColumn(m, N, 1, 99);
    const std::string column = IterationBlockText(m);
    host.messages.clear();
    host.shown.clear();
    ReplayOutputFile(m, dir);
    EXPECT_TRUE(host.shown.empty());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(
        host.messages[0].text.rfind(
            "The run stored in ZVoutput.txt has 3 nodes and the column now has " + std::to_string(N) + ": ",
            0),
        0u)
        << host.messages[0].text;
    EXPECT_FALSE(HoldsComputedState(m));

    EXPECT_EQ(LoadStoredIteration(m, dir, "3", yes), LoadOutcome::OtherColumn);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, host.messages[0].text);
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(m.col.NumNodes, N);
    EXPECT_EQ(IterationBlockText(m), column);
    EXPECT_TRUE(m.run.NeedInitial);
    EXPECT_EQ(ReadBytes(dir / kOutputFileName), file);
  }

  m.col.NumNodes = 3;
  DimensionArrays(m);
  host.messages.clear();
  host.shown.clear();
  ReplayOutputFile(m, dir);
  EXPECT_EQ(host.shown.size(), 21u);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text, "Iteration not found!\r\nLast iteration is: 20");
  host.answers = {true};
  EXPECT_EQ(LoadStoredIteration(m, dir, "3", yes), LoadOutcome::Loaded);
  EXPECT_EQ(m.run.Iteration, 3);
  EXPECT_EQ(StoredBlocks(), (std::vector<int>{0, 1, 2, 3}));

  // A run keeps its node count, so a later block of another count is damage
  // (here block 4, of 2 nodes, after blocks 0 to 3 of 72 lines each): the
  // reload refuses it before asking, the replay stops before it, and the
  // column and the file stay.
  FillColumn(m, 2, 1, 4);
  WriteOutput(m, dir, OutputStart::Append);
  FillColumn(m, 3, 1, 5);
  WriteOutput(m, dir, OutputStart::Append);
  const std::string mixed = ReadBytes(dir / kOutputFileName);
  FillColumn(m, 3, 1, 99);
  m.run.NeedInitial = false;
  m.fields.MainForm.lblIteration = "99";
  const std::string column = IterationBlockText(m);
  const std::string damage =
      "Iteration 4 of ZVoutput.txt is damaged at line 291: 2 nodes where the run's first block has 3 "
      "(a run keeps its node count).\r\n";
  host.messages.clear();
  host.questions.clear();
  host.answers = {true};
  EXPECT_EQ(LoadStoredIteration(m, dir, "4", yes), LoadOutcome::Failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind(damage, 0), 0u) << host.messages[0].text;
  EXPECT_TRUE(host.questions.empty());
  EXPECT_EQ(IterationBlockText(m), column);
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "99");
  EXPECT_EQ(ReadBytes(dir / kOutputFileName), mixed);

  host.messages.clear();
  host.shown.clear();
  ReplayOutputFile(m, dir);
  EXPECT_EQ(host.shown, (std::vector<int>{0, 1, 2, 3}));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text.rfind(damage, 0), 0u) << host.messages[0].text;
  EXPECT_EQ(m.col.NumNodes, 3);
  EXPECT_EQ(m.run.Iteration, 3);
  EXPECT_FALSE(m.flags.AbortRun);
  EXPECT_EQ(ReadBytes(dir / kOutputFileName), mixed);
}

TEST_F(StoredIterations, CurrentStateBecomesTheInitialState) {
  WriteRun(5);
  host.answers = {true};
  ASSERT_EQ(LoadStoredIteration(m, dir, "5", [](std::int32_t) { return true; }), LoadOutcome::Loaded);
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  ASSERT_EQ(N, 5);
  testing::MakeHoldable(m);
  // A column grown from 5 cm to 5 nodes of 1.25 cm, 40 days into the run.
  c.ColumnLengthV = 5.0;
  c.NodeSpacing = 1.25;
  c.ColumnLength = 6.25;
  m.run.TotalTime = 40 * 86400.0;
  c.TopNode = 3;
  c.PileTop = 2.75;
  m.settings.infiltration.FluxRate = 2e-6;
  c.FLiq(2) = 1.0;  // all liquid: grid point 0
  c.FLiq(4) = 0.0;  // no liquid: the initial liquid velocity stays
  m.init.InitVLiquid(4) = 123.0;
  c.SolidOxide(3, kFeO) = 0.0;  // solids without FeO: Mg number 0
  c.BulkOxide(5, kMgO) = c.BulkOxide(5, kFeO) = 0.0;
  c.LiqOxide(5, kMgO) = c.LiqOxide(5, kFeO) = 0.0;
  m.log.OpenAppend();
  m.log.WriteLine("old line");
  m.flags.ErrorFlag = true;  // left over from an earlier command

  ASSERT_TRUE(MakeCurrentInitial(m, dir));
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(host.status, kMakeInitialDone);
  EXPECT_EQ(host.messages.back().text,
            std::string(kMakeInitialDone) + "\r\n   You may want to save this under a unique file name!");

  EXPECT_EQ(m.run.Iteration, 0);
  EXPECT_EQ(m.settings.boundary.PressureTop, c.Pressure(N));
  // The column's length as it stands is the entered one, and the model time
  // starts again with it: the labels say so.
  EXPECT_EQ(ValueOf(c.ColumnLengthV), 6.25);
  EXPECT_EQ(c.ColumnLength, 6.25);
  EXPECT_EQ(c.NodeSpacing, 1.25);
  EXPECT_EQ(m.run.TotalTime, 0.0);
  EXPECT_EQ(m.fields.MainForm.lblIteration, "0");
  EXPECT_EQ(m.fields.MainForm.lblTotalTime, "0.0000");
  EXPECT_EQ(m.run.TopNode0, 3);
  EXPECT_EQ(m.run.PileTop0, 2.75);
  EXPECT_EQ(m.run.InitTop, 2.75);
  const auto& inf = m.settings.infiltration;
  EXPECT_EQ(inf.InfilEntropy, c.SLiq(1));
  EXPECT_EQ(inf.RhoInfiltrant, c.LiqDensity(1));
  for (int j = 1; j <= kNumOxides; ++j) EXPECT_EQ(inf.InfiltrantOxide(j), c.LiqOxide(1, j));
  for (int k = 1; k <= kNumTrace; ++k) EXPECT_EQ(inf.InfiltrantTrace(k), c.TraceLiq(1, k));

  const InitProfile& i = m.init;
  const auto mg = [](double mgo, double feo) { return (mgo / 40.3044) / (feo / 71.8464 + mgo / 40.3044); };
  for (int n = 1; n <= N; ++n) {
    EXPECT_EQ(c.InitialTemperature(n), c.Temperature(n));
    EXPECT_EQ(c.GridPoint(n), n == 2 ? 0.0 : n * c.NodeSpacing);
    EXPECT_EQ(i.InitFLiq(n), c.FLiq(n));
    EXPECT_EQ(i.InitLiqViscosity(n), c.LiqViscosity(n));
    EXPECT_EQ(i.InitLiqDensity(n), c.LiqDensity(n));
    EXPECT_EQ(i.InitSolidDensity(n), c.SolidDensity(n));
    EXPECT_EQ(i.InitSLiq(n), c.SLiq(n));
    EXPECT_EQ(i.InitSSolid(n), c.SSolid(n));
    EXPECT_EQ(i.InitSTotal(n), c.STotal(n));
    EXPECT_EQ(i.InitMassGas(n), c.MassGas(n));
    EXPECT_EQ(i.InitRhoGas(n), c.RhoGas(n));
    EXPECT_EQ(i.InitLogFO2(n), c.LogFO2(n));
    EXPECT_EQ(i.InitVLiquid(n), n == 4 ? 123.0 : 2e-6 / c.FLiq(n));
    for (int j = 1; j <= kNumOxides; ++j) {
      EXPECT_EQ(c.InputBulkOxide(n, j), c.BulkOxide(n, j));
      EXPECT_EQ(i.InitLiqOxide(n, j), c.LiqOxide(n, j));
      EXPECT_EQ(i.InitSolidOxide(n, j), c.SolidOxide(n, j));
    }
    for (int j = 1; j <= kNumSlots; ++j) EXPECT_EQ(i.InitPhaseMass(n, j), c.PhaseMass(n, j));
    for (int k = 1; k <= kNumTrace; ++k) {
      EXPECT_EQ(c.TraceBulkInit(n, k), c.TraceBulk(n, k));
      EXPECT_EQ(i.InitTraceLiq(n, k), c.TraceLiq(n, k));
      EXPECT_EQ(i.InitTraceSolid(n, k), c.TraceSolid(n, k));
      EXPECT_EQ(i.InitTraceGas(n, k), c.TraceGas(n, k));
    }
    EXPECT_NEAR(i.InitMgBulk(n), n == 5 ? 0.0 : mg(c.BulkOxide(n, kMgO), c.BulkOxide(n, kFeO)), 1e-14);
    EXPECT_NEAR(i.InitMgLiq(n), n == 5 ? 0.0 : mg(c.LiqOxide(n, kMgO), c.LiqOxide(n, kFeO)), 1e-14);
    EXPECT_NEAR(i.InitMgSolid(n), n == 3 ? 0.0 : mg(c.SolidOxide(n, kMgO), c.SolidOxide(n, kFeO)), 1e-14);
  }

  EXPECT_EQ(StoredBlocks(), std::vector<int>{0});
  EXPECT_TRUE(m.log.IsOpen());
  m.log.Close();
  EXPECT_EQ(ReadBytes(dir / kEventLogFileName), "");
  ASSERT_TRUE(fs::exists(dir / kSetupFileName));
  // The setup file gives the column's length: 5 nodes of 1.25 cm.
  const std::vector<std::string> setup = SplitCrLf(ReadBytes(dir / kSetupFileName));
  ASSERT_GT(setup.size(), 4u);
  EXPECT_NE(setup[4].find("6.25,"), std::string::npos) << setup[4];
}

// A state whose set-up inputs a setup file cannot hold is refused, naming
// each, and nothing changes: a node's bulk and the bottom node's liquid
// written in oxides with a negative Fe2O3 (iron bound to sulfur). A setting
// that lay outside its range before (a drip fraction read from a file) is
// not the command's to refuse, and it goes through with it.
TEST_F(StoredIterations, AStateTheSetupFileCannotHoldIsRefusedByName) {
  FillHoldableColumn(3);
  m.run.NeedInitial = false;
  ColumnState& c = m.col;
  c.BulkOxide(2, kFe2O3) = -0.02;
  c.LiqOxide(1, kFe2O3) = -0.015;
  m.fields.MiscForm.tbInput(13).Set("1.5");
  fs::create_directories(dir);
  { std::ofstream(dir / kOutputFileName, std::ios::binary) << "stored run\r\n"; }
  { std::ofstream(dir / kEventLogFileName, std::ios::binary) << "earlier run\r\n"; }
  { std::ofstream(dir / kSetupFileName, std::ios::binary) << "setup\r\n"; }
  const ColumnState col = c;
  const InitProfile init = m.init;
  const RunVariables run = m.run;
  const Settings settings = m.settings;

  EXPECT_FALSE(MakeCurrentInitial(m, dir));
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "The current state cannot be set as the initial state: as set-up inputs, these of its values lie "
            "outside the ranges their dialogs accept, so a setup file cannot hold them:\r\n"
            "  Fe2O3 of node 2 (Setup Bulk) is -0.02, accepted 0 or more\r\n"
            "  Fe2O3 of the infiltrant (Setup Infiltrant) is -0.015, accepted 0 or more\r\n"
            "Nothing was changed: the column, ZVoutput.txt, ZVlog.txt and ZVsetup.zvd are as they were.");
  EXPECT_EQ(host.status, kMakeInitialFailed);
  EXPECT_TRUE(m.col == col);
  EXPECT_TRUE(m.init == init);
  EXPECT_TRUE(m.run == run);
  EXPECT_TRUE(m.settings == settings);
  m.log.Close();
  EXPECT_EQ(ReadBytes(dir / kOutputFileName), "stored run\r\n");
  EXPECT_EQ(ReadBytes(dir / kEventLogFileName), "earlier run\r\n");
  EXPECT_EQ(ReadBytes(dir / kSetupFileName), "setup\r\n");

  // A hair above zero: taken.
  c.BulkOxide(2, kFe2O3) = 1e-300;
  c.LiqOxide(1, kFe2O3) = 0.0;
  host.messages.clear();
  EXPECT_TRUE(MakeCurrentInitial(m, dir));
  EXPECT_EQ(c.InputBulkOxide(2, kFe2O3), 1e-300);
  EXPECT_EQ(StoredBlocks(), std::vector<int>{0});
}

TEST_F(StoredIterations, AFailedOutputWriteIsTheOutcome) {
  FillHoldableColumn(3);
  m.run.NeedInitial = false;  // the filled column stands for a computed state
  const fs::path missing = dir / "gone";
  m.log.SetFolder(dir);
  EXPECT_FALSE(MakeCurrentInitial(m, missing));
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(host.status, kMakeInitialFailed);
  EXPECT_FALSE(fs::exists(missing / kSetupFileName));
}

// An output file that cannot be written (a folder in its place): the
// set-up inputs, the iteration-0 profiles, the infiltrant and the event log
// stay as they were, and no setup file is written.
TEST_F(StoredIterations, AFailedOutputWriteLeavesTheInputsAndTheLog) {
  FillHoldableColumn(3);
  m.run.NeedInitial = false;
  m.col.InitialTemperature(2) = 1400.0;
  m.col.InputBulkOxide(2, kMgO) = 7.5;
  m.settings.infiltration.TInfiltrant = 1500.0;
  m.settings.boundary.PressureTop = 2.0;
  const InitProfile init = m.init;
  fs::create_directory(dir / kOutputFileName);
  { std::ofstream(dir / kEventLogFileName, std::ios::binary) << "earlier run\r\n"; }
  EXPECT_FALSE(MakeCurrentInitial(m, dir));
  EXPECT_EQ(host.status, kMakeInitialFailed);
  EXPECT_EQ(m.col.InitialTemperature(2), 1400.0);
  EXPECT_EQ(m.col.InputBulkOxide(2, kMgO), 7.5);
  EXPECT_EQ(m.settings.infiltration.TInfiltrant, 1500.0);
  EXPECT_EQ(m.settings.boundary.PressureTop, 2.0);
  EXPECT_TRUE(m.init == init);
  m.log.Close();
  EXPECT_EQ(ReadBytes(dir / kEventLogFileName), "earlier run\r\n");
  EXPECT_FALSE(fs::exists(dir / kSetupFileName));

  // The output file written, the setup file not (a folder in its place):
  // told as a failure, the column as the new iteration 0 holds it, the
  // earlier log kept.
  fs::remove(dir / kOutputFileName);
  fs::create_directory(dir / kSetupFileName);
  host.status.clear();
  EXPECT_FALSE(MakeCurrentInitial(m, dir));
  EXPECT_EQ(host.status, kMakeInitialFailed);
  EXPECT_EQ(m.col.InitialTemperature(2), m.col.Temperature(2));
  EXPECT_EQ(StoredBlocks(), std::vector<int>{0});
  m.log.Close();
  EXPECT_EQ(ReadBytes(dir / kEventLogFileName), "earlier run\r\n");
}

}  // namespace
}  // namespace zelvane
