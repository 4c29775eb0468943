// What the setup dialogs compute, without windows; and the menu commands
// of the program that show them.
#include "ui/dialogs/setup_dialog_rules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <filesystem>

#include "database/database.h"
#include "files/output_file.h"
#include "files/setup_commands.h"
#include "files/setup_file.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/test_model.h"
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

// The check of the diffusion dialog's boxes on the example column README
// points to. It refuses a liquid coefficient only where the run would crawl,
// by hand: the longest step m 0.9 dz / FluxRate = 0.1 x 0.9 x 10 / 1e-7 =
// 9e6 s; at a melt front D dt / dz^2 stays within 0.5, so D asks for steps of
// 50 / D s, more than 1000 times below 9e6 s above 5.556e-3 cm2/s. A Soret
// coefficient s beside MgO at 1e-5 cm2/s, on the example's temperatures (its
// end nodes 2.63 K from their neighbours, a spread of 5.26 K), asks for
// steps of 0.5 x 100 / (1e-5 x s x 5.26) s: refused above
// 1000 x 50 / (1e-5 x 5.26 x 9e6) = 105.6 1/K, while the Soret term is on.
TEST(SetupDialogRules, DiffusionCheckRefusesACoefficientTheRunWouldCrawlWith) {
  zelvane::testing::Program p;
  const zelvane::testing::ProgramFolder folder("diffusion-check");
  Model& m = p.model;
  StartUp(m, folder.path);
  SetupFileNames names;
  ASSERT_TRUE(OpenSetupCommand(m, names, std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd"));
  const std::string mgo = "Diffusion coefficient of MgO (Setup Diffusion Coefs) is ";
  const std::string soret = "Soret coefficient of MgO (Setup Diffusion Coefs) is ";
  struct Case {
    int box;
    const char* typed;
    bool soretOn;
    bool accepted;
    const char* shown;
    std::string message;  // its start
  };
  const Case cases[] = {
      {8, "5.55e-3", false, true, "5.55E-03", ""},
      {8, "5.57e-3", false, false, "5.55E-03",
       mgo +
           "5.57E-03 cm2/s, accepted 0 to 5.56E-03 cm2/s: at a melt front the chemical diffusion carries D x "
           "time step / node spacing^2 up to 0.5, so at the node spacing of 10.00 cm its step would be "
           "8.98E+03 s, more than 1000 times shorter than the 9.00E+06 s set by the flux rate (Setup "
           "Infiltrant) and the time-step multiplier (Setup Misc): the run would crawl. A larger flux rate, "
           "a "
           "smaller time-step multiplier or coarser nodes (Setup Bulk) raise the limit."},
      {8, "1e10", false, false, "5.55E-03", mgo + "1.00E+10 cm2/s, accepted 0 to 5.56E-03 cm2/s"},
      {8, "-1e-9", false, false, "5.55E-03",
       mgo + "-1.00E-09 cm2/s, accepted 0 or more: no step diffuses backwards in time."},
      {8, "abc", false, false, "5.55E-03", ""},
      {8, "1e-5", false, true, "1.00E-05", ""},
      // The Soret coefficient while the Soret term is off takes any number.
      {23, "1e10", false, true, "1.00E+10", ""},
      {23, "1.05e2", true, true, "1.05E+02", ""},
      {23, "1.07e2", true, false, "1.05E+02", soret + "1.07E+02 1/K, accepted -1.06E+02 to 1.06E+02 1/K"},
      {23, "-1.07e2", true, false, "1.05E+02", soret + "-1.07E+02 1/K"},
      // MgO's own coefficient with the stored Soret coefficient of 105 1/K:
      // 1.06e-5 cm2/s makes it crawl.
      {8, "1.06e-5", true, false, "1.00E-05", soret + "1.05E+02 1/K"},
      {8, "", true, true, "0.00E+00", ""},  // emptied: 0, MgO then closes the liquids
      // The trace elements' coefficient (whose step is in flux form, sound
      // at any step) has no bound.
      {31, "1e10", false, true, "1.00E+10", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " " + c.typed);
    m.fields.SetupDiffusionForm.chkUseSoret = c.soretOn ? kChecked : kUnchecked;
    const double before = DiffusionStored(m, c.box);
    const NumericCheck r = DiffusionCheck(m, c.box, c.typed);
    EXPECT_EQ(r.accepted, c.accepted);
    EXPECT_EQ(r.text, c.shown);
    EXPECT_EQ(r.note.rfind(c.message, 0), 0u) << r.note;
    if (c.message.empty()) {
      EXPECT_EQ(r.note, "");
    }
    if (!c.accepted) {
      EXPECT_EQ(DiffusionStored(m, c.box), before);
    }
  }
  EXPECT_EQ(m.settings.diffusion.MBOxide, kSiO2);  // SiO2 is 0 in the example: it closes again
  // When the step follows the diffusion itself (no advection), its k is the
  // time-step multiplier at most: no coefficient crawls.
  m.fields.SetupDiffusionForm.chkUseSoret = kUnchecked;
  m.fields.MainForm.chkSkipAdvection = kChecked;
  EXPECT_TRUE(DiffusionCheck(m, 8, "1e10").accepted);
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
  const Case cases[] = {
      {4, "0", false, "11.00", "Liquid viscosity (Pa s) (Setup Compaction) must be above 0."},
      {5, "0", false, "0.0015", "Permeability constant (Ko) (Setup Compaction) must be above 0."},
      {3, "1e308", false, "5.00e14",
       "The compaction length of Setup Compaction is not a finite number above 0 "
       "with "
       "Solid 'compaction' viscosity (Pa s) (Setup Compaction) at 1E+308"},
      {2, "0.6", true, "0.60", ""},
      {1, "0", true, "0.0000", ""},  // the liquid fractions take 0
      {1, "-0.1", false, "0.001", ""},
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

TEST(SetupDialogRules, BigDCheckReportsTheFirstPyroxeneOnly) {
  zelvane::testing::TestModel t;
  Model& m = t.model;
  std::string message;
  SetBigDOption(m, 12, kChecked);  // pigeonite: a greyed box set by code still counts when checked
  SetBigDOption(m, 12, kGreyed);
  EXPECT_TRUE(BigDform_CheckInput(m, message));
  SetBigDOption(m, 14, kChecked);
  SetBigDOption(m, 10, kChecked);
  EXPECT_FALSE(BigDform_CheckInput(m, message));
  EXPECT_NE(message.find("Ti content"), std::string::npos);
  m.settings.trace.BigDTiO2(1) = 0.2;
  message.clear();
  EXPECT_FALSE(BigDform_CheckInput(m, message));  // augite's
  m.settings.trace.BigDTiO2(3) = 0.4;
  message.clear();
  EXPECT_TRUE(BigDform_CheckInput(m, message));
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(m.settings.trace.UseBigD(10) && m.settings.trace.UseBigD(14));
  EXPECT_FALSE(m.settings.trace.UseBigD(12));
  // Disabled, the preview does not run.
  m.settings.trace.UseBigD(0) = true;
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
    // shutdown still ends the program.
    d.Partition().SetupBigDButton()->click();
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

}  // namespace
}  // namespace zelvane::ui
