// Shared set-up of the numerics tests: a model with a scripted host, the
// machine precision in place, and arrays written as literals.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "numerics/searches.h"
#include "support/test_model.h"

namespace zelvane {

class NumericsTest : public ::testing::Test {
 protected:
  NumericsTest() : ws(tm.model.ws) { ws.program.MachEps = MachinePrecision(); }

  // What the event sink received so far.
  const std::string& Log() const { return tm.host.eventLog; }

  testing::TestModel tm;
  Workspace& ws;
};

// A 1-based vector with the given elements.
inline Array1<double> Vec(std::initializer_list<double> v) {
  Array1<double> a(Bounds(1, static_cast<int>(v.size())));
  int i = 1;
  for (double x : v) a(i++) = x;
  return a;
}

// A 1-based matrix given by rows.
inline Array2<double> Mat(std::initializer_list<std::initializer_list<double>> rows) {
  const int m = static_cast<int>(rows.size());
  const int n = static_cast<int>(rows.begin()->size());
  Array2<double> a(Bounds(1, m), Bounds(1, n));
  int i = 1;
  for (const auto& r : rows) {
    int j = 1;
    for (double x : r) a(i, j++) = x;
    ++i;
  }
  return a;
}

}  // namespace zelvane
