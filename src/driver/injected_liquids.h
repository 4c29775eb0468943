// The liquids a run injects, the listed infiltrant and the inflation magma,
// and the tests of any liquid listed as oxides (a bulk taken as liquid too):
// whether its oxides make one; the entropy and density the liquid model
// gives the listed infiltrant, and those of the inflation magma's whole
// equilibrium assemblage at its temperature and its fill node's pressure;
// and the run's checks that the entropy and density it injects are those of
// the oxides and temperature it injects them with.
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

// The mass (g) of liquid-component moles (1..15).
double ComponentMass(const Model& m, const Array1<double>& moles);

// Whether listed oxides are pure water: no SiO2 but some H2O. Its entropy
// and density are those of the H2O component's standard state.
bool ListedWater(const Array1<double>& oxides);

// The entropy and density of the listed oxides as a liquid at T and P.
struct InfiltrantProperties {
  bool found = false;
  bool evaluated = false;  // the liquid model was called (the status line said so)
  bool water = false;      // no SiO2 but H2O: the standard state of pure water
  double entropy = 0.0;    // J/K per g
  double density = 0.0;    // g per J/bar
  std::string why;         // why none was found
};

// The lowest temperature (K) at which Find Infiltrant Properties finds an
// infiltrant's properties.
inline constexpr double kLowestInfiltrantT = 600.0;

// The liquid model's entropy and density of `oxides` at T (K) and P (bar),
// as Find Infiltrant Properties finds them: nothing below kLowestInfiltrantT
// (kInfiltrantTooCold); oxides without SiO2 but with H2O are pure water (the
// H2O component's standard state, at any higher T and any P); otherwise a P
// above 100000 bar or a T above 3273.15 K (kNoValidTP),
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

// Whether a stored entropy (J/K per g) and density (g per J/bar) are those
// found (`foundEntropy`, `foundDensity`) for the oxides and temperature they
// are stored with: each within half a unit of the last decimal the dialogs
// show (0.005 J/K per g, 0.005 g/cm3) of the found one, and a tenth of that
// for a pressure that moved since they were found.
bool PropertiesBelong(double entropy, double density, double foundEntropy, double foundDensity);

// The pressure (bar) at which the infiltrant enters: node 1's, or the top
// pressure while no pressure profile is set (the two differ by the column's
// weight, which changes the liquid's entropy and density far less than the
// dialog shows them).
double InfiltrantPressure(const Model& m);

// Whether the run injects the listed infiltrant: under infiltration with the
// listed composition as the source (the bottom node's liquid not selected).
// Only then does the run read the listed oxides, temperature, entropy and
// density, and only then do its check (BringInfiltrantUpToDate) and the
// infiltrant dialog's OK ask InfiltrantToInject.
bool InjectsListedInfiltrant(const Model& m);

// The entropy and density the run injects the listed infiltrant with: those
// FindInfiltrantProperties finds for InfiltrantOxide at TInfiltrant and the
// entering pressure (InfiltrantPressure). None are found, and `why` is the
// run's reason ("The infiltrant's entropy and density cannot be found for its
// oxides at 1200.00 C: " and the cause), for oxides whose properties cannot
// be found, a temperature at which the liquid cannot be evaluated included,
// and for pure water listed beside other oxides (its entropy and density are
// water's alone). The run's check and the dialog's OK ask it where the run
// injects the listed infiltrant (InjectsListedInfiltrant). ErrorFlag is
// left clear; "Show All Errors" is not asked.
InfiltrantProperties InfiltrantToInject(Model& m);

// The run's check of the listed infiltrant before it writes anything: where
// the run injects it (InjectsListedInfiltrant), with the listed composition
// set and its entropy and density non-zero (without them the run refuses as "not all set"), the properties
// are those InfiltrantToInject finds. Stored ones that part from them
// (oxides or temperature edited and not found again, a setup file so
// written) are replaced by the found ones as the dialog shows them, and
// `note` tells it for the event log. Where none can be found the run is
// refused: false, and `refusal` is InfiltrantToInject's reason with the
// window to check. Nothing is asked, and nothing changes, where the run
// does not inject the listed infiltrant.
bool BringInfiltrantUpToDate(Model& m, std::string& note, std::string& refusal);

// The inflation magma's bulk entropy and density as the inflation dialog's
// Find Properties finds them.
struct MagmaProperties {
  bool found = false;
  bool halted = false;     // the minimisation was stopped (AbortRun)
  double entropy = 0.0;    // J/K per g of the whole result
  double density = 0.0;    // g per J/bar, the result's mass over its volume
  std::string status;      // the dialog's status line where it ended without them
  std::string message;     // the dialog's message box where it ended without them
  bool minimiser = false;  // `message` is the minimisation's (shown without an icon)
  std::string why;         // why none were found, as the run tells it
};

// The magma's stable assemblage at T (K) and P (bar), T and P held (the
// fixed-state targets cleared), from the magma as all liquid, with
// `node` named in the minimiser's progress: the entropy of the whole result
// per gram of it and its mass over its volume. Nothing is found for a magma
// below 1 wt% SiO2 (kMagmaNotSet), a T or P outside the magma's (P outside
// 1..30000 bar; T outside kInflationTemperatureRange, 600..2500 K, the one
// range that the dialog's box and the setup file's check take too:
// kNoValidTP), oxides that make a liquid component below zero
// (RefusedLiquid), a failed or halted minimisation, a phase of the
// assemblage 100 J/mol or more from equilibrium, a saturated phase (below
// -20 J/mol, not excluded) without moles of its own, any other result the
// column would refuse (RefusedPhase), and a result of no mass or volume.
// `status` hears " Calculating bulk assembalge..." before the minimisation;
// the host yields once after it.
// The minimiser's working state holds the result afterwards.
MagmaProperties FindMagmaProperties(Model& m, const Array1<double>& oxides, double T, double P, int node,
                                    const std::function<void(const std::string&)>& status = {});

// Why Find Properties or Find Liquidus T cannot start on the magma at T (K)
// and P (bar): kMagmaNotSet or kNoValidTP; empty when they can.
std::string MagmaNotReady(const Array1<double>& oxides, double T, double P);

// The pressure (bar) at which the magma enters: the fill node's
// (InflationFillNode, state/field_rules.h), or the top pressure while no
// pressure profile is set.
double MagmaPressure(const Model& m);

// The bulk entropy and density the run lays the inflation magma in with:
// those FindMagmaProperties finds for InflationOxide at TInflate and the
// entering pressure (MagmaPressure), "Show All Errors" not asked. None are
// found, and `why` is the run's reason ("The inflation magma's entropy and
// density cannot be found for its oxides at 1300.00 C: " and the cause),
// where the magma's properties cannot be found, or `halted` where the user
// stopped the minimisation. The run's check and the dialog's OK ask it.
MagmaProperties MagmaToInject(Model& m);

// The run's check of the inflation magma before it writes anything, only
// while inflation is active (the box the run reads every pass): the
// properties are those MagmaToInject finds. Stored ones that part from them
// (PropertiesBelong: the oxides or the temperature edited and not found
// again, a setup file so written) are replaced by the found ones, and `note`
// tells it for the event log. Where none can be found the run is refused:
// false, and `refusal` is MagmaToInject's reason with the window to check. A
// halt (AbortRun) during the minimisation: false with `refusal` empty.
bool BringMagmaUpToDate(Model& m, std::string& note, std::string& refusal);

// Texts of the infiltrant's properties.
inline constexpr const char* kNoValidTP = "No valid T and/or P specified!";
inline constexpr const char* kInfiltrantTooCold =
    "its temperature is below 326.85 C, the lowest Find Infiltrant Properties takes.";
inline constexpr const char* kNoSilicaOrWater =
    "No silica or water entered...\r\n            Check all oxide input values!";
inline constexpr const char* kEmptyLiquid =
    "The infiltrant liquid has no mass or no volume.\r\nCheck all oxide input values!";
inline constexpr const char* kLiquidNotEvaluated = "The infiltrant liquid could not be evaluated.";
inline constexpr const char* kCheckOxides = "\r\nCheck all oxide input values!";

// Texts of the inflation magma's properties.
inline constexpr const char* kMagmaNotSet =
    "T, P or bulk composition of infilling magma must be set!\r\nRun 'Find Init. Eq.' to set P gradient!";
inline constexpr const char* kMinimisationFailed =
    "Error in minimization, aborting...\r\nModify input values";

}  // namespace zelvane
