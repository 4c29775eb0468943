#include "numerics/variable_metric.h"

#include <cmath>
#include <limits>

#include "numerics_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

class VarMetTest : public NumericsTest {
 protected:
  // Registers f(x) = sum w_i (x_i - c_i)^2 as the unmixing objective and
  // counts value-only and gradient calls.
  void ShiftedQuadratic(Array1<double> c, Array1<double> w) {
    ws.objectives.minGrad = [this, c, w](Workspace&, int, double, double, int N, Array1<double>& X, double& F,
                                         Array1<double>& Grad, Array1<double>&, bool FirstCall,
                                         bool& Failed) {
      Failed = false;
      F = 0.0;
      for (int i = 1; i <= N; ++i) F += w(i) * (X(i) - c(i)) * (X(i) - c(i));
      if (FirstCall) {
        ++valueCalls;
        return;
      }
      ++gradientCalls;
      for (int i = 1; i <= N; ++i) Grad(i) = 2.0 * w(i) * (X(i) - c(i));
    };
  }

  long valueCalls = 0;
  long gradientCalls = 0;
  Array1<double> data = Array1<double>(Bounds(0, 29));
};

TEST_F(VarMetTest, MinimisesAShiftedQuadraticToTheTolerance) {
  ShiftedQuadratic(Vec({0.3, -0.7, 0.55}), Vec({1, 5, 0.5}));
  Array1<double> X = Vec({0, 0, 0});
  double F = 0.0, Tol = 0.0;
  bool Failed = true;
  VarMet(ws, 1, 1400.0, 1000.0, 3, X, F, data, Tol, Failed);
  EXPECT_FALSE(Failed);
  EXPECT_EQ(Tol, 0.000001);  // written back
  // It ends when a steepest-descent step of 0.01 moves no coordinate by Tol:
  // every gradient component is below 100 Tol there.
  const double c[] = {0.3, -0.7, 0.55}, w[] = {1, 5, 0.5};
  for (int i = 1; i <= 3; ++i) EXPECT_LT(std::abs(2.0 * w[i - 1] * (X(i) - c[i - 1])), 100.0 * Tol) << i;
  EXPECT_GT(gradientCalls, 1);
  EXPECT_EQ(Log(), "");
}

// A Rosenbrock-type valley through the ordering objective of phases 6 and 12,
// which gives its gradient at every call.
TEST_F(VarMetTest, FollowsACurvedValleyToItsMinimum) {
  long calls = 0;
  ws.objectives.rhombOrder = [&calls](Workspace&, Array1<double>& x, double& F, Array1<double>& Grad,
                                      Array1<double>& Param, bool& Failed) {
    ++calls;
    const double a = Param(1), b = Param(2);
    F = (a - x(1)) * (a - x(1)) + b * (x(2) - x(1) * x(1)) * (x(2) - x(1) * x(1));
    Grad(1) = -2.0 * (a - x(1)) - 4.0 * b * x(1) * (x(2) - x(1) * x(1));
    Grad(2) = 2.0 * b * (x(2) - x(1) * x(1));
    Failed = false;
  };
  data(1) = 1.0;
  data(2) = 10.0;
  for (int phase : {6, 12}) {
    Array1<double> X = Vec({-1.2, 1.0});
    double F = 0.0, Tol = 0.0001;
    bool Failed = true;
    VarMet(ws, phase, 1400.0, 1000.0, 2, X, F, data, Tol, Failed);
    EXPECT_FALSE(Failed);
    EXPECT_NEAR(X(1), 1.0, 0.01);
    EXPECT_NEAR(X(2), 1.0, 0.02);
  }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(VarMetTest, RefusedStartPointFailsWithXUnchanged) {
  ws.objectives.minGrad = [](Workspace&, int, double, double, int, Array1<double>&, double& F,
                             Array1<double>&, Array1<double>&, bool, bool& Failed) {
    F = 0.0;
    Failed = true;
  };
  Array1<double> X = Vec({0.25, 0.5});
  double F = 0.0, Tol = 0.0001;
  bool Failed = false;
  VarMet(ws, 3, 1400.0, 1000.0, 2, X, F, data, Tol, Failed);
  EXPECT_TRUE(Failed);
  EXPECT_EQ(X(1), 0.25);
  EXPECT_EQ(X(2), 0.5);
  EXPECT_EQ(Log(), "");
}

// At a stationary start the line search cannot move, and the result is the
// start point with components below 1e-7 set to exactly 0.
TEST_F(VarMetTest, StationaryStartReturnsAtOnce) {
  ShiftedQuadratic(Vec({5e-8, 0.4}), Vec({1, 1}));
  Array1<double> X = Vec({5e-8, 0.4});
  double F = 1.0, Tol = 0.0001;
  bool Failed = true;
  VarMet(ws, 1, 1400.0, 1000.0, 2, X, F, data, Tol, Failed);
  EXPECT_FALSE(Failed);
  EXPECT_EQ(X(1), 0.0);
  EXPECT_EQ(X(2), 0.4);
  EXPECT_EQ(gradientCalls, 1);
  EXPECT_EQ(valueCalls, 1);
}

// A function that can be evaluated only at the start: every trial is
// refused, the step shrinks below Tol, and the start point comes back.
TEST_F(VarMetTest, ObjectiveFailingAtEveryTrialEndsAtTheStart) {
  ws.objectives.minGrad = [](Workspace&, int, double, double, int, Array1<double>& X, double& F,
                             Array1<double>& Grad, Array1<double>&, bool FirstCall, bool& Failed) {
    F = X(1);
    if (!FirstCall) Grad(1) = 1.0;
    Failed = X(1) != 0.5;
  };
  Array1<double> X = Vec({0.5});
  double F = 0.0, Tol = 0.0001;
  bool Failed = true;
  VarMet(ws, 2, 1400.0, 1000.0, 1, X, F, data, Tol, Failed);
  EXPECT_FALSE(Failed);
  EXPECT_EQ(X(1), 0.5);
}

// A function without a minimum: each iteration takes the step 0.01 down the
// constant slope, until the iteration limit ends the search as failed at the
// last accepted point.
TEST_F(VarMetTest, IterationLimitEndsAsAFailure) {
  ws.objectives.minGrad = [](Workspace&, int, double, double, int, Array1<double>& X, double& F,
                             Array1<double>& Grad, Array1<double>&, bool FirstCall, bool& Failed) {
    F = -X(1);
    if (!FirstCall) Grad(1) = -1.0;
    Failed = false;
  };
  Array1<double> X = Vec({0.0});
  double F = 0.0, Tol = 0.0001;
  bool Failed = false;
  VarMet(ws, 1, 1400.0, 1000.0, 1, X, F, data, Tol, Failed);
  EXPECT_TRUE(Failed);
  EXPECT_NEAR(X(1), 0.01 * kVarMetIterationLimit, 1e-6);
  EXPECT_EQ(Log(), "");
}

TEST_F(VarMetTest, UnregisteredObjectiveFailsCleanly) {
  Array1<double> X = Vec({0.1, 0.2});
  double F = 0.0, Tol = 0.0001;
  bool Failed = false;
  ws.objectives.rhombOrder = nullptr;
  VarMet(ws, 6, 1400.0, 1000.0, 2, X, F, data, Tol, Failed);
  EXPECT_TRUE(Failed);
  EXPECT_EQ(X(1), 0.1);
  EXPECT_EQ(Log(), "\r\nInvalid procedure call or argument error in subroutine VarMet.");
}

TEST_F(VarMetTest, NonFiniteGradientIsARunTimeError) {
  ws.objectives.minGrad = [](Workspace&, int, double, double, int, Array1<double>& X, double& F,
                             Array1<double>& Grad, Array1<double>&, bool FirstCall, bool& Failed) {
    F = X(1) * X(1);
    if (!FirstCall) Grad(1) = std::numeric_limits<double>::quiet_NaN();
    Failed = false;
  };
  Array1<double> X = Vec({1.0});
  double F = 0.0, Tol = 0.0001;
  bool Failed = false;
  VarMet(ws, 1, 1400.0, 1000.0, 1, X, F, data, Tol, Failed);
  EXPECT_TRUE(Failed);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine VarMet.");
}

}  // namespace
}  // namespace zelvane
