#include "numerics/searches.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "numerics_fixture.h"

namespace zelvane {
namespace {

struct Trial {
  double x;
  int mode;
};

// Drives FindMinimum the way its callers do and records every point it
// hands out; stops on a negative mode or after `maxCalls` evaluations.
struct FindMinimumRun {
  FindMinimumState st;
  std::vector<Trial> trials;
  double X = 0.0, F = 0.0, StepX = 0.0;
  int Mode = 0;

  void Run(const std::function<double(double)>& f, double x0, double step, double lo, double hi, double big,
           int maxCalls = 1000) {
    X = x0;
    F = f(X);
    StepX = step;
    Mode = 0;
    FindMinimum(st, X, F, Mode, lo, hi, StepX, big);
    while (Mode > 0 && static_cast<int>(trials.size()) < maxCalls) {
      trials.push_back({X, Mode});
      F = f(X);
      FindMinimum(st, X, F, Mode, lo, hi, StepX, big);
    }
  }
};

// Successes with steps 10, 30, 90, a failure at 1300 brackets the minimum,
// the parabola lands on 1000, and from the new base the two probes at
// +15 and -7.5 give a vertex that does not move.
TEST(FindMinimum, ConvergesOnTheMinimumOfAParabola) {
  FindMinimumRun r;
  r.Run([](double x) { return (x - 1000.0) * (x - 1000.0); }, 900.0, 10.0, 298.0, 3500.0, 300000.0);
  const std::vector<double> xs = {910, 940, 1030, 1300, 1000, 1015, 992.5};
  const std::vector<int> modes = {1, 1, 1, 1, 2, 1, 1};
  ASSERT_EQ(r.trials.size(), xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    EXPECT_DOUBLE_EQ(r.trials[i].x, xs[i]) << i;
    EXPECT_EQ(r.trials[i].mode, modes[i]) << i;
  }
  EXPECT_EQ(r.Mode, -1);
  EXPECT_EQ(r.X, 1000.0);
}

TEST(FindMinimum, FirstStepIsShrunkIntoTheBounds) {
  FindMinimumState st;
  double X = 3490.0, F = 1.0, StepX = 30.0;
  int Mode = 0;
  FindMinimum(st, X, F, Mode, 298.0, 3500.0, StepX, 300000.0);
  EXPECT_EQ(Mode, 1);
  EXPECT_DOUBLE_EQ(StepX, 30.0 * 0.67 * 0.67 * 0.67);
  EXPECT_DOUBLE_EQ(X, 3490.0 + 30.0 * 0.67 * 0.67 * 0.67);
}

TEST(FindMinimum, MonotoneFunctionEndsAtTheUpperBound) {
  FindMinimumRun r;
  r.Run([](double x) { return -x; }, 0.0, 1.0, 0.0, 100.0, 1e6);
  ASSERT_GE(r.trials.size(), 4u);
  EXPECT_DOUBLE_EQ(r.trials[0].x, 1.0);  // steps 1, 3, 9, 27
  EXPECT_DOUBLE_EQ(r.trials[1].x, 4.0);
  EXPECT_DOUBLE_EQ(r.trials[2].x, 13.0);
  EXPECT_DOUBLE_EQ(r.trials[3].x, 40.0);
  for (const Trial& t : r.trials) EXPECT_LE(t.x, 100.0);
  EXPECT_EQ(r.Mode, -1);
  EXPECT_NEAR(r.X, 100.0, 1e-6);
}

// Three equal values: no parabola, so the search rebases at the best point
// with the step reversed and halved.
TEST(FindMinimum, FlatBracketRebasesWithHalvedReversedStep) {
  FindMinimumState st;
  double X = 0.0, F = 1.0, StepX = 1.0;
  int Mode = 0;
  FindMinimum(st, X, F, Mode, -10.0, 10.0, StepX, 1e6);
  EXPECT_EQ(X, 1.0);
  F = 1.0;
  FindMinimum(st, X, F, Mode, -10.0, 10.0, StepX, 1e6);  // failure: turn round
  EXPECT_EQ(X, -0.5);
  EXPECT_EQ(StepX, -0.5);
  F = 1.0;
  FindMinimum(st, X, F, Mode, -10.0, 10.0, StepX, 1e6);
  EXPECT_EQ(Mode, 1);
  EXPECT_EQ(StepX, 0.25);
  EXPECT_EQ(st.BaseX, 0.0);
  EXPECT_EQ(X, 0.25);
}

// Steps that grow by 3 forever: after 99 trials the counter passes 100 and
// the search gives up at its base point with the value of the point before
// the best; the next call with that mode starts afresh there.
TEST(FindMinimum, GivesUpAfterOneHundredTrials) {
  FindMinimumRun r;
  r.Run([](double x) { return -x; }, 0.0, 1.0, -1.0, 1e300, 1e300);
  EXPECT_EQ(r.trials.size(), 99u);
  EXPECT_EQ(r.Mode, -2);
  EXPECT_EQ(r.X, 0.0);
  EXPECT_DOUBLE_EQ(r.F, -(std::pow(3.0, 98) - 1.0) / 2.0);

  r.F = -r.X;
  FindMinimum(r.st, r.X, r.F, r.Mode, -1.0, 1e300, r.StepX, 1e300);
  EXPECT_EQ(r.Mode, 1);
  EXPECT_EQ(r.st.TrialCount, 2);
}

TEST(FindMinimum, BaseOutsideTheBoundsStillEnds) {
  FindMinimumRun r;
  r.Run([](double x) { return x * x; }, 5000.0, 10.0, 298.0, 3500.0, 1e12);
  EXPECT_LT(r.Mode, 0);
}

using Brent = NumericsTest;

// Drives BrentMinimization with one variable as X and XMin, as its callers do.
struct BrentRun {
  BrentState st;
  std::vector<double> points;
  double s = 0.0, FMin = 0.0;
  int Flag = 0;

  void Run(Workspace& ws, const std::function<double(double)>& f, double a, double x0, double b, double tol) {
    s = x0;
    Flag = 0;
    BrentMinimization(ws, st, a, s, b, f(s), tol, s, FMin, Flag);
    while (Flag == 1 && points.size() < 1000) {
      points.push_back(s);
      BrentMinimization(ws, st, a, s, b, f(s), tol, s, FMin, Flag);
    }
  }
};

TEST_F(Brent, GoldenSectionThenParabolaThenProbes) {
  for (auto [a, b] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
    BrentRun r;
    r.Run(
        ws, [](double x) { return (x - 0.3) * (x - 0.3); }, a, 0.5, b, 1e-6);
    ASSERT_EQ(r.points.size(), 5u);
    EXPECT_NEAR(r.points[0], 0.5 - 0.381966 * 0.5, 1e-15);  // 0.309017
    EXPECT_NEAR(r.points[1], 0.190983, 1e-6);
    EXPECT_NEAR(r.points[2], 0.3, 1e-15);
    const double tol1 = 0.3 * 1e-6 + ws.program.MachEps;
    EXPECT_NEAR(std::abs(r.points[3] - 0.3), tol1, 1e-15);
    EXPECT_NEAR(std::abs(r.points[4] - 0.3), tol1, 1e-15);
    EXPECT_NE(r.points[3] > 0.3, r.points[4] > 0.3);  // one probe on each side
    EXPECT_EQ(r.Flag, -1);
    EXPECT_NEAR(r.s, 0.3, 1e-15);
    EXPECT_NEAR(r.FMin, 0.0, 1e-28);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(Brent, StopsAfterTwoHundredUpdatesWithTheBestPoint) {
  // Without any tolerance the bracket never becomes small enough.
  ws.program.MachEps = 0.0;
  BrentRun r;
  r.Run(
      ws, [](double x) { return std::abs(x - 0.3); }, 0.0, 0.9, 1.0, 0.0);
  EXPECT_EQ(r.Flag, -2);
  EXPECT_EQ(r.points.size(), 200u);
  double best = 0.9;
  for (double x : r.points)
    if (std::abs(x - 0.3) <= std::abs(best - 0.3)) best = x;
  EXPECT_EQ(r.s, best);
  EXPECT_EQ(r.FMin, std::abs(best - 0.3));
}

TEST_F(Brent, RunTimeErrorIsReportedAndKeepsTheFlag) {
  BrentState st;
  double s = std::numeric_limits<double>::quiet_NaN(), FMin = 0.0;
  int Flag = 0;
  BrentMinimization(ws, st, 0.0, s, 1.0, 0.0, 1e-6, s, FMin, Flag);
  EXPECT_EQ(Flag, 0);
  EXPECT_EQ(Log(), "\r\nOverflow error in subroutine BrentMinimization.");
}

TEST(MachinePrecision, IsTheDoubleEpsilon) {
  EXPECT_EQ(MachinePrecision(), 2.220446049250313e-16);
  EXPECT_EQ(MachinePrecision(), DBL_EPSILON);
}

}  // namespace
}  // namespace zelvane
