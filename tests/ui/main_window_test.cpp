// The main window: captions, tooltips and states, the run constraint, the
// snapshot question, View Node, Help and About, the run commands with a
// stand-in run loop, the busy state and closing during a calculation.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "dialog_fixture.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

// A run engine whose run loop a test writes; files closed are counted.
struct ScriptEngine : RunEngine {
  std::function<void(Model&)> run;
  int closes = 0;
  // Start-up is the real one, so the tests work on a model and forms filled as in the program;
  // only the run loop is replaced.
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override {
    zelvane::InitiallizeForms(m, folder, tablesBuilt);
  }
  void ZVControl(Model& m) override {
    if (run) run(m);
  }
  void CloseFiles(Model&) override { ++closes; }
  // Empty unless a test sets outcome, so by default the engine has nothing to tell and the main
  // window must judge a run by other signs, such as ErrorFlag.
  std::optional<RunOutcome> LastOutcome() const override { return outcome; }
  std::optional<RunOutcome> outcome;  // how the scripted run ended, when it tells
};

// Drives the main window of a started program whose engine is scripted. The base class is built
// before the member engine, so its constructor is handed the address of an object that does not
// exist yet and may do no more than keep it.
class MainWindowTest : public testing::MainWindowShownTest {
 protected:
  MainWindowTest() : MainWindowShownTest(&engine) {}

  // Looks a widget up by object name and class; a name borne by another class counts as missing.
  // ASSERT cannot be used in a function that returns a value, so the failure is recorded with the
  // name and null is returned.
  template <class W>
  W* Find(const char* name) {
    W* w = Main().findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* Button(const char* name) { return Find<QPushButton>(name); }
  QString Label(const char* name) { return Find<QLabel>(name)->text(); }
  QAction* Action(const char* name) { return Find<QAction>(name); }
  // A menu is locked through the action that stands for it in the menu bar, so its state is read
  // there and not from the QMenu.
  QAction* Menu(const char* name) { return Find<QMenu>(name)->menuAction(); }
  // Clicks a radio button or check box on its indicator.
  void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }
  QString Status() { return Find<QLineEdit>("txtbxStatus")->text(); }
  QString Module() { return Find<QLineEdit>("txtbxModuleID")->text(); }

  // The locked controls as one text, for comparing states.
  std::string Locks() {
    // Each control adds its name, a + or a -, and a space, as in "Start+ Halt- ". The expected
    // texts in the tests follow the same order, so a control added here has to be added to them at
    // the same place.
    std::string s;
    auto add = [&s](const char* n, bool b) { s += std::string(n) + (b ? "+ " : "- "); };
    add("Start", Button("CmdStart")->isEnabled());
    add("FindInit", Button("cmdFindInitial")->isEnabled());
    add("Halt", Button("cmdHalt")->isEnabled());
    // isHidden tells whether this widget itself was hidden. isVisible would also be false whenever
    // a window above it is not shown.
    add("SnapVisible", !Button("cmdSnapShot")->isHidden());
    add("LoadIter", Button("cmdLoadLastIteration")->isEnabled());
    add("Movie", Button("cmdShowMovie")->isEnabled());
    add("Frame1Enabled", Find<QGroupBox>("Frame1")->isEnabled());
    add("Frame1Visible", !Find<QGroupBox>("Frame1")->isHidden());
    add("File", Menu("mnuFile")->isEnabled());
    add("Setup", Menu("mnuSetup")->isEnabled());
    add("Excluded", Action("mnuExcludedPhases")->isEnabled());
    add("Options", Menu("mnuOptions")->isEnabled());
    add("Events", Action("mnuViewErrors")->isEnabled());
    add("Node", Action("mnuViewNode")->isEnabled());
    // One mark stands for two controls here: it is + only while both the check box and the radio
    // button are enabled.
    add("Checks",
        Find<QCheckBox>("chkSkipTrace")->isEnabled() && Find<QRadioButton>("optionCompact")->isEnabled());
    return s;
  }

  ScriptEngine engine;
};

// The state with nothing running and Start allowed. The pieces join into one text, and the space
// at the end belongs to it, since Locks() ends with one too.
constexpr const char* kIdle =
    "Start+ FindInit+ Halt- SnapVisible- LoadIter+ Movie+ Frame1Enabled+ Frame1Visible+ File+ Setup+ "
    "Excluded+ "
    "Options+ Events+ Node+ Checks+ ";

TEST_F(MainWindowTest, CaptionsTooltipsAndDesignStates) {
  // A null caption or tooltip is not compared, while an empty one must really be empty. The null
  // entries leave out texts that the table does not fix, such as the caption of lblFluxRate.
  struct Row {
    const char* name;
    const char* caption;
    const char* tooltip;
  };
  // Captions are compared character for character: the & of the shortcut and the spaces before or
  // after a word count, so a caption changed in the window has to be changed here as well.
  const Row rows[] = {
      {"mnuFile", "&File", ""},
      {"mnuOpen", "&Open Setup File...", ""},
      {"mnuSave", "&Save Setup File", ""},
      {"mnuSaveAs", "Save Setup File &As... ", ""},
      {"mnuQuit", "&Quit", ""},
      {"mnuSetup", " &Setup", ""},
      {"mnuSetupBulk", "Setup &Bulk...", ""},
      {"mnuSetupInfiltrant", "Setup &Infiltrant...", ""},
      {"mnuSetupCompaction", "Setup &Compaction...", ""},
      {"mnuInflation", "Setup I&nflation...", ""},
      {"mnuSetupDiffusionCoefs", "Setup &Diffusion Coefs...", ""},
      {"mnuPartitionCoefs", "Setup &Partition Coefficients...", ""},
      {"mnuSetupMisc", "Setup &Misc...", ""},
      {"mnuExcludedPhases", " &Excluded Phases", ""},
      {"mnuOptions", " &Options", ""},
      {"mnuMakeCurrentInitial", "&Set Current State as Initial", ""},
      {"mnuActivtyModels", "Phase &Activity Models...", ""},
      {"mnuViewErrors", " View E&vents", ""},
      {"mnuViewNode", " &View Node", ""},
      {"mnuHelp1", "      &Help", ""},
      {"mnuHelp", "&Help", ""},
      {"mnuAbout", "&About Zelvane", ""},
      {"CmdStart", "&Start", " Starts the calculation. "},
      {"cmdFindInitial", "&Find Init. Eq.",
       " Calculates the initial stable assemblage based on the bulk composition, then saved as 'Iteration "
       "0' "},
      {"cmdHalt", "&Halt", " Aborts the calculation. "},
      {"cmdSnapShot", "&Take snap shot...", "Saves the state of system at end of current iteration"},
      {"cmdShowMovie", "Show &Movie",
       " Shows the result of the last run by reloading succesive iterations. "},
      {"cmdLoadLastIteration", "&Load iteration", "Load an iteration from the past calculation run."},
      {"Frame1", "Load Iteration", "Resets the program to the desired iteration."},
      {"txtbxLoadIteration", "0", " Enter the desired iteration to load "},
      {"Frame2", "Run Constraint", ""},
      {"optionInfiltrate", "&Infiltration", " Liquid infiltrates up from bottom, no compaction "},
      {"optionCompact", "&Compaction", "Bottom closed to mass transport, crystal pile can compact "},
      {"fOptions", "Options", "Options to control or limit program behavior"},
      {"chkConstantT", "Fixed T, not S", ""},
      {"chkSkipFarfield", "Skip Thermal Farfield", ""},
      {"chkSkipGas", "Skip Gas Mass Advection", ""},
      {"chkSkipInterpolate", "Skip Interpolate if Error",
       " Skips the 'interpolation between nodes' correction for those nodes where phase equilbration is not "
       "successful "},
      {"chkTTop", "Float T (top)", " If checked, temperature determined from bulk entropy of top node "},
      {"chkTBottom", "Float T (bottom)",
       " If checked, temperature determined from bulk entropy of bottom node "},
      {"chkSkipVolumeCorrection", "Skip dV Correction",
       " Ignore changes in bulk volume caused by crystallization "},
      {"chkSkipMassDiffusion", "Skip Liquid Mass Diffusion", " Skip mass diffusion calculation "},
      {"chkSkipTrace", "Skip Trace Elements",
       " Skip calculation of trace element distribution between solid and liquid "},
      {"chkPauseOnError", "Show All Errors", " Pause calculation if unable to find equilibrium assemblage "},
      {"chkSkipCompaction", "Skip Solid Mass Advection",
       " Skip calcuation of solid/liquid compaction velocities "},
      {"chkSkipTDiffusion", "Skip T Diffusion", " Skip thermal diffusion calculation "},
      {"chkSkipAdvection", "Skip All Mass Advection", " Skip mass transport of solid and liquid "},
      {"chkSkipEquilibration", "Skip Equilibration",
       " Skip calculation of equilibrium solid/liquid assemblage "},
      {"Label1", "Nodes:", " Number of nodes total lenght is divided into "},
      {"Label2", "Total lenght (m):", " Total length of system "},
      {"Label3", "Flux Rate (cm/day):", " Rate of liquid inflitration up from bottom "},
      {"lblFluxRate", nullptr, "Infiltration flux rate (grayed if infiltration constraint not active)"},
      {"Label4", "Iter./Next save:", " Current iteration being calculated "},
      {"lblIteration", "0", "Current iteration in calculation"},
      {"lblTStepLabel", "Time step (days):", " Current time step length "},
      {"lblTimeStep", "0.0000", "Current calcuated time interval"},
      {"lblTTimeLable", "Total time (days):", " Total time elapsed since start of run "},
      {"lblTotalTime", "0.0000", "Total time elapsed"},
      {"Label9", "Top of pile (m):", " Current location of the top of the crystal pile "},
      {"Label6", "Top of pile (node):", " Node that contains the top of the crystal pile "},
      {"Label12", "Top cool rate:", " Cooling rate from top, nominal C/day "},
      {"lblTopCoolRate", nullptr, "Cooling rate of the top node, C/day"},
      {"Label13", "Bottom cool rate:", " Cooling rate from bottom, nominal C/day "},
      {"lblBottomCoolRate", nullptr, "Cooling rate of the bottom node, C/day"},
      {"Label5", "V(gas) (cm/day):", nullptr},
      {"Label15", "Mixing behavior:", ""},
      {"Label17", "Xtl'n behavior:", ""},
      {"Label19", "Column inflation:", ""},
      {"Label21", "Last pile addition (cm):", ""},
      {"lblLastAddition", "0.00", ""},
      {"PictProgress", nullptr, "Free energy minimization progress"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The search is for a plain QObject because the table mixes actions, which are no widgets,
    // with menus, buttons, labels and boxes. The casts below then find out where that class keeps
    // its caption: a title for menus and group boxes, a text for the others.
    QObject* o = Main().findChild<QObject*>(QString::fromUtf8(r.name));
    ASSERT_NE(o, nullptr);
    QString caption, tooltip;
    if (auto* a = qobject_cast<QAction*>(o)) {
      caption = a->text();
      // Menu items carry no tooltips of their own (Qt derives one from the text).
    } else if (auto* menu = qobject_cast<QMenu*>(o)) {
      caption = menu->title();
    } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
      caption = b->text();
    } else if (auto* g = qobject_cast<QGroupBox*>(o)) {
      caption = g->title();
    } else if (auto* l = qobject_cast<QLabel*>(o)) {
      caption = l->text();
    } else if (auto* e = qobject_cast<QLineEdit*>(o)) {
      caption = e->text();
    }
    // A QMenu is a widget too and has to be left out by name. For actions and menus the tooltip
    // stays empty, which is what their rows expect.
    if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<QMenu*>(o)) tooltip = w->toolTip();
    if (r.caption) {
      EXPECT_EQ(caption, QString::fromUtf8(r.caption));
    }
    if (r.tooltip) {
      EXPECT_EQ(tooltip, QString::fromUtf8(r.tooltip));
    }
  }
  EXPECT_EQ(Locks(), kIdle);
  EXPECT_TRUE(Button("cmdSnapShot")->isHidden());
  EXPECT_EQ(Find<QCheckBox>("chkSkipInterpolate")->checkState(), Qt::Checked);
  EXPECT_EQ(Find<QCheckBox>("chkPauseOnError")->checkState(), Qt::Unchecked);
  // After start-up: compaction, four nodes, the status of the database.
  EXPECT_TRUE(Find<QRadioButton>("optionCompact")->isChecked());
  EXPECT_EQ(Label("lblSteps"), QStringLiteral("4"));
  EXPECT_EQ(Status(), QStringLiteral("Loading database... done."));
  // The pick lists: 33 graphs per pane, 15 oxides, 40 trace elements.
  const char* shown[] = {"Mass - Phases", "Mass - Gas", "Trace - Gas", "Oxide wt % - Bulk"};
  // Panes count from 1 and the array from 0: GraphSelect(1) must show shown[0], "Mass - Phases".
  // The first and last entries are checked along with the count, so a list that is shifted or cut
  // short is noticed.
  for (int i = 1; i <= 4; ++i) {
    auto* c = Main().findChild<QComboBox*>(QStringLiteral("GraphSelect(%1)").arg(i));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->count(), 33);
    EXPECT_EQ(c->itemText(0), QStringLiteral("Temperature"));
    EXPECT_EQ(c->itemText(32), QStringLiteral("dV Correction"));
    EXPECT_EQ(c->currentText(), QString::fromUtf8(shown[i - 1]));
  }
  EXPECT_EQ(Find<QComboBox>("comboOxideSelect")->count(), 15);
  // Index 7 is the eighth of the 15 oxides, as the list counts from 0.
  EXPECT_EQ(Find<QComboBox>("comboOxideSelect")->currentIndex(), 7);  // MgO
  EXPECT_EQ(Find<QComboBox>("comboTraceSelect")->count(), 40);
  EXPECT_EQ(Find<QComboBox>("comboTraceSelect")->currentIndex(), 0);  // Cl
}

TEST_F(MainWindowTest, RunConstraintClicksShowTheGasVelocityAndFluxColour) {
  // With this parameter at 1 the gas velocity is the driving velocity itself, turned from seconds
  // to days by 86400. Infiltration takes the flux rate, 2e-6 * 86400 = 0.172800; compaction takes
  // the characteristic velocity, 1e-6 * 86400 = 0.086400. The two differ so that the label shows
  // which one was used.
  M().fields.MiscForm.tbInput(12).Set("1");
  M().fields.CompactForm.lblVelocity = "1.00E-06";
  M().settings.infiltration.FluxRate = 2e-6;
  Click(Find<QRadioButton>("optionInfiltrate"));
  // The click has to reach the model's fields as well as the button, since the model is what later
  // calculations read.
  EXPECT_TRUE(M().fields.MainForm.optionInfiltrate);
  EXPECT_EQ(Label("lblVwater"), QStringLiteral("0.172800"));
  // Red marks a flux rate that is in use; under compaction the same label turns grey, 125 in each
  // channel.
  EXPECT_EQ(Find<QLabel>("lblFluxRate")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
  EXPECT_EQ(Find<QLabel>("lblVwater")->toolTip(), QStringLiteral("V(water) = fluxrate * Vwater parameter"));
  EXPECT_EQ(Find<QLabel>("Label5")->toolTip(), QStringLiteral("V(water) = fluxrate * Vwater parameter"));

  Click(Find<QRadioButton>("optionCompact"));
  EXPECT_TRUE(M().fields.MainForm.optionCompact);
  EXPECT_FALSE(Find<QRadioButton>("optionInfiltrate")->isChecked());
  EXPECT_EQ(Label("lblVwater"), QStringLiteral("0.086400"));
  EXPECT_EQ(Find<QLabel>("lblFluxRate")->palette().color(QPalette::WindowText), QColor(125, 125, 125));
  EXPECT_EQ(Find<QLabel>("lblVwater")->toolTip(),
            QStringLiteral("V(water) = characteristic velocity * Vwater parameter"));

  // Show All Errors goes through its rule.
  Click(Find<QCheckBox>("chkPauseOnError"));
  // The tick sets both the field and the flag PauseOnError. A window that wrote the field alone
  // would pass the first check and fail the second.
  EXPECT_EQ(M().fields.MainForm.chkPauseOnError, kChecked);
  EXPECT_TRUE(M().flags.PauseOnError);
  Click(Find<QCheckBox>("chkSkipTrace"));
  EXPECT_EQ(M().fields.MainForm.chkSkipTrace, kChecked);
  // What the model writes shows at the next refresh.
  SetOption(M(), RunConstraintOption::Infiltrate, true);
  M().host().RefreshRunLabels();
  EXPECT_TRUE(Find<QRadioButton>("optionInfiltrate")->isChecked());
}

TEST_F(MainWindowTest, SnapshotQuestionViewNodeHelpAndAbout) {
  M().run.Iteration = 17;
  // The answers are used up in order, one for each yes/no question. The first call takes Yes and
  // also brings a notice, which makes two boxes; the second call takes No.
  prompts.answers = {true, false};
  Main().cmdSnapShot_Click();
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("yesno"));
  EXPECT_EQ(
      prompts.boxes[0].text,
      QStringLiteral("Save a snap shot of the state of\n  the system at end end of current iteration?"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  EXPECT_TRUE(prompts.boxes[0].title.isEmpty());
  // The file is named after the iteration, so 17 gives 17.tab.
  EXPECT_EQ(prompts.boxes[1].text, QStringLiteral("Snapshot will be saved as file: 17.tab"));
  EXPECT_EQ(prompts.boxes[1].icon, MessageIcon::None);
  EXPECT_TRUE(M().run.SnapShotPending);
  EXPECT_FALSE(Button("cmdSnapShot")->isEnabled());
  // The button is disabled while a snapshot is pending, so the handler is called directly. No
  // takes back the snapshot asked for before, as the cleared flag shows.
  Main().cmdSnapShot_Click();  // No
  EXPECT_FALSE(M().run.SnapShotPending);
  prompts.boxes.clear();

  int viewerShown = 0;
  // The hook is replaced by a counter, so the test sees that the viewer was asked for without
  // opening it.
  Main().hooks.viewNode = [&] { ++viewerShown; };
  // The first half depends on a model without an initial state: the command must then explain
  // itself in a box and leave the viewer alone. Once NeedInitial is cleared, the same command goes
  // through.
  ASSERT_TRUE(M().run.NeedInitial);
  Action("mnuViewNode")->trigger();
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(
      prompts.boxes[0].text,
      QStringLiteral("Unable to view nodes because the inital equilibrium assemblages have not yet "
                     "determined!\nEither load an iteration from a previous run or press the 'Find Init "
                     "Eq.' button."));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(viewerShown, 0);
  M().run.NeedInitial = false;
  Action("mnuViewNode")->trigger();
  EXPECT_EQ(viewerShown, 1);
  prompts.boxes.clear();

  Action("mnuHelp")->trigger();
  Action("mnuAbout")->trigger();
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("No on-line help available.  See Instructions PDF file."));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  // The address comes from UpdatesAddress() and is not written out here, so a change of address
  // does not break the test, while the text around it stays fixed.
  EXPECT_EQ(prompts.boxes[1].text,
            QStringLiteral("7.03\nUpdates available at \n    ") + QString::fromUtf8(UpdatesAddress()));
  EXPECT_EQ(prompts.boxes[1].icon, MessageIcon::None);
}

TEST_F(MainWindowTest, ViewEventsLoadsTheLogAndSetupBulkRereadsTheSetup) {
  {
    // Binary mode keeps the line ends as written. In text mode some platforms would turn \n into
    // \r\n once more, and the comparison with the event log's text below would fail.
    std::ofstream log(folder_ / "ZVlog.txt", std::ios::binary);
    log << "Begin iteration: 1\r\nCalculation Aborted.\r\n";
  }
  int eventsShown = 0;
  Main().hooks.viewEvents = [&] { ++eventsShown; };
  Action("mnuViewErrors")->trigger();
  EXPECT_EQ(eventsShown, 1);
  EXPECT_EQ(program_->host().EventLogText(), "Begin iteration: 1\r\nCalculation Aborted.\r\n");
  EXPECT_EQ(Main().LastFolder(), QString::fromStdString(folder_.string()));

  int bulkShown = 0;
  Main().hooks.setupBulk = [&] { ++bulkShown; };
  // These values stand for a column that already has its initial state. Reading the setup again
  // must undo them; had they been left at their defaults, the checks below could not tell a reset
  // from no change.
  M().run.NeedInitial = false;
  M().col.PileTop = 12;
  M().col.TopNode = 2;
  M().col.PhaseOrder(1) = 5;
  prompts.boxes.clear();
  Action("mnuSetupBulk")->trigger();
  EXPECT_EQ(bulkShown, 1);
  EXPECT_TRUE(M().run.NeedInitial);
  EXPECT_EQ(M().col.PileTop, 0);
  EXPECT_EQ(M().col.TopNode, 0);
  EXPECT_EQ(M().col.PhaseOrder(1), 0);
  EXPECT_EQ(M().run.InitNodeCount, 4);
  ASSERT_EQ(prompts.boxes.size(), 1u);  // the working setup file is still missing
  EXPECT_EQ(Label("lblTopNode"), QStringLiteral("0"));
}

TEST_F(MainWindowTest, EnterReachesTheFocusedButton) {
  int movies = 0;
  Main().hooks.showMovie = [&] { ++movies; };
  // Keyboard focus takes effect in the active window, so the window is made active and waited for
  // before the button is given focus.
  QApplication::setActiveWindow(&Main());
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  Button("cmdShowMovie")->setFocus();
  // Return works like a click on the button that has the focus. Escape, sent to the same button,
  // must leave the count at 1.
  QTest::keyClick(Button("cmdShowMovie"), Qt::Key_Return);
  EXPECT_EQ(movies, 1);
  QTest::keyClick(Button("cmdShowMovie"), Qt::Key_Escape);
  EXPECT_EQ(movies, 1);
}

TEST_F(MainWindowTest, StartLocksUntilHaltedByTheStandInRunLoop) {
  std::string during;
  engine.run = [&](Model& m) {
    // Halt is pressed while the stand-in yields.
    QTimer::singleShot(20, &Main(), [&] {
      during = Locks();
      QTest::mouseClick(Button("cmdHalt"), Qt::LeftButton);
    });
    StandInEngine().ZVControl(m);
  };
  M().flags.AbortRun = true;  // Start clears it
  QTest::mouseClick(Button("CmdStart"), Qt::LeftButton);
  // During a run, Halt and the snapshot button become available, the iteration frame is both
  // disabled and hidden, and the events and node views stay open to the user.
  EXPECT_EQ(during,
            "Start- FindInit- Halt+ SnapVisible+ LoadIter- Movie- Frame1Enabled- Frame1Visible- File- Setup- "
            "Excluded- Options- Events+ Node+ Checks+ ");
  EXPECT_EQ(Status(), QStringLiteral("Calculation Aborted."));
  EXPECT_EQ(Module(), QStringLiteral("Idle"));
  // Everything is back as in kIdle but Start, which stays disabled after a halted run.
  EXPECT_EQ(Locks(),
            "Start- FindInit+ Halt- SnapVisible- LoadIter+ Movie+ Frame1Enabled+ Frame1Visible+ File+ Setup+ "
            "Excluded+ Options+ Events+ Node+ Checks+ ");
  EXPECT_FALSE(M().flags.AbortRun);
  EXPECT_FALSE(M().flags.ErrorFlag);
  EXPECT_TRUE(M().flags.PauseOnError);
  EXPECT_EQ(engine.closes, 1);

  // A run that ends by itself enables Start again and clears the status.
  engine.run = [](Model&) {};
  // The halted run above left Start disabled, and a disabled button ignores the click; without
  // this line the second run would not begin and the old status would stay.
  Main().SetStartAllowed(true);
  QTest::mouseClick(Button("CmdStart"), Qt::LeftButton);
  EXPECT_EQ(Status(), QString());
  EXPECT_EQ(Locks(), kIdle);
}

// Each lock of a run on its own: the control is disabled while the run goes
// on, its command reached anyway (a script, a stale click) starts nothing,
// and after the halted run the control is as the run left it.
TEST_F(MainWindowTest, EachLockHoldsOnItsOwnDuringARun) {
  struct Row {
    const char* lock;
    std::function<bool()> enabled;
    // Goes round the disabled control to the command behind it, so the test covers the refusal in
    // the command itself and not just the greyed button.
    std::function<void()> reach;  // the command a click or item would run
    bool afterHalt;               // enabled after a halted run
  };
  // Takes a pointer to the member and reads the hook when the row is run, not when the table is
  // built. A hook that was not set fails here instead of being called empty.
  auto hook = [this](std::function<void()> MainWindow::Hooks::*h) {
    return [this, h] {
      ASSERT_TRUE(Main().hooks.*h);
      (Main().hooks.*h)();
    };
  };
  // For the File, Setup and Options rows the lock is read from the menu, but the trigger goes to
  // the item inside it, which is a separate action with its own state.
  auto trigger = [this](const char* name) { return [this, name] { Action(name)->trigger(); }; };
  const Row rows[] = {
      // A halted run leaves Start disabled until Find Init. Eq. or a reload.
      {"Start", [this] { return Button("CmdStart")->isEnabled(); }, [this] { Main().CmdStart_Click(); },
       false},
      {"Find Init. Eq.", [this] { return Button("cmdFindInitial")->isEnabled(); },
       [this] { Main().cmdFindInitial_Click(); }, true},
      {"Load iteration", [this] { return Button("cmdLoadLastIteration")->isEnabled(); },
       hook(&MainWindow::Hooks::loadIteration), true},
      {"Show Movie", [this] { return Button("cmdShowMovie")->isEnabled(); },
       hook(&MainWindow::Hooks::showMovie), true},
      {"File: Open", [this] { return Menu("mnuFile")->isEnabled(); }, trigger("mnuOpen"), true},
      {"File: Save", [this] { return Menu("mnuFile")->isEnabled(); }, trigger("mnuSave"), true},
      {"File: Save As", [this] { return Menu("mnuFile")->isEnabled(); }, trigger("mnuSaveAs"), true},
      {"Setup: Bulk", [this] { return Menu("mnuSetup")->isEnabled(); }, trigger("mnuSetupBulk"), true},
      {"Excluded Phases", [this] { return Action("mnuExcludedPhases")->isEnabled(); },
       trigger("mnuExcludedPhases"), true},
      {"Options: Set Current State as Initial", [this] { return Menu("mnuOptions")->isEnabled(); },
       trigger("mnuMakeCurrentInitial"), true},
  };
  // isVisible gives 0 or 1 for each top-level window, so the sum is the number on the screen. A
  // dialog opened by a refused command would raise it.
  auto visibleWindows = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += w->isVisible();
    return n;
  };
  // Joins the name and size of each file in the folder into one text. A file that appears,
  // vanishes or changes size makes it differ, which shows a command that saved something during
  // the run.
  auto files = [this] {
    std::string list;
    for (const auto& e : std::filesystem::directory_iterator(folder_))
      list += e.path().filename().string() + ":" + std::to_string(e.file_size()) + " ";
    return list;
  };
  int entered = 0;
  // The checks stand inside a timer. Should it not fire, none of them would run and the test would
  // pass with nothing looked at; this flag is asserted after the click to rule that out.
  bool checked = false;
  engine.run = [&](Model& m) {
    if (++entered > 1) return;  // a second run must never start
    QTimer::singleShot(20, &Main(), [&] {
      // Windows and files are noted once the run is under way, so whatever Start itself opened or
      // wrote is already part of what the rows are compared with.
      const int windows = visibleWindows();
      const std::string before = files();
      for (const Row& row : rows) {
        SCOPED_TRACE(row.lock);
        EXPECT_FALSE(row.enabled());
        row.reach();
        EXPECT_EQ(program_->busy().Current(), Calculation::Run);
        EXPECT_EQ(entered, 1);
        // Find Init. Eq. shares the run loop with Start and differs by this flag. Reached during a
        // run, it must be refused before the flag is set, or the run going on would be taken for
        // the other kind.
        EXPECT_FALSE(M().run.FindInitialOnly);
        EXPECT_TRUE(prompts.boxes.empty());
        EXPECT_TRUE(prompts.choosers.empty());
        EXPECT_EQ(visibleWindows(), windows);
        EXPECT_EQ(files(), before);
      }
      checked = true;
      // Halt comes after the last row, since the locks hold only as long as the run does.
      QTest::mouseClick(Button("cmdHalt"), Qt::LeftButton);
    });
    StandInEngine().ZVControl(m);
  };
  QTest::mouseClick(Button("CmdStart"), Qt::LeftButton);
  ASSERT_TRUE(checked);
  // Start is the one row that expects false.
  for (const Row& row : rows) EXPECT_EQ(row.enabled(), row.afterHalt) << row.lock;
}

TEST_F(MainWindowTest, FindInitialOutcomes) {
  std::string during;
  QString iterationBoxDuring;
  engine.run = [&](Model& m) {
    QTimer::singleShot(20, &Main(), [&] {
      during = Locks();
      iterationBoxDuring = Find<QLineEdit>("txtbxLoadIteration")->text();
      QTest::mouseClick(Button("cmdHalt"), Qt::LeftButton);
    });
    StandInEngine().ZVControl(m);
  };
  // With Start disabled beforehand, the return to kIdle further down proves that the command
  // enabled it, and not that it had been enabled all along.
  Main().SetStartAllowed(false);  // as after a halted run
  QTest::mouseClick(Button("cmdFindInitial"), Qt::LeftButton);
  // Unlike a run begun by Start, this one offers no snapshot, and the iteration frame is hidden
  // but not disabled. Its box is emptied meanwhile and shows 0 again afterwards.
  EXPECT_EQ(during,
            "Start- FindInit- Halt+ SnapVisible- LoadIter- Movie- Frame1Enabled+ Frame1Visible- File- Setup- "
            "Excluded- Options- Events+ Node+ Checks+ ");
  EXPECT_EQ(iterationBoxDuring, QString());
  // Halted: the status only, no message box; the halt ends with the
  // command.
  EXPECT_EQ(Status(), QStringLiteral("Find inital assemblage aborted."));
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_FALSE(M().flags.AbortRun);
  EXPECT_TRUE(M().run.NeedInitial);
  EXPECT_EQ(Locks(), kIdle);  // Find Init. Eq. enables Start in every case
  EXPECT_EQ(Find<QLineEdit>("txtbxLoadIteration")->text(), QStringLiteral("0"));
  EXPECT_EQ(Module(), QString());

  // A failure reported by the run: the status and the message box.
  engine.run = [](Model& m) { m.flags.ErrorFlag = true; };
  // Nobody pressed Halt here, and the run left ErrorFlag set. The status is the same as for a
  // halt; the message box is what tells the two apart.
  Main().cmdFindInitial_Click();
  EXPECT_EQ(Status(), QStringLiteral("Find inital assemblage aborted."));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("Problem finding initial assemblage, adjust input paramters!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  prompts.boxes.clear();

  // Ended by the run's own error handler: its report stays in the status box.
  engine.run = [](Model& m) { m.host().SetStatusText("Overflow error in subroutine ZVControl."); };
  // ErrorFlag is cleared below and the run does not set it, so this outcome is the one sign of
  // failure left. The command must still report a failure, but without writing its own status over
  // the text the handler put there.
  engine.outcome = RunOutcome::HandlerEnded;
  M().flags.ErrorFlag = false;
  Main().cmdFindInitial_Click();
  EXPECT_EQ(Status(), QStringLiteral("Overflow error in subroutine ZVControl."));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("Problem finding initial assemblage, adjust input paramters!"));
  EXPECT_TRUE(M().run.NeedInitial);
  prompts.boxes.clear();
  // Left in place, this outcome would make the next case count as ended by the handler.
  engine.outcome.reset();

  // Success: the initial state holds for this node count.
  engine.run = [](Model&) {};
  M().flags.ErrorFlag = false;
  // Zero is no valid leftover: the 4 checked below can then only have been written by the
  // successful search, for the four nodes of the column.
  M().run.InitNodeCount = 0;
  Main().cmdFindInitial_Click();
  EXPECT_EQ(Status(), QStringLiteral("Inital assemblage successfully calculated!"));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Initial assemblage found successfully!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_FALSE(M().run.NeedInitial);
  EXPECT_EQ(M().run.InitNodeCount, 4);
  EXPECT_FALSE(M().run.FindInitialOnly);
}

TEST_F(MainWindowTest, AnErrorLeavingTheRunIsAFailureNotACrash) {
  // The exception passes out of the run loop into the command, which has to catch it there. Two
  // boxes follow, first the error's own text and then the usual report, and the locks return to
  // idle, so the busy state is given up on this way out too.
  engine.run = [](Model&) { throw SysError(SysErrorKind::DivisionByZero); };
  Main().cmdFindInitial_Click();
  ASSERT_EQ(prompts.boxes.size(), 2u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Division by zero"));
  EXPECT_EQ(prompts.boxes[1].text,
            QStringLiteral("Problem finding initial assemblage, adjust input paramters!"));
  EXPECT_EQ(Status(), QStringLiteral("Find inital assemblage aborted."));
  EXPECT_TRUE(M().run.NeedInitial);
  EXPECT_EQ(Locks(), kIdle);
}

TEST_F(MainWindowTest, BusyStateOfADialogCalculation) {
  {
    // A dialog's calculation locks what a run locks, but the main window's own Halt stays disabled
    // and the iteration frame stays as it was. The menus that could change the setup under the
    // calculation are closed.
    BusyScope scope(program_->busy(), Calculation::Dialog);
    ASSERT_TRUE(scope.Active());
    EXPECT_EQ(
        Locks(),
        "Start- FindInit- Halt- SnapVisible- LoadIter- Movie- Frame1Enabled+ Frame1Visible+ File- Setup- "
        "Excluded- Options- Events+ Node+ Checks+ ");
    // A second calculation is refused while one goes on.
    BusyScope second(program_->busy(), Calculation::Run);
    // A refused scope does not throw; it is merely inactive. Code that opens one has to ask
    // Active() before it starts to calculate.
    EXPECT_FALSE(second.Active());
    bool ran = false;
    engine.run = [&](Model&) { ran = true; };
    // Both commands are called directly, past their disabled buttons. Either of them would set ran
    // if it got as far as the engine.
    Main().CmdStart_Click();
    Main().cmdFindInitial_Click();
    EXPECT_FALSE(ran);
  }
  // The end of the block ends the scopes, and with them the locks; nothing else has to be called.
  EXPECT_EQ(Locks(), kIdle);
}

TEST_F(MainWindowTest, ClosingDuringARunStopsItAndShutsDown) {
  bool stillOpenAfterClose = false;
  engine.run = [&](Model& m) {
    // close() is called from inside the run, while the click on Start is still on the stack. The
    // window must stay for the moment, since the run still works with the model, and the request
    // is carried out after the run has come back.
    QTimer::singleShot(20, &Main(), [&] {
      Main().close();
      stillOpenAfterClose = Main().isVisible();
    });
    StandInEngine().ZVControl(m);
  };
  QTest::mouseClick(Button("CmdStart"), Qt::LeftButton);
  EXPECT_TRUE(stillOpenAfterClose);  // the run unwinds first
  // The shutdown may finish after the click has returned, so events are handled and the condition
  // asked again until it holds or the wait times out.
  QTRY_VERIFY(program_->ShutDown());
  EXPECT_FALSE(Main().isVisible());
  EXPECT_GE(engine.closes, 2);  // the run's files, then the shutdown's
}

TEST_F(MainWindowTest, PanesTakeTheSpaceOfAResizedWindow) {
  // The starting point is the narrowest width the contents allow, so the panes begin with as
  // little room as the layout gives them.
  Main().resize(Main().minimumSizeHint().width(), 760);
  // A new size reaches the layout when events are handled; a pane measured before that could still
  // have its old size.
  QApplication::processEvents();

  const QSize small = Main().GraphPane(1)->size();
  Main().resize(1900, 1100);
  QApplication::processEvents();
  const QSize large = Main().GraphPane(1)->size();
  // Four panes side by side share the growth of the width.
  EXPECT_GT(large.width(), small.width() + 80);
  // The window grew by 340 in height, from 760 to 1100, and a pane has to take more than 150 of
  // it. The bound on the width is lower because the four panes divide that growth among them.
  EXPECT_GT(large.height(), small.height() + 150);
  // The controls keep their size.
  EXPECT_GE(Button("CmdStart")->width(), Button("CmdStart")->sizeHint().width());
}

TEST_F(MainWindowTest, GraphLimitBoxesShowTheirWholeText) {
  // At the smallest size the window takes, a limit box still shows the whole
  // of a four-digit temperature and of a negative limit in "scientific",
  // sign included (the line edit keeps 2 px of margin each side).
  Main().resize(1, 1);
  // The window does not go below its minimum, so the size asked for above ends at the smallest one
  // the layout permits.
  QApplication::processEvents();
  for (int i = 1; i <= 8; ++i) {
    // The text made from the number lives until the end of this statement, which is long enough
    // for Find to read it through the pointer.
    auto* box = Find<QLineEdit>(QStringLiteral("tbInput(%1)").arg(i).toUtf8().constData());
    ASSERT_NE(box, nullptr);
    // The two samples are measured in the box's own font, so the check follows the font in use and
    // not a fixed number of pixels.
    for (const char* text : {"1137.78", "-1.14E-02"})
      EXPECT_LE(box->fontMetrics().horizontalAdvance(QString::fromLatin1(text)),
                box->contentsRect().width() - 4)
          << "box " << i << ": " << text;
  }
}

// Builds its own program without the fixture, because here the start-up itself has to fail. The
// failure must be told in a box, and the user must still get from the database window to the main
// window.
TEST(ProgramStartup, AFailureIsToldAndOkStillShowsTheMainWindow) {
  struct FailingEngine : ScriptEngine {
    void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                          const std::function<void()>& tablesBuilt) override {
      // The real start-up runs to its end before the error is thrown, so the failure meets a
      // program whose tables and forms are already filled.
      zelvane::InitiallizeForms(m, folder, tablesBuilt);
      throw SysError(SysErrorKind::DivisionByZero);
    }
  } engine;
  RecordingPrompts prompts;
  // The process number in the name keeps two test processes that run at the same time out of each
  // other's folder. The folder holds no setup file, which accounts for the first of the two boxes.
  const auto folder = std::filesystem::temp_directory_path() / ("zelvane-fail-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  Program program(folder, &prompts, &engine);
  // The error must not leave Start: it comes back as false, with ErrorFlag set, one beep and the
  // box.
  EXPECT_FALSE(program.Start());
  EXPECT_TRUE(program.model().flags.ErrorFlag);
  EXPECT_EQ(prompts.beeps, 1);
  ASSERT_EQ(prompts.boxes.size(), 2u);  // the missing setup file, then the failure
  EXPECT_EQ(prompts.boxes[1].text,
            QStringLiteral("Division by zero error initallizing...\n            Try deleting "
                           "the file 'Zvsetup.zvd'."));
  EXPECT_EQ(prompts.boxes[1].icon, MessageIcon::Exclamation);
  // OK is the way on from a failed start, so the window has to exist and the button has to be
  // enabled; a click on a disabled one would do nothing.
  ASSERT_NE(program.databaseWindow(), nullptr);
  ASSERT_TRUE(program.databaseWindow()->OkButton()->isEnabled());
  QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
  EXPECT_TRUE(program.mainWindow().isVisible());
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvane::ui
