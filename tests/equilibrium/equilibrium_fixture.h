// Shared set-up of the saturation and minimiser tests: a model with the
// built-in database loaded, the machine precision in place, error trapping
// on and the minimiser's objectives registered; and the check of a result
// at equilibrium.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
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

  // Whether phase p is in the assemblage of the workspace.
  bool InAssemblage(int p) const {
    for (int i = 1; i <= ws.eq.NumStable; ++i)
      if (ws.eq.StablePhase(i) == p) return true;
    return false;
  }

  // A result at equilibrium, as the minimiser's own rules read it: every
  // phase of the assemblage within 100 J/mol of equilibrium, and none that
  // may form left out below -10 J/mol (not excluded, and not barred by a
  // phase of the silica group that is present: silica, ilmenite and biotite
  // exclude each other).
  void ExpectAtEquilibrium(const std::string& where) const {
    constexpr int kSilica = 16, kIlmenite = 17, kBiotite = 18;
    const bool silicaGroup = InAssemblage(kSilica) || InAssemblage(kIlmenite) || InAssemblage(kBiotite);
    for (int p = 1; p <= 38; ++p) {
      const double a = ws.phase.PhaseAffinity(p);
      if (InAssemblage(p)) {
        EXPECT_LT(std::abs(a), 100.0) << where << ": phase " << p << " present";
      } else if (!m.settings.thermo.Excluded(p) &&
                 !((p == kSilica || p == kIlmenite || p == kBiotite) && silicaGroup)) {
        EXPECT_GE(a, -10.0) << where << ": phase " << p << " left out";
      }
    }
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
