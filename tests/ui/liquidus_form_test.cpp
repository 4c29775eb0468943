// The liquidus search window in the program: the bulk dialog's Find
// Liquidus T with the real model, the busy state while it runs, and Halt.
#include "ui/dialogs/liquidus_form.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <filesystem>

#include "dialog_fixture.h"
#include "recording_prompts.h"
#include "support/basalt_column.h"
#include "support/liquid_fixture.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

// Time moves here only when somebody waits on it, by the seconds asked for, and Wait returns at
// once. A search given this clock takes its pauses without the test sitting through them, and t,
// which starts at 0, holds their sum.
struct StepClock : PauseClock {
  double t = 0.0;
  double Now() override { return t; }
  void Wait(double s) override { t += s; }
};

// SetUp opens the bulk dialog through the main window's own menu handler, then gives the liquidus
// form the step clock and the column a basalt, so that a click on Liquidus runs the real search.
// Boxes recorded on the way are dropped last, which lets the tests count theirs from zero.
class LiquidusFormTest : public testing::MainWindowShownTest {
 protected:
  void SetUp() override {
    MainWindowShownTest::SetUp();
    // A failed ASSERT in the base SetUp leaves that function and no more. Without this check the
    // lines below would go on with a program that did not come up.
    if (HasFatalFailure()) return;
    program_->mainWindow().mnuSetupBulk_Click();
    Form().SetClock(&clock);
    Model& m = program_->model();
    // Oxides count from 1 and kBasalt from 0, so oxide 1 takes kBasalt[0].
    for (int i = 1; i <= kNumOxides; ++i) m.col.InputBulkOxide(1, i) = zelvane::testing::kBasalt[i - 1];
    m.settings.thermo.Excluded(29) = true;  // a solid liquidus: no gas, no second liquid
    m.settings.thermo.Excluded(38) = true;
    prompts.boxes.clear();
  }
  LiquidusForm& Form() { return program_->bulkDialogs().Liquidus(); }
  BulkForm& Bulk() { return program_->bulkDialogs().Bulk(); }

  StepClock clock;
};

// The click on Liquidus does not return until the search is over and its question is answered.
// What holds during the search is therefore noted by a timer queued before the click, and compared
// after it.
TEST_F(LiquidusFormTest, FindLiquidusFromTheBulkDialogLocksAndOffersTheTemperature) {
  EXPECT_EQ(Form().windowTitle(), QStringLiteral("Finding Liquidus Temperature...."));
  EXPECT_EQ(DialogKeys::Of(&Form())->DefaultButton(), Form().HaltButton());
  struct Seen {
    // The flags compared below start at the values the test rejects, so a timer that did not fire
    // fails the test.
    bool busy = false, visible = false, ok = true, liquidus = true, count = true, halt = false,
         mainSetup = true;
  } seen;
  QTimer::singleShot(0, [&] {  // runs at the search's first yield
    seen.busy = program_->busy().Current() == Calculation::Dialog;
    seen.visible = Form().isVisible();
    seen.ok = Bulk().Button("cmdOK")->isEnabled();
    seen.liquidus = Bulk().Button("Liquidus")->isEnabled();
    seen.count = Bulk().Inputs().Box(1)->isEnabled();
    seen.halt = Bulk().Button("cmdHalt")->isEnabled();
  });
  // Yes has to be waiting before the click, since the question comes up inside it. With Yes the
  // temperature goes to the top node, whose index is NumNodes.
  prompts.answers = {true};
  QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
  EXPECT_TRUE(seen.busy);
  EXPECT_TRUE(seen.visible);
  EXPECT_FALSE(seen.ok);
  EXPECT_FALSE(seen.liquidus);
  EXPECT_FALSE(seen.count);
  EXPECT_TRUE(seen.halt);
  // Afterwards: idle, the window hidden, the question asked and answered Yes.
  EXPECT_FALSE(program_->busy().Busy());
  EXPECT_FALSE(Form().isVisible());
  EXPECT_TRUE(Bulk().Button("cmdOK")->isEnabled());
  EXPECT_FALSE(Bulk().Button("cmdHalt")->isEnabled());
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_TRUE(
      prompts.boxes[0].text.startsWith(QStringLiteral("The liquidus temperature for selected node is ")));
  const Model& m = program_->model();
  const double T = m.col.InitialTemperature(m.col.NumNodes);
  // The bounds are 1200 C and 1500 C, in kelvin.
  EXPECT_GT(T, 1473.15);
  EXPECT_LT(T, 1773.15);
  EXPECT_EQ(Form().StatusBox()->Text(), QStringLiteral(" Finding liquidus temperature... Done!"));
  EXPECT_GE(clock.t, 2.0);
  EXPECT_EQ(Bulk().Status()->Text(), QStringLiteral(" Calculating liquidus T...done!"));
}

// A wet basalt through the bulk dialog, the gas allowed: the question offers
// the first solid's liquidus, the same search's result with the gas excluded
// (with the gas followed it offered 636.86 C for 1313.73 C).
TEST_F(LiquidusFormTest, WetBasaltIsOfferedItsSolidLiquidus) {
  Model& m = program_->model();
  // This drops the fixture's exclusions of 29 and 38 as well; the column's own list then decides.
  m.settings.thermo.Excluded.Fill(false);
  for (int p : zelvane::testing::kColumnExcluded) m.settings.thermo.Excluded(p) = true;
  const zelvane::testing::BasaltBulk wet = zelvane::testing::BasaltWithWater(3.904);
  for (int i = 1; i <= kNumOxides; ++i) m.col.InputBulkOxide(1, i) = wet.wt[i - 1];
  m.settings.boundary.PressureTop = 1000.0;

  Array1<double> oxides(Bounds(1, kNumOxides));
  for (int i = 1; i <= kNumOxides; ++i) oxides(i) = wet.wt[i - 1];
  // The reference is the same bulk at the same top pressure, 1000, searched directly with phase 29
  // left out. The phase is let back in before the click, so the dialog has to reach this
  // temperature with the gas allowed.
  m.settings.thermo.Excluded(29) = true;
  LiquidusWindow quiet;
  const LiquidusResult gasFree = FindLiquidus(m.ws, oxides, 1473.15, 1000.0, quiet, clock);
  m.settings.thermo.Excluded(29) = false;
  ASSERT_TRUE(gasFree.Found()) << OutcomeName(gasFree.outcome);

  prompts.answers = {true};
  QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  const QString text = prompts.boxes[0].text;
  const QString head = QStringLiteral("The liquidus temperature for selected node is ");
  const QString tail = QStringLiteral(" \u00B0C.\nUse this value for top node?");
  ASSERT_TRUE(text.startsWith(head) && text.endsWith(tail)) << text.toStdString();
  bool number = false;
  // The number is what remains between head and tail. Text that is no number gives 0 here, which
  // is why the flag is checked before the value is used.
  const double offered = text.mid(head.size(), text.size() - head.size() - tail.size()).toDouble(&number);
  ASSERT_TRUE(number) << text.toStdString();
  // The box speaks in C, the search result and the column in kelvin: an offer of 1313.73 stands
  // for 1586.88 K.
  EXPECT_NEAR(offered, gasFree.T - kKelvin, 1.0);
  EXPECT_NEAR(m.col.InitialTemperature(m.col.NumNodes), gasFree.T, 1.0);
}

TEST_F(LiquidusFormTest, HaltStopsTheSearchAndNothingIsAsked) {
  const double before = program_->model().col.InitialTemperature(program_->model().col.NumNodes);
  QTimer::singleShot(0, [&] { QTest::mouseClick(Form().HaltButton(), Qt::LeftButton); });
  QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
  EXPECT_TRUE(program_->model().flags.ErrorFlag);
  EXPECT_TRUE(prompts.boxes.empty());
  // The comparison is exact because a halted search must leave the stored temperature untouched,
  // not merely close to what it was.
  EXPECT_EQ(program_->model().col.InitialTemperature(program_->model().col.NumNodes), before);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(program_->busy().Busy());
}

TEST_F(LiquidusFormTest, RefusedWhileAnotherCalculationRuns) {
  // The scope lives to the end of the test, so the busy state belongs to a run when the search is
  // asked for. The refusal comes back as an outcome of its own, with no window and no box.
  BusyScope run(program_->busy(), Calculation::Run);
  Array1<double> oxides = zelvane::testing::Arr15(zelvane::testing::kBasalt);
  const LiquidusResult r = Form().Find_Liquidus(oxides, 1473.15, 1.0);
  EXPECT_EQ(r.outcome, LiquidusOutcome::Refused);
  EXPECT_FALSE(Form().isVisible());
  EXPECT_TRUE(prompts.boxes.empty());
}

// The infiltrant dialog's Halt is offered, and acts, only while its own
// search runs; a refused search leaves it disabled too.
TEST_F(LiquidusFormTest, InfiltrantHaltActsOnlyDuringItsOwnSearch) {
  Model& m = program_->model();
  InfiltrantForm& inf = program_->bulkDialogs().Infiltrant();
  QPushButton* halt = inf.Button("cmdHalt");
  EXPECT_FALSE(halt->isEnabled());
  // The handler is called directly, since a disabled button ignores a mouse click. With no search
  // running it must leave ErrorFlag alone.
  inf.cmdHalt_Click();
  EXPECT_FALSE(m.flags.ErrorFlag);

  m.col.Pressure(1) = 0;  // no pressure profile: the search is refused
  inf.cmdFindLiquidusT_Click();
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_FALSE(halt->isEnabled());
  prompts.boxes.clear();

  m.col.Pressure(1) = 1000;
  for (int i = 1; i <= kNumOxides; ++i)
    m.settings.infiltration.InfiltrantOxide(i) = zelvane::testing::kBasalt[i - 1];
  const double before = m.settings.infiltration.TInfiltrant;
  bool enabledDuring = false;
  QTimer::singleShot(0, [&] {  // at the search's first yield
    enabledDuring = halt->isEnabled();
    QTest::mouseClick(halt, Qt::LeftButton);
  });
  QTest::mouseClick(inf.Button("cmdFindLiquidusT"), Qt::LeftButton);
  EXPECT_TRUE(enabledDuring);
  EXPECT_TRUE(m.flags.ErrorFlag);                          // the search was halted
  EXPECT_EQ(m.settings.infiltration.TInfiltrant, before);  // a halted search finds nothing
  EXPECT_FALSE(halt->isEnabled());
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(program_->busy().Busy());
}

}  // namespace
}  // namespace zelvane::ui
