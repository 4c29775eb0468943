#include "transport/settling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"

namespace zelvane {

namespace {

// A mixed composition whose oxides do not add up to 100: the settling ends
// through its handler with no run-time error pending.
struct MassBalanceFailure {};

// The 15 oxides of a mixed composition must add up to 100 within 0.01.
void CheckOxideSum(const Array2<double>& oxide, int n) {
  double sum = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) sum += oxide(n, k);
  if (!(std::fabs(sum - 100.0) <= 0.01)) throw MassBalanceFailure{};
}

// The quantities per gram that travel with a node's solids (oxides, trace
// elements, entropy, composition indices) and with its liquid (oxides,
// trace elements, entropy).
constexpr int kSolidSums = kNumOxides + kNumTrace + 1 + kNumCompIndex;
constexpr int kLiquidSums = kNumOxides + kNumTrace + 1;

// What a node holds per unit area while crystals and liquid are exchanged:
// the volume (in the units of MassPerAreaPerGram over a density) and mass of
// its solids, liquid and gas, each quantity per gram as its mass-weighted
// sum, and the booked phase slots (g per unit area).
struct NodeSums {
  double vs = 0.0, vl = 0.0, vg = 0.0;
  double ms = 0.0, ml = 0.0, mg = 0.0;
  std::array<double, kSolidSums> xs{};
  std::array<double, kLiquidSums> xl{};
  std::array<double, kNumSlots + 1> slots{};
  double Volume() const { return vs + vl + vg; }
};

double SolidQuantity(const ColumnState& c, int i, int q) {
  if (q < kNumOxides) return c.SolidOxide(i, q + 1);
  q -= kNumOxides;
  if (q < kNumTrace) return c.TraceSolid(i, q + 1);
  q -= kNumTrace;
  if (q == 0) return c.SSolid(i);
  return c.PhaseComp(i, q);
}

double LiquidQuantity(const ColumnState& c, int i, int q) {
  if (q < kNumOxides) return c.LiqOxide(i, q + 1);
  q -= kNumOxides;
  if (q < kNumTrace) return c.TraceLiq(i, q + 1);
  return c.SLiq(i);
}

// Unset densities (at or below 0.0001) become 1.0, as the bulk update and
// the inventory count them.
void RepairDensities(ColumnState& c, int i) {
  if (c.RhoGas(i) <= 0.0001) c.RhoGas(i) = 1.0;
  if (c.SolidDensity(i) <= 0.0001) c.SolidDensity(i) = 1.0;
  if (c.LiqDensity(i) <= 0.0001) c.LiqDensity(i) = 1.0;
}

NodeSums Load(const ColumnState& c, int i) {
  NodeSums p;
  const double perGram = MassPerAreaPerGram(c, i);
  p.ms = perGram * c.MassSolid(i);
  p.ml = perGram * c.MassLiq(i);
  p.mg = c.MassGas(i) > 0.0 ? perGram * c.MassGas(i) : 0.0;
  p.vs = p.ms / c.SolidDensity(i);
  p.vl = p.ml / c.LiqDensity(i);
  p.vg = p.mg / c.RhoGas(i);
  for (int q = 0; q < kSolidSums; ++q) p.xs[static_cast<std::size_t>(q)] = p.ms * SolidQuantity(c, i, q);
  for (int q = 0; q < kLiquidSums; ++q) p.xl[static_cast<std::size_t>(q)] = p.ml * LiquidQuantity(c, i, q);
  for (int s = 1; s <= kNumSlots; ++s) p.slots[static_cast<std::size_t>(s)] = perGram * c.PhaseMass(i, s);
  return p;
}

// Writes node i back from its sums: fractions, densities, quantities per
// gram and the masses of its 100 g. The node keeps its volume, so its
// thickness and the matter it holds per unit area stay those of the sums.
void Store(ColumnState& c, int i, const NodeSums& p) {
  if (p.vs > 0.0 && p.ms > 0.0) {
    c.SolidDensity(i) = p.ms / p.vs;
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(i, k) = p.xs[static_cast<std::size_t>(k - 1)] / p.ms;
    for (int e = 1; e <= kNumTrace; ++e)
      c.TraceSolid(i, e) = p.xs[static_cast<std::size_t>(kNumOxides + e - 1)] / p.ms;
    c.SSolid(i) = p.xs[kNumOxides + kNumTrace] / p.ms;
    for (int j = 1; j <= kNumCompIndex; ++j)
      c.PhaseComp(i, j) = p.xs[static_cast<std::size_t>(kNumOxides + kNumTrace + j)] / p.ms;
  } else {
    c.SolidDensity(i) = 1.0;
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(i, k) = 0.0;
    for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(i, e) = 0.0;
    c.SSolid(i) = 0.0;
    for (int j = 1; j <= kNumCompIndex; ++j) c.PhaseComp(i, j) = 0.0;
  }
  if (p.vl > 0.0 && p.ml > 0.0) {
    c.LiqDensity(i) = p.ml / p.vl;
    for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(i, k) = p.xl[static_cast<std::size_t>(k - 1)] / p.ml;
    for (int e = 1; e <= kNumTrace; ++e)
      c.TraceLiq(i, e) = p.xl[static_cast<std::size_t>(kNumOxides + e - 1)] / p.ml;
    c.SLiq(i) = p.xl[kNumOxides + kNumTrace] / p.ml;
  }
  const double total = Div(p.ms + p.ml + p.mg, 100.0);
  const bool solid = p.vs > 0.0 && p.ms > 0.0;
  c.MassSolid(i) = solid ? p.ms / total : 0.0;
  c.MassLiq(i) = p.ml / total;
  if (c.MassGas(i) > 0.0) c.MassGas(i) = p.mg / total;
  for (int s = 1; s <= kNumSlots; ++s)
    c.PhaseMass(i, s) = solid ? p.slots[static_cast<std::size_t>(s)] / total : 0.0;
  c.FLiq(i) = Div(p.vl, p.Volume());
}

// Moves the crystal volume v from the source's sums `from` into node
// `to`'s, and the same volume of `to`'s liquid into the source: the
// crystals keep their quantities per gram, the liquid its own, both nodes
// their volumes. `share` gives the booked phase slots per gram of crystals.
void Exchange(NodeSums& from, NodeSums& to, double v, const std::array<double, kNumSlots + 1>& share) {
  const bool all = v >= from.vs;
  const double fs = all ? 1.0 : v / from.vs;
  const double ms = all ? from.ms : fs * from.ms;
  for (std::size_t q = 0; q < from.xs.size(); ++q) {
    const double x = all ? from.xs[q] : fs * from.xs[q];
    to.xs[q] += x;
    from.xs[q] = all ? 0.0 : from.xs[q] - x;
  }
  for (int s = 1; s <= kNumSlots; ++s) {
    const auto j = static_cast<std::size_t>(s);
    to.slots[j] += ms * share[j];
    from.slots[j] = all ? 0.0 : from.slots[j] * (1.0 - fs);
  }
  to.ms += ms;
  from.ms = all ? 0.0 : from.ms - ms;
  to.vs += v;
  from.vs = all ? 0.0 : from.vs - v;

  const double fl = v / to.vl;
  for (std::size_t q = 0; q < to.xl.size(); ++q) {
    const double x = fl * to.xl[q];
    from.xl[q] += x;
    to.xl[q] -= x;
  }
  const double ml = fl * to.ml;
  from.ml += ml;
  to.ml -= ml;
  from.vl += v;
  to.vl -= v;
}

// Liquid fraction below which a node gives no liquid for settled crystals.
constexpr double kLeastLiquid = 0.0099;

void Settle(Model& m, int Node, double FLiqAccum, int& TopNode) {
  ColumnState& c = m.col;
  NodeAssemblage& a = m.nodes;
  const int N = c.NumNodes;
  const double dz = c.NodeSpacing;
  const int S = Node;
  const int OldTop = TopNode;
  const double packing = 1.0 - FLiqAccum;

  // The receiving node K and its gas fraction.
  int K = TopNode;
  RepairDensities(c, K);
  auto gasFraction = [&](int n) {
    return c.MassGas(n) > 0.0 ? Div(c.MassGas(n) / c.RhoGas(n), NodeVolume(c, n)) : 0.0;
  };

  // The pile top. A node denser than a settled layer is full: the layer
  // starts in the node above.
  if (c.FLiq(K) - gasFraction(K) < FLiqAccum) {
    c.PileTop = K * dz;
    ++K;
    if (K == N) return;
    RepairDensities(c, K);
  } else {
    c.PileTop = Div(1.0 - c.FLiq(K), packing) * dz + (K - 1) * dz;
  }
  const double start = c.PileTop;

  // The crystals are those the source holds; a source in the pile, or one
  // without crystals, lays down nothing.
  if (S <= K) return;
  RepairDensities(c, S);
  NodeSums source = Load(c, S);
  if (!(source.vs > 0.0 && source.ms > 0.0)) return;
  std::array<double, kNumSlots + 1> share{};
  for (int s = 1; s <= kNumSlots; ++s)
    share[static_cast<std::size_t>(s)] = Div(c.PhaseMass(S, s), c.PhaseMass(S, kNumSlots));
  const double liquidBefore = source.ml;

  // The crystals sink onto the pile: each node from K up takes them until
  // its solids fill the settled share of its volume (or its liquid reaches
  // the least fraction), and gives the same volume of its liquid up to the
  // source. What finds no room stays in the source.
  int TopNew = S;
  for (int i = K; i < S && source.vs > 0.0; ++i) {
    RepairDensities(c, i);
    NodeSums node = Load(c, i);
    const double V = node.Volume();
    const double room = std::min({packing * V - node.vs, node.vl - kLeastLiquid * V, source.vs});
    if (!(room > 0.0)) continue;
    Exchange(source, node, room, share);
    Store(c, i, node);
    CheckOxideSum(c.SolidOxide, i);
    c.CpBulk(i) = c.CpBulk(S);
    TopNew = i;
  }
  if (source.vs > 0.0) TopNew = S;
  if (source.ml != liquidBefore) {
    Store(c, S, source);
    CheckOxideSum(c.LiqOxide, S);
  }

  // The new pile top: the solids of its node, packed at the accumulation
  // fraction, fill that share of the node.
  const double fill = std::min(1.0, Div(1.0 - c.FLiq(TopNew), packing));
  c.PileTop = std::max(start, (TopNew - 1) * dz + fill * dz);
  const double h = c.PileTop - start;
  TopNode = TopNew;

  // The new pile-top node starts from the assemblage of the node below.
  const int from = TopNode > 1 ? TopNode - 1 : N;
  for (int j = 1; j <= kSolutionSize; ++j) a.Xstable(TopNode, j) = a.Xstable(from, j);
  a.PhaseCount(TopNode) = a.PhaseCount(from);
  for (int j = 1; j <= kMaxAssemblage; ++j) a.PhaseList(TopNode, j) = a.PhaseList(from, j);

  UpdateBulk(m, OldTop, Node);
  MainFormFields& form = m.fields.MainForm;
  form.lblPileTop = FormatNumber(c.PileTop / 100.0, "fixed");
  form.lblTopNode = std::to_string(TopNode);
  form.lblLastAddition += "/" + FormatNumber(h, "fixed");
  m.host().RefreshRunLabels();
  m.sink.Notice("  Crystal settling completed.");
}

}  // namespace

void SinkCrystals(Model& m, int from, int to) {
  ColumnState& c = m.col;
  RepairDensities(c, from);
  RepairDensities(c, to);
  NodeSums crystals = Load(c, from);
  if (!(crystals.vs > 0.0 && crystals.ms > 0.0)) return;
  NodeSums node = Load(c, to);
  const double v = std::min(crystals.vs, node.vl - kLeastLiquid * node.Volume());
  if (!(v > 0.0)) return;
  std::array<double, kNumSlots + 1> share{};
  if (c.PhaseMass(from, kNumSlots) > 0.0)
    for (int s = 1; s <= kNumSlots; ++s)
      share[static_cast<std::size_t>(s)] = c.PhaseMass(from, s) / c.PhaseMass(from, kNumSlots);
  Exchange(crystals, node, v, share);
  Store(c, from, crystals);
  Store(c, to, node);
}

void MakeCumulate(Model& m, int Node, double FLiqAccum, int& TopNode) {
  if (TopNode == m.col.NumNodes) return;
  const int entryTop = TopNode;
  m.pileTopSnapshot.Take(m.col, m.nodes, std::min(TopNode, Node));
  auto restore = [&] {
    m.pileTopSnapshot.Restore(m.col, m.nodes);
    TopNode = entryTop;
  };
  try {
    Settle(m, Node, FLiqAccum, TopNode);
  } catch (const MassBalanceFailure&) {
    restore();
    m.sink.ErrorReport(" error in subroutine MakeCumulate.", false);
  } catch (const std::exception& e) {
    restore();
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(SubroutineError(e, "MakeCumulate"), false);
  }
}

}  // namespace zelvane
