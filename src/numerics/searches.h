// One-variable searches driven by their caller, and the machine precision.
//
// No procedure is passed a function: a search returns a point at which the
// caller evaluates the function, and the caller calls again with the value.
// The search keeps its state between calls in a state object that the caller
// owns (the workspace holds one per call site), so a new start discards the
// old search and two call sites never disturb each other.
//
// Mode and flag values: 1 or 2 evaluate at the returned point and call again
// with the mode unchanged; -1 converged; -2 iteration limit.
#pragma once

namespace zelvane {

struct Workspace;

// State of FindMinimum between calls. Positions are offsets from BaseX.
struct FindMinimumState {
  double GrowFactor = 3.0;         // step multiplier after a success
  double ReverseFactor = -0.5;     // step multiplier after a failure or a parabolic step
  int TrialCount = 0;              // trials since the start; the limit is 100
  double BaseX = 0.0;              // base abscissa
  double PrevF = 0.0;              // value at the previous point; -FBig: none
  double BestF = 0.0;              // value at the best point
  double PrevOffset = 0.0;         // offset of the previous point
  double BestOffset = 0.0;         // offset of the best point
  double TrialOffset = 0.0;        // offset of the trial point last handed out
  double LowX = 0.0, HighX = 0.0;  // the bounds of the last call
};

// State of BrentMinimization between calls.
struct BrentState {
  int Iter = 0;             // updates since the start; the limit is 200
  double A = 0.0, B = 0.0;  // the bracket, A < B
  double D = 0.0;           // the step last taken
  double E = 0.0;           // the step before it
  double ETemp = 0.0;
  double FU = 0.0, FV = 0.0, FW = 0.0, FX = 0.0;
  double P = 0.0, Q = 0.0, R = 0.0;  // parabola numerator, denominator, working term
  double Tol1 = 0.0, Tol2 = 0.0;
  double U = 0.0;                    // the point last handed out
  double V = 0.0, W = 0.0, X = 0.0;  // third best, second best and best points
  double XM = 0.0;                   // midpoint of the bracket
};

// The search states of the workspace, one per place that searches.
struct SearchStates {
  BrentState CalcStablePhases;    // length of the minimiser's step
  BrentState FindComponents;      // equilibrium composition of a solution phase
  BrentState DuanFugacity;        // molar volume of the fluid mixture
  FindMinimumState MixMagma;      // temperature of a mixed magma
  FindMinimumState FindLiquidus;  // liquidus temperature
};

// Bounded success-failure search with parabolic interpolation.
// Start with Mode neither 1 nor 2, X the start point, F = f(X), StepX the
// first step (its sign the first direction), FBig larger than any |f|.
// On Mode 1 or 2 the caller sets F = f(X) and calls again with Mode, StepX
// and the state unchanged. Mode -1: X is the best point (F as passed in).
// Mode -2: more than 100 trials, X is the base point and F its previous value.
// A floating-point fault is raised to the caller.
void FindMinimum(FindMinimumState& st, double& X, double& F, int& Mode, double XLow, double XHigh,
                 double& StepX, double FBig);

// Brent's method on [min(A, B), max(A, B)] with the relative tolerance Tol
// and the absolute floor MachEps of the workspace.
// Start with Flag other than 1, X inside the bracket and F = f(X). On Flag 1
// the caller evaluates f at XMin, puts it in F and calls again with Flag 1
// (A, X and B are not read again, so the same variable may serve as X and
// XMin). Flag -1: XMin, FMin the minimum; -2: 200 updates, the best so far.
// A run-time error is reported through the event sink and the call returns
// with Flag as it was passed in.
void BrentMinimization(Workspace& ws, BrentState& st, double A, double X, double B, double F, double Tol,
                       double& XMin, double& FMin, int& Flag);

// The machine epsilon, found by halving: 2^-52 with IEEE doubles.
double MachinePrecision();

}  // namespace zelvane
