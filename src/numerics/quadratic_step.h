// The equality-constrained quadratic step of the Gibbs minimiser.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Minimises G'x + x'Hx/2 subject to C x = D (M constraints, N variables) by
// the null-space method: the constraints are triangularised by reflections
// from the right, their part of x follows by forward substitution, and the
// free part minimises the reduced quadratic as a least-squares problem of
// pseudo-rank KRank. Eps is the relative tolerance of the dependency test and
// of the pseudo-rank.
//
// H(1..N, 1..N) and G(1..N) are destroyed; C(1..M, 1..N) holds the factor
// and the reflection vectors on return. Up(1..M), HWork, GWork and IP (at
// least N - M) are work arrays. RNorm(1) on return:
//   -1  invalid sizes (not 0 <= M <= N, or N <= 0), or a run-time error;
//   -2  a constraint row depends on the rows before it;
//    0  M = N: the constraints alone fix X;
//   >= 0 otherwise the residual length of the reduced problem.
// X is usable only when RNorm(1) >= 0.
void HSQP(Workspace& ws, Array2<double>& H, Array1<double>& G, Array2<double>& C, Array1<double>& D, int M,
          int N, double Eps, Array1<double>& Up, Array1<double>& HWork, Array1<double>& GWork,
          Array1<int>& IP, Array1<double>& RNorm, Array1<double>& X, int& KRank);

}  // namespace zelvane
