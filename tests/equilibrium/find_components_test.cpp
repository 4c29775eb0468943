#include "equilibrium/find_components.h"

#include <array>
#include <cmath>

#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

class FindComponentsTest : public EquilibriumTest {
 protected:
  // The misfit of the end-member affinities at the fitted fractions.
  double Misfit(int phase, double T, const Array1<double>& XOut, int NComp, const Array1<double>& Mu,
                double P = 1.0) {
    Array1<double> x(Bounds(1, 15)), a(Bounds(1, 15));
    for (int i = 1; i <= NComp; ++i) x(i) = XOut(i);
    int failed = 0;
    GetActivity(ws, phase, T, P, x, NComp, a, failed);
    EXPECT_EQ(failed, 0);
    double sum = 0.0;
    for (int k = 1; k <= NComp + 1; ++k) {
      if (a(k) <= 1e-16) continue;
      const double r = kR * T * std::log(a(k)) - ws.phase.PhaseAffinity(phase) + Mu(k);
      sum += r * r;
    }
    return sum;
  }
};

// An ideal ternary: the fit gives X_k = exp(-Mu_k/RT)/sum and the affinity
// -RT ln(sum).
TEST_F(FindComponentsTest, IdealTernaryFromItsIdealStart) {
  const double T = 1400.0, RT = kR * T;
  Array1<double> Mu = Vec({1000.0, -2000.0, 500.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  double sum = 0.0;
  for (int k = 1; k <= 3; ++k) sum += std::exp(-Mu(k) / RT);
  Array1<double> X = Vec({0.2, 0.3, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> XOut;
  int NComp = -1;
  FindComponents(ws, 11, T, 1.0, NComp, Mu, X, XOut, false);
  ASSERT_EQ(NComp, 2);
  EXPECT_NEAR(XOut(1), std::exp(-Mu(1) / RT) / sum, 1e-7);
  EXPECT_NEAR(XOut(2), std::exp(-Mu(2) / RT) / sum, 1e-7);
  EXPECT_NEAR(ws.phase.PhaseAffinity(11), -RT * std::log(sum), 1e-3);
  EXPECT_LT(Misfit(11, T, XOut, NComp, Mu), 10.0);
  EXPECT_EQ(X(1), 0.2);  // the caller's composition is left alone
  EXPECT_EQ(tm.host.yields, 1);
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// Trailing absent end-members drop out of the fit.
TEST_F(FindComponentsTest, AbsentLastEndMemberShortensTheFit) {
  const double T = 1400.0, RT = kR * T;
  Array1<double> Mu = Vec({300.0, -300.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> X = Vec({0.5, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> XOut;
  int NComp = -1;
  FindComponents(ws, 11, T, 1.0, NComp, Mu, X, XOut, false);
  ASSERT_EQ(NComp, 1);
  const double e1 = std::exp(-Mu(1) / RT), e2 = std::exp(-Mu(2) / RT);
  // The fit stops once its steps are small: within the misfit it promises.
  EXPECT_NEAR(XOut(1), e1 / (e1 + e2), 1e-5);
  EXPECT_NEAR(ws.phase.PhaseAffinity(11), -RT * std::log(e1 + e2), 0.5);
  EXPECT_LT(Misfit(11, T, XOut, NComp, Mu), 10.0);
}

// Halt pressed at the yield after the first fit: back at once, the affinity
// as it was.
TEST_F(FindComponentsTest, HaltAtTheYieldReturnsAtOnce) {
  tm.host.haltAtYield = 1;
  ws.phase.PhaseAffinity(11) = 123.0;
  Array1<double> Mu = Vec({1000.0, -2000.0, 500.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> X = Vec({0.2, 0.3, 0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> XOut;
  int NComp = 0;
  FindComponents(ws, 11, 1400.0, 1.0, NComp, Mu, X, XOut, false);
  EXPECT_TRUE(m.flags.AbortRun);
  EXPECT_EQ(ws.phase.PhaseAffinity(11), 123.0);
}

}  // namespace
}  // namespace zelvane
namespace zelvane {
namespace {

// Olivine, the symmetric regular solution of fo and fa (W = 20333.268 J at
// 1 bar): the fo fraction x at which both end-members show the same
// affinity, by bisection of 2RT ln(x/(1-x)) + W(1-2x) + Mu1 - Mu2.
double OlivineRoot(double T, double Mu1, double Mu2) {
  const double W = 20333.268, RT = kR * T;
  double lo = 1e-15, hi = 1.0 - 1e-15;
  for (int i = 0; i < 200; ++i) {
    const double x = 0.5 * (lo + hi);
    const double f = 2.0 * RT * std::log(x / (1.0 - x)) + W * (1.0 - 2.0 * x) + Mu1 - Mu2;
    (f > 0.0 ? hi : lo) = x;
  }
  return 0.5 * (lo + hi);
}

struct OlivineCase {
  double T, Mu1, x0;
  bool fallback;  // the first fit leaves a misfit and the search runs
};

TEST_F(FindComponentsTest, OlivineEqualAffinities) {
  const OlivineCase cases[] = {
      {1500.0, -5000.0, 0.5, false},
      {1400.0, 20000.0, 0.9, false},
      {1100.0, -200000.0, 0.1, true},  // far from the start, close to pure fo
  };
  for (const OlivineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.T << " K, Mu1 " << c.Mu1);
    Array1<double> Mu(Bounds(1, 15)), X(Bounds(1, 15)), XOut;
    Mu(1) = c.Mu1;
    X(1) = c.x0;
    X(2) = 1.0 - c.x0;
    int NComp = 0;
    ws.search.FindComponents.Iter = -1;  // marks whether the search ran
    FindComponents(ws, 1, c.T, 1.0, NComp, Mu, X, XOut, true);
    ASSERT_EQ(NComp, 1);
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_EQ(ws.search.FindComponents.Iter >= 0, c.fallback);
    EXPECT_LT(Misfit(1, c.T, XOut, NComp, Mu), 10.0);
    const double x = OlivineRoot(c.T, c.Mu1, 0.0);
    EXPECT_NEAR((1.0 - XOut(1)) / (1.0 - x), 1.0, 0.01);
    EXPECT_NEAR(XOut(1) / x, 1.0, 0.01);
  }
}

}  // namespace
}  // namespace zelvane
namespace zelvane {
namespace {

// Olivine at 900 K with fo 200 kJ/mol less stable than fa: the fo fraction
// at equilibrium lies below the fits' reach, and both searches fail.
class FailedSearchTest : public FindComponentsTest {
 protected:
  void Run() {
    Array1<double> Mu(Bounds(1, 15)), X(Bounds(1, 15)), XOut;
    Mu(1) = 200000.0;
    X(1) = X(2) = 0.5;
    int NComp = 0;
    ws.phase.PhaseAffinity(1) = 77.0;
    FindComponents(ws, 1, 900.0, 1.0, NComp, Mu, X, XOut, true);
  }
};

TEST_F(FailedSearchTest, AsksWhetherToGoOn) {
  m.flags.PauseOnError = true;
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    m.flags.AbortRun = false;
    tm.host.questions.clear();
    tm.host.answers = {yes};
    Run();
    EXPECT_EQ(ws.phase.PhaseAffinity(1), 1e6);
    EXPECT_EQ(m.flags.AbortRun, !yes);
    EXPECT_FALSE(m.flags.ErrorFlag);  // this failure is not flagged
    ASSERT_EQ(tm.host.questions.size(), 1u);
    EXPECT_EQ(tm.host.questions[0].text,
              "Unable to find equilibrium components for the phase: Olivine        \r\n"
              "Try selecting a simple activity model from the menu item 'Options: Solid Solution Models' or "
              "excluding this phase.\r\n   ... Continue?");
    EXPECT_EQ(tm.host.questions[0].icon, MessageIcon::Exclamation);
  }
}

TEST_F(FailedSearchTest, SilentWithoutPauseOnError) {
  Run();
  EXPECT_EQ(ws.phase.PhaseAffinity(1), 1e6);
  EXPECT_TRUE(tm.host.questions.empty());
  EXPECT_FALSE(m.flags.AbortRun);
  EXPECT_EQ(Log(), "");
}

// A run-time error (here a start composition shorter than the spinel's
// eight end-members) takes the error exit: no composition, so the phase is
// marked far from saturation (never left with the affinity it started
// from), ErrorFlag only with SetErrorFlag, and then its cause kept for the
// saturation test's report; the report of its own only with PauseOnError,
// and then only where the call is not flagged (a flagged call is told once,
// by the saturation test, with the cause kept here).
TEST_F(FindComponentsTest, RunTimeErrorTakesTheErrorExit) {
  for (bool setFlag : {false, true}) {
    for (bool pause : {false, true}) {
      SCOPED_TRACE(::testing::Message() << setFlag << pause);
      m.flags.ErrorFlag = false;
      m.flags.PauseOnError = pause;
      tm.host.eventLog.clear();
      ws.phase.PhaseAffinity(7) = 77.0;
      ws.satWork.fitFailure.clear();
      Array1<double> Mu(Bounds(1, 15)), X = Vec({0.5, 0.5}), XOut;
      int NComp = 0;
      FindComponents(ws, 7, 1300.0, 1.0, NComp, Mu, X, XOut, setFlag);
      EXPECT_EQ(ws.phase.PhaseAffinity(7), 1e6);
      EXPECT_EQ(m.flags.ErrorFlag, setFlag);
      const bool told = pause && !setFlag;
      EXPECT_EQ(Log(), told ? "\r\nSubscript out of range error in subroutine FindComponents." : "");
      EXPECT_EQ(ws.satWork.fitFailure,
                setFlag ? "Subscript out of range in the composition search (FindComponents)." : "");
    }
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The ternary feldspar (plagioclase with an, ab, or) at 1400 K, with offsets
// made so that X* = (0.5, 0.4, 0.1) has every end-member at the affinity
// -300 J/mol. Inside the feldspar gap other compositions share equal
// affinities (at higher ones): from any start the search returns one at
// which all three end-members agree, and from a start near X* it returns X*.
TEST_F(FindComponentsTest, TernaryFeldsparEqualAffinities) {
  m.settings.thermo.SimpleModel(2) = m.settings.thermo.SimpleModel(3) = false;
  UpdatePhaseConstants(m.db, m.settings.thermo);
  const double T = 1400.0, P = 1000.0, RT = kR * T, A = -300.0;
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  Array1<double> star = Vec({0.5, 0.4}), a(Bounds(1, 15)), Mu(Bounds(1, 15));
  int refused = 0;
  GetActivity(ws, 2, T, P, star, 2, a, refused);
  ASSERT_EQ(refused, 0);
  for (int k = 1; k <= 3; ++k) Mu(k) = A - RT * std::log(a(k));
  const struct {
    double x1, x2;
    bool nearStar;
  } starts[] = {{0.45, 0.4, true}, {0.2, 0.3, false}, {0.05, 0.05, false}, {0.9, 0.05, false}};
  for (const auto& s : starts) {
    SCOPED_TRACE(::testing::Message() << s.x1 << " " << s.x2);
    Array1<double> X(Bounds(1, 15)), XOut;
    X(1) = s.x1;
    X(2) = s.x2;
    X(3) = 1.0 - s.x1 - s.x2;
    int NComp = 0;
    FindComponents(ws, 2, T, P, NComp, Mu, X, XOut, true);
    ASSERT_EQ(NComp, 2);
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_LT(Misfit(2, T, XOut, NComp, Mu, P), 10.0);
    EXPECT_GE(ws.phase.PhaseAffinity(2), A - 3.0);
    if (s.nearStar) {
      EXPECT_NEAR(XOut(1), 0.5, 1e-3);
      EXPECT_NEAR(XOut(2), 0.4, 1e-3);
      EXPECT_NEAR(ws.phase.PhaseAffinity(2), A, 3.0);
    }
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// Constructed fits with an end-member at its bound. The offsets Mu are made
// from the activities at a built composition X* so that every end-member
// there shows the affinity A = -300 J/mol; the end-member `bound`, at its
// lower bound in X*, is then moved by `shift`: by +5 kJ/mol it would not
// enter the phase and X* is the answer; by -5 kJ/mol it should enter, and
// X* is not. A fit may find the answer or fail (affinity 1e6), never report
// a success at a composition where an end-member that should enter is
// left out. (Before the bound was an inequality, the pyroxene with
// buffonite at its bound was never found, and the spinel from an even start
// read success with Cr at its bound and the affinity +895 J/mol.)
struct BoundCase {
  const char* name;
  int phase;
  std::array<double, 6> star;  // the built composition: fractions (pyroxene) or Mg, Cr, Ti, Fe3+ (spinel)
  int bound;                   // the end-member at its bound in X*, 0 none
  double shift;                // J/mol added to its offset
  std::array<double, 8> start;
};

class BoundCasesTest : public FindComponentsTest {
 protected:
  void Setup(const BoundCase& c) {
    ThermoOptions& o = m.settings.thermo;
    o.PyxModel = c.phase == 7 ? 1 : 3;
    o.SimpleModel(5) = c.phase == 7;
    o.SimpleModel(7) = c.phase != 7;
    UpdatePhaseConstants(m.db, o);
    P = c.phase == 7 ? 1000.0 : 5000.0;
    ASSERT_TRUE(Gibbs(ws, T, P, P));
    n = c.phase == 7 ? 4 : 6;
    Array1<double> x(Bounds(1, 15)), a(Bounds(1, 15));
    for (int i = 1; i <= n; ++i) x(i) = c.star[i - 1] == 0.0 ? 1e-16 : c.star[i - 1];
    int refused = 0;
    GetActivity(ws, c.phase, T, P, x, n, a, refused);
    ASSERT_EQ(refused, 0);
    Mu.Resize(Bounds(1, 15));
    for (int k = 1; k <= n + 1; ++k) Mu(k) = kA - kR * T * std::log(a(k)) + (k == c.bound ? c.shift : 0.0);
  }
  static constexpr double T = 1473.15, kA = -300.0;
  double P = 1.0;
  int n = 0;
  Array1<double> Mu;
};

TEST_F(BoundCasesTest, FoundOrFailedNeverWrong) {
  const std::array<double, 8> even{0.2, 0.2, 0.2, 0.2, 0.2, 0, 0, 0},
      spread{0.1, 0.05, 0.1, 0.3, 0.15, 0.1, 0.1, 0.1}, nearStar{0.25, 0.02, 0.15, 0.35, 0.23, 0, 0, 0},
      pyxEven{0.3, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, pyxNear{0.45, 0.2, 0.05, 1e-6, 0.1, 0.05, 0.15, 0};
  const BoundCase cases[] = {
      {"spinel, even start", 7, {0.3, 0.05, 0.2, 0.4}, 0, 0.0, even},
      {"spinel, eight end-members", 7, {0.3, 0.05, 0.2, 0.4}, 0, 0.0, spread},
      {"spinel, near X*", 7, {0.3, 0.05, 0.2, 0.4}, 0, 0.0, nearStar},
      {"spinel, little Cr", 7, {0.3, 0.002, 0.2, 0.4}, 0, 0.0, even},
      {"buffonite would not enter", 5, {0.4, 0.2, 0.05, 0, 0.1, 0.05}, 4, 5000.0, pyxEven},
      {"buffonite would not enter, near", 5, {0.4, 0.2, 0.05, 0, 0.1, 0.05}, 4, 5000.0, pyxNear},
      {"buffonite should enter", 5, {0.4, 0.2, 0.05, 0, 0.1, 0.05}, 4, -5000.0, pyxEven},
      {"buffonite should enter, near", 5, {0.4, 0.2, 0.05, 0, 0.1, 0.05}, 4, -5000.0, pyxNear},
      {"essenite would not enter", 5, {0.4, 0.2, 0.05, 0.05, 0, 0.05}, 5, 5000.0, pyxEven},
  };
  for (const BoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    Setup(c);
    Array1<double> X(Bounds(1, 15)), XOut;
    for (int j = 1; j <= 8; ++j) X(j) = c.start[j - 1];
    int NComp = 0;
    m.flags.ErrorFlag = false;
    FindComponents(ws, c.phase, T, P, NComp, Mu, X, XOut, false);
    ASSERT_EQ(NComp, n);
    EXPECT_FALSE(m.flags.ErrorFlag);
    const double A = ws.phase.PhaseAffinity(c.phase);
    if (A == 1e6) continue;  // a failure is an acceptable outcome
    if (c.shift >= 0.0) {    // X* is the answer, the bound end-member absent
      EXPECT_NEAR(A, kA, 50.0);
      for (int i = 1; i <= n; ++i) EXPECT_NEAR(XOut(i), c.star[i - 1], 1e-3) << i;
      if (c.bound) {
        EXPECT_EQ(XOut(c.bound), 0.0);
      }
    } else {  // the end-member entered, and every end-member shows A
      EXPECT_GT(XOut(c.bound), 1e-3);
      EXPECT_LT(A, kA);
      Array1<double> x(Bounds(1, 15)), a(Bounds(1, 15));
      for (int i = 1; i <= n; ++i) x(i) = XOut(i);
      int refused = 0;
      GetActivity(ws, c.phase, T, P, x, n, a, refused);
      for (int k = 1; k <= n + 1; ++k) EXPECT_NEAR(kR * T * std::log(a(k)) + Mu(k), A, 3.0) << k;
    }
  }
}

// Inside one minimisation the user is asked once whether to go on; outside
// every failed search asks.
TEST_F(FailedSearchTest, AsksOncePerMinimisation) {
  m.flags.PauseOnError = true;
  tm.host.answers = {true, true, true, true};
  {
    const ContinueQuestionOnce once(ws);
    Run();
    Run();
    EXPECT_EQ(ws.phase.PhaseAffinity(1), 1e6);
    EXPECT_EQ(tm.host.questions.size(), 1u);
    const ContinueQuestionOnce inner(ws);  // a nested scope does not ask again
    Run();
    EXPECT_EQ(tm.host.questions.size(), 1u);
  }
  Run();
  Run();
  EXPECT_EQ(tm.host.questions.size(), 3u);
  EXPECT_FALSE(m.flags.AbortRun);
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The plagioclase (an, ab) of a liquid far from its saturation, nearly pure
// anorthite: two calls taken from the minimisation of node 17 of the
// crystal-rich column with 8 wt% H2O under compaction (passes 911 and 954),
// the start the ideal composition the caller passes. The answer is the
// minimum over the composition of x_an (Mu_an + RT ln a_an) + x_ab (Mu_ab +
// RT ln a_ab), found by a dense scan of the model's composition space
// (2e6 points and refinements): an 0.999999874769 at A = 56187.3801 J/mol,
// an 0.999999565021 at A = 196999.6162 J/mol. The ideal solution agrees:
// x_ab = exp(-(Mu_ab - Mu_an)/RT) = exp(-15.893) = 1.25e-7 in the first.
// The start already is the answer but for the affinity; the fit ended with
// its damping past 1e50 (ErrorFlag set, the node failed), as the cut that
// keeps the fractions' sum below 1 set every trial 0.9 of the way to 1,
// whatever the damping.
TEST_F(FindComponentsTest, PlagioclaseNearlyPureAnorthiteFarFromSaturation) {
  m.settings.thermo.SimpleModel(2) = m.settings.thermo.SimpleModel(3) = true;
  UpdatePhaseConstants(m.db, m.settings.thermo);
  const struct {
    double T, P, muAn, muAb, startAn, an, A;
  } calls[] = {
      {1246.0204519345036, 1000.0376240492578, 56187.381436045282, 220836.68297373049, 0.99999987477019092,
       0.999999874769, 56187.3801},
      {1247.7906717215042, 1000.0375699153086, 196999.62072043656, 348965.83692737191, 0.99999956505404697,
       0.999999565021, 196999.6162},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.A);
    ASSERT_TRUE(Gibbs(ws, c.T, c.P, c.P));
    Array1<double> Mu(Bounds(1, 15)), X(Bounds(1, 15)), XOut;
    Mu(1) = c.muAn;
    Mu(2) = c.muAb;
    X(1) = c.startAn;
    X(2) = 1.0 - c.startAn;
    int NComp = 0;
    m.flags.ErrorFlag = false;
    FindComponents(ws, 2, c.T, c.P, NComp, Mu, X, XOut, false);
    ASSERT_EQ(NComp, 1);
    EXPECT_FALSE(m.flags.ErrorFlag);
    EXPECT_NEAR(ws.phase.PhaseAffinity(2), c.A, 0.01);
    EXPECT_NEAR(1.0 - XOut(1), 1.0 - c.an, 1e-10);
    EXPECT_LT(Misfit(2, c.T, XOut, NComp, Mu, c.P), 10.0);
  }
}

// The non-simple spinel fits its site variables Mg, Cr, Ti and Fe3+, whose
// remainder (hercynite's variable) is no end-member: it is never refitted
// without it, whatever the pyroxene model. A call of the cold start of the
// basalt at 1235 K and 1 kbar under the simple pyroxene model, where every
// fit fails with hercynite's activity gone: the phase is marked far from
// saturation after fits over its four variables and the affinity (five
// residuals), and the bounds keep the rows of those variables. (Before, the
// spinel was refitted on three variables, and the failed refit wrote the
// affinity's bounds into Fe3+'s row.)
TEST_F(FindComponentsTest, NonSimpleSpinelIsNotRefitted) {
  ThermoOptions& o = m.settings.thermo;
  o.PyxModel = 1;
  o.SimpleModel(5) = true;
  o.SimpleModel(7) = false;
  UpdatePhaseConstants(m.db, o);
  const double T = 1235.0, P = 1000.0;
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  Array1<double> Mu =
      Vec({48256.367832226446, -45067.76379638724, 80878.207086471841, 30118.720509730163, 53384.480972973979,
           70621.980804976076, 24990.607368982164, -50195.876937134191, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> X = Vec({4.2621948857343633e-05, 0.37739955733816904, 1.7778055006050989e-06,
                          0.00024932725121230853, 2.5866546150149427e-05, 4.8269629646251972e-06,
                          0.00041083232713897425, 0.62186518982000694, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> XOut;
  int NComp = 0;
  FindComponents(ws, 7, T, P, NComp, Mu, X, XOut, false);
  EXPECT_EQ(ws.phase.PhaseAffinity(7), 1e6);
  EXPECT_EQ(NComp, 4);
  EXPECT_EQ(ws.satWork.marq.R.Upper(), 5);
  const Array2<double>& B = ws.satWork.find.Bounds;
  EXPECT_EQ(B(1, 2), 2.0);  // Mg
  for (int i = 2; i <= 4; ++i) EXPECT_EQ(B(i, 2), 1.0) << i;
  EXPECT_EQ(B(5, 1), -1e125);
}

// The low-Ca pyroxene under the simple model (en, fs and CCrTs, whose
// activity the model takes as half the remainder and cuts to 0 below 1e-5),
// with calls the minimiser made: where every fit fails with CCrTs past its
// cut, the phase is fitted once more without it.
class LowCaPyroxeneRefitTest : public FindComponentsTest {
 protected:
  // The en-fs pyroxene without CCrTs at T, P (bar): the en fraction at which
  // en and fs show one affinity, by bisection on the model's activities, and
  // that affinity.
  struct EnFs {
    double en, A;
  };
  EnFs WithoutCCrTs(double T, double P, const Array1<double>& Mu) {
    const double RT = kR * T;
    Array1<double> x(Bounds(1, 15)), a(Bounds(1, 15));
    auto affinity = [&](double en, int k) {
      x(1) = en;
      int failed = 0;
      GetActivity(ws, 4, T, P, x, 1, a, failed);
      EXPECT_EQ(failed, 0);
      return RT * std::log(a(k)) + Mu(k);
    };
    double lo = 1e-6, hi = 1.0 - 1e-6;
    while (hi - lo > 1e-13) {
      const double mid = 0.5 * (lo + hi);
      (affinity(mid, 1) < affinity(mid, 2) ? lo : hi) = mid;
    }
    const double en = 0.5 * (lo + hi);
    return {en, affinity(en, 1)};
  }
  // The affinity of CCrTs at the least activity the model gives it, 1e-5,
  // less the phase affinity A: below 0 it should enter the phase.
  static double CCrTsAtItsCut(double T, const Array1<double>& Mu, double A) {
    return kR * T * std::log(1e-5) + Mu(3) - A;
  }
  // The residuals of the last fit of FindComponents: one per end-member
  // fitted (2 when the refit without CCrTs ran last).
  int LastFitResiduals() const { return ws.satWork.marq.R.Upper(); }
};

// At 1349.47 K and 5 kbar, as the minimiser met it in the cold start of the
// basalt with 1 wt% H2O and 0.2 wt% S (node 18 of the 5 kbar column): its
// liquid holds so little chromium that CCrTs would need less than the cut.
// Every fit ended with CCrTs past its cut and en and fs some 5,000 J/mol
// apart, and the phase was marked far from saturation. It is the en-fs
// pyroxene without CCrTs: en and fs at one affinity, and CCrTs, even at the
// least activity the model gives it, above that affinity.
TEST_F(LowCaPyroxeneRefitTest, WithoutCCrTsBelowItsCut) {
  const double T = 1349.4657894736843, P = 5000.0;
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  Array1<double> Mu =
      Vec({1618.5978466351517, 23695.210645230953, 128168.85562632326, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> X = Vec(
      {0.87734729864606509, 0.12264161703071784, 1.1084323217072645e-05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  const EnFs answer = WithoutCCrTs(T, P, Mu);
  ASSERT_GT(CCrTsAtItsCut(T, Mu, answer.A), 50.0);  // CCrTs would not enter

  Array1<double> XOut;
  int NComp = 0;
  FindComponents(ws, 4, T, P, NComp, Mu, X, XOut, true);
  EXPECT_FALSE(m.flags.ErrorFlag);
  ASSERT_EQ(NComp, 1);
  EXPECT_NEAR(XOut(1), answer.en, 1e-7);
  EXPECT_NEAR(ws.phase.PhaseAffinity(4), answer.A, 0.01);
  EXPECT_EQ(X(3), 0.0);  // CCrTs absent from the composition the caller takes
  EXPECT_LT(Misfit(4, T, XOut, NComp, Mu, P), 1e-3);
}

// A refit that drops an end-member that should enter is no result: the
// phase is fitted once more with every fraction, from the refit's en-fs
// pyroxene with CCrTs entered where its affinity meets the phase's. Two
// calls where every fit ended with CCrTs past its cut: one of the
// minimiser's tests at 1250 K and 1 kbar, where CCrTs at its cut lies
// 2,903 J/mol below the en-fs pyroxene, and one of the cold start of the
// basalt with 1 wt% H2O and 0.4 wt% S at 1050 C and 5 kbar, 1,728 J/mol
// below. In this model en and fs depend on the en fraction alone, so the
// pyroxene with CCrTs in has the en fraction and affinity A of the en-fs
// pyroxene, and CCrTs, whose activity is half the remainder, the fraction
// 2 exp((A - Mu)/RT). (Before, the search failed: affinity 1e6, and the
// cold start held olivine in the pyroxene's place, 30.6 J higher in G.)
TEST_F(LowCaPyroxeneRefitTest, DroppedEndMemberThatShouldEnterIsFittedWithIt) {
  struct Call {
    double T, P;
    std::array<double, 3> mu, x;
    double below;  // J/mol: CCrTs at its cut below the en-fs pyroxene, at least
  };
  const double en5 = 0.87450579347447466, fs5 = 0.12547854808236941;
  for (const Call& c :
       {Call{1250.0, 1000.0,
             {85010.956391892862, 126476.85750822956, 200250.39771229587},
             {0.98181870358129242, 0.018166284418738649, 1.5011999968894685e-05},
             2900.0},
        Call{1050.0 + 273.15, 5000.0,
             {4680.002064621076, 26038.836993569741, 124926.09757535579},
             {en5, fs5, 1.0 - (fs5 + en5)},
             1700.0}}) {
    SCOPED_TRACE(c.T);
    const double RT = kR * c.T;
    ASSERT_TRUE(Gibbs(ws, c.T, c.P, c.P));
    Array1<double> Mu = Vec({c.mu[0], c.mu[1], c.mu[2], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Array1<double> X = Vec({c.x[0], c.x[1], c.x[2], 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const EnFs enFs = WithoutCCrTs(c.T, c.P, Mu);
    ASSERT_LT(CCrTsAtItsCut(c.T, Mu, enFs.A), -c.below);
    const double ccrts = 2.0 * std::exp((enFs.A - Mu(3)) / RT);

    m.flags.ErrorFlag = false;
    Array1<double> XOut;
    int NComp = 0;
    FindComponents(ws, 4, c.T, c.P, NComp, Mu, X, XOut, false);
    EXPECT_FALSE(m.flags.ErrorFlag);
    ASSERT_EQ(LastFitResiduals(), 3);  // the last fit had every end-member
    ASSERT_EQ(NComp, 2);
    EXPECT_NEAR(ws.phase.PhaseAffinity(4), enFs.A, 0.01);
    EXPECT_NEAR(XOut(1), enFs.en, 1e-7);
    EXPECT_NEAR(1.0 - XOut(1) - XOut(2), ccrts, 1e-5 * ccrts);
    EXPECT_LT(Misfit(4, c.T, XOut, NComp, Mu, c.P), 0.01);
  }
}

// A refit that fails restores the row of the bounds it gave the affinity:
// the last fraction's. A call of the minimiser's tests at 1250 K and 1 kbar,
// nearly pure en with fs 190 kJ/mol less stable, whose refit without CCrTs
// misses too: after it the bounds are those every fit of the phase was
// set up with, fs's fraction row (1e-16, 1) and the affinity's row
// (-1e125, 1e125). (Before, the affinity's row was written into fs's.)
TEST_F(LowCaPyroxeneRefitTest, FailedRefitRestoresTheBounds) {
  const double T = 1250.0, P = 1000.0;
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  Array1<double> Mu =
      Vec({-7986.0208948301151, 182557.62291075755, 147538.3016242634, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Array1<double> X = Vec({0.99999967214282803, 1.0904774269649792e-08, 3.1695239766094119e-07, 0, 0, 0, 0, 0,
                          0, 0, 0, 0, 0, 0, 0});
  Array1<double> XOut;
  int NComp = 0;
  FindComponents(ws, 4, T, P, NComp, Mu, X, XOut, false);
  ASSERT_EQ(LastFitResiduals(), 2);  // the refit ran
  EXPECT_EQ(ws.phase.PhaseAffinity(4), 1e6);
  ASSERT_EQ(NComp, 2);
  const Array2<double>& B = ws.satWork.find.Bounds;
  EXPECT_EQ(B(2, 1), 1e-16);
  EXPECT_EQ(B(2, 2), 1.0);
  EXPECT_EQ(B(3, 1), -1e125);
  EXPECT_EQ(B(3, 2), 1e125);
}

}  // namespace
}  // namespace zelvane
