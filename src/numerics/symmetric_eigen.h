// Eigen-decomposition of small symmetric matrices, and a matrix without
// negative curvature (the eigenvalues taken by magnitude) that a Newton step
// may use in place of an indefinite one.
#pragma once

namespace zelvane {

inline constexpr int kMaxSymmetricOrder = 15;

// A small symmetric matrix of order n (at most kMaxSymmetricOrder), row by
// row in fixed storage: element (i, j), 0-based, at a[i * kMaxSymmetricOrder + j].
struct SmallSymmetric {
  int n = 0;
  double a[kMaxSymmetricOrder * kMaxSymmetricOrder] = {};
  double& at(int i, int j) { return a[i * kMaxSymmetricOrder + j]; }
  double at(int i, int j) const { return a[i * kMaxSymmetricOrder + j]; }
};

// Eigenvalues and eigenvectors of the symmetric matrix S by cyclic Jacobi
// rotations: on return `values`[k] is eigenvalue k and column k of `vectors`
// its unit eigenvector (S = V diag(values) V'). S is not changed.
void SymmetricEigen(const SmallSymmetric& S, double values[kMaxSymmetricOrder], SmallSymmetric& vectors);

// Where S has an eigenvalue below -tolerance times its largest eigenvalue
// magnitude, S is replaced by V |diag(values)| V' (every eigenvalue taken
// positive, the eigenvectors kept) and true is returned; otherwise S is left
// exactly as it was and false is returned. The reflection keeps the
// directions of zero curvature (a Gibbs energy's own amounts) and the size of
// every curvature, and turns a saddle point of the quadratic model into its
// minimum.
bool ReflectNegativeCurvature(SmallSymmetric& S, double tolerance);

}  // namespace zelvane
