// Rhombohedral oxides: the ordering energy and its gradient in every
// presence pattern, its refusals and errors, the activities against the
// tangent of the energy, and the activity model's pure and join cases.
#include "phasemodels/rhomb_oxide.h"

#include <cmath>
#include <string>

#include "numerics/variable_metric.h"
#include "phasemodels_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double T = 1300.0;
constexpr double kRgas = 8.3143;

class RhombOxideTest : public PhaseModelTest {
 protected:
  RhombOxideTest() : Param(Bounds(0, kRhombParamUpper)), x(Bounds(1, 3)), Grad(Bounds(1, 3)) {}

  // F at the composition and ordering state; Grad filled. Failed as returned.
  double Energy(double X1, double X2, double X3, double s1, double s2, double s3, bool& Failed) {
    FillRhombParam(Param, T, X1, X2, X3);
    x(1) = s1, x(2) = s2, x(3) = s3;
    double F = kUnset;
    Grad.Fill(kUnset);
    Failed = false;
    RhombOrder(ws, x, F, Grad, Param, Failed);
    return F;
  }
  double Energy(double X1, double X2, double X3, double s1, double s2, double s3) {
    bool Failed = true;
    const double F = Energy(X1, X2, X3, s1, s2, s3, Failed);
    EXPECT_FALSE(Failed);
    return F;
  }

  static constexpr double kUnset = 12345.0;
  Array1<double> Param, x, Grad;
};

struct State {
  double X1, X2, X3, s1, s2, s3;
};

TEST_F(RhombOxideTest, GradientAgreesWithCentralDifferencesInEveryPattern) {
  const State cases[] = {
      {0.3, 0.2, 0.1, 0.12, 0.05, 0.03},  // all four present
      {0.3, 0.2, 0.0, 0.2, 0.1, 0.0},     // no pyrophanite
      {0.5, 0.0, 0.3, 0.1, 0.0, 0.25},    // no geikielite
      {0.6, 0.3, 0.1, 0.3, 0.2, 0.05},    // no hematite, three titanates
      {0.7, 0.3, 0.0, 0.5, 0.1, 0.0},     // no hematite, two titanates
      {0.0, 1.0, 0.0, 0.0, 0.6, 0.0},     // one titanate counted as 1
  };
  for (const State& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.X1 << " " << c.X2 << " " << c.X3);
    Energy(c.X1, c.X2, c.X3, c.s1, c.s2, c.s3);
    const Array1<double> g = Grad;
    const double s[3] = {c.s1, c.s2, c.s3}, X[3] = {c.X1, c.X2, c.X3};
    for (int i = 0; i < 3; ++i) {
      if (X[i] == 0.0) {
        EXPECT_EQ(g(i + 1), 0.0);
        continue;
      }
      const double h = 1e-6;
      double sp[3] = {s[0], s[1], s[2]}, sm[3] = {s[0], s[1], s[2]};
      sp[i] += h, sm[i] -= h;
      const double d =
          (Energy(c.X1, c.X2, c.X3, sp[0], sp[1], sp[2]) - Energy(c.X1, c.X2, c.X3, sm[0], sm[1], sm[2])) /
          (2.0 * h);
      EXPECT_NEAR(g(i + 1), d, 1e-6 * (1.0 + std::abs(d))) << i + 1;
    }
  }
}

TEST_F(RhombOxideTest, TheDisorderedStateIsStationary) {
  const State cases[] = {{0.3, 0.2, 0.1, 0, 0, 0},
                         {0.05, 0.9, 0.02, 0, 0, 0},
                         {0.4, 0.0, 0.6, 0, 0, 0},
                         {1.0, 0.0, 0.0, 0, 0, 0},
                         {0.0, 0.0, 1e-3, 0, 0, 0}};
  for (const State& c : cases) {
    Energy(c.X1, c.X2, c.X3, 0, 0, 0);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(Grad(i), 0.0, 1e-12) << c.X1 << " " << c.X2 << " " << i;
  }
}

TEST_F(RhombOxideTest, PureTitanateAndHematiteAlone) {
  // Ilmenite, also when short of 1 by less than the absence threshold.
  const double s = 0.7, RT = kRgas * T;
  const double expected =
      (RT * ((1 + s) * std::log((1 + s) / 2) + (1 - s) * std::log((1 - s) / 2)) + 17000.0 * (1 - s * s)) /
      1000.0;
  for (double X1 : {1.0, 1.0 - 5e-9}) {
    EXPECT_NEAR(Energy(X1, 0, 0, s, 0, 0), expected, 1e-12) << X1;
    EXPECT_NEAR(Grad(1), (RT * std::log((1 + s) / (1 - s)) - 34000.0 * s) / 1000.0, 1e-12);
    EXPECT_EQ(Grad(2), 0.0);
    EXPECT_EQ(Grad(3), 0.0);
  }
  // Hematite alone.
  EXPECT_EQ(Energy(0, 0, 0, 0, 0, 0), 0.0);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Grad(i), 0.0);
}

TEST_F(RhombOxideTest, AbsentTitanateKeepsTheHematiteLogarithmOfTheWholeRemainder) {
  // Pyrophanite at 5e-9 is absent everywhere but in the hematite fraction of
  // the configurational term, which stays 1 - X1 - X2 - X3.
  const double X1 = 0.3, X2 = 0.2, RT = kRgas * T;
  const double F0 = Energy(X1, X2, 0.0, 0.1, 0.05, 0.0);
  const Array1<double> g0 = Grad;
  const double F1 = Energy(X1, X2, 5e-9, 0.1, 0.05, 0.0);
  const double a = 1.0 - X1 - X2 - 5e-9, b = 1.0 - X1 - X2;
  EXPECT_NEAR(F1 - F0, RT * 2.0 * (a * std::log(a) - b * std::log(b)) / 1000.0, 1e-13);
  EXPECT_EQ(Grad(3), 0.0);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(Grad(i), g0(i));

  // s3 must then be 0 (or within the tiny fraction).
  bool Failed = false;
  Energy(X1, X2, 0.0, 0.1, 0.05, 1e-9, Failed);
  EXPECT_TRUE(Failed);
}

TEST_F(RhombOxideTest, FractionsBetweenTheThresholdsArePresent) {
  // Above 1e-8 a fraction counts as present: the state gets an energy.
  bool Failed = true;
  const double F = Energy(0.3, 0.2, 5e-8, 0.1, 0.05, 0.0, Failed);
  EXPECT_FALSE(Failed);
  EXPECT_NE(F, kUnset);
  EXPECT_NEAR(F, Energy(0.3, 0.2, 0.0, 0.1, 0.05, 0.0), 1e-4);
  EXPECT_NE(Grad(3), kUnset);
}

TEST_F(RhombOxideTest, StatesOutsideTheirRangesAreRefused) {
  const State cases[] = {
      {0.3, 0.2, 0.1, -1e-12, 0.0, 0.0},                            // below 0
      {0.3, 0.2, 0.1, 0.0, 0.2 + 1e-12, 0.0},                       // above its fraction
      {0.5, 0.25, std::nextafter(1.0, 2.0) - 0.75, 0.0, 0.0, 0.0},  // sum one rounding unit above 1
      {-0.1, 0.2, 0.1, 0.0, 0.0, 0.0},                              // sum inside, a fraction below 0
      {0.3, std::nan(""), 0.1, 0.0, 0.0, 0.0},
  };
  for (const State& c : cases) {
    bool Failed = false;
    const double F = Energy(c.X1, c.X2, c.X3, c.s1, c.s2, c.s3, Failed);
    EXPECT_TRUE(Failed) << c.X1 << " " << c.X2 << " " << c.X3 << " " << c.s1 << " " << c.s2;
    EXPECT_EQ(F, kUnset);
    EXPECT_EQ(Grad(1), kUnset);
  }
  EXPECT_EQ(Log(), "");
}

TEST_F(RhombOxideTest, AnEmptySiteIsReportedAndRefused) {
  bool Failed = false;
  const double F = Energy(0.3, 0.2, 0.1, 0.3, 0.0, 0.0, Failed);  // no ilmenite Fe on site B
  EXPECT_TRUE(Failed);
  EXPECT_EQ(F, kUnset);
  EXPECT_EQ(Log(), "\r\nInvalid procedure call or argument error in subroutine RhombOrder.");

  ws.flags.TrapErrors = false;
  EXPECT_THROW(Energy(0.3, 0.2, 0.1, 0.3, 0.0, 0.0, Failed), SysError);
}

TEST_F(RhombOxideTest, MixingActivitiesAreTheTangentOfTheEnergy) {
  // R T ln a_k = G + sum_j (e_kj - X_j) dG/dX_j + sum_i (e_ki - s_i) dG/ds_i,
  // e_k the ordered titanate k, the zero vector for hematite.
  const State cases[] = {{0.3, 0.2, 0.1, 0.12, 0.05, 0.03}, {0.1, 0.5, 0.25, 0.02, 0.4, 0.1}};
  const double RT = kRgas * T, h = 1e-6;
  for (const State& c : cases) {
    double a[4];
    RhombMixActivities(T, c.X1, c.X2, c.X3, c.s1, c.s2, c.s3, a[0], a[1], a[2], a[3]);
    const double G = Energy(c.X1, c.X2, c.X3, c.s1, c.s2, c.s3) * 1000.0;
    const double dGds[3] = {Grad(1) * 1000.0, Grad(2) * 1000.0, Grad(3) * 1000.0};
    double dGdX[3];
    for (int j = 0; j < 3; ++j) {
      double Xp[3] = {c.X1, c.X2, c.X3}, Xm[3] = {c.X1, c.X2, c.X3};
      Xp[j] += h, Xm[j] -= h;
      dGdX[j] =
          (Energy(Xp[0], Xp[1], Xp[2], c.s1, c.s2, c.s3) - Energy(Xm[0], Xm[1], Xm[2], c.s1, c.s2, c.s3)) *
          1000.0 / (2.0 * h);
    }
    const double X[3] = {c.X1, c.X2, c.X3}, s[3] = {c.s1, c.s2, c.s3};
    for (int k = 0; k < 4; ++k) {
      double mu = G;
      for (int j = 0; j < 3; ++j) {
        const double e = j == k ? 1.0 : 0.0;
        mu += (e - X[j]) * dGdX[j] + (e - s[j]) * dGds[j];
      }
      EXPECT_NEAR(RT * std::log(a[k]), mu, 1e-3) << "end-member " << k + 1;
    }
  }
}

// --- the activity model -------------------------------------------------------

struct Result {
  double s[3], A[4];
  int Failed;
};

class ActRhombOxideTest : public RhombOxideTest {
 protected:
  Result Act(int phase, double X1, double X2, double X3) {
    Result r{{7, 7, 7}, {7, 7, 7, 7}, 7};
    ActRhombOxide(ws, phase, T, 1000.0, 3, X1, X2, X3, r.s[0], r.s[1], r.s[2], r.A[0], r.A[1], r.A[2], r.A[3],
                  r.Failed);
    return r;
  }
};

TEST_F(ActRhombOxideTest, PureHematiteAndPureIlmenite) {
  Result r = Act(6, 0, 0, 0);
  EXPECT_EQ(r.Failed, 0);
  for (double s : r.s) EXPECT_EQ(s, 0.0);
  EXPECT_EQ(r.A[3], 1.0);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(r.A[k], 0.0);

  // Ilmenite against itself: the ratio of the reference term at the
  // solution's ordering to the one at the pure phase's ordering, which the
  // looser tolerance of the reference minimisation (0.01) leaves near 1.
  r = Act(6, 1, 0, 0);
  EXPECT_EQ(r.Failed, 0);
  EXPECT_GT(r.s[0], 0.5);
  EXPECT_LT(r.s[0], 1.0);
  FillRhombParam(Param, T, 1, 0, 0);
  x(1) = 0.9, x(2) = 0, x(3) = 0;
  double F = 0, Tol = 0.01;
  bool failed = true;
  VarMet(ws, 6, T, 1000.0, 3, x, F, Param, Tol, failed);
  const double RT = kRgas * T;
  auto ref = [RT](double s) {
    return (1 + s) / 2 * (1 + s) / 2 * std::exp(17000.0 * (1 - s) * (1 - s) / RT);
  };
  EXPECT_NEAR(r.A[0], ref(r.s[0]) / ref(x(1)), 1e-12);
  EXPECT_NEAR(r.A[0], 1.0, 1e-2);
  EXPECT_EQ(r.A[1], 0.0);
  EXPECT_EQ(r.A[2], 0.0);
  EXPECT_EQ(r.A[3], 0.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(ActRhombOxideTest, HematiteIlmeniteJoinAsPhase12) {
  for (double x : {0.2, 0.5, 0.85}) {
    const Result r12 = Act(12, x, 0, 0);
    const Result r6 = Act(6, x, 0, 0);
    EXPECT_EQ(r12.Failed, 0);
    EXPECT_EQ(r12.s[1], 0.0);
    EXPECT_EQ(r12.s[2], 0.0);
    EXPECT_EQ(r12.A[1], 0.0);
    EXPECT_EQ(r12.A[2], 0.0);
    EXPECT_EQ(r12.A[0], r6.A[0]);
    EXPECT_EQ(r12.A[3], r6.A[3]);
    EXPECT_GT(r12.A[0], 0.0);
    EXPECT_GT(r12.A[3], 0.0);
  }
}

TEST_F(ActRhombOxideTest, AStartTheMinimiserRefusesIsUsedUnrelaxed) {
  // The fractions sum one rounding unit above 1: the ordering energy refuses
  // them, so the ordering stays at 0.9 X.
  const double X1 = 0.5, X2 = 0.25, X3 = std::nextafter(1.0, 2.0) - 0.75;
  const Result r = Act(6, X1, X2, X3);
  EXPECT_EQ(r.Failed, 0);
  EXPECT_EQ(r.s[0], 0.9 * X1);
  EXPECT_EQ(r.s[1], 0.9 * X2);
  EXPECT_EQ(r.s[2], 0.9 * X3);
  double mix[4];
  RhombMixActivities(T, X1, X2, X3, r.s[0], r.s[1], r.s[2], mix[0], mix[1], mix[2], mix[3]);
  EXPECT_EQ(r.A[3], mix[3]);
  // The three titanates share one reference energy.
  EXPECT_NEAR(r.A[1] / r.A[0], mix[1] / mix[0], 1e-12);
  EXPECT_NEAR(r.A[2] / r.A[0], mix[2] / mix[0], 1e-12);
}

TEST_F(ActRhombOxideTest, ARunTimeErrorIsReportedAndFails) {
  // Near 0 K the excess potentials overflow.
  Result r{{0, 0, 0}, {0, 0, 0, 0}, 0};
  ActRhombOxide(ws, 6, 1e-3, 1000.0, 3, 0.3, 0.2, 0.1, r.s[0], r.s[1], r.s[2], r.A[0], r.A[1], r.A[2], r.A[3],
                r.Failed);
  EXPECT_EQ(r.Failed, -1);
  EXPECT_NE(Log().find("Overflow error in subroutine ActRhombOxide."), std::string::npos) << Log();
}

}  // namespace
}  // namespace zelvane
