#include "transport/drip.h"

#include <algorithm>
#include <array>
#include <string>

#include "files/text_forms.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"

namespace zelvane {

namespace {

// What the dripping node carries down (its gas leaves the column). Its
// thickness is Thickness x NodeSpacing, of which the volume fractions FLiq
// and Solid fall.
struct TopValues {
  double SolidDensity, SSolid, Temperature, FLiq, SLiq, LiqDensity, LiqViscosity;
  double Thickness, Solid;
  std::array<double, kNumOxides + 1> LiqOxide, SolidOxide;
  std::array<double, kNumTrace + 1> TraceLiq, TraceSolid;
  std::array<double, kNumSlots + 1> PhaseMass;
};

// Volume fractions of node n's liquid, gas and solid from its masses at
// their densities (the booked liquid fraction may differ from them in its
// last digits; the node's matter is in its masses).
struct Fractions {
  double liquid, gas, solid;
};
Fractions VolumeFractions(const ColumnState& c, int n) {
  const double vl = c.MassLiq(n) > 0.0 ? Div(c.MassLiq(n), c.LiqDensity(n)) : 0.0;
  const double vs = c.MassSolid(n) > 0.0 ? Div(c.MassSolid(n), c.SolidDensity(n)) : 0.0;
  const double vg = c.MassGas(n) > 0.0 ? Div(c.MassGas(n), c.RhoGas(n)) : 0.0;
  const double V = vl + vs + vg;
  return {Div(vl, V), Div(vg, V), Div(vs, V)};
}

TopValues SaveTop(const ColumnState& c, int N) {
  TopValues t{};
  t.SolidDensity = c.SolidDensity(N);
  t.SSolid = c.SSolid(N);
  t.Temperature = c.Temperature(N);
  t.SLiq = c.SLiq(N);
  t.LiqDensity = c.LiqDensity(N);
  t.LiqViscosity = c.LiqViscosity(N);
  t.Thickness = ThicknessFactor(c, N);
  const Fractions parts = VolumeFractions(c, N);
  t.FLiq = parts.liquid;
  t.Solid = parts.solid;
  for (int k = 1; k <= kNumOxides; ++k) {
    t.LiqOxide[k] = c.LiqOxide(N, k);
    t.SolidOxide[k] = c.SolidOxide(N, k);
  }
  for (int e = 1; e <= kNumTrace; ++e) {
    t.TraceLiq[e] = c.TraceLiq(N, e);
    t.TraceSolid[e] = c.TraceSolid(N, e);
  }
  for (int j = 1; j <= kNumSlots; ++j) t.PhaseMass[j] = c.PhaseMass(N, j);
  return t;
}

// Node i takes everything node i - 1 carries except what stays with the
// node number (bulk oxides, heat capacity, phase indexes, oxygen fugacity,
// pressure, velocities, grid, warm start). The thickness factors go with
// the contents: they say how thick that matter is until the next regridding.
void ShiftUp(ColumnState& c, int i) {
  const int j = i - 1;
  c.PendingThickness(i) = c.PendingThickness(j);
  c.dVCorrection(i) = c.dVCorrection(j);
  c.SolidDensity(i) = c.SolidDensity(j);
  c.SSolid(i) = c.SSolid(j);
  c.MassSolid(i) = c.MassSolid(j);
  c.RhoGas(i) = c.RhoGas(j);
  c.SGas(i) = c.SGas(j);
  c.MassGas(i) = c.MassGas(j);
  c.STotal(i) = c.STotal(j);
  c.Temperature(i) = c.Temperature(j);
  c.FLiq(i) = c.FLiq(j);
  c.SLiq(i) = c.SLiq(j);
  c.MassLiq(i) = c.MassLiq(j);
  c.LiqDensity(i) = c.LiqDensity(j);
  c.LiqViscosity(i) = c.LiqViscosity(j);
  for (int k = 1; k <= kNumOxides; ++k) {
    c.LiqOxide(i, k) = c.LiqOxide(j, k);
    c.SolidOxide(i, k) = c.SolidOxide(j, k);
  }
  for (int e = 1; e <= kNumTrace; ++e) {
    c.TraceBulk(i, e) = c.TraceBulk(j, e);
    c.TraceLiq(i, e) = c.TraceLiq(j, e);
    c.TraceSolid(i, e) = c.TraceSolid(j, e);
    c.TraceGas(i, e) = c.TraceGas(j, e);
  }
  for (int g = 1; g <= c.GasCompMass.Upper(2); ++g) c.GasCompMass(i, g) = c.GasCompMass(j, g);
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(i, s) = c.PhaseMass(j, s);
}

void DoDrip(Model& m, int& TopNode) {
  ColumnState& c = m.col;
  NodeAssemblage& nodes = m.nodes;
  const int N = c.NumNodes;
  const int T = TopNode;
  const double dz = c.NodeSpacing;

  // 2, 3. Save the top node, shift the magma up by one node. The top node's
  //       gas leaves the column (booked once the drip has succeeded).
  ColumnInventory vented;
  if (c.MassGas(N) > 0.0) {
    const OxideWeights gas = GasAsOxides(m.ws, c, N);
    AddParcel(
        vented, c.MassGas(N) * MassPerAreaPerGram(c, N),
        [&](int k) { return gas[static_cast<std::size_t>(k)]; }, [&](int e) { return c.TraceGas(N, e); },
        c.SGas(N));
  }
  const TopValues top = SaveTop(c, N);
  for (int i = N; i >= T + 2; --i) ShiftUp(c, i);

  // 4. The pile top: node T's solid must fit below it.
  double f = Div(c.PileTop - (T - 1) * dz, dz);
  if (c.RhoGas(T) == 0.0) c.RhoGas(T) = 1.0;
  if (c.SolidDensity(T) == 0.0) c.SolidDensity(T) = 1.0;
  const Fractions pile = VolumeFractions(c, T);
  if (1.0 - pile.liquid > f) {
    f = 1.01 * (1.0 - pile.liquid);
    c.PileTop = (T - 1) * dz + f * dz;
  }
  const double a = 1.0 - f;  // open part of node T
  const double phi = top.FLiq;
  // Volumes in units of NodeSpacing: node T is tT thick, the top node tN,
  // and of the top node only its solid and liquid fall (its gas left).
  const double tT = ThicknessFactor(c, T), tN = top.Thickness;
  const double sN = top.Solid;

  // 5. Node T + 1: the share f of the top node and the open liquid of node
  //    T it displaces, each with its own volume. Node T is read before step
  //    6 changes it.
  {
    const int U = T + 1;
    const double lT = a * tT;        // node T's open liquid
    const double lN = f * phi * tN;  // the top node's liquid
    const double sU = f * sN * tN;   // the top node's solid
    const double VU = lT + lN + sU;  // the new node's thickness factor
    const double Wl = lT * c.LiqDensity(T) + lN * top.LiqDensity;
    const double wT = Div(lT * c.LiqDensity(T), Wl), wTop = Div(lN * top.LiqDensity, Wl);
    c.SSolid(U) = top.SSolid;
    c.Temperature(U) = Div(lT * c.Temperature(T) + (lN + sU) * top.Temperature, VU);
    for (int k = 1; k <= kNumOxides; ++k) c.SolidOxide(U, k) = top.SolidOxide[k];
    c.FLiq(U) = Div(lN + lT, VU);
    c.LiqViscosity(U) = Div(lT * c.LiqViscosity(T) + lN * top.LiqViscosity, lN + lT);
    c.SLiq(U) = wT * c.SLiq(T) + wTop * top.SLiq;
    for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(U, k) = wT * c.LiqOxide(T, k) + wTop * top.LiqOxide[k];
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(U, e) = wT * c.TraceLiq(T, e) + wTop * top.TraceLiq[e];
      c.TraceSolid(U, e) = top.TraceSolid[e];
    }
    for (int j = 1; j <= kNumSlots; ++j) c.PhaseMass(U, j) = f * top.PhaseMass[j];
    c.SolidDensity(U) = top.SolidDensity;
    c.LiqDensity(U) = Div(Wl, lN + lT);
    // No gas: the magma node that was here took its gas up to T + 2.
    ClearGas(c, U);
    const double Ws = sU * c.SolidDensity(U), Mt = Ws + Wl;
    c.MassSolid(U) = Div(100.0 * Ws, Mt);
    c.MassLiq(U) = Div(100.0 * Wl, Mt);
    c.PendingThickness(U) = c.dVCorrection(U) = VU;
    UpdateBulk(m, U, U);
  }

  // 6. The share a of the top node joins node T.
  {
    const double G = pile.gas;
    const double s = pile.solid * tT;         // solid of node T
    const double l = (pile.liquid - a) * tT;  // liquid of its pile part
    const double g = G * tT;                  // its gas
    const double dl = phi * a * tN;           // liquid and solid it receives
    const double ds = sN * a * tN;
    const double VT = s + l + g + dl + ds;  // the node's new thickness factor
    const double Wl = l * c.LiqDensity(T) + dl * top.LiqDensity;
    const double Ws = s * c.SolidDensity(T) + ds * top.SolidDensity;
    const double Wg = g * c.RhoGas(T);
    // Without crystals in either (a dripping node of liquid alone), node T
    // keeps its solid values as they are.
    const double v0 = Ws > 0.0 ? Div(s * c.SolidDensity(T), Ws) : 1.0;
    const double v1 = Ws > 0.0 ? Div(ds * top.SolidDensity, Ws) : 0.0;
    const double u0 = Div(l * c.LiqDensity(T), Wl), u1 = Div(dl * top.LiqDensity, Wl);
    c.Temperature(T) = Div((s + l + g) * c.Temperature(T) + (dl + ds) * top.Temperature, VT);
    c.SSolid(T) = v0 * c.SSolid(T) + v1 * top.SSolid;
    for (int k = 1; k <= kNumOxides; ++k)
      c.SolidOxide(T, k) = v0 * c.SolidOxide(T, k) + v1 * top.SolidOxide[k];
    c.FLiq(T) = Div(dl + l, VT);
    c.LiqViscosity(T) = Div(l * c.LiqViscosity(T) + dl * top.LiqViscosity, dl + l);
    c.SLiq(T) = u0 * c.SLiq(T) + u1 * top.SLiq;
    for (int k = 1; k <= kNumOxides; ++k) c.LiqOxide(T, k) = u0 * c.LiqOxide(T, k) + u1 * top.LiqOxide[k];
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(T, e) = u0 * c.TraceLiq(T, e) + u1 * top.TraceLiq[e];
      c.TraceSolid(T, e) = v0 * c.TraceSolid(T, e) + v1 * top.TraceSolid[e];
    }
    for (int j = 1; j <= kNumSlots; ++j) c.PhaseMass(T, j) = c.PhaseMass(T, j) + a * top.PhaseMass[j];
    if (Ws > 0.0) c.SolidDensity(T) = Div(Ws, ds + s);
    c.LiqDensity(T) = Div(Wl, dl + l);
    // The node's masses in proportion to what it now holds, its gas as it was.
    const double Mt = Ws + Wl + Wg;
    c.MassSolid(T) = Div(100.0 * Ws, Mt);
    c.MassLiq(T) = Div(100.0 * Wl, Mt);
    c.MassGas(T) = Div(100.0 * Wg, Mt);
    c.PendingThickness(T) = c.dVCorrection(T) = VT;
    UpdateBulk(m, T, T);
  }

  // 7, 8. The pile top rises by one node; the new pile-top node starts from
  //    the assemblage of node T.
  TopNode = T + 1;
  c.PileTop = c.PileTop + dz;
  for (int j = 1; j <= kSolutionSize; ++j) nodes.Xstable(T + 1, j) = nodes.Xstable(T, j);
  nodes.PhaseCount(T + 1) = nodes.PhaseCount(T);
  for (int j = 1; j <= kMaxAssemblage; ++j) nodes.PhaseList(T + 1, j) = nodes.PhaseList(T, j);

  // The shifted nodes' bulk, which a mixing reads next.
  UpdateBulk(m, T + 2, N);
  m.budget.drip.left += vented;

  // 9, 10.
  m.fields.MainForm.lblPileTop = FormatNumber(c.PileTop / 100.0, "fixed");
  m.fields.MainForm.lblTopNode = std::to_string(TopNode);
  m.host().RefreshRunLabels();
  m.host().RedrawGraphs();
  m.sink.Notice("  Drip completed.");
}

}  // namespace

void Drip(Model& m, int& TopNode) {
  if (m.col.NumNodes - TopNode < 2) return;
  const int entryTop = TopNode;
  m.pileTopSnapshot.Take(m.col, m.nodes, TopNode);
  try {
    DoDrip(m, TopNode);
  } catch (const std::exception& e) {
    m.pileTopSnapshot.Restore(m.col, m.nodes);
    TopNode = entryTop;
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(SubroutineError(e, "Drip"), false);
  }
}

}  // namespace zelvane
