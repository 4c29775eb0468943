// One equilibration pass over the column.
#pragma once

#include <string>
#include <vector>

#include "driver/pile_top.h"
#include "state/bounded_array.h"

namespace zelvane {

struct Model;
struct Workspace;
struct ColumnState;
struct NodeAssemblage;

// What one node's minimisation needs, taken from the column and the settings
// before the solve. The solve reads nothing else of the model.
struct NodeSolveInput {
  int Node = 0;
  double T = 0.0;              // K; the minimiser's result at fixed entropy
  double P = 0.0;              // bar
  bool HoldTP = false;         // fixed T and P, else fixed entropy
  bool HeldPileTop = false;    // held only as the pile-top node under mixing
  double TargetSBefore = 0.0;  // J/K of the node's 100 g
  double GasFraction = 0.0;    // gas volume fraction before the solve
  double VolumeBefore = 0.0;   // J/bar of the node's 100 g before the solve
};

// Takes the inputs of node `Node` from the column: its temperature and
// pressure, gas fraction and volume, entropy target and mode (fixed T and P
// at a pile-top node under mixing that holds no gas, below a mixed magma
// held no warmer than the magma node above it, and solved again at its
// entropy if its solve gives off gas; at an end node held by the farfield
// switches, or with the fixed-temperature switch; fixed entropy otherwise).
// The top node is no held end while the mixing is chosen and at least two
// magma nodes stand above the pile (TopNode < NumNodes - 1): the mixing
// re-temperatures it each pass with the magma it belongs to.
NodeSolveInput PrepareNode(const Model& m, int Node);

// Minimises node `in.Node` in `ws` alone: its bulk oxides normalised and
// converted to liquid-component moles (ws.eq.BulkMoles, all 15 its own; a
// negative SiO2, Fe2SiO4 or CaSiO3 is reported with the node, except a
// negative Fe2SiO4 in a node holding gas, its H2S), its warm start
// (Xstable, PhaseList, PhaseCount), SysMass 100, the mode and entropy target
// of `in`; ErrorFlag cleared and ws.eq.CurrentNode set; then
// ws.stablePhases. At fixed entropy the final temperature is left in in.T.
// Writes only `ws` (and in.T).
void SolveNode(Workspace& ws, const ColumnState& col, const NodeAssemblage& nodes, NodeSolveInput& in);

// The outcome of the acceptance tests of a node.
enum class NodeVerdict { Accepted, Rejected, Stop };

// The state of one pass: the rejected nodes and the failures in a row.
struct PassState {
  std::vector<bool> ProblemNode;  // 1..NumNodes
  int ProblemNodeCount = 0;
  Array1<double> LiquidWt;     // oxide composition of a node's liquid (1..15)
  Array1<double> SolidWt;      // oxide composition of a node's solids (1..15)
  std::string ViscosityModel;  // the viscosity model's name, kept so no node allocates it
};

// The acceptance tests of a minimised node (in order: minimisation failure,
// entropy error at fixed entropy, an assemblage phase with |affinity| of 100
// or more, a saturated phase left out below -100 J/mol), each rejection
// reported through the event sink. A result the minimiser flagged only for
// such a phase (ws.eq.ResultRefused) takes that phase's verdict and leaves
// the count of failed minimisations as it was. Stop when the user answered
// Yes to a report's "... Abort?".
NodeVerdict AcceptNode(Model& m, PassState& pass, const NodeSolveInput& in);

// Books the accepted result of the model's workspace into node `in.Node`:
// warm start, temperature, liquid fraction, entropies, masses, phases and
// gas, compositions, oxygen fugacity, viscosity, densities, the volume
// factor dVCorrection and the trace elements.
void BookNode(Model& m, PassState& pass, const NodeSolveInput& in);

// Under compaction (and unless compaction is skipped) the bottom of the
// moving column climbs over the unbroken run of nodes at its foot whose
// liquid fraction is below MinLiquidFraction.
void AdvanceBottom(Model& m);

// Repairs the rejected nodes of a pass from their neighbours (node 1 and
// node NumNodes by extrapolation, inner nodes by interpolation) where the
// neighbours were not rejected, sets their volume factors, appends the
// repair notices to the event-log window and redraws the graphs.
void RepairNodes(Model& m, const PassState& pass);

// One equilibration pass: every node from BottomNode up to NumNodes (skipped
// below MinFLiqEquilibrate; with settling or drip the magma nodes between
// the pile and the top node are passed over) is minimised, tested, booked
// and followed by the pile-top actions; then the rejected nodes are
// repaired, the bottom advanced and the column regridded by the volume
// changes. A halt during a node ends the pass at once. A run-time error is
// reported as "<text> error in subroutine Equilibrate." and ends the pass.
void Equilibrate(Model& m);
// The same with the pile-top processes given.
void Equilibrate(Model& m, const PileTopProcesses& processes);

}  // namespace zelvane
