// The inflation magma's properties as the inflation dialog's Find
// Properties finds them, for the tests of growing columns.
#pragma once

#include <gtest/gtest.h>

#include "equilibrium/minimiser.h"
#include "phasemodels/liquid_composition.h"
#include "state/field_rules.h"
#include "state/model.h"

namespace zelvane::testing {

// The magma's entropy per gram and density at TInflate and the fill node's
// pressure, T and P held, as the inflation dialog finds them.
inline void FindMagmaProperties(Model& m, int fillNode) {
  Workspace& ws = m.ws;
  EquilibriumState& eq = ws.eq;
  InflationSettings& r = m.settings.inflation;
  LiquidState& liq = ws.liq;
  double mass = 0.0;
  for (int i = 1; i <= kNumOxides; ++i) {
    liq.OxideWt(i) = r.InflationOxide(i);
    mass += r.InflationOxide(i);
  }
  eq.SysMass = mass;
  OxideMoles(ws, liq.OxideWt, liq.OxMoles);
  MolesComponents(ws, liq.OxMoles, liq.LiqMoles);
  for (int i = 1; i <= kNumOxides; ++i) eq.BulkMoles(i) = liq.LiqMoles(i);
  eq.NumStable = 0;
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= kNumOxides; ++i) eq.Nsave(i) = liq.LiqMoles(i);
  eq.TargetH = eq.TargetS = eq.TargetV = 0.0;
  eq.HoldTP = true;
  eq.FixedSMode = eq.FixedHMode = eq.FixedVMode = false;
  eq.CurrentNode = fillNode;
  double T = r.TInflate;
  m.flags.ErrorFlag = false;
  ws.stablePhases(ws, T, m.col.Pressure(fillNode), true);
  ASSERT_FALSE(m.flags.ErrorFlag);
  ASSERT_GT(eq.TargetV, 0.0);
  r.HInflate = eq.TargetS / eq.SysMass;
  r.RhoInflate = eq.SysMass / eq.TargetV;
}

// Growth of the column to 400 cm over `inflTime` s with a more primitive
// basalt than the column's (typed to 98.67 %) at 1200 C, 2 ppm of every
// trace element, filled from the top or the centre, inflation checked.
// Returns the magma's typed sum.
inline double SetUpInflation(Model& m, bool centre, double inflTime) {
  InflationSettings& inf = m.settings.inflation;
  const double magma[15] = {48.5, 1.5, 14.5, 1.2, 0.05, 8.9, 0.17, 10.0, 10.6, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0};
  double typed = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) typed += inf.InflationOxide(k) = magma[k - 1];
  for (int e = 1; e <= kNumTrace; ++e) inf.InflationTrace(e) = 2.0;
  inf.TInflate = 1473.15;
  inf.InflMaxHeight = 400.0;
  inf.InflTime = inflTime;
  m.fields.InflationForm.optFillTop = !centre;
  m.fields.InflationForm.optFillCenter = centre;
  SetInflateCheck(m, kChecked);
  return typed;
}

}  // namespace zelvane::testing
