// The built-in thermodynamic database.
//
// Constant tables compiled into the program and filled at start-up by the
// builders in src/database/. Read-only afterwards, except the entries that
// follow the activity-model options (the end-member sets of the feldspars,
// pyroxenes and gas, and the stable polymorphs), the MgCr2O4-H2O liquid
// interaction set at start-up, and the partition-coefficient table.
#pragma once

#include <string>

#include "state/bounded_array.h"
#include "state/limits.h"

namespace zelvane {

struct SpeciesTable {
  SpeciesTable();
  bool operator==(const SpeciesTable&) const = default;

  Array1<std::string> SpeciesName;     // (1..76)
  Array1<std::string> SpeciesFormula;  // (1..76)
  Array1<double> SpeciesMW;            // g/mol
  Array1<double> SpeciesHf;            // J/mol at 298.15 K, 1 bar
  Array1<double> SpeciesS0;            // J/(mol K)
  Array1<double> SpeciesV0;            // J/bar
  // Heat capacity: K0 + K1 T^-0.5 + K2 T^-2 + K3 T^-3.
  Array1<double> SpeciesK0, SpeciesK1, SpeciesK2, SpeciesK3;
  // Volume: coefficients of the P, P^2, T and T^2 terms.
  Array1<double> SpeciesV1, SpeciesV2, SpeciesV3, SpeciesV4;
  Array1<double> SpeciesTLambda;  // K, 0 for none
  Array1<double> SpeciesHt;       // J/mol
  Array1<double> SpeciesL1, SpeciesL2;

  Array1<std::string> OxideName;         // (1..15), 6 characters padded
  Array1<double> OxideMW;                // (1..15)
  Array1<std::string> LiqComponentName;  // (1..15)
  Array1<double> LiqVr;                  // J/bar at 1673 K, 1 bar
  Array1<double> LiqTfus;                // K
  Array1<double> LiqSfus;                // J/(mol K)
  Array1<double> LiqCpl;                 // J/(mol K)
  Array1<double> LiqdVdT, LiqdVdP, Liqd2VdTdP, Liqd2VdP2;

  // Fluid equation of state, gas species 1 H2O, 2 CO2, 3 H2S, 4 SO2, 5 CO, 6 CH4.
  Array1<double> FluidEpsK;         // K
  Array1<double> FluidSigma;        // Angstrom
  Array2<double> FluidK1, FluidK2;  // (1..6, 1..6)
};

struct LiquidModelTable {
  LiquidModelTable();
  bool operator==(const LiquidModelTable&) const = default;

  Array2<double> LiqW;     // (1..15, 1..15) J/mol, symmetric, zero diagonal
  Array2<double> LiqWH2O;  // (0..2, 1..15): row 0 constant, row 1 coefficient of ln P
  Array2<double> LiqWFeS;  // (0..1, 1..15)
};

struct PhaseTable {
  PhaseTable();
  bool operator==(const PhaseTable&) const = default;

  Array1<std::string> PhaseName;        // (1..38), 15 characters padded
  Array1<std::string> PhaseAbbrev;      // (1..38), 3 characters padded
  Array1<int> NumEndMembers;            // (1..38)
  Array2<std::string> EndMemberAbbrev;  // (1..38, 1..15), 5 characters padded
  Array2<int> EndMemberSpecies;         // (1..38, 1..15)
  Array2<double> EndMemberMW;           // (1..38, 1..15)
  Array3<double> EndMemberStoich;       // (1..38, 1..15, 1..15) mol liquid component / mol
  Array1<std::string> TraceSymbol;      // (1..40), 2 characters padded
};

struct TraceTables {
  TraceTables();
  bool operator==(const TraceTables&) const = default;

  Array2<double> PartitionD;  // (1..40, 1..38); phase 29 the gas/liquid ratio
  Array2<double> BigDA;       // (1..9, 1..42) K
  Array2<double> BigDB;       // (1..9, 1..42)
};

struct ThermoDatabase {
  bool operator==(const ThermoDatabase&) const = default;

  SpeciesTable species;
  LiquidModelTable liquid;
  PhaseTable phases;
  TraceTables trace;
};

}  // namespace zelvane
