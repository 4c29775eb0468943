// Speed of the redraw that follows every step of a run: the four display
// lists of the main window's panes for a column of 300 nodes, with the
// start-up graphs (Mass - Phases, Mass - Gas, Trace - Gas, Oxide wt % -
// Bulk) and with four common graphs under autoscale.
#include <benchmark/benchmark.h>

#include "database/database.h"
#include "driver/graph_display.h"
#include "state/field_rules.h"
#include "state/model.h"

namespace zelvane {
namespace {

struct Column {
  Column() : model(host) {
    LoadDatabase(model);
    model.col.NumNodes = 300;
    model.col.NodeSpacing = 10.0;
    DimensionArrays(model);
    ColumnState& c = model.col;
    for (int j = 1; j <= 5; ++j) c.PhaseOrder(j) = j;
    for (int n = 1; n <= 300; ++n) {
      c.Temperature(n) = 1400.0 - n;
      c.FLiq(n) = n < 150 ? 0.3 : 0.95;
      for (int j = 1; j <= 10; ++j)
        c.PhaseMass(n, j) = model.init.InitPhaseMass(n, j) = 10.0 * std::min(j, 5);
      c.MassGas(n) = 0.01 * n;
      for (int k = 1; k <= 3; ++k) c.GasCompMass(n, k) = 0.003 * n;
      for (int e = 1; e <= 40; ++e) c.TraceGas(n, e) = n + e;
      for (int o = 1; o <= 15; ++o) c.BulkOxide(n, o) = c.InputBulkOxide(n, o) = o + 0.01 * n;
      c.LiqDensity(n) = 27.0;
      c.SolidDensity(n) = 32.0;
    }
  }
  Host host;
  Model model;
};

void BM_FourPanesStartUpGraphs(benchmark::State& state) {
  Column col;
  GraphPlotter plotter;
  for (auto _ : state) {
    plotter.PlotResults(col.model);
    benchmark::DoNotOptimize(plotter.Pane(1).lines.data());
  }
}
BENCHMARK(BM_FourPanesStartUpGraphs);

void BM_FourPanesCommonGraphs(benchmark::State& state) {
  Column col;
  auto& f = col.model.fields.MainForm;
  const char* names[] = {"Temperature", "Liquid Fraction", "Density - Bulk", "Mg# - Bulk"};
  for (int i = 1; i <= 4; ++i) f.GraphSelect(i).Set(names[i - 1]);
  GraphPlotter plotter;
  for (auto _ : state) {
    plotter.PlotResults(col.model);
    benchmark::DoNotOptimize(plotter.Pane(1).lines.data());
  }
}
BENCHMARK(BM_FourPanesCommonGraphs);

}  // namespace
}  // namespace zelvane
