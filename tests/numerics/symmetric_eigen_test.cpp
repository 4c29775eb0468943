#include "numerics/symmetric_eigen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace zelvane {
namespace {

// Q diag(d) Q' for the orthogonal Q of the plane rotations below, built by
// hand: Q = [[2, 1, 2], [1, 2, -2], [2, -2, -1]] / 3 (columns orthonormal).
SmallSymmetric FromEigen(std::initializer_list<double> d) {
  const double Q[3][3] = {{2.0 / 3, 1.0 / 3, 2.0 / 3}, {1.0 / 3, 2.0 / 3, -2.0 / 3}, {2.0 / 3, -2.0 / 3, -1.0 / 3}};
  const double* e = d.begin();
  SmallSymmetric S;
  S.n = 3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) S.at(i, j) += Q[i][k] * e[k] * Q[j][k];
  return S;
}

// A matrix with negative curvature keeps its eigenvectors and takes each
// eigenvalue by its magnitude: eigenvalues (5, 0, -2) become (5, 0, 2). The
// direction of zero curvature (the second column of Q) stays a null vector.
TEST(SymmetricEigen, NegativeCurvatureIsReflected) {
  SmallSymmetric S = FromEigen({5.0, 0.0, -2.0});
  ASSERT_TRUE(ReflectNegativeCurvature(S, 1e-3));
  const SmallSymmetric expected = FromEigen({5.0, 0.0, 2.0});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(S.at(i, j), expected.at(i, j), 1e-12) << i << j;
  const double null[3] = {1.0 / 3, 2.0 / 3, -2.0 / 3};
  for (int i = 0; i < 3; ++i) {
    double r = 0.0;
    for (int j = 0; j < 3; ++j) r += S.at(i, j) * null[j];
    EXPECT_NEAR(r, 0.0, 1e-12);
  }
}

// Without negative curvature beyond the tolerance the matrix stays exactly
// as it was: positive definite, positive semi-definite, and a negative
// eigenvalue of a ten-thousandth of the largest (the scatter of a matrix of
// differences) under a tolerance of a thousandth.
TEST(SymmetricEigen, CurvatureWithinTheToleranceIsLeftAlone) {
  for (const SmallSymmetric& before :
       {FromEigen({3.0, 2.0, 1.0}), FromEigen({3.0, 0.0, 1.0}), FromEigen({3.0, -3e-4, 1.0})}) {
    SmallSymmetric S = before;
    EXPECT_FALSE(ReflectNegativeCurvature(S, 1e-3));
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_EQ(S.at(i, j), before.at(i, j));
  }
}

// The decomposition itself: eigenvalues of a 3 x 3 with a known spectrum,
// and unit eigenvectors that satisfy S v = lambda v.
TEST(SymmetricEigen, FindsTheSpectrum) {
  const SmallSymmetric S = FromEigen({7.0, -1.5, 0.25});
  double values[kMaxSymmetricOrder];
  SmallSymmetric V;
  SymmetricEigen(S, values, V);
  double sorted[3] = {values[0], values[1], values[2]};
  std::sort(sorted, sorted + 3);
  EXPECT_NEAR(sorted[0], -1.5, 1e-12);
  EXPECT_NEAR(sorted[1], 0.25, 1e-12);
  EXPECT_NEAR(sorted[2], 7.0, 1e-12);
  for (int k = 0; k < 3; ++k) {
    double norm = 0.0;
    for (int i = 0; i < 3; ++i) {
      double Sv = 0.0;
      for (int j = 0; j < 3; ++j) Sv += S.at(i, j) * V.at(j, k);
      EXPECT_NEAR(Sv, values[k] * V.at(i, k), 1e-12);
      norm += V.at(i, k) * V.at(i, k);
    }
    EXPECT_NEAR(norm, 1.0, 1e-12);
  }
}

}  // namespace
}  // namespace zelvane
