#include "transport/settling.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"

namespace zelvane {

namespace {

// A mixed composition whose oxides do not add up to 100: the settling ends
// through its handler with no run-time error pending.
struct MassBalanceFailure {};

// Volume of node n's 100 g (densities in g per J/bar; only ratios matter).
double NodeVolume(const ColumnState& c, int n) {
  return Div(c.MassSolid(n), c.SolidDensity(n)) + Div(c.MassGas(n), c.RhoGas(n)) +
         Div(c.MassLiq(n), c.LiqDensity(n));
}

// Gas volume fraction of node n with volume V.
double GasFraction(const ColumnState& c, int n, double V) {
  return c.MassGas(n) > 0.0 ? Div(Div(c.MassGas(n), c.RhoGas(n)), V) : 0.0;
}

// The 15 oxides of a mixed composition must add up to 100 within 0.01.
void CheckOxideSum(const Array2<double>& oxide, int n) {
  double sum = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) sum += oxide(n, k);
  if (!(std::fabs(sum - 100.0) <= 0.01)) throw MassBalanceFailure{};
}

void Settle(Model& m, int Node, double FLiqAccum, int& TopNode) {
  ColumnState& c = m.col;
  NodeAssemblage& a = m.nodes;
  const int N = c.NumNodes;
  const double dz = c.NodeSpacing;
  const int S = Node;
  const int OldTop = TopNode;

  // 2, 3. The receiving node, its densities repaired, its volume and gas.
  int K = TopNode;
  if (c.RhoGas(K) == 0.0) c.RhoGas(K) = 1.0;
  if (c.SolidDensity(K) == 0.0 || c.SolidDensity(K) == 1.0) c.SolidDensity(K) = c.SolidDensity(N);
  double V = NodeVolume(c, K);
  double G = GasFraction(c, K, V);

  // 4. The pile top. A node denser than a settled layer is full: the layer
  //    starts in the node above.
  const double packing = 1.0 - FLiqAccum;
  if (c.FLiq(K) - G < FLiqAccum) {
    c.PileTop = K * dz;
    ++K;
    if (c.SolidDensity(K) == 0.0 || c.SolidDensity(K) == 1.0) c.SolidDensity(K) = c.SolidDensity(K - 1);
    if (K == N) return;
    if (c.RhoGas(K) == 0.0) c.RhoGas(K) = 1.0;
    V = NodeVolume(c, K);
    G = GasFraction(c, K, V);
  } else {
    c.PileTop = Div(1.0 - c.FLiq(K), packing) * dz + (K - 1) * dz;
  }

  // 5. The layer: the crystals of the N - K magma nodes above K, each with
  //    the solid fraction of S, packed at the accumulation fraction.
  double h = Div(1.0 - c.FLiq(S), packing) * (N - K) * dz;
  if (h <= 0.0) return;

  // 6. Room at the column top.
  double FL = FLiqAccum;
  if (c.PileTop + h > N * dz) {
    FL = Div((N * dz - c.PileTop) * FLiqAccum, h);
    h = N * dz - c.PileTop;
  }

  // 7. The new pile top and its node.
  const double H = c.PileTop + h;
  int TopNew = static_cast<int>(std::floor(Div(H, dz))) + 1;
  if (TopNew > N) TopNew = N;

  // 8. How the layer shares node K.
  const double f = Div(c.PileTop - (K - 1) * dz, dz);
  const double S0 = 1.0 - c.FLiq(K) - G;
  double R = Div(h, K * dz - c.PileTop);
  if (R > 1.0) R = 1.0;
  const double A = (1.0 - f) * R;
  const double Snew = A * (1.0 - FL);
  const double Lnew = A * FL;
  const double Free = 1.0 - A - f;
  const double Lpile = f * FLiqAccum - G;
  const double Lmix = Free + Lnew;
  const double Fnew = Lnew + Lpile + Free - G;

  // 9. The open magma of node K joins the liquid of S.
  {
    const double wS = (N - K) * c.LiqDensity(S);
    const double wK = (1.0 - f) * c.LiqDensity(K);
    const double W = wS + wK;
    for (int k = 1; k <= kNumOxides; ++k)
      c.LiqOxide(S, k) = Div(wS, W) * c.LiqOxide(S, k) + Div(wK, W) * c.LiqOxide(K, k);
    CheckOxideSum(c.LiqOxide, S);
  }

  // 10 to 14. Solids of node K: the settled crystals and those already there.
  const double Ws = S0 * c.SolidDensity(K) + Snew * c.SolidDensity(S);
  const double w1 = Div(Snew * c.SolidDensity(S), Ws);
  const double w0 = Div(S0 * c.SolidDensity(K), Ws);
  for (int k = 1; k <= kNumOxides; ++k)
    c.SolidOxide(K, k) = w1 * c.SolidOxide(S, k) + w0 * c.SolidOxide(K, k);
  CheckOxideSum(c.SolidOxide, K);
  for (int j = 1; j <= kNumCompIndex; ++j)
    c.PhaseComp(K, j) = w1 * c.PhaseComp(S, j) + w0 * c.PhaseComp(K, j);
  for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(K, e) = w1 * c.TraceSolid(S, e) + w0 * c.TraceSolid(K, e);
  c.SolidDensity(K) = Ws > 0.0 ? Div(Ws, Snew + S0) : c.SolidDensity(S);
  c.SSolid(K) = w1 * c.SSolid(S) + w0 * c.SSolid(K);

  // 15 to 17. Liquid of node K: the pile's liquid and the open magma with
  //    the layer's liquid.
  const double Wl = Lpile * c.LiqDensity(K) + Lmix * c.LiqDensity(S);
  const double y1 = Div(Lmix * c.LiqDensity(S), Wl);
  const double y0 = Div(Lpile * c.LiqDensity(K), Wl);
  for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(K, k) = y1 * c.LiqOxide(S, k) + y0 * c.LiqOxide(K, k);
  CheckOxideSum(c.LiqOxide, K);
  for (int e = 1; e <= kNumTrace; ++e) c.TraceLiq(K, e) = y0 * c.TraceLiq(K, e) + y1 * c.TraceLiq(S, e);
  c.SLiq(K) = y1 * c.SLiq(S) + y0 * c.SLiq(K);
  c.LiqDensity(K) = Div(Wl, Fnew);

  // 18, 19. Phase masses of node K, with its densities as now updated. Slot
  //    10 is the cumulative total and is rewritten last.
  {
    const double M = S0 * c.SolidDensity(K) + Lpile * c.LiqDensity(K) + Snew * c.SolidDensity(S) +
                     Lnew * c.LiqDensity(S) + Free * c.LiqDensity(S) + G * c.RhoGas(K);
    const double P0 = Div(100.0 * S0 * c.SolidDensity(K), M);
    const double P1 = Div(100.0 * Snew * c.SolidDensity(S), M);
    for (int j = 1; j <= kNumSlots; ++j) {
      const double Q =
          c.PhaseMass(K, kNumSlots) > 0.0 ? Div(P0 * c.PhaseMass(K, j), c.PhaseMass(K, kNumSlots)) : 0.0;
      c.PhaseMass(K, j) = Div(P1 * c.PhaseMass(S, j), c.PhaseMass(S, kNumSlots)) + Q;
    }
  }
  c.FLiq(K) = Fnew;
  c.MassSolid(K) = c.PhaseMass(K, kNumSlots);
  c.MassLiq(K) = 100.0 - c.MassSolid(K) - c.MassGas(K);
  if (c.RhoGas(K) == 0.0) c.RhoGas(K) = 1.0;

  // 20. The magma above the layer takes the liquid of S.
  for (int i = K + 1; i <= S - 1; ++i) {
    c.LiqViscosity(i) = c.LiqViscosity(S);
    c.LiqDensity(i) = c.LiqDensity(S);
    for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(i, k) = c.LiqOxide(S, k);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceLiq(i, e) = c.TraceLiq(S, e);
  }

  // 21. Whole nodes filled by the layer.
  for (int i = K + 1; i <= TopNew; ++i) {
    c.SSolid(i) = c.SSolid(S);
    c.SolidDensity(i) = c.SolidDensity(S);
    c.LiqDensity(i) = c.LiqDensity(S);
    c.SLiq(i) = c.SLiq(S);
    if (c.RhoGas(i) == 0.0) c.RhoGas(i) = 1.0;
    if (c.SolidDensity(i) == 0.0) c.SolidDensity(i) = 1.0;
    const double Vi = NodeVolume(c, i);
    const double Gi = GasFraction(c, i, Vi);
    if (i < TopNew) {
      c.FLiq(i) = FLiqAccum - Gi;
    } else {
      const double g = Div(H - (TopNew - 1) * dz, dz);
      c.FLiq(i) = g * FLiqAccum + (1.0 - g) - Gi;
    }
    const double solid = 1.0 - c.FLiq(i) - Gi;
    const double Mi = solid * c.SolidDensity(i) + c.LiqDensity(i) * c.FLiq(i) + Gi * c.RhoGas(i);
    const double P = Div(100.0 * solid * c.SolidDensity(i), Mi);
    for (int j = 1; j <= kNumSlots; ++j)
      c.PhaseMass(i, j) = Div(P * c.PhaseMass(S, j), c.PhaseMass(S, kNumSlots));
    c.MassSolid(i) = c.PhaseMass(i, kNumSlots);
    c.MassLiq(i) = 100.0 - c.MassSolid(i) - c.MassGas(i);
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(i, k) = c.SolidOxide(S, k);
    for (int j = 1; j <= kNumCompIndex; ++j) c.PhaseComp(i, j) = c.PhaseComp(S, j);
    for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(i, e) = c.TraceSolid(S, e);
  }

  // 22. The source node loses its crystals unless the layer reached it.
  if (S > TopNew) {
    if (c.RhoGas(S) == 0.0) c.RhoGas(S) = 1.0;
    if (c.SolidDensity(S) == 0.0) c.SolidDensity(S) = 1.0;
    const double VS = NodeVolume(c, S);
    const double GS = GasFraction(c, S, VS);
    c.FLiq(S) = 1.0 - GS;
    c.SolidDensity(S) = 1.0;
    c.MassSolid(S) = 0.0;
    c.MassLiq(S) = 100.0 - c.MassGas(S);
    c.SSolid(S) = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(S, k) = 0.0;
    for (int j = 1; j <= kNumCompIndex; ++j) c.PhaseComp(S, j) = 0.0;
    for (int e = 1; e <= kNumTrace; ++e) c.TraceSolid(S, e) = 0.0;
    for (int j = 1; j <= kNumSlots; ++j) c.PhaseMass(S, j) = 0.0;
  }

  // 23, 24.
  for (int i = K; i <= TopNew; ++i) c.CpBulk(i) = c.CpBulk(S);
  c.PileTop = H;
  TopNode = TopNew;

  // 25. The new pile-top node starts from the assemblage of the node below.
  const int from = TopNode > 1 ? TopNode - 1 : N;
  for (int j = 1; j <= kSolutionSize; ++j) a.Xstable(TopNode, j) = a.Xstable(from, j);
  a.PhaseCount(TopNode) = a.PhaseCount(from);
  for (int j = 1; j <= kMaxAssemblage; ++j) a.PhaseList(TopNode, j) = a.PhaseList(from, j);

  // 26 to 28.
  UpdateBulk(m, OldTop, Node);
  MainFormFields& form = m.fields.MainForm;
  form.lblPileTop = FormatNumber(c.PileTop / 100.0, "fixed");
  form.lblTopNode = std::to_string(TopNode);
  form.lblLastAddition += "/" + FormatNumber(h, "fixed");
  m.host().RefreshRunLabels();
  m.sink.Notice("  Crystal settling completed.");
}

}  // namespace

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
