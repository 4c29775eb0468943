// The main window's graphs in a real X server: a 20-node column written as
// a setup file and an output file (iteration 0 and iteration 25) by the
// program's own writers, the program started on that folder, iteration 25
// loaded, and the main window with its four start-up graphs saved as a PNG.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <filesystem>

#include "database/database.h"
#include "files/output_file.h"
#include "files/setup_file.h"
#include "recording_prompts.h"
#include "state/field_rules.h"
#include "support/test_model.h"
#include "ui/mainwindow/program.h"
#include "xvfb/xvfb_main.h"

namespace zelvane::ui {
namespace {

// Checks a round trip: FillColumn builds two states of a column, the writers put them on disk, and
// a separate Program reads them back and draws them. The picture is an extra for the eye; the
// checks read the plotter's panes. g_png is handed to RunWindowTests by main, and when it is empty
// no picture is saved.
std::string g_png;

// A cumulate pile of `pile` nodes under magma; `t` shifts the state in time.
void FillColumn(Model& m, int pile, double t) {
  ColumnState& c = m.col;
  const int N = c.NumNodes;
  c.PhaseOrder(1) = 1;  // olivine
  c.PhaseOrder(2) = 2;  // plagioclase
  c.PhaseOrder(3) = 5;  // high-Ca pyroxene
  c.PhaseOrder(4) = 7;  // spinel
  for (int n = 1; n <= N; ++n) {
    const bool inPile = n <= pile;
    const double z = static_cast<double>(n) / N;
    c.Temperature(n) = 273.15 + 1180.0 - 60.0 * z - 25.0 * t * z;
    c.Pressure(n) = 1000.0 + (N - n) * 0.26;
    // Nodes in the pile are mostly crystals (node 8: 0.41 liquid), those above almost pure magma.
    c.FLiq(n) = inPile ? 0.25 + 0.02 * n : 0.97;
    const double solids = 100.0 * (1.0 - c.FLiq(n));
    const double share[4] = {0.45 - 0.01 * n * t, 0.30 + 0.005 * n, 0.2, 0.05};
    double sum = 0.0;
    // Phase masses are stored as running sums. Node 8 at t = 0 has 59 of solids, so slot 1 holds
    // 26.55 and slot 2 holds 26.55 + 20.06 = 46.61; slots 5 to 10 repeat the sum of slot 4.
    for (int j = 1; j <= 10; ++j) {
      if (j <= 4) sum += solids * share[j - 1];
      c.PhaseMass(n, j) = sum;
    }
    c.MassSolid(n) = solids;
    c.MassLiq(n) = 100.0 - solids;
    c.MassGas(n) = 0.2 + 0.6 * z * (1.0 + t);
    // The shares 0.7, 0.25 and 0.05 add up to 1, so the species match the gas mass.
    c.GasCompMass(n, 1) = 0.7 * c.MassGas(n);
    c.GasCompMass(n, 2) = 0.25 * c.MassGas(n);
    c.GasCompMass(n, 3) = 0.05 * c.MassGas(n);
    for (int o = 1; o <= 15; ++o) {
      c.LiqOxide(n, o) = c.SolidOxide(n, o) = c.BulkOxide(n, o) = 1.0;
    }
    c.BulkOxide(n, 8) = inPile ? 22.0 - 3.0 * t * z : 8.0 + 2.0 * t * z;
    c.LiqOxide(n, 8) = 8.0;
    c.SolidOxide(n, 8) = 25.0;
    c.BulkOxide(n, 6) = c.LiqOxide(n, 6) = c.SolidOxide(n, 6) = 9.0;
    // Must follow the assignments to oxides 6 and 8, since it takes the remainder: the liquid has
    // 12 + 9 + 8 = 29 in the others and so 71 of SiO2.
    for (Array2<double>* ox : {&c.BulkOxide, &c.LiqOxide, &c.SolidOxide}) {
      double rest = 0.0;  // SiO2 makes up the 100 wt%
      for (int o = 2; o <= 15; ++o) rest += (*ox)(n, o);
      (*ox)(n, 1) = 100.0 - rest;
    }
    for (int e = 1; e <= 40; ++e) {
      c.TraceGas(n, e) = 50.0 + 400.0 * z * z * (1.0 + t);
      c.TraceLiq(n, e) = 10.0;
      c.TraceSolid(n, e) = 1.0;
      c.TraceBulk(n, e) = 5.0;
    }
    c.LiqDensity(n) = 27.0;
    c.SolidDensity(n) = 32.0;
    c.RhoGas(n) = 0.5;
    c.LiqViscosity(n) = 100.0;
    c.LogFO2(n) = -8.0;
    c.SLiq(n) = 1.8;
    c.SSolid(n) = 1.5;
    c.STotal(n) = 1.6;
    c.GridPoint(n) = n * c.NodeSpacing;
  }
  c.TopNode = pile;
  c.PileTop = pile * c.NodeSpacing;
  // Zero means not yet set: the first call fixes the initial top (node 8, height 80), and the
  // second, with a pile of 11, leaves it alone.
  m.run.TopNode0 = m.run.TopNode0 == 0 ? pile : m.run.TopNode0;
  m.run.PileTop0 = m.run.PileTop0 == 0 ? c.PileTop : m.run.PileTop0;
  m.run.InitTop = m.run.PileTop0;
  m.run.BottomNode = 1;
}

TEST(GraphsUnderXvfb, TwentyNodeColumnFromASetupFileAndAnOutputFile) {
  // The process id keeps simultaneous runs apart.
  const auto folder =
      std::filesystem::temp_directory_path() / ("zelvane-graphs-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  {
    // This model is gone before the program starts, so all the program knows of the column comes
    // from the two files.
    zelvane::testing::TestModel tm;
    Model& m = tm.model;
    LoadDatabase(m);
    m.col.NumNodes = 20;
    m.col.NodeSpacing = 10.0;
    // Sizes the arrays from NumNodes, so the count is set before it and the filling comes after.
    DimensionArrays(m);
    SetOption(m, RunConstraintOption::Compact, true);
    FillColumn(m, 8, 0.0);
    // The set-up inputs are taken from the state at t = 0, before the second FillColumn overwrites
    // the bulk.
    for (int n = 1; n <= 20; ++n)
      for (int o = 1; o <= 15; ++o) m.col.InputBulkOxide(n, o) = m.col.BulkOxide(n, o);
    m.col.InitialTemperature = m.col.Temperature;
    WriteSetupFile(m, folder);
    m.run.Iteration = 0;
    WriteOutput(m, folder, OutputStart::NewFile);
    ASSERT_FALSE(m.flags.ErrorFlag);
    FillColumn(m, 11, 1.0);
    m.run.Iteration = 25;
    WriteOutput(m, folder, OutputStart::Append);
    ASSERT_FALSE(m.flags.ErrorFlag);
  }

  // Declared before the program, which keeps a pointer to it, and so destroyed after it.
  testing::RecordingPrompts prompts;
  Program program(folder, &prompts);
  ASSERT_TRUE(program.Start());
  EXPECT_TRUE(prompts.boxes.empty());
  QTest::mouseClick(program.databaseWindow()->OkButton(), Qt::LeftButton);
  MainWindow& main = program.mainWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  Model& m = program.model();
  ASSERT_EQ(m.col.NumNodes, 20);

  std::int32_t last = -1, requested = 25;
  double T = 0.0, P = 0.0;
  ReadOutputIteration(m, folder, MiscFarfield(m.fields), last, T, P, requested);
  ASSERT_FALSE(m.flags.ErrorFlag);
  // The stored blocks differ here, 8 at iteration 0 and 11 at iteration 25, so this proves which
  // one was loaded.
  EXPECT_EQ(m.col.TopNode, 11);
  // The iteration was read straight into the model, past the window's own commands, so the graphs
  // must be told to redraw.
  main.RedrawGraphs();

  const char* startup[] = {"Mass - Phases", "Mass - Gas", "Trace - Gas", "Oxide wt % - Bulk"};
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(main.Graphs()->GraphSelect(i)->currentText().toStdString(), startup[i - 1]);
    const PaneDisplay& d = main.Graphs()->Plotter().Pane(i);
    EXPECT_TRUE(d.drawn) << i;
    bool red = false;
    // Red marks the initial profile; one such line among the pane's lines is enough.
    for (const GraphLine& l : d.lines) red = red || l.colour == kRed;
    EXPECT_TRUE(red) << "pane " << i << " has its initial profile";
  }
  EXPECT_EQ(main.Graphs()->Plotter().Pane(1).texts.size(), 4u);  // four phase labels

  main.resize(1400, 950);
  // Lets the event loop handle the resize and repaint before the window is grabbed.
  QTest::qWait(300);
  if (!g_png.empty()) {
    EXPECT_TRUE(main.grab().save(QString::fromStdString(g_png)));
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zelvane::ui

int main(int argc, char** argv) {
  return zelvane::ui::testing::RunWindowTests(argc, argv, zelvane::ui::g_png);
}
