// Set-up of the tests of the activity dispatcher and the oxide, feldspar and
// garnet models: the shared phase-model fixture with the phase models'
// objectives registered and the standard states these models read filled in
// by hand.
#pragma once

#include <initializer_list>

#include "activity_model_fixture.h"

namespace zelvane {

class PhaseModelTest : public ActivityModelTest {
 protected:
  PhaseModelTest() {
    // Feldspar standard states near 1400 K, J/mol: the model takes
    // differences with them, so their size tests the cancellation.
    ws.ss.SpeciesG(21) = -4.35e6;  // Albite(mon)
    ws.ss.SpeciesG(22) = -4.62e6;  // Anorthite
    ws.ss.SpeciesG(23) = -4.40e6;  // Sanidine
  }

  ThermoOptions& options() { return tm.model.settings.thermo; }
  PhaseTable& phases() { return tm.model.db.phases; }
};

// A 1-based vector of 15 fractions, the given ones first, the rest 0.
inline Array1<double> Fractions(std::initializer_list<double> v) {
  Array1<double> a(Bounds(1, 15));
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

}  // namespace zelvane
