/*
 * Solves a tridiagonal system in linear time by forward elimination and back substitution, within
 * vectors that Resize gives one common length.
 */
#include "transport/tridiagonal.h"

#include "state/sys_error.h"

namespace zelvane {

void TridiagonalSystem::Resize(int n) {
  const auto size = static_cast<std::size_t>(n > 0 ? n : 0);
  lower.resize(size);
  diag.resize(size);
  upper.resize(size);
  rhs.resize(size);
  p.resize(size);
  d.resize(size);
  x.resize(size);
}

void SolveTridiagonal(TridiagonalSystem& s) {
  const int n = s.Size();
  if (n == 0) return;
  double* p = s.p.data();
  double* d = s.d.data();
  double* x = s.x.data();
  const double* lo = s.lower.data();
  const double* di = s.diag.data();
  const double* up = s.upper.data();
  const double* r = s.rhs.data();
  p[0] = di[0];
  d[0] = Div(r[0], p[0]);
  for (int k = 1; k < n; ++k) {
    p[k] = Finite(di[k] - Div(lo[k] * up[k - 1], p[k - 1]));
    d[k] = Div(r[k] - lo[k] * d[k - 1], p[k]);
  }
  x[n - 1] = d[n - 1];
  // The forward pass leaves upper undivided, so the pivot is divided out here; running downwards
  // means x[k + 1] is already final.
  for (int k = n - 2; k >= 0; --k) x[k] = Finite(d[k] - Div(up[k] * x[k + 1], p[k]));
}

}  // namespace zelvane
