// A model for tests: the whole state with a scripted host behind it.
#pragma once

#include <memory>

#include "scripted_host.h"
#include "state/model.h"

namespace zelvane::testing {

struct TestModel {
  TestModel() : model(host) {
    host.flags = &model.flags;
    model.flags.TrapErrors = true;
  }
  ScriptedHost host;
  Model model;
};

}  // namespace zelvane::testing
