// Shared set-up of the phase-model tests: a model with the built-in
// database loaded, the phase models' objectives registered and the standard
// states the models read filled in by hand.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "database/database.h"
#include "numerics/searches.h"
#include "phasemodels/activity.h"
#include "support/test_model.h"

namespace zelvane {

class PhaseModelTest : public ::testing::Test {
 protected:
  PhaseModelTest() : ws(tm.model.ws) {
    LoadDatabase(tm.model.db, tm.model.settings.thermo, tm.model.program, MachinePrecision);
    RegisterActivityObjectives(ws);
    // Feldspar standard states near 1400 K, J/mol: the model takes
    // differences with them, so their size tests the cancellation.
    ws.ss.SpeciesG(21) = -4.35e6;  // Albite(mon)
    ws.ss.SpeciesG(22) = -4.62e6;  // Anorthite
    ws.ss.SpeciesG(23) = -4.40e6;  // Sanidine
  }

  const std::string& Log() const { return tm.host.eventLog; }
  ThermoOptions& options() { return tm.model.settings.thermo; }
  PhaseTable& phases() { return tm.model.db.phases; }

  testing::TestModel tm;
  Workspace& ws;
};

// A 1-based vector with the given elements, padded to `size` with `fill`.
inline Array1<double> Fractions(std::initializer_list<double> v, int size = 15, double fill = 0.0) {
  Array1<double> a(Bounds(1, size));
  a.Fill(fill);
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

}  // namespace zelvane
