// Olivine and orthopyroxene activities.
#include "phasemodels/olivine_opx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "activity_model_fixture.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

using OlivineTest = ActivityModelTest;
using OpxTest = ActivityModelTest;

constexpr double kUnset = -7.0;  // an activity the call must not write
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Worked {
  double X, A1, A2, tol2;
};

TEST_F(OlivineTest, WorkedValuesAt1200C) {
  // W = 20333.268 J/mol at 1 bar: A1 = X^2 exp(W (1-X)^2 / RT).
  for (const Worked& w : {Worked{0.5, 0.3786, 0.3786, 5e-5}, Worked{0.9, 0.8236, 0.03837, 5e-6}}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = -1;
    ActOlivine(ws, 1473.15, 1.0, w.X, A1, A2, failed);
    EXPECT_EQ(failed, 0) << w.X;
    EXPECT_NEAR(A1, w.A1, 5e-5) << w.X;
    EXPECT_NEAR(A2, w.A2, w.tol2) << w.X;
  }
}

TEST_F(OlivineTest, PureEndMembersAndOutOfRangeAreRefusedSilently) {
  for (double X : {0.0, 1.0, -0.01, 1.01, kNaN}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = 0;
    ActOlivine(ws, 1473.15, 1.0, X, A1, A2, failed);
    EXPECT_EQ(failed, -1) << X;
    EXPECT_EQ(A1, kUnset) << X;
    EXPECT_EQ(A2, kUnset) << X;
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(OlivineTest, ArithmeticFaultsAreReported) {
  struct Case {
    double T;
    const char* message;
  };
  // T = 0 divides by zero; at 0.5 K the exponent (about 1220) lies within its
  // limits but its exponential overflows.
  for (const Case& c : {Case{0.0, "Division by zero error in subroutine ActOlivine."},
                        Case{0.5, "Overflow error in subroutine ActOlivine."}}) {
    tm.host.eventLog.clear();
    double A1 = kUnset, A2 = kUnset;
    int failed = 0;
    ActOlivine(ws, c.T, 1.0, 0.5, A1, A2, failed);
    EXPECT_EQ(failed, -1);
    EXPECT_EQ(A1, kUnset);
    EXPECT_EQ(A2, kUnset);
    EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
  }
}

TEST_F(OlivineTest, FaultPassesToTheCallerWhenNotTrapping) {
  tm.model.flags.TrapErrors = false;
  double A1 = kUnset, A2 = kUnset;
  int failed = 0;
  EXPECT_THROW(ActOlivine(ws, 0.0, 1.0, 0.5, A1, A2, failed), SysError);
  EXPECT_EQ(Log(), "");
}

TEST_F(OlivineTest, GibbsDuhem) {
  // X d ln a1 + (1 - X) d ln a2 = 0 along a change of composition.
  for (double X : {0.2, 0.6, 0.85}) {
    const double h = 1e-4;
    double p1, p2, m1, m2;
    int failed = 0;
    ActOlivine(ws, 1473.15, 5000.0, X + h, p1, p2, failed);
    ActOlivine(ws, 1473.15, 5000.0, X - h, m1, m2, failed);
    ASSERT_EQ(failed, 0);
    const double t1 = X * std::log(p1 / m1), t2 = (1 - X) * std::log(p2 / m2);
    EXPECT_LT(std::abs(t1 + t2), 1e-6 * (std::abs(t1) + std::abs(t2))) << X;
  }
}

TEST_F(OpxTest, WorkedValuesAt1200C) {
  // X = 0.5: Q = 0 is replaced by 1e-6, the order converges near s = 0.249.
  for (const Worked& w : {Worked{0.5, 0.3251, 0.3251, 5e-5}, Worked{0.9, 0.8201, 0.02399, 5e-6}}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = -1;
    ActOpx(ws, 1473.15, 1.0, w.X, A1, A2, failed);
    EXPECT_EQ(failed, 0) << w.X;
    EXPECT_NEAR(A1, w.A1, 5e-5) << w.X;
    EXPECT_NEAR(A2, w.A2, w.tol2) << w.X;
  }
}

TEST_F(OpxTest, NearEndMemberTakesTheFractionsAndLeavesFailed) {
  for (int callerFailed : {0, -1}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = callerFailed;
    ActOpx(ws, 1473.15, 1.0, 0.99996, A1, A2, failed);
    EXPECT_EQ(failed, callerFailed);
    EXPECT_EQ(A1, 0.99996);
    EXPECT_EQ(A2, 1.0 - 0.99996);
  }
  double A1 = kUnset, A2 = kUnset;
  int failed = 0;
  ActOpx(ws, 1473.15, 1.0, 0.00004, A1, A2, failed);
  EXPECT_EQ(A1, 0.00004);
  EXPECT_EQ(A2, 1.0 - 0.00004);
}

TEST_F(OpxTest, OutOfRangeIsRefusedBeforeAnyWork) {
  for (double X : {1.2, -0.2, kNaN}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = 0;
    ActOpx(ws, 1473.15, 1.0, X, A1, A2, failed);
    EXPECT_EQ(failed, -1) << X;
    EXPECT_EQ(A1, kUnset);
    EXPECT_EQ(A2, kUnset);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(OpxTest, NewtonStepsBeyondTheSiteLimitsArePulledBack) {
  // At 300 K and X = 0.99 the first Newton step (about 0.034) overshoots the
  // admissible order (below 0.02); without the pull-back a site fraction
  // would turn negative and its logarithm fail.
  for (double X : {0.99, 0.01, 0.999}) {
    double A1 = kUnset, A2 = kUnset;
    int failed = 0;
    ActOpx(ws, 300.0, 1.0, X, A1, A2, failed);
    EXPECT_EQ(failed, 0) << X;
    EXPECT_TRUE(std::isfinite(A1) && A1 > 0.0) << X;
    EXPECT_TRUE(std::isfinite(A2) && A2 > 0.0) << X;
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(OpxTest, FaultIsReported) {
  double A1 = kUnset, A2 = kUnset;
  int failed = 0;
  ActOpx(ws, 0.0, 1.0, 0.5, A1, A2, failed);  // the order converges; the exponents divide by RT = 0
  EXPECT_EQ(failed, -1);
  EXPECT_EQ(A1, kUnset);
  EXPECT_NE(Log().find("Division by zero error in subroutine ActOpx."), std::string::npos) << Log();
}

TEST_F(OpxTest, GibbsDuhem) {
  for (double X : {0.3, 0.7, 0.9}) {
    const double h = 1e-4;
    double p1, p2, m1, m2;
    int failed = 0;
    ActOpx(ws, 1273.15, 1.0, X + h, p1, p2, failed);
    ActOpx(ws, 1273.15, 1.0, X - h, m1, m2, failed);
    ASSERT_EQ(failed, 0);
    const double t1 = X * std::log(p1 / m1), t2 = (1 - X) * std::log(p2 / m2);
    EXPECT_LT(std::abs(t1 + t2), 1e-5 * (std::abs(t1) + std::abs(t2))) << X;
  }
}

}  // namespace
}  // namespace zelvane
