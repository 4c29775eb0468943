// Conduction of heat through the column and its thermal farfield.
#pragma once

namespace zelvane {

struct Model;
struct TridiagonalSystem;

// One implicit (backward Euler) step of heat conduction over the whole
// temperature array L..U (farfield included) on one grid of spacing
// NodeSpacing, with the thermal diffusivity of MiscForm.tbInput(1) (cm2/s)
// and TimeStep. The two end entries are held. With q = dz^2 / (dt kappa),
// b = -2 - q, the rows are x(i-1) + b x(i) + x(i+1) = -q y(i), i = L+1..U-1,
// the held ends moved to the right-hand side.
//
// An array with one inner entry is solved directly; with none it is left as
// it is. A failure (a diffusivity or time step of 0, a zero pivot) is
// reported as "<text> error in subroutine TDiffusion." before any
// temperature is written; ErrorFlag is not set. With TrapErrors clear the
// error passes to the caller.
void TDiffusion(Model& model);

// The largest change |x(i) - y(i)| (K) that one step of length dt (s) would
// make at a node of the column (1..NumNodes; the farfield entries are not
// counted), from the present temperatures, without writing them; 0 when the
// array has no inner entry, the step or the diffusivity is not positive.
// `rows` is working storage.
double LargestConductionChange(const Model& model, double dt, TridiagonalSystem& rows);

// The rows of the step for the inner entries L+1..U-1 of Temperature (row 0
// is entry L+1), with q = dz^2 / (dt kappa). For the tests and the step itself.
void ThermalRows(const Model& model, double q, TridiagonalSystem& rows);

}  // namespace zelvane
