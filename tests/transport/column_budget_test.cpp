// The column's inventory per unit area, worked by hand.
#include "transport/column_budget.h"

#include <gtest/gtest.h>

#include "support/test_column.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

// One node of 10 cm: 40 g of solids at 30 and 60 g of liquid at 27 g per
// J/bar take 40/30 + 60/27 = 3.5556 J/bar, so each gram stands for
// 10 / 35.556 = 0.28125 g/cm2 and the node holds 28.125 g/cm2 (its bulk
// density 2.8125 g/cm3 times 10 cm). Its SiO2: 0.28125 (40 x 45 % +
// 60 x 50 %) = 13.5 g/cm2. A pending thickness of 1.2 makes it 20 % more.
TEST(ColumnInventory, ANodeHoldsItsPhasesPerUnitArea) {
  testing::TestModel tm;
  Model& m = tm.model;
  testing::FillTestColumn(m, 2, 10.0);
  m.col.MassSolid(2) = m.col.MassLiq(2) = 0.0;  // a node of no volume holds nothing
  m.col.SSolid(1) = 1.5;
  m.col.SLiq(1) = 2.0;
  m.col.TraceSolid(1, 3) = 4.0;
  m.col.TraceLiq(1, 3) = 10.0;
  ColumnInventory inv = TakeInventory(m);
  EXPECT_NEAR(inv.mass, 28.125, 1e-12);
  EXPECT_NEAR(inv.oxide[kSiO2], 13.5, 1e-12);
  EXPECT_NEAR(inv.trace[3], 0.28125 * (40.0 * 4.0 + 60.0 * 10.0), 1e-12);
  EXPECT_NEAR(inv.entropy, 0.28125 * (40.0 * 1.5 + 60.0 * 2.0), 1e-12);

  // The same node in another frame (masses doubled) holds the same.
  m.col.MassSolid(1) = 80.0;
  m.col.MassLiq(1) = 120.0;
  EXPECT_NEAR(TakeInventory(m).mass, 28.125, 1e-12);

  m.col.PendingThickness(1) = 1.2;
  inv = TakeInventory(m);
  EXPECT_NEAR(inv.mass, 1.2 * 28.125, 1e-12);

  // Gas: 1 g of it at 2 g per J/bar, of 80 % H2O and 20 % CO2.
  m.col.PendingThickness(1) = 1.0;
  m.col.MassSolid(1) = 40.0;
  m.col.MassLiq(1) = 60.0;
  testing::AddGas(m, 1, 1.0);  // 1 g of the liquid's 60 becomes gas
  const double V = m.col.MassSolid(1) / 30.0 + m.col.MassLiq(1) / 27.0 + m.col.MassGas(1) / 2.0;
  inv = TakeInventory(m);
  EXPECT_NEAR(inv.mass, 10.0 * 100.0 / (10.0 * V), 1e-9);
  EXPECT_NEAR(inv.oxide[kCO2], 10.0 / (10.0 * V) * m.col.MassGas(1) * 0.2, 1e-12);
}

}  // namespace
}  // namespace zelvane
