#include "transport/regrid.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "driver/view_node.h"
#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/settling.h"

namespace zelvane {

namespace {

// Mass-weighted mean over the shares of one new node, with the weights of
// one phase (solid, liquid or gas) and their sum.
struct WeightedMean {
  const std::vector<NodeShare>& sh;
  double NodeShare::*weight;
  double total;
  double operator()(const Array1<double>& X) const {
    double v = 0.0;
    for (const NodeShare& s : sh) v += s.*weight * X(s.n);
    return Div(v, total);
  }
  double operator()(const Array2<double>& X, int k) const {
    double v = 0.0;
    for (const NodeShare& s : sh) v += s.*weight * X(s.n, k);
    return Div(v, total);
  }
};

// The true overlap (cm) of new node i with every source node it covers, in
// `out`; returns their sum.
double TrueOverlaps(const std::vector<double>& B, int N, int i, double dzp, int& first,
                    std::vector<NodeShare>& out) {
  out.clear();
  const double lo = (i - 1) * dzp, hi = i * dzp;
  while (first < N && B[static_cast<std::size_t>(first + 1)] <= lo) ++first;
  double total = 0.0;
  for (int n = first; n <= N; ++n) {
    const double b = B[static_cast<std::size_t>(n)], e = B[static_cast<std::size_t>(n + 1)];
    if (n > first && b >= hi) break;
    const double ov = std::min(hi, e) - std::max(lo, b);
    if (ov <= 0.0) continue;
    out.push_back({n, ov, 0.0, 0.0, 0.0});
    total += ov;
  }
  return total;
}

void Normalise(double total, std::vector<NodeShare>& out) {
  if (!(total > 0.0)) ThrowSysError(SysErrorKind::DivisionByZero);
  for (NodeShare& s : out) s.w /= total;
}

// Shares of new node i (of thickness dzp) in the stretched old nodes whose
// bottoms are B(1..N+1). Where it overlaps only old nodes i - 1, i and
// i + 1, the weights below and above old node i, and the rest to node i.
void Overlaps(const std::vector<double>& B, int N, int i, double dzp, int& first,
              std::vector<NodeShare>& out) {
  const double total = TrueOverlaps(B, N, i, dzp, first, out);
  const double lo = (i - 1) * dzp, hi = i * dzp;
  const double tiny = 1e-12 * dzp;
  bool nearOnly = true;
  for (const NodeShare& s : out)
    if (s.w > tiny && (s.n < i - 1 || s.n > i + 1)) nearOnly = false;

  const double Bi = B[static_cast<std::size_t>(i)], Ei = B[static_cast<std::size_t>(i + 1)];
  const double wlo = std::max(0.0, (Bi - lo) / dzp);
  const double whi = std::max(0.0, (hi - Ei) / dzp);
  const double wi = 1.0 - wlo - whi;
  if (nearOnly && wlo <= 1.0 && whi <= 1.0 && wi >= 0.0 && wi <= 1.0) {
    out.clear();
    const int nlo = i > 1 ? i - 1 : 1, nhi = i < N ? i + 1 : N;
    const std::pair<int, double> parts[] = {{nlo, wlo}, {i, wi}, {nhi, whi}};
    for (const auto& [n, w] : parts) {
      auto it = std::find_if(out.begin(), out.end(), [n = n](const NodeShare& s) { return s.n == n; });
      if (it == out.end()) {
        out.push_back({n, w, 0.0, 0.0, 0.0});
      } else {
        it->w += w;
      }
    }
    return;
  }
  Normalise(total, out);
}

// Visits every field of a node source with the column's field of the same
// name: visit(source's, column's).
template <class Visit>
void ForEachField(NodeSource& s, const ColumnState& c, Visit visit) {
  visit(s.SSolid, c.SSolid);
  visit(s.SolidDensity, c.SolidDensity);
  visit(s.MassSolid, c.MassSolid);
  visit(s.RhoGas, c.RhoGas);
  visit(s.MassGas, c.MassGas);
  visit(s.SGas, c.SGas);
  visit(s.Temperature, c.Temperature);
  visit(s.Pressure, c.Pressure);
  visit(s.SLiq, c.SLiq);
  visit(s.MassLiq, c.MassLiq);
  visit(s.LiqDensity, c.LiqDensity);
  visit(s.FLiq, c.FLiq);
  visit(s.LiqViscosity, c.LiqViscosity);
  visit(s.LogFO2, c.LogFO2);
  visit(s.LiqOxide, c.LiqOxide);
  visit(s.SolidOxide, c.SolidOxide);
  visit(s.TraceLiq, c.TraceLiq);
  visit(s.TraceGas, c.TraceGas);
  visit(s.TraceSolid, c.TraceSolid);
  visit(s.PhaseMass, c.PhaseMass);
  visit(s.GasCompMass, c.GasCompMass);
}

}  // namespace

NodeSource::NodeSource(const ColumnState& c) {
  ForEachField(*this, c, [](auto& a, const auto& from) { a = from; });
}

NodeSource::NodeSource(const ColumnState& c, int count) {
  const auto nodes = Bounds(1, count);
  ForEachField(*this, c, [&](auto& a, const auto& from) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Array1<double>>) {
      a.Resize(nodes);
    } else {
      a.Resize(nodes, Bounds(from.Lower(2), from.Upper(2)));
    }
  });
}

void NodeSource::CopyNode(const ColumnState& c, int from, int to) {
  ForEachField(*this, c, [&](auto& a, const auto& x) {
    if constexpr (std::is_same_v<std::decay_t<decltype(a)>, Array1<double>>) {
      a(to) = x(from);
    } else {
      for (int k = a.Lower(2); k <= a.Upper(2); ++k) a(to, k) = x(from, k);
    }
  });
}

void OverlapShares(const std::vector<double>& B, int count, int i, double dzp, int& first,
                   std::vector<NodeShare>& out) {
  Normalise(TrueOverlaps(B, count, i, dzp, first, out), out);
}

bool RemapNode(ColumnState& c, const NodeSource& o, std::vector<NodeShare>& sh, int i) {
  const int nGas = c.GasCompMass.Upper(2);
  double sumS = 0.0, sumF = 0.0, sumG = 0.0, Ws = 0.0, Wl = 0.0, Wg = 0.0;
  for (NodeShare& s : sh) {
    const int n = s.n;
    // The volume fractions of the node's masses at their densities: any
    // gas counts with its volume (taken as solid, a trace of gas became ten
    // times its mass of crystals), and a node without liquid holds none.
    const double vg = o.MassGas(n) > 0.0 ? Div(o.MassGas(n), o.RhoGas(n)) : 0.0;
    const double vl = o.MassLiq(n) > 0.0 ? Div(o.MassLiq(n), o.LiqDensity(n)) : 0.0;
    const double V = vg + vl + (o.MassSolid(n) > 0.0 ? Div(o.MassSolid(n), o.SolidDensity(n)) : 0.0);
    if (!(V > 0.0)) ThrowSysError(SysErrorKind::DivisionByZero);  // a node of no volume
    s.G = vg > 0.0 ? Div(vg, V) : 0.0;
    s.F = vl > 0.0 ? Div(vl, V) : 0.0;
    // A node without solids lends none, not the rounding of 1 - F - G
    // (a phantom of 1e-16 of its volume brought its stale solid oxides).
    s.S = o.MassSolid(n) > 0.0 ? 1.0 - s.F - s.G : 0.0;
    sumS += s.w * s.S;
    sumF += s.w * s.F;
    sumG += s.w * s.G;
    s.ws = s.w * s.S * o.SolidDensity(n);
    s.wl = s.w * s.F * o.LiqDensity(n);
    s.wg = s.w * s.G * o.RhoGas(n);
    Ws += s.ws;
    Wl += s.wl;
    Wg += s.wg;
  }
  auto plain = [&](const Array1<double>& X) {
    double v = 0.0;
    for (const NodeShare& s : sh) v += s.w * X(s.n);
    return v;
  };
  const WeightedMean solid{sh, &NodeShare::ws, Ws};
  const WeightedMean liquid{sh, &NodeShare::wl, Wl};
  const WeightedMean gas{sh, &NodeShare::wg, Wg};

  c.Temperature(i) = Finite(plain(o.Temperature));
  c.Pressure(i) = Finite(plain(o.Pressure));

  // The new node holds the overlapped solids, liquid and gas as they
  // were: Ws, Wl, Wg per unit volume, so its masses are in that ratio.
  const double W = Ws + Wl + Wg;
  bool solidGone = false;
  if (Ws > 0.0) {
    c.SolidDensity(i) = Div(Ws, sumS);
    c.SSolid(i) = solid(o.SSolid);
    c.MassSolid(i) = Div(100.0 * Ws, W);
    // Crystals below 0.0001 g of the node's 100 g melt into its liquid
    // once that is known (below).
    solidGone = c.MassSolid(i) < 0.0001;
    // The oxides as they are, however small: a mean of the overlapped
    // compositions holds the same matter, and a negative oxide (a sulfide's
    // iron gives up its oxygen as a negative Fe2O3) is part of it.
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(i, k) = solid(o.SolidOxide, k);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(i, e) = solid(o.TraceSolid, e);
    for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(i, s) = solid(o.PhaseMass, s);
  } else {
    c.MassSolid(i) = 0.0;
    solidGone = true;
  }

  // The liquid; a node that overlaps none holds none, and its liquid's
  // values stay as they were, as the solids' do.
  c.FLiq(i) = Finite(plain(o.FLiq));
  c.MassLiq(i) = Div(100.0 * Wl, W);
  c.LiqViscosity(i) = Finite(plain(o.LiqViscosity));
  c.LogFO2(i) = Finite(plain(o.LogFO2));
  if (Wl > 0.0) {
    c.LiqDensity(i) = Div(Wl, sumF);
    c.SLiq(i) = liquid(o.SLiq);
    for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(i, k) = liquid(o.LiqOxide, k);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceLiq(i, e) = liquid(o.TraceLiq, e);
  }
  // The small crystals melt into the liquid with their matter, entropy and
  // volume; a liquid, however little, keeps its own mass.
  if (solidGone && c.MassSolid(i) > 0.0) MeltSolids(c, i);

  // The overlapped gas, however little (the gas pass carries a node's last
  // trace of gas on up).
  if (Wg > 0.0) {
    c.RhoGas(i) = Div(Wg, sumG);
    c.MassGas(i) = Div(100.0 * Wg, W);
    c.SGas(i) = gas(o.SGas);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceGas(i, e) = gas(o.TraceGas, e);
    double total = 0.0;
    for (int j = 1; j <= nGas; ++j) {
      c.GasCompMass(i, j) = gas(o.GasCompMass, j);
      total += c.GasCompMass(i, j);
    }
    // Every species kept, however little of it there is (the books count
    // the gas from its species).
    if (total > 0.0)
      for (int j = 1; j <= nGas; ++j) c.GasCompMass(i, j) = c.GasCompMass(i, j) * 100.0 / total;
  } else {
    c.MassGas(i) = 0.0;
  }
  return solidGone;
}

void AdjustNodes(Model& m, Array1<double>& dVCorrection, int& TopNode) {
  ColumnState& c = m.col;
  try {
    const int N = c.NumNodes;
    const bool compaction = m.fields.MainForm.optionCompact;

    // 1. The stretched nodes and the new column length.
    const double dz = Div(c.ColumnLength, N);
    std::vector<double> B(static_cast<std::size_t>(N) + 2, 0.0);
    c.ColumnLength = 0.0;
    for (int i = 1; i <= N; ++i) {
      if (dVCorrection(i) == 0.0) dVCorrection(i) = 1.0;
      if (i == TopNode && compaction) {
        double t = (c.PileTop - (i - 1) * dz) / dz;
        if (t > 1.0) t = 1.0;
        if (t < 0.0) t = 0.0;
        c.PileTop = c.ColumnLength + t * dz * dVCorrection(i);
      }
      B[static_cast<std::size_t>(i)] = c.ColumnLength;
      c.ColumnLength = c.ColumnLength + dz * dVCorrection(i);
    }
    B[static_cast<std::size_t>(N) + 1] = c.ColumnLength;

    // 2, 3. The new node thickness and the labels.
    m.host().RedrawGraphs();
    c.NodeSpacing = c.ColumnLength / N;
    const double dzp = c.NodeSpacing;
    m.fields.MainForm.lblPileTop = FormatNumber(c.PileTop / 100, "fixed");
    m.fields.MainForm.lblTopNode = std::to_string(TopNode);
    m.fields.MainForm.lblLength = FormatNumber(c.ColumnLength / 100, "fixed");
    m.host().SetLengthLabel(m.fields.MainForm.lblLength);
    m.host().RefreshRunLabels();
    m.host().Yield();

    // 4. Unset gas and solid densities, then the old state.
    for (int i = 1; i <= N; ++i) {
      if (c.RhoGas(i) == 0.0) c.RhoGas(i) = 1.0;
      if (c.SolidDensity(i) == 0.0) c.SolidDensity(i) = 1.0;
    }
    const NodeSource o(c);

    // 5. Every new node from the old nodes it overlaps.
    std::vector<NodeShare> sh;
    sh.reserve(static_cast<std::size_t>(N) + 3);
    int first = 1;
    for (int i = 1; i <= N; ++i) {
      Overlaps(B, N, i, dzp, first, sh);
      if (RemapNode(c, o, sh, i) && i == TopNode && i > 1) TopNode = TopNode - 1;
      UpdateBulk(m, i, i);
      m.host().RedrawGraphs();
      UpdateViewNode(m);
    }
    // The new nodes are NodeSpacing thick: no change of thickness is
    // pending any more.
    for (int i = 1; i <= N; ++i) c.PendingThickness(i) = 1.0;

    // 6. No crystals above the pile under compaction with settling: those
    //    the node above it took from the stretched pile join the pile-top
    //    node, for as much of its liquid.
    if (TopNode < N && m.fields.MiscForm.optionBottomAccum && compaction) {
      const int t = TopNode + 1;
      SinkCrystals(m, t, TopNode);
      UpdateBulk(m, TopNode, t);
      m.host().RedrawGraphs();
      UpdateViewNode(m);
    }
  } catch (const std::exception& e) {
    m.sink.ErrorReport(SubroutineError(e, "AdjustNodes"), false);
  }
}

}  // namespace zelvane
