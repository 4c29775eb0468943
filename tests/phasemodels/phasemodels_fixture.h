// Shared set-up of the phase-model tests: a model with a scripted host and
// the built-in database loaded as at start-up.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "database/database.h"
#include "numerics/searches.h"
#include "support/test_model.h"

namespace zelvane {

class PhaseModelsTest : public ::testing::Test {
 protected:
  PhaseModelsTest() : ws(tm.model.ws) {
    LoadDatabase(tm.model.db, tm.model.settings.thermo, tm.model.program, [] { return MachinePrecision(); });
  }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

  testing::TestModel tm;
  Workspace& ws;
};

}  // namespace zelvane
