// Silica polymorphs and pyrrhotite.
#include "phasemodels/silica_pyrrhotite.h"

#include <gtest/gtest.h>

#include "activity_model_fixture.h"

namespace zelvane {
namespace {

struct Props {
  double G, H, S, V, Cp;
};

class SilicaTest : public ActivityModelTest {
 protected:
  Props Silica(int k, double T, double P) {
    GibbsSilica(ws, T, P);
    return {ws.ss.SpeciesG(k), ws.ss.SpeciesH(k), ws.ss.SpeciesS(k), ws.ss.SpeciesV(k), ws.ss.SpeciesCp(k)};
  }
};

// Above its transition each polymorph takes the high form: at 1 bar its
// volume follows T alone, V0 (1 + vT (T - 298.15)).
TEST_F(SilicaTest, HighFormsAt1300K) {
  EXPECT_DOUBLE_EQ(Silica(26, 1300, 1).V, 2.37);
  EXPECT_NEAR(Silica(27, 1300, 1).V, 2.737 * (1 + 4.829e-6 * 1001.85), 1e-12);
  EXPECT_NEAR(Silica(28, 1300, 1).V, 2.73 * (1 + 3.189e-6 * 1001.85), 1e-12);
  // High-form quartz at 1300 K: H = -909627 + integral of the table heat capacity.
  const double T = 1300, Tr = 298.15;
  const double dH = 80.01 * (T - Tr) + 2 * -240.3 * (std::sqrt(T) - std::sqrt(Tr)) +
                    3546700 * (1 / T - 1 / Tr) - (4.9157e8 / 2) * (1 / (T * T) - 1 / (Tr * Tr));
  EXPECT_NEAR(Silica(26, T, 1).H, -909627 + dH, 1e-6);
}

TEST_F(SilicaTest, QuartzSwitchRisesWithPressure) {
  // 848 K at 1 bar and 848 + 0.0237 x 4999 = 966.4763 K at 5000 bar; the
  // transition temperature itself still takes the low form.
  for (auto [TL, P] : {std::pair{848.0, 1.0}, std::pair{966.4763, 5000.0}}) {
    SCOPED_TRACE(P);
    const double p = P - 1;
    const double highV = 2.37 * (1 - 1.238e-6 * p + 7.087e-13 * p * p);
    const Props low = Silica(26, TL, P);
    const Props high = Silica(26, TL + 1e-6, P);
    EXPECT_NE(low.V, highV);
    EXPECT_NEAR(high.V, highV, 1e-12);
    EXPECT_GT(std::abs(high.G - low.G), 1.0);  // the forms do not meet
    EXPECT_GT(low.Cp - high.Cp, 10.0);         // the lambda heat capacity peaks below the switch
  }
}

// Within each form G, H, S, V and Cp are one consistent set, also with the
// pressure-shifted lambda term of the low forms.
TEST_F(SilicaTest, EachFormIsConsistent) {
  struct Case {
    int k;
    double T, P;
  };
  const Case cases[] = {{26, 700, 3000}, {26, 500, 1},    {26, 1200, 20000}, {27, 340, 2000},
                        {27, 900, 1},    {28, 450, 4000}, {28, 1000, 1},     {26, 330, 1000}};
  const double hT = 0.01, hP = 0.5;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.k << " " << c.T << " " << c.P);
    const Props r = Silica(c.k, c.T, c.P);
    const Props tp = Silica(c.k, c.T + hT, c.P), tm = Silica(c.k, c.T - hT, c.P);
    const Props pp = Silica(c.k, c.T, c.P + hP), pm = Silica(c.k, c.T, c.P - hP);
    EXPECT_NEAR(r.S, -(tp.G - tm.G) / (2 * hT), 1e-5);
    EXPECT_NEAR(r.H, r.G + c.T * r.S, 1e-6);
    EXPECT_NEAR(r.Cp, c.T * (tp.S - tm.S) / (2 * hT), 1e-5);
    EXPECT_NEAR(r.V, (pp.G - pm.G) / (2 * hP), 1e-7);
  }
}

Props Pyrrhotite(double T, double P) {
  Props r;
  GibbsPyrrhotite(T, P, r.V, r.Cp, r.H, r.S, r.G);
  return r;
}

TEST(Pyrrhotite, ReferenceStateAndPressure) {
  const Props r = Pyrrhotite(298, 1);
  EXPECT_DOUBLE_EQ(r.V, 1.82);
  EXPECT_DOUBLE_EQ(r.H, -24000 * 4.184);
  EXPECT_DOUBLE_EQ(r.S, 14.41 * 4.184);
  const Props lo = Pyrrhotite(900, 1), hi = Pyrrhotite(900, 10000);
  EXPECT_NEAR(hi.H - lo.H, 9999 * 1.82, 1e-8);
  EXPECT_NEAR(hi.G - lo.G, 9999 * 1.82, 1e-8);
  EXPECT_EQ(hi.S, lo.S);
  EXPECT_EQ(hi.V, 1.82);
}

TEST(Pyrrhotite, Transitions) {
  EXPECT_NEAR(Pyrrhotite(411, 1).Cp, (5.19 + 0.0264 * 411) * 4.184, 1e-12);  // segment 1
  EXPECT_NEAR(Pyrrhotite(598, 1).Cp, 72.8016, 1e-12);                        // segment 2
  const double above = 598.000001;
  const Props below = Pyrrhotite(598, 1), after = Pyrrhotite(above, 1);
  EXPECT_NEAR(after.Cp, (12.2 + 0.00238 * above) * 4.184, 1e-12);
  EXPECT_NEAR(after.H - below.H, 120 * 4.184, 1e-3);  // the transition enthalpy
  EXPECT_NEAR(after.S - below.S, 120 * 4.184 / 598, 1e-6);
  // Within a segment the set is consistent.
  for (double T : {350.0, 500.0, 1200.0}) {
    const double h = 0.01;
    const Props r = Pyrrhotite(T, 2000), p = Pyrrhotite(T + h, 2000), m = Pyrrhotite(T - h, 2000);
    EXPECT_NEAR(r.S, -(p.G - m.G) / (2 * h), 1e-6) << T;
    EXPECT_NEAR(r.Cp, T * (p.S - m.S) / (2 * h), 1e-6) << T;
    EXPECT_NEAR(r.H, r.G + T * r.S, 1e-8) << T;
  }
}

}  // namespace
}  // namespace zelvane
