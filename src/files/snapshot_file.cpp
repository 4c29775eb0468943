/*
 * Turns the present column into one table text, a header line and then a line per node, and stores
 * it in one step through ReplaceFile. The header loops and the node loops run over the same ranges
 * in the same order, because only its position ties a value to its name: an item added to one must
 * be added to the other.
 */
#include "files/snapshot_file.h"

#include "files/text_file.h"
#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/sys_error.h"

namespace zelvane {

std::string SnapshotFileName(std::int32_t Iteration) { return GeneralText(Iteration) + ".tab"; }

std::string SnapshotText(const Model& m) {
  const ColumnState& c = m.col;
  const SpeciesTable& sp = m.db.species;
  const auto fixed = [](double v) { return FormatNumber(Finite(v), "fixed"); };

  LineWriter w;
  // The literal is split after the degree sign because a hex escape takes in every hex digit
  // behind it, and C is one.
  w.ItemZone("Node")
      .ItemZone(
          "T(\xC2\xB0"
          "C)")
      .ItemZone("P(bar)");
  for (int k = 1; k <= kNumOxides; ++k) w.ItemZone("Liq-" + sp.OxideName(k));
  for (int j = 1; j <= kNumSlots; ++j) {
    const int p = c.PhaseOrder(j);
    // The stable polymorph of the low-Ca pyroxene and of silica, as the
    // graphs and the node viewer name it.
    w.ItemZone(p > 0 ? "Mass: " + PhaseAbbrev(m.ws, p) : std::string("----"));
  }
  w.ItemZone("TotalSolid").ItemZone("Mass Gas");
  for (int k = 1; k <= kNumOxides; ++k) w.ItemZone("Sol-" + sp.OxideName(k));
  w.EndLine();

  for (int n = 1; n <= c.NumNodes; ++n) {
    w.ItemZone(PrintForm(n)).ItemZone(fixed(c.Temperature(n) - kKelvin)).ItemZone(fixed(c.Pressure(n)));
    for (int k = 1; k <= kNumOxides; ++k) w.ItemZone(fixed(c.LiqOxide(n, k)));
    w.ItemZone(fixed(c.PhaseMass(n, 1)));
    // Cumulative masses of 2, 5 and 5 in the first three slots give 2, 3 and 0.
    for (int j = 2; j <= kNumSlots; ++j) w.ItemZone(fixed(c.PhaseMass(n, j) - c.PhaseMass(n, j - 1)));
    w.ItemZone(fixed(c.PhaseMass(n, kNumSlots)));
    w.ItemZone(FormatNumber(Finite(c.MassGas(n)), "0.0000"));
    for (int k = 1; k <= kNumOxides; ++k) w.ItemZone(fixed(c.SolidOxide(n, k)));
    w.EndLine();
  }
  return w.Take();
}

void WriteSnapshot(const Model& m, const std::filesystem::path& folder, std::int32_t Iteration) {
  ReplaceFile(folder / SnapshotFileName(Iteration), SnapshotText(m));
}

}  // namespace zelvane
