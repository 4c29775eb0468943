// The column: grid, per-node arrays, node assemblages, iteration-0 profiles
// and the run variables.
//
// Node 1 is the bottom of the column, node NumNodes the top. Arrays sized by
// DimensionArrays lose their contents whenever the node count is set; the
// fixed 300-node tables keep theirs.
#pragma once

#include <cstdint>
#include <string>

#include "state/bounded_array.h"
#include "state/limits.h"
#include "state/settings.h"

namespace zelvane {

struct ColumnState {
  ColumnState();
  bool operator==(const ColumnState&) const = default;

  // --- grid
  int NumNodes = 0;
  double NodeSpacing = 0.0;     // cm
  double ColumnLength = 0.0;    // cm
  OptionalValue ColumnLengthV;  // cm, as entered
  double PileTop = 0.0;         // cm above the column bottom
  int TopNode = 0;

  // --- resized per-node arrays (1..N unless noted)
  Array2<double> BulkOxide, LiqOxide, SolidOxide;  // (n, 1..15) wt%
  Array2<double> PhaseMass;                        // (n, 1..10) cumulative over the slots of PhaseOrder
  Array1<double> MassSolid, MassLiq, MassGas;
  Array2<double> GasCompMass;                       // (n, 1..NumEndMembers(29))
  Array1<double> Pressure;                          // bar
  Array1<double> FLiq;                              // (0..N)
  Array1<double> SLiq, SSolid, SGas, STotal;        // J/K per g
  Array1<double> LiqDensity, SolidDensity, RhoGas;  // g per J/bar
  Array1<double> LiqViscosity;                      // poise
  Array1<double> LogFO2;
  Array2<double> TraceGas;         // (n, 1..40)
  Array1<double> CpBulk;           // J/K per g of node
  Array1<double> VLiquid, VSolid;  // cm/s
  Array1<double> GridPoint;        // cm
  Array2<double> PhaseComp;        // (n, 1..13) mol%
  Array1<double> FluidizationRatio;
  Array1<double> dVCorrection;
  // The factor by which each node's volume has changed, its matter held,
  // since the grid was last cut by an equilibration pass (the liquid
  // re-evaluated by chemical diffusion at a new temperature, say): the
  // node's thickness is NodeSpacing times it until the next regridding
  // applies it. 0 reads as 1.
  Array1<double> PendingThickness;

  // --- temperatures: (1..N), or (-cN .. (c+1)N) with a farfield of c slabs
  Array1<double> Temperature;
  Array1<double> InitialTemperature;

  // --- fixed tables of 300 nodes, never resized
  Array2<double> InputBulkOxide;                   // (1..300, 1..15)
  Array2<double> TraceBulkInit;                    // (1..300, 1..40)
  Array2<double> TraceLiq, TraceSolid, TraceBulk;  // (1..300, 1..40)

  // --- reported phase slots: phase number per slot, 0 for a free slot
  Array1<int> PhaseOrder;  // (1..10)
  // Set once UpdatePhases has reported a phase that found no free slot; it
  // is cleared again when UpdatePhases finds a free slot in PhaseOrder (the
  // table was emptied), so the report comes once per filling of the table.
  bool PhaseSlotsFullReported = false;
};

// The warm start of every node's next minimisation.
struct NodeAssemblage {
  bool operator==(const NodeAssemblage&) const = default;
  Array2<double> Xstable;  // (1..N, 0..60)
  Array2<int> PhaseList;   // (1..N, 0..15)
  Array1<int> PhaseCount;  // (1..N)
};

// The profiles of iteration 0, drawn beside the current ones.
struct InitProfile {
  bool operator==(const InitProfile&) const = default;
  Array1<double> InitFLiq;
  Array2<double> InitLiqOxide, InitSolidOxide;  // (n, 1..15)
  Array1<double> InitMgBulk, InitMgLiq, InitMgSolid;
  Array1<double> InitLiqDensity, InitSolidDensity;
  Array1<double> InitSLiq, InitSSolid, InitSTotal;
  Array1<double> InitVLiquid;
  Array2<double> InitPhaseMass;                 // (n, 1..10)
  Array2<double> InitTraceLiq, InitTraceSolid;  // (n, 1..40)
  Array1<double> InitLiqViscosity;
  Array2<double> InitTraceGas;  // (n, 1..40)
  Array1<double> InitMassGas, InitRhoGas, InitLogFO2;
};

// Run variables of the main window (scalars). Counters are 32-bit.
struct RunVariables {
  bool operator==(const RunVariables&) const = default;
  std::int32_t Iteration = 0;
  double TotalTime = 0.0;  // s
  int CurrentNode = 0;
  double CurrentT = 0.0;  // K
  double CurrentP = 0.0;  // bar
  int InitNodeCount = 0;
  bool NeedInitial = false;
  // The column holds the block of the output file that Show Movie left on
  // screen: a state, although the next Start computes the initial state
  // afresh (NeedInitial). Cleared whenever the column is sized afresh.
  bool ReplayedBlockShown = false;
  bool FindInitialOnly = false;
  bool SnapShotPending = false;
  // The setup file last read held settings outside the ranges their dialogs
  // accept: the run does not start while one still does.
  bool ReadOutOfRange = false;
  // The setup file last read stopped part-way (SetupReadStop tells where):
  // the settings after that point are not the file's. No run starts and no
  // automatic save rewrites the file until the user saves the setup or a
  // setup file is read whole.
  bool SetupReadInPart = false;
  std::string SetupReadStop;
  double TopNodeEntropy = 0.0;
  int BottomNode = 0;
  int TopNode0 = 0;
  double PileTop0 = 0.0;
  double InitTop = 0.0;
  double VGas = 0.0;
  double GrainRadius = 0.0;
  double PermeabilityK0 = 0.0;
  // Why the last Find Init. Eq. failed: the node and the cause ("" when it
  // did not fail, or failed before any node).
  std::string InitialFailure;
  // What the last run could not save (the file named), told as the reason it
  // stopped; "" when its saves succeeded.
  std::string SaveFailure;
};

}  // namespace zelvane
