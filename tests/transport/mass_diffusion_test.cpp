// Chemical diffusion of the liquid and the gas.
#include "transport/mass_diffusion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "database/database.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "support/gas_books.h"
#include "support/liquid_fixture.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"
#include "transport/tridiagonal.h"
#include "transport_fixture.h"

namespace zelvane::testing {
namespace {

TEST(ChemicalRows, EliminatedFirstRowMirroredLastRowAndDenseAgreement) {
  const double q = 3.5;
  const double b = -2.0 - q;
  std::vector<double> y = {0.0, 9.0, 4.0, 7.5, 1.0, 3.0, 8.0, 2.0};  // nodes 1..7
  TridiagonalSystem rows;
  ChemicalRows(q, y, 2, 7, rows);
  ASSERT_EQ(rows.Size(), 6);
  EXPECT_EQ(rows.diag[0], b - 2.0 / b);
  EXPECT_EQ(rows.upper[0], 1.0);
  EXPECT_DOUBLE_EQ(rows.rhs[0], -q * 4.0 - (-q * 7.5) / b);
  EXPECT_EQ(rows.lower[5], 2.0);
  EXPECT_EQ(rows.diag[5], b);
  EXPECT_EQ(rows.rhs[5], -q * 2.0);
  for (int k = 1; k < 5; ++k) {
    EXPECT_EQ(rows.lower[k], 1.0);
    EXPECT_EQ(rows.diag[k], b);
    EXPECT_EQ(rows.upper[k], 1.0);
  }
  SolveTridiagonal(rows);
  ExpectSameSolution(rows.x, DenseSolve(rows));
  // A constant field is reproduced by every row, the first included.
  std::vector<double> c(8, 5.0);
  ChemicalRows(q, c, 1, 7, rows);
  SolveTridiagonal(rows);
  for (double x : rows.x) EXPECT_NEAR(x, 5.0, 1e-12);
}

// Hand-solved trace steps: k = 1 over three nodes of equal liquid, the
// excess of node 1 spread to (0.625, 0.25, 0.125) (the node form
// [2 -1 0; -1 3 -1; 0 -1 2] x = (1, 0, 0); face fluxes 0.75 and 0.25); over
// nodes 2..3 holding 1 and 3 of liquid per volume, face weight
// 2 x 1 x 3 / 4 = 1.5: x = (2, 2/3), the inventory 1 x 4 held and node 1 not
// touched; a node without liquid between two others keeps its value and
// passes nothing.
TEST(WeightedDiffusionStep, HandSolvedStepsAndADryNodeThatBlocks) {
  struct Case {
    std::vector<double> w, y, x;  // 1-based, index 0 unused
    int lo, hi;
  };
  const Case cases[] = {
      {{0, 2, 2, 2}, {0, 1, 0, 0}, {0, 0.625, 0.25, 0.125}, 1, 3},
      {{0, 9, 1, 3}, {0, 7, 4, 0}, {0, 7, 2.0, 2.0 / 3.0}, 2, 3},
      {{0, 1, 0, 1}, {0, 1, 5, 0}, {0, 1.0, 5.0, 0.0}, 1, 3},
  };
  for (const Case& c : cases) {
    std::vector<double> y = c.y;
    TridiagonalSystem rows;
    WeightedDiffusionStep(1.0, c.w, y, c.lo, c.hi, rows);
    for (std::size_t i = 1; i < y.size(); ++i) EXPECT_NEAR(y[i], c.x[i], 1e-14) << i;
  }
}

// Repeated trace steps over columns of uneven liquid (porosity and density
// gradients, a dry node, a moving range above node 1), at D dt / dz^2 from
// 0.1 to infinity: every step holds sum FLiq x LiqDensity x c, the inventory
// per unit area over dz, to 1e-12 relative, and no value leaves the range of
// the starting profile; at the largest steps the column is mixed to its mean.
TEST(WeightedDiffusionStep, HoldsTheInventoryAndStaysWithinTheOldValuesAtAnyStep) {
  const int N = 30;
  std::vector<double> uneven(N + 1), dry(N + 1), uniform(N + 1, 27.0);
  for (int i = 1; i <= N; ++i) {
    uneven[i] = (0.02 + 0.9 * i / N) * (26.0 + 2.0 * std::sin(i));  // FLiq x LiqDensity
    dry[i] = i == 12 ? 0.0 : uneven[i];
  }
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const std::vector<double>* w;
    int lo;
    double k;
  };
  const Case cases[] = {{&uniform, 1, 0.1}, {&uneven, 1, 1.0},  {&uneven, 1, 8.0},
                        {&dry, 1, 8.0},     {&uneven, 5, 8.0},  {&uneven, 1, 1e8},
                        {&uneven, 1, 1e16}, {&uneven, 1, 1e30}, {&dry, 1, inf}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "lo " << c.lo << " k " << c.k);
    const std::vector<double>& w = *c.w;
    std::vector<double> y(N + 1, 0.0);
    for (int i = 1; i <= N; ++i) y[i] = (i % 7 == 3 ? 50.0 : 1.0) + 0.1 * i;  // spikes on a ramp
    const double lowest = 1.1, highest = 50.0 + 0.1 * 24;
    const auto inventory = [&](int from, int to) {
      double s = 0.0;
      for (int i = from; i <= to; ++i) s += w[i] * y[i];
      return s;
    };
    const std::vector<double> start = y;
    TridiagonalSystem rows;
    for (int pass = 1; pass <= 200; ++pass) {
      const double before = inventory(c.lo, N);
      WeightedDiffusionStep(c.k, w, y, c.lo, N, rows);
      ASSERT_NEAR(inventory(c.lo, N), before, 1e-12 * before) << "pass " << pass;
      for (int i = c.lo; i <= N; ++i) {
        ASSERT_GE(y[i], lowest - 1e-12) << i;
        ASSERT_LE(y[i], highest + 1e-12) << i;
      }
    }
    for (int i = 1; i < c.lo; ++i) EXPECT_EQ(y[i], start[i]);
    if (c.w == &dry) {
      EXPECT_EQ(y[12], start[12]);
    }
    if (c.k >= 1e16 && c.w == &uneven) {
      double mass = 0.0;
      for (int i = c.lo; i <= N; ++i) mass += w[i];
      for (int i = c.lo; i <= N; ++i) EXPECT_NEAR(y[i], inventory(c.lo, N) / mass, 1e-12 * y[i]);
    }
  }
}

// A liquid column of basalt with uniform mass, density and FLiq, at 1200 C
// and 2 kbar, with the database loaded for the re-evaluation of the liquid.
struct DiffusionColumn : TransportColumn {
  explicit DiffusionColumn(int N, int slabs = 0) : TransportColumn(N, 10.0, slabs) {
    Model& m = model;
    for (int i = 1; i <= N; ++i) {
      m.col.MassLiq(i) = 100.0;
      m.col.LiqDensity(i) = 27.0;
      m.col.SolidDensity(i) = 30.0;
      m.col.RhoGas(i) = 1.0;
      m.col.FLiq(i) = 1.0;
      m.col.Temperature(i) = 1473.15;
      m.col.Pressure(i) = 2000.0;
      for (int k = 1; k <= 15; ++k) m.col.LiqOxide(i, k) = kBasalt[k - 1];
      // A gradient of MgO against SiO2, closed to 100.
      m.col.LiqOxide(i, kMgO) = 6.0 + 0.5 * i;
      m.col.LiqOxide(i, kSiO2) = 52.5 - 0.5 * i;
      for (int e = 1; e <= 40; ++e) m.col.TraceLiq(i, e) = 1.0 + e + (i == 3 ? 10.0 : 0.0);
    }
    m.settings.boundary.TimeStep = 1e7;
    m.settings.diffusion.MBOxide = kSiO2;
    for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 1e-6;
    m.settings.diffusion.MassD(kFeO, kFeO) = 0.0;
    m.fields.SetupDiffusionForm.txtbxOxide(31) = FieldText("0.0");
    m.run.BottomNode = 1;
  }
  void Run() {
    Model& m = model;
    MassDiffusion(m, m.run.BottomNode, m.settings.diffusion.MassD, m.settings.diffusion.SoretCoef,
                  m.run.CurrentT, m.run.CurrentP);
  }
  double ColumnSum(int k) {
    double s = 0.0;
    for (int i = 1; i <= model.col.NumNodes; ++i) s += model.col.LiqOxide(i, k);
    return s;
  }
};

TEST(MassDiffusion, ConservesEveryOxideClosesEveryLiquidAndFollowsTheRows) {
  DiffusionColumn c(8);
  ColumnState& col = c.model.col;
  std::array<double, 16> before{};
  for (int k = 1; k <= 15; ++k) before[k] = c.ColumnSum(k);
  std::vector<double> mgo(9, 0.0), feo(9, 0.0);
  for (int i = 1; i <= 8; ++i) mgo[i] = col.LiqOxide(i, kMgO), feo[i] = col.LiqOxide(i, kFeO);
  const double q = 100.0 / (1e7 * 1e-6);
  TridiagonalSystem rows;
  ChemicalRows(q, mgo, 1, 8, rows);
  const std::vector<double> dense = DenseSolve(rows);
  double denseSum = 0.0;
  for (double x : dense) denseSum += x;

  c.Run();
  EXPECT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  EXPECT_FALSE(c.model.flags.ErrorFlag);
  EXPECT_EQ(c.host.yields, 1);
  for (int k = 2; k <= 15; ++k) EXPECT_NEAR(c.ColumnSum(k), before[k], 1e-10 * std::max(before[k], 1.0)) << k;
  for (int i = 1; i <= 8; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= 15; ++k) sum += col.LiqOxide(i, k);
    EXPECT_NEAR(sum, 100.0, 1e-10) << i;
    EXPECT_EQ(col.LiqOxide(i, kFeO), feo[i]);  // MassD 0: neither diffused nor rescaled
    // Uniform FLiq and density: no gradient terms; the step is the dense
    // solve rescaled to the column total.
    EXPECT_NEAR(col.LiqOxide(i, kMgO), dense[i - 1] * before[kMgO] / denseSum, 1e-10) << i;
  }
  EXPECT_GT(col.LiqOxide(1, kMgO), mgo[1]);  // the gradient relaxes
  EXPECT_LT(col.LiqOxide(8, kMgO), mgo[8]);
  // The liquid was re-evaluated: a real density, entropy, and CurrentT/P of the top node.
  for (int i = 1; i <= 8; ++i) {
    EXPECT_GT(col.LiqDensity(i), 20.0);
    EXPECT_LT(col.LiqDensity(i), 35.0);
  }
  EXPECT_EQ(c.model.run.CurrentT, col.Temperature(8));
  EXPECT_EQ(c.model.run.CurrentP, 2000.0);
}

// A trace oxide whose column mean lies far below 1e-4 wt% (H2O entering a
// dry column at its bottom node) against a gradient of FLiq and density:
// its column total is held like any other's, and so is the total of the
// oxide that closes every liquid. Rescaled only above a mean of 1e-4 wt%,
// the trace's total drifted with the gradient terms and SiO2 took up the
// difference: matter made in every call.
TEST(MassDiffusion, TraceOxideKeepsItsTotalAndSoDoesTheClosingOxide) {
  DiffusionColumn c(8);
  ColumnState& col = c.model.col;
  for (int i = 1; i <= 8; ++i) {
    col.FLiq(i) = 0.3 + 0.05 * i;
    col.LiqDensity(i) = 26.0 + 0.2 * i;
    col.LiqOxide(i, kH2O) = i == 1 ? 4e-4 : 0.0;  // wt%, in place of the basalt's
    double others = 0.0;
    for (int k = 2; k <= 15; ++k) others += col.LiqOxide(i, k);
    col.LiqOxide(i, kSiO2) = 100.0 - others;
  }
  // The column's total: each liquid weighs with its mass per unit area,
  // which the step leaves as it is.
  std::vector<double> weight(9, 0.0);
  for (int i = 1; i <= 8; ++i) weight[i] = col.MassLiq(i) * MassPerAreaPerGram(col, i);
  auto total = [&](int k) {
    double s = 0.0;
    for (int i = 1; i <= 8; ++i) s += weight[i] * col.LiqOxide(i, k);
    return s;
  };
  const double h2o = total(kH2O), silica = total(kSiO2);
  c.Run();
  ASSERT_FALSE(c.model.flags.ErrorFlag) << c.host.eventLog;
  EXPECT_GT(col.LiqOxide(2, kH2O), 0.0);  // it spread
  EXPECT_NEAR(total(kH2O), h2o, 1e-14 * h2o);
  EXPECT_NEAR(total(kSiO2), silica, 1e-14 * silica);
}

// The liquids of four nodes of a basalt column with 2 wt% H2O and 0.1 wt%
// S at 1 kbar, cooled to 1050-1150 C, as the first pass of a run under the
// eight-component pyroxene model diffuses them (every oxide but SiO2 at
// 1e-6 cm2/s, dt 33.77 s): three hold a negative Fe2O3, their iron bound to
// sulfur, and the liquids' Fe2O3 totals below 0 (over the whole column it
// came from: -8.72 against 76.9 of Fe2O3 of either sign, in g/cm2 x wt%).
// The step keeps the liquids' Fe2O3, and so their SiO2, which closes every
// liquid. (Left unrestored because its total was not above 0, the four
// liquids' Fe2O3 moved by 2.2e-7 of their total in one call and SiO2 took
// up the difference; in the whole column 2.1e-8 of its Fe2O3.) The same
// liquids with node 2's Fe2O3 raised until the total all but vanishes: a
// factor on the values that restores a total of about 0 changes every
// value (it cut each to a fiftieth); the step moves no liquid's Fe2O3 by
// more than its diffusion does, below 1e-6 wt% at this dt (D dt / dz^2 =
// 3.4e-7 against differences of 0.5 wt%, its gradient terms smaller).
TEST(MassDiffusion, LiquidsWithIronBoundToSulfurKeepTheirFe2O3) {
  struct Node {
    double oxide[15];  // wt%, SiO2 .. S
    double massLiq, massSolid, FLiq, rhoLiq, rhoSolid, T, P, thickness, SLiq;
  };
  const Node captured[4] = {
      {{54.6784, 0.326169, 18.3333, -0.214777, 0.000464358, 7.72936, 0.281349, 3.2082, 7.48958, 4.05578,
        0.496499, 0.248249, 3.30999, 0.0, 0.0574205},
       60.0806, 39.9194, 0.678618, 23.7012, 33.2524, 1323.15, 1000.49, 1.0, 2.79482},
      {{51.9115, 0.694249, 15.5662, 0.152318, 0.00106523, 8.36343, 0.188819, 6.52987, 10.9215, 2.87355,
        0.33321, 0.166605, 2.2214, 0.0, 0.0763185},
       89.5231, 10.4769, 0.923128, 24.7864, 34.8342, 1423.15, 1000.46, 1.0, 2.8179},
      {{53.3463, 0.485485, 17.1383, -0.10521, 0.000715634, 8.28654, 0.232601, 4.71238, 9.00398, 3.47919,
        0.410472, 0.205236, 2.73648, 0.0, 0.0674485},
       72.6723, 27.3277, 0.786801, 24.2287, 33.6235, 1375.37, 1000.44, 0.994776, 2.80895},
      {{53.3989, 0.492207, 17.0592, -0.108199, 0.000810421, 8.29101, 0.233191, 4.71083, 9.00664, 3.48722,
        0.411513, 0.205756, 2.74342, 0.0, 0.0675606},
       72.4886, 27.5114, 0.785296, 24.2212, 33.6228, 1375.37, 1000.41, 0.995422, 2.80953}};
  // The solids of node 3 (pyroxene, spinel, a sulfide), for every node.
  const double solid[15] = {38.2434, 4.167, 10.82, 4.646, 0.18, 8.891, 0.0, 16.58,
                            16.08,   0.2081, 0.0, 0.0, 0.0, 0.0, 0.1845};
  for (const bool nearZero : {false, true}) {
    SCOPED_TRACE(nearZero ? "total near 0" : "as captured");
    DiffusionColumn c(4);
    Model& m = c.model;
    ColumnState& col = m.col;
    for (int i = 1; i <= 4; ++i) {
      const Node& n = captured[i - 1];
      for (int k = 1; k <= 15; ++k) {
        col.LiqOxide(i, k) = n.oxide[k - 1];
        col.SolidOxide(i, k) = solid[k - 1];
      }
      col.MassLiq(i) = n.massLiq;
      col.MassSolid(i) = n.massSolid;
      col.FLiq(i) = n.FLiq;
      col.LiqDensity(i) = n.rhoLiq;
      col.SolidDensity(i) = n.rhoSolid;
      col.Temperature(i) = n.T;
      col.Pressure(i) = n.P;
      col.PendingThickness(i) = n.thickness;
      col.SLiq(i) = n.SLiq;
    }
    std::vector<double> weight(5, 0.0);  // g/cm2 of each liquid
    for (int i = 1; i <= 4; ++i) weight[i] = col.MassLiq(i) * MassPerAreaPerGram(col, i);
    auto total = [&](int k) {
      double s = 0.0;
      for (int i = 1; i <= 4; ++i) s += weight[i] * col.LiqOxide(i, k);
      return s;
    };
    if (nearZero) {
      col.LiqOxide(2, kFe2O3) = 0.0;
      col.LiqOxide(2, kFe2O3) = -total(kFe2O3) / weight[2] + 1e-9;
    }
    for (int i = 1; i <= 4; ++i) {  // closed to 100 by SiO2, as diffusion leaves them
      double others = 0.0;
      for (int k = 2; k <= 15; ++k) others += col.LiqOxide(i, k);
      col.LiqOxide(i, kSiO2) = 100.0 - others;
    }
    for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = k == kSiO2 ? 0.0 : 1e-6;
    m.settings.boundary.TimeStep = 33.7705;
    double magnitude = 0.0;
    for (int i = 1; i <= 4; ++i) magnitude += weight[i] * std::abs(col.LiqOxide(i, kFe2O3));
    const double iron = total(kFe2O3), silica = total(kSiO2), mass = TakeInventory(m).mass;
    EXPECT_LT(iron, nearZero ? 1e-6 * magnitude : -0.1 * magnitude);
    std::vector<double> fe2o3(5, 0.0);
    for (int i = 1; i <= 4; ++i) fe2o3[i] = col.LiqOxide(i, kFe2O3);
    c.Run();
    ASSERT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
    ASSERT_FALSE(m.flags.ErrorFlag);
    EXPECT_NEAR(total(kFe2O3), iron, 1e-14 * magnitude);
    EXPECT_NEAR(total(kSiO2), silica, 1e-14 * silica);
    EXPECT_NEAR(TakeInventory(m).mass, mass, 1e-14 * mass);
    for (int i = 1; i <= 4; ++i) {
      EXPECT_NE(col.LiqOxide(i, kFe2O3), fe2o3[i]) << i;  // it diffused
      EXPECT_NEAR(col.LiqOxide(i, kFe2O3), fe2o3[i], 1e-6) << i;
    }
  }
}

TEST(MassDiffusion, SoretTermDrivesAUniformLiquidAlongTheTemperatureGradient) {
  DiffusionColumn c(6);
  ColumnState& col = c.model.col;
  for (int i = 1; i <= 6; ++i) {
    col.LiqOxide(i, kMgO) = 8.0;
    col.LiqOxide(i, kSiO2) = 50.5;
    col.Temperature(i) = 1400.0 + 20.0 * i;
  }
  c.model.fields.SetupDiffusionForm.chkUseSoret = kChecked;
  c.model.settings.diffusion.SoretCoef(kMgO) = 1e-3;
  // Hand calculation: a = D s dt / dz^2 = 1e-4; only the end nodes see a
  // Laplacian (mirrored neighbours): +-a x 8 x 2 x 20; the second pass adds
  // nothing (no composition, porosity or density gradient).
  std::vector<double> y(7, 8.0);
  y[1] += 1e-4 * 8.0 * 40.0;
  y[6] -= 1e-4 * 8.0 * 40.0;
  TridiagonalSystem rows;
  ChemicalRows(100.0 / (1e7 * 1e-6), y, 1, 6, rows);
  const std::vector<double> dense = DenseSolve(rows);
  double denseSum = 0.0;
  for (double x : dense) denseSum += x;
  c.Run();
  EXPECT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(col.LiqOxide(i, kMgO), dense[i - 1] * 48.0 / denseSum, 1e-12) << i;
  EXPECT_GT(col.LiqOxide(1, kMgO), 8.0);  // towards the cold end
  // Every other oxide has no Soret coefficient and no gradient: unchanged.
  EXPECT_NEAR(col.LiqOxide(2, kCaO), kBasalt[kCaO - 1], 1e-12);
}

TEST(MassDiffusion, ShortRangeDoesNothing) {
  DiffusionColumn c(6);
  c.model.run.BottomNode = 5;  // N - 1
  const Array2<double> ox = c.model.col.LiqOxide;
  c.Run();
  EXPECT_EQ(c.model.col.LiqOxide, ox);
  EXPECT_EQ(c.host.module, "Mass diffusion...");
  EXPECT_EQ(c.host.yields, 0);
}

TEST(MassDiffusion, TraceElementsDiffuseWhenTheirDiffusivityIsSet) {
  DiffusionColumn c(6);
  c.model.fields.SetupDiffusionForm.txtbxOxide(31) = FieldText("1.00E-07");
  c.Run();
  EXPECT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  // Node 3's excess spreads; the density ratio of the re-evaluation scales all.
  const ColumnState& col = c.model.col;
  const double r3 = 27.0 / col.LiqDensity(3), r2 = 27.0 / col.LiqDensity(2);
  EXPECT_LT(col.TraceLiq(3, 5), (16.0) * r3);
  EXPECT_GT(col.TraceLiq(2, 5), (6.0) * r2);
}

// The whole step on a crystal mush whose liquid fraction falls from 0.93 to
// 0.35 upward and whose liquid density follows its MgO: no oxide diffuses, so
// after a first call has set the densities and liquid fractions every later
// call must hold each element's liquid inventory (sum FLiq x LiqDensity x c
// x the node's thickness, which the re-evaluated densities change)
// to 1e-9 relative and keep every value within the range it started in, at
// D dt / dz^2 of 1, 8 and 1000.
TEST(MassDiffusion, TraceElementsKeepTheirInventoryAndRangeAtAnyStep) {
  const int N = 12;
  for (double k : {1.0, 8.0, 1000.0}) {
    SCOPED_TRACE(k);
    DiffusionColumn c(N);
    ColumnState& col = c.model.col;
    for (int j = 1; j <= 15; ++j) c.model.settings.diffusion.MassD(j, j) = 0.0;
    for (int i = 1; i <= N; ++i) {
      col.MassLiq(i) = 95.0 - 6.0 * i;
      col.MassSolid(i) = 100.0 - col.MassLiq(i);
      for (int j = 1; j <= 15; ++j) col.SolidOxide(i, j) = col.LiqOxide(i, j);
      for (int e = 1; e <= 40; ++e) col.TraceLiq(i, e) = e + (i == e % N + 1 ? 100.0 : 0.0);
    }
    c.model.fields.SetupDiffusionForm.txtbxOxide(31) = FieldText(GeneralText(k * 100.0 / 1e7));
    c.Run();
    const auto inventory = [&](int e) {
      double s = 0.0;
      for (int i = 1; i <= N; ++i)
        s += col.FLiq(i) * col.LiqDensity(i) * ThicknessFactor(col, i) * col.TraceLiq(i, e);
      return s;
    };
    std::array<double, 41> lowest{}, highest{};
    for (int e = 1; e <= 40; ++e) {
      lowest[e] = highest[e] = col.TraceLiq(1, e);
      for (int i = 2; i <= N; ++i) {
        lowest[e] = std::min(lowest[e], col.TraceLiq(i, e));
        highest[e] = std::max(highest[e], col.TraceLiq(i, e));
      }
    }
    for (int pass = 1; pass <= 20; ++pass) {
      std::array<double, 41> before{};
      for (int e = 1; e <= 40; ++e) before[e] = inventory(e);
      c.Run();
      ASSERT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
      for (int e = 1; e <= 40; ++e) {
        ASSERT_NEAR(inventory(e), before[e], 1e-9 * before[e]) << "pass " << pass << " element " << e;
        for (int i = 1; i <= N; ++i) {
          ASSERT_GE(col.TraceLiq(i, e), lowest[e] * (1 - 1e-12)) << i;
          ASSERT_LE(col.TraceLiq(i, e), highest[e] * (1 + 1e-12)) << i;
        }
      }
    }
    EXPECT_LT(col.TraceLiq(2, 1), 101.0);  // node 2's excess of element 1 spreads
  }
}

// A crystal mush between an equilibration and its regridding: liquid
// fractions from 0.9 down to 0.35, olivine-rich solids, node thicknesses
// of 0.97 to 1.03 node spacings, a temperature gradient with the Soret term
// on for MgO and CaO, and spiky trace elements. One step, oxides and trace
// elements, moves liquid between nodes and re-evaluates it: every oxide,
// every trace element and the mass of the column per unit area stay to
// 1e-12 (before, the trace elements weighed each liquid without its node's
// thickness and the column lost or made them).
TEST(MassDiffusion, CrystalMushWithPendingThicknessesKeepsItsInventory) {
  const int N = 10;
  DiffusionColumn c(N);
  Model& m = c.model;
  ColumnState& col = m.col;
  const double solid[15] = {40.5, 0.05, 0.5, 0.3, 0.2, 9.0, 0.15, 48.0, 1.3, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  for (int i = 1; i <= N; ++i) {
    col.MassLiq(i) = 88.0 - 6.0 * i;
    col.MassSolid(i) = 100.0 - col.MassLiq(i);
    col.SolidDensity(i) = 32.0;
    col.Temperature(i) = 1473.15 - 5.0 * i;
    for (int k = 1; k <= 15; ++k) col.SolidOxide(i, k) = solid[k - 1];
    for (int e = 1; e <= 40; ++e) {
      col.TraceLiq(i, e) = 1.0 + e + (i == e % N + 1 ? 50.0 : 0.0);
      col.TraceSolid(i, e) = 0.1 * e;
    }
    col.PendingThickness(i) = 1.0 + 0.03 * std::sin(1.7 * i);
    double others = 0.0;  // liquids closed to 100 by SiO2, as diffusion leaves them
    for (int k = 2; k <= 15; ++k) others += col.LiqOxide(i, k);
    col.LiqOxide(i, kSiO2) = 100.0 - others;
  }
  UpdateBulk(m, 1, N);
  m.fields.SetupDiffusionForm.chkUseSoret = kChecked;
  m.settings.diffusion.SoretCoef(kMgO) = 1e-3;
  m.settings.diffusion.SoretCoef(kCaO) = -5e-4;
  m.fields.SetupDiffusionForm.txtbxOxide(31) = FieldText("1e-6");
  const ColumnInventory before = TakeInventory(m);
  c.Run();
  ASSERT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  const ColumnInventory after = TakeInventory(m);
  for (int k = 1; k <= 15; ++k)
    EXPECT_NEAR(after.oxide[k], before.oxide[k], 1e-12 * before.oxide[k] + 1e-15) << "oxide " << k;
  for (int e = 1; e <= 40; ++e)
    EXPECT_NEAR(after.trace[e], before.trace[e], 1e-12 * before.trace[e]) << "trace element " << e;
  EXPECT_NEAR(after.mass, before.mass, 1e-12 * before.mass);
  EXPECT_LT(col.TraceLiq(2, 1), 51.0);  // node 2's excess of element 1 spreads
}

TEST(MassDiffusion, GasRunsAnyNumberAndTooShortRuns) {
  // 21 runs of four gas-bearing nodes, each with a species gradient.
  const int N = 21 * 5;
  DiffusionColumn c(N);
  ColumnState& col = c.model.col;
  c.model.fields.SetupDiffusionForm.txtbxOxide(32) = FieldText("1e-4");
  for (int r = 0; r < 21; ++r)
    for (int j = 0; j < 4; ++j) {
      const int i = 5 * r + 1 + j;
      col.MassGas(i) = 0.5;
      col.MassLiq(i) = 99.5;
      col.RhoGas(i) = 3.0;
      col.GasCompMass(i, 1) = 60.0 + 10.0 * j;
      col.GasCompMass(i, 2) = 40.0 - 10.0 * j;
      col.TraceGas(i, 1) = j == 0 ? 8.0 : 0.0;
    }
  // Three more gas nodes far up: too short a run.
  // The liquids keep the fixture's MgO gradient within each stretch of five
  // nodes, so that every liquid stays a basalt that the step can evaluate.
  for (int i = 1; i <= N; ++i) {
    col.LiqOxide(i, kMgO) = 6.0 + 0.5 * (i % 5);
    col.LiqOxide(i, kSiO2) = 52.5 - 0.5 * (i % 5);
  }
  c.Run();
  EXPECT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  EXPECT_TRUE(c.host.questions.empty());
  for (int r : {0, 20}) {
    const int first = 5 * r + 1, last = first + 3;
    EXPECT_GT(col.GasCompMass(first, 1), 60.0);
    EXPECT_LT(col.GasCompMass(last, 1), 90.0);
    for (int i = first; i <= last; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= col.GasCompMass.Upper(2); ++j) sum += col.GasCompMass(i, j);
      EXPECT_NEAR(sum, 100.0, 1e-10);
    }
    EXPECT_LT(col.TraceGas(first, 1), 8.0);
    EXPECT_GT(col.TraceGas(first + 1, 1), 0.0);
  }

  DiffusionColumn s(10);
  s.model.fields.SetupDiffusionForm.txtbxOxide(32) = FieldText("1e-4");
  for (int i = 4; i <= 6; ++i) {
    s.model.col.MassGas(i) = 0.5;
    s.model.col.GasCompMass(i, 1) = i == 4 ? 100.0 : 0.0;
    s.model.col.GasCompMass(i, 2) = i == 4 ? 0.0 : 100.0;
  }
  s.Run();
  EXPECT_EQ(s.model.col.GasCompMass(4, 1), 100.0);
  EXPECT_EQ(s.model.col.GasCompMass(5, 2), 100.0);
}

// A run of six gas-bearing nodes (2..7) whose gas fraction steps tenfold and
// whose gas density rises from 3 to 4 halfway up, with gradients of H2O
// against CO2 and H2S and a spike of every trace element in node 3, under a
// liquid column. The gas of node i weighs with its mass per unit area,
// MassGas x MassPerAreaPerGram: at D dt / dz^2 = 1 and 10 each gas species'
// mass and each trace element's inventory over the column stay to rounding,
// and no end-member leaves the range it held across the run (the explicit
// gas-fraction and density corrections took them below 0 and above 100 and
// made or lost the column's gas); at 1e17, and at a coefficient of 1e308
// cm2/s whose D dt overflows, the run is mixed to its means by gas mass.
// Nodes 1 and 8 hold no gas and stay empty.
TEST(MassDiffusion, GasDiffusesWithinItsRangeAndKeepsTheColumnsGasAtAnyStep) {
  for (const double D : {1e-5, 1e-4, 1e12, 1e308}) {
    const double k = D * 1e7 / 100.0;  // dt 1e7 s, dz 10 cm
    SCOPED_TRACE(k);
    DiffusionColumn c(8);
    Model& m = c.model;
    ColumnState& col = m.col;
    for (int i = 2; i <= 7; ++i) {
      col.MassGas(i) = i <= 4 ? 0.2 : 2.0;
      col.MassLiq(i) = 100.0 - col.MassGas(i);
      col.RhoGas(i) = i <= 4 ? 3.0 : 4.0;
      col.GasCompMass(i, 1) = 90.0 - 10.0 * (i - 2);
      col.GasCompMass(i, 3) = i == 2 ? 2.0 : 0.0;
      col.GasCompMass(i, 2) = 100.0 - col.GasCompMass(i, 1) - col.GasCompMass(i, 3);
      for (int e = 1; e <= 40; ++e) col.TraceGas(i, e) = e + (i == 3 ? 50.0 : 0.0);
    }
    const int G = col.GasCompMass.Upper(2);
    std::vector<double> weight(9, 0.0);
    for (int i = 2; i <= 7; ++i) weight[i] = col.MassGas(i) * MassPerAreaPerGram(col, i);
    std::vector<double> lowest(G + 1), highest(G + 1), mean(G + 1, 0.0);
    double gas = 0.0;
    for (int i = 2; i <= 7; ++i) gas += weight[i];
    for (int j = 1; j <= G; ++j) {
      lowest[j] = highest[j] = col.GasCompMass(2, j);
      for (int i = 2; i <= 7; ++i) {
        lowest[j] = std::min(lowest[j], col.GasCompMass(i, j));
        highest[j] = std::max(highest[j], col.GasCompMass(i, j));
        mean[j] += weight[i] * col.GasCompMass(i, j) / gas;
      }
    }
    const double h2o2 = col.GasCompMass(2, 1), h2o7 = col.GasCompMass(7, 1);
    const testing::GasInventory before = testing::TakeGasInventory(col);
    m.fields.SetupDiffusionForm.txtbxOxide(32) = FieldText(GeneralText(D));
    c.Run();
    ASSERT_FALSE(m.flags.ErrorFlag) << c.host.eventLog;
    EXPECT_LT(testing::LargestGasMiss(before, testing::TakeGasInventory(col)), 1e-14);
    for (int i = 2; i <= 7; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= G; ++j) {
        const double v = col.GasCompMass(i, j);
        sum += v;
        EXPECT_GE(v, lowest[j] - 1e-12) << i << " " << j;
        EXPECT_LE(v, highest[j] + 1e-12) << i << " " << j;
        if (k > 1e16) {
          EXPECT_NEAR(v, mean[j], 1e-10) << i << " " << j;
        }
      }
      EXPECT_NEAR(sum, 100.0, 1e-12) << i;
    }
    EXPECT_LT(col.GasCompMass(2, 1), h2o2);  // the gradient relaxes
    EXPECT_GT(col.GasCompMass(7, 1), h2o7);
    for (int i : {1, 8})
      for (int j = 1; j <= G; ++j) EXPECT_EQ(col.GasCompMass(i, j), 0.0) << i;
  }
}

// A step that fails after the liquids and the gas moved puts the column
// back as it was, says so, and leaves the bulk alone: the liquid of node 3
// flagged by the liquid model after the standard states at the node's
// temperature came out without a flag (one of them not a number), which the
// step names (the conversion at node 4 clears the flag: unchecked at node 3
// the step went on and booked the column); and a halt that sets the error
// flag while the step yields, as a dialog's Halt does.
TEST(MassDiffusion, AFailureAfterTheMatterMovedPutsTheColumnBack) {
  for (const bool halt : {false, true}) {
    SCOPED_TRACE(halt ? "halt at the yield" : "liquid of node 3 not evaluated");
    DiffusionColumn c(6);
    Model& m = c.model;
    ColumnState& col = m.col;
    m.fields.SetupDiffusionForm.txtbxOxide(31) = FieldText("1e-7");
    m.fields.SetupDiffusionForm.txtbxOxide(32) = FieldText("1e-4");
    for (int i = 2; i <= 5; ++i) {
      col.MassGas(i) = 0.5;
      col.RhoGas(i) = 3.0;
      col.GasCompMass(i, 1) = 50.0 + 10.0 * i;
      col.GasCompMass(i, 2) = 50.0 - 10.0 * i;
      col.TraceGas(i, 1) = i == 2 ? 8.0 : 0.0;
    }
    if (halt) {
      c.host.haltAtYield = 1;
      c.host.haltByErrorFlag = true;
    } else {
      col.Temperature(3) = 1470.0;
      m.ws.gibbs = [gibbs = m.ws.gibbs](Workspace& ws, double T, double P, double Ps) {
        gibbs(ws, T, P, Ps);
        if (T == 1470.0) ws.ss.LiqG0(kSiO2) = std::numeric_limits<double>::quiet_NaN();
      };
    }
    const ColumnState before = col;
    c.Run();
    EXPECT_TRUE(m.flags.ErrorFlag);
    if (halt) {
      EXPECT_EQ(c.host.yields, 1);
    } else {
      EXPECT_NE(c.host.eventLog.find("\r\nLiquid of node 3 not evaluated error in subroutine MassDiffusion."),
                std::string::npos)
          << c.host.eventLog;
    }
    EXPECT_EQ(col.LiqOxide, before.LiqOxide);
    EXPECT_EQ(col.TraceLiq, before.TraceLiq);
    EXPECT_EQ(col.GasCompMass, before.GasCompMass);
    EXPECT_EQ(col.TraceGas, before.TraceGas);
    EXPECT_EQ(col.LiqDensity, before.LiqDensity);
    EXPECT_EQ(col.SLiq, before.SLiq);
    EXPECT_EQ(col.PendingThickness, before.PendingThickness);
    EXPECT_EQ(col.BulkOxide, before.BulkOxide);
    EXPECT_EQ(col.MassGas, before.MassGas);
  }
}

TEST(MassDiffusion, FailuresAskOrReport) {
  {  // a liquid without silica cannot be made into components
    DiffusionColumn c(5);
    for (int k = 1; k <= 15; ++k) c.model.col.LiqOxide(4, k) = 0.0;
    c.model.col.LiqOxide(4, kCaO) = 100.0;
    c.model.settings.diffusion.MBOxide = kCaO;
    for (int k = 1; k <= 15; ++k) c.model.settings.diffusion.MassD(k, k) = 0.0;
    c.host.answers = {false};
    c.Run();
    ASSERT_EQ(c.host.questions.size(), 1u);
    EXPECT_EQ(c.host.questions[0].text, "Problem making system components at step: 4 - Continue?");
    EXPECT_TRUE(c.model.flags.ErrorFlag);
    EXPECT_TRUE(c.model.flags.AbortRun);
    // Told with its cause; the liquids of nodes 1 to 3, re-evaluated before
    // node 4 failed, are put back as they were.
    EXPECT_EQ(c.host.eventLog,
              "\r\nLiquid of node 4 not made into components error in subroutine MassDiffusion.");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(c.model.col.LiqDensity(i), 27.0) << i;
  }
}

TEST(MassDiffusion, NodeBetweenTwoDryNeighboursTakesNoPorosityTerm) {
  // Node 2 lies between two nodes without liquid: the neighbour mean of FLiq
  // is 0 and so is its gradient, so the porosity term of node 2 vanishes and
  // the step goes on; every value stays finite and every oxide is conserved.
  DiffusionColumn c(5);
  ColumnState& col = c.model.col;
  col.FLiq(1) = 0.0;
  col.FLiq(3) = 0.0;
  col.FLiq(2) = 0.5;
  std::array<double, 16> before{};
  for (int k = 1; k <= 15; ++k) before[k] = c.ColumnSum(k);
  c.Run();
  EXPECT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
  EXPECT_FALSE(c.model.flags.ErrorFlag);
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 15; ++k) EXPECT_TRUE(std::isfinite(col.LiqOxide(i, k))) << i << " " << k;
  for (int k = 2; k <= 15; ++k) EXPECT_NEAR(c.ColumnSum(k), before[k], 1e-10 * std::max(before[k], 1.0)) << k;
}

// The entropy per gram (J/K/g) of the liquid of node i's composition at the
// node's temperature and pressure, from the liquid model.
double LiquidEntropy(Model& m, int i) {
  Workspace& ws = m.ws;
  auto& liq = ws.liq;
  double T = m.col.Temperature(i), P = m.col.Pressure(i);
  for (int k = 1; k <= 15; ++k) liq.OxideWt(k) = m.col.LiqOxide(i, k);
  NormalizeOxides(ws, liq.OxideWt);
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, 15);
  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  double S = 0.0;
  for (int j = 1; j <= 15; ++j) S += liq.LiqS(j) * liq.LiqMoles(j);
  return S / 100.0;
}

// Liquids at 1150 to 1255 C with gradients of MgO and H2O, some holding
// more or less entropy than their composition at their node's temperature
// (as a liquid that took in the magma's mix at the pile top does until its
// node is solved). The step moves matter and re-evaluates each liquid at
// its node's temperature: its entropy changes by what its gains and losses
// carry there, so what it held off that temperature stays with it. With no
// oxide diffused no matter moves, and every liquid keeps its entropy
// exactly. (Set to the entropy of its composition at its temperature, each
// lost or gained its offset from nothing.) The end nodes of a column
// without farfield, whose temperatures the boundary sets, take their
// liquid's entropy at that temperature; with farfield slabs beyond them
// they are nodes like the others.
TEST(MassDiffusion, EachLiquidsEntropyChangesByWhatItsMatterCarriesAtItsTemperature) {
  for (const auto& [diffused, slabs] : {std::pair{false, 0}, std::pair{true, 0}, std::pair{false, 2},
                                        std::pair{true, 2}}) {
    SCOPED_TRACE(std::to_string(diffused) + " " + std::to_string(slabs));
    DiffusionColumn c(8, slabs);
    Model& m = c.model;
    ColumnState& col = m.col;
    std::vector<double> offset(9, 0.0), before(9, 0.0);
    for (int i = 1; i <= 8; ++i) {
      col.Temperature(i) = 1423.15 + 15.0 * i;
      col.LiqOxide(i, kH2O) = 0.5 * i;
      double others = 0.0;  // each liquid closed to 100 wt%, as the step closes it
      for (int k = 2; k <= 15; ++k) others += col.LiqOxide(i, k);
      col.LiqOxide(i, kSiO2) = 100.0 - others;
      offset[i] = i == 3 || i == 6 ? 0.0 : i % 2 == 0 ? 0.03 : -0.02;
      col.SLiq(i) = LiquidEntropy(m, i) + offset[i];
      before[i] = col.SLiq(i);
    }
    if (!diffused)
      for (int k = 1; k <= 15; ++k) m.settings.diffusion.MassD(k, k) = 0.0;
    c.Run();
    ASSERT_FALSE(m.flags.ErrorFlag) << c.host.eventLog;
    ASSERT_TRUE(c.host.eventLog.empty()) << c.host.eventLog;
    if (diffused) {
      EXPECT_GT(col.LiqOxide(1, kH2O), 0.5);  // water spread down its gradient
    }
    for (int i = 1; i <= 8; ++i) {
      const bool end = slabs == 0 && (i == 1 || i == 8);
      if (!diffused && !end) {
        EXPECT_EQ(col.SLiq(i), before[i]) << i;
      }
      EXPECT_NEAR(col.SLiq(i) - LiquidEntropy(m, i), end ? 0.0 : offset[i], 1e-12) << i;
    }
  }
}

}  // namespace
}  // namespace zelvane::testing
