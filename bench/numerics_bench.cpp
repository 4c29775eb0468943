// Speed of the constrained step the Gibbs minimiser takes at every pass:
// 60 variables, 15 liquid-component constraints.
#include <benchmark/benchmark.h>

#include <random>

#include "numerics/least_squares.h"
#include "numerics/quadratic_step.h"
#include "numerics/searches.h"
#include "state/model.h"

namespace zelvane {
namespace {

// Times HSQP and HFTI on made-up problems of given size. StepProblem draws its numbers once from a
// fixed seed, and each benchmark copies the matrices and vectors it needs into working arrays at
// the start of every iteration, so a call gets the same input whatever the one before left in
// those arrays. The copying is part of the measured time.
struct StepProblem {
  StepProblem(int n, int m) : n(n), m(m) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Array2<double> r(Bounds(1, n), Bounds(1, n));
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) r(i, j) = u(rng);
    H0.Resize(Bounds(1, n), Bounds(1, n));  // R'R + I: symmetric positive definite
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= n; ++j) {
        // The diagonal starts at 1, so x'Hx = |Rx|^2 + |x|^2 stays positive for every nonzero x,
        // even if R is singular.
        double s = i == j ? 1.0 : 0.0;
        for (int k = 1; k <= n; ++k) s += r(k, i) * r(k, j);
        H0(i, j) = s;
      }
    // Drawn after R but before C0 and D, so H0 and G0 depend on n alone: sizes (20, 1) and (20,
    // 15) share them.
    G0.Resize(Bounds(1, n));
    for (int i = 1; i <= n; ++i) G0(i) = u(rng);
    C0.Resize(Bounds(1, m), Bounds(1, n));
    for (int i = 1; i <= m; ++i)
      for (int j = 1; j <= n; ++j) C0(i, j) = u(rng);
    D.Resize(Bounds(1, m));
    for (int i = 1; i <= m; ++i) D(i) = u(rng);
  }
  int n, m;
  Array2<double> H0, C0;
  Array1<double> G0, D;
};

void BM_HSQP(benchmark::State& state) {
  NullHost host;
  Model model(host);
  model.flags.TrapErrors = true;
  model.program.MachEps = MachinePrecision();
  const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
  StepProblem p(n, m);
  Array2<double> H, C;
  // These work arrays get their bounds once, outside the timed loop.
  Array1<double> G, Up(Bounds(1, n)), HWork(Bounds(1, n)), GWork(Bounds(1, n)), RNorm(Bounds(1, 1)),
      X(Bounds(1, n));
  Array1<int> IP(Bounds(1, n));
  int KRank = 0;
  for (auto _ : state) {
    H = p.H0;
    G = p.G0;
    C = p.C0;
    HSQP(model.ws, H, G, C, p.D, m, n, model.program.MachEps, Up, HWork, GWork, IP, RNorm, X, KRank);
    benchmark::DoNotOptimize(X.Data());
  }
}
BENCHMARK(BM_HSQP)->Args({20, 15})->Args({60, 15});

void BM_HFTI(benchmark::State& state) {
  NullHost host;
  Model model(host);
  model.flags.TrapErrors = true;
  const int n = static_cast<int>(state.range(0));
  StepProblem p(n, 1);
  Array2<double> A;
  Array1<double> B, H(Bounds(1, n)), G(Bounds(1, n)), RNorm(Bounds(1, 1));
  Array1<int> IP(Bounds(1, n));
  int KRank = 0;
  for (auto _ : state) {
    A = p.H0;
    B = p.G0;
    HFTI(model.ws, A, n, n, B, 1e-12, KRank, RNorm, H, G, IP);
    benchmark::DoNotOptimize(B.Data());
  }
}
BENCHMARK(BM_HFTI)->Arg(15)->Arg(45);

}  // namespace
}  // namespace zelvane
