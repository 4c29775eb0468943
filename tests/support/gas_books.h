// The books of a column's gas: what each gas species and each trace element
// of the gas amounts to over the column per unit area, and the range of the
// gas end-members its nodes hold.
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "state/column.h"
#include "state/limits.h"
#include "transport/column_budget.h"

namespace zelvane::testing {

// Over the gas-bearing nodes: species[j] the mass of gas species j (g/cm2),
// trace[e] the inventory of trace element e in the gas (g/cm2 x ppm), each
// node's gas weighing with its mass per unit area (MassGas x
// MassPerAreaPerGram, its pending thickness included). Index 0 unused.
struct GasInventory {
  std::vector<double> species, trace;
};

inline GasInventory TakeGasInventory(const ColumnState& c) {
  const int G = c.GasCompMass.Upper(2);
  GasInventory g{std::vector<double>(static_cast<std::size_t>(G) + 1, 0.0),
                 std::vector<double>(kNumTrace + 1, 0.0)};
  for (int i = 1; i <= c.NumNodes; ++i) {
    if (!(c.MassGas(i) > 0.0)) continue;
    const double w = c.MassGas(i) * MassPerAreaPerGram(c, i);
    for (int j = 1; j <= G; ++j) g.species[static_cast<std::size_t>(j)] += w * c.GasCompMass(i, j) / 100.0;
    for (int e = 1; e <= kNumTrace; ++e) g.trace[static_cast<std::size_t>(e)] += w * c.TraceGas(i, e);
  }
  return g;
}

// The largest change from `before` to `after` of any species' mass or trace
// element's inventory, as a share of its own amount before; an amount of 0
// counts its change as a share of the gas's whole mass before.
inline double LargestGasMiss(const GasInventory& before, const GasInventory& after) {
  double gas = 0.0;
  for (double s : before.species) gas += s;
  double worst = 0.0;
  const auto add = [&](const std::vector<double>& b, const std::vector<double>& a) {
    for (std::size_t q = 1; q < b.size(); ++q)
      worst = std::max(worst, std::abs(a[q] - b[q]) / (b[q] != 0.0 ? std::abs(b[q]) : gas));
  };
  add(before.species, after.species);
  add(before.trace, after.trace);
  return worst;
}

// The lowest and highest gas end-member (wt% of the gas) of the gas-bearing
// nodes.
struct GasEndMemberRange {
  double lowest = std::numeric_limits<double>::infinity();
  double highest = -std::numeric_limits<double>::infinity();
};

inline GasEndMemberRange GasEndMembers(const ColumnState& c) {
  GasEndMemberRange r;
  for (int i = 1; i <= c.NumNodes; ++i) {
    if (!(c.MassGas(i) > 0.0)) continue;
    for (int j = 1; j <= c.GasCompMass.Upper(2); ++j) {
      r.lowest = std::min(r.lowest, c.GasCompMass(i, j));
      r.highest = std::max(r.highest, c.GasCompMass(i, j));
    }
  }
  return r;
}

}  // namespace zelvane::testing
