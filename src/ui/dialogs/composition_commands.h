// Steps that the bulk, infiltrant and inflation dialogs' commands share.
#pragma once

#include <filesystem>

#include "state/bounded_array.h"

namespace zelvane {
struct Model;
}

namespace zelvane::ui {

// Scales oxides 1..15 to a total of 100 wt%; false, and nothing changed,
// when they sum to 0.
bool ScaleOxidesTo100(Array1<double>& oxides);

// Rewrites the working setup file in `folder` (not while the model holds a
// setup read in part: UpdateSetupFile); a failure is told to the user
// ("The setup file could not be written: <reason>") and gives false.
bool WriteSetupFileOrTell(Model& m, const std::filesystem::path& folder);

}  // namespace zelvane::ui
