// The inflation dialog's commands without the window.
//
// The dialog (InflationForm) sets up the growth of the column by fresh magma
// (m.settings.inflation and FieldStore::InflationForm): the switch, the fill
// mode, the maximum height, the time to reach it, the magma's temperature,
// oxides and trace elements, and its bulk entropy and density. Its box texts
// live in the store and are refilled by UpdateInflation. Messages go through
// the model's host; the dialog's status line through `status`.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "driver/injected_liquids.h"
#include "equilibrium/liquidus_search.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "ui/common/numeric_spec.h"

namespace zelvane::ui {

using InflationStatusFn = std::function<void(const std::string&)>;
using InflationSearchFn = std::function<LiquidusResult(const Array1<double>& oxides, double T, double P)>;

// The fill node is the one rule's (InflationFillNode, state/field_rules.h).
//
// The refill: a maximum height below the column length becomes twice the
// length, a time of 0 or less one year, a magma temperature below the range
// (kInflationTemperatureRange, 600 K) the fill node's; then the store's box
// texts, the node box (reset to the fill node, FillNodeBoxText, when it
// holds no node of the column) and the main window's "Active"/"Inactive".
void UpdateInflation(Model& m);

std::string InflationTotalText(const Model& m);    // sum of the oxides, "fixed"
std::string InflationEntropyText(const Model& m);  // J/K per g, "fixed"
std::string InflationDensityText(const Model& m);  // g/cm3, "fixed"

// The four boxes tbInput(0..3): 0 maximum height (m), 1 time to reach it
// (years), 2 magma temperature (C), 3 the node "Load initial bulk node" takes.
// An empty or non-numeric text is refused and the box gets its default text
// (not the stored value); an accepted value outside its range is replaced
// with a message ("Illegal value entered!", for box 0 with " Value must be
// larger that inital column height." on a second line).
NumericFieldSpec InflationInputSpec(Model& m);
// The oxides (wt%) and trace elements: empty is "0.00", negative refused.
NumericFieldSpec InflationOxideSpec(Model& m);
NumericFieldSpec InflationTraceSpec(Model& m);

// Find Properties: FindMagmaProperties (driver/injected_liquids.h, which the
// run's check calls too) at TInflate and the fill node's pressure (the
// pressure profile computed first when there is none); HInflate is the
// result's entropy per gram, RhoInflate its mass over its whole volume. A
// magma whose properties are not found ends the command with its status
// line and message (the minimiser's report, or the phase and its affinity,
// on its last line) and stores nothing.
bool InflationFindProperties(Model& m, const InflationStatusFn& status);

// Find Liquidus T: searches from 1500 K at the fill node's pressure;
// TInflate changes only when the liquidus is found, and the status line says
// "Done!" only then (LiquidusStatus).
bool InflationFindLiquidus(Model& m, const InflationSearchFn& search, const InflationStatusFn& status);

// Load initial bulk node: the node of box 3's bulk oxides, bulk trace
// elements and temperature become the magma's.
bool InflationLoadBulkNode(Model& m);

// Scales the oxides to 100 (NormalizeOrTell: nothing with a sum of 0, a
// message when they cannot be scaled).
void InflationNormalize(Model& m);

// OK: the oxides at the precision the boxes show, the working setup file
// written into `folder`, "Active"/"Inactive" in the main window. While
// inflation is active the magma is first found as the run finds it
// (MagmaToInject, the pressure profile computed first when there is none):
// an entropy and density that part from the found ones (the oxides or the
// temperature edited since they were found) are replaced by them
// (" Calculating liquid properties... Done!"); a magma whose properties
// cannot be found is refused with the run's reason (kMagmaNotSaved and why,
// in a message box; the record as it was, nothing written).
bool InflationOK(Model& m, const std::filesystem::path& folder, const InflationStatusFn& status = {});

inline constexpr const char* kMagmaNotSaved = "The inflation setup was not saved.";
inline constexpr const char* kIllegalNode = "Illegal node entered";
inline constexpr const char* kHeightTooSmall =
    "Illegal value entered!\r\n Value must be larger that inital column height.";

}  // namespace zelvane::ui
