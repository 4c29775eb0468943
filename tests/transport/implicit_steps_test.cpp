// The tridiagonal solver, thermal diffusion and the compaction velocities.
#include <gtest/gtest.h>

#include <cmath>

#include "state/sys_error.h"
#include "transport/compaction.h"
#include "transport/thermal_diffusion.h"
#include "transport/tridiagonal.h"
#include "transport_fixture.h"

namespace zelvane::testing {
namespace {

TEST(Tridiagonal, AgreesWithDenseSolveAndRefusesAZeroPivot) {
  TridiagonalSystem s;
  s.Resize(5);
  const double lower[] = {0, 2, -1, 0.5, 3};
  const double diag[] = {4, -7, 6, 9, -5};
  const double upper[] = {1, 1.5, -2, 4, 0};
  const double rhs[] = {1, -2, 3, 0.25, 8};
  for (int k = 0; k < 5; ++k)
    s.lower[k] = lower[k], s.diag[k] = diag[k], s.upper[k] = upper[k], s.rhs[k] = rhs[k];
  SolveTridiagonal(s);
  ExpectSameSolution(s.x, DenseSolve(s));

  // 2x2 with a vanishing second pivot: 1 - (1 * 1) / 1.
  TridiagonalSystem z;
  z.Resize(2);
  z.diag = {1.0, 1.0};
  z.lower = {0.0, 1.0};
  z.upper = {1.0, 0.0};
  z.rhs = {1.0, 2.0};
  try {
    SolveTridiagonal(z);
    FAIL() << "a zero pivot must be refused";
  } catch (const SysError& e) {
    EXPECT_EQ(e.Kind(), SysErrorKind::DivisionByZero);
  }
}

// --- thermal diffusion -----------------------------------------------------

struct ThermalColumn : TransportColumn {
  ThermalColumn(int N, int slabs, double kappa, double dt) : TransportColumn(N, 10.0, slabs) {
    model.fields.MiscForm.tbInput(1) = FieldText(std::to_string(kappa));
    model.settings.boundary.TimeStep = dt;
  }
  Array1<double>& T() { return model.col.Temperature; }
};

TEST(TDiffusion, UniformStaysUniformAndLinearIsSteady) {
  ThermalColumn c(10, 1, 1e-2, 1e4);
  ASSERT_EQ(c.T().Lower(), -10);
  ASSERT_EQ(c.T().Upper(), 20);  // (2c + 1) N + 1 = 31 entries
  TDiffusion(c.model);
  for (int i = -10; i <= 20; ++i) EXPECT_NEAR(c.T()(i), 1473.15, 1e-9) << i;
  EXPECT_EQ(c.host.module, "Thermal diffusion...");

  for (int i = -10; i <= 20; ++i) c.T()(i) = 1000.0 + 5.0 * i;
  TDiffusion(c.model);
  for (int i = -10; i <= 20; ++i) EXPECT_NEAR(c.T()(i), 1000.0 + 5.0 * i, 1e-9) << i;
  EXPECT_TRUE(c.host.eventLog.empty());
}

TEST(TDiffusion, StepAgreesWithDenseSolveAndHoldsTheEnds) {
  // No farfield: node 1 and node N are held, 2..N-1 change.
  ThermalColumn c(12, 0, 1e-2, 2e3);
  for (int i = 1; i <= 12; ++i) c.T()(i) = 1200.0 + 40.0 * std::sin(0.7 * i) + (i == 6 ? 150.0 : 0.0);
  const Array1<double> before = c.T();
  const double q = 10.0 * 10.0 / (2e3 * 1e-2);
  TridiagonalSystem rows;
  ThermalRows(c.model, q, rows);
  ASSERT_EQ(rows.Size(), 10);
  // Hand-made first row: x(1) held moves to the right-hand side.
  EXPECT_EQ(rows.diag[0], -2.0 - q);
  EXPECT_EQ(rows.rhs[0], -q * before(2) - before(1));
  EXPECT_EQ(rows.rhs[9], -q * before(11) - before(12));
  const std::vector<double> dense = DenseSolve(rows);
  TDiffusion(c.model);
  EXPECT_EQ(c.T()(1), before(1));
  EXPECT_EQ(c.T()(12), before(12));
  std::vector<double> got;
  for (int i = 2; i <= 11; ++i) got.push_back(c.T()(i));
  ExpectSameSolution(got, dense);

  // Heat conducted through the held ends: sum of the inner changes equals
  // (T(L) - T(L+1) + T(U) - T(U-1)) / q with the new values.
  double change = 0.0;
  for (int i = 2; i <= 11; ++i) change += c.T()(i) - before(i);
  const double flux = (c.T()(1) - c.T()(2) + c.T()(12) - c.T()(11)) / q;
  EXPECT_NEAR(change, flux, 1e-9 * std::fabs(flux) + 1e-9);
}

TEST(TDiffusion, LargeDiffusivityGivesTheLinearProfile) {
  ThermalColumn c(8, 0, 1e6, 1e6);
  for (int i = 1; i <= 8; ++i) c.T()(i) = 1300.0;
  c.T()(1) = 1500.0;
  c.T()(8) = 1150.0;
  TDiffusion(c.model);
  for (int i = 1; i <= 8; ++i) EXPECT_NEAR(c.T()(i), 1500.0 - 50.0 * (i - 1), 1e-6) << i;
}

TEST(TDiffusion, ShortColumnsAndFailures) {
  {  // three nodes, no farfield: the one inner entry solved directly
    ThermalColumn c(3, 0, 1e-2, 1e4);
    c.T()(1) = 1400.0, c.T()(2) = 1500.0, c.T()(3) = 1300.0;
    const double q = 100.0 / (1e4 * 1e-2);
    TDiffusion(c.model);
    EXPECT_NEAR(c.T()(2), (q * 1500.0 + 1400.0 + 1300.0) / (q + 2.0), 1e-9);
    EXPECT_TRUE(c.host.eventLog.empty());
  }
  {  // two nodes: nothing inside, nothing reported
    ThermalColumn c(2, 0, 1e-2, 1e4);
    c.T()(1) = 1400.0, c.T()(2) = 1300.0;
    TDiffusion(c.model);
    EXPECT_EQ(c.T()(1), 1400.0);
    EXPECT_EQ(c.T()(2), 1300.0);
    EXPECT_TRUE(c.host.eventLog.empty());
  }
  for (const char* kappa : {"0", "abc"}) {  // q divides by zero: report, nothing written
    ThermalColumn c(6, 0, 1e-2, 1e4);
    c.model.fields.MiscForm.tbInput(1) = FieldText(kappa);
    c.T()(3) = 2000.0;
    TDiffusion(c.model);
    EXPECT_EQ(c.T()(3), 2000.0);
    EXPECT_NE(c.host.eventLog.find("Division by zero error in subroutine TDiffusion."), std::string::npos);
    EXPECT_FALSE(c.model.flags.ErrorFlag);
  }
}

// --- compaction ------------------------------------------------------------

// A pile of `top` nodes of FLiq phi in a column of N nodes, with the
// compaction constants of the dialog's design values.
struct PileColumn : TransportColumn {
  PileColumn(int N, int top, double phi, double pileTop) : TransportColumn(N, 10.0) {
    ColumnState& c = model.col;
    for (int i = 1; i <= top; ++i) {
      // Masses for a liquid volume fraction phi with densities 27 and 30.
      const double vl = phi, vs = 1.0 - phi;
      const double ml = vl * 27.0, ms = vs * 30.0;
      c.MassLiq(i) = 100.0 * ml / (ml + ms);
      c.MassSolid(i) = 100.0 * ms / (ml + ms);
      c.FLiq(i) = phi;
    }
    c.PileTop = pileTop;
    model.run.GrainRadius = 0.05;
    model.run.PermeabilityK0 = 0.0015;
    model.settings.boundary.SolidViscosity = 5e15;
    for (int i = 1; i <= N; ++i) c.LiqViscosity(i) = 300.0;
  }
};

TEST(CompactPile, RowsAgreeWithDenseSolveAndTheFluxesCancel) {
  PileColumn p(20, 12, 0.3, 120.0);
  for (int i = 1; i <= 12; ++i) p.col().FLiq(i) = 0.2 + 0.02 * i;  // porosity from masses only
  for (int i = 1; i <= 12; ++i) {
    const double phi = 0.2 + 0.02 * i;
    const double ml = phi * 27.0, ms = (1.0 - phi) * 30.0;
    p.col().MassLiq(i) = 100.0 * ml / (ml + ms);
    p.col().MassSolid(i) = 100.0 * ms / (ml + ms);
  }
  TridiagonalSystem rows;
  ASSERT_TRUE(CompactionRows(p.model, rows));
  ASSERT_EQ(rows.Size(), 12);
  const std::vector<double> dense = DenseSolve(rows);
  CompactPile(p.model);
  EXPECT_TRUE(p.host.eventLog.empty()) << p.host.eventLog;
  EXPECT_EQ(p.host.module, "Compacting crystal pile...");
  EXPECT_EQ(p.col().TopNode, 12);
  EXPECT_EQ(p.model.run.BottomNode, 1);
  std::vector<double> got;
  for (int i = 1; i <= 12; ++i) got.push_back(p.col().VSolid(i));
  got[0] = dense[0];  // node 1 may be suppressed when it moves up
  ExpectSameSolution(got, dense, 1e-10);
  for (int i = 2; i <= 11; ++i) {
    EXPECT_LT(p.col().VSolid(i), 0.0) << i;  // the matrix sinks
    const double phi = 0.2 + 0.02 * i;
    EXPECT_NEAR(phi * p.col().VLiquid(i) + (1.0 - phi) * p.col().VSolid(i), 0.0,
                1e-12 * std::fabs(p.col().VSolid(i)));
  }
  for (int i = 13; i <= 20; ++i) {
    EXPECT_EQ(p.col().VSolid(i), 0.0);
    EXPECT_EQ(p.col().FluidizationRatio(i), 0.0);
  }
  EXPECT_LE(p.col().VSolid(1), 0.0);
}

TEST(CompactPile, PileTopNodePorosityAndUniformRows) {
  // Pile top 10 % into node 8 (TopFill 0.1) with FLiq 0.95 there: phi = 0.5.
  PileColumn p(12, 8, 0.4, 71.0);
  p.col().FLiq(8) = 0.95;
  p.model.fields.CompactForm.chkConstantRho = kChecked;  // drho from box 6: 0.3
  TridiagonalSystem rows;
  ASSERT_TRUE(CompactionRows(p.model, rows));
  const double dz2 = 100.0, eta = 5e15;
  EXPECT_NEAR(rows.lower[7], 2.0 * 0.5 / dz2, 1e-12 * rows.lower[7]);
  EXPECT_NEAR(rows.rhs[7], 0.5 * 980.0 * 0.3 / eta, 1e-12 * rows.rhs[7]);
  // Uniform porosity 0.4 inside: no gradient terms, symmetric rows.
  for (int k = 1; k <= 5; ++k) {
    EXPECT_NEAR(rows.lower[k], 0.6 / dz2, 1e-15);
    EXPECT_NEAR(rows.upper[k], 0.6 / dz2, 1e-15);
    const double perm = 0.05 * 0.05 * 0.0015 * 0.4 * 0.4 * 0.4 / (0.6 * 0.6);
    EXPECT_NEAR(rows.diag[k], -2.0 * 0.6 / dz2 - 300.0 / (eta * perm), 1e-12 * std::fabs(rows.diag[k]));
  }
}

TEST(CompactPile, ShortPileAndPileTopScans) {
  {  // top node 3: nothing solved, velocities 0, ratios kept
    PileColumn p(10, 3, 0.3, 25.0);
    p.col().FluidizationRatio(2) = 7.0;
    p.col().VSolid(2) = -1.0;
    CompactPile(p.model);
    EXPECT_EQ(p.col().TopNode, 3);
    EXPECT_EQ(p.col().VSolid(2), 0.0);
    EXPECT_EQ(p.col().FluidizationRatio(2), 7.0);
  }
  {  // isolated crystals high up: the pile top without drip, the first gap with drip
    PileColumn p(10, 5, 0.3, 45.0);
    p.col().MassSolid(6) = 0.0;
    p.col().MassSolid(7) = 0.0005;  // between 1e-5 and 0.001
    p.col().MassSolid(9) = 0.5;
    CompactPile(p.model);
    EXPECT_EQ(p.col().TopNode, 9);
    p.model.fields.MiscForm.OptionDrip = true;
    CompactPile(p.model);
    EXPECT_EQ(p.col().TopNode, 5);  // scan stops after node 6 (no solids)
    p.col().MassSolid(6) = 0.0005;
    CompactPile(p.model);
    EXPECT_EQ(p.col().TopNode, 6);  // a node below 0.001 is the top and ends the scan
  }
}

TEST(CompactPile, FailuresAreReported) {
  {  // a zero density difference: velocities kept, the ratio fails
    PileColumn p(10, 6, 0.3, 55.0);
    p.model.fields.CompactForm.chkConstantRho = kChecked;
    p.model.fields.CompactForm.txtbxInput(6) = FieldText("0");
    CompactPile(p.model);
    EXPECT_NE(p.host.eventLog.find("error in subroutine Compact Pile."), std::string::npos);
    EXPECT_FALSE(p.model.flags.ErrorFlag);
  }
  {  // a density of 0
    PileColumn p(10, 6, 0.3, 55.0);
    p.col().SolidDensity(4) = 0.0;
    CompactPile(p.model);
    EXPECT_NE(p.host.eventLog.find("Division by zero error in subroutine Compact Pile."), std::string::npos);
  }
}

}  // namespace
}  // namespace zelvane::testing
