#include "numerics/quadratic_step.h"

#include <cmath>

#include "numerics/array_views.h"
#include "numerics/least_squares.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

using views::CheckedMatrix;
using views::CheckedVector;
using views::DirectMatrix;
using views::DirectVector;
using views::Holds;

// The step itself, on the views h, g, c, d, x of H, G, C, D, X; the
// reflections and the reduced least-squares problem work on the arrays.
template <class Matrix, class Vector>
void Step(Workspace& ws, Array2<double>& H, Array1<double>& G, Array2<double>& C, int M, int N, double Eps,
          Array1<double>& Up, Array1<double>& HWork, Array1<double>& GWork, Array1<int>& IP,
          Array1<double>& RNorm, Array1<double>& X, int& KRank, Matrix h, Vector g, Matrix c, Vector d,
          Vector x) {
  // Pseudo-rank tolerance relative to the longest column of the Hessian.
  double hmax = 0.0;
  for (int i = 1; i <= N; ++i) {
    double sum = 0.0;
    for (int j = 1; j <= N; ++j) sum += h(j, i) * h(j, i);
    if (sum > hmax) hmax = sum;
  }
  const double Tau = Eps * Sqrt(hmax);

  bool constraintsFixX = false;
  if (M > 0) {
    // C Q = [L 0] with Q the product of the reflections of the rows of C.
    for (int i = 1; i <= M; ++i) HHT(ws, 1, i, i + 1, N, C, i, 1, 0, Up(i), C, i + 1, 1, 0, M - i);

    double CMax = 0.0;
    for (int j = 1; j <= M; ++j)
      for (int i = j; i <= M; ++i)
        if (std::abs(c(i, j)) > CMax) CMax = std::abs(c(i, j));

    // The constrained components y of Q'x from L y = D.
    for (int i = 1; i <= M; ++i) {
      x(i) = d(i);
      for (int j = 1; j <= i - 1; ++j) x(i) = x(i) - c(i, j) * x(j);
      if (std::abs(c(i, i)) <= CMax * Eps) {  // row i depends on the rows before it
        RNorm(1) = -2.0;
        return;
      }
      x(i) = Div(x(i), c(i, i));
    }

    if (M == N) {
      RNorm(1) = 0.0;
      constraintsFixX = true;
    } else {
      // Q'HQ (the rows the reduced problem needs) and Q'G.
      for (int i = 1; i <= M; ++i) HHT(ws, 2, i, i + 1, N, C, i, 1, 0, Up(i), H, 1, 1, 1, N);
      for (int i = 1; i <= M; ++i) HHT(ws, 2, i, i + 1, N, C, i, 1, 0, Up(i), H, M + 1, 1, 0, N - M);
      for (int i = 1; i <= M; ++i) HHT(ws, 2, i, i + 1, N, C, i, 1, 0, Up(i), G, 1, 0, 0, 1);
    }
  }

  if (!constraintsFixX) {
    // The reduced problem: H22 z = -(G2 + H21 y), as least squares.
    for (int i = M + 1; i <= N; ++i) {
      g(i) = -g(i);
      for (int j = 1; j <= M; ++j) g(i) = g(i) - h(i, j) * x(j);
    }
    const int NR = N - M;
    for (int i = 1; i <= NR; ++i) {
      g(i) = g(M + i);
      for (int j = 1; j <= NR; ++j) h(i, j) = h(M + i, M + j);
    }
    HFTI(ws, H, NR, NR, G, Tau, KRank, RNorm, HWork, GWork, IP);
    for (int i = 1; i <= NR; ++i) x(M + i) = g(i);
  }

  // Back to the original variables: x = Q (y, z).
  for (int i = M; i >= 1; --i) HHT(ws, 2, i, i + 1, N, C, i, 1, 0, Up(i), X, 1, 0, 0, 1);
  for (int i = 1; i <= N; ++i) Finite(x(i));
}

}  // namespace

void HSQP(Workspace& ws, Array2<double>& H, Array1<double>& G, Array2<double>& C, Array1<double>& D, int M,
          int N, double Eps, Array1<double>& Up, Array1<double>& HWork, Array1<double>& GWork,
          Array1<int>& IP, Array1<double>& RNorm, Array1<double>& X, int& KRank) {
  try {
    KRank = 0;
    RNorm(1) = -1.0;
    if (!(0 <= M && M <= N && N > 0)) return;

    // Arrays that hold every index of the step are read directly.
    if (Holds(H, N, N) && Holds(G, N) && Holds(X, N) && (M == 0 || (Holds(C, M, M) && Holds(D, M)))) {
      const DirectMatrix<double> c(M > 0 ? C : H);  // C and D are not used when M = 0
      const DirectVector<double> d(M > 0 ? D : G);
      Step(ws, H, G, C, M, N, Eps, Up, HWork, GWork, IP, RNorm, X, KRank, DirectMatrix<double>(H),
           DirectVector<double>(G), c, d, DirectVector<double>(X));
    } else {
      Step(ws, H, G, C, M, N, Eps, Up, HWork, GWork, IP, RNorm, X, KRank, CheckedMatrix<double>{H},
           CheckedVector<double>{G}, CheckedMatrix<double>{C}, CheckedVector<double>{D},
           CheckedVector<double>{X});
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    // X is incomplete: never leave a residual length that would pass it as a solution.
    if (RNorm.InBounds(1) && RNorm(1) >= 0.0) RNorm(1) = -1.0;
    ws.sink.ErrorReport(SubroutineError(e, "HSQP"), false);
  }
}

}  // namespace zelvane
