// One step of the Gibbs minimiser and the pieces it is assembled from.
//
// The minimiser works on N variables: the moles of the 15 liquid components,
// then the moles of the end-members of each assemblage phase in assemblage
// order (ws.eq.StablePhase). A step builds the mass-balance constraints, the
// potentials and the Hessian at the current point, asks the constrained
// quadratic step for a target, searches along the segment from the previous
// target (from the current point when that target lies below the floor of a
// liquid component) to the new one with the potentials held fixed, keeps
// every amount inside its bounds and decides which liquid components are
// pinned at their floor for the next step.
#pragma once

#include "state/active_phase_set.h"
#include "state/bounded_array.h"
#include "state/limits.h"
#include "state/workspace.h"

namespace zelvane {

struct Workspace;

inline constexpr double kLiquidFloor = 1e-8;  // mol: the least amount of a liquid component in the bulk

// How the points of the steps bound the amount of a liquid component
// (ws.gmin.LiquidBound).
enum LiquidBound : int {
  kLiquidUnbounded = 0,  // a bulk below 0: the amount is left as it is
  kLiquidAtFloor = 1,    // kept at or above kLiquidFloor
  kLiquidAtZero = 2,     // held at exactly 0
};

// The bounds of the liquid components for the assemblage as it stands: a
// component of the bulk is kept at its floor; one the bulk lacks (0, or set
// aside by TraceSetAside) is held at 0, unless an end-member of the
// assemblage with a fraction other than 0 gives it back: a spinel or a
// melilite beside a liquid whose bulk has no silica left gives that liquid
// silica, which it keeps at its floor as it keeps any component of the
// bulk, while the mass balance holds it to what the phases give. (An
// end-member that consumes such a component cannot form while the liquid
// holds none of it, see PhaseCompositions; a warm start's fraction of one,
// from a pass when the bulk still held it, gives the liquid nothing.) Run
// whenever the assemblage or the fractions of its phases change (SetNhat,
// each step).
void SetLiquidBounds(Workspace& ws);

// The saturation test (PhaseCompositions) of phase `Phase` (0: every
// phase) under the floor rule of the attempt: a lacking component priced
// on the liquid at hand under the fallback rules (ws.gmin.FloorFallback),
// else on the reference liquid, which then notes in ws.gmin.FloorRulesMet
// that the fallback rules would decide otherwise. Every saturation test of
// a minimisation goes through here.
void EvaluateSaturation(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag);

// Potentials Gv of every variable at the point Nhat and the totals of the
// system: V (J/bar), S (J/K), H (J) and the solids' heat capacity Cp (J/K).
// Also sets GsysSum (sum of potential times amount), SysMass, the liquid's
// share SysG, SysV, SysH, SysS, LiqCp = 0 and, when there is an assemblage,
// TargetV, TargetH and (unless FixedSMode) TargetS. An end-member of
// fraction 0 has potential 0 and adds nothing. With Recompute the liquid at
// Nhat and every assemblage phase are evaluated first; without it the
// potentials do not depend on Nhat, so GsysSum is linear in the amounts.
// A run-time error is reported as "<text> error in subroutine Make_Gv." and
// sets ErrorFlag.
void Make_Gv(Workspace& ws, double T, double P, Array1<double>& Gv, Array1<double>& Nhat, double& V,
             double& S, double& H, double& Cp, bool Recompute, bool SetErrorFlag);

// Mass-balance matrix C(1..M, 1..N): rows 1..15 the liquid components
// (unit columns for the liquid, the formula of each end-member of nonzero
// fraction), row 15 + r pins liquid component FixedComp(r); and its
// transpose CT(1..N, 1..M). Both arrive as zeros. When the assemblage does
// not add up to N variables, " error in subroutine MakeMatrixC." is
// reported, ErrorFlag set and CT not built.
void MakeMatrixC(Workspace& ws, int M, int N, Array2<double>& C, Array2<double>& CT, int NumFixed,
                 const Array1<int>& FixedComp);

// The N x N matrix of derivatives of the potentials by the amounts at Nhat:
// the liquid block by central differences of the liquid model in each
// positive amount (one-sided where the amount is 2e-7 or less), one block
// per solution phase from HessianModule::Hessian (that of one mole; the
// sulfide liquid's always, and the ideal spinel's and the gas's once
// ws.gmin.BlocksOfAmount is set, divided by the amount each holds at Nhat,
// at least 1e-5 mol), 0 for a pure phase.
// Leaves the liquid of the point Nhat in ws.liq. A count that does not reach N is
// reported as " error in subroutine Hessian." and sets ErrorFlag.
void Hessian(Workspace& ws, Array2<double>& Hess, Array1<double>& Nhat, int N, double T, double P);

namespace HessianModule {
// B(i, j) = d(8.3143 T ln a_i)/dX_j of one mole of Phase at the fractions
// X(1..n) (n its end-member count), by central differences of the activity
// model on compositions renormalised to a sum of 1. B is cleared first
// (15 x 15); X is perturbed in place and restored.
void Hessian(Workspace& ws, int Phase, double T, double P, Array1<double>& X, Array2<double>& B);
}  // namespace HessianModule

// The amount of variable i at the fraction s of the segment from its start
// ws.gmin.Nold to the target ws.eq.Nsave, kept inside its bounds: a liquid
// component no lower than the floor or at 0, as SetLiquidBounds set it; an
// end-member that is not Unbounded reset to 1e-9 (0 when it had no
// positive amount at the start of the segment) when below 0, or, with
// `search` (the points of the line search), at 1e-9 or below.
double SegmentAmount(const Workspace& ws, int i, double s, bool search);

// The amount x of variable i kept inside the bounds of a point as above
// (not those of the line search), `from` being the amount at the start of
// the segment that led to it.
double BoundedAmount(const Workspace& ws, int i, double x, double from);

// The liquid's mole fractions of the amounts n(1..15) into ws.liq.XLiq. A
// negative amount is no liquid: MoleFractions refuses it (it sets the amount
// to 0 and flags the call without a word), so it is reported here, where the
// amount is still known, with the component named, and ErrorFlag stays set.
// Every liquid the minimiser evaluates goes through here, so that a call
// that ends on such a point says why.
void LiquidComponentFractions(Workspace& ws, Array1<double>& n);

// A liquid component whose bulk lies above 0 but below the liquid floor
// cannot be held at its floor and its bulk at once: every point holds the
// floor, up to 1e10 times the bulk of a trace spread by transport, and every
// target of the mass balance lies below it. Such a component is held out of
// the minimisation for the lifetime of this guard: its bulk reads 0 (so the
// steps keep it at exactly 0, as any component absent from the bulk, unless
// a phase that gives it back enters: see SetLiquidBounds) and a warm
// start's liquid holds none of it. When the guard ends, however the call
// ended, the bulk is restored and the liquid of the result takes the whole
// trace on top of what it holds: no end-member that consumes a component
// the liquid lacks is available, so no phase took the trace, and the liquid
// plus the solids hold the bulk as before. The liquid's fractions of a
// completed call are those of that liquid.
class TraceSetAside {
 public:
  explicit TraceSetAside(Workspace& ws);
  ~TraceSetAside();
  TraceSetAside(const TraceSetAside&) = delete;
  TraceSetAside& operator=(const TraceSetAside&) = delete;

 private:
  Workspace& ws_;
  bool any_ = false;
};

// Hands the minimiser's progress (ws.gmin and the assemblage) to the host's
// progress panel at T (K) and P (bar), then yields once.
void ReportProgress(Workspace& ws, double T, double P);

// One step of the minimisation from the point ws.gmin.Nhat (see above);
// reports its progress through the host and yields once.
void MinimisationStep(Workspace& ws, double T, double P, bool SetErrorFlag);

// Calls f(p, j, k) for every end-member j of every assemblage phase p, in
// assemblage order, k being the end-member's position in the solution vector
// (16, 17, ...). Returns the last position used.
template <class W, class F>
int ForEachAssemblageEndMember(W& ws, F&& f) {
  int k = kNumOxides;
  for (int i = 1; i <= ws.eq.NumStable; ++i) {
    const int p = ws.eq.StablePhase(i);
    const int n = NumEndMembers(ws, p);
    for (int j = 1; j <= n; ++j) f(p, j, ++k);
  }
  return k;
}

}  // namespace zelvane
