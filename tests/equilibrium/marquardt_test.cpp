#include "equilibrium/marquardt.h"

#include <cmath>

#include "equilibrium_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

class MarquardtTest : public EquilibriumTest {
 protected:
  // Bounds rows (lower, upper, code).
  static Array2<double> BoundsOf(std::initializer_list<std::initializer_list<double>> rows) {
    Array2<double> b(Bounds(1, static_cast<int>(rows.size())), Bounds(1, 3));
    int i = 1;
    for (const auto& r : rows) {
      int j = 1;
      for (double v : r) b(i, j++) = v;
      ++i;
    }
    return b;
  }
};

// An ideal ternary (garnet with its simple model): every end-member at the
// same affinity means X_k = exp(-Mu_k/RT) / sum and A = -RT ln(sum).
TEST_F(MarquardtTest, IdealSolutionReachesTheClosedForm) {
  const double T = 1500.0, RT = kR * T;
  Array1<double> Mu = Vec({1000.0, -2000.0, 500.0});
  double sum = 0.0;
  for (int k = 1; k <= 3; ++k) sum += std::exp(-Mu(k) / RT);
  const double A = -RT * std::log(sum);

  Array1<double> X = Vec({0.3, 0.3, 1e6});
  Array2<double> B = BoundsOf({{1e-16, 1, 1}, {1e-16, 1, 1}, {-1e125, 1e125, 1}});
  int Count = -1;
  double SumSq = -1;
  Marquardt(ws, X, B, 3, 3, Count, SumSq, 11, Mu, T, 1000.0);

  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(Count, 0);
  EXPECT_NEAR(X(1), std::exp(-Mu(1) / RT) / sum, 1e-7);
  EXPECT_NEAR(X(2), std::exp(-Mu(2) / RT) / sum, 1e-7);
  EXPECT_NEAR(X(3), A, 1e-3);
}

}  // namespace
}  // namespace zelvane
