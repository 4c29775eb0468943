// The minimiser's basalt under each pyroxene model (PyxModel 1 simple, 2
// quadrilateral, 3 eight components): a cold start at 1473.15 K and 5 kbar,
// a warm start 5 K lower, and a cooling path of 20 points in 5 K steps, each
// point starting warm from the one before (cold again after a failure).
//
// Counters: passes per minimisation, failed minimisations, converged ones
// that leave out a phase supersaturated below -20 J/mol (left_out), and on
// the path the temperatures at which the low-Ca (T4) and high-Ca pyroxene
// (T5) first belong to the assemblage (0: never).
//
// BM_ResultHash runs the first 8 points of the paths of all three models
// with the second liquid excluded and allowed, and labels the row with a hash of every result
// double (solution vector, temperature, flags, saturation state of every
// phase): a change of the code that should not change results must leave
// the label as it was.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "basalt_node.h"

namespace zelvane {
namespace {

using bench::Hash;
using bench::HashResult;

constexpr double kT = 1473.15;  // K
constexpr double kP = 5000.0;   // bar
constexpr int kPathPoints = 20;
constexpr int kHashPoints = 8;     // the hash's paths are shorter: the quadrilateral model is slow
constexpr double kPathStep = 5.0;  // K

struct Node : bench::BasaltNode {
  Node(int pyxModel, bool liquid2) : BasaltNode(pyxModel, kP, true, liquid2) {}
  template <class F>
  void Path(F each, int points = kPathPoints) {
    BasaltNode::Path(kT, kPathStep, points, each);
  }
};

void BM_Cold(benchmark::State& state) {
  Node node(static_cast<int>(state.range(0)), false);
  for (auto _ : state) {
    node.ColdStart();
    node.Run(kT);
  }
  bench::ReportRuns(state, node);
}

void BM_Warm5KLower(benchmark::State& state) {
  Node node(static_cast<int>(state.range(0)), false);
  bench::WarmBelow(state, node, kT, kPathStep);
}

// Time per point of the path.
void BM_PathPerPoint(benchmark::State& state) {
  const int pyx = static_cast<int>(state.range(0));
  double T4 = 0.0, T5 = 0.0;
  long passes = 0, runs = 0, failures = 0, leftOut = 0;
  for (auto _ : state) {
    Node node(pyx, false);
    node.Path([] {});
    T4 = node.entered[4];
    T5 = node.entered[5];
    passes += node.passes;
    runs += node.runs;
    failures += node.failures;
    leftOut += node.leftOut;
  }
  state.counters["passes"] = runs ? static_cast<double>(passes) / static_cast<double>(runs) : 0;
  state.counters["failed"] = static_cast<double>(failures) / static_cast<double>(state.iterations());
  state.counters["left_out"] = static_cast<double>(leftOut) / static_cast<double>(state.iterations());
  state.counters["T4"] = T4;
  state.counters["T5"] = T5;
  state.counters["s_per_point"] =
      benchmark::Counter(static_cast<double>(kPathPoints) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ResultHash(benchmark::State& state) {
  std::string label;
  for (auto _ : state) {
    label.clear();
    for (int pyx = 1; pyx <= 3; ++pyx) {
      for (bool liquid2 : {false, true}) {
        Node node(pyx, liquid2);
        Hash h;
        node.Path([&] { HashResult(h, node); }, kHashPoints);
        char text[48];
        std::snprintf(text, sizeof text, "%s%d%s:%016llx", label.empty() ? "" : " ", pyx, liquid2 ? "L" : "",
                      static_cast<unsigned long long>(h.h));
        label += text;
      }
    }
  }
  state.SetLabel(label);
}

BENCHMARK(BM_Cold)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warm5KLower)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PathPerPoint)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResultHash)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zelvane
