// Advection of liquid, solids, gas and heat through the column.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Model;

// One time step (TimeStep) of explicit first-order upwind transport on the
// node grid, cut into sub-steps so that no liquid or solid velocity carries
// material further than one node per sub-step, nor the net liquid velocity
// of the start of the step more than a node's liquid. Each sub-step recomputes the
// volume fractions, the phase temperatures, the gas velocity and the net
// liquid velocity of every node; moves the liquid upwind in flux form, each
// node's at its net liquid velocity, so a node gains exactly what its
// neighbour loses (under infiltration the listed infiltrant, or node 1's own
// liquid, enters node 1 and the top node's liquid leaves, both booked);
// under compaction moves the solids of the pile and its top (TopNode,
// PileTop); then rebuilds the bulk (UpdateBulk) and, unless MainForm.
// chkSkipTrace is checked, partitions the trace elements of every node
// (UpdateTrace). The gas then rises with its own sub-steps and vents at the
// column top (unless MainForm.chkSkipGas is checked). Last, VLiquid takes the
// net liquid velocity and the temperature of every inner node (and of the
// end nodes whose Float box is checked) the volume-weighted mean of its
// solid, liquid and gas temperatures; the graphs are redrawn.
//
// The run passes the column's VLiquid, VSolid, PhaseComp and TopNode and its
// own VGas and BottomNode (not used). A run-time failure (a node of no
// volume, a node with gas and no liquid, a zero denominator of the pile or
// gas pass, a time step of 0) ends the step at once: ErrorFlag
// is set, "<text> error in subroutine Advect." is reported while
// PauseOnError is set, and neither the temperature write-back nor the
// redraw happens. With TrapErrors clear the error passes to the caller.
void Advect(Model& model, Array1<double>& VLiquid, Array1<double>& VSolid, const double& VGas,
            Array2<double>& PhaseComp, const int& BottomNode, int& TopNode);

// The sub-step count of a step: 1 while |v dt| <= dz, else |v dt| / dz + 1
// rounded to the nearest whole number (halves to even); 32-bit.
long SubStepCount(double v, double dt, double dz);

// The gas velocity (cm/s) of node i by the gas-velocity rule, for the vent
// mode and the tests.
double GasVelocityRule(double VGas, double VaporVelocity, int TopNode, int N, int i, double dz, double dt);

}  // namespace zelvane
