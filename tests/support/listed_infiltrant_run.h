// A column of the minimiser tests' basalt under infiltration by a listed
// infiltrant that crystallises in node 1, run pass by pass with the real
// minimiser, and its budget per unit area: what the advection books as
// entered and left, and what the infiltrant as scaled to 100 wt% brings.
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "driver/column_profile.h"
#include "driver/run_loop.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "state/field_rules.h"
#include "support/basalt_column.h"
#include "support/scripted_host.h"
#include "transport/column_budget.h"

namespace zelvane::testing {

// Makes `oxides` (wt%, SiO2 .. S, as typed: any sum) at `T` K the listed
// infiltrant, with 1 ppm of every trace element, its entropy per gram and
// density taken from the liquid model at node 1's pressure, as the
// infiltrant dialog's Find Properties takes them.
inline void SetListedInfiltrant(Model& m, const double (&oxides)[15], double T) {
  InfiltrationSettings& r = m.settings.infiltration;
  SetOption(m, InfiltrantSourceOption::UseListed, true);
  r.TInfiltrant = T;
  for (int k = 1; k <= kNumOxides; ++k) r.InfiltrantOxide(k) = oxides[k - 1];
  for (int e = 1; e <= kNumTrace; ++e) r.InfiltrantTrace(e) = 1.0;
  PGradient(m);
  const double P = m.col.Pressure(1);
  Workspace& ws = m.ws;
  LiquidState& liq = ws.liq;
  OxideMoles(ws, r.InfiltrantOxide, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  MoleFractions(ws, liq.LiqMoles, liq.XLiq, kNumOxides);
  Gibbs(ws, T, P, P);
  u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  double mass = 0.0, V = 0.0, S = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    mass += liq.LiqMoles(i) * m.db.species.SpeciesMW(i);
    V += ws.ss.LiqV(i) * liq.LiqMoles(i);
    S += liq.LiqS(i) * liq.LiqMoles(i);
  }
  r.InfilEntropy = S / mass;
  r.RhoInfiltrant = mass / V;
}

// The budget of a run: the column's inventory at the start and the end,
// the advection's records summed over the passes, and what the infiltrant
// brought by hand: the mass the records book as entered times the typed
// composition scaled to 100 wt% and 1 ppm of each trace element.
struct InfiltrationBudget {
  ColumnInventory start, end, entered, left, brought;
  double solidsInNode1 = 0.0;  // g of the node's 100 g at the end
};

// A started model's column of `nodes` 10 cm nodes of the basalt from
// `bottomT` K at node 1 to `topT` K at the top, 1 kbar, the phases of a
// first start, flux 0.00864 cm/day; `infiltrant` typed at `bottomT`;
// `passes` passes, each ending at its iteration limit with no failed step
// and no error reported.
inline InfiltrationBudget RunListedInfiltrantColumn(int nodes, double bottomT, double topT,
                                                    const double (&infiltrant)[15], int passes) {
  ProgramFolder folder("listed-infiltrant");
  Program p;
  Model& m = p.model;
  InfiltrationBudget b;
  EXPECT_TRUE(StartUp(m, folder.path));
  SetUpBasaltColumn(m, nodes, false, bottomT, topT, kColumnBasalt, std::span<const int>{});
  SetListedInfiltrant(m, infiltrant, bottomT);
  const RunServices s = DefaultRunServices();
  if (!CmdFindInitial(m, s).Succeeded) {
    ADD_FAILURE() << p.host.eventLog;
    return b;
  }
  b.start = TakeInventory(m);
  for (int pass = 1; pass <= passes; ++pass) {
    p.host.eventLog.clear();
    const int iteration = m.run.Iteration;
    m.fields.MiscForm.tbInput(11).Set(GeneralText((iteration + 0.5) / 1000.0));  // one pass
    if (ZVControl(m, s) != RunOutcome::IterationLimit || p.host.eventLog.find("Itr") != std::string::npos ||
        p.host.eventLog.find("rror") != std::string::npos) {
      ADD_FAILURE() << "pass " << pass << "\n" << p.host.eventLog;
      break;
    }
    b.entered += m.budget.advection.entered;
    b.left += m.budget.advection.left;
  }
  b.end = TakeInventory(m);
  b.solidsInNode1 = m.col.MassSolid(1);
  double sum = 0.0;
  for (double x : infiltrant) sum += x;
  b.brought.mass = b.entered.mass;
  for (int k = 1; k <= kNumOxides; ++k) b.brought.oxide[k] = b.entered.mass * infiltrant[k - 1] / sum;
  for (int e = 1; e <= kNumTrace; ++e) b.brought.trace[e] = b.entered.mass;
  return b;
}

}  // namespace zelvane::testing

namespace zelvane::testing {

// The column of a new user's walk-through: 20 nodes over 2 m from 1473.15
// K at node 1 to 1423.15 K, the basalt as typed (98.67) infiltrating at
// 1473.15 K, where node 1 is spinel-saturated, `passes` passes. Every
// oxide of at least 0.1 wt% of the infiltrant, and Cr2O3, changes the
// column by what entered less what left within 1e-5 of what entered (the
// equilibration's own miss), every trace element within 1e-13; the books
// hold the infiltrant scaled to 100 wt%.
inline void RunListedBasaltColumn(int passes) {
  const InfiltrationBudget b = RunListedInfiltrantColumn(20, 1473.15, 1423.15, kColumnBasalt, passes);
  EXPECT_GT(b.solidsInNode1, 1.0);
  ASSERT_GT(b.entered.mass, 0.0);
  const ColumnInventory change = b.end - b.start;
  for (int k = 1; k <= kNumOxides; ++k) {
    const double typed = kColumnBasalt[k - 1];
    if (typed == 0.0) continue;
    EXPECT_NEAR(b.entered.oxide[k], b.brought.oxide[k], 1e-12 * b.brought.oxide[k]) << "oxide " << k;
    if (typed < 0.1 && k != kCr2O3) continue;
    EXPECT_NEAR(change.oxide[k], b.brought.oxide[k] - b.left.oxide[k], 1e-5 * b.brought.oxide[k])
        << "oxide " << k;
  }
  for (int e = 1; e <= kNumTrace; ++e) {
    EXPECT_NEAR(b.entered.trace[e], b.brought.trace[e], 1e-12 * b.brought.trace[e]) << "element " << e;
    EXPECT_NEAR(change.trace[e], b.brought.trace[e] - b.left.trace[e], 1e-13 * b.brought.trace[e])
        << "element " << e;
  }
}

}  // namespace zelvane::testing
