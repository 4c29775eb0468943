#include "equilibrium/marquardt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "numerics/cholesky_eigen.h"
#include "phasemodels/activity.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kActivityFloor = 1e-16;  // an end-member with less activity is left out
constexpr double kStep = 1e-6;            // difference step of the Jacobian
constexpr double kFreeCode = 1.0, kUpperCode = -1.0, kLowerCode = -2.0;

// The pyroxenes and spinel fit site variables, whose sum is not a fraction.
bool FitsSiteVariables(int Phase) { return Phase == 4 || Phase == 5 || Phase == 7; }

// The fractions X(1..n) lie in the range of the phase.
bool InRange(int Phase, const Array1<double>& X, int n) {
  double sum = 0.0;
  for (int i = 1; i <= n; ++i) sum += X(i);
  if (Phase == 4 || Phase == 5) return sum >= 0.0 && sum <= 1.0;
  const double sumMax = Phase == 7 ? 2.0 : 1.0;
  for (int i = 1; i <= n; ++i) {
    const double hi = Phase == 7 && i == 1 ? 2.0 : 1.0;
    if (!(X(i) >= 0.0 && X(i) <= hi)) return false;
  }
  return sum >= 0.0 && sum <= sumMax;
}

double LogOrZero(double a) { return Finite(a) > kActivityFloor ? Log(a) : 0.0; }

constexpr double kVanishedActivity = 1e-300;  // an activity of 0 in a residual that counts

// The log of an activity in a residual that counts although the activity
// has vanished.
double LogOfVanished(double a) { return Log(std::max(Finite(a), kVanishedActivity)); }

// Fraction i is an end-member fraction the fit moves: free, with a lower
// bound of 0 or more (not a site variable that may be negative).
bool FreeFraction(const Array2<double>* B, int i, int N) {
  return B && i < N && (*B)(i, 3) != 0.0 && (*B)(i, 1) >= 0.0;
}

// End-member k is at its lower bound: its fraction is on it (or, held by
// the caller, below it).
bool AtLowerBound(const Array2<double>* B, int k, int N, const Array1<double>& X) {
  return B && k < N && X(k) <= (*B)(k, 1);
}

// FitResidual, and whether end-member k takes part in the fit at all.
double Residual(int k, int N, double a, double Mu, double A, double T, const Array1<double>& X,
                const Array2<double>* Bounds, bool& counts) {
  const double RT = kR * T;
  a = Finite(a);
  if (a > kActivityFloor) {
    const double r = Finite(RT * Log(a) - A + Mu);
    counts = !(r >= 0.0 && AtLowerBound(Bounds, k, N, X));
    return counts ? r : 0.0;
  }
  counts = false;
  if (!FreeFraction(Bounds, k, N)) return 0.0;
  const double r = Finite(RT * LogOfVanished(a) - A + Mu);
  counts = r < 0.0;
  return counts ? r : 0.0;
}

// Whether the activities of the last residual evaluation are those of the
// Jacobian's centre X(1..n): the same phase, T, P and fractions, evaluated
// without a failure. Only for the pyroxene models 2 and 3, whose activity
// rule writes every activity the residuals read (a model that leaves some
// entries as they were would leave different ones in the two arrays).
bool ReusesResidualActivities(const Workspace& ws, int Phase, double T, double P, const Array1<double>& X,
                              int n) {
  const MarqResidualsWork& r = ws.satWork.residuals;
  if (!r.valid || r.phase != Phase || r.n != n || !(Phase == 4 || Phase == 5) ||
      !(ws.options.PyxModel == 2 || ws.options.PyxModel == 3))
    return false;
  if (std::memcmp(&r.T, &T, sizeof T) != 0 || std::memcmp(&r.P, &P, sizeof P) != 0) return false;
  for (int i = 1; i <= n; ++i)
    if (std::memcmp(&r.x(i), &X(i), sizeof(double)) != 0) return false;
  return true;
}

// An index range (inside Marquardt the name Bounds is its bounds table).
std::pair<int, int> Span(int lower, int upper) { return {lower, upper}; }

void Packed(Array1<double>& A, int N) { A.Resize(Span(1, N * (N + 1) / 2)); }

}  // namespace

double FitResidual(int k, int N, double a, double Mu, double A, double T, const Array1<double>& X,
                   const Array2<double>* Bounds) {
  bool counts = false;
  return Residual(k, N, a, Mu, A, T, X, Bounds, counts);
}

void MarqResiduals(Workspace& ws, int M, int N, Array1<double>& R, const Array1<double>& X, bool& Fail,
                   int Phase, const Array1<double>& Mu, double T, double P, const Array2<double>* Bounds) {
  Fail = false;
  MarqResidualsWork& w = ws.satWork.residuals;
  w.valid = false;
  try {
    const int n = N - 1;
    if (!InRange(Phase, X, n)) {
      Fail = true;
      return;
    }
    w.x.Resize(Span(1, kMaxEndMembers));
    w.a.Resize(Span(1, kMaxEndMembers));
    for (int i = 1; i <= n; ++i) w.x(i) = X(i);
    int refused = 0;
    GetActivity(ws, Phase, T, P, w.x, n, w.a, refused);
    if (refused) {
      Fail = true;
      return;
    }
    for (int k = 1; k <= M; ++k) R(k) = FitResidual(k, N, w.a(k), Mu(k), X(N), T, X, Bounds);
    // The activities of this point, for the Jacobian at the same point.
    w.valid = true;
    w.phase = Phase;
    w.n = n;
    w.T = T;
    w.P = P;
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Fail = true;
  }
}

void MarqJacobian(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, Array2<double>& J,
                  const Array1<double>& Mu, int M, int N, bool& Fail, const Array2<double>* Bounds) {
  Fail = false;
  try {
    const int n = N - 1;
    MarqJacobianWork& w = ws.satWork.jacobian;
    w.W.Resize(Span(1, kMaxEndMembers));
    w.a0.Resize(Span(1, kMaxEndMembers));
    w.a.Resize(Span(1, kMaxEndMembers));
    w.aM.Resize(Span(1, n), Span(1, M));
    w.aP.Resize(Span(1, n), Span(1, M));
    w.done.Resize(Span(1, n));
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) {
      w.W(i) = X(i);
      sum += X(i);
    }
    w.W(N) = 1.0 - sum;
    int refused = 0;
    if (ReusesResidualActivities(ws, Phase, T, P, X, n)) {
      const Array1<double>& a = ws.satWork.residuals.a;
      for (int k = 1; k <= M; ++k) w.a0(k) = a(k);
    } else {
      GetActivity(ws, Phase, T, P, w.W, n, w.a0, refused);
      if (refused) return;
    }

    // How each fraction is differenced: not at all within 2e-6 of zero,
    // except one-sided into the composition space for a free fraction on
    // (or just above) its lower bound; centrally otherwise.
    enum Difference { kNone, kCentral, kForward };
    auto difference = [&](int i) {
      if (std::abs(X(i)) > 2.0 * kStep) return kCentral;
      return FreeFraction(Bounds, i, N) && X(i) >= (*Bounds)(i, 1) ? kForward : kNone;
    };

    // The activities with fraction i moved down and up (up only, one-sided),
    // all N fractions given (the last keeps its base value). They are the
    // same for every residual, so each is evaluated once, when first needed.
    auto evaluate = [&](int i, bool both) {
      for (int side = both ? 0 : 1; side < 2; ++side) {
        Array2<double>& out = side == 0 ? w.aM : w.aP;
        w.W(i) = side == 0 ? X(i) - kStep : X(i) + kStep;
        w.a.Fill(0.0);
        GetActivity(ws, Phase, T, P, w.W, N, w.a, refused);
        w.W(i) = X(i);
        if (refused) return false;
        for (int k = 1; k <= M; ++k) out(i, k) = w.a(k);
      }
      w.done(i) = 1;
      return true;
    };

    const double RT = kR * T;
    for (int k = 1; k <= M; ++k) {
      const double a0 = Finite(w.a0(k));
      // A row without a residual has no derivatives; one whose activity has
      // vanished takes its logs as its residual does.
      bool counts = a0 > kActivityFloor;
      if (Bounds) Residual(k, N, a0, Mu(k), X(N), T, X, Bounds, counts);
      const bool vanished = a0 <= kActivityFloor;
      auto logOf = [&](double a) { return vanished ? LogOfVanished(a) : LogOrZero(a); };
      for (int i = 1; i <= n; ++i) {
        const Difference d = counts ? difference(i) : kNone;
        if (d == kNone) {
          J(k, i) = 0.0;
          continue;
        }
        if (!w.done(i) && !evaluate(i, d == kCentral)) return;
        // A derivative of a log activity is taken only between points where
        // the model gives the end-member an activity. One present at the
        // centre whose activity vanishes on one side of the difference (a
        // model that cuts a small activity to 0, as the simple low-Ca
        // pyroxene's CCrTs below 1e-5) has no log on that side, so the
        // difference is one-sided, on the side that holds the activity, or
        // is not taken. A log of 0 in place of the vanished one would give a
        // derivative of the wrong sign and orders of magnitude too large,
        // and the fit would stall at the cut.
        const bool up = vanished || Finite(w.aP(i, k)) > kActivityFloor;
        const bool down = vanished || d != kCentral || Finite(w.aM(i, k)) > kActivityFloor;
        const double U = logOf(w.aP(i, k));
        if (d == kCentral && up && down) {
          J(k, i) = RT * (U - logOf(w.aM(i, k))) / (2.0 * kStep);
        } else if (up) {
          J(k, i) = RT * (U - logOf(a0)) / kStep;
        } else if (d == kCentral && down) {
          J(k, i) = RT * (logOf(a0) - logOf(w.aM(i, k))) / kStep;
        } else {
          J(k, i) = 0.0;
        }
      }
      J(k, N) = counts && (a0 > 1e-7 || vanished) ? -1.0 : 0.0;
    }
  } catch (const std::exception&) {
    if (!ws.flags.TrapErrors) throw;
    Fail = true;
  }
}

void Marquardt(Workspace& ws, Array1<double>& X, Array2<double>& Bounds, int N, int M, int& Count,
               double& SumSq, int Phase, const Array1<double>& Mu, double T, double P) {
  auto fail = [&](const std::string& text) {
    ws.flags.ErrorFlag = true;
    ws.satWork.fitFailure = text.empty()
                                ? "The composition fit did not converge: its damping passed 1e50 (Marquardt)."
                                : text + " in the composition fit (Marquardt).";
    if (ws.flags.PauseOnError)
      ws.host().ShowMessage(text + " error in subroutine Marquardt\r\nTry modifying input parameters",
                            MessageIcon::Exclamation);
  };
  ws.satWork.residuals.valid = false;  // activities of an earlier fit are not reused
  try {
    MarquardtWork& w = ws.satWork.marq;
    w.R.Resize(Span(1, M));
    w.J.Resize(Span(1, M), Span(1, N));
    Packed(w.A, N);
    Packed(w.AU, N);
    w.G.Resize(Span(1, N));
    w.D.Resize(Span(1, N));
    w.XSave.Resize(Span(1, N));
    w.released.Resize(Span(1, N));
    auto code = [&](int i) -> double& { return Bounds(i, 3); };
    auto sumOfSquares = [&] {
      double ss = 0.0;
      for (int k = 1; k <= M; ++k) ss += w.R(k) * w.R(k);
      return ss;
    };

    // The residuals at the start; a failure here is not examined: what was
    // not computed stays 0.
    bool evalFailed = false;
    MarqResiduals(ws, M, N, w.R, X, evalFailed, Phase, Mu, T, P, &Bounds);
    double SS = sumOfSquares();
    const double eps = ws.program.MachEps;
    const double sqrtEps = std::sqrt(eps);
    double lambda = 1e-4;
    int trial = 1;
    long iteration = 0;

    // Every non-fixed parameter starts free, or held at the bound it starts
    // at or beyond.
    Count = N;
    for (int i = 1; i <= N; ++i) {
      if (code(i) == 0.0) continue;
      code(i) = kFreeCode;
      --Count;
      if (X(i) <= Bounds(i, 1)) {
        X(i) = Bounds(i, 1);
        code(i) = kLowerCode;
      } else if (X(i) >= Bounds(i, 2)) {
        X(i) = Bounds(i, 2);
        code(i) = kUpperCode;
      }
    }
    for (int i = 1; i <= N; ++i) w.XSave(i) = X(i);
    trial = 2;
    const long iterationLimit = 30L * NumEndMembers(ws, Phase);

    for (;;) {
      ++iteration;
      lambda = 0.4 * lambda;
      SumSq = SS;
      bool jacobianFailed = false;  // a failed Jacobian keeps its earlier entries
      MarqJacobian(ws, Phase, T, P, X, w.J, Mu, M, N, jacobianFailed, &Bounds);
      for (int i = 1; i <= N; ++i) {
        double g = 0.0;
        for (int k = 1; k <= M; ++k) g += w.R(k) * w.J(k, i);
        w.G(i) = g;
        for (int j = 1; j <= i; ++j) {
          double s = 0.0;
          for (int k = 1; k <= M; ++k) s += w.J(k, i) * w.J(k, j);
          w.AU(i * (i - 1) / 2 + j) = s;
        }
      }
      for (int i = 1; i <= N; ++i) w.XSave(i) = X(i);

      // A parameter held at a bound is released when the descent direction
      // -G points into its interval, and stays held, out of the step,
      // otherwise. An end-member fraction held at its lower bound is
      // released when its own affinity lies below the phase's (a residual
      // below 0: it should enter), and stays held while the end-member would
      // not enter (no residual). A released parameter whose step (computed
      // with it free) points out of its interval is held again and the step
      // solved anew, so that no released parameter blocks the step at its
      // bound.
      const Array2<double>* const bounds = &Bounds;
      for (int i = 1; i <= N; ++i) {
        w.released(i) = 0.0;
        if (code(i) != kLowerCode && code(i) != kUpperCode) continue;
        const bool endMember = code(i) == kLowerCode && FreeFraction(bounds, i, N) && i <= M;
        const bool inward = endMember ? w.R(i) < 0.0 : code(i) == kLowerCode ? w.G(i) < 0.0 : w.G(i) > 0.0;
        if (inward && Bounds(i, 2) > Bounds(i, 1)) {
          w.released(i) = code(i);
          code(i) = kFreeCode;
        } else {
          w.G(i) = 0.0;
        }
      }

      for (;;) {  // trials with rising damping until one lowers the sum of squares
        bool failed = false;
        bool solved = false;
        while (!solved && !failed) {
          for (int q = 1; q <= N * (N + 1) / 2; ++q) w.A(q) = w.AU(q);
          for (int i = 1; i <= N; ++i) {
            const int q = i * (i + 1) / 2;
            w.A(q) = (1.0 + lambda) * w.AU(q) + lambda * 1.0;
            w.D(i) = -w.G(i);
          }
          bool singular = false;
          CholeskiDecomp(w.A, Bounds, N, singular);
          if (singular) {
            failed = true;
            break;
          }
          CholeskiBack(w.A, w.D, Bounds, N);
          solved = true;
          for (int i = 1; i <= N; ++i) {
            if (w.released(i) == 0.0) continue;
            const bool outward = w.released(i) == kLowerCode ? w.D(i) < 0.0 : w.D(i) > 0.0;
            if (outward) {
              code(i) = w.released(i);
              w.released(i) = 0.0;
              w.G(i) = 0.0;
              solved = false;
            }
          }
        }
        if (!failed) {
          double dg = 0.0;
          for (int i = 1; i <= N; ++i) {
            if (code(i) != kFreeCode) w.D(i) = 0.0;
            dg += w.D(i) * w.G(i);
          }
          if (dg > 0.0) failed = true;  // the step climbs
        }

        if (!failed) {
          // The largest fraction of the step that stays inside the bounds;
          // the parameter that limits it lands on its bound.
          double s = 1.0;
          int onBound = 0;
          for (int i = 1; i <= N; ++i) {
            if (std::abs(w.D(i)) <= 1e-10) continue;
            const double limit = w.D(i) > 0.0 ? Bounds(i, 2) : Bounds(i, 1);
            const double si = Div(limit - w.XSave(i), w.D(i));
            if (si < s) {
              s = si;
              onBound = i;
            }
          }
          // End-member fractions: their sum stays below 1. A step that
          // raises the sum past 0.999999 is cut to 0.9 of the way to 1; the
          // cut only ever shortens a step. (Taken as it stood, at a sum
          // already above 0.99999 it lengthened a small step, and reversed
          // one that lowers the sum, so that every trial, whatever the
          // damping, landed on the same point 0.9 of the way to 1: a
          // plagioclase of an 0.99999987 in equilibrium with its liquid at
          // its start, 56 kJ/mol from saturation, ended its fit with the
          // damping past 1e50.)
          if (!FitsSiteVariables(Phase)) {
            double SX = 0.0, SD = 0.0;
            for (int i = 1; i <= N - 1; ++i) {
              SX += w.XSave(i);
              SD += w.D(i);
            }
            SD = s * SD;
            if (SX + SD > 0.999999 && SD > 0.0) {
              const double cut = Div(0.9 * s * (1.0 - SX), SD);
              if (cut < s) {
                s = cut;
                onBound = 0;
              }
            }
          }
          double stepLength = 0.0;
          int unchanged = 0;
          for (int i = 1; i <= N; ++i) {
            if (code(i) == 0.0) continue;
            X(i) = Finite(w.XSave(i) + s * w.D(i));
            if (i == onBound) X(i) = w.D(i) > 0.0 ? Bounds(i, 2) : Bounds(i, 1);  // not a rounding beside it
            const double change = X(i) - w.XSave(i);
            stepLength += change * change;
            if (std::abs(change) < 1e-8) {
              X(i) = w.XSave(i);
              ++unchanged;
            }
          }
          if (unchanged == N - Count) return;  // converged
          if (stepLength < sqrtEps && trial > 2) return;
          ++trial;

          MarqResiduals(ws, M, N, w.R, X, evalFailed, Phase, Mu, T, P, &Bounds);
          if (evalFailed) {
            failed = true;
          } else {
            SS = sumOfSquares();
            if (SS < SumSq) {  // accepted: parameters that reached a bound are held there
              for (int i = 1; i <= N; ++i) {
                if (code(i) == 0.0) continue;
                if ((std::abs(Bounds(i, 1)) + eps) * eps >= X(i) - Bounds(i, 1)) code(i) = kLowerCode;
                if (std::abs(Bounds(i, 2)) * eps * eps >= Bounds(i, 2) - X(i)) code(i) = kUpperCode;
              }
              for (int i = 1; i <= N; ++i) w.XSave(i) = X(i);
            } else {
              failed = true;
            }
          }
        }

        if (!failed) break;
        lambda = 10.0 * lambda;
        if (lambda > 1e50) {
          fail("");
          return;
        }
        if (eps / 100.0 >= lambda) lambda = eps;
      }
      if (iteration > iterationLimit) return;
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    fail(ErrorText(e));
  }
}

}  // namespace zelvane
