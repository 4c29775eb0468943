#include "equilibrium/minimiser_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/database.h"
#include "equilibrium/phase_compositions.h"
#include "files/text_forms.h"
#include "numerics/least_squares.h"
#include "numerics/quadratic_step.h"
#include "numerics/searches.h"
#include "numerics/symmetric_eigen.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/active_phase_set.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double kDelta = 1e-7;             // perturbation of the finite differences
constexpr double kEndMemberFloor = 1e-9;    // an end-member driven out of its bound
constexpr double kLineTolerance = 1e-6;     // relative tolerance of the line search
constexpr int kLineSearchCalls = 250;       // guard above the search's own limit of 200 updates
constexpr double kLeastBlockAmount = 1e-5;  // mol: the start amount of a phase (SetNhat)
constexpr int kSulfideLiquidPhase = 33;

// Reports a run-time error of one of the step's routines and flags the step.
void Fail(Workspace& ws, const std::string& text) {
  ws.flags.ErrorFlag = true;
  ws.sink.ErrorReport(text, false);
}

// The liquid of the amounts Nhat(1..15) into ws.liq.
void EvaluateLiquid(Workspace& ws, Array1<double>& Nhat, double T, double P) {
  LiquidState& liq = ws.liq;
  LiquidComponentFractions(ws, Nhat);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
}

// The liquid block of the Hessian. Every positive amount i is moved down
// (when it is above 2h) and up once, and the potentials of all components
// are kept, rather than once per pair: the same evaluations give the same
// derivatives. Where the difference is one-sided the lower value is the
// potential of the unmoved point; for the very first pair that is the
// liquid the caller left in ws.liq, for all others the liquid of the point
// itself, which is also what stays in ws.liq.
void LiquidBlock(Workspace& ws, Array2<double>& Hess, Array1<double>& Nhat, double T, double P) {
  MinimiserWork& w = ws.gmin;
  LiquidState& liq = ws.liq;
  constexpr int n = kNumOxides;
  // The 15 x 15 work arrays and the leading block of Hess, read and written
  // directly (row-major, 0-based).
  if (Hess.Extent(1) < n || Hess.Extent(2) < n || Hess.Lower(1) != 1 || Hess.Lower(2) != 1 ||
      w.MuDown.Size() != n * n || w.MuUp.Size() != n * n || liq.MuLiq.Size() < n)
    ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  double* down = w.MuDown.Data();
  double* up = w.MuUp.Data();
  double* entry = w.MuEntry.Data();
  double* here = w.MuHere.Data();
  // The potentials after each evaluation of the liquid.
  auto mu = [&liq] { return liq.MuLiq.Data(); };
  for (int j = 0; j < n; ++j) entry[j] = mu()[j];
  int first = 0;
  for (int i = 1; i <= n; ++i) {
    const double v = Nhat(i);
    if (!(v > 0.0)) continue;
    if (first == 0) first = i;
    if (2.0 * kDelta < v) {
      Nhat(i) = v - kDelta;
      EvaluateLiquid(ws, Nhat, T, P);
      const double* m = mu();
      for (int j = 0; j < n; ++j) down[(i - 1) * n + j] = m[j];
    }
    Nhat(i) = v + kDelta;
    EvaluateLiquid(ws, Nhat, T, P);
    const double* m = mu();
    for (int j = 0; j < n; ++j) up[(i - 1) * n + j] = m[j];
    Nhat(i) = v;
  }
  if (first == 0) return;
  EvaluateLiquid(ws, Nhat, T, P);
  for (int j = 0; j < n; ++j) here[j] = mu()[j];

  const int cols = Hess.Extent(2);
  double* h = Hess.Data();
  for (int j = 1; j <= n; ++j) {
    if (!(Nhat(j) > 0.0)) continue;
    for (int i = 1; i <= n; ++i) {
      const double v = Nhat(i);
      if (!(v > 0.0)) continue;
      const bool central = 2.0 * kDelta < v;
      const double mp = up[(i - 1) * n + (j - 1)];
      const double mm =
          central ? down[(i - 1) * n + (j - 1)] : (i == first && j == first ? entry[j - 1] : here[j - 1]);
      double d = central ? (mp - mm) / (2.0 * kDelta) : (mp - mm) / kDelta;
      if (std::abs(d) < 1e-16) d = 0.0;
      h[(j - 1) * cols + (i - 1)] = Finite(d);
    }
  }
}

// ln a, or 0 for an activity of 0 or less.
double LogActivity(double a) { return a <= 0.0 ? 0.0 : Log(a); }

// The trial composition Xt of one mole with end-member j moved by `by`
// (0: the composition itself).
void TrialComposition(Array1<double>& X, Array1<double>& Xt, int n, int j, double by) {
  if (by == 0.0) {
    for (int e = 1; e <= n; ++e) Xt(e) = X(e);
    return;
  }
  const double xj = X(j);
  X(j) = xj + by;
  for (int e = 1; e <= n; ++e) Xt(e) = X(e) / (1.0 + by);
  X(j) = xj;
}

// The phase block pair by pair: two activity evaluations for every pair of
// end-members present, the activities left over from the call before
// standing where a model writes nothing.
void PhaseBlockByPairs(Workspace& ws, int Phase, double T, double P, Array1<double>& X, Array2<double>& B,
                       int n) {
  MinimiserWork& w = ws.gmin;
  const double RT = kR * T;
  w.A.Resize(Bounds(1, kMaxEndMembers));
  int Failed = 0;
  for (int i = 1; i <= n; ++i) {
    if (X(i) == 0.0) continue;
    for (int j = 1; j <= n; ++j) {
      if (X(j) == 0.0) continue;
      const bool central = 2.0 * kDelta < std::abs(X(j));
      TrialComposition(X, w.Xt, n, j, central ? -kDelta : 0.0);
      GetActivity(ws, Phase, T, P, w.Xt, n, w.A, Failed);
      const double lm = LogActivity(w.A(i));
      TrialComposition(X, w.Xt, n, j, kDelta);
      GetActivity(ws, Phase, T, P, w.Xt, n, w.A, Failed);
      const double lp = LogActivity(w.A(i));
      B(i, j) = Finite(central ? RT * (lp - lm) / (2.0 * kDelta) : RT * (lp - lm) / kDelta);
    }
  }
}

// The phase block with each end-member moved once down and once up, all
// activities of a move kept. The same compositions give the same
// activities, so the block equals the one built pair by pair as long as
// every evaluation succeeds and writes all n activities; otherwise the
// caller builds it pair by pair.
bool PhaseBlockByMoves(Workspace& ws, int Phase, double T, double P, Array1<double>& X, Array2<double>& B,
                       int n) {
  MinimiserWork& w = ws.gmin;
  const double RT = kR * T;
  const double unset = std::numeric_limits<double>::quiet_NaN();
  w.ADown.Resize(Bounds(1, n), Bounds(1, kMaxEndMembers));
  w.AUp.Resize(Bounds(1, n), Bounds(1, kMaxEndMembers));
  w.A.Resize(Bounds(1, kMaxEndMembers));
  int Failed = 0;
  auto evaluate = [&](Array2<double>& into, int j) {
    w.A.Fill(unset);
    GetActivity(ws, Phase, T, P, w.Xt, n, w.A, Failed);
    if (Failed != 0) return false;
    for (int e = 1; e <= n; ++e) {
      if (std::isnan(w.A(e))) return false;
      into(j, e) = w.A(e);
    }
    return true;
  };
  for (int j = 1; j <= n; ++j) {
    if (X(j) == 0.0) continue;
    const bool central = 2.0 * kDelta < std::abs(X(j));
    TrialComposition(X, w.Xt, n, j, central ? -kDelta : 0.0);
    if (!evaluate(w.ADown, j)) return false;
    TrialComposition(X, w.Xt, n, j, kDelta);
    if (!evaluate(w.AUp, j)) return false;
  }
  for (int i = 1; i <= n; ++i) {
    if (X(i) == 0.0) continue;
    for (int j = 1; j <= n; ++j) {
      if (X(j) == 0.0) continue;
      const bool central = 2.0 * kDelta < std::abs(X(j));
      const double lm = LogActivity(w.ADown(j, i));
      const double lp = LogActivity(w.AUp(j, i));
      B(i, j) = Finite(central ? RT * (lp - lm) / (2.0 * kDelta) : RT * (lp - lm) / kDelta);
    }
  }
  return true;
}

// GsysSum at the fraction s of the segment, with the potentials of this
// step: the sum Make_Gv forms, in its order, without the other totals. The
// line search evaluates it up to 200 times per step, so it reads the
// vectors directly (N is within every vector's size) and repeats the
// arithmetic of SegmentAmount term by term.
double SegmentG(const Workspace& ws, double s) {
  const MinimiserWork& w = ws.gmin;
  const int N = w.N;
  if (N > kMaxVariables) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
  const double* gv = w.Gv.Data();
  const double* from = w.Nold.Data();
  const double* to = ws.eq.Nsave.Data();
  const int* bound = w.LiquidBound.Data();
  const int* unbounded = w.Unbounded.Data();
  const int* active = w.Active.Data();
  double g = 0.0;
  for (int i = 0; i < kNumOxides; ++i) {
    double x = from[i] + s * (to[i] - from[i]);
    if (bound[i] == kLiquidAtFloor && x < kLiquidFloor) x = kLiquidFloor;
    if (bound[i] == kLiquidAtZero) x = 0.0;
    g += gv[i] * x;
  }
  for (int k = kNumOxides; k < N; ++k) {
    if (!active[k]) continue;
    double x = from[k] + s * (to[k] - from[k]);
    if (!unbounded[k] && x <= kEndMemberFloor) x = from[k] > 0.0 ? kEndMemberFloor : 0.0;
    g += gv[k] * x;
  }
  return g;
}

// Negative curvature of the liquid block, relative to its largest: below
// this it is the scatter of the central differences (up to about 3e-5 of the
// largest curvature, and the zero curvature along the liquid's own amounts),
// not a liquid inside its spinodal (a few thousandths and more).
constexpr double kCurvatureTolerance = 1e-3;

// Where the liquid lies inside its spinodal (an evolved Fe-Ti-rich liquid
// far below its liquidus, with the second liquid not allowed to form), its
// Gibbs energy curves downwards along some direction of composition, and
// the constrained Newton target of the step is a saddle point of the
// quadratic model rather than its minimum: a step that raises the model's G.
// The liquid block over the positive amounts is then replaced by the block
// with the same eigenvectors and each eigenvalue taken by its magnitude, so
// that the target is a descent step.
// A liquid block without negative curvature is left exactly as it is.
void ReflectLiquidNegativeCurvature(Array2<double>& Hess, const Array1<double>& Nhat) {
  int index[kNumOxides];
  SmallSymmetric block;
  for (int i = 1; i <= kNumOxides; ++i)
    if (Nhat(i) > 0.0) index[block.n++] = i;
  for (int a = 0; a < block.n; ++a)
    for (int b = 0; b < block.n; ++b) block.at(a, b) = Hess(index[a], index[b]);
  if (!ReflectNegativeCurvature(block, kCurvatureTolerance)) return;
  for (int a = 0; a < block.n; ++a)
    for (int b = 0; b < block.n; ++b) Hess(index[a], index[b]) = block.at(a, b);
}

// The flags of the end-member variables that carry a potential (nonzero
// fraction), in the order Make_Gv adds them.
void MarkActive(Workspace& ws) {
  MinimiserWork& w = ws.gmin;
  for (int k = 1; k <= kPointSize; ++k) w.Active(k) = 0;
  ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
    if (k <= w.N && ws.phase.PhaseX(p, j) != 0.0) w.Active(k) = 1;
  });
}

// Whether the point may pin liquid component i at its floor: a component of
// the bulk above the floor, or one the bulk lacks that a phase gives back
// (a bulk between 0 and the floor cannot be held at the floor; the call sets
// such a trace aside).
bool Pinnable(const Workspace& ws, int i) {
  const double bulk = ws.eq.BulkMoles(i);
  return bulk > kLiquidFloor || (bulk == 0.0 && ws.gmin.LiquidBound(i) == kLiquidAtFloor);
}

// Whether the target of the previous step holds less than the floor of a
// liquid component of the bulk (the quadratic step knows no bounds). Such a
// target is no start for the segment: the bounds would raise the component
// to its floor there, which adds matter the bulk does not hold, and the line
// search, whose clamped components do not follow the segment, keeps that
// point.
//
// A component that the step pinned at its floor comes back from the
// constrained solve at the floor only to the solver's rounding, possibly a
// hair under it. Once the assemblage's steps run at their full length (after
// the first kCutSteps, whose lengths are cut), that target is at the floor,
// not below it, and starts the segment: taken as below, every step would
// start from the point, the line search would refuse a target that raises G
// along a segment from there, and the point would stall short of the
// equilibrium. In the cut steps the targets still wander far from the point,
// and the point stays the start.
// mol: the solver's rounding of a pinned amount, with a wide margin
constexpr double kFloorRounding = 1e-15;
constexpr int kCutSteps = 15;  // the first steps of an assemblage, cut in length
bool TargetBelowFloor(const Workspace& ws) {
  const EquilibriumState& eq = ws.eq;
  const MinimiserWork& w = ws.gmin;
  for (int i = 1; i <= kNumOxides; ++i) {
    if (!(w.LiquidBound(i) == kLiquidAtFloor && eq.Nsave(i) < kLiquidFloor)) continue;
    const bool pinnedAtFloor =
        w.TargetPinned(i) && w.PassCount > kCutSteps && eq.Nsave(i) >= kLiquidFloor - kFloorRounding;
    if (!pinnedAtFloor) return true;
  }
  return false;
}

// Whether the step pins liquid component i at its floor for the next step:
// a component that Pinnable allows, at or below its floor, with a negative
// multiplier of its mass balance (its price there, below zero for every
// component of a liquid, so that a pin held by it alone holds for the rest
// of the assemblage's steps).
//
// Under the fallback rules (FloorFallback: a further attempt of a call that
// failed under this rule) two more apply:
//  - At the floor to rounding: a component pinned in the step that made the
//    target comes back from the solve at the floor only to its rounding, and
//    the point on the segment to it likewise, a hair above the floor; that
//    counts as at the floor. Read as off it, the pin lapses every other step
//    and the next target, which knows no bound, takes a trace component
//    below its floor, where a call that ends on such a step fails.
//  - Released in the first, cut steps: a component whose potential in the
//    liquid lies below its multiplier (the liquid would take more of it) is
//    not pinned while the targets still wander far from the point, so that
//    a pin does not keep from the liquid a component it needs back.
// Both change the path of every call that meets them, and over cold starts
// far below the liquidus lose more calls than they recover; they are kept
// for the calls the plain rule does not solve. `fallback` chooses the rules.
bool PinAtFloor(const Workspace& ws, int i, bool fallback) {
  const MinimiserWork& w = ws.gmin;
  const double x = w.Nhat(i);
  if (!fallback) return Pinnable(ws, i) && x <= kLiquidFloor && w.GvCopy(i) < 0.0;
  const bool atFloor = x <= kLiquidFloor || (w.TargetPinned(i) && x <= kLiquidFloor + kFloorRounding);
  if (!Pinnable(ws, i) || !atFloor || !(w.GvCopy(i) < 0.0)) return false;
  return w.PassCount > kCutSteps || !(w.Gv(i) < w.GvCopy(i));
}

// The phase block B is the curvature of one mole of the phase. The Gibbs
// energy of n moles, G = n g(x), curves as B / n in the end-member amounts,
// and the target of the quadratic step pulls the end-member amounts of the
// phase towards the composition of its saturation state (B has that
// composition as its null vector) only with the weight of the block.
//
// The rule: the block stays that of one mole, except that
// - the sulfide liquid takes the block of the amount it holds from its
//   first step on, and
// - the ideal spinel and the gas take theirs once the call has found its
//   assemblage (ws.gmin.BlocksOfAmount, see CalcStablePhases),
// at most 1e5 times the block of a mole (1e-5 mol, a phase's start amount).
//
// Why: these phases stay small (a basalt's sulfur makes at most some 1e-2
// mol of sulfide liquid; a spinel or a gas forming beside a liquid some
// 1e-5 to 1e-3 mol) while the liquid's curvature along the components they
// take (RT / n, with the liquid's chromium, water or CO2 nearly used up)
// is 1e2 to 1e5 times their one-mole block. With that block the steps did
// not carry their compositions to saturation: the sulfide liquid's FeS/FeO
// ratio swung past it and back until the phase left although
// supersaturated, and the spinel and the gas ended wherever the path put
// them, so that warm, cold and fixed-entropy calls disagreed. The spinel
// and the gas keep the one-mole block until the assemblage is found
// because far below the liquidus, where phases enter thousands of J/mol
// from saturation, the block of a small amount made cold starts fail; the
// sulfide liquid is small at any temperature and needs no such start.
double PhaseBlockScale(const Workspace& ws, int p, const Array1<double>& Nhat, int first, int n) {
  const bool ofAmount =
      p == kSulfideLiquidPhase || (ws.gmin.BlocksOfAmount && (p == kSpinelPhase || p == kGasPhase));
  if (!ofAmount) return 1.0;
  double amount = 0.0;
  for (int a = 1; a <= n; ++a) amount += Nhat(first + a);
  return 1.0 / std::max(amount, kLeastBlockAmount);
}

// Takes out of the segment's start v the matter it holds beyond the bulk,
// from the liquid's components down to their floor. A point can hold more
// than the bulk where the bounds raised an end-member driven below zero to
// its floor (the matter its negative amount balanced stays in the phase's
// other end-members), or a liquid component to its floor. Every target
// holds the bulk, so a segment from such a point gives the excess back along
// its whole length: G rises along it and the line search keeps s near 0,
// and the point stands still.
//
// In a cold start of a sulfur-bearing crystal-rich basalt (1423.15 K,
// 1 kbar) the steps of its spinel and sulfide liquid ran from such points,
// with up to 0.45 mol of one liquid component beyond the bulk, for all 5 N
// steps of each assemblage, and the assemblages that followed failed on a
// negative liquid component. The excess is taken out only once the point
// has stood still for kStallSteps steps in a row: a point that still moves
// reaches a target from where the steps run along balanced segments again,
// and its path is left as it is. (Taken out at every such step, the excess
// changed the paths of the 5 kbar pyroxene benchmark, where such points are
// common, and two of its points then ended outside the minimiser's
// thresholds.) Matter the point lacks is left as it is: the targets give it
// back and lower G, and the line search takes them.
constexpr int kStallSteps = 2;
constexpr double kStandingStep = 1e-12;  // a step length that leaves the point where it stood
void TakeOutExcess(Workspace& ws, int N, Array1<double>& v) {
  const EquilibriumState& eq = ws.eq;
  const MinimiserWork& w = ws.gmin;
  const PhaseTable& t = ws.db.phases;
  double held[kNumOxides + 1] = {};
  for (int c = 1; c <= kNumOxides; ++c) held[c] = v(c);
  ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
    if (k > N || v(k) == 0.0) return;
    for (int c = 1; c <= kNumOxides; ++c) held[c] += t.EndMemberStoich(p, j, c) * v(k);
  });
  for (int c = 1; c <= kNumOxides; ++c) {
    const double bulk = eq.BulkMoles(c);
    if (w.LiquidBound(c) != kLiquidAtFloor || !(held[c] > bulk)) continue;
    v(c) = std::max(v(c) - (held[c] - bulk), kLiquidFloor);
  }
}

// The target of the step with every bounded end-member at or above zero
// (a primary active-set solve of the step's quadratic model).
//
// The rule: the constrained solve knows no bounds. Where its target holds a
// bounded end-member below zero, the path runs from the current point
// (which holds none) towards that target only as far as the first such
// end-member reaches zero; that end-member is held at zero by one more
// constraint row and the step is solved again. The target is the first
// solve that needs no cut. Each solve holds the bulk, so that target does
// too, and every segment between two such targets keeps every bounded
// end-member at or above zero. When a solve fails or the rows run out, the
// last cut point stands.
//
// Why: a target taken below zero had its end-members raised to zero by the
// bounds of the next points, which adds the matter their negative amounts
// balanced; far from the solution the points then left the mass balance
// by orders of magnitude, the liquid drained to its floor and the call
// ended on a negative liquid component. The cut is used only by a retry
// (see CalcStablePhases), since it changes the paths of calls that converge
// without it.
//
// At most kMaxHeldEndMembers are held in one step: each costs one more
// solve of the step's problem, and the step's own rows (the 15 mass
// balances and at most kMaxPinned pinned components) with that many more
// stay within the point's work arrays (kPointSize) whatever the count of
// variables; no solve gets more rows than variables either. The most held
// in one step across the test suites is 20.
constexpr int kMaxHeldEndMembers = 30;
static_assert(kNumOxides + kMaxPinned + kMaxHeldEndMembers + 1 <= kPointSize,
              "the rows of a step with its held end-members fit the work arrays");
void BoundedTarget(Workspace& ws, int M, int N) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  auto bounded = [&](int k) { return k > kNumOxides && w.Active(k) && !w.Unbounded(k); };
  Array1<double>& x = w.Feasible;
  for (int i = 1; i <= N; ++i) {
    x(i) = w.Nhat(i);
    if (bounded(i) && x(i) < 0.0) x(i) = 0.0;
    w.HeldAtZero(i) = 0;
  }
  for (int held = 0;; ++held) {
    double a = 1.0;
    int limit = 0;
    for (int k = kNumOxides + 1; k <= N; ++k) {
      if (w.HeldAtZero(k)) eq.Nsave(k) = 0.0;  // its row holds it there, up to rounding
      if (!bounded(k) || w.HeldAtZero(k) || !(eq.Nsave(k) < 0.0)) continue;
      const double q = x(k) / (x(k) - eq.Nsave(k));
      if (limit == 0 || q < a) {
        a = q;
        limit = k;
      }
    }
    if (limit == 0) return;  // this solve's target holds its bounds
    for (int i = 1; i <= N; ++i) x(i) += a * (eq.Nsave(i) - x(i));
    x(limit) = 0.0;
    const int rows = M + held + 1;
    if (held == kMaxHeldEndMembers || rows > N) break;

    // The step's problem again, with one more end-member held at zero.
    w.HeldAtZero(limit) = 1;
    w.C.Resize(Bounds(1, rows), Bounds(1, N));
    w.D.Resize(Bounds(1, rows));
    for (int r = 1; r < rows; ++r) {
      for (int c = 1; c <= N; ++c) w.C(r, c) = w.CKeep(r, c);
      w.D(r) = w.DKeep(r);
    }
    for (int c = 1; c <= N; ++c) w.C(rows, c) = c == limit ? 1.0 : 0.0;
    w.D(rows) = w.DKeep(rows) = 0.0;
    w.CKeep.Resize(Bounds(1, rows), Bounds(1, N));
    for (int c = 1; c <= N; ++c) w.CKeep(rows, c) = w.C(rows, c);
    for (int r = 1; r < rows; ++r)
      for (int c = 1; c <= N; ++c) w.CKeep(r, c) = w.C(r, c);
    for (int r = 1; r <= N; ++r)
      for (int c = 1; c <= N; ++c) w.Hess(r, c) = w.HessKeep(r, c);
    for (int i = 1; i <= N; ++i) w.Gv(i) = w.GvKeep(i);
    int KRank = 0;
    HSQP(ws, w.Hess, w.Gv, w.C, w.D, rows, N, ws.program.MachEps, w.Up, w.HWork, w.GWork, w.IP, w.RNorm,
         eq.Nsave, KRank);
    if (w.RNorm(1) < 0.0) break;
  }
  for (int i = 1; i <= N; ++i) eq.Nsave(i) = x(i);
}

}  // namespace

void EvaluateSaturation(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  FloorRule rule{.liquidAtHand = w.FloorFallback};
  PhaseCompositions(ws, Phase, T, P, SetErrorFlag, rule);
  if (rule.priced && !w.FloorFallback) w.FloorRulesMet = true;
}

void Make_Gv(Workspace& ws, double T, double P, Array1<double>& Gv, Array1<double>& Nhat, double& V,
             double& S, double& H, double& Cp, bool Recompute, bool SetErrorFlag) {
  EquilibriumState& eq = ws.eq;
  try {
    Gv.Fill(0.0);
    V = S = H = Cp = 0.0;
    eq.SysMass = 0.0;
    eq.GsysSum = 0.0;
    eq.LiqCp = 0.0;
    if (Recompute) {
      EvaluateLiquid(ws, Nhat, T, P);
      for (int i = 1; i <= eq.NumStable; ++i) EvaluateSaturation(ws, eq.StablePhase(i), T, P, SetErrorFlag);
    }

    const LiquidState& liq = ws.liq;
    const Array1<double>& MW = ws.db.species.SpeciesMW;
    for (int i = 1; i <= kNumOxides; ++i) {
      Gv(i) = liq.MuLiq(i);
      eq.GsysSum += Gv(i) * Nhat(i);
      eq.SysMass += Nhat(i) * MW(i);
      V += Nhat(i) * ws.ss.LiqV(i);
      H += Nhat(i) * liq.LiqH(i);
      S += Nhat(i) * liq.LiqS(i);
    }
    eq.SysG = eq.GsysSum;
    eq.SysV = V;
    eq.SysH = H;
    eq.SysS = S;
    if (eq.NumStable == 0) return;

    const PhaseState& ps = ws.phase;
    const PhaseTable& t = ws.db.phases;
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      if (ps.PhaseX(p, j) == 0.0) {
        Gv(k) = 0.0;
        return;
      }
      Gv(k) = ps.PhaseMu(p, j);
      eq.SysMass += t.EndMemberMW(p, j) * Nhat(k);
      V += ps.PhaseV(p, j) * Nhat(k);
      S += ps.PhaseS(p, j) * Nhat(k);
      H += ps.PhaseH(p, j) * Nhat(k);
      Cp += ps.PhaseCpEM(p, j) * Nhat(k);
      eq.GsysSum += Gv(k) * Nhat(k);
    });
    eq.TargetV = V;
    eq.TargetH = H;
    if (!eq.FixedSMode) eq.TargetS = S;
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Fail(ws, SubroutineError(e, "Make_Gv"));
  }
}

void MakeMatrixC(Workspace& ws, int M, int N, Array2<double>& C, Array2<double>& CT, int NumFixed,
                 const Array1<int>& FixedComp) {
  try {
    // Both matrices run every step: checked once here, written directly.
    if (M < kNumOxides + NumFixed || N < kNumOxides || C.Upper(1) < M || C.Upper(2) < N || C.Lower(1) != 1 ||
        C.Lower(2) != 1)
      ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    const int cols = C.Extent(2);
    double* c = C.Data();
    auto at = [&](int i, int j) -> double& { return c[(i - 1) * cols + (j - 1)]; };
    for (int i = 1; i <= kNumOxides; ++i)
      for (int j = 1; j <= kNumOxides; ++j) at(i, j) = i == j ? 1.0 : 0.0;
    for (int r = 1; r <= NumFixed; ++r) {
      const int f = FixedComp(r);
      if (f < 1 || f > N) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
      at(kNumOxides + r, f) = 1.0;
    }
    const PhaseTable& t = ws.db.phases;
    const int k = ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      if (ws.phase.PhaseX(p, j) == 0.0) return;
      if (k > N) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
      for (int r = 1; r <= kNumOxides; ++r) at(r, k) = t.EndMemberStoich(p, j, r);
    });
    if (k != N) {
      Fail(ws, " error in subroutine MakeMatrixC.");
      return;
    }
    if (CT.Upper(1) < N || CT.Upper(2) < M || CT.Lower(1) != 1 || CT.Lower(2) != 1)
      ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    const int tcols = CT.Extent(2);
    double* ct = CT.Data();
    for (int r = 1; r <= N; ++r)
      for (int q = 1; q <= M; ++q) ct[(r - 1) * tcols + (q - 1)] = at(q, r);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Fail(ws, SubroutineError(e, "MakeMatrixC"));
  }
}

void Hessian(Workspace& ws, Array2<double>& Hess, Array1<double>& Nhat, int N, double T, double P) {
  MinimiserWork& w = ws.gmin;
  const EquilibriumState& eq = ws.eq;
  try {
    Hess.Resize(Bounds(1, N), Bounds(1, N));
    LiquidBlock(ws, Hess, Nhat, T, P);
    int k = kNumOxides;
    for (int i = 1; i <= eq.NumStable; ++i) {
      const int p = eq.StablePhase(i);
      const int n = NumEndMembers(ws, p);
      if (n == 1) {
        ++k;
        Hess(k, k) = 0.0;
      } else if (n > 1) {
        for (int e = 1; e <= n; ++e) w.X(e) = ws.phase.PhaseX(p, e);
        HessianModule::Hessian(ws, p, T, P, w.X, w.B);
        const double scale = PhaseBlockScale(ws, p, Nhat, k, n);
        for (int a = 1; a <= n; ++a)
          for (int b = 1; b <= n; ++b) Hess(k + a, k + b) = w.B(a, b) * scale;
        k += n;
      }
    }
    if (k != N) Fail(ws, " error in subroutine Hessian.");
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Fail(ws, SubroutineError(e, "Hessian"));
  }
}

namespace HessianModule {

void Hessian(Workspace& ws, int Phase, double T, double P, Array1<double>& X, Array2<double>& B) {
  try {
    B.Resize(Bounds(1, kMaxEndMembers), Bounds(1, kMaxEndMembers));
    const int n = NumEndMembers(ws, Phase);
    ws.gmin.Xt.Resize(Bounds(1, kMaxEndMembers));
    if (PhaseBlockByMoves(ws, Phase, T, P, X, B, n)) return;
    B.Fill(0.0);
    PhaseBlockByPairs(ws, Phase, T, P, X, B, n);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    Fail(ws, SubroutineError(e, "Hessian"));
  }
}

}  // namespace HessianModule

void LiquidComponentFractions(Workspace& ws, Array1<double>& n) {
  int negative = 0;
  for (int k = 1; k <= kNumOxides && negative == 0; ++k)
    if (n(k) < 0.0) negative = k;
  const double amount = negative > 0 ? n(negative) : 0.0;
  MoleFractions(ws, n, ws.liq.XLiq, kNumOxides);
  if (negative == 0) return;
  ws.flags.ErrorFlag = true;
  ws.sink.ErrorReport("Negative liquid component found in computation: " +
                          UnpaddedText(ws.db.species.LiqComponentName(negative)) + " at " +
                          FormatNumber(amount, "scientific") + " mol!\r\nAt exit of subroutine MimimizeG.",
                      false);
}

void SetLiquidBounds(Workspace& ws) {
  MinimiserWork& w = ws.gmin;
  const EquilibriumState& eq = ws.eq;
  const PhaseTable& t = ws.db.phases;
  for (int k = 1; k <= kNumOxides; ++k) {
    const double bulk = eq.BulkMoles(k);
    w.LiquidBound(k) = bulk > 0.0 ? kLiquidAtFloor : bulk == 0.0 ? kLiquidAtZero : kLiquidUnbounded;
  }
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    const int n = NumEndMembers(ws, p);
    for (int j = 1; j <= n; ++j) {
      if (ws.phase.PhaseX(p, j) == 0.0) continue;
      for (int k = 1; k <= kNumOxides; ++k)
        if (w.LiquidBound(k) == kLiquidAtZero && t.EndMemberStoich(p, j, k) < 0.0)
          w.LiquidBound(k) = kLiquidAtFloor;
    }
  }
}

double SegmentAmount(const Workspace& ws, int i, double s, bool search) {
  const MinimiserWork& w = ws.gmin;
  const double from = w.Nold(i);
  const double x = from + s * (ws.eq.Nsave(i) - from);
  // The line search also holds an end-member that reaches its floor there.
  if (search && i > kNumOxides && !w.Unbounded(i) && x <= kEndMemberFloor)
    return from > 0.0 ? kEndMemberFloor : 0.0;
  return BoundedAmount(ws, i, x, from);
}

double BoundedAmount(const Workspace& ws, int i, double x, double from) {
  const MinimiserWork& w = ws.gmin;
  if (i <= kNumOxides) {
    if (w.LiquidBound(i) == kLiquidAtFloor && x < kLiquidFloor) x = kLiquidFloor;
    if (w.LiquidBound(i) == kLiquidAtZero) x = 0.0;
  } else if (!w.Unbounded(i) && x < 0.0) {
    x = from > 0.0 ? kEndMemberFloor : 0.0;
  }
  return x;
}

TraceSetAside::TraceSetAside(Workspace& ws) : ws_(ws) {
  EquilibriumState& eq = ws.eq;
  MinimiserWork& w = ws.gmin;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double bulk = eq.BulkMoles(i);
    w.SetAside(i) = bulk > 0.0 && bulk < kLiquidFloor ? bulk : 0.0;
    if (w.SetAside(i) == 0.0) continue;
    any_ = true;
    eq.BulkMoles(i) = 0.0;
    eq.Nsave(i) = 0.0;
  }
}

TraceSetAside::~TraceSetAside() {
  if (!any_) return;
  EquilibriumState& eq = ws_.eq;
  MinimiserWork& w = ws_.gmin;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double trace = w.SetAside(i);
    if (trace == 0.0) continue;
    eq.BulkMoles(i) = trace;
    eq.Nsave(i) += trace;
  }
  if (!ws_.flags.ErrorFlag && !ws_.flags.AbortRun) {
    try {
      MoleFractions(ws_, eq.Nsave, ws_.liq.XLiq, kNumOxides);
    } catch (const std::exception&) {
      // The fractions stay those of the liquid without the trace.
    }
  }
}

void ReportProgress(Workspace& ws, double T, double P) {
  MinimiserWork& w = ws.gmin;
  const EquilibriumState& eq = ws.eq;
  ProgressReport& r = w.report;
  r.PassCount = w.PassCount;
  r.DJNorm = w.RNorm(1);
  r.StepNorm = w.StepNorm;
  r.NumStable = eq.NumStable;
  r.NumVars = w.N;
  r.StablePhase.fill(0);
  for (int i = 1; i <= eq.NumStable; ++i) r.StablePhase[i] = eq.StablePhase(i);
  r.StepLength = w.StepLength;
  r.NumFixed = w.NumFixed;
  r.FixedComp.fill(0);
  for (int i = 1; i <= w.NumFixed; ++i) r.FixedComp[i] = w.FixedComp(i);
  r.StateSteps = w.StateSteps;
  r.HoldTP = eq.HoldTP;
  r.CurrentNode = eq.CurrentNode;
  r.CurrentT = T;
  r.CurrentP = P;
  for (int p = 1; p <= kNumPhases; ++p) {
    r.PhaseAffinity[p] = ws.phase.PhaseAffinity(p);
    r.PhaseAbbrev[p] = PhaseAbbrev(ws, p);
  }
  ws.host().ShowProgress(r);
  ws.host().Yield();
}

void MinimisationStep(Workspace& ws, double T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  const int N = w.N;

  SetLiquidBounds(ws);  // the fractions of the pass, which the step keeps

  // The previous target starts the segment, or the current point when that
  // target lies below the floor of a liquid component; no step without a
  // phase.
  const bool fromPoint = TargetBelowFloor(ws);
  for (int i = 1; i <= N; ++i) w.Nold(i) = fromPoint ? w.Nhat(i) : eq.Nsave(i);
  if (N == kNumOxides) {
    w.PassCount = 1;
    return;
  }

  MarkActive(ws);  // the fractions stay fixed during the step

  // Constraints, potentials and Hessian at the current point.
  const int M = kNumOxides + w.NumFixed;
  w.D.Resize(Bounds(1, M));
  for (int i = 1; i <= kNumOxides; ++i) w.D(i) = eq.BulkMoles(i);
  for (int r = 1; r <= w.NumFixed; ++r) w.D(kNumOxides + r) = kLiquidFloor;
  w.C.Resize(Bounds(1, M), Bounds(1, N));
  w.CT.Resize(Bounds(1, N), Bounds(1, M));
  MakeMatrixC(ws, M, N, w.C, w.CT, w.NumFixed, w.FixedComp);
  Make_Gv(ws, T, P, w.Gv, w.Nhat, w.V, w.S, w.H, w.Cp, false, SetErrorFlag);
  Hessian(ws, w.Hess, w.Nhat, N, T, P);
  ReflectLiquidNegativeCurvature(w.Hess, w.Nhat);

  // The target: the constrained quadratic step, or the point itself right
  // after a change of assemblage or temperature (the components pinned in
  // the solve are marked for the next step's start).
  w.TargetPinned.Fill(0);
  if (w.PassCount > 1) {
    for (int r = 1; r <= w.NumFixed; ++r) w.TargetPinned(w.FixedComp(r)) = 1;
    if (w.StepCut) {
      w.HessKeep.Resize(Bounds(1, N), Bounds(1, N));
      w.CKeep.Resize(Bounds(1, M), Bounds(1, N));
      for (int r = 1; r <= N; ++r)
        for (int c = 1; c <= N; ++c) w.HessKeep(r, c) = w.Hess(r, c);
      for (int r = 1; r <= M; ++r)
        for (int c = 1; c <= N; ++c) w.CKeep(r, c) = w.C(r, c);
      for (int i = 1; i <= N; ++i) w.GvKeep(i) = w.Gv(i);
      for (int r = 1; r <= M; ++r) w.DKeep(r) = w.D(r);
    }
    int KRank = 0;
    HSQP(ws, w.Hess, w.Gv, w.C, w.D, M, N, ws.program.MachEps, w.Up, w.HWork, w.GWork, w.IP, w.RNorm,
         eq.Nsave, KRank);
    if (w.StepCut) {
      BoundedTarget(ws, M, N);
    } else {
      for (int k = kNumOxides + 1; k <= N; ++k)
        if (w.Active(k) && !w.Unbounded(k) && eq.Nsave(k) < 0.0) w.TargetOutOfBounds = true;
    }
    double step = 0.0, size = 0.0;
    for (int i = 1; i <= N; ++i) {
      step += (eq.Nsave(i) - w.Nhat(i)) * (eq.Nsave(i) - w.Nhat(i));
      size += eq.Nsave(i) * eq.Nsave(i);
    }
    w.StepNorm = std::sqrt(step);
    w.NsaveNorm = std::sqrt(size);
  } else {
    for (int i = 1; i <= N; ++i) eq.Nsave(i) = w.Nhat(i);
  }

  // The longest step that keeps every liquid component of the bulk above
  // its floor.
  double SMax = 1.0, FloorCut = 1.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    const double change = eq.Nsave(i) - w.Nold(i);
    if (eq.Nsave(i) < kLiquidFloor && w.LiquidBound(i) == kLiquidAtFloor && std::abs(change) > 1e-6) {
      const double q = (kLiquidFloor - w.Nold(i)) / change;
      const double c = q <= 0.0 ? 0.01 : q;
      if (c < SMax) {
        SMax = c;
        FloorCut = std::max(q, 1e-7);
      }
    }
  }

  // Linear estimate of the change of G over the bounded segment. A segment
  // from a point that has stood still and raises G starts instead from the
  // point without the matter it holds beyond the bulk (see TakeOutExcess).
  double G0 = 0.0, G1 = 0.0;
  auto estimate = [&] {
    Make_Gv(ws, T, P, w.Gv, w.Nold, w.V, w.S, w.H, w.Cp, false, SetErrorFlag);
    G0 = eq.GsysSum;
    G1 = 0.0;
    for (int i = 1; i <= kNumOxides; ++i) G1 += w.Gv(i) * SegmentAmount(ws, i, SMax, false);
    for (int k = kNumOxides + 1; k <= N; ++k)
      if (w.Active(k)) G1 += w.Gv(k) * SegmentAmount(ws, k, SMax, false);
  };
  estimate();
  if (fromPoint && G1 > G0 && w.StalledSteps >= kStallSteps) {
    TakeOutExcess(ws, N, w.Nold);
    estimate();
  }

  // Step length: the whole bounded step when G hardly changes late in the
  // assemblage or the bound is tight, else the least G along the segment.
  double s = 0.0;
  if ((std::abs(G1 - G0) <= 1e-5 && w.PassCount > 36) || SMax <= 0.001) {
    s = SMax;
  } else {
    s = 0.3 * SMax;
    double F = SegmentG(ws, s), FMin = 0.0;
    int Flag = 0;
    BrentState& st = ws.search.CalcStablePhases;
    BrentMinimization(ws, st, 0.0, s, SMax, F, kLineTolerance, s, FMin, Flag);
    for (int calls = 1; Flag == 1; ++calls) {
      if (calls > kLineSearchCalls) {
        Flag = -2;
        break;
      }
      F = SegmentG(ws, s);
      BrentMinimization(ws, st, 0.0, s, SMax, F, kLineTolerance, s, FMin, Flag);
    }
    if (Flag == -2) s = SMax;
    if (Flag == -1) s = std::min(s, SMax);
  }
  if (w.PassCount <= kCutSteps) s = s * w.PassCount / 61.0;

  // The new point, and the system totals there.
  for (int i = 1; i <= N; ++i) w.Nhat(i) = SegmentAmount(ws, i, s, false);
  Make_Gv(ws, T, P, w.Gv, w.Nhat, w.V, w.S, w.H, w.Cp, false, SetErrorFlag);

  // Multipliers of the mass balance; a liquid component at its floor with a
  // negative multiplier is pinned there in the next step.
  w.GvCopy.Resize(Bounds(1, N));
  for (int i = 1; i <= N; ++i) w.GvCopy(i) = w.Gv(i);
  Solve(ws, N, kNumOxides, w.CT, w.GvCopy);
  w.FixedComp.Fill(0);
  w.NumFixed = 0;
  if (w.PassCount > 1) {
    for (int i = 1; i <= kNumOxides; ++i) {
      const bool pin = PinAtFloor(ws, i, w.FloorFallback);
      if (!w.FloorFallback && pin != PinAtFloor(ws, i, true)) w.FloorRulesMet = true;
      if (pin) w.FixedComp(++w.NumFixed) = i;
    }
  }

  // A component that would pass its floor cuts the step there.
  if (FloorCut < s) {
    s = FloorCut;
    eq.GsysSum = 0.0;
    for (int i = 1; i <= N; ++i) w.Nhat(i) = SegmentAmount(ws, i, s, false);
  }

  w.StepLength = s;
  w.StalledSteps = (s < kStandingStep && w.PassCount > 1) ? w.StalledSteps + 1 : 0;
  ReportProgress(ws, T, P);

  // After at least 16 steps a small enough step ends the assemblage, as do
  // 5 N steps; the next pass then re-examines the assemblage.
  if (w.StepNorm <= (1.0 - w.NsaveNorm) * 1e-5 && w.PassCount > 15)
    w.PassCount = 1;
  else
    ++w.PassCount;
  if (w.PassCount > 5 * N) {
    w.PassCount = 1;
    w.CapReached = true;
  }
}

}  // namespace zelvane
