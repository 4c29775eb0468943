// Sizing of the per-node arrays and the thermal farfield.
#pragma once

#include <string>

#include "state/column.h"

namespace zelvane {

// The three texts of the miscellaneous settings that shape the farfield, read
// as they stand in their fields at the moment of the call.
struct FarfieldFields {
  std::string Thickness = "1";     // slab thickness in column lengths, 0..3
  std::string TTop = "800.00";     // °C at the top of the farfield
  std::string TBottom = "800.00";  // °C at the bottom of the farfield
};

// Rebuilds every resized per-node array for col.NumNodes nodes (contents
// lost), then the farfield arrays, then the iteration-0 profiles. The fixed
// 300-node tables and PhaseOrder are not touched. A node count outside
// 1..300 is refused with a ModelError before anything is resized.
void DimensionArrays(ColumnState& col, NodeAssemblage& nodes, InitProfile& init, RunVariables& run,
                     int numGasSpecies, const FarfieldFields& farfield);

// Rebuilds Temperature and InitialTemperature with the farfield bounds
// (-c*N .. (c+1)*N), keeps the column values of the nodes that still exist
// and fills the farfield with a linear profile between the two farfield
// temperatures. Without a farfield the bottom and top nodes keep their
// temperatures (the bulk dialog sets them; the farfield boxes are disabled
// then) and take the farfield temperatures only when they have none yet.
// A column of one node is sized like any other (1..1 without a farfield, so
// no farfield is left over from an earlier sizing); a node count outside
// 1..300 changes nothing. Never fails: a step that cannot be done is skipped.
void DimensionFarfield(ColumnState& col, RunVariables& run, const FarfieldFields& farfield);

// The farfield slab count a thickness text gives: the nearest whole number
// (halves to even) clamped to 0..3; a text that is not a number counts as 0.
int FarfieldSlabs(const std::string& thicknessText);

}  // namespace zelvane
