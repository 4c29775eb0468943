/*
 * Packs the saved part of each listed array into one vector of reals and one of ints, and unpacks
 * it again. The vectors carry no names or sizes: a value is found only by its place in the
 * sequence. Take and Restore therefore both walk ForEachNodeArray, and both work out the rows from
 * first_, last_ and the array's present bounds. Take must come first, and the bounds must stay the
 * same until Restore.
 */
#include "state/column_snapshot.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "state/column.h"

namespace zelvane {

namespace {

// Calls one(array) for every per-node array of one dimension and two(array)
// for every per-node array of two dimensions (rows are nodes), in a fixed
// order. Col and Nodes are the const or non-const state.
template <class Col, class Nodes, class One, class Two>
void ForEachNodeArray(Col& c, Nodes& n, One&& one, Two&& two) {
  // A per-node array left out of these lists would keep its half-changed values after a Restore.
  // The order matters only in being the same for both walks.
  for (auto* a : {&c.BulkOxide, &c.LiqOxide, &c.SolidOxide, &c.PhaseMass, &c.GasCompMass, &c.TraceGas,
                  &c.PhaseComp, &c.TraceLiq, &c.TraceSolid, &c.TraceBulk, &n.Xstable})
    two(*a);
  two(n.PhaseList);
  for (auto* a : {&c.MassSolid,
                  &c.MassLiq,
                  &c.MassGas,
                  &c.Pressure,
                  &c.FLiq,
                  &c.SLiq,
                  &c.SSolid,
                  &c.SGas,
                  &c.STotal,
                  &c.LiqDensity,
                  &c.SolidDensity,
                  &c.RhoGas,
                  &c.LiqViscosity,
                  &c.LogFO2,
                  &c.CpBulk,
                  &c.VLiquid,
                  &c.VSolid,
                  &c.GridPoint,
                  &c.FluidizationRatio,
                  &c.dVCorrection,
                  &c.PendingThickness,
                  &c.Temperature})
    one(*a);
  one(n.PhaseCount);
}

// The rows of `a` within first..last: [r0, r1], empty when r0 > r1.
template <class A>
std::pair<int, int> Rows(const A& a, int first, int last) {
  // An array with rows but no columns holds no elements and is passed over here too.
  if (a.Empty()) return {1, 0};
  // Temperature may run from -100 to 200 and FLiq starts at 0; with first = 40 and last = 100 both
  // give rows 40 to 100.
  return {std::max(first, a.Lower(1)), std::min(last, a.Upper(1))};
}

template <class T>
std::vector<T>& Store(std::vector<double>& reals, std::vector<int>& ints) {
  if constexpr (std::is_same_v<T, double>)
    return reals;
  else
    return ints;
}

}  // namespace

void ColumnSnapshot::Take(const ColumnState& col, const NodeAssemblage& nodes, int firstNode) {
  first_ = std::max(1, firstNode);
  last_ = col.NumNodes;
  pileTop_ = col.PileTop;
  topNode_ = col.TopNode;
  reals_.clear();
  ints_.clear();
  auto one = [&](const auto& a) {
    using T = std::decay_t<decltype(a(0))>;
    const auto [r0, r1] = Rows(a, first_, last_);
    if (r0 > r1) return;
    // Data() points at the lower bound, not at index 1: for Temperature from -100, row 40 lies at
    // offset 140.
    const T* p = a.Data() + (r0 - a.Lower(1));
    auto& v = Store<T>(reals_, ints_);
    v.insert(v.end(), p, p + (r1 - r0 + 1));
  };
  auto two = [&](const auto& a) {
    using T = std::decay_t<decltype(a(0, 0))>;
    const auto [r0, r1] = Rows(a, first_, last_);
    if (r0 > r1) return;
    const std::size_t row = static_cast<std::size_t>(a.Extent(2));
    // The last index runs fastest, so the rows of neighbouring nodes lie side by side and one
    // block copy takes them all.
    const T* p = a.Data() + static_cast<std::size_t>(r0 - a.Lower(1)) * row;
    auto& v = Store<T>(reals_, ints_);
    v.insert(v.end(), p, p + static_cast<std::size_t>(r1 - r0 + 1) * row);
  };
  ForEachNodeArray(col, nodes, one, two);
}

void ColumnSnapshot::Restore(ColumnState& col, NodeAssemblage& nodes) const {
  col.PileTop = pileTop_;
  col.TopNode = topNode_;
  // Each vector has its own read position, since real and int arrays come mixed in the walk.
  std::size_t atReal = 0, atInt = 0;
  // Copies the next `count` stored values of type T to dst.
  auto put = [&](auto* dst, std::size_t count) {
    using T = std::remove_pointer_t<decltype(dst)>;
    if constexpr (std::is_same_v<T, double>) {
      std::copy_n(reals_.data() + atReal, count, dst);
      atReal += count;
    } else {
      std::copy_n(ints_.data() + atInt, count, dst);
      atInt += count;
    }
  };
  auto one = [&](auto& a) {
    const auto [r0, r1] = Rows(a, first_, last_);
    if (r0 > r1) return;
    put(a.Data() + (r0 - a.Lower(1)), static_cast<std::size_t>(r1 - r0 + 1));
  };
  auto two = [&](auto& a) {
    const auto [r0, r1] = Rows(a, first_, last_);
    if (r0 > r1) return;
    const std::size_t row = static_cast<std::size_t>(a.Extent(2));
    put(a.Data() + static_cast<std::size_t>(r0 - a.Lower(1)) * row,
        static_cast<std::size_t>(r1 - r0 + 1) * row);
  };
  ForEachNodeArray(col, nodes, one, two);
}

}  // namespace zelvane
