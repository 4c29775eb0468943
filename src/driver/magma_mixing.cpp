#include "driver/magma_mixing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "numerics/searches.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/viscosity.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"

namespace zelvane {

namespace {

constexpr int kMaxSearchCalls = 200;
constexpr double kEntropyTolerance = 0.00001;               // J/K per g
constexpr double kSearchLow = 298.0, kSearchHigh = 3500.0;  // K, the trial range
constexpr double kStartLow = 300.0, kStartHigh = 2500.0;    // K, the range a call starts from
constexpr double kFBig = 300000.0;

// The mixing stopped: ErrorFlag set by the liquid routines (no message of
// its own), or a negative liquid volume (reported with an empty error text).
struct MixingStopped {
  bool report;
};

// Evaluates the liquid in ws.liq (LiqMoles, XLiq) at T and P and returns
// the objective |0.01 SysS - SMix|, SysS the entropy of the liquid's 100 g.
double EntropyMisfit(Workspace& ws, double T, double P, double SMix) {
  LiquidState& liq = ws.liq;
  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  double S = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) S += liq.LiqS(k) * liq.LiqMoles(k);
  ws.eq.SysS = S;
  return std::fabs(0.01 * S - SMix);
}

// Brings magma node i to the temperature at which its liquid has the
// specific entropy SMix, and books the liquid's properties there.
void Isentrope(Model& m, int i, double SMix, std::string& modelName) {
  ColumnState& c = m.col;
  Workspace& ws = m.ws;
  LiquidState& liq = ws.liq;
  EquilibriumState& eq = ws.eq;
  double& T = m.run.CurrentT;
  const double P = m.run.CurrentP = c.Pressure(i);
  T = c.Temperature(i);
  int passes = 0, mode = 0;
  double step = 1.0;

  for (int k = 1; k <= kNumOxides; ++k) liq.OxideWt(k) = c.LiqOxide(i, k);
  NormalizeOxides(ws, liq.OxideWt);
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
  if (m.flags.ErrorFlag) throw MixingStopped{false};

  double F = EntropyMisfit(ws, T, P, SMix);
  while (mode != -1) {
    ++passes;
    m.host().Yield();
    if (m.flags.ErrorFlag) throw MixingStopped{false};
    if (passes > kMaxSearchCalls) break;
    if (T < kStartLow) T = kStartLow;
    if (T > kStartHigh) T = kStartHigh;
    FindMinimum(ws.search.MixMagma, T, F, mode, kSearchLow, kSearchHigh, step, kFBig);
    if (m.flags.ErrorFlag) throw MixingStopped{false};
    F = EntropyMisfit(ws, T, P, SMix);
    if (F < kEntropyTolerance) mode = -1;
  }
  if (m.flags.ErrorFlag) throw MixingStopped{false};
  c.Temperature(i) = T;

  // The liquid as last evaluated.
  double V = 0.0, H = 0.0, Cp = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    V += liq.LiqMoles(k) * ws.ss.LiqV(k);
    H += liq.LiqMoles(k) * liq.LiqH(k);
    Cp += liq.LiqMoles(k) * ws.ss.LiqCp0(k);
    if (V < 0.0) throw MixingStopped{true};
  }
  eq.SysV = V;
  eq.SysH = H;
  eq.LiqCp = Cp;
  eq.SysG = 0.0;
  c.LiqDensity(i) = Div(100.0, V);
  c.PendingThickness(i) = Div(c.PendingThickness(i), c.LiqDensity(i));
  c.SLiq(i) = SMix;
  c.STotal(i) = SMix;
  c.CpBulk(i) = 0.01 * Cp;

  double lnEta = 0.0;
  LiquidViscosity(ws, liq.OxideWt, c.Temperature(i), lnEta, modelName);
  if (lnEta != 0.0) c.LiqViscosity(i) = Exp(lnEta);
}

void Mix(Model& m, double& SMix) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  const int T = c.TopNode;
  const double dz = c.NodeSpacing;

  // 3. Each node enters the mix with its mass per unit area (g/cm2): a
  //    magma node with the whole of it, its crystals and gas dissolved; the
  //    pile-top node with what fills its part above the pile top, which it
  //    trades for as much of the mix. No crystal stands above the pile top:
  //    that part (f of the node's height) is filled by the node's liquid and
  //    gas in their proportions, so it is the share f / (FLiq + gas
  //    fraction) of each, no more than the whole of them. (Without its gas,
  //    a pile-top node that gave off the water of the wet liquid it took in
  //    kept that gas pass after pass, and with it the magma's water.)
  const double f = std::clamp(Div(T * dz - c.PileTop, dz), 0.0, 1.0);
  const double topGasMass = c.MassGas(T) > 0.0 ? c.MassGas(T) : 0.0;
  const double topVolume = NodeVolume(c, T);
  const double gasFraction =
      topGasMass > 0.0 ? Div(topGasMass / CountedDensity(c.RhoGas(T)), topVolume) : 0.0;
  const double fluid = c.FLiq(T) + gasFraction;
  const double share = fluid > 0.0 ? std::min(1.0, f / fluid) : 0.0;
  const double topPerGram = MassPerAreaPerGram(c, T);
  const double fromTop = share * (topPerGram * c.MassLiq(T));
  const double fromTopGas = share * topPerGram * topGasMass;
  const OxideWeights topGas = fromTopGas > 0.0 ? GasAsOxides(m.ws, c, T) : OxideWeights{};

  std::array<double, kNumOxides + 1> oxide{};
  std::array<double, kNumTrace + 1> trace{};
  for (int k = 1; k <= kNumOxides; ++k) {
    const auto K = static_cast<std::size_t>(k);
    oxide[K] = fromTop * c.LiqOxide(T, k) + fromTopGas * topGas[K];
  }
  for (int e = 1; e <= kNumTrace; ++e)
    trace[static_cast<std::size_t>(e)] = fromTop * c.TraceLiq(T, e) + fromTopGas * c.TraceGas(T, e);
  double W = fromTop + fromTopGas, entropy = fromTopGas * c.SGas(T);
  for (int i = T + 1; i <= N; ++i) {
    const double perGram = MassPerAreaPerGram(c, i);
    const double Ms = perGram * c.MassSolid(i), Ml = perGram * c.MassLiq(i);
    const double Mg = c.MassGas(i) > 0.0 ? perGram * c.MassGas(i) : 0.0;
    const OxideWeights gas = Mg > 0.0 ? GasAsOxides(m.ws, c, i) : OxideWeights{};
    for (int k = 1; k <= kNumOxides; ++k) {
      const auto K = static_cast<std::size_t>(k);
      oxide[K] += Ms * c.SolidOxide(i, k) + Ml * c.LiqOxide(i, k) + Mg * gas[K];
    }
    for (int e = 1; e <= kNumTrace; ++e)
      trace[static_cast<std::size_t>(e)] +=
          Ms * c.TraceSolid(i, e) + Ml * c.TraceLiq(i, e) + Mg * c.TraceGas(i, e);
    const double A = Ms + Ml + Mg;
    W += A;
    entropy += A * c.STotal(i);
    // The node keeps its mass per unit area: its thickness factor becomes
    // 10 A / (dz x density) once the mixed liquid's density is known.
    c.PendingThickness(i) = Div(10.0 * A, dz);
  }
  // The mix's entropy: everything mixed, the pile-top node's traded liquid
  // with its own entropy among it. The liquid the node takes back comes at
  // the mix's entropy, so the exchange holds the entropy of both. (Traded
  // without it, a wet magma that gave its water for the degassed pile-top
  // liquid kept its entropy per gram and climbed to a hotter isentrope.)
  if (SMix == 0.0) SMix = Div(entropy + fromTop * c.SLiq(T), W);
  const double smix = SMix;

  // 4 to 6. The mix; the magma nodes become wholly liquid with it. The
  //    pile-top node's liquid takes back as much of the mix as the node gave
  //    of liquid and gas, so its gas becomes liquid: its thickness follows
  //    its volume, and it keeps its mass per unit area.
  const double Lold = c.MassLiq(T), Gtraded = share * topGasMass;
  const double Lnew = Lold + Gtraded;
  // The share of the node's liquid that is the mix once it has taken it back.
  const double w = Gtraded > 0.0 ? 1.0 - Div((1.0 - share) * Lold, Lnew) : share;
  c.SLiq(T) += w * (smix - c.SLiq(T));  // its STotal follows in UpdateBulk
  for (int k = 1; k <= kNumOxides; ++k) {
    const double X = Div(oxide[static_cast<std::size_t>(k)], W);
    c.LiqOxide(T, k) += w * (X - c.LiqOxide(T, k));
    for (int i = T + 1; i <= N; ++i) c.LiqOxide(i, k) = X;
  }
  for (int e = 1; e <= kNumTrace; ++e) {
    const double X = Div(trace[static_cast<std::size_t>(e)], W);
    c.TraceLiq(T, e) += w * (X - c.TraceLiq(T, e));
    for (int i = T + 1; i <= N; ++i) c.TraceLiq(i, e) = X;
  }
  if (Gtraded > 0.0) {
    const double thickness = ThicknessFactor(c, T);
    c.MassLiq(T) = Lnew;
    c.MassGas(T) = topGasMass - Gtraded;
    if (!(c.MassGas(T) > 0.0)) ClearGas(c, T);
    c.PendingThickness(T) = thickness * Div(NodeVolume(c, T), topVolume);
  }
  for (int i = T + 1; i <= N; ++i) {
    c.MassGas(i) = 0.0;
    c.MassSolid(i) = 0.0;
    c.MassLiq(i) = 100.0;
  }

  // 7. Every magma node on the isentrope of the mix.
  std::string modelName;  // one text for all nodes
  for (int i = T + 1; i <= N; ++i) Isentrope(m, i, smix, modelName);
  if (m.flags.ErrorFlag) throw MixingStopped{false};

  // 8 to 10.
  UpdateBulk(m, T, N);
  m.host().RedrawGraphs();
  m.sink.Notice("  Magma mixing completed.");
}

}  // namespace

void MixMagma(Model& m, double& SMix) {
  m.host().SetModuleText("Adiabatic mix magma...");
  const int N = m.col.NumNodes;
  if (m.col.TopNode >= N - 1) return;
  const double entrySMix = SMix;
  m.pileTopSnapshot.Take(m.col, m.nodes, m.col.TopNode);
  auto restore = [&] {
    m.pileTopSnapshot.Restore(m.col, m.nodes);
    SMix = entrySMix;
  };
  try {
    Mix(m, SMix);
  } catch (const MixingStopped& stop) {
    restore();
    if (stop.report) m.sink.ErrorReport(" error in subroutine MixMagma.", false);
  } catch (const std::exception& e) {
    restore();
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(SubroutineError(e, "MixMagma"), false);
  }
}

}  // namespace zelvane
