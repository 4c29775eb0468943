// Bulk properties of the nodes and the gas booked as oxides.
#pragma once

#include <array>

#include "state/limits.h"

namespace zelvane {

struct ColumnState;
struct Model;
struct Workspace;

// Oxide weights indexed by oxide number 1..15 (entry 0 unused).
using OxideWeights = std::array<double, kNumOxides + 1>;

// The gas of node `node` booked as oxides, in g per 100 g of gas, from its
// species (GasCompMass(node, j), wt% of the gas; NumEndMembers(ws, 29)
// species in the order H2O, CO2, H2S, SO2, CO, CH4). H2O and CO2 enter by
// mass; per mole, H2S is 1 H2O + 1 S, SO2 1 S, CO 1 CO2, CH4 1 CO2 + 2 H2O,
// the oxygen they lack (or, for SO2, carry in excess) taken up by the iron
// oxides: per missing oxygen one Fe2O3 less and two FeO more. Every species
// thus keeps its mass; Fe2O3 may come out negative. Only Fe2O3, FeO, H2O,
// CO2 and S are ever non-zero; all entries are 0 when MassGas(node) <= 0.
// Used by UpdateBulk and by the node viewer's gas view.
OxideWeights GasAsOxides(const Workspace& ws, const ColumnState& col, int node);
// The same for the gas composition node `node` holds, whatever its MassGas:
// what a parcel of that composition carries as oxides.
OxideWeights GasCompositionAsOxides(const Workspace& ws, const ColumnState& col, int node);

// Rebuilds the bulk properties of nodes FirstNode..LastNode (in increasing
// order; nothing when FirstNode > LastNode) from their solids, liquid and
// gas: unset densities (<= 0.0001) become 1.0; FLiq is the liquid volume
// fraction; STotal, BulkOxide (the gas booked as oxides) and TraceBulk the
// mass-weighted means of the three parts; MassSolid, MassLiq, MassGas and
// the phase slots are scaled to a node of 100 g. A node whose bulk density
// is exactly 0 or 1.0 (all densities unset) is skipped and the range goes
// on. Negative bulk oxides and an oxide sum off 100 by more than 0.1 are
// reported through the event sink without prompt (the sum is renormalised);
// AbortRun after a negative-oxide report ends the call. No handler of its
// own: a run-time error (a node of no volume, an index outside the arrays)
// raises to the caller, and no value of the failed division is written.
void UpdateBulk(Model& m, int FirstNode, int LastNode);

// Node i becomes all liquid: its solids melt into its liquid, which keeps
// their matter (oxides, trace elements) and entropy and, by its density,
// their volume; FLiq is set to 1 for the bulk update that must follow.
void MeltSolids(ColumnState& col, int i);

// Node i holds no gas: its mass, entropy, composition and trace elements are
// 0 and its density the unset 1.
void ClearGas(ColumnState& col, int i);

}  // namespace zelvane
