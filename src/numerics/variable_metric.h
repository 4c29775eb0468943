// Variable-metric (quasi-Newton) minimiser of a smooth function of N variables.
//
// The minimiser is not passed its objective: it picks it from the phase
// number. The rhombohedral oxides (phases 6 and 12) minimise their ordering
// energy `RhombOrder`; every other phase minimises the tangent-plane distance
// `MinGrad` of the unmixing test. The phase models register the two
// objectives in the workspace; until they do, a minimisation fails cleanly.
#pragma once

#include <functional>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// The objectives the minimiser can call. Each sets F (and the gradient where
// it is asked for) at x and sets Failed when it cannot be evaluated there.
struct VarMetObjectives {
  // RhombOrder(x(1..N), F, Grad(1..N), Param(0..29), Failed): always with the gradient.
  using RhombOrderFn = std::function<void(Workspace& ws, Array1<double>& x, double& F, Array1<double>& Grad,
                                          Array1<double>& Param, bool& Failed)>;
  // MinGrad(Phase, T, P, N, X(1..N), F, Grad(1..N), Data, FirstCall, Failed):
  // the value only when FirstCall is set, the gradient as well when not.
  using MinGradFn =
      std::function<void(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
                         Array1<double>& Grad, Array1<double>& Data, bool FirstCall, bool& Failed)>;

  RhombOrderFn rhombOrder;
  MinGradFn minGrad;
};

// The minimiser's working arrays, kept in the workspace so that a call
// allocates nothing once they have reached their size; `busy` while a call
// uses them (a call from inside an objective takes arrays of its own).
struct VarMetWork {
  Array2<double> B;             // inverse-Hessian estimate
  Array1<double> g, Xs, c, t;  // gradient, start point, gradient change, direction
  bool busy = false;
};

// Iterations (search directions) after which VarMet gives up as failed.
inline constexpr long kVarMetIterationLimit = 10000;

// Minimises the objective of Phase over X(1..N) from the start point X.
// Tol 0 is replaced by 1e-6 and written back. On return X is the minimum
// found (components below 1e-7 in magnitude set to 0), F the value of the
// last evaluation and Failed clear. Failed is set when the objective refuses
// the start point (X unchanged), when the iteration limit is reached (X the
// last accepted point) and after a run-time error, which is reported
// through the event sink (X the last trial point).
void VarMet(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
            Array1<double>& Data, double& Tol, bool& Failed);

}  // namespace zelvane
