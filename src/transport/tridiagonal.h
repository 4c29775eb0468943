// One tridiagonal solver for the implicit steps of the column: both
// diffusions and the compaction velocities.
//
// A system of n rows is held 0-based: row k reads
//   lower[k] x[k-1] + diag[k] x[k] + upper[k] x[k+1] = rhs[k],
// lower[0] and upper[n-1] unused. The caller fills the rows exactly as its
// scheme writes them (an end row may be an eliminated or mirrored form); the
// solver adds nothing of its own.
#pragma once

#include <vector>

namespace zelvane {

struct TridiagonalSystem {
  std::vector<double> lower, diag, upper, rhs;
  std::vector<double> p, d;  // pivots and reduced right-hand sides of the last solve
  std::vector<double> x;     // the solution of the last solve

  // Sizes every row vector for n rows (reusing the storage); contents are
  // left to the caller, which sets every row it uses.
  void Resize(int n);
  int Size() const { return static_cast<int>(diag.size()); }
};

// Thomas algorithm, the forward pass
//   p[0] = diag[0],  d[0] = rhs[0] / p[0],
//   p[k] = diag[k] - lower[k] upper[k-1] / p[k-1],  d[k] = (rhs[k] - lower[k] d[k-1]) / p[k],
// and the backward pass x[n-1] = d[n-1], x[k] = d[k] - upper[k] x[k+1] / p[k],
// into s.x. A zero pivot or a result that is not finite raises SysError
// ("Division by zero", "Overflow") before anything of x is used.
void SolveTridiagonal(TridiagonalSystem& s);

}  // namespace zelvane
