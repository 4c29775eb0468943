#include "numerics/quadratic_step.h"

#include "numerics_fixture.h"

namespace zelvane {
namespace {

constexpr double kTight = 1e-12;

// The arrays of one step, sized for N variables and M constraints as the
// minimiser sizes them (work arrays of N entries).
struct Step {
  Step(Array2<double> h, Array1<double> g, Array2<double> c, Array1<double> d, int n)
      : H(std::move(h)),
        G(std::move(g)),
        C(std::move(c)),
        D(std::move(d)),
        Up(Bounds(1, n)),
        HWork(Bounds(1, n)),
        GWork(Bounds(1, n)),
        IP(Bounds(1, n)),
        RNorm(Bounds(1, 1)),
        X(Bounds(1, n)) {
    X.Fill(99.0);
  }
  void Run(Workspace& ws, int m, int n, double eps) {
    HSQP(ws, H, G, C, D, m, n, eps, Up, HWork, GWork, IP, RNorm, X, KRank);
  }
  Array2<double> H;
  Array1<double> G;
  Array2<double> C;
  Array1<double> D;
  Array1<double> Up, HWork, GWork;
  Array1<int> IP;
  Array1<double> RNorm, X;
  int KRank = 7;
};

using HSQPTest = NumericsTest;

TEST_F(HSQPTest, WithoutConstraintsSolvesHxEqualsMinusG) {
  Step s(Mat({{2, 0}, {0, 4}}), Vec({-2, -8}), Mat({{0, 0}}), Vec({0}), 2);
  s.Run(ws, 0, 2, ws.program.MachEps);
  EXPECT_EQ(s.KRank, 2);
  EXPECT_NEAR(s.RNorm(1), 0.0, kTight);
  EXPECT_NEAR(s.X(1), 1.0, kTight);
  EXPECT_NEAR(s.X(2), 2.0, kTight);
  EXPECT_EQ(Log(), "");
}

// Nearest point to (1, 2, 3) on the plane x1 + x2 + x3 = 3 is (0, 1, 2); with
// x1 - x3 = -1 as well it is (0.5, 1, 1.5).
TEST_F(HSQPTest, ConstrainedMinimumOfAQuadratic) {
  Array2<double> H = Mat({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  Array1<double> G = Vec({-2, -4, -6});

  Step one(H, G, Mat({{1, 1, 1}}), Vec({3}), 3);
  one.Run(ws, 1, 3, ws.program.MachEps);
  EXPECT_EQ(one.KRank, 2);
  EXPECT_GE(one.RNorm(1), 0.0);
  EXPECT_NEAR(one.X(1), 0.0, kTight);
  EXPECT_NEAR(one.X(2), 1.0, kTight);
  EXPECT_NEAR(one.X(3), 2.0, kTight);

  Step two(H, G, Mat({{1, 1, 1}, {1, 0, -1}}), Vec({3, -1}), 3);
  two.Run(ws, 2, 3, ws.program.MachEps);
  EXPECT_EQ(two.KRank, 1);
  EXPECT_NEAR(two.X(1), 0.5, kTight);
  EXPECT_NEAR(two.X(2), 1.0, kTight);
  EXPECT_NEAR(two.X(3), 1.5, kTight);
  EXPECT_EQ(Log(), "");
}

TEST_F(HSQPTest, AsManyConstraintsAsVariablesFixX) {
  Step s(Mat({{1, 0}, {0, 1}}), Vec({5, 5}), Mat({{1, 1}, {1, -1}}), Vec({3, 1}), 2);
  s.Run(ws, 2, 2, ws.program.MachEps);
  EXPECT_EQ(s.RNorm(1), 0.0);
  EXPECT_EQ(s.KRank, 0);
  EXPECT_NEAR(s.X(1), 2.0, kTight);
  EXPECT_NEAR(s.X(2), 1.0, kTight);
}

TEST_F(HSQPTest, InvalidSizesLeaveXUntouched) {
  for (auto [m, n] : {std::pair{3, 2}, std::pair{0, 0}, std::pair{-1, 2}}) {
    Step s(Mat({{1, 0}, {0, 1}}), Vec({1, 1}), Mat({{1, 0}, {0, 1}}), Vec({1, 1}), 2);
    s.Run(ws, m, n, ws.program.MachEps);
    EXPECT_EQ(s.RNorm(1), -1.0) << m << " " << n;
    EXPECT_EQ(s.KRank, 0);
    EXPECT_EQ(s.X(1), 99.0);
    EXPECT_EQ(s.X(2), 99.0);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(HSQPTest, DependentConstraintsAreRefused) {
  Array2<double> H = Mat({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  Array1<double> G = Vec({-2, -4, -6});

  Step repeated(H, G, Mat({{1, 2, 3}, {1, 2, 3}}), Vec({3, 3}), 3);
  repeated.Run(ws, 2, 3, 1e-10);
  EXPECT_EQ(repeated.RNorm(1), -2.0);

  Step zero(H, G, Mat({{0, 0, 0}}), Vec({1}), 3);
  zero.Run(ws, 1, 3, 1e-10);
  EXPECT_EQ(zero.RNorm(1), -2.0);
  EXPECT_EQ(Log(), "");
}

// x1 = 1 fixed; the reduced Hessian diag(2, 0) is singular along x3, so the
// reduced solution is the shortest: no component along x3.
TEST_F(HSQPTest, SingularReducedHessianGivesTheShortestStep) {
  Step s(Mat({{0, 0, 0}, {0, 2, 0}, {0, 0, 0}}), Vec({0, -2, 0}), Mat({{1, 0, 0}}), Vec({1}), 3);
  s.Run(ws, 1, 3, ws.program.MachEps);
  EXPECT_EQ(s.KRank, 1);
  EXPECT_NEAR(s.RNorm(1), 0.0, kTight);
  EXPECT_NEAR(s.X(1), 1.0, kTight);
  EXPECT_NEAR(s.X(2), 1.0, kTight);
  EXPECT_EQ(s.X(3), 0.0);
}

TEST_F(HSQPTest, RunTimeErrorIsReportedAndLeavesNoSolution) {
  // Work arrays too short for the two constraint reflections.
  Step s(Mat({{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}), Vec({-2, -4, -6}), Mat({{1, 1, 1}, {1, 0, -1}}),
         Vec({3, -1}), 3);
  s.Up.Resize(Bounds(1, 1));
  s.Run(ws, 2, 3, ws.program.MachEps);
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine HSQP.");
  EXPECT_EQ(s.RNorm(1), -1.0);

  // A Hessian that overflows: the report, and no residual that passes X.
  Step big(Mat({{1e300, 0}, {0, 1e-300}}), Vec({1e300, -1e300}), Mat({{0, 0}}), Vec({0}), 2);
  big.Run(ws, 0, 2, ws.program.MachEps);
  EXPECT_LT(big.RNorm(1), 0.0);
}

}  // namespace
}  // namespace zelvane
