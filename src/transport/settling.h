// Crystal settling: the crystals carried by the magma settle onto the pile.
#pragma once

namespace zelvane {

struct Model;

// Lays the crystals of the magma above the pile onto the pile top as a new
// layer of liquid volume fraction FLiqAccum. The amount is that of the
// source node `Node` (1..NumNodes) taken for every magma node above the
// receiving node. The layer first fills the open part of the pile-top node,
// mixed with what that node holds by volume and density, then whole nodes
// upwards, which take the source node's crystals unmixed; the source node
// loses its crystals unless the layer reaches it. PileTop and TopNode (the
// model's TopNode, passed as the caller's variable) move to the new pile top,
// and the new pile-top node takes the warm start of the node below it (of
// node NumNodes when it is node 1). Works on the model's column and node
// assemblages; UpdateBulk(entry TopNode, Node) closes it. Then the labels
// lblPileTop, lblTopNode and lblLastAddition (the caller's caption followed
// by "/" and the layer thickness in cm) and the window-only notice
// "  Crystal settling completed.".
//
// Returns at once when TopNode = NumNodes. A dense pile-top node (FLiq - gas
// fraction below FLiqAccum) hands the layer to the node above it; with that
// node the top node, or a source node without crystals, only PileTop moves
// within the pile-top node and nothing else is shown.
//
// Failure (a run-time error such as a source node without booked solids, or
// a mixed composition whose oxides do not sum to 100 within 0.01) is always
// reported as "<text> error in subroutine MakeCumulate." (no prompt, the text
// empty for the mass balance) and leaves the column as it was at entry:
// PileTop, TopNode and the nodes from the pile-top node up with their warm
// starts. ErrorFlag is not set. With TrapErrors off the error passes to the
// caller, the column restored likewise.
void MakeCumulate(Model& m, int Node, double FLiqAccum, int& TopNode);

}  // namespace zelvane
