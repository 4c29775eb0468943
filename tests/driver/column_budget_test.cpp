// The column holds its matter and its heat: the inventory per unit area of
// every oxide, trace element and the entropy, step by step through the
// passes of real runs with the real minimiser.
#include "transport/column_budget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "driver/run_loop.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/compaction_run.h"
#include "support/scripted_host.h"

namespace zelvane {
namespace {

using testing::ProgramFolder;

struct Program {
  Program() : model(host) { host.flags = &model.flags; }
  testing::ScriptedHost host;
  Model model;
};

// Runs `passes` more passes of the run on the started model `m` (the
// iteration limit, 1000 x the save interval, set half a pass beyond them).
RunOutcome RunPasses(Model& m, const RunServices& s, int passes) {
  m.fields.MiscForm.tbInput(11).Set(GeneralText((m.run.Iteration + passes + 0.5) / 1000.0));
  return ZVControl(m, s);
}

// Diffusion coefficients of the liquid oxides (SiO2 closing the liquids)
// and of the trace elements.
void SetDiffusion(Model& m, double D) {
  for (int k = 1; k <= kNumOxides; ++k) m.settings.diffusion.MassD(k, k) = k == kSiO2 ? 0.0 : D;
  m.settings.diffusion.MBOxide = kSiO2;
  m.fields.SetupDiffusionForm.txtbxOxide(31).Set(GeneralText(D));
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
    double bulk[15];
    for (int k = 0; k < 15; ++k) bulk[k] = testing::kColumnBasalt[k];
    bulk[kH2O - 1] = water;
    testing::SetUpBasaltColumn(m, 4, false, 1460.5, 1460.5, bulk);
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
// each oxide equals what entered minus what left within 0.1 % of what
// entered (before the thickness took the whole volume change the column
// gained 1.6 % of it in equilibration and regridding).
TEST(ColumnBudget, InfiltrationRunClosesItsBudgetStepByStep) {
  ProgramFolder folder("budget-infiltration");
  Program p;
  Model& m = p.model;
  ASSERT_TRUE(StartUp(m, folder.path));
  testing::SetUpBasaltColumn(m, 20, false, 1523.0, 1475.5);
  SetDiffusion(m, 1e-6);

  // Each step is checked against its own records: to 1e-7 of the column's
  // inventory of each oxide and trace element, and for the advection to 1e-3
  // of what it moved across the ends besides (its upwind scheme carries the
  // liquid's wt% and density apart, which holds the column's matter only
  // where the liquid's density changes little from node to node); to 1e-5
  // of the column's entropy (each node's fixed-entropy minimisation ends
  // within about 1e-3 J/K of its target). The entropy is left out for the
  // diffusions of matter and heat, which change it by their nature. (The
  // chemical diffusion lost 8e-6 of each trace element's inventory in the
  // first pass while it scaled the liquid's trace elements by its change of
  // density.)
  struct Checks {
    bool trace, entropy;
  };
  int failures = 0;
  ColumnInventory last;
  std::string pending = "(initial state)";
  auto expectClosed = [&](const std::string& step, const ColumnInventory& change, const BoundaryFlows& flows,
                          const ColumnInventory& inv, Checks checks) {
    const std::string where = step + ", pass " + std::to_string(m.run.Iteration);
    const ColumnInventory net = flows.entered - flows.left, moved = flows.entered + flows.left;
    auto fail = [&](const std::string& what, double a, double b) {
      if (++failures <= 10) ADD_FAILURE() << where << " " << what << ": " << a << " vs " << b;
    };
    for (int k = 1; k <= kNumOxides; ++k) {
      const std::size_t i = static_cast<std::size_t>(k);
      if (std::abs(change.oxide[i] - net.oxide[i]) > 1e-7 * inv.oxide[i] + 1e-3 * moved.oxide[i] + 1e-12)
        fail("oxide " + std::to_string(k), change.oxide[i], net.oxide[i]);
    }
    for (int e = 1; checks.trace && e <= kNumTrace; ++e) {
      const std::size_t i = static_cast<std::size_t>(e);
      if (std::abs(change.trace[i] - net.trace[i]) > 1e-7 * inv.trace[i] + 1e-3 * moved.trace[i])
        fail("trace element " + std::to_string(e), change.trace[i], net.trace[i]);
    }
    if (checks.entropy && std::abs(change.entropy - net.entropy) > 1e-5 * inv.entropy)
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
  s.Advect = wrap("advection", s.Advect, {true, true});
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
    EXPECT_NEAR(change.oxide[k], entered.oxide[k] - left.oxide[k], 1e-3 * entered.oxide[k]) << "oxide " << k;
  }
}

// The end-to-end column under compaction, 40 passes (200 in the long
// tests): no node rejected, no node with liquid at the minimiser's floor,
// every oxide and trace element held to 1e-3. Before the pile's solids and
// liquid were exchanged volume for volume the advection alone lost 0.37 %
// of the column's MgO in the first pass; the pile-top node then packed more
// solid than its pile part holds (pass 11: a porosity of -0.08), dried out
// at pass 46, and from there its nodes were rejected pass after pass while
// steps of up to 2700 K of end cooling took the column to 773.15 K.
TEST(ColumnBudget, CompactingColumnKeepsItsMatter) { testing::RunCompactingColumn(40); }

}  // namespace
}  // namespace zelvane
