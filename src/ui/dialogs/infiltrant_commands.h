// The infiltrant dialog's commands without the window.
//
// The dialog (InfiltrantForm) edits the liquid that enters the column at the
// bottom: its source, flux, temperature, oxides, trace elements, and the
// specific entropy and density the run mixes into node 1
// (m.settings.infiltration). Every accepted entry is stored at once; the
// functions below are its refill and commands as model functions. Messages go
// through the model's host; the dialog's status line through `status`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "driver/injected_liquids.h"
#include "equilibrium/liquidus_search.h"
#include "state/model.h"
#include "ui/common/numeric_spec.h"

namespace zelvane::ui {

using InfiltrantStatusFn = std::function<void(const std::string&)>;
using InfiltrantSearchFn = std::function<LiquidusResult(const Array1<double>& oxides, double T, double P)>;

// The refill's rules on the record: a negative flux becomes 0, a trace
// concentration of exactly 0 becomes 1.
void UpdateInfiltrant(Model& m);

// What the refill shows.
std::string InfiltrantFluxText(const Model& m);         // cm/day, "scientific"
std::string InfiltrantTemperatureText(const Model& m);  // C, "fixed"
std::string InfiltrantTotalText(const Model& m);        // sum of the oxides, "fixed"
std::string InfiltrantEntropyText(const Model& m);      // J/K per g, "fixed"
std::string InfiltrantDensityText(const Model& m);      // g/cm3, "fixed"

// The boxes: flux (cm/day; shown "##0.000000" after an entry, "scientific"
// by the refill and after a refusal), temperature (C), oxides (wt%) and trace
// elements. An empty flux or temperature box is refused; an empty oxide or
// trace box is "0.00"; a negative oxide or trace value is refused. An
// accepted oxide refills the record's rules (UpdateInfiltrant).
NumericFieldSpec InfiltrantFluxSpec(Model& m);
NumericFieldSpec InfiltrantTemperatureSpec(Model& m);
NumericFieldSpec InfiltrantOxideSpec(Model& m);
NumericFieldSpec InfiltrantTraceSpec(Model& m);

// Whether the source is the bottom node's liquid (only that button counts).
bool InfiltrantUsesBottomNode(const Model& m);

// Find Infiltrant Properties: the liquid model at TInfiltrant and the bottom
// node's pressure gives InfilEntropy and RhoInfiltrant. A composition without
// SiO2 but with H2O is taken as pure water. True when the properties were
// stored; a composition that makes a liquid component below zero (named in
// the message), a liquid that cannot be evaluated (with the evaluation's
// report) and a liquid of no mass or no volume are refused with a message
// and " Calculating liquid properties... failed!", and store nothing.
bool InfiltrantFindProperties(Model& m, const InfiltrantStatusFn& status);

// Find 1st node liquid: equilibrates node 1's entered bulk composition at
// its temperature and the bottom pressure (T and P held) and takes the
// liquid as the infiltrant (oxides scaled to 100, traces, entropy, density,
// TInfiltrant); node 1 takes the result. It takes only a result the column
// would book: when the minimisation is halted (AbortRun, or `halted` says
// the dialog's Halt was pressed), fails (ErrorFlag), leaves a phase beyond
// the booking limits (RefusedPhase), or finds no liquid, the record and
// node 1 stay as they were; a failure or a refusal is told in a message box
// (kFirstLiquidFailed, then the minimiser's report or the phase and its
// affinity), and the status lines end "halted", "failed", "refused" or "no
// liquid", then "; infiltrant unchanged".
bool InfiltrantFindFirstLiquid(Model& m, const InfiltrantStatusFn& status,
                               const std::function<bool()>& halted = {});

// Find Liquidus T: searches from 1500 K at the bottom pressure; TInfiltrant
// changes only when the liquidus is found, and the status line says "Done!"
// only then (LiquidusStatus).
bool InfiltrantFindLiquidus(Model& m, const InfiltrantSearchFn& search, const InfiltrantStatusFn& status);

// Scales the oxides to 100 (NormalizeOrTell: nothing with a sum of 0, a
// message when they cannot be scaled).
void InfiltrantNormalize(Model& m);

// OK: the oxides, entropy and density at the precision the dialog shows
// them, the working setup file written into `folder`, the main window's run
// labels refilled. Where the run injects the listed liquid
// (InjectsListedInfiltrant: under infiltration, the listed composition the
// source), and only there, OK asks what the run asks: the oxides as shown
// get what the run would inject (InfiltrantToInject: Find Infiltrant
// Properties' evaluation at TInfiltrant and the entering pressure, the
// pressure profile computed first when there is none), an entropy and
// density that are not theirs (PropertiesBelong; the oxides or the
// temperature were edited since they were found) are replaced by the found
// ones, and OK is refused (kInfiltrantNotSaved and why, in a message box;
// the record as it was, nothing written) when a composition set cannot make
// a liquid as it stands, or when the run would refuse it, with the run's
// reason: properties that cannot be found (a temperature at which the
// liquid cannot be evaluated among them), pure water listed beside other
// oxides. False (with a message) also when the file cannot be written.
bool InfiltrantOK(Model& m, const std::filesystem::path& folder, const InfiltrantStatusFn& status = {});

// Texts of the dialog.
inline constexpr const char* kNode1NotSet =
    "T, P or bulk composition of node 1 must be set!\r\nRun 'Find Init. Eq.' to set P gradient!";
inline constexpr const char* kNoLiquidFound = "No liquid found! Try raising temperature";
inline constexpr const char* kNoBottomPressure =
    "Pressure not set at bottom node! Run 'Find Init. Eq.' to set P gradient!";
inline constexpr const char* kFirstLiquidFailed =
    "No equilibrium found for node 1; the infiltrant was not changed.";
inline constexpr const char* kInfiltrantNotSaved = "The infiltrant was not saved.";

}  // namespace zelvane::ui
