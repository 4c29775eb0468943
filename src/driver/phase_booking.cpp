#include "driver/phase_booking.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "database/database.h"
#include "files/text_forms.h"
#include "phasemodels/liquid_composition.h"
#include "state/active_phase_set.h"
#include "state/model.h"
#include "state/sys_error.h"

namespace zelvane {

namespace {

constexpr int kGas = 29;
constexpr int kSpinel = 7;
constexpr int kLiquid2 = 38;
constexpr int kMaxSolutionEndMembers = 8;  // end-members of the solid solutions 1..13

// Spinel end-members: spn, cmt, usp, mt, hrcn, mgtnt, mgfer, mgcmt.
constexpr int kSpn = 1, kCmt = 2, kHrcn = 5, kMgCmt = 8;

// Relative rounding of the gas's components taken out of the solids.
constexpr double kSubtractionRounding = 1e-12;

// Working sets of one booking, on the stack and zero at every call.
struct BookingWork {
  std::array<std::array<double, kMaxSolutionEndMembers + 1>, kNumCompIndex + 1> endMemberMoles{};
  std::array<double, kMaxGasSpecies + 1> gasMoles{};  // booked as gas
  std::array<int, kMaxGasSpecies + 1> gasPosition{};  // in Nsave
  double gasVolume = 0.0;

  double& EndMember(int p, int j) {
    if (p < 1 || p > kNumCompIndex || j < 1 || j > kMaxSolutionEndMembers)
      ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    return endMemberMoles[static_cast<std::size_t>(p)][static_cast<std::size_t>(j)];
  }
  double& Gas(int j) {
    if (j < 1 || j > kMaxGasSpecies) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    return gasMoles[static_cast<std::size_t>(j)];
  }
  int& GasPosition(int j) {
    if (j < 1 || j > kMaxGasSpecies) ThrowSysError(SysErrorKind::SubscriptOutOfRange);
    return gasPosition[static_cast<std::size_t>(j)];
  }
};

// Moles of liquid component `comp` that the phases of the last result hold
// outside the booked gas (negative where a phase written in liquid
// components holds less than none, as spinel holds SiO2, or where a gas
// species the result holds below zero stays with them), walking Nsave as
// the booking does once the booked gas's positions are cleared; Liquid2
// holds only positive amounts and is passed over.
double SolidsOwn(const Workspace& ws, int comp) {
  const EquilibriumState& eq = ws.eq;
  const PhaseTable& pt = ws.db.phases;
  double own = 0.0;
  int k = kNumOxides;
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    if (p == kLiquid2) {
      k += kNumOxides;
      continue;
    }
    const int n = NumEndMembers(ws, p);
    for (int j = 1; j <= n; ++j) {
      ++k;
      own += pt.EndMemberStoich(p, j, comp) * eq.Nsave(k);
    }
  }
  return own;
}

// The volume (J/bar) and entropy (J/K) of the phases of the last result
// outside the liquid and the booked gas, walking Nsave as the booking does
// once the booked gas's positions are cleared: the crystals, a second liquid
// with them, and a gas species left with them (held below zero, or of a gas
// too small to keep). End-members the result left out of its phases hold
// nothing.
struct OwnVolumeAndEntropy {
  double V = 0.0, S = 0.0;
};
OwnVolumeAndEntropy CondensedPhasesVS(const Workspace& ws) {
  const EquilibriumState& eq = ws.eq;
  const PhaseState& ps = ws.phase;
  OwnVolumeAndEntropy own;
  int k = kNumOxides;
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    const int n = p == kLiquid2 ? kNumOxides : NumEndMembers(ws, p);
    for (int j = 1; j <= n; ++j) {
      ++k;
      if (ps.PhaseX(p, j) == 0.0) continue;
      own.V += ps.PhaseV(p, j) * eq.Nsave(k);
      own.S += ps.PhaseS(p, j) * eq.Nsave(k);
    }
  }
  return own;
}

void BookPhases(Model& m, int Node, double minGasMass) {
  Workspace& ws = m.ws;
  ColumnState& c = m.col;
  EquilibriumState& eq = ws.eq;
  const PhaseTable& pt = m.db.phases;
  const int nGas = NumEndMembers(ws, kGas);

  // 1. Clear the node's slots, composition indices and gas species.
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(Node, s) = 0.0;
  for (int p = 1; p <= kNumCompIndex; ++p) c.PhaseComp(Node, p) = 0.0;
  const int gasColumns = std::min(nGas, c.GasCompMass.Upper(2));
  for (int j = 1; j <= gasColumns; ++j) c.GasCompMass(Node, j) = 0.0;

  // 2. An all-liquid node books nothing more.
  if (c.FLiq(Node) >= 1.0) return;

  // 3.
  eq.PhaseWt.Fill(0.0);
  c.MassGas(Node) = 0.0;
  c.SGas(Node) = 0.0;
  c.RhoGas(Node) = 1.0;
  BookingWork w;
  int k = kNumOxides;

  // 4. Walk the solution vector in assemblage order.
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    if (p < kLiquid2) {
      const int n = NumEndMembers(ws, p);
      for (int j = 1; j <= n; ++j) {
        ++k;
        const double x = eq.Nsave(k);
        if (p != kGas) {
          eq.PhaseWt(p) += pt.EndMemberMW(p, j) * x;
          if (p <= kNumCompIndex) w.EndMember(p, j) = x;
        } else {
          w.GasPosition(j) = k;
          if (x > 0.0) c.MassGas(Node) += pt.EndMemberMW(kGas, j) * x;
        }
      }
    } else if (p == kLiquid2) {
      k += kNumOxides;
    }
  }

  // The gas: the species the result holds above zero, unless they make less
  // than minGasMass. Its mass, species, entropy, volume and, in step 6, its
  // components are all of the same species; a species at or below zero, or
  // a gas too small to keep, is left where the result has it (its position
  // of Nsave kept), so that its matter stays with the crystals (or with the
  // liquid that a node without crystals books them into), as do its volume
  // and entropy.
  if (c.MassGas(Node) > 0.0 && c.MassGas(Node) >= minGasMass) {
    for (int j = 1; j <= nGas; ++j) {
      const int pos = w.GasPosition(j);
      if (pos == 0) continue;
      const double x = eq.Nsave(pos);
      if (!(x > 0.0)) continue;
      // A species present needs its column of GasCompMass (a missing one
      // raises).
      c.GasCompMass(Node, j) = pt.EndMemberMW(kGas, j) * x;
      c.SGas(Node) += ws.phase.PhaseS(kGas, j) * x;
      w.gasVolume += ws.phase.PhaseV(kGas, j) * x;
      w.Gas(j) = x;
      eq.Nsave(pos) = 0.0;
    }
  } else {
    c.MassGas(Node) = 0.0;
  }

  // 5. Composition indices of the solid solutions.
  for (int p = 1; p <= kNumCompIndex; ++p) {
    const int n = NumEndMembers(ws, p);
    double total = 0.0;
    for (int j = 1; j <= n; ++j) total += w.EndMember(p, j);
    if (total > 0.0001) {
      c.PhaseComp(Node, p) = 100.0 * w.EndMember(p, 1) / total;
      if (p == kSpinel) {
        const double cr = w.EndMember(p, kCmt) + w.EndMember(p, kMgCmt);
        const double denom = cr + w.EndMember(p, kSpn) + w.EndMember(p, kHrcn);
        // A spinel without Cr and Al end-members keeps the general index.
        if (denom != 0.0) c.PhaseComp(Node, p) = 100.0 * cr / denom;
      }
    }
  }

  // 6. The gas: wt% of its species, density, entropy per gram, and its
  //    components out of the solids.
  const double massGas = c.MassGas(Node);
  if (massGas > 0.0) {
    for (int j = 1; j <= gasColumns; ++j) c.GasCompMass(Node, j) = 100.0 * c.GasCompMass(Node, j) / massGas;
    // A gas of no volume keeps the unset density 1.0.
    if (w.gasVolume != 0.0) c.RhoGas(Node) = Finite(massGas / w.gasVolume);
    c.SGas(Node) = c.SGas(Node) / massGas;
    for (int comp = 1; comp <= kNumOxides; ++comp) {
      double gas = 0.0;
      for (int j = 1; j <= nGas; ++j) gas += pt.EndMemberStoich(kGas, j, comp) * w.Gas(j);
      const double before = eq.SolidMoles(comp);
      const double v = before - gas;
      eq.SolidMoles(comp) = v;
      // The solids' own negative entries stay (clearing them would add
      // matter); a residue of the subtraction where the solids hold none
      // is rounding, anything more is reported.
      if (v >= 0.0 || SolidsOwn(ws, comp) < 0.0) continue;
      if (-v <= kSubtractionRounding * (std::fabs(before) + std::fabs(gas))) {
        eq.SolidMoles(comp) = 0.0;
      } else {
        m.sink.ErrorReport("N: " + std::to_string(Node) + ": the gas holds " +
                               FormatNumber(-v, "scientific") + " mol " +
                               UnpaddedText(m.db.species.LiqComponentName(comp)) +
                               " more than the result's solids; left negative in UpdatePhases.",
                           false);
      }
    }
  }

  // 7. Phase slots: the slot a phase took at its first appearance, or the
  //    first free one.
  if (c.PhaseOrder(kNumSlots) == 0) c.PhaseSlotsFullReported = false;
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    if (p == kGas) continue;
    bool booked = false;
    for (int s = 1; s <= kNumSlots; ++s) {
      if (c.PhaseOrder(s) == p || c.PhaseOrder(s) == 0) {
        c.PhaseOrder(s) = p;
        c.PhaseMass(Node, s) = eq.PhaseWt(p);
        booked = true;
        break;
      }
    }
    if (!booked && !c.PhaseSlotsFullReported) {
      c.PhaseSlotsFullReported = true;
      m.sink.ErrorReport("N: " + std::to_string(Node) + ": no free phase slot for " +
                             UnpaddedText(pt.PhaseName(p)) +
                             "; its mass is not booked in UpdatePhases (all " + std::to_string(kNumSlots) +
                             " slots are taken).",
                         false);
    }
  }

  // 8. Cumulative over the slots.
  for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(Node, s) = c.PhaseMass(Node, s - 1) + c.PhaseMass(Node, s);
}

}  // namespace

void UpdatePhases(Model& m, int Node, double minGasMass) {
  try {
    BookPhases(m, Node, minGasMass);
  } catch (const std::exception& e) {
    if (!m.flags.TrapErrors) throw;
    m.sink.ErrorReport(SubroutineError(e, "UpdatePhases"), false);
  }
}

void BookLiquidAndSolid(Model& m, int Node, Array1<double>& liquid, Array1<double>& solid) {
  Workspace& ws = m.ws;
  const EquilibriumState& eq = ws.eq;
  ColumnState& c = m.col;
  // The masses are those of the oxides the liquid and the solids are booked
  // in, so that each holds, oxide by oxide, the moles of the result (the
  // components' own molar masses add up to their oxides' only to about
  // 1e-9).
  liquid.Fill(0.0);
  OxidesFromComponents(ws, eq.Nsave, liquid);
  solid.Fill(0.0);
  OxidesFromComponents(ws, eq.SolidMoles, solid);
  c.MassLiq(Node) = 0.0;
  c.MassSolid(Node) = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    c.MassLiq(Node) += liquid(k);
    c.MassSolid(Node) += solid(k);
  }
  NormalizeOxides(ws, liquid);
  NormalizeOxides(ws, solid);
  for (int k = 1; k <= kNumOxides; ++k) {
    c.LiqOxide(Node, k) = liquid(k);
    c.SolidOxide(Node, k) = solid(k);
  }
}

void BookSolidDensityAndEntropy(Model& m, int Node) {
  ColumnState& c = m.col;
  const OwnVolumeAndEntropy own = CondensedPhasesVS(m.ws);
  c.SolidDensity(Node) = Div(c.MassSolid(Node), own.V);
  c.SSolid(Node) = Div(own.S, c.MassSolid(Node));
}

void BookAllLiquid(Model& m, int Node, const Array1<double>& liquid, const Array1<double>& solid) {
  const EquilibriumState& eq = m.ws.eq;
  ColumnState& c = m.col;
  const OwnVolumeAndEntropy own = CondensedPhasesVS(m.ws);
  const double Ml = c.MassLiq(Node), Ms = c.MassSolid(Node), M = Ml + Ms;
  // The composition of what is merged: `solid` is in wt% once it could be
  // scaled to 100, as it stands otherwise (a mass of no more than none, a
  // gas species the result holds below zero); either way its share of Ms.
  double solidTotal = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) solidTotal += solid(k);
  const double perSolid = solidTotal != 0.0 ? Ms / solidTotal : 0.0;
  for (int k = 1; k <= kNumOxides; ++k)
    c.LiqOxide(Node, k) = Div(0.01 * Ml * liquid(k) + perSolid * solid(k), 0.01 * M);
  const double volume = eq.SysV + own.V;
  c.SLiq(Node) = Div(eq.SysS + own.S, M);
  c.LiqDensity(Node) = Div(M, volume);
  c.FLiq(Node) = Div(volume, volume + c.MassGas(Node) / c.RhoGas(Node));
  c.MassLiq(Node) = M;
  c.SolidDensity(Node) = 1.0;
  c.SSolid(Node) = 0.0;
  c.MassSolid(Node) = 0.0;
  for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(Node, s) = 0.0;
}

double BookedVolume(const ColumnState& c, int Node) {
  double V = Div(c.MassLiq(Node), c.LiqDensity(Node)) + Div(c.MassGas(Node), c.RhoGas(Node));
  if (c.MassSolid(Node) != 0.0) V += Div(c.MassSolid(Node), c.SolidDensity(Node));
  return V;
}

double BookedLiquidFraction(const ColumnState& c, int Node) {
  return Div(Div(c.MassLiq(Node), c.LiqDensity(Node)), BookedVolume(c, Node));
}

double SlotMass(const ColumnState& col, int n, int s) {
  return s == 1 ? col.PhaseMass(n, 1) : col.PhaseMass(n, s) - col.PhaseMass(n, s - 1);
}

}  // namespace zelvane
