// The minimiser's basalt under the activity models whose composition fits
// meet the edges of their composition space: the non-simple spinel at 1 kbar
// and the eight-component pyroxene (PyxModel 3) at 5 kbar. Phases 8, 9, 12,
// 13, 17 and 38 are excluded, as in the minimiser's tests.
//
// Rows, each with the counters passes (per minimisation), failed and left_out
// (converged results that leave out a phase supersaturated below -20 J/mol):
//  - BM_SpinelCold/T: cold starts at 1325, 1300, 1275 and 1250 K;
//  - BM_SpinelWarm: a warm start 10 K below a converged 1400 K;
//  - BM_SpinelPath: the warm path 1500 -> 1250 K in 10 K steps (cold again
//    after a failure), with the share of converged points and the
//    temperature at which spinel first belongs to the assemblage (T7);
//  - BM_Pyx3Cold, BM_Pyx3Warm: 1540 K cold, and warm from 1545 K;
//  - BM_Pyx3Path: from 1630 K (above the liquidus) down 200 K in 5 K steps,
//    with the temperatures at which the low-Ca (T4) and high-Ca (T5)
//    pyroxene first belong to the assemblage (0: never);
//  - BM_SimpleModelsHash: both paths with the simple pyroxene and spinel
//    models, labelled with a hash of every result double (solution vector,
//    temperature, flags, saturation state of every phase): a change that
//    should leave the simple models alone must leave the label as it was;
//  - BM_NonSimpleSpinelHash: the same for the path of BM_SpinelPath.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "basalt_node.h"

namespace zelvane {
namespace {

using bench::Hash;
using bench::HashResult;
using Node = bench::BasaltNode;

constexpr double kSpinelP = 1000.0, kPyxP = 5000.0;  // bar

void BM_SpinelCold(benchmark::State& state) {
  Node node(1, kSpinelP, false);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(static_cast<double>(state.range(0)));
  }
  bench::ReportRuns(state, node);
}

void BM_SpinelWarm(benchmark::State& state) {
  Node node(1, kSpinelP, false);
  bench::WarmBelow(state, node, 1400.0, 10.0);
}

void BM_Pyx3Cold(benchmark::State& state) {
  Node node(3, kPyxP);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(1540.0);
  }
  bench::ReportRuns(state, node);
}

void BM_Pyx3Warm(benchmark::State& state) {
  Node node(3, kPyxP);
  bench::WarmBelow(state, node, 1545.0, 5.0);
}

// A path, timed per point; rebuilt for every iteration.
template <class Make>
void PathRow(benchmark::State& state, Make make, double from, double step, int points) {
  long passes = 0, runs = 0, failures = 0, leftOut = 0;
  double entered[8] = {};
  for (auto _ : state) {
    Node node = make();
    node.Path(from, step, points, [] {});
    passes += node.passes;
    runs += node.runs;
    failures += node.failures;
    leftOut += node.leftOut;
    std::memcpy(entered, node.entered, sizeof entered);
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["passes"] = runs ? static_cast<double>(passes) / static_cast<double>(runs) : 0;
  state.counters["failed"] = static_cast<double>(failures) / iterations;
  state.counters["left_out"] = static_cast<double>(leftOut) / iterations;
  state.counters["converged_pct"] = 100.0 * (1.0 - static_cast<double>(failures) / (iterations * points));
  state.counters["T4"] = entered[4];
  state.counters["T5"] = entered[5];
  state.counters["T7"] = entered[7];
  state.counters["s_per_point"] = benchmark::Counter(
      static_cast<double>(points) * iterations, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SpinelPath(benchmark::State& state) {
  PathRow(
      state, [] { return Node(1, kSpinelP, false); }, 1500.0, 10.0, 26);
}

void BM_Pyx3Path(benchmark::State& state) {
  PathRow(
      state, [] { return Node(3, kPyxP); }, 1630.0, 5.0, 41);
}

void BM_SimpleModelsHash(benchmark::State& state) {
  std::string label;
  for (auto _ : state) {
    Node spinel(1, kSpinelP), pyroxene(1, kPyxP);
    Hash hs, hp;
    spinel.Path(1500.0, 10.0, 26, [&] { HashResult(hs, spinel); });
    pyroxene.Path(1630.0, 5.0, 41, [&] { HashResult(hp, pyroxene); });
    char text[80];
    std::snprintf(text, sizeof text, "1kbar:%016llx 5kbar:%016llx", static_cast<unsigned long long>(hs.h),
                  static_cast<unsigned long long>(hp.h));
    label = text;
  }
  state.SetLabel(label);
}

void BM_NonSimpleSpinelHash(benchmark::State& state) {
  std::string label;
  for (auto _ : state) {
    Node node(1, kSpinelP, false);
    Hash h;
    node.Path(1500.0, 10.0, 26, [&] { HashResult(h, node); });
    char text[40];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h.h));
    label = text;
  }
  state.SetLabel(label);
}

BENCHMARK(BM_SpinelCold)
    ->Arg(1325)
    ->Arg(1300)
    ->Arg(1275)
    ->Arg(1250)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinelWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpinelPath)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Cold)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Warm)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pyx3Path)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimpleModelsHash)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NonSimpleSpinelHash)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
