// A column of nodes for the tests of the steps at the pile top (settling,
// drip, mixing): the built-in database, a column sized by DimensionArrays,
// nodes set by their volume fractions and densities, and the comparisons
// these tests need.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "database/database.h"
#include "state/column_arrays.h"
#include "state/model.h"
#include "support/test_model.h"
#include "transport/bulk_properties.h"

namespace zelvane::testing {

// A node by its volume fractions (liquid fl, gas fg, solid the rest) and the
// densities of its parts (g per J/bar).
struct NodeParts {
  double fl = 1.0;
  double fg = 0.0;
  double sd = 30.0;
  double ld = 27.0;
  double rg = 2.0;
};

class PileColumnTest : public ::testing::Test {
 protected:
  PileColumnTest() : m(tm.model), c(tm.model.col) { LoadDatabase(m); }

  void Size(int N, double dz) {
    c.NumNodes = N;
    DimensionArrays(c, m.nodes, m.init, m.run, NumEndMembers(m.ws, 29),
                    FarfieldFields{"0", "800.00", "800.00"});
    c.NodeSpacing = dz;
    c.ColumnLength = N * dz;
  }

  // Sets node n from its parts, with compositions, trace elements,
  // entropies, phase slots and a warm start that differ from node to node.
  void SetNode(int n, const NodeParts& p) {
    const double fs = 1.0 - p.fl - p.fg;
    const double M = fs * p.sd + p.fl * p.ld + p.fg * p.rg;
    c.MassSolid(n) = 100.0 * fs * p.sd / M;
    c.MassLiq(n) = 100.0 * p.fl * p.ld / M;
    c.MassGas(n) = 100.0 * p.fg * p.rg / M;
    c.SolidDensity(n) = p.sd;
    c.LiqDensity(n) = p.ld;
    c.RhoGas(n) = p.fg > 0.0 ? p.rg : 1.0;
    c.FLiq(n) = p.fl;
    // Liquid: a basalt, solid: an olivine-pyroxene mix, both varied by node
    // and summing to 100.
    const double liq[15] = {50.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.5, 2.6, 0.15, 0.15, 0.2, 0.0, 0.0};
    const double sol[15] = {45.0, 0.3, 3.0, 0.5, 0.2, 12.0, 0.2, 35.0, 3.8, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double sl = 0.0, ss = 0.0;
    for (int k = 1; k <= 15; ++k) {
      const double v = 1.0 + 0.02 * n * ((k % 3) - 1);
      c.LiqOxide(n, k) = liq[k - 1] * v;
      c.SolidOxide(n, k) = sol[k - 1] * v;
      sl += c.LiqOxide(n, k);
      ss += c.SolidOxide(n, k);
    }
    for (int k = 1; k <= 15; ++k) {
      c.LiqOxide(n, k) *= 100.0 / sl;
      c.SolidOxide(n, k) *= 100.0 / ss;
    }
    for (int e = 1; e <= 40; ++e) {
      c.TraceLiq(n, e) = e + 0.5 * n;
      c.TraceSolid(n, e) = 0.1 * e + n;
      c.TraceGas(n, e) = p.fg > 0.0 ? 0.01 * e + 0.1 * n : 0.0;
    }
    for (int g = 1; g <= c.GasCompMass.Upper(2); ++g) c.GasCompMass(n, g) = 0.0;
    if (p.fg > 0.0) {
      c.GasCompMass(n, 1) = 80.0;
      c.GasCompMass(n, 2) = 20.0;
    }
    for (int j = 1; j <= 13; ++j) c.PhaseComp(n, j) = 10.0 * n + j;
    const double ms = c.MassSolid(n);
    for (int s = 1; s <= 10; ++s) c.PhaseMass(n, s) = s == 1 ? 0.5 * ms : s == 2 ? 0.8 * ms : ms;
    c.SLiq(n) = 2.0 + 0.01 * n;
    c.SSolid(n) = 1.5 + 0.001 * n;
    c.SGas(n) = p.fg > 0.0 ? 3.0 : 0.0;
    c.CpBulk(n) = 1.2 + 0.01 * n;
    c.Temperature(n) = 1400.0 - 5.0 * n;
    c.Pressure(n) = 1000.0 - 10.0 * n;
    c.LiqViscosity(n) = 100.0 + n;
    c.LogFO2(n) = -8.0 - 0.1 * n;
    for (int j = 1; j <= 60; ++j) m.nodes.Xstable(n, j) = 100.0 * n + j;
    for (int j = 1; j <= 15; ++j) m.nodes.PhaseList(n, j) = j <= 2 ? n + j : 0;
    m.nodes.PhaseCount(n) = 2;
  }

  // Brings FLiq, STotal, BulkOxide and TraceBulk of every node in line with
  // its parts.
  void Settle() { UpdateBulk(m, 1, c.NumNodes); }

  // Gas volume fraction of node n from its masses and densities.
  double GasFraction(int n) const {
    if (!(c.MassGas(n) > 0.0)) return 0.0;
    const double V =
        c.MassSolid(n) / c.SolidDensity(n) + c.MassGas(n) / c.RhoGas(n) + c.MassLiq(n) / c.LiqDensity(n);
    return c.MassGas(n) / c.RhoGas(n) / V;
  }

  // Column totals (per unit area and node thickness): the solid and liquid
  // of every node, weighted by volume fraction and density.
  double OxideTotal(int k) const {
    double t = 0.0;
    for (int n = 1; n <= c.NumNodes; ++n) {
      const double fs = 1.0 - c.FLiq(n) - GasFraction(n);
      t += fs * c.SolidDensity(n) * c.SolidOxide(n, k) + c.FLiq(n) * c.LiqDensity(n) * c.LiqOxide(n, k);
    }
    return t;
  }
  double TraceTotal(int e) const {
    double t = 0.0;
    for (int n = 1; n <= c.NumNodes; ++n) {
      const double fs = 1.0 - c.FLiq(n) - GasFraction(n);
      t += fs * c.SolidDensity(n) * c.TraceSolid(n, e) + c.FLiq(n) * c.LiqDensity(n) * c.TraceLiq(n, e);
    }
    return t;
  }
  double GasTotal() const {
    double t = 0.0;
    for (int n = 1; n <= c.NumNodes; ++n) t += GasFraction(n) * c.RhoGas(n);
    return t;
  }

  // Whether the whole column state and the warm starts equal a saved copy.
  void ExpectSameColumn(const ColumnState& before, const NodeAssemblage& nodesBefore) const {
    EXPECT_EQ(c.PileTop, before.PileTop);
    EXPECT_EQ(c.TopNode, before.TopNode);
#define ZV_SAME(a) EXPECT_TRUE(c.a == before.a) << #a " changed"
    ZV_SAME(BulkOxide);
    ZV_SAME(LiqOxide);
    ZV_SAME(SolidOxide);
    ZV_SAME(PhaseMass);
    ZV_SAME(MassSolid);
    ZV_SAME(MassLiq);
    ZV_SAME(MassGas);
    ZV_SAME(GasCompMass);
    ZV_SAME(Pressure);
    ZV_SAME(FLiq);
    ZV_SAME(SLiq);
    ZV_SAME(SSolid);
    ZV_SAME(SGas);
    ZV_SAME(STotal);
    ZV_SAME(LiqDensity);
    ZV_SAME(SolidDensity);
    ZV_SAME(RhoGas);
    ZV_SAME(LiqViscosity);
    ZV_SAME(LogFO2);
    ZV_SAME(TraceGas);
    ZV_SAME(CpBulk);
    ZV_SAME(PhaseComp);
    ZV_SAME(Temperature);
    ZV_SAME(TraceLiq);
    ZV_SAME(TraceSolid);
    ZV_SAME(TraceBulk);
#undef ZV_SAME
    EXPECT_TRUE(m.nodes.Xstable == nodesBefore.Xstable);
    EXPECT_TRUE(m.nodes.PhaseList == nodesBefore.PhaseList);
    EXPECT_TRUE(m.nodes.PhaseCount == nodesBefore.PhaseCount);
  }

  // How often `text` occurs in the event-log window.
  int Occurrences(const std::string& text) const {
    int count = 0;
    for (std::size_t at = tm.host.eventLog.find(text); at != std::string::npos;
         at = tm.host.eventLog.find(text, at + 1))
      ++count;
    return count;
  }

  TestModel tm;
  Model& m;
  ColumnState& c;
};

}  // namespace zelvane::testing
