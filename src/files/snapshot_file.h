// Snapshot tables: a node table of the column at the end of one iteration,
// in 14-column print zones for reading by eye or by a spreadsheet.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "state/model.h"

namespace zelvane {

// "<iteration>.tab", the iteration in general text (120 gives "120.tab").
std::string SnapshotFileName(std::int32_t Iteration);

// The table of the present column: a header line and one line per node, 45
// items each followed by a zone advance, CR LF line ends. The phase slots
// show the mass of each slot (the cumulative masses taken apart) and the
// total solid mass. Raises SysError for an array not sized for the column,
// a phase slot holding no valid phase, or a value that is not finite.
std::string SnapshotText(const Model& m);

// Writes the snapshot table of iteration `Iteration` into `folder`, replacing
// one of the same name only when the new one is complete. It has no error
// handling of its own: a failure passes to the caller.
void WriteSnapshot(const Model& m, const std::filesystem::path& folder, std::int32_t Iteration);

}  // namespace zelvane
