// The output file "ZVoutput.txt": one block of text per saved iteration.
//
// A block opens with the line "Iteration: " and the iteration number and
// holds the whole column state of that iteration; it has no end marker and
// runs to the next such line or to the end of the file. The first block is
// always iteration 0, the initial state, which also supplies the iteration-0
// profiles drawn beside the current ones.
//
// Every file is opened by its full path in the program folder given by the
// caller; the current folder is never changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "state/column_arrays.h"
#include "state/model.h"

namespace zelvane {

inline constexpr const char* kOutputFileName = "ZVoutput.txt";
// The copy buffer of the cut-back, present only while the file is being cut.
inline constexpr const char* kOutputCopyName = "temp.txt";

enum class OutputStart {
  NewFile,  // the file is started afresh with this block (iteration 0)
  Append,   // the block is added at the end of the file
};

// The text of one iteration block of the model's present state, CR LF line
// ends. Raises SysError when an array is not sized for the column or a value
// is not finite ("Overflow"), ModelError when the node count lies outside
// 1..300.
std::string IterationBlockText(const Model& m);

// Saves the present state as one block of the output file in `folder`. The
// block is built in memory first and then written in one piece, so the file
// never holds part of a block: a new file replaces the old one only when it
// is complete, and a failed append leaves the file as it was. A failure sets
// ErrorFlag; with TrapErrors set it beeps and shows the failure in a message
// box (a value the block cannot hold with "Check all input values for
// correctness", a file that cannot be written by its own words) and returns
// false, otherwise the exception passes to the caller. True when the block
// was written.
bool WriteOutput(Model& m, const std::filesystem::path& folder, OutputStart start);

// Loads one saved iteration from the output file in `folder` into the model.
// The file's first block is always read and gives the iteration-0 profiles.
//
// LastIterationSeen: in, -1 selects next mode (the first block, after the
//   first one, whose number is at least RequestedIteration), any other value
//   exact mode (the block whose number equals it); out, the number of the
//   last block heading met.
// CurrentT, CurrentP: out, the top node's temperature (K) and the top
//   pressure (bar) of the block loaded.
// RequestedIteration: in, the iteration wanted (0: the first block itself);
//   out, -1 when the end of the file was reached without a match.
//
// Blocks are read into scratch state and the model changes only when every
// block needed was read whole; counts and indexes from the file (nodes,
// phases, farfield, gas species) are checked first. The thermal farfield and
// the gas-species count of a block come from the block itself; a farfield
// shape that differs from the present one is taken over by Temperature and
// InitialTemperature. When the node count of the first block differs from
// NumNodes, every per-node array is sized anew (DimensionArrays with
// `farfield`); a later block whose node count differs from the first block's
// is damage (a run keeps its node count), named with its iteration and line.
//
// Not found: the first block is loaded, "Iteration not found!" is shown,
// RequestedIteration becomes -1 and ErrorFlag is set. A file that cannot be
// opened or a damaged block sets ErrorFlag and leaves the model, the three
// in/out arguments and CurrentT/CurrentP as they were; with TrapErrors set it
// beeps and shows the failure, otherwise the exception passes to the caller.
void ReadOutputIteration(Model& m, const std::filesystem::path& folder, const FarfieldFields& farfield,
                         std::int32_t& LastIterationSeen, double& CurrentT, double& CurrentP,
                         std::int32_t& RequestedIteration);

// The node count of the first block of the output file in `folder`, the
// column every block of the stored run shares; nothing when the file cannot
// be read or holds no block whose count can be read (the reader then tells
// why).
std::optional<int> StoredNodeCount(const std::filesystem::path& folder);

// Cuts the output file in `folder` back after iteration n: every line before
// the first block heading whose number is greater than n is kept, the rest is
// dropped. The kept lines are written to "temp.txt", which then replaces the
// output file; on any failure the output file stays as it was and the
// exception passes to the caller: SysError "File not found" for a missing
// file, ModelError naming the line for a heading whose number cannot be read,
// std::runtime_error naming the file for a failed write.
void CutBackOutputFile(const std::filesystem::path& folder, std::int32_t n);

// Molar MgO / (MgO + FeO) of a composition in wt% (MgO oxide 8, FeO oxide
// 6); 0 when the composition holds neither.
double MgNumberOf(double mgo, double feo, const Array1<double>& oxideMW);

}  // namespace zelvane
