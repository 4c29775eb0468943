// Shared set-up of the saturation tests: a model with the built-in database
// loaded, the machine precision in place, error trapping on and the
// minimiser's objectives registered.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "database/database.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "phasemodels/standard_state.h"
#include "support/liquid_fixture.h"
#include "support/test_model.h"

namespace zelvane {

class EquilibriumTest : public ::testing::Test {
 protected:
  EquilibriumTest() : m(tm.model), ws(tm.model.ws) {
    m.settings.thermo.PyxModel = 1;
    LoadDatabase(m);
  }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

  // The liquid of the given oxide weights at T (K) and P (bar), as the
  // minimiser sees it: standard states, liquid potentials, and the liquid as
  // the whole bulk.
  void SetLiquid(const testing::OxideList& oxides, double T, double P) {
    Array1<double> wt = testing::Arr15(oxides);
    NormalizeOxides(ws, wt);
    OxideMoles(ws, wt, ws.liq.OxMoles);
    MolesComponents(ws, ws.liq.OxMoles, ws.liq.LiqMoles);
    for (int k = 1; k <= 15; ++k) ws.eq.BulkMoles(k) = ws.liq.LiqMoles(k);
    MoleFractions(ws, ws.liq.LiqMoles, ws.liq.XLiq, 15);
    ASSERT_TRUE(Gibbs(ws, T, P, P));
    u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
    ASSERT_FALSE(m.flags.ErrorFlag);
  }

  testing::TestModel tm;
  Model& m;
  Workspace& ws;
};

// A 1-based vector with the given elements.
inline Array1<double> Vec(std::initializer_list<double> v) {
  Array1<double> a(Bounds(1, static_cast<int>(v.size())));
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

}  // namespace zelvane
