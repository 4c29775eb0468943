// Shared set-up of the saturation tests: a model with the built-in database
// loaded, the machine precision in place, error trapping on and the
// minimiser's objectives registered.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "database/database.h"
#include "equilibrium/unmixing.h"
#include "numerics/searches.h"
#include "support/test_model.h"

namespace zelvane {

class EquilibriumTest : public ::testing::Test {
 protected:
  EquilibriumTest() : m(tm.model), ws(tm.model.ws) {
    m.settings.thermo.PyxModel = 1;
    LoadDatabase(m.db, m.settings.thermo, m.program, [] { return MachinePrecision(); });
    RegisterVarMetObjectives(ws);
  }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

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
