// The column's inventory per unit area, for its budget (state/column_budget.h).
#pragma once

#include "state/column_budget.h"

namespace zelvane {

struct ColumnState;
struct Model;

// The inventory of nodes 1..NumNodes per unit area. Node n, dz thick
// (NodeSpacing times the node's PendingThickness), holds its solids, liquid and gas in the proportions of
// MassSolid, MassLiq and MassGas (any frame: the masses need not add up to 100 g), at their densities (a
// density at or below 0.0001 counts as 1.0, as in the bulk update): the node's volume V = sum of M / rho
// (J/bar, ten cm3 per J/bar) fills dz, so each gram of its masses stands for dz / (10 V) g/cm2. The oxides
// come from SolidOxide, LiqOxide and the gas booked as oxides (GasAsOxides), the trace elements from
// TraceSolid, TraceLiq and TraceGas, the entropy from SSolid, SLiq and SGas. Reads the column only, so it can
// be taken between any two steps of a pass.
ColumnInventory TakeInventory(const Model& m);

// The g/cm2 that one gram of node n's masses stands for: dz / (10 V), V the
// volume of its masses as above and dz its thickness (0 for a node of no
// volume).
double MassPerAreaPerGram(const ColumnState& c, int n);

// Node n's thickness over NodeSpacing: PendingThickness(n), 1 where unset.
double ThicknessFactor(const ColumnState& c, int n);

// A density as the inventory counts it: one at or below 0.0001 (unset)
// counts as 1.0.
inline double CountedDensity(double rho) { return rho <= 0.0001 ? 1.0 : rho; }

// The volume (J/bar) of node n's masses at their densities, a density at or
// below 0.0001 counting as 1.0; the second form with its liquid at density
// `liquidDensity`.
double NodeVolume(const ColumnState& c, int n);
double NodeVolume(const ColumnState& c, int n, double liquidDensity);

// Adds a parcel of one phase to `inv`: `mass` g/cm2 of composition
// oxide(k) (wt%, k = 1..15), trace elements trace(e) (ppm, e = 1..40) and
// entropy S (J/K per g).
template <class Oxide, class Trace>
void AddParcel(ColumnInventory& inv, double mass, Oxide oxide, Trace trace, double S) {
  inv.mass += mass;
  for (int k = 1; k <= kNumOxides; ++k) inv.oxide[static_cast<std::size_t>(k)] += mass * oxide(k) / 100.0;
  for (int e = 1; e <= kNumTrace; ++e) inv.trace[static_cast<std::size_t>(e)] += mass * trace(e);
  inv.entropy += mass * S;
}

}  // namespace zelvane
