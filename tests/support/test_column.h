// A small column in a consistent state, for the tests of the steps that move
// matter between nodes: every node of 100 g with solids, liquid and (where
// asked) gas, densities, entropies and compositions that UpdateBulk keeps.
#pragma once

#include "database/database.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "transport/bulk_properties.h"

namespace zelvane::testing {

// Liquid and solid compositions (wt%, sum 100).
inline constexpr double kTestLiquid[15] = {50.0, 1.5, 15.0, 1.0, 0.0, 9.0, 0.2, 8.0,
                                           11.0, 2.7, 0.4,  0.2, 1.0, 0.0, 0.0};
inline constexpr double kTestSolid[15] = {45.0, 0.5, 10.0, 0.5, 0.2, 10.0, 0.1, 22.0,
                                          11.2, 0.5, 0.0,  0.0, 0.0, 0.0,  0.0};

// Crystals that hold a sulfide (olivine with a little pyrrhotite), written
// in the liquid's oxides: the sulfide's iron counts as FeO and gives up its
// oxygen as a negative Fe2O3 (FeS = FeO + S - O, Fe2O3 - O = 2 FeO). Sum 100.
inline constexpr double kSulfideCrystals[15] = {39.3, 0.0, 0.0, -2.63, 0.0, 18.1, 0.0, 44.7,
                                                0.0,  0.0, 0.0, 0.0,   0.0, 0.0,  0.53};

// Sizes the column of `m` for N nodes of `dz` cm, no farfield, and fills node
// n with MassSolid 40 in two phase slots (15 and 25 g), MassLiq 60, no gas,
// densities 30 (solid) and 27 (liquid), T = 1000 + 10 n K, P = 1000 + n bar;
// then UpdateBulk(1, N). The database is loaded (the gas species need it).
inline void FillTestColumn(Model& m, int N, double dz) {
  LoadDatabase(m);
  m.fields.MiscForm.tbInput(14).Set("0");
  ColumnState& c = m.col;
  c.NumNodes = N;
  DimensionArrays(m);
  c.NodeSpacing = dz;
  c.ColumnLength = N * dz;
  c.TopNode = N;
  c.PileTop = N * dz;
  m.run.BottomNode = 1;
  for (int n = 1; n <= N; ++n) {
    c.MassSolid(n) = 40.0;
    c.MassLiq(n) = 60.0;
    c.MassGas(n) = 0.0;
    c.SolidDensity(n) = 30.0;
    c.LiqDensity(n) = 27.0;
    c.RhoGas(n) = 1.0;
    c.SSolid(n) = 1.5 + 0.01 * n;
    c.SLiq(n) = 2.0 + 0.01 * n;
    c.Temperature(n) = 1000.0 + 10.0 * n;
    c.Pressure(n) = 1000.0 + n;
    c.LiqViscosity(n) = 100.0 + n;
    c.LogFO2(n) = -8.0 - 0.1 * n;
    c.PhaseMass(n, 1) = 15.0;
    for (int s = 2; s <= kNumSlots; ++s) c.PhaseMass(n, s) = 40.0;
    for (int k = 1; k <= kNumOxides; ++k) {
      c.LiqOxide(n, k) = kTestLiquid[k - 1];
      c.SolidOxide(n, k) = kTestSolid[k - 1];
    }
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(n, e) = 10.0 + e;
      c.TraceSolid(n, e) = 1.0 + 0.1 * e;
    }
  }
  c.FLiq(0) = 0.0;
  UpdateBulk(m, 1, N);
}

// Gives node n a gas of `mass` g per 100 g: 80 wt% H2O, 20 wt% CO2, density 2.
inline void AddGas(Model& m, int n, double mass) {
  ColumnState& c = m.col;
  c.MassGas(n) = mass;
  c.MassLiq(n) -= mass;
  c.RhoGas(n) = 2.0;
  c.SGas(n) = 5.0;
  c.GasCompMass(n, 1) = 80.0;
  c.GasCompMass(n, 2) = 20.0;
  UpdateBulk(m, n, n);
}

}  // namespace zelvane::testing
