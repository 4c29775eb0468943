// The pile-top actions of an equilibration pass and of the initial state.
#pragma once

#include <functional>

namespace zelvane {

struct ColumnState;
struct Model;

// The processes at the top of the pile, as the pass calls them: crystal
// settling of node Node onto the pile (may move TopNode and PileTop), the
// drip of the top node onto the pile (moves TopNode), and the mixing of the
// magma above the pile at the specific entropy SMix (0 asks for the mean of
// the magma nodes, which SMix then receives; a failure leaves ErrorFlag set).
// The defaults are the column's own; tests may install their own.
struct PileTopProcesses {
  std::function<void(Model& m, int Node, int& TopNode)> MakeCumulate;
  std::function<void(Model& m, int& TopNode)> Drip;
  std::function<void(Model& m, double& SMix)> MixMagma;
};
PileTopProcesses DefaultPileTopProcesses();

// The liquid fraction by which node n drips: that of its liquid and
// crystals, its gas left out (FLiq for a node without gas), so that a magma
// node made light by its gas does not fall onto the pile; 1 for a node
// without crystals, which no drip fraction makes drip.
double DripLiquidFraction(const ColumnState& c, int n);

// Mixes the magma above the pile through `p`: a mixing failure (ErrorFlag
// left set) is reported through the event sink, with PauseOnError as the
// prompt, and the flag cleared. False when the user then stopped the run.
bool MixAbovePile(Model& m, const PileTopProcesses& p, double& SMix);

// The pile-top actions after the accepted node n of a pass, in order:
//  1. settling at the top node (TopNode < NumNodes - 2, n = NumNodes, crystal
//     settling): lblLastAddition = Iteration; MakeCumulate when the node
//     holds solid; with mixing, the magma above the pile mixed at its mean
//     entropy by mass, and the nodes above the old pile top handed to the
//     regridding with their pending thickness factors (dVCorrection =
//     PendingThickness: the mixing keeps each node's mass per unit area);
//  2. otherwise the drip of the top node (the same conditions with drip and
//     DripLiquidFraction(n) < DripFLiq): Drip, the node's phases booked at
//     the new TopNode (not after a failed drip, which leaves TopNode),
//     TopNodeEntropy = 0, and with mixing the magma above the new pile top
//     mixed at its mean entropy, the nodes above it with the same factors;
//  3. under compaction with settling, the pile top inside the pile-top node:
//     PileTop = (n - 1) dz + dz (1 - FLiq(n)) / (1 - FLiqAccum);
//  4. under compaction without inflation, node TopNode + 1 with more than
//     0.1 g of solid becomes the pile-top node, PileTop at its top;
//  5. a pile-top node with less than 0.001 g of solid hands the pile top down
//     (node 1: PileTop 0).
// False when the user stopped the run after a reported mixing failure.
bool PileTopActions(Model& m, const PileTopProcesses& p, int n);

}  // namespace zelvane
