#include "equilibrium/unmixing.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "equilibrium/phase_compositions.h"
#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
#include "state/sys_error.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

class UnmixingTest : public EquilibriumTest {
 protected:
  // The ternary feldspars (an, ab, or for plagioclase and alkali feldspar)
  // at T and 1 kbar; Mu 0, so each member's affinity is RT ln a(r) of its
  // reference end-member.
  void Feldspar(double T) {
    m.settings.thermo.SimpleModel(2) = m.settings.thermo.SimpleModel(3) = false;
    UpdatePhaseConstants(m.db, m.settings.thermo);
    ASSERT_TRUE(Gibbs(ws, T, 1000.0, 1000.0));
    G0.Resize(Bounds(1, 15));
    Mu.Resize(Bounds(1, 15));
    for (int j = 1; j <= 3; ++j) G0(j) = ws.ss.SpeciesG(m.db.phases.EndMemberSpecies(2, j));
  }
  void Run(int phase, double T, std::initializer_list<double> x) {
    X = Vec(x);
    NComp = static_cast<int>(x.size());
    PhaseUnmixing(ws, phase, T, 1000.0, X, X2, FBest, NComp, Dist, G0, Mu, failed);
  }
  double OrFraction(int p) const { return ws.phase.PhaseX(p, 3); }
  // Both pyroxenes under the eight-component model, each with its seven
  // independent end-members, as after a composition fit.
  void EightComponentPyroxenes() {
    m.settings.thermo.PyxModel = 3;
    m.settings.thermo.SimpleModel(5) = false;
    UpdatePhaseConstants(m.db, m.settings.thermo);
    for (int p : {4, 5}) {
      ws.phaseSet.ReducedCount(p) = 7;
      ws.phaseSet.ReducedFrom(p) = 8;
    }
  }

  Array1<double> X, X2, G0, Mu;
  double FBest = 0.0, Dist = 0.0;
  int NComp = 0;
  bool failed = false;
};

// An30 Ab30 Or40 at 800 K lies inside the feldspar solvus: the search stops
// at a second composition below the tangent plane, far from the reference,
// and the An-Ab-richer one becomes plagioclase.
TEST_F(UnmixingTest, FeldsparInsideItsSolvusSplits) {
  Feldspar(800.0);
  Run(2, 800.0, {0.3, 0.3});
  EXPECT_FALSE(failed);
  EXPECT_EQ(NComp, 2);
  EXPECT_LE(FBest, 1e-7);
  EXPECT_GT(Dist, 0.01);
  EXPECT_GT(ws.phase.PhaseX(2, 1) + ws.phase.PhaseX(2, 2), 0.9);  // plagioclase: the second composition
  EXPECT_NEAR(ws.phase.PhaseX(3, 1), 0.3, 1e-12);                 // alkali feldspar: the reference
  EXPECT_NEAR(OrFraction(3), 0.4, 1e-12);
  for (int p : {2, 3}) {
    double sum = 0.0;
    for (int j = 1; j <= 3; ++j) sum += ws.phase.PhaseX(p, j);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_TRUE(std::isfinite(ws.phase.PhaseAffinity(p)));
    EXPECT_LT(ws.phase.PhaseAffinity(p), 1e6);
  }
  EXPECT_EQ(Log(), "");
}

// An50 Ab45 Or5 at 1400 K is homogeneous: no trial ends below the tangent
// plane away from the reference, and both feldspars get the reference
// composition back.
TEST_F(UnmixingTest, HomogeneousFeldsparDoesNotSplit) {
  Feldspar(1400.0);
  Run(2, 1400.0, {0.5, 0.45});
  EXPECT_FALSE(failed);
  EXPECT_EQ(FBest, 1e12);
  for (int j = 1; j <= 3; ++j) EXPECT_NEAR(X2(j), j == 1 ? 0.5 : j == 2 ? 0.45 : 0.05, 1e-3);
  EXPECT_NEAR(ws.phase.PhaseX(2, 3), 0.05, 1e-3);
  EXPECT_NEAR(ws.phase.PhaseX(3, 3), 0.05, 1e-3);
}

// Ab50 Or50 at 1200 K: homogeneous, and without anorthite there is no first
// trial to fall back on, so there is no second composition. The reference
// goes to plagioclase, whose affinity is taken from anorthite, absent here:
// that logarithm is refused; alkali feldspar, which would have taken the
// second composition, keeps its state, and the report says so.
TEST_F(UnmixingTest, NoSecondCompositionLeavesThePartnerAlone) {
  Feldspar(1200.0);
  ws.phase.PhaseAffinity(3) = 55.0;
  ws.phase.PhaseX(3, 2) = 0.25;
  ws.phase.PhaseAffinity(2) = 66.0;
  Run(3, 1200.0, {0.0, 0.5});
  EXPECT_EQ(FBest, 1e12);
  for (int j = 1; j <= 3; ++j) EXPECT_EQ(X2(j), 0.0);
  EXPECT_EQ(ws.phase.PhaseAffinity(3), 55.0);
  EXPECT_EQ(ws.phase.PhaseX(3, 2), 0.25);
  EXPECT_EQ(Log(),
            "\r\nUnmixing test of AlkaliFeldspar, the state of AlkaliFeldspar at the second composition: no "
            "trial found one and end-member an is absent from the reference, so it keeps its state; error in "
            "subroutine PhaseUnmixing.");
  // The reference An0 Ab50 Or50 goes to plagioclase. Its anorthite activity
  // is 0, so its affinity (Mu 0) comes from albite, the first end-member
  // with an activity: RT ln a_ab, below 0 and above RT ln 0.5 less a
  // non-ideal margin; never the log of zero.
  EXPECT_EQ(ws.phase.PhaseX(2, 2), 0.5);
  EXPECT_EQ(ws.phase.PhaseX(2, 3), 0.5);
  EXPECT_LT(ws.phase.PhaseAffinity(2), 0.0);
  EXPECT_GT(ws.phase.PhaseAffinity(2), kR * 1200.0 * std::log(0.5) - 10000.0);
}

// Each failure is reported with the phase tested, the stage of the test
// and the cause, and writes no state.
TEST_F(UnmixingTest, FailuresAreReportedAndWriteNothing) {
  Feldspar(1000.0);
  ws.phase.PhaseAffinity(2) = ws.phase.PhaseAffinity(3) = 7.0;
  // The minimiser fails at its start: its objective is missing.
  ws.objectives.minGrad = nullptr;
  Run(2, 1000.0, {0.3, 0.3});
  EXPECT_TRUE(failed);
  EXPECT_EQ(Log(),
            "\r\nInvalid procedure call or argument error in subroutine VarMet.\r\nUnmixing test of "
            "Plagioclase, the search from near end-member an: the search could not start (no Gibbs energy of "
            "mixing at its start composition); error in subroutine PhaseUnmixing.");
  // The minimiser fails on its way: an error after the start's value and
  // gradient.
  RegisterVarMetObjectives(ws);
  int calls = 0;
  const auto objective = ws.objectives.minGrad;
  ws.objectives.minGrad = [&](Workspace& w, int Phase, double T, double P, int N, Array1<double>& x,
                              double& F, Array1<double>& Grad, Array1<double>& Data, bool FirstCall,
                              bool& Failed) {
    if (++calls > 2) ThrowSysError(SysErrorKind::Overflow);
    objective(w, Phase, T, P, N, x, F, Grad, Data, FirstCall, Failed);
  };
  tm.host.eventLog.clear();
  Run(2, 1000.0, {0.3, 0.3});
  EXPECT_TRUE(failed);
  EXPECT_EQ(
      Log(),
      "\r\nOverflow error in subroutine VarMet.\r\nUnmixing test of Plagioclase, the search from near "
      "end-member an: the search stopped without reaching a minimum; error in subroutine PhaseUnmixing.");
  RegisterVarMetObjectives(ws);
  // A count outside 1..N-1.
  tm.host.eventLog.clear();
  Run(2, 1000.0, {0.3, 0.3, 0.3});
  EXPECT_EQ(Log(),
            "\r\nUnmixing test of Plagioclase, its reference composition: Subscript out of range; error in "
            "subroutine PhaseUnmixing.");
  EXPECT_EQ(ws.phase.PhaseAffinity(2), 7.0);
  EXPECT_EQ(ws.phase.PhaseAffinity(3), 7.0);
}

// The second liquid is tested against a liquid of composition Xl(1..15):
// its tangent plane is that of the liquid's own potentials (Mu = G0 less
// the liquid's potential of each component, as the saturation state gives
// them).
class SecondLiquidTest : public UnmixingTest {
 protected:
  void Test(const Array1<double>& Xl, double T, double P) {
    ASSERT_TRUE(Gibbs(ws, T, P, P));
    Array1<double> S(Bounds(1, 15)), H(Bounds(1, 15));
    mu.Resize(Bounds(1, 15));
    G0.Resize(Bounds(1, 15));
    Mu.Resize(Bounds(1, 15));
    u_Liquid(ws, 0, Xl, mu, S, H, T, P);
    for (int j = 1; j <= 15; ++j) {
      G0(j) = ws.ss.SpeciesG(76 + j);
      Mu(j) = Xl(j) > 0.0 ? G0(j) - mu(j) : 0.0;
    }
    X = Xl;
    NComp = 14;
    ws.phase.PhaseAffinity(38) = 1e6;  // as the saturation state leaves it before the test
    PhaseUnmixing(ws, 38, T, P, X, X2, FBest, NComp, Dist, G0, Mu, failed);
  }

  // The affinity of each component of the second liquid against the
  // liquid, mu(i) at X2 less mu(i) of the liquid, by the liquid model.
  std::vector<double> ComponentAffinities(const Array1<double>& Xl, double T, double P) {
    Array1<double> mu2(Bounds(1, 15)), S(Bounds(1, 15)), H(Bounds(1, 15)), Y(Bounds(1, 15));
    for (int j = 1; j <= 15; ++j) Y(j) = ws.phase.PhaseX(38, j);
    u_Liquid(ws, 0, Y, mu2, S, H, T, P);
    std::vector<double> a;
    for (int j = 1; j <= 15; ++j)
      if (Xl(j) > 0.0 && Y(j) > 0.0) a.push_back(mu2(j) - mu(j));
    return a;
  }

  Array1<double> mu;
};

// Binary liquids of silica (1) and a second component k: symmetric regular
// solutions, ln a_Si = ln(1-y) + w y^2 and ln a_k = ln y + w (1-y)^2 with
// w = W/RT, y the fraction of k. The height of y above the plane of the
// liquid x is D(y) = RT [(1-y) ln(a_Si(y)/a_Si(x)) + y ln(a_k(y)/a_k(x))],
// and its minima, by hand at 1500 K:
// - calcium phosphate (k = 12), W = 61892 J/mol, w = 4.9627: a gap at every
//   temperature the run allows (W > 2RT below 3722 K), binodal x = 0.0074765,
//   spinodal 0.11367.
//   x = 0.05 (metastable): the phosphate liquid y = 0.998452, D = -18515.6;
//   x = 0.2 (unstable): minima at y = 0.057045 (D = -223.9) and 0.998557
//     (D = -19556.7); the search ends at the first trial below the plane;
//   x at the binodal: the conjugate liquid y = 0.992524 on the plane, D = 0;
//   x = 0.002 (stable): only a metastable phosphate liquid, y = 0.966419 at
//     D = +15504.3, which Liquid2 takes with that positive affinity.
// - alumina (k = 3), W = -39120 J/mol: no gap (G of mixing convex); every
//   trial finds the liquid again and Liquid2 keeps the state it had.
TEST_F(SecondLiquidTest, BinaryGaps) {
  const double T = 1500.0, P = 1000.0;
  struct Case {
    int k;
    double x;
    std::vector<std::array<double, 2>> minima;  // (y, D); none: no second liquid
  };
  const Case cases[] = {{12, 0.05, {{0.998452, -18515.6}}},
                        {12, 0.2, {{0.057045, -223.9}, {0.998557, -19556.7}}},
                        {12, 0.0074764864, {{0.992524, 0.0}}},
                        {12, 0.002, {{0.966419, 15504.3}}},
                        {3, 0.3, {}}};
  for (const Case& c : cases) {
    const std::string where = std::to_string(c.k) + " at " + std::to_string(c.x);
    ws.phase.PhaseX(38, c.k) = 0.0;
    Array1<double> Xl(Bounds(1, 15));
    Xl(1) = 1.0 - c.x;
    Xl(c.k) = c.x;
    Test(Xl, T, P);
    EXPECT_FALSE(failed) << where;
    EXPECT_EQ(Log(), "") << where;
    EXPECT_EQ(NComp, c.k - 1) << where;  // the components after k are absent
    if (c.minima.empty()) {
      EXPECT_EQ(ws.phase.PhaseAffinity(38), 1e6) << where;
      EXPECT_EQ(ws.phase.PhaseX(38, c.k), 0.0) << where;
      continue;
    }
    const double y = ws.phase.PhaseX(38, c.k);
    const auto& m = std::abs(y - c.minima.front()[0]) < 1e-3 ? c.minima.front() : c.minima.back();
    EXPECT_NEAR(y, m[0], 2e-5) << where;
    EXPECT_NEAR(ws.phase.PhaseX(38, 1), 1.0 - m[0], 2e-5) << where;
    EXPECT_NEAR(ws.phase.PhaseAffinity(38), m[1], 0.5) << where;
    EXPECT_EQ(ws.phase.PhaseAffinity(38), FBest) << where;
    for (double a : ComponentAffinities(Xl, T, P)) EXPECT_NEAR(a, m[1], 0.5) << where;
  }
}

// A second liquid that the minimiser holds stays the same liquid: the test
// follows it from its composition in the solution (its end-members' moles)
// to the nearest stationary point apart from the liquid, even where another
// lies lower. Silica with calcium phosphate at 1500 K, x = 0.2, whose two
// minima are worked out by hand above: held near y = 0.06 it stays at the
// shallow one, held near y = 0.99 at the deep one.
TEST_F(SecondLiquidTest, HeldSecondLiquidStaysTheSameLiquid) {
  const double T = 1500.0, P = 1000.0, x = 0.2;
  const double held[][3] = {{0.06, 0.057045, -223.9}, {0.99, 0.998557, -19556.7}};  // y held, y, D
  for (const auto& c : held) {
    const std::string where = "held at " + std::to_string(c[0]);
    ws.eq.NumStable = 1;
    ws.eq.StablePhase(1) = 38;
    ws.eq.Nsave.Fill(0.0);
    ws.eq.Nsave(15 + 1) = 0.5 * (1.0 - c[0]);  // Liquid2's end-members follow the 15 liquid components
    ws.eq.Nsave(15 + 12) = 0.5 * c[0];
    Array1<double> Xl(Bounds(1, 15));
    Xl(1) = 1.0 - x;
    Xl(12) = x;
    Test(Xl, T, P);
    EXPECT_FALSE(failed) << where;
    EXPECT_NEAR(ws.phase.PhaseX(38, 12), c[1], 2e-5) << where;
    EXPECT_NEAR(ws.phase.PhaseAffinity(38), c[2], 0.5) << where;
    for (double a : ComponentAffinities(Xl, T, P)) EXPECT_NEAR(a, c[2], 0.5) << where;
  }
}

// The benchmark basalt at 1473.15 K and 1 kbar. Its liquid is unstable in
// the liquid model: a ferric liquid (Fe2O3 with Fe2SiO4, W = -179065 J/mol)
// lies 4361 J/mol below its tangent plane (an independent search by many
// starts finds the same point). The test, started from the liquid's own
// composition and near the edges, finds that liquid: every component has
// the same affinity there, the affinity of Liquid2, and its state is that
// of the liquid model at the second composition. (From the ideal start
// composition, 9.6 % phosphate against the liquid's 0.1 %, the old test
// reported +6408 J/mol here, and anything from -20 to +19 kJ/mol between
// 1450 and 1750 K.)
TEST_F(SecondLiquidTest, BasaltFindsTheFerricLiquid) {
  const double T = 1473.15, P = 1000.0;
  SetLiquid({49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0}, T, P);
  const Array1<double> Xl = ws.liq.XLiq;
  Test(Xl, T, P);
  EXPECT_FALSE(failed);
  EXPECT_EQ(Log(), "");
  EXPECT_NEAR(ws.phase.PhaseAffinity(38), -4361.0, 1.0);
  EXPECT_GT(ws.phase.PhaseX(38, 4), 0.3);  // Fe2O3
  EXPECT_GT(ws.phase.PhaseX(38, 6), 0.5);  // Fe2SiO4
  EXPECT_GT(Dist, 0.1);
  for (double a : ComponentAffinities(Xl, T, P)) EXPECT_NEAR(a, ws.phase.PhaseAffinity(38), 1.0);

  Array1<double> mu2(Bounds(1, 15)), S(Bounds(1, 15)), H(Bounds(1, 15)), Y(Bounds(1, 15));
  double sum = 0.0;
  for (int i = 1; i <= 15; ++i) {
    Y(i) = ws.phase.PhaseX(38, i);
    sum += Y(i);
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  u_Liquid(ws, 0, Y, mu2, S, H, T, P);
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(ws.phase.PhaseH(38, i), H(i));
    EXPECT_EQ(ws.phase.PhaseS(38, i), S(i));
    EXPECT_EQ(ws.phase.PhaseV(38, i), ws.ss.LiqV(i));
    EXPECT_EQ(ws.phase.PhaseG0(38, i), G0(i));
    if (Xl(i) > 0.0) {
      EXPECT_NEAR(ws.phase.PhaseMu(38, i), mu2(i), 1e-9 * std::abs(mu2(i)));
    } else {
      EXPECT_EQ(ws.phase.PhaseMu(38, i), 0.0);
    }
  }
}

// A liquid the minimiser reached with the second liquid holding most of the
// basalt (1562 K, 1 kbar): no silica left but the floor of 1e-8 mol. Taken
// from the ideal composition (the liquid's activities, normalised), the
// reference dropped silica, and the affinity, taken from the silica
// activity of the second composition, was the log of 0 ("Invalid procedure
// call"). The liquid itself is the reference now: no log outside its domain.
TEST_F(SecondLiquidTest, NoLogOutsideItsDomain) {
  const double T = 1562.0, P = 1000.0;
  SetLiquid({49.5, 1.5, 15.5, 1.2, 0.05, 8.5, 0.17, 8.0, 11.0, 2.6, 0.3, 0.15, 0.2, 0.0, 0.0}, T, P);
  const double floor = 1.7712588770544625e-09;
  ws.liq.XLiq = Vec({floor, floor, 0.0079300321026112026, floor, floor, 0.0078839684598054158, floor,
                     0.51997944380606342, 0.45667600856917662, 0.0075305328922722677, floor, floor,
                     1.7712589679940726e-09, 0.0, 0.0});
  u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
  PhaseCompositions(ws, 38, T, P, false);
  EXPECT_FALSE(m.flags.ErrorFlag);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(std::isfinite(ws.phase.PhaseAffinity(38)));
}

// A trial of the second liquid that the liquid model cannot evaluate (CO2
// at no pressure) ends the test with a report that names the liquid, the
// component the trial started near and the cause.
TEST_F(SecondLiquidTest, AFailedTrialNamesTheComponentItStartedNear) {
  ASSERT_TRUE(Gibbs(ws, 1500.0, 1000.0, 1000.0));
  G0.Resize(Bounds(1, 15));
  Mu.Resize(Bounds(1, 15));
  X = Vec({0.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0.0, 0.0, 0.1, 0.0});
  NComp = 14;
  PhaseUnmixing(ws, 38, 1500.0, 0.0, X, X2, FBest, NComp, Dist, G0, Mu, failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(
      Log(),
      "\r\nUnmixing test of Liquid2, the search from near component SiO2: the liquid model has no value "
      "at the trial's start; error in subroutine PhaseUnmixing.");
}

TEST_F(UnmixingTest, GmixingOfAnIdealSolution) {
  const double T = 1300.0;
  Array1<double> X = Vec({0.2, 0.3, 0.5});
  double G = 0.0;
  ASSERT_TRUE(Gmixing(ws, 11, T, 1.0, X, G, 3));  // garnet with its simple model
  EXPECT_NEAR(G, kR * T * (0.2 * std::log(0.2) + 0.3 * std::log(0.3) + 0.5 * std::log(0.5)), 1e-9);
}

// The objective: 0 at the reference, Failed outside the simplex, the
// gradient only when asked for, and that gradient is the slope of the
// objective itself.
TEST_F(UnmixingTest, MinGradObjective) {
  Feldspar(1400.0);
  Array1<double> Data = Vec({0.5, 0.45, 100.0, -200.0, -3000.0});
  Array1<double> G(Bounds(1, 2));
  double F = 1.0;
  bool fail = true;
  Array1<double> ref = Vec({0.5, 0.45}), full = Vec({0.5, 0.45, 0.05});
  ASSERT_TRUE(Gmixing(ws, 2, 1400.0, 1000.0, full, Data(5), 3));  // the plane passes through the reference
  MinGrad(ws, 2, 1400.0, 1000.0, 2, ref, F, G, Data, true, fail);
  EXPECT_FALSE(fail);
  EXPECT_NEAR(F, 0.0, 1e-9);

  for (auto x : {std::array<double, 2>{-0.1, 0.5}, {0.5, 1.2}, {0.6, 0.6}}) {
    Array1<double> Xb = Vec({x[0], x[1]});
    MinGrad(ws, 2, 1400.0, 1000.0, 2, Xb, F, G, Data, false, fail);
    EXPECT_TRUE(fail);
  }

  G(1) = G(2) = 42.0;
  Array1<double> Xc = Vec({0.3, 0.3});
  MinGrad(ws, 2, 1400.0, 1000.0, 2, Xc, F, G, Data, true, fail);
  EXPECT_EQ(G(1), 42.0);
  EXPECT_EQ(G(2), 42.0);

  for (auto x : {std::array<double, 2>{0.3, 0.3}, {0.1, 0.6}, {0.7, 0.1}}) {
    Array1<double> Xg = Vec({x[0], x[1]});
    MinGrad(ws, 2, 1400.0, 1000.0, 2, Xg, F, G, Data, false, fail);
    ASSERT_FALSE(fail);
    for (int i = 1; i <= 2; ++i) {
      Array1<double> Y = Vec({x[0], x[1]}), unused(Bounds(1, 2));
      double Fp = 0.0, Fm = 0.0;
      Y(i) = x[i - 1] + 1e-5;
      MinGrad(ws, 2, 1400.0, 1000.0, 2, Y, Fp, unused, Data, true, fail);
      Y(i) = x[i - 1] - 1e-5;
      MinGrad(ws, 2, 1400.0, 1000.0, 2, Y, Fm, unused, Data, true, fail);
      EXPECT_NEAR(G(i), (Fp - Fm) / 2e-5, 1e-3 * std::abs(G(i)) + 1e-3);
    }
  }
}

}  // namespace
}  // namespace zelvane

namespace zelvane {
namespace {

// The eight-component pyroxene (both pyroxenes with their seven independent
// end-members, as after a fit) at a reference with buffonite on its bound,
// 1e-16: its slope is taken into the composition space, and no trial ends
// below the tangent plane, so the pair is homogeneous and both members take
// the reference. (With the slope 0 along buffonite the tilted plane let a
// buffonite-rich trial end 3 kJ/mol below it, a second pyroxene that is
// none.)
TEST_F(UnmixingTest, PyroxeneWithAnEndMemberOnItsBoundDoesNotSplit) {
  const double T = 1373.15, P = 5000.0;
  EightComponentPyroxenes();
  ASSERT_TRUE(Gibbs(ws, T, P, P));
  G0.Resize(Bounds(1, 15));
  Mu.Resize(Bounds(1, 15));
  for (int j = 1; j <= 7; ++j) G0(j) = ws.ss.SpeciesG(EndMemberSpecies(ws, 5, j));
  X = Vec({0.4, 0.2, 0.05, 1e-16, 0.1, 0.05});
  NComp = 6;
  PhaseUnmixing(ws, 5, T, P, X, X2, FBest, NComp, Dist, G0, Mu, failed);
  EXPECT_EQ(NComp, 6);
  EXPECT_GT(FBest, 1e-7);
  for (int p : {4, 5}) {
    SCOPED_TRACE(p);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(ws.phase.PhaseX(p, j), X(j)) << j;
  }
  EXPECT_EQ(Log(), "");
}

// Pyroxene references of the eight-component model captured from a node of
// a basalt column with 2 wt% H2O and 0.1 wt% S at 1 kbar, near 1100 C,
// whose unmixing tests failed in a run's first pass: the high-Ca pyroxene
// with a negative diopside fraction, the low-Ca pyroxene without end-member
// 4. Each search ends at a second composition that the activity model
// refuses; the member that takes it is set far from saturation, and the
// report names the test, the member and the cause (it was an empty text).
TEST_F(UnmixingTest, CapturedPyroxeneFailuresNameThePhaseAndTheCause) {
  struct Case {
    int phase;
    double T, P;
    std::vector<double> X, G0, Mu;  // the reference fractions 1..6; end-members 1..7
    std::string report;
  };
  const Case cases[] = {
      {5,
       1375.477610150093,
       1000.4359183462476,
       {-0.38155711514693863, 0.4130703587136205, 0.0, 0.704012480465638, 0.24368418652036855,
        0.005485379312187102},
       {-3606783.9178966004, -3295692.8846726953, -3695578.5696450067, -3301154.1478378414,
        -3333570.7153543043, -3413109.3921929565, -3482953.799613971},
       {57059.84698731569, 20600.771529896883, 35297.14293191349, 57195.73665961763, 24139.029144576052,
        57609.26814388938, 115827.45883033844},
       "Unmixing test of HiCaPyroxene, the state of HiCaPyroxene at the second composition: the activity "
       "model refuses that composition, so it is set far from saturation; error in subroutine "
       "PhaseUnmixing."},
      {4,
       1374.3692062360276,
       1000.4359183462476,
       {0.38160479271249276, 0.20441062903073187, 0.03385540333922471, 0.0, 0.13524068280005383,
        0.01845042485672671},
       {-3606248.812780921, -3295116.741029183, -3695037.801007159, -3300557.4326852597, -3332978.464063105,
        -3412594.3183798385, -3483706.215178895},
       {5158.141736479942, 23377.695031918585, 14806.761244859314, 44253.31773796561, 35324.844717349624,
        57898.30786048481, 6762.677249844186},
       "Unmixing test of LowCaPyroxene, the state of HiCaPyroxene at the second composition: the activity "
       "model refuses that composition, so it is set far from saturation; error in subroutine "
       "PhaseUnmixing."}};
  EightComponentPyroxenes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.phase);
    tm.host.eventLog.clear();
    ASSERT_TRUE(Gibbs(ws, c.T, c.P, c.P));
    X.Resize(Bounds(1, 6));
    G0.Resize(Bounds(1, 15));
    Mu.Resize(Bounds(1, 15));
    for (int j = 1; j <= 6; ++j) X(j) = c.X[static_cast<std::size_t>(j - 1)];
    for (int j = 1; j <= 7; ++j) {
      G0(j) = c.G0[static_cast<std::size_t>(j - 1)];
      Mu(j) = c.Mu[static_cast<std::size_t>(j - 1)];
    }
    NComp = 6;
    PhaseUnmixing(ws, c.phase, c.T, c.P, X, X2, FBest, NComp, Dist, G0, Mu, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(Log(), "\r\n" + c.report);
  }
}

}  // namespace
}  // namespace zelvane
