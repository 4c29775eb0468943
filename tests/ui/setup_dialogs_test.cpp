// The diffusion, activity-model, excluded-phases, partition-coefficient and
// BigD dialogs, driven by clicks and typing as the user would.
#include "ui/dialogs/setup_dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "database/database.h"
#include "files/setup_file.h"
#include "files/text_forms.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "ui/dialogs/setup_dialog_rules.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

class SetupDialogsTest : public ::testing::Test {
 protected:
  SetupDialogsTest() : host(prompts), model(host), dialogs(model, host, prompts, busy) {}

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("zelvane-dialogs-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    model.program.AppPath = folder.string();
    model.flags.TrapErrors = true;
    LoadDatabase(model);
    // The default state a missing setup file leaves (4 nodes), as at start-up.
    double topT = 1273.15, bottomT = 1000.0;
    int nodes = 4;
    ReadSetupFile(model, folder, topT, bottomT, nodes);
    prompts.boxes.clear();
    prompts.beeps = 0;
    auto& d = model.settings.diffusion;
    for (int i = 1; i <= kNumOxides; ++i) {
      d.MassD(i, i) = 1e-7 * i;
      d.SoretCoef(i) = 1e-3 * i;
    }
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  static void Show(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  }
  // Focus a box, replace its text as typed, and (optionally) leave it for
  // another widget.
  static void Type(QLineEdit* box, const QString& text) {
    box->setFocus();
    QApplication::processEvents();
    box->selectAll();
    if (text.isEmpty())
      QTest::keyClick(box, Qt::Key_Delete);
    else
      QTest::keyClicks(box, text);
  }
  static void Leave(QWidget* to) {
    to->setFocus();
    QApplication::processEvents();
  }
  static void Click(QAbstractButton* b) {
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
  }
  static bool Red(QWidget* w) { return w->palette().color(QPalette::Text) == QColor(255, 0, 0); }

  std::filesystem::path folder;
  RecordingPrompts prompts;
  QtHost host;
  Model model;
  BusyState busy;
  SetupDialogs dialogs;
};

// --- diffusion ----------------------------------------------------------------------

TEST_F(SetupDialogsTest, DiffusionMassBalanceOxideAndItsRedRows) {
  dialogs.ShowDiffusion();
  DiffusionDialog& d = dialogs.Diffusion();
  Show(d);
  EXPECT_EQ(d.windowTitle(), QStringLiteral(" Setup Diffusion Coefficients"));
  auto box = [&](int i) { return d.Boxes()->Box(i); };
  EXPECT_EQ(box(8)->text(), QStringLiteral("8.00E-07"));
  EXPECT_EQ(model.settings.diffusion.MBOxide, 1);  // none is 0: SiO2
  EXPECT_TRUE(Red(box(1)) && Red(box(16)));
  EXPECT_FALSE(Red(box(8)) || Red(box(23)));

  Type(box(8), QStringLiteral("0"));  // MgO
  Leave(box(9));
  EXPECT_EQ(model.settings.diffusion.MassD(8, 8), 0.0);
  EXPECT_EQ(model.settings.diffusion.MBOxide, 8);
  EXPECT_TRUE(Red(box(8)) && Red(box(23)));
  EXPECT_FALSE(Red(box(1)) || Red(box(16)));
  Type(box(1), QString());  // emptied: 0, the lowest index wins
  Leave(box(2));
  EXPECT_EQ(box(1)->text(), QStringLiteral("0.00E+00"));
  EXPECT_EQ(model.settings.diffusion.MassD(1, 1), 0.0);
  EXPECT_EQ(model.settings.diffusion.MBOxide, 1);
  EXPECT_TRUE(Red(box(1)) && !Red(box(8)));

  // A negative coefficient diffuses backwards in time, which no step
  // carries: refused with the oxide named, the stored value shown again.
  Type(box(3), QStringLiteral("-1E-6"));
  Leave(box(4));
  EXPECT_DOUBLE_EQ(model.settings.diffusion.MassD(3, 3), 1e-7 * 3);
  EXPECT_EQ(box(3)->text(), QStringLiteral("3.00E-07"));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_TRUE(prompts.boxes[0].text.startsWith(
      QStringLiteral("Illegal value entered!\nDiffusion coefficient of Al2O3 (Setup Diffusion Coefs) is "
                     "-1.00E-06 cm2/s, accepted 0")))
      << prompts.boxes[0].text.toStdString();
  prompts.boxes.clear();
  prompts.beeps = 0;

  Type(box(20), QStringLiteral("abc"));  // refused: SoretCoef(5) again, focus kept
  Leave(box(21));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Illegal value entered!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(prompts.beeps, 1);
  EXPECT_EQ(box(20)->text(), QStringLiteral("5.00E-03"));
  EXPECT_EQ(model.settings.diffusion.SoretCoef(5), 5e-3);
  EXPECT_TRUE(box(20)->hasFocus());

  // Cancel leaves the accepted entries in force and writes no file.
  Click(d.CancelButton());
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(model.settings.diffusion.MassD(8, 8), 0.0);
  EXPECT_FALSE(std::filesystem::exists(folder / kSetupFileName));
}

TEST_F(SetupDialogsTest, DiffusionEnterChecksTheBoxBeforeOk) {
  dialogs.ShowDiffusion();
  DiffusionDialog& d = dialogs.Diffusion();
  Show(d);
  auto* box = d.Boxes()->Box(2);
  // A refused text: the dialog stays open and nothing is written.
  Type(box, QStringLiteral("1.2.3"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(prompts.boxes.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(folder / kSetupFileName));
  // An accepted one is stored, then OK writes the setup file and hides.
  Type(box, QStringLiteral("3e-9"));
  QTest::keyClick(box, Qt::Key_Return);
  EXPECT_EQ(model.settings.diffusion.MassD(2, 2), 3e-9);
  EXPECT_FALSE(d.isVisible());
  EXPECT_TRUE(std::filesystem::exists(folder / kSetupFileName));
}

TEST_F(SetupDialogsTest, DiffusionTraceBoxGetsBackItsTextAfterARefusal) {
  dialogs.ShowDiffusion();
  DiffusionDialog& d = dialogs.Diffusion();
  Show(d);
  auto* box31 = d.Boxes()->Box(31);
  auto* box32 = d.Boxes()->Box(32);
  Type(box31, QStringLiteral("2.5e-8"));
  Leave(box32);
  EXPECT_EQ(model.fields.SetupDiffusionForm.txtbxOxide(31).Text(), "2.50E-08");
  EXPECT_EQ(box31->text(), QStringLiteral("2.50E-08"));
  Type(box31, QStringLiteral("fast"));
  Leave(box32);
  EXPECT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(box31->text(), QStringLiteral("2.50E-08"));
  EXPECT_EQ(model.fields.SetupDiffusionForm.txtbxOxide(31).Text(), "2.50E-08");
  // Tabbing through stores nothing; the mass-balance oxide is unchanged.
  Leave(box31);
  Leave(box32);
  EXPECT_EQ(prompts.boxes.size(), 1u);
}

// --- activity-model options ------------------------------------------------------

TEST_F(SetupDialogsTest, OptionsOkStoresTheModelsAndRebuildsTheTables) {
  dialogs.ShowOptions();
  OptionsDialog& o = dialogs.Options();
  Show(o);
  auto& t = model.settings.thermo;
  EXPECT_EQ(t.PyxModel, 1);  // 0 shows "Simple" and becomes 1
  EXPECT_TRUE(o.Pyx(1)->isChecked());
  EXPECT_EQ(o.Phase(1)->checkState(), Qt::PartiallyChecked);
  EXPECT_FALSE(o.Phase(1)->isEnabled());

  // Quadrilateral, full feldspars, full gas.
  Click(o.Pyx(2));
  Click(o.Phase(2));
  Click(o.Phase(29));
  EXPECT_EQ(t.PyxModel, 1);  // nothing stored before OK
  Click(o.OkButton());
  EXPECT_FALSE(o.isVisible());
  EXPECT_EQ(t.PyxModel, 2);
  EXPECT_FALSE(t.SimpleModel(4));
  EXPECT_FALSE(t.SimpleModel(5));
  EXPECT_FALSE(t.SimpleModel(2));
  EXPECT_FALSE(t.SimpleModel(3));
  EXPECT_FALSE(t.SimpleModel(29));
  EXPECT_TRUE(t.SimpleModel(7));
  const auto& n = model.db.phases.NumEndMembers;
  EXPECT_EQ(n(4), 4);
  EXPECT_EQ(n(5), 4);
  EXPECT_EQ(n(2), 3);
  EXPECT_EQ(n(3), 3);
  EXPECT_EQ(n(29), 6);

  // Eight components, simple feldspars and gas.
  dialogs.ShowOptions();
  Click(o.Pyx(3));
  Click(o.Phase(2));
  Click(o.Phase(29));
  QTest::keyClick(&o, Qt::Key_Return);  // Enter clicks OK
  EXPECT_EQ(t.PyxModel, 3);
  EXPECT_EQ(n(4), 8);
  EXPECT_EQ(n(5), 8);
  EXPECT_EQ(n(2), 2);
  EXPECT_EQ(n(3), 1);
  EXPECT_EQ(n(29), 3);

  // Simple: SimpleModel(5) set, 4 clear; opx 3, cpx 2 end-members.
  dialogs.ShowOptions();
  Click(o.Pyx(1));
  Click(o.OkButton());
  EXPECT_TRUE(t.SimpleModel(5));
  EXPECT_FALSE(t.SimpleModel(4));
  EXPECT_EQ(n(4), 3);
  EXPECT_EQ(n(5), 2);
}

TEST_F(SetupDialogsTest, OptionsDefaultThenCancelStoresNothingAndBusyRefusesOk) {
  auto& t = model.settings.thermo;
  t.PyxModel = 3;
  t.SimpleModel.Fill(false);
  dialogs.ShowOptions();
  OptionsDialog& o = dialogs.Options();
  Show(o);
  EXPECT_TRUE(o.Pyx(3)->isChecked());
  EXPECT_EQ(o.Phase(7)->checkState(), Qt::Unchecked);
  Click(o.findChild<QPushButton*>(QStringLiteral("cmdDefault")));
  EXPECT_TRUE(o.Pyx(1)->isChecked());
  EXPECT_EQ(o.Phase(7)->checkState(), Qt::Checked);
  Click(o.findChild<QPushButton*>(QStringLiteral("cmdCancel")));
  EXPECT_EQ(t.PyxModel, 3);
  EXPECT_FALSE(t.SimpleModel(7));
  dialogs.ShowOptions();  // the next opening shows the stored state
  EXPECT_TRUE(o.Pyx(3)->isChecked());
  EXPECT_EQ(o.Phase(7)->checkState(), Qt::Unchecked);

  // While a calculation uses the tables, OK is disabled and refuses.
  {
    BusyScope scope(busy, Calculation::Run);
    EXPECT_FALSE(o.OkButton()->isEnabled());
    Click(o.Pyx(1));
    o.cmdOK_Click();
    EXPECT_EQ(t.PyxModel, 3);
    EXPECT_TRUE(o.isVisible());
  }
  EXPECT_TRUE(o.OkButton()->isEnabled());
}

TEST_F(SetupDialogsTest, OptionsRightClickShowsTheTextAndLeavesTheBox) {
  dialogs.ShowOptions();
  OptionsDialog& o = dialogs.Options();
  Show(o);
  QCheckBox* gas = o.Phase(29);
  const Qt::CheckState before = gas->checkState();
  QTest::mouseClick(gas, Qt::RightButton, {}, QPoint(6, gas->height() / 2));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("If checked, gas uses a 3 component (H2O-CO2-H2S) activity model.\n"
                           "  If unchecked, gas uses a 6 component (H2O-CO2-H2S-CO-SO2-CH4) activity model.\n"
                           "  For both, endmembers use EOS of Dual et al., mixing is otherwise ideal."));
  EXPECT_EQ(gas->checkState(), before);
  // A left click toggles and shows nothing.
  Click(gas);
  EXPECT_NE(gas->checkState(), before);
  EXPECT_EQ(prompts.boxes.size(), 1u);
  // A right click on a pyroxene button leaves the choice.
  QTest::mouseClick(o.Pyx(3), Qt::RightButton, {}, QPoint(6, o.Pyx(3)->height() / 2));
  EXPECT_EQ(prompts.boxes.size(), 2u);
  EXPECT_FALSE(o.Pyx(3)->isChecked());
}

// --- excluded phases -----------------------------------------------------------

TEST_F(SetupDialogsTest, ExcludedPhasesByClicksWithTheOptionCaptionsFollowing) {
  dialogs.ShowOptions();
  OptionsDialog& o = dialogs.Options();
  dialogs.ShowExclude();
  ExcludeDialog& x = dialogs.Exclude();
  Show(x);
  const auto& ex = model.settings.thermo.Excluded;
  auto redCaption = [&](int p) {
    return o.Phase(p)->palette().color(QPalette::WindowText) == QColor(255, 0, 0);
  };
  EXPECT_FALSE(x.Check(8)->isEnabled());
  EXPECT_EQ(x.Check(8)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(x.Check(9)->checkState(), Qt::PartiallyChecked);

  // Spinel and Mt-Usp both excluded; clearing Spinel leaves Mt-Usp excluded,
  // clearing Mt-Usp then excludes Spinel again.
  Click(x.Check(7));
  Click(x.Check(13));
  EXPECT_TRUE(ex(7) && ex(13));
  EXPECT_TRUE(redCaption(7) && redCaption(13));
  Click(x.Check(7));
  EXPECT_FALSE(ex(7));
  EXPECT_TRUE(ex(13));
  EXPECT_FALSE(redCaption(7));
  Click(x.Check(13));
  EXPECT_FALSE(ex(13));
  EXPECT_TRUE(ex(7));
  EXPECT_EQ(x.Check(7)->checkState(), Qt::Checked);
  EXPECT_TRUE(redCaption(7));
  EXPECT_FALSE(redCaption(13));

  // All three rhombohedral oxides allowed: checking Rhomb Oxide changes no
  // other box; clearing it excludes Hm-Ilm and Ilmenite.
  Click(x.Check(6));
  EXPECT_TRUE(ex(6));
  EXPECT_FALSE(ex(12) || ex(17));
  Click(x.Check(6));
  EXPECT_FALSE(ex(6));
  EXPECT_TRUE(ex(12) && ex(17));
  EXPECT_EQ(x.Check(17)->checkState(), Qt::Checked);
  EXPECT_TRUE(redCaption(12));
  EXPECT_FALSE(redCaption(6));

  // Boxes 8 and 9 take no clicks; Enter and Esc click OK.
  Click(x.Check(8));
  EXPECT_EQ(x.Check(8)->checkState(), Qt::PartiallyChecked);
  QTest::keyClick(&x, Qt::Key_Escape);
  EXPECT_FALSE(x.isVisible());
  Show(x);
  QTest::keyClick(&x, Qt::Key_Return);
  EXPECT_FALSE(x.isVisible());
}

// --- partition coefficients ------------------------------------------------------

TEST_F(SetupDialogsTest, PartitionBoxesRangeTabbingAndPhaseChange) {
  auto& D = model.db.trace.PartitionD;
  D(3, 1) = 0.00004;
  D(3, 2) = 0.5;
  dialogs.ShowPartition();
  PartitionDialog& p = dialogs.Partition();
  Show(p);
  EXPECT_EQ(p.Phases()->count(), kNumPhases);
  EXPECT_EQ(p.ShownPhase(), 1);
  auto box = [&](int e) { return p.Boxes()->Box(e); };
  EXPECT_EQ(box(3)->text(), QStringLiteral("0.0000"));
  // Tabbing through a small coefficient keeps it.
  Leave(box(3));
  Leave(box(4));
  EXPECT_EQ(D(3, 1), 0.00004);
  // An emptied box shows the coefficient again and keeps it.
  Type(box(3), QString());
  Leave(box(4));
  EXPECT_EQ(box(3)->text(), QStringLiteral("0.0000"));
  EXPECT_EQ(D(3, 1), 0.00004);
  EXPECT_TRUE(prompts.boxes.empty());

  Type(box(5), QStringLiteral("100000"));
  Leave(box(6));
  EXPECT_EQ(D(5, 1), 100000.0);
  EXPECT_EQ(box(5)->text(), QStringLiteral("100000.0000"));
  for (const char* bad : {"100000.5", "-0.001"}) {
    SCOPED_TRACE(bad);
    prompts.boxes.clear();
    Type(box(6), QString::fromUtf8(bad));
    Leave(box(7));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Illegal value entered!"));
    EXPECT_TRUE(box(6)->hasFocus());
  }
  prompts.boxes.clear();

  // A value typed and left by choosing another phase belongs to the phase
  // shown while it was typed; the new phase refills the 40 boxes.
  Type(box(7), QStringLiteral("2.5"));
  p.Phases()->setFocus();
  QApplication::processEvents();
  p.Phases()->setCurrentIndex(1);
  EXPECT_EQ(D(7, 1), 2.5);
  EXPECT_EQ(p.ShownPhase(), 2);
  EXPECT_EQ(box(3)->text(), QStringLiteral("0.5000"));
  EXPECT_EQ(box(7)->text(), QString::fromStdString(FormatNumber(D(7, 2), "0.0000")));

  // Enter in a box checks it first: a refused text keeps the dialog open;
  // an emptied box gets its coefficient back and OK is clicked.
  Type(box(8), QStringLiteral("x"));
  QTest::keyClick(box(8), Qt::Key_Return);
  EXPECT_TRUE(p.isVisible());
  prompts.boxes.clear();
  const double kept = D(9, 2);
  Type(box(9), QString());
  QTest::keyClick(box(9), Qt::Key_Return);
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_FALSE(p.isVisible());
  EXPECT_EQ(D(9, 2), kept);
  EXPECT_EQ(box(9)->text(), QString::fromStdString(FormatNumber(kept, "0.0000")));
  Show(p);
  Type(box(8), QStringLiteral("3"));
  QTest::keyClick(box(8), Qt::Key_Return);
  EXPECT_EQ(D(8, 2), 3.0);
  EXPECT_FALSE(p.isVisible());
}

TEST_F(SetupDialogsTest, PartitionTormaneAndTheBigDSwitch) {
  auto& D = model.db.trace.PartitionD;
  D.Fill(7.0);
  dialogs.ShowPartition();
  PartitionDialog& p = dialogs.Partition();
  Show(p);
  Click(p.DisableBigD());  // unchecked: BigD enabled
  EXPECT_FALSE(model.settings.trace.UseBigD(0));
  EXPECT_EQ(model.fields.PartitionCoefsForm.chkDisableBigD, kUnchecked);

  prompts.answers = {false};
  Click(p.DefaultButton());
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("yesno"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Do you wish to use the partition coefficients of Tormane\n"
                                                  "    for applicable phases and elements?"));
  EXPECT_EQ(D(20, 1), 7.0);
  EXPECT_FALSE(model.settings.trace.UseBigD(0));

  prompts.answers = {true};
  Click(p.DefaultButton());
  ASSERT_EQ(prompts.boxes.size(), 3u);
  EXPECT_EQ(prompts.boxes[2].kind, QStringLiteral("message"));
  EXPECT_EQ(prompts.boxes[2].icon, MessageIcon::None);
  EXPECT_EQ(prompts.boxes[2].text,
            QStringLiteral("BigD calculation option has been disabled!!!\n"
                           "  Program will use constant values for coefficients.\n"
                           "  Reset in the Trace Element window if you wish to reactivate BigD."));
  EXPECT_TRUE(model.settings.trace.UseBigD(0));
  EXPECT_EQ(p.DisableBigD()->checkState(), Qt::Checked);
  int changed = 0;
  for (int e = 1; e <= kNumTrace; ++e)
    for (int ph = 1; ph <= kNumPhases; ++ph) changed += D(e, ph) != 7.0;
  EXPECT_GT(changed, 0);
  EXPECT_LE(changed, 352);
  for (int e = 1; e <= kNumTrace; ++e) EXPECT_EQ(D(e, 3), 7.0) << e;  // K-feldspar is not in the set
  EXPECT_EQ(p.Boxes()->Box(20)->text(), QString::fromStdString(FormatNumber(D(20, 1), "0.0000")));
}

// --- BigD options --------------------------------------------------------------

TEST_F(SetupDialogsTest, BigDAlternativesColoursAndTheCheck) {
  dialogs.ShowPartition();
  Click(dialogs.Partition().SetupBigDButton());
  BigDDialog& b = dialogs.BigDOptions();
  Show(b);
  const auto& use = model.settings.trace.UseBigD;
  auto back = [&](int k) { return b.TiBoxes()->Box(k)->palette().color(QPalette::Base); };
  const QColor grey(192, 192, 192), white(255, 255, 255);
  // Pigeonite is never computed: its box is disabled, and clear once the
  // start-up has read the (default) setup, as after any setup read.
  EXPECT_FALSE(b.Option(4)->isEnabled());
  EXPECT_EQ(b.Option(4)->checkState(), Qt::Unchecked);

  Click(b.Option(9));
  EXPECT_TRUE(use(9));
  EXPECT_FALSE(use(10));
  EXPECT_EQ(b.Option(10)->checkState(), Qt::Unchecked);
  EXPECT_EQ(back(1), grey);
  Click(b.Option(9));  // unchecking 9 checks 10
  EXPECT_FALSE(use(9));
  EXPECT_TRUE(use(10));
  EXPECT_EQ(b.Option(10)->checkState(), Qt::Checked);
  EXPECT_EQ(back(1), white);
  Click(b.Option(14));
  EXPECT_TRUE(use(14));
  EXPECT_FALSE(use(13));
  EXPECT_EQ(back(3), white);
  Click(b.Option(1));
  EXPECT_TRUE(use(1));

  // Options 10 and 14 both without TiO2, with BigD in use and both
  // pyroxenes' rows ticked (BigD takes their Sc, Y and REE from that TiO2):
  // one message (orthopyroxene's), the dialog stays open; a close is refused
  // too.
  Click(dialogs.Partition().DisableBigD());
  ASSERT_FALSE(model.settings.trace.UseBigD(0));
  Click(b.Option(3));
  Click(b.Option(5));
  Click(b.OkButton());
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("Ti content for pyroxene(s) must be specified\n"
                                                  "if Sc, Y and REE = f(Ti) option is selected"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_TRUE(b.isVisible());
  EXPECT_FALSE(b.close());
  EXPECT_TRUE(b.isVisible());
  EXPECT_EQ(prompts.boxes.size(), 2u);

  // TiO2 entered for both: an emptied box stores 0 ("0.00"), a negative one is refused.
  Type(b.TiBoxes()->Box(1), QStringLiteral("0.2"));
  Leave(b.TiBoxes()->Box(3));
  Type(b.TiBoxes()->Box(1), QString());
  Leave(b.TiBoxes()->Box(3));
  EXPECT_EQ(b.TiBoxes()->Box(1)->text(), QStringLiteral("0.00"));
  Type(b.TiBoxes()->Box(1), QStringLiteral("-1"));
  Leave(b.TiBoxes()->Box(3));
  EXPECT_EQ(prompts.boxes.size(), 3u);
  Type(b.TiBoxes()->Box(1), QStringLiteral("0.3"));
  Leave(b.TiBoxes()->Box(3));
  Type(b.TiBoxes()->Box(3), QStringLiteral("0.5"));
  QTest::keyClick(b.TiBoxes()->Box(3), Qt::Key_Return);  // checked first, then OK
  EXPECT_EQ(model.settings.trace.BigDTiO2(1), 0.3);
  EXPECT_EQ(model.settings.trace.BigDTiO2(3), 0.5);
  EXPECT_FALSE(b.isVisible());
  EXPECT_EQ(prompts.boxes.size(), 3u);
}

TEST_F(SetupDialogsTest, BigDOkPreviewsOnlyWhileEnabled) {
  model.ws.liq.OxideWt.Fill(0.0);
  const double basalt[] = {50, 1.5, 15, 1.5, 8, 0.2, 8, 11, 2.5, 0.3, 0.2, 0.1, 1, 0.1, 0.1};
  for (int i = 1; i <= kNumOxides; ++i) model.ws.liq.OxideWt(i) = basalt[i - 1];
  auto& D = model.db.trace.PartitionD;
  D.Fill(5.0);
  model.settings.trace.UseBigD(0) = true;  // as the box, checked at design, says
  dialogs.ShowPartition();
  Click(dialogs.Partition().SetupBigDButton());
  BigDDialog& b = dialogs.BigDOptions();
  Show(b);
  Click(b.Option(1));  // olivine
  Click(b.OkButton());
  EXPECT_FALSE(b.isVisible());
  for (int e = 1; e <= kNumTrace; ++e)
    for (int ph = 1; ph <= kNumPhases; ++ph) ASSERT_EQ(D(e, ph), 5.0) << e << " " << ph;

  // Enabled, the preview writes the olivine column and the partition dialog shows it.
  Click(dialogs.Partition().DisableBigD());
  ASSERT_FALSE(model.settings.trace.UseBigD(0));
  Click(dialogs.Partition().SetupBigDButton());
  Click(b.OkButton());
  int changed = 0;
  for (int e = 1; e <= kNumTrace; ++e) changed += D(e, 1) != 5.0;
  EXPECT_GT(changed, 0);
  EXPECT_EQ(dialogs.Partition().Boxes()->Box(28)->text(),
            QString::fromStdString(FormatNumber(D(28, 1), "0.0000")));
}

}  // namespace
}  // namespace zelvane::ui

namespace zelvane::ui {
namespace {

// Every dialog lays out and grabs; with ZELVANE_PNG_DIR set (a run under
// xvfb-run) the pictures are saved there for a look.
TEST_F(SetupDialogsTest, EveryDialogRenders) {
  model.settings.diffusion.MassD(8, 8) = 0.0;
  SetExcludeCheck(model, 7, kChecked);
  dialogs.ShowDiffusion();
  dialogs.ShowOptions();
  dialogs.ShowExclude();
  dialogs.ShowPartition();
  Click(dialogs.Partition().SetupBigDButton());
  SetBigDOption(model, 14, kChecked);
  dialogs.BigDOptions().Refresh();
  const QString dir = qEnvironmentVariable("ZELVANE_PNG_DIR");
  const std::pair<QWidget*, const char*> windows[] = {{&dialogs.Diffusion(), "diffusion"},
                                                      {&dialogs.Options(), "options"},
                                                      {&dialogs.Exclude(), "exclude"},
                                                      {&dialogs.Partition(), "partition"},
                                                      {&dialogs.BigDOptions(), "bigd"}};
  for (const auto& [w, name] : windows) {
    QApplication::processEvents();
    const QPixmap picture = w->grab();
    EXPECT_GT(picture.width(), 100) << name;
    if (!dir.isEmpty()) {
      const QString file =
          dir + QStringLiteral("/zelvane-") + QString::fromUtf8(name) + QStringLiteral(".png");
      EXPECT_TRUE(picture.save(file));
    }
  }
}

}  // namespace
}  // namespace zelvane::ui
