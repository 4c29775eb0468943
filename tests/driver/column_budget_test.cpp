// The column holds its matter and its heat: the inventory per unit area of
// every oxide, trace element and the entropy, step by step through the
// passes of real runs with the real minimiser.
#include "transport/column_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "driver/column_profile.h"
#include "driver/equilibrate.h"
#include "driver/initial_state.h"
#include "driver/magma_mixing.h"
#include "driver/pile_top.h"
#include "driver/run_loop.h"
#include "phasemodels/liquid_composition.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/compaction_run.h"
#include "support/inflation_magma.h"
#include "support/listed_infiltrant_run.h"
#include "support/scripted_host.h"
#include "support/step_books.h"
#include "support/wet_pile_run.h"

namespace zelvane {
namespace {

using testing::Program;
using testing::ProgramFolder;
using testing::SetDiffusion;
using testing::StepMisses;

// Trace elements the budgets follow: chromium and nickel, which the spinel
// and olivine take up, and lanthanum, which stays in the liquid.
constexpr int kCr = 6, kNi = 8, kLa = 17;

// Runs `passes` more passes of the run on the started model `m` (the
// iteration limit, 1000 x the save interval, set half a pass beyond them).
RunOutcome RunPasses(Model& m, const RunServices& s, int passes) {
  m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + passes + 0.5) / 1000.0));
  return ZVControl(m, s);
}

// A closed column of wet basalt (gas present at 1 kbar): no advection, no
// diffusion of matter or heat, no cooling. Pass after pass the equilibration
// finds each node where it was: its temperature, every oxide of its 100 g
// and of the column per unit area, and its entropy stay. (With the gas's
// entropy per gram taken for its whole entropy the first pass cooled a node
// of 3 wt% H2O by 83 K; with the solids' negative SiO2 cleared the bulk
// gained 0.4 wt% SiO2 per pass.) The first pass moves the temperatures by
// up to 0.043 K (3 wt%) and 0.013 K (4 wt%), the entropy held: the
// initial state's cold start at fixed temperature ends within the
// minimiser's own scatter (a few 1e-3 J/K), which the warm start at fixed
// entropy then refines.
TEST(ColumnBudget, ClosedWetColumnHoldsItsHeatAndMatter) {
  for (double water : {3.0, 4.0}) {
    ProgramFolder folder("budget-wet");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpBasaltColumn(m, 4, false, 1460.5, 1460.5, testing::BasaltWithWater(water).wt);
    SetDiffusion(m, 1e-6);  // sets the time step; the diffusion itself is off
    auto& main = m.fields.MainForm;
    main.chkSkipAdvection = main.chkSkipMassDiffusion = main.chkSkipTDiffusion = kChecked;
    const RunServices s = DefaultRunServices();
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    for (int n = 1; n <= 4; ++n) {
      ASSERT_GT(m.col.MassGas(n), 0.0) << water << " node " << n;
      EXPECT_GT(m.col.SSolid(n), 0.0) << water << " node " << n;
    }
    for (int pass = 1; pass <= 5; ++pass) {
      const ColumnState before = m.col;
      const ColumnInventory inv0 = TakeInventory(m);
      ASSERT_EQ(RunPasses(m, s, 1), RunOutcome::IterationLimit) << p.host.eventLog;
      ASSERT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;
      const ColumnInventory inv1 = TakeInventory(m);
      const std::string where = std::to_string(water) + " wt% H2O, pass " + std::to_string(pass);
      for (int n = 1; n <= 4; ++n) {
        EXPECT_NEAR(m.col.Temperature(n), before.Temperature(n), pass == 1 ? 0.05 : 0.01)
            << where << " node " << n;
        for (int k = 1; k <= kNumOxides; ++k)
          EXPECT_NEAR(m.col.BulkOxide(n, k), before.BulkOxide(n, k), 1e-6 * before.BulkOxide(n, k) + 1e-12)
              << where << " node " << n << " oxide " << k;
      }
      for (int k = 1; k <= kNumOxides; ++k)
        EXPECT_NEAR(inv1.oxide[k], inv0.oxide[k], 1e-6 * inv0.oxide[k] + 1e-12) << where << " oxide " << k;
      EXPECT_NEAR(inv1.entropy, inv0.entropy, 1e-6 * inv0.entropy) << where;
    }
  }
}

// The 20-node column of the end-to-end test under infiltration (node 1's
// liquid the infiltrant), with diffusion of the liquid oxides and trace
// elements, 100 passes. Every step of every pass closes its own budget per
// unit area: the change of the column's inventory is what the step's
// records say entered minus what left (advection), or nothing (diffusion,
// conduction, equilibration with its regridding, and the rest of the pass:
// cooling, pressures, bulk and trace update). Over the run, the change of
// each oxide equals what entered minus what left within 1e-5 of what
// entered (measured: Cr2O3 4.6e-6, Fe2O3 1.9e-6, the equilibration's own;
// before the thickness took the whole volume change the column gained
// 1.6 % of it in equilibration and regridding, and while the advection
// carried the liquid's wt% and density apart, within 1e-3).
TEST(ColumnBudget, InfiltrationRunClosesItsBudgetStepByStep) {
  ProgramFolder folder("budget-infiltration");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 20, false, 1523.0, 1475.5);
  SetDiffusion(m, 1e-6);

  // Each step is checked against its own records: to 1e-7 of the column's
  // inventory of each oxide and trace element, the advection to 1e-12 of it
  // and of its entropy (it moves the liquid's mass in flux form; while its
  // upwind scheme carried the liquid's wt% and density apart it missed by
  // up to 1e-3 of what it moved across the ends besides); to 1e-5 of the
  // column's entropy (each node's fixed-entropy minimisation ends
  // within about 1e-3 J/K of its target). The entropy is left out for the
  // diffusions of matter and heat, which change it by their nature. (The
  // chemical diffusion lost 8e-6 of each trace element's inventory in the
  // first pass while it scaled the liquid's trace elements by its change of
  // density.)
  struct Checks {
    bool trace, entropy;
    double share = 1e-7;          // of the inventory of each oxide and trace element
    double entropyShare = 1e-5;  // of the column's entropy
  };
  int failures = 0;
  ColumnInventory last;
  std::string pending = "(initial state)";
  auto expectClosed = [&](const std::string& step, const ColumnInventory& change, const BoundaryFlows& flows,
                          const ColumnInventory& inv, Checks checks) {
    const std::string where = step + ", pass " + std::to_string(m.run.Iteration);
    const ColumnInventory net = flows.entered - flows.left;
    auto fail = [&](const std::string& what, double a, double b) {
      if (++failures <= 10) ADD_FAILURE() << where << " " << what << ": " << a << " vs " << b;
    };
    for (int k = 1; k <= kNumOxides; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (std::abs(change.oxide[i] - net.oxide[i]) > checks.share * inv.oxide[i] + 1e-12)
        fail("oxide " + std::to_string(k), change.oxide[i], net.oxide[i]);
    }
    for (int e = 1; checks.trace && e <= kNumTrace; ++e) {
      const std::size_t i = static_cast<std::size_t>(e);
      if (std::abs(change.trace[i] - net.trace[i]) > checks.share * inv.trace[i])
        fail("trace element " + std::to_string(e), change.trace[i], net.trace[i]);
    }
    if (checks.entropy && std::abs(change.entropy - net.entropy) > checks.entropyShare * inv.entropy)
      fail("entropy", change.entropy, net.entropy);
  };
  auto wrap = [&](const std::string& name, std::function<void(Model&)> inner, Checks checks) {
    return [&, name, inner, checks](Model& mm) {
      const ColumnInventory before = TakeInventory(mm);
      expectClosed("after " + pending, before - last, BoundaryFlows{}, before, {true, false});
      const ColumnBudget flows0 = mm.budget;
      inner(mm);
      last = TakeInventory(mm);
      const BoundaryFlows flows{mm.budget.Entered() - flows0.Entered(), mm.budget.Left() - flows0.Left()};
      expectClosed(name, last - before, flows, before, checks);
      pending = name;
    };
  };
  RunServices s = DefaultRunServices();
  s.Advect = wrap("advection", s.Advect, {true, true, 1e-12, 1e-12});
  s.MassDiffusion = wrap("chemical diffusion", s.MassDiffusion, {true, false});
  s.TDiffusion = wrap("thermal diffusion", s.TDiffusion, {true, false});
  s.Equilibrate = wrap("equilibration", s.Equilibrate, {true, true});
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  last = TakeInventory(m);
  const ColumnInventory start = last;

  // The passes, the budget records summed over them.
  ColumnInventory entered, left;
  auto advect = s.Advect;
  s.Advect = [&, advect](Model& mm) {
    advect(mm);
    entered += mm.budget.advection.entered;
    left += mm.budget.advection.left;
  };
  p.host.eventLog.clear();
  ASSERT_EQ(RunPasses(m, s, 100), RunOutcome::IterationLimit) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog.find("error"), std::string::npos) << p.host.eventLog;

  const ColumnInventory change = TakeInventory(m) - start;
  ASSERT_GT(entered.mass, 0.1 * start.mass);  // the column took in a fifth of its mass
  for (int k = 1; k <= kNumOxides; ++k) {
    if (entered.oxide[k] == 0.0) continue;
    EXPECT_NEAR(change.oxide[k], entered.oxide[k] - left.oxide[k], 1e-5 * entered.oxide[k]) << "oxide " << k;
  }
}

// The end-to-end test's 20 nodes of basalt, 1200 C at the bottom to 1150 C
// at the top, 1 kbar: crystals in every node (liquid fractions of about 0.7
// to 0.98).
void SetUpCrystalRichColumn(Model& m, bool compaction, double water = testing::kColumnBasalt[kH2O - 1]) {
  testing::SetUpBasaltColumn(m, 20, compaction, 1473.15, 1423.15, testing::BasaltWithWater(water).wt);
}

// Under compaction with drip and mixing, 30 passes, of the basalt as it is
// (0.2 wt% H2O, no gas) and with 4 wt% H2O (gas in the upper nodes; the
// column cooled to 1050 C at the top, so that its top node holds crystals
// besides its gas). The initial state leaves crystals in every node of this
// column, so the pile top is then put at node 12 (the nodes above become
// magma, which the equilibration passes over) and drip and mixing are
// chosen, with a drip fraction of 0.999: the top node, equilibrated at every
// pass, drips onto the pile right after its equilibration has set its
// thickness factor, as long as the pile top is more than two nodes below
// the top (dry: 6 drips; wet: 2, the dripping node's gas leaving the
// column). Each drip holds the column's matter and its entropy to 1e-12 of
// the inventory, net of the dripping gas it books as leaving. (Before, with
// the thickness factors left behind, dry: up to 2.1e-6 a drip, 8.5e-6 over
// the run; wet, with the volume of the dripping gas falling as solid: 0.19
// of the column's Fe2O3 in one drip.) Over the run the equilibrations book
// their solved nodes at the entropy the solves reached, to 1e-11 of the
// column's entropy (measured: 1.7e-15; while the minimiser's totals were
// its last step's, 4.4e-7 dry and 2.5e-7 wet).
TEST(ColumnBudget, DripHoldsTheColumnsMatter) {
  for (double water : {0.2, 4.0}) {
    SCOPED_TRACE(water);
    ProgramFolder folder("budget-drip");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    if (water < 1.0)
      SetUpCrystalRichColumn(m, true, water);
    else
      testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1323.15, testing::BasaltWithWater(water).wt);

    StepMisses drips;
    PileTopProcesses processes = DefaultPileTopProcesses();
    const auto drip = processes.Drip;
    processes.Drip = [&, drip](Model& mm, int& TopNode) {
      const ColumnInventory before = TakeInventory(mm);
      const BoundaryFlows flows0 = mm.budget.drip;
      drip(mm, TopNode);
      const BoundaryFlows flows{mm.budget.drip.entered - flows0.entered, mm.budget.drip.left - flows0.left};
      drips.Add(before, TakeInventory(mm), flows);
    };
    RunServices s = DefaultRunServices();
    testing::StepBooks books;
    books.Wrap(s, processes);
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    ASSERT_EQ(m.col.TopNode, 20);
    m.col.TopNode = 12;
    m.col.PileTop = 115.0;
    SetOption(m, CrystalOption::Drip, true);
    SetOption(m, MixingOption::Mix, true);
    m.fields.MiscForm.tbInput(13).Set("0.999");
    books = testing::StepBooks{};
    books.Start(m);
    p.host.eventLog.clear();
    ASSERT_EQ(RunPasses(m, s, 30), RunOutcome::IterationLimit) << p.host.eventLog;
    EXPECT_EQ(p.host.eventLog.find("error"), std::string::npos) << p.host.eventLog;

    std::string what;
    const double sum = drips.WorstSum(&what);
    if (water < 1.0) {
      EXPECT_EQ(drips.calls, 6);
      EXPECT_EQ(drips.left.mass, 0.0);
    } else {
      EXPECT_GE(drips.calls, 2);
      EXPECT_GT(drips.left.mass, 0.0);  // gas left with the drips
    }
    EXPECT_LE(drips.worst, 1e-12) << drips.worstWhat;
    EXPECT_LE(sum, 1e-11) << what;
    EXPECT_LE(drips.entropy, 1e-12);
    // The solved nodes booked at the entropy their solves reached.
    EXPECT_LE(std::abs(books.solvedEntropy), 1e-11);
  }
}

// Under infiltration, equilibration every 3rd pass, 30 passes, diffusion of
// the liquid oxides with the Soret term and of the trace elements: every
// chemical diffusion, on a column whose nodes' thicknesses the last
// equilibration and the diffusion's own re-evaluations of the liquids have
// moved off the node spacing, holds the column's matter to 1e-12 a pass and
// 1e-9 over the run. (While the trace elements weighed each liquid without
// its node's thickness the column's La moved by up to 1.7e-8 a pass, 4.4e-8
// over the run.)
TEST(ColumnBudget, ChemicalDiffusionHoldsTheColumnsMatter) {
  ProgramFolder folder("budget-diffusion");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  SetUpCrystalRichColumn(m, false);
  SetDiffusion(m, 1e-6);
  m.fields.SetupDiffusionForm.chkUseSoret = kChecked;
  for (int k = 1; k <= kNumOxides; ++k) m.settings.diffusion.SoretCoef(k) = k % 2 ? 1e-3 : -1e-3;
  m.fields.MiscForm.tbInput(17).Set("3");  // equilibrate every 3rd pass

  StepMisses diffusions;
  RunServices s = DefaultRunServices();
  const auto diffuse = s.MassDiffusion;
  s.MassDiffusion = [&, diffuse](Model& mm) {
    const ColumnInventory before = TakeInventory(mm);
    diffuse(mm);
    diffusions.Add(before, TakeInventory(mm), BoundaryFlows{});
  };
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  p.host.eventLog.clear();
  ASSERT_EQ(RunPasses(m, s, 30), RunOutcome::IterationLimit) << p.host.eventLog;
  EXPECT_EQ(p.host.eventLog.find("error"), std::string::npos) << p.host.eventLog;

  std::string what;
  const double sum = diffusions.WorstSum(&what);
  ASSERT_GE(diffusions.calls, 30);
  EXPECT_LE(diffusions.worst, 1e-12) << diffusions.worstWhat;
  EXPECT_LE(sum, 1e-9) << what;
}

// Two listed infiltrants at 1473.15 K into a column of six nodes of the
// basalt from 1473.15 K at node 1 to 1460 K, ten passes: the basalt as a
// user types it (its oxides sum to 98.67), which is spinel-saturated at
// node 1, and a magnesian one (12 % MgO, 0.1 % Cr2O3: typed to 102.72),
// saturated in spinel and olivine; node 1 filters crystals out of every
// parcel that enters. The books record the infiltrant as it entered, its
// composition scaled to 100 wt% times the mass that entered, and the
// column's inventory changes by that less what left the top, oxide by
// oxide, for chromium and nickel, which the spinel and olivine take up,
// and for lanthanum, which stays in the liquid, the oxides within 1e-5 of
// what entered (measured: Cr2O3 1.7e-6, Fe2O3 1.2e-6, the equilibration's
// own), the trace elements to 1e-13 (while the upwind liquid pass carried
// the liquid's wt% and its density apart, up to 6e-5). With node 2 taking node 1's
// liquid after the mixing the column gained 8 % of the Cr2O3 and of the
// chromium that entered; with the infiltrant mixed as typed every oxide
// missed by 1.3 % (typed to 98.67) or 2.7 % (102.72); with node 1's trace
// elements mixed as if the infiltrant had node 1's density the column lost
// 0.6 % and 1.5 % of the chromium; with node 1's own liquid weighed at its
// mixed density 0.05 % and 0.13 % of the Cr2O3; with a node's masses kept
// while its liquid's density changed, 0.06 % and 0.15 % of the chromium.
TEST(ColumnBudget, ListedInfiltrantCrystallisingInNodeOneEntersAsBooked) {
  double magnesian[15];
  for (int k = 0; k < 15; ++k) magnesian[k] = testing::kColumnBasalt[k];
  magnesian[kMgO - 1] = 12.0;
  magnesian[kCr2O3 - 1] = 0.1;
  const double(*const infiltrants[])[15] = {&testing::kColumnBasalt, &magnesian};
  for (const double(*infiltrant)[15] : infiltrants) {
    double typed = 0.0;
    for (double x : *infiltrant) typed += x;
    const std::string where = "typed to " + std::to_string(typed);
    const testing::InfiltrationBudget b = testing::RunListedInfiltrantColumn(6, 1473.15, 1460.0, *infiltrant, 10);
    EXPECT_GT(b.solidsInNode1, 1.0) << where;
    ASSERT_GT(b.entered.mass, 0.02 * b.start.mass) << where;
    const ColumnInventory change = b.end - b.start;
    for (int k = 1; k <= kNumOxides; ++k) {
      if ((*infiltrant)[k - 1] == 0.0) continue;
      EXPECT_NEAR(b.entered.oxide[k], b.brought.oxide[k], 1e-12 * b.brought.oxide[k]) << where << " oxide " << k;
      EXPECT_NEAR(change.oxide[k], b.brought.oxide[k] - b.left.oxide[k], 1e-5 * b.brought.oxide[k])
          << where << " oxide " << k;
    }
    for (int e : {kCr, kNi, kLa}) {
      EXPECT_NEAR(b.entered.trace[e], b.brought.trace[e], 1e-12 * b.brought.trace[e]) << where << " element " << e;
      EXPECT_NEAR(change.trace[e], b.brought.trace[e] - b.left.trace[e], 1e-13 * b.brought.trace[e])
          << where << " element " << e;
    }
  }
}

// The walk-through column under infiltration by the listed basalt, 40
// passes (200 in the long tests): measured after 200 passes, every oxide
// within 6e-7 of what entered (the equilibration's own; Cr2O3 -6e-7, K2O,
// MnO, P2O5 and H2O, which the liquid alone carries, 1.6e-7), every trace
// element within 1.1e-14. While the liquid pass carried the liquid's wt%
// and its density apart: K2O, MnO, P2O5 and H2O -1.5e-3, every trace
// element within 1.6e-3 (nickel 7e-4); before the infiltrant's mends, after
// 200 passes: Cr2O3 +3.6 %, SiO2 +1.2 %, K2O -1.5 %; chromium +4.0 %,
// nickel +1.0 %.
TEST(ColumnBudget, ListedBasaltInfiltrantKeepsTheBudget) { testing::RunListedBasaltColumn(40); }

// The end-to-end column under compaction, 40 passes (200 in the long
// tests): no node rejected, no node with liquid at the minimiser's floor,
// every oxide and trace element held to 1e-3. Before the pile's solids and
// liquid were exchanged volume for volume the advection alone lost 0.37 %
// of the column's MgO in the first pass; the pile-top node then packed more
// solid than its pile part holds (pass 11: a porosity of -0.08), dried out
// at pass 46, and from there its nodes were rejected pass after pass while
// steps of up to 2700 K of end cooling took the column to 773.15 K.
TEST(ColumnBudget, CompactingColumnKeepsItsMatter) { testing::RunCompactingColumn(40); }

// The crystal-rich column with 4 wt% H2O, gas in every node, 20 passes,
// under compaction (no liquid crosses the ends; equilibrated every pass, and
// every 3rd pass, so that the thickness factors the gas pass leaves reach
// the next pass's pile), under infiltration by node 1's own liquid and by
// the listed basalt (as typed, at 1473.15 K). Every
// advection step, its liquid moving upwind between the nodes and its gas
// rising and venting at the top, changes the column's oxides, Ni, La and
// mass by exactly what it booked as entered and left, to 1e-12 of the
// inventory (measured: up to 1.3e-15 a step, 4e-15 summed). While the gas
// moved as grams of each node's 100 g and the liquid took what the solids
// and gas left of them, a step missed by up to 1.3e-2 of the column's
// Na2O. With the gas per unit area but the liquid moved at fixed volume
// fractions and booked at node 1's and the top node's liquid flux, an
// infiltration step missed by up to 6e-4 of the inventory (La), 1.1e-2
// summed over 30 passes: node 1, short of gas (none comes from below),
// passed on a liquid flux that differed from the top node's by about 13 %.
// With the pile's solids and liquid exchanged as fractions of nodes of one
// thickness, a step under compaction equilibrated every 3rd pass missed by
// up to 6.8e-6 of an oxide.
TEST(ColumnBudget, WetColumnsAdvectionStepsKeepTheirBooks) {
  enum class Run { Compaction, CompactionEvery3rd, NodeOneLiquid, ListedBasalt };
  for (Run run : {Run::Compaction, Run::CompactionEvery3rd, Run::NodeOneLiquid, Run::ListedBasalt}) {
    const char* name = run == Run::Compaction           ? "compaction"
                       : run == Run::CompactionEvery3rd ? "compaction, equilibrated every 3rd pass"
                       : run == Run::NodeOneLiquid      ? "infiltration by node 1's liquid"
                                                        : "infiltration by the listed basalt";
    const bool compaction = run == Run::Compaction || run == Run::CompactionEvery3rd;
    SCOPED_TRACE(name);
    ProgramFolder folder("budget-gas");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    SetUpCrystalRichColumn(m, compaction, 4.0);
    if (run == Run::ListedBasalt) testing::SetListedInfiltrant(m, testing::kColumnBasalt, 1473.15);
    if (run == Run::CompactionEvery3rd) m.fields.MiscForm.tbInput(17).Set("3");
    RunServices s = DefaultRunServices();
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    for (int n = 1; n <= 20; ++n) ASSERT_GT(m.col.MassGas(n), 0.0) << "node " << n;

    StepMisses advections;
    ColumnInventory entered;
    const auto advect = s.Advect;
    s.Advect = [&, advect](Model& mm) {
      // Gas in every node at the start of the first steps (under compaction
      // the column has vented so much of its water by the fifth pass that
      // node 1 holds no gas after its equilibration).
      for (int n = 1; advections.calls < 4 && n <= 20; ++n)
        EXPECT_GT(mm.col.MassGas(n), 0.0) << "step " << advections.calls + 1 << " node " << n;
      const ColumnInventory before = TakeInventory(mm);
      const BoundaryFlows flows0 = mm.budget.advection;
      advect(mm);
      const BoundaryFlows flows{mm.budget.advection.entered - flows0.entered,
                                mm.budget.advection.left - flows0.left};
      entered += flows.entered;
      advections.Add(before, TakeInventory(mm), flows);
    };
    const ColumnInventory start = TakeInventory(m);
    p.host.eventLog.clear();
    ASSERT_EQ(RunPasses(m, s, 20), RunOutcome::IterationLimit) << p.host.eventLog;
    EXPECT_EQ(p.host.eventLog.find("error"), std::string::npos) << p.host.eventLog;
    EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;

    std::string what;
    const double sum = advections.WorstSum(&what);
    EXPECT_GE(advections.calls, 20);
    EXPECT_GT(advections.left.mass, 1e-3 * start.mass);  // gas vented (and liquid left) at the top
    if (compaction)
      EXPECT_EQ(entered.mass, 0.0);
    else
      EXPECT_GT(entered.mass, 1e-2 * start.mass);
    EXPECT_LE(advections.worst, 1e-12) << advections.worstWhat;
    EXPECT_LE(sum, 1e-11) << what;
  }
}

// A crystal-rich column: the end-to-end test's 20 nodes, here from 1200 C
// at the bottom to 1150 C at the top, under compaction. Its initial
// state is found with crystal settling and mixing (the top node's crystals
// settled into node 1, the magma above it mixed and liquid), then the user
// picks the crystal option and runs 30 passes with mixing, the drip at a
// liquid fraction of 0.999; the settling column also with 3.5 wt% H2O.
// Every call of the mixing, in the pass and after settling or drip in the
// equilibration, keeps every oxide of at least 0.1 wt% of the column, Ni
// (compatible), La (incompatible) and the mass per unit area to rounding,
// call by call and over the run, and so do the settling, the drip and the
// advection. Those steps keep the column's entropy to 1e-10 too (measured:
// 1e-15). (The magma mixed after settling took the top node's entropy,
// which had just traded its crystals for the hotter pore liquid of the
// pile-top node: +1.8e-2 of the column's entropy in 30 passes, the magma
// 54 K hotter with no source of heat. Weighted by the liquid densities,
// with crystals, gas and thickness left out and the pile-top node given
// back more than it gave, a call missed by up to 1.8e-5 and settling with
// mixing by 1e-4 over the run.) The equilibrations book their solved nodes
// at the entropy the solves reached, to 1e-11 of the column's entropy over
// the run (measured: 1.5e-15; while the minimiser's totals were its last
// step's, 5.3e-7 settling, 5.2e-7 local, 2.8e-8 drip, 7.2e-10 wet).
TEST(ColumnBudget, MixingKeepsTheMatterAndHeatOfTheMagma) {
  struct Case {
    CrystalOption crystals;
    double water;
    const char* name;
  };
  for (const Case& k : {Case{CrystalOption::BottomAccum, 0.2, "settling"}, Case{CrystalOption::Drip, 0.2, "drip"},
                        Case{CrystalOption::Local, 0.2, "local equilibrium"},
                        Case{CrystalOption::BottomAccum, 3.5, "settling, 3.5 wt% H2O"}}) {
    SCOPED_TRACE(k.name);
    ProgramFolder folder("budget-mixing");
    Program p;
    Model& m = p.model;
    ASSERT_TRUE(StartUp(m, folder.path));
    testing::SetUpBasaltColumn(m, 20, true, 1473.15, 1423.15, testing::BasaltWithWater(k.water).wt);
    SetOption(m, CrystalOption::BottomAccum, true);
    SetOption(m, MixingOption::Mix, true);
    m.fields.MiscForm.tbInput(13).Set("0.999");

    RunServices s = DefaultRunServices();
    testing::StepBooks books;
    books.Wrap(s);
    ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
    ASSERT_EQ(m.col.TopNode, 1);
    ASSERT_GT(m.col.MassSolid(1), 0.0);
    SetOption(m, k.crystals, true);
    books = testing::StepBooks{};
    books.Start(m);
    p.host.eventLog.clear();
    ASSERT_EQ(RunPasses(m, s, 30), RunOutcome::IterationLimit) << p.host.eventLog;
    EXPECT_EQ(p.host.eventLog.find("Itr: "), std::string::npos) << p.host.eventLog;

    // The mixing ran where the crystal option has it run.
    const int loop = books.Calls("mixing"), pileTop = books.Calls("mixing at the pile top");
    if (k.crystals == CrystalOption::BottomAccum) {
      EXPECT_GE(loop, 30);
      EXPECT_EQ(pileTop, loop);
      EXPECT_GE(books.Calls("settling"), 1);
    } else if (k.crystals == CrystalOption::Drip) {
      EXPECT_GE(books.Calls("drip"), 5);
      EXPECT_EQ(loop, 0);
      EXPECT_EQ(pileTop, books.Calls("drip"));
    } else {
      EXPECT_GE(loop, 1);
    }
    for (const char* step : {"mixing", "mixing at the pile top", "settling", "drip", "advection"}) {
      const testing::StepMisses& misses = books[step];
      std::string what;
      const double sum = misses.WorstSum(&what);
      EXPECT_LE(misses.worst, 1e-14) << step << ", " << misses.worstWhat << " (a single call)";
      EXPECT_LE(sum, 1e-12) << step << ", " << what << " (the run)";
      EXPECT_LE(misses.entropy, 1e-10) << step;
    }
    // Each pass's solved nodes are booked at the entropy their solves reached.
    EXPECT_LE(std::abs(books.solvedEntropy), 1e-11);
  }
}

struct GrowthCase {
  bool compaction, centre;
  int passes;
  double inflTime;  // s: the schedule grows the column to twice its length over this time
};

// What a growing column's run moved, per unit area.
struct GrowthRecord {
  ColumnInventory start, end;
  ColumnInventory advected;   // entered minus left at the ends, as the advection books it
  ColumnInventory magma;      // the grown height of magma, from the growth of the column's length
  ColumnInventory booked;     // what the growth books as entered
  double grown = 0.0;         // cm
  int calls = 0;
};

// The 20-node basalt column from 1200 C at the bottom to 1150 C at the top,
// 1 kbar, under infiltration or compaction, growing to twice its length with
// a more primitive basalt (typed to 98.67 %) at 1200 C filled from the top
// or the centre; 2 ppm of every trace element in the magma. The magma added
// by each growth is the column's true length after it minus before it, at
// the magma's density and composition scaled to 100 %.
void RunGrowingColumn(const GrowthCase& gc, GrowthRecord& rec) {
  ProgramFolder folder("budget-growth");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 20, gc.compaction, 1473.15, 1423.15);
  SetDiffusion(m, 1e-6);
  const InflationSettings& inf = m.settings.inflation;
  const double typed = testing::SetUpInflation(m, gc.centre, gc.inflTime);

  RunServices s = DefaultRunServices();
  ASSERT_TRUE(CmdFindInitial(m, s).Succeeded) << p.host.eventLog;
  testing::FindMagmaProperties(m, gc.centre ? 10 : 20);
  if (::testing::Test::HasFatalFailure()) return;

  auto grow = s.InflateColumn;
  s.InflateColumn = [&, grow](Model& mm, double time, double oldSpacing, double& newSpacing) {
    const ColumnState& c = mm.col;
    double before = 0.0, after = 0.0;
    for (int n = 1; n <= c.NumNodes; ++n) before += oldSpacing * ThicknessFactor(c, n);
    const ColumnInventory inv0 = TakeInventory(mm), books0 = mm.budget.growth.entered;
    const ColumnState state0 = c;
    grow(mm, time, oldSpacing, newSpacing);
    if (newSpacing == oldSpacing) {  // nothing grew: nothing changed
      EXPECT_TRUE(c == state0) << "growth call " << rec.calls + 1;
    }
    for (int n = 1; n <= c.NumNodes; ++n) after += newSpacing * ThicknessFactor(c, n);
    ++rec.calls;
    const double grown = newSpacing == oldSpacing ? 0.0 : after - before;
    ColumnInventory in;
    AddParcel(
        in, grown * inf.RhoInflate / 10.0, [&](int k) { return inf.InflationOxide(k) * 100.0 / typed; },
        [&](int e) { return inf.InflationTrace(e); }, inf.HInflate);
    rec.grown += grown;
    rec.magma += in;
    rec.booked += mm.budget.growth.entered - books0;
    // The step alone: the column's change is the magma, oxide by oxide.
    ColumnState& cc = mm.col;
    cc.NodeSpacing = newSpacing;  // as the run adopts it, for the inventory
    const ColumnInventory change = TakeInventory(mm) - inv0;
    cc.NodeSpacing = oldSpacing;
    for (int k = 1; k <= kNumOxides; ++k)
      EXPECT_NEAR(change.oxide[k], in.oxide[k], 1e-9 * inv0.oxide[k] + 1e-12)
          << "growth call " << rec.calls << " oxide " << k;
    EXPECT_NEAR(change.trace[kNi], in.trace[kNi], 1e-9 * inv0.trace[kNi]) << "growth call " << rec.calls << " Ni";
  };
  auto advect = s.Advect;
  s.Advect = [&, advect](Model& mm) {
    const ColumnBudget b0 = mm.budget;
    advect(mm);
    rec.advected +=
        (mm.budget.advection.entered - b0.advection.entered) - (mm.budget.advection.left - b0.advection.left);
  };

  rec.start = TakeInventory(m);
  testing::RunPassesOneByOne(p, s, gc.passes);
  if (::testing::Test::HasFatalFailure()) return;
  rec.end = TakeInventory(m);
}

// Over the run, every oxide of at least 0.1 wt% of the magma and nickel (a
// compatible element) change by what the advection and the growth book,
// within 1e-6 of the magma added, and the growth books the magma added.
void ExpectGrowthBudget(const GrowthCase& gc, const GrowthRecord& rec) {
  const std::string where = std::string(gc.compaction ? "compaction" : "infiltration") +
                            (gc.centre ? ", centre fill" : ", top fill");
  const ColumnInventory miss = rec.end - rec.start - rec.advected - rec.magma;
  for (int k = 1; k <= kNumOxides; ++k) {
    EXPECT_NEAR(rec.booked.oxide[k], rec.magma.oxide[k], 1e-12 * rec.magma.mass) << where << " oxide " << k;
    if (rec.magma.oxide[k] < 1e-3 * rec.magma.mass) continue;
    EXPECT_LE(std::abs(miss.oxide[k]), 1e-6 * rec.magma.oxide[k]) << where << " oxide " << k;
  }
  EXPECT_LE(std::abs(miss.trace[kNi]), 1e-6 * rec.magma.trace[kNi]) << where << " Ni";
  EXPECT_NEAR(rec.booked.mass, rec.magma.mass, 1e-12 * rec.magma.mass) << where;
}

// The column grown to twice its length (the maximum reached at pass 11 or
// 12), filled from the top or the centre, under either run constraint, 20
// passes. Every growth changes the column by the magma it adds, oxide by
// oxide and in nickel, to 1e-9 of the column (a call past the maximum
// changes nothing); the growth books that magma; over 30 passes the runs missed
// the magma added by at most 1.0e-7 of it. When each field was interpolated
// on its own, a count of nodes overwritten with magma and the solids of a
// node above the pile dropped, the same 30 passes missed it by +4.6 % MgO,
// +24 % Cr2O3 and +9.7 % Ni (infiltration, top fill) and by -13.6 % MgO and
// -59 % Cr2O3 (compaction, top fill), and nothing was booked.
TEST(ColumnBudget, GrowingColumnAddsOnlyTheMagma) {
  const int passes = 20;
  for (GrowthCase gc : {GrowthCase{false, false, passes, 1e4}, GrowthCase{false, true, passes, 1e4},
                        GrowthCase{true, false, passes, 1e4}, GrowthCase{true, true, passes, 1e4}}) {
    GrowthRecord rec;
    RunGrowingColumn(gc, rec);
    if (HasFatalFailure()) return;
    ASSERT_GT(rec.grown, 150.0);
    ExpectGrowthBudget(gc, rec);
  }
}

// A schedule under which less than 1 cm grows in 10 passes: beyond what
// the advection books as entered and left and the magma added, the
// column's inventory changes by less than 1e-5 (measured: 1.2e-8). Before,
// node 20 became magma in every pass: +1.2 % MgO in 10 passes with 0.3 cm
// grown.
TEST(ColumnBudget, SlowGrowthChangesTheColumnOnlyByItsMagma) {
  const GrowthCase gc{false, false, 10, 2e10};
  GrowthRecord rec;
  RunGrowingColumn(gc, rec);
  if (HasFatalFailure()) return;
  EXPECT_LT(rec.grown, 1.0);
  const ColumnInventory miss = rec.end - rec.start - rec.advected - rec.magma;
  for (int k = 1; k <= kNumOxides; ++k)
    EXPECT_LE(std::abs(miss.oxide[k]), 1e-5 * rec.start.oxide[k] + 1e-12) << "oxide " << k;
}

}  // namespace
}  // namespace zelvane
