#include "transport/bulk_properties.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"
#include "transport/column_budget.h"

namespace zelvane {

namespace {

constexpr int kGas = 29;
constexpr double kUnsetDensity = 0.0001;

// The gas species a node can hold: those of the gas model, as far as the
// per-node species array was sized for them (a species it has no column for
// holds no gas).
int GasSpecies(const Workspace& ws, const ColumnState& col) {
  return std::min(NumEndMembers(ws, kGas), col.GasCompMass.Upper(2));
}

// Moles of oxide per mole of the gas species booked through their formula
// (H2O and CO2 enter by mass): H2S, SO2, CO, CH4. The iron oxides take up the
// oxygen each species lacks or carries in excess, so that every species
// keeps its mass: Fe2O3 - O = 2 FeO.
struct SpeciesOxides {
  double h2o, co2, s, fe2o3, feo;
};
constexpr std::array<SpeciesOxides, 4> kSpeciesOxides = {{
    {1, 0, 1, -1, 2},  // H2S = H2O + S - O
    {0, 0, 1, 2, -4},  // SO2 = S + 2 O
    {0, 1, 0, -1, 2},  // CO = CO2 - O
    {2, 1, 0, -4, 8},  // CH4 = CO2 + 2 H2O - 4 O
}};

bool UnsetDensity(double rho) { return rho <= kUnsetDensity; }

// Reports a negative oxide; true when the user has stopped the run.
bool ReportNegative(Model& m, const std::string& message) {
  m.sink.ErrorReport(message, false);
  if (m.flags.AbortRun) return true;
  m.flags.ErrorFlag = false;
  return false;
}

}  // namespace

OxideWeights GasAsOxides(const Workspace& ws, const ColumnState& col, int node) {
  if (!(col.MassGas(node) > 0.0)) return OxideWeights{};
  return GasCompositionAsOxides(ws, col, node);
}

OxideWeights GasCompositionAsOxides(const Workspace& ws, const ColumnState& col, int node) {
  OxideWeights G{};
  const int n = GasSpecies(ws, col);
  const PhaseTable& pt = ws.db.phases;
  const SpeciesTable& st = ws.db.species;
  if (n >= 1) G[kH2O] += col.GasCompMass(node, 1);
  if (n >= 2) G[kCO2] += col.GasCompMass(node, 2);
  for (int j = 3; j <= n && j <= kMaxGasSpecies; ++j) {
    const double moles = Div(col.GasCompMass(node, j), pt.EndMemberMW(kGas, j));
    const SpeciesOxides& o = kSpeciesOxides[static_cast<std::size_t>(j - 3)];
    G[kFe2O3] += o.fe2o3 * moles * st.OxideMW(kFe2O3);
    G[kFeO] += o.feo * moles * st.OxideMW(kFeO);
    G[kH2O] += o.h2o * moles * st.OxideMW(kH2O);
    G[kCO2] += o.co2 * moles * st.OxideMW(kCO2);
    G[kS] += o.s * moles * st.OxideMW(kS);
  }
  return G;
}

void UpdateBulk(Model& m, int FirstNode, int LastNode) {
  ColumnState& c = m.col;
  const SpeciesTable& st = m.db.species;

  for (int i = FirstNode; i <= LastNode; ++i) {
    // 1. Unset densities.
    if (UnsetDensity(c.RhoGas(i))) c.RhoGas(i) = 1.0;
    if (UnsetDensity(c.SolidDensity(i))) c.SolidDensity(i) = 1.0;
    if (UnsetDensity(c.LiqDensity(i))) c.LiqDensity(i) = 1.0;
    const double rhoGas = c.RhoGas(i), rhoSolid = c.SolidDensity(i), rhoLiq = c.LiqDensity(i);
    const double massGas = c.MassGas(i), massLiq = c.MassLiq(i), massSolid = c.MassSolid(i);

    // 2. The gas as oxides.
    const OxideWeights G = GasAsOxides(m.ws, c, i);

    // 3. Volume fractions.
    const double V = massSolid / rhoSolid + massGas / rhoGas + massLiq / rhoLiq;
    const double fg = massGas > 0.0 ? Div(massGas / rhoGas, V) : 0.0;
    const double fl = Div(massLiq / rhoLiq, V);
    const double fs = massSolid > 0.0 ? Div(massSolid / rhoSolid, V) : 0.0;
    c.FLiq(i) = fl;

    // 4. Bulk density. Exactly 0, or exactly 1.0 (every density unset), leaves
    //    the node as it is; the nodes after it are still treated.
    const double rho = fs * rhoSolid + fl * rhoLiq + fg * rhoGas;
    if (rho == 0.0 || rho == 1.0) continue;
    const double wSolid = fs * rhoSolid / rho, wl = fl * rhoLiq / rho,
                 wg = fg * rhoGas / rho;  // mass fractions

    // 5. Bulk entropy.
    c.STotal(i) =
        Finite((rhoSolid * c.SSolid(i) * fs + rhoLiq * c.SLiq(i) * fl + rhoGas * c.SGas(i) * fg) / rho);

    // 6. Bulk oxides, each the sum of what the node's parts hold, kept as
    //    it is: clearing a negative one, or booking the gas by species mass
    //    in its place, would make matter. Written in oxides, a node's Fe2O3
    //    may fall below zero by as much as its sulfur takes up (each S of a
    //    sulfide or of the gas's H2S stands for an FeO that gives up its
    //    oxygen, FeS = 3 FeO - Fe2O3 + S), and a node so written converts
    //    to the liquid's components. Any other negative oxide below -1e-5 is
    //    reported.
    OxideWeights B{};
    double S = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) {
      const auto K = static_cast<std::size_t>(k);
      B[K] = Finite(
          (rhoGas * G[K] * fg + c.LiqOxide(i, k) * rhoLiq * fl + c.SolidOxide(i, k) * rhoSolid * fs) / rho);
      c.BulkOxide(i, k) = B[K];
      S += B[K];
    }
    const double sulfurMoles = B[kS] > 0.0 ? B[kS] / st.OxideMW(kS) : 0.0;
    bool stopped = false;
    for (int k = 1; k <= kNumOxides && !stopped; ++k) {
      const double v = B[static_cast<std::size_t>(k)];
      if (!(v < -1e-5)) continue;
      if (k == kFe2O3 && v / st.OxideMW(kFe2O3) + sulfurMoles >= -1e-9 * sulfurMoles) continue;
      stopped = ReportNegative(m, "N: " + std::to_string(i) + ": Negative " + st.OxideName(k) +
                                      " kept in subroutine UpdateBulk.");
    }
    if (stopped) return;

    // 7. Mass check. A sum off by a tenth is accepted; the margin of 1e-9
    //    keeps a sum of 100.1 accepted whatever the rounding of its terms.
    if (std::fabs(S - 100.0) > 0.1 + 1e-9) {
      m.sink.ErrorReport("Step: " + std::to_string(i) + " - Bulk mass error: " +
                             FormatNumber(S - 100.0, "fixed") + ", Renormalized in UpdateBulk subroutine.",
                         false);
      const double f = Div(100.0, S);
      for (int k = 1; k <= kNumOxides; ++k) c.BulkOxide(i, k) = c.BulkOxide(i, k) * f;
    }

    // 8. Trace elements.
    for (int e = 1; e <= kNumTrace; ++e) {
      const double t = Finite(c.TraceLiq(i, e) * wl + c.TraceSolid(i, e) * wSolid + c.TraceGas(i, e) * wg);
      c.TraceBulk(i, e) = t < 0.0 ? 0.0 : t;
    }

    // 9, 10. A node of 100 g, the phase slots following the solids.
    c.MassGas(i) = Finite(100.0 * wg);
    c.MassLiq(i) = Finite(100.0 * rhoLiq * c.FLiq(i) / rho);
    const double booked = c.PhaseMass(i, kNumSlots);
    if (booked > 0.0) {
      const double scale = Finite(wSolid / (booked / 100.0));
      for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(i, s) = scale * c.PhaseMass(i, s);
      c.MassSolid(i) = c.PhaseMass(i, kNumSlots);
    }
  }
}

void MeltSolids(ColumnState& col, int i) {
  const double Ms = col.MassSolid(i), Ml = col.MassLiq(i);
  if (Ms > 0.0) {
    const double M = Ms + Ml;
    const double V = Ms / CountedDensity(col.SolidDensity(i)) + Ml / CountedDensity(col.LiqDensity(i));
    for (int k = 1; k <= kNumOxides; ++k)
      col.LiqOxide(i, k) = (Ml * col.LiqOxide(i, k) + Ms * col.SolidOxide(i, k)) / M;
    for (int e = 1; e <= kNumTrace; ++e)
      col.TraceLiq(i, e) = (Ml * col.TraceLiq(i, e) + Ms * col.TraceSolid(i, e)) / M;
    col.SLiq(i) = (Ml * col.SLiq(i) + Ms * col.SSolid(i)) / M;
    col.LiqDensity(i) = M / V;
    col.MassLiq(i) = M;
  }
  col.FLiq(i) = 1.0;
  col.MassSolid(i) = 0.0;
  col.SSolid(i) = 0.0;
  for (int s = 1; s <= kNumSlots; ++s) col.PhaseMass(i, s) = 0.0;
  for (int e = 1; e <= kNumTrace; ++e) col.TraceSolid(i, e) = 0.0;
}

void ClearGas(ColumnState& col, int i) {
  col.MassGas(i) = 0.0;
  col.SGas(i) = 0.0;
  col.RhoGas(i) = 1.0;
  for (int g = 1; g <= col.GasCompMass.Upper(2); ++g) col.GasCompMass(i, g) = 0.0;
  for (int e = 1; e <= kNumTrace; ++e) col.TraceGas(i, e) = 0.0;
}

}  // namespace zelvane
