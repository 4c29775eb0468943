// The inflation magma's properties as the inflation dialog's Find
// Properties finds them, for the tests of growing columns.
#pragma once

#include <gtest/gtest.h>

#include "driver/injected_liquids.h"
#include "state/field_rules.h"
#include "state/model.h"

namespace zelvane::testing {

// The magma's entropy per gram and density at TInflate and the pressure of
// node `fillNode`, as the inflation dialog's Find Properties finds them.
inline void FindMagmaProperties(Model& m, int fillNode) {
  InflationSettings& r = m.settings.inflation;
  const MagmaProperties found =
      zelvane::FindMagmaProperties(m, r.InflationOxide, r.TInflate, m.col.Pressure(fillNode), fillNode);
  ASSERT_TRUE(found.found) << found.why;
  r.HInflate = found.entropy;
  r.RhoInflate = found.density;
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
