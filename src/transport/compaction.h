// Velocities of a compacting crystal pile.
#pragma once

namespace zelvane {

struct Model;
struct TridiagonalSystem;

// The velocity field of the compacting pile: the solid velocity from the
// one-dimensional compaction equation (matrix viscosity, Darcy drag through
// a porosity-dependent permeability, buoyancy) over the pile nodes
// BottomNode..TopNode with a rigid base and a mirror at the pile top; the
// liquid velocity by zero net volume flux; the fluidization ratio for
// display. Writes VSolid and VLiquid (resized, 0 outside the pile),
// FluidizationRatio, TopNode and BottomNode. Moves nothing itself.
//
// A failure (a density of 0, a zero porosity at the pile top, a zero pivot or
// liquid viscosity, a zero density difference for the fluidization ratio) is
// reported as "<text> error in subroutine Compact Pile."; what was written
// stays, ErrorFlag is not set. With TrapErrors clear the error passes on.
void CompactPile(Model& model);

// The rows of the compaction system over B..T (row 0 is node B) for the
// porosities phi(B..T) as the step clamps them; for the tests. Returns false
// when the pile is too short to be solved (TopNode - BottomNode <= 2).
bool CompactionRows(Model& model, TridiagonalSystem& rows);

}  // namespace zelvane
