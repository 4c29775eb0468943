#include "state/column_arrays.h"

#include <gtest/gtest.h>

#include "state/sys_error.h"

namespace zelvane {
namespace {

struct Column {
  ColumnState col;
  NodeAssemblage nodes;
  InitProfile init;
  RunVariables run;

  void Size(int n, FarfieldFields ff = {"0", "800", "800"}) {
    col.NumNodes = n;
    DimensionArrays(col, nodes, init, run, 6, ff);
  }
};

TEST(BArray, KeepsItsBoundsAndChecksEveryIndex) {
  Array1<double> t(Bounds(-10, 20));
  EXPECT_EQ(t.Lower(), -10);
  EXPECT_EQ(t.Upper(), 20);
  t(-10) = 1.0;
  t(20) = 2.0;
  EXPECT_DOUBLE_EQ(t(-10), 1.0);
  EXPECT_THROW(t(21), SysError);
  EXPECT_THROW(t(-11), SysError);
  try {
    t(21);
  } catch (const SysError& e) {
    EXPECT_STREQ(e.what(), "Subscript out of range");
  }

  Array2<int> a(Bounds(1, 3), Bounds(0, 15));
  a(3, 15) = 7;
  EXPECT_EQ(a(3, 15), 7);
  EXPECT_THROW(a(3, 16), SysError);
  EXPECT_THROW(a(0, 0), SysError);
  a.Resize(Bounds(1, 2), Bounds(0, 15));  // resizing discards the contents
  EXPECT_EQ(a(2, 15), 0);

  Array1<double> none;
  EXPECT_TRUE(none.Empty());
  EXPECT_THROW(none(1), SysError);
}

TEST(DimensionArrays, ResizingLosesContentsButKeepsTheFixedTables) {
  Column c;
  c.Size(20);
  for (int n = 1; n <= 20; ++n) {
    c.col.BulkOxide(n, 1) = 50.0;
    c.col.InputBulkOxide(n, 1) = 40.0 + n;
    c.col.TraceBulkInit(n, 3) = 7.0 + n;
  }
  c.col.FLiq(0) = 0.3;
  c.col.PhaseOrder(1) = 5;
  c.Size(10);
  for (int n = 1; n <= 10; ++n)
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(c.col.BulkOxide(n, k), 0.0);
  EXPECT_THROW(c.col.BulkOxide(11, 1), SysError);
  for (int n = 11; n <= 20; ++n) {
    EXPECT_EQ(c.col.InputBulkOxide(n, 1), 40.0 + n);
    EXPECT_EQ(c.col.TraceBulkInit(n, 3), 7.0 + n);
  }
  EXPECT_EQ(c.col.FLiq(0), 0.0);  // index 0 exists and starts at 0
  EXPECT_EQ(c.col.PhaseOrder(1), 5);
  EXPECT_EQ(c.nodes.Xstable.Lower(2), 0);
  EXPECT_EQ(c.nodes.Xstable.Upper(2), 60);
  EXPECT_EQ(c.nodes.PhaseList.Upper(2), 15);
  EXPECT_EQ(c.col.GasCompMass.Upper(2), 6);
  EXPECT_EQ(c.init.InitPhaseMass.Upper(1), 10);
}

// One node is sized like any other: shrunk from the four-node column the
// setup-file reader starts from (farfield of one column length), it keeps its
// temperature and has no farfield left over when the farfield is off; with a
// farfield of one column length its array runs -1..2.
TEST(DimensionArrays, OneNodeIsSizedLikeAnyOther) {
  Column c;
  c.Size(4, {"1", "800", "800"});
  for (int i = 1; i <= 4; ++i) c.col.Temperature(i) = c.col.InitialTemperature(i) = 1500.0 + i;
  c.run.NeedInitial = false;
  c.Size(1);
  EXPECT_EQ(c.col.BulkOxide.Upper(1), 1);
  EXPECT_EQ(c.col.FLiq.Lower(), 0);
  EXPECT_EQ(c.col.Temperature.Lower(), 1);
  EXPECT_EQ(c.col.Temperature.Upper(), 1);
  EXPECT_EQ(c.col.Temperature(1), 1501.0);
  EXPECT_EQ(c.col.InitialTemperature.Upper(), 1);
  EXPECT_EQ(c.col.InitialTemperature(1), 1501.0);
  EXPECT_TRUE(c.run.NeedInitial);

  c.Size(1, {"1", "500", "800"});
  EXPECT_EQ(c.col.Temperature.Lower(), -1);
  EXPECT_EQ(c.col.Temperature.Upper(), 2);
  EXPECT_EQ(c.col.Temperature(1), 1501.0);
  EXPECT_NEAR(c.col.Temperature(-1), 1073.15, 1e-9);
  EXPECT_NEAR(c.col.Temperature(0), 923.15, 1e-9);
  EXPECT_NEAR(c.col.Temperature(2), 773.15, 1e-9);
}

TEST(DimensionArrays, RefusesNodeCountsOutsideOneTo300AndResizesNothing) {
  Column c;
  c.Size(4);
  c.col.BulkOxide(4, 2) = 3.0;
  for (int bad : {0, -1, 301, 1000}) {
    c.col.NumNodes = bad;
    EXPECT_THROW(DimensionArrays(c.col, c.nodes, c.init, c.run, 6, {}), ModelError) << bad;
    EXPECT_EQ(c.col.BulkOxide.Upper(1), 4);
    EXPECT_EQ(c.col.BulkOxide(4, 2), 3.0);
  }
  c.Size(300);
  EXPECT_EQ(c.col.Temperature.Upper(), 300);
}

TEST(DimensionFarfield, UniformFarfieldKeepsTheColumn) {
  Column c;
  c.Size(10);
  for (int i = 1; i <= 10; ++i) c.col.Temperature(i) = c.col.InitialTemperature(i) = 1200.0 + i;
  c.run.NeedInitial = false;
  DimensionFarfield(c.col, c.run, {"1", "800", "800"});
  EXPECT_EQ(c.col.Temperature.Lower(), -10);
  EXPECT_EQ(c.col.Temperature.Upper(), 20);
  for (int i = -10; i <= 0; ++i) EXPECT_NEAR(c.col.Temperature(i), 1073.15, 1e-9) << i;
  for (int i = 11; i <= 20; ++i) EXPECT_NEAR(c.col.InitialTemperature(i), 1073.15, 1e-9) << i;
  for (int i = 2; i <= 9; ++i) EXPECT_EQ(c.col.Temperature(i), 1200.0 + i);
  EXPECT_EQ(c.col.Temperature(1), 1201.0);  // with a farfield the end nodes keep theirs
  EXPECT_TRUE(c.run.NeedInitial);
}

TEST(DimensionFarfield, LinearRampBetweenTheFarfieldTemperatures) {
  Column c;
  c.Size(10, {"1", "500", "800"});  // A = 773.15 K at the top, B = 1073.15 K at the bottom
  const auto& T = c.col.Temperature;
  const auto& Ti = c.col.InitialTemperature;
  EXPECT_NEAR(T(-10), 1073.15, 1e-9);
  EXPECT_NEAR(T(-9), 1058.15, 1e-9);  // step -15 K
  EXPECT_NEAR(T(-1), 938.15, 1e-9);
  EXPECT_NEAR(T(0), 923.15, 1e-9);
  EXPECT_NEAR(T(11), 923.15, 1e-9);
  EXPECT_NEAR(T(19), 803.15, 1e-9);
  EXPECT_NEAR(T(20), 773.15, 1e-9);  // the last step is twice as large
  for (int i : {-10, -5, 0, 11, 15, 20}) EXPECT_EQ(Ti(i), T(i));
}

TEST(DimensionFarfield, ThicknessTextGivesTheSlabCount) {
  struct Case {
    const char* text;
    int slabs;
  } cases[] = {{"7", 3},   {"-2", 0}, {"0.4", 0}, {"2.5", 2}, {"3.5", 3},
               {"1.5", 2}, {"1", 1},  {"abc", 0}, {"", 0}};
  for (const auto& k : cases) EXPECT_EQ(FarfieldSlabs(k.text), k.slabs) << k.text;

  Column c;
  c.Size(10, {"2.5", "800", "800"});
  EXPECT_EQ(c.col.Temperature.Lower(), -20);
  EXPECT_EQ(c.col.Temperature.Upper(), 30);
}

// Without a farfield the end nodes keep the temperatures the bulk dialog gave
// them: sizing the column (the bulk dialog's OK does) must not replace them
// with the farfield boxes, which are disabled then.
TEST(DimensionFarfield, WithoutFarfieldTheEndNodesKeepTheirTemperatures) {
  Column c;
  c.Size(5);
  for (int i = 1; i <= 5; ++i) c.col.Temperature(i) = c.col.InitialTemperature(i) = 1000.0 + i;
  DimensionFarfield(c.col, c.run, {"0", "500", "800"});
  EXPECT_EQ(c.col.Temperature.Lower(), 1);
  EXPECT_EQ(c.col.Temperature.Upper(), 5);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_EQ(c.col.Temperature(i), 1000.0 + i) << i;
    EXPECT_EQ(c.col.InitialTemperature(i), 1000.0 + i) << i;
  }
  EXPECT_TRUE(c.run.NeedInitial);
}

TEST(DimensionFarfield, GrowingColumnContinuesTheLastKeptValue) {
  Column c;
  c.Size(4);
  for (int i = 1; i <= 4; ++i) c.col.Temperature(i) = c.col.InitialTemperature(i) = 1100.0 + i;
  c.Size(6, {"0", "500", "800"});
  EXPECT_EQ(c.col.Temperature(5), 1104.0);  // old node 4
  EXPECT_EQ(c.col.InitialTemperature(5), 1104.0);
  EXPECT_EQ(c.col.Temperature(6), 1104.0);
  EXPECT_EQ(c.col.Temperature(1), 1101.0);
  EXPECT_EQ(c.col.Temperature(2), 1102.0);
}

// Only a temperature that is not there yet (0) is filled from the farfield
// boxes; a wrong one (-1523 C from a hand-edited setup file) stays for the
// run to refuse.
TEST(DimensionFarfield, AWrongEndTemperatureIsNotReplaced) {
  Column c;
  c.Size(3);
  c.col.Temperature(1) = c.col.InitialTemperature(1) = -1523.0 + 273.15;
  c.col.Temperature(3) = c.col.InitialTemperature(3) = 0.0;
  DimensionFarfield(c.col, c.run, {"0", "500", "800"});
  EXPECT_EQ(c.col.InitialTemperature(1), -1523.0 + 273.15);
  EXPECT_NEAR(c.col.InitialTemperature(3), 773.15, 1e-9);
}

TEST(DimensionFarfield, FirstCallWithNoTemperaturesYet) {
  Column c;
  c.Size(4);  // c = 0: only the end nodes get values
  EXPECT_EQ(c.col.Temperature(2), 0.0);
  EXPECT_EQ(c.col.Temperature(3), 0.0);
  EXPECT_NEAR(c.col.Temperature(1), 1073.15, 1e-9);

  Column f;
  f.Size(4, {"1", "800", "800"});
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(f.col.Temperature(i), 0.0);
  EXPECT_NEAR(f.col.Temperature(-4), 1073.15, 1e-9);
}

TEST(DimensionFarfield, ShrinkingAFarfieldColumnKeepsTheNodesThatStillExist) {
  Column c;
  c.Size(20, {"1", "800", "800"});
  for (int i = 1; i <= 20; ++i) c.col.Temperature(i) = c.col.InitialTemperature(i) = 1000.0 + i;
  c.Size(10, {"1", "800", "800"});
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(c.col.Temperature(i), 1000.0 + i);
  EXPECT_EQ(c.col.Temperature.Upper(), 20);
}

}  // namespace
}  // namespace zelvane
