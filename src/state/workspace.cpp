/*
 * Sizes the arrays of the calculation state and connects a new workspace to its Gibbs and
 * stable-phase routines through two hooks.
 */
#include "state/workspace.h"

#include "equilibrium/minimiser.h"
#include "equilibrium/unmixing.h"
#include "phasemodels/standard_state.h"

namespace zelvane {

Workspace::Workspace(ThermoDatabase& db, ThermoOptions& options, ProgramValues& program, ErrorFlags& flags,
                     EventSink& sink)
    : db(db), options(options), program(program), flags(flags), sink(sink) {
  // Neither lambda captures anything: each works on the workspace passed to it, not on the one
  // being built here.
  gibbs = [](Workspace& ws, double T, double P, double Ps) { Gibbs(ws, T, P, Ps); };
  // T is a reference here, unlike in gibbs, so this hook can change its caller's temperature.
  stablePhases = [](Workspace& ws, double& T, double P, bool SetErrorFlag) {
    CalcStablePhases(ws, T, P, SetErrorFlag);
  };
  RegisterVarMetObjectives(*this);
}

StandardStateTables::StandardStateTables() {
  // Bounded by kNumSpecies, while the database's species tables use kNumDbSpecies; an index has to
  // fit the array it is used on.
  for (auto* a : {&SpeciesG, &SpeciesH, &SpeciesS, &SpeciesV, &SpeciesCp}) a->Resize(Bounds(1, kNumSpecies));
  for (auto* a : {&LiqG0, &LiqH0, &LiqS0, &LiqCp0, &LiqV}) a->Resize(Bounds(1, kNumOxides));
}

LiquidState::LiquidState() {
  for (auto* a : {&OxideWt, &OxMoles, &LiqMoles, &XLiq, &MuLiq, &LiqH, &LiqS})
    a->Resize(Bounds(1, kNumOxides));
}

PhaseState::PhaseState() {
  for (auto* a : {&PhaseX, &PhaseMu, &PhaseS, &PhaseH, &PhaseV, &PhaseCpEM, &PhaseG0})
    a->Resize(Bounds(1, kNumPhases), Bounds(1, kMaxEndMembers));
  PhaseAffinity.Resize(Bounds(1, kNumPhases));
}

EquilibriumState::EquilibriumState() {
  StablePhase.Resize(Bounds(0, kMaxAssemblage));
  Nsave.Resize(Bounds(1, kSolutionSize));
  // Same shape as PhaseX in PhaseState, so one phase and end-member pair addresses both.
  PhaseMoles.Resize(Bounds(1, kNumPhases), Bounds(1, kMaxEndMembers));
  SolidMoles.Resize(Bounds(1, kNumOxides));
  BulkMoles.Resize(Bounds(1, kNumOxides));
  for (auto* a : {&PhaseWt, &PhaseG, &PhaseCp}) a->Resize(Bounds(1, kNumPhases));
}

}  // namespace zelvane
