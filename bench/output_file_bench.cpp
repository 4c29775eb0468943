// Reloading a saved iteration from a long run: the last block of a 1 GB
// output file of 300-node blocks (about 760 of them), and the cut-back that
// keeps every block. Counters: the file size, the block number, and the
// rise of the peak resident memory during the call (peak_MB). The file is
// built once in a temporary folder and removed when the program ends.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "database/database.h"
#include "files/output_file.h"
#include "state/field_rules.h"
#include "state/model.h"
#include "support/peak_memory.h"

namespace zelvane {
namespace {

namespace fs = std::filesystem;
using testing::PeakMemory;
using testing::ResetPeakMemory;

constexpr int kNodes = 300;
constexpr std::uintmax_t kFileBytes = std::uintmax_t{1} << 30;

// Counts what the reader shows, so that a benchmark of a failing read is refused.
class CountingHost : public Host {
 public:
  void ShowMessage(const std::string&, MessageIcon) override { ++messages; }
  long messages = 0;
};

// A column of 300 nodes with values of every length the block's text forms
// write, and a farfield of one column length.
void FillColumn(Model& m, int iteration) {
  ColumnState& c = m.col;
  c.NumNodes = kNodes;
  m.fields.MiscForm.tbInput(14).Set("1");
  DimensionArrays(m);
  m.run.Iteration = iteration;
  m.run.TotalTime = 86400.0 * iteration;
  c.NodeSpacing = 10.0;
  c.ColumnLength = 10.0 * kNodes;
  m.settings.boundary.PressureTop = 1000.0;
  for (int n = 1; n <= kNodes; ++n) {
    const double f = 1.0 + 1e-3 * n + 1e-6 * iteration;
    m.nodes.PhaseCount(n) = 3;
    m.nodes.PhaseList(n, 1) = 1;
    m.nodes.PhaseList(n, 2) = 2;
    m.nodes.PhaseList(n, 3) = 5;
    for (int j = 1; j <= kSolutionSize; ++j) m.nodes.Xstable(n, j) = 0.0123456789 * j * f;
    for (int k = 1; k <= kNumOxides; ++k) {
      c.BulkOxide(n, k) = c.LiqOxide(n, k) = c.SolidOxide(n, k) = 6.6 * f;
    }
    for (int s = 1; s <= kNumSlots; ++s) c.PhaseMass(n, s) = 3.0 * s * f;
    for (int j = 1; j <= kNumCompIndex; ++j) c.PhaseComp(n, j) = 0.5 * f;
    for (int e = 1; e <= kNumTrace; ++e) {
      c.TraceLiq(n, e) = 12.345678901 * e * f;
      c.TraceSolid(n, e) = 1.2345678901 * e * f;
      c.TraceBulk(n, e) = 3.456789012 * e * f;
    }
    c.LiqViscosity(n) = 120.0 * f;
    c.LiqDensity(n) = 27.0 * f;
    c.SolidDensity(n) = 31.0 * f;
    c.Temperature(n) = 1450.0 * f;
    c.Pressure(n) = 1000.0 + n;
    c.FLiq(n) = 0.4 / f;
    c.STotal(n) = c.SLiq(n) = c.SSolid(n) = 2.5 * f;
    c.CpBulk(n) = 1.5 * f;
    c.RhoGas(n) = 1.0;
    c.MassSolid(n) = 60.0 / f;
    c.MassLiq(n) = 100.0 - c.MassSolid(n);
    c.LogFO2(n) = -8.5 * f;
    c.GridPoint(n) = 10.0 * n;
    c.VSolid(n) = -1e-8 * f;
    c.VLiquid(n) = 2e-7 * f;
  }
  c.TopNode = kNodes;
  c.PileTop = 10.0 * kNodes;
  m.run.BottomNode = 1;
}

// The 1 GB file, built on first use and removed at the end of the program.
struct LongRun {
  LongRun() : folder(fs::temp_directory_path() / ("zelvane-output-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(folder);
    fs::create_directories(folder);
    CountingHost host;
    Model m(host);
    m.flags.TrapErrors = true;
    LoadDatabase(m);
    FillColumn(m, 0);
    WriteOutput(m, folder, OutputStart::NewFile);
    FillColumn(m, 1);
    const std::string block = IterationBlockText(m);
    const std::string body = block.substr(block.find("\r\n") + 2);
    std::uintmax_t bytes = fs::file_size(folder / kOutputFileName);
    {
      std::ofstream out(folder / kOutputFileName, std::ios::binary | std::ios::app);
      for (last = 1; bytes < kFileBytes; ++last) {
        const std::string heading = "Iteration: " + std::to_string(last) + "\r\n";
        out << heading << body;
        bytes += heading.size() + body.size();
      }
    }
    FillColumn(m, last);
    WriteOutput(m, folder, OutputStart::Append);
    ok = !m.flags.ErrorFlag && host.messages == 0;
    size = fs::file_size(folder / kOutputFileName);
  }
  ~LongRun() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  int last = 0;
  std::uintmax_t size = 0;
  bool ok = false;
};

LongRun& File() {
  static LongRun run;
  return run;
}

void SetCounters(benchmark::State& state, const LongRun& run, long peak) {
  state.counters["file_MB"] = static_cast<double>(run.size) / (1 << 20);
  state.counters["block"] = run.last;
  state.counters["peak_MB"] = static_cast<double>(peak) / (1 << 20);
}

void BM_ReloadLastBlockOf1GBFile(benchmark::State& state) {
  LongRun& run = File();
  if (!run.ok) {
    state.SkipWithError("the output file could not be built");
    return;
  }
  CountingHost host;
  Model m(host);
  m.flags.TrapErrors = true;
  LoadDatabase(m);
  FillColumn(m, 0);
  const FarfieldFields farfield = MiscFarfield(m.fields);
  long peak = 0;
  for (auto _ : state) {
    const bool measured = ResetPeakMemory();
    const long before = measured ? PeakMemory().value_or(0) : 0;
    std::int32_t mode = 0, requested = run.last;
    double T = 0.0, P = 0.0;
    ReadOutputIteration(m, run.folder, farfield, mode, T, P, requested);
    if (measured) peak = std::max(peak, PeakMemory().value_or(0) - before);
    if (m.flags.ErrorFlag || m.run.Iteration != run.last) {
      state.SkipWithError("the block was not loaded");
      return;
    }
  }
  SetCounters(state, run, peak);
}
BENCHMARK(BM_ReloadLastBlockOf1GBFile)->Unit(benchmark::kMillisecond);

// The cut-back after the last block keeps every block: the whole file is
// copied through "temp.txt".
void BM_CutBack1GBFileKeepingEveryBlock(benchmark::State& state) {
  LongRun& run = File();
  if (!run.ok) {
    state.SkipWithError("the output file could not be built");
    return;
  }
  long peak = 0;
  for (auto _ : state) {
    const bool measured = ResetPeakMemory();
    const long before = measured ? PeakMemory().value_or(0) : 0;
    CutBackOutputFile(run.folder, run.last);
    if (measured) peak = std::max(peak, PeakMemory().value_or(0) - before);
  }
  if (fs::file_size(run.folder / kOutputFileName) != run.size) state.SkipWithError("the file changed");
  SetCounters(state, run, peak);
}
BENCHMARK(BM_CutBack1GBFileKeepingEveryBlock)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace zelvane
