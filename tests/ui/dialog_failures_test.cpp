// The failures of the bulk, infiltrant and inflation dialogs' commands, told
// in the dialog whatever "Show All Errors" says: a liquidus search that gives
// up, a composition the liquid conversion refuses, a minimisation result the
// column would not book; one message box for one failure, standing over the
// dialog, and nothing stored or written.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "equilibrium/minimiser.h"
#include "pictures.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/file_text.h"
#include "ui/dialogs/bulk_commands.h"
#include "ui/dialogs/bulk_dialogs.h"
#include "ui/dialogs/infiltrant_commands.h"
#include "ui/dialogs/inflation_commands.h"
#include "ui/mainwindow/program.h"

namespace zelvane::ui {
namespace {

using Oxides = std::array<double, kNumOxides>;  // SiO2 .. S, wt%

// The lamproite-like bulk: more K2O than Al2O3 leaves the Al2O3 component at
// 0.0883 - 0.1168 = -0.0285 mol as typed (95.6 g), -0.0298 mol in 100 g (the
// bulk dialog scales a node's oxides to 100 wt%).
constexpr Oxides kLamproite = {52, 1, 9, 1, 0, 5, 0.1, 8, 6, 1.5, 11, 1, 0, 0, 0};
// Forsterite typed to five decimals: SiO2 0.7107669 mol, MgO 1.4215339 mol,
// the SiO2 component 0.7107669 - 1.4215339 / 2 = -6.6e-8 mol.
constexpr Oxides kForsterite5 = {42.70593, 0, 0, 0, 0, 0, 0, 57.29407, 0, 0, 0, 0, 0, 0, 0};
// A bulk that lacks silica for its lime: SiO2 1 and CaO 99 wt%.
constexpr Oxides kNoSilica = {1, 0, 0, 0, 0, 0, 0, 0, 99, 0, 0, 0, 0, 0, 0};

// The column tests' basalt, dry.
Oxides DryBasalt() {
  Oxides wt{};
  for (int j = 0; j < kNumOxides; ++j) wt[j] = zelvane::testing::kColumnBasalt[j];
  wt[kH2O - 1] = 0.0;
  return wt;
}

// Molar masses of the database's oxides (g/mol), for the bulks written
// from their formulas below.
constexpr double kMwSiO2 = 60.0843, kMwFeO = 71.8464, kMwMgO = 40.3044;

// 100 g of olivine (Mg fraction xMg) with `extra` mol of SiO2 beyond the
// formula, so that the SiO2 component of its liquid is `extra` mol.
Oxides Olivine(double xMg, double extra) {
  const double formula = 2 * xMg * kMwMgO + 2 * (1 - xMg) * kMwFeO + kMwSiO2;
  const double units = (100 - extra * kMwSiO2) / formula;
  Oxides wt{};
  wt[0] = (units + extra) * kMwSiO2;
  wt[5] = 2 * (1 - xMg) * units * kMwFeO;
  wt[7] = 2 * xMg * units * kMwMgO;
  return wt;
}

// The states of "Show All Errors" a dialog's command meets: the box clear,
// ticked, and clear after a run (a run leaves PauseOnError set until the box
// is clicked).
enum class ShowAll { Clear, Ticked, ClearAfterRun };
constexpr std::array<ShowAll, 3> kShowAllStates = {ShowAll::Clear, ShowAll::Ticked, ShowAll::ClearAfterRun};
const char* Name(ShowAll s) {
  return s == ShowAll::Clear ? "box clear" : s == ShowAll::Ticked ? "box ticked" : "box clear after a run";
}

// A run that ends at once: Start, then nothing but what Start leaves behind.
struct NoRunEngine : RunEngine {
  void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                        const std::function<void()>& tablesBuilt) override {
    zelvane::InitiallizeForms(m, folder, tablesBuilt);
  }
  void ZVControl(Model&) override {}
  void CloseFiles(Model&) override {}
};

// A stand-in for the liquidus search's evaluation: olivine's affinity is
// 500 J/mol at its least, at 1400 K (1126.85 C), and never reaches zero.
struct NoCrossing : LiquidusAffinities {
  std::map<int, double> stored;
  static double A(double T) { return 500 + 0.01 * (T - 1400) * (T - 1400); }
  bool SetLiquid(const Array1<double>&, double, double) override { return true; }
  void EvaluateAll(double T, double) override { stored[1] = A(T); }
  void Evaluate(int phase, double T, double) override { stored[phase] = A(T); }
  double Affinity(int p) const override { return stored.count(p) ? stored.at(p) : 1e6; }
  bool Excluded(int) const override { return false; }
};

struct StepClock : PauseClock {
  double t = 0.0;
  double Now() override { return t; }
  void Wait(double s) override { t += s; }
};

class DialogFailuresTest : public testing::MainWindowShownTest {
 protected:
  DialogFailuresTest() : MainWindowShownTest(&engine_) {}

  BulkDialogs& Dialogs() { return program_->bulkDialogs(); }
  BulkForm& Bulk() { return Dialogs().Bulk(); }
  InfiltrantForm& Inf() { return Dialogs().Infiltrant(); }
  InflationForm& Infl() { return Dialogs().Inflation(); }
  LiquidusForm& Liquidus() { return Dialogs().Liquidus(); }

  // Shows a dialog as its menu command does (the bulk dialog without the
  // menu's reading of the setup file) and waits until it is the window the
  // user works in.
  void Open(QWidget& dialog, const std::function<void()>& menu) {
    menu();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  }

  void SetShowAll(ShowAll state) {
    // The user's clicks on the box, leaving it clear or ticked.
    SetPauseOnErrorBox(M(), state == ShowAll::Ticked ? kChecked : kUnchecked);
    MainForm_chkPauseOnError_Click(M());
    if (state == ShowAll::ClearAfterRun) {
      QTest::mouseClick(Main().findChild<QPushButton*>(QStringLiteral("CmdStart")), Qt::LeftButton);
      ASSERT_EQ(M().fields.MainForm.chkPauseOnError, kUnchecked);
      ASSERT_TRUE(M().flags.PauseOnError);
    }
    EXPECT_EQ(M().flags.PauseOnError, state != ShowAll::Clear) << Name(state);
    prompts.boxes.clear();
  }

  // A column of three nodes of `bulk` at T (K) and P (bar), entered and
  // current, and a listed infiltrant and an inflation magma of it. Each node
  // holds booked results, as after Find Init. Eq. (60 g of liquid beside 40 g
  // of olivine in slot 1), so that a command that sizes the column afresh or
  // recomputes its nodes shows.
  void Column(const Oxides& bulk, double T, double P) {
    ColumnState& c = M().col;
    c.NumNodes = 3;
    c.ColumnLengthV = 300.0;
    c.ColumnLength = 300.0;
    c.NodeSpacing = 100.0;
    DimensionArrays(M());
    for (int n = 1; n <= 3; ++n) {
      for (int j = 1; j <= kNumOxides; ++j)
        c.InputBulkOxide(n, j) = c.BulkOxide(n, j) = c.LiqOxide(n, j) = c.SolidOxide(n, j) = bulk[j - 1];
      for (int k = 1; k <= kNumTrace; ++k) c.TraceBulk(n, k) = c.TraceBulkInit(n, k) = c.TraceLiq(n, k) = 1;
      c.Temperature(n) = c.InitialTemperature(n) = T;
      c.Pressure(n) = P;
      c.FLiq(n) = 0.6;
      c.MassLiq(n) = 60.0;
      c.MassSolid(n) = 40.0;
      c.PhaseMass(n, 1) = 40.0;
      c.LiqDensity(n) = 27.0;
      c.SolidDensity(n) = 33.0;
      c.SLiq(n) = 2.5;
      c.SSolid(n) = 1.9;
      c.STotal(n) = 2.26;
    }
    M().run.NeedInitial = false;
    M().settings.boundary.PressureTop = P;
    InfiltrationSettings& r = M().settings.infiltration;
    InflationSettings& f = M().settings.inflation;
    for (int j = 1; j <= kNumOxides; ++j) r.InfiltrantOxide(j) = f.InflationOxide(j) = bulk[j - 1];
    r.TInfiltrant = f.TInflate = 1400.0;
    r.InfilEntropy = 2.5;
    r.RhoInfiltrant = 27.5;
    f.HInflate = 2.4;
    f.RhoInflate = 28.5;
    for (int k = 1; k <= kNumTrace; ++k) r.InfiltrantTrace(k) = 3;
    BulkForm_UpdateFields(M());
    Bulk().RefillFromStore();
  }

  std::string SetupFile() {
    const auto file = folder_ / "ZVsetup.zvd";
    return std::filesystem::exists(file) ? zelvane::testing::ReadFile(file) : std::string("(none)");
  }

  NoRunEngine engine_;
};

// What the infiltrant record and node 1 hold, to see that a refusal changes
// neither.
struct Kept {
  double T, S, rho, oxide6, trace7, massLiq, massSolid, phases, pressure2;
  static Kept Of(const Model& m) {
    const InfiltrationSettings& r = m.settings.infiltration;
    return {r.TInfiltrant,        r.InfilEntropy,   r.RhoInfiltrant,        r.InfiltrantOxide(6),
            r.InfiltrantTrace(7), m.col.MassLiq(1), m.col.MassSolid(1),     m.col.PhaseMass(1, 10),
            m.col.Pressure(2)};
  }
  bool operator==(const Kept&) const = default;
};

// --- a liquidus search that gives up ------------------------------------------------

// In each dialog, in every state of "Show All Errors": one box over the
// dialog says that no liquidus was found, where the search gave up and how
// far the phase stood from saturation there (the least of the stand-in's
// affinity, worked out by hand); the status line says so too, and no
// temperature changes.
TEST_F(DialogFailuresTest, LiquidusSearchThatGivesUpIsToldInEachDialog) {
  Column(DryBasalt(), 1473.15, 1000.0);
  NoCrossing standIn;
  Liquidus().SetAffinities(&standIn);
  const QString told = QString::fromUtf8(
      "No liquidus found: the search gave up at 1126.85 \u00B0C, where Olivine is 500.0 J/mol from "
      "saturation.");
  struct Dialog {
    const char* name;
    QWidget* window;
    std::function<void()> open, click;
    std::function<QString()> status;
    QString expectedStatus;
    std::function<double()> T;
  };
  MainWindow& main = Main();
  const std::vector<Dialog> dialogs = {
      {"bulk", &Bulk(), [&] { Bulk().ShowDialog(); },
       [&] { QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton); },
       [&] { return Bulk().Status()->Text(); }, " Calculating liquidus T...no liquidus found!",
       [&] { return M().col.InitialTemperature(3); }},
      {"infiltrant", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] { QTest::mouseClick(Inf().Button("cmdFindLiquidusT"), Qt::LeftButton); },
       [&] { return Inf().Status()->Text(); }, " Calculating liquidus temperature... no liquidus found!",
       [&] { return M().settings.infiltration.TInfiltrant; }},
      {"inflation", &Infl(), [&] { main.hooks.setupInflation(); },
       [&] { QTest::mouseClick(Infl().Button("cmdFindLiquidusT"), Qt::LeftButton); },
       [&] { return Infl().Status()->Text(); }, " Calculating liquidus temperature... no liquidus found!",
       [&] { return M().settings.inflation.TInflate; }},
  };
  for (const Dialog& d : dialogs) {
    for (ShowAll state : kShowAllStates) {
      SCOPED_TRACE(std::string(d.name) + ", " + Name(state));
      Open(*d.window, d.open);
      SetShowAll(state);
      Open(*d.window, d.open);  // back to the dialog after Start
      const double before = d.T();
      d.click();
      ASSERT_EQ(prompts.boxes.size(), 1u);
      EXPECT_EQ(prompts.boxes[0].text, told);
      EXPECT_EQ(prompts.boxes[0].icon, MessageIcon::Exclamation);
      EXPECT_EQ(prompts.boxes[0].parent, d.window);
      EXPECT_EQ(d.status(), d.expectedStatus);
      EXPECT_EQ(d.T(), before);
      EXPECT_FALSE(Liquidus().isVisible());
      prompts.boxes.clear();
    }
  }
  Liquidus().SetAffinities(nullptr);
}

// The infiltrant and inflation dialogs' own Halt, pressed while their
// liquidus search evaluates (the stand-in presses it in its evaluation),
// halts the search as the search window's Halt does: no box, the status
// line says halted, no temperature changes. (Taken by the flag alone, it
// read as an evaluation that failed, and a box said no liquidus was found.)
TEST_F(DialogFailuresTest, DialogHaltDuringTheLiquidusSearchHaltsIt) {
  Column(DryBasalt(), 1473.15, 1000.0);
  struct HaltInEvaluation : NoCrossing {
    std::function<void()> press;
    void EvaluateAll(double T, double P) override {
      NoCrossing::EvaluateAll(T, P);
      press();
    }
  } standIn;
  Liquidus().SetAffinities(&standIn);
  MainWindow& main = Main();
  struct Dialog {
    const char* name;
    QWidget* window;
    std::function<void()> open;
    QPushButton *find, *halt;
    std::function<QString()> status;
    std::function<double()> T;
  };
  const std::vector<Dialog> dialogs = {
      {"infiltrant", &Inf(), [&] { main.hooks.setupInfiltrant(); }, Inf().Button("cmdFindLiquidusT"),
       Inf().Button("cmdHalt"), [&] { return Inf().Status()->Text(); },
       [&] { return M().settings.infiltration.TInfiltrant; }},
      {"inflation", &Infl(), [&] { main.hooks.setupInflation(); }, Infl().Button("cmdFindLiquidusT"),
       Infl().Button("cmdHalt"), [&] { return Infl().Status()->Text(); },
       [&] { return M().settings.inflation.TInflate; }},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    Open(*d.window, d.open);
    prompts.boxes.clear();
    standIn.press = [&] {
      ASSERT_TRUE(d.halt->isEnabled());
      QTest::mouseClick(d.halt, Qt::LeftButton);
    };
    const double before = d.T();
    QTest::mouseClick(d.find, Qt::LeftButton);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes.front().text.toStdString();
    EXPECT_EQ(d.status(), " Calculating liquidus temperature... halted!");
    EXPECT_EQ(d.T(), before);
  }
  Liquidus().SetAffinities(nullptr);
}

// --- a composition the liquid conversion refuses --------------------------------------

// The lamproite-like bulk in every command that converts it, in every state
// of "Show All Errors": one box naming the component and its amount (or, for
// the liquidus searches, the component), a status line that says what came
// of it, and nothing stored: no temperature, record or setup file changes.
TEST_F(DialogFailuresTest, RefusedCompositionIsToldOnceInEachDialog) {
  Column(kLamproite, 1473.15, 1000.0);
  const QString component =
      QStringLiteral("Oxide concentration too low to make system components: Corundum, (Al2O3)");
  const QString amount = QStringLiteral(" at -2.98E-02 mol."), asTyped = QStringLiteral(" at -2.85E-02 mol.");
  MainWindow& main = Main();
  struct Command {
    const char* name;
    QWidget* window;
    std::function<void()> open, click;
    std::function<QString()> status;
    QString expectedStatus;
    QString expectedBox;  // the whole text, or its start when it ends with "..."
  };
  const QString check = QStringLiteral("\n            Check all oxide input values!");
  const std::vector<Command> commands = {
      {"bulk Find Liquidus T", &Bulk(), [&] { Bulk().ShowDialog(); },
       [&] { QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton); },
       [&] { return Bulk().Status()->Text(); }, " Calculating liquidus T...no liquidus found!",
       component + "." + check},
      {"bulk OK", &Bulk(), [&] { Bulk().ShowDialog(); },
       [&] { QTest::mouseClick(Bulk().Button("cmdOK"), Qt::LeftButton); },
       [&] { return Bulk().Status()->Text(); }, "Bulk oxides refused at node:  1 ",
       "Bulk oxides refused at node: 1\n" + component + amount + "\nNothing was saved."},
      {"infiltrant Find Liquidus T", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] { QTest::mouseClick(Inf().Button("cmdFindLiquidusT"), Qt::LeftButton); },
       [&] { return Inf().Status()->Text(); }, " Calculating liquidus temperature... no liquidus found!",
       component + "." + check},
      {"infiltrant Find Properties", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] { QTest::mouseClick(Inf().Button("cmdFindProperties"), Qt::LeftButton); },
       [&] { return Inf().Status()->Text(); }, " Calculating liquid properties... failed!",
       component + asTyped + "\nCheck all oxide input values!"},
      {"infiltrant Find 1st node liquid", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] { QTest::mouseClick(Inf().Button("cdFindLiquid"), Qt::LeftButton); },
       [&] { return Inf().Status()->Text(); }, "Finding first node liquid....refused; infiltrant unchanged",
       QString(kFirstLiquidFailed) + "\n" + component + asTyped},
      {"infiltrant OK", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] { QTest::mouseClick(Inf().Button("cmdOK"), Qt::LeftButton); },
       [&] { return Inf().Status()->Text(); }, " Calculating liquid properties... failed!",
       QString(kInfiltrantNotSaved) + "\n" + component + asTyped + "\nCheck all oxide input values!"},
      {"infiltrant Enter in a box", &Inf(), [&] { main.hooks.setupInfiltrant(); },
       [&] {
         Inf().Oxides().Box(11)->setFocus();
         QTest::keyClick(Inf().Oxides().Box(11), Qt::Key_Return);
       },
       [&] { return Inf().Status()->Text(); }, " Calculating liquid properties... failed!",
       QString(kInfiltrantNotSaved) + "\n" + component + asTyped + "\nCheck all oxide input values!"},
      {"inflation Find Liquidus T", &Infl(), [&] { main.hooks.setupInflation(); },
       [&] { QTest::mouseClick(Infl().Button("cmdFindLiquidusT"), Qt::LeftButton); },
       [&] { return Infl().Status()->Text(); }, " Calculating liquidus temperature... no liquidus found!",
       component + "." + check},
      {"inflation Find Properties", &Infl(), [&] { main.hooks.setupInflation(); },
       [&] { QTest::mouseClick(Infl().Button("cmdFindProperties"), Qt::LeftButton); },
       [&] { return Infl().Status()->Text(); }, " Calculating bulk assembalge... refused!",
       component + asTyped + "\nCheck all oxide input values!"},
  };
  const std::string setupBefore = SetupFile();
  for (const Command& c : commands) {
    for (ShowAll state : kShowAllStates) {
      SCOPED_TRACE(std::string(c.name) + ", " + Name(state));
      Column(kLamproite, 1473.15, 1000.0);
      // Under infiltration with the listed infiltrant as the source: the run
      // injects it, so the infiltrant's OK asks what the run asks.
      SetOption(M(), RunConstraintOption::Infiltrate, true);
      SetOption(M(), InfiltrantSourceOption::UseListed, true);
      Open(*c.window, c.open);
      SetShowAll(state);
      Open(*c.window, c.open);
      const Kept kept = Kept::Of(M());
      const double top = M().col.InitialTemperature(3), magma = M().settings.inflation.TInflate;
      const double H = M().settings.inflation.HInflate;
      const ColumnState column = M().col;
      c.click();
      ASSERT_EQ(prompts.boxes.size(), 1u)
          << (prompts.boxes.empty() ? "" : prompts.boxes.back().text.toStdString());
      EXPECT_EQ(prompts.boxes[0].text, c.expectedBox);
      EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("message"));
      EXPECT_EQ(prompts.boxes[0].parent, c.window);
      EXPECT_EQ(c.status(), c.expectedStatus);
      EXPECT_TRUE(c.window->isVisible());
      EXPECT_TRUE(Kept::Of(M()) == kept);
      EXPECT_TRUE(M().col == column) << "the column's booked nodes changed";
      EXPECT_EQ(M().col.MassLiq(3), 60.0);
      EXPECT_EQ(M().col.InitialTemperature(3), top);
      EXPECT_EQ(M().settings.inflation.TInflate, magma);
      EXPECT_EQ(M().settings.inflation.HInflate, H);
      EXPECT_EQ(SetupFile(), setupBefore);
      prompts.boxes.clear();
    }
  }
}

// A node that truly lacks a component (SiO2 1 and CaO 99 wt%: its SiO2
// component 1/60.0843 - 99/56.0794 = -1.75 mol in 100 g) is refused by the
// bulk dialog's OK, naming the node and the component; forsterite typed to
// five decimals, whose SiO2 component is 6.6e-8 mol below zero only by the
// rounding of the typed weights, is taken and saved.
TEST_F(DialogFailuresTest, BulkOkNamesTheNodeThatLacksAComponentAndTakesAnEndMemberAsTyped) {
  Column(kLamproite, 1473.15, 1000.0);
  const Oxides basalt = DryBasalt();
  for (int j = 1; j <= kNumOxides; ++j) {
    M().col.InputBulkOxide(1, j) = M().col.InputBulkOxide(3, j) = basalt[j - 1];
    M().col.InputBulkOxide(2, j) = kNoSilica[j - 1];
  }
  Open(Bulk(), [&] { Bulk().ShowDialog(); });
  QTest::mouseClick(Bulk().Button("cmdOK"), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("Bulk oxides refused at node: 2\nOxide concentration too low to make system "
                           "components: Amorph Silica, (SiO2) at -1.75E+00 mol.\nNothing was saved."));
  EXPECT_EQ(Bulk().Status()->Text(), QStringLiteral("Bulk oxides refused at node:  2 "));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));
  prompts.boxes.clear();
  for (int j = 1; j <= kNumOxides; ++j) M().col.InputBulkOxide(2, j) = kForsterite5[j - 1];
  QTest::mouseClick(Bulk().Button("cmdOK"), Qt::LeftButton);
  EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
  EXPECT_EQ(Bulk().Status()->Text(), QString(kBulkDataSaved));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "ZVsetup.zvd"));
}

// Forsterite typed to five decimals and fayalite to four (SiO2 42.70593 and
// MgO 57.29407; SiO2 29.4853 and FeO 70.5147 wt%) are taken by the commands
// that convert a typed composition, as the olivines' formulas are: each
// SiO2 component lies below zero only by the rounding of the typed weights
// (6.6e-8 and 1.2e-7 mol). At 1 bar, the sulfide liquid and the second liquid
// excluded, the bulk dialog's Find Liquidus T offers their melting points
// (2163.00 K and 1490.00 K: 1889.85 and 1216.85 C), the infiltrant's takes
// them, and Find Infiltrant Properties finds at 1400 K the entropy and
// density it finds for the formula. SiO2 1 and CaO 99 wt% is refused by each
// with the message it always had. Each box stands whole over its dialog
// (pictures.h; ZELVANE_RENDER_DIR keeps the pictures).
TEST_F(DialogFailuresTest, FindCommandsTakeEndMembersAsTypedAndRefuseALackingComponent) {
  StepClock clock;
  Liquidus().SetClock(&clock);
  testing::Pictures pictures;
  QString name;
  QWidget* dialog = nullptr;
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) { pictures.ExpectBoxSeen(b, dialog, name); };
  M().settings.thermo.Excluded(33) = true;
  M().settings.thermo.Excluded(38) = true;
  // The olivines' formulas (g per formula unit over its mass).
  const Oxides forsterite = Olivine(1.0, 0.0), fayalite = Olivine(0.0, 0.0);
  const QString lacking =
      QStringLiteral("Oxide concentration too low to make system components: Amorph Silica, (SiO2)");
  struct Case {
    const char* name;
    Oxides typed, formula;
    double T;  // K, the melting point; 0 when refused
    QString offered;
  };
  const Case cases[] = {
      {"forsterite to five decimals", kForsterite5, forsterite, 2163.00, "1889.85"},
      {"fayalite to four decimals",
       {29.4853, 0, 0, 0, 0, 70.5147, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       fayalite,
       1490.00,
       "1216.85"},
      {"SiO2 1, CaO 99", kNoSilica, kNoSilica, 0.0, ""},
  };
  MainWindow& main = Main();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The entropy and density Find Infiltrant Properties gives the formula.
    Column(c.formula, 1473.15, 1.0);
    double S = 0, rho = 0;
    if (c.T > 0) {
      ASSERT_TRUE(InfiltrantFindProperties(M(), {}));
      S = M().settings.infiltration.InfilEntropy;
      rho = M().settings.infiltration.RhoInfiltrant;
    }
    Column(c.typed, 1473.15, 1.0);
    InfiltrationSettings& r = M().settings.infiltration;

    Open(Bulk(), [&] { Bulk().ShowDialog(); });
    prompts.answers = {false};
    name = QStringLiteral("typed-bulk-liquidus-") + QString::fromUtf8(c.name);
    dialog = &Bulk();
    QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    if (c.T > 0) {
      EXPECT_EQ(prompts.boxes[0].text, QString::fromUtf8("The liquidus temperature for selected node is ") +
                                           c.offered +
                                           QString::fromUtf8(" \u00B0C.\nUse this value for top node?"));
    } else {
      EXPECT_EQ(prompts.boxes[0].text, lacking + ".\n            Check all oxide input values!");
      EXPECT_EQ(Bulk().Status()->Text(), QStringLiteral(" Calculating liquidus T...no liquidus found!"));
    }
    prompts.boxes.clear();

    Open(Inf(), [&] { main.hooks.setupInfiltrant(); });
    name = QStringLiteral("typed-infiltrant-liquidus-") + QString::fromUtf8(c.name);
    dialog = &Inf();
    QTest::mouseClick(Inf().Button("cmdFindLiquidusT"), Qt::LeftButton);
    if (c.T > 0) {
      EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
      EXPECT_NEAR(r.TInfiltrant, c.T, 0.005);
      EXPECT_EQ(Inf().Status()->Text(), QStringLiteral(" Calculating liquid properties... Done!"));
    } else {
      ASSERT_EQ(prompts.boxes.size(), 1u);
      EXPECT_EQ(prompts.boxes[0].text, lacking + ".\n            Check all oxide input values!");
      EXPECT_EQ(r.TInfiltrant, 1400.0);
    }
    prompts.boxes.clear();

    r.TInfiltrant = 1400.0;
    name = QStringLiteral("typed-infiltrant-properties-") + QString::fromUtf8(c.name);
    QTest::mouseClick(Inf().Button("cmdFindProperties"), Qt::LeftButton);
    QApplication::processEvents();
    pictures.Save(name + QStringLiteral("-after"), Inf());
    if (c.T > 0) {
      EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
      EXPECT_EQ(Inf().Status()->Text(), QStringLiteral(" Calculating liquid properties... Done!"));
      EXPECT_NEAR(r.InfilEntropy, S, 1e-6 * S);
      EXPECT_NEAR(r.RhoInfiltrant, rho, 1e-6 * rho);
    } else {
      ASSERT_EQ(prompts.boxes.size(), 1u);
      EXPECT_EQ(prompts.boxes[0].text, lacking + " at -1.75E+00 mol.\nCheck all oxide input values!");
      EXPECT_EQ(Inf().Status()->Text(), QStringLiteral(" Calculating liquid properties... failed!"));
      EXPECT_EQ(r.InfilEntropy, 2.5);
    }
    prompts.boxes.clear();
  }
  Liquidus().SetClock(nullptr);
  prompts.onBox = nullptr;
}

// --- the basalt as before --------------------------------------------------------------

// The dry basalt's liquidus is found and offered, and its OK accepted, in
// every state of "Show All Errors", with no other box.
TEST_F(DialogFailuresTest, BasaltLiquidusAndOkAsBefore) {
  StepClock clock;
  Liquidus().SetClock(&clock);
  for (int p : zelvane::testing::kColumnExcluded) M().settings.thermo.Excluded(p) = true;
  M().settings.thermo.Excluded(29) = true;  // a solid liquidus
  for (ShowAll state : kShowAllStates) {
    SCOPED_TRACE(Name(state));
    Column(DryBasalt(), 1473.15, 1000.0);
    Open(Bulk(), [&] { Bulk().ShowDialog(); });
    SetShowAll(state);
    Open(Bulk(), [&] { Bulk().ShowDialog(); });
    prompts.answers = {false};
    QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
    ASSERT_EQ(prompts.boxes.size(), 1u);
    EXPECT_TRUE(
        prompts.boxes[0].text.startsWith(QStringLiteral("The liquidus temperature for selected node is ")));
    EXPECT_EQ(prompts.boxes[0].parent, &Bulk());
    EXPECT_EQ(Bulk().Status()->Text(), QStringLiteral(" Calculating liquidus T...done!"));
    prompts.boxes.clear();
    QTest::mouseClick(Bulk().Button("cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(prompts.boxes.empty()) << prompts.boxes[0].text.toStdString();
    EXPECT_EQ(Bulk().Status()->Text(), QString(kBulkDataSaved));
    EXPECT_FALSE(Bulk().isVisible());
    std::filesystem::remove(folder_ / "ZVsetup.zvd");
  }
  Liquidus().SetClock(nullptr);
}

// --- Find 1st node liquid: only a result the column would book -------------------------

// With the real minimiser, in every state of "Show All Errors": each olivine
// is either taken at an equilibrium the column would book, or refused with
// one box saying why (the minimiser's report: a negative liquid component,
// or the phase and its affinity) and the infiltrant and node 1 left as they
// were. Fayalite at its formula typed to six decimals makes its SiO2
// component -6.3e-9 mol, the rounding of the typed weights, taken at zero;
// it and, with 1.01e-8 mol of SiO2 beyond the formula, fayalite at 1470 K
// and Fo90 at 1800 K reach the minimiser, which fails all three below
// their solidus (the typed fayalite's liquid SiO2 driven below zero,
// olivine left out 1.2 and 16.9 kJ/mol supersaturated): the box then gives
// its report.
TEST_F(DialogFailuresTest, FirstNodeLiquidTakesOnlyAResultTheColumnWouldBook) {
  struct Case {
    const char* name;
    Oxides bulk;
    double T;
  };
  const std::vector<Case> cases = {
      {"fayalite at its formula", {29.485305, 0, 0, 0, 0, 70.514695, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1470.0},
      {"fayalite, SiO2 component 1.01e-8 mol", Olivine(0.0, 1.01e-8), 1470.0},
      {"Fo90, SiO2 component 1.01e-8 mol", Olivine(0.9, 1.01e-8), 1800.0},
  };
  const QRegularExpression why(QStringLiteral(
      "^No equilibrium found for node 1; the infiltrant was not changed.\\n"
      "(Negative liquid component found in computation: SiO2 at -[0-9]\\.[0-9]{2}E-[0-9]{2} mol!"
      "|Phase \\S.* (present at|left out at) -?[0-9]+\\.[0-9] J/mol( from equilibrium)? in computation!)"
      "(\\nAt exit of subroutine MimimizeG\\.)?$"));
  for (const Case& c : cases) {
    for (ShowAll state : kShowAllStates) {
      SCOPED_TRACE(std::string(c.name) + ", " + Name(state));
      Column(c.bulk, c.T, 1.0);
      Open(Inf(), [&] { Main().hooks.setupInfiltrant(); });
      SetShowAll(state);
      Open(Inf(), [&] { Main().hooks.setupInfiltrant(); });
      const Kept kept = Kept::Of(M());
      QTest::mouseClick(Inf().Button("cdFindLiquid"), Qt::LeftButton);
      const QString status = Inf().Status()->Text();
      if (status == QStringLiteral("Finding first node liquid....done!")) {
        EXPECT_TRUE(prompts.boxes.empty());
        EXPECT_FALSE(M().flags.ErrorFlag);
        EXPECT_EQ(RefusedPhase(M().ws), 0);
        EXPECT_EQ(M().settings.infiltration.TInfiltrant, c.T);
      } else {
        ASSERT_EQ(prompts.boxes.size(), 1u) << status.toStdString();
        EXPECT_TRUE(why.match(prompts.boxes[0].text).hasMatch()) << prompts.boxes[0].text.toStdString();
        EXPECT_EQ(prompts.boxes[0].parent, &Inf());
        EXPECT_TRUE(status.endsWith(QStringLiteral("; infiltrant unchanged"))) << status.toStdString();
        EXPECT_TRUE(Kept::Of(M()) == kept);
      }
      prompts.boxes.clear();
    }
  }
}

// The dialog applies the column's own judgement of a result: a stand-in
// minimisation that ends unflagged, all liquid, with one phase's affinity a
// hair either side of the booking limits.
TEST_F(DialogFailuresTest, FirstNodeLiquidJudgedAHairEitherSideOfTheBookingLimits) {
  struct Case {
    const char* name;
    int phase;
    double affinity;
    bool present, excluded, taken;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"present within", 1, 99.9, true, false, true, ""},
      {"present at the limit", 1, 100.0, true, false, false,
       "Phase Olivine present at 100.0 J/mol from equilibrium in computation!"},
      {"present at the limit, below zero", 1, -100.0, true, false, false,
       "Phase Olivine present at -100.0 J/mol from equilibrium in computation!"},
      {"left out within", 2, -99.9, false, false, true, ""},
      {"left out at the limit", 2, -100.0, false, false, true, ""},
      {"left out beyond", 2, -100.1, false, false, false,
       "Phase Plagioclase left out at -100.1 J/mol in computation!"},
      {"left out beyond, excluded", 2, -5000.0, false, true, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Column(DryBasalt(), 1473.15, 1000.0);
    M().settings.thermo.Excluded(c.phase) = c.excluded;
    M().ws.stablePhases = [&c](Workspace& ws, double&, double, bool) {
      EquilibriumState& eq = ws.eq;
      for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = eq.BulkMoles(i);
      eq.NumStable = c.present ? 1 : 0;
      eq.StablePhase(1) = c.phase;
      ws.phase.PhaseAffinity.Fill(50.0);
      ws.phase.PhaseAffinity(c.phase) = c.affinity;
      eq.SysV = 40.0;
      eq.SysS = 200.0;
    };
    const Kept kept = Kept::Of(M());
    std::string status;
    EXPECT_EQ(InfiltrantFindFirstLiquid(M(), [&](const std::string& s) { status = s; }), c.taken);
    if (c.taken) {
      EXPECT_TRUE(prompts.boxes.empty());
      EXPECT_EQ(status, "Finding first node liquid....done!");
      EXPECT_EQ(M().settings.infiltration.TInfiltrant, 1473.15);
    } else {
      ASSERT_EQ(prompts.boxes.size(), 1u);
      EXPECT_EQ(prompts.boxes[0].text, QString(kFirstLiquidFailed) + "\n" + c.told);
      EXPECT_EQ(status, "Finding first node liquid....refused; infiltrant unchanged");
      EXPECT_TRUE(Kept::Of(M()) == kept);
    }
    M().settings.thermo.Excluded(c.phase) = false;
    prompts.boxes.clear();
  }
}

// A failed minimisation is told with its own report; a halt only in the
// status lines.
TEST_F(DialogFailuresTest, FirstNodeLiquidTellsAFailureWithItsReportAndAHaltQuietly) {
  Column(DryBasalt(), 1473.15, 1000.0);
  const Kept kept = Kept::Of(M());
  M().ws.stablePhases = [](Workspace& ws, double&, double, bool) {
    ws.sink.ErrorReport(
        "Negative amount of Spinel found in computation!\r\nAt exit of subroutine MimimizeG.");
    ws.flags.ErrorFlag = true;
  };
  std::string status;
  EXPECT_FALSE(InfiltrantFindFirstLiquid(M(), [&](const std::string& s) { status = s; }));
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text, QString(kFirstLiquidFailed) +
                                       "\nNegative amount of Spinel found in computation!\n"
                                       "At exit of subroutine MimimizeG.");
  EXPECT_EQ(status, "Finding first node liquid....failed; infiltrant unchanged");
  prompts.boxes.clear();
  M().ws.stablePhases = [](Workspace& ws, double&, double, bool) { ws.flags.ErrorFlag = true; };
  EXPECT_FALSE(InfiltrantFindFirstLiquid(
      M(), [&](const std::string& s) { status = s; }, [] { return true; }));
  EXPECT_TRUE(prompts.boxes.empty());
  EXPECT_EQ(status, "Finding first node liquid....halted; infiltrant unchanged");
  EXPECT_TRUE(Kept::Of(M()) == kept);
}

// With the real minimiser the dry basalt at 1 kbar is taken at 1200 C and at
// 1100 C, as before: no box, a result the column books, and the infiltrant
// is the liquid of that result (its entropy and density those the liquid
// model gives the taken composition at the node's T and P).
TEST_F(DialogFailuresTest, FirstNodeLiquidOfTheBasaltIsTakenAsBefore) {
  for (int p : zelvane::testing::kColumnExcluded) M().settings.thermo.Excluded(p) = true;
  for (double T : {1473.15, 1373.15}) {
    SCOPED_TRACE(T);
    Column(DryBasalt(), T, 1000.0);
    std::string status;
    ASSERT_TRUE(InfiltrantFindFirstLiquid(M(), [&](const std::string& s) { status = s; }));
    EXPECT_TRUE(prompts.boxes.empty());
    EXPECT_EQ(status, "Finding first node liquid....done!");
    EXPECT_EQ(RefusedPhase(M().ws), 0);
    const EquilibriumState& eq = M().ws.eq;
    EXPECT_NEAR(M().col.MassLiq(1) + M().col.MassSolid(1), eq.SysMass, 1e-9 * eq.SysMass);
    InfiltrationSettings& r = M().settings.infiltration;
    EXPECT_EQ(r.TInfiltrant, T);
    const double S = r.InfilEntropy, rho = r.RhoInfiltrant;
    SetOption(M(), InfiltrantSourceOption::UseListed, true);
    ASSERT_TRUE(InfiltrantFindProperties(M(), {}));
    EXPECT_NEAR(r.InfilEntropy, S, 1e-6 * std::fabs(S));
    EXPECT_NEAR(r.RhoInfiltrant, rho, 1e-6 * rho);
  }
}

// --- message boxes over the dialog in use ----------------------------------------------

// The node-count notice and the liquidus question stand over the bulk
// dialog: the window manager raises a box's transient parent with it and
// gives it the keyboard back when the box closes, so the dialog, not the
// main window, is in front afterwards.
TEST_F(DialogFailuresTest, MessageBoxesStandOverTheDialogInUse) {
  Column(DryBasalt(), 1473.15, 1000.0);
  Open(Bulk(), [&] { Bulk().ShowDialog(); });
  // Each box a real one, closed by OK shortly after it opens; the window it
  // was transient for is kept.
  std::vector<QWindow*> transientFor;
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) {
    QMessageBox box(QMessageBox::Warning, b.title, b.text, QMessageBox::Ok, b.parent);
    QTimer::singleShot(50, &box, [&] {
      transientFor.push_back(box.windowHandle() ? box.windowHandle()->transientParent() : nullptr);
      box.accept();
    });
    box.exec();
  };
  NumericField* count = Bulk().Inputs().Box(1);
  count->setFocus();
  count->selectAll();
  QTest::keyClicks(count, QStringLiteral("4"));
  QTest::keyClick(count, Qt::Key_Return);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].text,
            QStringLiteral("You are changing the number of nodes...\nMake sure you update "
                           "all nodes!"));
  EXPECT_EQ(prompts.boxes[0].parent, &Bulk());
  ASSERT_EQ(transientFor.size(), 1u);
  EXPECT_EQ(transientFor[0], Bulk().windowHandle());

  // The search (a stand-in phase saturating at 1500 K) and its question.
  struct Crossing : NoCrossing {
    static double A(double T) { return 50 * (T - 1500); }
    void EvaluateAll(double T, double) override { stored[1] = A(T); }
    void Evaluate(int p, double T, double) override { stored[p] = A(T); }
  } crossing;
  StepClock clock;
  Liquidus().SetAffinities(&crossing);
  Liquidus().SetClock(&clock);
  prompts.boxes.clear();
  prompts.answers = {false};
  QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton);
  ASSERT_EQ(prompts.boxes.size(), 1u);
  EXPECT_EQ(prompts.boxes[0].kind, QStringLiteral("yesno"));
  EXPECT_EQ(prompts.boxes[0].parent, &Bulk());
  ASSERT_EQ(transientFor.size(), 2u);
  EXPECT_EQ(transientFor[1], Bulk().windowHandle());
  Liquidus().SetAffinities(nullptr);
  Liquidus().SetClock(nullptr);
  prompts.onBox = nullptr;
}

// --- pictures ------------------------------------------------------------------------------

// Each failure as the user sees it: its message box, where one is shown,
// standing over the dialog with its text whole, on the screen, with ink
// where the text stands in the picture; then the dialog with its status
// line, which shows the whole of its last line (see pictures.h;
// ZELVANE_RENDER_DIR keeps the pictures to look at).
TEST_F(DialogFailuresTest, FailuresAreSeenWhole) {
  testing::Pictures pictures;
  QString name;
  QWidget* dialog = nullptr;
  prompts.onBox = [&](const testing::RecordingPrompts::Box& b) { pictures.ExpectBoxSeen(b, dialog, name); };
  // The dialog after its command, and its status line, whole.
  auto after = [&](QWidget& window) {
    const QImage picture = pictures.Save(name + QStringLiteral("-after"), window);
    const auto* status = window.findChild<PictureBox*>(QStringLiteral("pboxStatus"));
    if (!status || status->Text().isEmpty()) return;
    EXPECT_TRUE(testing::ShowsWholeText(*status)) << name.toStdString();
    EXPECT_TRUE(testing::HoldsInk(picture, pictures.InPicture(*status))) << name.toStdString();
  };
  auto run = [&](const char* picture, QWidget& window, const std::function<void()>& open,
                 const std::function<void()>& click) {
    name = QString::fromUtf8(picture);
    dialog = &window;
    open();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();
    click();
    QApplication::processEvents();
    after(window);
    prompts.boxes.clear();
  };
  MainWindow& main = Main();
  main.move(0, 0);
  Bulk().move(40, 40);
  Inf().move(60, 60);
  Infl().move(80, 80);

  NoCrossing standIn;
  StepClock clock;
  Liquidus().SetClock(&clock);
  Column(DryBasalt(), 1473.15, 1000.0);
  Liquidus().SetAffinities(&standIn);
  run(
      "bulk-liquidus-gave-up", Bulk(), [&] { Bulk().ShowDialog(); },
      [&] { QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton); });
  run(
      "infiltrant-liquidus-gave-up", Inf(), [&] { main.hooks.setupInfiltrant(); },
      [&] { QTest::mouseClick(Inf().Button("cmdFindLiquidusT"), Qt::LeftButton); });
  run(
      "inflation-liquidus-gave-up", Infl(), [&] { main.hooks.setupInflation(); },
      [&] { QTest::mouseClick(Infl().Button("cmdFindLiquidusT"), Qt::LeftButton); });
  Liquidus().SetAffinities(nullptr);

  SetShowAll(ShowAll::ClearAfterRun);
  Column(kLamproite, 1473.15, 1000.0);
  run(
      "bulk-liquidus-refused", Bulk(), [&] { Bulk().ShowDialog(); },
      [&] { QTest::mouseClick(Bulk().Button("Liquidus"), Qt::LeftButton); });
  run(
      "bulk-ok-refused", Bulk(), [&] { Bulk().ShowDialog(); },
      [&] { QTest::mouseClick(Bulk().Button("cmdOK"), Qt::LeftButton); });
  run(
      "inflation-properties-refused", Infl(), [&] { main.hooks.setupInflation(); },
      [&] { QTest::mouseClick(Infl().Button("cmdFindProperties"), Qt::LeftButton); });
  SetShowAll(ShowAll::Ticked);
  run(
      "infiltrant-liquidus-refused-show-all", Inf(), [&] { main.hooks.setupInfiltrant(); },
      [&] { QTest::mouseClick(Inf().Button("cmdFindLiquidusT"), Qt::LeftButton); });

  Column(Olivine(0.9, 1.01e-8), 1800.0, 1.0);
  run(
      "infiltrant-first-liquid-refused", Inf(), [&] { main.hooks.setupInfiltrant(); },
      [&] { QTest::mouseClick(Inf().Button("cdFindLiquid"), Qt::LeftButton); });

  Column(DryBasalt(), 1473.15, 1000.0);
  run(
      "bulk-node-count-notice", Bulk(), [&] { Bulk().ShowDialog(); },
      [&] {
        NumericField* count = Bulk().Inputs().Box(1);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("4"));
        QTest::keyClick(count, Qt::Key_Return);
      });
  run(
      "bulk-node-count-refused", Bulk(), [&] { Bulk().ShowDialog(); },
      [&] {
        NumericField* count = Bulk().Inputs().Box(1);
        count->setFocus();
        count->selectAll();
        QTest::keyClicks(count, QStringLiteral("301"));
        QTest::keyClick(count, Qt::Key_Return);
      });
  // An oxide of 1e300 widens the bulk dialog for its total; typed back, the
  // dialog gives the width back.
  dialog = &Bulk();
  Bulk().ShowDialog();
  Bulk().activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Bulk()));
  for (const char* text : {"1e300", "50"}) {
    NumericField* silica = Bulk().Oxides().Box(1);
    silica->setFocus();
    silica->selectAll();
    QTest::keyClicks(silica, QString::fromUtf8(text));
    Bulk().Oxides().Box(2)->setFocus();
    QTest::qWait(100);
    name = QStringLiteral("bulk-total-") + QString::fromUtf8(text);
    const QImage picture = pictures.Save(name, Bulk());
    EXPECT_TRUE(testing::ShowsWholeText(*Bulk().Total())) << text;
    EXPECT_TRUE(testing::HoldsInk(picture, pictures.InPicture(*Bulk().Total()))) << text;
  }
  Column(kLamproite, 1473.15, 1000.0);
  run(
      "infiltrant-ok-refused", Inf(), [&] { main.hooks.setupInfiltrant(); },
      [&] { QTest::mouseClick(Inf().Button("cmdOK"), Qt::LeftButton); });
  // Pure water's properties beside MgO typed 5: the run's reason.
  {
    InfiltrationSettings& r = M().settings.infiltration;
    for (int j = 1; j <= kNumOxides; ++j) r.InfiltrantOxide(j) = j == kH2O ? 100.0 : j == kMgO ? 5.0 : 0.0;
    r.InfilEntropy = 10.55;
    r.RhoInfiltrant = 14.7;
  }
  run(
      "infiltrant-ok-refused-water", Inf(), [&] { main.hooks.setupInfiltrant(); },
      [&] { QTest::mouseClick(Inf().Button("cmdOK"), Qt::LeftButton); });
  // The lamproite as the magma of an active inflation: OK saves nothing the
  // run would refuse, and says why in the run's words.
  SetInflateCheck(M(), kChecked);
  run(
      "inflation-ok-refused", Infl(), [&] { main.hooks.setupInflation(); },
      [&] { QTest::mouseClick(Infl().Button("cmdOK"), Qt::LeftButton); });
  SetInflateCheck(M(), kUnchecked);
  Bulk().hide();
  Inf().hide();
  Infl().hide();
  // File > Open of the example: the run labels show its column.
  prompts.fileAnswer = QString::fromStdString((std::filesystem::path(ZELVANE_EXAMPLES) / "basalt-column.zvd").string());
  run(
      "main-after-open", main, [] {}, [&] { main.hooks.open(); });
  run(
      "main-current-state-as-initial-refused", main, [] {}, [&] { main.hooks.makeCurrentInitial(); });
  prompts.onBox = nullptr;
  Liquidus().SetClock(nullptr);
}

}  // namespace
}  // namespace zelvane::ui
