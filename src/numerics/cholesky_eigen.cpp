/*
 * Solves dense symmetric problems in two independent ways. One pair of functions factors a packed
 * matrix in place and then solves for a right-hand side, so the solve needs the finished factor
 * (Singular false) and the same Bounds column. The other function works on full matrices and
 * repeats passes of conjugate-gradient steps, restarting each pass from freshly computed products.
 */
#include "numerics/cholesky_eigen.h"

#include <cmath>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void CholeskiDecomp(Array1<double>& A, Array2<double>& Bounds, int N, bool& Singular) {
  Singular = false;
  if (N < 1) return;
  for (int j = 1; j <= N; ++j) {
    const int q = j * (j + 1) / 2;  // the diagonal (j, j)
    if (j > 1) {
      for (int i = j; i <= N; ++i) {
        const int m = i * (i - 1) / 2 + j;
        double s = A(m);
        // Stepping back k from m and q walks rows i and j in parallel: for i = 4, j = 3 (m = 9, q
        // = 6), k = 1 pairs (4, 2) with (3, 2).
        for (int k = 1; k <= j - 1; ++k) s = s - A(m - k) * A(q - k);
        A(m) = s;
      }
    }
    double s;
    if (Bounds(j, 3) > 0.0) {
      if (A(q) <= 0.0) {
        Singular = true;
        return;
      }
      s = Div(1.0, Sqrt(A(q)));
    } else {  // held at a bound: the column drops out
      s = 0.0;
      A(q) = 0.0;
    }
    // Starting at the diagonal turns the pivot into its own root: a pivot of 4 gives s = 0.5 and
    // leaves 2.
    for (int i = j; i <= N; ++i) {
      const int m = i * (i - 1) / 2 + j;
      A(m) = s * A(m);
    }
  }
}

void CholeskiBack(Array1<double>& A, Array1<double>& B, Array2<double>& Bounds, int N) {
  if (N < 1) return;
  auto free = [&](int i) { return Bounds(i, 3) > 0.0; };
  // Forward: L y = B.
  B(1) = free(1) ? Div(B(1), A(1)) : 0.0;
  if (N >= 2) {
    int q = 1;
    for (int i = 2; i <= N; ++i) {
      for (int j = 1; j <= i - 1; ++j) {
        // q runs through the packed rows without a break; for i = 3 it takes 4 and 5, then the
        // diagonal at 6.
        ++q;
        B(i) = B(i) - A(q) * B(j);
      }
      ++q;
      B(i) = free(i) ? Div(B(i), A(q)) : 0.0;
    }
  }
  // Backward: L' x = y.
  B(N) = free(N) ? Div(B(N), A(N * (N + 1) / 2)) : 0.0;
  if (N >= 2) {
    for (int i = N; i >= 2; --i) {
      // This is also the diagonal of row i - 1: for i = 4, q = 6 is (3, 3) and row 4 starts at 7.
      const int q = i * (i - 1) / 2;
      // B(i) is final here, so its share leaves every earlier equation at once; a held i
      // contributes nothing because its B(i) is 0.
      for (int j = 1; j <= i - 1; ++j) B(j) = B(j) - A(q + j) * B(i);
      B(i - 1) = free(i - 1) ? Div(B(i - 1), A(q)) : 0.0;
    }
  }
  for (int i = 1; i <= N; ++i) Finite(B(i));
}

void RQMinimization(Workspace& ws, Array1<double>& X, Array2<double>& A, Array2<double>& B, double& RQ, int N,
                    int& Limit) {
  try {
    Array1<double> g(Bounds(1, N)), t(Bounds(1, N));
    Array1<double> Ax(Bounds(1, N)), Bx(Bounds(1, N)), At(Bounds(1, N)), Bt(Bounds(1, N));
    const double eps = ws.program.MachEps;
    const long nn = static_cast<long>(N) * N;
    // N = 181 gives 32761 and passes; N = 182 gives 33124 and raises.
    if (nn > 32767) ThrowSysError(SysErrorKind::Overflow);  // a 16-bit count
    const double tol = static_cast<double>(nn) * (eps * eps);

    // y = A v and z = B' v (the same as B v for the symmetric B passed).
    auto products = [&](Array1<double>& v, Array1<double>& y, Array1<double>& z) {
      for (int i = 1; i <= N; ++i) {
        double sa = 0.0, sb = 0.0;
        for (int j = 1; j <= N; ++j) {
          sa += A(i, j) * v(j);
          sb += B(j, i) * v(j);
        }
        y(i) = sa;
        z(i) = sb;
      }
    };
    auto dot = [&](Array1<double>& a, Array1<double>& b) {
      double s = 0.0;
      for (int i = 1; i <= N; ++i) s += a(i) * b(i);
      return s;
    };

    const int itlimit = Limit;
    Limit = 0;
    // Higher than any quotient expected, so that the first pass is not taken for a converged one.
    double pa = 1e34;
    bool conv = false;
    while (Limit < itlimit && !conv) {
      products(X, Ax, Bx);
      ++Limit;
      if (Limit > 250) {
        Limit = -1;
        return;
      }
      double xax = dot(X, Ax);
      double xbx = dot(X, Bx);
      if (xbx < tol) {
        Limit = -1;
        return;
      }
      RQ = Div(xax, xbx);
      if (RQ >= pa) {
        conv = true;
      } else {
        pa = RQ;
        for (int i = 1; i <= N; ++i) g(i) = Div(2.0 * (Ax(i) - RQ * Bx(i)), xbx);
        double gg = dot(g, g);
        if (gg <= tol) {
          conv = true;
        } else {
          for (int i = 1; i <= N; ++i) t(i) = -g(i);
          int itn = 0;
          int count = 0;
          do {
            ++itn;
            products(t, At, Bt);
            ++Limit;
            const double xat = dot(X, At);
            const double tat = dot(t, At);
            double xbt = dot(X, Bt);
            const double tbt = dot(t, Bt);
            // The minimum of the quotient along t is a root of u h^2 + v h + w.
            const double u = tat * xbt - xat * tbt;
            // u, v and w come from setting the derivative of the quotient at X + h t to zero; the
            // cubic terms cancel.
            const double v = tat * xbx - xax * tbt;
            const double w = xat * xbx - xax * xbt;
            double d = v * v - 4.0 * u * w;
            if (std::abs(d) < eps) {
              Limit = -1;
              return;
            }
            d = Sqrt(d);
            // Both forms give the same root, and the first avoids cancellation when v is positive:
            // u = 1, v = 3, w = 2 gives d = 1 and h = -1 either way.
            const double h = v > eps ? Div(-2.0 * w, v + d) : Div(0.5 * (d - v), u);

            count = 0;
            xax = 0.0;
            xbx = 0.0;
            for (int i = 1; i <= N; ++i) {
              // The products follow X by the same step, which saves a matrix product; the next
              // pass recomputes them.
              Ax(i) = Ax(i) + h * At(i);
              Bx(i) = Bx(i) + h * Bt(i);
              const double old = X(i);
              X(i) = old + h * t(i);
              if ((old + 10.0) - (X(i) + 10.0) <= eps) ++count;
              xax = xax + X(i) * Ax(i);
              xbx = xbx + X(i) * Bx(i);
            }
            if (xbx <= tol) {
              Limit = -1;
              return;
            }
            const double pn = Div(xax, xbx);
            if (count >= N || pn >= RQ) {  // no progress along t
              // The first direction is steepest descent, so failure there means convergence; a
              // later failure only ends this pass.
              if (itn == 1) conv = true;
              itn = N + 1;
            } else {
              RQ = pn;
              for (int i = 1; i <= N; ++i) g(i) = Div(2.0 * (Ax(i) - pn * Bx(i)), xbx);
              gg = dot(g, g);
              if (gg > tol) {  // next conjugate direction
                // X has moved since xbt was last formed, and beta needs the value at the new
                // point.
                xbt = dot(X, Bt);
                double tabt = 0.0;
                double beta = 0.0;
                for (int i = 1; i <= N; ++i) {
                  const double wi = At(i) - pn * Bt(i);
                  tabt = tabt + t(i) * wi;
                  beta = beta + g(i) * (wi - g(i) * xbt);
                }
                beta = Div(beta, tabt);
                for (int i = 1; i <= N; ++i) t(i) = beta * t(i) - g(i);
              }
            }
          } while (itn < N && count != N && gg > tol && !conv);
        }
      }
      // Scaling X leaves the quotient unchanged, so pa stays comparable between passes.
      const double norm = Sqrt(dot(X, X));
      for (int i = 1; i <= N; ++i) X(i) = Div(X(i), norm);
    }
    // Only the outer loop tests the limit, so a pass may overrun it: with a limit of 10 and 12
    // pairs used, Limit returns -12.
    if (Limit > itlimit) Limit = -Limit;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "RQMinimization"), false);
  }
}

}  // namespace zelvane
