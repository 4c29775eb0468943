/*
 * Converts the column's node masses into amounts per unit area, so that they can be summed over
 * nodes and set against booked flows. TakeInventory scales each node through MassPerAreaPerGram,
 * which rests on NodeVolume and ThicknessFactor, and hands its solids, liquid and gas to AddParcel
 * as separate parcels. The operators add and subtract such sums field by field, and Entered and
 * Left use them to total advection, drip and growth.
 */
#include "transport/column_budget.h"

#include "state/model.h"
#include "transport/bulk_properties.h"

namespace zelvane {

ColumnInventory& ColumnInventory::operator+=(const ColumnInventory& o) {
  for (std::size_t k = 0; k < oxide.size(); ++k) oxide[k] += o.oxide[k];
  for (std::size_t e = 0; e < trace.size(); ++e) trace[e] += o.trace[e];
  mass += o.mass;
  entropy += o.entropy;
  return *this;
}

ColumnInventory& ColumnInventory::operator-=(const ColumnInventory& o) {
  for (std::size_t k = 0; k < oxide.size(); ++k) oxide[k] -= o.oxide[k];
  for (std::size_t e = 0; e < trace.size(); ++e) trace[e] -= o.trace[e];
  mass -= o.mass;
  entropy -= o.entropy;
  return *this;
}

ColumnInventory operator+(ColumnInventory a, const ColumnInventory& b) { return a += b; }
ColumnInventory operator-(ColumnInventory a, const ColumnInventory& b) { return a -= b; }

ColumnInventory ColumnBudget::Entered() const { return advection.entered + drip.entered + growth.entered; }
ColumnInventory ColumnBudget::Left() const { return advection.left + drip.left + growth.left; }

double ThicknessFactor(const ColumnState& c, int n) {
  const double f = c.PendingThickness(n);
  return f == 0.0 ? 1.0 : f;
}

double NodeVolume(const ColumnState& c, int n, double liquidDensity) {
  // A negative gas mass counts as none here, matching the clamp in TakeInventory; solid and liquid
  // masses enter as they stand.
  const double Mg = c.MassGas(n) > 0.0 ? c.MassGas(n) : 0.0;
  return c.MassSolid(n) / CountedDensity(c.SolidDensity(n)) + c.MassLiq(n) / CountedDensity(liquidDensity) +
         Mg / CountedDensity(c.RhoGas(n));
}

double NodeVolume(const ColumnState& c, int n) { return NodeVolume(c, n, c.LiqDensity(n)); }

// With 100 g of liquid at density 25, a spacing of 100 cm and factor 1, V is 4 and each gram
// stands for 100 / 40 = 2.5 g/cm2, the node for 250.
double MassPerAreaPerGram(const ColumnState& c, int n) {
  const double V = NodeVolume(c, n);
  return V > 0.0 ? c.NodeSpacing * ThicknessFactor(c, n) / (10.0 * V) : 0.0;
}

ColumnInventory TakeInventory(const Model& m) {
  const ColumnState& c = m.col;
  ColumnInventory inv;
  for (int n = 1; n <= c.NumNodes; ++n) {
    const double Ms = c.MassSolid(n), Ml = c.MassLiq(n), Mg = c.MassGas(n) > 0.0 ? c.MassGas(n) : 0.0;
    const double perGram = MassPerAreaPerGram(c, n);
    // A node without volume has no scale and adds nothing.
    if (perGram == 0.0) continue;
    AddParcel(
        inv, perGram * Ms, [&](int k) { return c.SolidOxide(n, k); },
        [&](int e) { return c.TraceSolid(n, e); }, c.SSolid(n));
    AddParcel(
        inv, perGram * Ml, [&](int k) { return c.LiqOxide(n, k); }, [&](int e) { return c.TraceLiq(n, e); },
        c.SLiq(n));
    if (Mg > 0.0) {
      const OxideWeights gas = GasAsOxides(m.ws, c, n);
      AddParcel(
          inv, perGram * Mg, [&](int k) { return gas[static_cast<std::size_t>(k)]; },
          [&](int e) { return c.TraceGas(n, e); }, c.SGas(n));
    }
  }
  return inv;
}

}  // namespace zelvane
