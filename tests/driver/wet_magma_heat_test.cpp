// The heat of a wet magma above its pile: the mixing after the initial
// state's settling and a top node inside a mixed magma, with the real
// minimiser and the real steps, against the column's entropy per unit area.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "driver/equilibrate.h"
#include "driver/initial_state.h"
#include "driver/pile_top.h"
#include "driver/run_loop.h"
#include "state/active_phase_set.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/held_top_magma.h"
#include "support/scripted_host.h"
#include "support/step_books.h"
#include "support/wet_pile_run.h"
#include "transport/column_budget.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;

// The entropy per unit area (J/K/cm2) and mass per unit area (g/cm2) of
// nodes from..to, each by its liquid, gas and solids at their own entropies.
struct Gathered {
  double entropy = 0.0, mass = 0.0;
};
Gathered Gather(const ColumnState& c, int from, int to) {
  Gathered g;
  for (int i = from; i <= to; ++i) {
    const double perGram = MassPerAreaPerGram(c, i);
    const double gas = c.MassGas(i) > 0.0 ? c.MassGas(i) : 0.0;
    g.mass += perGram * (c.MassLiq(i) + gas + c.MassSolid(i));
    g.entropy += perGram * (c.MassLiq(i) * c.SLiq(i) + gas * c.SGas(i) + c.MassSolid(i) * c.SSolid(i));
  }
  return g;
}

// What a mixing trades at the pile top, read from the state before and
// after it: the pile-top node gives its liquid and gas above the pile top
// (the gas read from the gas it lost) and takes back as much of the mix as
// liquid, so its liquid becomes (1 - x) of its own and x of the mix, x
// following from the oxide it changes most. With what the magma nodes
// gathered before, the entropy per gram of everything mixed.
struct Trade {
  Gathered magma;
  double liquid = 0.0, SLiq = 0.0;  // the pile-top node's liquid, g/cm2 and J/K/g
  double gas = 0.0, SGas = 0.0;     // its gas, g/cm2 and J/K/g
  std::array<double, kNumOxides + 1> oxide{};
  int T = 0;
  double traded = 0.0, tradedGas = 0.0, gap = 0.0;  // g/cm2 of liquid and gas traded, the largest oxide gap (wt%)

  void Before(const ColumnState& c) {
    T = c.TopNode;
    magma = Gather(c, T + 1, c.NumNodes);
    liquid = MassPerAreaPerGram(c, T) * c.MassLiq(T);
    gas = c.MassGas(T) > 0.0 ? MassPerAreaPerGram(c, T) * c.MassGas(T) : 0.0;
    SLiq = c.SLiq(T);
    SGas = c.SGas(T);
    for (int k = 1; k <= kNumOxides; ++k) oxide[static_cast<std::size_t>(k)] = c.LiqOxide(T, k);
  }
  // The entropy per gram of everything mixed.
  double After(const ColumnState& c) {
    gap = 0.0;
    int most = 1;
    for (int k = 1; k <= kNumOxides; ++k) {
      const double d = std::abs(c.LiqOxide(c.NumNodes, k) - oxide[static_cast<std::size_t>(k)]);
      if (d > gap) gap = d, most = k;
    }
    const double own = oxide[static_cast<std::size_t>(most)];
    const double gasAfter = c.MassGas(T) > 0.0 ? MassPerAreaPerGram(c, T) * c.MassGas(T) : 0.0;
    tradedGas = gas - gasAfter;
    const double x = gap > 0.0 ? (c.LiqOxide(T, most) - own) / (c.LiqOxide(c.NumNodes, most) - own) : 0.0;
    traded = liquid - (1.0 - x) * (liquid + tradedGas);
    return (magma.entropy + traded * SLiq + tradedGas * SGas) / (magma.mass + traded + tradedGas);
  }
};

// 20 nodes of the basalt with `water` wt% H2O typed from 1197 C at the
// bottom to 1150 C at the top, 1 kbar, compaction, crystal settling and
// mixing chosen before the initial state: the magma is first mixed as
// typed, the top node is minimised, its crystals settle onto the pile and
// the magma above the pile mixes again, gathering the top node's liquid,
// gas and remaining crystals with the all-liquid nodes below it. That
// mixing holds the column's entropy: each magma node ends at the entropy
// per gram of all the magma gathers, its liquid's, gas's and crystals'
// entropies weighed by their masses, with the liquid it trades with the
// pile-top node at that liquid's entropy; and the magma starts near the mean of
// its nodes' typed temperatures (measured: within 1.1 K, the mixing within
// 4e-16 of the column's entropy). (It mixed at the top node's liquid entropy,
// leaving the gas's out: at 8 wt% the column lost 9.4 % of its entropy and
// the magma started at 921.6 C, 251 K below the typed mean; dry the mixing
// made 1.7e-3 of the column's entropy.)
TEST(WetMagmaHeat, InitialMixingKeepsTheHeatOfTheMagmasLiquidAndGas) {
  for (const double water : {0.2, 4.0, 8.0}) {
    SCOPED_TRACE("H2O " + std::to_string(water) + " wt%");
    ProgramFolder folder("initial-mixing-heat");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpSettledWetMagma(m, water);

    bool settled = false;
    int mixings = 0;
    Trade trade;
    double S = 0.0;  // the entropy per gram of everything mixed
    double topGas = 0.0;  // g per 100 g of the top node before the mixing
    ColumnInventory before, after;
    PileTopProcesses processes = DefaultPileTopProcesses();
    processes.MakeCumulate = [&, settle = processes.MakeCumulate](Model& mm, int node, int& top) {
      settle(mm, node, top);
      settled = true;
    };
    processes.MixMagma = [&, mix = processes.MixMagma](Model& mm, double& SMix) {
      ++mixings;
      if (settled) {
        trade.Before(mm.col);
        topGas = mm.col.MassGas(mm.col.NumNodes);
        before = TakeInventory(mm);
      }
      mix(mm, SMix);
      if (settled) {
        after = TakeInventory(mm);
        S = trade.After(mm.col);
      }
    };
    RunServices s = DefaultRunServices();
    s.FindInitial = [&](Model& mm) { FindInitial(mm, processes); };
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    ASSERT_TRUE(settled);
    ASSERT_EQ(mixings, 2);

    const ColumnState& c = m.col;
    const int N = c.NumNodes;
    ASSERT_LT(c.TopNode, N - 1);
    if (water >= 4.0) {
      EXPECT_GT(topGas, 0.5);  // the wet top node holds gas
    }
    double typed = 0.0, started = 0.0, off = 0.0;  // off: the largest |entropy - S| of a magma node
    for (int i = c.TopNode + 1; i <= N; ++i) {
      off = std::max({off, std::abs(c.STotal(i) - S), std::abs(c.SLiq(i) - S)});
      typed += c.InitialTemperature(i);
      started += c.Temperature(i);
    }
    typed /= N - c.TopNode;
    started /= N - c.TopNode;
    EXPECT_LE(off, 1e-12 * S) << "the magma gathers " << S << " J/K/g";
    EXPECT_LE(std::abs(after.entropy - before.entropy), 1e-12 * before.entropy)
        << "the mixing changed the column's entropy by " << (after.entropy - before.entropy) / before.entropy;
    EXPECT_LE(std::abs(started - typed), 5.0) << "typed " << typed - kKelvin << " C, started " << started - kKelvin;
    std::printf("H2O %.1f wt%%: magma nodes %d-%d, typed %.2f C, started %.2f C, mixing's entropy %.2e\n", water,
                c.TopNode + 1, N, typed - kKelvin, started - kKelvin,
                (after.entropy - before.entropy) / before.entropy);
  }
}


// The column of the user's setup file (support/held_top_magma.h): a wet
// magma (3.9 wt% H2O) above its pile at 1320 C, the top node an end of the
// column held by the farfield switches, inside the magma that the mixing
// re-temperatures each pass. Over a few passes the pass's mixing keeps the
// column's entropy, and each equilibration changes it only by what the
// nodes held at their temperatures as boundaries make: node 1, the bottom
// end, and the pile-top node (measured: within 3.8e-8 of the column's
// entropy). The top node does not heat. (Held at the
// magma's temperature, the top node gave off gas and took that gas's
// entropy from nowhere, 9.2e-5 of the column's entropy a pass, which the
// mixing spread over the magma: 0.3-0.4 K a pass, 84 K in 300 passes.)
TEST(WetMagmaHeat, HeldTopNodeInsideAMixedMagmaMakesNoHeat) {
  constexpr int kPasses = 4;
  ProgramFolder folder("held-top-heat");
  Program p;
  Model& m = p.model;
  const ColumnState& c = m.col;
  RunServices s = DefaultRunServices();
  ASSERT_TRUE(testing::StartHeldTopMagma(p, folder.path, s));
  const int N = c.NumNodes;

  // The entropy (J/K/cm2) the boundary nodes make at their solves.
  double made = 0.0;
  auto solve = m.ws.stablePhases;
  m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
    const int n = ws.eq.CurrentNode;
    const double gas = c.MassGas(n) > 0.0 ? c.MassGas(n) : 0.0;
    const double perArea = MassPerAreaPerGram(c, n) * (c.MassLiq(n) + c.MassSolid(n) + gas) / 100.0;
    const double S0 = ws.eq.TargetS;  // J/K of the node's 100 g
    solve(ws, T, P, flag);
    if (n == 1 || (n == c.TopNode && n != N)) made += perArea * (ws.eq.TargetS - S0);
  };
  double worstMixing = 0.0, worstEquilibration = 0.0;
  s.MixMagma = [&, mix = s.MixMagma](Model& mm, double& SMix) {
    const ColumnInventory before = TakeInventory(mm);
    mix(mm, SMix);
    worstMixing = std::max(worstMixing, std::abs(TakeInventory(mm).entropy - before.entropy) / before.entropy);
  };
  s.Equilibrate = [&](Model& mm) {
    const ColumnInventory before = TakeInventory(mm);
    made = 0.0;
    Equilibrate(mm);
    const double miss = TakeInventory(mm).entropy - before.entropy - made;
    worstEquilibration = std::max(worstEquilibration, std::abs(miss) / before.entropy);
  };

  const double start = c.Temperature(N);
  double hottest = start;
  for (int pass = 1; pass <= kPasses; ++pass) {
    testing::RunPassesOneByOne(p, s, 1);
    if (HasFatalFailure()) return;
    hottest = std::max(hottest, c.Temperature(N));
    std::printf("pass %d: top node %.3f C, magma node %d %.3f C\n", pass, c.Temperature(N) - kKelvin,
                c.TopNode + 1, c.Temperature(c.TopNode + 1) - kKelvin);
  }
  std::printf("mixing %.2e, equilibration %.2e, top node from %.3f to at most %.3f C\n", worstMixing,
              worstEquilibration, start - kKelvin, hottest - kKelvin);
  EXPECT_LE(worstMixing, 1e-12);
  EXPECT_LE(worstEquilibration, 1e-5);
  EXPECT_LE(hottest, start + 0.1);
}

// The settled magma with 8 wt% H2O over its infiltrated pile: each mixing
// trades the liquid and gas of the pile-top node's part above the pile top,
// whose crystals have given off gas, for as much of the wetter mix. The
// traded liquid and gas move with their entropy: the mixed magma takes the
// entropy per gram of everything mixed, the magma nodes with their liquid,
// crystals and gas and the traded liquid and gas, their masses read from
// the oxides the pile-top liquid took up and the gas the node lost; and
// each mixing, in the pass and at the pile top, keeps the column's entropy
// and matter. Measured over 30 passes (the pile top climbing from node 1 to
// 18, 47 trades, 27 of them with gas, the pile-top liquid up to 2.6 wt% H2O
// drier than the mix): the magma within 5.6e-16 of that entropy per gram,
// the column within 5.1e-16. (Traded without it, the magma kept its own
// entropy per gram as it gave its water to the pile top, up to 1.6e-2 of it
// off, and climbed to a hotter isentrope: 85 K in 200 passes with no heat
// input. Its gas left out, the pile-top node kept the gas of the wet liquid
// it took in pass after pass: at 14 wt% H2O 35.6 g per 100 g, half the
// magma's water, the magma 108 K below the dry one at pass 200.)
TEST(WetMagmaHeat, MixingTradesThePileTopLiquidWithItsEntropy) {
  ProgramFolder folder("traded-liquid-heat");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithWater(8.0), false);
  RunServices s = DefaultRunServices();
  const ColumnState& c = m.col;

  int trades = 0, gasTrades = 0;
  double waterGap = 0.0, worst = 0.0;
  auto checked = [&](std::function<void(Model&, double&)> mix) {
    return [&, mix](Model& mm, double& SMix) {
      Trade trade;
      trade.Before(c);
      const double water = c.LiqOxide(c.TopNode, kH2O);
      mix(mm, SMix);
      const double S = trade.After(c);
      if (trade.traded < 1e-3 * trade.liquid) return;
      ++trades;
      if (trade.tradedGas > 1e-3 * trade.traded) ++gasTrades;
      waterGap = std::max(waterGap, std::abs(c.LiqOxide(c.NumNodes, kH2O) - water));
      for (int i = c.TopNode + 1; i <= c.NumNodes; ++i) worst = std::max(worst, std::abs(c.STotal(i) - S) / S);
    };
  };
  PileTopProcesses processes = DefaultPileTopProcesses();
  processes.MixMagma = checked(processes.MixMagma);
  testing::StepBooks books;
  books.Wrap(s, processes);
  s.MixMagma = checked(s.MixMagma);
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  trades = gasTrades = 0;
  worst = 0.0;
  books = testing::StepBooks{};
  books.Start(m);
  testing::RunPassesOneByOne(p, s, 30);
  if (HasFatalFailure()) return;
  std::printf("%d trades (%d with gas), water gap up to %.2f wt%%, magma off by %.2e, pile top at node %d\n",
              trades, gasTrades, waterGap, worst, c.TopNode);
  EXPECT_GT(trades, 10);
  EXPECT_GT(gasTrades, 0);
  EXPECT_LE(worst, 1e-12);
  for (const char* step : {"mixing", "mixing at the pile top"}) {
    std::printf("  %s: %d calls, entropy %.2e, matter %.2e (%s)\n", step, books[step].calls, books[step].entropy,
                books[step].worst, books[step].worstWhat.c_str());
    EXPECT_GT(books[step].calls, 0) << step;
    EXPECT_LE(books[step].entropy, 1e-12) << step;
    EXPECT_LE(books[step].worst, testing::kStepMissLimit) << step << ": " << books[step].worstWhat;
  }
}

// The settled magma with 14 wt% H2O over its infiltrated pile: the mixing
// brings the pile-top node the wet mix each pass. Held at the magma's
// temperature while it holds no gas, a node whose solve gives off gas
// would take the gas's entropy from nowhere; it is solved again at its
// entropy, so every solve booked at the pile top that ends with gas keeps
// the node's entropy to the minimiser's tolerance at fixed entropy.
// Measured over 40 passes: 34 such solves (the pile top climbing from node
// 1 to 18), within 9.3e-5 J/K of their 100 g, the other nodes solved at
// their entropy within 1.0e-4. (Booked held, the first pile-top node's
// first gas made 11.2 J/K per 100 g in one solve.)
TEST(WetMagmaHeat, PileTopNodeThatGivesOffGasKeepsItsEntropy) {
  ProgramFolder folder("pile-top-gas-heat");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithWater(14.0), false);
  RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;

  // The last solve of the pile-top node in each pass: its entropy change
  // (J/K of its 100 g) and whether it ended with gas.
  struct Solve {
    double dS = 0.0;
    bool gas = false;
  };
  int withGas = 0;
  double worst = 0.0, worstOther = 0.0;
  s.Equilibrate = [&, inner = s.Equilibrate](Model& mm) {
    Solve last;
    const int top = mm.col.TopNode;
    const auto solve = mm.ws.stablePhases;
    mm.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
      const double S0 = ws.eq.TargetS;
      solve(ws, T, P, flag);
      if (ws.eq.CurrentNode != top) {
        if (ws.eq.FixedSMode) worstOther = std::max(worstOther, std::abs(ws.eq.TargetS - S0));
        return;
      }
      last = Solve{ws.eq.TargetS - S0, false};
      for (int j = 1; j <= ws.eq.NumStable; ++j) last.gas = last.gas || ws.eq.StablePhase(j) == kGasPhase;
    };
    inner(mm);
    mm.ws.stablePhases = solve;
    if (!last.gas) return;
    ++withGas;
    worst = std::max(worst, std::abs(last.dS));
  };
  testing::RunPassesOneByOne(p, s, 40);
  if (HasFatalFailure()) return;
  std::printf("%d pile-top solves with gas, entropy kept within %.2e J/K per 100 g (other nodes at their entropy "
              "%.2e), pile top at node %d\n",
              withGas, worst, worstOther, m.col.TopNode);
  EXPECT_GT(withGas, 10);
  EXPECT_LE(worst, 2e-4);
}

// The settled magma over its infiltrated pile, dry and with 1 wt% H2O: the
// pile-top node, held while it holds no gas, is held no warmer than the
// magma node above it as the mixing left it. Conduction from the
// infiltrated node below and the liquid rising from the pile warm it above
// the magma; each pass the mixing gives it a share of the mix at the
// magma's entropy per gram, and held at its own temperature it brought
// that liquid up to it and made heat that the next mixing handed to the
// magma. The budget: the entropy the held pile-top solves make (J/K/cm2,
// each solve's change of the node's entropy times its mass per unit area)
// over passes 101-200 is not positive. Measured: dry -2.52 J/K/cm2, 1 wt%
// -0.15, every pass's pile-top node held in both columns and never above
// the magma (held at its own temperature: +2.12 and +0.65).
TEST(WetMagmaHeat, PileTopNodeHeldNoWarmerThanTheMagmaMakesNoHeat) {
  struct Column {
    double water;
    double madeAfter100 = 0.0;  // J/K/cm2, passes 101-200
    int held = 0, solved = 0;
  };
  for (Column col : {Column{0.0}, Column{1.0}}) {
    ProgramFolder folder("pile-top-magma-temperature");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpSettledInfiltratedMagma(m, testing::BasaltWithWater(col.water), false);
    RunServices s = DefaultRunServices();
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    const ColumnState& c = m.col;

    double warmest = -1e9;  // K, the held temperature less the magma's
    auto solve = m.ws.stablePhases;
    m.ws.stablePhases = [&](Workspace& ws, double& T, double P, bool flag) {
      const int n = ws.eq.CurrentNode;
      const bool pileTop = n == c.TopNode && n != c.NumNodes;
      const double gas = c.MassGas(n) > 0.0 ? c.MassGas(n) : 0.0;
      const double perArea = MassPerAreaPerGram(c, n) * (c.MassLiq(n) + c.MassSolid(n) + gas) / 100.0;
      const double S0 = ws.eq.TargetS;
      const bool held = ws.eq.HoldTP;
      if (pileTop && held) warmest = std::max(warmest, T - c.Temperature(n + 1));
      solve(ws, T, P, flag);
      if (!pileTop) return;
      ++col.solved;
      if (!held) return;
      ++col.held;
      if (m.run.Iteration > 100) col.madeAfter100 += perArea * (ws.eq.TargetS - S0);
    };
    testing::RunPassesOneByOne(p, s, 200);
    if (HasFatalFailure()) return;
    std::printf("H2O %.0f wt%%: pile top at node %d, %d of %d pile-top solves held, at most %.2e K above the "
                "magma's temperature; held solves made %.3f J/K/cm2 over passes 101-200\n",
                col.water, c.TopNode, col.held, col.solved, warmest, col.madeAfter100);
    EXPECT_EQ(col.held, col.solved);
    EXPECT_LE(warmest, 0.0);
    EXPECT_LE(col.madeAfter100, 0.0);
  }
}

}  // namespace
}  // namespace zelvane
