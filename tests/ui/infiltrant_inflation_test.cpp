// The infiltrant and inflation dialogs in the program: their boxes, their
// commands over a scripted or the real minimiser, OK and the main window's
// labels.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "driver/injected_liquids.h"
#include "files/text_forms.h"
#include "phasemodels/standard_state.h"
#include "recording_prompts.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "state/setting_ranges.h"
#include "support/liquid_fixture.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/infiltrant_commands.h"
#include "ui/dialogs/inflation_commands.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using testing::RecordingPrompts;

class MagmaDialogsTest : public testing::MainWindowShownTest {
 protected:
  InfiltrantForm& Inf() { return program_->bulkDialogs().Infiltrant(); }
  InflationForm& Infl() { return program_->bulkDialogs().Inflation(); }
  QString Messages() {
    QString s;
    for (auto& b : prompts.boxes) s += b.text + "|";
    return s;
  }
  // A column of `n` nodes over `metres`, all of basalt at T (K), the
  // pressures of a 3 g/cm3 pile from 1000 bar at the top.
  void Column(int n, double metres, double T) {
    ColumnState& c = M().col;
    c.NumNodes = n;
    c.ColumnLengthV = metres * 100.0;
    c.NodeSpacing = metres * 100.0 / n;
    DimensionArrays(M());
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= kNumOxides; ++j)
        c.InputBulkOxide(i, j) = c.BulkOxide(i, j) = zelvane::testing::kBasalt[j - 1];
      for (int k = 1; k <= kNumTrace; ++k) c.TraceBulk(i, k) = k;
      c.Temperature(i) = c.InitialTemperature(i) = T + i;
      c.Pressure(i) = 1000.0 + (n - i) * c.NodeSpacing * 3 * 0.98e-3;
    }
  }
  static void Type(NumericField* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
  }
};

// --- infiltrant ----------------------------------------------------------------------

TEST_F(MagmaDialogsTest, InfiltrantCaptionsAndKeys) {
  program_->mainWindow().hooks.setupInfiltrant();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Inf()));
  EXPECT_EQ(Inf().windowTitle(), QStringLiteral(" Setup Infiltrant Liquid"));
  EXPECT_EQ(Inf().Button("cdFindLiquid")->text(), QStringLiteral("Find &1st node liquid..."));
  EXPECT_EQ(Inf().findChild<QLabel*>(QStringLiteral("LabelTrace(1)"))->text(), QStringLiteral("Cl"));
  EXPECT_EQ(DialogKeys::Of(&Inf())->DefaultButton(), Inf().Button("cmdOK"));
  EXPECT_EQ(DialogKeys::Of(&Inf())->CancelButton(), nullptr);
  // Enter on a refused flux keeps the dialog open and stores nothing.
  M().settings.infiltration.FluxRate = 1.0 / 86400;
  Inf().UpdateInfiltrant();
  Type(Inf().Flux().Box(0), "abc");
  QTest::keyClick(Inf().Flux().Box(0), Qt::Key_Return);
  EXPECT_TRUE(Inf().isVisible());
  EXPECT_DOUBLE_EQ(M().settings.infiltration.FluxRate, 1.0 / 86400);
  EXPECT_TRUE(Messages().contains("Illegal value entered!"));
}

TEST_F(MagmaDialogsTest, InfiltrantBoxes) {
  InfiltrationSettings& r = M().settings.infiltration;
  // An empty flux or temperature is refused like any non-number.
  EXPECT_FALSE(CheckNumericText(InfiltrantFluxSpec(M()), 0, "").accepted);
  EXPECT_FALSE(CheckNumericText(InfiltrantTemperatureSpec(M()), 0, "").accepted);
  // A negative flux is taken, then the refill makes it 0.
  EXPECT_EQ(CheckNumericText(InfiltrantFluxSpec(M()), 0, "-1").text, "-1.000000");
  EXPECT_DOUBLE_EQ(r.FluxRate, -1.0 / 86400);
  UpdateInfiltrant(M());
  EXPECT_EQ(r.FluxRate, 0.0);
  EXPECT_EQ(InfiltrantFluxText(M()), "0.00E+00");
  // A trace of 0 is accepted and shown, the next refill stores 1.
  EXPECT_EQ(CheckNumericText(InfiltrantTraceSpec(M()), 4, "0").text, "0.00");
  EXPECT_EQ(r.InfiltrantTrace(4), 0.0);
  EXPECT_EQ(CheckNumericText(InfiltrantOxideSpec(M()), 1, "50").text, "50.00");  // its refill
  EXPECT_EQ(r.InfiltrantTrace(4), 1.0);
  EXPECT_FALSE(CheckNumericText(InfiltrantOxideSpec(M()), 2, "-0.1").accepted);
}

TEST_F(MagmaDialogsTest, InfiltrantPureWaterAndMessages) {
  Column(5, 10, 1473.15);
  InfiltrationSettings& r = M().settings.infiltration;
  SetOption(M(), InfiltrantSourceOption::UseListed, true);
  r.TInfiltrant = 1273.15;
  r.InfiltrantOxide.Fill(0.0);
  r.InfiltrantOxide(13) = 5;
  r.InfiltrantOxide(3) = 7;
  ASSERT_TRUE(InfiltrantFindProperties(M(), {}));
  Workspace& ws = M().ws;
  ASSERT_TRUE(Gibbs(ws, 1273.15, M().col.Pressure(1), M().col.Pressure(1)));
  const double mw = M().db.species.SpeciesMW(13);
  EXPECT_DOUBLE_EQ(r.InfilEntropy, ws.ss.SpeciesS(13) / mw);
  EXPECT_DOUBLE_EQ(r.RhoInfiltrant, mw / ws.ss.SpeciesV(13));
  EXPECT_EQ(r.InfiltrantOxide(13), 100.0);
  EXPECT_EQ(r.InfiltrantOxide(3), 0.0);

  r.InfiltrantOxide.Fill(0.0);
  EXPECT_FALSE(InfiltrantFindProperties(M(), {}));
  r.InfiltrantOxide(1) = 50;
  r.TInfiltrant = 3030 + 273.15;
  EXPECT_FALSE(InfiltrantFindProperties(M(), {}));
  SetOption(M(), InfiltrantSourceOption::UseFirstLiq, true);
  r.TInfiltrant = 300 + 273.15;
  EXPECT_FALSE(InfiltrantFindProperties(M(), {}));
  EXPECT_FALSE(M().fields.InfiltrantForm.optionUseFirstLiq);
  EXPECT_EQ(Messages(), QString("No silica or water entered...\n            Check all oxide input values!|"
                                "No valid T and/or P specified!|"
                                "T, P or bulk composition of node 1 must be set!\n"
                                "Run 'Find Init. Eq.' to set P gradient!|"));
}

TEST_F(MagmaDialogsTest, InfiltrantOkRoundsAndFillsLabels) {
  InfiltrationSettings& r = M().settings.infiltration;
  r.InfilEntropy = 2.3456;
  r.RhoInfiltrant = 27.345;
  M().settings.boundary.TimeStep = 31536000;
  Inf().UpdateInfiltrant();
  EXPECT_EQ(Inf().Entropy()->text(), QStringLiteral("2.35"));
  EXPECT_EQ(Inf().Density()->text(), QStringLiteral("2.73"));
  Inf().show();
  Inf().cmdOK_Click();
  EXPECT_FALSE(Inf().isVisible());
  EXPECT_DOUBLE_EQ(r.InfilEntropy, 2.35);
  EXPECT_DOUBLE_EQ(r.RhoInfiltrant, 27.3);
  EXPECT_EQ(M().fields.MainForm.lblTStepLabel, "Time step (days):");
  EXPECT_EQ(M().fields.MainForm.lblTimeStep, "365.0000");
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));
}

TEST_F(MagmaDialogsTest, FirstLiquidKeepsRecordWithoutLiquidOrResult) {
  Column(5, 10, 1273.15);
  InfiltrationSettings& r = M().settings.infiltration;
  r.TInfiltrant = 1400;
  r.InfiltrantOxide.Fill(1.0);
  r.InfilEntropy = 2;
  M().col.MassLiq(1) = 7;
  // All solid: no liquid moles in the result.
  M().ws.stablePhases = [](Workspace& ws, double&, double, bool) {
    for (int i = 1; i <= 15; ++i) ws.eq.Nsave(i) = 0;
  };
  EXPECT_FALSE(InfiltrantFindFirstLiquid(M(), {}));
  EXPECT_EQ(Messages(), QString("No liquid found! Try raising temperature|"));
  // Halted (or failed).
  M().ws.stablePhases = [](Workspace& ws, double&, double, bool) { ws.flags.ErrorFlag = true; };
  EXPECT_FALSE(InfiltrantFindFirstLiquid(M(), {}));
  EXPECT_EQ(r.TInfiltrant, 1400);
  EXPECT_EQ(r.InfiltrantOxide(5), 1.0);
  EXPECT_EQ(r.InfilEntropy, 2);
  EXPECT_EQ(M().col.MassLiq(1), 7);
}

TEST_F(MagmaDialogsTest, LiquidusSearchChangesTemperatureOnlyWhenFound) {
  Column(5, 10, 1473.15);
  M().settings.infiltration.TInfiltrant = 1400;
  M().settings.infiltration.InfiltrantOxide(1) = 50;
  LiquidusResult r;
  r.outcome = LiquidusOutcome::Halted;
  r.T = 1234;
  EXPECT_FALSE(InfiltrantFindLiquidus(M(), [&](const Array1<double>&, double, double) { return r; }, {}));
  EXPECT_EQ(M().settings.infiltration.TInfiltrant, 1400);
  r.outcome = LiquidusOutcome::Found;
  EXPECT_TRUE(InfiltrantFindLiquidus(M(),
                                     [&](const Array1<double>&, double T, double) {
                                       EXPECT_EQ(T, 1500);
                                       return r;
                                     },
                                     {}));
  EXPECT_EQ(M().settings.infiltration.TInfiltrant, 1234);
  M().settings.inflation.TInflate = 1400;
  M().settings.inflation.InflationOxide(1) = 50;
  r.outcome = LiquidusOutcome::NotConverged;
  EXPECT_FALSE(InflationFindLiquidus(M(), [&](const Array1<double>&, double, double) { return r; }, {}));
  EXPECT_EQ(M().settings.inflation.TInflate, 1400);
}

// With the real minimiser: the first node's liquid has the properties the
// liquid model gives it.
TEST_F(MagmaDialogsTest, FirstLiquidMatchesLiquidProperties) {
  Column(5, 10, 1473.15);
  InfiltrationSettings& r = M().settings.infiltration;
  r.TInfiltrant = 1473.15;
  ASSERT_TRUE(InfiltrantFindFirstLiquid(M(), {})) << Messages().toStdString();
  double total = 0;
  for (int i = 1; i <= kNumOxides; ++i) total += r.InfiltrantOxide(i);
  EXPECT_NEAR(total, 100.0, 1e-9);
  EXPECT_EQ(r.TInfiltrant, M().col.Temperature(1));
  const double S = r.InfilEntropy, rho = r.RhoInfiltrant;
  SetOption(M(), InfiltrantSourceOption::UseListed, true);
  ASSERT_TRUE(InfiltrantFindProperties(M(), {}));
  EXPECT_NEAR(r.InfilEntropy, S, 1e-6 * std::fabs(S));
  EXPECT_NEAR(r.RhoInfiltrant, rho, 1e-6 * rho);
}

// --- inflation ------------------------------------------------------------------------

TEST_F(MagmaDialogsTest, InflationBoxes) {
  Column(5, 10, 1473.15);
  InflationSettings& r = M().settings.inflation;
  r.InflMaxHeight = 3000;
  r.InflTime = 31536000;
  r.TInflate = 1473.15;
  UpdateInflation(M());
  const NumericFieldSpec in = InflationInputSpec(M());
  EXPECT_TRUE(CheckNumericText(in, 0, "10").accepted);
  EXPECT_EQ(r.InflMaxHeight, 1000);
  EXPECT_EQ(CheckNumericText(in, 0, "9.99").text, "20.00");
  EXPECT_EQ(r.InflMaxHeight, 2000);
  EXPECT_EQ(CheckNumericText(in, 1, "0").text, "1.0000");
  EXPECT_EQ(CheckNumericText(in, 1, "0.5").text, "0.5000");
  EXPECT_EQ(CheckNumericText(in, 2, "2300").text, "1200.00");
  EXPECT_EQ(CheckNumericText(in, 2, "2226").text, "2226.00");
  EXPECT_EQ(CheckNumericText(in, 2, "300").text, "1200.00");
  const NumericCheck abc = CheckNumericText(in, 0, "abc");
  EXPECT_FALSE(abc.accepted);
  EXPECT_EQ(abc.text, "20.00");
  EXPECT_EQ(r.InflMaxHeight, 2000);
  EXPECT_FALSE(CheckNumericText(in, 2, "").accepted);
  EXPECT_EQ(Messages(), QString("Illegal value entered!\n Value must be larger that inital column height.|"
                                "Illegal value entered!|Illegal value entered!|Illegal value entered!|"));
  r.InflationOxide.Fill(0.0);
  EXPECT_EQ(CheckNumericText(InflationOxideSpec(M()), 1, "50").text, "50.0000");
  EXPECT_EQ(InflationTotalText(M()), "50.00");
  EXPECT_EQ(CheckNumericText(InflationTraceSpec(M()), 3, "0").text, "0.00");
  UpdateInflation(M());
  EXPECT_EQ(M().fields.InflationForm.tbTrace(3), "0.00");
}

// The fill node is where the growth lays the magma in: the centre only with
// "Fill from center" alone selected, the top otherwise (with neither button
// selected too, where the magma's properties were once found at the
// centre's pressure while the growth laid it in at the top).
TEST_F(MagmaDialogsTest, InflationFillNode) {
  Column(5, 10, 1473.15);
  M().fields.InflationForm.tbInput(3).Set("0");
  UpdateInflation(M());
  EXPECT_EQ(InflationFillNode(M()), 5);
  EXPECT_EQ(M().fields.InflationForm.tbInput(3).Text(), "5");
  SetOption(M(), FillOption::Center, true);
  M().fields.InflationForm.tbInput(3).Set("0");
  UpdateInflation(M());
  EXPECT_EQ(InflationFillNode(M()), 2);
  EXPECT_EQ(M().fields.InflationForm.tbInput(3).Text(), "2.5");
  ASSERT_TRUE(InflationLoadBulkNode(M()));
  EXPECT_EQ(M().settings.inflation.TInflate, M().col.Temperature(2));
  EXPECT_EQ(M().settings.inflation.InflationTrace(7), 7);
  SetOption(M(), FillOption::Top, true);
  M().fields.InflationForm.tbInput(3).Set("9");
  UpdateInflation(M());
  EXPECT_EQ(M().fields.InflationForm.tbInput(3).Text(), "5");
  EXPECT_EQ(InflationFillNode(M()), 5);
  M().fields.InflationForm.tbInput(3).Set("0");
  EXPECT_FALSE(InflationLoadBulkNode(M()));
  EXPECT_EQ(Messages(), QString("Illegal node entered|"));
}

// A one-node column filled at the centre fills its one node: the node box
// is reset to "1" (half a node would read back as node 0, outside the
// column), and Load initial bulk node takes that node's bulk.
TEST_F(MagmaDialogsTest, OneNodeColumnFilledAtTheCentreFillsNodeOne) {
  Column(1, 10, 1473.15);
  SetOption(M(), FillOption::Center, true);
  EXPECT_EQ(InflationFillNode(M()), 1);
  M().fields.InflationForm.tbInput(3).Set("0");
  UpdateInflation(M());
  EXPECT_EQ(M().fields.InflationForm.tbInput(3).Text(), "1");
  ASSERT_TRUE(InflationLoadBulkNode(M())) << Messages().toStdString();
  EXPECT_EQ(M().settings.inflation.TInflate, M().col.Temperature(1));
  EXPECT_EQ(M().settings.inflation.InflationTrace(7), 7);
  // A refused entry in the node box shows the fill node too.
  EXPECT_EQ(CheckNumericText(InflationInputSpec(M()), 3, "abc").text, "1");
  EXPECT_EQ(Messages(), QString());
}

// The magma's temperature has one range, 600 to 2500 K, wherever it is
// judged: the box (typed in C), the setup file's check, and the run's check
// of the magma, which Find Properties shares. A hair inside a bound reaches
// the equilibrium at that temperature (a stand-in here, which fails); a hair
// outside is refused before it with "No valid T and/or P specified!".
TEST_F(MagmaDialogsTest, TheMagmaTemperatureHasOneRange) {
  Column(5, 10, 1473.15);
  InflationSettings& r = M().settings.inflation;
  for (int i = 1; i <= kNumOxides; ++i) r.InflationOxide(i) = zelvane::testing::kBasalt[i - 1];
  r.InflTime = 31536000;
  SetInflateCheck(M(), kChecked);
  std::vector<double> sought;
  const auto minimiser = M().ws.stablePhases;
  M().ws.stablePhases = [&](Workspace&, double& T, double, bool) {
    sought.push_back(T);
    M().flags.ErrorFlag = true;
  };
  const std::string outside = "No valid T and/or P specified!";
  struct Case {
    double T;  // K
    bool inside;
  };
  for (const Case c : {Case{599.99, false}, Case{600.01, true}, Case{2499.99, true}, Case{2500.01, false}}) {
    SCOPED_TRACE(c.T);
    prompts.boxes.clear();
    r.TInflate = 1000.0;
    const NumericCheck typed =
        CheckNumericText(InflationInputSpec(M()), 2, FormatNumber(c.T - 273.15, "fixed"));
    EXPECT_TRUE(typed.accepted);
    EXPECT_NEAR(r.TInflate, c.inside ? c.T : 1473.15, 1e-9);
    EXPECT_EQ(Messages(), c.inside ? QString() : QString("Illegal value entered!|"));

    r.TInflate = c.T;
    bool named = false;
    for (const SettingOutOfRange& s : SettingsOutOfRange(M()))
      named = named || s.setting == "Magma temperature (K) (Setup Inflation)";
    EXPECT_EQ(named, !c.inside) << "the setup file's check";

    sought.clear();
    std::string note, refusal;
    EXPECT_FALSE(BringMagmaUpToDate(M(), note, refusal));
    EXPECT_EQ(refusal.find(outside) != std::string::npos, !c.inside) << refusal;
    EXPECT_EQ(sought, c.inside ? std::vector<double>{c.T} : std::vector<double>{}) << "the run's check";

    sought.clear();
    prompts.boxes.clear();
    EXPECT_FALSE(InflationFindProperties(M(), {}));
    EXPECT_EQ(Messages().contains(QString::fromStdString(outside)), !c.inside) << Messages().toStdString();
    EXPECT_EQ(sought.size(), c.inside ? 1u : 0u) << "Find Properties";
    M().flags.AbortRun = false;
  }
  M().ws.stablePhases = minimiser;
}

TEST_F(MagmaDialogsTest, InflationOkAndSwitch) {
  Column(5, 10, 1473.15);
  program_->mainWindow().hooks.setupInflation();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Infl()));
  EXPECT_EQ(Infl().windowTitle(), QStringLiteral("inflation setup"));
  EXPECT_EQ(DialogKeys::Of(&Infl())->DefaultButton(), Infl().Button("cmdOK"));
  // Enter on a refused text keeps the dialog open.
  Type(Infl().Inputs().Box(2), "abc");
  QTest::keyClick(Infl().Inputs().Box(2), Qt::Key_Return);
  EXPECT_TRUE(Infl().isVisible());
  Infl().Inflate()->click();
  EXPECT_EQ(M().fields.MainForm.lblInflation, "Active");
  // Active without a magma: nothing a run could lay in, so OK saves nothing
  // and says why; the dialog stays open.
  prompts.boxes.clear();
  Infl().cmdOK_Click();
  EXPECT_TRUE(Infl().isVisible());
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text.toStdString(),
            std::string(kMagmaNotSaved) +
                "\nThe inflation magma's entropy and density cannot be found for its oxides at " +
                FormatNumber(M().settings.inflation.TInflate - 273.15, "fixed") +
                " C: it holds less than 1 wt% SiO2.");
  // With node 3's bulk as the magma OK finds its properties and saves them.
  Infl().Button("cmdGetBulkNode")->click();
  Infl().cmdOK_Click();
  EXPECT_FALSE(Infl().isVisible());
  EXPECT_GT(M().settings.inflation.HInflate, 0.0);
  EXPECT_EQ(M().fields.MainForm.lblInflation, "Active");
  SetInflateCheck(M(), kUnchecked);
  EXPECT_TRUE(InflationOK(M(), folder_));
  EXPECT_EQ(M().fields.MainForm.lblInflation, "Inactive");
}

TEST_F(MagmaDialogsTest, InflationMissingSaturatedPhaseStoresNothing) {
  Column(5, 10, 1473.15);
  InflationSettings& r = M().settings.inflation;
  for (int i = 1; i <= kNumOxides; ++i) r.InflationOxide(i) = zelvane::testing::kBasalt[i - 1];
  r.TInflate = 1473.15;
  r.HInflate = 3;
  M().ws.stablePhases = [](Workspace& ws, double&, double, bool) {
    ws.phase.PhaseAffinity.Fill(50);
    ws.phase.PhaseAffinity(1) = -30;
    ws.phase.PhaseAffinity(2) = -30;
    ws.eq.NumStable = 0;
    ws.eq.PhaseMoles.Fill(0.0);
    ws.eq.TargetV = 40;
  };
  M().settings.thermo.Excluded.Fill(false);
  std::string status;
  EXPECT_FALSE(InflationFindProperties(M(), [&](const std::string& s) { status = s; }));
  // One failure, one box naming both phases; the status line the first.
  EXPECT_EQ(status, "Not equilibrated with saturated phase " + M().db.phases.PhaseName(1));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  for (int p : {1, 2})
    EXPECT_NE(prompts.boxes[0].text.toStdString().find("Phase " + UnpaddedText(M().db.phases.PhaseName(p)) +
                                                       " left out at -30.0 J/mol"),
              std::string::npos)
        << prompts.boxes[0].text.toStdString();
  EXPECT_EQ(r.HInflate, 3);
  EXPECT_FALSE(M().flags.AbortRun);
  // Through the window: the failed command leaves Halt disabled, and a click
  // on it afterwards cannot set the flag that stops the next calculation.
  Infl().cmdFindProperties_Click();
  EXPECT_FALSE(Infl().findChild<QPushButton*>(QStringLiteral("cmdHalt"))->isEnabled());
  M().flags.ErrorFlag = false;
  Infl().cmdHalt_Click();
  EXPECT_FALSE(M().flags.ErrorFlag);
}

// With the real minimiser: a dry basalt above its liquidus has the liquid's
// properties; partly crystalline, a density between the liquid's and the
// solids'. The second liquid is excluded in both: the liquid model forms a
// ferric second liquid in this basalt below about 1710 K.
TEST_F(MagmaDialogsTest, InflationPropertiesOfLiquidMagma) {
  Column(5, 10, 1673.15);
  M().settings.thermo.Excluded(38) = true;
  InflationSettings& r = M().settings.inflation;
  for (int i = 1; i <= kNumOxides; ++i) r.InflationOxide(i) = zelvane::testing::kBasalt[i - 1];
  r.InflationOxide(13) = r.InflationOxide(14) = 0;
  r.TInflate = 1673.15;
  ASSERT_TRUE(InflationFindProperties(M(), {})) << Messages().toStdString();
  M().settings.infiltration.TInfiltrant = r.TInflate;
  for (int i = 1; i <= kNumOxides; ++i) M().settings.infiltration.InfiltrantOxide(i) = r.InflationOxide(i);
  SetOption(M(), InfiltrantSourceOption::UseListed, true);
  M().col.Pressure(1) = M().col.Pressure(InflationFillNode(M()));
  ASSERT_TRUE(InfiltrantFindProperties(M(), {}));
  EXPECT_NEAR(r.HInflate, M().settings.infiltration.InfilEntropy, 1e-6 * std::fabs(r.HInflate));
  EXPECT_NEAR(r.RhoInflate, M().settings.infiltration.RhoInfiltrant, 1e-6 * r.RhoInflate);
}

}  // namespace
}  // namespace zelvane::ui

namespace zelvane::ui {
namespace {

// A partly crystalline magma: its bulk density lies between the liquid's and
// the solids'.
TEST_F(MagmaDialogsTest, InflationDensityOfCrystallineMagma) {
  Column(5, 10, 1423.15);
  M().settings.thermo.Excluded(38) = true;
  InflationSettings& r = M().settings.inflation;
  for (int i = 1; i <= kNumOxides; ++i) r.InflationOxide(i) = zelvane::testing::kBasalt[i - 1];
  r.TInflate = 1423.15;
  ASSERT_TRUE(InflationFindProperties(M(), {})) << Messages().toStdString();
  const EquilibriumState& eq = M().ws.eq;
  ASSERT_GE(eq.NumStable, 1);
  double liquidMass = 0;
  for (int i = 1; i <= kNumOxides; ++i) liquidMass += eq.Nsave(i) * M().db.species.SpeciesMW(i);
  const double liquid = liquidMass / eq.SysV;
  const double solids = (eq.SysMass - liquidMass) / (eq.TargetV - eq.SysV);
  EXPECT_GT(r.RhoInflate, std::min(liquid, solids));
  EXPECT_LT(r.RhoInflate, std::max(liquid, solids));
}

// Both windows lay out at a readable size; with ZELVANE_PNG_DIR set they are
// saved there as PNG files to look at.
TEST_F(MagmaDialogsTest, WindowsRender) {
  Column(5, 10, 1473.15);
  for (int i = 1; i <= kNumOxides; ++i) {
    M().settings.infiltration.InfiltrantOxide(i) = zelvane::testing::kBasalt[i - 1];
    M().settings.inflation.InflationOxide(i) = zelvane::testing::kBasalt[i - 1];
  }
  M().settings.infiltration.TInfiltrant = 1473.15;
  M().settings.inflation.TInflate = 1473.15;
  program_->mainWindow().hooks.setupInfiltrant();
  program_->mainWindow().hooks.setupInflation();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Inf()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&Infl()));
  const char* dir = std::getenv("ZELVANE_PNG_DIR");
  for (QWidget* w : {static_cast<QWidget*>(&Inf()), static_cast<QWidget*>(&Infl())}) {
    EXPECT_GE(w->width(), w->minimumSizeHint().width());
    const QPixmap shot = w->grab();
    EXPECT_FALSE(shot.isNull());
    if (dir) shot.save(QString::fromUtf8(dir) + "/zelvane-" + w->objectName() + ".png");
  }
}

}  // namespace
}  // namespace zelvane::ui
