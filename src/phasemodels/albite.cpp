/*
 * Finds the two order parameters at which a Landau expansion of the Gibbs energy is stationary at
 * T and P, and derives G, H, S, Cp and V from them. AlbiteProperties calls AlbiteOrder, which runs
 * Newton's method on analytic derivatives and leaves the order parameters and inverse Hessian in
 * ws.albite. That state also serves as a cache for the last T and P. The derivatives are written
 * out by hand from AlbH, AlbS and AlbV, so a coefficient changed in one place must be changed in
 * all.
 */
#include "phasemodels/albite.h"

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

using Vec2 = std::array<double, 2>;
using Mat2 = std::array<std::array<double, 2>, 2>;

constexpr double kAlbK = 335282.925;  // bar
constexpr double kAlbTMax = 1290.0;   // K; no ordering above
constexpr double kAlbTol = 1e-7;
constexpr int kAlbMaxSteps = 200;

// Coupling coefficients of the expansion and their temperature derivatives.
double h(double T) { return -2.171 + 0.001569 * T * T - 4.218e-6 * T * T * T; }
double hT(double T) { return 0.003138 * T - 1.2654e-5 * T * T; }
double hTT(double T) { return 0.003138 - 2.5308e-5 * T; }
double c(double T) { return -3.043 - 0.003138 * T + 6.327e-6 * T * T; }
double cT(double T) { return -0.003138 + 1.2654e-5 * T; }
// Since AlbV is AlbH / kAlbK, H + (P - 1) V collapses to H p(P), which is why the derivatives of G
// carry this factor. At P - 1 = 33528.2925 bar it is 1.1.
double p(double P) { return 1.0 + (P - 1.0) / kAlbK; }
double q(double P) { return (P - 1.0) / kAlbK; }

// The Landau expansion at the order parameters s.
double AlbH(double T, const Vec2& s) {
  const double s1 = s[0], s2 = s[1];
  const double s1sq = s1 * s1, s2sq = s2 * s2;
  return 1713.5 * s1sq * s1sq - 3427.1145 * s1sq - 17149.521 * s2sq - 2325.25 * s2sq * s2sq +
         (43600.0 / 6.0) * s2sq * s2sq * s2sq + h(T) * s1 * s2;
}
double AlbS(double T, const Vec2& s) {
  const double s1 = s[0], s2 = s[1];
  return -(c(T) * s1 * s2 + 2.7395 * s1 * s1 + 20.81 * s2 * s2);
}
double AlbV(double T, const Vec2& s) { return AlbH(T, s) / kAlbK; }
double AlbG(double T, double P, const Vec2& s) {
  return AlbH(T, s) - T * AlbS(T, s) + (P - 1.0) * AlbV(T, s);
}

// Exact partial derivatives of G(s1, s2, T, P).
double AlbDgDs1(double T, double P, const Vec2& s) {
  const double s1 = s[0], s2 = s[1];
  return (6854.0 * s1 * s1 * s1 - 6854.229 * s1 + h(T) * s2) * p(P) + T * (c(T) * s2 + 5.479 * s1);
}
double AlbDgDs2(double T, double P, const Vec2& s) {
  const double s1 = s[0], s2 = s[1];
  const double s2sq = s2 * s2;
  return (43600.0 * s2sq * s2sq * s2 - 9301.0 * s2sq * s2 - 34299.042 * s2 + h(T) * s1) * p(P) +
         T * (c(T) * s1 + 41.62 * s2);
}
// The full derivative also holds hT p(P) + T cT times s1 s2. T cT equals -hT, so only hT (p - 1) =
// hT q(P) is left, which vanishes at 1 bar.
double AlbDgDt(double T, double P, const Vec2& s) { return -AlbS(T, s) + hT(T) * s[0] * s[1] * q(P); }
double AlbD2gDs1Ds1(double T, double P, const Vec2& s) {
  return (20562.0 * s[0] * s[0] - 6854.229) * p(P) + 5.479 * T;
}
double AlbD2gDs1Ds2(double T, double P, const Vec2&) { return h(T) * p(P) + c(T) * T; }
double AlbD2gDs2Ds2(double T, double P, const Vec2& s) {
  const double s2sq = s[1] * s[1];
  return (218000.0 * s2sq * s2sq - 27903.0 * s2sq - 34299.042) * p(P) + 41.62 * T;
}
double AlbD2gDs1Dt(double T, double P, const Vec2& s) {
  return hT(T) * s[1] * q(P) + 5.479 * s[0] + c(T) * s[1];
}
double AlbD2gDs2Dt(double T, double P, const Vec2& s) {
  return hT(T) * s[0] * q(P) + 41.62 * s[1] + c(T) * s[0];
}
double AlbD2gDt2(double T, double P, const Vec2& s) {
  return hTT(T) * s[0] * s[1] * q(P) + cT(T) * s[0] * s[1];
}

void FillD2gDs2(Mat2& A, double T, double P, const Vec2& s) {
  A[0][0] = AlbD2gDs1Ds1(T, P, s);
  A[0][1] = AlbD2gDs1Ds2(T, P, s);
  A[1][0] = A[0][1];
  A[1][1] = AlbD2gDs2Ds2(T, P, s);
}

void FillD2gDsDt(Vec2& A, double T, double P, const Vec2& s) {
  A[0] = AlbD2gDs1Dt(T, P, s);
  A[1] = AlbD2gDs2Dt(T, P, s);
}

}  // namespace

void AlbiteOrder(Workspace& ws, double P, double T, Vec2& sT) {
  AlbiteOrderState& st = ws.albite;
  // An exact match of both T and P reuses the stored point and inverse; sT is still recomputed
  // below.
  if (!(T == st.LastT && P == st.LastP)) {
    // Newton's method on the gradient, always from the same start.
    Vec2 prev{2.0, 2.0};
    Vec2 s{0.6, 0.9};
    int n = 0;
    // Both parameters must settle within the tolerance. The distant initial prev guarantees a
    // first pass, which fills HInv and NewtonPoint.
    while (!((std::abs(s[0] - prev[0]) <= kAlbTol && std::abs(s[1] - prev[1]) <= kAlbTol) ||
             n >= kAlbMaxSteps)) {
      st.AlbOrderParam = s;
      const Vec2 g{AlbDgDs1(T, P, s), AlbDgDs2(T, P, s)};
      FillD2gDs2(st.HInv, T, P, s);
      prev = s;
      // Saved before the update so that it stays paired with the Hessian inverted in place on the
      // next line.
      st.NewtonPoint = s;
      GaussJ(st.HInv);
      for (int i = 0; i < 2; ++i) s[i] = s[i] - (st.HInv[i][0] * g[0] + st.HInv[i][1] * g[1]);
      if (!std::isfinite(s[0]) || !std::isfinite(s[1])) ThrowSysError(SysErrorKind::Overflow);
      ++n;
    }
    st.LastT = T;
    st.LastP = P;
    st.NewtonSteps = n;
  } else {
    st.NewtonSteps = 0;
  }
  // The results belong to the point where the gradient and the Hessian were
  // last evaluated, not to the last update.
  st.AlbOrderParam = st.NewtonPoint;
  Vec2 GsT;
  FillD2gDsDt(GsT, T, P, st.AlbOrderParam);
  // The gradient stays zero along the equilibrium path, so differentiating it by T gives ds/dT =
  // -(inverse Hessian) * d2G/dsdT.
  for (int i = 0; i < 2; ++i) sT[i] = -(st.HInv[i][0] * GsT[0] + st.HInv[i][1] * GsT[1]);
}

void AlbiteProperties(Workspace& ws, double P, double T, double& G, double& H, double& S, double& Cp,
                      double& V) {
  G = H = S = Cp = V = 0.0;
  if (T > kAlbTMax) return;
  Vec2 sT;
  AlbiteOrder(ws, P, T, sT);
  const Vec2& s = ws.albite.AlbOrderParam;

  const double g = AlbG(T, P, s);
  // The partial derivative suffices for the entropy, because the terms through ds/dT are
  // multiplied by a vanishing gradient.
  const double gT = AlbDgDt(T, P, s);
  const double gTT = AlbD2gDt2(T, P, s);
  Vec2 GsT;
  FillD2gDsDt(GsT, T, P, s);
  // Rebuilt here because the workspace keeps only the inverse.
  Mat2 hess;
  FillD2gDs2(hess, T, P, s);
  // Second total derivative of G along the equilibrium order parameters.
  double g2 = gTT;
  for (int i = 0; i < 2; ++i) g2 += 2.0 * GsT[i] * sT[i];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) g2 += hess[i][j] * sT[i] * sT[j];

  // All five values are checked before any is stored, so an exception leaves the outputs at zero.
  const double rG = Finite(g);
  const double rS = Finite(-gT);
  const double rH = Finite(g - T * gT);
  const double rCp = Finite(-T * g2);
  const double rV = Finite(AlbV(T, s));
  G = rG;
  H = rH;
  S = rS;
  Cp = rCp;
  V = rV;
}

}  // namespace zelvane
