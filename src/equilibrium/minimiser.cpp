#include "equilibrium/minimiser.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>

#include "database/database.h"
#include "equilibrium/find_components.h"
#include "equilibrium/minimiser_step.h"
#include "equilibrium/phase_compositions.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/active_phase_set.h"
#include "state/limits.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {

namespace {

constexpr double kStartFraction = 1e-5;   // start amount of an end-member per unit fraction
constexpr double kEnterAffinity = -10.0;  // J/mol: a phase this supersaturated enters
constexpr double kLeaveAffinity = 100.0;  // J/mol: a phase this far from equilibrium leaves
constexpr double kBestMargin = 1.0;       // J/mol: how much nearer the best point must be
constexpr double kReachedTarget = 1e-7;   // mol: a point this near its step's target reached it
constexpr double kLeaveAmount = 1e-7;     // mol: a phase with less leaves
constexpr int kRemovalPasses = 20;        // assemblage passes in which phases may leave
// The phase removed last may not enter again, which keeps a phase from
// cycling in and out. When nothing else changes and that phase is still
// this supersaturated (J/mol), a pass would refuse the result, and the phase
// enters again: each phase once, at most kReentries times in one
// minimisation (a phase that leaves again after that stays out).
constexpr double kReentryAffinity = -100.0;
constexpr int kReentries = 3;
static_assert(kNumPhases < 64, "MinimiserWork::ReenteredPhases holds one bit per phase");
constexpr int kTemperatureSteps = 14;
// Steps of the full 10 K towards a target that the residuals have not yet
// bracketed and that the secant puts inside the temperature bounds do not
// count towards the 14 (see TemperatureStep); this bounds them all the same.
constexpr int kTravelSteps = 125;
constexpr double kEntropyTolerance = 1e-4;  // J/K
// J/K: a fixed-entropy call that ends further than this from its target
// failed. The iteration aims at kEntropyTolerance, but with phases present
// the entropy of the minimised system scatters by about 1e-3 J/K from one
// temperature step to the next (the minimisation at each temperature ends
// within its own tolerance), so a call can end its 14 steps a little
// outside kEntropyTolerance (0.01 J/K is 0.1 K in a node of 100 g).
constexpr double kEntropyFailure = 0.01;
constexpr double kMaxTemperatureChange = 10.0;  // K per temperature step
constexpr double kLowestT = 773.15, kHighestT = 2000.0;
constexpr int kSilica = 16, kIlmenite = 17, kBiotite = 18;
constexpr int kLowCaPyroxene = 4, kHighCaPyroxene = 5;
constexpr double kResultTolerance = 1e-9;  // mol: how far below zero a phase or a gas species may stand
// The rounding of a result's amounts, relative to the matter the call holds
// (the sum of its bulk, some 1.5 mol in 100 g of basalt): the solver's
// results hold their bulk to some 1e-14 of a component's bulk, 2e-17 mol.
// An amount this close below zero is rounding and is cleared, and the bulk
// is held to the same rounding, so that the check sees any clearing beyond
// it. (At an absolute 1e-9 mol, a call could clear 1 % of a component held
// at 1e-7 mol, a node's chromium, unseen.)
constexpr double kRoundingShare = 1e-12;
double ResultRounding(const EquilibriumState& eq) {
  double held = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) held += std::abs(eq.BulkMoles(k));
  return kRoundingShare * held;
}
// Under the quadrilateral and eight-component pyroxenes the result is read
// once more by its own thresholds (see CalcStablePhases): the times the
// steps resume from a result that fails them before the call is flagged,
// and how near (J/mol) an absent pyroxene must read its present twin's
// affinity to stand for the same solution.
constexpr int kClosingReturns = 3;
constexpr double kTwinAffinity = 0.5;

bool InAssemblage(const EquilibriumState& eq, int p) {
  for (int i = 1; i <= eq.NumStable; ++i)
    if (eq.StablePhase(i) == p) return true;
  return false;
}

// Silica, ilmenite and biotite exclude each other.
bool BarredBySilicaGroup(const EquilibriumState& eq, int p) {
  if (p != kSilica && p != kIlmenite && p != kBiotite) return false;
  for (int q : {kSilica, kIlmenite, kBiotite})
    if (q != p && InAssemblage(eq, q)) return true;
  return false;
}

// Whether phase p may join the assemblage as it stands: not excluded, not
// in it, and not barred by a phase of the silica group.
bool MayEnter(const Workspace& ws, int p) {
  return !ws.options.Excluded(p) && !InAssemblage(ws.eq, p) && !BarredBySilicaGroup(ws.eq, p);
}

// Whether p is a pyroxene whose twin is in the assemblage under the
// quadrilateral or eight-component model, where both pyroxenes share one
// activity model and one composition search: the removed one then reads the
// saturation of the same solution as the one present (a miscibility gap of
// that solution), not that of a phase missing from the result.
bool TwinPyroxenePresent(const Workspace& ws, int p) {
  if (ws.options.PyxModel == 1 || (p != kLowCaPyroxene && p != kHighCaPyroxene)) return false;
  return InAssemblage(ws.eq, p == kLowCaPyroxene ? kHighCaPyroxene : kLowCaPyroxene);
}

// The standard states at T and P (the workspace's evaluator, Gibbs in the
// program).
void EvaluateStandardStates(Workspace& ws, double T, double P) {
  if (!ws.gibbs) ThrowSysError(SysErrorKind::InvalidCall);
  ws.gibbs(ws, T, P, P);
}

void ClearPoint(MinimiserWork& w) {
  w.Nhat.Fill(0.0);
  w.Nold.Fill(0.0);
  w.Gv.Fill(0.0);
  w.Unbounded.Fill(0);
  w.FixedComp.Fill(0);
  w.NumFixed = 0;
  w.TargetPinned.Fill(0);
}

// Whether the phase removed last, p, may enter again: each phase once and at
// most kReentries phases in one call, not a pyroxene whose twin is present
// under the shared model, and only where it may enter at all.
bool MayEnterAgain(const Workspace& ws, int p) {
  const MinimiserWork& w = ws.gmin;
  return std::popcount(w.ReenteredPhases) < kReentries && !(w.ReenteredPhases >> p & 1ull) &&
         !TwinPyroxenePresent(ws, p) && MayEnter(ws, p) && AssemblageHasRoom(ws, p);
}

// Whether phase p gives the liquid of the pass a component that liquid
// lacks: an end-member that can form from it (it consumes nothing the liquid
// lacks) and writes such a component with a negative coefficient (graphite
// gives Fe2O3 back, spinel SiO2). The saturation test prices that component
// at the liquid floor's fraction; once such a phase has left, the liquid
// lacks the component again and the phase reads far supersaturated.
bool GivesLackingComponent(const Workspace& ws, int p) {
  const PhaseTable& t = ws.db.phases;
  const Array1<double>& x = ws.liq.XLiq;
  const int n = NumEndMembers(ws, p);
  for (int j = 1; j <= n; ++j) {
    bool forms = true, gives = false;
    for (int k = 1; k <= kNumOxides; ++k) {
      const double nu = t.EndMemberStoich(p, j, k);
      if (nu == 0.0 || x(k) > 0.0) continue;
      if (nu > 0.0)
        forms = false;
      else
        gives = true;
    }
    if (forms && gives) return true;
  }
  return false;
}

// After an assemblage pass: take a step, go on to the temperature (nothing
// changed), or stop (the start vector failed).
enum class PassOutcome { Step, Final, Stop };

// An assemblage pass: the first phase found that no longer belongs leaves,
// or else the most supersaturated candidate enters. Final when nothing
// changed.
PassOutcome AssemblagePass(Workspace& ws, double T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  ++w.ChangeCount;

  bool removed = false;
  // The saturation of the phase removed last, before the removal test
  // below marks it as far from equilibrium.
  const int lastRemoved = w.LastRemoved;
  const double lastAffinity = lastRemoved > 0 ? ws.phase.PhaseAffinity(lastRemoved) : 0.0;
  if (eq.NumStable > 0) {
    eq.PhaseMoles.Fill(0.0);
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) { eq.PhaseMoles(p, j) = eq.Nsave(k); });
    if (const int i = PhaseToRemove(ws)) {
      w.LastRemoved = eq.StablePhase(i);
      for (int m = i; m < eq.NumStable; ++m) eq.StablePhase(m) = eq.StablePhase(m + 1);
      eq.StablePhase(eq.NumStable) = 0;
      --eq.NumStable;
      w.Nhat.Fill(0.0);
      w.N = kNumOxides;
      removed = true;
    }
    if (removed && eq.NumStable > 0) {
      for (int i = 1; i <= eq.NumStable; ++i) EvaluateSaturation(ws, eq.StablePhase(i), T, P, SetErrorFlag);
      SetNhat(ws, w.N, w.Nhat, w.Unbounded);
      if (ws.flags.ErrorFlag) return PassOutcome::Stop;
      Make_Gv(ws, T, P, w.Gv, w.Nhat, w.V, w.S, w.H, w.Cp, false, SetErrorFlag);
      return PassOutcome::Step;
    }
  }

  // A giver removed last that reads supersaturated against the liquid it
  // left is admitted again on this pass, as any phase would be (the most
  // supersaturated first), within the budget of phases entering again.
  auto enterAgain = [&] {
    w.ReenteredPhases |= 1ull << lastRemoved;
    ws.phase.PhaseAffinity(lastRemoved) = lastAffinity;
    w.LastRemoved = 0;
    eq.StablePhase(++eq.NumStable) = lastRemoved;
    SetNhat(ws, w.N, w.Nhat, w.Unbounded);
    return ws.flags.ErrorFlag ? PassOutcome::Stop : PassOutcome::Step;
  };
  const int enter = PhaseToEnter(ws);
  if (!removed && lastRemoved > 0 && lastAffinity < kEnterAffinity &&
      GivesLackingComponent(ws, lastRemoved) &&
      (enter == 0 || lastAffinity < ws.phase.PhaseAffinity(enter)) && MayEnterAgain(ws, lastRemoved))
    return enterAgain();
  if (const int p = enter) {
    if (!AssemblageHasRoom(ws, p)) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    eq.StablePhase(++eq.NumStable) = p;
    SetNhat(ws, w.N, w.Nhat, w.Unbounded);
    return ws.flags.ErrorFlag ? PassOutcome::Stop : PassOutcome::Step;
  }
  if (!removed && lastRemoved > 0 && lastAffinity < kReentryAffinity && MayEnterAgain(ws, lastRemoved))
    return enterAgain();
  return removed ? PassOutcome::Step : PassOutcome::Final;
}

enum class TemperatureOutcome { Close, Step, Restart };

// One step of the temperature towards the target entropy by the secant
// rule, or Close when there is none to take.
TemperatureOutcome TemperatureStep(Workspace& ws, double& T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  if (eq.HoldTP || !eq.FixedSMode || w.StateSteps - w.TravelSteps >= kTemperatureSteps)
    return TemperatureOutcome::Close;
  w.LastRemoved = 0;
  w.ChangeCount = 0;
  // The point to go on from: the last target, kept inside the bounds of a
  // point (the constrained step knows no bounds, and its target can hold a
  // liquid component a hair below zero, which the liquid model refuses).
  for (int i = 1; i <= w.N; ++i) w.Nhat(i) = BoundedAmount(ws, i, eq.Nsave(i), w.Nold(i));
  // Without phases the system is the bulk as a liquid (the last solution's
  // liquid lacks what a phase that left held).
  if (eq.NumStable == 0)
    for (int i = 1; i <= kNumOxides; ++i) w.Nhat(i) = eq.BulkMoles(i);
  if (w.StateSteps == 0 && eq.TargetS == 0.0) return TemperatureOutcome::Close;
  // With no step taken yet (an assemblage that the first pass left as it
  // was, or none) nothing has evaluated the system: evaluate it at the
  // start temperature, so that the first residual is that of the start.
  if (w.StateSteps == 0 && w.Passes == 1)
    Make_Gv(ws, T, P, w.Gv, w.Nhat, w.V, w.S, w.H, w.Cp, true, SetErrorFlag);
  const double r = StateResidual(ws, w.S);
  if (std::abs(r) <= kEntropyTolerance) return TemperatureOutcome::Close;

  double x = 0.0;
  if (w.StateSteps == 0) {
    x = T + (eq.TargetS - w.S) * 5.0 * eq.SysMass / 100.0;
    w.XPrev = T;
    w.RPrev = r;
    w.XCur = Finite(x);
    w.FirstResidualNegative = r < 0.0;
    w.Bracketed = false;
    w.TravelSteps = 0;
  } else {
    if (r == w.RPrev)
      x = w.StateSteps == 1 ? w.XCur : 1.01 * w.XCur;
    else
      x = w.XCur - (w.XCur - w.XPrev) * r / (r - w.RPrev);
    x = Finite(x);
    if ((r < 0.0) != w.FirstResidualNegative) w.Bracketed = true;
    // The 14 steps of at most 10 K reach 140 K from the start. A magma far
    // below its liquidus (an undercooled liquid, or one the mixing brought
    // in) crystallises at its entropy and warms further than that before
    // its entropy and that of its equilibrium meet. While the residuals have
    // kept their sign, the secant puts the target inside the temperature
    // bounds, further than one step away in the direction in which the
    // entropy rises towards it, the step is a full 10 K towards the target
    // and is not counted: the 14 steps are those of the search around it.
    // A target beyond the bounds is not travelled to, and the call ends its
    // 14 steps short of it, as any other.
    const bool towards = r < 0.0 ? x > T : x < T;
    if (!w.Bracketed && towards && std::abs(T - x) > kMaxTemperatureChange && x >= kLowestT &&
        x <= kHighestT && w.TravelSteps < kTravelSteps)
      ++w.TravelSteps;
  }
  ++w.StateSteps;
  if (std::abs(T - x) > kMaxTemperatureChange) x = T - kMaxTemperatureChange * (T - x > 0.0 ? 1.0 : -1.0);
  if (w.StateSteps > 1) {
    w.XPrev = w.XCur;
    w.RPrev = r;
    w.XCur = x;
  }
  T = x;
  if (x > kHighestT) T = kHighestT;
  if (T < kLowestT) T = kLowestT;

  EvaluateStandardStates(ws, T, P);
  Make_Gv(ws, T, P, w.Gv, w.Nhat, w.V, w.S, w.H, w.Cp, true, SetErrorFlag);
  if (eq.NumStable == 0) {
    eq.StablePhase.Fill(0);
    ClearPoint(w);
    eq.NumStable = 0;
    w.N = kNumOxides;
    for (int i = 1; i <= kNumOxides; ++i) w.Nhat(i) = w.Nold(i) = eq.BulkMoles(i);
    return TemperatureOutcome::Restart;
  }
  return TemperatureOutcome::Step;
}

// The sum of LiqH times the liquid amounts of the result at temperature T.
double LiquidEnthalpy(Workspace& ws, double T, double P) {
  LiquidState& liq = ws.liq;
  EvaluateStandardStates(ws, T, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  double H = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) H += liq.LiqH(k) * ws.eq.Nsave(k);
  return H;
}

// The state of the result: phases, solids, totals, heat capacity.
void ClosingEvaluation(Workspace& ws, double T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  LiquidState& liq = ws.liq;
  ReportProgress(ws, T, P);
  eq.SolidMoles.Fill(0.0);
  // Without phases the result is the bulk as a liquid: the liquid of the
  // last point lacks what a phase that left took with it, and can hold a
  // negative component.
  if (eq.NumStable == 0) {
    eq.Nsave.Fill(0.0);
    for (int k = 1; k <= kNumOxides; ++k) eq.Nsave(k) = eq.BulkMoles(k);
  }
  // The liquid whose saturation state the last pass evaluated.
  double lastLiquid[kNumOxides];
  for (int k = 1; k <= kNumOxides; ++k) lastLiquid[k - 1] = liq.XLiq(k);
  ClearRoundingNegatives(ws);
  LiquidComponentFractions(ws, eq.Nsave);
  EvaluateStandardStates(ws, T, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  if (eq.NumStable > 0) {
    EvaluateSaturation(ws, 0, T, P, SetErrorFlag);
    if (ReleaseVanishedEndMembers(ws)) {
      ClearRoundingNegatives(ws);
      LiquidComponentFractions(ws, eq.Nsave);
      u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
    }
    const PhaseTable& t = ws.db.phases;
    ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
      if (ws.phase.PhaseX(p, j) == 0.0) return;
      for (int c = 1; c <= kNumOxides; ++c) eq.SolidMoles(c) += t.EndMemberStoich(p, j, c) * eq.Nsave(k);
    });
    // The totals of the result itself: its liquid and each end-member's
    // partial molar properties at this liquid, times the amounts returned,
    // so that a node booked from the amounts adds up to the entropy of its
    // solve. (The last step's totals are those of its own point, which lies
    // a little off the amounts returned, with the phases of its start.)
    Make_Gv(ws, T, P, w.Gv, eq.Nsave, w.V, w.S, w.H, w.Cp, false, SetErrorFlag);
    eq.TargetV = w.V;
    eq.TargetH = w.H;
    eq.TargetS = w.S;
    eq.SysCp = w.Cp;
  } else {
    // The saturation state is that of the result's own liquid. After the
    // last phase of an assemblage left, the last pass read the phases
    // against the liquid of a point that was not the bulk (olivine left out
    // at +1423 J/mol against such a liquid, -16860 J/mol against the bulk
    // of Fo90 at 1800 K), and a result so read could be booked with a
    // supersaturated phase left out.
    bool same = true;
    for (int k = 1; k <= kNumOxides; ++k) same = same && lastLiquid[k - 1] == liq.XLiq(k);
    if (!same) EvaluateSaturation(ws, 0, T, P, SetErrorFlag);
    Make_Gv(ws, T, P, w.Gv, eq.Nsave, w.V, w.S, w.H, w.Cp, true, SetErrorFlag);
    eq.TargetV = w.V;
    eq.TargetH = w.H;
    eq.TargetS = w.S;
    eq.SysCp = 0.0;
  }
  const double below = LiquidEnthalpy(ws, T - 0.1, P);
  const double above = LiquidEnthalpy(ws, T + 0.1, P);
  eq.LiqCp = (above - below) / 0.2;
  eq.SysCp = eq.SysCp + eq.LiqCp;
  EvaluateStandardStates(ws, T, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);

  CheckMinimiserResult(ws);
}

// The amount of assemblage phase p in the solution Nsave: the sum of its
// end-member amounts (single end-members of a solution may be negative).
double PhaseAmount(const Workspace& ws, int p) {
  double amount = 0.0;
  ForEachAssemblageEndMember(ws, [&](int q, int, int k) {
    if (q == p) amount += ws.eq.Nsave(k);
  });
  return amount;
}

// Whether the assemblage holds the spinel under its ideal model.
bool IdealSpinelPresent(const Workspace& ws) {
  return ws.options.SimpleModel(kSpinelPhase) && InAssemblage(ws.eq, kSpinelPhase);
}

// Whether the ideal spinel of the assemblage reads saturated (within the
// entry threshold either way) and holds less than an assemblage pass leaves
// in it: a small spinel (a node near its liquidus, or heated by 5 K) whose
// end-member amounts the one-mole steps have drained while its saturation
// state holds it.
bool IdealSpinelDrained(const Workspace& ws) {
  return IdealSpinelPresent(ws) && std::abs(ws.phase.PhaseAffinity(kSpinelPhase)) < -kEnterAffinity &&
         PhaseAmount(ws, kSpinelPhase) < kLeaveAmount;
}

// Whether the absent pyroxene p reads the affinity of its twin in the
// assemblage: under the shared model both members are one solution, and
// the absent one stands for the phase present (no second composition).
bool ReadsAsPresentTwin(const Workspace& ws, int p) {
  if (!TwinPyroxenePresent(ws, p)) return false;
  const int twin = p == kLowCaPyroxene ? kHighCaPyroxene : kLowCaPyroxene;
  return std::abs(ws.phase.PhaseAffinity(p) - ws.phase.PhaseAffinity(twin)) <= kTwinAffinity;
}

}  // namespace

std::string OffThresholdReport(const Workspace& ws, int p) {
  const double a = ws.phase.PhaseAffinity(p);
  const std::string name = UnpaddedText(ws.db.phases.PhaseName(p));
  return InAssemblage(ws.eq, p)
             ? "Phase " + name + " present at " + FormatNumber(a, "0.0") +
                   " J/mol from equilibrium in computation!"
             : "Phase " + name + " left out at " + FormatNumber(a, "0.0") + " J/mol in computation!";
}

namespace {

// The first phase, in phase order, that a result's saturation state puts
// outside the minimiser's own thresholds: a phase of the assemblage at
// 100 J/mol or more from equilibrium (the leave threshold), or one that may
// enter supersaturated below -10 J/mol (the entry threshold), an absent
// pyroxene reading its present twin's affinity excepted. 0 for none.
int PhaseOffThresholds(const Workspace& ws) {
  for (int p = 1; p <= kNumPhases; ++p) {
    const double a = ws.phase.PhaseAffinity(p);
    if (InAssemblage(ws.eq, p)) {
      if (!(std::abs(a) < kLeaveAffinity)) return p;
    } else if (MayEnter(ws, p) && !(a >= kEnterAffinity) && !ReadsAsPresentTwin(ws, p)) {
      return p;
    }
  }
  return 0;
}

// Whether end-member j of phase p consumes a liquid component that the
// points hold at 0. A warm start's fraction of such an end-member comes
// from a pass when the bulk still held that component (a trace of chromium
// that has since fallen below the liquid floor and is set aside): the
// liquid has none of it to give, and a start amount would leave the
// liquid's share below 0. The pass's saturation state finds it unavailable.
bool ConsumesHeldAtZero(const Workspace& ws, int p, int j) {
  const PhaseTable& t = ws.db.phases;
  for (int k = 1; k <= kNumOxides; ++k)
    if (t.EndMemberStoich(p, j, k) > 0.0 && ws.gmin.LiquidBound(k) == kLiquidAtZero) return true;
  return false;
}

}  // namespace

void SetNhat(Workspace& ws, int& N, Array1<double>& Nhat, Array1<int>& Unbounded) {
  const EquilibriumState& eq = ws.eq;
  try {
    SetLiquidBounds(ws);
    if (eq.NumStable == 0) return;
    N = kNumOxides;
    const PhaseTable& t = ws.db.phases;
    const bool pyroxeneFree = !ws.options.SimpleModel(5);
    const bool spinelFree = !ws.options.SimpleModel(7);
    for (int i = 1; i <= eq.NumStable; ++i) {
      const int p = eq.StablePhase(i);
      const int n = NumEndMembers(ws, p);
      for (int j = 1; j <= n; ++j) {
        ++N;
        if (N > kMaxVariables) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
        Unbounded(N) = ((p == 4 || p == 5) && j == 1 && pyroxeneFree) || (p == 7 && j == 5 && spinelFree);
        const double x = ws.phase.PhaseX(p, j);
        if (x == 0.0 || ConsumesHeldAtZero(ws, p, j)) {
          Nhat(N) = 0.0;
          continue;
        }
        Nhat(N) = kStartFraction * x;
        for (int k = 1; k <= kNumOxides; ++k) {
          Nhat(k) = Nhat(k) - t.EndMemberStoich(p, j, k) * Nhat(N);
          if (Nhat(k) < kLiquidFloor && ws.gmin.LiquidBound(k) == kLiquidAtFloor) Nhat(k) = kLiquidFloor;
        }
      }
    }
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    ws.sink.ErrorReport(ErrorText(e) + " error in subroutine SetNhat, component: " + std::to_string(N) + ".",
                        false);
  }
}

namespace {

// The largest affinity, by magnitude, of a phase of the assemblage.
double LargestAffinityPresent(const Workspace& ws) {
  double largest = 0.0;
  for (int i = 1; i <= ws.eq.NumStable; ++i)
    largest = std::max(largest, std::abs(ws.phase.PhaseAffinity(ws.eq.StablePhase(i))));
  return largest;
}

// Keeps the point of the assemblage's steps nearest equilibrium so far,
// among the points where the step before reached its target, with that
// target: the result is read at the target, which holds the bulk (a point
// short of its target can hold end-members raised to their floor, matter
// the bulk lacks, and its target can lie across the cycle).
void RecordBestPoint(Workspace& ws) {
  MinimiserWork& w = ws.gmin;
  const EquilibriumState& eq = ws.eq;
  if (ws.options.PyxModel != 3) return;
  if (w.PassCount <= 1) w.BestAffinity = std::numeric_limits<double>::infinity();
  const double largest = LargestAffinityPresent(ws);
  if (!(largest < w.BestAffinity)) return;
  for (int i = 1; i <= w.N; ++i)
    if (!(std::abs(w.Nhat(i) - eq.Nsave(i)) <= kReachedTarget)) return;
  w.BestAffinity = largest;
  for (int i = 1; i <= w.N; ++i) {
    w.NBest(i) = w.Nhat(i);
    w.NBestTarget(i) = eq.Nsave(i);
  }
}

// Under the eight-component model both pyroxenes share one solution model,
// and the composition search of the pyroxene present can land on either side
// of that solution's miscibility gap as the liquid moves by a millimole. The
// steps of the assemblage then cycle: a point that reads the pyroxene within
// a few J/mol, one where the search has jumped across the gap and reads it
// 280 J/mol off, the step towards that composition refused by the line
// search and taken by the next step (its segment starts at the refused
// target), and back. The count of steps ends the cycle wherever it stands;
// from a point that reads the pyroxene far off, the assemblage pass removes
// a supersaturated pyroxene and the following assemblages fall apart
// ("Negative amount of phase Olivine" after 2900 passes, basalt at 5 kbar,
// 1388.15 K). At the end of the count the assemblage pass is therefore taken
// at the point of the steps nearest equilibrium (the least largest affinity
// of a phase present), when that point reads every phase present within the
// removal limit and nearer than the last point does; a failed composition
// search at the last point is left to the assemblage pass.
bool ReturnToBestPoint(Workspace& ws) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  if (ws.options.PyxModel != 3) return false;
  const double last = LargestAffinityPresent(ws);
  if (last >= kFarFromSaturation || !(w.BestAffinity < kLeaveAffinity) ||
      !(w.BestAffinity + kBestMargin < last))
    return false;
  for (int i = 1; i <= w.N; ++i) {
    w.Nhat(i) = w.NBest(i);
    eq.Nsave(i) = w.NBestTarget(i);
  }
  return true;
}

// Under the quadrilateral and eight-component pyroxenes, the closing
// evaluation reads the pyroxene's composition once more, from the ideal
// start at the result's liquid, and near the pair's miscibility gap that
// search can land elsewhere than in the last assemblage pass (a liquid
// 2e-8 mol apart, or the amount of an end-member whose fraction is now 0
// given back to the liquid): a pyroxene present at 117 or -108 J/mol. A
// result that fails the minimiser's own thresholds (PhaseOffThresholds) is
// then taken up again, its steps resuming from the result, at most
// kClosingReturns times, and not again once a return ends on the same
// phase at the same affinity (the steps from the same result end where they
// did); a result that still fails them is flagged with a report naming the
// phase, never returned as an equilibrium. True when the steps resume. The
// simple pyroxene's results are not read again.
bool ResumeFromResult(Workspace& ws, int& returns, int& lastPhase, double& lastAffinity) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  if (ws.options.PyxModel == 1 || ws.flags.ErrorFlag) return false;
  const int p = PhaseOffThresholds(ws);
  if (p == 0) return false;
  const bool repeated = p == lastPhase && ws.phase.PhaseAffinity(p) == lastAffinity;
  lastPhase = p;
  lastAffinity = ws.phase.PhaseAffinity(p);
  if (returns < kClosingReturns && !repeated) {
    ++returns;
    for (int i = 1; i <= w.N; ++i) w.Nhat(i) = eq.Nsave(i);
    w.PassCount = w.N > kNumOxides ? 2 : 1;
    return true;
  }
  ws.flags.ErrorFlag = true;
  ws.sink.ErrorReport(OffThresholdReport(ws, p) + "\r\nAt exit of subroutine MimimizeG.", false);
  return false;
}

}  // namespace

int PhaseToRemove(Workspace& ws) {
  const MinimiserWork& w = ws.gmin;
  const EquilibriumState& eq = ws.eq;
  PhaseState& ps = ws.phase;
  if (w.ChangeCount > kRemovalPasses) return 0;
  for (int i = 1; i <= eq.NumStable; ++i) {
    if (w.LastRemoved > 0) ps.PhaseAffinity(w.LastRemoved) = kLeaveAffinity;
    const int p = eq.StablePhase(i);
    double amount = 0.0;
    const int n = NumEndMembers(ws, p);
    for (int j = 1; j <= n; ++j) amount += eq.PhaseMoles(p, j);
    if (std::abs(ps.PhaseAffinity(p)) >= kLeaveAffinity || amount < kLeaveAmount) return i;
  }
  return 0;
}

// The phase to enter: the most supersaturated one below the threshold that
// may enter, the lower phase number among equal affinities; 0 for none.
int PhaseToEnter(const Workspace& ws) {
  const Array1<double>& aff = ws.phase.PhaseAffinity;
  int best = 0;
  for (int p = 1; p <= kNumPhases; ++p) {
    if (!(aff(p) < kEnterAffinity) || p == ws.gmin.LastRemoved || !MayEnter(ws, p)) continue;
    if (best == 0 || aff(p) < aff(best)) best = p;
  }
  return best;
}

bool AssemblageHasRoom(const Workspace& ws, int p) {
  const EquilibriumState& eq = ws.eq;
  int variables = kNumOxides + NumEndMembers(ws, p);
  for (int i = 1; i <= eq.NumStable; ++i) variables += NumEndMembers(ws, eq.StablePhase(i));
  return eq.NumStable < kMaxAssemblage && variables <= kMaxVariables;
}

bool ReleaseVanishedEndMembers(Workspace& ws) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  const PhaseTable& t = ws.db.phases;
  bool changed = false;
  ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
    if (eq.Nsave(k) == 0.0) return;
    if (!w.Active(k)) {
      eq.Nsave(k) = 0.0;
    } else if (ws.phase.PhaseX(p, j) == 0.0) {
      for (int c = 1; c <= kNumOxides; ++c) eq.Nsave(c) += t.EndMemberStoich(p, j, c) * eq.Nsave(k);
      eq.Nsave(k) = 0.0;
      changed = true;
    }
  });
  return changed;
}

void ClearRoundingNegatives(Workspace& ws) {
  EquilibriumState& eq = ws.eq;
  const MinimiserWork& w = ws.gmin;
  const double rounding = ResultRounding(eq);
  for (int k = 1; k <= kNumOxides; ++k)
    if (eq.Nsave(k) < 0.0 && eq.Nsave(k) >= -rounding) eq.Nsave(k) = 0.0;
  ForEachAssemblageEndMember(ws, [&](int, int, int k) {
    if (!w.Unbounded(k) && eq.Nsave(k) < 0.0 && eq.Nsave(k) >= -rounding) eq.Nsave(k) = 0.0;
  });
}

bool CheckMinimiserResult(Workspace& ws) {
  const EquilibriumState& eq = ws.eq;
  const PhaseTable& t = ws.db.phases;
  std::string failure;
  for (int k = 1; k <= kNumOxides && failure.empty(); ++k)
    if (eq.Nsave(k) < 0.0) failure = "Negative liquid component found in computation!";

  // The amount of each phase (its end-members may be negative, it may not).
  for (int i = 1; i <= eq.NumStable && failure.empty(); ++i) {
    const int p = eq.StablePhase(i);
    if (!(PhaseAmount(ws, p) >= -kResultTolerance))
      failure = "Negative amount of phase " + UnpaddedText(t.PhaseName(p)) + " found in computation!";
  }

  // The gas's species, which are booked one by one (a solid solution's
  // end-members are booked together, as the phase's matter).
  ForEachAssemblageEndMember(ws, [&](int p, int j, int k) {
    if (failure.empty() && p == kGasPhase && !(eq.Nsave(k) >= -kResultTolerance))
      failure = "Negative amount of " + UnpaddedText(t.EndMemberAbbrev(p, j)) + " in phase " +
                UnpaddedText(t.PhaseName(p)) + " found in computation!";
  });

  // The liquid and the solids hold the bulk, component by component.
  const double rounding = ResultRounding(eq);
  for (int k = 1; k <= kNumOxides && failure.empty(); ++k) {
    const double off = eq.Nsave(k) + eq.SolidMoles(k) - eq.BulkMoles(k);
    if (!(std::abs(off) <= rounding))
      failure =
          "Bulk composition not held in computation: " + UnpaddedText(ws.db.species.LiqComponentName(k)) +
          " off by " + FormatNumber(off, "scientific") + " mol!";
  }

  if (failure.empty()) return true;
  ws.flags.ErrorFlag = true;
  ws.sink.ErrorReport(failure + "\r\nAt exit of subroutine MimimizeG.", false);
  return false;
}

bool CheckEntropyReached(Workspace& ws, double targetS) {
  const double off = ws.eq.TargetS - targetS;
  if (std::abs(off) <= kEntropyFailure) return true;
  // Why: the steps never bracketed the target, and they ended at a
  // temperature bound on their way to it, or the secant through the last
  // two of them points beyond one, where no step goes.
  const MinimiserWork& w = ws.gmin;
  std::string cause;
  if (!w.Bracketed && w.StateSteps > 1) {
    const double x = off != w.RPrev ? w.XCur - (w.XCur - w.XPrev) * off / (off - w.RPrev) : w.XCur;
    const bool up = off < 0.0;  // the entropy rises with the temperature
    if (up && (x > kHighestT || w.XCur >= kHighestT))
      cause = "; the steps point beyond the temperature bound of 2000 K";
    if (!up && (x < kLowestT || w.XCur <= kLowestT))
      cause = "; the steps point beyond the temperature bound of 773.15 K";
  }
  ws.flags.ErrorFlag = true;
  ws.sink.ErrorReport("Entropy target not reached in computation: off by " + FormatNumber(off, "scientific") +
                          " J/K" + cause + "!\r\nAt exit of subroutine MimimizeG.",
                      false);
  return false;
}

double StateResidual(const Workspace& ws, double S) { return ws.eq.FixedSMode ? S - ws.eq.TargetS : 0.0; }

namespace {

// One attempt of the minimisation (see CalcStablePhases), with the steps'
// targets cut at the bounds when ws.gmin.StepCut is set.
void MinimiseOnce(Workspace& ws, double& T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  LiquidState& liq = ws.liq;
  const TraceSetAside traces(ws);
  try {
    ClearPoint(w);
    w.N = kNumOxides;
    w.ChangeCount = w.StateSteps = w.LastRemoved = w.Passes = 0;
    w.TravelSteps = 0;
    w.Bracketed = false;
    w.ReenteredPhases = 0;
    w.BestAffinity = std::numeric_limits<double>::infinity();
    w.CapReached = false;
    w.TargetOutOfBounds = false;
    w.FloorRulesMet = false;
    w.BlocksOfAmount = false;
    w.StepNorm = w.NsaveNorm = w.StepLength = 0.0;
    w.StalledSteps = 0;
    w.RNorm(1) = 0.0;
    w.V = w.S = w.H = w.Cp = 0.0;
    const double targetS = eq.TargetS;
    const bool iterated = !eq.HoldTP && eq.FixedSMode && targetS != 0.0;
    EvaluateStandardStates(ws, T, P);

    if (eq.NumStable >= 1) {  // warm start: a step with the given assemblage first
      for (int i = 1; i <= kNumOxides; ++i) w.Nhat(i) = w.Nold(i) = eq.Nsave(i);
      SetNhat(ws, w.N, w.Nhat, w.Unbounded);  // sets the liquid bounds too
      w.PassCount = w.N > kNumOxides ? 2 : 1;
    } else {
      eq.NumStable = 0;
      SetLiquidBounds(ws);
      for (int i = 1; i <= kNumOxides; ++i) w.Nhat(i) = w.Nold(i) = eq.Nsave(i) = eq.BulkMoles(i);
      w.PassCount = 1;
    }

    int closingReturns = 0, offPhase = 0;
    double offAffinity = 0.0;
    for (;;) {
      ++w.Passes;
      ws.host().Yield();
      if (ws.flags.AbortRun || ws.flags.ErrorFlag) return;
      LiquidComponentFractions(ws, w.Nhat);
      u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
      if (w.PassCount == 1 || eq.NumStable == 0) {
        EvaluateSaturation(ws, 0, T, P, SetErrorFlag);
      } else {
        for (int i = 1; i <= eq.NumStable; ++i) EvaluateSaturation(ws, eq.StablePhase(i), T, P, SetErrorFlag);
      }
      if (w.PassCount == 1 && w.CapReached) {
        w.CapReached = false;
        if (ReturnToBestPoint(ws)) continue;  // the assemblage pass at the best point
      }
      if (w.PassCount == 1 && !w.BlocksOfAmount && IdealSpinelDrained(ws)) {
        // The steps again before the pass would remove a saturated spinel.
        w.BlocksOfAmount = true;
      } else if (w.PassCount == 1) {
        const PassOutcome o = AssemblagePass(ws, T, P, SetErrorFlag);
        if (o == PassOutcome::Stop) return;
        if (o == PassOutcome::Final && !w.BlocksOfAmount &&
            (IdealSpinelPresent(ws) || InAssemblage(eq, kGasPhase))) {
          // The assemblage is found: the steps again, the Hessian blocks of
          // the ideal spinel and the gas those of the amounts they hold from
          // here on (also in the temperature steps), so that their
          // end-member amounts reach their saturation compositions (see
          // PhaseBlockScale). Until then, or
          // until a pass would remove a saturated spinel for its amount, the
          // steps are those of one-mole blocks. (With the spinel's block of
          // its amount from the first step, cold starts far below the
          // liquidus, where phases enter thousands of J/mol from
          // saturation, failed at 24 of 75 temperatures from 1550 to 1180 K
          // at 5 kbar, 1 before, and the warm paths of the pyroxene
          // benchmark under the fitted pyroxene models at 2 of 20 points.)
          w.BlocksOfAmount = true;
        } else if (o == PassOutcome::Final) {
          const TemperatureOutcome t = TemperatureStep(ws, T, P, SetErrorFlag);
          if (t == TemperatureOutcome::Close) {
            ClosingEvaluation(ws, T, P, SetErrorFlag);
            if (ResumeFromResult(ws, closingReturns, offPhase, offAffinity)) continue;
            break;
          }
          if (t == TemperatureOutcome::Restart) continue;
        }
      }
      RecordBestPoint(ws);
      MinimisationStep(ws, T, P, SetErrorFlag);
    }
    if (iterated && !ws.flags.ErrorFlag) CheckEntropyReached(ws, targetS);
  } catch (const std::exception& e) {
    if (!ws.flags.TrapErrors) throw;
    ws.flags.ErrorFlag = true;
    ws.sink.ErrorReport(SubroutineError(e, "CalcStablePhases"), false);
  }
}

}  // namespace

int RefusedPhase(const Workspace& ws) {
  const EquilibriumState& eq = ws.eq;
  for (int i = 1; i <= eq.NumStable; ++i)
    if (std::fabs(ws.phase.PhaseAffinity(eq.StablePhase(i))) >= BookedResultLimits::present)
      return eq.StablePhase(i);
  for (int p = 1; p <= kNumPhases; ++p)
    if (!ws.options.Excluded(p) && ws.phase.PhaseAffinity(p) < BookedResultLimits::leftOut) return p;
  return 0;
}

namespace {

bool AttemptFailed(const Workspace& ws) { return ws.flags.ErrorFlag || RefusedPhase(ws) != 0; }

// A result that carries no flag but lies beyond the booking limits is a
// failure of the call, not an equilibrium: it is flagged and its refused
// phase told once, with its affinity, whatever "Show All Errors" says, so
// that no caller books it as done. ResultRefused marks the flag as this
// refusal alone, for callers whose verdict names the phase.
void FailRefusedResult(Workspace& ws) {
  if (ws.flags.ErrorFlag || ws.flags.AbortRun) return;
  const int p = RefusedPhase(ws);
  if (p == 0) return;
  ws.flags.ErrorFlag = true;
  ws.eq.ResultRefused = true;
  ws.sink.ErrorReport(OffThresholdReport(ws, p) + "\r\nAt exit of subroutine MimimizeG.", false);
}

// Ends the holding of the sink's reports if an attempt leaves by an
// exception, giving what was held as it would have been given.
class HeldReports {
 public:
  HeldReports(EventSink& sink, std::vector<EventSink::HeldEvent>& into) : sink_(sink), into_(into) {
    sink_.Hold();
  }
  ~HeldReports() {
    if (!sink_.Holding()) return;
    sink_.TakeHeld(into_);
    sink_.Replay(into_);
  }
  HeldReports(const HeldReports&) = delete;
  HeldReports& operator=(const HeldReports&) = delete;
  void Take() { sink_.TakeHeld(into_); }

 private:
  EventSink& sink_;
  std::vector<EventSink::HeldEvent>& into_;
};

// The attempts of a minimisation, in the order they run: each with or
// without the step cut and the liquid floor's fallback rules. The first is
// the minimisation itself; the others run only when every one before them
// failed. Attempt i sets bit 0 of i for the cut and bit 1 for the fallback
// rules, so that the attempt without one of its options is i less that bit.
struct RetryAttempt {
  bool cut, fallback;
  const char* recoveredBy;  // the notice's words for a call it recovers
};
constexpr RetryAttempt kAttempts[] = {
    {false, false, nullptr},
    {true, false, "a second attempt with its steps cut at the bounds"},
    {false, true, "a further attempt with the liquid floor's fallback rules"},
    {true, true, "a further attempt with its steps cut at the bounds and the liquid floor's fallback rules"},
};
constexpr int kCutBit = 1, kFallbackBit = 2;
constexpr bool AttemptsInBitOrder() {
  for (int i = 0; i < static_cast<int>(std::size(kAttempts)); ++i)
    if (kAttempts[i].cut != ((i & kCutBit) != 0) || kAttempts[i].fallback != ((i & kFallbackBit) != 0))
      return false;
  return true;
}
static_assert(AttemptsInBitOrder());

// What an attempt met that decides whether an option would change it: a
// target holding a bounded end-member below zero (without one, the cut
// changes nothing) and a point where the floor's two rules decide otherwise
// (without one, the fallback rules change nothing).
struct AttemptMet {
  bool outOfBounds = false, floorRules = false;
};

// The attempt that attempt i would repeat, given what the attempts before
// it met (`met`, of every attempt before i, run or repeated); -1 when it
// would repeat none. Attempt i repeats the attempt without one of its
// options when that attempt met nothing the option changes.
int RepeatedAttempt(int i, const AttemptMet (&met)[std::size(kAttempts)]) {
  if (kAttempts[i].cut && !met[i - kCutBit].outOfBounds) return i - kCutBit;
  if (kAttempts[i].fallback && !met[i - kFallbackBit].floorRules) return i - kFallbackBit;
  return -1;
}

// The minimisation, and where it fails, again with the step cut and with
// the liquid floor's fallback rules.
//
// The steps' targets are solved without the bounds of the end-members; a
// target that holds one below zero is repaired by the next points' bounds,
// which is sound near the solution but, far from it, can carry the points
// off the mass balance until the liquid drains to its floor and the call
// fails. Cutting every target at the first bounded end-member that reaches
// zero (BoundedTarget) keeps the points feasible, but changes the paths of
// calls that converge without it. The liquid floor's fallback rules (the
// pins held to rounding and released in the first steps, a lacking
// component priced on the liquid at hand: see PinAtFloor and the saturation
// test) recover calls that end a hair below the floor, but lose more calls
// than they recover when they run first. So both are fallbacks: a call
// whose first attempt fails (flagged, or a result the column's equilibration
// refuses: see RefusedPhase) starts again from the same state, with the cut
// on when its steps met a target below the bounds (without one, the cut
// changes nothing), then with the fallback rules, and with both when those
// steps met such a target (kAttempts); an attempt that would repeat one
// already run is skipped (RepeatedAttempt). The first further attempt that
// passes the same test gives the
// result; when none does, the first attempt's result, flag and reports
// stand as if no further attempt had run. The first attempt's
// reports are held until its outcome is known: given as they were when it
// succeeded or when every attempt fails, and written as one notice in the
// event-log window (not the status box or the log file, which tell
// failures) when a further attempt recovers the call. The further attempts'
// own reports are dropped unless their result is taken. A result that no
// attempt brought within the booking limits then fails the call
// (FailRefusedResult).
void MinimiseWithRetry(Workspace& ws, double& T, double P, bool SetErrorFlag) {
  MinimiserWork& w = ws.gmin;
  EventSink& sink = ws.sink;
  // One question for the whole call: a retry is the same minimisation, and
  // the user who chose to go on after its first attempt has answered for it.
  const ContinueQuestionOnce oneQuestion(ws);
  if (ws.flags.ErrorFlag || ws.flags.AbortRun || sink.Holding() || w.StepCut || w.FloorFallback) {
    MinimiseOnce(ws, T, P, SetErrorFlag);  // a call that cannot be retried, as it always ran
    return;
  }
  MinimiserRetry& r = ws.retry;
  r.TIn = T;
  r.eqIn = ws.eq;
  r.phaseIn = ws.phase;
  r.liqIn = ws.liq;
  {
    HeldReports held(sink, r.firstEvents);
    MinimiseOnce(ws, T, P, SetErrorFlag);
    held.Take();
  }
  if (ws.flags.AbortRun || !AttemptFailed(ws)) {
    sink.Replay(r.firstEvents);
    return;
  }

  // The first attempt failed: keep it, and start again from the same state.
  // One refused without a flag said nothing: its reason joins its reports.
  const bool firstFlagged = ws.flags.ErrorFlag;
  const int refused = firstFlagged ? 0 : RefusedPhase(ws);
  const std::string refusal = refused ? OffThresholdReport(ws, refused) : std::string();
  r.TFirst = T;
  r.eqFirst = ws.eq;
  r.phaseFirst = ws.phase;
  r.liqFirst = ws.liq;
  r.ssFirst = ws.ss;

  // One further attempt: true when its result is taken.
  auto attempt = [&](bool cut, bool fallback) {
    T = r.TIn;
    ws.eq = r.eqIn;
    ws.phase = r.phaseIn;
    ws.liq = r.liqIn;
    ws.flags.ErrorFlag = false;
    w.StepCut = cut;
    w.FloorFallback = fallback;
    try {
      HeldReports held(sink, r.retryEvents);
      MinimiseOnce(ws, T, P, SetErrorFlag);
      held.Take();
    } catch (...) {
      w.StepCut = w.FloorFallback = false;
      sink.Replay(r.firstEvents);  // after the retry's, which its holding gave as it left
      throw;
    }
    w.StepCut = w.FloorFallback = false;
    return !ws.flags.AbortRun && !AttemptFailed(ws);
  };
  // The further attempts in order, each skipped when it would repeat one
  // already run or skipped (it would then meet what that one met).
  const char* recoveredBy = nullptr;
  AttemptMet met[std::size(kAttempts)];
  met[0] = {w.TargetOutOfBounds, w.FloorRulesMet};
  for (int i = 1; i < static_cast<int>(std::size(kAttempts)) && !recoveredBy && !ws.flags.AbortRun; ++i) {
    if (const int same = RepeatedAttempt(i, met); same >= 0) {
      met[i] = met[same];
      continue;
    }
    if (attempt(kAttempts[i].cut, kAttempts[i].fallback)) recoveredBy = kAttempts[i].recoveredBy;
    met[i] = {w.TargetOutOfBounds, w.FloorRulesMet};
  }

  if (recoveredBy) {
    std::string text =
        "Node " + std::to_string(ws.eq.CurrentNode) + ": minimisation recovered by " + recoveredBy;
    if (!r.firstEvents.empty() || !refusal.empty()) text += "; the first attempt reported:";
    for (const EventSink::HeldEvent& e : r.firstEvents) text += "\r\n  " + e.message;
    if (!refusal.empty()) text += "\r\n  " + refusal;
    sink.Replay(r.retryEvents);
    sink.Notice(text);
    return;
  }
  T = r.TFirst;
  ws.eq = r.eqFirst;
  ws.phase = r.phaseFirst;
  ws.liq = r.liqFirst;
  ws.ss = r.ssFirst;
  ws.flags.ErrorFlag = firstFlagged;
  sink.Replay(r.firstEvents);
}

}  // namespace

void CalcStablePhases(Workspace& ws, double& T, double P, bool SetErrorFlag) {
  ws.eq.ResultRefused = false;
  MinimiseWithRetry(ws, T, P, SetErrorFlag);
  FailRefusedResult(ws);
}

}  // namespace zelvane
