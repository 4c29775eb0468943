// Working state of one minimisation, kept in the workspace.
//
// The minimiser runs for every node of every pass, so its vectors and the
// matrices of its steps live here and are reused: the vectors have the fixed
// sizes of the model's capacity and are cleared at the start of every call,
// the matrices are resized for every step (which keeps their storage). The
// contents have no meaning between calls.
#pragma once

#include "state/bounded_array.h"
#include "state/host.h"

namespace zelvane {

inline constexpr int kMaxVariables = 55;  // potentials of one minimisation
inline constexpr int kPointSize = 65;     // points and flags of one minimisation
inline constexpr int kMaxPinned = 15;     // liquid components held at their floor

struct MinimiserWork {
  MinimiserWork();

  // Variables: 1..15 the liquid components, then the end-members of each
  // assemblage phase in assemblage order.
  int N = 15;
  Array1<double> Nhat;    // (1..65) the current point
  Array1<double> Nold;    // (1..65) the target of the previous step
  Array1<double> Gv;      // (1..55) potentials
  Array1<int> Unbounded;  // (1..65) 1: an end-member amount that may stay negative
  Array1<int> Active;     // (1..65) 1: an end-member variable that carries a potential
  Array1<int> FixedComp;  // (1..15) liquid components pinned at the floor
  int NumFixed = 0;
  Array1<int> TargetPinned;  // (1..15) 1: a component pinned in the step that made the target
  // (1..15) how the points bound each liquid component (LiquidBound in
  // minimiser_step.h; SetLiquidBounds).
  Array1<int> LiquidBound;
  // (1..15) the bulk of each liquid component held out of the call's steps
  // for lying below the liquid floor (see TraceSetAside), 0 for the others.
  Array1<double> SetAside;

  // The point of the assemblage's steps nearest equilibrium (kept under
  // PyxModel 3), and whether those steps ended at their count.
  Array1<double> NBest;        // (1..65) the point
  Array1<double> NBestTarget;  // (1..65) the target of the step that reached it
  double BestAffinity = 0.0;   // J/mol: its largest affinity of a phase present
  bool CapReached = false;     // the assemblage's steps ended at their count

  // The Hessian blocks of the ideal spinel and of the gas are those of the
  // amounts they hold (set once the call has found its assemblage, or
  // before a pass would remove a saturated spinel drained by the steps; see
  // CalcStablePhases).
  bool BlocksOfAmount = false;

  int PassCount = 0;    // steps in the current assemblage; 1 an assemblage pass
  int ChangeCount = 0;  // assemblage passes since the start or the last temperature step
  int StateSteps = 0;   // temperature steps taken
  int LastRemoved = 0;  // the phase removed last, 0 none
  // Bit p set: phase p, removed last, has entered again in this
  // minimisation (once at most; the bits set count the re-entries).
  unsigned long long ReenteredPhases = 0;
  int Passes = 0;       // passes of the call so far

  // System totals of the last evaluation of the potentials.
  double V = 0.0, S = 0.0, H = 0.0, Cp = 0.0;

  // Carried between the steps of one call.
  double StepNorm = 0.0, NsaveNorm = 0.0, StepLength = 0.0;
  int StalledSteps = 0;  // consecutive steps of the assemblage that left the point where it stood
  Array1<double> RNorm;  // (1..1) outcome of the constrained step

  // Temperature iteration at fixed entropy: the previous and the current
  // temperature and the residual at the previous one; the sign of the first
  // residual, whether a later one has had the other sign (the target lies
  // between two temperatures stepped to), and the steps that travelled
  // towards a target not yet bracketed (see TemperatureStep).
  double XPrev = 0.0, XCur = 0.0, RPrev = 0.0;
  bool FirstResidualNegative = false, Bracketed = false;
  int TravelSteps = 0;

  // Matrices and vectors of one step.
  Array2<double> C, CT, Hess;
  Array1<double> D, GvCopy;
  Array1<double> Up, HWork, GWork;  // (1..65) work of the constrained step
  Array1<int> IP;                   // (1..65)
  // Whether the steps cut their targets at the first bounded end-member that
  // would go below zero (BoundedTarget): set only for further attempts of a
  // call whose first attempt failed (see CalcStablePhases).
  bool StepCut = false;
  // Whether the liquid floor takes its fallback rules (see PinAtFloor, and
  // EvaluateSaturation, which passes the rule to the saturation test's
  // price of a lacking component): set only for the further attempts of a
  // call whose attempts under the plain rules failed.
  bool FloorFallback = false;
  // Whether an attempt under the plain rules met a point where the fallback
  // rules decide otherwise (a pin, or a lacking component priced; set by the
  // step and by EvaluateSaturation): without one, an attempt under the
  // fallback rules would repeat it.
  bool FloorRulesMet = false;
  // A step of this call (without the cut) had a target holding a bounded
  // end-member below zero: only such a call can end otherwise with the cut.
  bool TargetOutOfBounds = false;
  // The step's problem as built, kept for a solve again with end-members
  // held at zero (see BoundedTarget), and the feasible point of those solves.
  Array2<double> HessKeep, CKeep;
  Array1<double> GvKeep;   // (1..55)
  Array1<double> DKeep;    // (1..65)
  Array1<double> Feasible; // (1..65)
  Array1<int> HeldAtZero;  // (1..65) 1: an end-member held at zero by a row of those solves

  // Liquid block of the Hessian: the potentials with one amount moved down
  // and up (component, potential) and those of the unmoved point.
  Array2<double> MuDown, MuUp;
  Array1<double> MuEntry, MuHere;

  // Phase blocks of the Hessian.
  Array2<double> B;           // (1..15, 1..15)
  Array1<double> X, Xt, A;    // (1..15) composition, trial composition, activities
  Array2<double> ADown, AUp;  // (end-member moved, activity) of one phase

  ProgressReport report;
};

}  // namespace zelvane
