// Unmixing (miscibility-gap) test of a solution phase saturated with the
// liquid, by the tangent plane to its Gibbs energy of mixing.
//
// Three cases: the silicate liquid, whose second composition is the phase
// Liquid2 (38); the ternary feldspars, plagioclase (2) and alkali feldspar
// (3) sharing the end-members an, ab, or; and the pyroxenes under the
// quadrilateral and eight-component models, low-Ca (4) and high-Ca (5)
// sharing one end-member list.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Tests the reference composition X(1..NComp) of Phase (38, 2, 3, 4 or 5;
// end-member NComp+1 takes the rest) for a second composition and writes the
// saturation state of both members of the pair (or of Liquid2).
//
// G0(1..N) are the standard Gibbs energies of the end-members at T, P;
// Mu(1..N) their affinities as pure end-members against the liquid (G0 less
// the liquid potentials of their formula), so that 8.3143 T ln a_i + Mu(i)
// is the affinity of the phase taken from end-member i.
//
// From a start near each end-member present in the reference, the
// variable-metric minimiser lowers the height of the Gibbs energy of mixing
// above the reference's tangent plane. The first trial that ends farther
// than 0.1^M (squared distance over the M independent fractions) from the
// reference at a height of at most 1e-7 is the second composition; failing
// that, the last trial that lowered the height, or the first trial; but a
// pair whose trial so chosen lies above the plane is homogeneous, and its
// second composition is the reference itself. For a pair, a fraction on its
// bound is differenced one-sided, into the composition space.
// NComp (in and out) becomes M, the count without trailing absent
// end-members. X2 (out, 1..N) is the second composition, FBest (out) the
// lowest height accepted (1e12: none), Dist (out) the distance of the last
// trial; Failed (out) is set when the minimiser failed (nothing is written
// then) or when there is no second composition.
//
// When no trial gives a second composition (no trial was accepted and
// end-member 1 is absent from the reference), the member that would take it
// keeps its state, and the case is reported.
//
// A failure is reported through the event sink as "Unmixing test of
// <phase>, <stage>: <cause>; error in subroutine PhaseUnmixing.", naming the
// stage (the reference composition, the tangent plane, the search from near
// an end-member, the state of a member at the reference or the second
// composition) and the cause (a run-time error's system text, or what
// failed in a user's words).
//
// The second liquid (Phase 38) is tested against the liquid itself: X is
// the liquid's own composition and Mu(i) = G0(i) less the liquid's
// potential of component i, which is the liquid's tangent plane. From near
// each component present, a quasi-Newton descent in log amounts lowers the
// height D(Y) = sum of Y(i) (mu(i) at Y less the liquid's mu(i)). A trial
// that comes back within a squared distance of 1e-4 of the liquid has found
// the liquid again; the lowest other one is the second liquid (the first on
// or below the plane ends the search), and Liquid2 gets the state of the
// liquid model there with D as its affinity. When every trial finds the
// liquid again, Liquid2 keeps its state and nothing is reported.
void PhaseUnmixing(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, Array1<double>& X2,
                   double& FBest, int& NComp, double& Dist, const Array1<double>& G0,
                   const Array1<double>& Mu, bool& Failed);

// G (out): the molar Gibbs energy of mixing of the composition X(1..N) of
// Phase, sum of 8.3143 T X(i) ln a(i) over the end-members with positive
// activity. A run-time error is reported (" error in subroutine Gmixing.")
// and leaves G as it was; the result tells whether G was evaluated.
bool Gmixing(Workspace& ws, int Phase, double T, double P, Array1<double>& X, double& G, int N);

// The objective of the unmixing test: the height F of the Gibbs energy of
// mixing at the independent fractions X(1..N) above the tangent plane held
// in Data (reference fractions Data(1..N), slopes Data(N+1..2N), the Gibbs
// energy of mixing of the reference Data(2N+1)), and with FirstCall false
// also its gradient Grad(1..N) by central differences of step 1e-6. Failed
// is set when X is not a composition (a fraction, the dependent fraction or
// the sum outside 0..1) or cannot be evaluated.
void MinGrad(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
             Array1<double>& Grad, const Array1<double>& Data, bool FirstCall, bool& Failed);

// Installs both objectives of the variable-metric minimiser in the
// workspace: RhombOrder for the rhombohedral oxides (6 and 12) and MinGrad
// for every other phase. The program calls it once at start-up for its
// workspace; tests call it for theirs.
void RegisterVarMetObjectives(Workspace& ws);

}  // namespace zelvane
