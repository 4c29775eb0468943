// Growth of the column.
#include "transport/column_growth.h"

#include <gtest/gtest.h>

#include "transport_fixture.h"

namespace zelvane::testing {
namespace {

// A column of N nodes of 10 cm, entered as N x 10 cm long, growing to twice
// that over 1000 s; a linear temperature profile over the old positions.
struct GrowthColumn : TransportColumn {
  explicit GrowthColumn(int N, int slabs = 0) : TransportColumn(N, 10.0, slabs) {
    Model& m = model;
    m.col.ColumnLengthV = N * 10.0;
    InflationSettings& inf = m.settings.inflation;
    inf.InflMaxHeight = 2.0 * N * 10.0;
    inf.InflTime = 1000.0;
    inf.TInflate = 1600.0;
    inf.HInflate = 3.3;
    inf.RhoInflate = 26.0;
    for (int k = 1; k <= 15; ++k) inf.InflationOxide(k) = k == 1 ? 58.0 : 3.0;
    inf.InflationTrace(4) = 9.0;
    const auto& T = m.col.Temperature;
    for (int i = T.Lower(); i <= T.Upper(); ++i) m.col.Temperature(i) = 1000.0 + 10.0 * i;
    for (int i = 1; i <= N; ++i) {
      m.col.SLiq(i) = 2.0;
      for (int k = 1; k <= 15; ++k) m.col.LiqOxide(i, k) = 100.0 / 15.0;
    }
  }
  // Growth at time t; returns the new spacing.
  double Grow(double t) {
    double spacing = model.col.NodeSpacing, newSpacing = 0.0;
    InflateColumn(model, t, spacing, newSpacing);
    return newSpacing;
  }
};

TEST(InflateColumn, TopFillResamplesFromTheBottomAndOpensTwoNodes) {
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  EXPECT_EQ(InflationFillNode(g.model), 20);
  const double newDz = g.Grow(100.0);  // H = 200 + 100 x 200 / 1000 = 220
  EXPECT_DOUBLE_EQ(newDz, 11.0);
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  EXPECT_EQ(g.host.redraws, 1);
  EXPECT_EQ(col.Temperature(1), 1010.0);  // node 1 keeps its state
  for (int i = 2; i <= 18; ++i) EXPECT_NEAR(col.Temperature(i), 1000.0 + 11.0 * i, 1e-9) << i;
  for (int i : {19, 20}) {
    EXPECT_EQ(col.Temperature(i), 1600.0);
    EXPECT_EQ(col.LiqOxide(i, 1), 58.0);
    EXPECT_EQ(col.TraceLiq(i, 4), 9.0);
    EXPECT_EQ(col.TraceBulk(i, 4), 9.0);
  }
  EXPECT_NE(col.LiqOxide(18, 1), 58.0);
}

TEST(InflateColumn, CentreFillNodes) {
  {
    GrowthColumn g(25);
    g.model.fields.InflationForm.optFillCenter = true;
    EXPECT_EQ(InflationFillNode(g.model), 12);
  }
  {
    GrowthColumn g(27);
    g.model.fields.InflationForm.optFillCenter = true;
    EXPECT_EQ(InflationFillNode(g.model), 14);
  }
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillCenter = true;
  g.Grow(100.0);  // r = 1.1, n = 2: magma in nodes 9..11
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  for (int i = 2; i <= 8; ++i) EXPECT_NEAR(col.Temperature(i), 1000.0 + 11.0 * i, 1e-9) << i;
  for (int i = 9; i <= 11; ++i) EXPECT_EQ(col.Temperature(i), 1600.0) << i;
  // From the top: node i sits (20 - i) x 11 cm below the top node's centre.
  for (int i = 12; i <= 19; ++i) EXPECT_NEAR(col.Temperature(i), 1200.0 - 11.0 * (20 - i), 1e-9) << i;
  EXPECT_EQ(col.Temperature(20), 1200.0);
}

TEST(InflateColumn, MaximumHeightStopsGrowth) {
  GrowthColumn g(10);
  g.model.fields.InflationForm.optFillTop = true;
  EXPECT_DOUBLE_EQ(g.Grow(5000.0), 1.01 * 200.0 / 10);  // beyond the maximum
  g.col().NodeSpacing = 1.01 * 200.0 / 10;
  const Array1<double> T = g.col().Temperature;
  const long redraws = g.host.redraws;
  EXPECT_EQ(g.Grow(6000.0), g.col().NodeSpacing);
  EXPECT_EQ(g.col().Temperature, T);
  EXPECT_EQ(g.host.redraws, redraws);
}

TEST(InflateColumn, FarfieldStretchesAndItsLimitsAreChecked) {
  GrowthColumn g(10, 1);  // entries -10 .. 20
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  g.Grow(100.0);  // r = 1.1
  EXPECT_TRUE(g.host.eventLog.empty()) << g.host.eventLog;
  // Above: entry i takes the old profile at N + (i - N) r (until it runs out).
  for (int i = 11; i <= 19; ++i) {
    const double pos = 10 + (i - 10) * 1.1;
    if (pos + 1 > 20) break;
    EXPECT_NEAR(col.Temperature(i), 1000.0 + 10.0 * pos, 1e-9) << i;
  }
  EXPECT_NEAR(col.Temperature(0), 1000.0 + 10.0 * (1 - 1.1), 1e-9);

  GrowthColumn hot(10, 1);
  hot.model.fields.InflationForm.optFillTop = true;
  hot.col().Temperature(20) = 3000.0;  // the held end: outside (0, 2500]
  hot.Grow(100.0);
  EXPECT_NE(hot.host.eventLog.find("\n error in subroutine GrowPile."), std::string::npos)
      << hot.host.eventLog;
  EXPECT_EQ(hot.host.redraws, 1);
  EXPECT_FALSE(hot.model.flags.ErrorFlag);
}

TEST(InflateColumn, MeltAboveThePileAndAZeroGrowthTime) {
  GrowthColumn g(20);
  ColumnState& col = g.col();
  g.model.fields.InflationForm.optFillTop = true;
  for (int i = 1; i <= 6; ++i) {
    col.MassSolid(i) = 40.0;
    col.MassLiq(i) = 60.0;
    col.FLiq(i) = 0.6;
  }
  col.TopNode = 6;
  col.PileTop = 55.0;
  col.LiqDensity(6) = 25.5;
  g.Grow(100.0);
  // Node 5 lies at 55 cm: j = 5, j + 1 = TopNode, 55 >= PileTop: all liquid.
  EXPECT_EQ(col.MassSolid(5), 0.0);
  EXPECT_EQ(col.FLiq(5), 1.0);
  EXPECT_EQ(col.LiqDensity(5), 25.5);
  EXPECT_GT(col.MassSolid(4), 0.0);

  GrowthColumn z(10);
  z.model.settings.inflation.InflTime = 0.0;
  z.Grow(100.0);
  EXPECT_NE(z.host.eventLog.find("error in subroutine GrowPile."), std::string::npos);
}

}  // namespace
}  // namespace zelvane::testing
