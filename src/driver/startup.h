// Start-up and shutdown of the model.
#pragma once

#include <filesystem>
#include <functional>

namespace zelvane {

struct Model;

// The start-up's model half, with the program folder `folder`: the version
// text "7.03", the silica slope 0, error trapping on, one node of 1 cm; the
// constant tables built twice around the machine precision with the two
// adjustments and the activity-model options (`tablesBuilt` is called once
// the database window's build is done); the arrays sized for the one node;
// "Loading database... done."; NeedInitial; the program folder (AppPath,
// AppDrive "/", the event log's folder); compaction as the run constraint
// (its handler runs); the pick-list selections; the working setup file
// "ZVsetup.zvd" (a missing file is told by the reader, which then reads the
// default setup in its place, so that a first start equals a start from the
// file it writes); the compaction scales; the run labels.
// A run-time error after the flags are set is raised to the caller.
void InitiallizeForms(Model& m, const std::filesystem::path& folder,
                      const std::function<void()>& tablesBuilt = {});

// InitiallizeForms with the start-up's own report of a failure: a beep,
// ErrorFlag set and the message "<text> error initallizing..." with the hint
// to delete the setup file. False when the start-up failed.
bool StartUp(Model& m, const std::filesystem::path& folder, const std::function<void()>& tablesBuilt = {});

// The shutdown's model half: every file the model may hold open is closed.
// Nothing is saved.
void CloseThemAll(Model& m);

}  // namespace zelvane
