// The display lists of the four profile panes: limits and their write-back,
// ticks, labels and marks of the common drawing, the 33 quantities and the
// multi-curve graphs.
#include "driver/graph_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "database/database.h"
#include "state/field_rules.h"
#include "support/test_model.h"

namespace zelvane {
namespace {

using testing::TestModel;

// Base fixture for the pane tests. A test sizes the column, fills the current arrays in `c` and
// the initial ones in `m.init`, picks graphs and limits in the form fields `f`, and calls Plot; it
// then reads the pane's display list, the curves and the limit boxes that the plot wrote back.
class GraphDisplay : public ::testing::Test {
 protected:
  // The database is loaded in the base constructor so that the derived fixtures can already look
  // up oxide names and trace symbols in theirs.
  GraphDisplay() { LoadDatabase(m); }
  // Node count and spacing are set before DimensionArrays, and the column arrays are filled only
  // after this call. A new field that affects dimensions needs the same order, as the farfield
  // test shows.
  void Size(int n, double spacing = 10.0) {
    m.col.NumNodes = n;
    m.col.NodeSpacing = spacing;
    DimensionArrays(m);
  }
  // Pane 1 shows `name`, the others "Temperature".
  void Show(const std::string& name, int pane = 1) { ASSERT_TRUE(f.GraphSelect(pane).Set(name)); }
  // The eight limit boxes hold the four lower limits first, then the four upper ones: pane 2 uses
  // boxes 2 and 6. Autoscale has to be off for the typed texts to count as limits.
  void Manual(int pane, const std::string& lo, const std::string& hi) {
    f.chkAutoScale(pane) = kUnchecked;
    f.tbInput(pane) = lo;
    f.tbInput(pane + 4) = hi;
  }
  // A failed ASSERT in a helper returns from the helper only, so the calling test goes on with
  // whatever the panes then hold.
  void Plot() { ASSERT_TRUE(plotter.PlotResults(m)); }
  const PaneDisplay& P(int p = 1) const { return plotter.Pane(p); }
  // Copies the lines of one colour in display-list order. Tests index the result, as in black[1],
  // so they depend on the order in which the plotter draws. Being a copy, the result stays valid
  // over a later Plot.
  std::vector<GraphLine> Lines(const Rgb& colour, int p = 1) const {
    std::vector<GraphLine> out;
    for (const GraphLine& l : P(p).lines)
      if (l.colour == colour) out.push_back(l);
    return out;
  }
  // Short lines at the left edge: the tick marks.
  std::vector<float> Ticks(int p = 1) const {
    // A tick is told from other black horizontal lines by where it starts and how long it is: it
    // begins at the left edge and spans 1.5 % of the axis width. A full-width bottom mark
    // therefore does not count.
    std::vector<float> out;
    const GraphFrame& fr = P(p).frames[0];
    for (const GraphLine& l : Lines(kBlack, p))
      if (l.y1 == l.y2 && l.x1 == fr.left && std::fabs((l.x2 - l.x1) - 0.015f * (fr.right - fr.left)) < 1e-4f)
        out.push_back(l.y1);
    return out;
  }

  // Members are initialised in declaration order, and each reference below binds to something
  // declared above it, so `tm` must stay first.
  TestModel tm;
  Model& m = tm.model;
  ColumnState& c = m.col;
  MainFormFields& f = m.fields.MainForm;
  GraphPlotter plotter;
};

// --- limits, write-back, coordinates -------------------------------------------------

struct LimitCase {
  const char* what;
  const char* graph;
  std::vector<double> current;  // MassGas of nodes 1..4
  std::vector<double> initial;  // InitMassGas
  bool autoscale;
  const char* lo;
  const char* hi;
  // Texts expected in the two limit boxes after the plot, compared character for character, so the
  // number format is part of the check.
  const char* wantLo;
  const char* wantHi;
};

TEST_F(GraphDisplay, LimitsAndTheirWriteBack) {
  // Autoscaled limits are the extremes of both profiles with a margin outwards of 1 % below and 3
  // % above. For 10 to 50 that is 10 x 0.99 = 9.90 and 50 x 1.03 = 51.50; for -40 to -10 it is -40
  // x 1.01 = -40.40 and -10 x 0.97 = -9.70. Equal typed limits are pulled apart by the same 3 %: 5
  // and 5 become 5.00 and 5.15.
  const LimitCase cases[] = {
      {"all zero", "Mass - Gas", {0, 0, 0, 0}, {0, 0, 0, 0}, true, "", "", "0.00", "1.03"},
      {"constant 2", "Mass - Gas", {2, 2, 2, 2}, {2, 2, 2, 2}, true, "", "", "1.98", "2.06"},
      {"constant 1", "Mass - Gas", {1, 1, 1, 1}, {1, 1, 1, 1}, true, "", "", "0.00", "1.03"},
      {"range 10..50", "Mass - Gas", {10, 20, 30, 40}, {10, 50, 20, 20}, true, "", "", "9.90", "51.50"},
      {"initial node 1 ignored",
       "Mass - Gas",
       {10, 20, 30, 40},
       {-100, 20, 20, 20},
       true,
       "",
       "",
       "9.90",
       "41.20"},
      {"negative", "Mass - Gas", {-10, -20, -30, -40}, {-10, -20, -30, -40}, true, "", "", "-40.40", "-9.70"},
      {"liquid fraction", "Liquid Fraction", {0, 0, 0, 0}, {0, 0, 0, 0}, true, "", "", "0.00", "1.00"},
      {"manual 5 and 5", "Mass - Gas", {1, 2, 3, 4}, {0, 0, 0, 0}, false, "5", "5", "5.00", "5.15"},
      {"manual 0.05", "Mass - Gas", {1, 2, 3, 4}, {0, 0, 0, 0}, false, "0.05", "3", "5.00E-02", "3.00"},
      {"manual 0.1",
       "Mass - Gas",
       {1, 2, 3, 4},
       {0, 0, 0, 0},
       false,
       "0.10",
       "-0.1",
       "1.00E-01",
       "-1.00E-01"},
      {"manual reversed", "Mass - Gas", {1, 2, 3, 4}, {0, 0, 0, 0}, false, "10", "0", "10.00", "0.00"},
  };
  Size(4);
  // Fields and plotter carry over from case to case, so each case sets the autoscale box and both
  // limit texts anew.
  for (const LimitCase& k : cases) {
    Show(k.graph);
    f.chkAutoScale(1) = k.autoscale ? kChecked : kUnchecked;
    f.tbInput(1) = k.lo;
    f.tbInput(5) = k.hi;
    for (int n = 1; n <= 4; ++n) {
      c.MassGas(n) = k.current[n - 1];
      m.init.InitMassGas(n) = k.initial[n - 1];
      // Node 4 gets 1.2, beyond the liquid fraction's axis, so the expected 0.00 to 1.00 can only
      // be a fixed range and not one taken from the data.
      c.FLiq(n) = 0.3 * n;
      m.init.InitFLiq(n) = 0.2;
    }
    Plot();
    EXPECT_EQ(f.tbInput(1), k.wantLo) << k.what;
    EXPECT_EQ(f.tbInput(5), k.wantHi) << k.what;
    ASSERT_TRUE(P().drawn) << k.what;
    // The axis must start at the number shown in the box, so that picture and text agree. Node 1
    // lies at the bottom of the pane and node N at the top.
    EXPECT_EQ(P().frames[0].left, static_cast<float>(std::stod(k.wantLo))) << k.what;
    EXPECT_EQ(P().frames[0].top, 4.0f) << k.what;
    EXPECT_EQ(P().frames[0].bottom, 1.0f) << k.what;
  }
}

// The typed-text check and the redraw treat exactly 0.1 differently: the check returns "0.10",
// while the redraw writes "1.00E-01". Below 0.1 both use the scientific form. Blanks around a
// number are accepted; an empty text is not a number.
TEST_F(GraphDisplay, TypedPointOneIsCheckedAsFixedAndWrittenBackScientific) {
  EXPECT_EQ(ValidateScaleText("0.1"), "0.10");
  EXPECT_EQ(ValidateScaleText("0.05"), "5.00E-02");
  EXPECT_EQ(ValidateScaleText("0"), "0.00");
  EXPECT_EQ(ValidateScaleText(" -7.126 "), "-7.13");
  EXPECT_EQ(ValidateScaleText("abc"), std::nullopt);
  EXPECT_EQ(ValidateScaleText(""), std::nullopt);
  Size(4);
  Show("Mass - Gas");
  Manual(1, *ValidateScaleText("0.1"), "2");
  Plot();
  EXPECT_EQ(f.tbInput(1), "1.00E-01");
}

TEST_F(GraphDisplay, ZeroWidthManualAxisLeavesThatPaneEmptyAndDrawsTheOthers) {
  Size(4);
  // Widening equal limits by a factor does not help at zero: 5 becomes 5.15, but 0 x 1.03 is still
  // 0. The axis has no width, so the pane is left undrawn, though its texts are still written back
  // in the two-decimal form.
  Manual(2, "0", "0.00");
  Plot();
  EXPECT_FALSE(P(2).drawn);
  EXPECT_TRUE(P(2).lines.empty());
  EXPECT_EQ(f.tbInput(2), "0.00");
  EXPECT_EQ(f.tbInput(6), "0.00");
  EXPECT_TRUE(P(1).drawn);
  EXPECT_TRUE(P(3).drawn);
  EXPECT_TRUE(P(4).drawn);
  // The same for a fixed-range graph.
  Show("Mass - Phases", 2);
  // The fixed-range graphs widen equal limits by a factor as well (1.05), which again leaves zero
  // at zero.
  Plot();
  EXPECT_FALSE(P(2).drawn);
}

TEST_F(GraphDisplay, LimitThatIsNotANumberDuringARedrawKeepsTheLastGoodLimit) {
  Size(4);
  Show("Mass - Gas");
  Manual(1, "2", "8");
  Plot();
  f.tbInput(1) = "2.";
  // "8e" cannot be read as a number, so the 8 of the previous plot stays in force for the axis and
  // is written back over the typed text.
  f.tbInput(5) = "8e";  // still being typed
  Plot();
  EXPECT_EQ(f.tbInput(1), "2.00");
  EXPECT_EQ(f.tbInput(5), "8.00");
  EXPECT_EQ(P().frames[0].right, 8.0f);
}

TEST_F(GraphDisplay, OneNodeTouchesNothing) {
  Size(1);
  f.tbInput(1) = "x";
  // Called directly and not through Plot(), which asserts success. With a single node there is no
  // segment to draw, and the unreadable "x" must survive as proof that the boxes were not
  // rewritten.
  EXPECT_FALSE(plotter.PlotResults(m));
  EXPECT_EQ(f.tbInput(1), "x");
  EXPECT_FALSE(P().drawn);
}

TEST_F(GraphDisplay, ValuesOnALimitAreNudgedInsideAndReversedAxesKeepTheirOrder) {
  Size(4);
  Show("Mass - Gas");
  Manual(1, "10", "0");  // reversed: values grow to the left
  // Nodes 2 and 3 lie exactly on the left and right limits. Each is moved inwards by 0.1, which is
  // 1 % of the axis width of 10. On this reversed axis inwards means minus at the left limit and
  // plus at the right one.
  for (int n = 1; n <= 4; ++n) c.MassGas(n) = n == 2 ? 10.0 : n == 3 ? 0.0 : 5.0;
  Plot();
  EXPECT_EQ(P().frames[0].left, 10.0f);
  EXPECT_EQ(P().frames[0].right, 0.0f);
  const auto black = Lines(kBlack);
  // Segments 1-2 and 2-3 (3-4 too: 5 is not 0); node 2 on the left limit, node 3 on the right one.
  ASSERT_GE(black.size(), 3u);
  EXPECT_FLOAT_EQ(black[0].x2, 10.0f - 0.1f);
  EXPECT_FLOAT_EQ(black[1].x2, 0.0f + 0.1f);
}

TEST_F(GraphDisplay, SegmentsToZeroValuesAreLeftOutFromNodeThreeOn) {
  Size(5);
  Show("Density - Solid");
  // Nodes 2 and 3 have no solid: they do not pull the lower limit to 0; the
  // segment from node 1 to node 2 is drawn all the same, none into node 3.
  const double rho[] = {0, 30, 0, 0, 31, 33};
  // Element 0 of `rho` is a filler so that the index is the node number. The initial profile
  // equals the current one, so the red curve cannot shift the limits.
  for (int n = 1; n <= 5; ++n) c.SolidDensity(n) = m.init.InitSolidDensity(n) = rho[n];
  Plot();
  EXPECT_EQ(f.tbInput(1), "2.97");  // 3.0 less 1 %
  const auto black = Lines(kBlack);
  // Keeps the segments that climb exactly one node, which leaves out ticks and frame lines. The
  // result {2, 4, 5} shows that the value at a segment's end decides: the one from node 3 to node
  // 4 starts at a zero but is drawn, because node 4 has 31.
  std::vector<float> ends;
  for (const GraphLine& l : black)
    if (l.y2 == l.y1 + 1.0f) ends.push_back(l.y2);
  EXPECT_EQ(ends, (std::vector<float>{2, 4, 5}));
}

TEST_F(GraphDisplay, TicksEveryIntNOver20PlusOneNodes) {
  Show("Temperature");
  struct Case {
    int n;
    int step;
  };
  // The step is the integer part of N/20, plus 1: 100 nodes give 6, 20 give 2 and 19 give 1. Ticks
  // stand at multiples of the step, so with 100 nodes the last is at 96 and node 100 has none.
  for (const Case k : {Case{100, 6}, Case{20, 2}, Case{19, 1}}) {
    Size(k.n);
    Plot();
    std::vector<float> want;
    for (int j = k.step; j <= k.n; j += k.step) want.push_back(static_cast<float>(j));
    EXPECT_EQ(Ticks(), want) << k.n;
    EXPECT_EQ(f.lblTick, std::to_string(k.step) + " nodes");
  }
}

TEST_F(GraphDisplay, LabelAndCompactionMarks) {
  Size(10, 10.0);
  Show("Temperature");
  for (int n = 1; n <= 10; ++n) c.Temperature(n) = 1273.15;
  SetOption(m, RunConstraintOption::Compact, true);
  ASSERT_TRUE(f.optionCompact);
  // Heights in cm are divided by the spacing of 10 to get node units: the pile top of 35 gives the
  // blue line at 3.5 and the initial top of 30 the red mark at 3.0. The bottom line is drawn one
  // below BottomNode, at 2.0.
  c.TopNode = 4;
  c.PileTop = 35.0;
  m.run.BottomNode = 3;
  m.run.InitTop = 30.0;
  Plot();
  ASSERT_EQ(P().texts.size(), 1u);
  EXPECT_EQ(P().texts[0].text, "\u00b0C");
  EXPECT_EQ(P().texts[0].y, 8.0f);
  const float L = P().frames[0].left, U = P().frames[0].right;
  EXPECT_FLOAT_EQ(P().texts[0].x, L + 0.05f * (U - L));
  const auto blue = Lines(kGraphBlue);
  ASSERT_EQ(blue.size(), 1u);
  EXPECT_EQ(blue[0].y1, 3.5f);
  bool bottom = false;
  for (const GraphLine& l : Lines(kBlack))
    if (l.y1 == 2.0f && l.y2 == 2.0f && l.x1 == L && l.x2 == U) bottom = true;
  EXPECT_TRUE(bottom);
  const auto red = Lines(kRed);
  ASSERT_FALSE(red.empty());
  // The initial profile is red too; the mark is found as the last red line because it is drawn
  // after the profile.
  EXPECT_EQ(red.back().y1, 3.0f);
  EXPECT_FLOAT_EQ(red.back().x2 - red.back().x1, 0.1f * (U - L));
  // Under infiltration no compaction marks.
  SetOption(m, RunConstraintOption::Infiltrate, true);
  // TopNode and PileTop keep their values here, so the blue line can only have gone because of the
  // option.
  Plot();
  EXPECT_TRUE(Lines(kGraphBlue).empty());
}

TEST_F(GraphDisplay, MatrixDeformationDrawsGridLinesInCentimetres) {
  Size(100, 10.0);
  Show("Matrix Deformation");
  for (int n = 1; n <= 100; ++n) c.GridPoint(n) = 10.0 * n;
  // Deformation compares a node's thickness, the difference of neighbouring grid points, with the
  // spacing of 10. Node 50 is 505 - 490 = 15 thick, so +50 %; node 51 is 510 - 505 = 5 thick, so
  // -50 %.
  c.GridPoint(50) = 505.0;  // node 50 stretched to 1.5 node spacings, node 51 squeezed to 0.5
  for (int p = 2; p <= 4; ++p) Show("Mass - Phases", p);  // no pane sets the tick label
  f.lblTick = "kept";
  Plot();
  EXPECT_EQ(f.lblTick, "kept");
  ASSERT_EQ(P().frameCount, 2);
  // The second frame puts the same pane in centimetres, from the first grid point to the last,
  // because the grid lines are drawn at their real heights and not at node numbers.
  EXPECT_EQ(P().frames[1].top, 1000.0f);
  EXPECT_EQ(P().frames[1].bottom, 10.0f);
  std::vector<float> grid;
  for (const GraphLine& l : Lines(kGraphGreen)) grid.push_back(l.y1);
  std::vector<float> want;
  for (int j = 4; j <= 100; j += 4) want.push_back(static_cast<float>(c.GridPoint(j)));
  EXPECT_EQ(grid, want);
  const auto& cur = plotter.CurrentCurve(1);
  EXPECT_EQ(cur[1], 0.0f);
  EXPECT_EQ(cur[49], 0.0f);
  EXPECT_FLOAT_EQ(cur[50], 50.0f);
  EXPECT_FLOAT_EQ(cur[51], -50.0f);
  EXPECT_EQ(plotter.InitialCurve(1)[50], 0.0f);
  EXPECT_EQ(plotter.UnitText(1), "% Deformation");
}

TEST_F(GraphDisplay, LiquidFractionDrawsThePileTopAsAStep) {
  Size(6, 10.0);
  Show("Liquid Fraction");
  f.optionCompact = true;
  f.optionInfiltrate = false;
  for (int n = 1; n <= 6; ++n) c.FLiq(n) = m.init.InitFLiq(n) = n <= 3 ? 0.2 : 1.0;
  c.TopNode = 3;
  // The pile fills (25 - 20) / 10 = 0.5 of node 3, and its solid fraction of 0.8 is packed into
  // that half. The initial pile top of 30 fills the node, so 1 - 0.8 / 1 gives back 0.2.
  c.PileTop = 25.0;  // half of node 3 in the pile: 1 - 0.8 / 0.5 = -0.6
  m.run.TopNode0 = 3;
  m.run.PileTop0 = 30.0;  // node 3 whole: unchanged
  Plot();
  EXPECT_FLOAT_EQ(plotter.CurrentCurve(1)[3], -0.6f);
  EXPECT_FLOAT_EQ(plotter.InitialCurve(1)[3], 0.2f);
  EXPECT_EQ(f.tbInput(1), "0.00");
  EXPECT_EQ(f.tbInput(5), "1.00");
  // Black: 2->3 ends at height 2.5, 3->4 starts at (x4, 2.5): vertical.
  const auto black = Lines(kBlack);
  EXPECT_EQ(black[1].y2, 2.5f);
  EXPECT_EQ(black[2].y1, 2.5f);
  EXPECT_EQ(black[2].x1, black[2].x2);
  const auto red = Lines(kRed);
  EXPECT_EQ(red[1].y2, 3.0f);
}

TEST_F(GraphDisplay, MouseReadoutNamesTheNodeUnderThePointer) {
  Size(20, 10.0);
  Show("Mass - Gas");
  Manual(1, "0", "10");
  Plot();
  const std::string lo = f.tbInput(1), hi = f.tbInput(5);
  EXPECT_EQ(MouseReadout(P(), 20, lo, hi, "2", 0.0, 1.0), "Node: 1  X: 0  Y: 0");
  EXPECT_EQ(MouseReadout(P(), 20, lo, hi, "2", 10.0, 20.0), "Node: 20  X: 10  Y: 2");
  // The node is the pointer height rounded to the nearest whole number. Y maps heights 1 to 20
  // linearly onto 0 to 2: (7.4 - 1) / 19 x 2 = 0.6736842. Just below node 1 it goes negative,
  // while the node is still 1.
  EXPECT_EQ(MouseReadout(P(), 20, lo, hi, "2", 2.5, 7.4), "Node: 7  X: 2.5  Y: 0.6736842");
  EXPECT_EQ(MouseReadout(P(), 20, lo, hi, "2", 2.5, 0.6), "Node: 1  X: 2.5  Y: -0.04210526");
  EXPECT_EQ(MouseReadout(P(), 20, "abc", hi, "2", 2.5, 7.0), std::nullopt);
}

// --- the quantities of the common drawing ------------------------------------------

class GraphQuantities : public GraphDisplay {
 protected:
  // The arrays get values that differ by family, element and state, so a curve read from the wrong
  // array or index shows up as a wrong number. For the oxide and trace element chosen below, the
  // liquid has 3 and 15 now, 6 and 25 initially.
  GraphQuantities() {
    Size(4, 10.0);
    for (int n = 1; n <= 4; ++n) {
      c.Temperature(n) = 1373.15;
      c.InitialTemperature(n) = 1473.15;
      c.Pressure(n) = 1000.0 + n;
      c.FLiq(n) = 0.25;
      m.init.InitFLiq(n) = 0.5;
      c.MassGas(n) = 1.5;
      m.init.InitMassGas(n) = 0.5;
      for (int o = 1; o <= 15; ++o) {
        c.LiqOxide(n, o) = o;
        m.init.InitLiqOxide(n, o) = 2 * o;
        c.SolidOxide(n, o) = 3 * o;
        m.init.InitSolidOxide(n, o) = 4 * o;
        c.BulkOxide(n, o) = 5 * o;
        c.InputBulkOxide(n, o) = 6 * o;
      }
      for (int e = 1; e <= 40; ++e) {
        c.TraceLiq(n, e) = 10 + e;
        m.init.InitTraceLiq(n, e) = 20 + e;
        c.TraceSolid(n, e) = 30 + e;
        m.init.InitTraceSolid(n, e) = 40 + e;
        c.TraceGas(n, e) = 50 + e;
        m.init.InitTraceGas(n, e) = 60 + e;
        c.TraceBulk(n, e) = 70 + e;
        c.TraceBulkInit(n, e) = 80 + e;
      }
      m.init.InitMgLiq(n) = 0.11;
      m.init.InitMgSolid(n) = 0.22;
      m.init.InitMgBulk(n) = 0.33;
      c.LiqDensity(n) = 26.0;
      c.SolidDensity(n) = 32.0;
      c.RhoGas(n) = 2.0;
      m.init.InitLiqDensity(n) = 27.0;
      m.init.InitSolidDensity(n) = 0.5;  // no solid at iteration 0
      c.LiqViscosity(n) = 100.0;
      m.init.InitLiqViscosity(n) = 0.0;
      c.LogFO2(n) = -8.5;
      m.init.InitLogFO2(n) = -9.5;
      c.SLiq(n) = 1.1;
      c.SSolid(n) = 1.2;
      c.SGas(n) = 1.3;
      c.STotal(n) = 1.4;
      m.init.InitSLiq(n) = 2.1;
      // "Entropy - Solid" is expected to have a red value of 0 although 2.2 is stored here.
      m.init.InitSSolid(n) = 2.2;
      m.init.InitSTotal(n) = 2.4;
      // Velocities are drawn per day: 1e-5 x 86400 = 0.864 and -2e-6 x 86400 = -0.1728.
      c.VLiquid(n) = 1e-5;
      c.VSolid(n) = -2e-6;
      c.FluidizationRatio(n) = 0.7;
      c.dVCorrection(n) = 0.02;
    }
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(f.comboOxideSelect.Set(m.db.species.OxideName(3)));   // Al2O3
    EXPECT_TRUE(f.comboTraceSelect.Set(m.db.phases.TraceSymbol(5)));  // V
  }
};

// Expected curve values at node 2. Black is normally the current state and red the initial one,
// but the two "Liquid & Solid" graphs use the colours for the two phases, and in opposite ways:
// density draws the liquid in red, velocity the solid.
struct Quantity {
  const char* name;
  double black;  // node 2
  double red;
  const char* unit;
};

TEST_F(GraphQuantities, EachCommonQuantityOfNodeTwo) {
  // Mg# is MgO / (MgO + FeO) in moles, with MgO as oxide 8 and FeO as oxide 6. The fixture's
  // weights keep the ratio 8 : 6 in all three phases, so the black values are all about 0.704;
  // only the red ones, 0.11, 0.22 and 0.33, tell the graphs apart.
  const double mgLiq = (8 / 40.3044) / (6 / 71.8464 + 8 / 40.3044);
  const double mgSol = (24 / 40.3044) / (18 / 71.8464 + 24 / 40.3044);
  const double mgBulk = (40 / 40.3044) / (30 / 71.8464 + 40 / 40.3044);
  const Quantity cases[] = {
      {"Temperature", 1100, 1200, "\u00b0C"},
      {"Temperature - Farfield", 1100, 1200, "\u00b0C - (Farfield not active)"},
      {"Pressure", 1002, 1002, "Bars"},
      {"Liquid Fraction", 0.25, 0.5, ""},
      {"Mass - Gas", 1.5, 0.5, "wt. %"},
      {"Oxide wt % - Liquid", 3, 6, "Al2O3 "},
      {"Oxide wt % - Solid", 9, 12, "Al2O3 "},
      {"Oxide wt % - Bulk", 15, 18, "Al2O3 "},
      {"Trace - Liquid", 15, 25, "V "},
      {"Trace - Solid", 35, 45, "V "},
      {"Trace - Gas", 55, 65, "V "},
      {"Trace - Bulk", 75, 85, "V "},
      {"Bulk Dcoef", 35.0 / 15.0, 35.0 / 15.0, "V "},
      {"Mg# - Liquid", mgLiq, 0.11, ""},
      {"Mg# - Solid", mgSol, 0.22, ""},
      {"Mg# - Bulk", mgBulk, 0.33, ""},
      {"Density - Liquid & Solid", 3.2, 2.6, "g/cm3; red = liquid"},
      {"Density - Liquid", 2.6, 2.7, "g/cm3"},
      {"Density - Solid", 3.2, 0.05, "g/cm3"},
      {"Density - Bulk", (0.75 * 32 + 0.25 * 26) * 0.1, (0.75 * 32 + 0.25 * 26) * 0.1, "g/cm3"},
      {"Viscosity - Liquid", 2 * 2.302585093 * 0.4342, 0, "log (Poise)"},
      {"Log f(O2) - Liquid", -8.5, -9.5, "log bars"},
      {"Entropy - Liquid", 1.1, 2.1, "J/g-C"},
      {"Entropy - Solid", 1.2, 0, "J/g-C"},
      {"Entropy - Gas", 1.3, 0, "J/g-C"},
      {"Entropy - Bulk", 1.4, 2.4, "J/g-C"},
      {"Velocity - Liquid & Solid", 0.864, -0.1728, "cm/day, red = V(solid)"},
      {"V/V(fluidization)", 0.7, 0, "Dimensionless"},
      {"dV Correction", 0.02, 0, "Dimensionless"},
      {"no such graph", 0, 0, ""},
  };
  f.chkSkipFarfield = kChecked;  // "Temperature - Farfield" drawn as the column temperature
  for (const Quantity& q : cases) {
    Show(q.name);
    Plot();
    EXPECT_FLOAT_EQ(plotter.CurrentCurve(1)[2], static_cast<float>(q.black)) << q.name;
    EXPECT_FLOAT_EQ(plotter.InitialCurve(1)[2], static_cast<float>(q.red)) << q.name;
    EXPECT_EQ(plotter.UnitText(1), q.unit) << q.name;
    const bool labelled = !P().texts.empty();
    // A label is drawn only when there is a unit text, so "Liquid Fraction" and an unknown graph
    // name leave the pane without one.
    EXPECT_EQ(labelled, *q.unit != '\0') << q.name;
  }
}

TEST_F(GraphQuantities, MgNumberRulesForMissingOxides) {
  struct Case {
    const char* graph;
    double mgo, feo;
    double black;
  };
  // MgO without FeO counts as 1 in the liquid, but solid and bulk need both oxides and give 0
  // otherwise.
  const Case cases[] = {
      {"Mg# - Liquid", 10, 0, 1}, {"Mg# - Liquid", 0, 10, 0}, {"Mg# - Solid", 10, 0, 0},
      {"Mg# - Solid", 0, 10, 0},  {"Mg# - Bulk", 10, 0, 0},   {"Mg# - Bulk", 0, 0, 0},
  };
  for (const Case& k : cases) {
    for (Array2<double>* ox : {&c.LiqOxide, &c.SolidOxide, &c.BulkOxide}) {
      (*ox)(2, 8) = k.mgo;
      (*ox)(2, 6) = k.feo;
    }
    Show(k.graph);
    Plot();
    EXPECT_EQ(plotter.CurrentCurve(1)[2], static_cast<float>(k.black)) << k.graph << k.mgo << k.feo;
  }
  // A liquid without MgO and FeO: the node is skipped, its red value too.
  c.LiqOxide(2, 8) = c.LiqOxide(2, 6) = 0.0;
  Show("Mg# - Liquid");
  Plot();
  EXPECT_EQ(plotter.CurrentCurve(1)[2], 0.0f);
  EXPECT_EQ(plotter.InitialCurve(1)[2], 0.0f);
  // Solid and bulk keep their red profile.
  Show("Mg# - Bulk");
  Plot();
  EXPECT_FLOAT_EQ(plotter.InitialCurve(1)[2], 0.33f);
}

TEST_F(GraphQuantities, BulkDcoefAndViscosityGuards) {
  // The ratio solid / liquid would divide by zero in this node and the viscosity below would take
  // the log of zero; both are expected to give 0. That 0 must not enter the autoscale either:
  // 35/15 x 0.99 = 2.31.
  c.TraceLiq(3, 5) = 0.0;  // no V in node 3's liquid
  c.LiqViscosity(3) = 0.0;
  Show("Bulk Dcoef");
  Plot();
  EXPECT_EQ(plotter.CurrentCurve(1)[3], 0.0f);
  EXPECT_EQ(plotter.InitialCurve(1)[3], 0.0f);
  EXPECT_EQ(f.tbInput(1), "2.31");  // node 3 takes no part: 35/15 less 1 %
  Show("Viscosity - Liquid");
  Plot();
  EXPECT_EQ(plotter.CurrentCurve(1)[3], 0.0f);
}

TEST_F(GraphQuantities, UnknownSelectionsFallBackToTheFirstEntries) {
  // Both boxes accept a text that matches no entry. The plot then uses element 1, hence 50 + 1 =
  // 51 for the gas and 1 for the liquid oxide. The unit texts are compared with their exact
  // trailing blanks.
  ASSERT_TRUE(f.comboTraceSelect.Set("Xx"));
  ASSERT_TRUE(f.comboOxideSelect.Set("Qz"));
  Show("Trace - Gas");
  Show("Oxide wt % - Liquid", 2);
  Plot();
  EXPECT_EQ(plotter.UnitText(1), "Cl");
  EXPECT_FLOAT_EQ(plotter.CurrentCurve(1)[2], 51.0f);
  EXPECT_EQ(plotter.UnitText(2), "SiO2  ");
  EXPECT_FLOAT_EQ(plotter.CurrentCurve(2)[2], 1.0f);
}

// --- the multi-curve graphs --------------------------------------------------------

class MultiCurve : public GraphDisplay {
 protected:
  MultiCurve() { Size(6, 10.0); }
  // Slots 1 (olivine) and 3 (plagioclase) booked, slot 2 free; running sums.
  void BookPhases() {
    c.PhaseOrder(1) = 1;
    c.PhaseOrder(3) = 2;
    for (int n = 1; n <= 6; ++n) {
      const double ol = n <= 4 ? 30.0 : 0.0, pl = n <= 4 ? 20.0 : 0.0;
      for (int j = 1; j <= 10; ++j) {
        // PhaseMass holds running sums over the slots, not single masses: 30 in slots 1 and 2,
        // then 30 + 20 = 50 from slot 3 on. A curve drawn at 50 is thus the upper edge of the
        // plagioclase band.
        c.PhaseMass(n, j) = j >= 3 ? ol + pl : ol;
        m.init.InitPhaseMass(n, j) = j >= 3 ? 40.0 + 10.0 : 40.0;
      }
    }
  }
  std::vector<std::string> Texts(int p = 1) const {
    std::vector<std::string> out;
    for (const GraphText& t : P(p).texts) out.push_back(t.text);
    return out;
  }
};

TEST_F(MultiCurve, FixedRangesWithAutoscaleAndManualLimits) {
  struct Case {
    const char* graph;
    bool autoscale;
    const char *lo, *hi, *wantLo, *wantHi;
  };
  // These graphs ignore the data when autoscaled, and also the typed 3 and 4. Equal manual limits
  // are widened by 5 % here, 5 to 5.25, against 3 % in the common drawing.
  const Case cases[] = {
      {"Mass - Phases", true, "3", "4", "0.00", "100.00"},
      {"Mineral Compositions", true, "3", "4", "0.00", "100.00"},
      {"Mass - Gas Components", true, "3", "4", "0.00", "101.00"},
      {"Mass - Phases", false, "5", "5", "5.00", "5.25"},
      {"Mass - Phases", false, "0.05", "60", "5.00E-02", "60.00"},
  };
  for (const Case& k : cases) {
    Show(k.graph);
    f.chkAutoScale(1) = k.autoscale ? kChecked : kUnchecked;
    f.tbInput(1) = k.lo;
    f.tbInput(5) = k.hi;
    Plot();
    EXPECT_EQ(f.tbInput(1), k.wantLo) << k.graph;
    EXPECT_EQ(f.tbInput(5), k.wantHi) << k.graph;
    EXPECT_TRUE(P().drawn);
    EXPECT_EQ(P().frames[0].top, 6.0f);
  }
}

TEST_F(MultiCurve, MassPhasesStacksSlotsWithFixedLabelHeights) {
  BookPhases();
  Show("Mass - Phases");
  f.tbInput(5) = "x";
  Plot();
  // Slot 3 first (drawn from slot 10 down), then slot 1; slot 2 is free.
  const Rgb yellow = kPaneYellow;
  ASSERT_EQ(P().texts.size(), 2u);
  EXPECT_EQ(P().texts[0].text, PhaseAbbrev(m.ws, 2));
  EXPECT_EQ(P().texts[0].colour, yellow);
  // The third slot's label stands out on the white pane: a contrast of at least 3 : 1
  // (relative luminances as for screen text; pure yellow gives 1.07 : 1).
  const auto luminance = [](Rgb c) {
    const auto channel = [](int v) {
      const double s = v / 255.0;
      return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
  };
  // Contrast is (lighter + 0.05) / (darker + 0.05); the white pane has luminance 1, hence 1.05.
  EXPECT_GE(1.05 / (luminance(P().texts[0].colour) + 0.05), 3.0);
  EXPECT_FLOAT_EQ(P().texts[0].y, 5.0f - 0.05f * 3 * 6);
  EXPECT_FLOAT_EQ(P().texts[0].x, 85.0f);
  EXPECT_EQ(P().texts[1].text, PhaseAbbrev(m.ws, 1));
  // Label height goes by slot number, not by the count of labels drawn: slot 1 at 4.7 and slot 3
  // at 4.1 leave the place of the free slot 2 empty.
  EXPECT_FLOAT_EQ(P().texts[1].y, 5.0f - 0.05f * 6);
  // Current segments of slot 3: nodes 1-2 always, into 3 and 4; none into 5 and 6 (no solids).
  std::vector<float> ends;
  for (const GraphLine& l : Lines(yellow)) ends.push_back(l.y2);
  EXPECT_EQ(ends, (std::vector<float>{2, 3, 4}));
  // The initial state (red): all five segments of both slots.
  EXPECT_EQ(Lines(kRed).size(), 10u);
  EXPECT_EQ(Lines(kRed)[0].x2, 50.0f);
}

TEST_F(MultiCurve, MassPhasesUnderSettlingEndsAtThePileTopRescaled) {
  BookPhases();
  Show("Mass - Phases");
  SetOption(m, CrystalOption::BottomAccum, true);
  ASSERT_TRUE(m.fields.MiscForm.optionBottomAccum);
  c.TopNode = 4;
  c.PileTop = 35.0;  // half of node 4 is pile
  c.FLiq(4) = 0.6;
  c.SolidDensity(4) = 30.0;
  c.LiqDensity(4) = 26.0;
  m.run.TopNode0 = 6;  // initial pile top at the column top
  m.run.PileTop0 = 60.0;
  Plot();
  // Pile part: FL = 1 - 0.4 / 0.5 = 0.2; rho = 0.8 x 30 + 0.2 x 26 = 29.2;
  // s = 100 x 0.8 x 30 / 29.2 / 50 = 1.643836; slot 3 ends at 50 s, slot 1 at 30 s.
  const double s = 100.0 * 0.8 * 30.0 / 29.2 / 50.0;
  // The factor s turns the stored sums into wt % of the pile material: solids are 100 x 24 / 29.2
  // = 82.19 of it, so slot 3 ends there, and slot 1 keeps its share of 30/50, or 49.3.
  const auto slot3 = Lines(kPaneYellow);
  ASSERT_EQ(slot3.size(), 3u);
  EXPECT_FLOAT_EQ(slot3[2].x2, static_cast<float>(50.0 * s));
  EXPECT_FLOAT_EQ(slot3[2].y2, 3.5f);
  EXPECT_FLOAT_EQ(Lines(kBlack)[2].x2, static_cast<float>(30.0 * s));
  // Pile top on node 4's lower boundary: the segment ends at x = 0.
  c.PileTop = 30.0;
  Plot();
  EXPECT_EQ(Lines(kPaneYellow)[2].x2, 0.0f);
  // Top node N: no current segment into node N.
  c.TopNode = 6;
  c.PileTop = 55.0;
  // Nodes 5 and 6 get solids so that mass alone would allow segments into both. The one into node
  // 5 appears, and the one into node 6 is missing because node 6 is the top node.
  for (int j = 1; j <= 10; ++j) c.PhaseMass(6, j) = c.PhaseMass(5, j) = 10.0;
  Plot();
  std::vector<float> ends;
  for (const GraphLine& l : Lines(kPaneYellow)) ends.push_back(l.y2);
  EXPECT_EQ(ends, (std::vector<float>{2, 3, 4, 5}));
}

TEST_F(MultiCurve, MineralCompositionsDrawsWherePresentInBothNodesAndPacksLabels) {
  Show("Mineral Compositions");
  for (int n = 1; n <= 6; ++n) {
    c.PhaseComp(n, 2) = n == 3 ? 60.0 : 0.0;  // one node only: nothing drawn
    c.PhaseComp(n, 5) = n >= 2 ? 40.0 + n : 0.0;
    c.PhaseComp(n, 9) = n <= 2 ? 10.0 : 0.0;
  }
  Plot();
  ASSERT_EQ(P().texts.size(), 2u);
  EXPECT_EQ(P().texts[0].text, "% " + m.db.phases.EndMemberAbbrev(5, 1));
  // Labels are packed here, unlike those of the phase slots: phase 2 is never drawn and takes no
  // line, so phase 5 stands first and phase 9 follows 0.05 x 6 = 0.3 lower.
  EXPECT_FLOAT_EQ(P().texts[0].y, 5.0f);
  EXPECT_FLOAT_EQ(P().texts[0].x, 80.0f);
  EXPECT_EQ(P().texts[1].text, "% " + m.db.phases.EndMemberAbbrev(9, 1));
  EXPECT_FLOAT_EQ(P().texts[1].y, 5.0f - 0.3f);
  EXPECT_EQ(Lines(Rgb{0, 128, 128}).size(), 4u);  // phase 5, nodes 2..6
}

TEST_F(MultiCurve, GasComponentsStackAndSkipNodesWithoutGas) {
  Show("Mass - Gas Components");
  ASSERT_EQ(NumEndMembers(m.ws, 29), 3);
  for (int n = 1; n <= 6; ++n) {
    c.MassGas(n) = n == 4 ? 0.0 : 3.0;
    c.GasCompMass(n, 1) = 1.0;
    c.GasCompMass(n, 2) = 0.5;
    c.GasCompMass(n, 3) = 0.25;
  }
  // Node 6 still has gas mass, so its segment is not skipped; with a total of zero it has no
  // position of its own and takes over the x of its start, 1 + 0.5 + 0.25 = 1.75.
  for (int k = 1; k <= 3; ++k) c.GasCompMass(6, k) = 0.0;  // a zero total: vertical segment
  Plot();
  std::vector<std::string> key = Texts();
  ASSERT_EQ(key.size(), 3u);
  EXPECT_EQ(key[0], m.db.phases.EndMemberAbbrev(29, 1) + " (wt. %)");
  EXPECT_EQ(key[1], m.db.phases.EndMemberAbbrev(29, 2));
  const auto red = Lines(kRed);  // species 3: key line, then nodes 2, 3, 5, 6
  ASSERT_EQ(red.size(), 5u);
  EXPECT_EQ(red[0].x1, 5.0f);
  EXPECT_FLOAT_EQ(red[0].y1, 0.85f * 6);
  EXPECT_EQ(red[1].x2, 1.75f);
  EXPECT_EQ(red[3].y2, 5.0f);
  EXPECT_EQ(red[4].x1, 1.75f);
  EXPECT_EQ(red[4].x2, 1.75f);
}

TEST_F(MultiCurve, FarfieldTemperatureOverTheWholeIndexRange) {
  // The farfield input must be set before the arrays are dimensioned again, because the loop below
  // relies on their bounds, which the test reads and does not assume.
  ASSERT_TRUE(m.fields.MiscForm.tbInput(14).Set("1"));
  DimensionArrays(m);
  Show("Temperature - Farfield");
  for (int k = c.Temperature.Lower(); k <= c.Temperature.Upper(); ++k)
    c.Temperature(k) = c.InitialTemperature(k) = 273.15;
  Plot();
  EXPECT_EQ(f.tbInput(1), "0.00");
  EXPECT_EQ(f.tbInput(5), "1.05");
  // The axis runs one column height beyond the column on both sides: from -6 to 12 for 6 nodes.
  EXPECT_EQ(P().frames[0].top, 12.0f);
  EXPECT_EQ(P().frames[0].bottom, -6.0f);
  ASSERT_EQ(P().boxes.size(), 2u);
  EXPECT_EQ(P().boxes[0].colour, kGraphGrey);
  EXPECT_EQ(P().boxes[1].y2, 6.0f);
  ASSERT_EQ(P().texts.size(), 1u);
  EXPECT_EQ(P().texts[0].y, 2 * 6 - 2 * 3.0f);
  // Typed limits outside the allowed range are cut back to it: -50 becomes 0 and 2000 becomes
  // 1400.
  Manual(1, "-50", "2000");
  Plot();
  EXPECT_EQ(f.tbInput(1), "0.00");
  EXPECT_EQ(f.tbInput(5), "1400.00");
  // Skipped farfield: the column temperature through the common drawing.
  f.chkSkipFarfield = kChecked;
  Plot();
  EXPECT_EQ(plotter.UnitText(1), "\u00b0C - (Farfield not active)");
}

}  // namespace
}  // namespace zelvane
