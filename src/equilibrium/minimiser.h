// The Gibbs free-energy minimiser of one node.
#pragma once

#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Workspace;

// The saturation state a node's result must show to be booked (J/mol):
// every phase of the assemblage within `present` of equilibrium either
// way, and no phase that is not excluded left out below `leftOut`. The
// column's equilibration refuses any other result, and the minimiser's
// retry takes a first attempt that fails this test as failed.
struct BookedResultLimits {
  static constexpr double present = 100.0;
  static constexpr double leftOut = -100.0;
};

// The phase for which a result is one the column refuses to book
// (BookedResultLimits; the initial state's test is stricter, so that every
// result either accepts is kept as it is): the first present too far from
// equilibrium, else the first left out too supersaturated and not excluded;
// 0 when the result may be booked. CalcStablePhases never hands back a
// result for which this is not 0 without its flag.
int RefusedPhase(const Workspace& ws);

// What a result's saturation state says of phase p, found off a threshold:
// "Phase <name> present at <A> J/mol from equilibrium in computation!" or
// "Phase <name> left out at <A> J/mol in computation!".
std::string OffThresholdReport(const Workspace& ws, int p);

// Finds the stable assemblage of the bulk composition ws.eq.BulkMoles (15
// liquid-component moles, a node of 100 g) at T (K) and P (bar), or, with
// FixedSMode set and HoldTP clear, at the system entropy TargetS by
// adjusting T (changed in place; at most 14 temperature steps of at most
// 10 K, T kept within 773.15..2000 K, besides the full steps that travel
// towards a target not yet bracketed, which the secant puts inside those
// bounds: a magma far below its liquidus warms by more than 140 K as it
// crystallises at its entropy). The first residual is that of the
// system at the start temperature (evaluated there when no step came
// before it); a call that ends further than 0.01 J/K from the target is
// flagged (CheckEntropyReached).
//
// Before the call: BulkMoles, HoldTP, FixedSMode (and TargetS), CurrentNode
// and either a warm start (NumStable >= 1, StablePhase(1..NumStable),
// Nsave(1..60) the node's last solution) or a cold start (NumStable = 0,
// Nsave(1..15) the liquid-component moles). ErrorFlag clear.
//
// The liquid is always present. A phase enters when its affinity against
// the liquid is below -10 J/mol (the lowest first, ties to the lower phase
// number; silica, ilmenite and biotite exclude each other; never an excluded
// phase or the one removed last), one per assemblage pass; a phase leaves
// when its affinity reaches 100 J/mol in magnitude or its amount falls below
// 1e-7 mol (the first such in assemblage order, during the first 20
// assemblage passes after the start or the last temperature step). When an
// assemblage pass changes nothing else and the phase removed last is
// supersaturated below -100 J/mol, that phase enters again (each phase once,
// at most 3 times in one call; not a pyroxene whose twin is present under
// PyxModel 2 or 3): the result would otherwise leave out a phase that a
// pass refuses to leave out. A giver removed last (a phase whose end-member
// gives back a component the liquid of the pass lacks: graphite Fe2O3,
// spinel SiO2) that reads supersaturated against the liquid it left (below
// -10 J/mol) is admitted again on the next assemblage pass, unless a phase
// more supersaturated enters, within the same budget (each phase once, at
// most 3 in one call). Between assemblage passes the Gibbs energy is
// minimised by constrained steps, at most 5 N of them per assemblage. Under
// PyxModel 3, steps that end at that count on a point that reads a phase
// present further off than the best point of those steps (and the best
// within 100 J/mol) return to the best point for the assemblage pass.
// Under PyxModel 2 and 3 the closing evaluation's saturation state is held
// to the same thresholds: a phase present at 100 J/mol or more from
// equilibrium, or one that may enter left out below -10 J/mol (an absent
// pyroxene reading its present twin's affinity within 0.5 J/mol excepted),
// resumes the steps from the result, at most 3 times (not again after a
// return that ends on the same phase at the same affinity); a result that still
// fails is reported as "Phase <name> present at <A> J/mol from equilibrium
// in computation!" or "Phase <name> left out at <A> J/mol in computation!",
// a line break and "At exit of subroutine MimimizeG.", and flagged.
//
// After the call: NumStable, StablePhase, Nsave(1..N) (liquid moles, then
// the end-member moles of each phase), PhaseMoles, SolidMoles, PhaseState
// for all 38 phases, SysG/SysV/SysH/SysS (the liquid), TargetV/TargetH/
// TargetS (the whole system), SysCp, LiqCp, SysMass; ws.liq and ws.ss hold
// the final liquid at the final T and P. ErrorFlag set: not to be used;
// the closing sets it for a result that fails CheckMinimiserResult.
//
// A call whose first attempt fails (ErrorFlag set, or a phase present
// 100 J/mol or more from equilibrium, or a phase not excluded left out below
// -100 J/mol) runs again from the same start: first, when its steps' targets
// held a bounded end-member below zero, with the targets cut at those
// bounds; then with the liquid floor's fallback rules (ws.gmin.FloorFallback:
// see PinAtFloor and PhaseCompositions); then, when that attempt's targets
// held a bounded end-member below zero, with both. An attempt that would
// repeat one already run is skipped: one with the fallback rules after an
// attempt with the same cut that met no pin or price those rules decide
// otherwise. The first further attempt
// that passes the same test gives the result; the first attempt's reports
// are then told in one notice of the event-log window, "Node <n>:
// minimisation recovered by " and "a second attempt with its steps cut at
// the bounds", "a further attempt with the liquid floor's fallback rules" or
// "a further attempt with its steps cut at the bounds and the liquid floor's
// fallback rules", then "; the first attempt reported:" and each report on
// its own line (a first attempt refused without a flag adds "Phase <name>
// present at <A> J/mol from equilibrium in computation!" or "Phase <name>
// left out at <A> J/mol in computation!"). When none passes, the first
// attempt's result, flag and reports stand and the further attempts'
// reports are dropped. A call made while the sink holds its reports runs
// once.
//
// A result that no attempt brought within the booking limits (RefusedPhase
// not 0, under every PyxModel) fails the call: ErrorFlag is set and the
// phase is told once in the event log, "Phase <name> present at <A> J/mol
// from equilibrium in computation!" or "Phase <name> left out at <A> J/mol
// in computation!", a line break and "At exit of subroutine MimimizeG.",
// whether PauseOnError is set or not, and ws.eq.ResultRefused is set with
// the flag (cleared at the start of every call): the column's verdict on
// such a node is that of the phase, not that of a failed minimisation.
//
// The host is yielded to at the top of every pass and after every step
// (with a progress report); the call returns at once, without a result,
// when AbortRun or ErrorFlag is set at the top of a pass. A run-time error,
// or an entry that would make a 16th phase or more than 55 variables, is
// reported as "<text> error in subroutine CalcStablePhases." and sets
// ErrorFlag. SetErrorFlag is handed to the saturation test.
void CalcStablePhases(Workspace& ws, double& T, double P, bool SetErrorFlag);

// The start vector of the assemblage ws.eq.StablePhase: from the liquid
// amounts in Nhat(1..15), each end-member of nonzero fraction X gets 1e-5 X
// mol, taken from the liquid (no liquid component of the bulk below the
// floor 1e-8); the previous end-member amounts are discarded. Sets N and the
// Unbounded flags (end-member 1 of the pyroxenes when the high-Ca pyroxene
// is not simple, end-member 5 of the spinel when it is not simple). Returns
// at once with no assemblage. More than 55 variables is reported as "<text>
// error in subroutine SetNhat, component: <N>." and sets ErrorFlag.
void SetNhat(Workspace& ws, int& N, Array1<double>& Nhat, Array1<int>& Unbounded);

// The rules of an assemblage pass, on the saturation state of the pass.
// PhaseToRemove: the position in ws.eq.StablePhase of the first phase that
// leaves (|PhaseAffinity| >= 100 J/mol, or less than 1e-7 mol in
// PhaseMoles), 0 for none or after the first 20 assemblage passes
// (ws.gmin.ChangeCount); the phase removed last reads an affinity of 100.
// PhaseToEnter: the phase that enters (see CalcStablePhases), 0 for none.
int PhaseToRemove(Workspace& ws);
int PhaseToEnter(const Workspace& ws);
// Whether phase p can join the assemblage: at most 15 phases and 55
// variables (15 liquid components and the end-members of every phase).
bool AssemblageHasRoom(const Workspace& ws, int p);

// The amounts of a result made to agree with its fractions and its balance
// (run by CalcStablePhases in its closing evaluation, after the phases were
// evaluated at the result's liquid). The last target balanced the bulk over
// the end-members of nonzero fraction in its step (ws.gmin.Active): one of
// them whose fraction is now 0 (a composition search that ended with it on
// its bound) gives its amount back to the liquid, Nsave(1..15), so that an
// end-member of fraction 0 holds nothing and the bulk stays held; one that
// was outside that balance keeps no amount. True when the liquid changed.
bool ReleaseVanishedEndMembers(Workspace& ws);

// The amounts of a result (the last step's target, which the constrained
// step finds without bounds) that lie below zero by no more than the
// rounding of the result, 1e-12 of the matter the call holds (the sum of
// its bulk): a liquid component, or an end-member that the steps keep at or
// above zero (not Unbounded), set to 0 (run by CalcStablePhases in its
// closing evaluation). The check that follows holds the bulk to the same
// rounding, so it sees whatever this changes beyond it.
void ClearRoundingNegatives(Workspace& ws);

// The closing check of a result (run by CalcStablePhases after its closing
// evaluation): no liquid component below zero, no phase of the assemblage
// with a negative amount (the sum of its end-member amounts) below -1e-9
// mol, no species of the gas below -1e-9 mol (the gas is booked species by
// species: "Negative amount of <species> in phase Gas found in
// computation!"), and the liquid Nsave(1..15) plus SolidMoles holding
// BulkMoles of every component to the rounding of the result (1e-12 of the
// sum of the bulk). The first failure is reported as "<what> found in
// computation!" or "Bulk composition not held in computation: <component>
// off by <mol> mol!", followed by a line break and "At exit of subroutine
// MimimizeG.", and sets ErrorFlag; false then.
bool CheckMinimiserResult(Workspace& ws);

// The closing check of a fixed-entropy call (run by CalcStablePhases when it
// iterated T towards a target other than 0): the system entropy of the
// result (TargetS after the closing) within 0.01 J/K of `targetS`, the
// target the call began with (the iteration itself aims at 1e-4 J/K; with
// phases present the minimised entropy scatters by about 1e-3 J/K, so a
// call may end its 14 steps a little outside that without failing). Otherwise reported as "Entropy target not
// reached in computation: off by <J/K> J/K!", a line break and "At exit of
// subroutine MimimizeG.", and ErrorFlag set; false then. When the steps never
// bracketed the target and ended at a temperature bound on their way to it,
// or the secant through the last two points beyond one, the report says so
// before its "!": "; the steps point beyond the temperature bound of 2000 K"
// (or "of 773.15 K").
bool CheckEntropyReached(Workspace& ws, double targetS);

// S - TargetS in fixed-entropy mode, else 0.
double StateResidual(const Workspace& ws, double S);

}  // namespace zelvane
