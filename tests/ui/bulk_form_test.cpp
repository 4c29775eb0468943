// The bulk composition dialog in the program: its boxes, commands and OK,
// and the liquidus command with a stand-in search.
#include "ui/dialogs/bulk_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>

#include "dialog_fixture.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/standard_state.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/liquid_fixture.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

// Drives the bulk composition dialog with simulated keys and clicks, then compares the boxes, the
// model behind them and the recorded message boxes. SetUp opens the dialog through its menu
// command, so each test starts from a shown, refilled dialog and an empty list of prompts. Some
// tests type through the boxes, while others write the model directly and then press a command
// that reads it. A yes/no answer must be queued in prompts before the command that asks for it.
class BulkFormTest : public testing::MainWindowShownTest {
 protected:
  void SetUp() override {
    MainWindowShownTest::SetUp();
    // A fatal failure in the base SetUp only returns from that function, so without this check the
    // lines below would go on with a program that may not be there.
    if (HasFatalFailure()) return;
    program_->mainWindow().mnuSetupBulk_Click();  // Setup Bulk: reread, refill, show
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dlg()));
    // Tests count boxes exactly, so those raised while opening must not remain.
    prompts.boxes.clear();
  }

  BulkForm& Dlg() { return program_->bulkDialogs().Bulk(); }
  Model& M() { return program_->model(); }
  // Box numbers as the tests use them: 0 the shown node's temperature, 1 the node count, 2 the
  // length in metres, 3 and 4 the temperatures for the gradient (4 goes to node 1), 5 the pressure
  // at the top node, 6 the shown node.
  NumericField* Input(int i) { return Dlg().Inputs().Box(i); }

  // Types into a box and presses Enter (or leaves it by focusing `leaveTo`).
  void Type(NumericField* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    // With all text selected, the first typed key replaces the old value. An empty text types no
    // key, so Delete has to clear the box.
    if (text.isEmpty()) QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
  }
  // Puts the text straight to the field rules with the dialog's own spec, without typing, so many
  // limits can be tried without disturbing the column.
  bool Accepts(int index, const char* text) {
    return CheckNumericText(Dlg().Inputs().Spec(), index, text).accepted;
  }
  void FillBasalt() {
    // Fills every node up to the maximum, not just those in the current count, so nodes gained by
    // a later, higher count have oxides too. Only the model is written; the boxes keep their old
    // text until a refill.
    for (int n = 1; n <= kMaxNodes; ++n)
      for (int i = 1; i <= kNumOxides; ++i) M().col.InputBulkOxide(n, i) = zelvane::testing::kBasalt[i - 1];
  }
  // Each text ends with "|", so comparing the whole string also checks how many boxes were shown.
  QString Messages() {
    QString s;
    for (auto& b : prompts.boxes) s += b.text + "|";
    return s;
  }
};

TEST_F(BulkFormTest, CaptionsAndNoDefaultButton) {
  EXPECT_EQ(Dlg().windowTitle(), QStringLiteral(" Setup Initial Bulk Composition"));
  EXPECT_EQ(Dlg().Button("Liquidus")->text(), QStringLiteral("Find &Liquidus T"));
  EXPECT_FALSE(Dlg().Button("cmdHalt")->isEnabled());
  auto* keys = DialogKeys::Of(&Dlg());
  ASSERT_NE(keys, nullptr);
  EXPECT_EQ(keys->DefaultButton(), nullptr);
  EXPECT_EQ(keys->CancelButton(), Dlg().Button("cmdOK"));
  EXPECT_EQ(Dlg().findChild<QLabel*>("LabelTrace(1)")->text(), QStringLiteral("Cl"));
  EXPECT_EQ(Dlg().findChild<QLabel*>("LabelTrace(40)")->text(), QStringLiteral("Cu"));
}

TEST_F(BulkFormTest, NodeCountChangeIsToldAndShownInTheMainWindow) {
  FillBasalt();
  const QString current = QString::number(M().col.NumNodes);
  // Entering the count already in force is no change and must raise no notice.
  Type(Input(1), current);
  EXPECT_TRUE(prompts.boxes.empty()) << Messages().toStdString();
  Type(Input(1), QStringLiteral("12"));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("You are changing the number of nodes...\nMake sure you update all nodes!"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
  EXPECT_EQ(M().col.NumNodes, 12);
  EXPECT_EQ(M().col.Pressure.Upper(), 12);  // re-dimensioned
  // The edit writes this label with two decimals; OK rewrites it as the whole number "12" further
  // down.
  EXPECT_EQ(M().fields.MainForm.lblSteps, "12.00");
  EXPECT_EQ(Input(1)->text(), QStringLiteral("12"));
  QTest::mouseClick(Dlg().Button("cmdUniformT"), Qt::LeftButton);  // the new nodes' temperatures
  QTest::mouseClick(Dlg().Button("cmdOK"), Qt::LeftButton);
  EXPECT_EQ(M().fields.MainForm.lblSteps, "12");
  EXPECT_FALSE(Dlg().isVisible());
}

TEST_F(BulkFormTest, NodeCountsOutsideOneTo300OrNotWholeAreRefused) {
  const int before = M().col.NumNodes;
  // Below the range, a fraction below it, just above it, inside it but not whole, and no number at
  // all.
  for (const char* text : {"0", "0.4", "301", "12.5", ""}) {
    SCOPED_TRACE(text);
    prompts.boxes.clear();
    Type(Input(1), QString::fromUtf8(text));
    ASSERT_EQ(prompts.boxes.size(), 1u);
    // What to type, with the range the tables hold.
    EXPECT_EQ(prompts.boxes[0].text,
              QStringLiteral("Illegal value entered!\nType the number of nodes: a whole number from 1 to 300."));
    EXPECT_EQ(M().col.NumNodes, before);
    // A refusal also puts the old count back in the box, so box and model agree.
    EXPECT_EQ(Input(1)->text(), QString::number(before));
  }
  EXPECT_TRUE(Accepts(1, "300"));
  EXPECT_TRUE(Accepts(1, "1"));
}

TEST_F(BulkFormTest, LoweringTheCountBringsTheShownNodeBack) {
  Type(Input(1), QStringLiteral("12"));
  // Node 12 can be shown only once the count allows it. Cutting the count to 5 would leave the
  // shown node outside the column, so it falls back to the new top node.
  Type(Input(6), QStringLiteral("12"));
  EXPECT_EQ(M().fields.BulkForm.ShownNode, 12);
  Type(Input(1), QStringLiteral("5"));
  EXPECT_EQ(M().fields.BulkForm.ShownNode, 5);
  EXPECT_EQ(Input(6)->text(), QStringLiteral("5"));
}

TEST_F(BulkFormTest, LengthInMetresAndStepLength) {
  // The count comes first because the step depends on it: 2.5 m is 250 cm, and 250 / 10 nodes
  // gives 25.00.
  Type(Input(1), QStringLiteral("10"));
  Type(Input(2), QStringLiteral("2.5"));
  EXPECT_EQ(ValueOf(M().col.ColumnLengthV), 250.0);
  EXPECT_EQ(M().col.ColumnLength, 250.0);
  EXPECT_EQ(Dlg().StepLength()->text(), QStringLiteral("25.00"));
  EXPECT_EQ(Input(2)->text(), QStringLiteral("2.5000"));
}

TEST_F(BulkFormTest, RangesOfTheColumnFields) {
  struct Case {
    int index;
    const char* text;
    bool accepted;
  };
  const int n = M().col.NumNodes;
  // The limit of box 6 follows the current count. These strings must outlive the table below,
  // which keeps only their c_str() pointers.
  const std::string above = std::to_string(n + 1), top = std::to_string(n);
  const Case cases[] = {{3, "599", false},      {3, "600", true},    {3, "2000", true},
                        {3, "2000.01", false},  {4, "599", false},   {4, "2000", true},
                        {0, "273.14", false},   {0, "273.15", true}, {5, "0.5", false},
                        {5, "1", true},         {6, "0", false},     {6, above.c_str(), false},
                        {6, top.c_str(), true}, {2, "0", false},     {2, "0.01", true}};
  for (const Case& c : cases) EXPECT_EQ(Accepts(c.index, c.text), c.accepted) << c.index << " " << c.text;
}

TEST_F(BulkFormTest, EnterMovesOnAndWrapsToTheNamedBox) {
  Dlg().activateWindow();
  // Qt reports a focus widget only while one of the program's windows is active, so the focus
  // checks below need this wait.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Dlg()));
  // Enter in the last column box goes to box 1, from oxide 15 to the first trace, and from trace
  // 40 back to the first oxide.
  Type(Input(6), QStringLiteral("1"));
  EXPECT_EQ(QApplication::focusWidget(), Input(1));
  Type(Dlg().Oxides().Box(15), QStringLiteral("0"));
  EXPECT_EQ(QApplication::focusWidget(), Dlg().Traces().Box(1));
  Type(Dlg().Traces().Box(40), QStringLiteral("2"));
  EXPECT_EQ(QApplication::focusWidget(), Dlg().Oxides().Box(1));
}

TEST_F(BulkFormTest, TraceZeroShowsUntilTheNextRefill) {
  Type(Dlg().Traces().Box(3), QStringLiteral("0"));
  EXPECT_EQ(Dlg().Traces().Box(3)->text(), QStringLiteral("0.00"));
  EXPECT_EQ(M().col.TraceBulkInit(1, 3), 0.0);
  // Going to the next node and back refills the boxes; after that the zero has become 1 in the box
  // and in the model.
  QTest::mouseClick(Dlg().Button("cmdNextNode"), Qt::LeftButton);
  QTest::mouseClick(Dlg().Button("cmdPrevious"), Qt::LeftButton);
  EXPECT_EQ(Dlg().Traces().Box(3)->text(), QStringLiteral("1.00"));
  EXPECT_EQ(M().col.TraceBulkInit(1, 3), 1.0);
}

TEST_F(BulkFormTest, UniformGradientKeepsTheTopNode) {
  Type(Input(1), QStringLiteral("10"));
  Type(Input(3), QStringLiteral("1000"));
  Type(Input(4), QStringLiteral("1200"));
  // The model holds kelvin while the boxes take Celsius.
  M().col.InitialTemperature(10) = 1000 + 273.15;
  QTest::mouseClick(Dlg().Button("cmdUniformT"), Qt::LeftButton);
  // Compares at two decimals, so rounding in the kelvin conversion does not matter.
  auto C = [&](int i) { return FormatNumber(M().col.InitialTemperature(i) - 273.15, "fixed"); };
  EXPECT_EQ(C(1), "1200.00");
  // Ten nodes make nine steps of (1200 - 1000) / 9 = 22.22, so node 2 is 1200 - 22.22 and node 9
  // is 1000 + 22.22.
  EXPECT_EQ(C(2), "1177.78");
  EXPECT_EQ(C(9), "1022.22");
  EXPECT_EQ(C(10), "1000.00");
  EXPECT_EQ(M().col.Temperature(2), M().col.InitialTemperature(2));
  EXPECT_EQ(Input(0)->text(), QStringLiteral("1200.00"));  // node 1 shown
}

TEST_F(BulkFormTest, NavigationStopsAtTheEnds) {
  QTest::mouseClick(Dlg().Button("cmdPrevious"), Qt::LeftButton);
  EXPECT_EQ(M().fields.BulkForm.ShownNode, 1);
  // The count must be raised first, since box 6 refuses a node above it.
  Type(Input(1), QStringLiteral("300"));
  Type(Input(6), QStringLiteral("300"));
  QTest::mouseClick(Dlg().Button("cmdNextNode"), Qt::LeftButton);
  EXPECT_EQ(M().fields.BulkForm.ShownNode, 300);
  EXPECT_EQ(Input(6)->text(), QStringLiteral("300"));
}

TEST_F(BulkFormTest, CopiesAndNormalise) {
  FillBasalt();
  // Nodes 1 and 2 now differ in this oxide alone, so finding 60 in node 1 proves which way the
  // copy went.
  M().col.InputBulkOxide(2, 1) = 60;
  QTest::mouseClick(Dlg().Button("cmdSameAsPrevious"), Qt::LeftButton);
  EXPECT_EQ(Messages(),
            QStringLiteral("At node #1; cannot make the bulk composition\nthe same as previous node!|"));
  QTest::mouseClick(Dlg().Button("cmdSameAsNext"), Qt::LeftButton);
  EXPECT_EQ(M().col.InputBulkOxide(1, 1), 60);
  EXPECT_EQ(Dlg().Status()->Text(), QStringLiteral("Node  1 made the same as node  2 "));
  // Normalise with all oxides 0 changes nothing.
  for (int i = 1; i <= kNumOxides; ++i) M().col.InputBulkOxide(1, i) = 0;
  QTest::mouseClick(Dlg().Button("NormalizeBulk"), Qt::LeftButton);
  EXPECT_EQ(M().col.InputBulkOxide(1, 1), 0.0);
  // The other oxides are still 0, so the sum is 60 and each 30 becomes 30 * 100 / 60 = 50.
  M().col.InputBulkOxide(1, 1) = 30;
  M().col.InputBulkOxide(1, 8) = 30;
  QTest::mouseClick(Dlg().Button("NormalizeBulk"), Qt::LeftButton);
  EXPECT_EQ(M().col.InputBulkOxide(1, 1), 50.0);
  EXPECT_EQ(Dlg().Total()->text(), QStringLiteral("100.00"));
}

// An oxide of 1e300 makes the total 301 digits long and the dialog grows to
// show it; typed back to 50, the dialog returns to the width it had, with
// OK where it was.
TEST_F(BulkFormTest, TheWidthGrownForALongTotalIsGivenBack) {
  FillBasalt();
  // FillBasalt wrote only the model. The boxes and the total must show it, and the layout must
  // settle, before the width is taken as the reference.
  Dlg().RefillFromStore();
  QApplication::processEvents();
  const int width = Dlg().width();
  NumericField* silica = Dlg().Oxides().Box(1);
  auto typeAndLeave = [&](const char* text) {
    silica->setFocus();
    silica->selectAll();
    QTest::keyClicks(silica, QString::fromUtf8(text));
    Dlg().Oxides().Box(2)->setFocus();  // leaving the box checks it
    // A resize can post further layout events, so one pass may not reach the final width.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  };
  typeAndLeave("1e300");
  EXPECT_GT(Dlg().Total()->text().size(), 300);
  EXPECT_GT(Dlg().width(), width + 500);
  typeAndLeave("50");
  EXPECT_EQ(Dlg().Total()->text(), QStringLiteral("99.52"));  // 49.52 besides SiO2
  EXPECT_EQ(Dlg().width(), width);
  EXPECT_TRUE(prompts.boxes.empty());
}

TEST_F(BulkFormTest, LiquidusQuestionAndItsYesSetTheTopNode) {
  Type(Input(1), QStringLiteral("5"));
  Type(Input(6), QStringLiteral("2"));
  M().col.InputBulkOxide(2, 1) = 51;
  double searchedSiO2 = 0, searchedP = 0, startT = 0;
  auto search = [&](const Array1<double>& ox, double T, double P) {
    searchedSiO2 = ox(1);
    startT = T;
    searchedP = P;
    LiquidusResult r;
    r.outcome = LiquidusOutcome::Found;
    // In kelvin: 1500 - 273.15 = 1226.85, the Celsius value in the question.
    r.T = 1500.0;
    return r;
  };
  prompts.boxes.clear();
  prompts.answers = {true};
  EXPECT_EQ(BulkFindLiquidus(M(), search), " Calculating liquidus T...done!");
  EXPECT_EQ(searchedSiO2, 51);
  EXPECT_EQ(startT, 1473.15);
  // The search runs at the pressure set for the top of the column, not at the selected node's own.
  EXPECT_EQ(searchedP, M().settings.boundary.PressureTop);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(
      prompts.boxes[0].text,
      QString::fromUtf8(
          "The liquidus temperature for selected node is 1226.85 \u00B0C.\nUse this value for top node?"));
  EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::None);
  EXPECT_EQ(M().col.InitialTemperature(5), 1500.0);  // the top node, though node 2 was searched
  // A search that did not find the liquidus asks nothing and changes nothing.
  for (LiquidusOutcome o :
       {LiquidusOutcome::Halted, LiquidusOutcome::Refused, LiquidusOutcome::NotConverged}) {
    prompts.boxes.clear();
    BulkFindLiquidus(M(), [&](const Array1<double>&, double T, double) {
      LiquidusResult r;
      r.outcome = o;
      // Returns the start temperature, which differs from 1500, so storing it by mistake would
      // show.
      r.T = T;
      return r;
    });
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(M().col.InitialTemperature(5), 1500.0);
  }
}

TEST_F(BulkFormTest, OkRefusesANodeWithoutOxides) {
  FillBasalt();
  // Only the first oxide is cleared. The rest of the basalt stays, yet OK still reports the node
  // as not set.
  M().col.InputBulkOxide(1, 1) = 0;
  QTest::mouseClick(Dlg().Button("cmdOK"), Qt::LeftButton);
  EXPECT_EQ(Messages(), QStringLiteral("Bulk oxides not set at node: 1|"));
  EXPECT_TRUE(Dlg().isVisible());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));
}

TEST_F(BulkFormTest, OkGivesEveryNodeItsLiquidAndSavesTheSetup) {
  FillBasalt();
  Type(Input(1), QStringLiteral("5"));
  Type(Input(2), QStringLiteral("5"));  // 100 cm per node
  Type(Input(5), QStringLiteral("1000"));
  QTest::mouseClick(Dlg().Button("cmdUniformT"), Qt::LeftButton);
  prompts.boxes.clear();
  QTest::mouseClick(Dlg().Button("cmdOK"), Qt::LeftButton);
  EXPECT_TRUE(prompts.boxes.empty()) << Messages().toStdString();
  EXPECT_EQ(Dlg().Status()->Text(), QStringLiteral("Data saved as ZVsetup.zvd"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));
  EXPECT_FALSE(Dlg().isVisible());
  const ColumnState& c = M().col;
  // Below the top every node is an all-liquid node: density 100 g over the
  // volume of 100 g of its liquid at its T and P (J/bar), about 2.7 g/cm3.
  for (int i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(c.FLiq(i), 1.0);
    // Densities are in g per J/bar, and 1 J/bar is 10 cm3, so 25 to 30 means 2.5 to 3.0 g/cm3.
    EXPECT_GT(c.LiqDensity(i), 25.0);
    EXPECT_LT(c.LiqDensity(i), 30.0);
    EXPECT_NE(c.SLiq(i), 0.0);
    EXPECT_EQ(c.STotal(i), c.SLiq(i));
    EXPECT_EQ(c.BulkOxide(i, 1), zelvane::testing::kBasalt[0]);
    // 100 / SysV of the node's liquid at its temperature and pressure.
    Workspace& ws = M().ws;
    // Repeats the conversion apart from the dialog: scale a copy to 100 g, then go to moles of
    // oxides and moles of liquid components.
    Array1<double> wt = zelvane::testing::Arr15(zelvane::testing::kBasalt);
    NormalizeOxides(ws, wt);
    OxideMoles(ws, wt, ws.liq.OxMoles);
    MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
    // OK computed the nodes with the top node still weightless; the pressure
    // profile drawn afterwards gives the top node 2.7 g/cm3.
    EXPECT_EQ(c.LiqDensity(5), 27.0);
    // The stored pressure includes the top node's weight, which was not there when the density was
    // computed. Taking it off, 100 * 27 * 9.8e-05 = 0.2646 bar, gives the pressure the density
    // belongs to.
    const double P = c.Pressure(i) - c.NodeSpacing * c.LiqDensity(5) * 9.8e-05;
    // Must succeed before the sum below, which reads the component volumes at this T and P.
    ASSERT_TRUE(Gibbs(ws, c.Temperature(i), P, P));
    double V = 0;
    for (int k = 1; k <= 15; ++k) V += ws.ss.LiqV(k) * ws.liq.LiqMoles(k);
    EXPECT_NEAR(c.LiqDensity(i), 100 / V, 1e-9 * c.LiqDensity(i));
  }
  // Pressures from the top down, each node under the liquid above it.
  EXPECT_EQ(c.Pressure(5), 1000.0);
  // Node 4, for example, is 1000 + 100 * 27 * 9.8e-05 = 1000.2646 bar; each lower node adds the
  // weight of the one above it.
  for (int i = 4; i >= 1; --i)
    EXPECT_DOUBLE_EQ(c.Pressure(i), c.Pressure(i + 1) + 100.0 * c.LiqDensity(i + 1) * 9.8e-05) << i;
  EXPECT_EQ(M().fields.MainForm.lblSteps, "5");
  EXPECT_EQ(M().fields.MainForm.lblLength, "5.0000");
}

}  // namespace
}  // namespace zelvane::ui
