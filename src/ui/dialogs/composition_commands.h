// Steps that the bulk, infiltrant and inflation dialogs' commands share.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "driver/injected_liquids.h"
#include "equilibrium/liquidus_search.h"
#include "state/bounded_array.h"

namespace zelvane {
struct Model;
}

namespace zelvane::ui {

// Scales oxides 1..15 to a total of 100 wt%, also where their total
// overflows or 100 / total does. Nothing changes when they sum to 0, or when
// an oxide is not a finite number (NotFinite).
enum class ScaleOutcome { Scaled, ZeroTotal, NotFinite };
ScaleOutcome ScaleOxidesTo100(Array1<double>& oxides);
// Normalize of a dialog: ScaleOxidesTo100, and a message box
// (kNormalizeRefused) when the oxides cannot be scaled. True when scaled.
bool NormalizeOrTell(Model& m, Array1<double>& oxides);
inline constexpr const char* kNormalizeRefused =
    "The oxides cannot be normalized: their total is not a finite number.\r\n"
    "Check all oxide input values!";

// Rewrites the working setup file in `folder` (not while the model holds a
// setup read in part: UpdateSetupFile); a failure is told to the user
// ("The setup file could not be written: <reason>") and gives false.
bool WriteSetupFileOrTell(Model& m, const std::filesystem::path& folder);

// RefusedLiquid (what keeps oxides from making a liquid) is the model's:
// driver/injected_liquids.h.

// The status line of a liquidus command once its search has ended: `done`
// only when the liquidus was found; otherwise `head` (the line shown while
// it searched) followed by "halted!" after a halt, or by "no liquidus
// found!" (the search gave up, failed or refused the composition, and has
// told why in a message box).
std::string LiquidusStatus(const std::string& head, const std::string& done, const LiquidusResult& r);

// The first report given through the event sink since the mark `count`
// (EventSink::MarkReports, taken as a calculation begins): the cause of a
// failure, not the reports that followed from it. Empty when none was given.
std::string ReportSince(const Model& m, std::uint64_t count);

}  // namespace zelvane::ui
