// The event log window and the main window's commands on the program's
// files: replay, reload and the iteration box, current state as initial,
// Open, Save and Save As with a scripted file chooser.
#include <gtest/gtest.h>

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "files/column_fixture.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "pictures.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPrompts;
using zelvane::testing::ReadBytes;
using zelvane::testing::WriteBytes;

class StoredRunWindow : public testing::MainWindowShownTest {
 protected:
  template <class W>
  W* Find(const char* name) {
    W* w = Main().findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QString Label(const char* name) { return Find<QLabel>(name)->text(); }
  QAction* Action(const char* name) { return Find<QAction>(name); }
  QLineEdit* Box() { return Find<QLineEdit>("txtbxLoadIteration"); }

  // The output file with blocks 0 to 5, 10 and 20 of a 3-node column.
  void WriteRun() {
    bool first = true;
    for (int it : {0, 1, 2, 3, 4, 5, 10, 20}) {
      zelvane::testing::FillColumn(M(), 3, 1, it);
      zelvane::testing::MakeHoldable(M());
      WriteOutput(M(), folder_, first ? OutputStart::NewFile : OutputStart::Append);
      first = false;
    }
  }
  int StoredBlocks() {
    int n = 0;
    for (const auto& line : zelvane::testing::SplitCrLf(ReadBytes(folder_ / kOutputFileName)))
      n += line.rfind("Iteration: ", 0) == 0;
    return n;
  }
};

TEST_F(StoredRunWindow, EventLogWindowClearAndViewEvents) {
  ViewErrorsForm& w = program_->viewErrorsForm();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Zelvane Event Log"));
  EXPECT_EQ(w.cmdClear()->text(), QStringLiteral("&Clear Event File..."));
  EXPECT_EQ(w.cmdClear()->toolTip(), QStringLiteral("Erases teh file 'ZVlog.txt'"));
  EXPECT_EQ(w.cmdOK()->text(), QStringLiteral("Close"));
  const fs::path log = folder_ / kEventLogFileName;
  WriteBytes(log, "Begin iteration:  1 \r\n");
  Action("mnuViewErrors")->trigger();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  EXPECT_EQ(w.rtErrors()->toPlainText(), QStringLiteral("Begin iteration:  1 \n"));
  EXPECT_TRUE(M().log.IsOpen());  // reopened for appending

  // Reports reach the text and the file.
  M().sink.ErrorReport("first report");
  EXPECT_EQ(w.rtErrors()->toPlainText(), QStringLiteral("Begin iteration:  1 \n\nfirst report"));

  // No leaves file and text.
  prompts.answers = {false};
  QTest::mouseClick(w.cmdClear(), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Do you want to erase the error log file 'ZVlog.txt'?"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  EXPECT_EQ(w.rtErrors()->toPlainText(), QStringLiteral("Begin iteration:  1 \n\nfirst report"));
  EXPECT_EQ(ReadBytes(log), "Begin iteration:  1 \r\nfirst report\r\n");

  // Yes: both start again from empty; later reports appear in both.
  prompts.answers = {true};
  QTest::mouseClick(w.cmdClear(), Qt::LeftButton);
  EXPECT_EQ(w.rtErrors()->toPlainText(), QString());
  EXPECT_EQ(ReadBytes(log), "");
  M().sink.ErrorReport("after clear");
  EXPECT_EQ(w.rtErrors()->toPlainText(), QStringLiteral("\nafter clear"));

  // Enter clicks Close; View Events then shows the file.
  QTest::keyClick(&w, Qt::Key_Return);
  EXPECT_FALSE(w.isVisible());
  program_->host().AppendEventLog("\r\nonly in the text");
  Action("mnuViewErrors")->trigger();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.rtErrors()->toPlainText(), QStringLiteral("after clear\n"));
}

TEST_F(StoredRunWindow, ClearTellsALogThatCannotBeCreated) {
  ViewErrorsForm& w = program_->viewErrorsForm();
  M().program.AppPath = (folder_ / "gone").string();
  prompts.answers = {true};
  w.cmdClear_Click();
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_TRUE(prompts.boxes[1].text.startsWith(QStringLiteral("The event log file '")));
  EXPECT_EQ(prompts.boxes[1].icon, MessageIcon::Exclamation);
  EXPECT_FALSE(M().log.IsOpen());
}

TEST_F(StoredRunWindow, ShowMovieReplaysAndUnlocks) {
  WriteRun();
  QTest::mouseClick(Button("cmdShowMovie"), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Iteration not found!\nLast iteration is: 20"));
  EXPECT_EQ(Label("lblIteration"), QStringLiteral("20"));
  EXPECT_TRUE(Button("CmdStart")->isEnabled());
  EXPECT_TRUE(Button("cmdShowMovie")->isEnabled());
  EXPECT_FALSE(Button("cmdHalt")->isEnabled());
  EXPECT_FALSE(Find<QGroupBox>("Frame1")->isHidden());
  EXPECT_FALSE(M().flags.ErrorFlag);
  // No initial state stands after a replay.
  Action("mnuViewNode")->trigger();
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_TRUE(prompts.boxes[1].text.startsWith(QStringLiteral("Unable to view nodes")));
}

TEST_F(StoredRunWindow, HaltStopsTheReplayAndLeavesStartDisabled) {
  WriteRun();
  QTimer::singleShot(0, &Main(), [this] {
    EXPECT_FALSE(Button("cmdShowMovie")->isEnabled());
    EXPECT_TRUE(Find<QGroupBox>("Frame1")->isHidden());
    QTest::mouseClick(Button("cmdHalt"), Qt::LeftButton);
  });
  QTest::mouseClick(Button("cmdShowMovie"), Qt::LeftButton);
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_EQ(Label("lblIteration"), QStringLiteral("0"));
  EXPECT_FALSE(Button("CmdStart")->isEnabled());
  EXPECT_TRUE(Button("cmdFindInitial")->isEnabled());
  EXPECT_TRUE(Button("cmdShowMovie")->isEnabled());
  EXPECT_FALSE(M().flags.AbortRun);
}

// A stored run of 3 nodes after the column was sized for 4, with Start grey
// as a halted run leaves it: Show Movie and Load iteration each show the
// refusal over the main window, naming first the command the window offers
// then, 'Find Init. Eq.' (which enables Start), and leave the window
// unlocked and the column, its labels and the output file as they were.
TEST_F(StoredRunWindow, AStoredRunOfAnotherNodeCountIsRefused) {
  WriteRun();
  M().col.NumNodes = 4;
  DimensionArrays(M());
  M().fields.MainForm.lblSteps = "4";
  Main().RefreshRunLabels();
  Main().SetStartAllowed(false);
  const std::string file = ReadBytes(folder_ / kOutputFileName);
  testing::Pictures pictures;
  prompts.onBox = [&](const RecordingPrompts::Box& b) {
    pictures.ExpectBoxSeen(b, &Main(),
                           QStringLiteral("stored-run-of-another-column-%1").arg(prompts.boxes.size()));
  };
  const QString refusal = QStringLiteral(
      "The run stored in ZVoutput.txt has 3 nodes and the column now has 4: its iterations no longer belong "
      "to this column, and nothing was loaded.\n  'Find Init. Eq.' finds the initial state of the column of "
      "4 nodes as Setup - Bulk holds it; 'Start' then runs it. To replay or continue the stored run, open its "
      "setup file (File - Open) or set the number of nodes back to 3.");
  // What the box names is offered: Find Init. Eq., File - Open, Setup - Bulk.
  const auto offered = [this] {
    EXPECT_TRUE(Button("cmdFindInitial")->isEnabled());
    EXPECT_FALSE(Button("CmdStart")->isEnabled());
    EXPECT_TRUE(Action("mnuOpen")->isEnabled());
    EXPECT_TRUE(Action("mnuSetupBulk")->isEnabled());
  };

  QTest::mouseClick(Button("cmdShowMovie"), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, refusal);
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  offered();
  EXPECT_TRUE(Button("cmdShowMovie")->isEnabled());
  EXPECT_FALSE(Button("cmdHalt")->isEnabled());
  EXPECT_FALSE(Find<QGroupBox>("Frame1")->isHidden());

  Box()->setFocus();
  Box()->setText(QStringLiteral("3"));
  prompts.answers = {true};
  QTest::keyClick(Box(), Qt::Key_Return);
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[1].text, refusal);
  offered();
  EXPECT_EQ(Find<QLineEdit>("txtbxStatus")->text(), QStringLiteral("Requested iteration not loaded."));
  EXPECT_EQ(M().col.NumNodes, 4);
  EXPECT_EQ(Label("lblSteps"), QStringLiteral("4"));
  EXPECT_EQ(ReadBytes(folder_ / kOutputFileName), file);
  prompts.onBox = nullptr;
}

// A reload whose cut-back cannot write its copy ("temp.txt" a folder): after
// Yes the failure is shown in a box over the main window, naming the file,
// and the column and the output file stay as they were.
TEST_F(StoredRunWindow, AFailedReloadIsToldInABox) {
  WriteRun();
  std::filesystem::create_directory(folder_ / "temp.txt");
  const std::string file = ReadBytes(folder_ / kOutputFileName);
  const QString iteration = Label("lblIteration");
  testing::Pictures pictures;
  prompts.onBox = [&](const RecordingPrompts::Box& b) {
    pictures.ExpectBoxSeen(b, &Main(), QStringLiteral("reload-failed-%1").arg(prompts.boxes.size()));
  };
  Box()->setFocus();
  Box()->setText(QStringLiteral("3"));
  prompts.answers = {true};
  QTest::keyClick(Box(), Qt::Key_Return);
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_TRUE(prompts.boxes[1].text.startsWith(QStringLiteral("Could not create the file")))
      << prompts.boxes[1].text.toStdString();
  EXPECT_TRUE(prompts.boxes[1].text.endsWith(
      QStringLiteral("Iteration 3 was not loaded; the column and ZVoutput.txt are as they were.")));
  EXPECT_EQ(prompts.boxes[1].icon, MessageIcon::Exclamation);
  EXPECT_EQ(Label("lblIteration"), iteration);
  EXPECT_EQ(ReadBytes(folder_ / kOutputFileName), file);
  prompts.onBox = nullptr;
}

TEST_F(StoredRunWindow, ReloadThroughTheIterationBox) {
  WriteRun();
  // A refused text: beep, the message, "0", no reload.
  Box()->setFocus();
  Box()->setText(QStringLiteral("-1"));
  QTest::keyClick(Box(), Qt::Key_Return);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("illegal value entered!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_EQ(Box()->text(), QStringLiteral("0"));

  // 3.5 reloads iteration 4 after the question.
  Box()->setText(QStringLiteral("3.5"));
  prompts.answers = {true};
  QTest::keyClick(Box(), Qt::Key_Return);
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[1].text,
            QStringLiteral("Do you wish to load and reset the output file to iteration: 4?\nAll data above "
                           "this point will be lost!"));
  EXPECT_EQ(Label("lblIteration"), QStringLiteral("4"));
  EXPECT_EQ(Find<QLineEdit>("txtbxStatus")->text(),
            QStringLiteral("Requested iteration loaded successfully!"));
  EXPECT_EQ(StoredBlocks(), 5);
  EXPECT_TRUE(Button("CmdStart")->isEnabled());
  EXPECT_TRUE(program_->host().EventLogText().ends_with("Loaded iteration: 4"));

  // Set Current State as Initial on the reloaded block.
  Action("mnuMakeCurrentInitial")->trigger();
  EXPECT_EQ(prompts.boxes.back().text,
            QStringLiteral("Current state has been now set as the initial state of the system!\n   You may "
                           "want to save this under a unique file name!"));
  EXPECT_EQ(StoredBlocks(), 1);
  EXPECT_EQ(M().run.Iteration, 0);
  EXPECT_EQ(ReadBytes(folder_ / kEventLogFileName), "");
}

// Set Current State as Initial on a state whose set-up inputs a setup file
// cannot hold (node 2's bulk with a negative Fe2O3): the refusal names it in
// a box over the main window, and the output file, the labels and the
// column stay as they were.
TEST_F(StoredRunWindow, AStateASetupFileCannotHoldIsRefusedInABox) {
  WriteRun();
  Box()->setText(QStringLiteral("3"));
  prompts.answers = {true};
  Box()->setFocus();
  QTest::keyClick(Box(), Qt::Key_Return);
  ASSERT_EQ(Label("lblIteration"), QStringLiteral("3"));
  M().col.BulkOxide(2, kFe2O3) = -0.02;
  const std::string file = ReadBytes(folder_ / kOutputFileName);
  const ColumnState column = M().col;
  testing::Pictures pictures;
  prompts.onBox = [&](const RecordingPrompts::Box& b) {
    pictures.ExpectBoxSeen(b, &Main(), QStringLiteral("make-initial-refused"));
  };
  const std::size_t before = prompts.boxes.size();
  Action("mnuMakeCurrentInitial")->trigger();
  prompts.onBox = nullptr;
  ASSERT_EQ(prompts.boxes.size(), before + 1);
  EXPECT_TRUE(prompts.boxes.back().text.contains(
      QStringLiteral("Fe2O3 of node 2 (Setup Bulk) is -0.02, accepted 0 or more")))
      << prompts.boxes.back().text.toStdString();
  EXPECT_EQ(prompts.boxes.back().icon, MessageIcon::Exclamation);
  EXPECT_EQ(Label("lblIteration"), QStringLiteral("3"));
  EXPECT_EQ(ReadBytes(folder_ / kOutputFileName), file);
  EXPECT_TRUE(M().col == column);
}

TEST_F(StoredRunWindow, SetupFilesThroughTheChooser) {
  const fs::path user = folder_ / "user";
  fs::create_directories(user);
  const fs::path cwd = fs::current_path();
  // Cancel: nothing happens.
  Action("mnuOpen")->trigger();
  ASSERT_EQ(prompts.choosers.size(), 1u);
  EXPECT_EQ(prompts.choosers[0].folder, QString::fromStdString(folder_.string()));
  EXPECT_EQ(prompts.choosers[0].filter, QStringLiteral("Zelvane setup files (*.zvd);;All Files (*)"));
  EXPECT_TRUE(prompts.boxes.empty());
  const std::string caption = M().fields.MainForm.Caption;

  // Save As "mine" (the suffix is added), then Save sets the caption.
  prompts.fileAnswer = QString::fromStdString((user / "mine").string());
  Action("mnuSaveAs")->trigger();
  EXPECT_TRUE(fs::exists(user / "mine.zvd"));
  EXPECT_EQ(Main().windowTitle(), QString::fromStdString(caption));
  Action("mnuSave")->trigger();
  EXPECT_EQ(Main().windowTitle(), QString::fromStdString(" Zelvane [" + (user / "mine.zvd").string() + "]"));
  EXPECT_EQ(prompts.boxes.size(), 0u);

  // The next chooser starts in the user's folder; a damaged file changes nothing.
  const std::string working = ReadBytes(folder_ / kSetupFileName);
  WriteBytes(user / "bad.zvd", working.substr(0, working.size() / 3));
  prompts.fileAnswer = QString::fromStdString((user / "bad.zvd").string());
  Action("mnuOpen")->trigger();
  EXPECT_EQ(prompts.choosers.back().folder, QString::fromStdString(user.string()));
  EXPECT_FALSE(prompts.boxes.empty());  // the reader told why
  EXPECT_EQ(ReadBytes(folder_ / kSetupFileName), working);
  EXPECT_EQ(Main().windowTitle(), QString::fromStdString(" Zelvane [" + (user / "mine.zvd").string() + "]"));
  EXPECT_TRUE(program_->storedRunCommands().SetupFileName().empty());

  // Open of the good file: the caption shows its bare name.
  prompts.boxes.clear();
  prompts.fileAnswer = QString::fromStdString((user / "mine.zvd").string());
  Action("mnuOpen")->trigger();
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_EQ(Main().windowTitle(), QStringLiteral("Zelvane [mine.zvd]"));
  EXPECT_EQ(fs::current_path(), cwd);  // the current folder is never changed
}

}  // namespace
}  // namespace zelvane::ui
