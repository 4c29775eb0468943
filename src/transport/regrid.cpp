#include "transport/regrid.h"

#include <algorithm>
#include <string>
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

// The old state of every node, saved before the first new node is written.
struct OldNodes {
  explicit OldNodes(const ColumnState& c)
      : SSolid(c.SSolid),
        SolidDensity(c.SolidDensity),
        MassSolid(c.MassSolid),
        RhoGas(c.RhoGas),
        MassGas(c.MassGas),
        SGas(c.SGas),
        Temperature(c.Temperature),
        Pressure(c.Pressure),
        SLiq(c.SLiq),
        MassLiq(c.MassLiq),
        LiqDensity(c.LiqDensity),
        FLiq(c.FLiq),
        LiqViscosity(c.LiqViscosity),
        LogFO2(c.LogFO2),
        LiqOxide(c.LiqOxide),
        SolidOxide(c.SolidOxide),
        TraceLiq(c.TraceLiq),
        TraceGas(c.TraceGas),
        TraceSolid(c.TraceSolid),
        PhaseMass(c.PhaseMass),
        GasCompMass(c.GasCompMass) {}
  Array1<double> SSolid, SolidDensity, MassSolid, RhoGas, MassGas, SGas, Temperature, Pressure, SLiq, MassLiq,
      LiqDensity, FLiq, LiqViscosity, LogFO2;
  Array2<double> LiqOxide, SolidOxide, TraceLiq, TraceGas, TraceSolid, PhaseMass, GasCompMass;
};

// One old node that a new node overlaps, with its weight and phase fractions.
struct Share {
  int n = 0;
  double w = 0.0;
  double F = 0.0, S = 0.0, G = 0.0;
  // Mass weights of the share's solid, liquid and gas: w x fraction x density.
  double ws = 0.0, wl = 0.0, wg = 0.0;
};

// Mass-weighted mean over the shares of one new node, with the weights of
// one phase (solid, liquid or gas) and their sum.
struct WeightedMean {
  const std::vector<Share>& sh;
  double Share::*weight;
  double total;
  double operator()(const Array1<double>& X) const {
    double v = 0.0;
    for (const Share& s : sh) v += s.*weight * X(s.n);
    return Div(v, total);
  }
  double operator()(const Array2<double>& X, int k) const {
    double v = 0.0;
    for (const Share& s : sh) v += s.*weight * X(s.n, k);
    return Div(v, total);
  }
};

// Shares of new node i (of thickness dzp) in the stretched old nodes whose
// bottoms are B(1..N+1). `first` is the lowest old node that may overlap it;
// it only moves up from one new node to the next.
void Overlaps(const std::vector<double>& B, int N, int i, double dzp, int& first, std::vector<Share>& out) {
  out.clear();
  const double lo = (i - 1) * dzp, hi = i * dzp;

  // The true overlap with every old node.
  while (first < N && B[static_cast<std::size_t>(first + 1)] <= lo) ++first;
  double total = 0.0;
  bool nearOnly = true;
  const double tiny = 1e-12 * dzp;
  for (int n = first; n <= N; ++n) {
    const double b = B[static_cast<std::size_t>(n)], e = B[static_cast<std::size_t>(n + 1)];
    if (n > first && b >= hi) break;
    const double ov = std::min(hi, e) - std::max(lo, b);
    if (ov <= 0.0) continue;
    if (ov > tiny && (n < i - 1 || n > i + 1)) nearOnly = false;
    out.push_back({n, ov, 0.0, 0.0, 0.0});
    total += ov;
  }

  // Nodes i - 1, i, i + 1 alone: the weights below and above old node i,
  // and the rest to node i.
  const double Bi = B[static_cast<std::size_t>(i)], Ei = B[static_cast<std::size_t>(i + 1)];
  const double wlo = std::max(0.0, (Bi - lo) / dzp);
  const double whi = std::max(0.0, (hi - Ei) / dzp);
  const double wi = 1.0 - wlo - whi;
  if (nearOnly && wlo <= 1.0 && whi <= 1.0 && wi >= 0.0 && wi <= 1.0) {
    out.clear();
    const int nlo = i > 1 ? i - 1 : 1, nhi = i < N ? i + 1 : N;
    const std::pair<int, double> parts[] = {{nlo, wlo}, {i, wi}, {nhi, whi}};
    for (const auto& [n, w] : parts) {
      auto it = std::find_if(out.begin(), out.end(), [n = n](const Share& s) { return s.n == n; });
      if (it == out.end()) {
        out.push_back({n, w, 0.0, 0.0, 0.0});
      } else {
        it->w += w;
      }
    }
    return;
  }
  if (!(total > 0.0)) ThrowSysError(SysErrorKind::DivisionByZero);
  for (Share& s : out) s.w /= total;
}

}  // namespace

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
    const OldNodes o(c);
    const int nGas = c.GasCompMass.Upper(2);

    // 5. Every new node from the old nodes it overlaps.
    std::vector<Share> sh;
    sh.reserve(static_cast<std::size_t>(N) + 3);
    int first = 1;
    for (int i = 1; i <= N; ++i) {
      Overlaps(B, N, i, dzp, first, sh);
      double sumS = 0.0, sumF = 0.0, sumG = 0.0, Ws = 0.0, Wl = 0.0, Wg = 0.0;
      for (Share& s : sh) {
        const int n = s.n;
        s.G = 0.0;
        if (o.MassGas(n) > 1e-6) {
          const double V = Div(o.MassGas(n), o.RhoGas(n)) + Div(o.MassSolid(n), o.SolidDensity(n)) +
                           Div(o.MassLiq(n), o.LiqDensity(n));
          s.G = Div(o.MassGas(n) / o.RhoGas(n), V);
        }
        s.F = o.FLiq(n);
        s.S = 1.0 - s.F - s.G;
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
        for (const Share& s : sh) v += s.w * X(s.n);
        return v;
      };
      const WeightedMean solid{sh, &Share::ws, Ws};
      const WeightedMean liquid{sh, &Share::wl, Wl};
      const WeightedMean gas{sh, &Share::wg, Wg};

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
        if (c.MassSolid(i) < 0.0001) {
          c.MassSolid(i) = 0.0;
          solidGone = true;
        }
        for (int k = 1; k <= kNumOxides; ++k) {
          const double v = solid(o.SolidOxide, k);
          c.SolidOxide(i, k) = v < 1e-7 ? 0.0 : v;
        }
        for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(i, e) = solid(o.TraceSolid, e);
        for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(i, s) = solid(o.PhaseMass, s);
      } else {
        c.MassSolid(i) = 0.0;
        solidGone = true;
      }
      if (solidGone && i == TopNode && i > 1) TopNode = TopNode - 1;

      c.FLiq(i) = Finite(plain(o.FLiq));
      c.LiqDensity(i) = Div(Wl, sumF);
      c.SLiq(i) = liquid(o.SLiq);
      c.MassLiq(i) = Div(100.0 * Wl, W);
      if (c.MassLiq(i) < 1e-6) c.MassLiq(i) = 1e-6;
      c.LiqViscosity(i) = Finite(plain(o.LiqViscosity));
      c.LogFO2(i) = Finite(plain(o.LogFO2));
      for (int k = 1; k <= kNumOxides; ++k) {
        const double v = liquid(o.LiqOxide, k);
        c.LiqOxide(i, k) = v < 1e-7 ? 0.0 : v;
      }
      for (int e = 1; e <= kNumTrace; ++e) c.TraceLiq(i, e) = liquid(o.TraceLiq, e);

      // The overlapped gas.
      if (Wg > 0.0) {
        c.RhoGas(i) = Div(Wg, sumG);
        c.MassGas(i) = Div(100.0 * Wg, W);
        if (c.MassGas(i) < 1e-8) c.MassGas(i) = 0.0;
        c.SGas(i) = gas(o.SGas);
        for (int e = 1; e <= kNumTrace; ++e) c.TraceGas(i, e) = gas(o.TraceGas, e);
        double total = 0.0;
        for (int j = 1; j <= nGas; ++j) {
          if (c.MassGas(i) > 1e-7) {
            c.GasCompMass(i, j) = gas(o.GasCompMass, j);
            total += c.GasCompMass(i, j);
          } else {
            c.GasCompMass(i, j) = 0.0;
            c.MassGas(i) = 0.0;
          }
        }
        if (total > 0.0) {
          for (int j = 1; j <= nGas; ++j) {
            const double v = c.GasCompMass(i, j) * 100.0 / total;
            c.GasCompMass(i, j) = v < 1e-7 ? 0.0 : v;
          }
        }
      } else {
        c.MassGas(i) = 0.0;
      }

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
