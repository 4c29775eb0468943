#include "numerics/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

// A vector laid along a row or a column of an array, seen from its element
// `first` on: element i (i >= first) is p[(i - first) * step].
struct Vec {
  double* p = nullptr;
  std::ptrdiff_t step = 0;
  int first = 1;
  double& operator()(int i) const { return p[(i - first) * step]; }
};

// Element i of the vector that starts at (r0, c0) of a matrix and runs down
// (dir = 1) or along (dir = 0), for the elements first..last. Both ends are
// checked, so every element between them lies inside the array.
Vec MatrixVec(Array2<double>& a, int r0, int c0, int dir, int first, int last) {
  auto row = [&](int i) { return r0 + (i - 1) * dir; };
  auto col = [&](int i) { return c0 + (i - 1) * (1 - dir); };
  if (!a.InBounds(row(first), col(first)) || !a.InBounds(row(last), col(last)))
    ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  Vec v;
  v.p = &a(row(first), col(first));
  v.step = static_cast<std::ptrdiff_t>(dir) * a.Extent(2) + (1 - dir);
  v.first = first;
  return v;
}

// A one-dimensional array is the vector itself; it has no row or column.
Vec ArrayVec(Array1<double>& a, int col, int first, int last) {
  if (col != 0 || !a.InBounds(first) || !a.InBounds(last)) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  Vec v;
  v.p = &a(first);
  v.step = 1;
  v.first = first;
  return v;
}

Vec PivotVec(Array2<double>& u, int row, int col, int dir, int first, int last) {
  return MatrixVec(u, row, col, dir, first, last);
}
Vec PivotVec(Array1<double>& u, int, int col, int, int first, int last) {
  return ArrayVec(u, col, first, last);
}

// Target vector k (0-based).
Vec TargetVec(Array2<double>& c, int row, int col, int dir, int k, int first, int last) {
  return MatrixVec(c, row + k * (1 - dir), col + k * dir, dir, first, last);
}
Vec TargetVec(Array1<double>& c, int, int col, int, int, int first, int last) {
  return ArrayVec(c, col, first, last);
}

// Work copies of the pivot vector live on the stack up to this length.
constexpr int kLocalPivot = 128;

template <class UArray, class CArray>
void HHTImpl(Workspace& ws, int Mode, int LPivot, int L1, int M, UArray& U, int URow, int UCol, int UDir,
             double& Up, CArray& C, int CRow, int CCol, int CDir, int NCV) {
  try {
    if (!(0 < LPivot && LPivot < L1 && L1 <= M)) return;

    // The pivot vector is read before anything changes, so that a target
    // laid over it in the same array sees the reflection as it was built.
    Vec uu = PivotVec(U, URow, UCol, UDir, LPivot, M);
    double local[kLocalPivot];
    std::vector<double> heap;
    double* w = local;
    if (M - LPivot + 1 > kLocalPivot) {
      heap.resize(static_cast<std::size_t>(M - LPivot + 1));
      w = heap.data();
    }
    auto u = [w, LPivot](int i) -> double& { return w[i - LPivot]; };
    u(LPivot) = uu(LPivot);
    for (int i = L1; i <= M; ++i) u(i) = uu(i);

    if (Mode == 1) {  // build the reflection
      double cl = std::abs(u(LPivot));
      for (int j = L1; j <= M; ++j) {
        const double a = std::abs(u(j));
        if (a > cl) cl = a;
      }
      if (cl <= 0.0) return;
      double sm = (u(LPivot) / cl) * (u(LPivot) / cl);
      for (int j = L1; j <= M; ++j) sm += (u(j) / cl) * (u(j) / cl);
      cl = cl * std::sqrt(sm);
      if (u(LPivot) > 0.0) cl = -cl;
      Up = u(LPivot) - cl;
      u(LPivot) = cl;
      uu(LPivot) = cl;
    } else if (u(LPivot) == 0.0) {
      return;
    }

    // Apply I + u u' / b to every target vector.
    if (NCV <= 0) return;
    double b = Up * u(LPivot);
    if (b >= 0.0) return;
    b = Div(1.0, b);
    for (int k = 0; k < NCV; ++k) {
      Vec cv = TargetVec(C, CRow, CCol, CDir, k, LPivot, M);
      double sm = cv(LPivot) * Up;
      for (int i = L1; i <= M; ++i) sm += cv(i) * u(i);
      if (sm != 0.0) {
        sm = sm * b;
        cv(LPivot) = cv(LPivot) + sm * Up;
        for (int i = L1; i <= M; ++i) cv(i) = cv(i) + sm * u(i);
      }
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(ErrorText(e) + " error in subroutine HHT", false);
  }
}

}  // namespace

void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array2<double>& U, int URow, int UCol, int UDir,
         double& Up, Array2<double>& C, int CRow, int CCol, int CDir, int NCV) {
  HHTImpl(ws, Mode, LPivot, L1, M, U, URow, UCol, UDir, Up, C, CRow, CCol, CDir, NCV);
}
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array2<double>& U, int URow, int UCol, int UDir,
         double& Up, Array1<double>& C, int CRow, int CCol, int CDir, int NCV) {
  HHTImpl(ws, Mode, LPivot, L1, M, U, URow, UCol, UDir, Up, C, CRow, CCol, CDir, NCV);
}
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array1<double>& U, int URow, int UCol, int UDir,
         double& Up, Array2<double>& C, int CRow, int CCol, int CDir, int NCV) {
  HHTImpl(ws, Mode, LPivot, L1, M, U, URow, UCol, UDir, Up, C, CRow, CCol, CDir, NCV);
}
void HHT(Workspace& ws, int Mode, int LPivot, int L1, int M, Array1<double>& U, int URow, int UCol, int UDir,
         double& Up, Array1<double>& C, int CRow, int CCol, int CDir, int NCV) {
  HHTImpl(ws, Mode, LPivot, L1, M, U, URow, UCol, UDir, Up, C, CRow, CCol, CDir, NCV);
}

void HFTI(Workspace& ws, Array2<double>& A, int M, int N, Array1<double>& B, double Tau, int& KRank,
          Array1<double>& RNorm, Array1<double>& H, Array1<double>& G, Array1<int>& IP) {
  try {
    const int LDiag = std::min(M, N);
    if (LDiag <= 0) {
      KRank = 0;
      return;
    }

    // Triangularise A by reflections from the left, taking the longest
    // remaining column first.
    double HMax = 0.0;
    for (int j = 1; j <= LDiag; ++j) {
      int LMax = j;
      bool recompute = true;
      if (j > 1) {
        // Downdate the squared lengths by the row just finished; they are
        // kept while they still carry digits relative to the longest one.
        for (int L = j; L <= N; ++L) {
          H(L) = H(L) - A(j - 1, L) * A(j - 1, L);
          if (H(L) > H(LMax)) LMax = L;
        }
        if (std::abs(HMax + 0.00001 * H(LMax) - HMax) > 0.0) recompute = false;
      }
      if (recompute) {
        LMax = j;
        for (int L = j; L <= N; ++L) {
          H(L) = 0.0;
          for (int i = j; i <= M; ++i) H(L) = H(L) + A(i, L) * A(i, L);
          if (H(L) > H(LMax)) LMax = L;
        }
        HMax = H(LMax);
      }
      IP(j) = LMax;
      if (LMax != j) {
        for (int i = 1; i <= M; ++i) std::swap(A(i, j), A(i, LMax));
        H(LMax) = H(j);
      }
      HHT(ws, 1, j, j + 1, M, A, 1, j, 1, H(j), A, 1, j + 1, 1, N - j);
      HHT(ws, 2, j, j + 1, M, A, 1, j, 1, H(j), B, 1, 0, 0, 1);
    }

    // Pseudo-rank: the diagonal up to the first element not above Tau.
    int K = LDiag;
    for (int j = 1; j <= LDiag; ++j) {
      if (std::abs(A(j, j)) <= Tau) {
        K = j - 1;
        break;
      }
    }

    double sum = 0.0;
    for (int i = K + 1; i <= M; ++i) sum += B(i) * B(i);
    RNorm(1) = Sqrt(sum);

    if (K == 0) {
      for (int i = 1; i <= N; ++i) B(i) = 0.0;
      KRank = 0;
      return;
    }

    // Rank deficient: reduce the first K rows to a triangle by reflections
    // from the right, so that the solution has minimum length.
    if (K < N) {
      for (int i = K; i >= 1; --i) HHT(ws, 1, i, K + 1, N, A, i, 1, 0, G(i), A, 1, 1, 0, i - 1);
    }

    for (int i = K; i >= 1; --i) {
      double tmp = B(i);
      for (int j = i + 1; j <= K; ++j) tmp = tmp - A(i, j) * B(j);
      B(i) = Div(tmp, A(i, i));
    }

    if (K < N) {
      for (int i = K + 1; i <= N; ++i) B(i) = 0.0;
      for (int i = 1; i <= K; ++i) HHT(ws, 2, i, K + 1, N, A, i, 1, 0, G(i), B, 1, 0, 0, 1);
    }

    // Undo the column interchanges.
    for (int j = LDiag; j >= 1; --j) {
      if (IP(j) != j) std::swap(B(j), B(IP(j)));
    }
    KRank = K;
    for (int i = 1; i <= N; ++i) Finite(B(i));
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    // B is incomplete: no residual length that would pass it as a solution.
    if (RNorm.InBounds(1)) RNorm(1) = -1.0;
    ws.sink.ErrorReport(SubroutineError(e, "HFTI"), false);
  }
}

void Solve(Workspace& ws, int M, int N, Array2<double>& A, Array1<double>& B) {
  try {
    Array1<double> Up(Bounds(1, N));
    for (int j = 1; j <= N; ++j) HHT(ws, 1, j, j + 1, M, A, 1, j, 1, Up(j), A, 1, j + 1, 1, N - j);
    for (int j = 1; j <= N; ++j) HHT(ws, 2, j, j + 1, M, A, 1, j, 1, Up(j), B, 1, 0, 0, 1);
    B(N) = Div(B(N), A(N, N));
    for (int i = N - 1; i >= 1; --i) {
      double tmp = B(i);
      for (int k = i + 1; k <= N; ++k) tmp = tmp - A(i, k) * B(k);
      B(i) = Div(tmp, A(i, i));
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "Solve"), false);
  }
}

}  // namespace zelvane
