#include "phasemodels/rhomb_oxide.h"

#include <exception>

#include "numerics/variable_metric.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

// The model's energies, Param(6..29): J/mol, the entropies (7, 9, 11) J/(mol K).
// clang-format off
constexpr double kRhombEnergies[24] = {
    17000, 0, 17000, 0, 17000, 0,  // 6..11 ordering of ilmenite, geikielite, pyrophanite
    -19000, -19000, -19000,        // 12..14 hematite-titanate ordering interactions
    5000, 5000, 5000,              // 15..17 titanate-hematite interactions
    12000, 8000, 17000, 17000,     // 18..21 s1-s2 and s1-s3 cross terms
    8000, 12000,                   // 22, 23 s2-s3 cross terms
    25000, 5000,                   // 24 ilm-gkl, 25 s1 s2
    2200, 2200,                    // 26 ilm-pph, 27 s1 s3
    25000, 5000,                   // 28 gkl-pph, 29 s2 s3
};
// clang-format on

// Fractions above this count as present, at or below it as absent.
constexpr double kPresent = 1e-8;

// Ordering energy of each pure titanate in its reference term, J/mol.
constexpr double kPureOrdering = 17000.0;

// The excess potentials Q_k (J/mol) of ilmenite, geikielite, pyrophanite and
// hematite as polynomials in the composition and the ordering state: one
// coefficient per end-member and term.
// clang-format off
enum Term {
  kOne, kX1, kX2, kX3, kS1, kS2, kS3,
  kX1X1, kX2X2, kX3X3, kX1X2, kX1X3, kX2X3,
  kS1S1, kS2S2, kS3S3, kS1S2, kS1S3, kS2S3,
  kX1S1, kX2S1, kX3S1, kX1S2, kX2S2, kX3S2, kX1S3, kX2S3, kX3S3,
  kX1S1S1, kX2S1S1, kX3S1S1, kX1S2S2, kX2S2S2, kX3S2S2, kX1S3S3, kX2S3S3, kX3S3S3,
  kNumTerms
};
constexpr double kQ[kNumTerms][4] = {
    {22000, 22000, 22000, 0},        // 1
    {-10000, 15000, -7800, 0},       // X1
    {15000, -10000, 15000, 0},       // X2
    {-7800, 15000, -10000, 0},       // X3
    {-26000, -40000, -34000, 0},     // s1
    {-40000, -26000, -40000, 0},     // s2
    {-34000, -40000, -26000, 0},     // s3
    {5000, 5000, 5000, 5000},        // X1^2
    {5000, 5000, 5000, 5000},        // X2^2
    {5000, 5000, 5000, 5000},        // X3^2
    {-15000, -15000, -15000, -15000},  // X1 X2
    {7800, 7800, 7800, 7800},        // X1 X3
    {-15000, -15000, -15000, -15000},  // X2 X3
    {9000, -1000, 9000, 13000},      // s1^2
    {-9000, 9000, -9000, 13000},     // s2^2
    {9000, -1000, 9000, 13000},      // s3^2
    {40000, 40000, 40000, 40000},    // s1 s2
    {34000, 34000, 34000, 34000},    // s1 s3
    {40000, 40000, 40000, 40000},    // s2 s3
    {-8000, 0, 0, 0},                // X1 s1
    {-28000, 0, 0, 0},               // X2 s1
    {-8000, 0, 0, 0},                // X3 s1
    {0, -44000, 0, 0},               // X1 s2
    {0, -8000, 0, 0},                // X2 s2
    {0, -44000, 0, 0},               // X3 s2
    {0, 0, -8000, 0},                // X1 s3
    {0, 0, -28000, 0},               // X2 s3
    {0, 0, -8000, 0},                // X3 s3
    {8000, 8000, 8000, 8000},        // X1 s1^2
    {28000, 28000, 28000, 28000},    // X2 s1^2
    {8000, 8000, 8000, 8000},        // X3 s1^2
    {44000, 44000, 44000, 44000},    // X1 s2^2
    {8000, 8000, 8000, 8000},        // X2 s2^2
    {44000, 44000, 44000, 44000},    // X3 s2^2
    {8000, 8000, 8000, 8000},        // X1 s3^2
    {28000, 28000, 28000, 28000},    // X2 s3^2
    {8000, 8000, 8000, 8000},        // X3 s3^2
};
// clang-format on

// Reference of a pure titanate ordered to s: its activity term at X = e_k, s = s e_k.
double PureTitanate(double s, double RT) {
  return (1.0 + s) / 2.0 * ((1.0 + s) / 2.0) * Exp(Div(kPureOrdering * (1.0 - s) * (1.0 - s), RT));
}

}  // namespace

void FillRhombParam(Array1<double>& Param, double T, double X1, double X2, double X3) {
  Param(0) = 0.0;
  Param(1) = T;
  Param(2) = 1.0;
  Param(3) = X1;
  Param(4) = X2;
  Param(5) = X3;
  for (int k = 6; k <= kRhombParamUpper; ++k) Param(k) = kRhombEnergies[k - 6];
}

void RhombOrder(Workspace& ws, Array1<double>& x, double& F, Array1<double>& Grad, Array1<double>& Param,
                bool& Failed) {
  try {
    const double X[4] = {0.0, Param(3), Param(4), Param(5)};
    const double S = (X[2] + X[1]) + X[3];
    if (!(S >= 0.0 && S <= 1.0)) {
      Failed = true;
      return;
    }
    const double X4 = ((1.0 - X[1]) - X[2]) - X[3];
    double s[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = 1; i <= 3; ++i) {
      s[i] = x(i);
      if (!(s[i] >= 0.0 && s[i] <= X[i])) {
        Failed = true;
        return;
      }
    }

    const double T = Param(1);
    const double RT = kR * T;
    auto p = [&Param](int k) { return Param(k); };
    // Ordering energy of each titanate at T.
    const double pG[4] = {0.0, p(6) - T * p(7), p(8) - T * p(9), p(10) - T * p(11)};

    bool present[4] = {false, false, false, false};
    int numPresent = 0, only = 0;
    for (int i = 1; i <= 3; ++i) {
      present[i] = X[i] > kPresent;
      if (present[i]) ++numPresent, only = i;
    }
    const bool hematite = X4 > kPresent;

    double G = 0.0;
    double g[4] = {0.0, 0.0, 0.0, 0.0};
    if (numPresent == 0) {
      // Hematite alone: no ordering.
    } else if (!hematite && numPresent == 1) {
      // One titanate: its fraction counts as 1.
      const int k = only;
      const double sk = s[k];
      G = RT * ((1.0 + sk) * Log((1.0 + sk) / 2.0) + (1.0 - sk) * Log((1.0 - sk) / 2.0)) +
          pG[k] * (1.0 - sk * sk);
      g[k] = RT * Log(Div(1.0 + sk, 1.0 - sk)) - 2.0 * pG[k] * sk;
    } else {
      // Absent titanates count as X = s = 0 everywhere.
      double Xe[4] = {0.0, 0.0, 0.0, 0.0}, se[4] = {0.0, 0.0, 0.0, 0.0};
      for (int i = 1; i <= 3; ++i)
        if (present[i]) Xe[i] = X[i], se[i] = s[i];
      const double Xt = Xe[1] + Xe[2] + Xe[3];
      const double st = se[1] + se[2] + se[3];
      // The hematite fraction of the interaction terms: 1 minus the present
      // titanates; without hematite these terms drop out.
      const double Xh = hematite ? ((1.0 - Xe[1]) - Xe[2]) - Xe[3] : 0.0;

      // Configurational part.
      double C = 0.0;
      double lnA[4] = {0.0, 0.0, 0.0, 0.0}, lnB[4] = {0.0, 0.0, 0.0, 0.0};
      for (int i = 1; i <= 3; ++i) {
        if (!present[i]) continue;
        const double yA = (Xe[i] + se[i]) / 2.0, yB = (Xe[i] - se[i]) / 2.0;
        lnA[i] = Log(yA);
        lnB[i] = Log(yB);
        C += yA * lnA[i] + yB * lnB[i];
      }
      const double yTiA = (Xt - st) / 2.0, yTiB = (Xt + st) / 2.0;
      const double lnTiA = Log(yTiA), lnTiB = Log(yTiB);
      C += yTiA * lnTiA + yTiB * lnTiB;
      if (hematite) C += 2.0 * X4 * Log(X4);

      const double X1 = Xe[1], X2 = Xe[2], X3 = Xe[3];
      const double s1 = se[1], s2 = se[2], s3 = se[3];
      G = RT * C + pG[1] * (X1 - (3.0 - 2.0 * X1) * s1 * s1) + pG[2] * (X2 - (3.0 - 2.0 * X2) * s2 * s2) +
          pG[3] * (X3 - (3.0 - 2.0 * X3) * s3 * s3) -
          2.0 * Xh * (p(12) * s1 * s1 + p(13) * s2 * s2 + p(14) * s3 * s3) +
          Xh * (p(15) * X1 + p(16) * X2 + p(17) * X3) + p(18) * (2.0 * X2 * s1 * s1 - s1 * s2) +
          p(19) * (2.0 * X1 * s2 * s2 - s1 * s2) + p(20) * (2.0 * X3 * s1 * s1 - s1 * s3) +
          p(21) * (2.0 * X1 * s3 * s3 - s1 * s3) + p(22) * (2.0 * X3 * s2 * s2 - s2 * s3) +
          p(23) * (2.0 * X2 * s3 * s3 - s2 * s3) + p(24) * (X1 * X2 - s1 * s2) + p(25) * s1 * s2 +
          p(26) * (X1 * X3 - s1 * s3) + p(27) * s1 * s3 + p(28) * (X2 * X3 - s2 * s3) + p(29) * s2 * s3;

      const double ti = lnTiB - lnTiA;
      if (present[1])
        g[1] = RT / 2.0 * (lnA[1] - lnB[1] + ti) - 2.0 * (3.0 - 2.0 * X1) * pG[1] * s1 -
               4.0 * Xh * p(12) * s1 + p(18) * (4.0 * X2 * s1 - s2) - p(19) * s2 +
               p(20) * (4.0 * X3 * s1 - s3) - p(21) * s3 - p(24) * s2 + p(25) * s2 - p(26) * s3 + p(27) * s3;
      if (present[2])
        g[2] = RT / 2.0 * (lnA[2] - lnB[2] + ti) - 2.0 * (3.0 - 2.0 * X2) * pG[2] * s2 -
               4.0 * Xh * p(13) * s2 - p(18) * s1 + p(19) * (4.0 * X1 * s2 - s1) +
               p(22) * (4.0 * X3 * s2 - s3) - p(23) * s3 - p(24) * s1 + p(25) * s1 - p(28) * s3 + p(29) * s3;
      if (present[3])
        g[3] = RT / 2.0 * (lnA[3] - lnB[3] + ti) - 2.0 * (3.0 - 2.0 * X3) * pG[3] * s3 -
               4.0 * Xh * p(14) * s3 - p(20) * s1 + p(21) * (4.0 * X1 * s3 - s1) - p(22) * s2 +
               p(23) * (4.0 * X2 * s3 - s2) - p(26) * s1 + p(27) * s1 - p(28) * s2 + p(29) * s2;
    }

    F = Finite(G / 1000.0);
    for (int i = 1; i <= 3; ++i) Grad(i) = Finite(g[i] / 1000.0);
    Failed = false;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "RhombOrder"), false);
    Failed = true;  // the point cannot be evaluated: the minimiser must not take it
  }
}

void RhombMixActivities(double T, double X1, double X2, double X3, double s1, double s2, double s3,
                        double& A1, double& A2, double& A3, double& A4) {
  const double RT = kR * T;
  const double X4 = ((1.0 - X1) - X2) - X3;
  const double Xt = X1 + X2 + X3, st = s1 + s2 + s3;
  const double yTiB = (Xt + st) / 2.0;
  const double pi[4] = {(X1 + s1) / 2.0 * yTiB, (X2 + s2) / 2.0 * yTiB, (X3 + s3) / 2.0 * yTiB, X4 * X4};

  double term[kNumTerms];
  term[kOne] = 1.0;
  term[kX1] = X1, term[kX2] = X2, term[kX3] = X3;
  term[kS1] = s1, term[kS2] = s2, term[kS3] = s3;
  term[kX1X1] = X1 * X1, term[kX2X2] = X2 * X2, term[kX3X3] = X3 * X3;
  term[kX1X2] = X1 * X2, term[kX1X3] = X1 * X3, term[kX2X3] = X2 * X3;
  term[kS1S1] = s1 * s1, term[kS2S2] = s2 * s2, term[kS3S3] = s3 * s3;
  term[kS1S2] = s1 * s2, term[kS1S3] = s1 * s3, term[kS2S3] = s2 * s3;
  term[kX1S1] = X1 * s1, term[kX2S1] = X2 * s1, term[kX3S1] = X3 * s1;
  term[kX1S2] = X1 * s2, term[kX2S2] = X2 * s2, term[kX3S2] = X3 * s2;
  term[kX1S3] = X1 * s3, term[kX2S3] = X2 * s3, term[kX3S3] = X3 * s3;
  term[kX1S1S1] = X1 * s1 * s1, term[kX2S1S1] = X2 * s1 * s1, term[kX3S1S1] = X3 * s1 * s1;
  term[kX1S2S2] = X1 * s2 * s2, term[kX2S2S2] = X2 * s2 * s2, term[kX3S2S2] = X3 * s2 * s2;
  term[kX1S3S3] = X1 * s3 * s3, term[kX2S3S3] = X2 * s3 * s3, term[kX3S3S3] = X3 * s3 * s3;

  double* const out[4] = {&A1, &A2, &A3, &A4};
  for (int k = 0; k < 4; ++k) {
    double Q = 0.0;
    for (int t = 0; t < kNumTerms; ++t) Q += kQ[t][k] * term[t];
    *out[k] = Finite(pi[k] * Exp(Div(Q, RT)));
  }
}

void ActRhombOxide(Workspace& ws, int Phase, double T, double P, int N, double X1, double X2, double X3,
                   double& s1, double& s2, double& s3, double& A1, double& A2, double& A3, double& A4,
                   int& Failed) {
  try {
    Array1<double> Param(Bounds(0, kRhombParamUpper));
    FillRhombParam(Param, T, X1, X2, X3);
    const double X[3] = {X1, X2, X3};
    Array1<double> sigma(Bounds(1, 3));
    for (int i = 1; i <= 3; ++i) sigma(i) = 0.9 * X[i - 1];

    // Ordering state of the solution.
    double F = 0.0, Tol = 1e-4;
    bool failed = false;
    Failed = 0;
    VarMet(ws, Phase, T, P, N, sigma, F, Param, Tol, failed);
    s1 = sigma(1), s2 = sigma(2), s3 = sigma(3);
    if (failed) {
      // A state the minimiser could not improve is used while it stays in range.
      for (int i = 1; i <= 3; ++i) {
        if (!(sigma(i) >= -X[i - 1] && sigma(i) <= X[i - 1])) {
          Failed = -1;
          return;
        }
      }
    }
    RhombMixActivities(T, X1, X2, X3, s1, s2, s3, A1, A2, A3, A4);

    // Each titanate against its pure phase at its own ordering (hematite's
    // pure potential is 0).
    const double RT = kR * T;
    double* const A[3] = {&A1, &A2, &A3};
    for (int k = 1; k <= 3; ++k) {
      for (int i = 1; i <= 3; ++i) {
        Param(2 + i) = i == k ? 1.0 : 0.0;
        sigma(i) = i == k ? 0.9 : 0.0;
      }
      double Fk = 0.0, TolK = 0.01;
      bool failedK = false;
      VarMet(ws, 6, T, P, 3, sigma, Fk, Param, TolK, failedK);
      *A[k - 1] = Div(*A[k - 1], PureTitanate(sigma(k), RT));
    }
    Failed = 0;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "ActRhombOxide"), false);
    Failed = -1;  // the activities are incomplete
  }
}

}  // namespace zelvane
