// Speed of one equilibration pass over a column of 50 nodes of basalt
// (1523 K at the bottom, 1 K cooler per node up, 1 kbar at the top), each
// node warm-started from its last result after its entropy dropped by that
// of 5 K of cooling. Compare with 50 times the warm start at fixed entropy
// of the minimiser's benchmark.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "database/database.h"
#include "driver/equilibrate.h"
#include "driver/initial_state.h"
#include "files/text_forms.h"
#include "state/field_rules.h"
#include "state/model.h"

namespace zelvane {
namespace {

constexpr int kNodes = 50;

// Counts the rejections the pass reports.
class CountingHost : public Host {
 public:
  void AppendEventLog(const std::string& text) override {
    if (text.find("Itr: ") != std::string::npos || text.find("Irt: ") != std::string::npos) ++rejections;
  }
  long rejections = 0;
};

struct Column {
  Column() : model(host) {
    Model& m = model;
    m.flags.TrapErrors = true;
    m.settings.thermo.PyxModel = 1;
    LoadDatabase(m);
    for (int p : {8, 9, 12, 13, 17, 38}) m.settings.thermo.Excluded(p) = true;
    folder = std::filesystem::temp_directory_path() / "zv_equilibrate_bench";
    std::filesystem::create_directories(folder);
    m.program.AppPath = folder.string();
    m.settings.boundary.PressureTop = 1000.0;
    const double wt[] = {49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0};
    auto T = [](int n) { return 1524.0 - n; };
    m.fields.MiscForm.tbInput(14).Set("0");
    m.fields.MiscForm.tbInput(15).Set(GeneralText(T(kNodes) - kKelvin));
    m.fields.MiscForm.tbInput(16).Set(GeneralText(T(1) - kKelvin));
    m.fields.MiscForm.tbInput(8).Set("50");
    m.col.NumNodes = kNodes;
    DimensionArrays(m);
    m.col.NodeSpacing = 10.0;
    m.col.ColumnLength = 10.0 * kNodes;
    for (int n = 1; n <= kNodes; ++n) {
      m.col.InitialTemperature(n) = T(n);
      for (int k = 1; k <= kNumOxides; ++k) m.col.InputBulkOxide(n, k) = wt[k - 1];
      for (int e = 1; e <= kNumTrace; ++e) m.col.TraceBulkInit(n, e) = 1.0;
    }
    FindInitial(m);
    ok = !m.flags.ErrorFlag && !m.flags.AbortRun && host.rejections == 0;
    m.run.BottomNode = 1;
    for (int n = 1; n <= kNodes; ++n) {
      const double t = m.col.Temperature(n);
      m.col.STotal(n) -= m.col.CpBulk(n) * std::log(t / (t - 5.0));
    }
    col = m.col;
    nodes = m.nodes;
  }
  ~Column() { std::filesystem::remove_all(folder); }

  void Restore() {
    model.col = col;
    model.nodes = nodes;
    model.run.BottomNode = 1;
  }

  CountingHost host;
  Model model;
  std::filesystem::path folder;
  ColumnState col;
  NodeAssemblage nodes;
  bool ok = false;
};

void BM_EquilibrationPass50Nodes(benchmark::State& state) {
  Column column;
  if (!column.ok) {
    state.SkipWithError("the initial state failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    column.Restore();
    state.ResumeTiming();
    Equilibrate(column.model);
  }
  state.counters["nodes"] = kNodes;
  state.counters["rejected"] =
      static_cast<double>(column.host.rejections) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EquilibrationPass50Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
