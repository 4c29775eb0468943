// The BigD partition-coefficient model.
//
// A two-lattice melt model (network formers NF, network modifiers NM): the
// coefficient of a trace element in a mineral is an equilibrium constant
// K = exp(A / T + B) from the tables BigDA and BigDB, times the melt term
// 1 / NM, with mineral and melt component terms for Ni, Cr, Sr, Ba, the rare
// earths of the pyroxenes and Zr, Nb, Hf and Ta of magnetite. Seven minerals
// are modelled: olivine, orthopyroxene, augite, plagioclase, magnetite,
// ilmenite and apatite.
//
// The model is split in two so that several nodes could be evaluated at
// once: ComputeBigD reads only constants and settings and writes only the
// table its caller gives; StoreBigD then updates the shared PartitionD from
// that table. BigD does both with the model's error report.
//
// The switches UseBigD(1..14) follow the boxes of the BigD dialog: 1 olivine,
// 2 plagioclase, 3 orthopyroxene, 4 pigeonite (no phase: ignored),
// 5 augite, 6 ilmenite, 7 magnetite, 8 apatite; per pyroxene one option to
// calculate Ti (9 opx, 11 pigeonite, 13 augite) and one to take Sc, Y and
// the rare earths from the entered TiO2 content (10, 12, 14).
#pragma once

#include <array>

#include "state/bounded_array.h"
#include "state/limits.h"

namespace zelvane {

struct Model;
struct TraceTables;
struct TraceSwitches;

inline constexpr int kFirstBigDColumn = 12;
inline constexpr int kLastBigDColumn = 42;

// The minerals of the model, in the order their rows are stored.
enum class BigDMineral : int { Olivine, Orthopyroxene, Augite, Plagioclase, Magnetite, Ilmenite, Apatite };
inline constexpr int kNumBigDMinerals = 7;

// Switch of UseBigD that selects a mineral, its row of BigDA and BigDB, and
// the phase whose column of PartitionD it replaces.
struct BigDMineralInfo {
  int bigDSwitch;
  int row;
  int phase;
};
inline constexpr std::array<BigDMineralInfo, kNumBigDMinerals> kBigDMinerals{{
    {1, 1, 1},   // olivine: Olivine
    {3, 2, 4},   // orthopyroxene: LowCaPyroxene
    {5, 3, 5},   // augite: HiCaPyroxene
    {2, 4, 2},   // plagioclase: Plagioclase
    {7, 5, 7},   // magnetite: Spinel
    {6, 6, 6},   // ilmenite: Rhomb Oxide
    {8, 8, 25},  // apatite: Apatite
}};

// What one evaluation of the model derives: per mineral the coefficient of
// every BigD element column 12..42, and the Ti coefficients of the two
// pyroxenes. Fixed size: filling it allocates nothing.
struct BigDTable {
  using Row = std::array<double, kLastBigDColumn + 1>;  // entries 12..42 used
  std::array<Row, kNumBigDMinerals> D{};
  double DTiOpx = 0.0;
  double DTiAug = 0.0;
  double DTiMag = 0.0;

  double& operator()(BigDMineral m, int column) { return D[static_cast<int>(m)][column]; }
  double operator()(BigDMineral m, int column) const { return D[static_cast<int>(m)][column]; }
};

// Bounds of the stored coefficients: a larger value is cut to the maximum,
// a smaller one (zero and negative values included) becomes 0.
inline constexpr double kBigDMaxD = 10000.0;
inline constexpr double kBigDMinD = 1e-6;

// Evaluates the model at T (K) for the liquid LiqComp(1..15) (oxide wt%) into
// `table` (every entry rewritten). X1, X3 and X4 are the Mg numbers of
// orthopyroxene, augite and magnetite (X2 belongs to pigeonite and is only
// clamped); each is clamped in place: exactly 0 becomes 0.6, then into
// 0.1..0.9. An oxide of exactly 0 wt% counts as 0.1 wt%. A run-time error
// (T = 0, NM = 0, an overflow) raises SysError; `table` may then be partly
// written.
void ComputeBigD(const TraceTables& tables, const TraceSwitches& sw, double T, const Array1<double>& LiqComp,
                 double& X1, double& X2, double& X3, double& X4, BigDTable& table);

// Updates PartitionD(1..40, 1..38) from `table` for the selected minerals
// only: each selected mineral's column for its 31 elements (Eu the larger of
// its two columns, Tb the mean of Gd and Dy); the Ti coefficient of
// LowCaPyroxene with orthopyroxene selected and of HiCaPyroxene with augite
// selected; the copy of Spinel into Mt-Usp (13) with magnetite selected and
// of Rhomb Oxide into Hem-Ilm (12) and Ilmenite (17) with ilmenite selected.
// Every cell it writes is cut to kBigDMinD..kBigDMaxD as above; no other
// cell changes, so the coefficients of minerals the user did not select keep
// the user's values.
void StoreBigD(const BigDTable& table, const TraceSwitches& sw, Array2<double>& PartitionD);

// The model's procedure: ComputeBigD into `table`, then StoreBigD into the
// model's PartitionD. P (bar) is not used. A run-time error is reported
// through the event sink as "Unexpected error in subroutine BigD." and
// "Try disabling BigD through the Trace Element Menu." on a second line,
// without prompt, and the call returns normally; an error while computing
// leaves PartitionD unchanged. With TrapErrors off the error passes to the
// caller.
void BigD(Model& m, double T, double P, const Array1<double>& LiqComp, double& X1, double& X2, double& X3,
          double& X4, BigDTable& table);

// The report of a failed BigD call.
inline constexpr const char* kBigDErrorMessage =
    "Unexpected error in subroutine BigD.\r\nTry disabling BigD through the Trace Element Menu.";

}  // namespace zelvane
