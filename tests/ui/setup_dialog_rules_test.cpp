// What the setup dialogs compute, without windows; and the menu commands
// of the program that show them.
#include "ui/dialogs/setup_dialog_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "database/database.h"
#include "driver/run_loop.h"
#include "driver/run_rules.h"
#include "files/output_file.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "pictures.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "support/test_model.h"
#include "transport/mass_diffusion.h"
#include "ui/dialogs/settings_rules.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

TEST(SetupDialogRules, MassBalanceOxideIsTheLowestZero) {
  struct Case {
    std::vector<int> zeros;
    int mb;
  };
  const Case cases[] = {{{}, 1}, {{8}, 8}, {{8, 1}, 1}, {{15, 3}, 3}, {{15}, 15}};
  for (const Case& c : cases) {
    DiffusionSettings d;
    d.MassD.Fill(1e-7);
    for (int z : c.zeros) d.MassD(z, z) = 0.0;
    EXPECT_EQ(FindMBOxide(d), c.mb);
  }
}

// A first start in a fresh program folder, then File > Open of the example
// column README points to.
struct ExampleProgram {
  explicit ExampleProgram(const std::string& name) : folder(name), model(host) {
    host.flags = &model.flags;
    StartUp(model, folder.path);
    SetupFileNames names;
    EXPECT_TRUE(
        OpenSetupCommand(model, names, std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
  }
  zelvane::testing::ProgramFolder folder;
  zelvane::testing::HaltingHost host;
  Model model;
};

// The diffusion dialog's check of a liquid or Soret coefficient gives the
// run's answer (DiffusionProblem, whose thresholds run_rules_test.cpp
// calculates by hand) on the example column README points to. Before the
// column has an initial state no step can be measured, and only a
// coefficient below 0 is refused; once Find Init. Eq. has found it, a
// coefficient the run would crawl with is refused with Start's words.
TEST(SetupDialogRules, DiffusionCheckGivesTheRunsAnswer) {
  ExampleProgram p("diffusion-check");
  Model& m = p.model;
  const std::string mgo = "Diffusion coefficient of MgO (Setup Diffusion Coefs) is ";
  struct Case {
    int box;
    const char* typed;
    bool soretOn;
    bool accepted;
    const char* shown;
    std::string message;  // its start
  };
  const auto check = [&](const Case& c) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.typed);
    m.fields.SetupDiffusionForm.chkUseSoret = c.soretOn ? kChecked : kUnchecked;
    const double before = DiffusionStored(m, c.box);
    const NumericCheck r = DiffusionCheck(m, c.box, c.typed);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.text, c.shown);
    EXPECT_EQ(r.note.rfind(c.message, 0), 0u) << r.note;
    EXPECT_EQ(r.note.find("multiplier"), std::string::npos) << r.note;
    if (c.message.empty()) {
      EXPECT_EQ(r.note, "");
    }
    if (!c.accepted) {
      EXPECT_EQ(DiffusionStored(m, c.box), before);
    }
  };
  // No initial state yet.
  for (const Case& c :
       {Case{8, "-1e-9", false, false, "0.00E+00",
             mgo + "-1.00E-09 cm2/s, accepted 0 or more: no step diffuses backwards in time."},
        Case{8, "1e10", false, true, "1.00E+10", ""}})
    check(c);

  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  const Case cases[] = {
      {8, "1e-5", false, true, "1.00E-05", ""},
      {8, "1e10", false, false, "1.00E-05", mgo + "1.00E+10 cm2/s, accepted 0 to "},
      {8, "abc", false, false, "1.00E-05", ""},
      // The Soret coefficient while the Soret term is off takes any number;
      // on, 1e10 1/K beside MgO at 1e-5 cm2/s crawls.
      {23, "1e10", false, true, "1.00E+10", ""},
      {23, "1e-2", true, true, "1.00E-02", ""},
      {23, "1e10", true, false, "1.00E-02",
       "Soret coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 1/K with its diffusion coefficient of "
       "1.00E-05 cm2/s, accepted "},
      {8, "", true, true, "0.00E+00", ""},  // emptied: 0, MgO then closes the liquids
      // The trace elements' coefficient (whose step is in flux form, sound
      // at any step) has no bound.
      {31, "1e10", false, true, "1.00E+10", ""},
  };
  for (const Case& c : cases) check(c);
  EXPECT_EQ(m.settings.diffusion.MBOxide, kSiO2);  // SiO2 is 0 in the example: it closes again

  // Start gives the same answer, in the same words.
  m.fields.SetupDiffusionForm.chkUseSoret = kUnchecked;
  const NumericCheck refused = DiffusionCheck(m, 8, "1e10");
  ASSERT_FALSE(refused.accepted);
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e10;
  p.host.messages.clear();
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::InputRefused);
  ASSERT_EQ(p.host.messages.size(), 1u);
  EXPECT_EQ(p.host.messages[0].text.rfind(refused.note, 0), 0u) << p.host.messages[0].text;
}

// The check measures every box as it would stand, so the order in which
// the boxes are typed does not change its answer. With advection skipped
// the rules' step follows the largest coefficient, the one typed included:
// m dz^2 / Dmax, 0.1 x (10 cm)^2 / Dmax on the example. The chemical
// diffusion carries an oxide of coefficient D in steps of at most
// (0.5 / a) dz^2 / D, a the column's largest neighbour contrast (at most 2),
// so the largest coefficient's own step is never shorter than the rules'
// step times 0.5 / (0.1 a) >= 2.5: whatever it is, it is taken. Both pairs
// are taken whichever comes first, as Start takes them. Measured against
// the stored coefficients alone, MgO at 1e-2 typed after CaO at 1e-8 met a
// rules' step of 0.1 x 100 / 1e-8 s, more than 1000 times its own longest
// step, and was refused, while typed first it was taken.
TEST(SetupDialogRules, TheDiffusionCheckDoesNotFollowTheOrderOfTyping) {
  ExampleProgram p("diffusion-order");
  Model& m = p.model;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  m.fields.MainForm.chkSkipAdvection = kChecked;
  for (const char* magnesia : {"1e-4", "1e-2"}) {
    const std::pair<int, const char*> cao{kCaO, "1e-8"}, mgo{kMgO, magnesia};
    const double D = std::stod(magnesia);
    for (const auto& order : {std::array{cao, mgo}, std::array{mgo, cao}}) {
      SCOPED_TRACE(std::string(order[0].second) + " typed first, MgO " + magnesia);
      DiffusionStore(m, kCaO, 0.0);
      DiffusionStore(m, kMgO, 0.0);
      for (const auto& [box, typed] : order) {
        const NumericCheck r = DiffusionCheck(m, box, typed);
        EXPECT_TRUE(r.accepted) << box << ": " << r.note;
      }
      EXPECT_EQ(m.settings.diffusion.MassD(kCaO, kCaO), 1e-8);
      EXPECT_EQ(m.settings.diffusion.MassD(kMgO, kMgO), D);
      // The step the run then takes, by hand: the rules' step from MgO, the
      // largest coefficient, which the chemical diffusion does not cut.
      const StepMeasure step = MeasureTimeStep(m, StartStepSettings(m));
      EXPECT_EQ(step.base, StepRule::LargestDiffusion);
      EXPECT_NEAR(step.rules, 0.1 * 100.0 / D, 1e-9 * step.rules);
      EXPECT_EQ(step.binding.oxide, kMgO);
      EXPECT_EQ(step.capped, step.rules);
    }
  }
  p.host.haltPass = 2;
  EXPECT_EQ(CmdStart(m).Outcome, RunOutcome::Halted);
  EXPECT_EQ(m.run.Iteration, 2);
}

// Under compaction the dialog's check, Start and the first pass take or
// refuse alike a coefficient a hair either side of the crawl limit that the
// first pass's own numbers set: the longest step MgO carries on its column
// (LongestOxideStep: dz^2 / D times what the column's contrast allows) is
// a thousandth of the pass's rules' step R where D* = D0 x 1000 x (the
// longest step at D0) / R. The example with neither end cooling, so that
// the pile's velocities set R (2.3e8 s; a check that read the velocities as
// the column held them after Find Init. Eq. measured the time scale's
// 2.5e5 s instead, and took both coefficients).
TEST(SetupDialogRules, UnderCompactionTheCheckStartAndTheFirstPassAgreeAtTheCrawlLimit) {
  const auto compactingExample = [](ExampleProgram& p) {
    Model& m = p.model;
    SetOption(m, RunConstraintOption::Compact, true);
    m.settings.boundary.BottomCoolRate = 0.0;
    m.settings.boundary.TopCoolRate = 0.0;
    m.settings.diffusion.MassD(kMgO, kMgO) = 1e-6;
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << p.host.status;
  };
  const double sides[] = {1.0 - 1e-6, 1.0 + 1e-6};  // times the limit

  // The first pass's numbers, once it has chosen its step, and its ratio
  // of the rules' step to the capped step with either coefficient.
  double limit = 0.0;
  bool passRefuses[2] = {};
  {
    ExampleProgram p("crawl-limit-pass");
    compactingExample(p);
    RunServices services = DefaultRunServices();
    services.Advect = [&, advect = services.Advect](Model& m) {
      if (limit == 0.0) {
        double& mgo = m.settings.diffusion.MassD(kMgO, kMgO);
        const double D0 = mgo;
        const StepMeasure step = MeasureTimeStep(m, RunStepSettings(m));
        EXPECT_EQ(step.base, StepRule::PileVelocity);
        EXPECT_EQ(step.binding.oxide, kMgO);
        const double carried = LongestOxideStep(D0, 0.0, m.col.NodeSpacing, step.binding.contrast, 0.0);
        limit = D0 * kSlowestDiffusionStep * carried / step.rules;
        for (int side = 0; side < 2; ++side) {
          mgo = limit * sides[side];
          const StepMeasure at = MeasureTimeStep(m, RunStepSettings(m));
          passRefuses[side] = at.capped < at.rules / kSlowestDiffusionStep;
        }
        mgo = D0;
      }
      advect(m);
    };
    p.host.haltPass = 1;
    ASSERT_EQ(CmdStart(p.model, services).Outcome, RunOutcome::Halted);
  }
  ASSERT_GT(limit, 0.0);
  EXPECT_FALSE(passRefuses[0]);
  EXPECT_TRUE(passRefuses[1]);

  // The dialog's check and Start on the column of Find Init. Eq.
  for (int side = 0; side < 2; ++side) {
    const double D = limit * sides[side];
    SCOPED_TRACE(D);
    ExampleProgram p("crawl-limit-check");
    compactingExample(p);
    Model& m = p.model;
    char typed[32];
    std::snprintf(typed, sizeof typed, "%.17g", D);
    const NumericCheck r = DiffusionCheck(m, kMgO, typed);
    EXPECT_EQ(r.accepted, !passRefuses[side]) << r.note;
    m.settings.diffusion.MassD(kMgO, kMgO) = D;
    p.host.messages.clear();
    p.host.haltPass = 1;
    EXPECT_EQ(CmdStart(m).Outcome, passRefuses[side] ? RunOutcome::InputRefused : RunOutcome::Halted);
    if (passRefuses[side]) {
      ASSERT_EQ(p.host.messages.size(), 1u);
      EXPECT_EQ(p.host.messages[0].text.rfind(r.note, 0), 0u) << p.host.messages[0].text;
    }
  }
}

// A Soret coefficient typed while the Soret term is off is judged when the
// switch is ticked (told) and at OK (refused, so that OK writes nothing).
TEST(SetupDialogRules, ASoretCoefficientIsJudgedWhenTheSwitchIsTickedAndAtOk) {
  ExampleProgram p("diffusion-soret");
  Model& m = p.model;
  m.settings.diffusion.MassD(kMgO, kMgO) = 1e-5;
  ASSERT_TRUE(CmdFindInitial(m).Succeeded);
  EXPECT_FALSE(DiffusionOkRefusal(m));
  ASSERT_TRUE(DiffusionCheck(m, kNumOxides + kMgO, "1e10").accepted);
  EXPECT_FALSE(SoretSwitchNote(m));  // the switch is clear
  EXPECT_FALSE(DiffusionOkRefusal(m));
  m.fields.SetupDiffusionForm.chkUseSoret = kChecked;
  const std::string soret = "Soret coefficient of MgO (Setup Diffusion Coefs) is 1.00E+10 1/K";
  const std::optional<std::string> note = SoretSwitchNote(m);
  ASSERT_TRUE(note);
  EXPECT_EQ(note->rfind(soret, 0), 0u) << *note;
  const std::optional<std::string> refusal = DiffusionOkRefusal(m);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->rfind(soret, 0), 0u) << *refusal;
  EXPECT_EQ(refusal->find("multiplier"), std::string::npos) << *refusal;
  // A coefficient the run carries: nothing to tell.
  ASSERT_TRUE(DiffusionCheck(m, kNumOxides + kMgO, "1e-2").accepted);
  EXPECT_FALSE(SoretSwitchNote(m));
  EXPECT_FALSE(DiffusionOkRefusal(m));
}

// The compaction dialog's check: the scale boxes must be above 0 and give
// finite scales, each refusal naming its setting.
TEST(SetupDialogRules, CompactCheckRefusesParametersWithoutScales) {
  zelvane::testing::TestModel t;
  CompactFormFields& form = t.model.fields.CompactForm;
  struct Case {
    int box;
    const char* typed;
    bool accepted;
    const char* shown;
    const char* message;
  };
  // A refused text leaves the box's stored text (the texts at load).
  const Case cases[] = {
      {4, "0", false, "11.0", "Liquid viscosity (Pa s) (Setup Compaction) must be above 0."},
      {5, "0", false, "0.0015", "Permeability constant (Ko) (Setup Compaction) must be above 0."},
      {3, "1e308", false, "5e14",
       "The compaction length of Setup Compaction is not a finite number above 0 "
       "with "
       "Solid 'compaction' viscosity (Pa s) (Setup Compaction) at 1E+308"},
      // The value in force is the box's two decimals: 0.004 mm would be a
      // grain radius of 0, which the run refuses; 0.005 is kept as 0.01.
      {2, "0.004", false, "0.3",
       "Grain radius (mm) (Setup Compaction) must be above 0: 0.004 is kept as 0.00 in this box."},
      {6, "1e-100", false, "0.3",
       "Density difference (g/cc) (Setup Compaction) must be above 0: 1e-100 is kept as 0.00 in this box."},
      {4, "0.005", true, "0.01", ""},
      {2, "0.6", true, "0.60", ""},
      {1, "0", true, "0.0000", ""},  // the liquid fractions take 0
      {1, "-0.1", false, "0.0000", ""},
      {6, "", true, "", ""},  // an emptied box stays empty; the run refuses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.typed);
    const NumericCheck r = CompactCheck(form, c.box, c.typed);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.text, c.shown);
    EXPECT_EQ(r.note, c.message);
    EXPECT_EQ(form.txtbxInput(c.box).Text(), c.shown);
  }
}

// The BigD dialog's check is the run's rule (MissingEnteredTiO2): a TiO2 of
// 0 is refused only where BigD takes a pyroxene's Sc, Y and REE from it,
// with one message for the first such pyroxene. A ticked entered-TiO2 option
// that BigD does not read asks for nothing: BigD disabled, the pyroxene's row
// clear, its calculated Ti on as well, pigeonite's (no row; its boxes are
// greyed, so nothing there could be changed).
TEST(SetupDialogRules, BigDCheckAsksTheRunsRule) {
  zelvane::testing::TestModel t;
  Model& m = t.model;
  auto& sw = m.settings.trace;
  std::string message;
  const std::string refused =
      "Ti content for pyroxene(s) must be specified\r\nif Sc, Y and REE = f(Ti) option is selected";
  SetBigDOption(m, 12, kChecked);  // pigeonite: a greyed box set by code still counts when checked
  EXPECT_TRUE(BigDform_CheckInput(m, message));
  EXPECT_TRUE(sw.UseBigD(12));
  SetBigDOption(m, 12, kGreyed);
  SetBigDOption(m, 14, kChecked);
  SetBigDOption(m, 10, kChecked);
  sw.UseBigD(0) = true;
  SetBigDOption(m, 3, kChecked);
  SetBigDOption(m, 5, kChecked);
  EXPECT_TRUE(BigDform_CheckInput(m, message));  // BigD disabled
  sw.UseBigD(0) = false;
  EXPECT_FALSE(BigDform_CheckInput(m, message));
  EXPECT_EQ(message, refused);
  SetBigDOption(m, 3, kUnchecked);
  SetBigDOption(m, 5, kUnchecked);
  message.clear();
  EXPECT_TRUE(BigDform_CheckInput(m, message));  // neither row stored
  EXPECT_TRUE(message.empty());
  SetBigDOption(m, 3, kChecked);
  SetBigDOption(m, 5, kChecked);
  m.fields.BigDform.chkOption(9) = m.fields.BigDform.chkOption(13) = kChecked;  // as a file may set both
  EXPECT_TRUE(BigDform_CheckInput(m, message));
  m.fields.BigDform.chkOption(9) = m.fields.BigDform.chkOption(13) = kUnchecked;
  sw.BigDTiO2(1) = 0.2;
  EXPECT_FALSE(BigDform_CheckInput(m, message));  // augite's
  EXPECT_EQ(message, refused);
  sw.BigDTiO2(3) = 0.4;
  message.clear();
  EXPECT_TRUE(BigDform_CheckInput(m, message));
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(sw.UseBigD(10) && sw.UseBigD(14));
  EXPECT_FALSE(sw.UseBigD(12));
  // Disabled, the preview does not run.
  sw.UseBigD(0) = true;
  EXPECT_FALSE(BigDform_Preview(m));
}

// The pyroxene model chosen in the dialog comes back after the setup file is
// written and read again (the file keeps only SimpleModel).
TEST(SetupDialogRules, PyroxeneChoiceSurvivesTheSetupFile) {
  zelvane::testing::TestModel t;
  Model& m = t.model;
  const auto folder = std::filesystem::temp_directory_path() / ("zelvane-pyx-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  LoadDatabase(m);
  double topT = 1273.15, bottomT = 1000.0;
  int nodes = 4;
  t.host.defaultAnswer = true;
  ReadSetupFile(m, folder, topT, bottomT, nodes);
  for (int model : {2, 3, 1}) {
    OptionsForm_UpdateDisplay(m);
    for (int k = 1; k <= 3; ++k) m.fields.OptionsForm.optPyx(k) = k == model;
    OptionsForm_cmdOK(m);
    WriteSetupFile(m, folder);
    m.settings.thermo.PyxModel = 0;
    ASSERT_EQ(ReadSetupFile(m, folder, topT, bottomT, nodes), SetupReadResult::Complete);
    EXPECT_EQ(m.settings.thermo.PyxModel, model == 3 ? 2 : model) << "model " << model;
    EXPECT_TRUE(m.fields.OptionsForm.optPyx(m.settings.thermo.PyxModel));
  }
  std::filesystem::remove_all(folder);
}

// The gas columns of the column follow the gas model: switching from 3 to 6
// species and back keeps the shared species, and the next save writes every
// column the gas has.
TEST(SetupDialogRules, GasColumnsFollowTheGasModel) {
  zelvane::testing::TestModel t;
  Model& m = t.model;
  LoadDatabase(m);
  m.col.NumNodes = 2;
  m.col.NodeSpacing = 1.0;
  DimensionArrays(m);
  ASSERT_EQ(m.col.GasCompMass.Upper(2), 3);
  m.col.GasCompMass(2, 1) = 70.0;
  m.col.GasCompMass(2, 3) = 30.0;
  for (int species : {6, 3}) {
    OptionsForm_UpdateDisplay(m);
    m.fields.OptionsForm.chkPhase(29) = species == 3 ? kChecked : kUnchecked;
    OptionsForm_cmdOK(m);
    ASSERT_EQ(m.db.phases.NumEndMembers(29), species);
    ASSERT_EQ(m.col.GasCompMass.Upper(2), species);
    EXPECT_EQ(m.col.GasCompMass(2, 1), 70.0);
    EXPECT_EQ(m.col.GasCompMass(2, 3), 30.0);
    for (int j = 4; j <= species; ++j) EXPECT_EQ(m.col.GasCompMass(2, j), 0.0) << j;
    EXPECT_NO_THROW(IterationBlockText(m)) << species;
  }
}

TEST(SetupDialogMenus, TheMenuCommandsShowTheDialogs) {
  testing::RecordingPrompts prompts;
  const auto folder =
      std::filesystem::temp_directory_path() / ("zelvane-menus-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  {
    Program program(folder, &prompts);
    ASSERT_TRUE(program.Start());
    QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
    MainWindow& w = program.mainWindow();
    const std::pair<const char*, const char*> commands[] = {{"mnuSetupDiffusionCoefs", "SetupDiffusionForm"},
                                                            {"mnuPartitionCoefs", "PartitionCoefsForm"},
                                                            {"mnuExcludedPhases", "ExcludeForm"},
                                                            {"mnuActivtyModels", "OptionsForm"}};
    SetupDialogs& d = program.setupDialogs();
    for (const auto& [action, window] : commands) {
      SCOPED_TRACE(action);
      QAction* a = w.findChild<QAction*>(QString::fromUtf8(action));
      ASSERT_NE(a, nullptr);
      a->trigger();
      QWidget* shown = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == QString::fromUtf8(window) && top->isVisible()) shown = top;
      EXPECT_NE(shown, nullptr);
    }
    // The pyroxene model of a fresh start is "Simple".
    EXPECT_TRUE(d.Options().Pyx(1)->isChecked());

    // A BigD dialog whose check fails refuses its close, and tells why; the
    // shutdown still ends the program. BigD in use, orthopyroxene's Sc, Y
    // and REE from its TiO2 of 0.
    d.Partition().DisableBigD()->click();
    d.Partition().SetupBigDButton()->click();
    d.BigDOptions().Option(3)->click();
    d.BigDOptions().Option(10)->click();
    prompts.boxes.clear();
    program.Shutdown();
    EXPECT_TRUE(program.ShutDown());
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(
        prompts.boxes[0].text.startsWith(QStringLiteral("Ti content for pyroxene(s) must be specified")));
    EXPECT_FALSE(w.isVisible());
  }
  std::filesystem::remove_all(folder);
}

// The example with its BigD flags as "BigD not in use, flag 12 (pigeonite's
// entered TiO2) on", its TiO2 contents 0: the program opens it without a
// word, and the BigD window, whose pigeonite option and TiO2 box take no
// entry, closes by OK and by its close button without a word, since the run
// reads neither. Its other options stay as the file lists them.
TEST(SetupDialogMenus, ABigDWindowClosesOverAnOptionTheRunDoesNotRead) {
  testing::RecordingPrompts prompts;
  const auto folder =
      std::filesystem::temp_directory_path() / ("zelvane-bigd-close-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    std::vector<std::string> lines = zelvane::testing::CrLfLines(zelvane::testing::ReadFile(
        std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
    const auto heading = std::find(lines.begin(), lines.end(), "BigD Flags:");
    ASSERT_NE(heading, lines.end());
    ASSERT_EQ(*(heading + 1), "True, False, False, False, False, False, False, False, False, False, False, "
                              "False, False, False, False");
    *(heading + 1) =
        "True, False, False, False, False, False, False, False, False, False, False, False, True, False, False";
    std::ofstream(folder / "ZVsetup.zvd", std::ios::binary) << zelvane::testing::CrLfText(lines);
  }
  {
    Program program(folder, &prompts);
    ASSERT_TRUE(program.Start());
    QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
    const TraceSwitches& sw = program.model().settings.trace;
    ASSERT_TRUE(sw.UseBigD(0) && sw.UseBigD(12));
    ASSERT_EQ(sw.BigDTiO2(2), 0.0);

    QAction* partition = program.mainWindow().findChild<QAction*>(QStringLiteral("mnuPartitionCoefs"));
    ASSERT_NE(partition, nullptr);
    partition->trigger();
    SetupDialogs& d = program.setupDialogs();
    d.Partition().SetupBigDButton()->click();
    BigDDialog& b = d.BigDOptions();
    ASSERT_TRUE(b.isVisible());
    EXPECT_EQ(b.Option(12)->checkState(), Qt::Checked);
    EXPECT_FALSE(b.Option(12)->isEnabled());
    EXPECT_FALSE(b.TiBoxes()->Box(2)->isEnabled());
    // Every caption whole, the wrapped column headings too.
    QApplication::processEvents();
    for (const QLabel* label : b.findChildren<QLabel*>()) EXPECT_TRUE(testing::ShowsWholeText(*label));

    b.OkButton()->click();
    EXPECT_FALSE(b.isVisible());
    d.Partition().SetupBigDButton()->click();
    ASSERT_TRUE(b.isVisible());
    EXPECT_TRUE(b.close());
    EXPECT_FALSE(b.isVisible());
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
    for (int i = 0; i <= 14; ++i) EXPECT_EQ(sw.UseBigD(i), i == 0 || i == 12) << i;
    program.Shutdown();
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvane::ui
