// Chemical diffusion in the interstitial liquid and in the gas.
#pragma once

#include <vector>

#include "state/bounded_array.h"

namespace zelvane {

struct Model;
struct TridiagonalSystem;

// One implicit step of chemical diffusion over the moving nodes
// BottomNode..NumNodes: every liquid oxide with MassD(k, k) not 0 except
// MBOxide (with the Soret term of SoretCoef when SetupDiffusionForm.
// chkUseSoret is checked), then the column totals of the oxides restored by
// rescaling and every liquid closed to 100 wt% by MBOxide; the 40 trace
// elements of the liquid with the diffusivity of SetupDiffusionForm.
// txtbxOxide(31), in flux form (TraceRows); the gas species and gas trace elements within every run
// of four or more consecutive gas-bearing nodes with that of txtbxOxide(32)
// (a diffusivity of 0 or less skips that part). For the oxides and the gas,
// porosity and density gradients enter as explicit corrections. Then the liquid of every moving
// node is re-evaluated (density, entropy, trace concentrations), and the
// bulk of the column rebuilt.
//
// CurrentT and CurrentP receive the temperature and pressure of each node
// re-evaluated. A liquid that cannot be made into components asks "Problem
// making system components at step: <i> - Continue?" (No sets AbortRun) and
// returns with ErrorFlag set. A run-time error (a zero neighbour mean in a
// gradient term, a liquid of no volume, a time step of 0) is reported as
// "<text> error in subroutine MassDiffusion."; written values stay, the bulk
// is not rebuilt. With TrapErrors clear the error passes to the caller.
void MassDiffusion(Model& model, int& BottomNode, const Array2<double>& MassD,
                   const Array1<double>& SoretCoef, double& CurrentT, double& CurrentP);

// The rows of one implicit step over lo..hi for the field y (1-based, y[i]
// for node i) with q = dz^2 / (dt D): the eliminated first row
// (b - 2/b) x(lo) + x(lo+1) = r(lo) - r(lo+1)/b, the inner rows
// x(i-1) + b x(i) + x(i+1) = r(i) and the mirrored last row
// 2 x(hi-1) + b x(hi) = r(hi), with b = -2 - q and r = -q y. Row 0 is lo.
void ChemicalRows(double q, const std::vector<double>& y, int lo, int hi, TridiagonalSystem& rows);

// The rows of one implicit step of trace-element diffusion in the liquid,
// written in flux form over the nodes lo..hi (1-based vectors, index i for
// node i). Node i holds w(i) y(i) of an element per unit volume, w being its
// liquid mass per unit volume (FLiq x LiqDensity); the face between nodes i
// and i + 1 passes k W (x(i) - x(i+1)), with k = D dt / dz^2 and W the
// harmonic mean of w(i) and w(i+1); nothing passes the outer faces of lo and
// hi. Row i:
//   -k W(i-1/2) x(i-1) + (w(i) + k (W(i-1/2) + W(i+1/2))) x(i) - k W(i+1/2) x(i+1) = w(i) y(i).
// A node without liquid (w of 0 or less) keeps its value and passes nothing.
// Summed over the rows the face terms cancel, so sum w x = sum w y: the
// column's inventory of the element (per unit area, dz x that sum) is held
// to rounding, and since the matrix is diagonally dominant with non-positive
// off-diagonal entries every new value lies between the least and the
// largest old one, at any k. Row 0 is lo.
void TraceRows(double k, const std::vector<double>& w, const std::vector<double>& y, int lo, int hi,
               TridiagonalSystem& rows);

}  // namespace zelvane
