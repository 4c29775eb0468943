#include "numerics/symmetric_eigen.h"

#include <algorithm>
#include <cmath>

namespace zelvane {

void SymmetricEigen(const SmallSymmetric& S, double values[kMaxSymmetricOrder], SmallSymmetric& vectors) {
  const int n = S.n;
  SmallSymmetric A = S;
  vectors = SmallSymmetric{};
  vectors.n = n;
  for (int i = 0; i < n; ++i) vectors.at(i, i) = 1.0;

  double scale = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) scale = std::max(scale, std::abs(A.at(i, j)));
  constexpr int kSweeps = 60;
  for (int sweep = 0; sweep < kSweeps && scale > 0.0; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off = std::max(off, std::abs(A.at(p, q)));
    if (off <= 1e-15 * scale) break;
    for (int p = 0; p < n; ++p) {
      for (int q = p + 1; q < n; ++q) {
        const double apq = A.at(p, q);
        if (apq == 0.0) continue;
        // The rotation that zeroes (p, q): t = tan of its angle, the smaller
        // root of t^2 + 2 theta t - 1 = 0.
        const double theta = (A.at(q, q) - A.at(p, p)) / (2.0 * apq);
        const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = A.at(k, p), akq = A.at(k, q);
          A.at(k, p) = c * akp - s * akq;
          A.at(k, q) = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = A.at(p, k), aqk = A.at(q, k);
          A.at(p, k) = c * apk - s * aqk;
          A.at(q, k) = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = vectors.at(k, p), vkq = vectors.at(k, q);
          vectors.at(k, p) = c * vkp - s * vkq;
          vectors.at(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  for (int i = 0; i < n; ++i) values[i] = A.at(i, i);
}

namespace {

// Whether S + shift I has a Cholesky factor, that is, whether every
// eigenvalue of the symmetric S exceeds -shift (S is not changed).
bool PositiveDefiniteWithShift(const SmallSymmetric& S, double shift) {
  const int n = S.n;
  SmallSymmetric L;
  for (int j = 0; j < n; ++j) {
    double d = S.at(j, j) + shift;
    for (int k = 0; k < j; ++k) d -= L.at(j, k) * L.at(j, k);
    if (!(d > 0.0)) return false;
    L.at(j, j) = std::sqrt(d);
    for (int i = j + 1; i < n; ++i) {
      double v = S.at(i, j);
      for (int k = 0; k < j; ++k) v -= L.at(i, k) * L.at(j, k);
      L.at(i, j) = v / L.at(j, j);
    }
  }
  return true;
}

}  // namespace

bool ReflectNegativeCurvature(SmallSymmetric& S, double tolerance) {
  const int n = S.n;
  if (n < 1) return false;
  SmallSymmetric sym = S;
  double largestDiagonal = 0.0;
  for (int i = 0; i < n; ++i) {
    largestDiagonal = std::max(largestDiagonal, std::abs(S.at(i, i)));
    for (int j = 0; j < i; ++j) sym.at(i, j) = sym.at(j, i) = 0.5 * (S.at(i, j) + S.at(j, i));
  }
  // The common case, told cheaply: the largest eigenvalue is at least the
  // largest diagonal entry, so a factor of sym + tolerance * that entry
  // shows that no eigenvalue lies below -tolerance times the largest.
  if (PositiveDefiniteWithShift(sym, tolerance * largestDiagonal)) return false;
  double values[kMaxSymmetricOrder];
  SmallSymmetric V;
  SymmetricEigen(sym, values, V);
  double largest = 0.0;
  for (int k = 0; k < n; ++k) largest = std::max(largest, std::abs(values[k]));
  bool negative = false;
  for (int k = 0; k < n; ++k) negative = negative || values[k] < -tolerance * largest;
  if (!negative) return false;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double h = 0.0;
      for (int k = 0; k < n; ++k) h += V.at(i, k) * std::abs(values[k]) * V.at(j, k);
      S.at(i, j) = h;
    }
  return true;
}

}  // namespace zelvane
