// A model with the built-in database loaded, for the tests of the liquid,
// and the compositions they share (oxide weights in wt%).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "database/database.h"
#include "phasemodels/liquid_composition.h"
#include "support/test_model.h"

namespace zelvane::testing {

using OxideList = std::array<double, 15>;  // SiO2 .. S

// A MORB-like basalt, a hydrous rhyolite with a little CO2, a picrite and a
// sulfide-bearing ferrobasalt.
inline constexpr OxideList kBasalt = {50.5, 1.5, 15.5, 1.2,  0.05, 8.5, 0.17, 8.0,
                                      11.5, 2.6, 0.15, 0.15, 0.2,  0.0, 0.0};
inline constexpr OxideList kRhyolite = {73.5, 0.2, 13.0, 0.4,  0.0, 1.1,  0.05, 0.3,
                                        1.1,  3.8, 4.5,  0.05, 5.0, 0.05, 0.0};
inline constexpr OxideList kPicrite = {46.0, 0.8, 9.5, 1.0,  0.25, 10.2, 0.18, 20.0,
                                       8.5,  1.4, 0.1, 0.08, 0.1,  0.0,  0.0};
inline constexpr OxideList kSulfideMelt = {48.0, 2.0, 14.0, 1.5,  0.02, 12.0, 0.2, 6.5,
                                           10.5, 2.8, 0.5,  0.25, 0.5,  0.1,  0.15};

// A 1-based array of 15 entries.
inline Array1<double> Arr15(const OxideList& v) {
  Array1<double> a(Bounds(1, 15));
  for (int i = 1; i <= 15; ++i) a(i) = v[i - 1];
  return a;
}

// The assemblage cleared for a cold start at fixed T and P from the
// workspace's bulk moles as they stand.
inline void SetColdStartFromBulk(Workspace& ws) {
  EquilibriumState& eq = ws.eq;
  eq.NumStable = 0;
  eq.StablePhase.Fill(0);
  eq.Nsave.Fill(0.0);
  for (int i = 1; i <= 15; ++i) eq.Nsave(i) = eq.BulkMoles(i);
  eq.HoldTP = true;
  eq.FixedSMode = false;
}

// The bulk of `oxides` (wt%, normalised here unless `normalise` is false)
// as the workspace's bulk moles, and the assemblage cleared for a cold start
// at fixed T and P.
inline void SetColdStartAtFixedT(Workspace& ws, Array1<double> oxides, bool normalise = true) {
  Array1<double> moles(Bounds(1, 15));
  if (normalise) NormalizeOxides(ws, oxides);
  OxideMoles(ws, oxides, moles);
  MolesComponents(ws, moles, ws.eq.BulkMoles);
  SetColdStartFromBulk(ws);
}

class LiquidTest : public ::testing::Test {
 protected:
  LiquidTest() : ws(tm.model.ws) { LoadDatabase(tm.model); }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

  TestModel tm;
  Workspace& ws;
};

}  // namespace zelvane::testing
