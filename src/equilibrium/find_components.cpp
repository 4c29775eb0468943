#include "equilibrium/find_components.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "equilibrium/marquardt.h"
#include "numerics/cholesky_eigen.h"
#include "numerics/searches.h"
#include "phasemodels/activity.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kActivityFloor = 1e-16;
constexpr double kStep = 1e-6;         // difference step of the direction matrix
constexpr double kMisfitLimit = 10.0;  // (J/mol)^2, summed over the end-members
constexpr double kSearchTol = 1e-4;
constexpr double kSpinelStartSum = 1.9;  // the largest sum of the spinel's four variables at the start

// The range of the remainder 1 - (sum of the fit's variables): the fraction
// of the last end-member, or for the spinel the variable of hercynite,
// which its model takes from -1 to 1.
double LowestRemainder(int Phase) { return Phase == 7 ? -1.0 : 0.0; }

// Whether the fit's variables are the end-member fractions themselves, so
// that an end-member can drop out of the list: every phase but the spinel,
// which fits its site variables Mg, Cr, Ti and Fe3+, and the pyroxenes under
// the quadrilateral and eight-component models, which fit the Fe per formula
// unit and the Ca-free fraction folded from their end-members.
bool FitsEndMemberFractions(int Phase, int PyxModel) {
  return Phase != 7 && !((Phase == 4 || Phase == 5) && PyxModel != 1);
}

// One composition search of FindComponents: what stays fixed while it
// runs, and the working arrays its fits share.
struct Search {
  Workspace& ws;
  FindComponentsWork& w;
  Array2<double>& Bnd;       // the bounds of the fit's variables (w.Bounds)
  Array1<double>& XOut;      // the fitted fractions
  const Array1<double>& Mu;  // each end-member's G0 less its potentials in the liquid
  int Phase;
  double T, P, RT;
  int N;  // the full fit's variables: the fractions and the affinity
};

// The misfit of a fit of `count` variables at XOut, with the activities
// w.a there and the phase affinity A: the sum of the squared residuals,
// counted as the fit counts them (one at its bound that should enter keeps
// its residual, so a fit that drove it out of the phase is no fit).
double Misfit(const Search& s, int count, double A) {
  double sum = 0.0;
  for (int k = 1; k <= count; ++k) {
    const double r = FitResidual(k, count, s.w.a(k), s.Mu(k), A, s.T, s.XOut, &s.Bnd);
    sum += r * r;
  }
  return sum;
}

// The misfit of the full fit, at the phase's affinity.
double Misfit(const Search& s) { return Misfit(s, s.N, s.ws.phase.PhaseAffinity(s.Phase)); }

// The full fit from w.XV; its NComp fractions into XOut.
void Fit(Search& s, int NComp) {
  int count = 0;
  double sumSq = 0.0;
  Marquardt(s.ws, s.w.XV, s.Bnd, s.N, s.N, count, sumSq, s.Phase, s.Mu, s.T, s.P);
  for (int i = 1; i <= NComp; ++i) s.XOut(i) = s.w.XV(i);
}

// The refit without the last end-member. Where every fit has failed and
// the last left the end-member that takes the remainder without activity
// (a model that cuts a small activity to 0, as the simple low-Ca
// pyroxene's CCrTs below 1e-5), the fits may have stalled at the cut:
// with that activity gone they cannot move the other fractions against
// each other through the remainder. The phase is then fitted once more
// without the end-member, from the first start, as a start without it
// would be. Only a fit of end-member fractions can drop one: the
// remainder of the spinel's or a fitted pyroxene's site variables is no
// end-member.
//
// A bound is an inequality, so the refit is accepted only where the
// dropped end-member would not enter the phase found: at the least
// activity the model gives it there, its affinity is at or above the
// phase's. One below adds its residual to the misfit, as an end-member
// held at its bound does in every fit, and the same limit holds (some
// 3 J/mol); a refit that drops an end-member that should enter has
// failed.
//
// The dropped end-member entering the phase of the fractions XOut(1..n) at
// the fraction f: the fractions in w.probe(1..n + 1), its own being the
// remainder, and its activity, 0 when the model gives it none above the
// floor. The others keep their proportions, or, `fromLast`, the fitted ones
// stay as they are and the end-member that took the remainder gives up f.
double EnteringActivity(Search& s, int n, double f, bool fromLast) {
  FindComponentsWork& w = s.w;
  double rest = 1.0;
  for (int i = 1; i <= n; ++i) rest -= s.XOut(i);
  w.probe.Resize(Bounds(1, n + 1));
  for (int i = 1; i <= n; ++i) w.probe(i) = fromLast ? s.XOut(i) : s.XOut(i) * (1.0 - f);
  w.probe(n + 1) = fromLast ? rest - f : rest * (1.0 - f);
  int failed = 0;
  w.a.Fill(0.0);
  GetActivity(s.ws, s.Phase, s.T, s.P, w.probe, n + 1, w.a, failed);
  const double a = failed ? 0.0 : Finite(w.a(s.N));
  return a > kActivityFloor ? a : 0.0;
}

// The least fraction f from the fit's lower bound of a fraction, 1e-16, to
// hi at which the dropped end-member's activity `reaches` what is asked, by
// bisection in ln f, with that activity in aAt; 0 when even hi does not
// reach it.
template <class Reaches>
double LeastFraction(Search& s, int n, double hi, bool fromLast, Reaches reaches, double& aAt) {
  double lo = 1e-16;
  aAt = EnteringActivity(s, n, lo, fromLast);
  if (reaches(aAt)) return lo;
  aAt = EnteringActivity(s, n, hi, fromLast);
  if (!reaches(aAt)) return 0.0;
  while (hi > lo * (1.0 + 1e-6)) {
    const double mid = std::sqrt(lo * hi);
    const double a = EnteringActivity(s, n, mid, fromLast);
    if (reaches(a)) {
      hi = mid;
      aAt = a;
    } else {
      lo = mid;
    }
  }
  return hi;
}

// The least activity above the floor that the model gives the dropped
// end-member in the phase found, the others in proportion, up to f = 0.01;
// 0 when it has none there.
double LeastActivity(Search& s, int n) {
  double a = 0.0;
  LeastFraction(s, n, 0.01, false, [](double act) { return act > 0.0; }, a);
  return a;
}

// The fit with every fraction (NComp of them), where the refit of n
// fractions dropped an end-member that should enter. Its affinity at the
// least activity it can have lies `shortfall` below the phase's, A, so its
// equilibrium activity is that least one times exp(-shortfall/RT), above
// the model's cut: the fits from the first start, ending on the far side of
// the cut, never reached it. This fit starts from the refit's phase with the
// end-member entered at the least fraction that gives it that activity,
// taken from the end-member that held the refit's remainder (at most half
// of it), every fitted fraction and the affinity as the refit left them.
// (With the others scaled down in proportion instead, the simple low-Ca
// pyroxene's en fraction moved, en and fs started some 0.8 J/mol apart, and
// the fit, whose CCrTs row is 1e4 times steeper than theirs just above the
// cut, stalled at a misfit of 22 to 25 in 25 of the 737 such fits of the
// equilibrium unit tests.) The fit stands by the misfit of every fit. One
// that fails leaves the error flag, and the cause it keeps, as it found
// them: the search has then failed, as it had before this fit was tried.
bool FitWithDropped(Search& s, int NComp, int n, double A, double least, double shortfall) {
  Workspace& ws = s.ws;
  FindComponentsWork& w = s.w;
  double rest = 1.0;
  for (int i = 1; i <= n; ++i) rest -= s.XOut(i);
  if (!(rest > 0.0)) return false;
  const double aEq = least * std::exp(std::min(-shortfall / s.RT, 50.0));
  const double hi = 0.5 * rest;
  double aAt = 0.0;
  double f = LeastFraction(s, n, hi, true, [aEq](double act) { return act >= aEq; }, aAt);
  if (f == 0.0) f = hi;
  EnteringActivity(s, n, f, true);
  w.XV.Resize(Bounds(1, s.N));
  for (int i = 1; i <= NComp; ++i) w.XV(i) = w.probe(i);
  w.XV(s.N) = A;
  s.Bnd(s.N, 1) = -1e125;
  s.Bnd(s.N, 2) = 1e125;
  s.Bnd(s.N, 3) = 1.0;
  const bool flagged = ws.flags.ErrorFlag;
  Fit(s, NComp);
  int refused = 0;
  w.a.Fill(0.0);
  GetActivity(ws, s.Phase, s.T, s.P, s.XOut, NComp, w.a, refused);
  ws.phase.PhaseAffinity(s.Phase) = Finite(w.XV(s.N));
  if (!refused && Misfit(s) < kMisfitLimit && ws.flags.ErrorFlag == flagged) return true;
  if (!flagged) ws.satWork.fitFailure.clear();
  ws.flags.ErrorFlag = flagged;
  return false;
}

// The refit of the phase's NComp fractions without the last end-member
// (entry NComp + 1 of the start composition X), from the first start
// w.X0. True when it stands: the phase's affinity, XOut, X and NComp
// (one less) are those of the refit; or, where it dropped an end-member
// that should enter, when the fit with every fraction from it stands.
bool RefitWithoutRemainder(Search& s, Array1<double>& X, int& NComp) {
  Workspace& ws = s.ws;
  FindComponentsWork& w = s.w;
  Array2<double>& Bnd = s.Bnd;
  const int N = s.N;
  if (NComp < 2) return false;
  int refused = 0;
  w.a.Fill(0.0);
  GetActivity(ws, s.Phase, s.T, s.P, s.XOut, NComp, w.a, refused);
  if (refused || Finite(w.a(N)) > kActivityFloor) return false;
  const int n = NComp - 1;
  w.XV.Resize(Bounds(1, n + 1));
  for (int i = 1; i <= n; ++i) w.XV(i) = w.X0(i);
  w.XV(n + 1) = kFarFromSaturation;
  // Row n + 1, the last fraction's, takes the affinity; it is restored when
  // the refit fails.
  const double lower = Bnd(n + 1, 1), upper = Bnd(n + 1, 2), code = Bnd(n + 1, 3);
  Bnd(n + 1, 1) = -1e125;
  Bnd(n + 1, 2) = 1e125;
  Bnd(n + 1, 3) = 1.0;
  int count = 0;
  double sumSq = 0.0;
  Marquardt(ws, w.XV, Bnd, n + 1, n + 1, count, sumSq, s.Phase, s.Mu, s.T, s.P);
  for (int i = 1; i <= n; ++i) s.XOut(i) = w.XV(i);
  const double A = Finite(w.XV(n + 1));
  refused = 0;
  w.a.Fill(0.0);
  GetActivity(ws, s.Phase, s.T, s.P, s.XOut, n, w.a, refused);
  double sum = Misfit(s, n + 1, A);
  double least = 0.0, shortfall = 0.0;  // the dropped end-member's, when it should enter
  if (!refused && sum < kMisfitLimit) {
    least = LeastActivity(s, n);
    if (least > 0.0) {
      const double r = Finite(s.RT * Log(least) + s.Mu(N) - A);
      if (r < 0.0) {
        sum += r * r;
        shortfall = r;
      }
    }
  }
  if (refused || !(sum < kMisfitLimit)) {
    Bnd(n + 1, 1) = lower;
    Bnd(n + 1, 2) = upper;
    Bnd(n + 1, 3) = code;
    // A dropped end-member that should enter: the phase is fitted again with
    // it, unless the end-member that took the refit's remainder was held
    // absent in the fits (the full fit would hold it at its start).
    return shortfall < 0.0 && code != 0.0 && FitWithDropped(s, NComp, n, A, least, shortfall);
  }
  ws.phase.PhaseAffinity(s.Phase) = A;
  s.XOut.Resize(Bounds(1, n));
  for (int i = 1; i <= n; ++i) s.XOut(i) = w.XV(i);
  X(N) = 0.0;
  NComp = n;
  return true;
}

}  // namespace

void FindComponents(Workspace& ws, int Phase, double T, double P, int& NComp, const Array1<double>& Mu,
                    Array1<double>& X, Array1<double>& XOut, bool SetErrorFlag) {
  // No composition was found: the phase is marked far from saturation, as
  // after two failed searches, so that no caller takes the last point of
  // the search for the phase's composition and its start affinity for the
  // phase's affinity.
  // `text` is the system's error text of a run-time error, empty for a
  // search that failed; `cause` says what failed, as the saturation test
  // tells it when the failure flags the call.
  auto errorExit = [&](const std::string& text, const std::string& cause) {
    ws.phase.PhaseAffinity(Phase) = kFarFromSaturation;
    if (SetErrorFlag) {
      ws.flags.ErrorFlag = true;
      ws.satWork.fitFailure = cause;
    }
    // Told with its cause: a failed search has no error text of its own.
    // A failure that flags the call is told once, by the saturation test.
    if (ws.flags.PauseOnError && !SetErrorFlag)
      ws.sink.ErrorReport(text.empty() ? cause : text + " error in subroutine FindComponents.", false);
  };
  try {
    FindComponentsWork& w = ws.satWork.find;
    Array2<double>& Bnd = w.Bounds;
    const int numEnd = NumEndMembers(ws, Phase);
    const int pyx = ws.options.PyxModel;
    const bool pyroxene = Phase == 4 || Phase == 5;
    const double RT = kR * T;

    // The number of fractions: trailing absent end-members drop out; the
    // site variables of the spinel and the fitted pyroxenes keep their count.
    const bool fractions = FitsEndMemberFractions(Phase, pyx);
    NComp = numEnd - 1;
    if (fractions) {
      while (NComp >= 1 && X(NComp + 1) == 0.0) --NComp;
    } else {
      NComp = Phase == 7 ? 4 : pyx == 2 ? 2 : 6;
    }
    const int N = NComp + 1;  // the fractions and the affinity

    // Start vector and bounds: an absent end-member is held at 0.
    w.X0.Resize(Bounds(1, NComp));
    Bnd.Resize(Bounds(1, N), Bounds(1, 3));
    auto setBounds = [&](int i, double lower, double upper, double code) {
      Bnd(i, 1) = lower;
      Bnd(i, 2) = upper;
      Bnd(i, 3) = code;
    };
    for (int i = 1; i <= NComp; ++i) {
      w.X0(i) = X(i);
      if (w.X0(i) > 0.0) {
        setBounds(i, 1e-16, 1.0, 1.0);
      } else {
        setBounds(i, 0.0, 0.0, 0.0);
      }
    }
    setBounds(N, -1e125, 1e125, 1.0);

    // Site variables of the pyroxenes (Fe per formula unit and the Ca-free
    // fraction) and of the spinel (Mg, Cr, Ti, Fe3+), folded from the
    // end-member fractions.
    if (pyroxene && (pyx == 2 || pyx == 3)) {
      const int fs = pyx == 2 ? 4 : 8;
      w.X0(1) = X(1) - 2.0 * X(fs);
      w.X0(2) = X(2) + 2.0 * X(fs);
      Bnd(1, 1) = -2.0;
      Bnd(2, 2) = 2.0;
      Bnd(1, 3) = X(1) != 0.0 || X(fs) != 0.0 ? 1.0 : 0.0;
      Bnd(2, 3) = X(2) != 0.0 || X(fs) != 0.0 ? 1.0 : 0.0;
      X(fs) = 0.0;
    } else if (Phase == 7) {
      w.X0(1) = X(1) + 2.0 * X(6) + X(7) + X(8);
      w.X0(2) = X(2) + X(8);
      w.X0(3) = X(3) + X(6);
      w.X0(4) = X(4) + X(7);
      Bnd(1, 2) = 2.0;
      Bnd(1, 3) = X(1) == 0.0 && X(6) == 0.0 && X(7) == 0.0 && X(8) == 0.0 ? 0.0 : 1.0;
      Bnd(2, 3) = X(2) != 0.0 || X(8) != 0.0 ? 1.0 : 0.0;
      Bnd(3, 3) = X(3) != 0.0 || X(6) != 0.0 ? 1.0 : 0.0;
      X(6) = X(7) = X(8) = 0.0;
      // Folded from an ideal start rich in Mg2TiO4, the sum of the four can
      // pass 2 (hercynite's variable 1 - sum below -1), beyond the range of
      // the spinel model, which refuses it: the fits would start from a
      // point without activities. Such a start is scaled back to the sum
      // 1.9, which keeps every site fraction inside 0..1.
      const double sum = w.X0(1) + w.X0(2) + w.X0(3) + w.X0(4);
      if (sum > kSpinelStartSum)
        for (int i = 1; i <= 4; ++i) w.X0(i) = w.X0(i) * Div(kSpinelStartSum, sum);
    }

    // Activities start as the composition; entries the model does not write
    // keep their values.
    w.a.Resize(Bounds(1, kMaxEndMembers));
    for (int j = 1; j <= numEnd; ++j) w.a(j) = X(j);
    // A composition found: an end-member held at its lower bound would not
    // enter the phase (else the misfit would show it), so it is absent, and
    // its fraction 0 rather than the bound that stands in for 0 in the fit.
    auto found = [&] {
      for (int i = 1; i <= NComp; ++i)
        if (Bnd(i, 1) >= 0.0 && XOut(i) <= Bnd(i, 1)) XOut(i) = 0.0;
    };
    Search search{ws, w, Bnd, XOut, Mu, Phase, T, P, RT, N};

    // First fit, from the start composition.
    XOut.Resize(Bounds(1, NComp));
    w.XV.Resize(Bounds(1, N));
    for (int i = 1; i <= NComp; ++i) XOut(i) = w.XV(i) = w.X0(i);
    w.XV(N) = kFarFromSaturation;
    Fit(search, NComp);
    ws.host().Yield();
    if (ws.flags.AbortRun) return;
    int refused = 0;
    GetActivity(ws, Phase, T, P, XOut, NComp, w.a, refused);
    ws.phase.PhaseAffinity(Phase) = Finite(w.XV(N));
    if (Misfit(search) < kMisfitLimit && !refused) return found();

    // The direction of least curvature: the smallest eigenvector of the
    // derivatives of X0(i) RT ln a_i with respect to the fractions.
    w.B.Resize(Bounds(1, NComp), Bounds(1, NComp));
    w.I.Resize(Bounds(1, NComp), Bounds(1, NComp));
    w.EV.Resize(Bounds(1, NComp));
    X(N) = 1.0;
    for (int i = 1; i <= NComp; ++i) {
      w.I(i, i) = 1.0;
      w.EV(i) = XOut(i) = X(i) = w.X0(i);
      X(N) = X(N) - w.X0(i);
    }
    auto weighted = [&](int i) {
      GetActivity(ws, Phase, T, P, X, NComp, w.a, refused);
      return Finite(w.a(i)) > kActivityFloor ? w.X0(i) * RT * Log(w.a(i)) : 0.0;
    };
    for (int i = 1; i <= NComp; ++i) {
      if (std::abs(w.X0(i)) <= 2.0 * kStep) continue;
      for (int j = 1; j <= NComp; ++j) {
        if (std::abs(w.X0(j)) <= 2.0 * kStep) continue;
        X(j) = w.X0(j) + kStep;
        const double gp = weighted(i);
        X(j) = w.X0(j) - kStep;
        const double gm = weighted(i);
        X(j) = w.X0(j);
        w.B(i, j) = (gp - gm) / kStep;
      }
    }
    double RQ = 0.0;
    int limit = 4 * NComp * NComp;
    RQMinimization(ws, w.EV, w.B, w.I, RQ, NComp, limit);

    // The interval of the search: fraction sums from 1e-7 to 0.9999 (for
    // the spinel's variables to 1.9999), and every fraction inside its
    // bounds.
    double SLow = 0.0, SHigh = 0.0;
    double SX = 0.0, SE = 0.0;
    for (int i = 1; i <= NComp; ++i) {
      SX += w.X0(i);
      SE += w.EV(i);
    }
    if (std::abs(SE) > 0.0) {
      SHigh = Div(0.9999 - LowestRemainder(Phase) - SX, SE);
      SLow = Div(1e-7 - SX, SE);
      if (SLow > SHigh) std::swap(SLow, SHigh);
    }
    for (int i = 1; i <= NComp; ++i) {
      if (w.X0(i) == 0.0 || w.EV(i) == 0.0) continue;
      const double u = Div(Bnd(i, 2) - w.X0(i), w.EV(i));
      const double l = Div(Bnd(i, 1) - w.X0(i), w.EV(i));
      if (w.EV(i) > 0.0) {
        SHigh = std::min(SHigh, u);
        SLow = std::max(SLow, l);
      } else {
        SLow = std::max(SLow, u);
        SHigh = std::min(SHigh, l);
      }
    }
    int sign = 1;
    double S = (SLow + SHigh) / 2.0;

    for (;;) {
      // Along EV, the minimum of the Gibbs energy of mixing (sign +1), then
      // its maximum (sign -1) from just beyond the first position.
      int flag = 0;
      if (sign == -1) S = 1.01 * S;
      double FMin = 0.0;
      for (;;) {
        for (int i = 1; i <= NComp; ++i) {
          XOut(i) = w.X0(i) + S * w.EV(i);
          if (XOut(i) < Bnd(i, 1) && w.X0(i) != 0.0) XOut(i) = Bnd(i, 1) + 0.0001;
          if (w.X0(i) == 0.0) XOut(i) = 0.0;
        }
        GetActivity(ws, Phase, T, P, XOut, NComp, w.a, refused);
        double L = 1.0, Gm = 0.0;
        for (int i = 1; i <= NComp; ++i) {
          if (Finite(w.a(i)) <= kActivityFloor) continue;
          L -= XOut(i);
          Gm += XOut(i) * Log(w.a(i));
        }
        if (L > 1.0 || L < LowestRemainder(Phase)) {
          errorExit("",
                    "The composition search along the direction of least curvature left the phase's "
                    "compositions (FindComponents).");
          return;
        }
        if (Finite(w.a(N)) > kActivityFloor) Gm += L * Log(w.a(N));
        const double F = Finite(sign * Gm);
        BrentMinimization(ws, ws.search.FindComponents, SLow, S, SHigh, F, kSearchTol, S, FMin, flag);
        if (flag == 1) continue;
        if (flag != -1) {  // the search's iteration limit
          errorExit("",
                    "The composition search along the direction of least curvature did not converge "
                    "(FindComponents).");
          return;
        }
        break;
      }
      if (S > SHigh) S = SHigh - 0.01;
      if (S < SLow) S = SLow + 0.01;

      // The new start; a fraction beyond its upper bound is set on it and
      // every other fraction to 1e-6.
      for (int i = 1; i <= NComp; ++i) {
        XOut(i) = w.X0(i) + S * w.EV(i);
        if (XOut(i) < Bnd(i, 1) && w.X0(i) != 0.0) XOut(i) = Bnd(i, 1);
        if (w.X0(i) == 0.0) XOut(i) = 0.0;
        if (XOut(i) > Bnd(i, 2)) {
          XOut(i) = Bnd(i, 2);
          for (int j = 1; j <= NComp; ++j)
            if (j != i) XOut(j) = 1e-6;
          break;
        }
      }
      GetActivity(ws, Phase, T, P, XOut, NComp, w.a, refused);
      for (int i = 1; i <= NComp; ++i) {
        w.XV(i) = XOut(i);
        if (w.XV(i) < Bnd(i, 1)) {
          errorExit("", "The composition search's second start lies below a bound (FindComponents).");
          return;
        }
      }

      // Second fit, from there; the affinity starts from the last fit's.
      Fit(search, NComp);
      refused = 0;
      GetActivity(ws, Phase, T, P, XOut, NComp, w.a, refused);
      ws.phase.PhaseAffinity(Phase) = Finite(w.XV(N));
      // A composition the model refuses has no activities, hence no
      // residuals and a misfit of 0: that is no fit.
      if (Misfit(search) < kMisfitLimit && !refused) return found();

      sign = -sign;
      if (sign == -1) continue;
      if (fractions && RefitWithoutRemainder(search, X, NComp)) return found();
      ws.phase.PhaseAffinity(Phase) = kFarFromSaturation;
      if (ws.flags.PauseOnError && !(w.askOnce && w.asked)) {
        w.asked = true;
        const std::string text =
            "Unable to find equilibrium components for the phase: " + ws.db.phases.PhaseName(Phase) +
            "\r\nTry selecting a simple activity model from the menu item 'Options: "
            "Solid Solution Models' or excluding this phase.\r\n   ... Continue?";
        if (!ws.host().AskYesNo(text, MessageIcon::Exclamation)) ws.flags.AbortRun = true;
      }
      return;
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    errorExit(ErrorText(e), ErrorText(e) + " in the composition search (FindComponents).");
  }
}

ContinueQuestionOnce::ContinueQuestionOnce(Workspace& ws) : ws_(ws), outer_(ws.satWork.find.askOnce) {
  ws.satWork.find.askOnce = true;
  if (!outer_) ws.satWork.find.asked = false;
}

ContinueQuestionOnce::~ContinueQuestionOnce() { ws_.satWork.find.askOnce = outer_; }

}  // namespace zelvane
