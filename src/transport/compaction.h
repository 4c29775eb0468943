// Velocities of a compacting crystal pile.
#pragma once

#include <vector>

#include "state/bounded_array.h"
#include "state/compaction_scales.h"
#include "transport/tridiagonal.h"

namespace zelvane {

struct Model;

// The pile of the column and its velocity field as one compaction step
// computes them, held apart from the column: what CompactPile writes, and
// what the run's checks measure the first pass's step with. Every vector is
// sized once per call.
struct CompactionWork {
  int TopNode = 0;                 // the pile top the scan finds (the column's where no node qualifies)
  int BottomNode = 1;              // the first node of the pile
  std::vector<double> phi, drho;   // porosity and density difference (g/cm3), 1-based, entry 0 unused
  TridiagonalSystem rows;          // the compaction system over BottomNode..TopNode
  Array1<double> VSolid, VLiquid;  // cm/s over 1..NumNodes, 0 outside the solved pile
};

// The compaction parameters of a pass: the grain radius, solid viscosity and
// permeability constant the run set at its start (GrainRadius,
// SolidViscosity, PermeabilityK0), the liquid viscosity and the density
// difference as the compaction dialog's boxes 4 and 6 read now (used where
// "Use constant viscosity" and "Use constant density difference" are
// checked).
CompactionParameters PassCompactionParameters(const Model& m);

// The pile of the column m (porosities, pile top, BottomNode 1) into w,
// writing nothing. A density of 0 raises SysError.
void FindCompactingPile(const Model& m, CompactionWork& w);

// The velocity field of the pile w holds (FindCompactingPile), with the
// parameters p, writing nothing: the solid velocity from the one-dimensional
// compaction equation (matrix viscosity, Darcy drag through a
// porosity-dependent permeability, buoyancy) over BottomNode..TopNode with a
// rigid base and a mirror at the pile top, the liquid velocity by zero net
// volume flux, an upward base velocity suppressed. False, with every
// velocity 0, where the pile is too short to be solved (TopNode - BottomNode
// <= 2). A zero porosity at the pile top, a zero pivot or liquid viscosity
// raise SysError.
bool SolvePileVelocities(const Model& m, const CompactionParameters& p, CompactionWork& w);

// The velocity field of the compacting pile with the parameters of the pass
// (FindCompactingPile, SolvePileVelocities): writes VSolid and VLiquid
// (resized, 0 outside the pile), TopNode and BottomNode, and the
// fluidization ratio for display. Moves nothing itself.
//
// A failure (a density of 0, a zero porosity at the pile top, a zero pivot or
// liquid viscosity, a zero density difference for the fluidization ratio) is
// reported as "<text> error in subroutine Compact Pile."; what was written
// stays, ErrorFlag is not set. With TrapErrors clear the error passes on.
void CompactPile(Model& model);

// The rows of the compaction system over B..T (row 0 is node B) for the
// porosities phi(B..T) as the step clamps them, with the parameters of the
// pass; for the tests. Returns false when the pile is too short to be solved
// (TopNode - BottomNode <= 2).
bool CompactionRows(const Model& model, TridiagonalSystem& rows);

}  // namespace zelvane
