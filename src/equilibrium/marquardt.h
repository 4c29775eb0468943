// Bounded Levenberg-Marquardt fit of the composition of a solution phase.
//
// The fit drives every end-member of a phase to the same affinity against the
// liquid. Its parameters are the first N-1 end-member fractions and, as
// parameter N, the affinity of the phase (J/mol); the fraction of end-member
// N is 1 minus the sum of the others. Residual k is the affinity of
// end-member k less the phase affinity:
//   R(k) = 8.3143 T ln a_k + Mu(k) - X(N),
// Mu(k) being the standard Gibbs energy of end-member k less its potential
// in the liquid.
//
// Bounds(1..N, 1..3): lower bound, upper bound and the state of each
// parameter: 0 fixed for the whole fit (never written), 1 free, -1 held at
// the upper bound, -2 held at the lower bound. On entry any non-zero code
// marks a free parameter; the codes the fit ends with stay in Bounds, and a
// later fit with the same array starts them all free again.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Fits X(1..N) to the M residuals of Phase at T (K) and P (bar). Count (out)
// is the number of fixed parameters; SumSq (out) the sum of squared
// residuals at the start of the last iteration. Convergence and the
// iteration limit (30 per end-member of the phase) return quietly; a fit
// whose damping runs away, or a run-time error, sets ErrorFlag and, while
// PauseOnError is set, says so in a message box. X then holds the last trial
// point.
void Marquardt(Workspace& ws, Array1<double>& X, Array2<double>& Bounds, int N, int M, int& Count,
               double& SumSq, int Phase, const Array1<double>& Mu, double T, double P);

// The residual of end-member k in the fit: its affinity 8.3143 T ln a + Mu
// less the phase affinity A, with a bound taken as the inequality it is.
// Bounds (may be null) are those of the fit at the fractions X(1..N-1);
// end-member k < N belongs to fraction k, end-member N is the dependent one.
//  - An end-member at its lower bound (its fraction on the bound, as the
//    caller's absent end-members are) whose affinity is at or above A would
//    not enter the phase: it has no residual. One whose affinity is below A
//    should enter, and keeps its residual.
//  - An end-member with an activity of 1e-16 or less has no residual when it
//    is held fixed or is the dependent one (it is absent). A free fraction
//    whose activity has vanished keeps its residual while its affinity is
//    below A (an activity of 0 reads as 1e-300): a fit that drives an
//    end-member that should enter out of the phase has not found the
//    composition.
// Without bounds every end-member counts as inside the composition space.
double FitResidual(int k, int N, double a, double Mu, double A, double T, const Array1<double>& X,
                   const Array2<double>* Bounds);

// R(1..M) at X, FitResidual of each end-member; Fail is set when the
// fractions are out of range for the phase, when the activity model refuses
// them, or on a run-time error (no report).
void MarqResiduals(Workspace& ws, int M, int N, Array1<double>& R, const Array1<double>& X, bool& Fail,
                   int Phase, const Array1<double>& Mu, double T, double P,
                   const Array2<double>* Bounds = nullptr);

// J(1..M, 1..N) at X by central differences of step 1e-6 in the fractions;
// column N is -1 for end-members whose activity exceeds 1e-7. A fraction
// within 2e-6 of zero has no derivatives, except a free fraction on or just
// above its lower bound (given Bounds), which has the one-sided derivatives
// into the composition space. With Bounds, an end-member that has no
// residual at X (FitResidual, which reads Mu) has a zero row, and a free
// fraction whose activity has vanished has the derivatives of its residual.
// An activity refusal returns at once and leaves the entries not yet written
// as they were; Fail is set only by a run-time error.
void MarqJacobian(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, Array2<double>& J,
                  const Array1<double>& Mu, int M, int N, bool& Fail, const Array2<double>* Bounds = nullptr);

}  // namespace zelvane
