// A solved node with carbon dioxide and sulfur booked as the minimiser left
// it: each phase's oxides are its moles written in oxides, the node's
// crystals have the density and entropy of their own phases.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

#include "database/database.h"
#include "driver/equilibrate.h"
#include "driver/phase_booking.h"
#include "driver/run_loop.h"
#include "files/text_forms.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/component_oxides.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

constexpr int kGas = 29, kLiquid2 = 38;
using testing::ComponentAsOxides;
using testing::Oxides;

// Adds `moles` of end-member j of phase p, through its stoichiometry in
// liquid components (the phase table's), as oxides.
void AddEndMember(const Model& m, int p, int j, double moles, Oxides& to) {
  for (int c = 1; c <= kNumOxides; ++c) {
    const double x = m.db.phases.EndMemberStoich(p, j, c) * moles;
    if (x == 0.0) continue;
    const Oxides o = ComponentAsOxides(c);
    for (int k = 1; k <= kNumOxides; ++k) to[static_cast<std::size_t>(k)] += o[static_cast<std::size_t>(k)] * x;
  }
}

// What the minimiser holds, phase by phase, written in oxides: the liquid,
// the gas and the crystals (every other phase).
struct ResultOxides {
  Oxides liquid{}, gas{}, crystals{};
  bool gasPresent = false, sulfide = false;
};
ResultOxides MinimiserOxides(const Model& m) {
  const EquilibriumState& eq = m.ws.eq;
  ResultOxides r;
  for (int c = 1; c <= kNumOxides; ++c) {
    const Oxides o = ComponentAsOxides(c);
    for (int k = 1; k <= kNumOxides; ++k)
      r.liquid[static_cast<std::size_t>(k)] += o[static_cast<std::size_t>(k)] * eq.Nsave(c);
  }
  int k = kNumOxides;
  for (int i = 1; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    const int n = p == kLiquid2 ? kNumOxides : NumEndMembers(m.ws, p);
    for (int j = 1; j <= n; ++j) {
      ++k;
      if (m.ws.phase.PhaseX(p, j) == 0.0) continue;
      AddEndMember(m, p, j, eq.Nsave(k), p == kGas ? r.gas : r.crystals);
    }
    if (p == kGas) r.gasPresent = true;
    if (p >= 30 && p <= 33) r.sulfide = true;
  }
  return r;
}

// The oxide moles a part of node n holds as booked: `mass` g of the
// composition `wt` (wt%), in the frame of the minimised system (SysMass).
Oxides Booked(const Model& m, double mass, const std::function<double(int)>& wt) {
  Oxides o{};
  const double frame = m.ws.eq.SysMass / 100.0;
  for (int k = 1; k <= kNumOxides; ++k)
    o[static_cast<std::size_t>(k)] = frame * mass * wt(k) / 100.0 / m.db.species.OxideMW(k);
  return o;
}

struct VolatileCase {
  const char* name;
  double H2O, CO2, S;
  double bottomT, topT;  // K, of three nodes
};

// Three nodes of the column basalt with water, carbon dioxide and sulfur,
// each solved and booked as a pass does: the booked liquid, crystals and
// gas hold, oxide by oxide, what the minimiser's liquid, crystals and gas
// hold (their moles written in oxides through the phase table), to
// rounding; the column's inventory keeps every oxide. (The gas was booked
// from its species of positive amount while all of them, a negative H2O
// too, were taken off the crystals and liquid.)
TEST(VolatileBooking, EachPhaseIsBookedAsTheMinimiserHoldsIt) {
  const VolatileCase cases[] = {
      {"a CO2-bearing liquid that forms gas", 2.0, 0.5, 0.0, 1423.15, 1613.15},
      {"sulfide and a gas holding H2S", 4.0, 1.0, 0.2, 1423.15, 1613.15},
      {"crystals with a sulfide melt", 0.5, 0.0, 0.5, 1323.15, 1423.15},
  };
  for (const VolatileCase& vc : cases) {
    SCOPED_TRACE(vc.name);
    testing::ProgramFolder folder("volatile-booking");
    testing::Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    const testing::BasaltBulk bulk = testing::BasaltWithVolatiles(vc.H2O, vc.CO2, vc.S);
    testing::SetUpBasaltColumn(m, 3, false, vc.bottomT, vc.topT, bulk.wt);
    ASSERT_TRUE(CmdFindInitial(m).Succeeded) << p.host.eventLog;
    PassState pass;
    pass.ProblemNode.assign(4, false);
    pass.LiquidWt.Resize(Bounds(1, kNumOxides));
    pass.SolidWt.Resize(Bounds(1, kNumOxides));
    ColumnState& c = m.col;
    for (int n = 1; n <= 3; ++n) {
      SCOPED_TRACE(n);
      for (int i = 1; i <= 3; ++i) c.dVCorrection(i) = ThicknessFactor(c, i);
      const ColumnInventory before = TakeInventory(m);
      NodeSolveInput in = PrepareNode(m, n);
      SolveNode(m.ws, c, m.nodes, in);
      m.run.CurrentT = in.T;
      m.run.CurrentP = in.P;
      ASSERT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted) << p.host.eventLog;
      const ResultOxides r = MinimiserOxides(m);
      BookNode(m, pass, in);
      const Oxides liquid = Booked(m, c.MassLiq(n), [&](int k) { return c.LiqOxide(n, k); });
      const Oxides crystals = Booked(m, c.MassSolid(n), [&](int k) { return c.SolidOxide(n, k); });
      const OxideWeights G = GasAsOxides(m.ws, c, n);
      const Oxides gas = Booked(m, c.MassGas(n), [&](int k) { return G[static_cast<std::size_t>(k)]; });
      const bool allLiquid = c.MassSolid(n) == 0.0;
      for (int k = 1; k <= kNumOxides; ++k) {
        const auto K = static_cast<std::size_t>(k);
        const double tol = 1e-14 + 1e-13 * std::abs(r.liquid[K] + r.crystals[K] + r.gas[K]);
        EXPECT_NEAR(gas[K], r.gas[K], tol) << "gas, oxide " << k;
        if (allLiquid) {
          EXPECT_NEAR(liquid[K], r.liquid[K] + r.crystals[K], tol) << "liquid, oxide " << k;
        } else {
          EXPECT_NEAR(liquid[K], r.liquid[K], tol) << "liquid, oxide " << k;
          EXPECT_NEAR(crystals[K], r.crystals[K], tol) << "crystals, oxide " << k;
        }
      }
      if (vc.CO2 > 0.0) {
        EXPECT_TRUE(r.gasPresent);
      }
      if (vc.S > 0.0 && n == 1) {
        EXPECT_TRUE(r.sulfide);
      }
      if (vc.S > 0.0 && r.gasPresent) {
        EXPECT_GT(c.GasCompMass(n, 3), 0.0);  // H2S
      }
      const ColumnInventory change = TakeInventory(m) - before;
      for (int k = 1; k <= kNumOxides; ++k) {
        if (bulk.wt[k - 1] == 0.0) continue;
        EXPECT_LE(std::abs(change.oxide[k]), 1e-9 * before.oxide[k]) << "oxide " << k;
      }
      EXPECT_NEAR(change.mass, 0.0, 1e-13 * before.mass);
    }
  }
}

// The crystals' volume (J/bar) and entropy (J/K) of the last result, phase
// by phase: each end-member's partial molar volume and entropy times its
// amount, over the phases other than the gas.
std::pair<double, double> CrystalsVS(const Model& m) {
  const EquilibriumState& eq = m.ws.eq;
  double V = 0.0, S = 0.0;
  for (int i = 1, k = kNumOxides; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    for (int j = 1; j <= NumEndMembers(m.ws, p); ++j) {
      ++k;
      if (p == kGas || m.ws.phase.PhaseX(p, j) == 0.0) continue;
      V += m.ws.phase.PhaseV(p, j) * eq.Nsave(k);
      S += m.ws.phase.PhaseS(p, j) * eq.Nsave(k);
    }
  }
  return {V, S};
}

// The entropy (J/K) of the last result at its own amounts: its liquid's,
// each liquid component's partial molar entropy times its amount, and each
// end-member's of every phase, the gas's too.
double ResultEntropy(const Model& m) {
  const EquilibriumState& eq = m.ws.eq;
  double S = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) S += m.ws.liq.LiqS(k) * eq.Nsave(k);
  for (int i = 1, k = kNumOxides; i <= eq.NumStable; ++i) {
    const int p = eq.StablePhase(i);
    for (int j = 1; j <= (p == kLiquid2 ? kNumOxides : NumEndMembers(m.ws, p)); ++j)
      if (m.ws.phase.PhaseX(p, j) != 0.0) S += m.ws.phase.PhaseS(p, j) * eq.Nsave(++k);
      else ++k;
  }
  return S;
}

// The entropy (J/K) of node n's booked parts, liquid, crystals and gas,
// each its mass times its entropy per gram.
double BookedEntropy(const ColumnState& c, int n) {
  return c.SLiq(n) * c.MassLiq(n) + c.SSolid(n) * c.MassSolid(n) + c.SGas(n) * c.MassGas(n);
}

// A trace of crystals, 1e-4 to 1e-3 g per 100 g (spinel just below the
// liquidus of the wet basalt with CO2, gas present), takes the density and
// entropy of its own phases, as a node with grams of crystals does; the
// node's volume is what its liquid, crystals and gas fill. (Taken as what
// the system's volume and entropy held beyond the liquid's and the gas's,
// the minimiser's totals from its last step less the parts at its closing,
// such crystals came to a density of 1.0 (0.1 g/cm3) and 1.23 J/K/g.) With
// grams of crystals the density is the one that difference gives. Either
// way the solve's entropy is that of its result's own amounts and the
// node's parts add up to it, to rounding. (While the solve's totals were
// those of its last step, they missed the result's by 1.2e-6 J/K (grams)
// and 1e-8 J/K (a trace), and the booked parts missed them by 9.3e-6 and
// 2.1e-7 J/K.)
TEST(VolatileBooking, CrystalsTakeTheDensityAndEntropyOfTheirPhases) {
  testing::ProgramFolder folder("trace-crystals");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  const testing::BasaltBulk bulk = testing::BasaltWithVolatiles(2.0, 0.5, 0.0);
  testing::SetUpBasaltColumn(m, 3, false, 1423.15, 1613.15, bulk.wt);
  ASSERT_TRUE(CmdFindInitial(m).Succeeded) << p.host.eventLog;
  ColumnState& c = m.col;
  const EquilibriumState& eq = m.ws.eq;
  PassState pass;
  pass.ProblemNode.assign(4, false);
  pass.LiquidWt.Resize(Bounds(1, kNumOxides));
  pass.SolidWt.Resize(Bounds(1, kNumOxides));
  auto crystalMass = [&] {
    const ResultOxides r = MinimiserOxides(m);
    double g = 0.0;
    for (int k = 1; k <= kNumOxides; ++k)
      g += r.crystals[static_cast<std::size_t>(k)] * m.db.species.OxideMW(k);
    return g;
  };

  // Node 1, 1150 C: grams of crystals.
  {
    NodeSolveInput in = PrepareNode(m, 1);
    SolveNode(m.ws, c, m.nodes, in);
    m.run.CurrentT = in.T;
    m.run.CurrentP = in.P;
    ASSERT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted) << p.host.eventLog;
    ASSERT_GT(crystalMass(), 1.0);
    const double gasVolume = [&] {
      double V = 0.0;
      for (int i = 1, k = kNumOxides; i <= eq.NumStable; ++i)
        for (int j = 1; j <= NumEndMembers(m.ws, eq.StablePhase(i)); ++j, ++k)
          if (eq.StablePhase(i) == kGas) V += m.ws.phase.PhaseV(kGas, j) * eq.Nsave(k + 1);
      return V;
    }();
    const double difference = eq.TargetV - eq.SysV - gasVolume;
    const auto [V, S] = CrystalsVS(m);
    const double solved = ResultEntropy(m);
    EXPECT_NEAR(eq.TargetS, solved, 1e-14 * solved);  // the solve's entropy is its result's
    BookNode(m, pass, in);
    const double frame = eq.SysMass / 100.0;  // the booked masses to the result's
    EXPECT_NEAR(c.SolidDensity(1), frame * c.MassSolid(1) / V, 1e-12 * c.SolidDensity(1));
    EXPECT_NEAR(c.SolidDensity(1), frame * c.MassSolid(1) / difference, 1e-12 * c.SolidDensity(1));
    EXPECT_NEAR(c.SSolid(1) * c.MassSolid(1), S, 1e-12 * S);
    EXPECT_NEAR(BookedEntropy(c, 1), solved, 1e-14 * solved);
  }

  // Node 3 at fixed entropy, its entropy found by bisection between node
  // 2's (crystals) and its own (none).
  double lo = c.STotal(2), hi = c.STotal(3), grams = 0.0;
  NodeSolveInput in;
  for (int step = 0; step < 80; ++step) {
    c.STotal(3) = 0.5 * (lo + hi);
    in = PrepareNode(m, 3);
    ASSERT_FALSE(in.HoldTP);
    SolveNode(m.ws, c, m.nodes, in);
    ASSERT_FALSE(m.ws.flags.ErrorFlag) << p.host.eventLog;
    grams = crystalMass();
    if (grams > 1e-3) lo = c.STotal(3);
    else if (grams < 1e-4) hi = c.STotal(3);
    else break;
  }
  ASSERT_GE(grams, 1e-4);
  ASSERT_LE(grams, 1e-3);
  m.run.CurrentT = in.T;
  m.run.CurrentP = in.P;
  ASSERT_EQ(AcceptNode(m, pass, in), NodeVerdict::Accepted) << p.host.eventLog;
  const auto [V, S] = CrystalsVS(m);
  const double solved = ResultEntropy(m);
  EXPECT_NEAR(eq.TargetS, solved, 1e-14 * solved);
  c.dVCorrection(3) = 1.0;
  BookNode(m, pass, in);
  EXPECT_NEAR(BookedEntropy(c, 3), solved, 1e-14 * solved);
  ASSERT_GT(c.MassGas(3), 0.0);
  ASSERT_GT(c.MassSolid(3), 0.0);
  const double frame = eq.SysMass / 100.0;
  EXPECT_NEAR(c.MassSolid(3) * frame, grams, 1e-12);
  EXPECT_NEAR(c.SolidDensity(3), grams / V, 1e-9 * c.SolidDensity(3));
  EXPECT_NEAR(c.SSolid(3) * c.MassSolid(3) * frame, S, 1e-9 * S);
  // Spinel is 3.6 to 5.2 g/cm3, and holds about 1 J/K per gram at 1300 C.
  EXPECT_GT(c.SolidDensity(3), 36.0);
  EXPECT_LT(c.SolidDensity(3), 52.0);
  EXPECT_GT(c.SSolid(3), 1.5);
  EXPECT_LT(c.SSolid(3), 3.5);
  // The node fills its parts' volume: the liquid fraction and the volume
  // factor follow from it.
  const double Vl = c.MassLiq(3) / c.LiqDensity(3), Vs = c.MassSolid(3) / c.SolidDensity(3),
               Vg = c.MassGas(3) / c.RhoGas(3);
  EXPECT_NEAR(c.FLiq(3), Vl / (Vl + Vs + Vg), 1e-14);
  EXPECT_NEAR(c.dVCorrection(3), (Vl + Vs + Vg) / in.VolumeBefore, 1e-12);
}

// A settling column of the basalt with 4 wt% H2O, 1 wt% CO2 and 0.2 wt% S
// under compaction: the magma above the pile holds a gas with H2S, and
// written in oxides its Fe2O3 falls below zero (the H2S's sulfur stands
// for an FeO that gave up its oxygen). Each equilibration pass keeps the
// column's Fe2O3, FeO, H2O, CO2 and S. (With such a bulk oxide cleared, or
// the gas booked by species mass in its place, every solve of the top node
// made 1.3e-2 to 1.5e-2 of the column's Fe2O3 and 1e-3 of its S, and lost
// 5e-4 of its H2O.)
TEST(VolatileBooking, TheSolvesOfAMagmaWithH2SKeepTheColumnsIronAndSulfur) {
  testing::ProgramFolder folder("h2s-magma");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  const testing::BasaltBulk bulk = testing::BasaltWithVolatiles(4.0, 1.0, 0.2);
  testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, bulk.wt);
  SetOption(m, CrystalOption::BottomAccum, true);
  RunServices s = DefaultRunServices();
  double worst = 0.0;
  std::string what;
  int calls = 0;
  s.Equilibrate = [&](Model& mm) {
    const ColumnInventory before = TakeInventory(mm);
    Equilibrate(mm);
    const ColumnInventory change = TakeInventory(mm) - before;
    ++calls;
    for (int k : {kFe2O3, kFeO, kH2O, kCO2, kS}) {
      const double share = std::abs(change.oxide[k] / before.oxide[k]);
      if (share > worst) worst = share, what = "oxide " + std::to_string(k) + ", call " + std::to_string(calls);
    }
  };
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  p.host.eventLog.clear();
  m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + 3 + 0.5) / 1000.0));
  ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog.find("Negative"), std::string::npos) << p.host.eventLog;
  EXPECT_GE(calls, 3);
  EXPECT_LT(m.col.BulkOxide(m.col.NumNodes, kFe2O3), 0.0);  // the case of the fault
  EXPECT_LE(worst, 1e-8) << what;
}

}  // namespace
}  // namespace zelvane
