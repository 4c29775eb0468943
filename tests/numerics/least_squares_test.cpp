#include "numerics/least_squares.h"

#include <cmath>

#include "numerics_fixture.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

constexpr double kTight = 1e-13;

using HHTTest = NumericsTest;

// The reflection that maps (3, 4) onto (-5, 0) is I - 2 v v'/v'v with
// v = (8, 4): it sends (1, 0) to (-0.6, -0.8).
TEST_F(HHTTest, BuildsAndAppliesTheReflectionOnVectors) {
  Array1<double> u = Vec({3, 4});
  Array1<double> c = Vec({3, 4});
  double up = 0.0;
  HHT(ws, 1, 1, 2, 2, u, 1, 0, 0, up, c, 1, 0, 0, 1);
  EXPECT_NEAR(u(1), -5.0, kTight);  // the new pivot
  EXPECT_EQ(u(2), 4.0);             // the rest of u is kept
  EXPECT_NEAR(up, 8.0, kTight);
  EXPECT_NEAR(c(1), -5.0, kTight);
  EXPECT_NEAR(c(2), 0.0, kTight);

  Array1<double> e = Vec({1, 0});
  HHT(ws, 2, 1, 2, 2, u, 1, 0, 0, up, e, 1, 0, 0, 1);
  EXPECT_NEAR(e(1), -0.6, kTight);
  EXPECT_NEAR(e(2), -0.8, kTight);
  EXPECT_EQ(Log(), "");
}

TEST_F(HHTTest, ColumnsAndRowsOfTheSameOrAnotherMatrix) {
  // Column 1 of A is the pivot vector; column 2 of the same matrix the target.
  Array2<double> A = Mat({{3, 1}, {4, 0}});
  double up = 0.0;
  HHT(ws, 1, 1, 2, 2, A, 1, 1, 1, up, A, 1, 2, 1, 1);
  EXPECT_NEAR(A(1, 1), -5.0, kTight);
  EXPECT_EQ(A(2, 1), 4.0);
  EXPECT_NEAR(A(1, 2), -0.6, kTight);
  EXPECT_NEAR(A(2, 2), -0.8, kTight);

  // The same reflection applied to successive rows (CDir = 0).
  Array2<double> R = Mat({{1, 0}, {3, 4}});
  HHT(ws, 2, 1, 2, 2, A, 1, 1, 1, up, R, 1, 1, 0, 2);
  EXPECT_NEAR(R(1, 1), -0.6, kTight);
  EXPECT_NEAR(R(1, 2), -0.8, kTight);
  EXPECT_NEAR(R(2, 1), -5.0, kTight);
  EXPECT_NEAR(R(2, 2), 0.0, kTight);

  // A pivot vector along a row (UDir = 0), targets down the columns.
  Array2<double> U = Mat({{3, 4}});
  Array2<double> C = Mat({{3, 1}, {4, 0}});
  double up2 = 0.0;
  HHT(ws, 1, 1, 2, 2, U, 1, 1, 0, up2, C, 1, 1, 1, 2);
  EXPECT_NEAR(U(1, 1), -5.0, kTight);
  EXPECT_NEAR(C(1, 1), -5.0, kTight);
  EXPECT_NEAR(C(2, 1), 0.0, kTight);
  EXPECT_NEAR(C(1, 2), -0.6, kTight);
  EXPECT_NEAR(C(2, 2), -0.8, kTight);
}

TEST_F(HHTTest, DoesNothingOutsideItsGuardOrOnAZeroVector) {
  Array1<double> u = Vec({3, 4});
  Array1<double> c = Vec({1, 2});
  double up = 7.0;
  HHT(ws, 1, 2, 3, 2, u, 1, 0, 0, up, c, 1, 0, 0, 1);  // L1 = M + 1
  HHT(ws, 1, 0, 1, 2, u, 1, 0, 0, up, c, 1, 0, 0, 1);  // LPivot = 0
  EXPECT_EQ(u(1), 3.0);
  EXPECT_EQ(up, 7.0);
  EXPECT_EQ(c(1), 1.0);

  Array1<double> z = Vec({0, 0});
  HHT(ws, 1, 1, 2, 2, z, 1, 0, 0, up, c, 1, 0, 0, 1);
  EXPECT_EQ(z(1), 0.0);
  EXPECT_EQ(up, 7.0);
  EXPECT_EQ(c(1), 1.0);
  EXPECT_EQ(c(2), 2.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(HHTTest, ReportsAnIndexOutsideTheArrayWithoutFullStop) {
  Array1<double> u = Vec({3, 4});
  Array1<double> c = Vec({1, 2});
  double up = 0.0;
  HHT(ws, 1, 1, 2, 3, u, 1, 0, 0, up, c, 1, 0, 0, 1);  // u has two elements, M = 3
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine HHT");
  EXPECT_EQ(u(1), 3.0);
  EXPECT_EQ(c(1), 1.0);
}

// Several targets at once, a zero one among them: each is reflected on its
// own ((1, 0) -> (-0.6, -0.8), (3, 4) -> (-5, 0), (0, 1) -> (-0.8, 0.6)) and
// the zero one stays zero. A run of targets that leaves the array updates
// the ones inside it before the report.
TEST_F(HHTTest, ManyTargetsAndARunThatLeavesTheArray) {
  for (int ncv : {4, 5}) {
    Array2<double> A = Mat({{3, 1, 0, 3, 0}, {4, 0, 0, 4, 1}});
    double up = 0.0;
    HHT(ws, 1, 1, 2, 2, A, 1, 1, 1, up, A, 1, 2, 1, ncv);
    EXPECT_NEAR(A(1, 1), -5.0, kTight) << ncv;
    const double want[2][4] = {{-0.6, 0.0, -5.0, -0.8}, {-0.8, 0.0, 0.0, 0.6}};
    for (int i = 1; i <= 2; ++i)
      for (int j = 2; j <= 5; ++j) EXPECT_NEAR(A(i, j), want[i - 1][j - 2], kTight) << ncv << " " << i << j;
    EXPECT_EQ(A(1, 3), 0.0);
    EXPECT_EQ(A(2, 3), 0.0);
  }
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine HHT");
}

using HFTITest = NumericsTest;

struct HFTIWork {
  explicit HFTIWork(int n) : H(Bounds(1, n)), G(Bounds(1, n)), IP(Bounds(1, n)), RNorm(Bounds(1, 1)) {}
  Array1<double> H, G;
  Array1<int> IP;
  Array1<double> RNorm;
  int KRank = -5;
};

// Straight line through (1, 1), (2, 2), (3, 2): intercept 2/3, slope 1/2,
// residuals (-1/6, 1/3, -1/6). The longer second column is taken first, and
// the solution comes back in the original order.
TEST_F(HFTITest, FullRankOverdeterminedWithColumnExchange) {
  Array2<double> A = Mat({{1, 1}, {1, 2}, {1, 3}});
  Array1<double> b = Vec({1, 2, 2});
  HFTIWork w(2);
  HFTI(ws, A, 3, 2, b, 1e-10, w.KRank, w.RNorm, w.H, w.G, w.IP);
  EXPECT_EQ(w.KRank, 2);
  EXPECT_EQ(w.IP(1), 2);
  EXPECT_NEAR(b(1), 2.0 / 3.0, kTight);
  EXPECT_NEAR(b(2), 0.5, kTight);
  EXPECT_NEAR(w.RNorm(1), std::sqrt(1.0 / 6.0), kTight);
  EXPECT_EQ(Log(), "");
}

TEST_F(HFTITest, LargestColumnLastIsExchangedAndRestored) {
  Array2<double> A = Mat({{1, 0, 0}, {0, 2, 0}, {0, 0, 3}});
  Array1<double> b = Vec({1, 4, 9});
  HFTIWork w(3);
  HFTI(ws, A, 3, 3, b, 1e-10, w.KRank, w.RNorm, w.H, w.G, w.IP);
  EXPECT_EQ(w.KRank, 3);
  EXPECT_EQ(w.IP(1), 3);
  EXPECT_NEAR(b(1), 1.0, kTight);
  EXPECT_NEAR(b(2), 2.0, kTight);
  EXPECT_NEAR(b(3), 3.0, kTight);
  EXPECT_NEAR(w.RNorm(1), 0.0, kTight);
}

// Rank 2: every solution of A x = (1, 4, 7) is (1, 0, 0) + a (1, -2, 1); the
// shortest one is (5/6, 1/3, -1/6).
TEST_F(HFTITest, RankDeficientGivesTheMinimumLengthSolution) {
  Array2<double> A = Mat({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
  Array1<double> b = Vec({1, 4, 7});
  HFTIWork w(3);
  HFTI(ws, A, 3, 3, b, 1e-10, w.KRank, w.RNorm, w.H, w.G, w.IP);
  EXPECT_EQ(w.KRank, 2);
  EXPECT_NEAR(b(1), 5.0 / 6.0, 1e-12);
  EXPECT_NEAR(b(2), 1.0 / 3.0, 1e-12);
  EXPECT_NEAR(b(3), -1.0 / 6.0, 1e-12);
  EXPECT_NEAR(w.RNorm(1), 0.0, 1e-12);

  // Two equal columns: the weight is shared equally.
  Array2<double> E = Mat({{1, 1}, {1, 1}});
  Array1<double> e = Vec({2, 2});
  HFTIWork v(2);
  HFTI(ws, E, 2, 2, e, 1e-10, v.KRank, v.RNorm, v.H, v.G, v.IP);
  EXPECT_EQ(v.KRank, 1);
  EXPECT_NEAR(e(1), 1.0, kTight);
  EXPECT_NEAR(e(2), 1.0, kTight);
}

TEST_F(HFTITest, TauAboveEveryDiagonalGivesRankZero) {
  Array2<double> A = Mat({{1, 1}, {1, 2}, {1, 3}});
  Array1<double> b = Vec({1, 2, 2});
  HFTIWork w(2);
  HFTI(ws, A, 3, 2, b, 1e6, w.KRank, w.RNorm, w.H, w.G, w.IP);
  EXPECT_EQ(w.KRank, 0);
  EXPECT_EQ(b(1), 0.0);
  EXPECT_EQ(b(2), 0.0);
  EXPECT_NEAR(w.RNorm(1), 3.0, kTight);  // reflections keep the length of (1, 2, 2)
}

TEST_F(HFTITest, EmptyProblemLeavesTheRightHandSide) {
  Array2<double> A = Mat({{1}});
  Array1<double> b = Vec({5});
  HFTIWork w(1);
  w.RNorm(1) = 42.0;
  HFTI(ws, A, 0, 1, b, 1e-10, w.KRank, w.RNorm, w.H, w.G, w.IP);
  EXPECT_EQ(w.KRank, 0);
  EXPECT_EQ(b(1), 5.0);
  EXPECT_EQ(w.RNorm(1), 42.0);
}

using SolveTest = NumericsTest;

TEST_F(SolveTest, SquareOneByOneAndLeastSquares) {
  Array2<double> a1 = Mat({{4}});
  Array1<double> b1 = Vec({8});
  Solve(ws, 1, 1, a1, b1);
  EXPECT_EQ(b1(1), 2.0);

  // x = (1, -2, 3)
  Array2<double> a3 = Mat({{2, 1, 1}, {1, 3, 2}, {1, 0, 0}});
  Array1<double> b3 = Vec({3, 1, 1});
  Solve(ws, 3, 3, a3, b3);
  EXPECT_NEAR(b3(1), 1.0, kTight);
  EXPECT_NEAR(b3(2), -2.0, kTight);
  EXPECT_NEAR(b3(3), 3.0, kTight);

  Array2<double> a = Mat({{1, 1}, {1, 2}, {1, 3}});
  Array1<double> b = Vec({1, 2, 2});
  Solve(ws, 3, 2, a, b);
  EXPECT_NEAR(b(1), 2.0 / 3.0, kTight);
  EXPECT_NEAR(b(2), 0.5, kTight);
  EXPECT_EQ(Log(), "");
}

TEST_F(SolveTest, ZeroDiagonalIsReported) {
  Array2<double> a = Mat({{1, 0}, {0, 0}});
  Array1<double> b = Vec({1, 1});
  Solve(ws, 2, 2, a, b);
  EXPECT_EQ(Log(), "\r\nDivision by zero error in subroutine Solve.");
  EXPECT_EQ(b(2), 1.0);  // left as it was when the error struck

  // With error trapping off the error reaches the caller instead.
  ws.flags.TrapErrors = false;
  Array2<double> a2 = Mat({{1, 0}, {0, 0}});
  Array1<double> b2 = Vec({1, 1});
  EXPECT_THROW(Solve(ws, 2, 2, a2, b2), SysError);
}

}  // namespace
}  // namespace zelvane
