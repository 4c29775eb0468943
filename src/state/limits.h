// Fixed sizes and orders of the model.
#pragma once

namespace zelvane {

inline constexpr int kMaxNodes = 300;      // the fixed per-node tables hold 300 nodes
inline constexpr int kNumOxides = 15;      // SiO2 .. S; liquid components share the index
inline constexpr int kNumPhases = 38;      // 29 the gas, 38 the second liquid
inline constexpr int kMaxEndMembers = 15;  // per phase
inline constexpr int kNumDbSpecies = 76;   // database species
inline constexpr int kNumSpecies = 91;     // 77..91 the liquid components at T and P
inline constexpr int kNumTrace = 40;       // Cl .. Cu
inline constexpr int kNumSlots = 10;       // reported phase slots (PhaseOrder)
inline constexpr int kMaxAssemblage = 15;  // phases besides the liquid in one node
inline constexpr int kSolutionSize = 60;   // solution vector of one node
inline constexpr int kNumCompIndex = 13;   // composition index of phases 1..13
inline constexpr int kMaxGasSpecies = 6;   // H2O CO2 H2S SO2 CO CH4
inline constexpr int kMaxFarfieldSlabs = 3;

// The affinity (J/mol) that marks a phase as far from saturation: one whose
// composition search failed, which has no activities, or that was not
// evaluated. It never enters and, present, it leaves.
inline constexpr double kFarFromSaturation = 1e6;

inline constexpr double kR = 8.3143;  // J/(mol K)
inline constexpr double kKelvin = 273.15;
// The temperature range (K) of the equilibrium calculation: the minimiser
// keeps its temperature iteration within it, and the run refuses set-up
// temperatures outside it.
inline constexpr double kLowestEquilibriumT = 773.15;
inline constexpr double kHighestEquilibriumT = 2000.0;

// Oxide (and liquid-component) indexes.
enum Oxide : int {
  kSiO2 = 1,
  kTiO2,
  kAl2O3,
  kFe2O3,
  kCr2O3,
  kFeO,
  kMnO,
  kMgO,
  kCaO,
  kNa2O,
  kK2O,
  kP2O5,
  kH2O,
  kCO2,
  kS
};

// A node count the fixed tables can hold.
inline bool ValidNodeCount(long n) { return n >= 1 && n <= kMaxNodes; }

}  // namespace zelvane
