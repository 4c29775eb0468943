// Set-up of the phase-model tests: a model with the built-in database
// loaded as at start-up and a scripted host that records reports and yields.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "database/database.h"
#include "support/test_model.h"

namespace zelvane {

class ActivityModelTest : public ::testing::Test {
 protected:
  ActivityModelTest() : ws(tm.model.ws) { LoadDatabase(tm.model); }

  // Chooses the pyroxene model and installs its end-member sets.
  void SetPyxModel(int model) {
    tm.model.settings.thermo.PyxModel = model;
    UpdatePhaseConstants(tm.model.db, tm.model.settings.thermo);
  }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

  testing::TestModel tm;
  Workspace& ws;
};

}  // namespace zelvane
