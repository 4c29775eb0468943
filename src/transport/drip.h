// Drip: the top node of the column falls onto the crystal pile.
#pragma once

namespace zelvane {

struct Model;

// The top node N falls onto the pile as one node's worth of material. With
// T = TopNode on entry (the pile-top node): the magma nodes T + 1..N - 1
// move up by one node with everything they carry, their gas and their thickness
// factors (PendingThickness, dVCorrection) among it; the share 1 - f of the
// top node's solid and liquid (f the fraction of node T below the pile top,
// the pile top first raised to 1.01 times node T's solid fraction when that
// solid does not fit below it) is mixed into the open part of node T, and the
// share f forms the new node T + 1 together with the open liquid of node T
// that it displaces. The volume fractions of the top node and of node T are
// those of their masses at their densities. Each part enters with its own
// volume (its fraction times its node's thickness factor), so the two merged
// nodes take the sum as their thickness factor, and their compositions,
// densities and entropies are weighted by the mass each part brings;
// temperature and viscosity by volume. Node T + 1 holds no gas. The top
// node's own gas leaves the column at the top (booked in the drip's budget)
// and takes its volume with it. Then TopNode = T + 1 (the caller's variable,
// the model's TopNode), PileTop rises by one node spacing, node T + 1 takes
// the warm start of node T, and UpdateBulk brings nodes T..N up to date. The
// labels lblPileTop and lblTopNode are written, the graphs redrawn and the
// window-only notice "  Drip completed." appended.
//
// Nothing happens with fewer than two nodes above the pile-top node.
// Matter and heat are kept: the column's inventory per unit area
// (TakeInventory) changes only by the top node's gas that leaves.
//
// Failure (a run-time error, a TopNode below 1) is always reported as
// "<text> error in subroutine Drip." without prompt and leaves the column as
// it was at entry (PileTop, TopNode, the nodes from the pile-top node up and
// their warm starts). ErrorFlag is not set. With TrapErrors off the error
// passes to the caller, the column restored likewise.
void Drip(Model& m, int& TopNode);

}  // namespace zelvane
