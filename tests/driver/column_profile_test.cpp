// The pressure profile and the pile top.
#include "driver/column_profile.h"

#include <gtest/gtest.h>

#include <vector>

#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

using testing::TestModel;

class ColumnProfile : public ::testing::Test {
 protected:
  void Size(int n, double spacing) {
    m.col.NumNodes = n;
    m.col.NodeSpacing = spacing;
    DimensionArrays(m);
  }
  TestModel tm;
  Model& m = tm.model;
  ColumnState& c = m.col;
};

TEST_F(ColumnProfile, OneNodeHasTheTopPressure) {
  Size(1, 10.0);
  m.settings.boundary.PressureTop = 1500.0;
  PGradient(m);
  EXPECT_EQ(c.Pressure(1), 1500.0);
  EXPECT_EQ(c.LiqDensity(1), 0.0);  // node 1's densities are never replaced
  EXPECT_EQ(c.SolidDensity(1), 0.0);
}

TEST_F(ColumnProfile, EachNodeCarriesTheNodesAboveIt) {
  // Pure liquid of 2.7 g/cm3, 100 cm nodes: 27 x 100 x 9.8e-05 = 0.2646 bar per node.
  Size(4, 100.0);
  m.settings.boundary.PressureTop = 1000.0;
  for (int i = 1; i <= 4; ++i) {
    c.FLiq(i) = 1.0;
    c.LiqDensity(i) = 27.0;
  }
  PGradient(m);
  for (int i = 1; i <= 4; ++i) EXPECT_NEAR(c.Pressure(i), 1000.0 + (4 - i) * 0.2646, 1e-10) << i;

  // A half-molten node 3 (solid 30, liquid 26) weighs (0.5 x 30 + 0.5 x 26) x 100 x 9.8e-05.
  c.FLiq(3) = 0.5;
  c.SolidDensity(3) = 30.0;
  c.LiqDensity(3) = 26.0;
  PGradient(m);
  EXPECT_NEAR(c.Pressure(2), c.Pressure(3) + 28.0 * 100.0 * 9.8e-05, 1e-10);
  EXPECT_NEAR(c.Pressure(1), c.Pressure(2) + 0.2646, 1e-10);
}

TEST_F(ColumnProfile, UnsetDensitiesAboveTheBottomBecome27) {
  Size(3, 50.0);
  m.settings.boundary.PressureTop = 1.0;
  c.FLiq(3) = 0.5;  // liquid replaced, solid kept at 0
  c.FLiq(2) = 0.0;  // both replaced
  PGradient(m);
  EXPECT_EQ(c.LiqDensity(3), 27.0);
  EXPECT_EQ(c.SolidDensity(3), 0.0);
  EXPECT_EQ(c.LiqDensity(2), 27.0);
  EXPECT_EQ(c.SolidDensity(2), 27.0);
  EXPECT_EQ(c.LiqDensity(1), 0.0);
  EXPECT_EQ(c.SolidDensity(1), 0.0);
  EXPECT_NEAR(c.Pressure(2), 1.0 + 0.5 * 27.0 * 50.0 * 9.8e-05, 1e-12);
  EXPECT_NEAR(c.Pressure(1), c.Pressure(2) + 27.0 * 50.0 * 9.8e-05, 1e-12);
}

TEST_F(ColumnProfile, PileTopUnderInfiltration) {
  struct Case {
    std::vector<double> massSolid;
    int topNode;
  };
  const Case cases[] = {
      {{5, 5, 5, 5}, 4},     // every node holds solid
      {{0, 5, 5, 5}, 1},     // node 1 holds none
      {{5, 5, 0, 5}, 2},     // nodes above the first empty one are not looked at
      {{5, -1, 5, 5}, 1},    // a negative mass ends the scan
      {{5, 5, 5, -0.0}, 3},  // -0 counts as empty
  };
  Size(4, 25.0);
  for (const Case& k : cases) {
    for (int i = 1; i <= 4; ++i) c.MassSolid(i) = k.massSolid[static_cast<std::size_t>(i - 1)];
    int top = 0;
    c.PileTop = 7.0;
    tm.host.labelRefreshes = 0;
    FindPileTop(m, top);
    EXPECT_EQ(top, k.topNode);
    EXPECT_EQ(c.PileTop, k.topNode * 25.0);
    EXPECT_EQ(m.fields.MainForm.lblTopNode, std::to_string(k.topNode));
    EXPECT_EQ(tm.host.labelRefreshes, 1);
  }
  EXPECT_EQ(m.fields.MainForm.lblPileTop, "0.75");  // 75 cm in m
}

TEST_F(ColumnProfile, PileTopUnderCompactionStaysInsideItsNode) {
  Size(4, 100.0);
  m.fields.MainForm.optionInfiltrate = false;
  m.fields.MainForm.optionCompact = true;
  for (int i = 1; i <= 4; ++i) c.MassSolid(i) = i <= 2 ? 10.0 : 0.0;  // top node 2: 100..200 cm
  struct Case {
    double before, after;
    const char* label;
  };
  for (const Case k : {Case{50.0, 100.0, "1.00"}, Case{100.0, 100.0, "1.00"}, Case{150.0, 150.0, "1.50"},
                       Case{200.0, 200.0, "2.00"}, Case{260.0, 200.0, "2.00"}}) {
    c.PileTop = k.before;
    FindPileTop(m, c.TopNode);
    EXPECT_EQ(c.TopNode, 2);
    EXPECT_EQ(c.PileTop, k.after) << k.before;
    EXPECT_EQ(m.fields.MainForm.lblPileTop, k.label);
  }
}

}  // namespace
}  // namespace zelvane
