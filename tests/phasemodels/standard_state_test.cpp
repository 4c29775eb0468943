// Gibbs: the standard-state tables of every species and liquid component.
#include "phasemodels/standard_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "activity_model_fixture.h"
#include "phasemodels/albite.h"
#include "phasemodels/fluids.h"
#include "phasemodels/silica_pyrrhotite.h"
#include "state/sys_error.h"

namespace zelvane {
namespace {

constexpr double R = 8.3143;
const double kREff = 100 * 0.08314467 * 154 / (3.0626 * 3.691 * 3.691 * 3.691);

// A copy of the tables after one call.
struct Tables {
  std::array<double, 92> G{}, H{}, S{}, V{}, Cp{};       // species 1..91
  std::array<double, 16> LG{}, LH{}, LS{}, LCp{}, LV{};  // liquid components 1..15
  double GO2 = 0;
};

class GibbsTest : public ActivityModelTest {
 protected:
  Tables Take() const {
    const StandardStateTables& ss = ws.ss;
    Tables t;
    for (int i = 1; i <= 91; ++i) {
      t.G[i] = ss.SpeciesG(i);
      t.H[i] = ss.SpeciesH(i);
      t.S[i] = ss.SpeciesS(i);
      t.V[i] = ss.SpeciesV(i);
      t.Cp[i] = ss.SpeciesCp(i);
    }
    for (int k = 1; k <= 15; ++k) {
      t.LG[k] = ss.LiqG0(k);
      t.LH[k] = ss.LiqH0(k);
      t.LS[k] = ss.LiqS0(k);
      t.LCp[k] = ss.LiqCp0(k);
      t.LV[k] = ss.LiqV(k);
    }
    t.GO2 = ss.GO2;
    return t;
  }
  Tables At(double T, double P, double Ps) {
    EXPECT_TRUE(Gibbs(ws, T, P, Ps)) << Log();
    return Take();
  }
  Tables At(double T, double P) { return At(T, P, P); }

  // Gives species `to` every table value of species `from`, so that `to`
  // shows the general evaluation of `from` without its special rule.
  void Twin(int from, int to) {
    SpeciesTable& t = ws.db.species;
    for (auto* c : {&t.SpeciesHf, &t.SpeciesS0, &t.SpeciesV0, &t.SpeciesK0, &t.SpeciesK1, &t.SpeciesK2,
                    &t.SpeciesK3, &t.SpeciesV1, &t.SpeciesV2, &t.SpeciesV3, &t.SpeciesV4, &t.SpeciesTLambda,
                    &t.SpeciesHt, &t.SpeciesL1, &t.SpeciesL2})
      (*c)(to) = (*c)(from);
  }
};

bool IsLiquidFromFusion(int i) { return (i >= 77 && i <= 88) || i == 91; }  // components 1..12, 15

// What each entry departs from a consistent set by, as the rules say.
struct Expected {
  bool H = true, S = true, V = true, Cp = true;
  double dH = 0;       // H - (G + T S)
  double dS = 0;       // -dG/dT - S
  double vFactor = 1;  // dG/dP = V vFactor
  double dCp = 0;      // T dS/dT - Cp
};

Expected Departures(const SpeciesTable& t, int i, double T, double P) {
  Expected e;
  // Fluid species: 0.3333 for 1/3 in the 1-bar entropy, and the gas constant
  // of G against that of the equation of state.
  const int fluidRow = i == 13 ? 1 : i == 14 ? 2 : i == 69 ? 3 : i == 70 ? 4 : i == 71 ? 5 : i == 73 ? 6 : 0;
  if (fluidRow != 0 || i == 89) {
    const double d = 1e-4 * FluidReference(fluidRow != 0 ? fluidRow : 1).e / (T * T * T);
    e.dS = -d;
    e.dCp = -d;
    if (fluidRow != 0) e.vFactor = R / kREff;
  }
  // Lambda heat capacity below the transition enters H and S but not Cp.
  const int lambdaOf = i == 57 ? 40 : i;
  if (lambdaOf <= 76 &&
      (lambdaOf == 4 || lambdaOf == 11 || lambdaOf == 12 || lambdaOf == 24 || lambdaOf == 40) &&
      T < t.SpeciesTLambda(lambdaOf)) {
    const double l = t.SpeciesL1(lambdaOf) + t.SpeciesL2(lambdaOf) * T;
    e.dCp = T * l * l;
  }
  // FeS-Liq and FeO: no pressure term in G, heat capacities of the solids.
  if (i == 67 || i == 68) e.V = e.Cp = false;
  // CO2 in the melt: the volume is the melt's, G has a correction term.
  if (i == 90) e.V = false;
  // Liquid components 1..12 and 15: H and S at 1 bar, the stored volume
  // shortened, the heat capacity that of the solid (not for SiO2).
  if (IsLiquidFromFusion(i)) {
    if (P != 1) e.H = e.S = e.V = false;
    if (i != 77) e.Cp = false;
  }
  if (i == 89) e.Cp = false;  // water in the melt: checked on its own
  if (i == 77) {              // SiO2: a correction of G alone
    const double tc = T - 273.15;
    e.dH = -1000 * (0.75743 - 0.0044426 * tc + 2.4167e-6 * tc * tc);
    e.dS = -1000 * (-0.0044426 + 2 * 2.4167e-6 * tc);
  }
  return e;
}

// S = -dG/dT, H = G + T S, V = dG/dP and Cp = T dS/dT for every entry,
// away from the transitions, but for the departures the rules make.
TEST_F(GibbsTest, EveryEntryIsConsistent) {
  const std::pair<double, double> points[] = {
      {500, 1000}, {700, 1}, {1100, 3000}, {1350, 10000}, {1550, 20000}};
  const double hT = 0.02;
  for (auto [T, P] : points) {
    const double hP = P == 1 ? 1e-3 : P * 1e-4;
    const Tables r = At(T, P);
    const Tables tp = At(T + hT, P), tm = At(T - hT, P);
    const Tables pp = At(T, P + hP), pm = At(T, P - hP);
    for (int i = 1; i <= 91; ++i) {
      SCOPED_TRACE(::testing::Message() << "species " << i << " at " << T << " K, " << P << " bar");
      const Expected e = Departures(ws.db.species, i, T, P);
      if (e.H) {
        EXPECT_NEAR(r.H[i] - (r.G[i] + T * r.S[i]), e.dH, 1e-9 * std::abs(r.H[i]) + 1e-9);
      }
      if (e.S) {
        EXPECT_NEAR(-(tp.G[i] - tm.G[i]) / (2 * hT) - r.S[i], e.dS, 2e-6 * std::abs(r.S[i]) + 1e-5);
      }
      if (e.V) {
        EXPECT_NEAR((pp.G[i] - pm.G[i]) / (2 * hP), r.V[i] * e.vFactor, 1e-6 * std::abs(r.V[i]) + 1e-6);
      }
      if (e.Cp) {
        EXPECT_NEAR(T * (tp.S[i] - tm.S[i]) / (2 * hT) - r.Cp[i], e.dCp, 1e-5 * std::abs(r.Cp[i]) + 1e-4);
      }
    }
  }
}

// Components 1..12 and 15 at pressure: H and S stay those of 1 bar, the
// heat capacity is the solid species' and the stored volume leaves out the
// second-order terms of the volume behind G.
TEST_F(GibbsTest, LiquidComponentsAtPressure) {
  const SpeciesTable& t = ws.db.species;
  const double T = 1300, P = 5000, hP = 0.5, hT = 0.02;
  const Tables one = At(T, 1), at = At(T, P);
  const Tables pp = At(T, P + hP), pm = At(T, P - hP);
  const Tables tp = At(T + hT, 1), tm = At(T - hT, 1);
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(at.LH[k], one.LH[k]);
    EXPECT_EQ(at.LS[k], one.LS[k]);
    EXPECT_EQ(at.LCp[k], one.LCp[k]);
    const double u = T - 1673, p = P - 1;
    EXPECT_NEAR(one.LV[k], t.LiqVr(k) + t.LiqdVdT(k) * u, 1e-12);
    EXPECT_NEAR(at.LV[k], t.LiqVr(k) + t.LiqdVdT(k) * u + t.LiqdVdP(k) * p, 1e-12);
    EXPECT_NEAR((pp.LG[k] - pm.LG[k]) / (2 * hP) - at.LV[k],
                t.Liqd2VdTdP(k) * u * p + t.Liqd2VdP2(k) * p * p / 2, 1e-7);
    if (k == 1) continue;
    EXPECT_NEAR(one.LG[k], one.LH[k] - T * one.LS[k], 1e-8 * std::abs(one.LG[k]));
    // The liquid follows its own heat capacity; LiqCp0 is the solid's.
    EXPECT_NEAR(T * (tp.LS[k] - tm.LS[k]) / (2 * hT), t.LiqCpl(k), 1e-6 * t.LiqCpl(k));
    if (k != 5) {  // species 5 is derived from the spinels
      EXPECT_NEAR(one.LCp[k], one.Cp[k], 1e-12 * one.Cp[k]);
    }
  }
}

// Hematite, kalsilite and whitlockite carry their whole lambda transition
// into the liquid, whatever T: the liquid's H - Cpl T does not change across
// their transition temperatures.
TEST_F(GibbsTest, LiquidCountsTheWholeLambdaTransition) {
  const SpeciesTable& t = ws.db.species;
  for (int k : {4, 11, 12}) {
    const double TL = t.SpeciesTLambda(k), Cpl = t.LiqCpl(k);
    const Tables below = At(TL - 100, 1), above = At(TL + 100, 1);
    EXPECT_NEAR(below.LH[k] - Cpl * (TL - 100), above.LH[k] - Cpl * (TL + 100), 1e-6) << k;
  }
}

TEST_F(GibbsTest, LiquidSilicaRules) {
  // At 1480 K the glass heat capacity, just above it the liquid's; H is
  // continuous.
  const Tables at = At(1480, 1), above = At(1480.000001, 1);
  EXPECT_NEAR(at.LCp[1], 127.3 - 0.010777 * 1480 + 431270 / (1480.0 * 1480) - 463.8 / std::sqrt(1480.0),
              1e-10);
  EXPECT_NEAR(at.LCp[1], 99.5, 0.05);
  EXPECT_EQ(above.LCp[1], 81.373);
  EXPECT_NEAR(above.LH[1], at.LH[1], 1e-3);
  EXPECT_EQ(at.Cp[77], at.LCp[1]);

  // The slope below 1173.15 K raises G alone.
  const Tables plain = At(1073.15, 1), plain2 = At(1173.15, 1);
  ws.options.SilicaLiqSlope = 10;
  const Tables sloped = At(1073.15, 1), sloped2 = At(1173.15, 1);
  EXPECT_NEAR(sloped.LG[1] - plain.LG[1], 1000, 1e-6);
  EXPECT_NEAR(sloped.G[77] - plain.G[77], 1000, 1e-6);
  EXPECT_EQ(sloped.LH[1], plain.LH[1]);
  EXPECT_EQ(sloped.LS[1], plain.LS[1]);
  EXPECT_EQ(sloped2.LG[1], plain2.LG[1]);
}

// Water in the melt: its pressure term counts from 0 bar, so at 1 bar the
// volume is not 0; G, H, S and V are consistent, while the heat capacity
// leaves out the reference function h(T).
TEST_F(GibbsTest, WaterInTheMelt) {
  const double T = 1200;
  const Tables one = At(T, 1);
  const double v1 = R * (0.11 + 4.432e-5 * T + 1.405e-7 * T * T - 2.394e-11 * T * T * T) +
                    2 * R * (7.337e-8 - 1.17e-8 * T - 9.502e-13 * T * T) +
                    3 * R * (1.876e-10 + 4.586e-13 * T) - 4 * R * 1.191e-14;
  EXPECT_NEAR(one.LV[13], v1, 1e-12);
  EXPECT_GT(one.LV[13], 0.9);

  auto RTh = [](double x) {
    return R * x *
           (6.8593e-8 * x * x + 2.9147 * std::log(x) - 0.00096863 * x + 77.8899 / std::sqrt(x) - 28954.8 / x -
            2263.27 / (x * x) - 15.8997);
  };
  for (double P : {1.0, 8000.0}) {
    SCOPED_TRACE(P);
    const double hT = 0.02, h2 = 0.5;
    const Tables r = At(T, P), tp = At(T + hT, P), tm = At(T - hT, P);
    const double fluidDeparture = 1e-4 * FluidReference(1).e / (T * T * T);
    const double missing = T * (RTh(T + h2) + RTh(T - h2) - 2 * RTh(T)) / (h2 * h2);
    EXPECT_NEAR(T * (tp.LS[13] - tm.LS[13]) / (2 * hT) - r.LCp[13], missing - fluidDeparture, 1e-4);
    EXPECT_NEAR(r.LH[13], r.LG[13] + T * r.LS[13], 1e-8);
  }
}

TEST_F(GibbsTest, NephelineTransition) {
  Twin(24, 22);
  const Tables at = At(1180.15, 1), above = At(1180.16, 1);
  EXPECT_EQ(at.H[24], at.H[22]);
  EXPECT_EQ(at.G[24], at.G[22]);
  EXPECT_NEAR(above.H[24] - above.H[22], 2393, 1e-6);
  EXPECT_NEAR(above.S[24] - above.S[22], 2393 / 1180.15, 1e-9);
  EXPECT_NEAR(above.G[24] - above.G[22], 0, 0.05);  // G is continuous
}

TEST_F(GibbsTest, SanidineDisorder) {
  Twin(23, 22);
  for (double Ps : {1.0, 5000.0}) {  // no disorder at or below 298.15 K
    const Tables r = At(298.15, Ps);
    for (const auto* x : {&r.G, &r.H, &r.S, &r.V, &r.Cp}) EXPECT_EQ((*x)[23], (*x)[22]) << Ps;
  }
  // At 1 bar the volume of disorder is still added: DV = DH / 410630.
  const double T = 1000;
  const Tables r = At(T, 1);
  const double DH = r.H[23] - r.H[22], DS = r.S[23] - r.S[22];
  EXPECT_GT(DH, 1000);
  EXPECT_NEAR(r.V[23] - r.V[22], DH / 410630, 1e-12);
  EXPECT_NEAR(r.G[23] - r.G[22], DH - T * DS, 1e-6);
  const double Cd = 282.98 - 4830 / std::sqrt(T) + 3621000 / (T * T) - 0.15733 * T + 3.477e-5 * T * T;
  EXPECT_NEAR(r.Cp[23] - r.Cp[22], Cd, 1e-9);
  // At and above Tmax = 1436 K the disorder is complete: no heat capacity,
  // DH and DS frozen.
  const Tables atMax = At(1436, 1), past = At(1500, 1);
  EXPECT_NEAR(atMax.Cp[23], atMax.Cp[22], 1e-9);
  EXPECT_NEAR(past.H[23] - past.H[22], atMax.H[23] - atMax.H[22], 1e-6);
  EXPECT_NEAR(past.S[23] - past.S[22], atMax.S[23] - atMax.S[22], 1e-9);
}

TEST_F(GibbsTest, GehleniteAndDolomiteDisorder) {
  struct Case {
    int species;
    double Tmin, Tmax;
  };
  for (const Case& c : {Case{43, 698, 1600}, Case{75, 298, 1423}}) {
    SCOPED_TRACE(c.species);
    Twin(c.species, 22);
    const Tables none = At(c.Tmin, 3000);
    for (const auto* x : {&none.G, &none.H, &none.S, &none.V, &none.Cp}) EXPECT_EQ((*x)[c.species], (*x)[22]);
    const Tables r = At(c.Tmin + 200, 3000), atMax = At(c.Tmax, 3000);
    EXPECT_EQ(r.V[c.species], r.V[22]);  // never a volume of disorder
    EXPECT_NE(r.H[c.species], r.H[22]);
    EXPECT_NE(r.Cp[c.species], r.Cp[22]);
    EXPECT_NEAR(atMax.Cp[c.species], atMax.Cp[22], 1e-9);
  }
  Twin(75, 22);
  const Tables r = At(298.15, 1);  // dolomite's Tmin is 298, not 298.15
  EXPECT_NE(r.S[75], r.S[22]);
}

TEST_F(GibbsTest, AlbiteOrdering) {
  Twin(21, 22);
  const double T = 800, Ps = 3000;
  const Tables r = At(T, 1, Ps);
  double G, H, S, Cp, V;
  AlbiteProperties(ws, Ps, T, G, H, S, Cp, V);
  EXPECT_NEAR(r.G[21] - r.G[22], G, 1e-6);
  EXPECT_NEAR(r.H[21] - r.H[22], H, 1e-6);
  EXPECT_NEAR(r.S[21] - r.S[22], S, 1e-9);
  EXPECT_NEAR(r.Cp[21] - r.Cp[22], Cp, 1e-9);
  EXPECT_NEAR(r.V[21] - r.V[22], V, 1e-12);
  const Tables off = At(1290.01, 1, Ps);
  EXPECT_EQ(off.G[21], off.G[22]);
  EXPECT_EQ(off.Cp[21], off.Cp[22]);
}

TEST_F(GibbsTest, OxygenAtOneBar) {
  EXPECT_NEAR(At(298.15, 1).GO2, -298.15 * 205.15, 1e-8);
  EXPECT_EQ(At(1400, 1, 1).GO2, At(1400, 8000, 20000).GO2);
}

// The derived species follow their parents within the same call.
TEST_F(GibbsTest, DerivedSpecies) {
  const Tables before = At(1200, 1000);
  ws.db.species.SpeciesHf(31) += 500;  // hercynite
  const Tables after = At(1200, 1000);
  EXPECT_NEAR(after.G[31] - before.G[31], 500, 1e-6);
  EXPECT_NEAR(after.G[5] - before.G[5], -500, 1e-6);
  EXPECT_NEAR(after.G[57] - before.G[57], -500, 1e-6);
  EXPECT_NEAR(after.G[56] - before.G[56], -1000, 1e-6);
  EXPECT_NEAR(after.H[56] - before.H[56], -1000, 1e-6);
  EXPECT_NEAR(after.G[56], 2 * after.G[45] + after.G[32] - 2 * after.G[31], 1e-6);

  // FeS-Liq and FeO take the liquid components at 1 bar, with their volumes at P.
  EXPECT_NEAR(after.H[67], after.LH[15] - 35000, 1e-9);
  EXPECT_NEAR(after.G[67], after.H[67] - 1200 * after.S[67], 1e-6);
  EXPECT_EQ(after.V[67], after.LV[15]);
  EXPECT_NEAR(after.H[68], (after.LH[6] - after.LH[1]) / 2 + 20000, 1e-9);
  EXPECT_NEAR(after.V[68], (after.LV[6] - after.LV[1]) / 2, 1e-12);
}

// The liquid components follow P, the database species Ps.
TEST_F(GibbsTest, TwoPressuresStayApart) {
  const Tables base = At(1250, 2000, 2000);
  const Tables liquidP = At(1250, 7000, 2000);
  const Tables speciesP = At(1250, 2000, 7000);
  EXPECT_EQ(liquidP.GO2, base.GO2);
  EXPECT_EQ(speciesP.GO2, base.GO2);
  for (int i = 1; i <= 91; ++i) {
    SCOPED_TRACE(i);
    const bool liquid = i > 76;
    EXPECT_EQ(liquidP.G[i] == base.G[i], !liquid);
    EXPECT_EQ(speciesP.G[i] == base.G[i], liquid || i == 67 || i == 68);
    if (!liquid && i != 67) {  // FeS-Liq's volume follows that of liquid FeS, which has no dV/dP
      EXPECT_EQ(liquidP.V[i] == base.V[i], i != 68);
    }
  }
  EXPECT_EQ(liquidP.V[67], liquidP.LV[15]);
  for (int k = 1; k <= 15; ++k) EXPECT_EQ(speciesP.LG[k], base.LG[k]) << k;
}

// At 298.15 K and 1 bar a species that only has the general evaluation is at
// its reference state; so are those whose rules add nothing there.
TEST_F(GibbsTest, ReferenceStateAt298K) {
  const Tables r = At(298.15, 1);
  const SpeciesTable& t = ws.db.species;
  for (int i = 1; i <= 76; ++i) {
    if (i == 5 || i == 13 || i == 14 || i == 21 || (i >= 26 && i <= 28) || i == 56 || i == 57 || i == 65 ||
        (i >= 67 && i <= 71) || i == 73 || i == 75)
      continue;
    SCOPED_TRACE(i);
    EXPECT_NEAR(r.H[i], t.SpeciesHf(i), 1e-6);
    EXPECT_NEAR(r.S[i], t.SpeciesS0(i), 1e-9);
    EXPECT_NEAR(r.V[i], t.SpeciesV0(i), 1e-12);
    EXPECT_NEAR(r.G[i], t.SpeciesHf(i) - 298.15 * t.SpeciesS0(i), 1e-6);
  }
  for (int i : {13, 14, 69, 70, 71, 73}) EXPECT_TRUE(std::isfinite(r.Cp[i])) << i;
  EXPECT_TRUE(std::isfinite(r.LCp[13]));
}

// The routines with rules of their own fill their entries.
TEST_F(GibbsTest, SpecialRoutinesFillTheirEntries) {
  const double T = 1473.15, P = 1000, Ps = 3000;
  const Tables r = At(T, P, Ps);
  const std::pair<int, const char*> fluids[] = {{13, "H2O"}, {14, "CO2"}, {69, "H2S"},
                                                {70, "SO2"}, {71, "CO"},  {73, "CH4"}};
  for (auto [i, name] : fluids) {
    double V, H, S, Cp, G;
    GibbsFluid(ws, T, Ps, name, V, H, S, Cp, G, false);
    EXPECT_EQ(r.G[i], G) << name;
    EXPECT_EQ(r.V[i], V) << name;
    EXPECT_EQ(r.Cp[i], Cp) << name;
  }
  double V, H, S, Cp, G;
  GibbsFluid(ws, T, P, "CO2", V, H, S, Cp, G, true);
  EXPECT_EQ(r.LG[14], G);
  EXPECT_EQ(r.G[90], G);
  EXPECT_EQ(r.LV[14], V);
  GibbsPyrrhotite(T, Ps, V, Cp, H, S, G);
  EXPECT_EQ(r.G[65], G);
  EXPECT_EQ(r.V[65], 1.82);
  GibbsSilica(ws, T, Ps);
  for (int k : {26, 27, 28}) EXPECT_EQ(r.G[k], ws.ss.SpeciesG(k)) << k;
}

TEST_F(GibbsTest, TemperatureAtOrBelowZeroFails) {
  const Tables before = At(1200, 1000);
  struct Case {
    double T;
    const char* text;
  };
  for (const Case& c : {Case{0, "Division by zero error in subroutine Gibbs."},
                        Case{-10, "Invalid procedure call or argument error in subroutine Gibbs."}}) {
    tm.host.eventLog.clear();
    ws.flags.ErrorFlag = false;
    EXPECT_FALSE(Gibbs(ws, c.T, 1000, 1000));
    EXPECT_TRUE(ws.flags.ErrorFlag);
    EXPECT_NE(Log().find(c.text), std::string::npos) << Log();
    const Tables after = Take();
    EXPECT_EQ(after.G, before.G);
    EXPECT_EQ(after.LG, before.LG);
  }
}

// An overflow ends the evaluation where it happens: what was written keeps
// its new value, the rest its old one; nothing infinite is stored.
TEST_F(GibbsTest, OverflowLeavesTheRestUntouched) {
  const Tables before = At(1200, 1000);
  EXPECT_FALSE(Gibbs(ws, 1300, 1000, 1e300));
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_NE(Log().find("Overflow error in subroutine Gibbs."), std::string::npos) << Log();
  const Tables after = Take();
  for (int k = 1; k <= 15; ++k) EXPECT_NE(after.LG[k], before.LG[k]) << k;  // the liquid at 1300 K
  for (int i = 77; i <= 91; ++i) EXPECT_NE(after.G[i], before.G[i]) << i;
  for (int i = 1; i <= 76; ++i) {
    EXPECT_EQ(after.G[i], before.G[i]) << i;
    EXPECT_TRUE(std::isfinite(after.V[i])) << i;
  }
  EXPECT_EQ(after.GO2, before.GO2);
}

TEST_F(GibbsTest, UntrappedErrorsPassToTheCaller) {
  ws.flags.TrapErrors = false;
  EXPECT_THROW(Gibbs(ws, 0, 1, 1), SysError);
  EXPECT_TRUE(ws.flags.ErrorFlag);
  EXPECT_TRUE(Log().empty());
}

}  // namespace
}  // namespace zelvane
