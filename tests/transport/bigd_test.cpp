// The BigD partition-coefficient model: hand-calculated coefficients, the
// switches, the bounds of stored values and the failure report.
#include "transport/bigd.h"

#include <gtest/gtest.h>

#include <vector>

#include "database/database.h"
#include "support/test_model.h"

namespace zelvane::testing {
namespace {

// Trace elements (order of the trace symbols).
constexpr int kTi = 4, kCr = 6, kCo = 7, kNi = 8, kSr = 11, kY = 12, kZr = 13, kLa = 17, kEu = 21, kTb = 23,
              kLu = 29, kPb = 32;
constexpr int kSc = 3;

// A basalt melt. Hand calculation of its melt cation fractions (wt% / weight
// per cation, normalised over Na Mg Al Si P K Ca Ti Mn Fe2+ Fe3+, P2O5 = 0
// taken as 0.1): NF = Si + Na + K = 0.518981, NM = 0.429732, 1/NM = 2.327031,
// Si_L = 0.901196, Al_L = 0.266088, c(Ti) = 0.0105503, c(Al) = 0.165353,
// c(Ca) = 0.110232, c(Na) = 0.0453210, c(K) = 0.00596608, c(Si) = 0.467694.
Array1<double> Basalt() {
  Array1<double> w(Bounds(1, kNumOxides));
  const double v[] = {50.0, 1.5, 15.0, 1.5, 0.0, 9.0, 0.2, 8.0, 11.0, 2.5, 0.5, 0.0, 0.5, 0.0, 0.0};
  for (int k = 1; k <= kNumOxides; ++k) w(k) = v[k - 1];
  return w;
}

constexpr double kT = 1473.15;

struct BigDFixture : ::testing::Test {
  BigDFixture() {
    SetBigDConstants(m.db.trace);
    // User coefficients: a distinct value in every cell.
    for (int e = 1; e <= kNumTrace; ++e)
      for (int p = 1; p <= kNumPhases; ++p) D()(e, p) = 0.001 * e + 0.1 * p;
  }
  Array2<double>& D() { return m.db.trace.PartitionD; }
  TraceSwitches& sw() { return m.settings.trace; }

  // One call with all four Mg numbers 0.8.
  void Run(double T = kT) {
    double x = 0.8;
    BigD(m, T, 1.0, liq, x, x, x, x, table);
  }

  TestModel tm;
  Model& m = tm.model;
  Array1<double> liq = Basalt();
  BigDTable table;
};

// The cells (element, phase) whose value differs between two tables.
std::vector<std::pair<int, int>> Changed(const Array2<double>& a, const Array2<double>& b) {
  std::vector<std::pair<int, int>> out;
  for (int e = 1; e <= kNumTrace; ++e)
    for (int p = 1; p <= kNumPhases; ++p)
      if (a(e, p) != b(e, p)) out.push_back({e, p});
  return out;
}

TEST_F(BigDFixture, MgNumbersAreClampedInTheCallersVariables) {
  struct Case {
    double in, out;
  };
  for (const Case c : {Case{0.0, 0.6}, Case{0.95, 0.9}, Case{0.05, 0.1}, Case{0.5, 0.5}, Case{-1.0, 0.1}}) {
    double x1 = c.in, x2 = c.in, x3 = c.in, x4 = c.in;
    BigD(m, kT, 1.0, liq, x1, x2, x3, x4, table);
    EXPECT_EQ(x1, c.out) << c.in;
    EXPECT_EQ(x2, c.out) << c.in;
    EXPECT_EQ(x3, c.out) << c.in;
    EXPECT_EQ(x4, c.out) << c.in;
  }
  // One variable passed four times, as the trace update does.
  double x = 0.0;
  BigD(m, kT, 1.0, liq, x, x, x, x, table);
  EXPECT_EQ(x, 0.6);
}

TEST_F(BigDFixture, OlivineCoefficientsByHand) {
  sw().UseBigD(1) = true;
  Run();
  // Co: A = 0, B = -0.71: exp(-0.71) / NM = 0.491644 x 2.327031.
  EXPECT_NEAR(D()(kCo, 1), 1.1440711922, 1e-9);
  // Ni: A = 11230, B = -5.7, times the square root of Si_L:
  // exp(11230 / 1473.15 - 5.7) x 2.327031 x 0.949314.
  EXPECT_NEAR(D()(kNi, 1), 15.1149903900, 1e-8);
  // Tb is the mean of Gd (B = -6.89) and Dy (B = -6.5).
  EXPECT_NEAR(D()(kTb, 1), 0.0029336331, 1e-10);
  // Pb: B = -20 gives 4.8e-9, below the floor of 1e-6.
  EXPECT_EQ(D()(kPb, 1), 0.0);
}

TEST_F(BigDFixture, PlagioclaseSrAndTheLargerEuropiumColumn) {
  sw().UseBigD(2) = true;
  Run();
  // Sr: exp(16787 / T - 9.4) / NM x (Si_L Al_L)^2.
  EXPECT_NEAR(D()(kSr, 2), 0.9792474732, 1e-9);
  // Eu: column 29 (A = 2779, B = -2.46) gives 1.31131, column 30 (A = -5400,
  // B = -0.36) 0.0415432; the larger is kept.
  EXPECT_NEAR(table(BigDMineral::Plagioclase, 30), 0.0415432021, 1e-9);
  EXPECT_NEAR(D()(kEu, 2), 1.3113104153, 1e-9);
}

TEST_F(BigDFixture, AbsentOxideCountsAsATenthOfAPercent) {
  sw().UseBigD(1) = true;
  sw().UseBigD(2) = true;
  Run();
  const Array2<double> withZero = D();
  liq(kP2O5) = 0.1;  // the basalt has none
  Run();
  EXPECT_TRUE(Changed(withZero, D()).empty());
}

TEST_F(BigDFixture, OnlyTheSelectedMineralChanges) {
  sw().UseBigD(1) = true;
  D()(kNi, 5) = 50000.0;  // augite, not selected
  D()(kLa, 7) = 5e-7;     // spinel, not selected
  const Array2<double> before = D();
  Run();
  // The olivine column for Sc and V .. U (Ti, the halogens and the metals
  // the model does not cover stay).
  std::vector<std::pair<int, int>> expected;
  for (int e = 1; e <= kNumTrace; ++e)
    if (e == kSc || (e >= 5 && e <= 34)) expected.push_back({e, 1});
  EXPECT_EQ(Changed(before, D()), expected);
  EXPECT_EQ(D()(kNi, 5), 50000.0);
  EXPECT_EQ(D()(kLa, 7), 5e-7);
}

TEST_F(BigDFixture, OrthopyroxeneWithoutTiOptions) {
  sw().UseBigD(3) = true;
  const double augiteTi = D()(kTi, 5);
  Run();
  // No Ti in the orthopyroxene: its Ti coefficient, and with it Zr, Nb, Hf
  // and Ta, are 0; so are Sc, Y and the rare earths (the composition holds
  // no Ca). Eu takes the larger of its two columns, and the first keeps
  // its constant: exp(-5.26) / NM.
  EXPECT_EQ(D()(kTi, 4), 0.0);
  for (int e : {kSc, kY, kZr, 14, 30, 31, kLa, 18, 19, 20, 22, kTb, 24, 25, 26, 27, 28, kLu})
    EXPECT_EQ(D()(e, 4), 0.0) << e;
  EXPECT_NEAR(D()(kEu, 4), 0.0120896341, 1e-9);
  // Augite is not selected: its Ti coefficient stays.
  EXPECT_EQ(D()(kTi, 5), augiteTi);
}

TEST_F(BigDFixture, OrthopyroxeneTiFromTheTiEquation) {
  sw().UseBigD(3) = true;
  sw().UseBigD(9) = true;
  Run();
  // D(Ti) = 105.6881 c(Al)^2 + 4934 / T - 23.7 c(Al)
  //         + 0.7897 (2 c(Ca) + c(Na) + c(K)) / c(Si) - 2.4404 (no Ca in opx)
  const double dti = 0.3385557732;
  EXPECT_NEAR(D()(kTi, 4), dti, 1e-9);
  EXPECT_NEAR(D()(kZr, 4), 0.255 * dti, 1e-9);
  EXPECT_NEAR(D()(31, 4), 0.071 * dti, 1e-9);  // Ta
}

TEST_F(BigDFixture, OrthopyroxeneReeFromEnteredTiO2) {
  sw().UseBigD(3) = true;
  sw().UseBigD(10) = true;
  sw().BigDTiO2(1) = 0.2;
  Run();
  // Opx of Mg number 0.8: Mg 32.244, Fe 14.368, Si 60.08, rescaled by
  // 100 / (106.692 + 0.2); with Ti 0.2 the Ti cation fraction is 0.00133603
  // and D(Ti) = 0.00133603 / c(Ti) = 0.126634.
  const double dti = 0.1266344734;
  EXPECT_NEAR(D()(kTi, 4), dti, 1e-9);
  EXPECT_NEAR(D()(kSc, 4), 7.1 * dti + 0.35, 1e-9);
  EXPECT_NEAR(D()(kY, 4), 0.99 * dti, 1e-9);
  EXPECT_NEAR(D()(kLu, 4), 1.15 * dti, 1e-9);
}

TEST_F(BigDFixture, AugiteTiFromTheTiEquation) {
  sw().UseBigD(5) = true;
  sw().UseBigD(13) = true;
  const double opxTi = D()(kTi, 4);
  Run();
  // Augite of Mg number 0.8 without Ti: cation fractions Si 0.5, Ca 0.25,
  // Mg 0.2, Fe2+ 0.05. D(Ti) is the opx value plus 0.3799 x 0.25.
  const double dti = 0.3385557732 + 0.3799 * 0.25;
  EXPECT_NEAR(D()(kTi, 5), dti, 1e-9);
  EXPECT_NEAR(D()(kZr, 5), 0.5335 * dti - 0.0058 * dti * dti - 0.023, 1e-9);
  // Sc from its constants (A = 5304, B = -3.3) times
  // H = Ca Mg Al_L Fe_L / (Ca_L Mg_L Si_L Fe2+) = 0.724746.
  EXPECT_NEAR(D()(kSc, 5), 2.2775649957, 1e-9);
  EXPECT_EQ(D()(kTi, 4), opxTi);  // orthopyroxene not selected
}

TEST_F(BigDFixture, OxideCopiesFollowTheirMinerals) {
  D()(kTi, 7) = 50000.0;   // a user value of spinel that the model does not cover
  sw().UseBigD(7) = true;  // magnetite
  const Array2<double> before = D();
  Run();
  for (int e = 1; e <= kNumTrace; ++e) {
    if (e == kTi) continue;
    EXPECT_EQ(D()(e, 13), D()(e, 7)) << e;
  }
  EXPECT_EQ(D()(kTi, 7), 50000.0);   // not written: stays
  EXPECT_EQ(D()(kTi, 13), 10000.0);  // written by the copy: bounded
  // Ilmenite not selected: Hem-Ilm and Ilmenite keep their values.
  for (int e = 1; e <= kNumTrace; ++e) {
    EXPECT_EQ(D()(e, 12), before(e, 12)) << e;
    EXPECT_EQ(D()(e, 17), before(e, 17)) << e;
  }

  sw().UseBigD(6) = true;
  Run();
  for (int e = 1; e <= kNumTrace; ++e) {
    EXPECT_EQ(D()(e, 12), D()(e, 6)) << e;
    EXPECT_EQ(D()(e, 17), D()(e, 6)) << e;
  }
  // Ilmenite Cr is 11 / NM.
  EXPECT_NEAR(D()(kCr, 6), 11 * 2.327030804, 1e-8);
}

TEST_F(BigDFixture, LargeCoefficientsAreCutToTheMaximum) {
  sw().UseBigD(5) = true;  // augite
  // Cr at 1000 K: exp(36000 / 1000 - 24.4) / NM = 253874 before the cut.
  Run(1000.0);
  EXPECT_EQ(D()(kCr, 5), kBigDMaxD);
}

TEST_F(BigDFixture, FailureIsReportedAndLeavesTheTable) {
  sw().UseBigD(1) = true;
  sw().UseBigD(6) = true;
  const Array2<double> before = D();
  Run(0.0);
  EXPECT_EQ(D(), before);
  EXPECT_NE(tm.host.eventLog.find(
                "Unexpected error in subroutine BigD.\r\nTry disabling BigD through the Trace Element Menu."),
            std::string::npos);
  EXPECT_TRUE(tm.host.questions.empty());
  EXPECT_FALSE(m.flags.ErrorFlag);

  m.flags.TrapErrors = false;
  EXPECT_THROW(Run(0.0), SysError);
}

}  // namespace
}  // namespace zelvane::testing
