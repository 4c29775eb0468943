// The time step, gas velocity, compaction markers, boundary temperatures and
// entropy correction of a run pass.
#include "driver/run_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "database/database.h"
#include "state/field_rules.h"
#include "state/sys_error.h"
#include "support/test_column.h"
#include "support/test_model.h"
#include "transport/thermal_diffusion.h"

namespace zelvane {
namespace {

class RunRulesTest : public ::testing::Test {
 protected:
  RunRulesTest() : m(tm.model) {}

  // A column of N nodes of dz cm at a uniform 1400 K (farfield included),
  // so that conduction moves nothing; no farfield unless asked.
  void Column(int N, double dz, const char* farfield = "0") {
    m.fields.MiscForm.tbInput(14).Set(farfield);
    m.col.NumNodes = N;
    DimensionArrays(m);
    m.col.Temperature.Fill(1400.0);
    m.col.NodeSpacing = dz;
    m.col.ColumnLength = N * dz;
    m.run.BottomNode = 1;
  }
  void Multiplier(const char* text) { m.fields.MiscForm.tbInput(9).Set(text); }
  void Compaction() { SetOption(m, RunConstraintOption::Compact, true); }
  // A compacting pile without velocities (its top node within one of the
  // bottom): the boxes of a 39.37-day time scale, and the run's copies of
  // them with the permeability `k0`.
  void PileWithoutVelocities(double k0) {
    Compaction();
    m.col.TopNode = 2;
    CompactionBoxes("1", "1e14", "1", "1", "0.3");
    m.run.GrainRadius = 0.1;
    m.settings.boundary.SolidViscosity = 10;
    m.settings.boundary.LiqViscosityConst = 10;
    m.run.PermeabilityK0 = k0;
  }
  // Compaction boxes: grain radius (mm), viscosities (Pa s), K0, drho.
  void CompactionBoxes(const char* a, const char* zeta, const char* mu, const char* k0, const char* drho) {
    auto& box = m.fields.CompactForm.txtbxInput;
    box(2).Set(a);
    box(3).Set(zeta);
    box(4).Set(mu);
    box(5).Set(k0);
    box(6).Set(drho);
  }

  testing::TestModel tm;
  Model& m;
};

TEST_F(RunRulesTest, InfiltrationStepFollowsTheFastestLiquid) {
  Column(1, 10.0);
  m.col.FLiq(1) = 0.1;
  m.settings.infiltration.FluxRate = 1e-05;
  Multiplier("0.1");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_DOUBLE_EQ(m.col.VLiquid(1), 1e-04);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 9000.0, 1e-9);
  WriteTimeLabels(m);
  EXPECT_EQ(m.fields.MainForm.lblTStepLabel, "Time step (days):");
  EXPECT_EQ(m.fields.MainForm.lblTimeStep, "0.1042");

  // The set-up's provisional step is the same step for node 1.
  m.settings.boundary.TimeStep = 0.0;
  SetUpTimeStep(m);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 9000.0, 1e-9);
  EXPECT_EQ(m.fields.MainForm.lblTimeStep, "0.1042");
}

TEST_F(RunRulesTest, SkippedAdvectionFollowsTheLargestDiffusionCoefficient) {
  Column(2, 10.0);
  m.col.FLiq(1) = m.col.FLiq(2) = 0.1;
  m.col.VLiquid(1) = 7.0;
  m.settings.infiltration.FluxRate = 1e-05;
  m.settings.diffusion.MassD(1, 1) = 1e-6;
  m.settings.diffusion.MassD(3, 3) = 2e-5;
  m.settings.diffusion.MassD(3, 4) = 1.0;  // off the diagonal: not looked at
  m.fields.MainForm.chkSkipAdvection = kChecked;
  Multiplier("2");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2 * 100 / 2e-5, 1e-6);
  EXPECT_EQ(m.col.VLiquid(1), 7.0);

  // A zero liquid fraction under advection ends the rule with a run-time error.
  m.fields.MainForm.chkSkipAdvection = kUnchecked;
  m.col.FLiq(2) = 0.0;
  EXPECT_THROW(ChooseTimeStep(m), SysError);
}

TEST_F(RunRulesTest, CompactionWithinOneNodeOfTheBottom) {
  Column(5, 10.0);
  Compaction();
  m.col.TopNode = 2;
  m.run.BottomNode = 1;
  m.fields.MainForm.chkSkipFarfield = kChecked;
  m.settings.boundary.BottomCoolRate = 0.0;
  m.settings.boundary.TopCoolRate = 0.0;
  EXPECT_EQ(ChooseTimeStep(m), StepChoice::CompactionEnd);
  ASSERT_EQ(tm.host.messages.size(), 1u);
  EXPECT_EQ(
      tm.host.messages[0].text,
      "Compacting top within 1 node of bottom and \r\n   cooling rates = 0.0... aborting the calculation!");
  EXPECT_FALSE(m.flags.ErrorFlag);

  // A time scale shown as 0.00 days and the bottom cooling at -1e-5 K/s:
  // the step in which the bottom changes by 5 K.
  CompactionBoxes("1", "1", "1", "1e10", "0.3");
  m.run.GrainRadius = 0.1;
  m.settings.boundary.SolidViscosity = 10;
  m.settings.boundary.LiqViscosityConst = 10;
  m.run.PermeabilityK0 = 1e10;
  m.settings.boundary.BottomCoolRate = -1e-05;
  Multiplier("1");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 500000.0, 1e-6);

  // No step at all: reported with the question, the run ends whatever the answer.
  m.settings.boundary.BottomCoolRate = 0.0;
  m.fields.MainForm.chkSkipFarfield = kUnchecked;
  tm.host.answers = {true};
  EXPECT_EQ(ChooseTimeStep(m), StepChoice::CompactionEnd);
  EXPECT_EQ(tm.host.status, "Unable to set compaction time step, exiting...");
  EXPECT_TRUE(m.flags.AbortRun);
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// Under compaction neither driven end of the temperature profile moves by
// more than the multiplier times 5 K in one step; an end already at the
// limit it cools towards sets no bound.
TEST_F(RunRulesTest, CompactionStepLetsNoEndMoveMoreThanFiveKelvin) {
  Column(5, 10.0);
  PileWithoutVelocities(1e10);  // a time scale of 39.37 days
  auto& box = m.fields.MiscForm.tbInput;
  box(2).Set("1700");  // top between 500 and 1700 C
  box(4).Set("500");
  box(3).Set("1700");  // bottom likewise
  box(5).Set("500");
  for (int i = 1; i <= 5; ++i) m.col.Temperature(i) = 1400.0;
  m.settings.boundary.BottomCoolRate = 0.0;
  m.settings.boundary.TopCoolRate = 0.0;
  Multiplier("0.5");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  const double uncooled = m.settings.boundary.TimeStep;
  ASSERT_NEAR(uncooled, 0.5 * 0.9 * 39.37 * 86400.0 * 10.0 / 1e4, 1e-6);  // m 0.9 tau dz / delta

  // Cooling that would take an end 100 K in the uncooled step: 0.5 x 5 K.
  struct Case {
    double bottomRate, topRate, bottomT, expected;
  };
  const double rate = 100.0 / uncooled;
  for (const Case& k :
       {Case{-rate, 0.0, 1400.0, 0.025 * uncooled}, Case{0.0, -2.0 * rate, 1400.0, 0.0125 * uncooled},
        Case{rate, 0.0, 1400.0, 0.025 * uncooled}, Case{-rate, 0.0, 773.15, uncooled},  // held at 500 C
        Case{-rate / 100.0, 0.0, 1400.0, uncooled}}) {
    m.settings.boundary.BottomCoolRate = k.bottomRate;
    m.settings.boundary.TopCoolRate = k.topRate;
    m.col.Temperature.Fill(k.bottomT);  // uniform: conduction sets no bound
    ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
    EXPECT_NEAR(m.settings.boundary.TimeStep, k.expected, 1e-9 * uncooled)
        << k.bottomRate << " " << k.topRate;
  }
}

// The step taken keeps what the chemical diffusion of the liquid oxides
// carries, under either constraint, after every other rule. Three nodes of
// 10 cm with liquid fractions 1.0, 0.8 and 0.6 (density uniform): the
// contrast of node 2's neighbours is 0.4 / 1.6 = 0.25 (0 at the mirrored
// ends), so MgO at D cm2/s carries D dt / dz^2 up to 0.5 / 0.25 = 2, a step
// of 2 x 100 / D s.
TEST_F(RunRulesTest, TheStepKeepsWhatTheChemicalDiffusionCarries) {
  Column(3, 10.0);
  m.fields.MainForm.chkSkipTDiffusion = kChecked;
  const double fliq[] = {1.0, 0.8, 0.6};
  for (int i = 1; i <= 3; ++i) {
    m.col.FLiq(i) = fliq[i - 1];
    m.col.LiqDensity(i) = 2.7;
  }
  auto& d = m.settings.diffusion;
  d.MBOxide = kSiO2;
  d.MassD(kMgO, kMgO) = 1e-4;
  m.settings.infiltration.FluxRate = 1e-7;
  Multiplier("0.1");
  // The fastest liquid's step, 0.1 x 0.9 x 10 / (1e-7 / 0.6) = 5.4e6 s, is
  // cut to 2 x 100 / 1e-4 = 2e6 s.
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2e6, 1e-6);
  m.fields.MainForm.chkSkipMassDiffusion = kChecked;
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 5.4e6, 1e-6);
  m.fields.MainForm.chkSkipMassDiffusion = kUnchecked;
  // The set-up's provisional step too: 0.1 x 0.9 x 10 / (1e-7 / 1.0) = 9e6 s.
  SetUpTimeStep(m);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2e6, 1e-6);

  // The Soret term at 0.1 1/K on temperatures of 1400, 1410 and 1430 K:
  // its spread is largest at the mirrored top, |2 x 1410 - 2 x 1430| = 40 K
  // (node 2: 10 + 30 x 1.25 / 4 = 19.375 K; node 1: 20 K), so D dt / dz^2 up
  // to 0.5 / (0.1 x 40) = 0.125: 1.25e5 s.
  m.col.Temperature(1) = 1400.0;
  m.col.Temperature(2) = 1410.0;
  m.col.Temperature(3) = 1430.0;
  d.SoretCoef(kMgO) = 0.1;
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2e6, 1e-6);  // the Soret term is off
  m.fields.SetupDiffusionForm.chkUseSoret = kChecked;
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 1.25e5, 1e-6);
  m.fields.SetupDiffusionForm.chkUseSoret = kUnchecked;
  m.col.Temperature.Fill(1400.0);

  // Under compaction, after the ends' bound: a pile without velocities steps
  // m 0.9 tau dz / delta = 0.5 x 0.9 x 39.37 days x 10 / 0.1 (1.5e8 s), the
  // bottom cooling at 1e-5 K/s cuts it to 0.5 x 5 / 1e-5 = 2.5e5 s, and MgO
  // at 1e-3 cm2/s to 2 x 100 / 1e-3 = 2e5 s; at 1e-4 (2e6 s) the ends' bound
  // stands.
  PileWithoutVelocities(1);
  m.settings.boundary.BottomCoolRate = -1e-5;
  m.settings.boundary.TopCoolRate = 0.0;
  Multiplier("0.5");
  for (const auto& [D, expected] : {std::pair{1e-3, 2e5}, std::pair{1e-4, 2.5e5}}) {
    d.MassD(kMgO, kMgO) = D;
    for (int i = 1; i <= 3; ++i) m.col.FLiq(i) = fliq[i - 1];
    ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
    EXPECT_NEAR(m.settings.boundary.TimeStep, expected, 1e-6) << D;
  }
}

// A run refuses liquid diffusion coefficients only where, on the column as it
// stands, the step the chemical diffusion caps is more than 1000 times
// shorter than the step of the run's rules. The three nodes of 10 cm above
// (liquid fractions 1.0, 0.8 and 0.6, a contrast of 0.25 at node 2,
// conduction skipped), flux 1e-7 cm/s, m 0.1: the rules step 0.1 x 0.9 x 10
// / (1e-7 / 0.6) = 5.4e6 s, so a capped step below 5400 s crawls.
// - MgO alone carries 2 x 100 / D s: refused above D = 200 / 5400 =
//   3.7037e-2 cm2/s.
// - With the Soret term on the temperatures 1400, 1410 and 1430 K (a spread
//   of 40 K), a Soret coefficient s caps the step to 0.5 / (40 s) x 100 / D:
//   for D = 0.05 to 25 / s s, below the 4000 s of the contrast. At s = 1 the
//   capped step is 25 s, and lowering s alone cannot lift the contrast's cap:
//   the diffusion coefficient is named, accepted up to 0.05 x 25 / 5400 =
//   2.31e-4 cm2/s.
// - With advection skipped the rules follow the largest coefficient: MgO at
//   1e-4 cm2/s steps 0.1 x 100 / 1e-4 = 1e5 s, and its Soret term caps the
//   step to 12500 / s s, which crawls (below 100 s) above s = 125 1/K; then
//   the Soret coefficient is named.
TEST_F(RunRulesTest, ACoefficientIsRefusedOnlyWhereTheRunWouldCrawl) {
  LoadDatabase(m);
  Column(3, 10.0);
  m.run.NeedInitial = false;
  m.run.InitNodeCount = 3;
  m.fields.MainForm.chkSkipTDiffusion = kChecked;
  const double fliq[] = {1.0, 0.8, 0.6}, T[] = {1400.0, 1410.0, 1430.0};
  for (int i = 1; i <= 3; ++i) {
    m.col.FLiq(i) = fliq[i - 1];
    m.col.LiqDensity(i) = 2.7;
    m.col.Temperature(i) = T[i - 1];
  }
  m.settings.infiltration.FluxRate = 1e-7;
  Multiplier("0.1");
  auto& d = m.settings.diffusion;
  d.MBOxide = kSiO2;
  const std::string mgo = "Diffusion coefficient of MgO (Setup Diffusion Coefs) is ";
  const std::string soret = "Soret coefficient of MgO (Setup Diffusion Coefs) is ";
  struct Case {
    double D, s;
    bool skipAdvection;
    std::string refusal;  // its start; empty: taken
    const char* faster;   // the settings it names
  };
  const Case cases[] = {
      {3.70e-2, 0.0, false, "", ""},
      {3.71e-2, 0.0, false, mgo + "3.71E-02 cm2/s, accepted 0 to 3.70E-02 cm2/s on the column as it stands",
       "A smaller diffusion coefficient or coarser nodes (Setup Bulk) make the run faster."},
      {0.05, 1.0, false,
       mgo + "5.00E-02 cm2/s with its Soret coefficient of 1.00E+00 1/K, accepted 0 to 2.31E-04 cm2/s",
       "A smaller diffusion coefficient, a smaller Soret coefficient, the Soret term off (Include Soret "
       "diffusion) or coarser nodes (Setup Bulk) make the run faster."},
      {1e-4, 124.0, true, "", ""},
      {1e-4, 126.0, true,
       soret + "1.26E+02 1/K with its diffusion coefficient of 1.00E-04 cm2/s, accepted -1.25E+02 to "
               "1.25E+02 1/K",
       "A smaller Soret coefficient, the Soret term off (Include Soret diffusion), a smaller diffusion "
       "coefficient or coarser nodes (Setup Bulk) make the run faster."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.D) + " " + std::to_string(c.s));
    d.MassD(kMgO, kMgO) = c.D;
    d.SoretCoef(kMgO) = c.s;
    m.fields.SetupDiffusionForm.chkUseSoret = c.s != 0.0 ? kChecked : kUnchecked;
    m.fields.MainForm.chkSkipAdvection = c.skipAdvection ? kChecked : kUnchecked;
    const std::optional<CoefficientProblem> why = DiffusionProblem(m, StartStepSettings(m), true);
    if (c.refusal.empty()) {
      EXPECT_FALSE(why) << why->text;
      continue;
    }
    ASSERT_TRUE(why);
    EXPECT_EQ(why->oxide, kMgO);
    EXPECT_EQ(why->text.rfind(c.refusal, 0), 0u) << why->text;
    EXPECT_TRUE(why->text.ends_with(c.faster)) << why->text;
    EXPECT_EQ(why->text.find("multiplier"), std::string::npos) << why->text;
    // Where no step can be measured, and where the diffusion is skipped, it
    // is taken.
    EXPECT_FALSE(DiffusionProblem(m, StartStepSettings(m), false));
    m.fields.MainForm.chkSkipMassDiffusion = kChecked;
    EXPECT_FALSE(DiffusionProblem(m, StartStepSettings(m), true));
    m.fields.MainForm.chkSkipMassDiffusion = kUnchecked;
  }
}

// Under either constraint no node of the column is moved by conduction by
// more than the multiplier times 5 K in one step. Three nodes at 1400, 1500
// and 1400 K, no farfield (nodes 1 and 3 held), dz 10 cm, kappa 0.01 cm2/s:
// the implicit step moves node 2 by 200 / (2 + q), q = dz^2 / (kappa dt),
// so a limit of L kelvin allows dt up to 100 / (0.01 (200 / L - 2)): 263.16 s
// for L = 5 K and 25.126 s for L = 0.5 K. Steps are aimed a little (1 %)
// below the limit: at least the dt for 0.99 L.
TEST_F(RunRulesTest, ConductionMovesNoNodeMoreThanFiveKelvin) {
  const auto longest = [](double L) { return 100.0 / (0.01 * (200.0 / L - 2.0)); };
  struct Case {
    bool compaction;
    const char* multiplier;
    double limit;  // K
  };
  for (const Case& k :
       {Case{false, "1", 5.0}, Case{false, "0.1", 0.5}, Case{true, "1", 5.0}, Case{true, "0.1", 0.5}}) {
    Column(3, 10.0);
    m.fields.MiscForm.tbInput(1).Set("1.00E-02");
    m.col.Temperature(2) = 1500.0;
    m.settings.boundary.BottomCoolRate = 0.0;
    m.settings.boundary.TopCoolRate = 0.0;
    Multiplier(k.multiplier);
    if (k.compaction) {
      // No velocities (top node within one of the bottom): m 0.9 tau dz / delta.
      PileWithoutVelocities(1e10);
    } else {
      SetOption(m, RunConstraintOption::Infiltrate, true);
      for (int i = 1; i <= 3; ++i) m.col.FLiq(i) = 0.1;
      m.settings.infiltration.FluxRate = 1e-7;  // 0.9 dz / 1e-6 cm/s: 9e6 s for m = 1
    }
    ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
    const double dt = m.settings.boundary.TimeStep;
    EXPECT_LE(dt, longest(k.limit) * (1 + 1e-12)) << k.compaction << " " << k.multiplier;
    EXPECT_GE(dt, longest(0.99 * k.limit)) << k.compaction << " " << k.multiplier;

    // With conduction skipped the step is not cut.
    m.fields.MainForm.chkSkipTDiffusion = kChecked;
    ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
    const double mult = std::atof(k.multiplier);
    const double uncut = k.compaction ? mult * 0.9 * 39.37 * 86400.0 * 10.0 / 1e4 : mult * 9e6;
    EXPECT_NEAR(m.settings.boundary.TimeStep, uncut, 1e-9 * uncut);
    m.fields.MainForm.chkSkipTDiffusion = kUnchecked;
  }

  // A column at 1400 K between farfield slabs at 1073.15 K, one column length
  // each: the first step cools the end nodes by at most 0.5 K (m = 0.1), and
  // by nearly that.
  Column(4, 10.0, "1");
  auto& T = m.col.Temperature;
  for (int i = T.Lower(); i <= T.Upper(); ++i)
    if (i < 1 || i > 4) T(i) = 1073.15;
  SetOption(m, RunConstraintOption::Infiltrate, true);
  for (int i = 1; i <= 4; ++i) m.col.FLiq(i) = 0.1;
  m.settings.infiltration.FluxRate = 1e-7;
  Multiplier("0.1");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  TDiffusion(m);
  double largest = 0.0;
  for (int i = 1; i <= 4; ++i) largest = std::max(largest, 1400.0 - T(i));
  EXPECT_LE(largest, 0.5 + 1e-9);
  EXPECT_GE(largest, 0.98 * 0.5);
}

// Under compaction a check judges the coefficients on the step the first
// pass takes, and that pass may set none from the pile: with the pile top
// within one node of the bottom it computes no velocities and, with the
// farfield skipped and neither end cooling, ends the run; a solve of the
// pile's velocities that fails the pass reports. Then the check judges
// nothing, so MgO at 1e10 cm2/s, which crawls on any step, is not refused;
// with the bottom cooling the pass steps on the time scale and the check
// refuses it. Five nodes of 10 cm with liquid fractions 1.0, 0.8, 0.6, 0.6,
// 0.6 (a contrast of 0.25 at node 2).
TEST_F(RunRulesTest, TheChecksJudgeNothingWhereTheFirstCompactingPassTakesNoStep) {
  LoadDatabase(m);
  Column(5, 10.0);
  PileWithoutVelocities(1e10);
  ColumnState& c = m.col;
  const double fliq[] = {1.0, 0.8, 0.6, 0.6, 0.6};
  for (int i = 1; i <= 5; ++i) {
    c.FLiq(i) = fliq[i - 1];
    c.MassLiq(i) = 100.0 * fliq[i - 1];
    c.MassSolid(i) = 100.0 - c.MassLiq(i);
    c.LiqDensity(i) = 2.7;
    c.SolidDensity(i) = 3.0;
    c.RhoGas(i) = 1.0;
    c.LiqViscosity(i) = 300.0;
  }
  c.PileTop = 45.0;
  m.fields.MainForm.chkSkipFarfield = kChecked;
  m.fields.MainForm.chkSkipTDiffusion = kChecked;
  m.settings.boundary.BottomCoolRate = 0.0;
  m.settings.boundary.TopCoolRate = 0.0;
  auto& d = m.settings.diffusion;
  d.MBOxide = kSiO2;
  d.MassD(kMgO, kMgO) = 1e10;
  const auto check = [&] { return DiffusionProblem(m, StartStepSettings(m), true); };

  // The pile top within one node of the bottom, neither end cooling: the
  // pass ends the run.
  ASSERT_EQ(c.TopNode, 2);
  EXPECT_FALSE(MeasureTimeStep(m, StartStepSettings(m)).set);
  EXPECT_FALSE(check());
  EXPECT_EQ(ChooseTimeStep(m), StepChoice::CompactionEnd);
  // The bottom cooling: the time scale's step, on which MgO crawls.
  m.settings.boundary.BottomCoolRate = -1e-5;
  EXPECT_EQ(MeasureTimeStep(m, StartStepSettings(m)).base, StepRule::CompactionTimeScale);
  EXPECT_TRUE(check());
  EXPECT_EQ(ChooseTimeStep(m), StepChoice::Chosen);

  // A pile of five nodes whose solve fails on a solid density of 0: the pass
  // reports it and steps on the time scale; the check judges nothing.
  c.TopNode = 5;
  c.SolidDensity(3) = 0.0;
  EXPECT_THROW(MeasureTimeStep(m, StartStepSettings(m)), SysError);
  EXPECT_FALSE(check());
  tm.host.eventLog.clear();
  EXPECT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NE(tm.host.eventLog.find("Division by zero error in subroutine Compact Pile."), std::string::npos)
      << tm.host.eventLog;
}

TEST_F(RunRulesTest, GrowthLimitsTheStepToATenthOfTheColumn) {
  Column(10, 10.0);
  m.col.ColumnLengthV = 100.0;
  m.settings.inflation.InflMaxHeight = 200.0;
  m.settings.inflation.InflTime = 1e6;
  m.fields.MainForm.chkSkipAdvection = kChecked;
  for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 5e-4;  // 100 / 5e-4 = 2e5 s
  Multiplier("1");
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2e5, 1e-6);
  SetInflateCheck(m, kChecked);
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 1e5, 1e-6);
  // A column at its height never limits the step.
  m.col.ColumnLengthV = 200.0;
  ASSERT_EQ(ChooseTimeStep(m), StepChoice::Chosen);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 2e5, 1e-6);
}

TEST_F(RunRulesTest, GasVelocityAndItsLabel) {
  Column(4, 5.0);
  m.settings.boundary.TimeStep = 1000.0;
  m.fields.MiscForm.tbInput(12).Set("-2");
  MoveMarkersAndGas(m);
  EXPECT_DOUBLE_EQ(m.run.VGas, 0.01);  // two nodes per step
  EXPECT_EQ(m.fields.MainForm.lblVwater, "864.000000");
  m.settings.boundary.TimeStep = 1e6;  // 1e-5 cm/s: at the threshold, scientific
  MoveMarkersAndGas(m);
  EXPECT_EQ(m.fields.MainForm.lblVwater, "8.64E-01");

  // Set-up: v >= 0 times the flux, or the characteristic velocity as shown.
  m.fields.MiscForm.tbInput(12).Set("3");
  m.settings.infiltration.FluxRate = 1e-5;
  SetUpGasVelocity(m);
  EXPECT_DOUBLE_EQ(m.run.VGas, 3e-5);
  Compaction();
  CompactionBoxes("1", "1e18", "10", "1e-3", "0.333");
  SetUpGasVelocity(m);
  EXPECT_DOUBLE_EQ(m.run.VGas, 3 * 3.26e-5);
  // A negative v without a step yet: no gas velocity.
  m.fields.MiscForm.tbInput(12).Set("-2");
  m.settings.boundary.TimeStep = 0.0;
  SetUpGasVelocity(m);
  EXPECT_EQ(m.run.VGas, 0.0);
  EXPECT_EQ(m.fields.MainForm.lblVwater, "0.00E+00");
}

TEST_F(RunRulesTest, CompactionScalesAreRoundedAsShown) {
  auto& form = m.fields.CompactForm;
  CompactionBoxes("1", "1e18", "10", "1e-3", "0.333");
  // time = sqrt(mu zeta / K0) / (a g drho) = 1e12 / 32.634 s = 354663.053 days.
  const CompactionScales s = ShownCompactionScales(form);
  EXPECT_DOUBLE_EQ(s.TimeScaleDays, 354663.05);
  EXPECT_DOUBLE_EQ(s.Velocity, 3.26e-5);
  // The set-up step m (dz / delta) tau with delta = sqrt(zeta K0 / mu) a = 1e7 * 0.1 cm.
  Column(2, 10.0);
  Compaction();
  Multiplier("1");
  SetUpTimeStep(m);
  EXPECT_NEAR(m.settings.boundary.TimeStep, 10.0 / 1e6 * 354663.05 * 86400, 1e-6);
  // A zero density difference: no time scale; a zero radius: no velocity either.
  CompactionBoxes("0", "1e18", "10", "1e-3", "0.333");
  EXPECT_EQ(ShownCompactionScales(form).TimeScaleDays, 0.0);
  EXPECT_EQ(ShownCompactionScales(form).Velocity, 0.0);
}

TEST_F(RunRulesTest, MarkersMoveWithTheSolid) {
  Column(3, 10.0);
  Compaction();
  m.settings.boundary.TimeStep = 1000.0;
  m.col.VSolid(1) = -1e-3;
  m.col.VSolid(2) = -2e-3;
  m.col.VSolid(3) = -4e-3;
  m.col.GridPoint(1) = 0.0;   // never moves
  m.col.GridPoint(2) = 2.5;   // a quarter up node 1: 0.25 VSolid(1)
  m.col.GridPoint(3) = 15.0;  // half way up node 2: VSolid(1) + 0.5 (VSolid(2) - VSolid(1))
  m.run.InitTop = 15.0;       // in node 1's index: moves with VSolid(1)
  MoveMarkersAndGas(m);
  EXPECT_EQ(m.col.GridPoint(1), 0.0);
  EXPECT_NEAR(m.col.GridPoint(2), 2.25, 1e-12);
  EXPECT_NEAR(m.col.GridPoint(3), 13.5, 1e-12);
  EXPECT_NEAR(m.run.InitTop, 14.0, 1e-12);
  // An initial pile top above the column is a run-time error.
  m.run.InitTop = 45.0;
  EXPECT_THROW(MoveMarkersAndGas(m), SysError);
}

TEST_F(RunRulesTest, BoundaryTemperatures) {
  struct Case {
    const char* name;
    const char* farfield;
    int skipFarfield, floatBottom, floatTop;
    int lo, hi;       // the ends expected
    double dLo, dHi;  // their change
  };
  const Case cases[] = {
      {"no farfield", "0", kUnchecked, kUnchecked, kUnchecked, 1, 4, -1.0, -2.0},
      {"no farfield, skip checked", "0", kChecked, kUnchecked, kUnchecked, 1, 4, -1.0, -2.0},
      {"farfield, bottom floats", "1", kUnchecked, kChecked, kUnchecked, -4, 8, -1.0, -2.0},
      {"farfield skipped, top floats", "1", kChecked, kUnchecked, kChecked, 1, 4, -1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Column(4, 10.0, c.farfield);
    auto& T = m.col.Temperature;
    T.Fill(1400.0);
    m.fields.MainForm.chkSkipFarfield = c.skipFarfield;
    m.fields.MainForm.chkTBottom = c.floatBottom;
    m.fields.MainForm.chkTTop = c.floatTop;
    auto& box = m.fields.MiscForm.tbInput;
    box(2).Set("2000");  // MaxTTop
    box(3).Set("2000");  // MaxTBottom
    box(4).Set("0");     // MinTTop
    box(5).Set("0");     // MinTBottom
    m.settings.boundary.BottomCoolRate = -1e-4;
    m.settings.boundary.TopCoolRate = -2e-4;
    m.settings.boundary.TimeStep = 1e4;
    CoolBoundaries(m);
    EXPECT_NEAR(T(c.lo), 1400.0 + c.dLo, 1e-9);
    EXPECT_NEAR(T(c.hi), 1400.0 + c.dHi, 1e-9);
    EXPECT_EQ(T(2), 1400.0);

    // Clamping acts whether or not the end moved; a lower limit above the
    // upper one wins.
    box(2).Set("1000");  // top at most 1273.15 K
    box(5).Set("1200");  // bottom at least 1473.15 K
    box(3).Set("1100");  // bottom at most 1373.15 K
    CoolBoundaries(m);
    EXPECT_NEAR(T(c.hi), 1273.15, 1e-9);
    EXPECT_NEAR(T(c.lo), 1473.15, 1e-9);
  }
}

TEST_F(RunRulesTest, EntropyCorrectionAfterConduction) {
  Column(2, 10.0);
  Array1<double> old(Bounds(1, 2));
  old(1) = 1200.0;
  old(2) = 1300.0;
  m.col.Temperature(1) = 1212.0;
  m.col.Temperature(2) = 1300.0;
  for (int i = 1; i <= 2; ++i) {
    m.col.CpBulk(i) = 1.5;
    m.col.STotal(i) = 2.0;
    m.col.SLiq(i) = 2.1;
    m.col.SSolid(i) = 1.9;
    m.col.SGas(i) = 3.0;
  }
  CorrectEntropies(m, old);
  const double gain = 1.5 * std::log(1.01);  // 0.0149255
  EXPECT_NEAR(m.col.STotal(1), 2.0 + gain, 1e-12);
  EXPECT_NEAR(m.col.SLiq(1), 2.1 + gain, 1e-12);
  EXPECT_NEAR(m.col.SSolid(1), 1.9 + gain, 1e-12);
  EXPECT_NEAR(m.col.SGas(1), 3.0 + gain, 1e-12);
  EXPECT_EQ(m.col.STotal(2), 2.0);
  EXPECT_EQ(m.col.SGas(2), 3.0);
}

}  // namespace
}  // namespace zelvane
