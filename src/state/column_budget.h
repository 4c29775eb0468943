// The column's budget per unit area: what it holds, and what entered at its
// bottom and left at its top.
#pragma once

#include <array>

#include "state/limits.h"

namespace zelvane {

// An amount of matter and heat per unit area of the column: the mass of
// each oxide (g/cm2; index 1..15), of each trace element (ppm x g/cm2, that
// is ug/cm2; index 1..40), the whole mass (g/cm2) and the entropy (J/K per
// cm2). Index 0 of the arrays is unused.
struct ColumnInventory {
  std::array<double, kNumOxides + 1> oxide{};
  std::array<double, kNumTrace + 1> trace{};
  double mass = 0.0;
  double entropy = 0.0;

  ColumnInventory& operator+=(const ColumnInventory& o);
  ColumnInventory& operator-=(const ColumnInventory& o);
};
ColumnInventory operator+(ColumnInventory a, const ColumnInventory& b);
ColumnInventory operator-(ColumnInventory a, const ColumnInventory& b);

// What one step moved across the ends of the column.
struct BoundaryFlows {
  ColumnInventory entered;  // at the bottom (infiltrant) or into the column (growth)
  ColumnInventory left;     // at the top (liquid out of the top, vented gas)
};

// The records of the steps that move matter across the ends, summed since
// the last Clear (the run clears them at the start of every pass). Every
// other step of a pass keeps the column's inventory as it is.
struct ColumnBudget {
  BoundaryFlows advection;  // infiltrant in; liquid and gas out of the top
  BoundaryFlows drip;       // the dripping node's gas, out of the top
  BoundaryFlows growth;     // fresh magma put into the growing column

  void Clear() { *this = ColumnBudget{}; }
  // The sums over the steps.
  ColumnInventory Entered() const;
  ColumnInventory Left() const;
};

}  // namespace zelvane
