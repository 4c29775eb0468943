#include "numerics/cholesky_eigen.h"

#include <cmath>

#include "numerics_fixture.h"

namespace zelvane {
namespace {

constexpr double kTight = 1e-13;

// Bound table with column 3 set per parameter (> 0 free).
Array2<double> BoundTable(std::initializer_list<double> col3) {
  Array2<double> b(Bounds(1, static_cast<int>(col3.size())), Bounds(1, 3));
  int i = 1;
  for (double v : col3) b(i++, 3) = v;
  return b;
}

TEST(Cholesky, OneByOne) {
  Array1<double> A = Vec({4});
  Array2<double> bounds = BoundTable({1});
  bool singular = true;
  CholeskiDecomp(A, bounds, 1, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(A(1), 2.0);
  Array1<double> b = Vec({8});
  CholeskiBack(A, b, bounds, 1);
  EXPECT_EQ(b(1), 2.0);
}

// [[4, 2, 2], [2, 5, 3], [2, 3, 6]] = L L' with L = [[2], [1, 2], [1, 1, 2]];
// the right-hand side (8, 10, 11) belongs to x = (1, 1, 1).
TEST(Cholesky, FactorAndSolveThreeByThree) {
  Array1<double> A = Vec({4, 2, 5, 2, 3, 6});
  Array2<double> bounds = BoundTable({1, 1, 1});
  bool singular = true;
  CholeskiDecomp(A, bounds, 3, singular);
  EXPECT_FALSE(singular);
  const double L[] = {2, 1, 2, 1, 1, 2};
  for (int k = 1; k <= 6; ++k) EXPECT_NEAR(A(k), L[k - 1], kTight) << k;
  Array1<double> b = Vec({8, 10, 11});
  CholeskiBack(A, b, bounds, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(b(i), 1.0, kTight) << i;
}

// Parameter 2 held at a bound: its column drops out and its component is 0;
// parameter 1 solves 4 x = 8 alone.
TEST(Cholesky, HeldParameterDropsOut) {
  Array1<double> A = Vec({4, 2, 5});
  Array2<double> bounds = BoundTable({1, 0});
  bool singular = true;
  CholeskiDecomp(A, bounds, 2, singular);
  EXPECT_FALSE(singular);
  EXPECT_EQ(A(1), 2.0);
  EXPECT_EQ(A(2), 1.0);
  EXPECT_EQ(A(3), 0.0);
  Array1<double> b = Vec({8, 3});
  CholeskiBack(A, b, bounds, 2);
  EXPECT_EQ(b(1), 2.0);
  EXPECT_EQ(b(2), 0.0);

  // A held parameter with a negative pivot is no singularity.
  Array1<double> C = Vec({4, 2, -5});
  CholeskiDecomp(C, bounds, 2, singular);
  EXPECT_FALSE(singular);
}

TEST(Cholesky, NonPositivePivotOfAFreeParameterIsSingular) {
  // [[1, 2], [2, 1]]: the second pivot is 1 - 4 = -3; the factorisation
  // stops there with column 2 updated but not scaled.
  Array1<double> A = Vec({1, 2, 1});
  Array2<double> bounds = BoundTable({1, 1});
  bool singular = false;
  CholeskiDecomp(A, bounds, 2, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(A(1), 1.0);
  EXPECT_EQ(A(2), 2.0);
  EXPECT_EQ(A(3), -3.0);

  Array1<double> Z = Vec({0, 1, 1});
  singular = false;
  CholeskiDecomp(Z, bounds, 2, singular);
  EXPECT_TRUE(singular);
  EXPECT_EQ(Z(2), 1.0);  // nothing after the zero pivot was touched
}

using RQ = NumericsTest;

Array2<double> Identity(int n) {
  Array2<double> a(Bounds(1, n), Bounds(1, n));
  for (int i = 1; i <= n; ++i) a(i, i) = 1.0;
  return a;
}

TEST_F(RQ, SmallestEigenpairOfADiagonalMatrix) {
  Array2<double> A = Mat({{3, 0}, {0, 1}});
  Array2<double> B = Identity(2);
  Array1<double> X = Vec({1, 1});
  double rq = 0.0;
  int limit = 16;
  RQMinimization(ws, X, A, B, rq, 2, limit);
  EXPECT_NEAR(rq, 1.0, 1e-12);
  EXPECT_NEAR(X(1), 0.0, 1e-7);
  EXPECT_NEAR(std::abs(X(2)), 1.0, 1e-12);
  EXPECT_GT(limit, 0);
  EXPECT_LE(limit, 16);
  EXPECT_EQ(Log(), "");
}

// [[2, 1], [1, 2]] has eigenvalues 1 and 3; the eigenvector of 1 is (1, -1)/sqrt 2.
TEST_F(RQ, SymmetricMatrixFromAGeneralStart) {
  Array2<double> A = Mat({{2, 1}, {1, 2}});
  Array2<double> B = Identity(2);
  Array1<double> X = Vec({1, 0.2});
  double rq = 0.0;
  int limit = 16;
  RQMinimization(ws, X, A, B, rq, 2, limit);
  EXPECT_NEAR(rq, 1.0, 1e-12);
  EXPECT_NEAR(std::abs(X(1)), std::sqrt(0.5), 1e-7);
  EXPECT_NEAR(X(1) + X(2), 0.0, 1e-7);
}

TEST_F(RQ, ZeroStartVectorFailsAtOnce) {
  Array2<double> A = Mat({{3, 0}, {0, 1}});
  Array2<double> B = Identity(2);
  Array1<double> X = Vec({0, 0});
  double rq = 5.0;
  int limit = 16;
  RQMinimization(ws, X, A, B, rq, 2, limit);
  EXPECT_EQ(limit, -1);
  EXPECT_EQ(rq, 5.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(RQ, ExactEigenvectorConvergesInOnePass) {
  Array2<double> A = Mat({{3, 0}, {0, 1}});
  Array2<double> B = Identity(2);
  Array1<double> X = Vec({0, 2});
  double rq = 0.0;
  int limit = 16;
  RQMinimization(ws, X, A, B, rq, 2, limit);
  EXPECT_EQ(limit, 1);
  EXPECT_EQ(rq, 1.0);
  EXPECT_EQ(X(1), 0.0);
  EXPECT_EQ(X(2), 1.0);
}

// Eigenvalues spread geometrically from 1 to 1e8 in 10 dimensions: the
// quotient creeps down slowly, and the search fails once a pass would start
// after more than 250 product pairs.
TEST_F(RQ, MoreThanTwoHundredFiftyProductPairsFail) {
  const int n = 10;
  Array2<double> A(Bounds(1, n), Bounds(1, n));
  for (int i = 1; i <= n; ++i) A(i, i) = std::pow(1e8, (i - 1) / 9.0);
  Array2<double> B = Identity(n);

  Array1<double> X(Bounds(1, n));
  X.Fill(1.0);
  double rq = 0.0;
  int limit = 4 * n * n;  // 400
  RQMinimization(ws, X, A, B, rq, n, limit);
  EXPECT_EQ(limit, -1);
  double norm = 0.0;
  for (int i = 1; i <= n; ++i) norm += X(i) * X(i);
  EXPECT_NEAR(norm, 1.0, 1e-14);  // normalised by the last whole pass

  // With a limit below 250 the same search overruns its own limit instead,
  // in the middle of a pass of up to n + 1 product pairs.
  X.Fill(1.0);
  limit = 200;
  RQMinimization(ws, X, A, B, rq, n, limit);
  EXPECT_LT(limit, -200);
  EXPECT_GE(limit, -200 - (n + 1));
  EXPECT_EQ(Log(), "");
}

}  // namespace
}  // namespace zelvane
