// Saturation state of the phases against the current liquid.
#pragma once

namespace zelvane {

struct Workspace;

// How the saturation test prices a component the liquid lacks, and whether
// it priced one.
struct FloorRule {
  // On the liquid at hand once it takes in the floor (the minimiser's
  // fallback rules); else at the floor's fraction of a liquid of 1 mol.
  bool liquidAtHand = false;
  // Set when a lacking component was priced: there the two rules decide
  // otherwise.
  bool priced = false;
};

// Evaluates phase `Phase` (1..38), or every phase in order for any other
// value (0 by convention), against the liquid whose potentials are in
// ws.liq.MuLiq, at T (K) and P (bar), with the standard states of ws.ss at
// the same T and P and the bulk ws.eq.BulkMoles.
//
// For each phase it writes PhaseState: the composition in equilibrium with
// the liquid, the chemical potential, entropy, enthalpy, volume, heat
// capacity and standard Gibbs energy of each end-member, and the affinity,
// the Gibbs energy of forming one mole of the phase from the liquid
// (negative: the liquid is supersaturated). An end-member is judged by the
// liquid: it cannot form when it consumes a component the liquid holds none
// of; one that gives such a component back is priced at its potential in
// a liquid that holds the liquid floor f (1e-8 mol) of it, the least the
// minimiser's liquid holds of a component that a phase gives back, by the
// floor rule the caller passes (FloorRule): at the fraction f is of a liquid
// of 1 mol, beside the other fractions as they are (the plain rule, and
// that of the overload without a rule); or, under the minimiser's fallback
// rules (liquidAtHand), on the composition the liquid at hand
// (n = ws.liq.TotalMoles, the amounts its fractions were formed from) holds
// once it takes in f, the component at f / (n + f) and the other fractions
// times n / (n + f). Whenever it prices such a component it sets the rule's
// `priced` (it never clears it): the two rules decide otherwise there. An
// excluded phase,
// or one none of whose end-members can form, keeps the affinity 1e6 and a
// zero composition. One end-member: the pure phase. Several: the
// ideal composition, fitted to the phase's activity model for the solution
// phases (FindComponents), and tested for unmixing for the liquid, the
// ternary feldspars and the quadrilateral and eight-component pyroxenes.
//
// It also keeps the workspace's phase-set entries: the end-member counts of
// the pyroxenes and spinel (the table's count when the phase is evaluated,
// reduced after its fit) and the stable polymorphs of MgSiO3 and silica.
//
// SetErrorFlag is handed to FindComponents, which then flags its failures.
// A failure (ErrorFlag set after a fit, the liquid model failing at a
// lacking component's price, or a run-time error, which also sets
// ErrorFlag) ends the call; phases not yet evaluated keep their previous
// state. It is reported as "<cause> Error in subroutine PhaseCompositions;
// phase: <name>", with the run-time error's text or the cause the
// evaluation kept (ws.satWork.fitFailure), whether PauseOnError is set or
// not. A call made with ErrorFlag set evaluates nothing and reports nothing:
// the calculation has failed already, and said why where it failed. When
// the user stops the run during a fit the call returns at once.
void PhaseCompositions(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag, FloorRule& rule);
void PhaseCompositions(Workspace& ws, int Phase, double T, double P, bool SetErrorFlag);

}  // namespace zelvane
