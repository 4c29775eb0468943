// A liquid listed as oxides (an infiltrant, a magma, a bulk taken as
// liquid): whether its oxides make one, the entropy and density the liquid
// model gives the listed infiltrant, and the run's check that the entropy and
// density it injects are those of the oxides and temperature it injects them
// with.
#pragma once

#include <functional>
#include <string>

#include "state/bounded_array.h"

namespace zelvane {

struct Model;

// What keeps `oxides` (wt%, 1..15, as typed) from making a liquid: the
// first liquid component they make below zero, "Oxide concentration too low
// to make system components: <species>, (<formula>) at <mol> mol.", or a
// value the conversion cannot take; empty when they make every component.
// With `normalise` the oxides are first scaled to 100 wt% in place (pass
// ws.liq.OxideWt to keep the caller's). The conversion (TypedComponents
// into ws.liq: a component below zero only by the rounding of the typed
// oxides is taken at zero) is made without its own report, so that the
// caller tells the refusal once; ErrorFlag is cleared, and set when refused.
std::string RefusedLiquid(Model& m, Array1<double>& oxides, bool normalise);

// The entropy and density of the listed oxides as a liquid at T and P.
struct InfiltrantProperties {
  bool found = false;
  bool evaluated = false;  // the liquid model was called (the status line said so)
  bool water = false;      // no SiO2 but H2O: the standard state of pure water
  double entropy = 0.0;    // J/K per g
  double density = 0.0;    // g per J/bar
  std::string why;         // why none was found
};

// The liquid model's entropy and density of `oxides` at T (K) and P (bar),
// as Find Infiltrant Properties finds them: oxides without SiO2 but with H2O
// are pure water (the H2O component's standard state, at any T and P);
// otherwise a P above 100000 bar or a T above 3273.15 K (kNoValidTP),
// oxides with neither SiO2 nor H2O (kNoSilicaOrWater), oxides that make a
// liquid component below zero (RefusedLiquid, then kCheckOxides), a liquid
// the model cannot evaluate (kLiquidNotEvaluated and the first report of
// the evaluation) and a liquid of no mass or volume (kEmptyLiquid) find
// nothing. `status` hears " Calculating liquid properties..." before the
// liquid model is called. The liquid working set and SysS, SysV, SysG,
// SysH and LiqCp hold the evaluation afterwards; nothing else changes.
InfiltrantProperties FindInfiltrantProperties(Model& m, const Array1<double>& oxides, double T, double P,
                                              const std::function<void(const std::string&)>& status = {});

// An entropy (J/K per g) and a density (g per J/bar) as the infiltrant
// dialog shows them and its OK stores them: two decimals of J/K per g and of
// g/cm3.
double EntropyAsShown(double entropy);
double DensityAsShown(double density);

// Whether a stored entropy and density are those `found` for the oxides and
// temperature they are stored with: each within half a unit of the last
// decimal the dialog shows (0.005 J/K per g, 0.005 g/cm3) of the found one,
// and a tenth of that for a bottom pressure that moved since they were found.
bool PropertiesBelong(double entropy, double density, const InfiltrantProperties& found);

// The pressure (bar) at which the infiltrant enters: node 1's, or the top
// pressure while no pressure profile is set (the two differ by the column's
// weight, which changes the liquid's entropy and density far less than the
// dialog shows them).
double InfiltrantPressure(const Model& m);

// The run's check of the listed infiltrant before it writes anything: under
// infiltration with the listed composition set and its entropy and density
// non-zero (without them the run refuses as "not all set"), the entropy and
// density are found for the oxides at TInfiltrant and the entering pressure.
// Stored ones that part from them (oxides or temperature edited and not
// found again, a setup file so written) are replaced by the found ones as the
// dialog shows them, and `note` tells it for the event log. Oxides whose
// properties cannot be found, or pure water listed beside other oxides,
// refuse the run: false, and `refusal` names the infiltrant and why.
// Nothing changes for the bottom node's liquid as source.
bool BringInfiltrantUpToDate(Model& m, std::string& note, std::string& refusal);

// Texts of the infiltrant's properties.
inline constexpr const char* kNoValidTP = "No valid T and/or P specified!";
inline constexpr const char* kNoSilicaOrWater =
    "No silica or water entered...\r\n            Check all oxide input values!";
inline constexpr const char* kEmptyLiquid =
    "The infiltrant liquid has no mass or no volume.\r\nCheck all oxide input values!";
inline constexpr const char* kLiquidNotEvaluated = "The infiltrant liquid could not be evaluated.";
inline constexpr const char* kCheckOxides = "\r\nCheck all oxide input values!";

}  // namespace zelvane
