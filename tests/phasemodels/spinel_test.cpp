// Spinel: the cation ordering of the pure end-members and of solutions, the
// activities of pure end-members, the range tests and the failure paths.
#include "phasemodels/spinel.h"

#include <array>
#include <cmath>
#include <string>

#include "phasemodels_fixture.h"
#include "state/workspace.h"

namespace zelvane {
namespace {

constexpr double T = 1400.0;

// The Mg, Cr, Ti and Fe3 variables of a composition.
struct Composition {
  double Mg, Cr, Ti, Fe3;
};

using Activities = std::array<double, 9>;  // 1..8: spn cmt usp mt hrcn mgtnt mgfer mgcmt

class SpinelTest : public PhaseModelTest {
 protected:
  Activities Act(Composition c, int& Failed, double fill = 7.0, std::string* site = nullptr) {
    Activities a;
    a.fill(fill);
    ActSpinel(ws, T, c.Mg, c.Cr, c.Ti, c.Fe3, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], Failed, site);
    return a;
  }
  SpinelOrdering Order(Composition c, int& Failed) {
    SpinelOrdering o;
    OrderSpinel(ws, T, c.Mg, c.Cr, c.Ti, c.Fe3, o, Failed);
    return o;
  }
};

TEST_F(SpinelTest, PureEndMembersOrderAsTheirStructuresRequire) {
  int Failed = 7;
  // FeCr2O4: Cr and Al stay octahedral, Fe3+ has none to place.
  SpinelOrdering o = Order({0, 1, 0, 0}, Failed);
  EXPECT_EQ(Failed, 0);
  EXPECT_EQ(o.OrderCr, 1.0);
  EXPECT_EQ(o.OrderAl, 0.0);
  EXPECT_EQ(o.OrderFe3, 0.0);

  // MgCr2O4: normal, all Mg tetrahedral.
  o = Order({1, 1, 0, 0}, Failed);
  EXPECT_EQ(o.OrderMg, 1.0);
  EXPECT_EQ(o.OrderCr, 1.0);
  EXPECT_EQ(o.OrderAl, 0.0);
  EXPECT_EQ(o.OrderFe3, 0.0);
  EXPECT_EQ(o.MgTet, 1.0);

  // FeAl2O4: no Mg to order; the inversion is carried by Al alone.
  o = Order({0, 0, 0, 0}, Failed);
  EXPECT_EQ(o.OrderMg, 0.0);
  EXPECT_EQ(o.Fe2Tet, o.OrderAl);
  EXPECT_EQ(o.AlOct, (1.0 + o.OrderAl) / 2.0);
  EXPECT_GT(o.OrderAl, 0.0);
  EXPECT_LT(o.OrderAl, 1.0);

  // MgAl2O4 and MgFe2O4: Mg tied to Al (Fe3+), no Fe2+ on either site.
  for (Composition c : {Composition{1, 0, 0, 0}, Composition{1, 0, 0, 1}}) {
    o = Order(c, Failed);
    EXPECT_EQ(Failed, 0);
    const double s = c.Fe3 == 1.0 ? o.OrderFe3 : o.OrderAl;
    EXPECT_EQ(o.OrderMg, 2.0 * s - 1.0);
    EXPECT_NEAR(o.MgTet, s, 1e-15);
    EXPECT_NEAR(o.Fe2Tet, 0.0, 1e-15);
    EXPECT_NEAR(o.Fe2Oct, 0.0, 1e-15);
  }
}

TEST_F(SpinelTest, SolutionSitesBalanceAndCrStaysOctahedral) {
  const Composition cases[] = {{0.6, 0.0, 0.1, 0.2}, {0.4, 0.3, 0.15, 0.25}, {1.2, 0.2, 0.3, 0.1}};
  for (const Composition& c : cases) {
    SCOPED_TRACE(c.Mg + 10 * c.Cr);
    int Failed = 7;
    const SpinelOrdering o = Order(c, Failed);
    ASSERT_EQ(Failed, 0);
    EXPECT_EQ(o.CrTet, 0.0);
    EXPECT_EQ(o.OrderCr, c.Cr);
    if (c.Cr == 0.0) {
      EXPECT_EQ(o.CrOct, 0.0);
    }
    // One tetrahedral site, two octahedral sites.
    EXPECT_NEAR(o.MgTet + o.Fe2Tet + o.AlTet + o.Fe3Tet + o.CrTet, 1.0, 1e-14);
    EXPECT_NEAR(o.MgOct + o.Fe2Oct + o.AlOct + o.Fe3Oct + o.TiOct + o.CrOct, 1.0, 1e-14);
    // The Mg exchange is at equilibrium: MgOct Fe2Tet = K MgTet Fe2Oct.
    const double GMg = -4.25 - 4.3 * c.Cr + 0.65 * c.Ti + 0.9 * c.Fe3 - 1.6 * o.OrderMg + 2.5 * o.OrderAl +
                       7.5 * o.OrderCr - 2.9 * o.OrderFe3;
    const double K = std::exp(GMg / (0.001987 * T));
    EXPECT_NEAR(o.MgOct * o.Fe2Tet, K * o.MgTet * o.Fe2Oct, 1e-4 * o.MgOct * o.Fe2Tet);
  }
}

TEST_F(SpinelTest, ArithmeticFaultsFailTheOrderingWithoutAMessage) {
  struct Case {
    double t;
    Composition c;
  };
  // A zero divisor (T = 0); an overflowing Fe3+ equilibrium constant near 0 K.
  for (const Case& k : {Case{0.0, {0.5, 0.1, 0.1, 0.1}}, Case{1e-3, {0, 0, 0, 0.5}}}) {
    SpinelOrdering o;
    o.MgTet = 7.0;
    int Failed = 0;
    OrderSpinel(ws, k.t, k.c.Mg, k.c.Cr, k.c.Ti, k.c.Fe3, o, Failed);
    EXPECT_EQ(Failed, -1) << k.t;
    EXPECT_EQ(o.MgTet, 7.0);  // site fractions not written

    // The activity model fails with all activities 0.
    Failed = 0;
    Activities a;
    a.fill(7.0);
    ActSpinel(ws, k.t, k.c.Mg, k.c.Cr, k.c.Ti, k.c.Fe3, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8],
              Failed);
    EXPECT_EQ(Failed, -1);
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(a[i], 0.0);
  }
  EXPECT_EQ(Log(), "");

  ws.flags.TrapErrors = false;  // the fault passes to the caller
  SpinelOrdering o;
  int Failed = 0;
  EXPECT_THROW(OrderSpinel(ws, 0.0, 0.5, 0.1, 0.1, 0.1, o, Failed), SysError);
}

TEST_F(SpinelTest, EachPureEndMemberHasUnitActivityAndEmptySitesGiveZero) {
  struct Case {
    const char* name;
    Composition c;
    int self;  // 1..8
  };
  const Case cases[] = {
      {"spn", {1, 0, 0, 0}, 1},   {"cmt", {0, 1, 0, 0}, 2},  {"usp", {0, 0, 1, 0}, 3},
      {"mt", {0, 0, 0, 1}, 4},    {"hrcn", {0, 0, 0, 0}, 5}, {"mgfer", {1, 0, 0, 1}, 7},
      {"mgcmt", {1, 1, 0, 0}, 8},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    int Failed = 7;
    const Activities a = Act(k.c, Failed);
    ASSERT_EQ(Failed, 0);
    EXPECT_NEAR(a[k.self], 1.0, 1e-12);
    // Every other end-member lacks one of its cations, but for the Fe2+ that
    // the ordering leaves within rounding of 0 in spinel and magnesioferrite.
    for (int i = 1; i <= 8; ++i)
      if (i != k.self) {
        EXPECT_NEAR(a[i], 0.0, 1e-12) << i;
      }
  }
}

// The end-members referred to their own ordering keep their references per
// temperature: whatever temperature came before, each pure one has unit
// activity at its own; a solution's activities, twice in a row or after
// another temperature, are those of a first call.
TEST_F(SpinelTest, KeptReferencesAndActivitiesFollowTheTemperature) {
  const struct {
    Composition c;
    int self;
  } pure[] = {{{0, 0, 0, 0}, 5}, {{1, 0, 0, 0}, 1}, {{0, 0, 0, 1}, 4}, {{1, 0, 0, 1}, 7}};
  const Composition solution{0.6, 0.3, 0.05, 0.2};
  auto act = [&](double TK, Composition c) {
    Activities a{};
    int Failed = 7;
    ActSpinel(ws, TK, c.Mg, c.Cr, c.Ti, c.Fe3, a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], Failed);
    EXPECT_EQ(Failed, 0);
    return a;
  };
  auto fresh = [&](double TK, Composition c) {
    ws.spinel = SpinelCache{};
    return act(TK, c);
  };
  for (double TK : {1400.0, 1300.0, 1400.0, 1250.0}) {
    SCOPED_TRACE(TK);
    for (const auto& p : pure) EXPECT_NEAR(act(TK, p.c)[p.self], 1.0, 1e-12) << p.self;
    const Activities first = act(TK, solution);
    EXPECT_EQ(act(TK, solution), first);
    EXPECT_EQ(fresh(TK, solution), first);
  }
}

TEST_F(SpinelTest, MagnetiteUlvospinelHasOnlyThoseTwoActivities) {
  int Failed = 7;
  std::string site;
  const Activities a = Act({0, 0, 0.4, 0.6}, Failed, 7.0, &site);
  EXPECT_EQ(Failed, 0);
  for (int i : {1, 2, 5, 6, 7, 8}) EXPECT_EQ(a[i], 0.0) << i;
  EXPECT_GT(a[3], 0.0);
  EXPECT_GT(a[4], 0.0);
  EXPECT_EQ(site.substr(0, 4), "[Mg:");
  EXPECT_NE(site.find(" Ti:0.200]2"), std::string::npos) << site;

  // Pure magnetite has no Ti, pure ulvospinel no Fe3+.
  EXPECT_EQ(Act({0, 0, 0, 1}, Failed)[3], 0.0);
  EXPECT_EQ(Act({0, 0, 1, 0}, Failed)[4], 0.0);
}

TEST_F(SpinelTest, CompositionsOutOfRangeAreRefusedWithTheOutputsUntouched) {
  const Composition cases[] = {
      {2, 0, 1, 0},                                                                      // Mg2TiO4: Z = -2
      {0, 1.2, 0, 0},   {0, 0, 1.1, 0},          {0, 0, 0, 1.05}, {0.5, 0.6, 0.6, 0.5},  // Z = -1.2
      {-0.01, 0, 0, 0}, {std::nan(""), 0, 0, 0},
  };
  for (const Composition& c : cases) {
    int Failed = 0;
    const Activities a = Act(c, Failed);
    EXPECT_EQ(Failed, -1) << c.Mg << " " << c.Cr << " " << c.Ti << " " << c.Fe3;
    for (int i = 1; i <= 8; ++i) EXPECT_EQ(a[i], 7.0);
  }
}

TEST_F(SpinelTest, NegativeSiteFractionsBeyondRoundingZeroAllActivities) {
  // Cr + Fe3 above 1 leaves a negative Al: the ordering puts it on a site.
  int Failed = 0;
  Activities a = Act({0.5, 0.5, 0.0, 0.5 + 1e-6}, Failed);
  EXPECT_EQ(Failed, -1);
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(a[i], 0.0) << i;

  // An excess of rounding size passes.
  a = Act({0.5, 0.5, 0.0, 0.5 + 1e-14}, Failed);
  EXPECT_EQ(Failed, 0);
}

}  // namespace
}  // namespace zelvane
