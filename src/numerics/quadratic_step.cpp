#include "numerics/quadratic_step.h"

#include <cmath>

#include "numerics/least_squares.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void HSQP(Workspace& ws, Array2<double>& H, Array1<double>& G, Array2<double>& C, Array1<double>& D, int M,
          int N, double Eps, Array1<double>& Up, Array1<double>& HWork, Array1<double>& GWork,
          Array1<int>& IP, Array1<double>& RNorm, Array1<double>& X, int& KRank) {
  try {
    KRank = 0;
    RNorm(1) = -1.0;
    if (!(0 <= M && M <= N && N > 0)) return;

    // Pseudo-rank tolerance relative to the longest column of the Hessian.
    double hmax = 0.0;
    for (int i = 1; i <= N; ++i) {
      double sum = 0.0;
      for (int j = 1; j <= N; ++j) sum += H(j, i) * H(j, i);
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
          if (std::abs(C(i, j)) > CMax) CMax = std::abs(C(i, j));

      // The constrained components y of Q'x from L y = D.
      for (int i = 1; i <= M; ++i) {
        X(i) = D(i);
        for (int j = 1; j <= i - 1; ++j) X(i) = X(i) - C(i, j) * X(j);
        if (std::abs(C(i, i)) <= CMax * Eps) {  // row i depends on the rows before it
          RNorm(1) = -2.0;
          return;
        }
        X(i) = Div(X(i), C(i, i));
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
        G(i) = -G(i);
        for (int j = 1; j <= M; ++j) G(i) = G(i) - H(i, j) * X(j);
      }
      const int NR = N - M;
      for (int i = 1; i <= NR; ++i) {
        G(i) = G(M + i);
        for (int j = 1; j <= NR; ++j) H(i, j) = H(M + i, M + j);
      }
      HFTI(ws, H, NR, NR, G, Tau, KRank, RNorm, HWork, GWork, IP);
      for (int i = 1; i <= NR; ++i) X(M + i) = G(i);
    }

    // Back to the original variables: x = Q (y, z).
    for (int i = M; i >= 1; --i) HHT(ws, 2, i, i + 1, N, C, i, 1, 0, Up(i), X, 1, 0, 0, 1);
    for (int i = 1; i <= N; ++i) Finite(X(i));
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    // X is incomplete: never leave a residual length that would pass it as a solution.
    if (RNorm.InBounds(1) && RNorm(1) >= 0.0) RNorm(1) = -1.0;
    ws.sink.ErrorReport(SubroutineError(e, "HSQP"), false);
  }
}

}  // namespace zelvane
