#include "files/setup_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "files/column_fixture.h"
#include "files/setup_file.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// A program folder holding the working file read from the four-node golden
// file, and a user folder beside it.
class SetupCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadDatabase(m().db, m().settings.thermo, m().program, [] { return 2.2e-16; });
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::temp_directory_path() / ("zv_setupcmd_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(root);
    app = root / "app";
    user = root / "user";
    fs::create_directories(app);
    fs::create_directories(user);
    m().program.AppPath = app.string();
    golden = ReadBytes(fs::path(ZELVANE_TEST_DATA) / "setup_four_nodes.zvd");
    WriteBytes(app / kSetupFileName, golden);
    ASSERT_EQ(ReadSetupFile(m(), app, m().run.CurrentT, m().run.CurrentP, m().run.InitNodeCount),
              SetupReadResult::Complete);
    m().fields.MainForm.Caption = " Zelvane [ZVsetup.zvd]";
    // The working file in the form the program writes it.
    WriteSetupFile(m(), app);
    golden = Working();
  }
  void TearDown() override { fs::remove_all(root); }

  Model& m() { return t.model; }
  std::string Working() const { return ReadBytes(app / kSetupFileName); }

  testing::TestModel t;
  fs::path root, app, user;
  std::string golden;
  SetupFileNames names;
};

TEST_F(SetupCommands, SaveWithoutANameOnlyRewritesTheWorkingFile) {
  WriteBytes(app / kSetupFileName, "stale");
  ASSERT_TRUE(SaveSetupCommand(m(), names));
  EXPECT_TRUE(Working() == golden);
  EXPECT_EQ(m().fields.MainForm.Caption, " Zelvane [ZVsetup.zvd]");
  EXPECT_TRUE(fs::is_empty(user));
}

TEST_F(SetupCommands, OpenThenSaveWritesTheNamedFileBack) {
  // The chosen file, written by another model.
  testing::TestModel other;
  LoadDatabase(other.model.db, other.model.settings.thermo, other.model.program, [] { return 2.2e-16; });
  WriteBytes(user / kSetupFileName, golden);
  ASSERT_EQ(ReadSetupFile(other.model, user, other.model.run.CurrentT, other.model.run.CurrentP,
                          other.model.run.InitNodeCount),
            SetupReadResult::Complete);
  fs::remove(user / kSetupFileName);
  const fs::path mine = user / "mine.zvd";
  WriteSetupFile(other.model, user);
  fs::rename(user / kSetupFileName, mine);
  const std::string text = ReadBytes(mine);

  ASSERT_TRUE(OpenSetupCommand(m(), names, mine));
  EXPECT_EQ(names.SetupFileName, mine.string());
  EXPECT_EQ(names.LastFolder, user.string());
  EXPECT_TRUE(Working() == text);
  EXPECT_EQ(m().fields.MainForm.Caption, "Zelvane [mine.zvd]");
  EXPECT_FALSE(fs::exists(app / kSetupCopyName));
  EXPECT_GT(t.host.dialogRefreshes, 0);

  WriteBytes(mine, "old");
  ASSERT_TRUE(SaveSetupCommand(m(), names));
  EXPECT_TRUE(ReadBytes(mine) == Working());
  EXPECT_EQ(m().fields.MainForm.Caption, " Zelvane [" + mine.string() + "]");
}

TEST_F(SetupCommands, ADamagedFileChangesNothing) {
  const fs::path bad = user / "bad.zvd";
  WriteBytes(bad, golden.substr(0, golden.size() / 2));
  names.SetupFileName = (user / "earlier.zvd").string();
  m().col.TopNode = 3;
  const int nodes = m().col.NumNodes;
  EXPECT_FALSE(OpenSetupCommand(m(), names, bad));
  EXPECT_TRUE(Working() == golden);
  EXPECT_EQ(m().col.NumNodes, nodes);
  EXPECT_EQ(m().col.TopNode, 3);
  EXPECT_EQ(m().fields.MainForm.Caption, " Zelvane [ZVsetup.zvd]");
  EXPECT_TRUE(names.SetupFileName.empty());
  ASSERT_FALSE(t.host.messages.empty());  // the reader told why

  // A file that cannot be read at all.
  t.host.messages.clear();
  EXPECT_FALSE(OpenSetupCommand(m(), names, user / "none.zvd"));
  ASSERT_EQ(t.host.messages.size(), 1u);
  EXPECT_EQ(t.host.messages[0].text, "File not found No file found!");
  EXPECT_TRUE(Working() == golden);
}

TEST_F(SetupCommands, SaveAsCopiesTheWorkingFileAndAFailureForgetsTheName) {
  ASSERT_TRUE(SaveAsWriteWorking(m(), names));
  const fs::path chosen = user / "copy.zvd";
  ASSERT_TRUE(SaveAsCopy(m(), names, chosen));
  EXPECT_TRUE(ReadBytes(chosen) == golden);
  EXPECT_EQ(names.SetupFileName, chosen.string());
  EXPECT_EQ(m().fields.MainForm.Caption, " Zelvane [ZVsetup.zvd]");  // the caption stays

  // Onto the working file itself.
  ASSERT_TRUE(SaveAsCopy(m(), names, app / kSetupFileName));
  EXPECT_TRUE(Working() == golden);
  EXPECT_FALSE(fs::exists(app / kSetupCopyName));

  // Into a folder that is gone: "File error!", and Save then only rewrites
  // the working file.
  EXPECT_FALSE(SaveAsCopy(m(), names, root / "gone" / "x.zvd"));
  ASSERT_EQ(t.host.messages.size(), 1u);
  EXPECT_EQ(t.host.messages[0].text, "File error!");
  EXPECT_TRUE(names.SetupFileName.empty());
  ASSERT_TRUE(SaveSetupCommand(m(), names));
  EXPECT_EQ(t.host.messages.size(), 1u);
}

// A working file read in part (cut after its 120th line, inside the
// miscellaneous boxes): Save As writes nothing before a name is chosen, so a
// Save As cancelled in its chooser leaves the file byte for byte and the
// setup still read in part. Once a name is chosen, the setup is written to
// the working file and copied there, and is from then on the user's.
TEST_F(SetupCommands, SaveAsOfASetupReadInPartWritesOnlyWhereTheUserChose) {
  const std::vector<std::string> lines = testing::SplitCrLf(golden);
  const std::string cut = testing::JoinCrLf({lines.begin(), lines.begin() + 120});
  WriteBytes(app / kSetupFileName, cut);
  ASSERT_EQ(ReadSetupFile(m(), app, m().run.CurrentT, m().run.CurrentP, m().run.InitNodeCount),
            SetupReadResult::Failed);
  ASSERT_TRUE(m().run.SetupReadInPart);
  const std::string stop = m().run.SetupReadStop;

  ASSERT_TRUE(SaveAsWriteWorking(m(), names));  // the chooser opens, and is cancelled
  EXPECT_TRUE(Working() == cut);
  EXPECT_TRUE(m().run.SetupReadInPart);
  EXPECT_EQ(m().run.SetupReadStop, stop);
  EXPECT_TRUE(fs::is_empty(user));

  ASSERT_TRUE(SaveAsWriteWorking(m(), names));
  const fs::path chosen = user / "whole.zvd";
  ASSERT_TRUE(SaveAsCopy(m(), names, chosen));
  EXPECT_FALSE(m().run.SetupReadInPart);
  EXPECT_EQ(testing::SplitCrLf(Working()).size(), 195u);
  EXPECT_TRUE(ReadBytes(chosen) == Working());
  EXPECT_EQ(names.SetupFileName, chosen.string());
}

// A cut file chosen in Open is refused naming itself: the working file is
// not the file that stopped.
TEST_F(SetupCommands, OpenOfACutFileNamesTheChosenFile) {
  const fs::path cut = user / "cut short.zvd";
  const std::vector<std::string> lines = testing::SplitCrLf(golden);
  WriteBytes(cut, testing::JoinCrLf({lines.begin(), lines.begin() + 170}));
  EXPECT_FALSE(OpenSetupCommand(m(), names, cut));
  ASSERT_EQ(t.host.messages.size(), 1u);
  EXPECT_EQ(
      t.host.messages[0].text,
      "Input past end of file error opening or reading cut short.zvd\r\n   Stopped at line 171, field 1: "
      "the row name of CO2 (Mass D coefficients); nothing after it was read.\r\n   Check all input values "
      "for "
      "correctness");
  EXPECT_TRUE(Working() == golden);
  EXPECT_FALSE(m().run.SetupReadInPart);
}

TEST_F(SetupCommands, ARemovedLastFolderStartsTheChooserInTheProgramFolder) {
  EXPECT_EQ(ChooserFolder(names, app), app);
  names.LastFolder = user.string();
  EXPECT_EQ(ChooserFolder(names, app), user);
  fs::remove_all(user);
  EXPECT_EQ(ChooserFolder(names, app), app);
  EXPECT_EQ(names.LastFolder, app.string());
}

}  // namespace
}  // namespace zelvane
