// Chemical diffusion in the interstitial liquid and in the gas.
#pragma once

#include <vector>

#include "state/bounded_array.h"

namespace zelvane {

struct Model;
struct ColumnState;
struct TridiagonalSystem;

// What one step of the chemical diffusion of the liquid oxides carries.
// Its implicit step holds at any k = D dt / dz^2; two parts of it are
// explicit and bound k.
//
// The corrections for the gradients of liquid fraction and liquid density
// add at a node k (a (c_u - c_l) + b (c'_u - c'_l)) / 2, c_u and c_l the
// concentrations of its two neighbours, a and b the contrasts
// (f_u - f_l) / (f_u + f_l) of liquid fraction and density between them:
// an explicit drift of Courant number k (a + b). Above about 1.3 it turns a
// smooth profile into one with new extremes that grow pass after pass until
// a liquid leaves the composition space. kLargestContrastNumber bounds
// k x the column's largest contrast (NeighbourContrast): measured on the
// example column's liquids (contrast 0.036), with the diffusion repeated 50
// times on the same liquid fractions, the MgO stayed within its range up to
// k (a + b) = 1.27 and failed from 1.45; on a steeper profile (contrast
// 0.12) up to 1.24, failing from 1.85; at a melt front (liquid fraction
// 0.99 over 0.38, contrast 0.47) the overshoot, 0.1 to 0.9 % of the spread
// up to k (a + b) = 0.58, grew to 2 % at 0.70, 11 % at 0.93 and 47 % at
// 1.40, and the step failed at 2.34. In 20 whole passes at that front the
// bound 0.5 (k = 1.07) kept the front's profile monotone, where 1 and the
// rules' own step (k (a + b) = 1.58) left it zigzagging. At 0.5 a melt
// front takes k of about 1, a smooth column about a third of the k at which
// it failed.
inline constexpr double kLargestContrastNumber = 0.5;

// The Soret term is explicit too: it changes a concentration c by
// k s c (T_u + T_l - 2 T) and then by k s c (T_u - T_l) (a + b + a_c) / 4,
// a_c the contrast of c, at most 1. kLargestSoretNumber bounds k |s| x the
// column's largest SoretSpread, so that no concentration changes by more than
// half in one step. Measured on the example column (MgO at 1e-5 cm2/s, to
// the same time at every k): with s = 0.01 1/K the profile at k |s| spread
// 0.53 kept within 0.2 wt% of that of ten times shorter steps, and at 1.6
// its top node turned against the profile; with s = 0.03 at 4.7 the bottom
// node was 1.4 wt% off.
inline constexpr double kLargestSoretNumber = 0.5;

// The contrast a + b of liquid fraction and liquid density between the two
// neighbours of node i in the moving range lo..NumNodes (mirrored at both
// ends, so 0 at an end); a sum of 0 gives a contrast of 0.
double NeighbourContrast(const ColumnState& c, int lo, int i);

// The temperature spread of node i in lo..N that the Soret term works on:
// |T_u + T_l - 2 T| + |T_u - T_l| (contrast + 1) / 4 (K), the neighbours
// mirrored at both ends.
double SoretSpread(const Array1<double>& T, int lo, int N, int i, double contrast);

// The longest step (s) in which one oxide of diffusion coefficient D (cm2/s)
// and Soret coefficient `soret` (1/K; 0 without the Soret term) stays within
// what the step carries at node spacing dz, on a column whose largest
// contrast is `contrast` and whose largest Soret spread is `spread`:
// dz^2 / D times the smaller of kLargestContrastNumber / contrast and
// kLargestSoretNumber / (|soret| spread). Infinity where neither bounds it
// or D is not above 0.
double LongestOxideStep(double D, double soret, double dz, double contrast, double spread);

// Which oxide bounds LongestStepOf, and on what column.
struct DiffusionBinding {
  int oxide = 0;          // the oxide whose step is the shortest; 0 where none bounds it
  bool bySoret = false;   // its Soret term, not the contrast, bounds its step
  double contrast = 0.0;  // the column's largest NeighbourContrast
  double spread = 0.0;    // the column's largest SoretSpread (0 without the Soret term)
};

// The longest step (s) that oxides of coefficients MassD(k, k) (those above
// 0, k not MBOxide) and SoretCoef(k) (when `soret`) carry on the column c
// over the moving nodes lo..NumNodes: the shortest of their LongestOxideStep
// at c's node spacing, largest contrast and largest Soret spread. Infinity
// where nothing bounds it (no oxide diffused, fewer than three moving
// nodes). `binding`, where given, receives the oxide that bounds it.
double LongestStepOf(const ColumnState& c, int lo, const Array2<double>& MassD,
                     const Array1<double>& SoretCoef, int MBOxide, bool soret,
                     DiffusionBinding* binding = nullptr);

// The most parts one step of the liquid oxides is taken in (MassDiffusion).
inline constexpr double kMostDiffusionParts = 10000.0;

// One implicit step of chemical diffusion over the moving nodes
// BottomNode..NumNodes: every liquid oxide with MassD(k, k) not 0 except
// MBOxide (with the Soret term of SoretCoef when SetupDiffusionForm.
// chkUseSoret is checked), then the column totals of the oxides restored by
// rescaling and every liquid closed to 100 wt% by MBOxide; the 40 trace
// elements of the liquid with the diffusivity of SetupDiffusionForm.
// txtbxOxide(31), in flux form (WeightedDiffusionStep), each liquid weighed by
// its mass per unit area (its node's pending thickness included); the gas
// species and gas trace elements within every run of four or more consecutive
// gas-bearing nodes with that of txtbxOxide(32) (the gas step, below; a
// diffusivity of 0 or less skips that part). For the oxides, porosity and
// density gradients enter as explicit corrections. Then the liquid of every
// moving node is re-evaluated (density, entropy, trace concentrations), and
// the bulk of the column rebuilt.
//
// The gas step. The runs are found over the whole column, as many as there
// are; once one is found, every node's RhoGas, SolidDensity and LiqDensity
// at or below 0.0001 becomes 1. Within each run, each gas species
// (GasCompMass) and each gas trace element (TraceGas) takes the step the
// liquid trace elements take, WeightedDiffusionStep over the run with
// k = D dt / dz^2, each node weighed by its gas mass per unit area (MassGas
// times MassPerAreaPerGram, its pending thickness included). So:
// - each end node of a run exchanges as a whole cell: it holds a whole
//   node's gas and passes gas through its one face within the run only
//   (nothing crosses the run's ends), where the mirrored rows of the oxides'
//   step (ChemicalRows) give an end node the exchange of half a cell, twice
//   as large;
// - the gradients of gas fraction and gas density enter only through the
//   faces' weights (the harmonic mean of two nodes' gas masses), with no
//   explicit correction: as explicit corrections (the gas-fraction term over
//   the node's own gas fraction) they drove gas end-members far outside
//   0..100 and made or lost the column's gas. Each species' mass and each
//   trace element's inventory in a run is held to rounding, and no value
//   leaves the range of the old ones, whatever k;
// - every species takes the same linear step, so a gas whose species sum to
//   100 wt% keeps that sum; the species are then scaled to 100 at every node
//   of the run, which takes up rounding only;
// - a coefficient whose D dt overflows gives k infinite: every face passes
//   without resistance and each run is mixed to its mean, each node weighed
//   by its gas mass per unit area.
//
// CurrentT and CurrentP receive the temperature and pressure of each node
// re-evaluated.
//
// A step that fails sets ErrorFlag, reports its cause and leaves the column
// as it was before the call (its liquids, gas, densities, entropies and
// pending thicknesses; the bulk is not rebuilt), so that no half-diffused
// column is booked or regridded:
// - an oxide with a negative coefficient is not stepped at all, and the
//   report names the oxide and its coefficient (the run refuses such a
//   coefficient before it starts);
// - a time step beyond what the oxides carry on the liquids as they stand
//   (LongestStepOf; the run chooses its step within it, but advection may
//   have changed the liquid fractions since) is taken in equal parts, each
//   within it: every part steps the oxides (Soret term, implicit step,
//   gradient corrections) from the values the last part left; one that would
//   need more than kMostDiffusionParts parts is not taken, and the report
//   names the step and what the diffusion carries;
// - a liquid that cannot be made into components is reported as "Liquid of
//   node <i> not made into components error in subroutine MassDiffusion.",
//   then "Problem making system components at step: <i> - Continue?" is
//   asked (No sets AbortRun);
// - a liquid of negative volume is reported as "Negative liquid volume of
//   node <i> error in subroutine MassDiffusion.", a run-time error (a zero
//   neighbour mean in a gradient term, a liquid of no volume, a time step of
//   0) as "<text> error in subroutine MassDiffusion.", a liquid the
//   thermodynamics flagged (its standard states at the node's temperature,
//   or its evaluation) as "Liquid of node <i> not evaluated error in
//   subroutine MassDiffusion.", i the node that failed;
// - a halt that sets ErrorFlag while the step yields puts the column back.
// With TrapErrors clear a run-time error passes to the caller.
void MassDiffusion(Model& model, int& BottomNode, const Array2<double>& MassD,
                   const Array1<double>& SoretCoef, double& CurrentT, double& CurrentP);

// The rows of one implicit step over lo..hi for the field y (1-based, y[i]
// for node i) with q = dz^2 / (dt D): the eliminated first row
// (b - 2/b) x(lo) + x(lo+1) = r(lo) - r(lo+1)/b, the inner rows
// x(i-1) + b x(i) + x(i+1) = r(i) and the mirrored last row
// 2 x(hi-1) + b x(hi) = r(hi), with b = -2 - q and r = -q y. Row 0 is lo.
void ChemicalRows(double q, const std::vector<double>& y, int lo, int hi, TridiagonalSystem& rows);

// One implicit step of diffusion in flux form (the trace elements of the
// liquid; the species and trace elements of a run of gas) over the nodes
// lo..hi (1-based vectors, index i for node i); y holds the concentrations
// before the step and receives them after it. Node i holds w(i) y(i) of the
// element, w being the mass of its liquid (or gas) per unit area, as
// MassDiffusion passes it (any common unit, which drops out of the step).
// The face between nodes i and i + 1 passes
//   F = k W (x(i) - x(i+1)),  k = D dt / dz^2,
// W the harmonic mean of w(i) and w(i+1); nothing passes the outer faces of
// lo and hi, so the end nodes are whole cells exchanging through one face,
// and a node without any (w of 0 or less) passes nothing and keeps its
// value. The new values are x(i) = y(i) + (F(i-1/2) - F(i+1/2)) / w(i),
// backward Euler, so the step is that of the matrix W + k L (an M-matrix):
// no value leaves the range of the old ones, at any k. An infinite k (a
// D dt that overflows) opens every face between two nodes holding any
// without resistance: each such stretch of nodes takes its w-weighted mean.
//
// The system is solved for the face fluxes (`rows`, row r for the face
// above node lo + r):
//   -F(r-1) / w(r) + (1/(k W(r)) + 1/w(r) + 1/w(r+1)) F(r) - F(r+1) / w(r+1) = y(r) - y(r+1),
// which stays diagonally dominant however large k is (the node form loses
// the liquid masses against k L in rounding once k passes about 1e8), and
// the fluxes cancel in the column sum: sum w x = sum w y, the column's
// inventory per unit area over dz, is held to rounding.
void WeightedDiffusionStep(double k, const std::vector<double>& w, std::vector<double>& y, int lo, int hi,
                           TridiagonalSystem& rows);

}  // namespace zelvane
