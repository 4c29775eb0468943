#include "numerics/searches.h"

#include <algorithm>
#include <cmath>

#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

constexpr int kFindMinimumTrials = 100;
constexpr int kBrentUpdates = 200;
constexpr double kGolden = 0.381966;  // 1 - 1/golden ratio, as the method is published

// Whether the step s still moves the trial away from the best point.
bool Moves(const FindMinimumState& st, double s) {
  return st.BaseX + st.BestOffset + s != st.BaseX + st.BestOffset;
}

// Hands out the next ordinary trial D + s from the base. s is StepX.
void Propose(FindMinimumState& st, double& X, double& F, int& Mode, double& s) {
  for (;;) {
    // Shrink the step until the trial lies inside the bounds. The shrinking
    // stops when the step no longer moves the trial, so that a base outside
    // the bounds cannot hold the search here forever.
    if (st.BaseX + st.BestOffset + s > st.HighX) {
      while (st.BaseX + st.BestOffset + s > st.HighX && Moves(st, s)) s = 0.67 * s;
    } else if (st.BaseX + st.BestOffset + s < st.LowX) {
      while (st.BaseX + st.BestOffset + s < st.LowX && Moves(st, s)) s = 0.67 * s;
    }
    st.TrialOffset = st.BestOffset + s;
    X = st.BaseX + st.TrialOffset;
    if (std::abs(X - st.BaseX + st.BestOffset) < 1e-9) {
      X = st.BaseX + st.BestOffset;
      Mode = -1;
      return;
    }
    ++st.TrialCount;
    if (st.TrialCount > kFindMinimumTrials) {
      Mode = -2;
      X = st.BaseX;
      F = st.PrevF;
      return;
    }
    if (X > st.HighX) {
      s = st.ReverseFactor * std::abs(s);
      continue;
    }
    if (X < st.LowX) {
      s = -st.ReverseFactor * std::abs(s);
      continue;
    }
    Mode = 1;
    return;
  }
}

// The point X with value F becomes the base; then the next trial.
void Rebase(FindMinimumState& st, double& X, double& F, int& Mode, double& s, double FBig) {
  st.BestF = F;
  st.PrevF = -FBig;
  st.BestOffset = 0.0;
  st.BaseX = X;
  Propose(st, X, F, Mode, s);
}

// The previous point, the best point and the trial bracket a minimum: try
// the vertex of the parabola through them.
void ParabolicStep(FindMinimumState& st, double& X, double& F, int& Mode, double& s, double FBig) {
  st.PrevOffset = st.PrevOffset - st.BestOffset;
  const double a = (st.PrevF - st.BestF) * s;
  const double t = (F - st.BestF) * st.PrevOffset;
  if (std::abs(t - a) < 1e-7) {  // no usable parabola
    X = st.BaseX + st.BestOffset;
    F = st.BestF;
    s = st.ReverseFactor * s;
    Rebase(st, X, F, Mode, s, FBig);
    return;
  }
  const double den = t - a;
  s = 0.5 * (Div(st.PrevOffset * t, den) - Div(a * s, den));
  if (st.BaseX + st.BestOffset + s > st.HighX) {
    while (st.BaseX + st.BestOffset + s > st.HighX && Moves(st, s)) s = 0.5 * s;
  } else if (st.BaseX + st.BestOffset + s < st.LowX) {
    while (st.BaseX + st.BestOffset + s < st.LowX && Moves(st, s)) s = 0.5 * s;
  }
  st.TrialOffset = st.BestOffset + s;
  X = st.BaseX + st.TrialOffset;
  if (X == st.BaseX + st.BestOffset) {  // a step below the resolution of X
    s = st.ReverseFactor * s;
    F = st.BestF;
    Rebase(st, X, F, Mode, s, FBig);
    return;
  }
  ++st.TrialCount;
  if (X > st.HighX) {
    X = st.BaseX + st.BestOffset;
    F = st.BestF;
    s = st.ReverseFactor * std::abs(s);
    Rebase(st, X, F, Mode, s, FBig);
    return;
  }
  if (X < st.LowX) {
    X = st.BaseX + st.BestOffset;
    F = st.BestF;
    s = -st.ReverseFactor * std::abs(s);
    Rebase(st, X, F, Mode, s, FBig);
    return;
  }
  Mode = 2;
}

}  // namespace

void FindMinimum(FindMinimumState& st, double& X, double& F, int& Mode, double XLow, double XHigh,
                 double& StepX, double FBig) {
  st.LowX = XLow;
  st.HighX = XHigh;
  double& s = StepX;
  if (Mode == 1) {
    if (F < st.BestF) {  // success: go on in this direction with a longer step
      st.PrevOffset = st.BestOffset;
      st.PrevF = st.BestF;
      st.BestOffset = st.TrialOffset;
      st.BestF = F;
      s = st.GrowFactor * s;
      Propose(st, X, F, Mode, s);
    } else if (st.PrevF < st.BestF) {  // failure, no bracket yet: turn round
      st.PrevF = F;
      st.PrevOffset = st.TrialOffset;
      s = st.ReverseFactor * s;
      Propose(st, X, F, Mode, s);
    } else {
      ParabolicStep(st, X, F, Mode, s, FBig);
    }
  } else if (Mode == 2) {
    if (F < st.BestF) {  // the vertex is the new base
      s = st.ReverseFactor * s;
      Rebase(st, X, F, Mode, s, FBig);
    } else {
      X = st.BaseX + st.BestOffset;
      F = st.BestF;
      s = st.ReverseFactor * s;
      Rebase(st, X, F, Mode, s, FBig);
    }
  } else {  // start
    st.TrialCount = 1;
    st.GrowFactor = 3.0;
    st.ReverseFactor = -0.5;
    Rebase(st, X, F, Mode, s, FBig);
  }
}

void BrentMinimization(Workspace& ws, BrentState& st, double A, double X, double B, double F, double Tol,
                       double& XMin, double& FMin, int& Flag) {
  try {
    if (Flag != 1) {  // start
      st.A = std::min(A, B);
      st.B = std::max(A, B);
      st.V = st.W = st.X = X;
      st.FV = st.FW = st.FX = F;
      st.E = 0.0;
      st.Iter = 0;
    } else {  // F is the value at the point last handed out
      st.FU = F;
      if (st.FU <= st.FX) {
        if (st.U >= st.X) {
          st.A = st.X;
        } else {
          st.B = st.X;
        }
        st.V = st.W;
        st.FV = st.FW;
        st.W = st.X;
        st.FW = st.FX;
        st.X = st.U;
        st.FX = st.FU;
      } else {
        if (st.U < st.X) {
          st.A = st.U;
        } else {
          st.B = st.U;
        }
        if (st.FU <= st.FW || st.W == st.X) {
          st.V = st.W;
          st.FV = st.FW;
          st.W = st.U;
          st.FW = st.FU;
        } else if (st.FU <= st.FV || st.V == st.X || st.V == st.W) {
          st.V = st.U;
          st.FV = st.FU;
        }
      }
      ++st.Iter;
      if (st.Iter >= kBrentUpdates) {
        XMin = st.X;
        FMin = st.FX;
        Flag = -2;
        return;
      }
    }

    st.XM = (st.A + st.B) / 2.0;
    st.Tol1 = std::abs(st.X) * Tol + ws.program.MachEps;
    st.Tol2 = 2.0 * st.Tol1;
    if (std::abs(st.X - st.XM) <= st.Tol2 - (st.B - st.A) / 2.0) {
      XMin = st.X;
      FMin = st.FX;
      Flag = -1;
      return;
    }

    bool golden = true;
    if (std::abs(st.E) > st.Tol1) {  // try a parabola through x, w and v
      st.R = (st.X - st.W) * (st.FX - st.FV);
      st.Q = (st.X - st.V) * (st.FX - st.FW);
      st.P = (st.X - st.V) * st.Q - (st.X - st.W) * st.R;
      st.Q = 2.0 * (st.Q - st.R);
      if (st.Q > 0.0) st.P = -st.P;
      st.Q = std::abs(st.Q);
      st.ETemp = st.E;
      st.E = st.D;
      if (std::abs(st.P) < std::abs(0.5 * st.Q * st.ETemp) && st.P > st.Q * (st.A - st.X) &&
          st.P < st.Q * (st.B - st.X)) {
        st.D = st.P / st.Q;
        st.U = st.X + st.D;
        if (st.U - st.A < st.Tol2 || st.B - st.U < st.Tol2) st.D = st.XM - st.X >= 0.0 ? st.Tol1 : -st.Tol1;
        golden = false;
      }
    }
    if (golden) {
      st.E = st.X >= st.XM ? st.A - st.X : st.B - st.X;
      st.D = kGolden * st.E;
    }
    if (std::abs(st.D) >= st.Tol1) {
      st.U = st.X + st.D;
    } else {
      st.U = st.D > 0.0 ? st.X + st.Tol1 : st.X - st.Tol1;
    }
    XMin = Finite(st.U);
    Flag = 1;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "BrentMinimization"), false);
  }
}

double MachinePrecision() {
  double eps = 1.0;
  do {
    eps = eps / 2.0;
  } while (1.0 + eps > 1.0);
  eps = 2.0 * eps;
  // The radix: the first whole number that eps no longer changes.
  double b = 1.0;
  do {
    b = b + 1.0;
  } while (eps + b > b);
  eps = 1.0;
  do {
    eps = eps / b;
  } while (1.0 + eps > 1.0);
  return b * eps;
}

}  // namespace zelvane
