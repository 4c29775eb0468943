#include "equilibrium/unmixing.h"

#include <cmath>

#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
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
// that logarithm is refused and reported; alkali feldspar, which would have
// taken the second composition, keeps its state.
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
  EXPECT_EQ(Log(), "\r\n error in subroutine PhaseUnmixing.");
  // The reference An0 Ab50 Or50 goes to plagioclase. Its anorthite activity
  // is 0, so its affinity (Mu 0) comes from albite, the first end-member
  // with an activity: RT ln a_ab, below 0 and above RT ln 0.5 less a
  // non-ideal margin; never the log of zero.
  EXPECT_EQ(ws.phase.PhaseX(2, 2), 0.5);
  EXPECT_EQ(ws.phase.PhaseX(2, 3), 0.5);
  EXPECT_LT(ws.phase.PhaseAffinity(2), 0.0);
  EXPECT_GT(ws.phase.PhaseAffinity(2), kR * 1200.0 * std::log(0.5) - 10000.0);
}

TEST_F(UnmixingTest, FailuresAreReportedAndWriteNothing) {
  Feldspar(1000.0);
  ws.phase.PhaseAffinity(2) = ws.phase.PhaseAffinity(3) = 7.0;
  // The minimiser fails: its objective is missing.
  ws.objectives.minGrad = nullptr;
  Run(2, 1000.0, {0.3, 0.3});
  EXPECT_TRUE(failed);
  EXPECT_NE(Log().find("\r\n error in subroutine PhaseUnmixing."), std::string::npos);
  RegisterVarMetObjectives(ws);
  // A count outside 1..N-1.
  tm.host.eventLog.clear();
  Run(2, 1000.0, {0.3, 0.3, 0.3});
  EXPECT_EQ(Log(), "\r\nSubscript out of range error in subroutine PhaseUnmixing.");
  EXPECT_EQ(ws.phase.PhaseAffinity(2), 7.0);
  EXPECT_EQ(ws.phase.PhaseAffinity(3), 7.0);
}

// The second liquid: its state at the second composition, with the
// enthalpies and entropies of the liquid model there.
TEST_F(UnmixingTest, Liquid2StateAtTheSecondComposition) {
  const double T = 1700.0;
  SetLiquid(testing::kPicrite, T, 1000.0);
  Array1<double> Xl(Bounds(1, 15)), G(Bounds(1, 15)), M(Bounds(1, 15)), Y;
  for (int j = 1; j <= 15; ++j) {
    Xl(j) = ws.liq.XLiq(j);
    G(j) = ws.ss.SpeciesG(76 + j);
    M(j) = G(j) - ws.liq.MuLiq(j);
  }
  double fb = 0, d = 0;
  int n = 14;
  bool f = false;
  PhaseUnmixing(ws, 38, T, 1000.0, Xl, Y, fb, n, d, G, M, f);
  EXPECT_EQ(n, 12);  // CO2 and FeS absent
  Array1<double> mu(Bounds(1, 15)), S(Bounds(1, 15)), H(Bounds(1, 15));
  u_Liquid(ws, 0, Y, mu, S, H, T, 1000.0);
  double sum = 0.0;
  for (int i = 1; i <= 15; ++i) {
    sum += ws.phase.PhaseX(38, i);
    EXPECT_EQ(ws.phase.PhaseX(38, i), Y(i));
    EXPECT_EQ(ws.phase.PhaseH(38, i), H(i));
    EXPECT_EQ(ws.phase.PhaseS(38, i), S(i));
    EXPECT_EQ(ws.phase.PhaseV(38, i), ws.ss.LiqV(i));
    EXPECT_EQ(ws.phase.PhaseG0(38, i), G(i));
    if (Xl(i) > 0.0) {
      EXPECT_NEAR(ws.phase.PhaseMu(38, i), mu(i), 1e-6 * std::abs(mu(i)));
    } else {
      EXPECT_EQ(ws.phase.PhaseMu(38, i), 0.0);
    }
  }
  EXPECT_NEAR(sum, 1.0, 1e-12);
  EXPECT_NEAR(ws.phase.PhaseAffinity(38), mu(1) - ws.liq.MuLiq(1), 1e-6 * std::abs(mu(1)));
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
  m.settings.thermo.PyxModel = 3;
  m.settings.thermo.SimpleModel(5) = false;
  UpdatePhaseConstants(m.db, m.settings.thermo);
  for (int p : {4, 5}) {
    ws.phaseSet.ReducedCount(p) = 7;
    ws.phaseSet.ReducedFrom(p) = 8;
  }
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

}  // namespace
}  // namespace zelvane
