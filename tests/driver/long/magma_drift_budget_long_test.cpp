// The settled magma's entropy, step by step: for each step of a pass, what
// it moves into or makes in the magma (the nodes above the pile top) and in
// the whole column, summed over passes 201 to 500, with the temperature each
// step gives the magma (the liquid of its mean bulk on the isentrope of its
// mean entropy, at 1 kbar; and the same with its H2O held at pass 200, which
// parts what a step does through the water from what it does through the
// entropy). A diagnostic, printed and not checked: run by hand with
// --gtest_also_run_disabled_tests. Every 25 passes it prints the magma and
// the pile nodes; at pass 300 the nodes after each step. Switches, set in the
// environment, for the measured variants: DRIFT_SKIP_TDIFF, DRIFT_SKIP_MDIFF
// (skip heat or chemical diffusion), DRIFT_NO_H2O_DIFF, DRIFT_ONLY_H2O_DIFF
// (H2O alone not diffused, or alone diffused), DRIFT_INFIL_T (the
// infiltrant's temperature, C) and DRIFT_FLUX (its flux, cm/s).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "driver/equilibrate.h"
#include "driver/pile_top.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "support/inflation_magma.h"
#include "support/step_books.h"
#include "support/wet_pile_run.h"
#include "transport/bulk_properties.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;

// What the magma holds per unit area.
struct MagmaBooks {
  double mass = 0.0, entropy = 0.0, water = 0.0, T = 0.0;  // g/cm2, J/K/cm2, g/cm2, K (by mass)
  double columnEntropy = 0.0;
  double node1S = 0.0, node1W = 0.0, node1M = 0.0;  // node 1: J/K/cm2, g/cm2 of H2O, g/cm2
  double Tiso = 0.0;     // K: the liquid of the magma's mean bulk at its mean entropy, at 1 kbar
  double TisoDry = 0.0;  // the same with the magma's H2O as at the start of the books
};

// The entropy per gram (J/K/g) of a liquid of `oxide` (wt%) at T and P.
double LiquidEntropy(Workspace& ws, const std::array<double, kNumOxides + 1>& oxide, double T, double P) {
  LiquidState& liq = ws.liq;
  for (int k = 1; k <= kNumOxides; ++k) liq.OxideWt(k) = oxide[static_cast<std::size_t>(k)];
  NormalizeOxides(ws, liq.OxideWt);
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
  ws.gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  double S = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) S += liq.LiqS(k) * liq.LiqMoles(k);
  return 0.01 * S;
}

// The temperature at which the liquid of `oxide` has entropy s, by three
// secant steps of 1 K from T; the liquid's working set, the standard states
// and the error flag are left as they were, so that the run goes on as if
// unobserved (its drift is the same to 0.01 K).
double IsentropicT(Workspace& ws, const std::array<double, kNumOxides + 1>& oxide, double s, double T) {
  const StandardStateTables ss = ws.ss;
  const LiquidState liq = ws.liq;
  const double sysS = ws.eq.SysS;
  const bool flag = ws.flags.ErrorFlag;
  for (int it = 0; it < 3; ++it) {
    const double a = LiquidEntropy(ws, oxide, T, 1000.0), b = LiquidEntropy(ws, oxide, T + 1.0, 1000.0);
    T += (s - a) / (b - a);
  }
  ws.ss = ss;
  ws.liq = liq;
  ws.eq.SysS = sysS;
  ws.flags.ErrorFlag = flag;
  return T;
}
// The magma's books, and node 1's; `water` (wt%, when not negative) is the
// magma's H2O for TisoDry.
MagmaBooks Take(Model& m, double water = -1.0) {
  const ColumnState& c = m.col;
  MagmaBooks b;
  for (int i = c.TopNode + 1; i <= c.NumNodes; ++i) {
    const double g = MassPerAreaPerGram(c, i);
    const double Mg = c.MassGas(i) > 0.0 ? c.MassGas(i) : 0.0;
    const double a = g * (c.MassLiq(i) + c.MassSolid(i) + Mg);
    b.mass += a;
    b.T += a * c.Temperature(i);
    b.entropy += g * (c.MassLiq(i) * c.SLiq(i) + c.MassSolid(i) * c.SSolid(i) + Mg * c.SGas(i));
    b.water += g * (c.MassLiq(i) * c.LiqOxide(i, kH2O) + c.MassSolid(i) * c.SolidOxide(i, kH2O)) / 100.0;
    if (Mg > 0.0) b.water += g * Mg * GasAsOxides(m.ws, c, i)[static_cast<std::size_t>(kH2O)] / 100.0;
  }
  b.T /= b.mass;
  {
    const double g = MassPerAreaPerGram(c, 1);
    const double Mg = c.MassGas(1) > 0.0 ? c.MassGas(1) : 0.0;
    b.node1S = g * (c.MassLiq(1) * c.SLiq(1) + c.MassSolid(1) * c.SSolid(1) + Mg * c.SGas(1));
    b.node1W = g * (c.MassLiq(1) * c.LiqOxide(1, kH2O) + c.MassSolid(1) * c.SolidOxide(1, kH2O)) / 100.0;
    b.node1M = g * (c.MassLiq(1) + c.MassSolid(1) + Mg);
  }
  std::array<double, kNumOxides + 1> oxide{};
  for (int i = c.TopNode + 1; i <= c.NumNodes; ++i) {
    const double g = MassPerAreaPerGram(c, i);
    const double Mg = c.MassGas(i) > 0.0 ? c.MassGas(i) : 0.0;
    const OxideWeights gas = Mg > 0.0 ? GasAsOxides(m.ws, c, i) : OxideWeights{};
    for (int k = 1; k <= kNumOxides; ++k)
      oxide[static_cast<std::size_t>(k)] +=
          g *
          (c.MassLiq(i) * c.LiqOxide(i, k) + c.MassSolid(i) * c.SolidOxide(i, k) +
           Mg * gas[static_cast<std::size_t>(k)]) /
          b.mass;
  }
  b.Tiso = IsentropicT(m.ws, oxide, b.entropy / b.mass, b.T);
  if (water >= 0.0) {
    oxide[static_cast<std::size_t>(kH2O)] = water;
    b.TisoDry = IsentropicT(m.ws, oxide, b.entropy / b.mass, b.T);
  }
  b.columnEntropy = TakeInventory(m).entropy;
  return b;
}

struct Sum {
  double dTiso = 0.0, dTisoDry = 0.0;
  double dS1 = 0.0, dW1 = 0.0, dM1 = 0.0;
  double dS = 0.0, dM = 0.0, dW = 0.0, dColumn = 0.0;
  int calls = 0;
};

// The books of the steps, from pass 201 on.
struct Books {
  std::map<std::string, Sum> steps;
  bool on = false;
  double water = -1.0;  // the magma's H2O at pass 200, wt%
  MagmaBooks last;
  MagmaBooks Now(Model& m) const { return Take(m, water); }
  void Add(const std::string& name, const MagmaBooks& a, const MagmaBooks& b) {
    if (!on) return;
    Sum& s = steps[name];
    s.dS += b.entropy - a.entropy;
    s.dTiso += b.Tiso - a.Tiso;
    s.dTisoDry += b.TisoDry - a.TisoDry;
    s.dS1 += b.node1S - a.node1S;
    s.dW1 += b.node1W - a.node1W;
    s.dM1 += b.node1M - a.node1M;
    s.dM += b.mass - a.mass;
    s.dW += b.water - a.water;
    s.dColumn += b.columnEntropy - a.columnEntropy;
    ++s.calls;
  }
  int trace = 0;  // the pass whose steps are printed node by node
  template <class Run>
  void Around(Model& m, const std::string& name, Run run) {
    const MagmaBooks a = Now(m);
    Add("between steps", last, a);
    run();
    last = Now(m);
    Add(name, a, last);
    if (m.run.Iteration == trace) {
      const ColumnState& c = m.col;
      std::printf("  before %s: magma s %.6f, S %.5f, M %.5f, Tiso %.4f C\n", name.c_str(),
                  a.entropy / a.mass, a.entropy, a.mass, a.Tiso - 273.15);
      std::printf("  after %s: magma s %.6f, S %.5f, M %.5f, Tiso %.4f C\n", name.c_str(),
                  last.entropy / last.mass, last.entropy, last.mass, last.Tiso - 273.15);
      for (int i = 1; i <= c.TopNode + 1; ++i)
        std::printf(
            "    node %d: T %.4f C, solid %.4f g, liquid %.4f g, liquid H2O %.5f wt%%, sLiq %.6f, sSolid "
            "%.6f, STotal %.6f, g/cm2 %.5f, PileTop %.4f\n",
            i, c.Temperature(i) - 273.15, c.MassSolid(i), c.MassLiq(i), c.LiqOxide(i, kH2O), c.SLiq(i),
            c.SSolid(i), c.STotal(i), MassPerAreaPerGram(c, i) * (c.MassLiq(i) + c.MassSolid(i)), c.PileTop);
    }
  }
};

void RunBudget(double water, bool growth) {
  ProgramFolder folder("magma-drift-budget");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithVolatiles(water, 0.0, 0.0), growth);
  if (const char* t = std::getenv("DRIFT_INFIL_T"))
    testing::SetListedInfiltrant(m, testing::kColumnBasalt, std::atof(t) + 273.15);
  if (const char* f = std::getenv("DRIFT_FLUX")) m.settings.infiltration.FluxRate = std::atof(f);
  RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  std::printf("infiltrant %.2f C, %.5f J/K/g, %.5f g/J/bar, flux %.3g cm/s\n",
              m.settings.infiltration.TInfiltrant - 273.15, m.settings.infiltration.InfilEntropy,
              m.settings.infiltration.RhoInfiltrant, m.settings.infiltration.FluxRate);
  if (std::getenv("DRIFT_SKIP_TDIFF")) m.fields.MainForm.chkSkipTDiffusion = kChecked;
  if (std::getenv("DRIFT_SKIP_MDIFF")) m.fields.MainForm.chkSkipMassDiffusion = kChecked;
  if (std::getenv("DRIFT_NO_H2O_DIFF")) m.settings.diffusion.MassD(kH2O, kH2O) = 0.0;
  if (std::getenv("DRIFT_ONLY_H2O_DIFF"))
    for (int k = 1; k <= kNumOxides; ++k)
      if (k != kH2O) m.settings.diffusion.MassD(k, k) = 0.0;
  if (growth) testing::FindMagmaProperties(m, 20);
  Books books;
  auto wrap = [&](std::function<void(Model&)>& f, const std::string& name) {
    f = [&books, name, inner = f](Model& mm) { books.Around(mm, name, [&] { inner(mm); }); };
  };
  wrap(s.Advect, "advection");
  wrap(s.MassDiffusion, "chemical diffusion");
  s.TDiffusion = [&books, inner = s.TDiffusion](Model& mm) {
    const Array1<double> before = mm.col.Temperature;
    books.Around(mm, "thermal diffusion", [&] { inner(mm); });
    if (mm.run.Iteration == books.trace || mm.run.Iteration == books.trace + 1)
      for (int i = before.Lower(); i <= before.Upper(); ++i)
        std::printf("   T(%d) %.4f -> %.4f C, CpBulk %.5f\n", i, before(i) - 273.15,
                    mm.col.Temperature(i) - 273.15, i >= 1 && i <= mm.col.NumNodes ? mm.col.CpBulk(i) : 0.0);
  };
  s.InflateColumn = [&books, inner = s.InflateColumn](Model& mm, double t, double o, double& n) {
    books.Around(mm, "growth", [&] { inner(mm, t, o, n); });
  };
  s.MixMagma = [&books, inner = s.MixMagma](Model& mm, double& SMix) {
    books.Around(mm, "mixing (pass)", [&] { inner(mm, SMix); });
  };
  PileTopProcesses pt = DefaultPileTopProcesses();
  auto inside = [&books](Model& mm, const std::string& name, auto run) {
    const MagmaBooks a = books.Now(mm);
    run();
    books.Add(name, a, books.Now(mm));
  };
  pt.MakeCumulate = [&, inner = pt.MakeCumulate](Model& mm, int node, int& top) {
    inside(mm, "  settling", [&] { inner(mm, node, top); });
  };
  pt.Drip = [&, inner = pt.Drip](Model& mm, int& top) { inside(mm, "  drip", [&] { inner(mm, top); }); };
  pt.MixMagma = [&, inner = pt.MixMagma](Model& mm, double& SMix) {
    inside(mm, "  mixing at the pile top", [&] { inner(mm, SMix); });
  };
  s.Equilibrate = [&books, pt](Model& mm) {
    const auto solve = mm.ws.stablePhases;
    mm.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
      const ColumnState& c = mm.col;
      const int n = ws.eq.CurrentNode;
      const double perArea = testing::SolvedMassPerArea(c, n);
      const double S0 = ws.eq.TargetS;
      const bool held = ws.eq.HoldTP;
      solve(ws, T, P, flag);
      if (!books.on) return;
      const std::string where = n == c.NumNodes  ? "top node"
                                : n == c.TopNode ? "pile-top node"
                                : n == 1         ? "node 1"
                                : n < c.TopNode  ? "pile"
                                                 : "magma";
      Sum& x = books.steps[std::string("  solve, ") + where + (held ? " (held)" : " (fixed S)")];
      x.dColumn += perArea * (ws.eq.TargetS - S0);
      if (n > c.TopNode) x.dS += perArea * (ws.eq.TargetS - S0);
      ++x.calls;
    };
    books.Around(mm, "equilibration", [&] { Equilibrate(mm, pt); });
    mm.ws.stablePhases = solve;
  };

  const MagmaBooks start = Take(m);
  MagmaBooks at200;
  ColumnInventory column200, entered, left;
  for (int pass = 1; pass <= 500; ++pass) {
    p.host.eventLog.clear();
    if (pass == 201) {
      at200 = Take(m);
      books.water = 100.0 * at200.water / at200.mass;
      at200 = books.Now(m);
      books.trace = m.run.Iteration + 100;
      books.on = true;
      books.last = at200;
    }
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));
    ASSERT_EQ(ZVControl(m, s), RunOutcome::IterationLimit) << p.host.eventLog;
    if (pass == 200) column200 = TakeInventory(m);
    if (pass > 200) {
      entered += m.budget.Entered();
      left += m.budget.Left();
    }
    if (pass % 25 == 0) {
      const MagmaBooks b = Take(m);
      std::printf(
          "pass %d: top node %d, magma %.3f g/cm2, T %+.2f K, s %.5f J/K/g, H2O %.4f wt%%, column S %.4f\n",
          pass, m.col.TopNode, b.mass, b.T - start.T, b.entropy / b.mass, 100.0 * b.water / b.mass,
          b.columnEntropy);
      const ColumnState& c = m.col;
      const ColumnInventory inv = TakeInventory(m);
      std::printf(
          "    column H2O %.5f g/cm2, mass %.4f g/cm2; advection entered H2O %.5f, left %.5f g/cm2 (this "
          "pass)\n",
          inv.oxide[static_cast<std::size_t>(kH2O)], inv.mass,
          m.budget.advection.entered.oxide[static_cast<std::size_t>(kH2O)],
          m.budget.advection.left.oxide[static_cast<std::size_t>(kH2O)]);
      for (int i = 1; i <= c.TopNode + 1; ++i)
        std::printf(
            "    node %d: T %.2f C, solid %.3f g, liquid %.3f g, gas %.4f g, liquid H2O %.4f wt%%, sLiq "
            "%.5f, sSolid %.5f, perGram %.4f\n",
            i, c.Temperature(i) - 273.15, c.MassSolid(i), c.MassLiq(i), c.MassGas(i), c.LiqOxide(i, kH2O),
            c.SLiq(i), c.SSolid(i), MassPerAreaPerGram(c, i));
      std::printf("    node %d: T %.2f C, solid %.3f g, gas %.4f g\n", c.NumNodes,
                  c.Temperature(c.NumNodes) - 273.15, c.MassSolid(c.NumNodes), c.MassGas(c.NumNodes));
    }
  }
  const MagmaBooks end = books.Now(m);
  {
    const ColumnInventory column500 = TakeInventory(m);
    const auto w = static_cast<std::size_t>(kH2O);
    std::printf(
        "column, passes 201-500: H2O %.5f -> %.5f g/cm2 (entered %.5f, left %.5f), mass entered %.4f, left "
        "%.4f g/cm2, "
        "entropy entered %.4f, left %.4f J/K/cm2 (%.5f, %.5f J/K/g)\n",
        column200.oxide[w], column500.oxide[w], entered.oxide[w], left.oxide[w], entered.mass, left.mass,
        entered.entropy, left.entropy, entered.entropy / entered.mass, left.entropy / left.mass);
  }
  books.Add("between steps", books.last, end);
  std::printf(
      "%.1f wt%% H2O%s, passes 201-500: magma T %+.2f -> %+.2f K, mass %.3f -> %.3f g/cm2, s %.5f -> %.5f "
      "J/K/g\n",
      water, growth ? " with growth" : "", at200.T - start.T, end.T - start.T, at200.mass, end.mass,
      at200.entropy / at200.mass, end.entropy / end.mass);
  std::printf("  Tiso %.2f -> %.2f K (mass-weighted T %.2f -> %.2f)\n", at200.Tiso, end.Tiso, at200.T, end.T);
  std::printf("  %-36s %6s %12s %12s %12s %12s %12s %10s %10s %10s %10s %10s\n", "step", "calls", "dS magma",
              "dM magma", "dH2O magma", "dS - s dM", "dS column", "dTiso", "H2O fixed", "dS node 1",
              "dM node 1", "dH2O node 1");
  const double s0 = at200.entropy / at200.mass;
  for (const auto& [name, x] : books.steps)
    std::printf("  %-36s %6d %12.5f %12.5f %12.6f %12.5f %12.5f %10.3f %10.3f %10.5f %10.5f %10.6f\n",
                name.c_str(), x.calls, x.dS, x.dM, x.dW, x.dS - s0 * x.dM, x.dColumn, x.dTiso, x.dTisoDry,
                x.dS1, x.dM1, x.dW1);
}

TEST(DISABLED_MagmaDriftBudgetLong, Water1) { RunBudget(1.0, false); }
TEST(DISABLED_MagmaDriftBudgetLong, Dry) { RunBudget(0.0, false); }
TEST(DISABLED_MagmaDriftBudgetLong, Water2) { RunBudget(2.0, false); }

// The listed infiltrant at its temperature, all liquid, brought to
// equilibrium at its entropy: the temperature its crystallisation reaches.
TEST(DISABLED_MagmaDriftBudgetLong, InfiltrantAtItsEntropy) {
  testing::ProgramFolder folder("infiltrant-entropy");
  testing::Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithVolatiles(1.0, 0.0, 0.0), false);
  const InfiltrationSettings& r = m.settings.infiltration;
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  LiquidState& liq = ws.liq;
  double mass = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    liq.OxideWt(i) = r.InfiltrantOxide(i);
    mass += r.InfiltrantOxide(i);
  }
  NormalizeOxides(ws, liq.OxideWt);
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  eq.NumStable = 0;
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.BulkMoles(i) = eq.Nsave(i) = liq.LiqMoles(i);
  eq.SysMass = 100.0;
  for (const bool fixedS : {false, true}) {
    eq.TargetS = fixedS ? r.InfilEntropy * 100.0 : 0.0;
    eq.HoldTP = !fixedS;
    eq.FixedSMode = fixedS;
    eq.FixedHMode = eq.FixedVMode = false;
    eq.CurrentNode = 1;
    double T = r.TInfiltrant;
    m.flags.ErrorFlag = false;
    ws.stablePhases(ws, T, m.col.Pressure(1), true);
    double liquid = 0.0;
    for (int k = 1; k <= kNumOxides; ++k) liquid += eq.Nsave(k) * m.db.species.SpeciesMW(k);
    std::printf(
        "infiltrant (typed %.2f wt%%), liquid entropy %.5f J/K/g at %.2f C; %s: T %.2f C, S %.5f J/K/g, "
        "liquid %.2f g of 100 g, error %d\n",
        mass, r.InfilEntropy, r.TInfiltrant - 273.15, fixedS ? "at that entropy" : "at that T", T - 273.15,
        eq.TargetS / eq.SysMass, liquid, m.flags.ErrorFlag ? 1 : 0);
  }
}

}  // namespace
}  // namespace zelvane
