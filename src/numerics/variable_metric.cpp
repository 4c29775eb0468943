#include "numerics/variable_metric.h"

#include <cmath>
#include <initializer_list>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

void VarMet(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
            Array1<double>& Data, double& Tol, bool& Failed) {
  // The working arrays of the workspace, or arrays of its own for a call
  // made while they are in use.
  VarMetWork own;
  VarMetWork& work = ws.varMet.busy ? own : ws.varMet;
  struct Hold {
    VarMetWork& w;
    explicit Hold(VarMetWork& w) : w(w) { w.busy = true; }
    ~Hold() { w.busy = false; }
  } hold(work);
  try {
    Array2<double>& B = work.B;  // inverse-Hessian estimate
    Array1<double>& g = work.g;  // gradient
    Array1<double>& Xs = work.Xs;  // start of the iteration; work vector of the update
    Array1<double>& c = work.c;    // gradient at the start, then its change
    Array1<double>& t = work.t;    // search direction, then the step
    B.Resize(Bounds(1, N), Bounds(1, N));
    for (Array1<double>* v : {&g, &Xs, &c, &t}) v->Resize(Bounds(1, N));
    if (Tol == 0.0) Tol = 0.000001;
    // A tolerance that no move can undercut would never end the line search.
    if (!(Tol > 0.0) || !std::isfinite(Tol)) ThrowSysError(SysErrorKind::InvalidCall);
    Failed = false;

    // The objective of this phase at X: the value, and the gradient into g
    // unless firstCall (the ordering energy always gives its gradient).
    auto evaluate = [&](bool firstCall) {
      if (Phase == 6 || Phase == 12) {
        if (!ws.objectives.rhombOrder) ThrowSysError(SysErrorKind::InvalidCall);
        ws.objectives.rhombOrder(ws, X, F, g, Data, Failed);
      } else {
        if (!ws.objectives.minGrad) ThrowSysError(SysErrorKind::InvalidCall);
        ws.objectives.minGrad(ws, Phase, T, P, N, X, F, g, Data, firstCall, Failed);
      }
    };
    auto checkGradient = [&] {
      for (int i = 1; i <= N; ++i) Finite(g(i));
    };

    evaluate(true);
    if (Failed || !std::isfinite(F)) {  // the start point is refused
      Failed = true;
      return;
    }
    double Fmin = F;
    long gradcount = 1;
    Failed = false;
    evaluate(false);
    checkGradient();
    long ilast = gradcount;

    int count = 0;
    long iterations = 0;
    for (;;) {
      if (ilast == gradcount) {  // restart from steepest descent
        for (int i = 1; i <= N; ++i)
          for (int j = 1; j <= N; ++j) B(i, j) = i == j ? 1.0 : 0.0;
      }
      for (int i = 1; i <= N; ++i) {
        Xs(i) = X(i);
        c(i) = g(i);
      }
      double D1 = 0.0;
      for (int i = 1; i <= N; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= N; ++j) sum += B(i, j) * g(j);
        t(i) = Finite(-sum);
        D1 += t(i) * g(i);
      }
      Finite(D1);

      bool accepted = false;
      if (D1 > 0.0) {  // uphill: start again from steepest descent
        ilast = gradcount;
        count = 0;
      } else {
        // Backtracking from the step 0.01 until the decrease is sufficient or
        // the step no longer moves any coordinate by Tol.
        double s = 0.01;
        do {
          count = 0;
          for (int i = 1; i <= N; ++i) {
            X(i) = Xs(i) + s * t(i);
            if (std::abs(Xs(i) - X(i)) < Tol) ++count;
          }
          if (count < N) {
            Failed = false;
            evaluate(true);
            accepted = !Failed && std::isfinite(F) && F <= Fmin + D1 * s * Tol;
            if (!accepted) s = 0.3 * s;
          }
        } while (count != N && !accepted);

        if (count == N) {
          if (ilast < gradcount) {  // try again from steepest descent
            count = 0;
            ilast = gradcount;
          }
        } else {
          Fmin = F;
          Failed = false;
          evaluate(false);
          checkGradient();
          ++gradcount;
          D1 = 0.0;
          for (int i = 1; i <= N; ++i) {
            t(i) = s * t(i);
            c(i) = g(i) - c(i);
            D1 += t(i) * c(i);
          }
          if (D1 > 0.0) {  // BFGS update of the inverse Hessian
            double xc = 0.0;
            for (int i = 1; i <= N; ++i) {
              double sum = 0.0;
              for (int j = 1; j <= N; ++j) sum += B(i, j) * c(j);
              Xs(i) = sum;
              xc += Xs(i) * c(i);
            }
            const double D2 = 1.0 + xc / D1;
            for (int i = 1; i <= N; ++i)
              for (int j = 1; j <= N; ++j)
                B(i, j) = B(i, j) - (t(i) * Xs(j) + Xs(i) * t(j) - D2 * t(i) * t(j)) / D1;
          } else {  // no curvature along the step: reset on the next iteration
            ilast = gradcount;
          }
        }
      }
      if (count == N && ilast == gradcount) break;

      if (++iterations >= kVarMetIterationLimit) {  // no convergence: give up
        if (!accepted)
          for (int i = 1; i <= N; ++i) X(i) = Xs(i);
        Failed = true;
        return;
      }
    }

    for (int i = 1; i <= N; ++i) {
      X(i) = Xs(i);
      if (std::abs(X(i)) < 1e-7) X(i) = 0.0;
    }
    Failed = false;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Failed = true;
    ws.sink.ErrorReport(SubroutineError(e, "VarMet"), false);
  }
}

}  // namespace zelvane
