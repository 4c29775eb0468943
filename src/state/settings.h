// Settings held in variables, program-wide values.
//
// Most settings of a model live in the dialogs' fields (the field store) and
// are read at the moment of use; these are the ones held in variables.
#pragma once

#include <optional>
#include <string>

#include "state/bounded_array.h"
#include "state/limits.h"

namespace zelvane {

// A number that is empty until first set; empty counts as 0 in arithmetic.
using OptionalValue = std::optional<double>;
inline double ValueOf(const OptionalValue& v) { return v.value_or(0.0); }

struct ProgramValues {
  std::string VersionText;  // "7.03"
  std::string AppPath;      // the program's own folder
  std::string AppDrive;     // no meaning on this platform: empty or "/"
  double MachEps = 0.0;     // machine precision, computed once at start-up
};

struct InfiltrationSettings {
  InfiltrationSettings() : InfiltrantOxide(Bounds(1, kNumOxides)), InfiltrantTrace(Bounds(1, kNumTrace)) {}
  bool operator==(const InfiltrationSettings&) const = default;
  double FluxRate = 0.0;           // cm/s
  Array1<double> InfiltrantOxide;  // wt%
  Array1<double> InfiltrantTrace;
  double TInfiltrant = 0.0;    // K
  double InfilEntropy = 0.0;   // J/K per g
  double RhoInfiltrant = 0.0;  // g per J/bar
};

struct InflationSettings {
  InflationSettings() : InflationOxide(Bounds(1, kNumOxides)), InflationTrace(Bounds(1, kNumTrace)) {}
  bool operator==(const InflationSettings&) const = default;
  Array1<double> InflationOxide;  // wt%
  Array1<double> InflationTrace;
  double TInflate = 0.0;       // K
  double HInflate = 0.0;       // J/K per g
  double RhoInflate = 0.0;     // g per J/bar
  double InflTime = 0.0;       // s
  double InflMaxHeight = 0.0;  // cm
};

struct BoundarySettings {
  bool operator==(const BoundarySettings&) const = default;
  double PressureTop = 0.0;      // bar
  OptionalValue TopCoolRate;     // K/s
  OptionalValue BottomCoolRate;  // K/s
  double TimeStep = 0.0;         // s
  double FLiqAccum = 0.0;
  double SolidViscosity = 0.0;     // poise
  double LiqViscosityConst = 0.0;  // poise
};

struct ThermoOptions {
  // NephelineSS (8) and LeuciteSS (9) are always excluded: the excluded-phases
  // dialog shows them greyed from the start, and the setup-file reader sets
  // them again, so a program started without a setup file excludes them too.
  // The second liquid (38) starts excluded as well, a choice the user may
  // undo: the liquid model puts a ferric (Fe2O3-Fe2SiO4) liquid below the
  // tangent plane of ordinary basalts, which no basaltic magma forms.
  ThermoOptions() : SimpleModel(Bounds(1, kNumPhases)), Excluded(Bounds(1, kNumPhases)) {
    Excluded(8) = Excluded(9) = Excluded(38) = true;
  }
  bool operator==(const ThermoOptions&) const = default;
  double SilicaLiqSlope = 0.0;  // J/(mol K)
  int PyxModel = 0;             // 1 simple, 2 quadrilateral, 3 eight components
  Array1<bool> SimpleModel;     // (1..38)
  Array1<bool> Excluded;        // (1..38)
};

struct DiffusionSettings {
  DiffusionSettings()
      : MassD(Bounds(1, kNumOxides), Bounds(1, kNumOxides)), SoretCoef(Bounds(1, kNumOxides)) {}
  bool operator==(const DiffusionSettings&) const = default;
  Array2<double> MassD;      // cm^2/s, diagonal used
  Array1<double> SoretCoef;  // 1/K
  int MBOxide = 0;           // the oxide closed by mass balance
};

struct TraceSwitches {
  TraceSwitches() : UseBigD(Bounds(0, 14)), BigDTiO2(Bounds(1, 3)) {}
  bool operator==(const TraceSwitches&) const = default;
  Array1<bool> UseBigD;     // (0) BigD off; (1..8) mineral rows; (9..14) pyroxene Ti options
  Array1<double> BigDTiO2;  // wt% TiO2 of opx, pigeonite, cpx
  // Whether BigD takes the Ti of pyroxene k (1 orthopyroxene, 3 augite), and
  // with it the Sc, Y and REE of its row, from the TiO2 entered for it: BigD
  // in use, the mineral's row stored (3, 5), its entered-TiO2 option on (10,
  // 14) and its calculated Ti (9, 13), which would replace it, off. Pigeonite
  // (2) has no row of its own.
  bool TakesEnteredTiO2(int k) const {
    if ((k != 1 && k != 3) || UseBigD(0)) return false;
    const int entered = 8 + 2 * k;
    return UseBigD(k == 1 ? 3 : 5) && UseBigD(entered) && !UseBigD(entered - 1);
  }
};

struct Settings {
  bool operator==(const Settings&) const = default;
  InfiltrationSettings infiltration;
  InflationSettings inflation;
  BoundarySettings boundary;
  ThermoOptions thermo;
  DiffusionSettings diffusion;
  TraceSwitches trace;
};

}  // namespace zelvane
