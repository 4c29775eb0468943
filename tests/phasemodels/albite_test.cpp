// Albite ordering: the Landau correction, its Newton solve and the cache.
#include "phasemodels/albite.h"

#include <gtest/gtest.h>

#include "activity_model_fixture.h"

namespace zelvane {
namespace {

// Checks the albite ordering correction through one helper, which calls AlbiteProperties and
// returns G, H, S, Cp and V by value. The order parameters, the last solved temperature and the
// Newton step count stay behind in ws.albite, so a test must read them before its next call.
// Tabulated values, the upper temperature limit, reuse of a solve and finite differences of G are
// tested in turn. The GaussJ tests need no workspace and check in-place matrix inversion by
// itself.
struct AlbiteResult {
  double G, H, S, Cp, V;
};

class AlbiteTest : public ActivityModelTest {
 protected:
  AlbiteResult At(double P, double T) {
    AlbiteResult r;
    AlbiteProperties(ws, P, T, r.G, r.H, r.S, r.Cp, r.V);
    return r;
  }
};

TEST_F(AlbiteTest, WorkedValuesAtOneBar) {
  struct Case {
    double T, s1, s2, G, H, S, Cp, V;
  };
  const Case cases[] = {
      {298.15, 0.9495, 0.9162, -8352.3, -13411.2, -16.968, 3.314, -0.0400},
      {1000.0, 0.5756, 0.2059, -185.07, -1992.02, -1.8070, 19.78, -0.005941},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.T);
    const AlbiteResult r = At(1.0, c.T);
    EXPECT_NEAR(ws.albite.AlbOrderParam[0], c.s1, 1e-4);
    EXPECT_NEAR(ws.albite.AlbOrderParam[1], c.s2, 1e-4);
    // The tabulated values are negative, so the tolerance takes the magnitude; a signed one would
    // be below zero and could not be met.
    EXPECT_NEAR(r.G, c.G, std::abs(c.G) * 1e-5);
    EXPECT_NEAR(r.H, c.H, std::abs(c.H) * 1e-5);
    EXPECT_NEAR(r.S, c.S, std::abs(c.S) * 1e-4);
    EXPECT_NEAR(r.Cp, c.Cp, std::abs(c.Cp) * 1e-3);
    EXPECT_NEAR(r.V, c.V, std::abs(c.V) * 1e-3);
    // At 1 bar the volume is H / K and G = H - T S.
    EXPECT_NEAR(r.V, r.H / 335282.925, 1e-15);
    EXPECT_NEAR(r.G, r.H - c.T * r.S, 1e-9);
  }
}

TEST_F(AlbiteTest, SwitchedOffAbove1290K) {
  const AlbiteResult r = At(1.0, 1290.01);
  EXPECT_EQ(r.G, 0.0);
  EXPECT_EQ(r.H, 0.0);
  EXPECT_EQ(r.S, 0.0);
  EXPECT_EQ(r.Cp, 0.0);
  EXPECT_EQ(r.V, 0.0);
  // This must precede the call at 1290 K, which overwrites LastT.
  EXPECT_EQ(ws.albite.LastT, -9999.0);  // no solve took place

  // At 1290 K the correction is computed; the order has almost vanished.
  const AlbiteResult at = At(1.0, 1290.0);
  EXPECT_EQ(ws.albite.LastT, 1290.0);
  EXPECT_GT(ws.albite.NewtonSteps, 0);
  EXPECT_LT(std::abs(ws.albite.AlbOrderParam[0]), 0.05);
  EXPECT_LT(std::abs(ws.albite.AlbOrderParam[1]), 0.05);
  EXPECT_LT(std::abs(at.G), 1.0);
  // Well below the limit the correction is clearly negative, so the small G at 1290 K reflects
  // fading order and not a correction that is zero throughout.
  const AlbiteResult before = At(1.0, 1100.0);
  EXPECT_LT(before.G, -1.0);
}

TEST_F(AlbiteTest, SameConditionsReuseTheSolve) {
  const AlbiteResult a = At(2000.0, 900.0);
  // A nonzero count here gives the zero after the second call its meaning: the count belongs to
  // the latest call and is not a running total.
  EXPECT_GT(ws.albite.NewtonSteps, 0);
  const AlbiteResult b = At(2000.0, 900.0);
  EXPECT_EQ(ws.albite.NewtonSteps, 0);
  EXPECT_EQ(a.G, b.G);
  EXPECT_EQ(a.H, b.H);
  EXPECT_EQ(a.S, b.S);
  EXPECT_EQ(a.Cp, b.Cp);
  EXPECT_EQ(a.V, b.V);
  At(2001.0, 900.0);  // another pressure solves again, from the fixed start
  EXPECT_GT(ws.albite.NewtonSteps, 0);
}

TEST_F(AlbiteTest, NewtonConvergesQuicklyOverTheWholeRange) {
  // The steps give 41 temperatures, the last 1288.15 K, just under the limit.
  for (double T = 298.15; T <= 1290.0; T += 24.75) {
    At(1.0, T);
    EXPECT_LT(ws.albite.NewtonSteps, 15) << T;
  }
}

// Every result is the derivative of G along the equilibrium order parameters.
TEST_F(AlbiteTest, ResultsAreDerivativesOfG) {
  const double hT = 0.05, hP = 1.0;
  for (auto [T, P] : {std::pair{450.0, 1.0}, std::pair{800.0, 5000.0}, std::pair{1200.0, 15000.0}}) {
    SCOPED_TRACE(T);
    const AlbiteResult r = At(P, T);
    const AlbiteResult tp = At(P, T + hT), tm = At(P, T - hT);
    // For the 1 bar case the lower point lies at 0 bar, so the model must also evaluate there.
    const AlbiteResult pp = At(P + hP, T), pm = At(P - hP, T);
    const double S = -(tp.G - tm.G) / (2 * hT);
    // Cp = -T d2G/dT2, taken as a central second difference.
    const double Cp = -T * (tp.G + tm.G - 2 * r.G) / (hT * hT);
    EXPECT_NEAR(r.S, S, 1e-5);
    EXPECT_NEAR(r.H, r.G + T * r.S, 1e-9);
    EXPECT_NEAR(r.Cp, Cp, 1e-3 * std::max(1.0, std::abs(r.Cp)));
    EXPECT_NEAR(r.V, (pp.G - pm.G) / (2 * hP), 1e-8);
  }
}

TEST(GaussJ, InvertsSymmetricTwoByTwo) {
  const double a = 3.0, b = -1.5, d = 2.0;
  std::array<std::array<double, 2>, 2> A{{{a, b}, {b, d}}};
  GaussJ(A);
  // Here det = 3 x 2 - 2.25 = 3.75, so the inverse has 0.5333 and 0.8 on its diagonal and 0.4 off
  // it.
  const double det = a * d - b * b;
  EXPECT_NEAR(A[0][0], d / det, 1e-15);
  EXPECT_NEAR(A[0][1], -b / det, 1e-15);
  EXPECT_NEAR(A[1][0], -b / det, 1e-15);
  EXPECT_NEAR(A[1][1], a / det, 1e-15);
}

TEST(GaussJ, PivotsPastZeroDiagonalAndStopsOnSingular) {
  // The leading zero rules out dividing by the first diagonal entry; swapping the first two rows
  // is its own inverse, and the 2 becomes 0.5.
  std::array<std::array<double, 3>, 3> P{{{0, 1, 0}, {1, 0, 0}, {0, 0, 2}}};
  GaussJ(P);
  const double expected[3][3] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 0.5}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_DOUBLE_EQ(P[i][j], expected[i][j]) << i << j;

  // The second row is twice the first; only finite entries are required, not particular values.
  std::array<std::array<double, 2>, 2> S{{{1, 2}, {2, 4}}};  // singular: ends early
  GaussJ(S);
  for (const auto& row : S)
    for (double x : row) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
}  // namespace zelvane
