// The working setup file "ZVsetup.zvd": every setting of a model in one text
// file in the program folder.
//
// The file holds model variables and the texts and states of the dialogs'
// fields (the field store), in 15 sections, 187 + 2 x NumNodes lines:
//   1 header: run constraint, line 3 (cooling rates, infiltrant T, top
//     pressure, infiltrant entropy and density), infiltrant source, line 5
//     (node count, flux, column length, time-step multiplier)
//   2 activity-model flags   3 infiltrant   4 nodes (two lines each)
//   5 excluded phases   6 partition coefficients   7 compaction
//   8 miscellaneous   9 BigD   10 graphs   11 run options   12 Mass D
//   13 Soret and trace/gas diffusion   14 inflation   15 silica slope
// Partition coefficients and trace-element concentrations are written in
// general text, so that small values survive a save and reload; every other
// item takes the fixed form of its line.
#pragma once

#include <filesystem>
#include <string>

#include "state/model.h"

namespace zelvane {

inline constexpr const char* kSetupFileName = "ZVsetup.zvd";

// The text of the setup file for the model as it stands (UTF-8, CR LF line
// ends). Raises ModelError for a node count outside 1..300 or a time-step
// multiplier (miscellaneous box 9) that is not a number, SysError when an
// array the file needs is not sized for the node count.
std::string SetupFileText(const Model& m);

// The text of the default setup: what a missing setup file reads as. The
// dialogs' design values and the settings as built, four nodes 1 cm thick at
// `nodeT` (not below 600 C) without oxides or trace elements, a top pressure
// of 1 bar, the infiltrant at 600 C, compaction as the run constraint, and
// the built-in partition coefficients with BigD disabled.
std::string DefaultSetupText(const Model& m, double nodeT);

// Writes "ZVsetup.zvd" in `folder`. The whole text is built first and then
// replaces the old file through a temporary file, so a failure leaves the old
// file whole; the failure is raised to the caller.
void WriteSetupFile(const Model& m, const std::filesystem::path& folder);

enum class SetupReadResult {
  Complete,  // the whole file was read
  Missing,   // no file: the default setup was read in its place
  Failed,    // read failure: what was read before the failing field stays
};

// Reads "ZVsetup.zvd" from `folder` into the model and its field store.
// First puts a default state in place (4 nodes at the entry value of TopT,
// TopT 1273.15 K, BottomT 1000 K), then reads section by section, normalising
// compositions, replacing compaction values of 0 or below by defaults,
// keeping phases 8 and 9 excluded and deriving the grid, MBOxide and the
// farfield. Partition coefficients are kept as read, like every value
// outside its dialog's range (SettingsOutOfRange names them). Setting the
// dialogs' controls runs their rules (state/field_rules.h). After a complete
// read TopT and BottomT hold the top and bottom node temperatures (K) and
// Nodes the node count; then the bulk fields are refilled, the graphs redrawn
// and the BigD boxes and the gas-velocity label set.
//
// A missing file is told in an exclamation message box; the default setup
// (DefaultSetupText, its nodes at the entry value of TopT) is then read in
// its place through the same steps, except that the caption, TopT, BottomT
// and Nodes keep what they had. So a program started without a setup file
// stands exactly as one started with the file it then writes.
//
// A failure (a field that is not a number, a node count outside 1..300, a
// check-box state outside 0..2, a field text a box refuses, the end of the
// file before the last field) is told to the user through the host: a beep
// and an exclamation message box naming the file, the line, the field on it
// and the setting it stopped at. The arrays are then sized for the node
// count reached. What was read before stays, everything after keeps its
// earlier value, and the model then holds exactly what Save would write:
// the text SetupFileText gives is read back, with the bulk dialog's refill
// and the BigD boxes of a complete read, so every section stands as in a
// program started on that text (the Mass D coefficients with their
// mass-balance oxide, the cooling rates from their boxes, the BigD switches
// as their boxes show them). The caption, the graphs and the gas-velocity
// label keep their state. The model is marked as read in part
// (RunVariables::SetupReadInPart, with the place in SetupReadStop) until a
// setup file is read whole, the default setup included, or the user saves
// the setup.
//
// `fileName` is the file read in `folder`, and the name the messages give:
// the working file, or a file the user chose, read apart.
SetupReadResult ReadSetupFile(Model& m, const std::filesystem::path& folder, double& TopT, double& BottomT,
                              int& Nodes, const std::string& fileName = kSetupFileName);

// The saves that follow a change or a calculation (a dialog's OK, a run's
// start, the initial state): writes "ZVsetup.zvd" as WriteSetupFile does,
// except while the model holds a setup read in part, whose file then stays
// as the user left it. True when it wrote.
bool UpdateSetupFile(const Model& m, const std::filesystem::path& folder);

}  // namespace zelvane
