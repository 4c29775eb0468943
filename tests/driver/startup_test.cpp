// The start-up's model half and the shutdown's closing of files.
#include "driver/startup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "files/setup_file.h"
#include "state/field_rules.h"
#include "state/run_labels.h"
#include "state/sys_error.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;

class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() : m(tm.model) {
    folder =
        fs::temp_directory_path() /
        ("zelvane-startup-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  ~StartUpTest() override { fs::remove_all(folder); }

  testing::TestModel tm;
  Model& m;
  fs::path folder;
};

TEST_F(StartUpTest, WithoutASetupFileTheDefaultsStand) {
  m.flags.TrapErrors = false;
  int built = 0;
  ASSERT_TRUE(StartUp(m, folder, [&] { ++built; }));
  EXPECT_EQ(built, 1);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(tm.host.messages[0].text.rfind("The file 'ZVsetup.zvd' cannot be found....", 0), 0u);
  EXPECT_EQ(m.col.NumNodes, 4);
  EXPECT_EQ(m.fields.MainForm.lblSteps, "4");
  EXPECT_EQ(m.fields.MainForm.lblIteration, "0");
  EXPECT_EQ(m.program.VersionText, "7.03");
  EXPECT_EQ(m.program.AppPath, folder.string());
  EXPECT_TRUE(m.flags.TrapErrors);
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_TRUE(m.run.NeedInitial);
  EXPECT_TRUE(m.fields.MainForm.optionCompact);
  EXPECT_FALSE(m.fields.MainForm.optionInfiltrate);
  EXPECT_EQ(m.db.liquid.LiqW(5, 13), 60000.0);
  EXPECT_EQ(m.db.liquid.LiqW(13, 5), 60000.0);
  EXPECT_EQ(m.db.phases.NumEndMembers(4), 3);
  EXPECT_EQ(m.fields.MainForm.comboOxideSelect.Text(), "MgO   ");
  EXPECT_EQ(m.fields.MainForm.GraphSelect(4).Text(), "Oxide wt % - Bulk");
  EXPECT_GT(m.program.MachEps, 0.0);
  // The two always excluded solid solutions are excluded without a setup
  // file too, as the excluded-phases dialog shows them, and so is the second
  // liquid (checked, not greyed); no other phase is.
  for (int p = 1; p <= kNumPhases; ++p)
    EXPECT_EQ(m.settings.thermo.Excluded(p), p == 8 || p == 9 || p == 38) << p;
  EXPECT_EQ(m.fields.ExcludeForm.Check(38), kChecked);
  // The event log is neither opened nor created at start-up.
  EXPECT_FALSE(m.log.IsOpen());
  EXPECT_FALSE(fs::exists(folder / "ZVlog.txt"));
  EXPECT_FALSE(fs::exists(folder / "ZVsetup.zvd"));
}

TEST_F(StartUpTest, ReadsTheWorkingSetupFile) {
  {
    testing::TestModel other;
    ASSERT_TRUE(StartUp(other.model, folder));
    other.model.col.NumNodes = 7;
    other.model.col.ColumnLengthV = 70.0;
    DimensionArrays(other.model);
    WriteSetupFile(other.model, folder);
  }
  ASSERT_TRUE(StartUp(m, folder));
  EXPECT_TRUE(tm.host.messages.empty());
  EXPECT_EQ(m.col.NumNodes, 7);
  EXPECT_EQ(m.run.InitNodeCount, 7);
  EXPECT_EQ(m.fields.MainForm.lblSteps, "7");
  // Compaction scales follow the compaction boxes.
  EXPECT_FALSE(m.fields.CompactForm.lblVelocity.empty());
  CloseThemAll(m);
  EXPECT_FALSE(m.log.IsOpen());
}

// The one rule of the defaults: a program started in an empty folder holds
// exactly what a program started on the setup file it then writes holds.
TEST_F(StartUpTest, AFirstStartEqualsAStartFromTheFileItWrites) {
  ASSERT_TRUE(StartUp(m, folder));
  ASSERT_EQ(tm.host.messages.size(), 1u);  // the missing file is told
  const auto& s = m.settings;
  // The settings a new user's first run depends on: the low-Ca pyroxene has
  // its model, one oxide is closed by mass balance, the built-in partition
  // coefficients are in place (BigD disabled, as its box shows) and the run
  // labels name the default options.
  EXPECT_EQ(s.thermo.PyxModel, 1);
  EXPECT_EQ(s.diffusion.MBOxide, 1);
  EXPECT_DOUBLE_EQ(m.db.trace.PartitionD(8, 1), 10.0);      // Ni in olivine
  EXPECT_DOUBLE_EQ(m.db.trace.PartitionD(11, 2), 3.2487);   // Sr in plagioclase
  EXPECT_DOUBLE_EQ(m.db.trace.PartitionD(24, 1), 0.00007);  // Dy in olivine
  EXPECT_DOUBLE_EQ(m.db.trace.PartitionD(6, 7), 500.0);     // Cr in spinel
  EXPECT_TRUE(s.trace.UseBigD(0));
  EXPECT_EQ(m.fields.PartitionCoefsForm.chkDisableBigD, kChecked);
  EXPECT_EQ(m.fields.MainForm.lblMixing, "Displace");
  EXPECT_EQ(m.fields.MainForm.lblSettling, "Local");
  EXPECT_EQ(m.db.phases.NumEndMembers(4), 3);
  EXPECT_EQ(m.col.GasCompMass.Upper(2), m.db.phases.NumEndMembers(29));

  WriteSetupFile(m, folder);
  testing::TestModel second;
  Model& b = second.model;
  ASSERT_TRUE(StartUp(b, folder));
  EXPECT_TRUE(second.host.messages.empty());
  // Only what names the file differs: the caption, and the temperatures and
  // node count the reader hands back from a file read.
  EXPECT_EQ(b.fields.MainForm.Caption, " Zelvane [ZVsetup.zvd]");
  MainFormFields mainA = m.fields.MainForm;
  mainA.Caption = b.fields.MainForm.Caption;
  RunVariables runA = m.run;
  runA.CurrentT = b.run.CurrentT;
  runA.CurrentP = b.run.CurrentP;
  runA.InitNodeCount = b.run.InitNodeCount;
  const FieldStore& fa = m.fields;
  const FieldStore& fb = b.fields;
  const struct {
    const char* part;
    bool equal;
  } parts[] = {
      {"infiltration settings", s.infiltration == b.settings.infiltration},
      {"inflation settings", s.inflation == b.settings.inflation},
      {"boundary settings", s.boundary == b.settings.boundary},
      {"activity models and excluded phases", s.thermo == b.settings.thermo},
      {"diffusion settings", s.diffusion == b.settings.diffusion},
      {"BigD switches", s.trace == b.settings.trace},
      {"column", m.col == b.col},
      {"node assemblages", m.nodes == b.nodes},
      {"iteration-0 profiles", m.init == b.init},
      {"run variables", runA == b.run},
      {"phase table (end-member sets)", m.db.phases == b.db.phases},
      {"partition coefficients and BigD constants", m.db.trace == b.db.trace},
      {"liquid interactions", m.db.liquid == b.db.liquid},
      {"main window", mainA == fb.MainForm},
      {"bulk dialog", fa.BulkForm == fb.BulkForm},
      {"infiltrant dialog", fa.InfiltrantForm == fb.InfiltrantForm},
      {"inflation dialog", fa.InflationForm == fb.InflationForm},
      {"miscellaneous dialog", fa.MiscForm == fb.MiscForm},
      {"compaction dialog", fa.CompactForm == fb.CompactForm},
      {"diffusion dialog", fa.SetupDiffusionForm == fb.SetupDiffusionForm},
      {"partition dialog", fa.PartitionCoefsForm == fb.PartitionCoefsForm},
      {"BigD dialog", fa.BigDform == fb.BigDform},
      {"activity-model dialog", fa.OptionsForm == fb.OptionsForm},
      {"excluded-phases dialog", fa.ExcludeForm == fb.ExcludeForm},
      {"flags", m.flags.PauseOnError == b.flags.PauseOnError && m.flags.ErrorFlag == b.flags.ErrorFlag},
  };
  for (const auto& p : parts) EXPECT_TRUE(p.equal) << p.part;
  // And the file the second start would write is the file the first wrote.
  EXPECT_EQ(SetupFileText(b), SetupFileText(m));
}

// A host whose status box fails once, as a window could.
class FailingStatusHost : public testing::ScriptedHost {
 public:
  void SetStatusText(const std::string& text) override {
    if (!failed_) {
      failed_ = true;
      ThrowSysError(SysErrorKind::Overflow);
    }
    ScriptedHost::SetStatusText(text);
  }

 private:
  bool failed_ = false;
};

TEST(StartUpFailure, IsToldAndEndsTheStartUp) {
  FailingStatusHost host;
  Model m(host);
  const fs::path folder = fs::temp_directory_path() / "zelvane-startup-failure";
  EXPECT_FALSE(StartUp(m, folder));
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(host.beeps, 1);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].text,
            "Overflow error initallizing...\r\n            Try deleting the file 'Zvsetup.zvd'.");
  // The steps after the failing one did not run.
  EXPECT_TRUE(m.program.AppPath.empty());
  EXPECT_EQ(m.col.NumNodes, 1);
}

TEST_F(StartUpTest, RunLabels) {
  ASSERT_TRUE(StartUp(m, folder));
  auto& f = m.fields.MainForm;
  // A step of exactly 365 days is shown in days, one second more in years.
  m.settings.boundary.TimeStep = 31536000.0;
  FillRunLabels(m);
  EXPECT_EQ(f.lblTStepLabel, "Time step (days):");
  EXPECT_EQ(f.lblTimeStep, "365.0000");
  m.settings.boundary.TimeStep = 31536001.0;
  FillRunLabels(m);
  EXPECT_EQ(f.lblTStepLabel, "Time step (yrs):");

  // Gas velocity -2 under infiltration with a flux of 1e-5 cm/s.
  m.fields.MiscForm.tbInput(12).Set("-2");
  m.settings.infiltration.FluxRate = 1e-5;
  SetOption(m, RunConstraintOption::Infiltrate, true);
  FillRunLabels(m);
  EXPECT_DOUBLE_EQ(m.run.VGas, 2e-5);
  EXPECT_EQ(f.lblVwater, "1.728000");
  EXPECT_EQ(f.lblVwaterToolTip, "V(water) = fluxrate * Vwater parameter");
  // Under compaction with a characteristic velocity of 1e-6 cm/s.
  SetOption(m, RunConstraintOption::Compact, true);
  m.fields.CompactForm.lblVelocity = "1.00E-06";
  FillRunLabels(m);
  EXPECT_DOUBLE_EQ(m.run.VGas, -2e-6);
  EXPECT_EQ(f.lblVwater, "-0.172800");
  EXPECT_EQ(f.lblVwaterToolTip, "V(water) = characteristic velocity * Vwater parameter");

  // Parameter 0: no gas velocity, in nodes per iteration.
  m.fields.MiscForm.tbInput(12).Set("0");
  FillRunLabels(m);
  EXPECT_EQ(m.run.VGas, 0.0);
  EXPECT_EQ(f.lblVwaterToolTip, "V(water) = 0.00 nodes per iteration");
  EXPECT_EQ(f.lblVwater, "0.00E+00");
}

}  // namespace
}  // namespace zelvane
