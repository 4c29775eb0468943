// The program as a new user meets it, end to end, in a real X server: the
// real windows and the real model (the program's own run engine) from a
// fresh program folder, driven by clicks and keys. The database window's OK;
// Setup Bulk before any other dialog (a 20-node basaltic column); the
// excluded phases; no thermal farfield (Setup Misc); the infiltrant;
// Infiltration; Find Init. Eq.; Start with a snapshot asked for and Halt
// after several saved iterations; node 10 in the node viewer's liquid view;
// Show Movie; iteration 3 loaded again; Save As; File > Quit; a second start
// on the same folder and Open of the saved file. The event log (window and
// file) holds no error line.
//
// Message boxes and file choosers go through RecordingPrompts. Given a
// folder as its argument, the test saves the main window at the first start
// ("first-start.png"), after Find Init. Eq. ("after-find-initial.png"),
// after the run ("main-window.png"), after Show Movie ("after-movie.png"),
// the node viewer ("node-viewer.png"), and the setup dialogs as they are
// filled in, before their OK ("setup-bulk.png", "setup-misc.png",
// "setup-infiltrant.png"), or as Setup Compaction and Setup Inflation show
// them, looked at and closed ("setup-compaction.png",
// "setup-inflation.png") there; the second test saves the main window after
// File > Open following a run ("after-open.png") and the event-log window
// after a Start that computed its own initial state
// ("event-log-after-start.png").
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "recording_prompts.h"
#include "support/file_text.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/bulk_form.h"
#include "ui/dialogs/compact_form.h"
#include "ui/dialogs/infiltrant_form.h"
#include "ui/dialogs/inflation_form.h"
#include "ui/dialogs/misc_form.h"
#include "ui/dialogs/setup_dialogs.h"
#include "ui/dialogs/view_node_form.h"
#include "ui/mainwindow/program.h"
#include "xvfb/xvfb_main.h"

namespace zelvane::ui {
namespace {

namespace fs = std::filesystem;
using testing::RecordingPrompts;

std::string g_pngFolder;

// The basalt the minimiser's own tests equilibrate (wt%, SiO2 .. S), as a
// user types it.
const char* const kBasaltTyped[15] = {"49.5", "1.5", "15.5", "1.2",  "0.05", "8.5", "0.17", "8.0",
                                      "11.0", "2.6", "0.3",  "0.15", "0.2",  "0",   "0"};
constexpr int kNodes = 20;
// The column's end temperatures (C), within the range where the minimiser's
// cold starts converge (1323 to 1523 K): below the basalt's liquidus, so
// that the column holds crystals.
constexpr double kTopC = 1150.0, kBottomC = 1200.0;
const QString kTopText = QStringLiteral("1150"), kBottomText = QStringLiteral("1200");
constexpr double kKelvin = 273.15;
// Halt once this many iterations after iteration 0 are saved.
constexpr int kSavedBeforeHalt = 5;

using zelvane::testing::EventLogErrorLines;
using zelvane::testing::Numbers;
using zelvane::testing::ReadFile;

std::vector<int> Range(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

// The lines of a file with CR LF ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> v;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      v.push_back(text.substr(at));
      break;
    }
    v.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return v;
}

template <class T>
T* Child(QWidget* window, const char* name) {
  auto* w = window->findChild<T*>(QString::fromUtf8(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

QAction* Action(QWidget* window, const char* name) { return Child<QAction>(window, name); }

void Click(QWidget* window, const char* button) {
  auto* b = Child<QPushButton>(window, button);
  ASSERT_NE(b, nullptr);
  ASSERT_TRUE(b->isVisible() && b->isEnabled()) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

// A click on the indicator of a check box or option button.
void ClickIndicator(QAbstractButton* b) {
  ASSERT_NE(b, nullptr);
  QStyleOptionButton opt;
  opt.initFrom(b);
  const bool radio = qobject_cast<QRadioButton*>(b) != nullptr;
  const QRect r = b->style()->subElementRect(
      radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &opt, b);
  QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, r.isValid() ? r.center() : QPoint(6, b->height() / 2));
}

// Types into a box as a user does: the box takes the focus (and selects its
// text), the text replaces it, and `leave` (Enter or Tab) runs its check.
void Type(QLineEdit* box, const QString& text, Qt::Key leave) {
  ASSERT_NE(box, nullptr);
  box->setFocus(Qt::TabFocusReason);
  QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(box, text);
  QTest::keyClick(box, leave);
}

QString Messages(const RecordingPrompts& p) {
  QString s;
  for (const auto& b : p.boxes) s += b.text + " | ";
  return s;
}

void SavePng(QWidget* w, const char* name) {
  if (g_pngFolder.empty()) return;
  fs::create_directories(g_pngFolder);
  QTest::qWait(300);
  EXPECT_TRUE(w->grab().save(QString::fromStdString((fs::path(g_pngFolder) / name).string())));
}

class WalkthroughTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("zelvane-walkthrough-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Starts the program on the folder (its own run engine) and clicks the
  // database window's OK.
  std::unique_ptr<Program> StartProgram(RecordingPrompts& prompts) {
    auto program = std::make_unique<Program>(folder_, &prompts);
    program->Start();
    DatabaseWindow* db = program->databaseWindow();
    EXPECT_NE(db, nullptr);
    if (!db) return program;
    EXPECT_TRUE(QTest::qWaitForWindowExposed(db));
    EXPECT_TRUE(db->OkButton()->isEnabled());
    QTest::mouseClick(db->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&program->mainWindow()));
    return program;
  }

  fs::path folder_;
};

TEST_F(WalkthroughTest, SetUpRunHaltViewReplayReloadSaveQuitAndOpen) {
  RecordingPrompts prompts;
  prompts.defaultAnswer = false;  // a question the script does not expect is answered No
  std::unique_ptr<Program> program = StartProgram(prompts);
  ASSERT_FALSE(HasFailure());
  MainWindow& main = program->mainWindow();
  Model& m = program->model();
  ASSERT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString();  // no setup file yet
  prompts.boxes.clear();
  // The first start: the default setup's labels ("Displace", "Local").
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblMixing"))->text(), QStringLiteral("Displace"));
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblSettling"))->text(), QStringLiteral("Local"));
  SavePng(&main, "first-start.png");

  // --- Setup Bulk, the first dialog: 20 nodes 10 cm apart, basalt in node 1 made uniform, a
  // uniform gradient from kBottomC at the bottom to kTopC at the top.
  Action(&main, "mnuSetupBulk")->trigger();
  BulkForm& bulk = program->bulkDialogs().Bulk();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bulk));
  bulk.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&bulk));
  // Setup Bulk reads the working setup file again: there is none yet, so
  // the default setup is read as at the start.
  ASSERT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString();
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("The file 'ZVsetup.zvd' cannot be found....")));
  prompts.boxes.clear();
  Type(bulk.Inputs().Box(1), QString::number(kNodes), Qt::Key_Return);
  EXPECT_EQ(m.col.NumNodes, kNodes);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("You are changing the number of nodes...")));
  Type(bulk.Inputs().Box(2), QStringLiteral("2"), Qt::Key_Return);
  Type(bulk.Inputs().Box(3), kTopText, Qt::Key_Return);
  Type(bulk.Inputs().Box(4), kBottomText, Qt::Key_Return);
  Type(bulk.Inputs().Box(5), QStringLiteral("1000"), Qt::Key_Return);
  for (int i = 1; i <= 15; ++i)
    Type(bulk.Oxides().Box(i), QString::fromUtf8(kBasaltTyped[i - 1]), Qt::Key_Return);
  for (int k = 1; k <= 40; ++k) Type(bulk.Traces().Box(k), QStringLiteral("1"), Qt::Key_Return);
  EXPECT_EQ(bulk.Total()->text(), QStringLiteral("98.67"));
  Click(&bulk, "cmdUniformBulk");
  Click(&bulk, "cmdUniformT");
  EXPECT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString();
  EXPECT_DOUBLE_EQ(m.col.InputBulkOxide(kNodes, 1), 49.5);
  EXPECT_DOUBLE_EQ(m.col.InputBulkOxide(7, 8), 8.0);
  EXPECT_DOUBLE_EQ(m.col.TraceBulkInit(13, 40), 1.0);
  EXPECT_NEAR(m.col.InitialTemperature(1), kBottomC + kKelvin, 1e-9);
  EXPECT_NEAR(m.col.InitialTemperature(11), kBottomC + kKelvin + (kTopC - kBottomC) / 19 * 10, 1e-9);
  EXPECT_NEAR(m.col.InitialTemperature(kNodes), kTopC + kKelvin, 1e-9);
  SavePng(&bulk, "setup-bulk.png");
  Click(&bulk, "cmdOK");
  EXPECT_FALSE(bulk.isVisible()) << Messages(prompts).toStdString();
  // OK sizes the column again; the end temperatures stay as typed.
  EXPECT_NEAR(m.col.InitialTemperature(1), kBottomC + kKelvin, 1e-9);
  EXPECT_NEAR(m.col.InitialTemperature(kNodes), kTopC + kKelvin, 1e-9);
  EXPECT_NEAR(m.col.Temperature(kNodes), kTopC + kKelvin, 1e-9);
  EXPECT_EQ(bulk.Status()->Text(), QString::fromUtf8(kBulkDataSaved));
  EXPECT_TRUE(fs::exists(folder_ / "ZVsetup.zvd"));
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblSteps"))->text(), QStringLiteral("20"));
  prompts.boxes.clear();

  // --- Excluded Phases, looked at and left as a first start has them: the
  // always excluded two greyed, the second liquid checked; OK.
  Action(&main, "mnuExcludedPhases")->trigger();
  ExcludeDialog& exclude = program->setupDialogs().Exclude();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&exclude));
  EXPECT_EQ(exclude.Check(8)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(exclude.Check(9)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(exclude.Check(38)->checkState(), Qt::Checked);
  EXPECT_TRUE(exclude.Check(38)->isEnabled());
  QTest::mouseClick(exclude.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(exclude.isVisible());
  for (int p = 1; p <= kNumPhases; ++p)
    EXPECT_EQ(m.settings.thermo.Excluded(p), p == 8 || p == 9 || p == 38) << p;

  // --- Setup Misc, as the driver's column tests run: an allowable entropy
  // error of 50 J/C and no thermal farfield (the column's end temperatures
  // then come from the bulk dialog alone). OK is the dialog's default
  // button, so the boxes are left with Tab.
  Action(&main, "mnuSetupMisc")->trigger();
  MiscForm& misc = program->miscForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&misc));
  misc.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&misc));
  Type(misc.Box(8), QStringLiteral("50"), Qt::Key_Tab);
  Type(misc.Box(14), QStringLiteral("0"), Qt::Key_Tab);
  QTRY_COMPARE(prompts.boxes.size(), 1u);  // the farfield note follows the check
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("Farfield thickness set to 0 ...")));
  EXPECT_FALSE(misc.Box(15)->isEnabled());
  SavePng(&misc, "setup-misc.png");
  QTest::mouseClick(misc.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(misc.isVisible());
  EXPECT_DOUBLE_EQ(std::stod(m.fields.MiscForm.tbInput(8).Text()), 50.0);
  EXPECT_DOUBLE_EQ(std::stod(m.fields.MiscForm.tbInput(14).Text()), 0.0);
  EXPECT_TRUE(fs::exists(folder_ / "ZVsetup.zvd"));
  prompts.boxes.clear();

  // --- Setup Infiltrant: the listed composition (the same basalt) at the
  // bottom temperature, 0.00864 cm/day; Find Infiltrant Properties; OK. OK
  // is the dialog's default button, so the boxes are left with Tab.
  Action(&main, "mnuSetupInfiltrant")->trigger();
  InfiltrantForm& infiltrant = program->bulkDialogs().Infiltrant();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&infiltrant));
  infiltrant.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&infiltrant));
  ClickIndicator(infiltrant.UseListed());
  EXPECT_TRUE(infiltrant.UseListed()->isChecked());
  EXPECT_FALSE(infiltrant.UseFirstLiq()->isChecked());
  Type(infiltrant.Flux().Box(0), QStringLiteral("0.00864"), Qt::Key_Tab);
  Type(infiltrant.Temperature().Box(0), kBottomText, Qt::Key_Tab);
  for (int i = 1; i <= 15; ++i)
    Type(infiltrant.Oxides().Box(i), QString::fromUtf8(kBasaltTyped[i - 1]), Qt::Key_Tab);
  EXPECT_TRUE(infiltrant.isVisible());
  EXPECT_NEAR(m.settings.infiltration.FluxRate, 1e-7, 1e-15);
  EXPECT_NEAR(m.settings.infiltration.TInfiltrant, kBottomC + kKelvin, 1e-9);
  Click(&infiltrant, "cmdFindProperties");
  EXPECT_GT(m.settings.infiltration.InfilEntropy, 0.0);
  EXPECT_GT(m.settings.infiltration.RhoInfiltrant, 0.0);
  EXPECT_FALSE(infiltrant.Density()->text().isEmpty());
  SavePng(&infiltrant, "setup-infiltrant.png");
  Click(&infiltrant, "cmdOK");
  EXPECT_FALSE(infiltrant.isVisible());
  EXPECT_TRUE(prompts.boxes.empty()) << Messages(prompts).toStdString();

  // --- Setup Compaction and Setup Inflation, looked at and closed without OK.
  Action(&main, "mnuSetupCompaction")->trigger();
  CompactForm& compaction = program->compactForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&compaction));
  SavePng(&compaction, "setup-compaction.png");
  compaction.close();
  Action(&main, "mnuInflation")->trigger();
  InflationForm& inflation = program->bulkDialogs().Inflation();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&inflation));
  SavePng(&inflation, "setup-inflation.png");
  inflation.close();
  EXPECT_FALSE(compaction.isVisible());
  EXPECT_FALSE(inflation.isVisible());
  EXPECT_TRUE(prompts.boxes.empty()) << Messages(prompts).toStdString();

  // --- Infiltration as the run constraint.
  auto* infiltrate = Child<QRadioButton>(&main, "optionInfiltrate");
  ClickIndicator(infiltrate);
  EXPECT_TRUE(infiltrate->isChecked());
  EXPECT_TRUE(m.fields.MainForm.optionInfiltrate);
  EXPECT_FALSE(m.fields.MainForm.optionCompact);

  // --- Find Init. Eq.: iteration 0 is saved.
  prompts.boxes.clear();
  Click(&main, "cmdFindInitial");
  ASSERT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString() << ReadFile(folder_ / "ZVlog.txt");
  ASSERT_EQ(prompts.boxes[0].text, QStringLiteral("Initial assemblage found successfully!"))
      << Messages(prompts).toStdString();
  EXPECT_FALSE(m.run.NeedInitial);
  EXPECT_EQ(Numbers(ReadFile(folder_ / "ZVoutput.txt"), "Iteration: "), (std::vector<int>{0}));
  prompts.boxes.clear();
  SavePng(&main, "after-find-initial.png");

  // --- Start; during the run: Take snap shot answered Yes in iteration 2,
  // Halt once five iterations after iteration 0 are saved.
  int snapshotIteration = 0;
  int haltIteration = 0;
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, &main, [&] {
    if (program->busy().Current() != Calculation::Run) return;
    // While the run goes on, the commands that would start another are locked.
    EXPECT_FALSE(Child<QPushButton>(&main, "CmdStart")->isEnabled());
    if (snapshotIteration == 0 && m.run.Iteration >= 2) {
      snapshotIteration = m.run.Iteration;
      prompts.answers.push_back(true);
      Click(&main, "cmdSnapShot");
    }
    if (haltIteration == 0 && m.run.Iteration > kSavedBeforeHalt + 1) {
      haltIteration = m.run.Iteration;
      watcher.stop();
      Click(&main, "cmdHalt");
    }
  });
  watcher.start();
  Click(&main, "CmdStart");
  watcher.stop();
  ASSERT_GT(haltIteration, 0) << Messages(prompts).toStdString() << "\n" << ReadFile(folder_ / "ZVlog.txt");
  EXPECT_FALSE(program->busy().Busy());
  EXPECT_EQ(main.findChild<QLineEdit*>(QStringLiteral("txtbxStatus"))->text(),
            QStringLiteral("Calculation Aborted."));
  ASSERT_GE(prompts.boxes.size(), 2u) << Messages(prompts).toStdString();
  EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("yesno"));
  EXPECT_EQ(prompts.boxes[1].text,
            QStringLiteral("Snapshot will be saved as file: %1.tab").arg(snapshotIteration));
  EXPECT_TRUE(prompts.answers.empty());
  const int runIterations = m.run.Iteration;
  EXPECT_GE(runIterations, haltIteration);
  EXPECT_EQ(Numbers(ReadFile(folder_ / "ZVlog.txt"), "Begin iteration: "), Range(1, runIterations));
  const std::vector<int> blocks = Numbers(ReadFile(folder_ / "ZVoutput.txt"), "Iteration: ");
  ASSERT_GE(blocks.size(), static_cast<std::size_t>(kSavedBeforeHalt + 1));
  EXPECT_EQ(std::vector<int>(blocks.begin(), blocks.begin() + kSavedBeforeHalt + 1),
            Range(0, kSavedBeforeHalt));

  // Neither the event-log window nor "ZVlog.txt" holds an error line.
  EXPECT_EQ(EventLogErrorLines(program->host().EventLogText()), "");
  EXPECT_EQ(EventLogErrorLines(ReadFile(folder_ / "ZVlog.txt")), "");

  // The snapshot: a header line and one line per node.
  const fs::path snapshot = folder_ / (std::to_string(snapshotIteration) + ".tab");
  ASSERT_TRUE(fs::exists(snapshot));
  const std::vector<std::string> table = Lines(ReadFile(snapshot));
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kNodes + 1));
  EXPECT_EQ(table[0].rfind("Node", 0), 0u) << table[0];
  EXPECT_NE(table[0].find("P(bar)"), std::string::npos) << table[0];
  for (int n = 1; n <= kNodes; ++n) {
    std::istringstream line(table[static_cast<std::size_t>(n)]);
    int node = 0;
    line >> node;
    EXPECT_EQ(node, n) << table[static_cast<std::size_t>(n)];
  }

  // The graphs show the column after the run; the second and third panes
  // are switched to the temperature and the liquid fraction by typing into
  // their selectors.
  for (int n = 1; n <= kNodes; ++n) EXPECT_GT(m.col.Temperature(n), 1273.0) << n;
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  const std::pair<int, QString> selections[] = {{2, QStringLiteral("Temperature")},
                                                {3, QStringLiteral("Liquid Fraction")}};
  for (const auto& [pane, graph] : selections) {
    QComboBox* select = main.Graphs()->GraphSelect(pane);
    select->setFocus(Qt::TabFocusReason);
    QTest::keyClick(select, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(select, graph);
    QTest::keyClick(select, Qt::Key_Tab);
    EXPECT_EQ(m.fields.MainForm.GraphSelect(pane).Text(), graph.toStdString());
  }
  if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
  SavePng(&main, "main-window.png");
  prompts.boxes.clear();

  // --- View Node: node 10 in the liquid view.
  Action(&main, "mnuViewNode")->trigger();
  ViewNodeForm& viewer = program->viewNodeForm();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
  viewer.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&viewer));
  Type(viewer.Misc(0), QStringLiteral("10"), Qt::Key_Return);
  EXPECT_EQ(m.fields.ViewNodeForm.ViewedNode, 10);
  ClickIndicator(viewer.ViewButton(NodeView::Liquid));
  EXPECT_TRUE(viewer.ViewButton(NodeView::Liquid)->isChecked());
  EXPECT_EQ(viewer.editor().view, NodeView::Liquid);
  EXPECT_EQ(viewer.Misc(0)->text().trimmed(), QStringLiteral("10"));
  EXPECT_TRUE(prompts.boxes.empty()) << Messages(prompts).toStdString();
  SavePng(&viewer, "node-viewer.png");
  Click(&viewer, "cmdOK");
  EXPECT_FALSE(viewer.isVisible());

  // --- Show Movie to its end: every stored block is shown in turn, and the
  // reader's search past the last one ends the replay with its message.
  Click(&main, "cmdShowMovie");
  EXPECT_FALSE(program->busy().Busy());
  ASSERT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString();
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("Iteration not found!\nLast iteration is: %1").arg(blocks.back()));
  EXPECT_EQ(main.findChild<QLabel*>(QStringLiteral("lblIteration"))->text(), QString::number(blocks.back()));
  EXPECT_EQ(m.run.Iteration, blocks.back());  // the block on screen is the one in memory
  EXPECT_TRUE(Child<QPushButton>(&main, "CmdStart")->isEnabled());
  prompts.boxes.clear();
  SavePng(&main, "after-movie.png");

  // --- Load iteration 3, answered Yes: the output file ends with block 3.
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  prompts.answers.push_back(true);
  Type(Child<QLineEdit>(&main, "txtbxLoadIteration"), QStringLiteral("3"), Qt::Key_Return);
  EXPECT_TRUE(prompts.answers.empty());
  ASSERT_FALSE(prompts.boxes.empty());
  EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("yesno"));
  EXPECT_EQ(m.run.Iteration, 3);
  EXPECT_EQ(Numbers(ReadFile(folder_ / "ZVoutput.txt"), "Iteration: "), Range(0, 3));
  EXPECT_TRUE(Child<QPushButton>(&main, "CmdStart")->isEnabled());
  prompts.boxes.clear();

  // --- Save As "basalt.zvd": a copy of the working setup file as saved.
  prompts.fileAnswer = QString::fromStdString((folder_ / "basalt.zvd").string());
  Action(&main, "mnuSaveAs")->trigger();
  ASSERT_EQ(prompts.choosers.size(), 1u);
  EXPECT_EQ(prompts.choosers[0].kind, QStringLiteral("save"));
  ASSERT_TRUE(fs::exists(folder_ / "basalt.zvd"));
  const std::string saved = ReadFile(folder_ / "ZVsetup.zvd");
  EXPECT_FALSE(saved.empty());
  EXPECT_EQ(ReadFile(folder_ / "basalt.zvd"), saved);
  EXPECT_TRUE(prompts.boxes.empty()) << Messages(prompts).toStdString();

  // --- File > Quit ends the event loop with 0 and saves nothing.
  QTimer::singleShot(0, &main, [&main] { main.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(program->ShutDown());
  EXPECT_FALSE(main.isVisible());
  program.reset();
  EXPECT_EQ(ReadFile(folder_ / "basalt.zvd"), saved);
  EXPECT_EQ(ReadFile(folder_ / "ZVsetup.zvd"), saved);
  EXPECT_EQ(Numbers(ReadFile(folder_ / "ZVoutput.txt"), "Iteration: "), Range(0, 3));

  // --- A second start on the same folder, then Open "basalt.zvd".
  RecordingPrompts prompts2;
  std::unique_ptr<Program> second = StartProgram(prompts2);
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(prompts2.boxes.empty()) << Messages(prompts2).toStdString();
  MainWindow& main2 = second->mainWindow();
  prompts2.fileAnswer = QString::fromStdString((folder_ / "basalt.zvd").string());
  Action(&main2, "mnuOpen")->trigger();
  ASSERT_EQ(prompts2.choosers.size(), 1u);
  EXPECT_EQ(prompts2.choosers[0].kind, QStringLiteral("open"));
  EXPECT_TRUE(prompts2.boxes.empty()) << Messages(prompts2).toStdString();
  EXPECT_EQ(main2.windowTitle(), QStringLiteral("Zelvane [basalt.zvd]"));

  // The bulk dialog shows the saved column: 20 nodes of the basalt, which
  // the setup reader scales to 100 wt% (the typed oxides sum to 98.67).
  Action(&main2, "mnuSetupBulk")->trigger();
  BulkForm& bulk2 = second->bulkDialogs().Bulk();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bulk2));
  EXPECT_TRUE(prompts2.boxes.empty()) << Messages(prompts2).toStdString();
  EXPECT_EQ(second->model().col.NumNodes, kNodes);
  EXPECT_EQ(bulk2.Inputs().Box(1)->text().trimmed(), QStringLiteral("20"));
  EXPECT_EQ(bulk2.Oxides().Box(1)->text(), QStringLiteral("50.167"));  // 49.5 / 0.9867
  EXPECT_EQ(bulk2.Oxides().Box(8)->text(), QStringLiteral("8.108"));   // 8.0 / 0.9867
  EXPECT_EQ(bulk2.Total()->text(), QStringLiteral("100.00"));
  for (int n : {1, 10, kNodes}) {
    EXPECT_NEAR(second->model().col.InputBulkOxide(n, 1), 49.5 / 0.9867, 1e-5) << n;
    EXPECT_NEAR(second->model().col.InputBulkOxide(n, 10), 2.6 / 0.9867, 1e-5) << n;
    EXPECT_DOUBLE_EQ(second->model().col.TraceBulkInit(n, 17), 1.0) << n;
  }
  EXPECT_NEAR(second->model().col.InitialTemperature(1), kBottomC + kKelvin, 1e-6);
  EXPECT_NEAR(second->model().col.InitialTemperature(kNodes), kTopC + kKelvin, 1e-6);
  EXPECT_EQ(second->mainWindow().findChild<QLabel*>(QStringLiteral("lblSteps"))->text(),
            QStringLiteral("20"));
  bulk2.hide();

  QTimer::singleShot(0, &main2,
                     [&main2] { main2.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(second->ShutDown());
}

// Halts the run that a click starts once it has begun pass `pass`.
void StartAndHaltInPass(Program& program, MainWindow& main, int pass) {
  QTimer watcher;
  watcher.setInterval(20);
  bool halted = false;
  QObject::connect(&watcher, &QTimer::timeout, &main, [&] {
    if (halted || program.busy().Current() != Calculation::Run || program.model().run.Iteration < pass)
      return;
    halted = true;
    watcher.stop();
    Click(&main, "cmdHalt");
  });
  watcher.start();
  Click(&main, "CmdStart");
  watcher.stop();
  EXPECT_TRUE(halted);
  EXPECT_EQ(main.findChild<QLineEdit*>(QStringLiteral("txtbxStatus"))->text(),
            QStringLiteral("Calculation Aborted."));
}

// The example column of README: after Find Init. Eq. and a run halted in
// pass 3, File > Open of the example shows the run labels of a fresh
// column, as at start-up; after a reload and a second Open, Start computes
// its own initial state, which starts "ZVlog.txt" afresh, and the event-log
// window shows what the new log holds, not the first run's passes. Given a
// folder, the test saves the main window after the Open ("after-open.png")
// and the event-log window after the second run
// ("event-log-after-start.png") there.
TEST_F(WalkthroughTest, OpenAfterARunAndTheEventLogOfStartsOwnInitialState) {
  RecordingPrompts prompts;
  std::unique_ptr<Program> program = StartProgram(prompts);
  ASSERT_FALSE(HasFailure());
  MainWindow& main = program->mainWindow();
  Model& m = program->model();
  const QString example = QString::fromStdString((fs::path(ZELVANE_EXAMPLES) / "basalt-column.zvd").string());
  auto open = [&] {
    prompts.boxes.clear();
    prompts.fileAnswer = example;
    Action(&main, "mnuOpen")->trigger();
    EXPECT_TRUE(prompts.boxes.empty()) << Messages(prompts).toStdString();
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Zelvane [basalt-column.zvd]"));
  };
  auto label = [&](const char* name) { return Child<QLabel>(&main, name)->text(); };
  open();
  const QStringList startUp = {label("lblTStepLabel"), label("lblTimeStep"), label("lblTTimeLable"),
                               label("lblTotalTime"),  label("lblPileTop"),  label("lblTopNode"),
                               label("lblIteration")};
  EXPECT_EQ(startUp,
            (QStringList{"Time step (days):", "0.0000", "Total time (days):", "0.0000", "0.00", "0", "0"}));

  Click(&main, "cmdFindInitial");
  ASSERT_EQ(prompts.boxes.size(), 1u) << Messages(prompts).toStdString();
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Initial assemblage found successfully!"));
  StartAndHaltInPass(*program, main, 3);
  ASSERT_GE(m.run.Iteration, 3);
  EXPECT_NE(label("lblTotalTime"), QStringLiteral("0.0000"));
  EXPECT_NE(label("lblTimeStep"), QStringLiteral("0.0000"));
  EXPECT_NE(label("lblPileTop"), QStringLiteral("0.00"));
  EXPECT_NE(program->host().EventLogText().find("Begin iteration: 3"), std::string::npos);

  // File > Open: the labels of a fresh column, as at start-up.
  open();
  EXPECT_EQ(
      (QStringList{label("lblTStepLabel"), label("lblTimeStep"), label("lblTTimeLable"),
                   label("lblTotalTime"), label("lblPileTop"), label("lblTopNode"), label("lblIteration")}),
      startUp);
  EXPECT_EQ(label("lblSteps"), QStringLiteral("20"));
  SavePng(&main, "after-open.png");

  // Iteration 2 of the first run loaded again makes a start possible; File >
  // Open once more, and Start on the opened column computes its initial
  // state and starts the log afresh: the window shows what the file then
  // holds, and the passes of this run after it, not the first run's passes.
  main.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  prompts.answers.push_back(true);
  Type(Child<QLineEdit>(&main, "txtbxLoadIteration"), QStringLiteral("2"), Qt::Key_Return);
  EXPECT_EQ(m.run.Iteration, 2);
  EXPECT_TRUE(Child<QPushButton>(&main, "CmdStart")->isEnabled());
  open();
  EXPECT_TRUE(m.run.NeedInitial);
  prompts.boxes.clear();
  StartAndHaltInPass(*program, main, 1);
  const std::string file = ReadFile(folder_ / "ZVlog.txt");
  const std::size_t firstPass = file.find("Begin iteration:  1 \r\n");
  ASSERT_NE(firstPass, std::string::npos) << file;
  const std::string window = program->host().EventLogText();
  EXPECT_EQ(window.rfind(file.substr(0, firstPass) + "\r\nBegin iteration: 1", 0), 0u) << window;
  EXPECT_EQ(window.find("Begin iteration: 3"), std::string::npos) << window;
  ViewErrorsForm& events = program->viewErrorsForm();
  events.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&events));
  EXPECT_EQ(events.rtErrors()->toPlainText(), ShownText(window));
  SavePng(&events, "event-log-after-start.png");
  events.hide();

  QTimer::singleShot(0, &main, [&main] { main.findChild<QAction*>(QStringLiteral("mnuQuit"))->trigger(); });
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_TRUE(program->ShutDown());
}

}  // namespace
}  // namespace zelvane::ui

int main(int argc, char** argv) {
  return zelvane::ui::testing::RunWindowTests(argc, argv, zelvane::ui::g_pngFolder);
}
