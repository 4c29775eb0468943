// The pressure profile of the column and the top of the crystal pile.
#pragma once

namespace zelvane {

struct Model;

// Lithostatic pressure of every node: Pressure(NumNodes) = PressureTop, and
// going down, each node carries the weight of every node above it (not its
// own): Pressure(i) = Pressure(i + 1) + ((1 - FLiq) SolidDensity + FLiq
// LiqDensity)(i + 1) x NodeSpacing x 9.8e-05 (densities in g per J/bar,
// NodeSpacing in cm, pressures in bar). Above node 1 an unset density is
// replaced in the arrays by 27 (2.7 g/cm3): a LiqDensity of 0 always, a
// SolidDensity of 0 only where FLiq is 0. No handler of its own: an array
// that was not sized raises to the caller.
void PGradient(Model& m);

// Finds the node that holds the top of the crystal pile. Scanning up from
// node 1, the pile ends below the first node whose MassSolid is 0 or less;
// TopNode becomes the last node with solid (NumNodes when every node has
// solid, 1 when node 1 has none). Under infiltration (the store's
// MainForm.optionInfiltrate) PileTop = TopNode x NodeSpacing; under
// compaction PileTop is only confined to node TopNode. Writes the labels
// MainForm.lblPileTop (PileTop in m, "fixed") and MainForm.lblTopNode, then
// asks the host to refresh the run labels. Callers pass m.col.TopNode.
void FindPileTop(Model& m, int& TopNode);

}  // namespace zelvane
