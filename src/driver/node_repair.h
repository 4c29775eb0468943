// Repair of one node of the column from the nodes next to it.
//
// Each operation rewrites, for node n and from the same arrays of its
// neighbours, exactly the node's solids (SSolid, SolidDensity, MassSolid),
// gas (RhoGas, MassGas, SGas), STotal, Temperature (column node only),
// Pressure, liquid (SLiq, MassLiq, LiqDensity, FLiq, LiqViscosity, LogFO2),
// LiqOxide and SolidOxide, the trace elements of liquid, gas and solid, the
// ten phase slots and the gas species; then UpdateBulk(n, n) rebuilds the
// node's bulk, the graphs are redrawn and the node viewer refreshed. The warm
// start (Xstable, PhaseList, PhaseCount), PhaseComp, CpBulk, the velocities
// and dVCorrection are not touched. None sets ErrorFlag; a run-time error is
// reported as "<text> error in subroutine <Name>." without prompt, ends the
// operation and leaves what was written before it.
#pragma once

namespace zelvane {

struct Model;

// Linear extrapolation of node 1 from nodes 2 and 3, or of node NumNodes
// from NumNodes - 1 and NumNodes - 2: X(n) = 2 X(a) - X(b). Clean-ups right
// after each value: MassSolid below 1e-6 and MassGas below 1e-8 become 0,
// MassLiq below 1e-6 becomes 1e-6, a LiqOxide below 1e-7 and a SolidOxide
// below 0.1 become 0. The gas species are extrapolated while MassGas stays
// above 1e-7 (else all are 0 and so is MassGas), clamped at 0 and
// renormalised to 100. Logs "Extrapolating problem node: " n. Any other node
// is left alone.
void Extrapolate(Model& m, int Node);

// Node n (1 < n < NumNodes) as the mean of nodes n - 1 and n + 1, but for
// the pile-top node (n = TopNode), whose solid entropy, density and mass,
// solid oxides, solid trace elements and phase slots are those of node
// n - 1. The gas species are the renormalised means while the new MassGas
// is above 0. Logs "Interpolating probelm node: " n. Nodes 1 and NumNodes
// are left alone.
void Interpolate(Model& m, int Node);

// Copies node Source into node Node with the clean-ups of Extrapolate on the
// masses and oxides. At the ends Source is forced, in the caller's variable
// too: 2 for node 1, NumNodes - 1 for node NumNodes. Logs nothing.
void UseNextPrevious(Model& m, int Node, int& Source);

}  // namespace zelvane
