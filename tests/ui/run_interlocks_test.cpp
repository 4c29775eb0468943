// Names for assistive tools, and what the dialogs refuse while a run goes on.
// The run is the stand-in engine's loop, which yields to the windows until it
// is halted: each check runs from a timer inside that loop, then halts it.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "dialog_fixture.h"
#include "recording_prompts.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "ui/common/numeric_field.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/bulk_form.h"
#include "ui/dialogs/infiltrant_form.h"
#include "ui/dialogs/inflation_form.h"
#include "ui/dialogs/liquidus_form.h"
#include "ui/dialogs/misc_form.h"
#include "ui/dialogs/setup_dialogs.h"
#include "ui/dialogs/view_node_form.h"
#include "ui/mainwindow/graph_pane.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

struct LoopEngine : RunEngine {
  std::function<void(Model&)> run;
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override {
    zelvane::InitiallizeForms(m, folder, tablesBuilt);
  }
  void ZVControl(Model& m) override {
    if (run) run(m);
  }
  void CloseFiles(Model&) override {}
};

class RunInterlocksTest : public testing::MainWindowShownTest {
 protected:
  RunInterlocksTest() : MainWindowShownTest(&engine) {}

  // Starts a run, calls `check` from inside its loop, then halts it. The
  // check must have run by the time Start returns.
  void DuringRun(const std::function<void()>& check) {
    bool checked = false;
    engine.run = [&](Model& m) {
      QTimer::singleShot(10, &program_->mainWindow(), [&] {
        ASSERT_EQ(program_->busy().Current(), Calculation::Run);
        check();
        checked = true;
        QTest::mouseClick(Button(&program_->mainWindow(), "cmdHalt"), Qt::LeftButton);
      });
      StandInEngine().ZVControl(m);
    };
    QTest::mouseClick(Button(&program_->mainWindow(), "CmdStart"), Qt::LeftButton);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(program_->busy().Busy());
  }

  static QPushButton* Button(QWidget* window, const char* name) {
    auto* b = window->findChild<QPushButton*>(QString::fromUtf8(name));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  static NumericField* Box(QWidget* window, const char* name) {
    auto* b = dynamic_cast<NumericField*>(window->findChild<QLineEdit*>(QString::fromUtf8(name)));
    EXPECT_NE(b, nullptr) << name;
    return b;
  }
  // The file's bytes; empty when it does not exist.
  static std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The farfield slabs the temperature arrays hold (0 to 3).
  int HeldSlabs() {
    const ColumnState& c = program_->model().col;
    const int lower = c.InitialTemperature.Lower();
    return lower >= 1 ? 0 : -lower / c.NumNodes;
  }
  static QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a ? a->text(QAccessible::Name) : QString();
  }

  LoopEngine engine;
};

TEST_F(RunInterlocksTest, EveryNumericBoxPaneAndTheProgressPanelHaveAccessibleNames) {
  BulkDialogs& d = program_->bulkDialogs();
  MainWindow& main = program_->mainWindow();
  // The trace labels take the database's element symbols when shown.
  d.Bulk().ShowDialog();
  d.Infiltrant().ShowDialog();
  d.Inflation().ShowDialog();
  // The node viewer with one booked phase slot and nine free ones.
  Model& m = program_->model();
  m.col.PhaseOrder.Fill(0);
  m.col.PhaseOrder(1) = 1;
  ViewNodeForm& node = program_->viewNodeForm();
  node.Refresh();
  BigDDialog& bigD = program_->setupDialogs().BigDOptions();
  const std::vector<QWidget*> windows = {&main,
                                         &d.Bulk(),
                                         &d.Infiltrant(),
                                         &d.Inflation(),
                                         &program_->miscForm(),
                                         &program_->setupDialogs().Options(),
                                         &node,
                                         &bigD,
                                         &program_->compactForm(),
                                         &program_->setupDialogs().Diffusion(),
                                         &program_->setupDialogs().Partition()};
  for (QWidget* w : windows) {
    int boxes = 0;
    for (QLineEdit* e : w->findChildren<QLineEdit*>()) {
      if (!dynamic_cast<NumericField*>(e)) continue;
      ++boxes;
      EXPECT_FALSE(AccessibleName(e).isEmpty())
          << e->objectName().toStdString() << " in " << w->objectName().toStdString();
    }
    if (w != &program_->setupDialogs().Options()) {
      EXPECT_GT(boxes, 0) << w->objectName().toStdString();
    }
  }
  // A label beside its box is the box's buddy, so its access key reaches it.
  EXPECT_EQ(AccessibleName(Box(&d.Bulk(), "tbInput(1)")), QStringLiteral("Number of nodes"));
  const NumericField* flux = Box(&d.Infiltrant(), "txtbxFluxRate(0)");
  ASSERT_NE(flux, nullptr);
  bool fluxBuddied = false;
  for (QLabel* l : d.Infiltrant().findChildren<QLabel*>()) fluxBuddied |= l->buddy() == flux;
  EXPECT_TRUE(fluxBuddied);
  // A box beside a button is named by the button; a second box of a row by
  // the row caption and its column heading.
  EXPECT_FALSE(AccessibleName(Box(&d.Inflation(), "tbInput(3)")).isEmpty());
  EXPECT_EQ(AccessibleName(Box(&program_->miscForm(), "tbInput(3)")), QStringLiteral("Maximum T Bottom"));
  // The first box of such a row takes its heading as well, beside its buddy.
  EXPECT_EQ(AccessibleName(Box(&program_->miscForm(), "tbInput(2)")), QStringLiteral("Maximum T Top"));
  EXPECT_EQ(AccessibleName(Box(&program_->miscForm(), "tbInput(15)")),
            QStringLiteral("Initial T Farfield (0 - 2500 C) Top"));
  // The TiO2 boxes stand beside uncaptioned options: named by the mineral.
  EXPECT_EQ(AccessibleName(Box(&bigD, "txtbxTi(1)")), QStringLiteral("Orthopyroxene TiO2 (wt%)"));
  EXPECT_EQ(AccessibleName(Box(&bigD, "txtbxTi(2)")), QStringLiteral("Pigeonite TiO2 (wt%)"));
  EXPECT_EQ(AccessibleName(Box(&bigD, "txtbxTi(3)")), QStringLiteral("Augite TiO2 (wt%)"));
  // A phase slot by its phase, a free one by its number; the gas mass by its label.
  EXPECT_EQ(AccessibleName(node.Phase(1)),
            QString::fromStdString(PhaseAbbrev(m.ws, 1)).trimmed() + QStringLiteral(" (phase slot 1)"));
  EXPECT_EQ(AccessibleName(node.Phase(2)), QStringLiteral("Phase slot 2 (free)"));
  EXPECT_EQ(AccessibleName(node.Phase(0)), QStringLiteral("Gas"));
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(AccessibleName(main.GraphPane(i)), QStringLiteral("Graph %1").arg(i));
    EXPECT_FALSE(AccessibleName(main.findChild<QLineEdit*>(QStringLiteral("tbInput(%1)").arg(i))).isEmpty());
  }
  EXPECT_FALSE(AccessibleName(main.findChild<QWidget*>(QStringLiteral("PictProgress"))).isEmpty());
  for (QWidget* w : {static_cast<QWidget*>(&d.Bulk()), static_cast<QWidget*>(&d.Infiltrant()),
                     static_cast<QWidget*>(&d.Inflation())})
    w->hide();
}

// Every box and command of the bulk dialog that changes the column or its
// set-up is disabled during a run, as the node count is; the shown node can
// still be changed. A command reached anyway changes nothing.
TEST_F(RunInterlocksTest, BulkColumnEntriesAreDisabledAndRefusedDuringARun) {
  BulkForm& bulk = program_->bulkDialogs().Bulk();
  Model& m = program_->model();
  struct Control {
    QWidget* w;
    bool duringRun;
  };
  std::vector<Control> controls;
  for (int i = 0; i <= 6; ++i) controls.push_back({bulk.Inputs().Box(i), i == 6});
  for (int i = 1; i <= kNumOxides; ++i) controls.push_back({bulk.Oxides().Box(i), false});
  for (int k = 1; k <= kNumTrace; ++k) controls.push_back({bulk.Traces().Box(k), false});
  for (const char* name : {"cmdUniformT", "cmdUniformBulk", "NormalizeBulk", "cmdSameAsNext",
                           "cmdSameAsPrevious", "Liquidus", "cmdOK"})
    controls.push_back({Button(&bulk, name), false});
  for (const char* name : {"cmdNextNode", "cmdPrevious"}) controls.push_back({Button(&bulk, name), true});
  for (const Control& c : controls) ASSERT_TRUE(c.w && c.w->isEnabled());
  DuringRun([&] {
    for (const Control& c : controls)
      EXPECT_EQ(c.w->isEnabled(), c.duringRun) << c.w->objectName().toStdString();
    const ColumnState before = m.col;
    bulk.cmdUniformT_Click();
    bulk.cmdUniformBulk_Click();
    bulk.NormalizeBulk_Click();
    bulk.cmdSameAsNext_Click();
    bulk.cmdSameAsPrevious_Click();
    EXPECT_TRUE(m.col == before);
  });
  for (const Control& c : controls) EXPECT_TRUE(c.w->isEnabled()) << c.w->objectName().toStdString();
}

TEST_F(RunInterlocksTest, BulkFindLiquidusIsDisabledAndRefusedDuringARun) {
  BulkForm& bulk = program_->bulkDialogs().Bulk();
  DuringRun([&] {
    EXPECT_FALSE(Button(&bulk, "Liquidus")->isEnabled());
    bulk.Liquidus_Click();  // a click that reaches it anyway starts nothing
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, InfiltrantFindCommandsAreDisabledAndRefusedDuringARun) {
  InfiltrantForm& inf = program_->bulkDialogs().Infiltrant();
  DuringRun([&] {
    for (const char* name : {"cmdFindProperties", "cdFindLiquid", "cmdFindLiquidusT", "cmdOK"})
      EXPECT_FALSE(Button(&inf, name)->isEnabled()) << name;
    // The run injects the listed oxides with the entropy and density found
    // for them at the listed temperature: neither they nor the source change
    // under it. The flux and the trace elements stay live.
    std::vector<QString> fixed = {"txtbxTInfiltrant(0)", "optionUseListed", "optionUseFirstLiq"};
    for (int i = 1; i <= kNumOxides; ++i) fixed.push_back(QStringLiteral("txtbxOxideInfiltrant(%1)").arg(i));
    for (const QString& name : fixed) {
      QWidget* w = inf.findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name.toStdString();
      EXPECT_FALSE(w->isEnabled()) << name.toStdString();
    }
    for (const QString& name : {QStringLiteral("txtbxFluxRate(0)"), QStringLiteral("txtbxTraceLiquid(1)")})
      EXPECT_TRUE(inf.findChild<QWidget*>(name)->isEnabled()) << name.toStdString();
    inf.cmdFindProperties_Click();
    inf.cdFindLiquid_Click();
    inf.cmdFindLiquidusT_Click();
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, InflationFindCommandsAreDisabledAndRefusedDuringARun) {
  InflationForm& inf = program_->bulkDialogs().Inflation();
  DuringRun([&] {
    for (const char* name : {"cmdFindProperties", "cmdFindLiquidusT", "cmdOK"})
      EXPECT_FALSE(Button(&inf, name)->isEnabled()) << name;
    // The run lays in the magma with the entropy and density found for its
    // oxides at its temperature, while inflation was active at its start:
    // neither they nor the switch change under it. The fill, the height, the
    // time and the trace elements stay live.
    std::vector<QString> fixed = {"chkInflate", "tbInput(2)"};
    for (int i = 1; i <= kNumOxides; ++i) fixed.push_back(QStringLiteral("tbOxide(%1)").arg(i));
    for (const QString& name : fixed) {
      QWidget* w = inf.findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name.toStdString();
      EXPECT_FALSE(w->isEnabled()) << name.toStdString();
    }
    for (const QString& name : {QStringLiteral("optFillTop"), QStringLiteral("tbInput(0)"),
                                QStringLiteral("tbInput(1)"), QStringLiteral("tbTrace(1)")})
      EXPECT_TRUE(inf.findChild<QWidget*>(name)->isEnabled()) << name.toStdString();
    inf.cmdFindProperties_Click();
    inf.cmdFindLiquidusT_Click();
    EXPECT_FALSE(program_->bulkDialogs().Liquidus().isVisible());
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
  });
}

TEST_F(RunInterlocksTest, OptionsOkIsDisabledAndRefusedDuringARun) {
  OptionsDialog& options = program_->setupDialogs().Options();
  options.show();
  DuringRun([&] {
    EXPECT_FALSE(options.OkButton()->isEnabled());
    const int beeps = prompts.beeps;
    options.cmdOK_Click();
    EXPECT_EQ(prompts.beeps, beeps + 1);
    EXPECT_TRUE(options.isVisible());  // refused: the dialog stays open
  });
  EXPECT_TRUE(options.OkButton()->isEnabled());
  options.hide();
}

TEST_F(RunInterlocksTest, MiscOkWithAnotherFarfieldIsRefusedDuringARun) {
  Model& m = program_->model();
  MiscForm& misc = program_->miscForm();
  ASSERT_GE(m.col.NumNodes, 2);
  const int held = HeldSlabs();
  const std::string other = held == 2 ? "1" : "2";
  const std::filesystem::path setup = folder_ / "ZVsetup.zvd";
  DuringRun([&] {
    // With the farfield as held, OK does what it always does.
    misc.show();
    QTest::mouseClick(misc.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(misc.isVisible());
    EXPECT_TRUE(prompts.boxes.empty());
    const std::string saved = Contents(setup);
    EXPECT_FALSE(saved.empty());
    // Another slab count: refused with a beep and the message; the window
    // stays open, the arrays and the setup file stay as they were.
    misc.show();
    ASSERT_TRUE(m.fields.MiscForm.tbInput(14).Set(other));
    const int beeps = prompts.beeps;
    QTest::mouseClick(misc.OkButton(), Qt::LeftButton);
    EXPECT_EQ(prompts.beeps, beeps + 1);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_EQ(prompts.boxes[0].text,
              QStringLiteral("The thermal farfield cannot be changed while a calculation is running.\n"
                             "Press OK again when it has ended."));
    EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
    EXPECT_TRUE(misc.isVisible());
    EXPECT_EQ(HeldSlabs(), held);
    EXPECT_EQ(Contents(setup), saved);
  });
  // Once the run has ended, the same OK re-sizes the farfield.
  QTest::mouseClick(misc.OkButton(), Qt::LeftButton);
  EXPECT_FALSE(misc.isVisible());
  EXPECT_EQ(HeldSlabs(), std::stoi(other));
  EXPECT_TRUE(m.run.NeedInitial);
}

TEST_F(RunInterlocksTest, NodeEditorLiquidNormalizeIsDisabledAndRefusedDuringARun) {
  Model& m = program_->model();
  ColumnState& c = m.col;
  // Three nodes at 1200 C and 1000 bar; node 1 holds a liquid of total
  // 110 wt% (a basalt whose SiO2 was raised from 50 to 60).
  const double liquid[kNumOxides] = {60,   1.5, 15.98, 1.2,  0.05, 8.5, 0.17, 8,
                                     11.5, 2.6, 0.15,  0.15, 0.2,  0,   0};
  c.NumNodes = 3;
  DimensionArrays(m);
  for (int n = 1; n <= 3; ++n) {
    c.Temperature(n) = 1473.15;
    c.Pressure(n) = 1000;
    c.LiqDensity(n) = 27;
    c.SolidDensity(n) = 31;
    c.FLiq(n) = 1;
    c.SLiq(n) = 1.5;
    c.LiqViscosity(n) = 1;
    c.MassLiq(n) = 100;
    for (int i = 1; i <= kNumOxides; ++i) c.LiqOxide(n, i) = liquid[i - 1];
  }
  m.run.NeedInitial = false;
  m.fields.ViewNodeForm.ViewedNode = 1;
  ViewNodeForm& node = program_->viewNodeForm();
  node.ViewButton(NodeView::Liquid)->click();
  ASSERT_EQ(node.editor().view, NodeView::Liquid);
  const double density = c.LiqDensity(1), entropy = c.SLiq(1), viscosity = c.LiqViscosity(1);
  QPushButton* normalize = node.Button("cmdNormalize");
  EXPECT_TRUE(normalize->isEnabled());
  auto unchanged = [&] {
    for (int i = 1; i <= kNumOxides; ++i) EXPECT_EQ(c.LiqOxide(1, i), liquid[i - 1]) << i;
    EXPECT_EQ(c.LiqDensity(1), density);
    EXPECT_EQ(c.SLiq(1), entropy);
    EXPECT_EQ(c.LiqViscosity(1), viscosity);
  };
  DuringRun([&] {
    node.Refresh();
    EXPECT_FALSE(normalize->isEnabled());
    // A click that reaches it anyway evaluates nothing.
    normalize->setEnabled(true);
    normalize->click();
    unchanged();
    EXPECT_EQ(program_->busy().Current(), Calculation::Run);
    // Paging on from a liquid of total 110 leaves the liquid as it is.
    node.Button("cmdNextNode")->click();
    EXPECT_EQ(m.fields.ViewNodeForm.ViewedNode, 2);
    unchanged();
    // The solid view's Normalize evaluates no model and stays offered.
    node.ViewButton(NodeView::Solid)->click();
    EXPECT_TRUE(normalize->isEnabled());
    node.ViewButton(NodeView::Liquid)->click();
    EXPECT_FALSE(normalize->isEnabled());
  });
  // Once the run has ended, Normalize scales the liquid to 100 wt% and
  // evaluates it again.
  EXPECT_TRUE(normalize->isEnabled());
  m.fields.ViewNodeForm.ViewedNode = 1;
  normalize->click();
  double total = 0;
  for (int i = 1; i <= kNumOxides; ++i) total += c.LiqOxide(1, i);
  EXPECT_NEAR(total, 100, 1e-9);
  EXPECT_NEAR(c.LiqOxide(1, 1), 6000.0 / 110, 1e-9);
  EXPECT_NE(c.LiqDensity(1), density);
}

TEST_F(RunInterlocksTest, TheMagmaDialogsHaltCannotStopTheRun) {
  Model& m = program_->model();
  InfiltrantForm& inf = program_->bulkDialogs().Infiltrant();
  InflationForm& infl = program_->bulkDialogs().Inflation();
  auto check = [&] {
    for (QWidget* w : {static_cast<QWidget*>(&inf), static_cast<QWidget*>(&infl)}) {
      EXPECT_FALSE(Button(w, "cmdHalt")->isEnabled()) << w->objectName().toStdString();
      m.flags.ErrorFlag = false;
      if (w == &inf)
        inf.cmdHalt_Click();
      else
        infl.cmdHalt_Click();
      EXPECT_FALSE(m.flags.ErrorFlag) << w->objectName().toStdString();
    }
  };
  check();  // idle
  DuringRun(check);
}

}  // namespace
}  // namespace zelvane::ui
