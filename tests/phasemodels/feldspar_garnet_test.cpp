// Ternary feldspar and garnet: purity thresholds, the binary joins against
// the two-component subregular formulas, uncapped activities and refusals.
#include <cmath>

#include "phasemodels/feldspar.h"
#include "phasemodels/garnet.h"
#include "phasemodels_fixture.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

constexpr double kRgas = 8.3143;

// Activity of component 1 in a two-component subregular solution
// G_ex = x1 x2 (W12 x2 + W21 x1), W12 = RT ln gamma_1 at infinite dilution:
// RT ln gamma_1 = x2^2 (W12 + 2 x1 (W21 - W12)).
double Subregular(double x1, double W12, double W21, double RT) {
  const double x2 = 1.0 - x1;
  return x1 * std::exp(x2 * x2 * (W12 + 2.0 * x1 * (W21 - W12)) / RT);
}

class FeldsparTest : public PhaseModelTest {
 protected:
  static constexpr double T = 1400.0, P = 5000.0;
  double RT() const { return kRgas * T; }
  double WAbOr() const { return 18810.0 - 10.3 * T + 0.4602 * P; }
  double WOrAb() const { return 27320.0 - 10.3 * T + 0.3264 * P; }
};

TEST_F(FeldsparTest, PureEndMembersAboveTheThresholdGiveTheirFractions) {
  double a[3] = {7, 7, 7};
  ActFeldspar(ws, T, P, 0.000005, 0.999995, 0.0, a[0], a[1], a[2]);
  EXPECT_EQ(a[0], 0.000005);
  EXPECT_EQ(a[1], 0.999995);
  EXPECT_EQ(a[2], 0.0);

  // 0.99999 exactly takes the model: the small orthoclase fraction is
  // raised by the Ab-Or interaction.
  ActFeldspar(ws, T, P, 0.0, 0.99999, 0.00001, a[0], a[1], a[2]);
  EXPECT_NEAR(a[2], Subregular(0.00001, WOrAb(), WAbOr(), RT()), 1e-12);
  EXPECT_GT(a[2], 2.0 * 0.00001);
}

TEST_F(FeldsparTest, SmallFractionsFollowTheirOwnThresholds) {
  // Orthoclase above 1e-7 takes the model; albite at or below 1e-6 keeps its fraction.
  double aAn = 0, aAb = 0, aOr = 0;
  ActFeldspar(ws, T, P, 0.4 - 5e-7, 0.6, 5e-7, aAn, aAb, aOr);
  EXPECT_GT(aOr, 2.0 * 5e-7);  // raised by its strong interactions with Ab and An

  ActFeldspar(ws, T, P, 0.6 - 5e-7, 5e-7, 0.4, aAn, aAb, aOr);
  EXPECT_EQ(aAb, 5e-7);
  EXPECT_GT(aOr, 0.4);
}

TEST_F(FeldsparTest, BinaryJoinsReduceToTheirMargulesForms) {
  for (double x : {0.1, 0.35, 0.8}) {
    SCOPED_TRACE(x);
    double aAn = 0, aAb = 0, aOr = 0;
    // An-Ab: G_ex = W(AbAn) X_Ab X_An^2, the two-member plagioclase.
    const double W = 7924.0, An = x, Ab = 1.0 - x;
    ActFeldspar(ws, T, P, An, Ab, 0.0, aAn, aAb, aOr);
    EXPECT_NEAR(aAn, An * std::exp(2.0 * W * Ab * Ab * An / RT()), 1e-12);
    EXPECT_NEAR(aAb, Ab * std::exp(W * An * An * (2.0 * An - 1.0) / RT()), 1e-12);
    EXPECT_EQ(aOr, 0.0);

    // Ab-Or: the two-member alkali feldspar.
    ActFeldspar(ws, T, P, 0.0, x, 1.0 - x, aAn, aAb, aOr);
    EXPECT_EQ(aAn, 0.0);
    EXPECT_NEAR(aAb, Subregular(x, WAbOr(), WOrAb(), RT()), 1e-12);
    EXPECT_NEAR(aOr, Subregular(1.0 - x, WOrAb(), WAbOr(), RT()), 1e-12);
  }
}

TEST_F(FeldsparTest, ActivitiesAreNotCappedAtOne) {
  // An-Or at 1000 K, 1 bar: RT ln gamma_Or = X_An^2 (W_OrAn + 2 X_Or (W_AnOr - W_OrAn)).
  const double t = 1000.0, rt = kRgas * t;
  double aAn = 0, aAb = 0, aOr = 0;
  ActFeldspar(ws, t, 1.0, 0.5, 0.0, 0.5, aAn, aAb, aOr);
  const double expected = Subregular(0.5, 40317.0, 38974.0 - 0.1037, rt);
  EXPECT_NEAR(aOr, expected, 1e-12);
  EXPECT_GT(aOr, 1.0);
}

TEST_F(FeldsparTest, AnAnorthiteRemainderAtOrBelowZeroRaises) {
  double aAn = 7, aAb = 7, aOr = 7;
  EXPECT_THROW(ActFeldspar(ws, T, P, 0.3, 0.5, 0.6, aAn, aAb, aOr), SysError);
  EXPECT_EQ(aAn, 7.0);
}

class GarnetTest : public PhaseModelTest {
 protected:
  static constexpr double T = 1500.0, P = 20000.0;
  double RT() const { return kRgas * T; }
};

TEST_F(GarnetTest, BinaryJoinsReduceToTheSubregularForm) {
  // a = X^3 exp(RT ln gamma / RT) on the three sites.
  auto cube = [](double x, double w12, double w21, double rt) { return x * x * Subregular(x, w12, w21, rt); };
  const double WMgFe = 2117.0 + 0.07 * (P - 1.0), WFeMg = 695.0;
  const double WCaFe = 873.0 + 1.69 * T, WFeCa = 6773.0 + 1.69 * T + 0.03 * (P - 1.0);
  double aCa = 7, aMg = 7, aFe = 7;

  ActGarnet(ws, T, P, 0.0, 0.5, 0.5, aCa, aMg, aFe);
  EXPECT_EQ(aCa, 0.0);
  EXPECT_NEAR(aMg, cube(0.5, WMgFe, WFeMg, RT()), 1e-14);
  EXPECT_NEAR(aFe, cube(0.5, WFeMg, WMgFe, RT()), 1e-14);

  ActGarnet(ws, T, P, 0.3, 0.0, 0.7, aCa, aMg, aFe);
  EXPECT_NEAR(aCa, cube(0.3, WCaFe, WFeCa, RT()), 1e-14);
  EXPECT_EQ(aMg, 0.0);
  EXPECT_NEAR(aFe, cube(0.7, WFeCa, WCaFe, RT()), 1e-14);
}

TEST_F(GarnetTest, PurityThresholdAndFractionsAtOrBelowZero) {
  double aCa = 7, aMg = 7, aFe = 7;
  ActGarnet(ws, T, P, 0.003, 0.995, 0.002, aCa, aMg, aFe);
  EXPECT_EQ(aCa, 0.003);
  EXPECT_EQ(aMg, 0.995);
  EXPECT_EQ(aFe, 0.002);

  // 0.99 exactly takes the model: the cube of the fraction shows.
  ActGarnet(ws, T, P, 0.006, 0.99, 0.004, aCa, aMg, aFe);
  EXPECT_NEAR(aMg, 0.99 * 0.99 * 0.99, 1e-3);
  EXPECT_NE(aCa, 0.006);

  // A negative almandine remainder gets 0; the others are still evaluated.
  ActGarnet(ws, T, P, 0.6, 0.5, -0.1, aCa, aMg, aFe);
  EXPECT_EQ(aFe, 0.0);
  EXPECT_GT(aCa, 0.0);
  EXPECT_GT(aMg, 0.0);
}

}  // namespace
}  // namespace zelvane
