// Regridding: the volume changes of an equilibration pass applied to the grid.
#pragma once

#include "state/bounded_array.h"

namespace zelvane {

struct Model;

// Stretches every node n by its thickness factor dVCorrection(n) (an entry of
// 0 counts as 1.0 and is written back as 1.0), which changes ColumnLength,
// then cuts the column again into NumNodes nodes of equal thickness
// (NodeSpacing = new ColumnLength / NumNodes) and remaps every node quantity
// onto the new nodes.
//
// New node i takes from every stretched old node n the share w(n) of its
// thickness that n covers (the weights of a node sum to 1, each lies in
// [0, 1]). Temperature, Pressure, FLiq, LiqViscosity and LogFO2 are plain
// weighted means; the solid quantities are weighted by w S(n) SolidDensity(n),
// the liquid ones by w F(n) LiqDensity(n), the gas ones by w G(n) RhoGas(n),
// with F, S, G the volume fractions of liquid, solid and gas of the old node.
// The new node's masses are in the ratio of the solids, liquid and gas per
// unit volume it overlaps (the sums of those weights), and every new node
// that overlaps gas takes its share: the column keeps its matter and
// entropy per unit area.
// Where each new node overlaps only old nodes i - 1, i and i + 1 these are
// the weights wlo = (B(i) - (i - 1) dz') / dz', whi = (i dz' - B(i + 1)) /
// dz' (each when positive) and wi = 1 - wlo - whi; a node that swells or
// shrinks by more than a node thickness is remapped by its true overlap.
// The new nodes are NodeSpacing thick: every PendingThickness becomes 1.
//
// Under compaction the pile top keeps its relative height in the stretched
// pile-top node; a pile-top node left without solid hands TopNode down by one
// (PileTop unchanged); with crystal settling under compaction the crystals
// of the node above the pile join the pile-top node in exchange for as much
// of its liquid (SinkCrystals). Every new node is passed through
// UpdateBulk, the graphs and the node viewer. Not regridded: STotal, CpBulk,
// PhaseComp, BulkOxide and TraceBulk (UpdateBulk rebuilds the bulk values),
// the warm starts, GridPoint and the velocities.
//
// A run-time error (the overlapped nodes hold no liquid, an overflow) is
// reported as "<text> error in subroutine AdjustNodes." without prompt and
// ends the call; ErrorFlag is not set. Nodes already remapped keep their new
// state; ColumnLength and NodeSpacing hold the new values.
void AdjustNodes(Model& m, Array1<double>& dVCorrection, int& TopNode);

}  // namespace zelvane
