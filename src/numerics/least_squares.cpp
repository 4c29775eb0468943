#include "numerics/least_squares.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "numerics/array_views.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

using views::CheckedMatrix;
using views::CheckedVector;
using views::DirectMatrix;
using views::DirectVector;
using views::Holds;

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

// Work arrays of HHT live on the stack up to this length.
constexpr int kLocalPivot = 128;

// A work array of n elements: on the stack when short, else on the heap.
template <class T>
class WorkArray {
 public:
  explicit WorkArray(int n) {
    if (n > kLocalPivot) {
      heap_.resize(static_cast<std::size_t>(n));
      p_ = heap_.data();
    }
  }
  T* get() { return p_; }

 private:
  T local_[kLocalPivot];
  std::vector<T> heap_;
  T* p_ = local_;
};

// Two doubles side by side. Each lane goes through exactly the operations,
// in exactly the order, of the scalar code it replaces: two target vectors
// of a reflection are independent, so they can be worked on together.
typedef double Pair __attribute__((vector_size(16)));

// One target vector: element LPivot at q[0], element i (L1 <= i <= M) at
// q[(i - LPivot) * is]; w[i - LPivot] = u(i).
void ApplyOne(double* q, std::ptrdiff_t is, int LPivot, int L1, int M, double up, double b, const double* w) {
  const double* const w1 = w + (L1 - LPivot);
  const double* const wEnd = w + (M - LPivot) + 1;
  double* const q1 = q + (L1 - LPivot) * is;
  double sm = q[0] * up;
  double* a = q1;
  for (const double* x = w1; x != wEnd; ++x, a += is) sm += *a * *x;
  if (sm != 0.0) {
    sm = sm * b;
    q[0] = q[0] + sm * up;
    a = q1;
    for (const double* x = w1; x != wEnd; ++x, a += is) *a = *a + sm * *x;
  }
}

// The end of the reflection of a pair of target vectors (first elements at q
// and q + ks) whose products with u are sm: each one with a non-zero
// product is updated.
inline void UpdatePair(double* q, std::ptrdiff_t ks, std::ptrdiff_t is, std::ptrdiff_t off1, Pair sm,
                       double up, double b, const double* w1, const Pair* v1, int n) {
  if (sm[0] != 0.0 && sm[1] != 0.0) {
    sm = sm * Pair{b, b};
    q[0] = q[0] + sm[0] * up;
    q[ks] = q[ks] + sm[1] * up;
    double* c = q + off1;
    for (const Pair *x = v1, *end = v1 + n; x != end; ++x, c += is) {
      const Pair y = Pair{c[0], c[ks]} + sm * *x;
      c[0] = y[0];
      c[ks] = y[1];
    }
    return;
  }
  for (int lane = 0; lane < 2; ++lane) {
    if (sm[lane] == 0.0) continue;
    double* const r = q + lane * ks;
    const double s = sm[lane] * b;
    r[0] = r[0] + s * up;
    double* c = r + off1;
    for (const double *x = w1, *end = w1 + n; x != end; ++x, c += is) *c = *c + s * *x;
  }
}

// NCV target vectors of a matrix: vector k, element i at
// p[k * ks + (i - LPivot) * is]; columns (Down: ks = 1, is = ld) or rows
// (ks = ld, is = 1). They are taken four, then two at a time; w2[j] is
// (w[j], w[j]).
template <bool Down>
void ApplyMany(double* p, std::ptrdiff_t ld, int NCV, int LPivot, int L1, int M, double up, double b,
               const double* w, const Pair* w2) {
  const std::ptrdiff_t ks = Down ? 1 : ld, is = Down ? ld : 1;
  const int n = M - L1 + 1;
  const double* const w1 = w + (L1 - LPivot);
  const Pair* const v1 = w2 + (L1 - LPivot);
  const Pair* const vEnd = v1 + n;
  const std::ptrdiff_t off1 = (L1 - LPivot) * is;
  const Pair up2 = {up, up};
  int k = 0;
  for (; k + 3 < NCV; k += 4) {
    double* const q = p + k * ks;
    Pair s0 = Pair{q[0], q[ks]} * up2;
    Pair s1 = Pair{q[2 * ks], q[3 * ks]} * up2;
    const double* a = q + off1;
    for (const Pair* x = v1; x != vEnd; ++x, a += is) {
      s0 += Pair{a[0], a[ks]} * *x;
      s1 += Pair{a[2 * ks], a[3 * ks]} * *x;
    }
    if (s0[0] != 0.0 && s0[1] != 0.0 && s1[0] != 0.0 && s1[1] != 0.0) {
      const Pair b2 = {b, b};
      s0 = s0 * b2;
      s1 = s1 * b2;
      q[0] = q[0] + s0[0] * up;
      q[ks] = q[ks] + s0[1] * up;
      q[2 * ks] = q[2 * ks] + s1[0] * up;
      q[3 * ks] = q[3 * ks] + s1[1] * up;
      double* c = q + off1;
      for (const Pair* x = v1; x != vEnd; ++x, c += is) {
        const Pair y0 = Pair{c[0], c[ks]} + s0 * *x;
        const Pair y1 = Pair{c[2 * ks], c[3 * ks]} + s1 * *x;
        c[0] = y0[0];
        c[ks] = y0[1];
        c[2 * ks] = y1[0];
        c[3 * ks] = y1[1];
      }
    } else {
      UpdatePair(q, ks, is, off1, s0, up, b, w1, v1, n);
      UpdatePair(q + 2 * ks, ks, is, off1, s1, up, b, w1, v1, n);
    }
  }
  for (; k + 1 < NCV; k += 2) {
    double* const q = p + k * ks;
    Pair sm = Pair{q[0], q[ks]} * up2;
    const double* a = q + off1;
    for (const Pair* x = v1; x != vEnd; ++x, a += is) sm += Pair{a[0], a[ks]} * *x;
    UpdatePair(q, ks, is, off1, sm, up, b, w1, v1, n);
  }
  if (k < NCV) ApplyOne(p + k * ks, is, LPivot, L1, M, up, b, w);
}

// Whether x is one of the elements of a.
template <class Array>
bool IsElementOf(const double& x, const Array& a) {
  const double* data = a.Data();
  return !a.Empty() && &x >= data && &x < data + a.Size();
}

// Target vectors in a matrix. When every one of them lies inside the array
// (the corners of the block they span are checked) and Up is not one of its
// elements, they are updated through raw pointers; otherwise one by one,
// each checked as it is reached, so that a bad one raises after the ones
// before it were updated.
void ApplyTargets(Array2<double>& C, int CRow, int CCol, int CDir, int NCV, int LPivot, int L1, int M,
                  double& Up, double b, const double* w) {
  if ((CDir == 0 || CDir == 1) && !IsElementOf(Up, C)) {
    auto inside = [&](int k, int i) {
      return C.InBounds(CRow + k * (1 - CDir) + (i - 1) * CDir, CCol + k * CDir + (i - 1) * (1 - CDir));
    };
    if (inside(0, LPivot) && inside(0, M) && inside(NCV - 1, LPivot) && inside(NCV - 1, M)) {
      double* p = &C(CRow + (LPivot - 1) * CDir, CCol + (LPivot - 1) * (1 - CDir));
      const std::ptrdiff_t ld = C.Extent(2);
      const double up = Up;
      if (NCV == 1) {
        ApplyOne(p, CDir == 1 ? ld : 1, LPivot, L1, M, up, b, w);
        return;
      }
      WorkArray<Pair> pairs(M - LPivot + 1);
      Pair* w2 = pairs.get();
      for (int j = L1 - LPivot; j <= M - LPivot; ++j) w2[j] = Pair{w[j], w[j]};
      if (CDir == 1)
        ApplyMany<true>(p, ld, NCV, LPivot, L1, M, up, b, w, w2);
      else
        ApplyMany<false>(p, ld, NCV, LPivot, L1, M, up, b, w, w2);
      return;
    }
  }
  auto u = [w, LPivot](int i) { return w[i - LPivot]; };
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
}

// A one-dimensional target is the same vector for every k. Up is read anew
// for each, as it may be one of the vector's elements.
void ApplyTargets(Array1<double>& C, int CRow, int CCol, int CDir, int NCV, int LPivot, int L1, int M,
                  double& Up, double b, const double* w) {
  Vec cv = TargetVec(C, CRow, CCol, CDir, 0, LPivot, M);
  for (int k = 0; k < NCV; ++k) ApplyOne(cv.p, 1, LPivot, L1, M, Up, b, w);
}

template <class UArray, class CArray>
void HHTImpl(Workspace& ws, int Mode, int LPivot, int L1, int M, UArray& U, int URow, int UCol, int UDir,
             double& Up, CArray& C, int CRow, int CCol, int CDir, int NCV) {
  try {
    if (!(0 < LPivot && LPivot < L1 && L1 <= M)) return;

    // The pivot vector is read before anything changes, so that a target
    // laid over it in the same array sees the reflection as it was built. A
    // contiguous one is used in place when the targets are in another array
    // and Up is not one of its elements.
    Vec uu = PivotVec(U, URow, UCol, UDir, LPivot, M);
    const bool inPlace =
        uu.step == 1 && static_cast<const void*>(&U) != static_cast<const void*>(&C) && !IsElementOf(Up, U);
    WorkArray<double> pivot(inPlace ? 0 : M - LPivot + 1);
    double* w = inPlace ? &uu(LPivot) : pivot.get();
    auto u = [w, LPivot](int i) -> double& { return w[i - LPivot]; };
    if (!inPlace) {
      u(LPivot) = uu(LPivot);
      const double* a = &uu(L1);
      for (int j = L1 - LPivot; j <= M - LPivot; ++j, a += uu.step) w[j] = *a;
    }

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
    ApplyTargets(C, CRow, CCol, CDir, NCV, LPivot, L1, M, Up, b, w);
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

namespace {

// The body of HFTI on the views a, b, h, ip of A, B, H, IP; the reflections
// work on the arrays.
template <class Matrix, class Vector, class IntVector>
void LeastSquares(Workspace& ws, Array2<double>& A, int M, int N, Array1<double>& B, double Tau, int& KRank,
                  Array1<double>& RNorm, Array1<double>& G, Matrix a, Vector b, Vector h, IntVector ip) {
  const int LDiag = std::min(M, N);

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
        h(L) = h(L) - a(j - 1, L) * a(j - 1, L);
        if (h(L) > h(LMax)) LMax = L;
      }
      if (std::abs(HMax + 0.00001 * h(LMax) - HMax) > 0.0) recompute = false;
    }
    if (recompute) {
      LMax = j;
      for (int L = j; L <= N; ++L) {
        h(L) = 0.0;
        for (int i = j; i <= M; ++i) h(L) = h(L) + a(i, L) * a(i, L);
        if (h(L) > h(LMax)) LMax = L;
      }
      HMax = h(LMax);
    }
    ip(j) = LMax;
    if (LMax != j) {
      for (int i = 1; i <= M; ++i) std::swap(a(i, j), a(i, LMax));
      h(LMax) = h(j);
    }
    HHT(ws, 1, j, j + 1, M, A, 1, j, 1, h(j), A, 1, j + 1, 1, N - j);
    HHT(ws, 2, j, j + 1, M, A, 1, j, 1, h(j), B, 1, 0, 0, 1);
  }

  // Pseudo-rank: the diagonal up to the first element not above Tau.
  int K = LDiag;
  for (int j = 1; j <= LDiag; ++j) {
    if (std::abs(a(j, j)) <= Tau) {
      K = j - 1;
      break;
    }
  }

  double sum = 0.0;
  for (int i = K + 1; i <= M; ++i) sum += b(i) * b(i);
  RNorm(1) = Sqrt(sum);

  if (K == 0) {
    for (int i = 1; i <= N; ++i) b(i) = 0.0;
    KRank = 0;
    return;
  }

  // Rank deficient: reduce the first K rows to a triangle by reflections
  // from the right, so that the solution has minimum length.
  if (K < N) {
    for (int i = K; i >= 1; --i) HHT(ws, 1, i, K + 1, N, A, i, 1, 0, G(i), A, 1, 1, 0, i - 1);
  }

  for (int i = K; i >= 1; --i) {
    double tmp = b(i);
    for (int j = i + 1; j <= K; ++j) tmp = tmp - a(i, j) * b(j);
    b(i) = Div(tmp, a(i, i));
  }

  if (K < N) {
    for (int i = K + 1; i <= N; ++i) b(i) = 0.0;
    for (int i = 1; i <= K; ++i) HHT(ws, 2, i, K + 1, N, A, i, 1, 0, G(i), B, 1, 0, 0, 1);
  }

  // Undo the column interchanges.
  for (int j = LDiag; j >= 1; --j) {
    if (ip(j) != j) std::swap(b(j), b(ip(j)));
  }
  KRank = K;
  for (int i = 1; i <= N; ++i) Finite(b(i));
}

// The upper triangle of a(1..N, 1..N) solved for b(1..N), in place.
template <class Matrix, class Vector>
void BackSubstitution(int N, Matrix a, Vector b) {
  b(N) = Div(b(N), a(N, N));
  for (int i = N - 1; i >= 1; --i) {
    double tmp = b(i);
    for (int k = i + 1; k <= N; ++k) tmp = tmp - a(i, k) * b(k);
    b(i) = Div(tmp, a(i, i));
  }
}

}  // namespace

void HFTI(Workspace& ws, Array2<double>& A, int M, int N, Array1<double>& B, double Tau, int& KRank,
          Array1<double>& RNorm, Array1<double>& H, Array1<double>& G, Array1<int>& IP) {
  try {
    const int LDiag = std::min(M, N);
    if (LDiag <= 0) {
      KRank = 0;
      return;
    }
    // Arrays that hold every index of the solution are read directly.
    if (Holds(A, M, N) && Holds(B, std::max(M, N)) && Holds(H, N) && Holds(IP, LDiag)) {
      LeastSquares(ws, A, M, N, B, Tau, KRank, RNorm, G, DirectMatrix<double>(A), DirectVector<double>(B),
                   DirectVector<double>(H), DirectVector<int>(IP));
    } else {
      LeastSquares(ws, A, M, N, B, Tau, KRank, RNorm, G, CheckedMatrix<double>{A}, CheckedVector<double>{B},
                   CheckedVector<double>{H}, CheckedVector<int>{IP});
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    // B is incomplete: no residual length that would pass it as a solution.
    if (RNorm.InBounds(1)) RNorm(1) = -1.0;
    ws.sink.ErrorReport(SubroutineError(e, "HFTI"), false);
  }
}

void Solve(Workspace& ws, int M, int N, Array2<double>& A, Array1<double>& B) {
  try {
    WorkArray<double> work(N);  // the scalars of the reflections
    double* Up = work.get();
    for (int j = 0; j < N; ++j) Up[j] = 0.0;
    for (int j = 1; j <= N; ++j) HHT(ws, 1, j, j + 1, M, A, 1, j, 1, Up[j - 1], A, 1, j + 1, 1, N - j);
    for (int j = 1; j <= N; ++j) HHT(ws, 2, j, j + 1, M, A, 1, j, 1, Up[j - 1], B, 1, 0, 0, 1);
    if (Holds(A, N, N) && Holds(B, N))
      BackSubstitution(N, DirectMatrix<double>(A), DirectVector<double>(B));
    else
      BackSubstitution(N, CheckedMatrix<double>{A}, CheckedVector<double>{B});
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "Solve"), false);
  }
}

}  // namespace zelvane
