// The working sets of the thermodynamic routines.
//
// Every thermodynamic routine receives one Workspace. It holds the working
// sets the routines overwrite at every call (standard states, the liquid
// being evaluated, the saturation state of every phase, the last
// minimisation) together with the references they read: the database, the
// thermodynamic options, the error flags and the event sink. A caller reads
// a working set right after its own call: the next evaluation overwrites it.
// The program has one workspace; tests build their own.
#pragma once

#include <functional>
#include <vector>

#include "equilibrium/minimiser_work.h"
#include "equilibrium/saturation_work.h"
#include "numerics/searches.h"
#include "numerics/variable_metric.h"
#include "phasemodels/albite.h"
#include "phasemodels/pyroxene.h"
#include "phasemodels/spinel.h"
#include "state/active_phase_set.h"
#include "state/bounded_array.h"
#include "state/event_sink.h"
#include "state/flags.h"
#include "state/limits.h"
#include "state/settings.h"
#include "state/thermo_database.h"

namespace zelvane {

// Properties of every species and liquid component at the current T and P.
struct StandardStateTables {
  StandardStateTables();
  Array1<double> SpeciesG, SpeciesH, SpeciesS, SpeciesV, SpeciesCp;  // (1..91)
  Array1<double> LiqG0, LiqH0, LiqS0, LiqCp0;                        // (1..15)
  Array1<double> LiqV;                                               // (1..15) J/bar
  double GO2 = 0.0;                                                  // J/mol, O2 at T and 1 bar
};

// The liquid being evaluated, filled in the order of the composition routines.
struct LiquidState {
  LiquidState();
  Array1<double> OxideWt;   // wt%
  double OxideTotal = 0.0;  // wt% before normalisation
  Array1<double> OxMoles;   // mol per 100 g
  Array1<double> LiqMoles;  // mol
  Array1<double> XLiq;      // mole fractions
  double TotalMoles = 0.0;  // mol: the amounts XLiq was last formed from, summed (MoleFractions)
  Array1<double> MuLiq;     // J/mol
  Array1<double> LiqH;      // J/mol
  Array1<double> LiqS;      // J/(mol K)
};

// Saturation state of every phase against the current liquid.
struct PhaseState {
  PhaseState();
  Array2<double> PhaseX, PhaseMu, PhaseS, PhaseH, PhaseV, PhaseCpEM, PhaseG0;  // (1..38, 1..15)
  Array1<double> PhaseAffinity;  // (1..38) J/mol; 1e6 when not computed
};

// Result and working state of the last minimisation of one node.
struct EquilibriumState {
  EquilibriumState();
  int NumStable = 0;
  Array1<int> StablePhase;    // (0..15)
  Array1<double> Nsave;       // (1..60)
  Array2<double> PhaseMoles;  // (1..38, 1..15)
  Array1<double> SolidMoles;  // (1..15)
  Array1<double> BulkMoles;   // (1..15)
  Array1<double> PhaseWt;     // (1..38) g
  Array1<double> PhaseG;      // (1..38) J
  Array1<double> PhaseCp;     // (1..38) J/K
  double SysG = 0.0, SysH = 0.0, SysS = 0.0, SysV = 0.0;
  double SysCp = 0.0;
  double LiqCp = 0.0;
  double SysMass = 0.0;
  double GsysSum = 0.0;
  double TargetS = 0.0, TargetH = 0.0, TargetV = 0.0;
  double SlopeS = 0.0, SlopeH = 0.0, SlopeV = 0.0;
  bool HoldTP = false;
  int CurrentNode = 0;  // the node being minimised, shown in the progress report
  bool FixedSMode = false, FixedHMode = false, FixedVMode = false;
  // Set with ErrorFlag when the minimiser's only fault with its result is a
  // phase beyond the booking limits (RefusedPhase): a caller that tells such
  // a result by its phase gives that verdict in place of a failed call.
  bool ResultRefused = false;
};

// What a call of the minimiser keeps for its further attempts (see
// CalcStablePhases): the state it began from, so that each starts from the
// same inputs, and the first attempt's result and reports, which stand when
// every further attempt fails too. Assigned into storage of the same sizes: no allocation per call.
struct MinimiserRetry {
  double TIn = 0.0, TFirst = 0.0;
  EquilibriumState eqIn, eqFirst;
  PhaseState phaseIn, phaseFirst;
  LiquidState liqIn, liqFirst;
  StandardStateTables ssFirst;
  std::vector<EventSink::HeldEvent> firstEvents, retryEvents;
};

struct Workspace {
  Workspace(ThermoDatabase& db, ThermoOptions& options, ProgramValues& program, ErrorFlags& flags,
            EventSink& sink);
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  ThermoDatabase& db;
  ThermoOptions& options;
  ProgramValues& program;
  ErrorFlags& flags;
  EventSink& sink;

  Host& host() { return sink.host(); }

  StandardStateTables ss;
  LiquidState liq;
  PhaseState phase;
  ActivePhaseSet phaseSet;  // phase-table entries set by the saturation test
  SaturationWork satWork;   // working arrays of the saturation test
  MinimiserWork gmin;       // working state of the Gibbs minimiser
  MinimiserRetry retry;     // the minimiser's inputs and first attempt, kept for its retry
  EquilibriumState eq;
  SearchStates search;          // one state per place that runs a one-variable search
  VarMetObjectives objectives;  // RhombOrder and MinGrad, registered at construction
  VarMetWork varMet;            // the variable-metric minimiser's working arrays

  // Evaluates `ss` at T (K), the liquid components at P and the species at Ps
  // (bar): `Gibbs` unless a test installs its own. Routines that re-evaluate
  // the tables themselves (the buffer mode of FeRedox) call it; unset, such a
  // call fails as a run-time error.
  std::function<void(Workspace& ws, double T, double P, double Ps)> gibbs;
  // Minimises the Gibbs energy of ws.eq.BulkMoles from the start in ws.eq
  // (CalcStablePhases(ws, T, P, SetErrorFlag) unless a test installs its
  // own); the column's equilibration and initial state call it.
  std::function<void(Workspace& ws, double& T, double P, bool SetErrorFlag)> stablePhases;
  AlbiteOrderState albite;  // the albite ordering solve, reused at the same T and P
  PyroxeneTPCache pyroxene;  // the pyroxene model's T, P work, reused at the same T, P and standard states
  SpinelCache spinel;  // the spinel model's references per T and its last activities
};

}  // namespace zelvane
