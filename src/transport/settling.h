// Crystal settling: the crystals carried by the magma settle onto the pile.
#pragma once

namespace zelvane {

struct Model;

// Lets the crystals of the source node `Node` (1..NumNodes) settle onto the
// pile top. The pile top is first placed in the receiving node K (TopNode):
// its solids, packed at the liquid fraction FLiqAccum, fill the share
// (1 - FLiq) / (1 - FLiqAccum) of it; a dense node (FLiq - gas fraction
// below FLiqAccum) is full, and K is the node above it. The crystals then
// sink from K upwards: each node takes them until its solids fill 1 -
// FLiqAccum of its volume (or its liquid falls to 0.0099 of it), and gives
// the same volume of its own liquid up to the source. Crystals and liquid
// keep their quantities per gram (oxides, trace elements, entropy,
// composition indices, booked phase slots), every node its volume, so its
// thickness (NodeSpacing times its pending factor) and the column's matter
// per unit area stay as they were; the magma nodes that take no crystals
// keep their solids and liquid. What finds no room below the source stays
// in it. The new pile top is in the highest node that took crystals (the
// source when crystals stayed there), at the share of it its liquid
// fraction gives; PileTop and TopNode (the model's TopNode, passed as the
// caller's variable) move there, the nodes that took crystals take the
// source's CpBulk, and the new pile-top node takes the warm start of the
// node below it (of node NumNodes when it is node 1). Unset densities (at
// or below 0.0001) of the nodes touched become 1.0. UpdateBulk(entry
// TopNode, Node) closes it. Then the labels lblPileTop, lblTopNode and
// lblLastAddition (the caller's caption followed by "/" and the rise of the
// pile top in cm) and the window-only notice "  Crystal settling
// completed.".
//
// Returns at once when TopNode = NumNodes. With the node above a dense node
// the top node, a source at or below the receiving node, or a source
// without crystals, only PileTop moves within the pile-top node and nothing
// else is shown.
//
// Failure (a run-time error such as a source node with crystals but no
// booked phases, or a mixed composition whose oxides do not sum to 100
// within 0.01) is always reported as "<text> error in subroutine
// MakeCumulate." (no prompt, the text empty for the mass balance) and leaves
// the column as it was at entry: PileTop, TopNode and the nodes from the
// pile-top node up with their warm starts. ErrorFlag is not set. With
// TrapErrors off the error passes to the caller, the column restored
// likewise.
void MakeCumulate(Model& m, int Node, double FLiqAccum, int& TopNode);

// All crystals of node `from` join node `to` in exchange for the same
// volume of its liquid, as much of them as its liquid above 0.0099 of its
// volume allows; the rest stay. Each part keeps its quantities per gram,
// both nodes their volumes, so the column keeps its matter. Unset densities
// (at or below 0.0001) of the two nodes become 1.0; the caller rebuilds
// their bulk (UpdateBulk).
void SinkCrystals(Model& m, int from, int to);

}  // namespace zelvane
