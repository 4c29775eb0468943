// The program started on a setup file that reads only in part, through the
// windows: the read tells where it stopped, Start and Find Init. Eq. are
// refused before anything runs (naming the drip fraction read before the
// cut), the run labels show option texts and the cooling rates in force,
// and neither the Misc dialog's OK, a cancelled Save As nor closing the
// program writes over the user's file. Followed through Save, the advice
// gives a run without failed steps.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/run_loop.h"
#include "recording_prompts.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "ui/common/numeric_field.h"
#include "ui/dialogs/misc_form.h"
#include "ui/mainwindow/program.h"
#include "ui/mainwindow/run_engine.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPrompts;
using zelvane::testing::CrLfLines;
using zelvane::testing::CrLfText;
using zelvane::testing::ReadFile;

// The wet drip column of 20 nodes with its drip fraction stored as 1.01.
const fs::path kCase = fs::path(ZELVANE_TEST_DATA) / "drip_fraction_above_range.zvd";

TEST(SetupReadInPart, StartAndFindInitialAreRefusedAndTheFileStays) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  std::vector<std::string> word = lines;
  word[2].replace(word[2].find("1000.00"), 7, "abc");  // the top pressure
  struct Case {
    const char* name;
    std::string text;
    QString stop;
    QString error;
    QString mixing, settling;
    bool dripNamed;
  };
  const Case cases[] = {
      {"cut after line 170", CrLfText({lines.begin(), lines.begin() + 170}),
       "line 171, field 1: Trace element selection (main window)", "Input past end of file", "Mixed", "Drip",
       true},
      {"a word in the top pressure", CrLfText(word), "line 3, field 4: Pressure at top (bar) (Setup Bulk)",
       "Type mismatch", "Displace", "Local", false},
  };
  const QString drip =
      QStringLiteral("  F(liq) for drip (Setup Miscellaneous) is 1.01, accepted 0.01 to 0.99");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder =
        fs::temp_directory_path() / ("zelvane-read-in-part-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path working = folder / "ZVsetup.zvd";
    std::ofstream(working, std::ios::binary) << c.text;
    RecordingPrompts prompts;
    {
      Program program(folder, &prompts, nullptr);
      ASSERT_TRUE(program.Start());
      ASSERT_GE(prompts.boxes.size(), 1u);
      EXPECT_EQ(prompts.boxes[0].text, c.error + " error opening or reading ZVsetup.zvd\n   Stopped at " +
                                           c.stop +
                                           "; nothing after it was read.\n   Check all input values for "
                                           "correctness");
      EXPECT_EQ(prompts.boxes.back().text.contains(drip), c.dripNamed);
      QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
      MainWindow& main = program.mainWindow();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
      EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblMixing"))->text(), c.mixing);
      EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblSettling"))->text(), c.settling);
      // The cooling rates in force are those the dialog shows (-0.01 C/day,
      // from the file or the design), also when the read stopped in line 3.
      EXPECT_EQ(program.miscForm().Box(6)->text(), QStringLiteral("-1.00E-02"));
      EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblTopCoolRate"))->text(),
                QStringLiteral("-0.01000"));
      EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblBottomCoolRate"))->text(),
                QStringLiteral("-0.01000"));

      for (const char* button : {"CmdStart", "cmdFindInitial"}) {
        SCOPED_TRACE(button);
        prompts.boxes.clear();
        QTest::mouseClick(main.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        ASSERT_EQ(prompts.boxes.size(), button == std::string("CmdStart") ? 1u : 2u);
        const QString& refusal = prompts.boxes[0].text;
        EXPECT_TRUE(refusal.startsWith("The setup file was read only in part (it stopped at " + c.stop + ")"))
            << refusal.toStdString();
        EXPECT_EQ(refusal.contains(drip), c.dripNamed);
        EXPECT_EQ(program.model().run.Iteration, 0);
        EXPECT_FALSE(fs::exists(folder / "ZVoutput.txt"));
      }

      // The Misc dialog confirmed as it stands.
      program.miscForm().show();
      QTest::mouseClick(program.miscForm().OkButton(), Qt::LeftButton);
      EXPECT_FALSE(program.miscForm().isVisible());  // confirmed
      EXPECT_EQ(ReadFile(working), c.text);
      main.close();
    }
    EXPECT_EQ(ReadFile(working), c.text);
    fs::remove_all(folder);
  }
}

QAction* Action(MainWindow& main, const char* name) {
  return main.findChild<QAction*>(QString::fromLatin1(name));
}

// Save As cancelled in its chooser writes nothing: the working file stays
// byte for byte and the setup stays read in part (Start is still refused).
// A cut file chosen in Open is refused naming itself, not the working file.
TEST(SetupReadInPart, SaveAsCancelledWritesNothingAndOpenNamesTheCutFile) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  const std::string cut = CrLfText({lines.begin(), lines.begin() + 170});
  zelvane::testing::ProgramFolder folder("read-in-part-save-as");
  const fs::path working = folder.path / "ZVsetup.zvd";
  std::ofstream(working, std::ios::binary) << cut;
  RecordingPrompts prompts;
  Program program(folder.path, &prompts, nullptr);
  ASSERT_TRUE(program.Start());
  QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
  MainWindow& main = program.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  prompts.boxes.clear();
  prompts.fileAnswer.clear();  // the chooser is cancelled
  Action(main, "mnuSaveAs")->trigger();
  ASSERT_EQ(prompts.choosers.size(), 1u);
  EXPECT_EQ(prompts.choosers[0].kind, QStringLiteral("save"));
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_EQ(ReadFile(working), cut);
  EXPECT_TRUE(program.model().run.SetupReadInPart);
  QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("CmdStart")), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("The setup file was read only in part")));

  const fs::path chosen = folder.path / "user" / "cut short.zvd";
  fs::create_directories(chosen.parent_path());
  std::ofstream(chosen, std::ios::binary) << cut;
  prompts.boxes.clear();
  prompts.fileAnswer = QString::fromStdString(chosen.string());
  Action(main, "mnuOpen")->trigger();
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(
      prompts.boxes[0].text,
      QStringLiteral("Input past end of file error opening or reading cut short.zvd\n   Stopped at line "
                     "171, field 1: Trace element selection (main window); nothing after it was read.\n"
                     "   Check all input values for correctness"));
  EXPECT_EQ(ReadFile(working), cut);
  main.close();
}

// The program's run engine, halted once `passes` passes have equilibrated.
struct PassesEngine : CoreEngine {
  int passes = 0;
  void ZVControl(Model& m) override {
    RunServices services = DefaultRunServices();
    const auto equilibrate = services.Equilibrate;
    services.Equilibrate = [this, equilibrate](Model& model) {
      equilibrate(model);
      if (model.run.Iteration >= passes) model.flags.AbortRun = true;
    };
    zelvane::ZVControl(m, services);
  }
};

// The advice followed through the windows on the case cut after its 196th
// line, inside the Mass D coefficients: F(liq) for drip corrected in its
// dialog, File - Save, Find Init. Eq. and Start. The passes run with no
// failed step (each reported "Subscript out of range error in subroutine
// MassDiffusion."), and nothing but the saved file was written over.
TEST(SetupReadInPart, RecoveredThroughTheWindowsTheRunHasNoFailedStep) {
  const std::vector<std::string> lines = CrLfLines(ReadFile(kCase));
  const std::string cut = CrLfText({lines.begin(), lines.begin() + 196});
  zelvane::testing::ProgramFolder folder("read-in-part-recovered");
  const fs::path working = folder.path / "ZVsetup.zvd";
  std::ofstream(working, std::ios::binary) << cut;

  RecordingPrompts prompts;
  PassesEngine engine;
  engine.passes = 2;
  Program program(folder.path, &prompts, &engine);
  ASSERT_TRUE(program.Start());
  ASSERT_FALSE(prompts.boxes.empty());
  EXPECT_TRUE(
      prompts.boxes[0].text.startsWith("Input past end of file error opening or reading ZVsetup.zvd"));
  QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
  MainWindow& main = program.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

  MiscForm& misc = program.miscForm();
  misc.show();
  NumericField* drip = misc.Box(13);
  drip->setFocus();
  drip->selectAll();
  QTest::keyClicks(drip, QStringLiteral("0.9"));
  ASSERT_TRUE(drip->CommitEdit());  // the box's check, as leaving it runs it
  QApplication::processEvents();
  prompts.boxes.clear();
  QTest::mouseClick(misc.OkButton(), Qt::LeftButton);
  EXPECT_EQ(program.model().fields.MiscForm.tbInput(13).Text(), "0.90");
  EXPECT_EQ(ReadFile(working), cut);  // the dialog's OK does not write a setup read in part
  Action(main, "mnuSave")->trigger();
  EXPECT_TRUE(prompts.boxes.empty());
  const std::string saved = ReadFile(working);
  EXPECT_EQ(CrLfLines(saved).size(), 187u + 2u * 20u);

  QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("cmdFindInitial")), Qt::LeftButton);
  QTest::mouseClick(main.findChild<QPushButton*>(QStringLiteral("CmdStart")), Qt::LeftButton);
  const Model& m = program.model();
  EXPECT_EQ(m.run.Iteration, 2);
  const std::string log = ReadFile(folder.path / "ZVlog.txt");
  EXPECT_EQ(zelvane::testing::Numbers(log, "Begin iteration: "), (std::vector<int>{1, 2}));
  EXPECT_EQ(log.find("error in subroutine"), std::string::npos) << log;
  EXPECT_EQ(log.find("Itr: "), std::string::npos) << log;
  EXPECT_EQ(ReadFile(working), saved);
  main.close();
}

}  // namespace
}  // namespace zelvane::ui
