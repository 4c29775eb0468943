// The whole program started in-process in a real X server: an empty program
// folder, the missing setup file, the database window, OK, the main window
// with the default four nodes (saved as a PNG to look at), and File > Quit
// ending the event loop with code 0.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "recording_prompts.h"
#include "ui/mainwindow/program.h"
#include "xvfb/xvfb_main.h"

namespace zelvane::ui {
namespace {

// Path of the main window's picture; the other two pictures add a suffix to it, so "a.png" also
// gives "a.png.database.png" and "a.png.event-log.png". While it is empty, no picture is saved.
std::string g_png;

TEST(ProgramStartup, EmptyFolderDatabaseWindowMainWindowQuit) {
  // The process id keeps test processes running at the same time out of each other's folders; a
  // folder left by an earlier process with the same id is cleared next, so the setup file is sure
  // to be missing.
  const auto folder =
      std::filesystem::temp_directory_path() / ("zelvane-startup-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);

  testing::RecordingPrompts prompts;
  // Both flags start false, so the checks below also fail if no message ever comes up.
  bool mainHiddenDuringMessage = false;
  bool databaseShownDuringMessage = false;
  Program program(folder, &prompts);
  // Set after the program exists, because the lambda reads its windows, and before Start(), during
  // which the message appears.
  prompts.onBox = [&](const testing::RecordingPrompts::Box&) {
    mainHiddenDuringMessage = !program.mainWindow().isVisible();
    databaseShownDuringMessage = program.databaseWindow() && program.databaseWindow()->isVisible();
  };
  ASSERT_TRUE(program.Start());

  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral(
                "The file 'ZVsetup.zvd' cannot be found....\n   Check all input values for correctness!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(mainHiddenDuringMessage);
  EXPECT_TRUE(databaseShownDuringMessage);

  DatabaseWindow* db = program.databaseWindow();
  ASSERT_NE(db, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(db));
  EXPECT_EQ(db->findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Version 7.03"));
  ASSERT_TRUE(db->OkButton()->isEnabled());
  EXPECT_FALSE(program.mainWindow().isVisible());
  if (!g_png.empty()) db->grab().save(QString::fromStdString(g_png + ".database.png"));

  QTest::mouseClick(db->OkButton(), Qt::LeftButton);
  MainWindow& main = program.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // The window may go away only after further events, so this polls instead of checking once; `db`
  // must not be used from here on.
  QTRY_VERIFY(program.databaseWindow() == nullptr);
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblSteps"))->text(), QStringLiteral("4"));
  EXPECT_EQ(program.model().col.NumNodes, 4);
  EXPECT_EQ(main.windowTitle(), QStringLiteral(" Zelvane"));
  QTest::qWait(200);
  if (!g_png.empty()) {
    ASSERT_TRUE(main.grab().save(QString::fromStdString(g_png)));
  }

  // The event log window with a few lines of a run.
  {
    // The inner scope closes the stream, so the text is on disk before the menu action opens the
    // window; binary mode keeps each CR LF as written.
    std::ofstream log(folder / "ZVlog.txt", std::ios::binary);
    log << "Begin iteration:  1 \r\nBegin iteration:  2 \r\nUnable to find equilibrium assemblage at node "
           "7\r\n"
           "Interpolating probelm node: 7\r\nBegin iteration:  3 \r\n";
  }
  main.findChild<QAction*>(QStringLiteral("mnuViewErrors"))->trigger();
  ViewErrorsForm& events = program.viewErrorsForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&events));
  program.model().sink.ErrorReport("Calculation Aborted.");
  // The file's last CR LF shows as one "\n", and the reported message follows after another, hence
  // two in a row.
  EXPECT_TRUE(events.rtErrors()->toPlainText().endsWith(
      QStringLiteral("Begin iteration:  3 \n\nCalculation Aborted.")));
  QTest::qWait(200);
  if (!g_png.empty()) {
    ASSERT_TRUE(events.grab().save(QString::fromStdString(g_png + ".event-log.png")));
  }

  // Queued before exec() because exec() blocks: the quit action fires once the loop runs and ends
  // it.
  QTimer::singleShot(0, &main, [&main] { main.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_FALSE(main.isVisible());
  EXPECT_TRUE(program.ShutDown());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvane::ui

int main(int argc, char** argv) {
  return zelvane::ui::testing::RunWindowTests(argc, argv, zelvane::ui::g_png);
}
