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

// A binary (melilite with its simple model) whose equilibrium fraction of
// end-member 1 is x: Mu(1) - Mu(2) = -RT ln(x / (1 - x)).
Array1<double> BinaryOffsets(double x, double RT) { return Vec({-RT * std::log(x / (1.0 - x)), 0.0}); }

struct BoundCase {
  const char* name;
  double xEq;                        // equilibrium fraction of end-member 1
  double start, lower, upper, code;  // fraction 1 on entry
  double xEnd, codeEnd;              // fraction 1 and its code on return
  int count;
};

TEST_F(MarquardtTest, BoundCodes) {
  const double T = 1400.0, RT = kR * T;
  const BoundCase cases[] = {
      // starts below its lower bound: set on it and held, the descent pointing further down
      {"held at lower", 0.05, 0.1, 0.2, 1.0, 1.0, 0.2, -2.0, 0},
      // starts on its lower bound, released when the descent points up
      {"released from lower", 0.4, 0.01, 0.01, 1.0, 1.0, 0.4, 1.0, 0},
      // starts above its upper bound: set on it and held
      {"held at upper", 0.95, 0.9, 1e-16, 0.6, 1.0, 0.6, -1.0, 0},
      // a fixed parameter keeps its value whatever the gradient
      {"fixed", 0.9, 0.5, 0.0, 0.0, 0.0, 0.5, 0.0, 1},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Array1<double> Mu = BinaryOffsets(c.xEq, RT);
    Array1<double> X = Vec({c.start, 1e6});
    Array2<double> B = BoundsOf({{c.lower, c.upper, c.code}, {-1e125, 1e125, 1}});
    int Count = -1;
    double SumSq = 0;
    Marquardt(ws, X, B, 2, 2, Count, SumSq, 10, Mu, T, 1.0);
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_NEAR(X(1), c.xEnd, 1e-7);
    EXPECT_EQ(B(1, 3), c.codeEnd);
    EXPECT_EQ(Count, c.count);
    // The affinity fits the end-members as well as the fraction allows: the
    // mean of their affinities; but an end-member held at its lower bound
    // whose affinity lies above the other's would not enter and leaves the
    // conditions (a bound is an inequality).
    const double a1 = RT * std::log(X(1)) + Mu(1), a2 = RT * std::log(1.0 - X(1)) + Mu(2);
    EXPECT_NEAR(X(2), c.codeEnd == -2.0 ? a2 : (a1 + a2) / 2.0, 1e-3);
    if (c.codeEnd == -2.0) {
      EXPECT_GT(a1, a2);
    }
  }
}

TEST_F(MarquardtTest, AllParametersFixedReturnsAtOnce) {
  Array1<double> Mu = Vec({100.0, 200.0, 300.0});
  Array1<double> X = Vec({0.2, 0.3, 5.0});
  Array2<double> B = BoundsOf({{0, 0, 0}, {0, 0, 0}, {-1e125, 1e125, 0}});
  int Count = -1;
  double SumSq = 0;
  Marquardt(ws, X, B, 3, 3, Count, SumSq, 11, Mu, 1200.0, 1.0);
  EXPECT_EQ(Count, 3);
  EXPECT_EQ(X(1), 0.2);
  EXPECT_EQ(X(2), 0.3);
  EXPECT_EQ(X(3), 5.0);
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// Two residuals that both want their fraction at 1: the sum of the
// fractions is held below 1 for an ordinary solution, not for the spinel,
// whose parameters are site variables.
TEST_F(MarquardtTest, SumOfFractionsLimitedExceptForSiteVariables) {
  for (int phase : {11, 7}) {
    SCOPED_TRACE(phase);
    Array1<double> Mu = Vec({0.0, 0.0});
    Array1<double> X = Vec({0.3, 0.3, 1e6});
    Array2<double> B = BoundsOf({{1e-16, 1, 1}, {1e-16, 1, 1}, {-1e125, 1e125, 1}});
    int Count = 0;
    double SumSq = 0;
    Marquardt(ws, X, B, 3, 2, Count, SumSq, phase, Mu, 1300.0, 1.0);
    if (phase == 7) {
      EXPECT_GT(X(1) + X(2), 1.0);
    } else {
      EXPECT_LT(X(1) + X(2), 1.0);
    }
  }
}

// Every trial step leaves the range of the fractions, so every trial fails;
// the damping grows tenfold per trial from 4e-5 and passes 1e50 at the 55th.
TEST_F(MarquardtTest, RunawayDampingFailsWithItsMessage) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause);
    m.flags.ErrorFlag = false;
    m.flags.PauseOnError = pause;
    tm.host.messages.clear();
    Array1<double> Mu = Vec({1e60, 0.0});
    Array1<double> X = Vec({0.5, 1e6});
    Array2<double> B = BoundsOf({{-10, 10, 1}, {-1e125, 1e125, 1}});
    int Count = 0;
    double SumSq = 0;
    Marquardt(ws, X, B, 2, 2, Count, SumSq, 10, Mu, 1500.0, 1.0);
    EXPECT_TRUE(m.flags.ErrorFlag);
    EXPECT_NEAR(X(1), -10.0, 1e-9);  // the last trial point
    if (pause) {
      ASSERT_EQ(tm.host.messages.size(), 1u);
      EXPECT_EQ(tm.host.messages[0].text, " error in subroutine Marquardt\r\nTry modifying input parameters");
      EXPECT_EQ(tm.host.messages[0].icon, MessageIcon::Exclamation);
    } else {
      EXPECT_TRUE(tm.host.messages.empty());
    }
    EXPECT_EQ(Log(), "");  // not through the event sink
    // The cause, which the saturation test tells when it fails the phase.
    EXPECT_EQ(ws.satWork.fitFailure,
              "The composition fit did not converge: its damping passed 1e50 (Marquardt).");
  }
}

struct RangeCase {
  int phase;
  double x1, x2;
  bool fails;
};

TEST_F(MarquardtTest, ResidualRangeByPhase) {
  const RangeCase cases[] = {
      {5, 1.5, -0.7, false},  // pyroxenes: only the sum is tested
      {5, 0.6, 0.6, true},   {5, -0.5, 0.2, true},
      {7, 1.5, 0.3, false},  // spinel: the first variable up to 2, the sum up to 2
      {7, 2.1, 0.0, true},   {7, 0.5, 1.2, true},
      {7, 1.5, 0.6, true},   {11, 0.2, 0.3, false},  // every other phase: fractions and their sum in 0..1
      {11, 0.5, 0.6, true},  {11, -0.1, 0.5, true},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.phase << " " << c.x1 << " " << c.x2);
    Array1<double> X = Vec({c.x1, c.x2, 0.0});
    Array1<double> R = Vec({7.0, 7.0, 7.0});
    Array1<double> Mu = Vec({0.0, 0.0, 0.0});
    bool fail = !c.fails;
    MarqResiduals(ws, 3, 3, R, X, fail, c.phase, Mu, 1000.0, 1.0);
    EXPECT_EQ(fail, c.fails);
    if (c.fails) {
      EXPECT_EQ(R(1), 7.0);  // left as it was
    }
  }
}

TEST_F(MarquardtTest, AbsentEndMemberHasNoResidual) {
  const double T = 1000.0, RT = kR * T;
  Array1<double> X = Vec({0.5, 0.5, 300.0});
  Array1<double> R = Vec({7.0, 7.0, 7.0});
  Array1<double> Mu = Vec({-100.0, 50.0, 9.0});
  bool fail = true;
  MarqResiduals(ws, 3, 3, R, X, fail, 11, Mu, T, 1.0);
  EXPECT_FALSE(fail);
  EXPECT_NEAR(R(1), RT * std::log(0.5) - 300.0 - 100.0, 1e-9);
  EXPECT_NEAR(R(2), RT * std::log(0.5) - 300.0 + 50.0, 1e-9);
  EXPECT_EQ(R(3), 0.0);  // the third end-member is absent
}

TEST_F(MarquardtTest, JacobianColumnsOfSmallFractionsAndWeakActivities) {
  const double T = 1000.0, RT = kR * T;
  Array1<double> Mu = Vec({0.0, 0.0, 0.0});
  Array2<double> J(Bounds(1, 3), Bounds(1, 3));
  bool fail = true;
  // Fraction 1 within 2e-6 of zero: no derivatives in its column.
  MarqJacobian(ws, 11, T, 1.0, Vec({1.5e-6, 0.5, 0.0}), J, Mu, 3, 3, fail);
  EXPECT_FALSE(fail);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(J(k, 1), 0.0);
  EXPECT_NEAR(J(2, 2), RT / 0.5, 1e-4 * RT);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(J(k, 3), -1.0);
  // An activity of 5e-8: above the floor, so the residual stays, but no
  // part in the affinity column.
  MarqJacobian(ws, 11, T, 1.0, Vec({5e-8, 0.5, 0.0}), J, Mu, 3, 3, fail);
  EXPECT_EQ(J(1, 3), 0.0);
  EXPECT_EQ(J(2, 3), -1.0);
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// A bound is an inequality. Three fractions and the affinity (N = 4), at
// 1000 K (RT = 8314.3 J/mol), with the phase affinity A = 0 and Mu = 0, so
// that a residual is RT ln a. Fraction 1 is free inside, fraction 2 free on
// its lower bound, fraction 3 held by the caller at 0; end-member 4 is the
// dependent one.
TEST_F(MarquardtTest, ResidualsOfEndMembersAtTheirBounds) {
  const double T = 1000.0, RT = kR * T;
  const Array1<double> X = Vec({0.3, 1e-16, 0.0, 0.0});
  const Array2<double> B = BoundsOf({{1e-16, 1, 1}, {1e-16, 1, 1}, {0, 0, 0}, {-1e125, 1e125, 1}});
  struct Case {
    int k;
    double a, Mu, expected;
  } cases[] = {
      {1, 0.5, 0.0, RT * std::log(0.5)},  // inside: its affinity less A, either sign
      {1, 0.5, 9000.0, RT * std::log(0.5) + 9000.0},
      {2, 0.2, 15000.0, 0.0},             // on its bound, above A: would not enter
      {2, 0.2, 0.0, RT * std::log(0.2)},  // on its bound, below A: should enter
      {3, 0.2, 15000.0, 0.0},             // held by the caller, likewise
      {3, 0.2, 0.0, RT * std::log(0.2)},
      {3, 1e-20, 0.0, 0.0},                   // held and without activity: absent
      {2, 1e-20, 0.0, RT * std::log(1e-20)},  // free, its activity vanished: it should enter
      {2, 0.0, 0.0, RT * std::log(1e-300)},   // an activity of 0 reads as 1e-300
      {2, 1e-20, 1e6, 0.0},                   // ... unless it would not enter anyway
      {4, 1e-20, 0.0, 0.0},                   // the dependent end-member without activity: absent
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "end-member " << c.k << ", a " << c.a << ", Mu " << c.Mu);
    EXPECT_NEAR(FitResidual(c.k, 4, c.a, c.Mu, 0.0, T, X, &B), c.expected,
                1e-6 * std::abs(c.expected) + 1e-9);
  }
  // Without bounds every end-member counts as inside, and one without
  // activity is left out.
  EXPECT_EQ(FitResidual(2, 4, 0.2, 9000.0, 0.0, T, X, nullptr), RT * std::log(0.2) + 9000.0);
  EXPECT_EQ(FitResidual(2, 4, 1e-20, 0.0, 0.0, T, X, nullptr), 0.0);
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// A free fraction on its lower bound has the one-sided derivatives into the
// composition space (the ideal garnet: a1 = x1), and its end-member, whose
// activity has vanished and whose affinity lies below the phase's, keeps its
// row. Without bounds the column is 0, as for any fraction within 2e-6 of 0.
TEST_F(MarquardtTest, JacobianIntoTheSpaceAtALowerBound) {
  const double T = 1000.0, RT = kR * T;
  const Array1<double> X = Vec({1e-16, 0.5, 0.0}), Mu = Vec({0.0, 0.0, 0.0});
  const Array2<double> B = BoundsOf({{1e-16, 1, 1}, {1e-16, 1, 1}, {-1e125, 1e125, 1}});
  Array2<double> J(Bounds(1, 3), Bounds(1, 3));
  bool fail = true;
  MarqJacobian(ws, 11, T, 1.0, X, J, Mu, 3, 3, fail, &B);
  EXPECT_FALSE(fail);
  EXPECT_NEAR(J(1, 1), RT * std::log((1e-6 + 1e-16) / 1e-16) / 1e-6, 1e-6 * J(1, 1));
  EXPECT_EQ(J(1, 3), -1.0);
  EXPECT_EQ(J(2, 1), 0.0);  // a2 does not move with x1
  MarqJacobian(ws, 11, T, 1.0, X, J, Mu, 3, 3, fail);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(J(k, 1), 0.0);
  EXPECT_EQ(J(1, 3), 0.0);
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The simple low-Ca pyroxene (en, fs, CCrTs) just above the cut of CCrTs:
// its activity is half the remainder r = 1 - x1 - x2 = 2.05e-5, and either
// fraction moved up by the step h = 1e-6 takes it below 1e-5, where the
// model cuts it to 0. The CCrTs row is the difference on the side that holds
// the activity, RT ln(r/(r + h))/h = -5.34e8 J/mol per unit fraction at
// 1349.47 K, within 3 % of the true -RT/r. (Taken centrally with a log of 0
// on the cut side, the row read RT (0 - ln 1.075e-5)/2h = +6.4e10 J/mol.)
TEST_F(MarquardtTest, JacobianAcrossAnActivityCut) {
  const double T = 1349.4657894736843, P = 5000.0, RT = kR * T, h = 1e-6;
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  const double x1 = 0.8773, x2 = 1.0 - x1 - 2.05e-5;
  const double r = 1.0 - x1 - x2;
  const Array1<double> X = Vec({x1, x2, 0.0}), Mu = Vec({0.0, 0.0, 0.0});
  Array2<double> J(Bounds(1, 3), Bounds(1, 3));
  bool fail = true;
  MarqJacobian(ws, 4, T, P, X, J, Mu, 3, 3, fail);
  EXPECT_FALSE(fail);
  const double expected = RT * std::log(r / (r + h)) / h;
  for (int i = 1; i <= 2; ++i) EXPECT_NEAR(J(3, i), expected, 1e-6 * std::abs(expected)) << i;
  EXPECT_NEAR(J(3, 1), -RT / r, 0.03 * RT / r);
  EXPECT_EQ(J(3, 3), -1.0);
}

}  // namespace
}  // namespace zelvane
