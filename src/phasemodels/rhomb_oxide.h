// Rhombohedral oxides: ilmenite FeTiO3, geikielite MgTiO3, pyrophanite
// MnTiO3 and hematite Fe2O3 with cation ordering between the two cation
// sites (Sack & Ghiorso). Phase 6 carries all four end-members; phase 12
// (Hem-Ilm) ilmenite and hematite.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Size of the parameter vector of the ordering energy: Param(0..29) holds
// T (1), 1 (2), the ilmenite, geikielite and pyrophanite fractions (3..5)
// and the energies of the model (6..29).
inline constexpr int kRhombParamUpper = 29;

// Writes T, the composition and the model's energies into Param(0..29).
void FillRhombParam(Array1<double>& Param, double T, double X1, double X2, double X3);

// The ordering energy as an objective of VarMet: the Gibbs energy of mixing
// F (kJ/mol) and its gradient Grad(1..3) with respect to the ordering
// variables x(1..3) = s1, s2, s3 (0 <= s_i <= X_i) at the composition and
// temperature of Param. A composition whose sum is outside [0, 1] or an
// ordering variable outside its range is refused (Failed, F and Grad not
// written). A fraction at or below 1e-8 counts as absent. A run-time error
// (the logarithm of an empty site) is reported and also refuses the point.
void RhombOrder(Workspace& ws, Array1<double>& x, double& F, Array1<double>& Grad, Array1<double>& Param,
                bool& Failed);

// Activities of the four end-members of the solution at the composition
// (X1, X2, X3; hematite by difference) and the ordering state (s1, s2, s3),
// before the titanates are referred to their pure ordered states:
// a_k = pi_k exp(Q_k / RT) with the ideal site terms pi_k and the excess
// potentials Q_k taken on the tangent of the ordering energy.
void RhombMixActivities(double T, double X1, double X2, double X3, double s1, double s2, double s3,
                        double& A1, double& A2, double& A3, double& A4);

// Activities of ilmenite, geikielite, pyrophanite and hematite (A1..A4) at
// T (K). The ordering state of the solution (s1..s3 out) is found by VarMet
// over N variables with the objective of Phase (6 or 12); each titanate is
// referred to its own pure phase at its own equilibrium ordering. Failed =
// -1 when the ordering cannot be found within -X_i <= s_i <= X_i (the
// activities not written) and after a run-time error, which is reported.
void ActRhombOxide(Workspace& ws, int Phase, double T, double P, int N, double X1, double X2, double X3,
                   double& s1, double& s2, double& s3, double& A1, double& A2, double& A3, double& A4,
                   int& Failed);

}  // namespace zelvane
