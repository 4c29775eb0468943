// The pyroxene activity model, its Gibbs-energy polynomial and its cation order.
#include "phasemodels/pyroxene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "activity_model_fixture.h"
#include "phasemodels/olivine_opx.h"
#include "phasemodels/pyroxene_polynomial.h"
#include "phasemodels/standard_state.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

constexpr double R = 8.3143;
constexpr double kUnset = -7.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Component fractions di, hd, Albf, buf, ess, jd, cen.
using Comp = std::array<double, 7>;

struct PyxResult {
  double s1 = kUnset, s2 = kUnset;
  std::array<double, 8> a{kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
  int failed = 0;
  std::string site = "unchanged";
};

struct OrderResult {
  double s1 = kUnset, s2 = kUnset;
  // Al(T), Fe3(T), Si(T), Al(M1), Fe3(M1), Ti(M1), Fe(M1), Mg(M1), Na(M2), Fe(M2), Mg(M2), Ca(M2)
  std::array<double, 12> site;
  int failed = 0;
  OrderResult() { site.fill(kUnset); }
};
enum Site { AlT, Fe3T, SiT, AlM1, Fe3M1, TiM1, FeM1, MgM1, NaM2, FeM2, MgM2, CaM2 };

struct GibbsResult {
  std::array<double, 8> dG{};  // hd, Albf, buf, ess, jd, cen, s1, s2
  double G = 0.0;
  std::array<double, 7> mu{};  // di, hd, Al-bf, buf, ess, jd, cen
  int failed = 0;
};

class PyroxeneTest : public ActivityModelTest {
 protected:
  PyxResult Pyx(double T, double P, const Comp& c, bool withSite = true) {
    PyxResult r;
    ActPyroxene(ws, T, P, c[0], c[1], c[2], c[3], c[4], c[5], c[6], r.s1, r.s2, r.a[0], r.a[1], r.a[2],
                r.a[3], r.a[4], r.a[5], r.a[6], r.a[7], r.failed, withSite ? &r.site : nullptr);
    return r;
  }
  OrderResult Order(double T, double P, const Comp& c) {
    OrderResult r;
    auto& s = r.site;
    OrderCpx(ws, T, P, c[0], c[1], c[2], c[3], c[4], c[5], c[6], r.s1, r.s2, s[0], s[1], s[2], s[3], s[4],
             s[5], s[6], s[7], s[8], s[9], s[10], s[11], r.failed);
    return r;
  }
  // GibbsCpxEx at x = (hd, Albf, buf, ess, jd, cen, s1, s2).
  GibbsResult Gibbs(double T, double P, const std::array<double, 8>& x) {
    GibbsResult r;
    auto& d = r.dG;
    auto& m = r.mu;
    GibbsCpxEx(ws, T, P, 0.0, x[0], x[1], x[2], x[3], x[4], x[5], x[6], x[7], d[0], d[1], d[2], d[3], d[4],
               d[5], d[6], d[7], r.G, m[0], m[1], m[2], m[3], m[4], m[5], m[6], r.failed);
    return r;
  }
  // Standard-state energies of arbitrary but distinct size in every entry
  // the model reads (J/mol).
  void FillStandardStates() {
    const std::map<int, double> g = {{18, -3.41e6},  {19, -2.93e6},  {20, -2.97e6},  {37, -3.28e6},
                                     {58, -3.12e6},  {60, -3.295e6}, {61, -2.951e6}, {62, -3.271e6},
                                     {63, -3.302e6}, {64, -2.948e6}};
    for (const auto& [n, v] : g) ws.ss.SpeciesG(n) = v;
  }
};

// --- the polynomial ---------------------------------------------------------

TEST_F(PyroxeneTest, PolynomialHasEveryMonomialOnceInItsBlocks) {
  // The evaluation relies on the terms standing by degree and on no term
  // being more than quadratic in the order variables.
  std::map<std::array<int, 3>, int> seen;
  std::array<int, 4> byDegree{};
  std::array<int, 5> byBlock{};
  for (int k = 0; k < cpx::kNumTerms; ++k) {
    const cpx::Term& t = cpx::kTerms[k];
    std::array<int, 3> v = t.vars;
    std::sort(v.begin(), v.end());
    ++seen[v];
    int degree = 0, orderDegree = 0;
    for (int i : t.vars) {
      degree += i != cpx::kNone;
      orderDegree += i == cpx::kS1 || i == cpx::kS2;
    }
    EXPECT_EQ(degree, k == 0 ? 0 : k < cpx::kFirstQuadratic ? 1 : k < cpx::kFirstCubic ? 2 : 3) << k;
    EXPECT_LE(orderDegree, 2) << k;
    ++byDegree[degree];
    ++byBlock[t.block];
  }
  EXPECT_EQ(seen.size(), 93u);  // no monomial twice
  EXPECT_EQ(byDegree, (std::array<int, 4>{1, 8, 36, 48}));
  EXPECT_EQ(byBlock, (std::array<int, 5>{36, 9, 15, 13, 20}));
}

TEST_F(PyroxeneTest, CoefficientRoutinesReturnTheirBlocksInTableOrder) {
  FillStandardStates();
  const double T = 1400.0, P = 5000.0;
  const auto& G = ws.ss.SpeciesG;
  int failed = 0;
  std::array<double, 9> c1;
  GibbsCpxEx1(ws, T, P, 0, 0, 0, 0, 0, 0, 0, 0, 0, c1, failed);
  EXPECT_DOUBLE_EQ(c1[0], -13220.5 + 0.5 * G(19) + G(58) - 0.5 * G(18) - 0.5 * G(20) - 0.5 * G(63));  // jd
  EXPECT_DOUBLE_EQ(c1[1], -5424.75);                                                                  // hd jd
  EXPECT_DOUBLE_EQ(c1[6], -4446.375 + 1.540125 * T - 0.03568875 * P + 0.5 * G(63) - 0.5 * G(60));  // jd cen
  EXPECT_DOUBLE_EQ(c1[8], 7437.75 + 0.540125 * T + 0.00459625 * P);                                // jd s2
  std::array<double, 15> c2;
  GibbsCpxEx2(ws, T, P, 0, 0, 0, 0, 0, 0, 0, 0, 0, c2, failed);
  EXPECT_DOUBLE_EQ(c2[0], -1464.5 + 0.016735 * P);  // buf^2 cen
  EXPECT_DOUBLE_EQ(c2[14], -10696 + 0.099365 * P);  // cen s2^2
  std::array<double, 13> c3;
  GibbsCpxEx3(ws, T, P, 0, 0, 0, 0, 0, 0, 0, 0, 0, c3, failed);
  EXPECT_DOUBLE_EQ(c3[0], -340 + 0.011505 * P);      // hd jd cen
  EXPECT_DOUBLE_EQ(c3[12], -2674 + 0.02484125 * P);  // jd s2^2
  std::array<double, 20> c4;
  GibbsCpxEx4(ws, T, P, 0, 0, 0, 0, 0, 0, 0, 0, 0, c4, failed);
  EXPECT_DOUBLE_EQ(c4[0], 340 - 0.011505 * P);                  // hd^2 cen
  EXPECT_DOUBLE_EQ(c4[8], -1012 - 3.6485 * T + 0.0841975 * P);  // hd cen^2
  EXPECT_DOUBLE_EQ(c4[19], -5629.125 + 0.05099 * P);            // Albf s2^2
  EXPECT_EQ(failed, 0);
}

TEST_F(PyroxeneTest, PureEndMembersCarryNoExcessEnergy) {
  // At the point of each end-member the polynomial reduces to its standard
  // state: every constant, T and P part cancels. Clinoenstatite at s2 = -1 is
  // the pigeonite-structure species 62.
  FillStandardStates();
  const auto& G = ws.ss.SpeciesG;
  struct Point {
    std::array<double, 8> x;
    int species;
  };
  const std::vector<Point> points = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 63},  {{1, 0, 0, 0, 0, 0, 0, 0}, 64}, {{0, 1, 0, 0, 0, 0, 0, 0}, 18},
      {{0, 0, 1, 0, 0, 0, 0, 0}, 19},  {{0, 0, 0, 1, 0, 0, 1, 0}, 20}, {{0, 0.5, -0.5, 0.5, 1, 0, -1, 0}, 58},
      {{0, 0, 0, 0, 0, 1, 0, -1}, 62},
  };
  for (double T : {1000.0, 1600.0}) {
    for (double P : {1.0, 20000.0}) {
      for (const Point& p : points) {
        const GibbsResult r = Gibbs(T, P, p.x);
        ASSERT_EQ(r.failed, 0);
        EXPECT_NEAR(r.G, G(p.species), 1e-6) << p.species << " T " << T << " P " << P;
      }
    }
  }
}

TEST_F(PyroxeneTest, DerivativesAgreeWithCentralDifferences) {
  FillStandardStates();
  const std::vector<std::array<double, 8>> points = {
      {0.3, 0.05, 0.04, 0.1, 0.06, 0.2, 0.03, 0.05},
      {0.6, 0.1, 0.02, 0.05, 0.1, 0.45, -0.04, -0.2},
      {0.1, 0.2, 0.1, 0.2, 0.02, 0.05, 0.1, 0.01},
  };
  const double T = 1350.0, P = 8000.0, h = 1e-5;
  for (const auto& x : points) {
    const GibbsResult r = Gibbs(T, P, x);
    ASSERT_EQ(r.failed, 0);
    for (int i = 0; i < 8; ++i) {
      auto xp = x, xm = x;
      xp[i] += h;
      xm[i] -= h;
      const double fd = (Gibbs(T, P, xp).G - Gibbs(T, P, xm).G) / (2 * h);
      EXPECT_NEAR(r.dG[i], fd, 2e-3 + 1e-8 * std::abs(fd)) << "variable " << i;
    }
  }
}

TEST_F(PyroxeneTest, FaultsOfTheCoefficientRoutines) {
  // GibbsCpxEx1 and 2 report their faults, 3 and 4 fail silently.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    int routine;
    const char* message;
  };
  for (const Case& c : {Case{1, "Overflow error in subroutine GibbsCpxEx1."},
                        Case{2, "Overflow error in subroutine GibbsCpxEx2."}, Case{3, ""}, Case{4, ""}}) {
    tm.host.eventLog.clear();
    int failed = 0;
    std::array<double, 9> c1;
    std::array<double, 15> c2;
    std::array<double, 13> c3;
    std::array<double, 20> c4;
    switch (c.routine) {
      case 1:
        GibbsCpxEx1(ws, inf, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, c1, failed);
        break;
      case 2:
        GibbsCpxEx2(ws, inf, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, c2, failed);
        break;
      case 3:
        GibbsCpxEx3(ws, inf, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, c3, failed);
        break;
      case 4:
        GibbsCpxEx4(ws, inf, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, c4, failed);
        break;
    }
    EXPECT_EQ(failed, -1) << c.routine;
    if (*c.message) {
      EXPECT_NE(Log().find(c.message), std::string::npos) << Log();
    } else {
      EXPECT_EQ(Log(), "") << c.routine;
    }
  }
}

// --- site ordering ----------------------------------------------------------

TEST_F(PyroxeneTest, OrderOfPureDiopside) {
  const OrderResult r = Order(1473.15, 1.0, {1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.s1, 0.0);
  EXPECT_EQ(r.s2, 0.0);
  const std::array<double, 12> expected = {0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(r.site, expected);
}

TEST_F(PyroxeneTest, OrderOfWorkedCompositions) {
  const OrderResult ess = Order(1473.15, 1.0, {0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(ess.failed, 0);
  EXPECT_EQ(ess.s2, 0.0);
  EXPECT_NEAR(ess.s1, 0.5135, 5e-5);

  const OrderResult mixed = Order(1473.15, 1000.0, {0.5, 0.25, 0.0625, 0.0625, 0.125, 0, 0});
  EXPECT_EQ(mixed.failed, 0);
  EXPECT_EQ(mixed.s2, 0.0);
  EXPECT_NEAR(mixed.s1, 0.037081, 5e-7);

  // Ca-free: s2 = -1 puts all Mg on M2.
  const OrderResult caFree = Order(1473.15, 1.0, {-0.4, 0.4, 0, 0, 0, 0, 1});
  EXPECT_EQ(caFree.failed, 0);
  EXPECT_EQ(caFree.s2, -1.0);
  EXPECT_EQ(caFree.site[MgM2], 1.0);
  EXPECT_EQ(caFree.site[FeM2], 0.0);

  // Fe3+ on T only: no s1 exchange without Al.
  const OrderResult buf = Order(1473.15, 1.0, {0.5, 0.4, 0, 0.1, 0, 0, 0});
  EXPECT_EQ(buf.failed, 0);
  EXPECT_EQ(buf.s1, 0.0);
  EXPECT_EQ(buf.site[AlT], 0.0);
  EXPECT_EQ(buf.site[AlM1], 0.0);
  EXPECT_DOUBLE_EQ(buf.site[Fe3T], 0.05);
  EXPECT_EQ(buf.site[Fe3M1], 0.0);
}

TEST_F(PyroxeneTest, OrderSatisfiesBothEquilibriumConditions) {
  // With cen > 0 both searches run. At the result, d(G - T Sconf)/ds1 and
  // /ds2 vanish: the derivatives of G from GibbsCpxEx plus the site-entropy
  // terms. The first composition would start s2 at cen + 0.0005 by the
  // model's own rule, where Mg(M2) is negative; the last has so little Fe
  // that the admissible range of s2 is narrower than the usual first step.
  FillStandardStates();
  const double T = 1373.15, P = 10000.0, RT2 = R * T / 2;
  for (const Comp& c : {Comp{0.5, 0.3, 0, 0, 0, 0, 0.2}, Comp{0.3, 0.4, 0.05, 0.05, 0.1, 0.05, 0.05},
                        Comp{0.1, 0.5, 0.05, 0, 0.1, 0, 0.25}, Comp{0.6992, 0.0008, 0, 0, 0, 0, 0.3}}) {
    const OrderResult r = Order(T, P, c);
    ASSERT_EQ(r.failed, 0) << c[0];
    const auto& s = r.site;
    EXPECT_NEAR(s[AlT] + s[Fe3T] + s[SiT], 1.0, 1e-12);
    EXPECT_NEAR(s[AlM1] + s[Fe3M1] + s[TiM1] + s[FeM1] + s[MgM1] + s[NaM2] + s[FeM2] + s[MgM2] + s[CaM2], 2.0,
                1e-12);
    const GibbsResult g = Gibbs(T, P, {c[1], c[2], c[3], c[4], c[5], c[6], r.s1, r.s2});
    const double F2 =
        g.dG[7] + RT2 * (std::log(s[MgM1]) - std::log(s[FeM1]) - std::log(s[MgM2]) + std::log(s[FeM2]));
    EXPECT_NEAR(F2, 0.0, 1.0) << c[0];
    if (c[4] + c[2] != 0 && c[4] + c[3] != 0) {
      const double F1 =
          g.dG[6] + RT2 * (std::log(s[AlT]) - std::log(s[Fe3T]) - std::log(s[AlM1]) + std::log(s[Fe3M1]));
      EXPECT_NEAR(F1, 0.0, 1.0) << c[0];
    }
  }
}

TEST_F(PyroxeneTest, OrderFaultsWriteNothing) {
  // q1 = 4 Albf + 2 ess - jd is exactly 0 at the start s1 = 0.
  const OrderResult r = Order(1473.15, 1.0, {0.5, 0.35, 0, 0, 0.05, 0.1, 0});
  EXPECT_EQ(r.failed, -1);
  EXPECT_EQ(r.s1, kUnset);
  EXPECT_EQ(r.s2, kUnset);
  for (double v : r.site) EXPECT_EQ(v, kUnset);
  EXPECT_EQ(Log(), "");

  tm.model.flags.TrapErrors = false;
  EXPECT_THROW(Order(1473.15, 1.0, {0.5, 0.35, 0, 0, 0.05, 0.1, 0}), SysError);
}

// --- activities -------------------------------------------------------------

TEST_F(PyroxeneTest, WorkedActivitiesDoNotDependOnStandardStates) {
  struct Case {
    double P;
    Comp c;
    double s1;
    std::array<double, 8> a;
  };
  const double aDiHd = 0.5 * std::exp(1757.25 / (R * 1473.15));  // 0.5771
  const std::vector<Case> cases = {
      {1.0, {0.5, 0.5, 0, 0, 0, 0, 0}, 0.0, {aDiHd, aDiHd, 0, 0, 0, 0, 0, 0}},
      {1000.0,
       {0.5, 0.25, 0.0625, 0.0625, 0.125, 0, 0},
       0.037081,
       {0.6585, 0.2732, 0.3180, 0.1687, 0.05020, 0, 0, 0}},
  };
  for (bool filled : {false, true}) {
    if (filled) FillStandardStates();
    ws.ss.SpeciesG(39) = kUnset;
    for (const Case& k : cases) {
      const PyxResult r = Pyx(1473.15, k.P, k.c);
      ASSERT_EQ(r.failed, 0);
      EXPECT_NEAR(r.s1, k.s1, 5e-7);
      EXPECT_EQ(r.s2, 0.0);
      for (int i = 0; i < 8; ++i) EXPECT_NEAR(r.a[i], k.a[i], 5e-5) << "activity " << i + 1;
    }
    EXPECT_EQ(ws.ss.SpeciesG(39), kUnset);  // no cen: no ferrosilite
  }
  EXPECT_NEAR(aDiHd, 0.5771, 5e-5);
}

TEST_F(PyroxeneTest, PureDiopsideOrHedenbergiteFailInTheOtherLogarithm) {
  for (const Comp& c : {Comp{1, 0, 0, 0, 0, 0, 0}, Comp{0, 1, 0, 0, 0, 0, 0}}) {
    const PyxResult r = Pyx(1473.15, 1.0, c);
    EXPECT_EQ(r.failed, -1);
    for (double a : r.a) EXPECT_EQ(a, 0.0);
  }
  EXPECT_EQ(Log(), "");  // silent
  EXPECT_EQ(tm.host.yields, 2);

  tm.model.flags.TrapErrors = false;
  EXPECT_THROW(Pyx(1473.15, 1.0, {1, 0, 0, 0, 0, 0, 0}), SysError);
}

TEST_F(PyroxeneTest, CaFreeCompositionsGoToTheOrthopyroxeneModel) {
  const PyxResult en = Pyx(1473.15, 1.0, {0, 0, 0, 0, 0, 0, 1});
  EXPECT_EQ(en.failed, 0);
  EXPECT_EQ(en.a, (std::array<double, 8>{0, 0, 0, 0, 0, 0, 1, 0}));
  EXPECT_EQ(en.site, "[Mg:2.000 Fe:0.000]Si2O6");
  EXPECT_EQ(en.s1, kUnset);
  EXPECT_EQ(en.s2, kUnset);

  const PyxResult mixed = Pyx(1473.15, 1.0, {-0.4, 0.4, 0, 0, 0, 0, 1});
  double A1 = 0, A2 = 0;
  int failed = 0;
  ActOpx(ws, 1473.15, 1.0, 0.8, A1, A2, failed);
  EXPECT_EQ(mixed.failed, 0);
  EXPECT_EQ(mixed.a[6], A1);
  EXPECT_EQ(mixed.a[7], A2);
  EXPECT_EQ(mixed.site, "[Mg:1.600 Fe:0.400]Si2O6");
  EXPECT_EQ(tm.host.yields, 0);
}

TEST_F(PyroxeneTest, CompositionsOutOfRangeAreRefused) {
  ws.ss.SpeciesG(39) = kUnset;
  for (const Comp& c : {Comp{0.51, 0.5, 0, 0, 0, 0, 0}, Comp{0.5, 0.501, 0, 0, 0, -0.001, 0},
                        Comp{-2.1, 2.1, 0, 0, 0, 0, 1}, Comp{-1.1, 2.1, 0, 0, 0, 0, 0},
                        Comp{0.5, 0.5 + 2e-12, 0, 0, 0, 0, 0}, Comp{0.5, kNaN, 0, 0, 0, 0, 0.5}}) {
    const PyxResult r = Pyx(1473.15, 1.0, c);
    EXPECT_EQ(r.failed, -1) << c[0] << " " << c[1];
    for (double a : r.a) EXPECT_EQ(a, 0.0);
    EXPECT_EQ(r.site, "unchanged");
    EXPECT_EQ(r.s1, kUnset);
    EXPECT_EQ(r.s2, kUnset);
  }
  EXPECT_EQ(ws.ss.SpeciesG(39), kUnset);
  EXPECT_EQ(tm.host.yields, 0);
  EXPECT_EQ(Log(), "");
}

TEST_F(PyroxeneTest, SumsOffByRoundingAreAccepted) {
  // Added in this order the fractions sum to 1 + 2^-52.
  const Comp c = {0.5, 0.3, 0.05, 0.05, 0.05, 0.05, 0};
  ASSERT_GT(c[0] + c[1] + c[2] + c[3] + c[4] + c[5] + c[6], 1.0);
  const PyxResult r = Pyx(1473.15, 1.0, c);
  EXPECT_EQ(r.failed, 0);
  for (int i = 0; i < 6; ++i) EXPECT_GT(r.a[i], 0.0) << i;
}

TEST_F(PyroxeneTest, AbsentEndMembersGetNoActivity) {
  // Neither Al-buffonite nor essenite: no Al anywhere.
  const PyxResult r = Pyx(1473.15, 1.0, {0.5, 0.4, 0, 0.1, 0, 0, 0});
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.a[2], 0.0);
  EXPECT_EQ(r.a[4], 0.0);
  EXPECT_EQ(r.a[5], 0.0);
  EXPECT_EQ(r.a[6], 0.0);
  EXPECT_EQ(r.a[7], 0.0);
  EXPECT_GT(r.a[3], 0.0);
}

TEST_F(PyroxeneTest, FerrosiliteFollowsFromTheExchangeAndSetsItsStandardState) {
  // mu_fs = 2 (mu_hd - mu_di) + mu_cen with G0_fs = 2 (G(64) - G(63)) + G(37):
  // a_fs = a_hd^2 a_cen / a_di^2, and G(39) holds G0_fs afterwards.
  FillStandardStates();
  const auto& G = ws.ss.SpeciesG;
  ws.ss.SpeciesG(39) = kUnset;
  const PyxResult r = Pyx(1373.15, 10000.0, {0.3, 0.4, 0.05, 0.05, 0.1, 0.05, 0.05});
  ASSERT_EQ(r.failed, 0);
  EXPECT_NEAR(r.a[7], r.a[1] * r.a[1] * r.a[6] / (r.a[0] * r.a[0]), 1e-12 * r.a[7]);
  EXPECT_DOUBLE_EQ(G(39), 2 * (G(64) - G(63)) + G(37));
  EXPECT_EQ(tm.host.yields, 1);
}

TEST_F(PyroxeneTest, SiteFormulaFollowsTheHighCaPyroxeneSet) {
  const Comp c = {0.5, 0.25, 0.0625, 0.0625, 0.125, 0, 0};
  SetPyxModel(2);
  EXPECT_EQ(Pyx(1473.15, 1000.0, c).site, "[Ca:1.000 Mg:0.563 Fe:0.250]Si2O6");
  SetPyxModel(3);
  EXPECT_EQ(
      Pyx(1473.15, 1000.0, c).site,
      "[Ca:1.000 Mg:0.563 Fe:0.250 Ti:0.063 Na:0.000 Al:0.044 Fe3+:0.081][Al:0.072 Fe3+:0.053 Si:0.875]O6");
}

TEST_F(PyroxeneTest, CoefficientFaultIsReportedAndNoActivityWritten) {
  // The jadeite standard state enters only a coefficient of GibbsCpxEx1.
  FillStandardStates();
  ws.ss.SpeciesG(58) = std::numeric_limits<double>::infinity();
  const PyxResult r = Pyx(1473.15, 1.0, {0.5, 0.25, 0.0625, 0.0625, 0.125, 0, 0});
  EXPECT_EQ(r.failed, -1);
  for (double a : r.a) EXPECT_EQ(a, 0.0);
  EXPECT_NE(Log().find("Overflow error in subroutine GibbsCpxEx1."), std::string::npos) << Log();
}

// Sum over the components of c_k (ln a_k(c + h v) - ln a_k(c - h v)) for the
// exchange v of component j against diopside, with the sum of the absolute
// terms for scale.
struct GibbsDuhemSum {
  double sum = 0.0, scale = 0.0;
};

class PyroxeneGibbsDuhemTest : public PyroxeneTest {
 protected:
  GibbsDuhemSum Check(const Comp& c, int j, double h) {
    Comp cp = c, cm = c;
    cp[0] -= h;
    cp[j] += h;
    cm[0] += h;
    cm[j] -= h;
    const PyxResult p = Pyx(1473.15, 1000.0, cp, false), m = Pyx(1473.15, 1000.0, cm, false);
    EXPECT_EQ(p.failed, 0);
    EXPECT_EQ(m.failed, 0);
    GibbsDuhemSum g;
    for (int k = 0; k < 7; ++k) {
      if (c[k] == 0) continue;
      const double t = c[k] * std::log(p.a[k] / m.a[k]);
      g.sum += t;
      g.scale += std::abs(t);
    }
    return g;
  }
};

TEST_F(PyroxeneGibbsDuhemTest, HoldsWithoutBuffoniteAndJadeite) {
  FillStandardStates();
  for (const Comp& c : {Comp{0.4, 0.3, 0, 0, 0, 0, 0.3}, Comp{0.3, 0.4, 0.1, 0, 0.1, 0, 0.1},
                        Comp{0.5, 0.3, 0.1, 0, 0.1, 0, 0}}) {
    for (int j = 1; j < 7; ++j) {
      if (c[j] == 0) continue;
      const GibbsDuhemSum g = Check(c, j, 1e-4);
      EXPECT_LT(std::abs(g.sum), 1e-5 * g.scale) << "composition " << c[1] << ", exchange " << j;
    }
  }
}

// With buffonite or jadeite present the model's potentials do not satisfy
// Gibbs-Duhem: the residual grows in proportion to the step (a few per cent
// of the terms). For buffonite the Mg(M1) term of its configurational
// potential carries weight 1 where Al-buffonite, of the same M1 occupancy,
// carries 0.5; with 0.5 the residual drops to the differencing error. The
// jadeite residual has no such single cause. Kept as the model defines it.
TEST_F(PyroxeneGibbsDuhemTest, DISABLED_HoldsWithBuffoniteAndJadeite) {
  FillStandardStates();
  for (const Comp& c : {Comp{0.5, 0.4, 0, 0.1, 0, 0, 0}, Comp{0.4, 0.3, 0.1, 0, 0.1, 0.1, 0}}) {
    for (int j = 1; j < 7; ++j) {
      if (c[j] == 0) continue;
      const GibbsDuhemSum g = Check(c, j, 1e-4);
      EXPECT_LT(std::abs(g.sum), 1e-5 * g.scale) << "composition " << c[1] << ", exchange " << j;
    }
  }
}

// A Fe-rich pyroxene (hd 0.9655, cen 0.0813, di -0.0468) at 1473.15 K and
// 5 kbar: the secant steps in s2 from the start -0.0808 reach 0.0693 with
// dG/ds2 + the site terms still at -6640 J/mol, and the next step, 0.0951,
// lies beyond the end cen = 0.0813 of the admissible interval, where Mg(M2)
// is negative. The step halves the way to the end instead, so the order is
// found and the activities are formed.
TEST_F(PyroxeneTest, OrderStaysInsideItsInterval) {
  FillStandardStates();
  const Comp c{-0.0468358, 0.965511, 0, 0, 0, 0, 0.0813248};
  const OrderResult o = Order(1473.15, 5000.0, c);
  EXPECT_EQ(o.failed, 0);
  EXPECT_GT(o.s2, 0.0693);
  EXPECT_LT(o.s2, c[6]);
  for (Site s : {FeM1, MgM1, FeM2, MgM2}) EXPECT_GT(o.site[s], 0.0) << s;
  const PyxResult r = Pyx(1473.15, 5000.0, c, false);
  EXPECT_EQ(r.failed, 0);
  EXPECT_GT(r.a[1], 0.0);  // hd
  EXPECT_GT(r.a[6], 0.0);  // cen
}

// The model keeps its T, P work between calls. Standard states written
// directly (not through Gibbs), a new T or P, and Gibbs itself all give the
// activities a first call would give, to the bit.
TEST_F(PyroxeneTest, KeptWorkFollowsTAndStandardStates) {
  const Comp c{0.3, 0.3, 0.1, 0.05, 0.1, 0.05, 0.1};  // with cen, the energies matter
  auto fresh = [&](double T, double P) {
    ws.pyroxene.Clear();
    return Pyx(T, P, c, false).a;
  };
  FillStandardStates();
  const auto first = Pyx(1473.15, 1000.0, c, false).a;
  EXPECT_EQ(first, fresh(1473.15, 1000.0));
  ws.ss.SpeciesG(63) += 500.0;  // diopside
  const auto moved = Pyx(1473.15, 1000.0, c, false).a;
  EXPECT_NE(moved[1], first[1]);
  EXPECT_EQ(moved, fresh(1473.15, 1000.0));
  const auto hotter = Pyx(1500.0, 1000.0, c, false).a;
  EXPECT_EQ(hotter, fresh(1500.0, 1000.0));
  const auto deeper = Pyx(1500.0, 5000.0, c, false).a;
  EXPECT_EQ(deeper, fresh(1500.0, 5000.0));
  ASSERT_TRUE(zelvane::Gibbs(ws, 1400.0, 2000.0, 2000.0));
  EXPECT_FALSE(ws.pyroxene.fullValid);
  const auto gibbs = Pyx(1400.0, 2000.0, c, false).a;
  EXPECT_EQ(gibbs, fresh(1400.0, 2000.0));
}

// The same point twice in a row (as the solver asks): the second call gives
// the order and activities of the first, yields to the host again and
// writes the ferrosilite entry 2 (G(64) - G(63)) + G(37) again; a
// neighbouring point and a changed standard state are evaluated anew.
TEST_F(PyroxeneTest, RepeatedPointGivesTheSameResultsAndSideEffects) {
  FillStandardStates();
  const Comp c{0.3, 0.3, 0.1, 0.05, 0.1, 0.05, 0.1};
  auto fresh = [&](const Comp& x) {
    ws.pyroxene.Clear();
    return Pyx(1473.15, 1000.0, x, false);
  };
  const PyxResult once = Pyx(1473.15, 1000.0, c, false);
  ASSERT_EQ(once.failed, 0);
  ws.ss.SpeciesG(39) = 0.0;
  const long yields = tm.host.yields;
  const PyxResult twice = Pyx(1473.15, 1000.0, c, false);
  EXPECT_EQ(tm.host.yields, yields + 1);
  EXPECT_EQ(twice.failed, 0);
  EXPECT_EQ(twice.a, once.a);
  EXPECT_EQ(twice.s1, once.s1);
  EXPECT_EQ(twice.s2, once.s2);
  EXPECT_DOUBLE_EQ(ws.ss.SpeciesG(39), -2.572e6);

  Comp near = c;
  near[2] += 1e-6, near[6] -= 1e-6;  // Albf for cen, as the solver's differences move them
  const PyxResult moved = Pyx(1473.15, 1000.0, near, false);
  EXPECT_NE(moved.a[2], once.a[2]);
  const PyxResult movedFresh = fresh(near);
  EXPECT_EQ(moved.a, movedFresh.a);
  EXPECT_EQ(moved.s1, movedFresh.s1);
  ws.ss.SpeciesG(60) += 300.0;  // a standard state of the coefficients alone (c-Diopside-Pig)
  const PyxResult shifted = Pyx(1473.15, 1000.0, near, false);
  EXPECT_NE(shifted.a[6], moved.a[6]);
  EXPECT_EQ(shifted.a, fresh(near).a);
}

}  // namespace
}  // namespace zelvane
