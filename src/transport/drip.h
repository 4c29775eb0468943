// Drip: the top node of the column falls onto the crystal pile.
#pragma once

namespace zelvane {

struct Model;

// The top node N falls onto the pile as one node's worth of material. With
// T = TopNode on entry (the pile-top node): the magma nodes T + 1..N - 1 move
// up by one node with everything they carry, their gas among it; the share
// 1 - f of the top node (f the fraction of node T below the pile top, the
// pile top first raised to 1.01 times node T's solid fraction when that
// solid does not fit below it) is mixed into the open part of node T, and
// the share f forms the new node T + 1 together with the open liquid of
// node T that it displaces. Node T + 1 holds no gas. The top node's own gas
// leaves the column at the top. Then TopNode = T + 1 (the caller's variable,
// the model's TopNode), PileTop rises by one node spacing, node T + 1 takes
// the warm start of node T, and UpdateBulk brings nodes T..N up to date.
// The labels lblPileTop and lblTopNode are written, the graphs redrawn and
// the window-only notice "  Drip completed." appended.
//
// Nothing happens with fewer than two nodes above the pile-top node.
// Matter is kept: the volume-weighted totals of every oxide and trace
// element and the gas of nodes T..N - 1 stay in the column.
//
// Failure (a run-time error, a TopNode below 1) is always reported as
// "<text> error in subroutine Drip." without prompt and leaves the column as
// it was at entry (PileTop, TopNode, the nodes from the pile-top node up and
// their warm starts). ErrorFlag is not set. With TrapErrors off the error
// passes to the caller, the column restored likewise.
void Drip(Model& m, int& TopNode);

}  // namespace zelvane
