// Equilibrium composition of a solution phase against the liquid.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// Finds the end-member fractions of Phase at which every end-member shows
// the same affinity A against the liquid, 8.3143 T ln a_k + Mu(k) = A, and
// leaves A in PhaseAffinity(Phase).
//
// X(1..NumEndMembers) is the start composition. NComp (out) is the number of
// independent fractions fitted, XOut(1..NComp) (out) the fitted fractions;
// end-member NComp+1 takes 1 minus their sum. The pyroxenes under the
// quadrilateral and eight-component models and the spinel fit site
// variables instead of fractions, folded from their start (the folded
// entries of X are set to 0).
//
// A first bounded fit from the start is kept when its misfit (the sum of
// the squared differences between the end-member affinities and A) is
// below 10. Otherwise the search moves along the direction of least
// curvature of the Gibbs energy of mixing, first to its minimum and then to
// its maximum, and fits again from there. It yields once to the window
// system, after the first fit, and returns at once when the user has
// stopped the run. When both searches fail the phase gets the affinity 1e6
// and, while PauseOnError is set, the user is asked whether to go on (No
// stops the run). A failed line search or a run-time error marks the phase
// the same way (affinity 1e6), reports while PauseOnError is set ("<error
// text> error in subroutine FindComponents." for a run-time error, what
// failed for a failed search, e.g. "The composition search along the
// direction of least curvature did not converge (FindComponents).") and,
// with SetErrorFlag, sets ErrorFlag.
//
// A bound is an inequality (FitResidual): a fit that leaves out an
// end-member that should enter is no success, and an end-member held on its
// bound at the found composition is returned absent (fraction 0). Where
// every fit of end-member fractions fails with the last end-member's
// activity gone (a model that cuts a small activity to 0), the phase is
// fitted once more without that end-member (NComp one less, its entry of X
// set to 0); the result stands only when the end-member, at the least
// activity the model gives it, would not enter the phase found. Where it
// would, the phase is fitted once more with every fraction, from the
// refit's phase with the end-member entered at the activity at which its
// affinity meets the phase's; that fit stands by the misfit of every fit,
// and when it fails the search has failed.
void FindComponents(Workspace& ws, int Phase, double T, double P, int& NComp, const Array1<double>& Mu,
                    Array1<double>& X, Array1<double>& XOut, bool SetErrorFlag);

// While one lives, FindComponents asks its question at most once: a
// minimisation runs hundreds of searches, and the user who chose to go on
// has answered for all of them. (Outside it every failed search asks.)
class ContinueQuestionOnce {
 public:
  explicit ContinueQuestionOnce(Workspace& ws);
  ~ContinueQuestionOnce();
  ContinueQuestionOnce(const ContinueQuestionOnce&) = delete;
  ContinueQuestionOnce& operator=(const ContinueQuestionOnce&) = delete;

 private:
  Workspace& ws_;
  bool outer_;
};

}  // namespace zelvane
