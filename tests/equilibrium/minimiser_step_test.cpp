// The pieces of one minimiser step, on hand-written states.
#include "equilibrium/minimiser_step.h"

#include <cmath>

#include "equilibrium/minimiser.h"
#include "equilibrium_fixture.h"
#include "phasemodels/activity.h"
#include "phasemodels/liquid_composition.h"
#include "phasemodels/liquid_model.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

class MinimiserStepTest : public EquilibriumTest {
 protected:
  MinimiserStepTest() {
    for (int k = 1; k <= kNumOxides; ++k) ws.eq.BulkMoles(k) = 0.1 * k;
    ws.eq.BulkMoles(liq::CO2) = 0.0;
    ws.eq.BulkMoles(liq::FeS) = 0.0;
  }
  void SetAssemblage(std::initializer_list<int> phases) {
    ws.eq.NumStable = 0;
    ws.eq.StablePhase.Fill(0);
    for (int p : phases) ws.eq.StablePhase(++ws.eq.NumStable) = p;
  }
  MinimiserWork& w = ws.gmin;
  EquilibriumState& eq = ws.eq;
  PhaseState& ps = ws.phase;
};

// Olivine: fo, fa; both present.
TEST_F(MinimiserStepTest, SetNhatTakesTheStartAmountsFromTheLiquid) {
  SetAssemblage({1});
  ps.PhaseX(1, 1) = 0.8;
  ps.PhaseX(1, 2) = 0.2;
  eq.BulkMoles(liq::Fe2SiO4) = 1.0;
  for (int k = 1; k <= kNumOxides; ++k) w.Nhat(k) = eq.BulkMoles(k);
  w.Nhat(liq::Fe2SiO4) = 1.5e-8;  // falls below the floor
  w.Nhat(16) = w.Nhat(17) = 7.0;  // previous amounts are discarded
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_EQ(w.N, 17);
  EXPECT_DOUBLE_EQ(w.Nhat(16), 8e-6);
  EXPECT_DOUBLE_EQ(w.Nhat(17), 2e-6);
  const PhaseTable& t = m.db.phases;
  for (int k = 1; k <= kNumOxides; ++k) {
    double expected = eq.BulkMoles(k) - t.EndMemberStoich(1, 1, k) * 8e-6;
    if (expected < kLiquidFloor && eq.BulkMoles(k) > 0.0) expected = kLiquidFloor;
    expected -= t.EndMemberStoich(1, 2, k) * 2e-6;
    if (expected < kLiquidFloor && eq.BulkMoles(k) > 0.0) expected = kLiquidFloor;
    if (k == liq::Fe2SiO4) expected = kLiquidFloor;
    EXPECT_DOUBLE_EQ(w.Nhat(k), expected) << k;
  }
  EXPECT_EQ(w.Unbounded(16), 0);
  EXPECT_EQ(w.Unbounded(17), 0);
}

TEST_F(MinimiserStepTest, SetNhatGivesAnAbsentEndMemberNothing) {
  SetAssemblage({1});
  ps.PhaseX(1, 1) = 1.0;
  ps.PhaseX(1, 2) = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) w.Nhat(k) = eq.BulkMoles(k);
  w.Nhat(17) = 3.0;
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_EQ(w.Nhat(17), 0.0);
  EXPECT_EQ(w.Nhat(liq::Fe2SiO4), eq.BulkMoles(liq::Fe2SiO4));
}

TEST_F(MinimiserStepTest, SetNhatWithoutAssemblageLeavesEverything) {
  SetAssemblage({});
  w.N = 20;
  w.Nhat(1) = 4.0;
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_EQ(w.N, 20);
  EXPECT_EQ(w.Nhat(1), 4.0);
}

// The first end-member of the pyroxenes may go negative when the high-Ca
// pyroxene is not simple; the fifth of the spinel when the spinel is not.
TEST_F(MinimiserStepTest, SetNhatMarksTheUnboundedEndMembers) {
  SetAssemblage({4, 5, 7});
  m.settings.thermo.SimpleModel(5) = false;
  m.settings.thermo.SimpleModel(7) = false;
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  const int n4 = NumEndMembers(ws, 4), n5 = NumEndMembers(ws, 5), n7 = NumEndMembers(ws, 7);
  ASSERT_EQ(w.N, 15 + n4 + n5 + n7);
  for (int i = 16; i <= w.N; ++i) {
    const bool expected = i == 16 || i == 16 + n4 || i == 15 + n4 + n5 + 5;
    EXPECT_EQ(w.Unbounded(i) != 0, expected) << i;
  }
  m.settings.thermo.SimpleModel(5) = true;
  m.settings.thermo.SimpleModel(7) = true;
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  for (int i = 16; i <= w.N; ++i) EXPECT_EQ(w.Unbounded(i), 0) << i;
}

TEST_F(MinimiserStepTest, SetNhatRefusesMoreThan55Variables) {
  SetAssemblage({38, 38, 38, 38});  // 15 end-members each
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_NE(Log().find("Subscript out of range error in subroutine SetNhat, component: 56."),
            std::string::npos);
}

TEST_F(MinimiserStepTest, StateResidualOnlyAtFixedEntropy) {
  eq.TargetS = 250.0;
  eq.FixedSMode = false;
  EXPECT_EQ(StateResidual(ws, 260.0), 0.0);
  eq.FixedSMode = true;
  EXPECT_EQ(StateResidual(ws, 260.0), 10.0);
}

TEST_F(MinimiserStepTest, SegmentAmountKeepsTheBounds) {
  w.N = 18;
  eq.BulkMoles(1) = 0.5;
  eq.BulkMoles(2) = 0.0;
  SetAssemblage({});
  SetLiquidBounds(ws);
  struct Case {
    int i;
    double from, to, s;
    bool search;
    double expected;
  };
  const Case cases[] = {
      {1, 0.4, 0.2, 0.5, false, 0.3},            // inside
      {1, 0.4, -0.6, 0.5, false, kLiquidFloor},  // liquid of the bulk: the floor
      {2, 0.4, 0.2, 0.5, false, 0.0},            // absent from the bulk: 0
      {16, 0.4, -1.2, 0.5, false, 1e-9},         // end-member below 0
      {16, 0.0, -1.2, 0.5, false, 0.0},          // ... with nothing at the start
      {16, 1e-9, 0.0, 0.5, false, 5e-10},        // rule of the new point: only below 0
      {16, 1e-9, 0.0, 0.5, true, 1e-9},          // rule of the search: at 1e-9 or below
      {17, 0.4, -1.2, 0.5, false, -0.4},         // unbounded
  };
  w.Unbounded(17) = 1;
  for (const Case& c : cases) {
    w.Nold(c.i) = c.from;
    eq.Nsave(c.i) = c.to;
    EXPECT_DOUBLE_EQ(SegmentAmount(ws, c.i, c.s, c.search), c.expected) << c.i << " " << c.from;
  }
}

// The bounds of the liquid components: a component of the bulk is kept at
// its floor, one below 0 left as it is, one the bulk lacks held at 0 unless
// an end-member of the assemblage with a fraction other than 0 gives it
// back (a spinel beside a liquid whose bulk has no SiO2 left gives it
// SiO2); a warm start's fraction of one that consumes it gives nothing.
// Spinel end-member 1 (spn) writes -1/2 SiO2 + Al2O3 + 1/2 Mg2SiO4,
// end-member 8 (mgcmt) only MgCr2O4.
TEST_F(MinimiserStepTest, LiquidBoundsFollowTheBulkAndTheAssemblage) {
  constexpr int kSpinel = 7;
  struct Case {
    const char* name;
    double bulkSiO2;
    bool spinel;       // in the assemblage
    double xSpn;       // fraction of spn
    int expected;      // bound of SiO2
  };
  const Case cases[] = {
      {"bulk holds SiO2", 0.3, false, 0.0, kLiquidAtFloor},
      {"bulk at 0, no phase", 0.0, false, 0.0, kLiquidAtZero},
      {"bulk below 0", -5.5e-10, false, 0.0, kLiquidUnbounded},
      {"bulk at 0, spinel without spn", 0.0, true, 0.0, kLiquidAtZero},
      {"bulk at 0, spinel with spn", 0.0, true, 0.4, kLiquidAtFloor},
      {"bulk below 0, spinel with spn", -5.5e-10, true, 0.4, kLiquidUnbounded},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    eq.BulkMoles(liq::SiO2) = c.bulkSiO2;
    SetAssemblage(c.spinel ? std::initializer_list<int>{kSpinel} : std::initializer_list<int>{});
    for (int j = 1; j <= 8; ++j) ps.PhaseX(kSpinel, j) = 0.0;
    ps.PhaseX(kSpinel, 1) = c.xSpn;
    ps.PhaseX(kSpinel, 8) = 1.0 - c.xSpn;
    SetLiquidBounds(ws);
    EXPECT_EQ(w.LiquidBound(liq::SiO2), c.expected);
    EXPECT_EQ(w.LiquidBound(liq::Al2O3), kLiquidAtFloor);
    EXPECT_EQ(w.LiquidBound(liq::CO2), kLiquidAtZero);  // absent, and no phase writes it
  }
  // A warm start's mgcmt, at 0.6 from a pass when the bulk held MgCr2O4,
  // consumes a component the bulk now lacks: it gives the liquid no bound
  // and gets no start amount, and the liquid holds none of it (not -6e-6).
  eq.BulkMoles(liq::MgCr2O4) = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) w.Nhat(k) = eq.BulkMoles(k);
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_EQ(w.LiquidBound(liq::MgCr2O4), kLiquidAtZero);
  EXPECT_EQ(w.Nhat(kNumOxides + 8), 0.0);
  EXPECT_EQ(w.Nhat(liq::MgCr2O4), 0.0);
  EXPECT_DOUBLE_EQ(w.Nhat(kNumOxides + 1), 4e-6);  // spn as before
  // SetNhat keeps the liquid's SiO2 that the spinel's start amounts give it,
  // raised to the floor: 1e-5 x 0.4 x 1/2 mol.
  eq.BulkMoles(liq::SiO2) = 0.0;
  SetAssemblage({kSpinel});
  for (int k = 1; k <= kNumOxides; ++k) w.Nhat(k) = eq.BulkMoles(k);
  SetNhat(ws, w.N, w.Nhat, w.Unbounded);
  EXPECT_DOUBLE_EQ(w.Nhat(liq::SiO2), 2e-6);
  EXPECT_DOUBLE_EQ(SegmentAmount(ws, liq::SiO2, 0.0, false), kLiquidFloor);  // w.Nold at 0: the floor
}

TEST_F(MinimiserStepTest, MakeMatrixCHoldsTheMassBalanceAndThePins) {
  SetAssemblage({1, 16});
  ps.PhaseX(1, 1) = 1.0;
  ps.PhaseX(1, 2) = 0.0;  // fa absent: an empty column
  ps.PhaseX(16, 1) = 1.0;
  w.FixedComp(1) = liq::TiO2;
  const int M = 16, N = 15 + 2 + 1;
  Array2<double> C(Bounds(1, M), Bounds(1, N)), CT(Bounds(1, N), Bounds(1, M));
  MakeMatrixC(ws, M, N, C, CT, 1, w.FixedComp);
  const PhaseTable& t = m.db.phases;
  for (int r = 1; r <= M; ++r) {
    for (int c = 1; c <= N; ++c) {
      double expected = 0.0;
      if (r <= 15 && c <= 15) expected = r == c ? 1.0 : 0.0;
      if (r == 16) expected = c == liq::TiO2 ? 1.0 : 0.0;
      if (r <= 15 && c == 16) expected = t.EndMemberStoich(1, 1, r);
      if (r <= 15 && c == 18) expected = t.EndMemberStoich(16, 1, r);
      EXPECT_EQ(C(r, c), expected) << r << "," << c;
      EXPECT_EQ(CT(c, r), expected) << r << "," << c;
    }
  }
  EXPECT_FALSE(m.flags.ErrorFlag);
}

TEST_F(MinimiserStepTest, MakeMatrixCRefusesAWrongCount) {
  SetAssemblage({1});
  ps.PhaseX(1, 1) = ps.PhaseX(1, 2) = 0.5;
  Array2<double> C(Bounds(1, 15), Bounds(1, 18)), CT(Bounds(1, 18), Bounds(1, 15));
  MakeMatrixC(ws, 15, 18, C, CT, 0, w.FixedComp);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_NE(Log().find("\r\n error in subroutine MakeMatrixC."), std::string::npos);
  for (int r = 1; r <= 18; ++r)
    for (int c = 1; c <= 15; ++c) EXPECT_EQ(CT(r, c), 0.0);
}

// Potentials and totals from hand-set potentials and properties.
TEST_F(MinimiserStepTest, MakeGvSumsLiquidAndSolids) {
  SetAssemblage({1});
  Array1<double> Nhat(Bounds(1, 65));
  double mass = 0.0, G = 0.0, V = 0.0, H = 0.0, S = 0.0;
  for (int k = 1; k <= kNumOxides; ++k) {
    ws.liq.MuLiq(k) = -1000.0 * k;
    ws.liq.LiqH(k) = -500.0 * k;
    ws.liq.LiqS(k) = 2.0 * k;
    ws.ss.LiqV(k) = 0.5 * k;
    Nhat(k) = 0.01 * k;
    G += -1000.0 * k * 0.01 * k;
    mass += 0.01 * k * m.db.species.SpeciesMW(k);
    V += 0.01 * k * 0.5 * k;
    H += 0.01 * k * -500.0 * k;
    S += 0.01 * k * 2.0 * k;
  }
  ps.PhaseX(1, 1) = 1.0;
  ps.PhaseX(1, 2) = 0.0;
  ps.PhaseMu(1, 1) = -3000.0;
  ps.PhaseMu(1, 2) = -7777.0;  // not counted: fraction 0
  ps.PhaseV(1, 1) = 4.0;
  ps.PhaseS(1, 1) = 90.0;
  ps.PhaseH(1, 1) = -2e6;
  ps.PhaseCpEM(1, 1) = 170.0;
  Nhat(16) = 0.2;
  Nhat(17) = 0.3;
  eq.FixedSMode = true;
  eq.TargetS = 1234.0;
  eq.LiqCp = 99.0;
  double Vo = 0.0, So = 0.0, Ho = 0.0, Cpo = 0.0;
  Make_Gv(ws, 1400.0, 1000.0, w.Gv, Nhat, Vo, So, Ho, Cpo, false, false);
  for (int k = 1; k <= kNumOxides; ++k) EXPECT_EQ(w.Gv(k), -1000.0 * k);
  EXPECT_EQ(w.Gv(16), -3000.0);
  EXPECT_EQ(w.Gv(17), 0.0);
  EXPECT_DOUBLE_EQ(eq.SysG, G);
  EXPECT_DOUBLE_EQ(eq.SysV, V);
  EXPECT_DOUBLE_EQ(eq.SysH, H);
  EXPECT_DOUBLE_EQ(eq.SysS, S);
  EXPECT_DOUBLE_EQ(eq.GsysSum, G - 600.0);
  EXPECT_DOUBLE_EQ(eq.SysMass, mass + 0.2 * m.db.phases.EndMemberMW(1, 1));
  EXPECT_DOUBLE_EQ(Vo, V + 0.8);
  EXPECT_DOUBLE_EQ(So, S + 18.0);
  EXPECT_DOUBLE_EQ(Ho, H - 4e5);
  EXPECT_DOUBLE_EQ(Cpo, 34.0);
  EXPECT_EQ(eq.LiqCp, 0.0);
  EXPECT_DOUBLE_EQ(eq.TargetV, Vo);
  EXPECT_DOUBLE_EQ(eq.TargetH, Ho);
  EXPECT_EQ(eq.TargetS, 1234.0);  // the target of the fixed-entropy mode stays
  eq.FixedSMode = false;
  Make_Gv(ws, 1400.0, 1000.0, w.Gv, Nhat, Vo, So, Ho, Cpo, false, false);
  EXPECT_DOUBLE_EQ(eq.TargetS, So);

  // Without phases only the liquid counts and the targets stay.
  SetAssemblage({});
  eq.TargetV = eq.TargetH = eq.TargetS = 5.0;
  Make_Gv(ws, 1400.0, 1000.0, w.Gv, Nhat, Vo, So, Ho, Cpo, false, false);
  EXPECT_DOUBLE_EQ(Vo, V);
  EXPECT_EQ(Cpo, 0.0);
  EXPECT_EQ(w.Gv(16), 0.0);
  EXPECT_EQ(eq.TargetV, 5.0);
  EXPECT_EQ(eq.TargetS, 5.0);
}

// The liquid block pair by pair, as the derivatives are defined: one
// evaluation of the liquid per moved point and per pair.
void ReferenceLiquidBlock(Workspace& ws, Array2<double>& Hess, Array1<double>& Nhat, double T, double P) {
  const double h = 1e-7;
  LiquidState& liq = ws.liq;
  auto evaluate = [&] {
    MoleFractions(ws, Nhat, liq.XLiq, 15);
    u_Liquid(ws, 0, liq.XLiq, liq.MuLiq, liq.LiqS, liq.LiqH, T, P);
  };
  for (int j = 1; j <= 15; ++j) {
    if (!(Nhat(j) > 0.0)) continue;
    for (int i = 1; i <= 15; ++i) {
      const double v = Nhat(i);
      if (!(v > 0.0)) continue;
      double mm = liq.MuLiq(j);
      if (2.0 * h < v) {
        Nhat(i) = v - h;
        evaluate();
        mm = liq.MuLiq(j);
      }
      Nhat(i) = v + h;
      evaluate();
      const double mp = liq.MuLiq(j);
      Nhat(i) = v;
      evaluate();
      double d = 2.0 * h < v ? (mp - mm) / (2.0 * h) : (mp - mm) / h;
      if (std::abs(d) < 1e-16) d = 0.0;
      Hess(j, i) = d;
    }
  }
}

class LiquidHessianTest : public MinimiserStepTest {
 protected:
  LiquidHessianTest() {
    ws.gibbs(ws, 1473.15, 2000.0, 2000.0);
    for (int k = 1; k <= 15; ++k) w.Nhat(k) = eq.BulkMoles(k);
    w.Nhat(liq::TiO2) = 1.5e-7;    // one-sided
    w.Nhat(liq::MnSi05O2) = 1e-8;  // at the floor
    w.N = 15;
    SetAssemblage({});
  }
};

TEST_F(LiquidHessianTest, EqualsTheDerivativesTakenPairByPair) {
  for (bool stale : {false, true}) {
    // The liquid left by the caller: that of the point, or another one.
    MoleFractions(ws, stale ? eq.BulkMoles : w.Nhat, ws.liq.XLiq, 15);
    u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, 1473.15, 2000.0);
    Array1<double> mu0 = ws.liq.MuLiq;
    Array2<double> ref(Bounds(1, 15), Bounds(1, 15));
    ReferenceLiquidBlock(ws, ref, w.Nhat, 1473.15, 2000.0);
    const Array1<double> muAfter = ws.liq.MuLiq;
    ws.liq.MuLiq = mu0;
    Hessian(ws, w.Hess, w.Nhat, 15, 1473.15, 2000.0);
    for (int j = 1; j <= 15; ++j)
      for (int i = 1; i <= 15; ++i) EXPECT_EQ(w.Hess(j, i), ref(j, i)) << j << "," << i << " " << stale;
    for (int k = 1; k <= 15; ++k) EXPECT_EQ(ws.liq.MuLiq(k), muAfter(k));
  }
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// A point with a negative liquid component is no liquid: the liquid block
// flags it and says which component, at what amount, once (the conversion
// sets the amount to 0 and flags the call without a word, and the next pass
// of the minimiser returned with nothing said).
TEST_F(LiquidHessianTest, NegativeLiquidComponentIsToldWhereItIsMet) {
  w.Nhat(liq::Fe2O3) = -3.5e-6;
  Hessian(ws, w.Hess, w.Nhat, 15, 1473.15, 2000.0);
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_EQ(Log(),
            "\r\nNegative liquid component found in computation: Fe2O3 at -3.50E-06 mol!\r\n"
            "At exit of subroutine MimimizeG.");
}

// The potentials are homogeneous of degree 0 in the amounts: sum over i of
// n_i dMu_j/dn_i = 0; and the matrix is symmetric. Components absent from
// the bulk have empty rows and columns.
TEST_F(LiquidHessianTest, IsSymmetricAndHomogeneous) {
  w.Nhat(liq::TiO2) = 0.2;
  w.Nhat(liq::MnSi05O2) = 0.3;
  Hessian(ws, w.Hess, w.Nhat, 15, 1473.15, 2000.0);
  double scale = 0.0;
  for (int j = 1; j <= 15; ++j)
    for (int i = 1; i <= 15; ++i) scale = std::max(scale, std::abs(w.Hess(j, i) * w.Nhat(i)));
  for (int j = 1; j <= 15; ++j) {
    double sum = 0.0;
    for (int i = 1; i <= 15; ++i) {
      sum += w.Hess(j, i) * w.Nhat(i);
      EXPECT_NEAR(w.Hess(j, i), w.Hess(i, j), 1e-3 * std::abs(w.Hess(j, i)) + 1e-2) << j << "," << i;
    }
    EXPECT_NEAR(sum, 0.0, 1e-5 * scale) << j;
  }
  for (int i = 1; i <= 15; ++i) {
    EXPECT_EQ(w.Hess(liq::CO2, i), 0.0);
    EXPECT_EQ(w.Hess(i, liq::FeS), 0.0);
  }
}

// The phase block pair by pair, as the derivatives are defined.
void ReferencePhaseBlock(Workspace& ws, int Phase, double T, double P, Array1<double>& X, Array2<double>& B) {
  const double h = 1e-7, RT = 8.3143 * T;
  const int n = NumEndMembers(ws, Phase);
  Array1<double> Xt(Bounds(1, 15)), A(Bounds(1, 15));
  B.Resize(Bounds(1, 15), Bounds(1, 15));
  int Failed = 0;
  for (int i = 1; i <= n; ++i) {
    if (X(i) == 0.0) continue;
    for (int j = 1; j <= n; ++j) {
      if (X(j) == 0.0) continue;
      const double xj = X(j);
      const bool central = 2.0 * h < std::abs(xj);
      if (central) {
        X(j) = xj - h;
        for (int e = 1; e <= n; ++e) Xt(e) = X(e) / (1.0 - h);
        X(j) = xj;
      } else {
        for (int e = 1; e <= n; ++e) Xt(e) = X(e);
      }
      GetActivity(ws, Phase, T, P, Xt, n, A, Failed);
      const double lm = A(i) <= 0.0 ? 0.0 : std::log(A(i));
      X(j) = xj + h;
      for (int e = 1; e <= n; ++e) Xt(e) = X(e) / (1.0 + h);
      X(j) = xj;
      GetActivity(ws, Phase, T, P, Xt, n, A, Failed);
      const double lp = A(i) <= 0.0 ? 0.0 : std::log(A(i));
      B(i, j) = central ? RT * (lp - lm) / (2.0 * h) : RT * (lp - lm) / h;
    }
  }
}

TEST_F(MinimiserStepTest, PhaseBlockEqualsTheDerivativesTakenPairByPair) {
  ws.gibbs(ws, 1473.15, 2000.0, 2000.0);
  struct Case {
    int phase;
    std::initializer_list<double> x;
  };
  const Case cases[] = {
      {1, {0.85, 0.15}},            // olivine
      {1, {1.5e-7, 1.0 - 1.5e-7}},  // one-sided at the small end-member
      {2, {0.6, 0.4}},              // plagioclase
      {5, {0.5, 0.3}},              // high-Ca pyroxene
      {4, {0.7, 0.0, 0.3}},         // low-Ca pyroxene with an absent end-member
  };
  for (const Case& c : cases) {
    const int n = NumEndMembers(ws, c.phase);
    Array1<double> X(Bounds(1, 15)), Xr(Bounds(1, 15));
    int e = 0;
    for (double v : c.x) X(++e) = v;
    if (e > n) continue;
    Xr = X;
    Array2<double> B, ref;
    HessianModule::Hessian(ws, c.phase, 1473.15, 2000.0, X, B);
    ReferencePhaseBlock(ws, c.phase, 1473.15, 2000.0, Xr, ref);
    for (int i = 1; i <= 15; ++i) {
      EXPECT_EQ(X(i), Xr(i));
      for (int j = 1; j <= 15; ++j) EXPECT_EQ(B(i, j), ref(i, j)) << c.phase << ": " << i << "," << j;
    }
  }
  EXPECT_FALSE(m.flags.ErrorFlag);
}

// Gibbs-Duhem within the phase: sum over i of X_i d ln a_i = 0 along any
// composition change.
TEST_F(MinimiserStepTest, PhaseBlockObeysGibbsDuhem) {
  ws.gibbs(ws, 1473.15, 2000.0, 2000.0);
  Array1<double> X(Bounds(1, 15));
  X(1) = 0.85;
  X(2) = 0.15;
  Array2<double> B;
  HessianModule::Hessian(ws, 1, 1473.15, 2000.0, X, B);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_NEAR(X(1) * B(1, j) + X(2) * B(2, j), 0.0, 1e-4 * std::abs(B(1, 1))) << j;
  }
  EXPECT_GT(B(1, 1), 0.0);
}

// The full Hessian: liquid block, a pure phase (zero), a solution phase.
TEST_F(MinimiserStepTest, HessianPlacesTheBlocks) {
  ws.gibbs(ws, 1473.15, 2000.0, 2000.0);
  SetAssemblage({16, 1});
  ps.PhaseX(16, 1) = 1.0;
  ps.PhaseX(1, 1) = 0.85;
  ps.PhaseX(1, 2) = 0.15;
  for (int k = 1; k <= 15; ++k) w.Nhat(k) = eq.BulkMoles(k);
  Hessian(ws, w.Hess, w.Nhat, 18, 1473.15, 2000.0);
  Array1<double> X(Bounds(1, 15));
  X(1) = 0.85;
  X(2) = 0.15;
  Array2<double> B;
  HessianModule::Hessian(ws, 1, 1473.15, 2000.0, X, B);
  EXPECT_EQ(w.Hess(16, 16), 0.0);
  for (int a = 1; a <= 2; ++a)
    for (int b = 1; b <= 2; ++b) EXPECT_EQ(w.Hess(16 + a, 16 + b), B(a, b));
  for (int i = 1; i <= 15; ++i)
    for (int k = 16; k <= 18; ++k) EXPECT_EQ(w.Hess(i, k), 0.0);
  EXPECT_FALSE(m.flags.ErrorFlag);

  Hessian(ws, w.Hess, w.Nhat, 19, 1473.15, 2000.0);  // one variable too many
  EXPECT_TRUE(m.flags.ErrorFlag);
  EXPECT_NE(Log().find("\r\n error in subroutine Hessian."), std::string::npos);
}

// The segment of a step starts at the previous target, unless that target
// holds less than the floor of a liquid component: raised to the floor
// there, the start would hold more silica than the bulk. The step then
// starts at the current point.
TEST_F(MinimiserStepTest, SegmentStartsWithinTheBounds) {
  const double T = 1473.15, P = 1000.0;
  ws.gibbs(ws, T, P, P);
  SetAssemblage({16});  // silica, pure
  ps.PhaseX(16, 1) = 1.0;
  for (double previousSilica : {0.05, -0.05}) {
    m.flags.ErrorFlag = false;
    w.N = 16;
    for (int k = 1; k <= kNumOxides; ++k) w.Nhat(k) = eq.BulkMoles(k);
    w.Nhat(16) = 1e-3;
    w.Nhat(liq::SiO2) -= 1e-3;
    MoleFractions(ws, w.Nhat, ws.liq.XLiq, kNumOxides);
    u_Liquid(ws, 0, ws.liq.XLiq, ws.liq.MuLiq, ws.liq.LiqS, ws.liq.LiqH, T, P);
    ps.PhaseMu(16, 1) = ws.liq.MuLiq(liq::SiO2) - 500.0;
    // The previous target: silica moved from the liquid into the solid.
    eq.Nsave = w.Nhat;
    eq.Nsave(liq::SiO2) = previousSilica;
    eq.Nsave(16) = eq.BulkMoles(liq::SiO2) - previousSilica;
    const Array1<double> point = w.Nhat, target = eq.Nsave;
    w.PassCount = 3;
    w.NumFixed = 0;
    MinimisationStep(ws, T, P, false);
    ASSERT_FALSE(m.flags.ErrorFlag) << Log();
    const Array1<double>& start = previousSilica > 0.0 ? target : point;
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(w.Nold(i), start(i)) << previousSilica << " variable " << i;
    // The new point holds no silica beyond the bulk's.
    EXPECT_LE(w.Nhat(liq::SiO2) + w.Nhat(16), eq.BulkMoles(liq::SiO2) + 1e-12) << previousSilica;
  }
}

}  // namespace
}  // namespace zelvane
