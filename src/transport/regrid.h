// Regridding: the volume changes of an equilibration pass applied to the grid.
#pragma once

#include <vector>

#include "state/bounded_array.h"

namespace zelvane {

struct ColumnState;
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

// The remapping by volume overlap that AdjustNodes does, for the other steps
// that cut a column again into nodes (the growing column).

// The states of the source nodes 1..count laid along the column, as they
// stood before any new node is written.
struct NodeSource {
  // The column's nodes 1..NumNodes as they stand.
  explicit NodeSource(const ColumnState& c);
  // `count` source nodes, all zero, with the column's widths of oxides,
  // trace elements, slots and gas species.
  NodeSource(const ColumnState& c, int count);
  // Source node `to` holds column node `from` as it stands.
  void CopyNode(const ColumnState& c, int from, int to);

  Array1<double> SSolid, SolidDensity, MassSolid, RhoGas, MassGas, SGas, Temperature, Pressure, SLiq, MassLiq,
      LiqDensity, FLiq, LiqViscosity, LogFO2;
  Array2<double> LiqOxide, SolidOxide, TraceLiq, TraceGas, TraceSolid, PhaseMass, GasCompMass;
};

// One source node that a new node overlaps: its share w of the new node's
// thickness, its volume fractions of liquid (F, its FLiq), solid and gas,
// and the mass weights of each phase (w x fraction x density).
struct NodeShare {
  int n = 0;
  double w = 0.0;
  double F = 0.0, S = 0.0, G = 0.0;
  double ws = 0.0, wl = 0.0, wg = 0.0;
};

// The shares of new node i, spanning (i - 1) dzp .. i dzp, in the source
// nodes 1..count whose bottoms are B[1..count + 1] (B[count + 1] the top),
// by their true overlap, the weights summing to 1. `first`, the lowest
// source node that may overlap it, only moves up from one new node to the
// next; start it at 1.
void OverlapShares(const std::vector<double>& B, int count, int i, double dzp, int& first,
                   std::vector<NodeShare>& out);

// Writes node i of the column from its shares in the source nodes: the
// temperature, pressure, FLiq, viscosity and LogFO2 as plain means, each
// phase's quantities as means weighted by its mass in the shares, and the
// masses in the ratio of the solid, liquid and gas per unit volume that the
// shares hold (with the small-value rules of the regridding). Returns true
// when the node is left without solid (MassSolid 0). The bulk is not
// rebuilt.
bool RemapNode(ColumnState& c, const NodeSource& o, std::vector<NodeShare>& sh, int i);

}  // namespace zelvane
