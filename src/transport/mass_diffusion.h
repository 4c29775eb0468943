// Chemical diffusion in the interstitial liquid and in the gas.
#pragma once

#include <vector>

#include "state/bounded_array.h"

namespace zelvane {

struct Model;
struct TridiagonalSystem;

// The largest k = D dt / dz^2 that the chemical diffusion of the liquid
// oxides carries. Its implicit step holds at any k, but the corrections for
// the gradients of liquid fraction and liquid density that follow it are
// explicit: at a node they add k (a (c_u - c_l) + b (c'_u - c'_l)) / 2, where
// c_u, c_l are the concentrations of its two neighbours and a, b the
// contrasts (f_u - f_l) / (f_u + f_l) of the liquid fraction and density
// between them, each at most 1 in size. With k <= 1 a correction stays
// within the spread of the concentrations around the node; above it a
// contrast of liquid fraction turns a smooth profile into one with new
// extremes, which grow pass after pass until a liquid leaves the
// composition space. It is also the k that
// the run's own rule keeps when the step follows the diffusion (m dz^2 / Dmax,
// m at most 1).
inline constexpr double kLargestDiffusionNumber = 1.0;

// One implicit step of chemical diffusion over the moving nodes
// BottomNode..NumNodes: every liquid oxide with MassD(k, k) not 0 except
// MBOxide (with the Soret term of SoretCoef when SetupDiffusionForm.
// chkUseSoret is checked), then the column totals of the oxides restored by
// rescaling and every liquid closed to 100 wt% by MBOxide; the 40 trace
// elements of the liquid with the diffusivity of SetupDiffusionForm.
// txtbxOxide(31), in flux form (TraceDiffusionStep), each liquid weighed by
// its mass per unit area (its node's pending thickness included); the gas
// species and gas trace elements within every run of four or more consecutive
// gas-bearing nodes with that of txtbxOxide(32) (a diffusivity of 0 or less
// skips that part). For the oxides and the gas, porosity and density
// gradients enter as explicit corrections. Then the liquid of every moving
// node is re-evaluated (density, entropy, trace concentrations), and the bulk
// of the column rebuilt.
//
// CurrentT and CurrentP receive the temperature and pressure of each node
// re-evaluated.
//
// A step that fails sets ErrorFlag, reports its cause and leaves the column
// as it was before the call (its liquids, gas, densities, entropies and
// pending thicknesses; the bulk is not rebuilt), so that no half-diffused
// column is booked or regridded:
// - an oxide with D dt / dz^2 above kLargestDiffusionNumber is not stepped
//   at all, and the report names the oxide, its coefficient, the step and
//   the spacing;
// - a liquid that cannot be made into components is reported as "Liquid of
//   node <i> not made into components error in subroutine MassDiffusion.",
//   then "Problem making system components at step: <i> - Continue?" is
//   asked (No sets AbortRun);
// - a liquid of negative volume is reported as "Negative liquid volume of
//   node <i> error in subroutine MassDiffusion.", a run-time error (a zero
//   neighbour mean in a gradient term, a liquid of no volume, a time step of
//   0) as "<text> error in subroutine MassDiffusion.", a liquid the
//   thermodynamics flagged as "Liquid of node <i> not evaluated error in
//   subroutine MassDiffusion.".
// With TrapErrors clear a run-time error passes to the caller.
void MassDiffusion(Model& model, int& BottomNode, const Array2<double>& MassD,
                   const Array1<double>& SoretCoef, double& CurrentT, double& CurrentP);

// The rows of one implicit step over lo..hi for the field y (1-based, y[i]
// for node i) with q = dz^2 / (dt D): the eliminated first row
// (b - 2/b) x(lo) + x(lo+1) = r(lo) - r(lo+1)/b, the inner rows
// x(i-1) + b x(i) + x(i+1) = r(i) and the mirrored last row
// 2 x(hi-1) + b x(hi) = r(hi), with b = -2 - q and r = -q y. Row 0 is lo.
void ChemicalRows(double q, const std::vector<double>& y, int lo, int hi, TridiagonalSystem& rows);

// One implicit step of trace-element diffusion in the liquid, in flux form,
// over the nodes lo..hi (1-based vectors, index i for node i); y holds the
// concentrations before the step and receives them after it. Node i holds
// w(i) y(i) of the element, w being its liquid mass (per unit area, as
// MassDiffusion passes it; any common unit, which drops out of the step).
// The face between nodes i and i + 1 passes
//   F = k W (x(i) - x(i+1)),  k = D dt / dz^2,
// W the harmonic mean of w(i) and w(i+1); nothing passes the outer faces of
// lo and hi, and a node without liquid (w of 0 or less) passes nothing and
// keeps its value. The new values are x(i) = y(i) + (F(i-1/2) - F(i+1/2)) /
// w(i), backward Euler, so the step is that of the matrix W + k L (an
// M-matrix): no value leaves the range of the old ones, at any k.
//
// The system is solved for the face fluxes (`rows`, row r for the face
// above node lo + r):
//   -F(r-1) / w(r) + (1/(k W(r)) + 1/w(r) + 1/w(r+1)) F(r) - F(r+1) / w(r+1) = y(r) - y(r+1),
// which stays diagonally dominant however large k is (the node form loses
// the liquid masses against k L in rounding once k passes about 1e8), and
// the fluxes cancel in the column sum: sum w x = sum w y, the column's
// inventory per unit area over dz, is held to rounding.
void TraceDiffusionStep(double k, const std::vector<double>& w, std::vector<double>& y, int lo, int hi,
                        TridiagonalSystem& rows);

}  // namespace zelvane
