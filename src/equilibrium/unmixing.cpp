#include "equilibrium/unmixing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "database/database.h"
#include "equilibrium/minimiser_step.h"
#include "numerics/variable_metric.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_model.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kActivityFloor = 1e-16;
constexpr double kSlopeStep = 1e-8;     // slopes of the reference
constexpr double kGradientStep = 1e-6;  // gradient of the objective
constexpr double kNoTrial = 1e12;       // FBest before any trial is accepted
constexpr double kStopHeight = 1e-7;    // a trial this close to the plane ends the search
constexpr int kLiquid2 = 38;

// The second liquid. A trial that ends within this squared distance (over
// the 15 fractions) of the liquid's own composition has found the liquid
// again, not a second one.
constexpr double kSameLiquid = 1e-4;

// The height of the second liquid's trial composition above the liquid's
// tangent plane, per mole: D(Y) = sum over the components present of
// Y(i) (RT ln a(i) at Y + Mu(i)), where Mu(i) = -RT ln a(i) of the liquid
// and RT ln a(i) = mu(i) - G0(i) of the liquid model at Y (the log of the
// second liquid's activity, taken without forming it). The trial is held as
// log amounts z(1..c) of the c components present in the liquid, Y(idx(k))
// proportional to exp(z(k)), so that every trial is a composition and none
// reaches a fraction of 0. Data(k) = idx(k), Data(c+k) = Mu(idx(k)). With
// the gradient: dD/dz(k) = Y(k) (g(k) - D), g(k) the term in brackets,
// which holds since the liquid's potentials obey Gibbs-Duhem. On return
// ws.satWork.minGrad.W holds the composition Y(1..15).
void SecondLiquidHeight(Workspace& ws, double T, double P, int c, const Array1<double>& z, double& F,
                        Array1<double>& Grad, const Array1<double>& Data, bool FirstCall, bool& Failed) {
  MinGradWork& w = ws.satWork.minGrad;
  for (Array1<double>* v : {&w.W, &w.V, &w.S, &w.H}) v->Resize(Bounds(1, kMaxEndMembers));
  w.W.Fill(0.0);
  double top = Finite(z(1));
  for (int k = 2; k <= c; ++k) top = std::max(top, Finite(z(k)));
  double sum = 0.0;
  for (int k = 1; k <= c; ++k) sum += w.W(static_cast<int>(Data(k))) = std::exp(z(k) - top);
  for (int k = 1; k <= c; ++k) w.W(static_cast<int>(Data(k))) /= sum;
  // Where the liquid model has no value (the fraction of water rounds to 1,
  // nothing is left beside water and CO2, or CO2 at no pressure), the point
  // is refused before the model would report it.
  const double dry = 1.0 - w.W(liq::H2O);
  if (!(dry > 0.0) || (w.W(liq::CO2) > 0.0 && !(dry - w.W(liq::CO2) > 0.0 && P > 0.0))) {
    Failed = true;
    return;
  }
  const bool flagged = ws.flags.ErrorFlag;
  u_Liquid(ws, 0, w.W, w.V, w.S, w.H, T, P);  // potentials into V, then the terms g
  if (ws.flags.ErrorFlag && !flagged) {       // reported by the model
    Failed = true;
    return;
  }
  double D = 0.0;
  for (int k = 1; k <= c; ++k) {
    const int i = static_cast<int>(Data(k));
    if (w.W(i) == 0.0) continue;  // a fraction below the smallest double adds nothing
    w.V(i) = w.V(i) - ws.ss.LiqG0(i) + Data(c + k);
    D += w.W(i) * w.V(i);
  }
  F = Finite(D);
  if (FirstCall) return;
  for (int k = 1; k <= c; ++k) {
    const int i = static_cast<int>(Data(k));
    Grad(k) = w.W(i) == 0.0 ? 0.0 : Finite(w.W(i) * (w.V(i) - F));
  }
}

constexpr int kDescentSteps = 100;          // of one trial's descent
constexpr double kLargestStep = 4.0;        // in log amounts: a factor of about 55
constexpr double kLargestExponent = 50.0;   // in log amounts, of a component below 1e-6
constexpr double kStationary = 1e-7;        // largest move of a fraction at a stationary trial
constexpr double kNearlyStationary = 1e-5;  // the same, where the rounding of the height stops the descent

// The factor of RT ln X in the potential of component i: 2 for water.
double IdealFactor(int i) { return i == liq::H2O ? 2.0 : 1.0; }

// Whether component i is among the c present ones, Data(1..c).
bool IsPresent(const Array1<double>& Data, int c, int i) {
  for (int k = 1; k <= c; ++k)
    if (static_cast<int>(Data(k)) == i) return true;
  return false;
}

// The squared distance of the last composition evaluated from the liquid's
// own, Liquid(1..15).
double FromLiquid(const Workspace& ws, const Array1<double>& Liquid) {
  const Array1<double>& Y = ws.satWork.minGrad.W;
  double d = 0.0;
  for (int j = 1; j <= kMaxEndMembers; ++j) d += (Y(j) - Liquid(j)) * (Y(j) - Liquid(j));
  return d;
}

// The affinities r(k) = g(k) - D of the components of the last composition
// evaluated (ws.satWork.minGrad.W), from the gradient g(k) = Y(k) r(k) in
// log amounts (0 where a fraction has vanished below the smallest double),
// and how far one step of successive substitution would move that
// composition: Y(k) exp(-r(k)/(m(k) RT)) normalised (m = 2 for water,
// whose potential holds 2 RT ln X, else 1), the largest change of a
// fraction. The move is 0 exactly at a stationary point of the height on
// the compositions (a component on its way out, r > 0, counting once it has
// all but gone); a component that the trial has all but lost while it wants
// back in (r < 0) keeps it large, however small its gradient in log amounts.
double SubstitutionMove(const Workspace& ws, const double* g, int c, const Array1<double>& Data, double RT,
                        double* r) {
  const Array1<double>& Y = ws.satWork.minGrad.W;
  double sum = 0.0, move = 0.0;
  for (int k = 0; k < c; ++k) {
    const int i = static_cast<int>(Data(k + 1));
    const double y = Y(i);
    r[k] = y > 0.0 ? g[k] / y : 0.0;
    sum += y * std::exp(std::clamp(-r[k] / (IdealFactor(i) * RT), -kLargestExponent, kLargestExponent));
  }
  for (int k = 0; k < c; ++k) {
    const int i = static_cast<int>(Data(k + 1));
    const double y = Y(i);
    const double moved =
        y * std::exp(std::clamp(-r[k] / (IdealFactor(i) * RT), -kLargestExponent, kLargestExponent)) / sum;
    move = std::max(move, std::abs(moved - y));
  }
  return move;
}

// The metric of the descent at the last composition evaluated, in scaled
// form: A(k, l) with Hz = diag(sqrt Y) A diag(sqrt Y) the Hessian of the
// height in log amounts at a stationary point, N dmu(k)/dn(l) Y(k) Y(l)
// plus RT Y(k) Y(l), which fixes the free shift of all log amounts. For the
// components 1..13 the derivatives are the liquid model's own (ideal
// terms, interactions, the water terms); CO2 and FeS take their ideal terms
// only. Where the liquid model's curvature (its interactions) makes A
// indefinite, the Cholesky factorisation raises each pivot that falls below
// a quarter of its ideal part to that quarter (it factors A plus a
// nonnegative diagonal), so that the step is always one of descent. The
// factor goes to L (lower triangle, row by row), sqrt Y(k) to sqrtY.
void FactorMetric(const Workspace& ws, int c, const Array1<double>& Data, double RT, double* L,
                  double* sqrtY) {
  const Array1<double>& Y = ws.satWork.minGrad.W;
  const Array2<double>& LiqW = ws.db.liquid.LiqW;
  constexpr int kWater = liq::H2O;  // components 1..13 interact regularly
  if (!(LiqW.Lower(1) == 1 && LiqW.Lower(2) == 1 && LiqW.InBounds(kWater, kWater)) || c > kMaxEndMembers ||
      !Y.InBounds(1) || !Y.InBounds(kMaxEndMembers))
    ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  const double* W = LiqW.Data();
  const int stride = LiqW.Extent(2);
  const double* y = &Y(1) - 1;  // y[i] = Y(i)
  int idx[kMaxEndMembers];
  double a[kMaxEndMembers];  // sum over j = 1..13 of W(i, j) Y(j), of the components present
  double m[kMaxEndMembers];  // the ideal factor
  double Gex2 = 0.0;         // twice the excess energy of components 1..13
  for (int k = 0; k < c; ++k) {
    idx[k] = static_cast<int>(Data(k + 1));
    sqrtY[k] = std::sqrt(y[idx[k]]);
    m[k] = IdealFactor(idx[k]);
  }
  for (int k = 0; k < c; ++k) {
    a[k] = 0.0;
    if (idx[k] > kWater) continue;
    const double* row = W + (idx[k] - 1) * stride - 1;
    for (int l = 0; l < c; ++l)
      if (idx[l] <= kWater) a[k] += row[idx[l]] * y[idx[l]];
    Gex2 += y[idx[k]] * a[k];
  }
  const double y13 = y[kWater], q = RT * y13 / (1.0 - y13);
  for (int k = 0; k < c; ++k) {
    const int i = idx[k];
    const double* row = W + (i - 1) * stride - 1;
    for (int l = 0; l <= k; ++l) {
      const int j = idx[l];
      double h = -RT;  // without the ideal diagonal m RT/Y(i), added below as m RT
      if (i <= kWater && j <= kWater) {
        h = row[j] - a[k] - a[l] + Gex2;
        h += i == kWater || j == kWater ? -2.0 * RT : q - RT;
      }
      double v = sqrtY[k] * sqrtY[l] * (h + RT);
      if (l == k) v += m[k] * RT;
      for (int n = 0; n < l; ++n) v -= L[k * c + n] * L[l * c + n];
      if (l == k)
        L[k * c + k] = std::sqrt(std::max(v, 0.25 * m[k] * RT));
      else
        L[k * c + l] = v / L[l * c + l];
    }
  }
}

// How a trial of the second liquid ended.
enum class TrialEnd { Stationary, Liquid, Unconverged };

// Lowers the height of the trial z(1..c) by Newton steps in log amounts
// (the metric of FactorMetric; full steps first, halved until the height
// falls enough) until the trial is a stationary point (a step of successive
// substitution moves no fraction by more than kStationary) or is back at
// the liquid's own composition Liquid(1..15), or a full step would bring it
// there. A step moves no log amount of a component above 1e-6 by more than
// kLargestStep, nor any by more than kLargestExponent. F (out) is the height
// at z, End (out) whether the trial reached a stationary point, the liquid,
// or neither (it came to rest elsewhere, or ran out of steps). False when
// the height cannot be evaluated at the start.
bool DescendHeight(Workspace& ws, double T, double P, int c, Array1<double>& z, double& F,
                   const Array1<double>& Data, const Array1<double>& Liquid, TrialEnd& End) {
  UnmixingWork& w = ws.satWork.unmix;
  for (Array1<double>* v : {&w.g, &w.gNew, &w.zNew, &w.d, &w.r, &w.sqrtY}) v->Resize(Bounds(1, c));
  w.B.Resize(Bounds(1, c), Bounds(1, c));
  if (!z.InBounds(1) || !z.InBounds(c)) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  // The vectors of the descent, sized to c above, reached directly
  // (index 0..c-1); the factor of the metric row by row.
  double *x = &z(1), *g = &w.g(1), *d = &w.d(1), *r = &w.r(1), *sqrtY = &w.sqrtY(1), *L = w.B.Data(),
         *xNew = &w.zNew(1);
  End = TrialEnd::Unconverged;
  bool failed = false;
  SecondLiquidHeight(ws, T, P, c, z, F, w.g, Data, false, failed);
  if (failed) return false;
  const double RT = kR * T;
  for (int step = 0; step < kDescentSteps; ++step) {
    const double move = SubstitutionMove(ws, g, c, Data, RT, r);
    if (move <= kStationary) {
      End = FromLiquid(ws, Liquid) < kSameLiquid ? TrialEnd::Liquid : TrialEnd::Stationary;
      return true;
    }
    // The Newton direction: A v = -sqrt(Y) r, d = v / sqrt(Y).
    FactorMetric(ws, c, Data, RT, L, sqrtY);
    for (int k = 0; k < c; ++k) {
      double v = -sqrtY[k] * r[k];
      for (int m = 0; m < k; ++m) v -= L[k * c + m] * d[m];
      d[k] = v / L[k * c + k];
    }
    for (int k = c - 1; k >= 0; --k) {
      double v = d[k];
      for (int m = k + 1; m < c; ++m) v -= L[m * c + k] * d[m];
      d[k] = v / L[k * c + k];
    }
    double slope = 0.0, s = 1.0;
    for (int k = 0; k < c; ++k) {
      d[k] = sqrtY[k] > 0.0 ? d[k] / sqrtY[k] : 0.0;
      slope += d[k] * g[k];
      const double cap = sqrtY[k] * sqrtY[k] > 1e-6 ? kLargestStep : kLargestExponent;
      if (std::abs(d[k]) * s > cap) s = cap / std::abs(d[k]);
    }
    if (!(slope < 0.0)) return true;
    // A full step that lands back at the liquid: the trial has found it.
    if (s == 1.0) {
      double top = x[0] + d[0], sum = 0.0, dist = 0.0;
      for (int k = 1; k < c; ++k) top = std::max(top, x[k] + d[k]);
      for (int k = 0; k < c; ++k) sum += std::exp(x[k] + d[k] - top);
      for (int k = 0; k < c; ++k) {
        const int i = static_cast<int>(Data(k + 1));
        const double y = std::exp(x[k] + d[k] - top) / sum;
        dist += (y - Liquid(i)) * (y - Liquid(i));
      }
      for (int i = 1; i <= kMaxEndMembers; ++i)
        if (Liquid(i) > 0.0 && !IsPresent(Data, c, i)) dist += Liquid(i) * Liquid(i);
      if (dist < kSameLiquid) {
        End = TrialEnd::Liquid;
        return true;
      }
    }
    double Fnew = F;
    bool accepted = false;
    while (!accepted && s * std::abs(slope) > 1e-14 * (1.0 + std::abs(F))) {
      for (int k = 0; k < c; ++k) xNew[k] = x[k] + s * d[k];
      failed = false;
      SecondLiquidHeight(ws, T, P, c, w.zNew, Fnew, w.gNew, Data, false, failed);
      accepted = !failed && Fnew <= F + 1e-4 * s * slope;
      if (!accepted) s *= 0.5;
    }
    if (!accepted) {
      // No step lowers the height any more: at rest, converged when only the
      // rounding of the height stops it near a stationary point.
      SecondLiquidHeight(ws, T, P, c, z, F, w.g, Data, true, failed);
      if (!failed && move <= kNearlyStationary)
        End = FromLiquid(ws, Liquid) < kSameLiquid ? TrialEnd::Liquid : TrialEnd::Stationary;
      return true;
    }
    for (int k = 0; k < c; ++k) {
      x[k] = xNew[k];
      g[k] = w.gNew(k + 1);
    }
    F = Fnew;
    if (FromLiquid(ws, Liquid) < kSameLiquid) {
      End = TrialEnd::Liquid;
      return true;
    }
  }
  return true;
}

// A fraction x of a feldspar or pyroxene, on (or within two steps of) its
// bound of 0, whose end-member the reference holds (its fraction there is
// `reference`): the composition space lies only on the side of larger x,
// so its slope is taken one-sided, in that direction. (A slope of 0 there
// tilts the tangent plane, and compositions that are no second phase fall
// below it.) An end-member the reference lacks, and the second liquid, keep
// the slope of 0.
bool IntoTheSpace(int Phase, double x, double reference) {
  return Phase != kLiquid2 && x >= 0.0 && reference > 0.0;
}

}  // namespace

bool Gmixing(Workspace& ws, int Phase, double T, double P, Array1<double>& X, double& G, int N) {
  try {
    Array1<double>& a = ws.satWork.gmix.a;
    a.Resize(Bounds(1, kMaxEndMembers));
    int refused = 0;  // the activities are taken as they come
    GetActivity(ws, Phase, T, P, X, N, a, refused);
    const double RT = kR * T;
    double g = 0.0;
    for (int i = 1; i <= N; ++i) {
      if (Finite(a(i)) > 0.0) g += RT * X(i) * Log(a(i));
    }
    G = Finite(g);
    return true;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "Gmixing"), false);
    return false;
  }
}

void MinGrad(Workspace& ws, int Phase, double T, double P, int N, Array1<double>& X, double& F,
             Array1<double>& Grad, const Array1<double>& Data, bool FirstCall, bool& Failed) {
  Failed = false;
  try {
    for (int i = 1; i <= N; ++i) {
      if (X(i) < 0.0 || X(i) > 1.0) {
        Failed = true;
        return;
      }
    }
    MinGradWork& w = ws.satWork.minGrad;
    const int size = std::max(N + 1, kMaxEndMembers);  // the second liquid reads all 15
    w.W.Resize(Bounds(1, size));
    w.V.Resize(Bounds(1, size));
    double S = 0.0;
    for (int i = 1; i <= N; ++i) {
      w.W(i) = X(i);
      S += X(i);
    }
    w.W(N + 1) = 1.0 - S;
    if (!(w.W(N + 1) >= 0.0 && w.W(N + 1) <= 1.0 && S >= 0.0 && S <= 1.0)) {
      Failed = true;
      return;
    }

    // Height of the Gibbs energy of mixing of Y above the tangent plane.
    const double G0mix = Data(2 * N + 1);
    auto height = [&](Array1<double>& Y, double& out) {
      double g = 0.0;
      if (!Gmixing(ws, Phase, T, P, Y, g, N + 1)) return false;
      double plane = 0.0;
      for (int j = 1; j <= N; ++j) plane += (Y(j) - Data(j)) * Data(N + j);
      out = Finite(g - G0mix - plane);
      return true;
    };
    if (!height(w.W, F)) {
      Failed = true;
      return;
    }
    if (FirstCall) return;

    // Central differences of the height along fraction i, the dependent
    // fraction taking up the change (one-sided where it is nearly used up).
    // A fraction of a solid on its bound that the reference holds is
    // differenced one-sided, into the composition space.
    for (int i = 1; i <= N; ++i) {
      Grad(i) = 0.0;
      if (X(i) <= 2.0 * kGradientStep) {
        if (IntoTheSpace(Phase, X(i), Data(i)) && w.W(N + 1) >= kGradientStep) {
          for (int j = 1; j <= N + 1; ++j) w.V(j) = w.W(j);
          w.V(i) = X(i) + kGradientStep;
          w.V(N + 1) = w.W(N + 1) - kGradientStep;
          double Fp = 0.0;
          if (!height(w.V, Fp)) {
            Failed = true;
            return;
          }
          Grad(i) = Finite((Fp - F) / kGradientStep);
        }
        continue;
      }
      const bool central = w.W(N + 1) > 2.0 * kGradientStep;
      double Fp = F, Fm = 0.0;
      for (int j = 1; j <= N + 1; ++j) w.V(j) = w.W(j);
      if (central) {
        w.V(i) = X(i) + kGradientStep;
        w.V(N + 1) = w.W(N + 1) - kGradientStep;
        if (!height(w.V, Fp)) {
          Failed = true;
          return;
        }
      }
      w.V(i) = X(i) - kGradientStep;
      w.V(N + 1) = w.W(N + 1) + kGradientStep;
      if (!height(w.V, Fm)) {
        Failed = true;
        return;
      }
      Grad(i) = Finite((Fp - Fm) / ((central ? 2.0 : 1.0) * kGradientStep));
    }
    Failed = false;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.sink.ErrorReport(SubroutineError(e, "MinGrad"), false);
    Failed = true;  // the point was not evaluated
  }
}

namespace {

// The reference X0(1..N) from the fractions X(1..NComp), the dependent
// fraction NComp+1 taking the rest (0 within 1e-8), the others 0. Returns M,
// the count of independent fractions without the trailing absent
// end-members.
int Reference(const Array1<double>& X, int NComp, int N, Array1<double>& X0) {
  if (NComp < 1 || NComp > N - 1) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  X0.Resize(Bounds(1, N));
  double sum = 0.0;
  for (int i = 1; i <= NComp; ++i) {
    X0(i) = X(i);
    sum += X(i);
  }
  X0(NComp + 1) = 1.0 - sum;
  if (std::abs(X0(NComp + 1)) < 1e-8) X0(NComp + 1) = 0.0;
  int last = N;
  while (last >= 1 && X0(last) == 0.0) --last;
  if (last < 1) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  return last - 1;
}

// Where in the test of a phase a failure met it, for its report.
enum class Stage {
  Reference,     // the reference composition taken from the caller's fractions
  TangentPlane,  // the Gibbs energy of mixing at the reference and its slopes
  Search,        // the trial from near end-member `at`
  MemberState,   // the saturation state of member `at` written
};

// The report of a failure of the test of Phase: "Unmixing test of <phase>,
// <stage>: <cause>; error in subroutine PhaseUnmixing.", the cause in the
// words a user reads (for a run-time error, its system text). `at` is the
// end-member of a trial or the member whose state was written; `second`
// tells which composition that member took.
void ReportUnmixing(Workspace& ws, int Phase, Stage stage, int at, bool second, const std::string& cause) {
  const ThermoDatabase& db = ws.db;
  const auto name = [&](int p) {
    return p >= 1 && p <= kNumPhases ? UnpaddedText(db.phases.PhaseName(p)) : "?";
  };
  // An end-member by its abbreviation; a component of the liquid by its
  // formula.
  const auto endMember = [&](int j) {
    if (Phase == kLiquid2 && db.species.SpeciesFormula.InBounds(j))
      return UnpaddedText(db.species.SpeciesFormula(j));
    const auto& t = db.phases.EndMemberAbbrev;
    return t.InBounds(Phase, j) ? UnpaddedText(t(Phase, j)) : std::to_string(j);
  };
  std::string text = "Unmixing test of " + name(Phase) + ", ";
  switch (stage) {
    case Stage::Reference:
      text += "its reference composition";
      break;
    case Stage::TangentPlane:
      text += "the tangent plane at its reference composition";
      break;
    case Stage::Search:
      if (at == 0)
        text += "the search from the composition the assemblage holds";
      else
        text += "the search from near " + std::string(Phase == kLiquid2 ? "component " : "end-member ") +
                endMember(at);
      break;
    case Stage::MemberState:
      text += "the state of " + name(at) + " at the " + (second ? "second" : "reference") + " composition";
      break;
  }
  ws.sink.ErrorReport(text + ": " + cause + "; error in subroutine PhaseUnmixing.", false);
}

// The composition of the n end-members at v(k+1..k+n), their positive
// amounts normalised, into Y(1..15); false when v does not reach them or
// they hold nothing.
bool AmountsComposition(const Array1<double>& v, int k, int n, Array1<double>& Y) {
  if (!v.InBounds(k + 1) || !v.InBounds(k + n)) return false;
  double sum = 0.0;
  for (int j = 1; j <= kMaxEndMembers; ++j) {
    Y(j) = j <= n ? std::max(v(k + j), 0.0) : 0.0;
    sum += Y(j);
  }
  if (!(sum > 0.0)) return false;
  for (int j = 1; j <= kMaxEndMembers; ++j) Y(j) /= sum;
  return true;
}

// Where Liquid2 stands in the assemblage, its composition in the current
// solution (its end-members' moles in ws.eq.Nsave, normalised) into
// Y(1..15); false when it is not there or holds nothing. During the steps
// ws.eq.Nsave is the target of the last step, which may hold no Liquid2 at
// all (every amount at or below 0 after a large step): the composition is
// then that of the minimiser's current point (ws.gmin.Nhat), where the
// phase still stands, so that the test follows the same liquid rather
// than look for another one.
bool SecondLiquidInAssemblage(const Workspace& ws, Array1<double>& Y) {
  int k = 0, n = 0;  // Liquid2's end-members stand at k+1..k+n
  ForEachAssemblageEndMember(ws, [&](int p, int, int at) {
    if (p != kLiquid2) return;
    if (n++ == 0) k = at - 1;
  });
  if (n == 0) return false;
  return AmountsComposition(ws.eq.Nsave, k, n, Y) || AmountsComposition(ws.gmin.Nhat, k, n, Y);
}

// The second liquid. The reference X is the liquid's own composition and
// Mu holds the liquid's potentials (Mu(i) = G0(i) less the liquid's
// potential of component i), which give its tangent plane exactly. From a
// start near each component present, DescendHeight lowers the height of a
// trial composition above that plane. Only trials that end at a stationary
// point count: one back at the liquid (within kSameLiquid) has found
// nothing; of the others, the lowest is the second liquid, its height the
// affinity of Liquid2 (at a stationary point every component has that
// affinity), and the first that ends on or below the plane ends the
// search. Where the minimiser holds Liquid2, a first trial from its own
// composition that ends apart from the liquid decides alone. When no trial
// counts, Liquid2 keeps the state the caller gave it.
void SecondLiquid(Workspace& ws, double T, double P, const Array1<double>& X, Array1<double>& X2,
                  double& FBest, int& NComp, double& Dist, const Array1<double>& G0, const Array1<double>& Mu,
                  bool& Failed, Stage& stage, int& at) {
  constexpr int N = kMaxEndMembers;
  UnmixingWork& w = ws.satWork.unmix;
  NComp = Reference(X, NComp, N, w.X0);
  w.Best.Resize(Bounds(1, N));
  w.a.Resize(Bounds(1, N));
  w.z.Resize(Bounds(1, N));
  w.Y.Resize(Bounds(1, N));
  w.dG.Resize(Bounds(1, N));
  w.Data.Resize(Bounds(1, 2 * N));
  X2.Resize(Bounds(1, N));
  FBest = kNoTrial;
  Dist = 0.0;
  int c = 0;
  for (int i = 1; i <= N; ++i) {
    X2(i) = w.X0(i);
    if (!(w.X0(i) >= 0.0 && w.X0(i) <= 1.0)) ThrowSysError(SysErrorKind::InvalidCall);  // not a composition
    if (w.X0(i) > 0.0) w.Data(++c) = i;
  }
  for (int k = 1; k <= c; ++k) w.Data(c + k) = Finite(Mu(static_cast<int>(w.Data(k))));
  if (c < 2) return;  // a liquid of one component has nothing to unmix into

  const double start = 1.0 / (10.0 * N + NComp);
  // Where Liquid2 stands in the assemblage, trial 0 starts at its own
  // composition: when it reaches a stationary point apart from the liquid,
  // that is the second liquid, and the search ends there (so that the
  // phase the minimiser holds stays the same liquid from one pass to the
  // next, rather than turning into another one that lies lower). Trials
  // 1..c start near each component present.
  const bool present = SecondLiquidInAssemblage(ws, w.Y);
  bool found = false;
  stage = Stage::Search;
  for (int k = present ? 0 : 1; k <= c; ++k) {
    at = k == 0 ? 0 : static_cast<int>(w.Data(k));  // trial 0 starts at the second liquid held
    for (int j = 1; j <= c; ++j) {
      if (k == 0)
        w.z(j) = Log(std::max(w.Y(static_cast<int>(w.Data(j))), 1e-12));
      else
        w.z(j) = j == k ? Log(1.0 - (c - 1) * start) : Log(start);
    }
    double F = 0.0;
    TrialEnd end = TrialEnd::Unconverged;
    const bool started = DescendHeight(ws, T, P, c, w.z, F, w.Data, w.X0, end);
    bool failed = !started;
    if (started) SecondLiquidHeight(ws, T, P, c, w.z, F, w.dG, w.Data, true, failed);  // its composition
    if (failed) {
      Failed = true;
      ReportUnmixing(
          ws, kLiquid2, stage, at, false,
          std::string("the liquid model has no value at the trial's ") + (started ? "end point" : "start"));
      return;
    }
    const Array1<double>& Y = ws.satWork.minGrad.W;
    Dist = FromLiquid(ws, w.X0);
    if (end == TrialEnd::Stationary && Dist > kSameLiquid && (F < FBest || k == 0)) {
      FBest = F;
      for (int j = 1; j <= N; ++j) w.Best(j) = Y(j);
      found = true;
      if (F <= kStopHeight || k == 0) break;  // below the plane: the liquid unmixes
    }
  }
  Failed = false;
  if (!found) return;

  // The state of Liquid2 at the second composition.
  stage = Stage::MemberState;
  at = kLiquid2;
  for (int j = 1; j <= N; ++j) X2(j) = w.Best(j);
  const double RT = kR * T;
  w.mu.Resize(Bounds(1, N));
  w.S.Resize(Bounds(1, N));
  w.H.Resize(Bounds(1, N));
  u_Liquid(ws, 0, X2, w.mu, w.S, w.H, T, P);
  w.a.Fill(0.0);
  int refused = 0;
  GetActivity(ws, kLiquid2, T, P, X2, N, w.a, refused);
  Failed = refused != 0;
  PhaseState& ps = ws.phase;
  ps.PhaseAffinity(kLiquid2) = FBest;
  for (int i = 1; i <= NumEndMembers(ws, kLiquid2); ++i) {
    const double a = Finite(w.a(i));
    ps.PhaseMu(kLiquid2, i) = a <= kActivityFloor || w.X0(i) <= 0.0 ? 0.0 : RT * Log(a) + G0(i);
    ps.PhaseX(kLiquid2, i) = X2(i);
    ps.PhaseH(kLiquid2, i) = w.H(i);
    ps.PhaseS(kLiquid2, i) = w.S(i);
    ps.PhaseV(kLiquid2, i) = ws.ss.SpeciesV(kNumDbSpecies + i);
    ps.PhaseCpEM(kLiquid2, i) = ws.ss.SpeciesCp(kNumDbSpecies + i);
    ps.PhaseG0(kLiquid2, i) = G0(i);
  }
}

}  // namespace

void PhaseUnmixing(Workspace& ws, int Phase, double T, double P, const Array1<double>& X, Array1<double>& X2,
                   double& FBest, int& NComp, double& Dist, const Array1<double>& G0,
                   const Array1<double>& Mu, bool& Failed) {
  // Where the test stands, for a report: the stage, the end-member of the
  // trial or the member being written, and which composition it takes.
  Stage stage = Stage::Reference;
  int at = 0;
  bool second = false;
  auto report = [&](const std::string& cause) { ReportUnmixing(ws, Phase, stage, at, second, cause); };
  try {
    if (Phase == kLiquid2) {
      SecondLiquid(ws, T, P, X, X2, FBest, NComp, Dist, G0, Mu, Failed, stage, at);
      return;
    }
    UnmixingWork& w = ws.satWork.unmix;
    const int N = NumEndMembers(ws, Phase);
    if (NComp < 1 || NComp > N - 1) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    w.dG.Resize(Bounds(1, NComp));
    w.Best.Resize(Bounds(1, N));
    w.Y.Resize(Bounds(1, N));
    w.a.Resize(Bounds(1, kMaxEndMembers));
    X2.Resize(Bounds(1, N));
    w.Data.Resize(Bounds(1, 2 * NComp + 1));

    // The reference, without trailing absent end-members.
    const int M = Reference(X, NComp, N, w.X0);
    FBest = kNoTrial;
    NComp = M;

    // The tangent plane at the reference: its Gibbs energy of mixing and its
    // slope along each independent fraction, the dependent fraction M+1
    // taking up the change.
    stage = Stage::TangentPlane;
    double G0mix = 0.0;
    if (!Gmixing(ws, Phase, T, P, w.X0, G0mix, N)) return;
    for (int i = 1; i <= N; ++i) w.Y(i) = w.X0(i);
    for (int i = 1; i <= M; ++i) {
      w.dG(i) = 0.0;
      if (std::abs(w.X0(i)) <= 2.0 * kSlopeStep) {
        if (!IntoTheSpace(Phase, w.X0(i), w.X0(i))) continue;
        double Gp = 0.0;
        w.Y(i) = w.X0(i) + kSlopeStep;
        w.Y(M + 1) = w.X0(M + 1) - kSlopeStep;
        const bool ok = Gmixing(ws, Phase, T, P, w.Y, Gp, N);
        w.Y(i) = w.X0(i);
        w.Y(M + 1) = w.X0(M + 1);
        if (!ok) return;
        w.dG(i) = Finite((Gp - G0mix) / kSlopeStep);
        continue;
      }
      double Gm = 0.0, Gp = 0.0;
      w.Y(i) = w.X0(i) - kSlopeStep;
      w.Y(M + 1) = w.X0(M + 1) + kSlopeStep;
      const bool okm = Gmixing(ws, Phase, T, P, w.Y, Gm, N);
      w.Y(i) = w.X0(i) + kSlopeStep;
      w.Y(M + 1) = w.X0(M + 1) - kSlopeStep;
      const bool okp = okm && Gmixing(ws, Phase, T, P, w.Y, Gp, N);
      w.Y(i) = w.X0(i);
      w.Y(M + 1) = w.X0(M + 1);
      if (!okp) return;
      w.dG(i) = Finite((Gp - Gm) / (2.0 * kSlopeStep));
    }
    for (int i = 1; i <= M; ++i) {
      w.Data(i) = w.X0(i);
      w.Data(M + i) = w.dG(i);
    }
    w.Data(2 * M + 1) = G0mix;

    // One trial from near each end-member present in the reference.
    const double start = 1.0 / (10.0 * N + M);
    const double minDist = std::pow(0.1, M);
    bool stopped = false, haveBest = false;
    double height = 0.0;  // of the second composition above the tangent plane
    stage = Stage::Search;
    for (int k = 1; k <= N && !stopped; ++k) {
      if (w.X0(k) == 0.0) continue;
      at = k;
      double rest = 0.0;
      for (int j = 1; j <= N; ++j) {
        X2(j) = 0.0;
        if (j != k && w.X0(j) != 0.0) {
          X2(j) = start;
          rest += start;
        }
      }
      X2(k) = 1.0 - rest;
      double F = 0.0, tol = 1e-4;
      bool vmFailed = false;
      VarMet(ws, Phase, T, P, M, X2, F, w.Data, tol, vmFailed);
      // The minimiser may end on its last trial point, unevaluated and up
      // to its tolerance away from the last point it accepted: a fraction
      // of a solid a hair below 0 is put back on its bound, so that the
      // trial is a composition.
      if (Phase != kLiquid2)
        for (int j = 1; j <= M; ++j)
          if (X2(j) < 0.0 && X2(j) > -tol) X2(j) = 0.0;
      double s = 0.0;
      for (int j = 1; j <= M; ++j) s += X2(j);
      X2(M + 1) = 1.0 - s;
      if (k == 1) {
        for (int j = 1; j <= M + 1; ++j) w.Best(j) = X2(j);
        haveBest = true;
        height = F;
      }
      if (vmFailed) {
        // Refused at its start, the minimiser leaves the start point as it
        // was: the activity model gave the start no Gibbs energy of mixing
        // (reported as it failed). Otherwise the search ran and stopped
        // without a minimum (the iteration limit, or an error it reported).
        bool atStart = true;
        for (int j = 1; j <= M; ++j) {
          const double x0 = j == k ? 1.0 - rest : w.X0(j) != 0.0 ? start : 0.0;
          atStart = atStart && X2(j) == x0;
        }
        Failed = true;
        report(atStart ? "the search could not start (no Gibbs energy of mixing at its start composition)"
                       : "the search stopped without reaching a minimum");
        return;
      }
      Dist = 0.0;
      for (int j = 1; j <= M; ++j) Dist += (w.X0(j) - X2(j)) * (w.X0(j) - X2(j));
      if (minDist < Dist && F < FBest) {
        FBest = F;
        if (F <= kStopHeight) {
          stopped = true;
          height = F;
        } else if (k > 1) {
          for (int j = 1; j <= M + 1; ++j) w.Best(j) = X2(j);
          haveBest = true;
          height = F;
        }
      }
    }
    const bool found = stopped || haveBest;  // else X2 becomes all zeros
    if (!stopped)
      for (int j = 1; j <= N; ++j) X2(j) = w.Best(j);
    // A pair whose best trial ends above the tangent plane is homogeneous:
    // a composition above the plane is no second phase (one far above it
    // can hold a minor end-member at a high activity, and read tens of
    // kJ/mol below the reference's affinity, or lie where the model has no
    // activities), so the partner takes the reference composition.
    if (!stopped && Phase != kLiquid2 && height > kStopHeight)
      for (int j = 1; j <= N; ++j) X2(j) = w.X0(j);

    const double RT = kR * T;

    // A pair: the saturation state of member Q at composition Y. The
    // standard energies and affinities are those of the tested phase's
    // end-members, which both members share in order.
    auto writeMember = [&](int Q, Array1<double>& Y) {
      w.a.Fill(0.0);
      int refused = 0;
      GetActivity(ws, Q, T, P, Y, N, w.a, refused);
      Failed = refused != 0;
      PhaseState& ps = ws.phase;
      for (int i = 1; i <= NumEndMembers(ws, Q); ++i) {
        const int e = EndMemberSpecies(ws, Q, i);
        const double a = Finite(w.a(i));
        if (a > kActivityFloor && Y(i) != 0.0) {
          ps.PhaseMu(Q, i) = RT * Log(a) + G0(i);
          ps.PhaseS(Q, i) = ws.ss.SpeciesS(e) - kR * Log(a);
          ps.PhaseX(Q, i) = Y(i);
        } else {
          ps.PhaseMu(Q, i) = ps.PhaseS(Q, i) = ps.PhaseX(Q, i) = 0.0;
        }
        ps.PhaseH(Q, i) = ws.ss.SpeciesH(e);
        ps.PhaseV(Q, i) = ws.ss.SpeciesV(e);
        ps.PhaseCpEM(Q, i) = ws.ss.SpeciesCp(e);
        ps.PhaseG0(Q, i) = G0(i);
      }
      // The affinity is taken from end-member 1 (plagioclase, low-Ca
      // pyroxene) or 3 (alkali feldspar, high-Ca pyroxene). Where that one
      // has activity 0 at Y (absent, or the model refused Y), the first
      // end-member that has one stands in; with none, the member has no
      // state at Y: it is marked far from saturation and the case reported.
      int r = Q == 2 || Q == 4 ? 1 : 3;
      if (r > N) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
      if (!(w.a(r) > 0.0)) {
        r = 0;
        for (int i = 1; i <= N && r == 0; ++i)
          if (w.a(i) > kActivityFloor) r = i;
      }
      if (r == 0) {
        ps.PhaseAffinity(Q) = kFarFromSaturation;
        Failed = true;
        report(std::string(refused != 0 ? "the activity model refuses that composition"
                                        : "no end-member has an activity there") +
               ", so it is set far from saturation");
        return false;
      }
      ps.PhaseAffinity(Q) = Finite(RT * Log(Finite(w.a(r))) + Mu(r));
      return true;
    };

    // Which member takes the reference and which the second composition.
    const bool feldspar = Phase == 2 || Phase == 3;
    const double sum2 = X2(1) + X2(2), sum0 = w.X0(1) + w.X0(2);
    int refPhase, secondPhase;
    if (feldspar) {
      refPhase = sum2 < sum0 ? 2 : 3;
      secondPhase = sum2 < sum0 ? 3 : 2;
    } else {
      refPhase = sum2 <= sum0 ? 5 : 4;
      secondPhase = sum2 <= sum0 ? 4 : 5;
    }
    stage = Stage::MemberState;
    at = refPhase;
    if (!writeMember(refPhase, w.X0)) return;
    at = secondPhase;
    second = true;
    if (!found) {  // no second composition: its member keeps its state
      Failed = true;
      report("no trial found one and end-member " + UnpaddedText(ws.db.phases.EndMemberAbbrev(Phase, 1)) +
             " is absent from the reference, so it keeps its state");
      return;
    }
    writeMember(secondPhase, X2);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    report(ErrorText(e));
  }
}

void RegisterVarMetObjectives(Workspace& ws) {
  RegisterActivityObjectives(ws);  // RhombOrder for the rhombohedral oxides
  ws.objectives.minGrad = [](Workspace& w, int Phase, double T, double P, int N, Array1<double>& X, double& F,
                             Array1<double>& Grad, Array1<double>& Data, bool FirstCall, bool& Failed) {
    MinGrad(w, Phase, T, P, N, X, F, Grad, Data, FirstCall, Failed);
  };
}

}  // namespace zelvane
